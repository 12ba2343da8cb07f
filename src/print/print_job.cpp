/*
 * Each way of printing goes through run(), which brackets a callback between the page header and
 * the end of the job and turns the outcome into a PrintResult. Terms not found gather in missing_
 * until run() moves them into that result. The free functions at the end turn the result into
 * words for the user.
 */
#include "print_job.h"

#include "platform/message_service.h"
#include "record_printer.h"
#include "records/record_model.h"
#include "records/record_store.h"

#include <QDir>
#include <utility>

namespace dexil {

PrintJob::PrintJob(RecordPrinter& printer, RecordSet& noteSet)
    : printer_(printer), noteSet_(noteSet)
{
}

PrintJob::PrintJob(RecordPrinter& printer, RecordSet& noteSet, QString path)
    : printer_(printer), noteSet_(noteSet), path_(std::move(path))
{
}

bool PrintJob::start()
{
    // Both calls abort a job still open in the printer, so starting again discards what that one
    // had printed.
    started_ = path_ ? printer_.openPrintFile(*path_) : printer_.startJob();
    refusal_ = started_ ? QString() : printer_.failure();
    return started_;
}

PrintResult PrintJob::run(const std::function<void()>& records)
{
    PrintResult result;
    // After a refused start() this tries once more, and the result carries the newer refusal.
    if (!started_ && !start()) {
        result.status = PrintResult::Status::NotStarted;
        result.reason = refusal_;
        return result;
    }
    started_ = false;
    missing_.clear();
    try {
        // The header resets the line count and sets the width the records wrap to, so it must come
        // first.
        printer_.printHeader();
        records();
        if (!printer_.endJob()) {
            result.status = PrintResult::Status::NotEnded;
            result.reason = printer_.failure();
        } else {
            result.file = printer_.endedInFile();
        }
    } catch (const DexilError& error) {
        printer_.abortJob();
        result.status = PrintResult::Status::Failed;
        result.error = error;
        result.failedKey = currentKey(noteSet_);
    }
    result.missing = std::exchange(missing_, {});
    return result;
}

PrintResult PrintJob::printCurrent()
{
    return run([this] { printRecord(); });
}

PrintResult PrintJob::printAll()
{
    // In one pass and one read transaction, the fields straight from the
    // store: every record as stored now, in the order of the window's set,
    // which stays where it is.
    return run([this] {
        if (!noteSet_.isOpen())
            return;
        RecordSet snapshot = noteSet_.openSnapshot();
        printer_.printAll(snapshot);
    });
}

PrintResult PrintJob::printTerms(const QStringList& terms)
{
    return run([this, &terms] {
        // A term listed twice is printed, or noted as missing, twice.
        for (const QString& term : terms)
            printTerm(term);
    });
}

void PrintJob::printRecord()
{
    printer_.printRecord(noteSet_);
}

bool PrintJob::printTerm(const QString& term)
{
    // The search moves the shared set itself, since printRecord() prints wherever that set stands.
    noteSet_.findFirst(u"ShortDesc", term);
    if (noteSet_.noMatch()) {
        missing_ << term;
        return false;
    }
    printRecord();
    return true;
}

void showPrintFailure(MessageService& messages, const PrintResult& result)
{
    switch (result.status) {
    case PrintResult::Status::Done:
        break;
    case PrintResult::Status::NotStarted:
    case PrintResult::Status::NotEnded:
        messages.information(result.reason);
        break;
    case PrintResult::Status::Failed:
        showError(messages, *result.error, result.failedKey);
        break;
    }
}

QString doneMessage(const QString& designed, const PrintResult& result)
{
    if (result.file.isEmpty())
        return designed;
    // "Printed." with the file /tmp/a.pdf becomes: Printed: it is in the file "/tmp/a.pdf".
    QString text = designed;
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // One arg() call fills both places, so a "%1" within the file name stays as it is.
    return QStringLiteral("%1: it is in the file \"%2\".")
        .arg(text, QDir::toNativeSeparators(result.file));
}

} // namespace dexil
