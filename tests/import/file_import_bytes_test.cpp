// The file import scans the list's bytes in UTF-8 and stores blocks of
// texts; the entry-by-entry import of the file's decoded lines is what it
// must match, record for record and message for message.
#include "fake_clock.h"
#include "glossary_fixture.h"
#include "import/definition_import.h"
#include "import/file_lines.h"
#include "records/record_store.h"
#include "temp_folder.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace dexil;
using dexil::test::querySql;
using dexil::test::TempFolder;

namespace {

// A literal's bytes, NULs and all.
template <std::size_t N> QByteArray bytes(const char (&text)[N])
{
    // N counts the literal's closing NUL, which is not part of the list. Without a given length,
    // the array would end at the first NUL inside the text.
    return QByteArray(text, qsizetype(N - 1));
}

QByteArray utf16(const QString& text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// Many entries, so that runs and blocks are crossed; every 700th term is
// too long and every 1500th holds a NUL.
QByteArray longList()
{
    QByteArray list = "<DL>\r\n";
    // Each entry runs over two lines, so entry 0 has the definition "definition 0 more ", with a
    // space for each line end.
    for (int i = 0; i < 3000; ++i) {
        QByteArray term = "term " + QByteArray::number(i);
        // Holds for entries 5, 705, 1405, 2105 and 2805, which spreads the refusals over the list.
        // Entry 5 gets a term of 6 + 60 = 66 characters.
        if (i % 700 == 5)
            term += QByteArray(60, 'x');
        // Holds for entries 7 and 1507, which are not among the long ones. The length of 5 covers
        // the NUL and "tail"; without it the literal would count as empty.
        if (i % 1500 == 7)
            term += QByteArray("\0tail", 5);
        list += "<DT>" + term + "<DD>definition " + QByteArray::number(i) + "\r\nmore\r\n";
    }
    return list + "</DL>\r\n";
}

struct Case {
    const char* name;
    QByteArray file;
};

// No case states what it should store, because the two imports are compared with each other. The
// cases pick out places where scanning bytes could part from reading decoded lines: line ends,
// NULs, marks and letters of several bytes, and other encodings. Length is one of them, since 50
// characters of two bytes each must fit although they take 100 bytes.
const Case Cases[] = {
    {"plain", "<DL><DT>a<DD>one\r\n<DT>b<DD>two\r\n</DL>"},
    {"bold kept, other tags cut, tags in any case",
     "<dl><dt><b>Word</b><dd>see <a href=x>here</a>\r\n<Dt><i>W</i><dD>x</dl>"},
    {"a less-than with no greater-than after it", "<DT>a < b<DD>c < d\r\n<DT>e<DD>f"},
    {"less-thans inside a tag name", "<D<T>x<D<<D>y\r\n<DT>z<DD>w"},
    {"term without DD on its line", "<DT>term alone\r\nits definition\r\nsecond\r\n<DT>n<DD>n"},
    {"empty term and empty definition", "<DT><DD>\r\n<DT>t</DL>\r\n<DT>after"},
    {"a list ended by a DL line before any entry", "<P>intro</DL>\r\n<DT>a<DD>b"},
    {"no entries at all", "<HTML><BODY>just text</BODY></HTML>\r\n"},
    {"CR and LF line ends mixed", "<DT>a<DD>one\rtwo\ntwo b\r\n\r\n<DT>b<DD>x"},
    {"NULs in a term and a definition", bytes("<DT>te\0rm<DD>de\0f\r\n<DT>b<DD>c")},
    {"other scripts and emoji",
     "<DT>\xc3\xa9t\xc3\xa9 "
     "\xf0\x9f\x98\x80<DD>\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\r\n<DT>b<DD>c"},
    {"non-ASCII letters in tag names", "<DT>a<D\xc3\x89>x<\xc3\x9f>y\r\n<DT>b<DD>c"},
    {"a tag name after a byte-order mark is another name", "<DT>a<\xef\xbb\xbf"
                                                           "DD>b<DD>c<\xef\xbb\xbf"
                                                           "DT>d\r\n<DT>e<DD>f"},
    {"terms of 50 and 51 characters of two bytes each",
     "<DT>" + QByteArray("\xc3\xa9").repeated(50) + "<DD>fits\r\n<DT>" +
         QByteArray("\xc3\xa9").repeated(51) + "<DD>too long\r\n<DT>next<DD>n"},
    {"byte-order marks: one at the start, one starting a later line",
     "\xef\xbb\xbf<DT>a<DD>b\r\n\xef\xbb\xbfsecond\r\n<DT>\xef\xbb\xbf<DD>c"},
    {"not UTF-8, so Windows-1252", "<DT>caf\xe9<DD>\x93quoted\x94 \x80\r\n<DT>b<DD>c"},
    {"UTF-16LE", utf16(QStringLiteral("<DT>\u00e9t\u00e9<DD>one\r\n<DT>b<DD>\U0001F600"),
                       QStringConverter::Utf16LE)},
    {"UTF-16BE",
     utf16(QStringLiteral("<DT>a<DD>\u65e5\u672c\r\n<DT>b<DD>c"), QStringConverter::Utf16BE)},
    {"many entries across runs and blocks, some refused", longList()},
};

// What the import left in the glossary, row by row, but the clock's dates:
// each value's type and bytes (quote() would end a text at a NUL).
QString contents(const QString& path)
{
    QString columns;
    // typeof() tells a NULL from an empty text, which hex() alone would show alike, and hex()
    // carries bytes behind a NUL into the comparison.
    for (const char* column : {"ShortDesc", "Note830", "Log", "category", "PubFlag", "NewFlag"})
        columns += QStringLiteral("typeof(%1) || ':' || hex(%1) || '|' || ").arg(column);
    // Rows are taken in rowid order, so records stored in another order count as a difference. The
    // dates enter as the type of EntryDate and the days between the two, which checks how long a
    // record lasts.
    return querySql(path, "SELECT group_concat(r, char(10)) FROM (SELECT " + columns +
                              "typeof(EntryDate) || '|' || (julianday(ExpireDate) - "
                              "julianday(EntryDate)) AS r FROM TPNote ORDER BY rowid)");
}

TEST(FileImportOfBytes, StoresWhatTheEntryByEntryImportOfTheDecodedLinesStores)
{
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no glossary carries records over from the case before.
        TempFolder folder;
        // Both imports read this one fixed time, so the dates they store cannot differ just
        // because one ran later.
        const test::FakeClock clock{QDateTime(QDate(2026, 12, 22), QTime(10, 30, 15))};
        const QString byFile = folder.file("file.mdb");
        const QString byEntry = folder.file("entry.mdb");
        // Both glossaries start with the same record, so the imports add to a table that already
        // has a row.
        test::makeGlossary(byFile, std::vector<QString>{"kept"});
        test::makeGlossary(byEntry, std::vector<QString>{"kept"});

        const QString list = folder.write("list.htm", c.file);
        ImportResult fileResult;
        {
            // The block closes the record set and then the database before contents() opens the
            // same file to read it.
            Database database = Database::open(byFile);
            RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
            fileResult = importDefinitionFile(list, database, noteSet, clock, 30);
        }
        ImportResult entryResult;
        {
            Database database = Database::open(byEntry);
            RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
            // The reference way: the sink gets one entry at a time from the decoded lines, with
            // the same clock and the same 30 as the file import above.
            GlossarySink sink(database, noteSet, clock, 30);
            FileLines lines(list);
            entryResult = importDefinitions(lines, sink);
        }
        EXPECT_EQ(contents(byFile).toStdString(), contents(byEntry).toStdString());
        EXPECT_EQ(fileResult.message().toStdString(), entryResult.message().toStdString());
        // Compares the refused terms and their reasons one by one and in order, apart from how the
        // message words them.
        EXPECT_EQ(fileResult.skipped, entryResult.skipped);
    }
}

} // namespace
