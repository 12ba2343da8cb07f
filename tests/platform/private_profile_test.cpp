/*
 * Checks how settings are read from and written to INI files, both by the functions that take a
 * file name and by IniDocument, which holds a file's bytes in memory between load and save. Most
 * tests run a table of cases through temporary files and compare the value read, or the exact
 * bytes left on disk. The reading tests settle what counts as a heading, a key, a comment and a
 * line end, and the writing tests build on that by reading back what they wrote. The failure tests
 * expect a refused read to give the default and a refused write to leave the disk as it was.
 */
#include "platform/private_profile.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <unistd.h>

namespace dexil {
namespace {

using test::TempFolder;

// A length limit long enough to cut nothing. It equals kIntMax but stands for a number of
// characters, while kIntMax is the value at which a number too large for an int stops.
constexpr int kWhole = std::numeric_limits<int>::max();
constexpr int kIntMax = std::numeric_limits<int>::max();

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Hidden names are listed too, so that a temporary file left behind under a dotted name would show
// up in the comparison.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Integers

struct IntCase {
    // Goes into the file unchanged after "k=", so blanks at its start test the reader as well as
    // the number parser.
    const char* value;
    int expected;
};

TEST(ProfileIntegers, AreTheDigitsAfterLeadingBlanksUpToTheFirstOtherCharacter)
{
    // A sign is not a digit, so "-120" and "+5" stop before any digit and give 0. One past the
    // largest int, 2147483648, gives kIntMax and does not wrap round to a negative number.
    const IntCase cases[] = {
        {"800", 800},
        {"  800", 800},
        {"\t42", 42},
        {"12abc", 12},
        {"1 2", 1},
        {"007", 7},
        {"0", 0},
        {"-120", 0},
        {"+5", 0},
        {"abc", 0},
        {"", 0},
        {"2147483647", kIntMax},
        {"2147483648", kIntMax},
        {"99999999999999999999999", kIntMax},
        {"\xD9\xA3", 0}, // an Arabic-Indic digit is not an ASCII digit
    };
    TempFolder folder;
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(profileIntFromText(text(c.value)), c.expected);
        const QString file = folder.write("a.ini", QByteArray("[S]\nk=") + c.value + "\n");
        // The default -7 must not appear here, since the key exists in each case: even an empty
        // value or "abc" counts as 0. No text parses to a negative number, so -7 could only be the
        // default.
        EXPECT_EQ(readProfileInt("S", "k", -7, file), c.expected);
    }
}

// Lookups

struct LookupCase {
    const char* description;
    QByteArray ini;
    const char* section;
    const char* key;
    std::optional<QString> expected; // nothing: the default applies
};

TEST(ProfileLookups, FindTheFirstMatchingKeyOfTheFirstMatchingSection)
{
    // The search ends at the first section whose name matches: with k only in the second [s],
    // nothing is found. An empty value is still a value and differs from nothing. Each line is
    // decoded on its own, as UTF-8 if its bytes are valid and else as Windows-1252, so a cut
    // sequence such as C3 at the line's end reads as U+00C3.
    const LookupCase cases[] = {
        {"plain key", "[S]\nk=v\n", "S", "k", "v"},
        {"absent section", "[T]\nk=v\n", "S", "k", std::nullopt},
        {"absent key", "[S]\nother=v\n", "S", "k", std::nullopt},
        {"key only in another section", "[T]\nk=v\n[S]\nj=w\n", "S", "k", std::nullopt},
        {"lower-case names in the file", "[layout]\nmainleft=900\n", "Layout", "MainLeft", "900"},
        {"upper-case names in the file", "[LAYOUT]\nMAINLEFT=900\n", "Layout", "MainLeft", "900"},
        {"lower-case names asked", "[Layout]\nMainLeft=900\n", "layout", "mainleft", "900"},
        {"blanks around names", "  [ S ]  \n  k  =  v  \n", "S", "k", "v"},
        {"heading with text after it", "[S] ; note\nk=v\n", "S", "k", "v"},
        {"semicolon comment", "[S]\n;k=comment\n", "S", "k", std::nullopt},
        {"hash comment", "[S]\n#k=comment\n", "S", "k", std::nullopt},
        {"indented comment", "[S]\n  ; k=comment\n", "S", "k", std::nullopt},
        {"comments before the key", "[S]\n;k=1\n#k=2\nk=3\n", "S", "k", "3"},
        {"line without an equals sign", "[S]\nk\n", "S", "k", std::nullopt},
        {"empty key name", "[S]\n=v\n", "S", "", std::nullopt},
        {"key before any section", "k=v\n[S]\n", "S", "k", std::nullopt},
        {"equals sign in the value", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"empty value", "[S]\nk=\n", "S", "k", ""},
        {"first of two keys", "[S]\nk=1\nk=2\n", "S", "k", "1"},
        {"first of two sections", "[S]\nj=1\n[s]\nk=2\n", "S", "k", std::nullopt},
        {"quotes kept", "[S]\nk=\"quoted\"\n", "S", "k", "\"quoted\""},
        {"CRLF line ends", "[S]\r\nk=v\r\n", "S", "k", "v"},
        {"last line without a line end", "[S]\nk=v", "S", "k", "v"},
        {"byte-order mark", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
        {"CR line ends", "[T]\rk=t\r[S]\rk=v\r", "S", "k", "v"},
        {"CR line ends, last line without one", "[S]\rj=1\rk=v", "S", "k", "v"},
        {"CR before CR LF", "[S]\r\r\nk=v\r\n", "S", "k", "v"},
        {"mixed line ends", "[T]\nk=t\r\n[S]\rk=v\n", "S", "k", "v"},
        {"Windows-1252 value", "[S]\nk=gr\xFCn\n", "S", "k", "gr\u00FCn"},
        {"Windows-1252 0x80 to 0x9F", "[S]\nk=\x93q\x94 \x80\n", "S", "k", "\u201Cq\u201D \u20AC"},
        {"Windows-1252 names",
         "[Gr\xFC\xDF"
         "e]\nK\xF6ln=v\n",
         "Gr\u00FC\u00DF"
         "e",
         "K\u00F6ln", "v"},
        {"UTF-8 line beside a Windows-1252 one", "[S]\nj=\xFC\nk=gr\xC3\xBCn\n", "S", "k",
         "gr\u00FCn"},
        {"line with a cut UTF-8 sequence", "[S]\nk=gr\xC3\n", "S", "k", "gr\u00C3"},
    };
    TempFolder folder;
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.description);
        const IniDocument document = IniDocument::parse(c.ini);
        // The same bytes are looked up in memory and then through a file, so the two ways in
        // cannot drift apart.
        EXPECT_EQ(document.value(c.section, c.key), c.expected);
        const QString file = folder.write("a.ini", c.ini);
        EXPECT_EQ(readProfileString(c.section, c.key, "default", kWhole, file),
                  c.expected.value_or("default"));
        // The default depends on whether the key is there, not on whether its value is a number:
        // "k=v" gives 0, and an absent key gives -7.
        EXPECT_EQ(readProfileInt(c.section, c.key, -7, file),
                  c.expected ? profileIntFromText(*c.expected) : -7);
    }
}

TEST(ProfileLookups, GiveTheDefaultWhenTheFileIsAbsentOrUnreadable)
{
    TempFolder folder;
    QDir(folder.path()).mkdir("a-folder");
    folder.write("afile", "[S]\nk=1\n");
    // Three ways to have no readable file: no such name, a folder in its place, and a path that
    // leads through a regular file. The k=1 in "afile" must not be picked up by the last one.
    const QString files[] = {folder.file("absent.ini"), folder.file("a-folder"),
                             folder.file("afile/dexil.ini")};
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(readProfileInt("S", "k", 123, file), 123);
        // The length limit holds for the default too: "lightgray" cut to 5 is "light".
        EXPECT_EQ(readProfileString("S", "k", "lightgray", 5, file), "light");
    }
}

struct TextCase {
    const char* value;
    int maxLength;
    const char* expected;
};

TEST(ProfileTexts, AreTrimmedOfBlanksAndCutToTheirLength)
{
    // The length counts whole characters, not UTF-16 units: three emoji are six units, and a limit
    // of 2 keeps two full emoji instead of one surrogate pair. A limit of 0 or below gives an
    // empty text, not the default. Blanks inside the value stay as they are.
    const TextCase cases[] = {
        {"  lightgray  ", 15, "lightgray"},
        {"\tblack\t", 15, "black"},
        {"a-very-long-colour-name", 15, "a-very-long-col"},
        {"inner  blanks kept", 50, "inner  blanks kept"},
        {"abc", 0, ""},
        {"abc", -1, ""},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 2, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
        {"a\xF0\x9F\x98\x80"
         "b",
         2, "a\xF0\x9F\x98\x80"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         3, "Gr\xC3\xBC"},
    };
    TempFolder folder;
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.value);
        const QString file = folder.write("a.ini", QByteArray("[S]\nk=") + c.value + "\n");
        EXPECT_EQ(readProfileString("S", "k", "default", c.maxLength, file), text(c.expected));
    }
}

// Writing

struct WriteCase {
    // Shown by SCOPED_TRACE when a case fails, as the raw bytes of an INI file are hard to tell
    // apart in a failure message.
    const char* description;
    std::optional<QByteArray> before; // nothing: no file yet
    const char* section;
    const char* key;
    const char* value;
    QByteArray after;
};

TEST(ProfileWrites, ChangeOnlyTheLineOfTheKeyAndKeepEveryOtherByte)
{
    // A replaced key gets a whole new line: "  k = old ; c" becomes "k=new", losing its indent and
    // the text after the value but keeping its own line end. A new key goes right after the
    // section's last key, or after the heading if there is none, so closing comments and empty
    // lines stay below it. New lines take the style of the file's first line end: after "[A]\r" a
    // new key ends in CR even if later lines end in LF.
    const WriteCase cases[] = {
        {"file created", std::nullopt, "S", "k", "v", "[S]\nk=v\n"},
        {"empty file", QByteArray(""), "S", "k", "v", "[S]\nk=v\n"},
        {"key replaced where it stands", "; top\n[A]\nx=1\n  k = old ; c\ny=2\n\n[B]\nk=b\n", "A",
         "k", "new", "; top\n[A]\nx=1\nk=new\ny=2\n\n[B]\nk=b\n"},
        {"new section spelled as given", "[a]\nMAINLEFT=1\n", "Layout", "MainLeft", "2",
         "[a]\nMAINLEFT=1\n[Layout]\nMainLeft=2\n"},
        {"case-insensitive replace", "[layout]\nmainleft=900\n", "Layout", "MainLeft", " 800",
         "[layout]\nMainLeft= 800\n"},
        {"new key after the section's last key", "[A]\nx=1\n; end of A\n\n[B]\ny=2\n", "A", "k",
         "v", "[A]\nx=1\nk=v\n; end of A\n\n[B]\ny=2\n"},
        {"new key right after a heading without keys", "[A]\n; note\n[B]\n", "A", "k", "v",
         "[A]\nk=v\n; note\n[B]\n"},
        {"new section at the end", "[A]\nx=1\n\n; tail\n", "B", "k", "v",
         "[A]\nx=1\n\n; tail\n[B]\nk=v\n"},
        {"last line gets a line end before a new one", "[A]\nx=1", "A", "k", "v",
         "[A]\nx=1\nk=v\n"},
        {"replaced last line keeps having none", "[A]\nx=1", "A", "x", "2", "[A]\nx=2"},
        {"CRLF file keeps CRLF", "[A]\r\nx=1\r\n", "A", "k", "v", "[A]\r\nx=1\r\nk=v\r\n"},
        {"CRLF file gets a CRLF section", "[A]\r\nx=1\r\n", "B", "k", "v",
         "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        {"CRLF line replaced", "[A]\r\nx=1\r\ny=2\r\n", "A", "x", "3", "[A]\r\nx=3\r\ny=2\r\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
        {"bytes that are not UTF-8 kept", "[A]\nbad=\xFF\xFE\n", "A", "k", "v",
         "[A]\nbad=\xFF\xFE\nk=v\n"},
        {"first of two keys replaced", "[A]\nk=1\nk=2\n[a]\nk=3\n", "A", "k", "9",
         "[A]\nk=9\nk=2\n[a]\nk=3\n"},
        {"key before any section untouched", "k=0\n[A]\n", "A", "k", "1", "k=0\n[A]\nk=1\n"},
        {"value written as given", "[A]\n", "A", "k", "\"q\"  ", "[A]\nk=\"q\"  \n"},
        {"UTF-8 value", "[A]\n", "A", "k", "Gr\xC3\xBC\xC3\x9F\x65 \xF0\x9F\x98\x80",
         "[A]\nk=Gr\xC3\xBC\xC3\x9F\x65 \xF0\x9F\x98\x80\n"},
        {"Windows-1252 key rewritten in UTF-8, its neighbours kept",
         "; f\xFCr mich\n[A]\nk=gr\xFCn\nj=K\xF6ln\n", "A", "k", "gr\xC3\xBCn",
         "; f\xFCr mich\n[A]\nk=gr\xC3\xBCn\nj=K\xF6ln\n"},
        {"Windows-1252 key name matched", "[A]\nK\xF6ln=1\n", "a", "k\xC3\xB6ln", "2",
         "[A]\nk\xC3\xB6ln=2\n"},
        {"CR file keeps CR", "[A]\rx=1\r", "A", "k", "v", "[A]\rx=1\rk=v\r"},
        {"CR file gets a CR section", "[A]\rx=1\r", "B", "k", "v", "[A]\rx=1\r[B]\rk=v\r"},
        {"CR line replaced", "[A]\rx=1\ry=2\r", "A", "x", "3", "[A]\rx=3\ry=2\r"},
        {"CR file, last line gets a CR", "[A]\rx=1", "A", "k", "v", "[A]\rx=1\rk=v\r"},
        {"first line end sets the style", "[A]\rx=1\r\ny=2\n", "A", "k", "v",
         "[A]\rx=1\r\ny=2\nk=v\r"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.description);
        // A new folder for each case, so that the case without a file really starts without one
        // and the listing at the end shows just what this write left.
        TempFolder folder;
        const QString file = folder.file("dexil.ini");
        if (c.before)
            folder.write("dexil.ini", *c.before);
        ASSERT_TRUE(writeProfileString(c.section, c.key, text(c.value), file));
        EXPECT_EQ(TempFolder::read(file), c.after);
        // The value is stored as given but read without its outer blanks: " 800" is written as "k=
        // 800" style text and comes back as "800".
        EXPECT_EQ(readProfileString(c.section, c.key, "default", kWhole, file),
                  text(c.value).trimmed());
        EXPECT_EQ(entries(folder.path()), QStringList{"dexil.ini"}) << "nothing left beside";
    }
}

TEST(ProfileWrites, LeaveAnUnchangedDocumentByteForByte)
{
    // Saving writes the whole document, so whatever the parser does not understand must survive
    // it: junk lines, a heading without its bracket, lone CRs, bytes that are not UTF-8, and a
    // last line without an end.
    const QByteArray files[] = {
        "",
        "\n\n",
        "; only a comment",
        "[A]\r\nx = 1 \r\n\r\n[B]\nmixed=ends\r\n",
        "\xEF\xBB\xBF[A]\nx=1",
        "junk line\n[A\nlone\rcarriage=return\n\xFF\xFE\n",
        "[A]\rx=1\r\r;\xFC\r",
        "\r\r\n\n\r\n\r",
        "[A]\nk=gr\xFCn\r\nj=\xC3\r",
    };
    for (const QByteArray& bytes : files) {
        SCOPED_TRACE(bytes.toStdString());
        EXPECT_EQ(IniDocument::parse(bytes).toBytes(), bytes);
    }
}

// Found by fuzzing: what was written read back otherwise.
struct RoundTripCase {
    const char* description;
    QByteArray before;
    QString section;
    QString key;
    QString value;
    QByteArray after;
};

TEST(ProfileWrites, ReadBackWhatWasWrittenAndLeaveTheOtherKeysAsTheyRead)
{
    // U+FEFF is a byte-order mark only at the very start of a file. Anywhere else it belongs to
    // the text, so it must be neither dropped nor trimmed, and a key that starts with it is a
    // different key from plain "k".
    const QString bom(QChar(0xFEFF));
    // In the last case the style is CR, but "k=v\r" before the empty LF line would join with it to
    // one CR LF and swallow that line. The new key therefore ends in CR LF, and the empty line
    // stays. In the case before it, the CR already ends "x=1", so no further line end goes in
    // front of the new key.
    const RoundTripCase cases[] = {
        {"value starting with U+FEFF", "[A]\n", "A", "k", bom + "v", "[A]\nk=\xEF\xBB\xBFv\n"},
        {"value that is U+FEFF and a blank", "[A]\n", "A", "k", bom + " ",
         "[A]\nk=\xEF\xBB\xBF \n"},
        {"key starting with U+FEFF", "[A]\nk=1\n", "A", bom + "k", "2",
         "[A]\nk=1\n\xEF\xBB\xBFk=2\n"},
        {"section starting with U+FEFF", "[A]\n", bom + "B", "k", "v",
         "[A]\n[\xEF\xBB\xBF\x42]\nk=v\n"},
        {"last line ending in CR", "[A]\nx=1\r", "A", "k", "v", "[A]\nx=1\rk=v\n"},
        {"CR file, new key before an empty LF line", "[A]\rx=1\r\n\n", "A", "k", "v",
         "[A]\rx=1\r\nk=v\r\n\n"},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.description);
        const IniDocument before = IniDocument::parse(c.before);
        // The change is made on a copy, so the untouched document can still tell how the other
        // keys read before it.
        IniDocument document = before;
        ASSERT_TRUE(document.setString(c.section, c.key, c.value));
        EXPECT_EQ(document.toBytes(), c.after);
        const IniDocument after = IniDocument::parse(document.toBytes());
        EXPECT_EQ(after.value(c.section, c.key), c.value.trimmed());
        // These are the keys that the cases put in section A. The key just written is skipped,
        // since it is meant to change; a key absent before must still be absent after.
        for (const QString other : {"x", "k"}) {
            if (other == c.key)
                continue;
            EXPECT_EQ(after.value("A", other), before.value("A", other)) << other.toStdString();
        }
    }
}

// The texts are QString and not const char*, because one case holds a NUL, where a C string would
// end.
struct RefusedCase {
    const char* description;
    QString section;
    QString key;
    QString value;
};

TEST(ProfileWrites, RefuseWhatWouldNotReadBackAsTheSameKey)
{
    // Written out, each of these would read back as something else: the value "x\n[Evil]\nk=1"
    // would open a section of its own, the key "a=b" would read as key "a" with the value "b=v",
    // and ";k" would be a comment. Empty and blank names are refused as well, since a line such as
    // "=v" is not found under any key.
    const RefusedCase cases[] = {
        {"LF in the value", "S", "k", "x\n[Evil]\nk=1"},
        {"CR LF in the value", "S", "k", "x\r\nj=1"},
        {"CR in the value", "S", "k", "x\rj=1"},
        {"NUL in the value", "S", "k", QString("a") + QChar(u'\0') + "b"},
        {"LF in the key", "S", "k\nj", "v"},
        {"CR in the section", "S\r", "k", "v"},
        {"heading end in the section", "S]\n[T", "k", "v"},
        {"bracket in the section", "S]", "k", "v"},
        {"equals sign in the key", "S", "a=b", "v"},
        {"key read as a comment", "S", ";k", "v"},
        {"key read as a hash comment", "S", "#k", "v"},
        {"key read as a heading", "S", "[k", "v"},
        {"empty key", "S", "", "v"},
        {"blank key", "S", "   ", "v"},
        {"empty section", "", "k", "v"},
    };
    const QByteArray before = "[S]\nk=old\n";
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.description);
        IniDocument document = IniDocument::parse(before);
        // A refusal has to come before any change: the document must still give the same bytes, so
        // a caller can go on using it after a false.
        EXPECT_FALSE(document.setString(c.section, c.key, c.value));
        EXPECT_EQ(document.toBytes(), before);

        TempFolder folder;
        const QString file = folder.write("dexil.ini", before);
        EXPECT_FALSE(writeProfileString(c.section, c.key, c.value, file));
        EXPECT_EQ(TempFolder::read(file), before);

        // With no file there yet, a refused write must not leave an empty new one behind.
        const QString absent = folder.file("new.ini");
        EXPECT_FALSE(writeProfileString(c.section, c.key, c.value, absent));
        EXPECT_FALSE(QFile::exists(absent));
    }
}

TEST(ProfileWrites, FailWithoutChangesWhereNoFileCanBeWritten)
{
    TempFolder folder;
    const QByteArray blocker = "not a folder\n";
    folder.write("afile", blocker);
    QDir(folder.path()).mkdir("a-folder");
    // A regular file used as a folder, a parent folder that does not exist, and a folder where the
    // file should be. The missing parent is not created on the way.
    const QString places[] = {folder.file("afile/dexil.ini"), folder.file("missing/dexil.ini"),
                              folder.file("a-folder")};
    for (const QString& file : places) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(writeProfileString("S", "k", "v", file));
        // Saving is also tried directly, as writeProfileString gives just a bool, and for the
        // folder a load fails already. An empty document is enough, since it is the place that
        // fails and not the content.
        const std::optional<DexilError> failure = IniDocument().save(file);
        ASSERT_TRUE(failure);
        EXPECT_FALSE(failure->text().isEmpty());
    }
    EXPECT_EQ(TempFolder::read(folder.file("afile")), blocker);
    EXPECT_FALSE(QFile::exists(folder.file("missing")));
    EXPECT_TRUE(QFileInfo(folder.file("a-folder")).isDir());
}

TEST(ProfileWrites, FailWithoutChangesInAReadOnlyFolder)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    TempFolder folder;
    const QString sub = folder.file("ro");
    ASSERT_TRUE(QDir(folder.path()).mkdir("ro"));
    const QByteArray before = "[S]\nk=old\n";
    const QString file = sub + "/dexil.ini";
    {
        // The block closes the file, and so flushes its bytes to disk, before the folder loses its
        // write permission.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(before);
    }
    // Without write permission no name can be added to or replaced in the folder, though the file
    // in it may still be opened for writing. The write is expected to fail all the same and to
    // leave the old text whole.
    ASSERT_TRUE(QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner));
    const bool written = writeProfileString("S", "k", "new", file);
    // The permission is given back before the checks, so that the file can be deleted with its
    // folder even if a check fails. The result was kept in a variable for that reason.
    QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(written);
    EXPECT_EQ(TempFolder::read(file), before);
    EXPECT_EQ(entries(sub), QStringList{"dexil.ini"});
}

TEST(ProfileWrites, FailWithoutChangesOnAReadOnlyFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    TempFolder folder;
    const QByteArray before = "[S]\nk=old\n";
    const QString file = folder.write("dexil.ini", before);
    // Here the folder stays writable, and putting a new file in place of the old one would need no
    // more than that. The refusal must therefore follow from the permissions of the file itself.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner));
    EXPECT_FALSE(writeProfileString("S", "k", "new", file));
    EXPECT_EQ(TempFolder::read(file), before);
    EXPECT_EQ(entries(folder.path()), QStringList{"dexil.ini"});
}

TEST(IniDocuments, TakeManyChangesAndSaveThemOnce)
{
    TempFolder folder;
    const QString file = folder.write("dexil.ini", "; mine\r\n[B]\r\ny=1\r\n");
    IniRead read = IniDocument::load(file);
    ASSERT_FALSE(read.failure);
    // A reference, so the changes below go into the loaded document and not into a copy of it.
    IniDocument& document = read.document;
    EXPECT_TRUE(document.setString("A", "one", " 1"));
    EXPECT_TRUE(document.setString("B", "two", "2"));
    EXPECT_TRUE(document.setString("A", "three", "3"));
    EXPECT_TRUE(document.setString("b", "Y", "-4"));
    // The changes stay in memory until save, while the reads that follow already see them.
    EXPECT_EQ(TempFolder::read(file), "; mine\r\n[B]\r\ny=1\r\n") << "nothing written before save";
    EXPECT_EQ(document.readInt("a", "ONE", 0), 1);
    // The key was just set to "-4", which reads as 0 because of the sign; the default 9 would mean
    // that the key was not found.
    EXPECT_EQ(document.readInt("B", "y", 9), 0);
    EXPECT_EQ(document.readString("A", "three", "", 1), "3");

    const std::optional<DexilError> failure = document.save(file);
    ASSERT_FALSE(failure) << failure->text().toStdString();
    // "Y" replaces "y" in place and brings its own spelling, although it was set last. "two"
    // follows it in [B], and the new [A] stands at the end with its keys in the order they were
    // set. All new lines end in CR LF like the first line of the file.
    EXPECT_EQ(TempFolder::read(file),
              "; mine\r\n[B]\r\nY=-4\r\ntwo=2\r\n[A]\r\none= 1\r\nthree=3\r\n");
    EXPECT_EQ(entries(folder.path()), QStringList{"dexil.ini"});
}

// The largest settings file read is 1 MB (1048576 bytes); one byte more and
// it is left alone: not read, and not replaced by a write.
TEST(IniDocuments, AreReadUpToOneMegabyteAndLeftAloneAboveIt)
{
    struct Case {
        const char* name;
        qsizetype size;
        bool read;
    };
    const Case cases[] = {{"exactly 1 MB", 1024 * 1024, true},
                          {"one byte more", 1024 * 1024 + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // These 8 bytes are the only key in the file. The rest is comment lines of 9 bytes, which
        // change the size but not what is read.
        QByteArray text = "[S]\nk=1\n";
        while (text.size() < c.size)
            text += "; filler\n";
        // The loop overshoots, to 1048580 bytes for the first case. Cutting to one byte less than
        // the size and adding a line end gives exactly 1048576, and the shortened last line is
        // still a comment.
        text.truncate(c.size - 1);
        text += '\n';
        const QString file = folder.write("dexil.ini", text);

        const IniRead read = IniDocument::load(file);
        EXPECT_EQ(!read.failure, c.read);
        EXPECT_EQ(readProfileInt("S", "k", 7, file), c.read ? 1 : 7);
        // Writing has to read the file first, so the same limit stops it. Going on with an empty
        // document instead would replace the user's large file with a single key.
        EXPECT_EQ(writeProfileString("S", "k", "2", file), c.read);
        if (c.read) {
            EXPECT_FALSE(read.failure);
            // The key's line is as long as before, and all that follows its 8 bytes must be the
            // old filler, unchanged.
            EXPECT_EQ(TempFolder::read(file), "[S]\nk=2\n" + text.mid(8));
        } else {
            ASSERT_TRUE(read.failure);
            EXPECT_EQ(read.failure->text(),
                      QStringLiteral("Cannot read %1: it is larger than 1 MB, "
                                     "too large for a settings file")
                          .arg(file));
            EXPECT_EQ(TempFolder::read(file), text);
        }
    }
}

TEST(IniDocuments, AreNotLoadedFromAFileThatExistsButCannotBeRead)
{
    TempFolder folder;
    QDir(folder.path()).mkdir("a-folder");
    const IniRead folderRead = IniDocument::load(folder.file("a-folder"));
    ASSERT_TRUE(folderRead.failure);
    EXPECT_FALSE(folderRead.failure->text().isEmpty());
    // An absent file is no failure but an empty document, which lets a first write create the
    // file. A folder under that name does fail, so the caller can tell "nothing there yet" from
    // "there, but not readable".
    const IniRead absent = IniDocument::load(folder.file("absent.ini"));
    ASSERT_FALSE(absent.failure);
    EXPECT_TRUE(absent.document.toBytes().isEmpty());
}

} // namespace
} // namespace dexil
