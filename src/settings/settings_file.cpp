#include "settings_file.h"

#include "platform/private_profile.h"
#include "platform/program_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <variant>

namespace dexil {

namespace {

// PubType and LastFilename have no width: they are read whole.
constexpr int kWhole = std::numeric_limits<int>::max();

std::int16_t toInt16(int value)
{
    return static_cast<std::int16_t>(std::clamp<int>(
        value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// One blank before a zero or positive number, a minus sign before a
// negative one: "MainLeft= 800", "RptTop=-120".
QString integerText(int value)
{
    return value < 0 ? QString::number(value) : u' ' + QString::number(value);
}

// A place of the main window: passed on whole, with its own default.
struct MainWindowPlace {
    void (WindowGeometry::*set)(int);
    int (WindowGeometry::*get)() const;
    int defaultValue;
};

// The records per published page: held as text for the publish dialog, read
// and written as a number (the field's width cuts it).
struct ItemCount {
    FixedText<4> Settings::*field;
};

// The glossary to open at start-up: read into its field, written from the
// file that is open when the settings are saved.
struct OpenFile {
    QString Settings::*field;
};

// A text read whole that a file without it has at its default: written only
// when it differs from the default or the file already holds the key, so the
// files of users who never changed it stay as they were.
struct OptionalText {
    QString Settings::*field;
};

// A 16-bit number, a text cut to its field's width, or a text read whole.
using Field =
    std::variant<MainWindowPlace, std::int16_t Settings::*, FixedText<15> Settings::*,
                 FixedText<30> Settings::*, QString Settings::*, ItemCount, OpenFile, OptionalText>;

struct Key {
    const char* section;
    const char* name;
    Field field;
};

// Every key of the settings file, in the order it is written. A field's
// default, for a missing key, is the one a fresh Settings holds. The main
// window's four are read first and in this order, as each size given to the
// window may set off its layout code.
const Key Keys[] = {
    {"Layout", "MainLeft",
     MainWindowPlace{&WindowGeometry::setLeft, &WindowGeometry::left, MainWindowDefault::Left}},
    {"Layout", "MainTop",
     MainWindowPlace{&WindowGeometry::setTop, &WindowGeometry::top, MainWindowDefault::Top}},
    {"Layout", "MainHeight",
     MainWindowPlace{&WindowGeometry::setHeight, &WindowGeometry::height,
                     MainWindowDefault::Height}},
    {"Layout", "MainWidth",
     MainWindowPlace{&WindowGeometry::setWidth, &WindowGeometry::width, MainWindowDefault::Width}},
    {"Layout", "RptLeft", &Settings::RptLeft},
    {"Layout", "RptTop", &Settings::RptTop},
    {"Layout", "RptHeight", &Settings::RptHeight},
    {"Layout", "RptWidth", &Settings::RptWidth},
    {"Layout", "PrefLeft", &Settings::PrefLeft},
    {"Layout", "PrefTop", &Settings::PrefTop},
    {"Layout", "PrefHeight", &Settings::PrefHeight},
    {"Layout", "PrefWidth", &Settings::PrefWidth},
    {"Preferences", "BGColor", &Settings::BGColor},
    {"Preferences", "TextColor", &Settings::TextColor},
    {"Preferences", "PrintSmall", &Settings::PrintSmall},
    {"Preferences", "PrintToFile", &Settings::PrintToFile},
    {"Preferences", "PrintFilename", &Settings::PrintFilename},
    {"Preferences", "PageBreak", &Settings::PageBreak},
    {"Preferences", "PubType", &Settings::PubType},
    {"Preferences", "DefExpDays", &Settings::DefExpDays},
    {"Preferences", "ItemsPerPage", ItemCount{&Settings::ItemsPerPage}},
    {"Preferences", "BoldTerms", &Settings::BoldTerms},
    {"Preferences", "PageStyle", OptionalText{&Settings::PageStyle}},
    {"Misc", "LastFilename", OpenFile{&Settings::LastFilename}},
};

template <class... Kinds> struct Overloaded : Kinds... {
    using Kinds::operator()...;
};
// Spelled out for compilers without deduction from an aggregate's bases.
template <class... Kinds> Overloaded(Kinds...) -> Overloaded<Kinds...>;

// A temporary of a save that was killed before its rename: the settings
// file's name, a dot and the six letters that make a temporary's name
// unique ("dexil.ini.AbCdEf").
bool isSaveLeftover(const QString& settingsName, const QString& entry)
{
    constexpr qsizetype UniqueLetters = 6;
    if (entry.size() != settingsName.size() + 1 + UniqueLetters ||
        !entry.startsWith(settingsName) || entry.at(settingsName.size()) != u'.')
        return false;
    const QStringView tail = QStringView(entry).right(UniqueLetters);
    return std::all_of(tail.begin(), tail.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

} // namespace

void removeSaveLeftovers(const QString& iniFile)
{
    const QFileInfo info(iniFile);
    const QString name = info.fileName();
    if (name.isEmpty())
        return;
    const QDir folder = info.absoluteDir();
    const QStringList entries =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (!isSaveLeftover(name, entry))
            continue;
        const QString path = folder.filePath(entry);
        // Only a regular file of that name is ours; a link is never followed.
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        // One that cannot be removed harms nothing and is tried again at the
        // next start. Another instance saving at this very moment loses its
        // temporary, and says that its settings were not saved; the file
        // itself stays whole.
        QFile::remove(path);
    }
}

std::optional<DexilError> loadSettings(Settings& settings, WindowGeometry& mainWindow,
                                       const QString& iniFile)
{
    removeSaveLeftovers(iniFile);
    // An unreadable file counts as an absent one: every key takes its default.
    const IniRead read = IniDocument::load(iniFile);
    const IniDocument& ini = read.document;
    const Settings defaults;
    for (const Key& key : Keys) {
        const QString section = QString::fromLatin1(key.section);
        const QString name = QString::fromLatin1(key.name);
        const auto whole = [&](QString Settings::*field) {
            settings.*field = ini.readString(section, name, defaults.*field, kWhole);
        };
        std::visit(Overloaded{
                       [&](const MainWindowPlace& place) {
                           (mainWindow.*place.set)(ini.readInt(section, name, place.defaultValue));
                       },
                       [&](std::int16_t Settings::*field) {
                           settings.*field = toInt16(ini.readInt(section, name, defaults.*field));
                       },
                       [&]<int Width>(FixedText<Width> Settings::*field) {
                           settings.*field =
                               ini.readString(section, name, (defaults.*field).text(), Width);
                       },
                       whole,
                       [&](const ItemCount& count) {
                           settings.*count.field = QString::number(ini.readInt(
                               section, name, profileIntFromText((defaults.*count.field).text())));
                       },
                       [&](const OpenFile& file) { whole(file.field); },
                       [&](const OptionalText& text) { whole(text.field); },
                   },
                   key.field);
    }
    return read.failure;
}

bool namesLastGlossary(const QString& iniFile)
{
    const IniRead read = IniDocument::load(iniFile);
    return !read.failure &&
           read.document.value(QStringLiteral("Misc"), QStringLiteral("LastFilename")).has_value();
}

SettingsSave saveSettings(const Settings& settings, const WindowGeometry& mainWindow,
                          const QString& currentFile, const QString& iniFile)
{
    // A file that exists but cannot be read is not replaced by one that
    // would lose its other contents.
    IniRead read = IniDocument::load(iniFile);
    if (read.failure)
        return {read.failure, false};
    IniDocument& ini = read.document;
    // All keys go into one document, so the file is saved once.
    bool allWritten = true;
    const Settings defaults;
    for (const Key& key : Keys) {
        if (const auto* optional = std::get_if<OptionalText>(&key.field)) {
            const QString section = QString::fromLatin1(key.section);
            const QString name = QString::fromLatin1(key.name);
            if (settings.*optional->field == defaults.*optional->field && !ini.value(section, name))
                continue;
        }
        const QString value = std::visit(
            Overloaded{
                [&](const MainWindowPlace& place) {
                    return integerText((mainWindow.*place.get)());
                },
                [&](std::int16_t Settings::*field) { return integerText(settings.*field); },
                [&]<int Width>(FixedText<Width> Settings::*field) {
                    return (settings.*field).text();
                },
                [&](QString Settings::*field) { return settings.*field; },
                // Turned back into a number, by the reading rule, so it is
                // written like every other integer.
                [&](const ItemCount& count) {
                    return integerText(profileIntFromText((settings.*count.field).text()));
                },
                [&](const OpenFile&) { return currentFile; },
                [&](const OptionalText& text) { return settings.*text.field; },
            },
            key.field);
        if (!ini.setString(QString::fromLatin1(key.section), QString::fromLatin1(key.name), value))
            allWritten = false;
    }
    return {ini.save(iniFile), !allWritten};
}

QString settingsFileToRead(const QString& given, const QString& currentFolder,
                           const std::function<QString()>& programFolder)
{
    if (!given.isEmpty())
        return given;
    const QString name = QString::fromLatin1(SettingsFileName);
    const QString here = QDir(currentFolder).filePath(name);
    // Whatever stands there is this folder's settings file, a link that
    // leads nowhere included; loadSettings reports one it cannot read.
    const QFileInfo info(here);
    if (info.exists() || info.isSymLink())
        return here;
    const QString folder = programFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

} // namespace dexil
