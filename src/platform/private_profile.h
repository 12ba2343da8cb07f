#pragma once

#include "platform/dexil_error.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace dexil {

// The largest settings file that is read: 1 MB. A larger one is not a
// settings file that this program wrote, and is left alone.
inline constexpr qsizetype MaxProfileFileSize = qsizetype(1) << 20;

// An INI file held in memory line by line, so that a change touches only the
// line it is about and every other byte of the file survives a save.
//
// Reading rules:
// - A line whose first non-blank character is '[' heads a section; its name
//   is the text up to the first ']' (or the line's end), without blanks.
// - A line whose first non-blank character is ';' or '#' is a comment. Any
//   other line with an '=' is a key line: the name is the text before the
//   first '=', the value the text after it, both without the blanks (spaces
//   and tabs) around them. Other lines are kept but mean nothing.
// - Section and key names match regardless of letter case. When a section
//   or a key appears twice, the first one counts, for reading and writing.
// - Values are taken as they stand: quotes are part of the value.
// - A line ends at CR LF, LF or CR.
// - Each line is read as UTF-8, or as Windows-1252 when it is not valid
//   UTF-8 (settings written by older programs). A byte-order mark at the
//   start of the file is skipped and kept. Lines that are written are UTF-8.
struct IniRead;

class IniDocument {
public:
    // An empty document, as for a file that does not exist yet.
    IniDocument() = default;

    static IniDocument parse(const QByteArray& bytes);

    // Reads a file. A file that does not exist gives an empty document; one
    // that exists but cannot be read gives the failure, so that a caller
    // never replaces a file it could not read. Only a regular file of at most
    // MaxProfileFileSize bytes is read: a FIFO, a device, a folder or a
    // larger file is a failure, with the reason.
    static IniRead load(const QString& file);

    // The value of a key without the blanks around it, or nothing when the
    // section or the key is absent.
    std::optional<QString> value(const QString& section, const QString& key) const;

    // The value read as an integer by profileIntFromText, or the default
    // when the section or the key is absent.
    int readInt(const QString& section, const QString& key, int defaultValue) const;

    // The value, or the default when the section or the key is absent, cut
    // to maxLength characters (see cutToCharacters).
    QString readString(const QString& section, const QString& key, const QString& defaultValue,
                       int maxLength) const;

    // Sets a key to a value. A present key has its line replaced where it
    // stands by "key=value", spelled as given; an absent key is added after
    // the last key line of its section, or right after the heading; an
    // absent section is added at the end. Names are used without the blanks
    // around them.
    //
    // Refused, leaving the document unchanged and returning false: a CR, LF
    // or NUL character anywhere (it would split the line or end the text); an
    // empty name; a section name with ']'; a key name with '=' or starting
    // with '[', ';' or '#' (it would not read back as that key).
    bool setString(const QString& section, const QString& key, const QString& value);

    // The file's bytes: untouched lines as they were, byte for byte, with
    // their own line ends; new lines end as the file's first line does (CR
    // LF, LF or CR; LF in a file without a line end).
    QByteArray toBytes() const;

    // Writes the file beside its place and renames it over the old one, so
    // the file is always either the old or the new one, whole. On failure
    // nothing changes and the failure (DiskError) is returned.
    std::optional<DexilError> save(const QString& file) const;

private:
    enum class Kind { Other, Heading, Key };

    struct Line {
        QByteArray text; // without its line end
        QByteArray end;  // "\n", "\r\n", "\r", or empty for a last line without one
        Kind kind = Kind::Other;
        QString name;
        QString value;
    };

    static Line makeLine(QByteArray text, QByteArray end);
    // Index of the first heading of the section, or -1.
    qsizetype findSection(QStringView section) const;
    // One past the last line of the section that starts at heading.
    qsizetype sectionEnd(qsizetype heading) const;
    // Index of the first key line of the section, or -1.
    qsizetype findKey(qsizetype heading, QStringView key) const;
    void insertLine(qsizetype at, const QByteArray& text);

    std::vector<Line> lines_;
    QByteArray newline_ = "\n";
    bool byteOrderMark_ = false;
};

// A settings file as read: its document, or the failure that kept it from
// being read (the document is then empty).
struct IniRead {
    IniDocument document;
    std::optional<DexilError> failure;
};

// The integer reading rule: blanks at the start are skipped and the ASCII
// decimal digits that follow make the number, up to the first other
// character. A text that does not start with a digit reads as 0, so a
// negative number does too. A number too large for int reads as INT_MAX.
int profileIntFromText(QStringView text);

// The three private-profile functions, each a whole read or a whole write of
// the file. Reading never fails: an absent or unreadable file, section or key
// gives the default. Writing creates the file when needed and returns whether
// the file now holds the value; a refused value or a failed save (see
// IniDocument) leaves the file as it was.
int readProfileInt(const QString& section, const QString& key, int defaultValue,
                   const QString& file);
QString readProfileString(const QString& section, const QString& key, const QString& defaultValue,
                          int maxLength, const QString& file);
bool writeProfileString(const QString& section, const QString& key, const QString& value,
                        const QString& file);

} // namespace dexil
