#pragma once

#include "platform/dexil_error.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace dexil {

class MessageService;
class RecordPrinter;
class RecordSet;

// What came of a print job.
struct PrintResult {
    enum class Status {
        Done,       // the records were printed and the job ended
        NotStarted, // refused before anything was printed: `reason`
        NotEnded,   // the printer or the print file could not finish: `reason`
        Failed,     // the store failed midway and the job was dropped: `error`
    };

    Status status = Status::Done;
    QString reason;
    std::optional<DexilError> error;
    // The short term of the record the store failed on, for the message.
    QString failedKey;
    // The terms asked for that no record has; they were not printed.
    QStringList missing;
    // For a done job that the printer wrote to a file in place of paper (the
    // PDF file of a machine without a printer): that file, for the message.
    QString file;

    bool done() const { return status == Status::Done; }
};

// One print job of the record printer from its start to its end: the print
// file opened when the job prints to the file, the page header, the
// records, and the job ended, or dropped when the store fails midway. It
// tells nobody: the result says what came of it, for the caller to show.
class PrintJob {
public:
    // A job into the print file of the settings when PrintToFile is 1,
    // otherwise on the printer.
    PrintJob(RecordPrinter& printer, RecordSet& noteSet);
    // A job into the print file at `path`, whatever the settings say.
    PrintJob(RecordPrinter& printer, RecordSet& noteSet, QString path);

    // Begins the job, opening its print file; false when it is refused
    // (refusal() says why). run() starts a job not started yet.
    bool start();
    const QString& refusal() const { return refusal_; }

    // The header, then what `records` prints through printRecord() and
    // printTerm(), then the end of the job.
    PrintResult run(const std::function<void()>& records);
    // The current record of the set.
    PrintResult printCurrent();
    // Every record of the set, in its order.
    PrintResult printAll();
    // The first record of each term, in the order given.
    PrintResult printTerms(const QStringList& terms);

    // Within run(): prints the current record of the set.
    void printRecord();
    // Within run(): prints the first record whose short term is `term`.
    // A term no record has prints nothing, never another record: it is
    // noted as missing, and false.
    bool printTerm(const QString& term);

private:
    RecordPrinter& printer_;
    RecordSet& noteSet_;
    std::optional<QString> path_;
    bool started_ = false;
    QString refusal_;
    QStringList missing_;
};

// Tells the user why a job that did not end well failed: the reason, or
// the store's error keyed by its record. A done job says nothing here.
void showPrintFailure(MessageService& messages, const PrintResult& result);

// The message that a done job is done: `designed`, or where the printer
// wrote the job to a file, the same message naming that file.
QString doneMessage(const QString& designed, const PrintResult& result);

} // namespace dexil
