/*
 * Reads and changes INI settings files while keeping the bytes of the lines it does not touch.
 * parse() cuts the bytes into lines and makeLine() classifies each one, keeping the raw text
 * beside the decoded name and value: lookups use the decoded parts, toBytes() joins the raw ones.
 * setString() changes only the lines in memory, so a change reaches the disk through save() alone.
 * Read errors are thrown by the file helpers and turned into a returned failure by load(). The
 * profile functions at the end load the whole file on each call and keep nothing between calls.
 */
#include "private_profile.h"

#include "dexil_error.h"
#include "file_kind.h"
#include "save_file.h"
#include "text_cut.h"
#include "text_encoding.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <limits>

namespace dexil {

namespace {

constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QByteArray trimmedBlanks(const QByteArray& bytes)
{
    qsizetype first = 0;
    qsizetype last = bytes.size();
    while (first < last && isBlank(bytes.at(first)))
        ++first;
    while (last > first && isBlank(bytes.at(last - 1)))
        --last;
    return bytes.mid(first, last - first);
}

// Cuts only spaces and tabs. QString::trimmed() would also remove other white space, such as a
// no-break space, that belongs to a name or value here.
QString trimmedBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlank(text.at(first)))
        ++first;
    while (last > first && isBlank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

// A part of a line as text: UTF-8 keeping a U+FEFF at the start
// (QString::fromUtf8 would drop it, and a value written starting with one
// must read back whole), or Windows-1252 when its line is not UTF-8.
QString decoded(const QByteArray& bytes, bool utf8)
{
    if (!utf8)
        return decodeWindows1252(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreakOrNul(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(u'\0'));
}

bool isWritableSectionName(const QString& name)
{
    return !name.isEmpty() && !hasLineBreakOrNul(name) && !name.contains(u']');
}

// Expects a name already trimmed: makeLine() skips leading blanks before it looks at the first
// character, so a ';' behind a blank would slip past this test and read back as a comment.
bool isWritableKeyName(const QString& name)
{
    if (name.isEmpty() || hasLineBreakOrNul(name) || name.contains(u'='))
        return false;
    const QChar first = name.front();
    return first != u'[' && first != u';' && first != u'#';
}

const QString Source = QStringLiteral("Dexil.Settings");

[[noreturn]] void failReading(const QString& file, const QString& reason)
{
    throw DexilError(ErrorNumber::DiskError, QStringLiteral("Cannot read %1: %2").arg(file, reason),
                     Source);
}

// The file's bytes, read only from a regular file of at most
// MaxProfileFileSize bytes: a FIFO would keep the read waiting for ever and
// a device such as /dev/zero would never end. Throws DexilError (DiskError),
// with the reason, otherwise.
QByteArray readProfileBytes(const QString& file)
{
    InputFile in;
    if (!in.open(file))
        failReading(file, in.errorString());
    const QString tooLarge =
        QStringLiteral("it is larger than 1 MB, too large for a settings file");
    // Checked before the buffer is allocated, so the reported size cannot ask for more than about
    // 1 MB.
    if (in.size() > MaxProfileFileSize)
        failReading(file, tooLarge);
    // One byte more than allowed shows a file that grew since it was opened.
    QByteArray bytes(qsizetype(in.size()) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        // A full buffer means that the file grew. One of 100 bytes starts with room for 101; if
        // all are filled, the room becomes 203, and so on up to one byte past the limit. Filling
        // that last byte is what proves the file too large.
        if (got == bytes.size()) {
            if (got > MaxProfileFileSize)
                failReading(file, tooLarge);
            bytes.resize(std::min<qsizetype>(got * 2 + 1, MaxProfileFileSize + 1));
        }
        // There is room for at least one byte here, so a result of 0 means the end of the file and
        // not a full buffer.
        const qint64 n = in.read(bytes.data() + got, bytes.size() - got);
        if (n < 0)
            failReading(file, in.errorString());
        if (n == 0)
            break;
        got += qsizetype(n);
    }
    bytes.truncate(got);
    return bytes;
}

} // namespace

int profileIntFromText(QStringView text)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    qsizetype i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    int number = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            break;
        // For "2147483648" the number is 214748364 when the last digit, 8, comes; the limit is
        // (2147483647 - 8) / 10 = 214748363, so INT_MAX is returned. With a last digit of 7 the
        // limit is 214748364 and the number still fits.
        const int digit = c - u'0';
        // Checked before multiplying, so the number saturates instead of
        // overflowing.
        if (number > (kMax - digit) / 10)
            return kMax;
        number = number * 10 + digit;
    }
    return number;
}

// Lines are built here, for parsing and for changes alike, so name and value agree with the raw
// text. The early returns leave the kind at Other: such a line is kept and written back, but no
// lookup finds it.
IniDocument::Line IniDocument::makeLine(QByteArray text, QByteArray end)
{
    Line line;
    line.text = std::move(text);
    line.end = std::move(end);
    qsizetype first = 0;
    while (first < line.text.size() && isBlank(line.text.at(first)))
        ++first;
    if (first == line.text.size())
        return line;
    const char lead = line.text.at(first);
    if (lead == ';' || lead == '#')
        return line;
    // Blanks, brackets and '=' are single bytes in both encodings, so the
    // parts cut at them decode as the whole line does.
    const bool utf8 = isValidUtf8(line.text);
    if (lead == '[') {
        qsizetype close = line.text.indexOf(']', first + 1);
        if (close < 0)
            close = line.text.size();
        line.kind = Kind::Heading;
        // For "[ Main ] x" the bracket closes at index 7, the six characters between give " Main
        // ", and the name is "Main". What follows the bracket stays in the raw text only.
        line.name = decoded(trimmedBlanks(line.text.mid(first + 1, close - first - 1)), utf8);
        return line;
    }
    // The first '=' divides the line, so "a=b=c" is the key "a" with the value "b=c".
    const qsizetype equals = line.text.indexOf('=', first);
    if (equals < 0)
        return line;
    line.name = decoded(trimmedBlanks(line.text.mid(first, equals - first)), utf8);
    // A line such as "=x" has no name and stays Other, so looking up an empty key finds nothing.
    if (line.name.isEmpty())
        return line;
    line.kind = Kind::Key;
    line.value = decoded(trimmedBlanks(line.text.mid(equals + 1)), utf8);
    return line;
}

IniDocument IniDocument::parse(const QByteArray& bytes)
{
    IniDocument document;
    qsizetype start = 0;
    if (bytes.startsWith(kByteOrderMark)) {
        document.byteOrderMark_ = true;
        start = kByteOrderMark.size();
    }
    const qsizetype size = bytes.size();
    bool firstEnd = true;
    while (start < size) {
        // A line ends at CR LF, LF or CR: a file saved on an old Macintosh
        // has CR alone, and must not read as one long line.
        qsizetype textEnd = start;
        while (textEnd < size && bytes.at(textEnd) != '\r' && bytes.at(textEnd) != '\n')
            ++textEnd;
        qsizetype next = textEnd;
        // CR and LF are each optional but taken in this order, so CR LF is one line end while LF
        // CR is two. The end is empty only where the bytes run out, that is, on the last line.
        if (next < size && bytes.at(next) == '\r')
            ++next;
        if (next < size && bytes.at(next) == '\n')
            ++next;
        QByteArray end = bytes.mid(textEnd, next - textEnd);
        // The first line end found is the one given to lines added later, even when the file mixes
        // several kinds.
        if (firstEnd && !end.isEmpty()) {
            document.newline_ = end;
            firstEnd = false;
        }
        document.lines_.push_back(makeLine(bytes.mid(start, textEnd - start), std::move(end)));
        // Each round takes at least one byte of text or line end, so the loop finishes. A line end
        // at the very end of the file does not create another, empty line.
        start = next;
    }
    return document;
}

IniRead IniDocument::load(const QString& file)
{
    if (!QFileInfo(file).exists())
        return {};
    try {
        return {parse(readProfileBytes(file)), std::nullopt};
    } catch (const DexilError& error) {
        return {IniDocument(), error};
    }
}

qsizetype IniDocument::findSection(QStringView section) const
{
    for (qsizetype i = 0; i < qsizetype(lines_.size()); ++i) {
        if (lines_[i].kind == Kind::Heading && sameName(lines_[i].name, section))
            return i;
    }
    return -1;
}

qsizetype IniDocument::sectionEnd(qsizetype heading) const
{
    qsizetype i = heading + 1;
    while (i < qsizetype(lines_.size()) && lines_[i].kind != Kind::Heading)
        ++i;
    return i;
}

qsizetype IniDocument::findKey(qsizetype heading, QStringView key) const
{
    const qsizetype end = sectionEnd(heading);
    for (qsizetype i = heading + 1; i < end; ++i) {
        if (lines_[i].kind == Kind::Key && sameName(lines_[i].name, key))
            return i;
    }
    return -1;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    // Trimmed as makeLine() trims the names it stores; otherwise " Main " would not find [Main].
    const qsizetype heading = findSection(trimmedBlanks(section));
    if (heading < 0)
        return std::nullopt;
    const qsizetype line = findKey(heading, trimmedBlanks(key));
    if (line < 0)
        return std::nullopt;
    return lines_[line].value;
}

int IniDocument::readInt(const QString& section, const QString& key, int defaultValue) const
{
    const std::optional<QString> text = value(section, key);
    // The default stands only for an absent key. A present one without leading digits, such as
    // "Size=" or "Size=big", gives 0.
    return text ? profileIntFromText(*text) : defaultValue;
}

QString IniDocument::readString(const QString& section, const QString& key,
                                const QString& defaultValue, int maxLength) const
{
    // A present but empty value is returned as empty, not replaced by the default. The default is
    // cut to maxLength as well.
    return cutToCharacters(value(section, key).value_or(defaultValue), maxLength);
}

void IniDocument::insertLine(qsizetype at, const QByteArray& text)
{
    // A last line without a line end gets one, or the new line would join it.
    if (at > 0 && lines_[at - 1].end.isEmpty())
        lines_[at - 1].end = newline_;
    // A CR before an empty line that ends in LF would read as one CR LF and
    // swallow that line; CR LF keeps it.
    QByteArray end = newline_;
    if (end == "\r" && at < qsizetype(lines_.size()) && lines_[at].text.isEmpty() &&
        lines_[at].end == "\n")
        end = "\r\n";
    // Lines from this position on move down by one, so an index taken earlier for any of them is
    // no longer right.
    lines_.insert(lines_.begin() + at, makeLine(text, std::move(end)));
}

bool IniDocument::setString(const QString& section, const QString& key, const QString& value)
{
    const QString sectionName = trimmedBlanks(section);
    const QString keyName = trimmedBlanks(key);
    // Everything is checked before the first change, which is how a refusal leaves the document
    // untouched.
    if (!isWritableSectionName(sectionName) || !isWritableKeyName(keyName) ||
        hasLineBreakOrNul(value))
        return false;

    // The value is written with its outer blanks, but reading trims them: " x " is stored as "key=
    // x " and comes back as "x".
    const QByteArray keyLine = keyName.toUtf8() + '=' + value.toUtf8();
    qsizetype heading = findSection(sectionName);
    if (heading < 0) {
        heading = qsizetype(lines_.size());
        // The heading goes in first and the key below it. In an LF file ending in "a=1" without a
        // line end, the result is "a=1", "[Main]" and "key=value", each ended by LF.
        insertLine(heading, '[' + sectionName.toUtf8() + ']');
        insertLine(heading + 1, keyLine);
        return true;
    }
    const qsizetype existing = findKey(heading, keyName);
    if (existing >= 0) {
        // Keeps the line's own end, so a last line without one stays that way. Blanks around the
        // old name and the '=' are not kept.
        lines_[existing] = makeLine(keyLine, lines_[existing].end);
        return true;
    }
    // Starts at the heading, so a section without keys gets its first one right below it. With the
    // heading at 0, keys at 1 and 2, a blank line at 3 and the next heading at 4, the new key goes
    // in at 3 and the blank line still separates the sections.
    qsizetype after = heading;
    const qsizetype end = sectionEnd(heading);
    for (qsizetype i = heading + 1; i < end; ++i) {
        if (lines_[i].kind == Kind::Key)
            after = i;
    }
    insertLine(after + 1, keyLine);
    return true;
}

QByteArray IniDocument::toBytes() const
{
    QByteArray bytes;
    if (byteOrderMark_)
        bytes.append(kByteOrderMark);
    for (const Line& line : lines_) {
        bytes += line.text;
        bytes += line.end;
    }
    return bytes;
}

std::optional<DexilError> IniDocument::save(const QString& file) const
{
    QSaveFile out(file);
    const QByteArray bytes = toBytes();
    // The steps stop at the first that fails, so commit() runs only after all bytes were written.
    if (!openForSaving(out) || !writeAll(out, bytes) || !out.commit()) {
        // Built before cancelWriting(), so the message gives the reason of the step that failed.
        const DexilError failure(ErrorNumber::DiskError,
                                 QStringLiteral("Cannot write %1: %2").arg(file, out.errorString()),
                                 Source);
        out.cancelWriting();
        return failure;
    }
    return std::nullopt;
}

int readProfileInt(const QString& section, const QString& key, int defaultValue,
                   const QString& file)
{
    // A file that cannot be read holds no key: the default stands.
    return IniDocument::load(file).document.readInt(section, key, defaultValue);
}

QString readProfileString(const QString& section, const QString& key, const QString& defaultValue,
                          int maxLength, const QString& file)
{
    return IniDocument::load(file).document.readString(section, key, defaultValue, maxLength);
}

bool writeProfileString(const QString& section, const QString& key, const QString& value,
                        const QString& file)
{
    IniRead read = IniDocument::load(file);
    // The order matters: after a failed read the document is empty, and saving it would replace
    // the user's file with a single key. save() returns nothing on success, hence the negation.
    return !read.failure && read.document.setString(section, key, value) &&
           !read.document.save(file);
}

} // namespace dexil
