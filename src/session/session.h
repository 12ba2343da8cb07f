#pragma once

#include "records/record_store.h"
#include "settings/settings.h"

#include <QString>

namespace dexil {

class Clock;
class FileDialog;
class HelpService;
class MessageService;
class Printer;

// The services every window reaches the system through. The program passes
// the Qt implementations; tests pass fakes.
struct AppServices {
    MessageService& messages;
    FileDialog& fileDialog;
    HelpService& help;
    Clock& clock;
    Printer& printer;
};

// The state all windows share, owned by main() and handed to each window by
// reference: the open glossary, the settings and the main window's globals.
class Session {
public:
    // The program's title, "Dexil v1.1": window captions, the page footer.
    static QString title();

    Session(AppServices services, QString programFolder);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    MessageService& messages() const { return services_.messages; }
    FileDialog& fileDialog() const { return services_.fileDialog; }
    HelpService& help() const { return services_.help; }
    Clock& clock() const { return services_.clock; }
    // The printer that print jobs not made into the print file go to.
    Printer& printer() const { return services_.printer; }

    // The folder of the template, help file, settings and print file.
    const QString& programFolder() const { return programFolder_; }
    // `name` as a path: a relative name is one of the program folder, whatever
    // the current folder is; an absolute or empty name is kept as it is.
    QString inProgramFolder(const QString& name) const;

    Database currentDb;
    Table noteTable;
    RecordSet noteSet;
    // The open glossary as named ("glossary.mdb" after a first start); a
    // relative name is one of the program folder: see inProgramFolder.
    QString currentFile;
    Settings settings;

    QString appTitle;
    QString todayDate;
    qint64 recCount = 0;
    QString dbBaseName;

private:
    AppServices services_;
    QString programFolder_;
};

} // namespace dexil
