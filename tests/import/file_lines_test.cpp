#include "import/file_lines.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QDir>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace dexil;
using dexil::test::TempFolder;

namespace {

QStringList allLines(LineSource& lines)
{
    QStringList read;
    QString line;
    while (lines.next(line))
        read << line;
    return read;
}

// The lines of a file are the same whatever the size of the blocks it is
// read in: a CR LF, a UTF-8 character or a byte-order mark cut by a block's
// end, and an encoding decided by a byte far into the file.
TEST(FileLines, AreTheFilesLinesWhateverTheBlocksItIsReadIn)
{
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"CR LF", "a\r\nbc\r\nd", {"a", "bc", "d"}},
        {"LF and an empty line", "a\n\nb\n", {"a", "", "b"}},
        {"CR alone", "a\r\rb\r", {"a", "", "b"}},
        {"mixed ends", "a\rb\rc\nd\r\ne", {"a", "b", "c", "d", "e"}},
        {"only a line end", "\r\n", {""}},
        {"byte-order mark", "\xEF\xBB\xBFx\r\ny", {"x", "y"}},
        {"a second mark is text", "\xEF\xBB\xBF\xEF\xBB\xBFx", {QStringLiteral("\uFEFFx")}},
        {"a mark on a later line",
         "a\r\n\xEF\xBB\xBF"
         "b",
         {"a", QStringLiteral("\uFEFFb")}},
        {"UTF-8", "Caf\xC3\xA9\r\n\xF0\x9F\x98\x80!", {"Caf\u00E9", QStringLiteral("\U0001F600!")}},
        {"a byte late in the file that is no UTF-8",
         "Caf\xC3\xA9\r\nxx\r\n\x93q\x94",
         {"Caf\u00C3\u00A9", "xx", "\u201Cq\u201D"}},
        {"a character cut short by the end", "ab\xC3", {"ab\u00C3"}},
        // Long plain runs with other bytes where the runs are cut.
        {"UTF-8 beside long plain runs",
         QByteArray(31, 'a') + "\xC3\xA9" + QByteArray(40, 'b') + "\xE2\x80\x9C",
         {QString(31, u'a') + u'\u00E9' + QString(40, u'b') + u'\u201C'}},
        {"a byte that is no UTF-8 after long plain runs",
         QByteArray(64, 'a') + "\x93x",
         {QString(64, u'a') + QStringLiteral("\u201Cx")}},
        {"a lone continuation byte after a plain run",
         QByteArray(32, 'a') + "\xA9" + QByteArray(40, 'c'),
         {QString(32, u'a') + u'\u00A9' + QString(40, u'c')}},
        {"a character cut short by a plain run",
         QByteArray(30, 'a') + "\xC3" + QByteArray(40, 'd'),
         {QString(30, u'a') + u'\u00C3' + QString(40, u'd')}},
        // In UTF-16 only a whole CR or LF unit ends a line: U+0A0D holds
        // both bytes, and U+0D0A the other way round.
        {"UTF-16 LE",
         QByteArray::fromHex("FFFE 6100 0D00 0A00 0D0A 0D00 E900"),
         {"a", QStringLiteral("\u0A0D"), "\u00E9"}},
        {"UTF-16 BE",
         QByteArray::fromHex("FEFF 0061 000D 000A 0A0D 000A 00E9"),
         {"a", QStringLiteral("\u0A0D"), "\u00E9"}},
        {"UTF-16 with a surrogate pair cut by blocks",
         QByteArray::fromHex("FFFE 3DD8 00DE 0A00 7800"),
         {QStringLiteral("\U0001F600"), "x"}},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const QString path = folder.write("list.htm", c.bytes);
        for (const qsizetype block : {1, 2, 3, 4, 5, 7, 16, 1 << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(block));
            FileLines lines(path, block);
            EXPECT_FALSE(lines.failure()) << lines.failure()->text().toStdString();
            EXPECT_EQ(allLines(lines), c.lines);
        }
    }
}

TEST(FileLines, RefuseAFileWithoutTextOrWithALineTooLongBeforeAnyLine)
{
    TempFolder folder;
    QDir(folder.path()).mkdir("a-folder");
    const QString noSuchFile = QString::fromLocal8Bit(std::strerror(ENOENT));
    const struct {
        QString path;
        QString error;
    } cases[] = {
        {folder.write("empty.htm", ""), "The file \"empty.htm\" is empty."},
        {folder.write("mark.htm", "\xEF\xBB\xBF"), "The file \"mark.htm\" is empty."},
        {folder.write("mark16.htm", "\xFF\xFE"), "The file \"mark16.htm\" is empty."},
        {folder.file("gone.htm"), "The file \"gone.htm\" cannot be opened: " + noSuchFile + "."},
        {folder.file("a-folder"), "The file \"a-folder\" cannot be opened: it is a folder."},
        {folder.write("long.htm", "<DL>\n<DT>a<DD>0123456789A\n"),
         "The file \"long.htm\" has a line longer than 0 MB; it is not a definition list that can "
         "be imported."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Lines of at most 16 bytes, read in blocks of 4.
        FileLines lines(c.path, 4, 16);
        ASSERT_TRUE(lines.failure());
        EXPECT_EQ(lines.failure()->text(), c.error);
        QString line;
        EXPECT_FALSE(lines.next(line));
    }
    FileLines longest(folder.write("at-most.htm", "0123456789ABCDEF\r\nx"), 4, 16);
    EXPECT_FALSE(longest.failure()) << longest.failure()->text().toStdString();
    EXPECT_EQ(allLines(longest), (QStringList{"0123456789ABCDEF", "x"}));
}

// A file is refused for its longest line alone, however its lines fall
// into the blocks it is read in: blocks shorter than the limit, where only
// the lines running from block to block are counted, and longer ones.
TEST(FileLines, RefuseALineTooLongWhereverItStartsAndEnds)
{
    TempFolder folder;
    const QByteArray ends[] = {"\r\n", "\n", "\r"};
    quint32 seed = 12345;
    const auto next = [&seed](quint32 below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    for (int round = 0; round < 200; ++round) {
        QByteArray text;
        qsizetype longest = 0;
        for (int line = 0, lines = int(next(6)) + 1; line < lines; ++line) {
            const qsizetype length = next(20);
            longest = std::max(longest, length);
            text += QByteArray(length, 'x');
            if (line + 1 < lines || next(2) == 0)
                text += ends[next(3)];
        }
        if (text.isEmpty())
            continue;
        const QString path = folder.write("list.htm", text);
        for (const qsizetype block : {1, 2, 3, 4, 5, 7, 16, 17, 64}) {
            SCOPED_TRACE(text.toStdString() + " in blocks of " + std::to_string(block));
            const FileLines lines(path, block, 16);
            EXPECT_EQ(bool(lines.failure()), longest > 16);
        }
    }
}

} // namespace
