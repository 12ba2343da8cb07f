#include "cli_output.h"

#include "cli.h"

namespace dexil {

namespace {

const char* const Prefix = "dexil-cli: ";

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
    "          copy the template dx-tpl.mdb of the program folder to NAME.mdb here\n"
    "  count   --db FILE\n"
    "          print the number of records\n"
    "\n"
    "Every command also takes --settings FILE (default: dexil.ini in the current folder\n"
    "when there is one, else the program folder's) and --help.\n"
    "Exit status: 0 success, 1 failure, 2 usage error.\n";

} // namespace

void writeMessage(QTextStream& err, const QString& text)
{
    err << Prefix << text << Qt::endl;
}

int fail(QTextStream& err, const QString& text)
{
    writeMessage(err, text);
    return ExitFailure;
}

int usageError(QTextStream& err, const QString& text)
{
    err << Prefix << text << "\n\n" << Usage;
    err.flush();
    return ExitUsage;
}

void writeUsage(QTextStream& out)
{
    out << Usage;
    out.flush();
}

} // namespace dexil
