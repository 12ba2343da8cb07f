#pragma once

#include "platform/dexil_error.h"
#include "platform/text_encoding.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace dexil {

// Where the import takes its lines from.
class LineSource {
public:
    virtual ~LineSource() = default;
    // The next line without its line end; false when there is none.
    virtual bool next(QString& line) = 0;
};

// The lines of a text. A line ends at CR, CR LF or LF; a text that ends
// with a line end has no empty line after it.
class TextLines final : public LineSource {
public:
    explicit TextLines(QString text) : text_(std::move(text)) {}
    bool next(QString& line) override;

private:
    QString text_;
    qsizetype at_ = 0;
};

// How the bytes of a file are read as text.
enum class TextEncoding { Utf8, Windows1252, Utf16LE, Utf16BE };

// The lines of a file's bytes, split as TextLines splits a text and decoded
// one at a time, so a large file is never held twice. A file that begins
// with a UTF-16 byte-order mark is UTF-16 in that byte order; otherwise the
// bytes are UTF-8 (a byte-order mark skipped), or Windows-1252 when they
// are not valid UTF-8. The choice is made for the whole file.
class EncodedLines final : public LineSource {
public:
    explicit EncodedLines(QByteArray bytes);
    // Whole lines taken from a file whose encoding was decided for all of
    // it (see FileLines): decoded in `encoding`, and no byte-order mark is
    // skipped.
    EncodedLines(QByteArray bytes, TextEncoding encoding);
    bool next(QString& line) override;
    // The next line's bytes as they are, not decoded; valid while these
    // lines live.
    bool nextBytes(QByteArrayView& line);
    // All the bytes, as given.
    const QByteArray& bytes() const { return bytes_; }
    // True when there is no text at all (nothing, or only a byte-order mark).
    bool empty() const { return at_ >= bytes_.size(); }

private:
    // The next CR or LF (`c`) at or after at_, or the end.
    qsizetype find(char c) const;

    QByteArray bytes_;
    qsizetype at_ = 0;
    TextEncoding encoding_ = TextEncoding::Utf8;
    qsizetype unitSize_ = 1; // bytes of a CR or LF
    // The next CR and LF at or after at_ (or the end), found once each so
    // that a file with only one kind of line end is not searched again and
    // again for the other.
    qsizetype nextCr_ = -1;
    qsizetype nextLf_ = -1;
};

// The bytes of a file as text, decoded as EncodedLines decodes them.
QString decodeText(const QByteArray& bytes);

// A text file read whole, or the reason it could not be. Only a regular
// file is read (see InputFile): a FIFO, a device or a folder is refused.
struct TextFile {
    QByteArray bytes;
    std::optional<DexilError> failure; // nothing when the file was read and holds text
};
TextFile readTextFile(const QString& path);

} // namespace dexil
