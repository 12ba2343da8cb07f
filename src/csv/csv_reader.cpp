#include "csv_reader.h"

#include "platform/shown_path.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace dexil {

namespace {

const QString Source = QStringLiteral("Dexil.Csv");

// The first byte at or after `from` that is one of the three, or `to`.
const char* findAny(const char* from, const char* to, char a, char b, char c)
{
    for (; from < to; ++from) {
        const char ch = *from;
        if (ch == a || ch == b || ch == c)
            return from;
    }
    return to;
}

} // namespace

CsvReader::CsvReader(ByteSource& source, qsizetype blockSize, qsizetype maxRecordBytes)
    : source_(source), blockSize_(blockSize), maxRecordBytes_(maxRecordBytes)
{
}

bool CsvReader::append()
{
    if (atEnd_)
        return false;
    const qsizetype used = block_.size();
    block_.resize(used + blockSize_);
    const qint64 got = source_.read(block_.data() + used, blockSize_);
    block_.resize(used + qsizetype(std::max<qint64>(got, 0)));
    if (got <= 0)
        atEnd_ = true;
    return got > 0;
}

bool CsvReader::fill()
{
    if (atEnd_)
        return false;
    block_.resize(blockSize_);
    const qint64 got = source_.read(block_.data(), blockSize_);
    pos_ = 0;
    if (got <= 0) {
        atEnd_ = true;
        block_.clear();
        return false;
    }
    block_.resize(got);
    return true;
}

// The separator is told from the header line: commas, unless semicolons
// outnumber them outside quotes.
void CsvReader::detectSeparator()
{
    qsizetype commas = 0;
    qsizetype semicolons = 0;
    bool quoted = false;
    for (qsizetype i = pos_; i < block_.size(); ++i) {
        const char c = block_[i];
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\r' || c == '\n')
            break;
        else if (c == ',')
            ++commas;
        else if (c == ';')
            ++semicolons;
    }
    separator_ = semicolons > commas ? ';' : ',';
}

void CsvReader::endField(CsvRecord& record)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(field_);
    if (decoder.hasError() && !record.problem)
        record.problem = QStringLiteral("the text is not UTF-8.");
    record.fields.push_back(std::move(text));
    field_.clear();
}

// Lines inside a quoted field: CR LF, LF and CR each end one.
void CsvReader::countLines(const char* from, const char* to)
{
    for (; from < to; ++from) {
        if (*from == '\r')
            ++line_;
        else if (*from == '\n' && !afterCr_)
            ++line_;
        afterCr_ = *from == '\r';
    }
}

bool CsvReader::next(CsvRecord& record)
{
    if (!started_) {
        started_ = true;
        if (!fill())
            return false;
        // The whole header line is looked at, however the blocks fall.
        while (!std::memchr(block_.constData(), '\n', std::size_t(block_.size())) &&
               !std::memchr(block_.constData(), '\r', std::size_t(block_.size())) &&
               block_.size() <= maxRecordBytes_ && append()) {
        }
        if (block_.isEmpty())
            return false;
        if (block_.startsWith("\xEF\xBB\xBF"))
            pos_ = 3;
        detectSeparator();
    }
    if (pos_ >= block_.size() && !fill())
        return false;

    record.fields.clear();
    record.problem.reset();
    record.line = line_;
    field_.clear();
    recordBytes_ = 0;
    enum class State { FieldStart, Unquoted, Quoted, AfterQuote } state = State::FieldStart;
    const auto grow = [this](qsizetype bytes) {
        recordBytes_ += bytes;
        if (recordBytes_ > maxRecordBytes_)
            throw DexilError(ErrorNumber::InvalidFormat,
                             QStringLiteral("Line %1: the record is longer than %2 MB.")
                                 .arg(line_)
                                 .arg(maxRecordBytes_ >> 20),
                             Source);
    };
    for (;;) {
        if (pos_ >= block_.size() && !fill()) {
            if (state == State::Quoted && !record.problem)
                record.problem = QStringLiteral("a quoted field is not closed.");
            endField(record);
            return true;
        }
        const char* const data = block_.constData();
        const char* const end = data + block_.size();
        const char* at = data + pos_;
        switch (state) {
        case State::FieldStart:
            if (*at == '"') {
                ++pos_;
                afterCr_ = false;
                state = State::Quoted;
            } else {
                state = State::Unquoted;
            }
            break;
        case State::Unquoted: {
            const char* stop = findAny(at, end, separator_, '\r', '\n');
            grow(stop - at);
            field_.append(at, stop - at);
            pos_ = stop - data;
            if (stop == end)
                break;
            if (*stop == separator_) {
                endField(record);
                ++pos_;
                state = State::FieldStart;
                break;
            }
            endField(record);
            ++pos_;
            ++line_;
            // CR LF is one line end, even across two blocks.
            if (*stop == '\r' && (pos_ < block_.size() || fill()) && block_[pos_] == '\n')
                ++pos_;
            return true;
        }
        case State::Quoted: {
            const char* stop =
                static_cast<const char*>(std::memchr(at, '"', std::size_t(end - at)));
            if (!stop)
                stop = end;
            grow(stop - at);
            countLines(at, stop);
            field_.append(at, stop - at);
            pos_ = stop - data;
            if (stop != end) {
                ++pos_;
                state = State::AfterQuote;
            }
            break;
        }
        case State::AfterQuote:
            if (*at == '"') {
                // A doubled quote is one quote of the text.
                field_.append('"');
                grow(1);
                ++pos_;
                state = State::Quoted;
            } else if (*at == separator_ || *at == '\r' || *at == '\n') {
                state = State::Unquoted;
            } else {
                if (!record.problem)
                    record.problem = QStringLiteral("text follows the closing quote of a field.");
                state = State::Unquoted;
            }
            break;
        }
    }
}

CsvFileSource::CsvFileSource(const QString& path) : path_(path)
{
    if (!file_.open(path))
        failure_ = DexilError(ErrorNumber::DiskError,
                              QStringLiteral("The file \"%1\" cannot be opened: %2.")
                                  .arg(shownPath(path), file_.errorString()),
                              Source);
}

qint64 CsvFileSource::read(char* into, qint64 length)
{
    const qint64 got = file_.read(into, length);
    if (got < 0)
        throw DexilError(ErrorNumber::DiskError,
                         QStringLiteral("The file \"%1\" cannot be read: %2.")
                             .arg(shownPath(path_), file_.errorString()),
                         Source);
    return got;
}

} // namespace dexil
