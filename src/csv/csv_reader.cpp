#include "csv_reader.h"

#include "platform/shown_path.h"
#include "platform/text_encoding.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace dexil {

namespace {

const QString Source = QStringLiteral("Dexil.Csv");

// The first byte at or after `from` that is one of the three, or `to`;
// sixteen bytes at a time where the processor compares so many at once.
const char* findAny(const char* from, const char* to, char a, char b, char c)
{
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    const __m128i vc = _mm_set1_epi8(c);
    for (; to - from >= 16; from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, va), _mm_cmpeq_epi8(bytes, vb)),
                         _mm_cmpeq_epi8(bytes, vc));
        // Bit n of the mask stands for byte n, so the lowest set bit is the first hit: hits at
        // bytes 3 and 9 give 0x208, and the count of trailing zeros is 3.
        if (const int mask = _mm_movemask_epi8(hits))
            return from + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; from < to; ++from) {
        const char ch = *from;
        if (ch == a || ch == b || ch == c)
            return from;
    }
    return to;
}

// Whether the bytes are all ASCII, eight at a time.
bool isAscii(QByteArrayView bytes)
{
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    // Collects the bits of all the bytes and tests once at the end: a single byte such as 0xC3
    // leaves a top bit set. The tail bytes land in the lowest byte, which the mask covers too.
    std::uint64_t high = 0;
    for (; end - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        high |= word;
    }
    for (; at < end; ++at)
        high |= std::uint8_t(*at);
    return (high & 0x8080808080808080u) == 0;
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
    qint64 got = 0;
    try {
        got = source_.read(block_.data() + used, blockSize_);
    } catch (...) {
        // Takes back the room added for the block, so its unwritten bytes are not parsed as text.
        block_.resize(used);
        throw;
    }
    // A short read keeps only what came and is not the end; just zero or less sets atEnd_, after
    // which the source is not asked again.
    block_.resize(used + qsizetype(std::max<qint64>(got, 0)));
    if (got <= 0)
        atEnd_ = true;
    return got > 0;
}

bool CsvReader::fill()
{
    if (atEnd_)
        return false;
    // What the record has so far stays, at the front: its fields are kept
    // as places in the block.
    if (recordStart_ > 0) {
        const qsizetype kept = block_.size() - recordStart_;
        if (kept > 0)
            std::memmove(block_.data(), block_.constData() + recordStart_, std::size_t(kept));
        block_.resize(kept);
        // With a record starting at 900 in a block of 1000 bytes, 100 bytes move and pos_ goes
        // from 1000 to 100. The spans need no shift, being counted from recordStart_.
        pos_ -= recordStart_;
        out_ -= recordStart_;
        fieldStart_ -= recordStart_;
        recordStart_ = 0;
    }
    return append();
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

bool CsvReader::decodes(QByteArrayView field)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    decoded_.resize(decoder.requiredSpace(field.size()));
    decoder.appendToBuffer(decoded_.data(), field);
    return !decoder.hasError();
}

void CsvReader::endField()
{
    const qsizetype length = out_ - fieldStart_;
    spans_.emplace_back(fieldStart_ - recordStart_, length);
    const QByteArrayView field(block_.constData() + fieldStart_, length);
    // The first problem found in a record is the one reported; the ASCII test spares plain fields
    // the decoding.
    if (!problem_ && !isAscii(field) && !decodes(field))
        problem_ = QStringLiteral("the text is not UTF-8.");
}

void CsvReader::put(const char* from, qsizetype length)
{
    char* const to = block_.data() + out_;
    if (to != from && length > 0)
        std::memmove(to, from, std::size_t(length));
    out_ += length;
}

// Lines inside a quoted field: CR LF, LF and CR each end one.
void CsvReader::countLines(const char* from, const char* to)
{
    if (from == to)
        return;
    // Most quoted fields hold no line break at all.
    const auto length = std::size_t(to - from);
    if (!std::memchr(from, '\n', length) && !std::memchr(from, '\r', length)) {
        // This run holds no CR, so an LF opening the next run counts as a line end of its own.
        afterCr_ = false;
        return;
    }
    for (; from < to; ++from) {
        if (*from == '\r')
            ++line_;
        else if (*from == '\n' && !afterCr_)
            ++line_;
        // Kept between calls, so a CR LF split over two blocks adds one line.
        afterCr_ = *from == '\r';
    }
}

bool CsvReader::next(CsvRecord& record)
{
    if (!next(row_))
        return false;
    record.fields.clear();
    for (const QByteArrayView field : row_.fields) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        record.fields.push_back(decoder.decode(field));
    }
    record.line = row_.line;
    record.problem = std::move(row_.problem);
    return true;
}

bool CsvReader::next(CsvRow& row)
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
    // Everything before pos_ is given up here, which also leaves a byte-order mark out of the
    // first field. If no more bytes come there is no record, so a line end closing the text adds
    // no empty one.
    recordStart_ = fieldStart_ = out_ = pos_;
    if (pos_ >= block_.size() && !fill())
        return false;

    spans_.clear();
    problem_.reset();
    row.line = line_;
    recordBytes_ = 0;
    // Views are made last, since fill() can move or reallocate the block while the record is read.
    const auto done = [this, &row] {
        row.fields.clear();
        const char* const record = block_.constData() + recordStart_;
        for (const auto& [offset, length] : spans_)
            row.fields.emplace_back(record + offset, length);
        row.problem = std::move(problem_);
        problem_.reset();
        return true;
    };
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
        // The end of the text ends the last field and record too: a final "a," gives "a" and an
        // empty field.
        if (pos_ >= block_.size() && !fill()) {
            if (state == State::Quoted && !problem_)
                problem_ = QStringLiteral("a quoted field is not closed.");
            endField();
            return done();
        }
        const char* const data = block_.constData();
        const char* const end = data + block_.size();
        const char* at = data + pos_;
        switch (state) {
        case State::FieldStart:
            if (*at == '"') {
                // The text starts after the quote, where it lies.
                ++pos_;
                fieldStart_ = out_ = pos_;
                afterCr_ = false;
                state = State::Quoted;
            } else {
                // The byte is left unread, so a separator here ends an empty field. A quote
                // further into the field is plain text.
                state = State::Unquoted;
            }
            break;
        case State::Unquoted: {
            const char* stop = findAny(at, end, separator_, '\r', '\n');
            grow(stop - at);
            put(at, stop - at);
            pos_ = stop - data;
            if (stop == end)
                break;
            if (*stop == separator_) {
                endField();
                ++pos_;
                fieldStart_ = out_ = pos_;
                state = State::FieldStart;
                break;
            }
            endField();
            ++pos_;
            ++line_;
            // CR LF is one line end, even across two blocks.
            if (*stop == '\r' && (pos_ < block_.size() || fill()) && block_[pos_] == '\n')
                ++pos_;
            return done();
        }
        case State::Quoted: {
            const char* stop =
                static_cast<const char*>(std::memchr(at, '"', std::size_t(end - at)));
            if (!stop)
                stop = end;
            grow(stop - at);
            // Counted before put(), which can overwrite these bytes while closing the gap left by
            // dropped quotes.
            countLines(at, stop);
            put(at, stop - at);
            pos_ = stop - data;
            if (stop != end) {
                ++pos_;
                // Whether this quote closes the field or is half of a pair depends on the next
                // byte, which may lie in the next block.
                state = State::AfterQuote;
            }
            break;
        }
        case State::AfterQuote:
            // In "a""b" at the start of the block the text begins at 1: a stays there, the second
            // quote of the pair goes from 3 to 2 and b from 4 to 3, so out_ ends at 4 and the
            // length is 3.
            if (*at == '"') {
                // A doubled quote is one quote of the text.
                put(at, 1);
                grow(1);
                ++pos_;
                state = State::Quoted;
            } else if (*at == separator_ || *at == '\r' || *at == '\n') {
                state = State::Unquoted;
            } else {
                if (!problem_)
                    problem_ = QStringLiteral("text follows the closing quote of a field.");
                // The stray text joins the field, so "a"b reads as ab, and the record is still
                // read to its end.
                state = State::Unquoted;
            }
            break;
        }
    }
}

CsvFileSource::CsvFileSource(const QString& path, qsizetype blockSize) : path_(path)
{
    if (!file_.open(path)) {
        failure_ = DexilError(ErrorNumber::DiskError,
                              QStringLiteral("The file \"%1\" cannot be opened: %2.")
                                  .arg(shownPath(path), file_.errorString()),
                              Source);
        return;
    }
    survey(blockSize);
}

namespace {

constexpr QByteArrayView Utf8Mark("\xEF\xBB\xBF");

// Where the last UTF-8 sequence that `bytes` may hold only the start of
// begins: the bytes before it are whole sequences, the rest may be
// finished by the bytes that follow.
qsizetype wholeSequencesEnd(QByteArrayView bytes)
{
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? bytes.size() - back : bytes.size();
    }
    return bytes.size();
}

// Whether `bytes` are valid UTF-8, as isValidUtf8 says, with runs of ASCII,
// most of a CSV file, passed over 32 bytes at a time. Each stretch checked
// ends before a byte that starts a character, so none is split.
bool validUtf8(QByteArrayView bytes)
{
    constexpr qsizetype Stride = 32;
    const char* const data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    while (at < size) {
        if (size - at >= Stride) {
            std::uint64_t words[Stride / 8];
            std::memcpy(words, data + at, sizeof words);
            if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080u) == 0) {
                at += Stride;
                continue;
            }
        }
        qsizetype end = std::min(size, at + Stride);
        while (end < size && (static_cast<unsigned char>(data[end]) & 0xC0) == 0x80)
            ++end;
        if (!isValidUtf8(bytes.sliced(at, end - at)))
            return false;
        at = end;
    }
    return true;
}

} // namespace

bool CsvFileSource::survey(qsizetype blockSize)
{
    QByteArray block(std::max<qsizetype>(blockSize, 1), Qt::Uninitialized);
    QByteArray held; // the start of a sequence the last block ended in, then a block
    bool utf8 = true;
    bool marked = false;
    bool first = true;
    try {
        while (utf8) {
            const qint64 got = readFile(block.data(), block.size());
            if (got == 0)
                break;
            held.append(block.constData(), qsizetype(got));
            QByteArrayView text(held);
            if (first && text.size() < Utf8Mark.size() && Utf8Mark.startsWith(text))
                continue; // the mark may still come whole
            if (first) {
                first = false;
                marked = text.startsWith(Utf8Mark);
                if (marked)
                    text = text.sliced(Utf8Mark.size());
            }
            const qsizetype whole = wholeSequencesEnd(text);
            utf8 = validUtf8(text.first(whole));
            held = text.sliced(whole).toByteArray();
        }
        // A sequence cut short by the end of the file is no UTF-8.
        if (!held.isEmpty())
            utf8 = utf8 && isValidUtf8(held);
    } catch (const DexilError& error) {
        failure_ = error;
        return false;
    }
    if (!utf8)
        encoding_ = Encoding::Windows1252;
    if (!file_.seek(encoding_ == Encoding::Windows1252 && marked ? Utf8Mark.size() : 0)) {
        failure_ = DexilError(ErrorNumber::DiskError,
                              QStringLiteral("The file \"%1\" cannot be read: %2.")
                                  .arg(shownPath(path_), file_.errorString()),
                              Source);
        return false;
    }
    return true;
}

void CsvFileSource::failReading() const
{
    throw DexilError(ErrorNumber::DiskError,
                     QStringLiteral("The file \"%1\" cannot be read: %2.")
                         .arg(shownPath(path_), file_.errorString()),
                     Source);
}

qint64 CsvFileSource::readFile(char* into, qint64 length)
{
    const qint64 got = file_.read(into, length);
    if (got < 0)
        failReading();
    return got;
}

qint64 CsvFileSource::read(char* into, qint64 length)
{
    if (encoding_ == Encoding::Utf8)
        return readFile(into, length);
    // A byte of Windows-1252 is one character, at most three bytes of
    // UTF-8; the marks a CSV is read by are the same bytes in both.
    qint64 given = 0;
    while (given < length) {
        if (convertedAt_ == converted_.size()) {
            raw_.resize(qsizetype(std::max<qint64>(1, (length - given) / 3)));
            const qint64 got = readFile(raw_.data(), raw_.size());
            if (got == 0)
                break;
            converted_ = decodeWindows1252(QByteArrayView(raw_.constData(), got)).toUtf8();
            convertedAt_ = 0;
        }
        const qint64 n = std::min<qint64>(length - given, converted_.size() - convertedAt_);
        std::memcpy(into + given, converted_.constData() + convertedAt_, std::size_t(n));
        given += n;
        convertedAt_ += qsizetype(n);
    }
    return given;
}

} // namespace dexil
