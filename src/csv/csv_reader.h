#pragma once

#include "platform/dexil_error.h"
#include "platform/file_kind.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace dexil {

// One record of a CSV file: its fields, the line it starts on (counted from
// 1) and what is wrong with it, if anything. A record with a problem is
// read to its end all the same, so the next one starts where it should.
struct CsvRecord {
    std::vector<QString> fields;
    qint64 line = 0;
    std::optional<QString> problem;
};

// The same record as its UTF-8 bytes, as the reader holds them: the fields
// point into the reader's buffer and stay valid until its next call. A field
// that is not UTF-8 makes the problem, as in a CsvRecord.
struct CsvRow {
    std::vector<QByteArrayView> fields;
    qint64 line = 0;
    std::optional<QString> problem;
};

// Where a CSV reader's bytes come from, a block at a time.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `length` bytes into `into`: 0 at the end, a DexilError on a failure.
    virtual qint64 read(char* into, qint64 length) = 0;
};

// The records of a CSV text (RFC 4180) in UTF-8, a byte-order mark at the
// start skipped: fields separated by commas, or by semicolons when the
// first line holds more semicolons than commas outside quotes (as a
// spreadsheet program writes in locales with a decimal comma); a field in
// double quotes may hold separators, doubled quotes and line breaks.
// Records end at CR LF, LF or CR. Only a block of the text and the record
// being read are held, whatever its size. A record longer than
// `maxRecordBytes` stops the reading (a DexilError) rather than filling
// memory.
class CsvReader {
public:
    static constexpr qsizetype DefaultBlockSize = qsizetype(1) << 20;
    static constexpr qsizetype MaxRecordBytes = qsizetype(64) << 20;

    explicit CsvReader(ByteSource& source, qsizetype blockSize = DefaultBlockSize,
                       qsizetype maxRecordBytes = MaxRecordBytes);

    // The next record; false at the end of the text. Throws the source's
    // DexilError, or InvalidFormat for a record that is too long.
    bool next(CsvRecord& record);
    // The same without converting the fields: quicker, for an import.
    bool next(CsvRow& row);
    // The separator, known once the first record is read.
    char separator() const { return separator_; }

private:
    // Reads the next block after what is held of the record being read,
    // moving that to the front; false at the end.
    bool fill();
    // Adds the next block to what is held; false at the end.
    bool append();
    void detectSeparator();
    // Ends the field written from fieldStart_ to out_.
    void endField();
    void countLines(const char* from, const char* to);
    // Appends `length` bytes at `from` to the field, in place: unquoting
    // only ever moves bytes towards the front.
    void put(const char* from, qsizetype length);
    // A field that holds more than ASCII: whether it decodes as UTF-8.
    bool decodes(QByteArrayView field);

    ByteSource& source_;
    qsizetype blockSize_;
    qsizetype maxRecordBytes_;
    // The bytes read and not yet used: the record being read starts at
    // recordStart_, and its fields are unquoted where they lie.
    QByteArray block_;
    qsizetype pos_ = 0;
    qsizetype recordStart_ = 0;
    qsizetype fieldStart_ = 0;
    qsizetype out_ = 0;
    // The fields of the record read: where each starts, from recordStart_, and its length.
    std::vector<std::pair<qsizetype, qsizetype>> spans_;
    std::optional<QString> problem_;
    bool atEnd_ = false;
    bool started_ = false;
    char separator_ = ',';
    qint64 line_ = 1;
    // A CR ended the last record or line inside a field: an LF right after it
    // belongs to it.
    bool afterCr_ = false;
    qsizetype recordBytes_ = 0;
    QString decoded_; // reused for checking fields that are not plain ASCII
    CsvRow row_;      // for next(CsvRecord&)
};

// A CsvReader's bytes from a regular file, in UTF-8. The file's encoding
// is told for the whole file by a first reading of it, as a spreadsheet
// program writes one encoding for all of it: UTF-8 (a byte-order mark at
// its start kept for the reader to skip) when all of it is well-formed
// UTF-8, otherwise Windows-1252, the encoding spreadsheet programs write
// by default, whose bytes are given converted to UTF-8 (a UTF-8 byte-order
// mark at the start dropped).
class CsvFileSource final : public ByteSource {
public:
    enum class Encoding { Utf8, Windows1252 };

    // Opens the file and tells its encoding; failure() says why it cannot be read.
    explicit CsvFileSource(const QString& path, qsizetype blockSize = CsvReader::DefaultBlockSize);
    const std::optional<DexilError>& failure() const { return failure_; }
    Encoding encoding() const { return encoding_; }
    qint64 read(char* into, qint64 length) override;

private:
    // Reads the whole file once to tell its encoding, then goes back to
    // where the text starts; false, with failure_ set, when it cannot.
    bool survey(qsizetype blockSize);
    qint64 readFile(char* into, qint64 length);
    [[noreturn]] void failReading() const;

    QString path_;
    InputFile file_;
    std::optional<DexilError> failure_;
    Encoding encoding_ = Encoding::Utf8;
    // Windows-1252: bytes read from the file, and their UTF-8 not yet given.
    QByteArray raw_;
    QByteArray converted_;
    qsizetype convertedAt_ = 0;
};

} // namespace dexil
