#pragma once

#include "platform/dexil_error.h"
#include "platform/file_kind.h"
#include "text_lines.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace dexil {

// The lines of a text file, read a block at a time: however large the file,
// only a block and the line that crosses its end are held. The lines are
// those EncodedLines gives for the whole file's bytes: UTF-16 in the byte
// order of a UTF-16 byte-order mark at the start; otherwise UTF-8 (a
// byte-order mark at the start skipped), or Windows-1252 when the file is
// not valid UTF-8. That choice is made for the whole file by a first reading of it,
// which also finds whether it holds any text and how long its longest line
// is, so that a file that cannot be imported is refused before any of it
// is taken.
class FileLines final : public LineSource {
public:
    static constexpr qsizetype DefaultBlockSize = qsizetype(1) << 20;
    // The longest line read: 64 MB. A definition list has far shorter lines;
    // a longer one would have to be held whole.
    static constexpr qsizetype MaxLineBytes = qsizetype(64) << 20;

    // Opens and surveys the file; failure() says why it cannot be imported.
    explicit FileLines(const QString& path, qsizetype blockSize = DefaultBlockSize,
                       qsizetype maxLineBytes = MaxLineBytes);

    // Why the file cannot be imported, nothing when it can: it is not a
    // regular file (a FIFO, a device, a folder) or it cannot be opened or
    // read (DiskError), or it holds no text or has a line that is too long
    // (InvalidFormat).
    const std::optional<DexilError>& failure() const { return failure_; }

    // Throws DexilError (DiskError) when the file cannot be read any more,
    // or has changed so that a line is too long.
    bool next(QString& line) override;
    // The next line in UTF-8, as next() would give it converted to UTF-8,
    // but without the conversion where the file is UTF-8 already; valid
    // until the next call. Throws as next() does.
    bool nextUtf8(QByteArrayView& line);

private:
    bool survey();
    // The next block of whole lines into block_; false at the end.
    bool loadBlock();
    void refuse(int number, const QString& text);
    [[noreturn]] void failReading(const QString& reason) const;

    QString path_;
    QString name_;
    qsizetype blockSize_;
    qsizetype maxLineBytes_;
    InputFile file_;
    std::optional<DexilError> failure_;
    TextEncoding encoding_ = TextEncoding::Utf8;
    qsizetype unitSize_ = 1; // bytes of a CR or LF: 2 in UTF-16
    qint64 textStart_ = 0;   // after a byte-order mark
    // Read from the file and not yet handed on as whole lines.
    QByteArray rest_;
    bool atEnd_ = false;
    std::optional<EncodedLines> block_;
    // Whether the lines of block_ are well-formed UTF-8 as they stand.
    bool blockIsUtf8_ = false;
    QByteArray utf8Line_; // the last line nextUtf8 converted
};

} // namespace dexil
