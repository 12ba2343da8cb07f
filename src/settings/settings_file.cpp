#include "settings_file.h"

#include "platform/private_profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <optional>
#include <sys/stat.h>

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

// The 23 writes, collected in one document so the file is saved once.
class SettingsWriter {
public:
    explicit SettingsWriter(IniDocument& document) : document_(document) {}

    void integer(const QString& section, const QString& key, int value)
    {
        text(section, key, integerText(value));
    }

    void text(const QString& section, const QString& key, const QString& value)
    {
        if (!document_.setString(section, key, value))
            allWritten_ = false;
    }

    bool allWritten() const { return allWritten_; }

private:
    IniDocument& document_;
    bool allWritten_ = true;
};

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

void Load_Settings(Settings& settings, WindowGeometry& mainWindow, const QString& iniFile,
                   QString* problem)
{
    removeSaveLeftovers(iniFile);
    // An unreadable file counts as an absent one: every key takes its default.
    const IniDocument ini = IniDocument::load(iniFile, problem).value_or(IniDocument());
    const QString layout = QStringLiteral("Layout");
    const QString preferences = QStringLiteral("Preferences");
    const QString misc = QStringLiteral("Misc");
    const auto int16 = [&ini](const QString& section, const QString& key, int defaultValue) {
        return toInt16(ini.readInt(section, key, defaultValue));
    };
    // The defaults of a missing key are those a fresh Settings holds.
    const Settings defaults;

    // Each size given to the main window may set off its layout code, so the
    // order of these four is part of the behaviour.
    mainWindow.setLeft(ini.readInt(layout, QStringLiteral("MainLeft"), MainWindowDefault::Left));
    mainWindow.setTop(ini.readInt(layout, QStringLiteral("MainTop"), MainWindowDefault::Top));
    mainWindow.setHeight(
        ini.readInt(layout, QStringLiteral("MainHeight"), MainWindowDefault::Height));
    mainWindow.setWidth(ini.readInt(layout, QStringLiteral("MainWidth"), MainWindowDefault::Width));

    settings.BGColor = ini.readString(preferences, QStringLiteral("BGColor"),
                                      defaults.BGColor.text(), settings.BGColor.width);
    settings.TextColor = ini.readString(preferences, QStringLiteral("TextColor"),
                                        defaults.TextColor.text(), settings.TextColor.width);

    settings.RptLeft = int16(layout, QStringLiteral("RptLeft"), defaults.RptLeft);
    settings.RptTop = int16(layout, QStringLiteral("RptTop"), defaults.RptTop);
    settings.RptHeight = int16(layout, QStringLiteral("RptHeight"), defaults.RptHeight);
    settings.RptWidth = int16(layout, QStringLiteral("RptWidth"), defaults.RptWidth);
    settings.PrefLeft = int16(layout, QStringLiteral("PrefLeft"), defaults.PrefLeft);
    settings.PrefTop = int16(layout, QStringLiteral("PrefTop"), defaults.PrefTop);
    settings.PrefHeight = int16(layout, QStringLiteral("PrefHeight"), defaults.PrefHeight);
    settings.PrefWidth = int16(layout, QStringLiteral("PrefWidth"), defaults.PrefWidth);

    settings.PrintSmall = int16(preferences, QStringLiteral("PrintSmall"), defaults.PrintSmall);
    settings.PageBreak = int16(preferences, QStringLiteral("PageBreak"), defaults.PageBreak);
    settings.PrintToFile = int16(preferences, QStringLiteral("PrintToFile"), defaults.PrintToFile);
    settings.PrintFilename =
        ini.readString(preferences, QStringLiteral("PrintFilename"), defaults.PrintFilename.text(),
                       settings.PrintFilename.width);
    settings.PubType =
        ini.readString(preferences, QStringLiteral("PubType"), defaults.PubType, kWhole);

    // Held as text for the publish dialog; the field's width cuts it.
    settings.ItemsPerPage =
        QString::number(ini.readInt(preferences, QStringLiteral("ItemsPerPage"),
                                    profileIntFromText(defaults.ItemsPerPage.text())));

    settings.DefExpDays = int16(preferences, QStringLiteral("DefExpDays"), defaults.DefExpDays);
    settings.BoldTerms = int16(preferences, QStringLiteral("BoldTerms"), defaults.BoldTerms);

    settings.LastFilename =
        ini.readString(misc, QStringLiteral("LastFilename"), defaults.LastFilename, kWhole);
}

bool Save_Settings(const Settings& settings, const WindowGeometry& mainWindow,
                   const QString& currentFile, const QString& iniFile, QString* errorText)
{
    // A file that exists but cannot be read is not replaced by one that
    // would lose its other contents.
    std::optional<IniDocument> ini = IniDocument::load(iniFile, errorText);
    if (!ini)
        return false;
    const QString layout = QStringLiteral("Layout");
    const QString preferences = QStringLiteral("Preferences");
    const QString misc = QStringLiteral("Misc");
    SettingsWriter write(*ini);

    write.integer(layout, QStringLiteral("MainLeft"), mainWindow.left());
    write.integer(layout, QStringLiteral("MainTop"), mainWindow.top());
    write.integer(layout, QStringLiteral("MainHeight"), mainWindow.height());
    write.integer(layout, QStringLiteral("MainWidth"), mainWindow.width());

    write.integer(layout, QStringLiteral("RptLeft"), settings.RptLeft);
    write.integer(layout, QStringLiteral("RptTop"), settings.RptTop);
    write.integer(layout, QStringLiteral("RptHeight"), settings.RptHeight);
    write.integer(layout, QStringLiteral("RptWidth"), settings.RptWidth);
    write.integer(layout, QStringLiteral("PrefLeft"), settings.PrefLeft);
    write.integer(layout, QStringLiteral("PrefTop"), settings.PrefTop);
    write.integer(layout, QStringLiteral("PrefHeight"), settings.PrefHeight);
    write.integer(layout, QStringLiteral("PrefWidth"), settings.PrefWidth);

    write.text(preferences, QStringLiteral("BGColor"), settings.BGColor.text());
    write.text(preferences, QStringLiteral("TextColor"), settings.TextColor.text());

    write.integer(preferences, QStringLiteral("PrintSmall"), settings.PrintSmall);
    write.integer(preferences, QStringLiteral("PrintToFile"), settings.PrintToFile);
    write.text(preferences, QStringLiteral("PrintFilename"), settings.PrintFilename.text());
    write.integer(preferences, QStringLiteral("PageBreak"), settings.PageBreak);
    write.text(preferences, QStringLiteral("PubType"), settings.PubType);
    write.integer(preferences, QStringLiteral("DefExpDays"), settings.DefExpDays);
    // Turned back into a number, by the reading rule, so it is written like
    // every other integer.
    write.integer(preferences, QStringLiteral("ItemsPerPage"),
                  profileIntFromText(settings.ItemsPerPage.text()));
    write.integer(preferences, QStringLiteral("BoldTerms"), settings.BoldTerms);

    write.text(misc, QStringLiteral("LastFilename"), currentFile);

    return ini->save(iniFile, errorText) && write.allWritten();
}

} // namespace dexil
