#pragma once

#include <QString>
#include <cstdio>
#include <cstdlib>

namespace dexil::fuzz {

// Reports a broken property and stops the run, so that libFuzzer keeps the
// input as a crash.
[[noreturn]] inline void fail(const char* property, const char* file, int line,
                              const QString& detail = {})
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, property);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
    std::abort();
}

// The text with every character outside printable ASCII as \uXXXX, for the
// reports of broken properties.
inline QString shown(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'\\' && c != u'"')
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out + u'"';
}

// Whether `part` can be had from `whole` by leaving characters out, each
// left-out one passing `mayDrop`.
template <typename MayDrop>
bool isSubsequence(const QString& part, const QString& whole, MayDrop mayDrop)
{
    qsizetype at = 0;
    for (QChar c : whole) {
        if (at < part.size() && part.at(at) == c)
            ++at;
        else if (!mayDrop(c))
            return false;
    }
    return at == part.size();
}

inline bool isSubsequence(const QString& part, const QString& whole)
{
    return isSubsequence(part, whole, [](QChar) { return true; });
}

} // namespace dexil::fuzz

#define FUZZ_CHECK(condition, ...)                                                                 \
    ((condition) ? void(0)                                                                         \
                 : ::dexil::fuzz::fail(#condition, __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__))
