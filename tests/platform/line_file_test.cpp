#include "platform/line_file.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace dexil {
namespace {

using test::TempFolder;

QByteArray written(const QStringList& lines)
{
    TempFolder folder;
    LineFile file(folder.file("out.txt"));
    EXPECT_TRUE(file.open());
    for (const QString& line : lines)
        EXPECT_TRUE(file.writeLine(line));
    EXPECT_TRUE(file.commit());
    return TempFolder::read(folder.file("out.txt"));
}

TEST(LineFiles, EndEveryLineWithCrLfInUtf8)
{
    EXPECT_EQ(written({"one", "", "Gr\u00fc\u00dfe \U0001F600"}),
              QByteArray("one\r\n\r\nGr\xC3\xBC\xC3\x9F\x65 \xF0\x9F\x98\x80\r\n"));
}

// Found by fuzzing the page writer: a NUL in a stored text reached the file.
TEST(LineFiles, NeverHoldAZeroByte)
{
    const QString nul(QChar(u'\0'));
    EXPECT_EQ(written({"a" + nul + "b", nul, nul + nul + "c" + nul}),
              QByteArray("ab\r\n\r\nc\r\n"));
}

// A lone high surrogate at a line's end must not wait for the next line and
// join its first character after the CR LF.
TEST(LineFiles, EncodeEachLineOnItsOwn)
{
    const QString high(QChar(0xD800));
    const QString low(QChar(0xDC00));
    EXPECT_EQ(written({"x" + high, low + "y", high}),
              QByteArray("x\xEF\xBF\xBD\r\n\xEF\xBF\xBDy\r\n\xEF\xBF\xBD\r\n"));
}

// The name is looked at again before the new file is put in place: one
// given to a FIFO while the file was written keeps its FIFO.
TEST(LineFiles, AreNotPutInPlaceOfWhatTheNameBecameMeanwhile)
{
    TempFolder folder;
    const QString path = folder.write("out.txt", "the old text\r\n");
    LineFile file(path);
    ASSERT_TRUE(file.open());
    EXPECT_TRUE(file.writeLine(u"the new text"));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.errorString(), "it is a named pipe (FIFO), not a regular file");
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(QDir(folder.path())
                  .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"out.txt"})
        << "nothing is left beside it";
}

} // namespace
} // namespace dexil
