#include "platform/line_file.h"
#include "temp_folder.h"

#include <QStringList>
#include <gtest/gtest.h>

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

} // namespace
} // namespace dexil
