#include "cli.h"

#include "cli/cli_output.h"
#include "cli/command.h"
#include "platform/window_geometry.h"
#include "settings/settings_file.h"

#include <QCommandLineParser>
#include <QDir>
#include <functional>
#include <map>

namespace dexil {

namespace {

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

QCommandLineOption valueOption(const char* name, const char* valueName, const char* description)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description),
                              QString::fromLatin1(valueName));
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
         {publishCommand,
          {db, valueOption("out", "FILE", "the HTML page to write"),
           valueOption("title", "TEXT", "the page title (default: Title)"),
           valueOption("bg", "COLOUR", "the background colour name"),
           valueOption("text", "COLOUR", "the text colour name"),
           QCommandLineOption(QStringLiteral("by-category"),
                              QStringLiteral("sort the entries by category"))}}},
        {QStringLiteral("print"),
         {printCommand,
          {db, valueOption("out", "FILE", "the print file to write"),
           valueOption("term", "TEXT", "print the record of this short term (repeatable)")}}},
        {QStringLiteral("import"),
         {importCommand, {db, valueOption("in", "FILE", "the definition list to read")}}},
        {QStringLiteral("new"),
         {newCommand, {valueOption("name", "NAME", "the new database's name, without .mdb")}}},
        {QStringLiteral("count"), {countCommand, {db}}},
    };
}

} // namespace

int runCli(const QStringList& arguments, QTextStream& out, QTextStream& err, const Clock& clock)
{
    if (arguments.isEmpty())
        return usageError(err, QStringLiteral("no command given"));
    const QString name = arguments.front();
    if (name == u"--help" || name == u"-h" || name == u"help") {
        writeUsage(out);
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
        writeUsage(out);
        return ExitSuccess;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return usageError(
            err,
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().front()));
    }

    Command c{out, err, clock, parser, Settings()};
    NoWindow noWindow;
    const QString settingsFile = parser.isSet(QStringLiteral("settings"))
                                     ? parser.value(QStringLiteral("settings"))
                                     : QDir::current().filePath(QStringLiteral("dexil.ini"));
    // Reported, and the command goes on with the defaults.
    if (const std::optional<DexilError> unread = Load_Settings(c.settings, noWindow, settingsFile))
        writeMessage(err, QStringLiteral("The settings were not read; the defaults are used. ") +
                              unread->text());
    const int status = command->second.run(c);
    out.flush();
    err.flush();
    return status;
}

} // namespace dexil
