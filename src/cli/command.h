#pragma once

#include "cli/cli.h"
#include "settings/settings.h"

#include <QTextStream>
#include <functional>

class QCommandLineParser;

namespace dexil {

class Clock;

// What one dexil-cli command works with: its outputs, the clock, its parsed
// options, the settings read for it, the finder of the program folder and
// the descriptors "-" stands for.
struct Command {
    QTextStream& out;
    QTextStream& err;
    const Clock& clock;
    QCommandLineParser& options;
    Settings settings;
    const std::function<QString()>& programFolder;
    StandardFiles files;
};

// The commands, one file each. Each gives the exit status.

// publish --db FILE --out FILE: the page the publish dialog writes, its
// title cut as the dialog's title box cuts it. `--out -` writes the page to
// the standard output.
int publishCommand(Command& c);

// print --db FILE --out FILE [--term TEXT]...: the print file of Print All,
// or of the named records, its header naming the glossary by its full path.
// `--out -` writes the print file to the standard output.
int printCommand(Command& c);

// import --db FILE --in FILE (`--in -`: the list on the standard input): what
// the import of the main window stores, with the expiry days of the settings. "Imported N records."
// goes to the output; skipped entries and failures to the error output, and any of them makes the
// exit status a failure.
int importCommand(Command& c);

// export --db FILE --out FILE: every record as CSV, in the order of the
// sorted term list. `--out -` writes the file to the standard output.
int exportCommand(Command& c);

// import-csv --db FILE --in FILE (`--in -`: the standard input): the rows of
// a CSV file as new records. "Imported N records." goes to the output, each
// row not stored (by its line) and a failure to the error output, and any
// of them makes the exit status a failure.
int importCsvCommand(Command& c);
// import-html --db FILE --in PAGE [--dry-run] (`--in -`: the page on the
// standard input): every definition list of a web page, parsed as a
// browser parses it, stored as `import` stores its entries. --dry-run lists
// the records it would store, a term and its definition a line, and writes
// nothing. Reports as `import` does, and names the terms already present.
int importHtmlCommand(Command& c);

// new --name NAME: what File > New does, from the template of the program
// folder, into the current folder. An existing file is never replaced.
int newCommand(Command& c);

// count --db FILE: "N records".
int countCommand(Command& c);

// mark-publish --db FILE: marks every record that was never reviewed (no
// don't-publish flag) to be published, as File > Mark unreviewed to
// publish... does; "Marked N records to be published."
int markPublishCommand(Command& c);

// check --db FILE [--list]: the summary publish gives of what a page would
// hold and leave out, by reason, without writing one; --list adds the terms
// left out under each reason.
int checkCommand(Command& c);

} // namespace dexil
