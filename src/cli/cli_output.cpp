/*
 * Formats what dexil-cli says about itself: messages, usage errors, the general usage and the
 * version. The message functions put the program's name before each line of text, and two of them
 * also return the exit status that belongs to their kind of failure, so a caller can report and
 * return in one statement. Every function flushes its stream before it returns.
 */
#include "cli_output.h"

#include "cli.h"
#include "dexil_version.h"

namespace dexil {

namespace {

const char* const Prefix = "dexil-cli: ";

// Written by hand apart from the command table in cli.cpp, so a command or option changed there
// must be changed here as well.
const char* const Usage =
    "usage: dexil-cli COMMAND [OPTIONS]\n"
    "       dexil-cli --help | --version\n"
    "\n"
    "Commands:\n"
    "  publish --db FILE --out FILE [--title TEXT] [--bg COLOUR] [--text COLOUR] [--by-category]\n"
    "          [--style designed|modern]\n"
    "          write the glossary as one HTML page\n"
    "  print   --db FILE --out FILE [--term TEXT]...\n"
    "          write the print file of every record, or of the records of the\n"
    "          given short terms in the order given\n"
    "  import  --db FILE --in FILE\n"
    "          add the entries of the HTML definition list in FILE as new records\n"
    "  export  --db FILE --out FILE\n"
    "          write every record as CSV, by short term\n"
    "  import-csv --db FILE --in FILE\n"
    "          add the rows of the CSV file FILE as new records\n"
    "  import-html --db FILE --in FILE [--dry-run]\n"
    "          add the entries of every definition list of the web page in FILE\n"
    "          as new records; --dry-run lists them and stores nothing\n"
    "  new     --name NAME\n"
    "          copy the template dx-tpl.mdb of the program folder to NAME.mdb here\n"
    "  count   --db FILE\n"
    "          print the number of records\n"
    "  check   --db FILE [--list]\n"
    "          print how many records a page would publish and leave out, by reason;\n"
    "          --list names the terms left out\n"
    "  mark-publish --db FILE\n"
    "          mark every record never reviewed (no don't-publish flag) to be published\n"
    "\n"
    "A FILE of \"-\" is the standard output for --out and the standard input for --in.\n"
    "Every command also takes --settings FILE (default: dexil.ini in the current folder\n"
    "when there is one, else the program folder's) and --help, which shows its options.\n"
    "Exit status: 0 success, 1 failure, 2 usage error.\n";

} // namespace

// Gives every line its own prefix: "a\nb\n" splits into "a", "b" and "", and prints two lines. An
// empty text still prints one line with the bare prefix, because the test for a closing empty part
// skips the first.
void writeMessage(QTextStream& err, const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A text that ends its last line has no further one.
        if (i == lines.size() - 1 && i > 0 && lines[i].isEmpty())
            break;
        err << Prefix << lines[i] << '\n';
    }
    err.flush();
}

int fail(QTextStream& err, const QString& text)
{
    writeMessage(err, text);
    return ExitFailure;
}

// Unlike writeMessage, this joins the text into one line, so "a\nb\n" becomes "a; b". Trimming
// comes first; otherwise the closing line break would turn into a stray "; ".
int usageError(QTextStream& err, const QString& text)
{
    QString line = text.trimmed();
    line.replace(QLatin1Char('\n'), QStringLiteral("; "));
    err << Prefix << line << '\n' << "Try 'dexil-cli --help'.\n";
    err.flush();
    return ExitUsage;
}

void writeUsage(QTextStream& out)
{
    out << Usage;
    out.flush();
}

void writeVersion(QTextStream& out)
{
    // The pieces are joined at compile time, so both macros must expand to string literals.
    out << "dexil-cli (" DEXIL_PROGRAM_NAME ") " DEXIL_VERSION "\n";
    out.flush();
}

} // namespace dexil
