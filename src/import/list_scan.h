#pragma once

// The definition-list scan written once for both forms of a line: UTF-16
// (a QString) and UTF-8 bytes. Every tag character ("<", ">") is ASCII, and
// ASCII never occurs inside a longer UTF-8 character, so scanning the UTF-8
// of a text finds the same tags and gives the UTF-8 of the same pieces as
// scanning the text itself. The file import scans bytes and so never
// converts its lines to UTF-16 and back.

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <initializer_list>
#include <string>
#include <string_view>

namespace dexil::listscan {

template <typename Char> using View = std::basic_string_view<Char>;

// What a scan of each form collects into.
template <typename Char> struct TextOf;
template <> struct TextOf<char16_t> {
    using Type = QString;
};
template <> struct TextOf<char> {
    using Type = std::string;
};
template <typename Char> using Text = typename TextOf<Char>::Type;

inline void put(QString& out, View<char16_t> piece)
{
    out.append(QStringView(piece.data(), qsizetype(piece.size())));
}
inline void put(QString& out, char16_t c)
{
    out.append(QChar(c));
}
inline void put(std::string& out, View<char> piece)
{
    out.append(piece);
}
inline void put(std::string& out, char c)
{
    out.push_back(c);
}

inline View<char16_t> viewOf(const QString& line)
{
    return {reinterpret_cast<const char16_t*>(line.utf16()), size_t(line.size())};
}
inline View<char16_t> viewOf(QStringView line)
{
    return {reinterpret_cast<const char16_t*>(line.utf16()), size_t(line.size())};
}
inline View<char> viewOf(QByteArrayView line)
{
    return {line.data(), size_t(line.size())};
}

// The first `c` in `s` at or after `from` (from 0), or -1.
template <typename Char> qsizetype find(View<Char> s, Char c, qsizetype from)
{
    if (from < 0)
        from = 0;
    if (from >= qsizetype(s.size()))
        return -1;
    const size_t found = s.find(c, size_t(from));
    return found == View<Char>::npos ? -1 : qsizetype(found);
}

// Whether a tag name is `name` (ASCII capitals), letter case ignored.
bool isTagName(View<char16_t> tag, QStringView name);
// The same for a name in UTF-8: one with other than ASCII characters is
// compared as its text is.
bool isTagName(View<char> tag, QStringView name);

// The name of the tag whose "<" stands at `curpos` (from 1): the characters
// up to the next ">", every "<" left out (into `scratch` when there is one
// to leave out). With the ">" found, `curpos` moves past it and `closed` is
// set; otherwise the name is the rest of the line and `curpos` stays one
// past the "<".
template <typename Char>
View<Char> readTag(qsizetype& curpos, View<Char> s, std::basic_string<Char>& scratch, bool& closed)
{
    ++curpos;
    const qsizetype from = curpos - 1;
    const qsizetype close = find<Char>(s, Char('>'), from);
    View<Char> name = s.substr(size_t(from), close < 0 ? View<Char>::npos : size_t(close - from));
    if (name.find(Char('<')) != View<Char>::npos) {
        scratch.clear();
        for (Char c : name) {
            if (c != Char('<'))
                scratch.push_back(c);
        }
        name = scratch;
    }
    closed = close >= 0;
    if (closed)
        curpos = close + 2;
    return name;
}

// The text of `s` from `pos` on until one of the tags `stops`: the index of
// the one met (and `pos` past it), or -1 when the line ended first. "<B>"
// and "</B>" are kept whole, other tags as "<" and the name without the
// ">". A "<" with no ">" after it on the line starts no tag: it and the
// rest of the line are taken into the text once, as written.
template <typename Char>
int collect(qsizetype& pos, View<Char> s, Text<Char>& text,
            std::initializer_list<QStringView> stops, std::basic_string<Char>& scratch)
{
    const auto last = qsizetype(s.size());
    qsizetype at = pos;
    while (at <= last) {
        const qsizetype open = find<Char>(s, Char('<'), at - 1);
        if (open < 0) {
            put(text, s.substr(size_t(at - 1)));
            break;
        }
        put(text, s.substr(size_t(at - 1), size_t(open - (at - 1))));
        if (find<Char>(s, Char('>'), open) < 0) {
            // No ">" follows on the line, so this "<" starts no tag: it and
            // the rest of the line are text, taken once. Reading it as a tag
            // would take the rest again from every later "<".
            put(text, s.substr(size_t(open)));
            break;
        }
        at = open + 1;
        bool closed = false;
        const View<Char> tag = readTag<Char>(at, s, scratch, closed);
        int index = 0;
        for (QStringView stop : stops) {
            if (isTagName(tag, stop)) {
                pos = at;
                return index;
            }
            ++index;
        }
        put(text, Char('<'));
        put(text, tag);
        // After "B" and "/B" the scan goes on at the ">", which is then kept
        // like any character.
        if (isTagName(tag, u"B") || isTagName(tag, u"/B"))
            at -= 1;
    }
    return -1;
}

constexpr QStringView Dt = u"DT";
constexpr QStringView Dd = u"DD";
constexpr QStringView EndOfList = u"/DL";

// The entries from the "DT" tag before `pos` on, each handed to
// `entry(term, definition)`: each "DT" that ends a definition starts the
// next entry. Runs to the end of the list.
template <typename Char, typename Lines, typename Line, typename Entry>
void readEntries(Lines& lines, Line& line, qsizetype pos, Entry& entry)
{
    Text<Char> term;
    Text<Char> definition;
    std::basic_string<Char> scratch;
    for (;;) {
        term.clear();
        definition.clear();
        const int termEnd = collect<Char>(pos, viewOf(line), term, {Dd, EndOfList}, scratch);
        if (termEnd == 1) {
            entry(term, definition);
            return;
        }
        if (termEnd < 0) {
            // No "DD" on the line: the term took the rest of it, and the
            // definition starts on the next line rather than repeating it.
            if (!lines.next(line)) {
                entry(term, definition);
                return;
            }
            pos = 1;
        }
        int end = collect<Char>(pos, viewOf(line), definition, {Dt, EndOfList}, scratch);
        while (end < 0) {
            if (!lines.next(line)) {
                entry(term, definition);
                return;
            }
            put(definition, Char(' '));
            pos = 1;
            end = collect<Char>(pos, viewOf(line), definition, {Dt, EndOfList}, scratch);
        }
        entry(term, definition);
        if (end == 1)
            return;
    }
}

// The line loop of the import (see importDefinitions): every entry of the
// definition list in `lines` is handed to `entry(term, definition)`.
template <typename Char, typename Lines, typename Line, typename Entry>
void readList(Lines& lines, Line& line, Entry& entry)
{
    std::basic_string<Char> scratch;
    while (lines.next(line)) {
        std::basic_string<Char> lastTag;
        qsizetype pos = 1;
        for (;;) {
            const View<Char> s = viewOf(line);
            // A "<" with no ">" after it on the line is no tag, and
            // neither is any later one.
            const qsizetype open = find<Char>(s, Char('<'), pos - 1);
            if (open < 0 || find<Char>(s, Char('>'), open) < 0)
                break;
            pos = open + 1;
            bool closed = false;
            const View<Char> tag = readTag<Char>(pos, s, scratch, closed);
            lastTag.assign(tag);
            if (isTagName(tag, Dt)) {
                readEntries<Char>(lines, line, pos, entry);
                return;
            }
        }
        if (isTagName(View<Char>(lastTag), EndOfList))
            break;
    }
}

} // namespace dexil::listscan
