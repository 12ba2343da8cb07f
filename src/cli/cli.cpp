#include "cli.h"

#include "cli/import_command.h"
#include "cli/new_command.h"
#include "platform/clock.h"
#include "platform/program_files.h"
#include "platform/window_geometry.h"
#include "print/print_job.h"
#include "print/record_printer.h"
#include "publish/page_file.h"
#include "records/dates.h"
#include "records/record_store.h"
#include "session/app_context.h"
#include "settings/settings_file.h"

#include <QCommandLineParser>
#include <QDir>
#include <functional>
#include <map>

namespace dexil {

namespace {

const char* const Usage =
    "usage: dexil-cli COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  publish --db FILE --out FILE [--title TEXT] [--bg COLOUR] [--text COLOUR] [--by-category]\n"
    "          write the glossary as one HTML page\n"
    "  print   --db FILE --out FILE [--term TEXT]...\n"
    "          write the print file of every record, or of the records of the\n"
    "          given short terms in the order given\n"
    "  import  --db FILE --in FILE\n"
    "          add the entries of the HTML definition list in FILE as new records\n"
    "  new     --name NAME\n"
    "          copy the template dx-tpl.mdb in the current folder to NAME.mdb\n"
    "  count   --db FILE\n"
    "          print the number of records\n"
    "\n"
    "Every command also takes --settings FILE (default: dexil.ini in the current folder)\n"
    "and --help.\n"
    "Exit status: 0 success, 1 failure, 2 usage error.\n";

// dexil-cli has no window; the settings file's window places go nowhere.
class NoWindow final : public WindowGeometry {
public:
    void setLeft(int) override {}
    void setTop(int) override {}
    void setHeight(int) override {}
    void setWidth(int) override {}
    int left() const override { return 0; }
    int top() const override { return 0; }
    int height() const override { return 0; }
    int width() const override { return 0; }
};

struct Command {
    QTextStream& out;
    QTextStream& err;
    const Clock& clock;
    QCommandLineParser& options;
    Settings settings;
};

QCommandLineOption valueOption(const char* name, const char* valueName, const char* description)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description),
                              QString::fromLatin1(valueName));
}

int fail(QTextStream& err, const QString& text)
{
    err << "dexil-cli: " << text << Qt::endl;
    return ExitFailure;
}

int usageError(QTextStream& err, const QString& text)
{
    err << "dexil-cli: " << text << "\n\n" << Usage;
    err.flush();
    return ExitUsage;
}

int publish(Command& c)
{
    const QString db = c.options.value(QStringLiteral("db"));
    const QString out = c.options.value(QStringLiteral("out"));
    if (db.isEmpty() || out.isEmpty())
        return usageError(c.err, QStringLiteral("publish needs --db FILE and --out FILE"));
    try {
        Database database = Database::open(db);
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        const auto optionOr = [&c](const char* name, const QString& fallback) {
            return c.options.isSet(QString::fromLatin1(name))
                       ? c.options.value(QString::fromLatin1(name))
                       : fallback;
        };
        const PageOptions page{optionOr("title", QStringLiteral("Title")),
                               optionOr("bg", c.settings.BGColor.text()),
                               optionOr("text", c.settings.TextColor.text()),
                               c.options.isSet(QStringLiteral("by-category"))};
        const PageContext context{c.settings.BoldTerms, AppContext::title(),
                                  shortDate(c.clock.today()), noteSet.recordCount(), c.clock.now()};
        if (const std::optional<StoreError> error =
                publishPage(out, database, noteSet, page, context))
            return fail(c.err, error->text());
    } catch (const StoreError& error) {
        return fail(c.err, error.text());
    }
    return ExitSuccess;
}

// The print file of Print All, or of the named terms in the given order. A
// term no record has is reported and skipped; the others are still printed,
// and the exit status then says that something was missing.
int print(Command& c)
{
    const QString db = c.options.value(QStringLiteral("db"));
    const QString out = c.options.value(QStringLiteral("out"));
    if (db.isEmpty() || out.isEmpty())
        return usageError(c.err, QStringLiteral("print needs --db FILE and --out FILE"));
    const QStringList terms = c.options.values(QStringLiteral("term"));
    Settings settings = c.settings;
    settings.PrintToFile = 1;
    try {
        Database database = Database::open(db);
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        RecordPrinter printer(settings, c.clock, nullptr, &AppContext::title, [db] { return db; });
        PrintJob job(printer, noteSet, QDir::current().absoluteFilePath(out));
        const PrintResult result = terms.isEmpty() ? job.printAll() : job.printTerms(terms);
        for (const QString& term : result.missing)
            fail(c.err, QStringLiteral("no record has the short term \"%1\".").arg(term));
        if (result.error)
            return fail(c.err, result.error->text());
        if (!result.done())
            return fail(c.err, result.reason);
        return result.missing.isEmpty() ? ExitSuccess : ExitFailure;
    } catch (const StoreError& error) {
        return fail(c.err, error.text());
    }
}

int count(Command& c)
{
    const QString db = c.options.value(QStringLiteral("db"));
    if (db.isEmpty())
        return usageError(c.err, QStringLiteral("count needs --db FILE"));
    try {
        Database database = Database::open(db);
        const RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        c.out << noteSet.recordCount() << " records" << Qt::endl;
    } catch (const StoreError& error) {
        return fail(c.err, error.text());
    }
    return ExitSuccess;
}

struct CommandSpec {
    std::function<int(Command&)> run;
    std::vector<QCommandLineOption> options;
};

std::map<QString, CommandSpec> commands()
{
    const QCommandLineOption db = valueOption("db", "FILE", "the glossary database");
    return {
        {QStringLiteral("publish"),
         {publish,
          {db, valueOption("out", "FILE", "the HTML page to write"),
           valueOption("title", "TEXT", "the page title (default: Title)"),
           valueOption("bg", "COLOUR", "the background colour name"),
           valueOption("text", "COLOUR", "the text colour name"),
           QCommandLineOption(QStringLiteral("by-category"),
                              QStringLiteral("sort the entries by category"))}}},
        {QStringLiteral("print"),
         {print,
          {db, valueOption("out", "FILE", "the print file to write"),
           valueOption("term", "TEXT", "print the record of this short term (repeatable)")}}},
        {QStringLiteral("import"),
         {[](Command& c) {
              return runImportCommand(c.options, c.settings.DefExpDays, c.clock, c.out, c.err,
                                      usageError);
          },
          {db, valueOption("in", "FILE", "the definition list to read")}}},
        {QStringLiteral("new"),
         {[](Command& c) { return runNewCommand(c.options, c.out, c.err, usageError); },
          {valueOption("name", "NAME", "the new database's name, without .mdb")}}},
        {QStringLiteral("count"), {count, {db}}},
    };
}

} // namespace

int runCli(const QStringList& arguments, QTextStream& out, QTextStream& err, const Clock& clock)
{
    if (arguments.isEmpty())
        return usageError(err, QStringLiteral("no command given"));
    const QString name = arguments.front();
    if (name == u"--help" || name == u"-h" || name == u"help") {
        out << Usage;
        out.flush();
        return ExitSuccess;
    }
    const auto known = commands();
    const auto command = known.find(name);
    if (command == known.end())
        return usageError(err, QStringLiteral("unknown command \"%1\"").arg(name));

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QCommandLineOption& option : command->second.options)
        parser.addOption(option);
    parser.addOption(valueOption("settings", "FILE", "the settings file"));
    parser.addOption(QCommandLineOption(QStringLiteral("help"), QStringLiteral("show the usage")));
    // The parser takes the program's name first.
    if (!parser.parse(QStringList{QStringLiteral("dexil-cli")} + arguments.mid(1)))
        return usageError(err, parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        out << Usage;
        out.flush();
        return ExitSuccess;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return usageError(
            err,
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().front()));
    }

    Command c{out, err, clock, parser, Settings()};
    NoWindow noWindow;
    const QString settingsFile =
        parser.isSet(QStringLiteral("settings"))
            ? parser.value(QStringLiteral("settings"))
            : QDir::current().filePath(QString::fromLatin1(SettingsFileName));
    QString unread;
    Load_Settings(c.settings, noWindow, settingsFile, &unread);
    // Reported, and the command goes on with the defaults.
    if (!unread.isEmpty())
        err << "dexil-cli: The settings were not read; the defaults are used. " << unread
            << Qt::endl;
    const int status = command->second.run(c);
    out.flush();
    err.flush();
    return status;
}

} // namespace dexil
