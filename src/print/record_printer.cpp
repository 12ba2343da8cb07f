#include "record_printer.h"

#include "platform/clock.h"
#include "platform/printer.h"
#include "platform/save_file.h"
#include "platform/text_cut.h"
#include "print_file.h"
#include "records/record_store.h"
#include "settings/settings.h"

#include <QDir>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace dexil {

namespace {

constexpr int MarginBlanks = 6;
constexpr int TermMask = 50;
constexpr int CategoryMask = 15;
constexpr qsizetype FirstPieceLength = 60;
// The fast way's lines go to the print file in blocks of about this size.
constexpr size_t AsciiBlockSize = 1 << 16;

// Letters and digits of every script, and the comma, apostrophe and period,
// hold a word together; a break never falls inside one. Combining marks and
// every character outside the basic plane count too, so no accent, emoji or
// historic letter is ever dropped at a break.
bool isWordChar(char32_t c)
{
    return c > 0xFFFF || QChar::isLetterOrNumber(c) || QChar::isMark(c) || QChar::isSurrogate(c) ||
           c == u',' || c == u'\'' || c == u'.';
}

// A text seen as characters (code points, see characterCount): every width
// of the report counts them, never UTF-16 units. Text without surrogates,
// nearly all, needs no table: its characters are its units.
class Characters {
public:
    explicit Characters(QStringView text) : text_(text)
    {
        // One pass without an early exit, which the compiler can vectorise.
        bool surrogates = false;
        for (const QChar c : text)
            surrogates |= c.isSurrogate();
        if (!surrogates)
            return;
        units_.reserve(size_t(text.size()) + 1);
        for (qsizetype unit = 0; unit < text.size();) {
            units_.push_back(unit);
            unit += unitsOfCharacters(text.sliced(unit), 1);
        }
        units_.push_back(text.size());
    }

    qsizetype size() const { return units_.empty() ? text_.size() : qsizetype(units_.size()) - 1; }
    // Where the character at `index` begins, in units; size() gives the end.
    qsizetype unit(qsizetype index) const { return units_.empty() ? index : units_[size_t(index)]; }
    // The character whose units hold `unit`.
    qsizetype indexOfUnit(qsizetype unit) const
    {
        if (units_.empty())
            return unit;
        return std::upper_bound(units_.begin(), units_.end(), unit) - units_.begin() - 1;
    }
    char32_t at(qsizetype index) const
    {
        const qsizetype from = unit(index);
        if (unit(index + 1) - from == 2)
            return QChar::surrogateToUcs4(text_[from], text_[from + 1]);
        return text_[from].unicode();
    }

private:
    QStringView text_;
    std::vector<qsizetype> units_; // each character's first unit, then the text's end
};

void appendBlanks(QString& line, qsizetype count)
{
    if (count > 0)
        line.resize(line.size() + count, u' ');
}

// A fixed mask of `width` characters, filled from the left: a shorter value
// is padded with blanks, a longer one cut to the width so the columns stay put.
void appendMasked(QString& line, const QString& value, qsizetype width)
{
    qsizetype characters = 0;
    line.append(QStringView(value).left(unitsOfCharacters(value, width, &characters)));
    appendBlanks(line, width - characters);
}

// Whether the record is marked "don't publish". A flag another program
// stored as something other than yes or no reads as empty, as the page
// reads it, so one odd record cannot stop a report.
template <class Record> bool dontPublish(const Record& noteSet)
{
    try {
        if constexpr (std::is_same_v<Record, StoredRecord>)
            return noteSet.flag(Field::PubFlag).value_or(false);
        else
            return noteSet.value(Field::PubFlag).toBool();
    } catch (const DexilError& error) {
        if (error.number() == ErrorNumber::TypeMismatch)
            return false;
        throw;
    }
}

// Whether every byte of the text is ASCII, so each is one character.
bool isAscii(std::string_view text)
{
    // Eight bytes at a time, as definitions run to hundreds of bytes.
    constexpr quint64 Highs = 0x8080808080808080u;
    quint64 any = 0;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        quint64 word;
        std::memcpy(&word, text.data() + i, 8);
        any |= word;
    }
    for (; i < text.size(); ++i)
        any |= static_cast<unsigned char>(text[i]);
    return (any & Highs) == 0;
}

// appendMasked for an ASCII value.
void appendAsciiMasked(std::string& line, std::string_view value, size_t width)
{
    const size_t taken = std::min(value.size(), width);
    line.append(value.data(), taken);
    line.append(width - taken, ' ');
}

} // namespace

RecordPrinter::RecordPrinter(const Settings& settings, const Clock& clock, Printer* printer,
                             std::function<QString()> appTitle,
                             std::function<QString()> currentFile, QString folder)
    : settings_(settings), clock_(clock), printer_(printer), appTitle_(std::move(appTitle)),
      currentFile_(std::move(currentFile)), folder_(std::move(folder))
{
}

RecordPrinter::~RecordPrinter()
{
    abortJob();
}

void RecordPrinter::initGlobals()
{
    wrapBuf_.clear();
}

bool RecordPrinter::openPrintFile()
{
    const QString name = settings_.PrintFilename.text();
    if (name.isEmpty()) {
        abortJob();
        refuse(QString::fromLatin1(NoFileNameMessage));
        return false;
    }
    const QDir folder = folder_.isEmpty() ? QDir::current() : QDir(folder_);
    return openPrintFile(folder.absoluteFilePath(name));
}

bool RecordPrinter::openPrintFile(const QString& path)
{
    abortJob();
    // The print file would be put in the glossary's place, and the glossary lost.
    if (currentFile_ && sameFile(path, currentFile_())) {
        refuse(QStringLiteral("The print file \"%1\" is the glossary itself; "
                              "printing into it would destroy the glossary.")
                   .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    auto file = std::make_unique<PrintFile>(path);
    if (const std::optional<DexilError> failure = file->open()) {
        refuse(failure->text());
        return false;
    }
    printFile_ = std::move(file);
    job_ = Job::File;
    failure_.clear();
    return true;
}

bool RecordPrinter::startJob()
{
    abortJob();
    return jobTarget() != nullptr;
}

void RecordPrinter::refuse(QString reason)
{
    job_ = Job::Refused;
    failure_ = std::move(reason);
}

Printer* RecordPrinter::jobTarget()
{
    if (job_ == Job::None) {
        if (settings_.PrintToFile == 1) {
            openPrintFile();
        } else if (printer_ == nullptr) {
            refuse(QString::fromLatin1(NoPrinterMessage));
        } else {
            job_ = Job::Printer;
            failure_.clear();
        }
        bold_ = false;
    }
    switch (job_) {
    case Job::File:
        return printFile_.get();
    case Job::Printer:
        return printer_;
    case Job::None:
    case Job::Refused:
        break;
    }
    return nullptr;
}

void RecordPrinter::setBold(bool bold)
{
    Printer* target = jobTarget();
    bold_ = bold;
    if (target)
        target->setBold(bold);
}

int RecordPrinter::fontSize() const
{
    return settings_.PrintSmall == 1 ? SmallPoints : NormalPoints;
}

bool RecordPrinter::endJob()
{
    const Job job = job_;
    job_ = Job::None;
    clockTextValidMs_ = 0;
    std::optional<DexilError> failure;
    endedInFile_.clear();
    switch (job) {
    case Job::None:
        return true;
    case Job::Refused:
        return false;
    case Job::Printer:
        failure = printer_->endJob();
        if (!failure)
            endedInFile_ = printer_->endedInFile();
        break;
    case Job::File:
        try {
            flushAsciiBlock();
            failure = printFile_->endJob();
        } catch (const DexilError& error) {
            asciiBlock_.clear();
            printFile_->abortJob();
            failure = error;
        }
        printFile_.reset();
        break;
    }
    if (failure)
        failure_ = failure->text();
    return !failure;
}

void RecordPrinter::abortJob()
{
    const Job job = job_;
    job_ = Job::None;
    clockTextValidMs_ = 0;
    if (job == Job::Printer)
        printer_->abortJob();
    asciiBlock_.clear();
    if (printFile_) {
        printFile_->abortJob();
        printFile_.reset();
    }
}

void RecordPrinter::printLine(QString& line)
{
    if (pageIsFull()) {
        // The header is built in lineBuf_, which may be this very line: the
        // line waits aside until the header is out.
        QString waiting;
        waiting.swap(line);
        breakPage();
        waiting.swap(line);
    }
    flushAsciiBlock(); // the fast way's lines come first
    if (Printer* target = jobTarget())
        target->printLine(line);
    ++lineCount_;
    line.resize(0); // emptied, its capacity kept for the next line
}

void RecordPrinter::printHeader()
{
    lineCount_ = 0;
    const bool small = settings_.PrintSmall == 1;
    lineWidth_ = small ? SmallWidth : NormalWidth;
    if (Printer* target = jobTarget()) {
        target->setFontName(QString::fromLatin1(FontName));
        target->setFontSize(fontSize());
    }
    setBold(false);
    const int width = lineWidth_;

    lineBuf_.resize(0);
    for (int i = 0; i < 3; ++i) {
        lineBuf_.append(u' ');
        printLine(lineBuf_);
    }

    const Printer* target = jobTarget();
    const int page = target ? target->page() : 1;
    appendBlanks(lineBuf_, MarginBlanks);
    lineBuf_.append(appTitle_ ? appTitle_() : QString());
    appendBlanks(lineBuf_, width - 7 - characterCount(lineBuf_));
    lineBuf_.append(u"Page ");
    lineBuf_.append(QString::number(page));
    printLine(lineBuf_);

    readClock();
    const int gap = std::max(
        1, qRound((width - MarginBlanks - characterCount(timeText_) - characterCount(dateText_)) /
                  2.0));
    appendBlanks(lineBuf_, MarginBlanks);
    lineBuf_.append(timeText_);
    appendBlanks(lineBuf_, 2 * gap);
    lineBuf_.append(dateText_);
    printLine(lineBuf_);

    appendBlanks(lineBuf_, MarginBlanks);
    lineBuf_.append(currentFile_ ? currentFile_() : QString());
    printLine(lineBuf_);

    for (int i = 0; i < 3; ++i)
        printLine(lineBuf_);
}

void RecordPrinter::readClock()
{
    // Within a job, the texts read last are kept as long as the clock cannot
    // have passed into the next second since.
    if (sinceClockRead_.isValid() && sinceClockRead_.elapsed() < clockTextValidMs_)
        return;
    const QDateTime now = clock_.now();
    sinceClockRead_.start();
    clockTextValidMs_ = 1000 - now.time().msec();
    timeText_ = QStringLiteral("Time ") + now.time().toString(u"HH:mm:ss");
    dateText_ = QStringLiteral("Date ") + now.date().toString(u"MM-dd-yyyy");
}

void RecordPrinter::printRecord(const RecordSet& noteSet)
{
    printRecordOf(noteSet);
}

void RecordPrinter::printRecord(const StoredRecord& record)
{
    readRecord(record, single_);
    printRead(single_);
}

void RecordPrinter::printAll(RecordSet& noteSet)
{
    if (!noteSet.isOpen())
        return;
    const std::vector<Field> fields = {Field::ShortDesc, Field::Category, Field::Subcategory,
                                       Field::PubFlag,   Field::Note830,  Field::Log};
    Printer* const target = jobTarget();
    if (target == nullptr || target != printFile_.get()) {
        noteSet.walkAll(fields, [this](const StoredRecord& record) { printRecord(record); });
        return;
    }

    // Into the print file, the walk reads batches of records and a second
    // thread prints them, so reading and laying out go on at once. The
    // caller's thread stays in here until every record is printed; the
    // printing thread meanwhile is the only one using the printer.
    constexpr size_t BatchSize = 1024;
    constexpr size_t BatchCount = 16;
    struct Batch {
        std::vector<ReadRecord> records{BatchSize};
        size_t size = 0;
    };
    std::vector<Batch> batches(BatchCount);
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Batch*> full;
    std::vector<Batch*> empty;
    for (Batch& batch : batches)
        empty.push_back(&batch);
    bool done = false;
    std::exception_ptr failure;

    std::thread printing([&] {
        for (;;) {
            Batch* batch = nullptr;
            bool failed = false;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !full.empty() || done; });
                if (full.empty())
                    return;
                batch = full.front();
                full.pop_front();
                failed = failure != nullptr;
            }
            if (!failed) {
                try {
                    for (size_t i = 0; i < batch->size; ++i)
                        printRead(batch->records[i]);
                } catch (...) {
                    const std::lock_guard lock(mutex);
                    failure = std::current_exception();
                }
            }
            {
                const std::lock_guard lock(mutex);
                empty.push_back(batch);
            }
            changed.notify_all();
        }
    });
    // However the walk ends, the printing thread is stopped and joined; when
    // the walk failed, what it read is dropped unprinted.
    struct Finish {
        std::mutex& mutex;
        std::condition_variable& changed;
        std::deque<Batch*>& full;
        bool& done;
        std::thread& printing;
        ~Finish()
        {
            {
                const std::lock_guard lock(mutex);
                if (std::uncaught_exceptions() > 0)
                    full.clear();
                done = true;
            }
            changed.notify_all();
            printing.join();
        }
    };

    Batch* filling = nullptr;
    const auto handOver = [&](bool last) {
        std::unique_lock lock(mutex);
        if (filling != nullptr && filling->size > 0)
            full.push_back(filling);
        filling = nullptr;
        changed.notify_all();
        if (!last)
            changed.wait(lock, [&] { return !empty.empty() || failure; });
        if (failure)
            std::rethrow_exception(failure);
        if (!last) {
            filling = empty.back();
            empty.pop_back();
            filling->size = 0;
        }
    };
    {
        const Finish finish{mutex, changed, full, done, printing};
        handOver(false);
        noteSet.walkAll(fields, [&](const StoredRecord& record) {
            readRecord(record, filling->records[filling->size++]);
            if (filling->size == BatchSize)
                handOver(false);
        });
        handOver(true);
    }
    if (failure)
        std::rethrow_exception(failure);
}

template <class Record> void RecordPrinter::printRecordOf(const Record& noteSet)
{
    if (Printer* target = jobTarget())
        target->setFontSize(fontSize());
    const int width = lineWidth_;

    lineBuf_.resize(0);
    printLine(lineBuf_);

    appendBlanks(lineBuf_, MarginBlanks);
    lineBuf_.append(u"Term: ");
    appendMasked(lineBuf_, noteSet.value(Field::ShortDesc).toString(), TermMask);
    printLine(lineBuf_);

    appendBlanks(lineBuf_, MarginBlanks);
    appendMasked(lineBuf_, noteSet.value(Field::Category).toString(), CategoryMask);
    lineBuf_.append(u' ');
    appendMasked(lineBuf_, noteSet.value(Field::Subcategory).toString(), CategoryMask);
    printLine(lineBuf_);

    if (dontPublish(noteSet)) {
        appendBlanks(lineBuf_, MarginBlanks);
        lineBuf_.append(u"DON'T PUBLISH");
        printLine(lineBuf_);
    }

    const auto printText = [&](Field field, QStringView label) {
        const QVariant value = noteSet.value(field);
        if (value.isNull())
            return;
        setBold(true);
        appendBlanks(lineBuf_, MarginBlanks);
        lineBuf_.append(label);
        printLine(lineBuf_);
        setBold(false);
        printWrapped(value.toString(), MarginBlanks, width - MarginBlanks);
    };
    printText(Field::Note830, u"    Definition:");
    printText(Field::Log, u"    Other notes:");
}

QVariant RecordPrinter::ReadRecord::value(Field field) const
{
    if (field == Field::PubFlag)
        return dontPublish;
    for (size_t i = 0; i < TextFields.size(); ++i) {
        if (TextFields[i] == field)
            return present[i] ? QVariant(QString::fromUtf8(texts[i])) : QVariant();
    }
    return {};
}

void RecordPrinter::readRecord(const StoredRecord& record, ReadRecord& into)
{
    for (size_t i = 0; i < TextFields.size(); ++i) {
        std::string& text = into.texts[i];
        text.clear();
        record.appendText(text, TextFields[i]);
        // An empty text and an empty field print differently: the label of
        // an empty text is printed, nothing of an empty field.
        into.present[i] = !text.empty() || !record.value(TextFields[i]).isNull();
    }
    into.dontPublish = dontPublish(record);
}

void RecordPrinter::printRead(const ReadRecord& record)
{
    Printer* const target = jobTarget();
    const auto ascii = [&] {
        return std::all_of(record.texts.begin(), record.texts.end(),
                           [](const std::string& text) { return isAscii(text); });
    };
    if (target != nullptr && target == printFile_.get() && ascii())
        printAsciiRecord(record);
    else
        printRecordOf(record);
}

void RecordPrinter::printAsciiRecord(const ReadRecord& record)
{
    const std::string_view term = record.texts[0];
    const std::string_view category = record.texts[1];
    const std::string_view subcategory = record.texts[2];

    Printer* const target = printFile_.get();
    target->setFontSize(fontSize());
    const int width = lineWidth_;
    std::string& block = asciiBlock_;
    startFileLine();
    endFileLine();

    startFileLine();
    block.append(MarginBlanks, ' ');
    block.append("Term: ");
    appendAsciiMasked(block, term, TermMask);
    endFileLine();

    startFileLine();
    block.append(MarginBlanks, ' ');
    appendAsciiMasked(block, category, CategoryMask);
    block.push_back(' ');
    appendAsciiMasked(block, subcategory, CategoryMask);
    endFileLine();

    if (record.dontPublish) {
        startFileLine();
        block.append(MarginBlanks, ' ');
        block.append("DON'T PUBLISH");
        endFileLine();
    }

    const auto printText = [&](bool present, std::string_view text, std::string_view label) {
        if (!present)
            return;
        setBold(true);
        startFileLine();
        block.append(MarginBlanks, ' ');
        block.append(label);
        endFileLine();
        setBold(false);
        printAsciiWrapped(text, MarginBlanks, width - MarginBlanks);
    };
    printText(record.present[3], record.texts[3], "    Definition:");
    printText(record.present[4], record.texts[4], "    Other notes:");
    // The lines go to the file in blocks as large as its own, which it
    // then writes without copying them.
    if (block.size() >= AsciiBlockSize)
        flushAsciiBlock();
}

void RecordPrinter::startFileLine()
{
    if (pageIsFull())
        breakPage();
    ++lineCount_;
}

bool RecordPrinter::pageIsFull() const
{
    return lineCount_ >= PageLines && settings_.PageBreak == 1;
}

void RecordPrinter::breakPage()
{
    // The header is never bold; the type of the line that follows comes
    // back after it.
    const bool bold = bold_;
    if (Printer* target = jobTarget())
        target->newPage();
    printHeader();
    if (bold)
        setBold(true);
}

void RecordPrinter::endFileLine()
{
    asciiBlock_.append("\r\n");
}

void RecordPrinter::flushAsciiBlock()
{
    if (asciiBlock_.empty())
        return;
    // Emptied after the write, whether it fails or not, its capacity kept.
    struct Empty {
        std::string& block;
        ~Empty() { block.clear(); }
    } empty{asciiBlock_};
    printFile_->printUtf8Lines(QByteArrayView(asciiBlock_.data(), qsizetype(asciiBlock_.size())));
}

void RecordPrinter::printAsciiWrapped(std::string_view text, int indent, qint32 width)
{
    // printWrapped, where each character is one byte.
    const qsizetype length = qsizetype(text.size());
    qsizetype wrapWidth = std::max<qsizetype>(width, 1);
    if (length < wrapWidth)
        wrapWidth = length;
    const size_t lead = size_t(std::max(indent, 0) + MarginBlanks);
    const auto at = [&](qsizetype index) {
        return char32_t(static_cast<unsigned char>(text[size_t(index)]));
    };

    qsizetype position = 0;
    qsizetype allowed = FirstPieceLength;
    while (position < length) {
        qsizetype pieceLength = allowed;
        while (pieceLength > 0 && position + pieceLength < length &&
               isWordChar(at(position + pieceLength)))
            --pieceLength;
        const bool cut = pieceLength == 0;
        if (cut)
            pieceLength = allowed;
        const qsizetype pieceEnd = std::min(position + pieceLength, length);
        const qsizetype from = position;
        qsizetype lineEnd = pieceEnd;

        qsizetype next = cut ? pieceEnd : pieceEnd + 1;
        const std::string_view piece = text.substr(size_t(from), size_t(lineEnd - from));
        if (const size_t lineFeed = piece.find('\n'); lineFeed != std::string_view::npos) {
            lineEnd = from + qsizetype(lineFeed);
            next = lineEnd + 1;
        } else if (!cut && pieceEnd + 1 < length && at(pieceEnd) == u'\r' &&
                   at(pieceEnd + 1) == u'\n') {
            next = pieceEnd + 2;
        }
        while (lineEnd > from && at(lineEnd - 1) == u'\r')
            --lineEnd;

        startFileLine();
        asciiBlock_.append(lead, ' ');
        asciiBlock_.append(text.substr(size_t(from), size_t(lineEnd - from)));
        endFileLine();

        position = next;
        allowed = wrapWidth;
    }
}

void RecordPrinter::printWrapped(const QString& text, int indent, qint32 width)
{
    // Lengths, positions and widths count characters; the text is sliced by
    // their units.
    const Characters characters(text);
    const qsizetype length = characters.size();
    qsizetype wrapWidth = std::max<qsizetype>(width, 1);
    if (length < wrapWidth)
        wrapWidth = length;
    const qsizetype lead = std::max(indent, 0) + MarginBlanks;

    qsizetype position = 0;
    qsizetype allowed = FirstPieceLength;
    while (position < length) {
        // Back off to the break character nearest before the piece's end.
        qsizetype pieceLength = allowed;
        while (pieceLength > 0 && position + pieceLength < length &&
               isWordChar(characters.at(position + pieceLength)))
            --pieceLength;
        // A word longer than the line has no break: it is cut at the width and
        // goes on, whole, on the next line.
        const bool cut = pieceLength == 0;
        if (cut)
            pieceLength = allowed;
        const qsizetype pieceEnd = std::min(position + pieceLength, length);
        const qsizetype from = characters.unit(position);
        qsizetype lineEnd = characters.unit(pieceEnd);

        qsizetype next = cut ? pieceEnd : pieceEnd + 1;
        const qsizetype lineFeed = QStringView(text).sliced(from, lineEnd - from).indexOf(u'\n');
        if (lineFeed >= 0) {
            lineEnd = from + lineFeed;
            next = characters.indexOfUnit(lineEnd) + 1;
        } else if (!cut && pieceEnd + 1 < length && characters.at(pieceEnd) == u'\r' &&
                   characters.at(pieceEnd + 1) == u'\n') {
            next = pieceEnd + 2;
        }
        // No carriage return is printed at a line's end, however many stand there.
        while (lineEnd > from && text.at(lineEnd - 1) == u'\r')
            --lineEnd;

        wrapBuf_.resize(0);
        appendBlanks(wrapBuf_, lead);
        wrapBuf_.append(QStringView(text).sliced(from, lineEnd - from));
        printLine(wrapBuf_);

        position = next;
        allowed = wrapWidth;
    }
}

} // namespace dexil
