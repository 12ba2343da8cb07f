// The INI reader and writer: the input is a settings file and the key to
// write. The reader must agree with a plain model of the reading rules, a
// written key must read back, and every other key must keep its value.

#include "fuzz_check.h"
#include "platform/private_profile.h"

#include <QList>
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

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The file as the reading rules describe it: its headings and key lines in
// order, each decoded from its own bytes.
struct ModelLine {
    bool heading = false;
    QString name;
    QString value;
};

std::vector<ModelLine> modelOf(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    std::vector<ModelLine> model;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A CR is part of the line end only right before an LF.
        QByteArray text = lines[i];
        if (i + 1 < lines.size() && text.endsWith('\r'))
            text.chop(1);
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
            model.push_back({true, trimmedBlanks(decoded(name)), {}});
            continue;
        }
        const qsizetype equals = text.indexOf('=', first);
        if (equals < 0)
            continue;
        const QString name = trimmedBlanks(decoded(text.mid(first, equals - first)));
        if (name.isEmpty())
            continue;
        model.push_back({false, name, trimmedBlanks(decoded(text.mid(equals + 1)))});
    }
    return model;
}

// The value of the first key of the first section of that name.
std::optional<QString> modelValue(const std::vector<ModelLine>& model, const QString& section,
                                  const QString& key)
{
    std::size_t i = 0;
    while (i < model.size() && !(model[i].heading && sameName(model[i].name, section)))
        ++i;
    if (i == model.size())
        return std::nullopt;
    for (++i; i < model.size() && !model[i].heading; ++i) {
        if (sameName(model[i].name, key))
            return model[i].value;
    }
    return std::nullopt;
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
