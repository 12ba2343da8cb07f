/*
 * Turns a dexil-cli argument list into one command run and its exit status. A table keyed by
 * command name gives, for each command, the function to run, its help texts and its options, and
 * the same option list feeds both the parser and the command's help. Control passes through
 * stages, each of which may end the run early: the program-wide words, the table lookup, option
 * parsing, the command's help, stray arguments, then the settings. Only after these is the
 * command's function called, with a Command that carries the streams, clock, parsed options and
 * settings.
 */
#include "cli.h"

#include "cli/cli_output.h"
#include "cli/command.h"
#include "platform/window_geometry.h"
#include "settings/settings_file.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <system_error>
#include <vector>

namespace dexil {

namespace {

// dexil-cli has no window; the settings file's window places go nowhere.
class NoWindow final : public WindowGeometry {
public:
    // Loading the settings needs a WindowGeometry to hand the window places to, so the setters
    // discard what they get and the getters answer 0.
    void setLeft(int) override {}
    void setTop(int) override {}
    void setHeight(int) override {}
    void setWidth(int) override {}
    int left() const override { return 0; }
    int top() const override { return 0; }
    int height() const override { return 0; }
    int width() const override { return 0; }
};

// Builds an option that takes a value. The value name is what makes QCommandLineOption expect one:
// without it the option is a plain switch, as --by-category, --dry-run and --list are. The texts
// are read as Latin-1, so keep them to plain ASCII.
QCommandLineOption valueOption(const char* name, const char* valueName, const char* description)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description),
                              QString::fromLatin1(valueName));
}

// One row of the command table. The two texts are bare pointers, which is sound as long as they
// point at string literals. The options leave out --settings and --help, which are added for every
// command; a row that declared either name itself would clash with them in the parser.
struct CommandSpec {
    // Its result becomes the exit status of the program, so it should return one of the Exit
    // constants.
    std::function<int(Command&)> run;
    // The command line it takes, and what it does, for its --help.
    const char* synopsis;
    const char* summary;
    std::vector<QCommandLineOption> options;
};

// Builds the table afresh on each call. A new command needs a row here, and also an entry in the
// general usage text, which is written out separately and does not follow this table. The synopsis
// is likewise plain text, so a changed option must be changed there too.
std::map<QString, CommandSpec> commands()
{
    const QCommandLineOption db = valueOption("db", "FILE", "the glossary database");
    return {
        {QStringLiteral("publish"),
         {publishCommand,
          "publish --db FILE --out FILE [--title TEXT] [--bg COLOUR] [--text COLOUR] "
          "[--by-category] [--style designed|modern]",
          "Writes the glossary as one HTML page, as the publish dialog does.",
          {db, valueOption("out", "FILE", "the HTML page to write; - for the standard output"),
           valueOption("title", "TEXT", "the page title, cut to 50 characters (default: Title)"),
           valueOption("bg", "COLOUR", "the background colour name"),
           valueOption("text", "COLOUR", "the text colour name"),
           QCommandLineOption(QStringLiteral("by-category"),
                              QStringLiteral("sort the entries by category")),
           valueOption("style", "STYLE",
                       "designed (the classic page) or modern (HTML5 with indexes and search); "
                       "default: the settings' PageStyle")}}},
        {QStringLiteral("print"),
         {printCommand,
          "print --db FILE --out FILE [--term TEXT]...",
          "Writes the print file of every record, or of the records of the given short "
          "terms in the order given.",
          {db, valueOption("out", "FILE", "the print file to write; - for the standard output"),
           valueOption("term", "TEXT", "print the record of this short term (repeatable)")}}},
        {QStringLiteral("import"),
         {importCommand,
          "import --db FILE --in FILE",
          "Adds the entries of an HTML definition list as new records.",
          {db,
           valueOption("in", "FILE", "the definition list to read; - for the standard input")}}},
        {QStringLiteral("export"),
         {exportCommand,
          "export --db FILE --out FILE",
          "Writes every record as CSV, by short term, with a header of the field names.",
          {db, valueOption("out", "FILE", "the CSV file to write; - for the standard output")}}},
        {QStringLiteral("import-csv"),
         {importCsvCommand,
          "import-csv --db FILE --in FILE",
          "Adds the rows of a CSV file, under a header of field names, as new records.",
          {db, valueOption("in", "FILE", "the CSV file to read; - for the standard input")}}},
        {QStringLiteral("import-html"),
         {importHtmlCommand,
          "import-html --db FILE --in FILE [--dry-run]",
          "Adds the entries of every definition list of a web page as new records.",
          {db, valueOption("in", "FILE", "the web page to read; - for the standard input"),
           QCommandLineOption(QStringLiteral("dry-run"),
                              QStringLiteral("list what would be stored, and store nothing"))}}},
        {QStringLiteral("new"),
         {newCommand,
          "new --name NAME",
          "Copies the template dx-tpl.mdb in the current folder to NAME.mdb.",
          {valueOption("name", "NAME", "the new database's name, without .mdb")}}},
        {QStringLiteral("count"),
         {countCommand, "count --db FILE", "Prints the number of records.", {db}}},
        {QStringLiteral("check"),
         {checkCommand,
          "check --db FILE [--list]",
          "Prints how many records a page would publish and how many it would leave out, by "
          "reason, without writing one.",
          {db, QCommandLineOption(QStringLiteral("list"),
                                  QStringLiteral("list the terms left out under each reason"))}}},
        {QStringLiteral("mark-publish"),
         {markPublishCommand,
          "mark-publish --db FILE",
          "Marks every record that was never reviewed (no don't-publish flag, as imported "
          "records have) to be published, and prints how many.",
          {db}}},
    };
}

QCommandLineOption settingsOption()
{
    return valueOption("settings", "FILE",
                       "the settings file (default: dexil.ini in the current folder)");
}

// Has two spellings, so -h and --help both set it, and isSet may ask for either name.
QCommandLineOption helpOption()
{
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("show this help and exit"));
}

// A command's --help: its command line, what it does and each option.
void writeCommandHelp(QTextStream& out, const CommandSpec& command)
{
    // Works on a copy of the row's options, with the two shared ones added in the same way as for
    // the parser, so the help lists what the parser accepts.
    std::vector<QCommandLineOption> options = command.options;
    options.push_back(settingsOption());
    options.push_back(helpOption());
    std::vector<QString> names;
    // Width of the longest option text, found in this first pass so that the second can line up
    // the descriptions. It is a qsizetype because std::max needs both arguments to be of one type.
    qsizetype width = 0;
    for (const QCommandLineOption& option : options) {
        // A one-letter name gets one dash and a longer name two, so the help option is spelled
        // "-h, --help".
        QStringList spelled;
        for (const QString& name : option.names())
            spelled << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString text = spelled.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            text += QLatin1Char(' ') + option.valueName();
        width = std::max(width, text.size());
        names.push_back(text);
    }
    // For count the texts are "--db FILE" (9 characters), "--settings FILE" (15) and "-h, --help"
    // (10). The width is 15, so each is padded to 17 and at least two spaces precede every
    // description.
    out << "usage: dexil-cli " << command.synopsis << '\n' << command.summary << "\n\nOptions:\n";
    for (std::size_t i = 0; i < options.size(); ++i)
        out << "  " << names[i].leftJustified(width + 2) << options[i].description() << '\n';
    out.flush();
}

} // namespace

// Each return before the command runs goes through a helper that flushes its stream, so the caller
// never has to. Usage mistakes give 2, while settings that were named but cannot be used give 1.
int runCli(const QStringList& arguments, QTextStream& out, QTextStream& err, const Clock& clock,
           const std::function<QString()>& programFolder, StandardFiles files)
{
    if (arguments.isEmpty())
        return usageError(err, QStringLiteral("no command given"));
    const QString name = arguments.front();
    // These words count only as the first argument. After a command, --help shows that command's
    // own help and --version is an unknown option.
    if (name == u"--help" || name == u"-h" || name == u"help") {
        writeUsage(out);
        return ExitSuccess;
    }
    if (name == u"--version") {
        writeVersion(out);
        return ExitSuccess;
    }
    // Kept in a local because the iterator found below points into it; searching the temporary
    // result of commands() directly would leave the iterator dangling.
    const auto known = commands();
    const auto command = known.find(name);
    if (command == known.end())
        return usageError(err, QStringLiteral("unknown command \"%1\"").arg(name));

    QCommandLineParser parser;
    // Makes a single dash before a word mean the long option, so "-db" is read as "--db" and not
    // as the two short options -d and -b.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QCommandLineOption& option : command->second.options)
        parser.addOption(option);
    parser.addOption(settingsOption());
    parser.addOption(helpOption());
    // The parser takes the program's name first.
    if (!parser.parse(QStringList{QStringLiteral("dexil-cli")} + arguments.mid(1)))
        return usageError(err, parser.errorText());
    // Asked before the command's function can miss an option, so "count --help" works without
    // --db. It comes after parsing, though, so an unknown option beside --help is still a usage
    // error.
    if (parser.isSet(QStringLiteral("help"))) {
        writeCommandHelp(out, command->second);
        return ExitSuccess;
    }
    // No command takes bare arguments: a file name typed without --db or --in in front of it is
    // refused here instead of being ignored.
    if (!parser.positionalArguments().isEmpty()) {
        return usageError(
            err,
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().front()));
    }

    // The values are matched to the members by position, so their order must follow the
    // declaration of Command. The settings start as the defaults and are filled in below, before
    // the command runs.
    Command c{out, err, clock, parser, Settings(), programFolder, files};
    NoWindow noWindow;
    // Separates a file the user named from one found by default; a failure to read the first ends
    // the run, and a failure to read the second only gives a message.
    const bool given = parser.isSet(QStringLiteral("settings"));
    const QString settingsFile = settingsFileToRead(parser.value(QStringLiteral("settings")),
                                                    QDir::currentPath(), programFolder);
    // A file named on the command line must be there: the defaults in its
    // place would give a page or print file the user did not ask for.
    if (given && !QFileInfo::exists(settingsFile)) {
        // The reason text is taken from ENOENT directly, since QFileInfo::exists only answers yes
        // or no. Both places are filled by a single arg call, so a "%2" inside the file name is
        // left as it is.
        return fail(err, QStringLiteral("Cannot read %1: %2")
                             .arg(settingsFile,
                                  QString::fromStdString(std::generic_category().message(ENOENT))));
    }
    // With no file name there is nothing to load, and the defaults stand without a message.
    if (!settingsFile.isEmpty()) {
        if (const std::optional<DexilError> unread =
                loadSettings(c.settings, noWindow, settingsFile)) {
            if (given)
                return fail(err, unread->text());
            // Reported, and the command goes on with the defaults.
            writeMessage(err,
                         QStringLiteral("The settings were not read; the defaults are used. ") +
                             unread->text());
        }
    }
    // Both streams are flushed before the status is returned, so text a command left in their
    // buffers is written by then.
    const int status = command->second.run(c);
    out.flush();
    err.flush();
    return status;
}

} // namespace dexil
