/*
 * Decides from the command line whether dexil runs, prints help or its version, or refuses to
 * start. parseStartOptions goes through the arguments once from left to right, and the first help,
 * version or faulty argument ends the pass, so later arguments are not looked at. Qt's own options
 * are recognised only to be stepped over.
 */
#include "start_options.h"

#include "dexil_version.h"

#include <QDir>
#include <array>
#include <string_view>

namespace dexil {

namespace {

QString usage()
{
    return QStringLiteral("Usage: dexil [FILE]\n"
                          "Keeps a glossary of terms and publishes it as an HTML page.\n"
                          "\n"
                          "  FILE           the glossary to open (default: the one open at the "
                          "last Exit)\n"
                          "  -h, --help     show this help and exit\n"
                          "  -v, --version  show the version and exit\n"
                          "\n"
                          "dexil-cli does the same jobs without a window; see dexil-cli --help.\n");
}

// The options QGuiApplication and QApplication take themselves; the first
// group takes a value in the next argument.
constexpr std::array<std::string_view, 12> QtValueOptions{
    "-platform",        "-platformpluginpath", "-platformtheme", "-plugin",
    "-qwindowgeometry", "-qwindowicon",        "-qwindowtitle",  "-session",
    "-display",         "-geometry",           "-style",         "-stylesheet"};
constexpr std::array<std::string_view, 5> QtFlagOptions{"-reverse", "-widgetcount", "-nograb",
                                                        "-dograb", "-sync"};

template <std::size_t N>
bool isOneOf(const QString& argument, const std::array<std::string_view, N>& names)
{
    for (const std::string_view name : names) {
        const QString option = QString::fromLatin1(name.data(), qsizetype(name.size()));
        // Qt takes each of them with one dash or two.
        if (argument == option || argument == u'-' + option)
            return true;
    }
    return false;
}

// Gives every refusal the same form, such as "dexil: unknown option --foo (see dexil --help)".
// Unlike the help and version texts, it has no line end.
StartOptions refused(const QString& text)
{
    return {StartOptions::Action::Refused,
            {},
            QStringLiteral("dexil: %1 (see dexil --help)").arg(text)};
}

} // namespace

StartOptions parseStartOptions(const QStringList& arguments, const QString& currentFolder)
{
    StartOptions options;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone dash counts as a file name, and after "--" so does anything else: "dexil --
        // -notes.mdb" opens -notes.mdb.
        const bool isOption = !optionsEnded && argument.startsWith(u'-') && argument != u"-";
        if (isOption) {
            if (argument == u"--") {
                optionsEnded = true;
            } else if (argument == u"--help" || argument == u"-h") {
                return {StartOptions::Action::Help, {}, usage()};
            } else if (argument == u"--version" || argument == u"-v") {
                return {StartOptions::Action::Version,
                        {},
                        QStringLiteral(DEXIL_PROGRAM_NAME " " DEXIL_VERSION "\n")};
            } else if (isOneOf(argument, QtValueOptions)) {
                // The value is skipped unread, even when it looks like an option, so it is not
                // mistaken for the glossary's name.
                if (i + 1 == arguments.size())
                    return refused(QStringLiteral("the option %1 needs a value").arg(argument));
                ++i;
            } else if (!isOneOf(argument, QtFlagOptions) &&
                       !argument.startsWith(u"-qmljsdebugger=")) {
                return refused(QStringLiteral("unknown option %1").arg(argument));
            }
            continue;
        }
        // A filled-in file name doubles as the sign that a glossary was already given; this works
        // because an empty argument is refused just below.
        if (!options.file.isEmpty())
            return refused(QStringLiteral("only one glossary can be opened"));
        // Without this test an empty name would resolve to the current folder itself.
        if (argument.isEmpty())
            return refused(QStringLiteral("the glossary's name is empty"));
        // In /home/user, "../a.mdb" becomes /home/a.mdb; an absolute name does not use the folder.
        options.file = QDir::cleanPath(QDir(currentFolder).absoluteFilePath(argument));
    }
    return options;
}

} // namespace dexil
