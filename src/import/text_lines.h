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

// The bytes of a file as text: UTF-8 (a byte-order mark skipped), or
// Windows-1252 when they are not valid UTF-8.
QString decodeText(const QByteArray& bytes);

// A text file read whole, or the reason it could not be.
struct TextFile {
    QString text;
    QString error; // "" when the file was read
};
TextFile readTextFile(const QString& path);

} // namespace dexil
