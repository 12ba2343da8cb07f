#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace dexil {

// What a name stands for in the file system, symbolic links followed.
enum class FileKind {
    Absent,     // nothing of that name (or it cannot be looked at)
    Regular,    // a regular file
    Folder,     // a directory
    Fifo,       // a named pipe: reading it waits for a writer, writing for a reader
    Device,     // a character or block device: /dev/zero never ends, /dev/null eats all
    Socket,     // a local socket
    BrokenLink, // a symbolic link that leads to nothing (or to itself)
    Other,
};

FileKind fileKind(const QString& path);

// Why a name of this kind is neither read nor replaced, as the end of a
// sentence: "it is a named pipe (FIFO), not a regular file". Empty for a
// regular file and for an absent name.
QString notRegularReason(FileKind kind);

// Whether `path` is a regular file that begins with the 16 bytes every
// SQLite database begins with, "SQLite format 3" and a zero byte.
bool isSqliteDatabase(const QString& path);

// What a regular file that is not a glossary holds, as far as one of the
// imports could read it.
enum class TextKind {
    Other,
    Csv,     // named *.csv
    WebPage, // named *.htm, *.html or *.xhtml, or beginning with <!DOCTYPE html> or <html
};

// The kind of text `path` holds, told by its name's extension and, for a web
// page named otherwise, by its first tag. Other for anything but a regular
// file, which is never read.
TextKind textKind(const QString& path);

// What an output written beside its target and renamed onto it may replace.
enum class OutputTarget {
    TextFile, // a page or a print file: never a database
    Database, // a new glossary: a glossary the user agreed to replace
};

// Why an output must not be put at `path`, as the end of a sentence; nothing
// when it may: nothing has that name, or a regular file has (for a text
// file, one that is not a SQLite database). A FIFO, device, socket or folder
// would be replaced by a regular file, and a link that leads nowhere would
// create a file wherever it points, so all of them are refused. A link to a
// regular file is followed: the file it leads to is replaced and the link
// stays.
std::optional<QString> outputTargetProblem(const QString& path, OutputTarget target);

// A regular file open for reading. A name that is not a regular file is
// refused before it is opened, so that opening never waits on a FIFO and
// never wakes a device; the opened file is looked at again, in case the name
// was changed in between.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False with the reason in errorString(): the kind of file, or what the
    // system said ("No such file or directory", "Permission denied").
    bool open(const QString& path);
    // The file's size when it was opened.
    qint64 size() const { return size_; }
    // Reads up to `length` bytes at the current place; 0 at the end of the
    // file, -1 on a failure (reason in errorString()).
    qint64 read(char* into, qint64 length);
    // Goes to `offset` bytes from the file's start; false on a failure.
    bool seek(qint64 offset);
    const QString& errorString() const { return error_; }

private:
    int fd_ = -1;
    qint64 size_ = 0;
    QString error_;
};

} // namespace dexil
