#pragma once

#include "records/fields.h"

#include <QElapsedTimer>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace dexil {

class Clock;
class Printer;
class PrintFile;
class RecordSet;
class StoredRecord;
struct Settings;

// The plain-text report of glossary records, on paper or in the print file.
// A job is one page header (printHeader) and one block per record
// (printRecord), ended by endJob(). Its target is chosen when it begins:
// the print file when openPrintFile opened it, or when PrintToFile is 1
// (the first line then opens it); otherwise the printer. A job whose print
// file cannot be opened is refused: nothing of it is printed, and failure()
// says why. Nothing here tells the user; the commands that print do.
//
// The settings are read as the job runs, so a change made between jobs
// (in the preferences) takes effect at the next one.
class RecordPrinter {
public:
    static constexpr int NormalWidth = 70;
    static constexpr int SmallWidth = 84;
    static constexpr int NormalPoints = 12;
    static constexpr int SmallPoints = 8;
    // Lines a page holds, its header included, when PageBreak is 1.
    static constexpr int PageLines = 56;
    static constexpr const char* FontName = "Courier";
    static constexpr const char* NoFileNameMessage =
        "You need to specify a filename on the Preferences screen.";
    static constexpr const char* NoPrinterMessage = "No printer is available.";

    // `printer` may be null where nothing is printed on paper (dexil-cli):
    // a job for the printer is then refused. `appTitle` and `currentFile`
    // are asked for at each header. A relative PrintFilename names a file of
    // `folder` (the program folder of the windows); without one, of the
    // current folder.
    RecordPrinter(const Settings& settings, const Clock& clock, Printer* printer,
                  std::function<QString()> appTitle, std::function<QString()> currentFile,
                  QString folder = QString());
    ~RecordPrinter();
    RecordPrinter(const RecordPrinter&) = delete;
    RecordPrinter& operator=(const RecordPrinter&) = delete;

    // Empties the wrap buffer; the main window runs it at each activation.
    void initGlobals();

    // Opens the print file named by PrintFilename (a relative name against
    // the folder given at construction) as a new, empty file; the job then
    // prints into it. With an empty name, or a file that cannot be created,
    // it opens nothing and refuses the job: false, the reason in failure().
    bool openPrintFile();
    // As openPrintFile(), for a path given by the caller (dexil-cli --out).
    bool openPrintFile(const QString& path);
    // Begins a job on the target the settings choose: the print file
    // (openPrintFile) when PrintToFile is 1, otherwise the printer. False
    // when the job is refused, the reason in failure().
    bool startJob();

    // The nine-line page header; sets lineWidth_ and restarts lineCount_.
    void printHeader();
    // The block of the current record of noteSet, from its stored values.
    void printRecord(const RecordSet& noteSet);
    // The same for a record read by a walk over the set.
    void printRecord(const StoredRecord& record);
    // Every record of the set in its order, read in one walk. Into the print
    // file, a second thread lays the records out while the walk reads on:
    // the title and file callbacks are then asked from it.
    void printAll(RecordSet& noteSet);
    // Prints the line (after a page break and a new header when the page
    // is full), counts it and empties it.
    void printLine(QString& line);
    // Prints the text broken into lines of indent + 6 blanks and a piece.
    void printWrapped(const QString& text, int indent, qint32 width);

    // Ends the job: the print file is put in place, or the printer's
    // document is finished. False when that fails, the reason in failure(),
    // and also for a refused job. Without a job running it does nothing: true.
    bool endJob();
    // Drops the running job; an old print file stays as it was.
    void abortJob();
    // Why the last job was refused or could not be ended, for the user.
    const QString& failure() const { return failure_; }
    // The file the printer wrote the last ended job to in place of paper
    // (the PDF file of a machine without a printer); empty when it went to
    // a printer or into the print file.
    const QString& endedInFile() const { return endedInFile_; }

    int lineWidth() const { return lineWidth_; }
    qint64 lineCount() const { return lineCount_; }
    const QString& wrapBuffer() const { return wrapBuf_; }

private:
    enum class Job { None, Printer, File, Refused };

    template <class Record> void printRecordOf(const Record& noteSet);
    // The texts a record prints, ShortDesc, Category, Subcategory, Note830
    // and Log, in the order of ReadRecord's.
    static constexpr std::array<Field, 5> TextFields = {
        Field::ShortDesc, Field::Category, Field::Subcategory, Field::Note830, Field::Log};
    // What a record prints, read from the walk, kept to be printed apart from it.
    struct ReadRecord {
        std::array<std::string, 5> texts; // in UTF-8, "" for an empty field
        std::array<bool, 5> present{};    // false for an empty field
        bool dontPublish = false;
        // As RecordSet::value, for printRecordOf.
        QVariant value(Field field) const;
    };
    static void readRecord(const StoredRecord& record, ReadRecord& into);
    void printRead(const ReadRecord& record);
    // The fast way into the print file for a record whose texts are all
    // ASCII, where a character is a byte: its lines are laid out in UTF-8,
    // exactly as printRecordOf lays them out.
    void printAsciiRecord(const ReadRecord& record);
    void printAsciiWrapped(std::string_view text, int indent, qint32 width);
    // The fast way's lines are gathered in a block, each begun by
    // startFileLine (which counts it, and first breaks the page as
    // printLine does) and ended by endFileLine; the block goes to the print
    // file once it holds 64 KB, before any line printed the common way, and
    // at the job's end.
    void startFileLine();
    // Whether the next line starts a new page: the page is full and the
    // settings break pages.
    bool pageIsFull() const;
    // Starts the new page with its header.
    void breakPage();
    void endFileLine();
    void flushAsciiBlock();
    Printer* jobTarget();
    void setBold(bool bold);
    int fontSize() const;
    void readClock();
    void refuse(QString reason);

    const Settings& settings_;
    const Clock& clock_;
    Printer* printer_;
    std::function<QString()> appTitle_;
    std::function<QString()> currentFile_;
    QString folder_;

    Job job_ = Job::None;
    QString failure_;
    QString endedInFile_;
    std::unique_ptr<PrintFile> printFile_;
    bool bold_ = false;

    // The header's time and date texts, and how long they stay true: asking
    // the system clock costs a time-zone lookup, and a long report without
    // page breaks has a header every 56 lines.
    QString timeText_;
    QString dateText_;
    QElapsedTimer sinceClockRead_;
    qint64 clockTextValidMs_ = 0;

    int lineWidth_ = NormalWidth;
    // 64 bits wide: a report without page breaks can run to many more lines
    // than a 16-bit count holds.
    qint64 lineCount_ = 0;
    QString lineBuf_;
    QString wrapBuf_;
    // The fast way's record texts and lines, kept from record to record.
    ReadRecord single_;
    std::string asciiBlock_;
};

} // namespace dexil
