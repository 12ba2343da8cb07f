#pragma once

#include <QByteArray>
#include <QString>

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

// The lines of a file's bytes, split as TextLines splits a text and decoded
// one at a time, so a large file is never held twice. The bytes are UTF-8
// (a byte-order mark skipped), or Windows-1252 when they are not valid UTF-8;
// the choice is made for the whole file.
class EncodedLines final : public LineSource {
public:
    explicit EncodedLines(QByteArray bytes);
    // Whole lines taken from a file whose encoding was decided for all of
    // it (see FileLines): decoded as UTF-8 or Windows-1252 as `utf8` says,
    // and no byte-order mark is skipped.
    EncodedLines(QByteArray bytes, bool utf8);
    bool next(QString& line) override;
    // True when there is no text at all (nothing, or only a byte-order mark).
    bool empty() const { return at_ >= bytes_.size(); }

private:
    QByteArray bytes_;
    qsizetype at_ = 0;
    bool utf8_ = true;
    // The next CR and LF at or after at_ (or the end), found once each so
    // that a file with only one kind of line end is not searched again and
    // again for the other.
    qsizetype nextCr_ = -1;
    qsizetype nextLf_ = -1;
};

// True when `bytes` are well-formed UTF-8: no overlong forms, surrogates or
// code points above U+10FFFF, and no sequence cut short.
bool isValidUtf8(QByteArrayView bytes);

// The bytes of a file as text: UTF-8 (a byte-order mark skipped), or
// Windows-1252 when they are not valid UTF-8.
QString decodeText(const QByteArray& bytes);

// A text file read whole, or the reason it could not be. Only a regular
// file is read (see InputFile): a FIFO, a device or a folder is refused.
struct TextFile {
    QByteArray bytes;
    QString error; // "" when the file was read and holds text
};
TextFile readTextFile(const QString& path);

} // namespace dexil
