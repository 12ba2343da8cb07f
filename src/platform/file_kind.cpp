/*
 * Tells what stands at a path and reads regular files without ever waiting on a pipe. Paths are
 * classified through stat, and the same mode test is applied again to the opened descriptor, so a
 * path that changes between the two steps is still caught. The content checks for databases and
 * web pages read the first bytes through InputFile and so inherit these refusals. Questions
 * answered with a bool or a kind treat an unreadable file as "no" or Other, while InputFile keeps
 * the reason as text.
 */
#include "file_kind.h"

#include <QByteArrayView>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dexil {

namespace {

// The length is given because the sixteenth byte is the NUL, which a search for the end of the
// text would leave out.
constexpr QByteArrayView SqliteHeader("SQLite format 3\0", 16);

FileKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileKind::Device;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    return FileKind::Other;
}

QString systemError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// Opens without waiting: O_NONBLOCK keeps a FIFO that slipped in after the
// check from blocking the open. Regular files ignore the flag.
int openForReading(const QString& path)
{
    // A signal can interrupt the open, which is then tried again; any other failure comes back as
    // -1 with errno for the caller to turn into text.
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(),
                    O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

// stat follows links, so a link to a folder is a Folder. Only when stat fails is the link itself
// looked at. Absent therefore also covers a path that could not be examined, such as one below a
// folder without search permission.
FileKind fileKind(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) == 0)
        return kindOf(status.st_mode);
    struct stat link {};
    if (::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
        return FileKind::BrokenLink;
    return FileKind::Absent;
}

// Empty for Regular and Absent, so callers rule those two out or handle them before they show the
// text.
QString notRegularReason(FileKind kind)
{
    switch (kind) {
    case FileKind::Absent:
    case FileKind::Regular:
        return QString();
    case FileKind::Folder:
        return QStringLiteral("it is a folder");
    case FileKind::Fifo:
        return QStringLiteral("it is a named pipe (FIFO), not a regular file");
    case FileKind::Device:
        return QStringLiteral("it is a device, not a regular file");
    case FileKind::Socket:
        return QStringLiteral("it is a socket, not a regular file");
    case FileKind::BrokenLink:
        return QStringLiteral("it is a symbolic link that leads to no file");
    case FileKind::Other:
        break;
    }
    return QStringLiteral("it is not a regular file");
}

bool isSqliteDatabase(const QString& path)
{
    InputFile file;
    if (!file.open(path))
        return false;
    char header[16];
    qint64 got = 0;
    // One read may give fewer bytes than asked: after 10 the next asks for 6. A file that ends
    // before 16 bytes, an empty one included, is no database.
    while (got < qint64(sizeof header)) {
        const qint64 n = file.read(header + got, qint64(sizeof header) - got);
        if (n <= 0)
            return false;
        got += n;
    }
    return QByteArrayView(header, sizeof header) == SqliteHeader;
}

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Whether the start of a file is the start of an HTML document: after a
// byte-order mark and blanks, a DOCTYPE naming HTML or an <html> tag.
bool beginsAsWebPage(QByteArrayView start)
{
    if (start.startsWith(QByteArrayView("\xEF\xBB\xBF")))
        start = start.sliced(3);
    while (!start.isEmpty() && isBlank(start.front()))
        start = start.sliced(1);
    // Sixteen bytes are enough for both tests: the DOCTYPE text takes 14, and "<html" takes 5 plus
    // the byte after it.
    const QByteArray lower =
        start.first(std::min<qsizetype>(start.size(), 16)).toByteArray().toLower();
    if (lower.startsWith("<!doctype html"))
        return true;
    if (!lower.startsWith("<html"))
        return false;
    // "<html>", "<html lang=...>", not "<htmlfoo>".
    return lower.size() == 5 || isBlank(lower.at(5)) || lower.at(5) == '>';
}

} // namespace

// The extension decides first, without opening the file; only other names have their content
// looked at.
TextKind textKind(const QString& path)
{
    if (fileKind(path) != FileKind::Regular)
        return TextKind::Other;
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype slash = path.lastIndexOf(u'/');
    // A dot counts only after the last slash: "/a.b/notes" has its dot at 2 and its slash at 4, so
    // it has no extension. With neither, both are -1 and the result is empty too.
    const QString extension = dot > slash ? path.mid(dot + 1).toLower() : QString();
    if (extension == u"csv")
        return TextKind::Csv;
    if (extension == u"htm" || extension == u"html" || extension == u"xhtml")
        return TextKind::WebPage;
    InputFile file;
    if (!file.open(path))
        return TextKind::Other;
    // Enough for a byte-order mark, some blank lines and the first tag.
    char start[512];
    qint64 got = 0;
    while (got < qint64(sizeof start)) {
        const qint64 n = file.read(start + got, qint64(sizeof start) - got);
        // A short file is not a failure here: whatever was read before the end is judged.
        if (n <= 0)
            break;
        got += n;
    }
    return beginsAsWebPage(QByteArrayView(start, got)) ? TextKind::WebPage : TextKind::Other;
}

// No value means there is no objection to writing; otherwise the text says why not. An existing
// regular file is refused only when a text file would replace a database.
std::optional<QString> outputTargetProblem(const QString& path, OutputTarget target)
{
    const FileKind kind = fileKind(path);
    if (kind == FileKind::Absent)
        return std::nullopt;
    if (kind != FileKind::Regular)
        return notRegularReason(kind);
    if (target == OutputTarget::TextFile && isSqliteDatabase(path))
        return QStringLiteral("it is a SQLite database, such as a glossary or the template, "
                              "and a page or a print file never replaces one");
    return std::nullopt;
}

InputFile::~InputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// The object can be opened again: the earlier descriptor is closed first. fd_ and size_ are set
// only after every check has passed, so a failure leaves it closed with size 0 and the reason in
// error_.
bool InputFile::open(const QString& path)
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    error_.clear();
    size_ = 0;
    const FileKind kind = fileKind(path);
    // Absent goes on to the open, whose errno gives the precise reason, such as a missing file or
    // a denied permission.
    if (kind != FileKind::Regular && kind != FileKind::Absent) {
        error_ = notRegularReason(kind);
        return false;
    }
    const int fd = openForReading(path);
    if (fd < 0) {
        error_ = systemError(errno);
        return false;
    }
    // Asks the descriptor, not the path, since another file may have taken the path since the
    // check above.
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        // The text is made before the close, which could change errno.
        error_ = systemError(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error_ = notRegularReason(kindOf(status.st_mode));
        ::close(fd);
        return false;
    }
    // Back to blocking reads, as a regular file reads either way.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    size_ = status.st_size;
    return true;
}

// Gives the bytes read, possibly fewer than `length`, 0 at the end of the file and -1 on failure.
// error_ is left alone on success, so it has meaning only after -1.
qint64 InputFile::read(char* into, qint64 length)
{
    if (fd_ < 0) {
        error_ = QStringLiteral("the file is not open");
        return -1;
    }
    ssize_t n;
    do {
        n = ::read(fd_, into, size_t(length));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        error_ = systemError(errno);
    return qint64(n);
}

// Counts from the start of the file. An offset past the end is accepted, and the next read then
// gives 0.
bool InputFile::seek(qint64 offset)
{
    if (fd_ < 0 || ::lseek(fd_, off_t(offset), SEEK_SET) < 0) {
        error_ = fd_ < 0 ? QStringLiteral("the file is not open") : systemError(errno);
        return false;
    }
    return true;
}

} // namespace dexil
