// The INI reader and writer: the input is a settings file and the key to
// write. The reader must agree with a plain model of the reading rules, a
// written key must read back, every other key must keep its value, and every
// line the write did not change must come back byte for byte.

#include "fuzz_check.h"
#include "platform/private_profile.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

using namespace dexil;

namespace {

// The text without the blanks and tabs around it. Written as a pattern, not
// as the reader's own loop, so the model does not share the reader's faults.
QString trimmedBlanks(QString text)
{
    static const QRegularExpression edges(QStringLiteral("^[ \\t]+|[ \\t]+$"));
    return text.remove(edges);
}

// UTF-8 decoded with a U+FEFF at the start kept as a character.
QString decoded(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless |
                                                  QStringConverter::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

// A line as the reading rules take it: UTF-8 when it is valid UTF-8, else
// Windows-1252. Qt's own decoders judge and decode, not the reader's.
QString decodedLine(const QByteArray& bytes, bool utf8)
{
    if (utf8)
        return decoded(bytes);
    QStringDecoder windows1252("windows-1252");
    return windows1252.decode(bytes);
}

bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // decode() only decodes when its result becomes a QString.
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A line of the file as bytes: its text and its line end (CR LF, LF, CR, or
// nothing for a last line without one).
struct RawLine {
    QByteArray text;
    QByteArray end;
    friend bool operator==(const RawLine&, const RawLine&) = default;
};

std::vector<RawLine> rawLinesOf(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Latin-1 maps each byte to one character and back, so a pattern can
    // split the bytes.
    static const QRegularExpression line(QStringLiteral("([^\\r\\n]*)(\\r\\n|\\r|\\n|\\z)"));
    const QString text = QString::fromLatin1(bytes);
    std::vector<RawLine> lines;
    qsizetype at = 0;
    while (at < text.size()) {
        const QRegularExpressionMatch match = line.match(text, at);
        lines.push_back({match.captured(1).toLatin1(), match.captured(2).toLatin1()});
        at = match.capturedEnd();
    }
    return lines;
}

// The file as the reading rules describe it: its headings and key lines in
// order, each decoded from its own bytes, with the number of its raw line.
struct ModelLine {
    bool heading = false;
    QString name;
    QString value;
    std::size_t raw = 0;
};

std::vector<ModelLine> modelOf(const QByteArray& bytes)
{
    std::vector<ModelLine> model;
    const std::vector<RawLine> lines = rawLinesOf(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QByteArray& text = lines[i].text;
        const bool utf8 = isUtf8(text);
        qsizetype first = 0;
        while (first < text.size() && (text[first] == ' ' || text[first] == '\t'))
            ++first;
        if (first == text.size() || text[first] == ';' || text[first] == '#')
            continue;
        if (text[first] == '[') {
            qsizetype close = text.indexOf(']', first + 1);
            if (close < 0)
                close = text.size();
            const QByteArray name = text.mid(first + 1, close - first - 1);
            model.push_back({true, trimmedBlanks(decodedLine(name, utf8)), {}, i});
            continue;
        }
        const qsizetype equals = text.indexOf('=', first);
        if (equals < 0)
            continue;
        const QString name = trimmedBlanks(decodedLine(text.mid(first, equals - first), utf8));
        if (name.isEmpty())
            continue;
        model.push_back({false, name, trimmedBlanks(decodedLine(text.mid(equals + 1), utf8)), i});
    }
    return model;
}

// The first key of the first section of that name.
const ModelLine* modelKey(const std::vector<ModelLine>& model, const QString& section,
                          const QString& key)
{
    std::size_t i = 0;
    while (i < model.size() && !(model[i].heading && sameName(model[i].name, section)))
        ++i;
    if (i == model.size())
        return nullptr;
    for (++i; i < model.size() && !model[i].heading; ++i) {
        if (sameName(model[i].name, key))
            return &model[i];
    }
    return nullptr;
}

std::optional<QString> modelValue(const std::vector<ModelLine>& model, const QString& section,
                                  const QString& key)
{
    const ModelLine* line = modelKey(model, section, key);
    return line ? std::optional<QString>(line->value) : std::nullopt;
}

struct Name {
    QString section;
    QString key;
};

// Every section and key pair the file names, keys before any heading left out.
std::vector<Name> namesOf(const std::vector<ModelLine>& model)
{
    std::vector<Name> names;
    const ModelLine* heading = nullptr;
    for (const ModelLine& line : model) {
        if (line.heading) {
            heading = &line;
            names.push_back({line.name, QStringLiteral("no such key")});
        } else if (heading) {
            names.push_back({heading->name, line.name});
        }
    }
    return names;
}

void checkAgainstModel(const IniDocument& document, const std::vector<ModelLine>& model,
                       const std::vector<Name>& names)
{
    for (const Name& name : names) {
        const std::optional<QString> read = document.value(name.section, name.key);
        const std::optional<QString> expected = modelValue(model, name.section, name.key);
        FUZZ_CHECK(read == expected, fuzz::shown(name.section) + u' ' + fuzz::shown(name.key) +
                                         u' ' + fuzz::shown(read.value_or("<none>")) + u' ' +
                                         fuzz::shown(expected.value_or("<none>")));
    }
}

// Every line the write did not change comes back byte for byte, line end
// included, in its old order: a replaced key keeps its place and its line
// end; new lines (a key, or a heading and a key) end as the file's first
// line does, or in CR LF; a last line without a line end may gain one.
void checkUnwrittenLinesKept(const QByteArray& file, const QByteArray& bytes,
                             const ModelLine* replaced)
{
    const std::vector<RawLine> before = rawLinesOf(file);
    const std::vector<RawLine> after = rawLinesOf(bytes);
    FUZZ_CHECK(bytes.startsWith("\xEF\xBB\xBF") == file.startsWith("\xEF\xBB\xBF"));
    if (replaced) {
        FUZZ_CHECK(after.size() == before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (i == replaced->raw)
                FUZZ_CHECK(after[i].end == before[i].end);
            else
                FUZZ_CHECK(after[i] == before[i], QString::number(i));
        }
        return;
    }
    FUZZ_CHECK(after.size() == before.size() + 1 || after.size() == before.size() + 2);
    QByteArray newline = "\n";
    for (const RawLine& line : before) {
        if (!line.end.isEmpty()) {
            newline = line.end;
            break;
        }
    }
    std::vector<std::size_t> added;
    std::size_t j = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const bool last = i + 1 == before.size();
        const auto kept = [&](const RawLine& line) {
            return line.text == before[i].text &&
                   (line.end == before[i].end || (last && before[i].end.isEmpty()));
        };
        while (j < after.size() && !kept(after[j]))
            added.push_back(j++);
        FUZZ_CHECK(j < after.size(), QStringLiteral("line %1 lost").arg(i));
        ++j;
    }
    while (j < after.size())
        added.push_back(j++);
    FUZZ_CHECK(added.size() == after.size() - before.size());
    for (std::size_t at : added)
        FUZZ_CHECK(after[at].end == newline || after[at].end == "\r\n");
}

QString takeText(FuzzedDataProvider& input)
{
    const std::string bytes = input.ConsumeRandomLengthString(40);
    return decoded(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const int choice = input.ConsumeIntegralInRange(0, 3);
    QString section = takeText(input);
    QString key = takeText(input);
    const QString value = takeText(input);
    const std::string fileBytes = input.ConsumeRemainingBytesAsString();
    const QByteArray file(fileBytes.data(), qsizetype(fileBytes.size()));

    const IniDocument document = IniDocument::parse(file);
    FUZZ_CHECK(document.toBytes() == file);
    const std::vector<ModelLine> model = modelOf(file);
    const std::vector<Name> names = namesOf(model);
    checkAgainstModel(document, model, names);

    // Most writes aim at a section or a key the file already has.
    if (!names.empty() && choice > 0) {
        const Name& existing = names[std::size_t(section.size()) % names.size()];
        section = existing.section;
        if (choice > 1)
            key = existing.key;
    }

    IniDocument written = document;
    if (!written.setString(section, key, value)) {
        FUZZ_CHECK(written.toBytes() == file);
        return 0;
    }
    const QByteArray bytes = written.toBytes();
    checkUnwrittenLinesKept(file, bytes,
                            modelKey(model, trimmedBlanks(section), trimmedBlanks(key)));
    const IniDocument reread = IniDocument::parse(bytes);
    const std::optional<QString> readBack = reread.value(section, key);
    FUZZ_CHECK(readBack == trimmedBlanks(value),
               fuzz::shown(readBack.value_or("<none>")) + u' ' + fuzz::shown(value));
    FUZZ_CHECK(written.value(section, key) == readBack);

    const std::vector<ModelLine> newModel = modelOf(bytes);
    checkAgainstModel(reread, newModel, names);
    for (const Name& name : names) {
        if (sameName(trimmedBlanks(section), name.section) &&
            sameName(trimmedBlanks(key), name.key))
            continue;
        const std::optional<QString> before = document.value(name.section, name.key);
        const std::optional<QString> after = reread.value(name.section, name.key);
        FUZZ_CHECK(after == before, fuzz::shown(name.section) + u' ' + fuzz::shown(name.key) +
                                        u' ' + fuzz::shown(before.value_or("<none>")) + u' ' +
                                        fuzz::shown(after.value_or("<none>")));
    }
    return 0;
}
