/*
 * Prints small glossaries through a RecordPrinter and compares the result, line by line or byte by
 * byte, with hand-written expected text. Most tests write rows into a database in a temporary
 * folder, open its TPNote set, then run a job in the order openPrintFile (for a file),
 * printHeader, printRecord per record, endJob. Output lands in dexil.prt or in the fake printer,
 * depending on the shared settings object that a test changes before the job. Three table-driven
 * groups cover whole reports, agreement between the two ways of printing, and word wrapping; the
 * single tests after them cover headers, page breaks, fonts and failed jobs.
 */
#include "fake_clock.h"
#include "fake_printer.h"
#include "glossary_fixture.h"
#include "print/print_job.h"
#include "print/record_printer.h"
#include "qt_printers.h"
#include "records/record_store.h"
#include "settings/settings.h"
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <stdexcept>

namespace dexil {
namespace {

using test::FakePrinter;
using test::RawRecord;

QString sp(int count)
{
    return QString(count, u' ');
}

// Only text for the header: the records come from a different database, the fixture's terms.mdb in
// the temporary folder.
const QString DatabasePath = QStringLiteral("/home/ann/glossaries/terms.mdb");

// The page header as the report shows it at 09:05:07 on December 22, 2026.
QStringList header(int page = 1, int width = 70)
{
    const QString pageText = QStringLiteral("Page %1").arg(page);
    // 84 is the width in small print; any other value gets the 70-column layout.
    if (width == 84) {
        // The 14 extra columns all go into the gap before the right-hand part. The time line is 19
        // + 50 + 15 = 84 characters here and 19 + 36 + 15 = 70 below.
        return {" ",
                " ",
                " ",
                "      Dexil v1.1" + sp(61) + pageText,
                "      Time 09:05:07" + sp(50) + "Date 12-22-2026",
                "      " + DatabasePath,
                "",
                "",
                ""};
    }
    // With a one-digit page number the title line is 16 + 47 + 6 = 69 characters, one short of the
    // width, while the time line fills all 70.
    return {" ",
            " ",
            " ",
            "      Dexil v1.1" + sp(47) + pageText,
            "      Time 09:05:07" + sp(36) + "Date 12-22-2026",
            "      " + DatabasePath,
            "",
            "",
            ""};
}

// Builds the bytes a print file must hold: UTF-8, with CR LF after every line, the last one
// included. An empty list gives an empty file.
QByteArray fileOf(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// Twelve words of five letters, 71 characters with their blanks. The first ten take 10 * 5 + 9 =
// 59, so left(59) is what fits in a first piece of 60.
const QString TwelveWords =
    QStringLiteral("aaaaa bbbbb ccccc ddddd eeeee fffff ggggg hhhhh iiiii jjjjj kkkkk lllll");
// Nine words: 54 characters, so the next word straddles the 60th.
const QString NineWords = QStringLiteral("aaaaa bbbbb ccccc ddddd eeeee fffff ggggg hhhhh iiiii ");
// Has no blank or punctuation to break at, so a line can only end inside it by a cut at the limit.
const QString Letters80 = QString(QStringLiteral("abcdefghij")).repeated(8);
// One character, but two UTF-16 units and four UTF-8 bytes, so code that counts units instead of
// characters gives a different layout.
const QString Emoji = QString::fromUtf8("\xF0\x9F\x98\x80");

// The text with each ASCII letter replaced by its mathematical bold twin: a
// letter outside the basic plane, two UTF-16 units but one character. Laid
// out, it must take the places its ASCII twin takes.
QString wide(const QString& ascii)
{
    QString text;
    for (const QChar c : ascii) {
        const char16_t u = c.unicode();
        const bool lower = u >= u'a' && u <= u'z';
        const bool upper = u >= u'A' && u <= u'Z';
        // Blanks, digits and punctuation stay as they are, so the wide text offers the same places
        // to break as the ASCII one.
        if (!lower && !upper) {
            text += c;
            continue;
        }
        // The bold alphabets run without gaps from U+1D41A for a and U+1D400 for A. For c the sum
        // is 0x1D41A + 2 = 0x1D41C, appended as the pair D835 DC1C.
        const char32_t letter = lower ? 0x1D41A + (u - u'a') : 0x1D400 + (u - u'A');
        text += QChar(QChar::highSurrogate(letter));
        text += QChar(QChar::lowSurrogate(letter));
    }
    return text;
}

// Gives each test its own folder, settings, fixed clock, fake paper and printer. The order of the
// members matters: db is built from folder, and printer is built from settings, clock and paper,
// so those must be declared before it.
class RecordPrinterTest : public ::testing::Test {
protected:
    RecordPrinterTest()
    {
        // Jobs go to the file unless a test sets this to 0. Changing it after the printer is built
        // works because each job reads the settings afresh.
        settings.PrintToFile = 1;
        settings.PrintFilename = QStringLiteral("dexil.prt");
        // The print file name is relative, so the current folder decides where it lands. This
        // setting belongs to the whole process, hence the way back in the destructor.
        QDir::setCurrent(folder.path());
    }
    // The body runs before the members are destroyed, so the process has left the temporary folder
    // by the time that object goes.
    ~RecordPrinterTest() override { QDir::setCurrent(previousFolder); }

    // Prints every record in natural order, as Print All does, and returns
    // the print file.
    QByteArray printAll(const std::vector<RawRecord>& rows)
    {
        // Must come before the open: it writes the rows to the path in db, the file that is then
        // opened and walked.
        test::makeGlossary(db, rows);
        Database database = Database::open(db);
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        // A job for paper has no file to open, so this step is left out when PrintToFile is 0.
        if (settings.PrintToFile == 1) {
            EXPECT_TRUE(printer.openPrintFile());
        }
        printer.printHeader();
        // A set opens on its first record (an empty one at its end).
        for (; !noteSet.atEnd(); noteSet.moveNext())
            printer.printRecord(noteSet);
        // The file has to be read after this call, since a job replaces the old print file only
        // when it ends.
        EXPECT_TRUE(printer.endJob());
        return test::TempFolder::read(folder.file("dexil.prt"));
    }

    // Initialised before the constructor body changes the folder, so it holds the folder to go
    // back to.
    QString previousFolder = QDir::currentPath();
    test::TempFolder folder;
    QString db = folder.file("terms.mdb");
    Settings settings;
    // The moment that header() spells out as 09:05:07 and 12-22-2026; changing one means changing
    // the other.
    test::FakeClock clock{QDateTime(QDate(2026, 12, 22), QTime(9, 5, 7))};
    FakePrinter paper;
    // Title and database path reach the printer as callbacks, so a test can build another printer
    // with its own title.
    RecordPrinter printer{settings, clock, &paper, [] { return QStringLiteral("Dexil v1.1"); },
                          [] { return DatabasePath; }};
};

// The fields are given by position: term, definition, other notes, the two categories, then the
// flag that prints DON'T PUBLISH. The notes are left null rather than empty, so no label for them
// is printed.
RawRecord withNote(const QString& term, const QString& note)
{
    return {term, note, {}, "Cat", "Sub", 0, 0, "2026-01-05", "2099-01-05"};
}

// The record lines before the definition's text, for withNote.
QStringList noteBlock(const QString& term)
{
    // The term is padded to 50 characters and each category to 15, as in 3 + 12 for Cat. size()
    // counts UTF-16 units, so the padding is right for terms of at most 50 characters from the
    // basic plane.
    return {"", "      Term: " + term + sp(50 - int(term.size())),
            "      Cat" + sp(12) + " Sub" + sp(12), "          Definition:"};
}

// One glossary and the report it must give. The lines leave out the header, which the test adds in
// the width that printSmall calls for.
struct GoldenCase {
    const char* name;
    std::vector<RawRecord> rows;
    QStringList lines; // after the header
    int printSmall = 0;
};

// In these rows {} is a null field and "" an empty text, and the difference shows: a null
// definition or note prints nothing, an empty one still prints its label. Values too long for
// their column are cut, terms at 50 characters and categories at 15, counted in characters and not
// in UTF-16 units.
std::vector<GoldenCase> goldenCases()
{
    // The first piece keeps its limit of 60 even in small print, so it still ends after ten words.
    // Later lines there hold 84 - 6 = 78 characters: thirteen words take 77, and a fourteenth
    // would make 83.
    const QString twelve = "            " + TwelveWords.left(59);
    return {
        {"EveryField",
         {{"Apple", "A round fruit.", "Keeps the doctor away.", "Fruit", "Tree", 0, 1, "2026-01-05",
           "2099-01-05"}},
         {"", "      Term: Apple" + sp(45), "      Fruit" + sp(10) + " Tree" + sp(11),
          "          Definition:", "            A round fruit.",
          "          Other notes:", "            Keeps the doctor away."}},
        {"DontPublish",
         {{"Bezel", "A sloped edge.", {}, "Tools", "Watch", 1, 0, {}, {}}},
         {"", "      Term: Bezel" + sp(45), "      Tools" + sp(10) + " Watch" + sp(10),
          "      DON'T PUBLISH", "          Definition:", "            A sloped edge."}},
        {"NoDefinitionAndNoNotes",
         {{"Gone", {}, {}, "Misc", "", 0, 0, {}, {}}, {"Hidden", {}, {}, "Misc", "", 1, 0, {}, {}}},
         {"", "      Term: Gone" + sp(46), "      Misc" + sp(11) + " " + sp(15), "",
          "      Term: Hidden" + sp(44), "      Misc" + sp(11) + " " + sp(15),
          "      DON'T PUBLISH"}},
        {"EmptyTextsPrintTheirLabelsOnly",
         {{"Blank", "", "", "Misc", "Sub", 0, 0, {}, {}}},
         {"", "      Term: Blank" + sp(45), "      Misc" + sp(11) + " Sub" + sp(12),
          "          Definition:", "          Other notes:"}},
        {"TwelveFiveLetterWords",
         {withNote("Words", TwelveWords)},
         noteBlock("Words") + QStringList{"            aaaaa bbbbb ccccc ddddd eeeee fffff "
                                          "ggggg hhhhh iiiii jjjjj",
                                          "            kkkkk lllll"}},
        {"CrLfBreak",
         {withNote("Lines", "First line.\r\nSecond line.")},
         noteBlock("Lines") + QStringList{"            First line.", "            Second line."}},
        {"LfOnlyBlankLine",
         {withNote("Blank line", "One.\n\nTwo.")},
         noteBlock("Blank line") +
             QStringList{"            One.", "            ", "            Two."}},
        {"HyphenAtTheBreakIsDropped",
         {withNote("Hyphen", NineWords + "well-known fact")},
         noteBlock("Hyphen") +
             QStringList{"            " + NineWords + "well", "            known fact"}},
        {"AccentedWordStaysWhole",
         {withNote("Accents", NineWords + "naïveté déjà vu")},
         noteBlock("Accents") +
             QStringList{"            " + NineWords.left(53), "            naïveté déjà vu"}},
        {"WordLongerThanTheLineIsCutAtTheWidth",
         {withNote("Long", "Short " + Letters80)},
         noteBlock("Long") + QStringList{"            Short", "            " + Letters80.left(64),
                                         "            " + Letters80.mid(64)}},
        {"DoubleQuoteInTermIsKept",
         {{"say \"hi\"", {}, {}, "Greeting", "", 0, 0, {}, {}}},
         {"", "      Term: say \"hi\"" + sp(42), "      Greeting" + sp(7) + " " + sp(15)}},
        {"ValuesLongerThanTheirMaskAreCut",
         {{QString(60, u'x'),
           {},
           {},
           "Horticulture and gardening",
           "Ornamental shrubs",
           0,
           0,
           {},
           {}}},
         {"", "      Term: " + QString(50, u'x'), "      Horticulture an Ornamental shru"}},
        {"EmptyTermAndCategoriesPrintAsBlanks",
         {{{}, "Text.", {}, {}, {}, {}, {}, {}, {}}},
         {"", "      Term: " + sp(50), "      " + sp(15) + " " + sp(15),
          "          Definition:", "            Text."}},
        {"MasksCountCharacters",
         {{Emoji.repeated(50),
           {},
           {},
           wide("Horticulture and gardening"),
           Emoji.repeated(3),
           0,
           0,
           {},
           {}},
          {QString(49, u'a') + Emoji,
           {},
           {},
           Emoji + " fruit",
           wide("Ornamental shrubs"),
           0,
           0,
           {},
           {}},
          {Emoji.repeated(51), {}, {}, {}, {}, 0, 0, {}, {}}},
         {"", "      Term: " + Emoji.repeated(50),
          "      " + wide("Horticulture an") + " " + Emoji.repeated(3) + sp(12), "",
          "      Term: " + QString(49, u'a') + Emoji,
          "      " + Emoji + " fruit" + sp(8) + " " + wide("Ornamental shru"), "",
          "      Term: " + Emoji.repeated(50), "      " + sp(15) + " " + sp(15)}},
        {"WideLettersWrapAsTheirAsciiTwins",
         {withNote("Wide", wide(TwelveWords))},
         noteBlock("Wide") + QStringList{"            " + wide(TwelveWords.left(59)),
                                         "            " + wide("kkkkk lllll")}},
        {"WideWordLongerThanTheLineIsCutAtTheWidth",
         {withNote("Long", wide("Short " + Letters80))},
         noteBlock("Long") + QStringList{"            " + wide("Short"),
                                         "            " + wide(Letters80.left(64)),
                                         "            " + wide(Letters80.mid(64))}},
        {"SmallPrint",
         {withNote("Small", TwelveWords + " " + TwelveWords + " mmmmm")},
         noteBlock("Small") +
             QStringList{twelve,
                         "            kkkkk lllll aaaaa bbbbb ccccc ddddd eeeee fffff ggggg "
                         "hhhhh iiiii jjjjj kkkkk",
                         "            lllll mmmmm"},
         1},
    };
}

// Failures name the case rather than dump its bytes.
void PrintTo(const GoldenCase& golden, std::ostream* os)
{
    *os << golden.name;
}

// Joins the fixture with the case table; every case runs in a fresh fixture, so no print file or
// setting carries over.
class GoldenPrintFile : public RecordPrinterTest,
                        public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(GoldenPrintFile, MatchesTheReportLineForLine)
{
    // Set before printAll, because the job takes its width from this setting when it starts.
    settings.PrintSmall = std::int16_t(GetParam().printSmall);
    const int width = GetParam().printSmall == 1 ? 84 : 70;
    const QByteArray file = printAll(GetParam().rows);
    EXPECT_EQ(file, fileOf(header(1, width) + GetParam().lines));
    EXPECT_EQ(printer.lineWidth(), width);
    // Padding and cut values must come out as blanks and text, without a NUL byte left in the
    // file.
    EXPECT_FALSE(file.contains('\0'));
    EXPECT_TRUE(printer.failure().isEmpty());
    // A job for the file must not send anything to the printer as well.
    EXPECT_TRUE(paper.lines().empty());
}

// The case name becomes part of the test name, so it has to be unique in its table and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(RecordPrinter, GoldenPrintFile, ::testing::ValuesIn(goldenCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Print All into the print file lays out a record of plain ASCII byte by
// byte; every other record, and every record on paper, goes by QString.
// Both ways must give the same file, for each text in each field.
struct BothWaysCase {
    const char* name;
    // A variant and not a string, so that a number and a null field can be stored as well as text.
    QVariant text;
};

// Texts chosen around the points where the two ways could part: bytes outside ASCII, control
// characters, line ends in several mixtures, and words of 60, 64 and 65 letters that sit on or
// just over the limits of 60 and 64. Two tests use the table, so a new case extends both.
std::vector<BothWaysCase> bothWaysCases()
{
    // The 95 characters from the blank, 0x20, to the tilde, 0x7E; the loop stops before 0x7F,
    // which is a control character.
    QString printable;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        printable += QChar(c);
    // Puts a NUL in the middle of the text. Besides comparing both files, the test checks that no
    // NUL byte reaches the output.
    QString withNul = QStringLiteral("before");
    withNul += QChar(0);
    withNul += QStringLiteral("after");
    return {
        {"Words", TwelveWords},
        {"ManyLinesOverPageBreaks", (TwelveWords + " ").repeated(30)},
        {"EveryPrintableAsciiCharacter", printable + " " + printable},
        {"Accents", NineWords + "naïveté déjà vu"},
        {"WideLetters", wide(TwelveWords)},
        {"Emoji", NineWords + Emoji + "end"},
        {"WordsLongerThanTheLine", "Short " + Letters80 + " " + Letters80 + Letters80},
        {"WordEndingAtTheFirstPiece", QString(60, u'a') + " b"},
        {"WordOfTheWidth", QString(64, u'a') + " " + QString(64, u'b')},
        {"WordOneOverTheWidth", QString(65, u'a') + " " + QString(65, u'b')},
        {"PunctuationInsideWords",
         NineWords + "e.g.,it's " + QStringLiteral("ab.cd,ef'gh ").repeated(20)},
        {"Tabs", QStringLiteral("one\ttwo\tthree\t").repeated(8)},
        {"LineBreaks", "First.\r\nSecond.\n\nThird.\r\r\nFourth.\rFifth.\n" + TwelveWords},
        {"OnlyLineBreaks", "\n\r\n\n"},
        {"BreakAfterTheFirstPiece", NineWords + "abcde\r\nnext line"},
        {"CarriageReturnsAtTheEnd", "Ends here.\r\r"},
        {"Blanks", "   leading and   inner   blanks" + sp(70) + "end   "},
        {"ControlCharacters", QStringLiteral("bell\x07 and delete\x7F and escape\x1B.")},
        {"NulEndsTheText", withNul},
        {"StoredAsANumber", qint64(12345)},
        {"Empty", QString("")},
        {"EmptyField", QVariant()},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the case type.
void PrintTo(const BothWaysCase& both, std::ostream* os)
{
    *os << both.name;
}

// Prints the glossary at db in two ways with the same printer and settings. The test must write
// the records first; neither helper does so. Each has its own file name, so the two results don't
// overwrite each other.
class BothWaysTest : public RecordPrinterTest {
protected:
    // Print All, read in one walk over the set.
    QByteArray printWalked()
    {
        Database database = Database::open(db);
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        // The job gets the file's full path, so neither PrintFilename nor the current folder
        // decides where this output goes.
        PrintJob job(printer, noteSet, folder.file("walked.prt"));
        EXPECT_TRUE(job.printAll().done());
        return test::TempFolder::read(folder.file("walked.prt"));
    }

    // The same records, the current record of the set one after another.
    QByteArray printEach()
    {
        Database database = Database::open(db);
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        // The counterpart to the walk: the caller opens the file, prints the header, moves the set
        // on and ends the job.
        EXPECT_TRUE(printer.openPrintFile(folder.file("each.prt")));
        printer.printHeader();
        for (; !noteSet.atEnd(); noteSet.moveNext())
            printer.printRecord(noteSet);
        EXPECT_TRUE(printer.endJob());
        return test::TempFolder::read(folder.file("each.prt"));
    }
};

// Kept apart from BothWaysTest so that a plain TEST_F, which has no parameter, can use the same
// two helpers.
class BothWays : public BothWaysTest, public ::testing::WithParamInterface<BothWaysCase> {};

TEST_P(BothWays, PrintAllGivesTheFileOfTheRecordsOneByOne)
{
    const QVariant text = GetParam().text;
    std::vector<RawRecord> rows;
    // Enough records that pages break inside them, ASCII ones around the text.
    for (int i = 0; i < 8; ++i) {
        // Puts the text into all five text fields at once; the DON'T PUBLISH flag is on for every
        // odd i, which shifts the lines of every other record by one.
        rows.push_back({text, text, text, text, text, i % 2, 0, {}, {}});
        // Plain ASCII next to the case's text, so that one file has to switch between the two
        // kinds of layout.
        rows.push_back({"Plain", "A plain definition.", {}, "Cat", "Sub", 0, 0, {}, {}});
        rows.push_back({"Note only", text, {}, text, "Sub", 1, 0, {}, {}});
        // Null in the places where the row two above has text, so labels and blank columns are
        // compared too.
        rows.push_back({text, {}, text, {}, text, 0, 0, {}, {}});
    }
    test::makeGlossary(db, rows);
    for (const int small : {0, 1}) {
        for (const int pageBreak : {0, 1}) {
            // Both settings change the layout, so all four combinations are compared. The records
            // stay the same and only the jobs are run again.
            settings.PrintSmall = std::int16_t(small);
            settings.PageBreak = std::int16_t(pageBreak);
            const QByteArray walked = printWalked();
            EXPECT_EQ(walked, printEach()) << "small " << small << ", page break " << pageBreak;
            // Eight rounds of four records give 32 term lines. This keeps two equal but empty or
            // shortened files from passing.
            EXPECT_GT(walked.count("      Term: "), 31);
            EXPECT_FALSE(walked.contains('\0'));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RecordPrinter, BothWays, ::testing::ValuesIn(bothWaysCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(BothWaysTest, ThousandsOfRecordsOfEveryTextPrintAlike)
{
    // More records than the walk hands over at once, each text in turn.
    const std::vector<BothWaysCase> cases = bothWaysCases();
    std::vector<RawRecord> rows;
    for (int i = 0; i < 2500; ++i) {
        // Going round the table by remainder gives neighbouring records different texts, and every
        // case turns up more than a hundred times.
        const QVariant& text = cases[size_t(i) % cases.size()].text;
        rows.push_back(
            {QStringLiteral("Term %1").arg(i), text, text, "Cat", text, i % 3 == 0, 0, {}, {}});
    }
    test::makeGlossary(db, rows);
    settings.PageBreak = 1;
    const QByteArray walked = printWalked();
    EXPECT_EQ(walked, printEach());
    // The terms are Term 0 to Term 2499 and no other text holds this sequence, so the count shows
    // that no record was lost or printed twice.
    EXPECT_EQ(walked.count("      Term: Term "), 2500);
}

TEST_F(RecordPrinterTest, HeaderLinesHaveTheirExactWidths)
{
    for (const int small : {0, 1}) {
        settings.PrintSmall = std::int16_t(small);
        // An empty glossary leaves the header as the whole report.
        const QStringList lines = QString::fromUtf8(printAll({})).split("\r\n");
        ASSERT_EQ(lines.size(), 10); // nine lines and the empty rest after the last CR LF
        const int width = small == 1 ? 84 : 70;
        // The line ends at column 69 or 83 because the page number has a single digit; the time
        // line below it fills the whole width.
        EXPECT_EQ(lines[3].size(), width - 1);
        EXPECT_TRUE(lines[3].endsWith(" Page 1"));
        EXPECT_EQ(lines[4].size(), width);
    }
}

TEST_F(RecordPrinterTest, TheTitleLineCountsTheTitlesCharacters)
{
    settings.PrintToFile = 0;
    // Counted in UTF-16 units the title would be 15 long and the gap one blank shorter. In
    // characters the line is 6 + 14 + 43 + 6 = 69, like the one for the usual title.
    const QString title = QString::fromUtf8("Glossar \xF0\x9F\x93\x9A v1.1"); // 14 characters
    // The title callback refers to the local string above, which therefore has to outlive this
    // printer.
    RecordPrinter titled{settings, clock, &paper, [&title] { return title; },
                         [] { return DatabasePath; }};
    titled.printHeader();
    ASSERT_TRUE(titled.endJob());
    ASSERT_EQ(paper.lines().size(), 9u);
    EXPECT_EQ(paper.lines()[3].text, "      " + title + sp(43) + "Page 1");
}

TEST_F(RecordPrinterTest, The57thLineStartsPageTwoAfterItsHeader)
{
    // Has to be on: without it the header is printed just once, however long the report is.
    settings.PageBreak = 1;
    std::vector<RawRecord> rows;
    for (int i = 1; i <= 8; ++i) {
        const QString n = QString::number(i);
        rows.push_back(
            {"Term " + n, "Definition " + n + ".", "Notes " + n + ".", "Cat", "Sub", 0, 0, {}, {}});
    }
    // The seven lines of record i, both labels included. The terms differ from record to record,
    // so a lost or repeated block would show.
    const auto block = [](int i) {
        const QString n = QString::number(i);
        return QStringList{"",
                           "      Term: Term " + n + sp(44),
                           "      Cat" + sp(12) + " Sub" + sp(12),
                           "          Definition:",
                           "            Definition " + n + ".",
                           "          Other notes:",
                           "            Notes " + n + "."};
    };
    // Nine header lines and six blocks of seven: the seventh block's notes
    // label is the 57th line.
    QStringList expected = header(1);
    for (int i = 1; i <= 6; ++i)
        expected += block(i);
    // Page one holds 9 + 6 * 7 = 51 lines and the first five of block seven, 56 in all. In the
    // file nothing but the second header marks the new page.
    expected += block(7).mid(0, 5);
    expected += header(2);
    // The label that set off the break must follow the header, not get lost or stay on page one.
    expected += block(7).mid(5);
    expected += block(8);

    EXPECT_EQ(printAll(rows), fileOf(expected));
}

TEST_F(RecordPrinterTest, OnPaperThePageBreakKeepsTheLabelBoldAndTheHeaderPlain)
{
    settings.PrintToFile = 0;
    settings.PageBreak = 1;
    std::vector<RawRecord> rows;
    for (int i = 1; i <= 8; ++i)
        rows.push_back({"Term", "Definition.", "Notes.", "Cat", "Sub", 0, 0, {}, {}});
    printAll(rows);

    // The break is recorded once, after 56 lines, so the line at index 56 is the first of page
    // two.
    ASSERT_EQ(paper.pageBreaks(), std::vector<std::size_t>{56});
    const auto& lines = paper.lines();
    ASSERT_EQ(lines.size(), 2 * 9u + 8 * 7);
    // Indexes 56 to 64 are the nine lines of the second header. The break comes while a bold label
    // is being printed, and that bold must not spread to the header.
    for (std::size_t i = 56; i < 65; ++i) {
        EXPECT_FALSE(lines[i].bold) << i;
        EXPECT_EQ(lines[i].page, 2);
    }
    // The title is the fourth header line: 56 + 3 = 59. The label held back by the break follows
    // the header at 56 + 9 = 65.
    EXPECT_EQ(lines[59].text, "      Dexil v1.1" + sp(47) + "Page 2");
    EXPECT_EQ(lines[65].text, "          Other notes:");
    EXPECT_TRUE(lines[65].bold);
    EXPECT_FALSE(lines[66].bold);
    EXPECT_EQ(paper.endedJobs(), 1);
}

TEST_F(RecordPrinterTest, WithoutPageBreaksTheHeaderComesOnce)
{
    settings.PrintToFile = 0;
    std::vector<RawRecord> rows(
        20, RawRecord{"Term", "Definition.", "Notes.", "Cat", "Sub", 0, 0, {}, {}});
    printAll(rows);
    EXPECT_TRUE(paper.pageBreaks().empty());
    EXPECT_EQ(paper.lines().size(), 9u + 20 * 7);
    // With no page break the count runs on through the whole job: 9 + 140 = 149 lines.
    EXPECT_EQ(printer.lineCount(), 9 + 20 * 7);
}

TEST_F(RecordPrinterTest, OnPaperLinesAreCourierAndOnlyTheLabelsBold)
{
    settings.PrintToFile = 0;
    const std::vector<RawRecord> rows{
        {"Apple", "A round fruit.", "Keeps the doctor away.", "Fruit", "Tree", 1, 0, {}, {}}};
    for (const int small : {0, 1}) {
        settings.PrintSmall = std::int16_t(small);
        // Assigns to the same object, so the pointer the printer was given stays valid while the
        // lines of the pass before are dropped.
        paper = FakePrinter();
        printAll(rows);
        const auto& lines = paper.lines();
        // Eight lines for the record, not seven, because its flag adds the DON'T PUBLISH line.
        ASSERT_EQ(lines.size(), 9u + 8);
        for (const FakePrinter::Line& line : lines) {
            EXPECT_EQ(line.fontName, "Courier");
            EXPECT_EQ(line.fontSize, small == 1 ? 8 : 12);
            EXPECT_EQ(line.page, 1);
            // Recognises the two labels by their endings, as they are the only lines that may be
            // bold.
            const bool label = line.text.endsWith("Definition:") || line.text.endsWith("notes:");
            EXPECT_EQ(line.bold, label) << line.text.toStdString();
        }
        EXPECT_EQ(lines[4].text.size(), small == 1 ? 84 : 70);
        EXPECT_EQ(lines[10].text, "      Term: Apple" + sp(45));
        EXPECT_EQ(lines[12].text, "      DON'T PUBLISH");
        EXPECT_EQ(paper.endedJobs(), 1);
        EXPECT_TRUE(paper.pageBreaks().empty());
    }
    EXPECT_FALSE(QFile::exists(folder.file("dexil.prt")));
}

TEST_F(RecordPrinterTest, ADoubleQuoteReachesPaperAndFileAlike)
{
    const std::vector<RawRecord> rows{{"say \"hi\"", "He said \"hi\".", {}, "", "", 0, 0, {}, {}}};
    const QByteArray file = printAll(rows);
    EXPECT_TRUE(file.contains("      Term: say \"hi\""));
    EXPECT_TRUE(file.contains("            He said \"hi\".\r\n"));
    EXPECT_FALSE(file.contains('\0'));

    // Takes effect with the next printHeader, since the file job has ended. The database written
    // by printAll is used again, and the set opens on its only record.
    settings.PrintToFile = 0;
    Database database = Database::open(db);
    RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
    printer.printHeader();
    printer.printRecord(noteSet);
    ASSERT_TRUE(printer.endJob());
    EXPECT_EQ(paper.lines()[10].text, "      Term: say \"hi\"" + sp(42));
}

// A text and the lines it must be broken into, given without the indent that the test adds.
struct WrapCase {
    const char* name;
    QString text;
    std::vector<QString> pieces;
};

// The test calls for a width of 64, but the first piece is limited to 60. In
// LaterLinesTakeTheWrapWidth the second line stops at 12 + 47 = 59 because one more word would
// make 65. Blanks and line ends at a break belong to neither piece, and a combining accent or
// surrogate pair stays with its character.
std::vector<WrapCase> wrapCases()
{
    // Exactly 60 characters, with the last word being jjjjjx. The CR LF after it falls right at
    // the limit and must not give an extra empty line.
    const QString sixty = TwelveWords.left(59) + "x";
    return {
        {"EmptyTextPrintsNothing", "", {}},
        {"ShortTextIsOneLine", "abc def", {"abc def"}},
        {"TwelveWords", TwelveWords, {TwelveWords.left(59), "kkkkk lllll"}},
        {"LineFeedAsFirstCharacter", "\nStarts after a break.", {"", "Starts after a break."}},
        {"LineFeedAtTheEnd", "Ends with a break\n", {"Ends with a break"}},
        {"CrLfAtTheEnd", "Ends with CR LF\r\n", {"Ends with CR LF"}},
        {"CarriageReturnNeverEndsALine", "Ends with CR\r", {"Ends with CR"}},
        {"CrLfAsTheBreakCharacter", sixty + "\r\nnext", {sixty, "next"}},
        // Found by fuzzing: only the last of several CRs was left out.
        {"CarriageReturnsBeforeALineFeed", "two CRs\r\r\nnext", {"two CRs", "next"}},
        {"CarriageReturnsBeforeTheBreak",
         TwelveWords.left(56) + "\r\r\r\r more",
         {TwelveWords.left(56), "more"}},
        {"LaterLinesTakeTheWrapWidth",
         TwelveWords + " " + TwelveWords,
         {TwelveWords.left(59), "kkkkk lllll " + TwelveWords.left(47), TwelveWords.mid(48)}},
        {"SecondLineHoldsTheWrapWidth",
         "First\n" + QString("abcdefg ").repeated(7) + "abcdefgh tail",
         {"First", QString("abcdefg ").repeated(7) + "abcdefgh", "tail"}},
        {"ShortTextKeepsItsLengthAsTheLimit", "one\ntwo three", {"one", "two three"}},
        {"CombiningAccentAtTheBreak",
         NineWords + "bbcafe\u0301 ok",
         {NineWords.left(53), "bbcafe\u0301 ok"}},
        {"LongWordAlone", Letters80.left(70), {Letters80.left(60), Letters80.mid(60, 10)}},
        {"BlankThenLongWord",
         " " + Letters80.left(70),
         {" " + Letters80.left(59), Letters80.mid(59, 11)}},
        {"SurrogatePairIsNeverSplit",
         QString(59, u'a') + QString::fromUtf8("\U0001D400\U0001D401 end"),
         {QString(59, u'a') + QString::fromUtf8("\U0001D400"),
          QString::fromUtf8("\U0001D401 end")}},
        {"WideLettersTakeTheWrapWidthInCharacters",
         wide(TwelveWords + " " + TwelveWords),
         {wide(TwelveWords.left(59)), wide("kkkkk lllll " + TwelveWords.left(47)),
          wide(TwelveWords.mid(48))}},
        {"WideLongWordAlone",
         wide(Letters80.left(70)),
         {wide(Letters80.left(60)), wide(Letters80.mid(60, 10))}},
        {"EmojiAtTheBreakStayWhole",
         NineWords + Emoji.repeated(8) + " end",
         {NineWords.left(53), Emoji.repeated(8) + " end"}},
    };
}

void PrintTo(const WrapCase& wrap, std::ostream* os)
{
    *os << wrap.name;
}

class WrappedText : public RecordPrinterTest, public ::testing::WithParamInterface<WrapCase> {
protected:
    // Sends the pieces to the fake printer, where they can be compared one by one.
    WrappedText() { settings.PrintToFile = 0; }
};

TEST_P(WrappedText, BreaksIntoTheExpectedPieces)
{
    // Called without a header, so the pieces are the only lines on paper. The indent of 6 and the
    // six blanks that are added to any indent make the 12 expected below.
    printer.printWrapped(GetParam().text, 6, 64);
    std::vector<QString> expected;
    for (const QString& piece : GetParam().pieces)
        expected.push_back(sp(12) + piece);
    EXPECT_EQ(paper.texts(), expected);
    // Once the last piece is out nothing may stay behind in the buffer.
    EXPECT_EQ(printer.wrapBuffer(), QString());

    // Every character but the breaks and line ends is printed.
    QString printed;
    for (const QString& piece : GetParam().pieces)
        printed += piece;
    // Line ends and blanks can vanish at a break, so they are left out of the comparison; every
    // other character has to turn up in the same order.
    QString kept = GetParam().text;
    kept.remove(u'\r').remove(u'\n').remove(u' ').remove(u'-');
    EXPECT_EQ(printed.remove(u' '), kept);
}

INSTANTIATE_TEST_SUITE_P(RecordPrinter, WrappedText, ::testing::ValuesIn(wrapCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(RecordPrinterTest, TheIndentComesBeforeTheSixBlanks)
{
    settings.PrintToFile = 0;
    printer.printWrapped("Text.", 0, 64);
    // An indent of 10 gives 16 blanks and one of 0 still gives six. The width of 64 has no effect
    // on so short a text.
    printer.printWrapped("Text.", 10, 64);
    EXPECT_EQ(paper.texts(), (std::vector<QString>{sp(6) + "Text.", sp(16) + "Text."}));
}

TEST_F(RecordPrinterTest, AnEmptyFileNameStopsTheJobAfterTheMessage)
{
    settings.PrintFilename = QString();
    test::makeGlossary(db, std::vector<QString>{"apple"});
    Database database = Database::open(db);
    RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));

    EXPECT_FALSE(printer.openPrintFile());
    // After the failed open these calls must be harmless: they print nothing, and endJob reports
    // the failure.
    printer.printHeader();
    printer.printRecord(noteSet);
    EXPECT_FALSE(printer.endJob());

    EXPECT_EQ(printer.failure(), "You need to specify a filename on the Preferences screen.");
    // Only the database is there, so no print file was created under some other name.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"terms.mdb"});
    EXPECT_TRUE(paper.lines().empty());
}

TEST_F(RecordPrinterTest, AJobToTheFileWithoutOpenPrintFileOpensItOrStopsOnce)
{
    // No openPrintFile came first, so the printer opens the file itself under the name in the
    // settings.
    printer.printHeader();
    EXPECT_TRUE(printer.endJob());
    EXPECT_EQ(test::TempFolder::read(folder.file("dexil.prt")), fileOf(header()));

    settings.PrintFilename = QString();
    printer.printHeader();
    // The second call meets a job that has already stopped. The message compared below must still
    // be there just once.
    printer.printHeader();
    EXPECT_FALSE(printer.endJob());
    EXPECT_EQ(printer.failure(), "You need to specify a filename on the Preferences screen.");
    EXPECT_TRUE(paper.lines().empty());
}

TEST_F(RecordPrinterTest, AMissingFolderStopsTheJobAndLeavesTheOldPrintFile)
{
    // Lies in the current folder, not in the one named next, and must survive the failed job
    // unchanged.
    folder.write("dexil.prt", "old report\r\n");
    settings.PrintFilename = QStringLiteral("missing/dexil.prt");

    EXPECT_FALSE(printer.openPrintFile());
    printer.printHeader();
    EXPECT_FALSE(printer.endJob());

    const QString message = printer.failure();
    EXPECT_TRUE(message.contains("missing/dexil.prt")) << message.toStdString();
    EXPECT_TRUE(message.contains("does not exist")) << message.toStdString();
    // The printer reports the folder as absent and doesn't create it.
    EXPECT_FALSE(QFileInfo::exists(folder.file("missing")));
    EXPECT_EQ(test::TempFolder::read(folder.file("dexil.prt")), "old report\r\n");
    EXPECT_TRUE(paper.lines().empty());
}

TEST_F(RecordPrinterTest, AJobOverwritesTheOldPrintFileOnlyWhenItEnds)
{
    // Longer than the new report on purpose, so that old bytes left at the end of the file would
    // show in the last comparison.
    folder.write("dexil.prt", "an old report that is longer than the new one\r\n");
    ASSERT_TRUE(printer.openPrintFile());
    printer.printHeader();
    // The header has been printed by now, yet the file keeps its old contents until endJob
    // succeeds.
    EXPECT_EQ(test::TempFolder::read(folder.file("dexil.prt")),
              "an old report that is longer than the new one\r\n");
    ASSERT_TRUE(printer.endJob());
    EXPECT_EQ(test::TempFolder::read(folder.file("dexil.prt")), fileOf(header()));
}

TEST_F(RecordPrinterTest, AnAbortedJobLeavesTheOldPrintFile)
{
    folder.write("dexil.prt", "old report\r\n");
    ASSERT_TRUE(printer.openPrintFile());
    printer.printHeader();
    printer.abortJob();
    EXPECT_EQ(test::TempFolder::read(folder.file("dexil.prt")), "old report\r\n");
    // Looks at the whole folder, so a working file left behind by the aborted job would be noticed
    // as well.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"dexil.prt"});
}

TEST_F(RecordPrinterTest, ARelativeNameIsTheCurrentFolderAtOpenPrintFile)
{
    const test::TempFolder elsewhere;
    ASSERT_TRUE(printer.openPrintFile());
    // Moves the current folder between opening and printing. The name must already be tied to the
    // first folder, or the report would end up in this one.
    QDir::setCurrent(elsewhere.path());
    printer.printHeader();
    ASSERT_TRUE(printer.endJob());
    EXPECT_EQ(test::TempFolder::read(folder.file("dexil.prt")), fileOf(header()));
    EXPECT_FALSE(QFile::exists(elsewhere.file("dexil.prt")));
}

TEST_F(RecordPrinterTest, APrinterThatFailsIsReported)
{
    settings.PrintToFile = 0;
    // Makes the fake printer fail when the job is ended; the printer must pass on its text word
    // for word.
    paper.failEndingWith("The printer is out of paper.");
    printer.printHeader();
    EXPECT_FALSE(printer.endJob());
    EXPECT_EQ(printer.failure(), "The printer is out of paper.");
}

TEST_F(RecordPrinterTest, WithoutAPrinterAJobForPaperIsRefused)
{
    settings.PrintToFile = 0;
    RecordPrinter noPaper(
        settings, clock, nullptr, [] { return QString(); }, [] { return QString(); });
    // With a null printer this call must not crash; the refusal shows in endJob and failure().
    noPaper.printHeader();
    EXPECT_FALSE(noPaper.endJob());
    EXPECT_EQ(noPaper.failure(), "No printer is available.");
}

TEST_F(RecordPrinterTest, InitGlobalsEmptiesTheWrapBufferOfAnInterruptedJob)
{
    settings.PrintToFile = 0;
    paper.failAtLine(1);
    // The twelve words make two pieces. When the exception leaves printWrapped, the second one is
    // still in the buffer, with its twelve blanks in front.
    EXPECT_THROW(printer.printWrapped(TwelveWords, 6, 64), std::runtime_error);
    EXPECT_EQ(printer.wrapBuffer(), sp(12) + "kkkkk lllll");
    // Without this the rest of the broken-off text would stay in the buffer after the job it
    // belongs to.
    printer.initGlobals();
    EXPECT_EQ(printer.wrapBuffer(), QString());
}

TEST_F(RecordPrinterTest, EachJobReadsTheSettingsAnew)
{
    settings.PrintToFile = 0;
    printer.printHeader();
    ASSERT_TRUE(printer.endJob());
    EXPECT_EQ(printer.lineWidth(), 70);

    // Changed between two jobs of the same printer: the second must take up both the new width and
    // the new destination.
    settings.PrintSmall = 1;
    settings.PrintToFile = 1;
    printer.printHeader();
    ASSERT_TRUE(printer.endJob());
    EXPECT_EQ(printer.lineWidth(), 84);
    // Still the nine lines of the first job, so the second one sent nothing to paper.
    EXPECT_EQ(paper.lines().size(), 9u);
    EXPECT_EQ(test::TempFolder::read(folder.file("dexil.prt")), fileOf(header(1, 84)));
}

} // namespace
} // namespace dexil
