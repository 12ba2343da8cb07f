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
    unsigned char any = 0;
    for (const char c : text)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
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

void RecordPrinter::Init_Globals()
{
    WrapBuf.clear();
}

bool RecordPrinter::Open_PrintFile()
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
            Open_PrintFile();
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

void RecordPrinter::Print_Line(QString& line)
{
    if (LineCount >= PageLines && settings_.PageBreak == 1) {
        // The header is built in LineBuf, which may be this very line, and is
        // never bold: the line waits aside with its type until the header is out.
        QString waiting;
        waiting.swap(line);
        const bool bold = bold_;
        if (Printer* target = jobTarget())
            target->newPage();
        Print_Header();
        if (bold)
            setBold(true);
        waiting.swap(line);
    }
    flushAsciiBlock(); // the fast way's lines come first
    if (Printer* target = jobTarget())
        target->printLine(line);
    ++LineCount;
    line.resize(0); // emptied, its capacity kept for the next line
}

void RecordPrinter::Print_Header()
{
    LineCount = 0;
    const bool small = settings_.PrintSmall == 1;
    LineWidth = small ? SmallWidth : NormalWidth;
    if (Printer* target = jobTarget()) {
        target->setFontName(QString::fromLatin1(FontName));
        target->setFontSize(fontSize());
    }
    setBold(false);
    const int width = LineWidth;

    LineBuf.resize(0);
    for (int i = 0; i < 3; ++i) {
        LineBuf.append(u' ');
        Print_Line(LineBuf);
    }

    const Printer* target = jobTarget();
    const int page = target ? target->page() : 1;
    appendBlanks(LineBuf, MarginBlanks);
    LineBuf.append(appTitle_ ? appTitle_() : QString());
    appendBlanks(LineBuf, width - 7 - characterCount(LineBuf));
    LineBuf.append(u"Page ");
    LineBuf.append(QString::number(page));
    Print_Line(LineBuf);

    readClock();
    const int gap = std::max(
        1, qRound((width - MarginBlanks - characterCount(timeText_) - characterCount(dateText_)) /
                  2.0));
    appendBlanks(LineBuf, MarginBlanks);
    LineBuf.append(timeText_);
    appendBlanks(LineBuf, 2 * gap);
    LineBuf.append(dateText_);
    Print_Line(LineBuf);

    appendBlanks(LineBuf, MarginBlanks);
    LineBuf.append(currentFile_ ? currentFile_() : QString());
    Print_Line(LineBuf);

    for (int i = 0; i < 3; ++i)
        Print_Line(LineBuf);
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

void RecordPrinter::Print_Record(const RecordSet& noteSet)
{
    printRecordOf(noteSet);
}

void RecordPrinter::Print_Record(const StoredRecord& record)
{
    if (!printAsciiRecord(record))
        printRecordOf(record);
}

template <class Record> void RecordPrinter::printRecordOf(const Record& noteSet)
{
    if (Printer* target = jobTarget())
        target->setFontSize(fontSize());
    const int width = LineWidth;

    LineBuf.resize(0);
    Print_Line(LineBuf);

    appendBlanks(LineBuf, MarginBlanks);
    LineBuf.append(u"Term: ");
    appendMasked(LineBuf, noteSet.value(Field::ShortDesc).toString(), TermMask);
    Print_Line(LineBuf);

    appendBlanks(LineBuf, MarginBlanks);
    appendMasked(LineBuf, noteSet.value(Field::Category).toString(), CategoryMask);
    LineBuf.append(u' ');
    appendMasked(LineBuf, noteSet.value(Field::Subcategory).toString(), CategoryMask);
    Print_Line(LineBuf);

    if (dontPublish(noteSet)) {
        appendBlanks(LineBuf, MarginBlanks);
        LineBuf.append(u"DON'T PUBLISH");
        Print_Line(LineBuf);
    }

    const auto printText = [&](Field field, QStringView label) {
        const QVariant value = noteSet.value(field);
        if (value.isNull())
            return;
        setBold(true);
        appendBlanks(LineBuf, MarginBlanks);
        LineBuf.append(label);
        Print_Line(LineBuf);
        setBold(false);
        Print_Wrapped(value.toString(), MarginBlanks, width - MarginBlanks);
    };
    printText(Field::Note830, u"    Definition:");
    printText(Field::Log, u"    Other notes:");
}

bool RecordPrinter::printAsciiRecord(const StoredRecord& record)
{
    Printer* const target = jobTarget();
    if (target == nullptr || target != printFile_.get())
        return false;
    // Every text is read before anything is printed, so a record that is
    // not plain ASCII goes the common way whole.
    constexpr std::array<Field, 5> TextFields = {Field::ShortDesc, Field::Category,
                                                 Field::Subcategory, Field::Note830, Field::Log};
    for (size_t i = 0; i < TextFields.size(); ++i) {
        asciiTexts_[i].clear();
        record.appendText(asciiTexts_[i], TextFields[i]);
        if (!isAscii(asciiTexts_[i]))
            return false;
    }
    const std::string_view term = asciiTexts_[0];
    const std::string_view category = asciiTexts_[1];
    const std::string_view subcategory = asciiTexts_[2];
    // An empty text and an empty field print differently: the label of an
    // empty text is printed, nothing of an empty field.
    const auto hasValue = [&](size_t i) {
        return !asciiTexts_[i].empty() || !record.value(TextFields[i]).isNull();
    };
    const bool hasNote = hasValue(3);
    const bool hasLog = hasValue(4);

    target->setFontSize(fontSize());
    const int width = LineWidth;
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

    if (dontPublish(record)) {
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
    printText(hasNote, asciiTexts_[3], "    Definition:");
    printText(hasLog, asciiTexts_[4], "    Other notes:");
    // The lines go to the file in blocks as large as its own, which it
    // then writes without copying them.
    if (block.size() >= AsciiBlockSize)
        flushAsciiBlock();
    return true;
}

void RecordPrinter::startFileLine()
{
    if (LineCount >= PageLines && settings_.PageBreak == 1) {
        // As Print_Line: the header is never bold, and the type comes back
        // after it.
        const bool bold = bold_;
        if (Printer* target = jobTarget())
            target->newPage();
        Print_Header();
        if (bold)
            setBold(true);
    }
    ++LineCount;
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
    // Print_Wrapped, where each character is one byte.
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

void RecordPrinter::Print_Wrapped(const QString& text, int indent, qint32 width)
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

        WrapBuf.resize(0);
        appendBlanks(WrapBuf, lead);
        WrapBuf.append(QStringView(text).sliced(from, lineEnd - from));
        Print_Line(WrapBuf);

        position = next;
        allowed = wrapWidth;
    }
}

} // namespace dexil
