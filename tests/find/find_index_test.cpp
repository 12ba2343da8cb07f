/*
 * Checks an index of glossary terms: how it is loaded from a database or built from records in
 * memory, searched, ordered, and given the details that tell equal terms apart. An entry is only a
 * number, which the index turns into a term, a row number or a detail, so the helpers translate
 * hits into strings before they are compared. Entries are numbered by folded term and not by table
 * row, so the expected lists check the order as well as the matches. The database tests work in
 * the fixture's temporary folder, while others pass records straight to the constructor.
 */
#include "find/find_index.h"
#include "find/text_fold.h"
#include "glossary_fixture.h"
#include "platform/dexil_error.h"
#include "temp_folder.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>
#include <tuple>

using namespace dexil;
using namespace dexil::test;

namespace {

// The rows are not in folded order: Éclair is stored first but listed after croissant. Two terms
// contain eclair once folded, cream stands in one row's definition and in another row's notes, and
// tarte has neither definition nor notes.
const std::vector<RawRecord> Pastry = {
    {"Éclair", "Choux pastry filled with cream.", "French"},
    {"croissant", "A crescent of puff pastry.", "Also made with almond cream"},
    {"ECLAIR au café", "Coffee flavoured.", {}},
    {"Strudel", "Layers of thin dough.", "Austrian; often apple"},
    {"tarte", {}, {}},
};

// Keeps the order of the hits, so a comparison with a list of terms also fails when the right
// entries come in the wrong order.
QStringList termsOf(const FindIndex& index, const std::vector<std::uint32_t>& hits)
{
    QStringList terms;
    for (std::uint32_t entry : hits)
        terms << index.term(entry);
    return terms;
}

// The index expects text that is folded already, so CLAI goes in as clai. The range from 0 to
// size() covers every entry.
QStringList search(const FindIndex& index, const QString& text, FindScope scope)
{
    std::vector<std::uint32_t> hits;
    index.search(foldText(text).toStdString(), scope, 0, index.size(), hits);
    return termsOf(index, hits);
}

class FindIndexTest : public ::testing::Test {
protected:
    // Writes the glossary before each load. The flag decides whether definitions and notes can be
    // searched later, whatever scope a search then asks for.
    FindIndex load(bool withTexts)
    {
        makeGlossary(path, Pastry);
        return FindIndex::load(path, withTexts);
    }
    // Must stay above path: members are initialised in the order of their declaration, and path's
    // initializer calls folder.file().
    TempFolder folder;
    QString path = folder.file("pastry.mdb");
};

struct MatchCase {
    const char* typed;
    FindScope scope;
    // In the index's order, since the lists are compared element by element.
    QStringList found;
};

TEST_F(FindIndexTest, MatchesTheTermOrAlsoTheDefinitionAndNotes)
{
    const FindIndex index = load(true);
    // A match may start anywhere in a term, as clai does in eclair. For cream, croissant matches
    // by its notes and Éclair by its definition, yet the result follows the index and not the
    // place of the match. Éclair's definition ends in "cream." and its notes begin with "French",
    // so cream.french would match if the two were simply joined. Empty text matches every entry.
    const MatchCase cases[] = {
        {"eclair", FindScope::Term, {"Éclair", "ECLAIR au café"}},
        {"CLAI", FindScope::Term, {"Éclair", "ECLAIR au café"}},
        {"cafe", FindScope::Term, {"ECLAIR au café"}},
        {"cream", FindScope::Term, {}},
        {"cream", FindScope::TermAndTexts, {"croissant", "Éclair"}},
        {"french", FindScope::TermAndTexts, {"Éclair"}},
        {"apple", FindScope::TermAndTexts, {"Strudel"}},
        {"pastry", FindScope::TermAndTexts, {"croissant", "Éclair"}},
        {"tart", FindScope::TermAndTexts, {"tarte"}},
        {"zzz", FindScope::TermAndTexts, {}},
        // The definition and the notes are searched apart: no match across them.
        {"cream.french", FindScope::TermAndTexts, {}},
        {"", FindScope::Term, {"croissant", "Éclair", "ECLAIR au café", "Strudel", "tarte"}},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(search(index, QString::fromUtf8(c.typed), c.scope), c.found) << c.typed;
}

TEST_F(FindIndexTest, WithoutTextsOnlyTermsAreSearched)
{
    const FindIndex index = load(false);
    EXPECT_FALSE(index.hasTexts());
    // Asking for the texts of an index loaded without them is no error: the search falls back to
    // the terms, and cream is in none of them.
    EXPECT_EQ(search(index, "cream", FindScope::TermAndTexts), QStringList());
    EXPECT_EQ(search(index, "strudel", FindScope::TermAndTexts), QStringList{"Strudel"});
}

TEST_F(FindIndexTest, KeepsTheRowNumberOfEachTermAndChangesNothing)
{
    const FindIndex index = load(false);
    const QFileInfo before(path);
    ASSERT_EQ(index.size(), Pastry.size());
    // Entry and row numbers differ here, as entry 0 is croissant, the second row written. Reading
    // each term back by its row number shows that the sorting kept the pairs together.
    for (std::size_t entry = 0; entry < index.size(); ++entry) {
        const QString stored =
            querySql(path, QStringLiteral("SELECT ShortDesc FROM TPNote WHERE rowid = %1")
                               .arg(index.rowid(entry)));
        EXPECT_EQ(stored, index.term(entry));
    }
    EXPECT_EQ(QFileInfo(path).lastModified(), before.lastModified());
    EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
}

// Both vectors must be equal in content and order, so a caller can split a long search into ranges
// and put the parts together without sorting.
TEST_F(FindIndexTest, ASearchInBlocksFindsWhatOneSearchFinds)
{
    std::vector<FindRecord> records;
    for (int i = 0; i < 1000; ++i)
        records.push_back({i + 1, "term " + std::to_string(i), {}, {}, {}});
    const FindIndex index(std::move(records), false);
    std::vector<std::uint32_t> whole;
    index.search("7", FindScope::Term, 0, index.size(), whole);
    std::vector<std::uint32_t> blocks;
    // Each call appends to blocks instead of replacing it. Since 1000 is no multiple of 33, the
    // last range runs from 990 to 1023, so the index has to accept an end beyond its size.
    for (std::size_t from = 0; from < index.size(); from += 33)
        index.search("7", FindScope::Term, from, from + 33, blocks);
    EXPECT_EQ(blocks, whole);
    // Of the 1000 numbers with up to three digits, 9 * 9 * 9 = 729 have no 7, which leaves 271.
    // The word before the number has no digit to add to that.
    EXPECT_EQ(whole.size(), 271u); // the numbers below 1000 with a 7 in them
}

// The index lists its entries by folded term, then by the term as stored,
// then by row number, whatever order the records come in: in that order
// already, reversed, shuffled, or in runs (upper case before lower case, as
// a term's index gives them).
TEST_F(FindIndexTest, EntriesAreInFoldedOrderHoweverTheRecordsCome)
{
    std::vector<FindRecord> base;
    // The literal is split after \xa9 because a hexadecimal escape takes in every hex digit that
    // follows, and the c of clair is one.
    const char* stems[] = {"apple",
                           "Apple",
                           "APPLE",
                           "\xc3\xa9"
                           "clair",
                           "eclair",
                           "Eclair",
                           "zebra"};
    // Stem and number repeat together only after 280 records, the least common multiple of 7 and
    // 40. Records 281 to 300 therefore have the same terms as 1 to 20: rows 1 and 281 are both
    // "apple 0", and only the row number can order them.
    for (int i = 0; i < 300; ++i) {
        const std::string stem = stems[i % 7];
        base.push_back({i + 1, stem + " " + std::to_string(i % 40), {}, {}, {}});
    }
    std::vector<FindRecord> expected = base;
    // Computes the order apart from the index. "APPLE 0", "Apple 0" and "apple 0" fold alike, so
    // their stored bytes decide and upper case comes first. The tuple holds values because
    // foldUtf8 returns temporaries, which std::tie could not bind.
    std::sort(expected.begin(), expected.end(), [](const FindRecord& a, const FindRecord& b) {
        return std::tuple(foldUtf8(a.term), a.term, a.rowid) <
               std::tuple(foldUtf8(b.term), b.term, b.rowid);
    });
    std::vector<FindRecord> reversed(expected.rbegin(), expected.rend());
    std::vector<FindRecord> shuffled = base;
    // The fixed seed gives the same shuffle on every run of a build, so a failure can be repeated.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
    std::vector<FindRecord> byBytes = base;
    std::sort(byBytes.begin(), byBytes.end(), [](const FindRecord& a, const FindRecord& b) {
        return std::tie(a.term, a.rowid) < std::tie(b.term, b.rowid);
    });
    for (const auto& [name, records] :
         std::vector<std::pair<const char*, std::vector<FindRecord>>>{{"in order", expected},
                                                                      {"reversed", reversed},
                                                                      {"shuffled", shuffled},
                                                                      {"by bytes", byBytes}}) {
        const FindIndex index(records, false);
        ASSERT_EQ(index.size(), expected.size()) << name;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // Compares the row number too, as equal terms in swapped places would pass a check of
            // the term alone. Stopping at the first difference avoids hundreds of failures from
            // one misplaced entry.
            ASSERT_EQ(index.rowid(i), expected[i].rowid) << name << " at " << i;
            ASSERT_EQ(index.term(i), QString::fromStdString(expected[i].term)) << name;
        }
    }
}

TEST_F(FindIndexTest, OddStoredValuesAreReadAsText)
{
    // Holds a number as a term, a row with nothing but nulls, and a number as a definition. The
    // row without a term still becomes an entry, hence the size of 3 below.
    makeGlossary(path, std::vector<RawRecord>{{42, {}, {}}, {{}, {}, {}}, {"plain", 3.5, {}}});
    const FindIndex index = FindIndex::load(path, true);
    EXPECT_EQ(search(index, "42", FindScope::Term), QStringList{"42"});
    EXPECT_EQ(search(index, "3.5", FindScope::TermAndTexts), QStringList{"plain"});
    EXPECT_EQ(index.size(), 3u);
}

// Covers a missing file, a file that is no database, and a valid database without the glossary's
// table. The first two must also give their own error numbers.
TEST_F(FindIndexTest, AFileThatIsNoGlossaryIsAnError)
{
    const struct {
        const char* name;
        QByteArray bytes;
        int number;
    } cases[] = {
        {"missing.mdb", {}, ErrorNumber::FileNotFound},
        {"text.mdb", "not a database at all, just some words", ErrorNumber::NotAGlossary},
    };
    for (const auto& c : cases) {
        const QString file = folder.file(c.name);
        // Empty bytes mean that no file is written, which keeps missing.mdb missing.
        if (!c.bytes.isEmpty())
            folder.write(c.name, c.bytes);
        try {
            (void)FindIndex::load(file, false);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const DexilError& error) {
            EXPECT_EQ(error.number(), c.number) << c.name;
        }
    }
    const QString other = folder.file("other.mdb");
    execSql(other, "CREATE TABLE Other (x)");
    EXPECT_THROW((void)FindIndex::load(other, false), DexilError);
}

// A glossary from elsewhere whose term is a generated column calling a
// function with a side effect, of the kind a program or an extension adds to
// every connection: Find's read refuses to run it, as the store does, and
// says why.
TEST_F(FindIndexTest, AGlossarysOwnSqlRunsOnlyWhatIsSafe)
{
    // Static, as is the function pointer below, because SQLite takes plain function pointers: a
    // lambda converts to one only without captures, and it can still reach static variables.
    static int calls = 0;
    const auto sideEffect = [](sqlite3_context* context, int, sqlite3_value**) {
        ++calls;
        // SQLITE_STATIC tells SQLite that the text outlives the call, which holds for a literal,
        // and -1 makes it read up to the ending zero.
        sqlite3_result_text(context, "term", -1, SQLITE_STATIC);
    };
    static void (*registered)(sqlite3_context*, int, sqlite3_value**) = sideEffect;
    // SQLite runs this for every connection opened after the registration, including the one that
    // FindIndex::load opens for itself.
    const auto install = [](sqlite3* connection, char**, const sqlite3_api_routines*) {
        // Deterministic, as a generated column needs, but not innocuous.
        return sqlite3_create_function(connection, "side_effect", 0,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, registered,
                                       nullptr, nullptr);
    };
    using Entry = void (*)();
    // The registration holds for the whole process, so the destructor withdraws it however the
    // test ends. Otherwise the connections of later tests would get the function too.
    struct Installed {
        Entry entry;
        ~Installed() { sqlite3_cancel_auto_extension(entry); }
    } installed{reinterpret_cast<Entry>(+install)};
    sqlite3_auto_extension(installed.entry);
    // Comes after the registration, since the connection that creates the table must know the
    // function named in the generated column.
    execSql(path, "CREATE TABLE TPNote (ShortDesc TEXT GENERATED ALWAYS AS (side_effect()) "
                  "VIRTUAL, Note830 TEXT, Log TEXT); INSERT INTO TPNote (Note830) VALUES ('x')");
    // Starts the count anew, so that only calls made during the load are counted and not those
    // from setting up the table.
    calls = 0;
    try {
        (void)FindIndex::load(path, false);
        ADD_FAILURE() << "the generated term was read";
    } catch (const DexilError& error) {
        EXPECT_TRUE(error.text().contains(QStringLiteral("unsafe use of side_effect()")))
            << error.text().toStdString();
    }
    // The message alone would not show that the refusal came before the function ran; the count
    // does.
    EXPECT_EQ(calls, 0);
}

// White space, control characters and Unicode separators shrink to one blank between words and to
// nothing at the ends. A text is cut only when it is then longer than the limit.
TEST(DefinitionExcerptTest, IsOneShortLineCutAtACharacter)
{
    const struct {
        const char* name;
        QString definition;
        // The limit in whole characters, not bytes or UTF-16 units; the ellipsis comes on top.
        // With 10, nine letters and a four-byte emoji fit exactly, and a blank just after the cut
        // does not show before the ellipsis.
        int characters;
        QString excerpt;
    } cases[] = {
        {"short", "A pie.", 40, "A pie."},
        {"empty", "", 40, ""},
        {"only white space", " \r\n\t ", 40, ""},
        {"line ends and runs of blanks", "  Two\r\nlines,\t\ttabbed  ", 40, "Two lines, tabbed"},
        {"exactly the length", "abcdefghij", 10, "abcdefghij"},
        {"one longer", "abcdefghijk", 10, "abcdefghij…"},
        {"cut at a blank", "abcdefghij klm", 10, "abcdefghij…"},
        {"accents count once", "ééééééééééé", 10, "éééééééééé…"},
        {"a character beyond the first plane is whole",
         QString::fromUtf8("abcdefghi\xf0\x9f\x8d\xb0xyz"), 10,
         QString::fromUtf8("abcdefghi\xf0\x9f\x8d\xb0…")},
        {"control characters are blanks", QString("a") + QChar(1) + QChar(0) + "b", 40, "a b"},
        {"other spaces and separators are blanks",
         QString("a") + QChar(0xa0) + QChar(0x2028) + "b" + QChar(0x3000) + "c", 40, "a b c"},
        {"a letter after a space-like character is kept", QString("a") + QChar(0x2030) + "b", 40,
         QString("a") + QChar(0x2030) + "b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            QString::fromStdString(definitionExcerpt(c.definition.toStdString(), c.characters)),
            c.excerpt)
            << c.name;
}

// The rows of records whose terms fold alike, each with what tells it
// apart, whichever way the glossary is read.
struct DetailCase {
    const char* name;
    std::vector<RawRecord> records;
    // The term and detail of each entry, in the index's order.
    QStringList rows;
};

// An entry without a detail gives a row that ends in the bar, such as "tarte|", so an unwanted
// detail fails the comparison as surely as a missing one.
QStringList rowsOf(const FindIndex& index)
{
    QStringList rows;
    for (std::size_t entry = 0; entry < index.size(); ++entry)
        rows << index.term(entry) + u'|' + index.detail(entry);
    return rows;
}

// Numbers the rows from 1 in the order given, which settles the order of equal terms. Null values
// become empty strings, and the notes are left out.
std::vector<FindRecord> findRecords(const std::vector<RawRecord>& records)
{
    std::vector<FindRecord> made;
    for (std::size_t i = 0; i < records.size(); ++i)
        made.push_back({qint64(i + 1),
                        records[i].shortDesc.toString().toStdString(),
                        records[i].note830.toString().toStdString(),
                        {},
                        records[i].category.toString().toStdString()});
    return made;
}

// A detail appears only where folded terms collide. It is the category if no other entry of the
// group has the same one, else the quoted start of the definition, else the category after all,
// else nothing. With Pastry, Bakery and Pastry, only the Bakery entry shows its category. A
// category of blanks counts as none.
TEST_F(FindIndexTest, SharedTermsGetTheirCategoryOrTheStartOfTheirDefinition)
{
    std::vector<RawRecord> many;
    // Every term shared: the details come from one pass over the table.
    for (int i = 0; i < 20; ++i)
        many.push_back({QStringLiteral("term %1").arg(i / 2),
                        QStringLiteral("Definition %1.").arg(i),
                        {},
                        QStringLiteral("cat %1").arg(i % 2)});
    QStringList manyRows;
    for (int i = 0; i < 20; ++i)
        manyRows << QStringLiteral("term %1|cat %2").arg(i / 2).arg(i % 2);
    // The term numbers i / 2 run from 0 to 9, one digit each, so a plain string sort agrees with
    // the index's order.
    manyRows.sort();
    // Two terms shared among many: the details are looked up one by one.
    std::vector<RawRecord> few{{"Éclair", "Choux pastry.", {}, "Pastry"}};
    QStringList fewRows{"Éclair|Pastry", "Éclair|Weather"};
    // These 30 terms occur once each and so get no detail, although they have a category.
    // Two-digit numbers keep the rows in order as they are added.
    for (int i = 10; i < 40; ++i) {
        few.push_back({QStringLiteral("word %1").arg(i), "A definition.", {}, "Pastry"});
        fewRows << QStringLiteral("word %1|").arg(i);
    }
    few.push_back({"Éclair", "Lightning.", {}, "Weather"});
    const DetailCase cases[] = {
        {"no term shared",
         {{"Éclair", "Choux pastry.", {}, "Pastry"}, {"tarte", "A pie.", {}, "Pastry"}},
         {"Éclair|", "tarte|"}},
        {"categories differ",
         {{"Éclair", "Choux pastry.", {}, "Pastry"},
          {"tarte", "A pie.", {}, "Pastry"},
          {"Éclair", "Lightning.", {}, "Weather"}},
         {"Éclair|Pastry", "Éclair|Weather", "tarte|"}},
        {"terms equal once folded",
         {{"Éclair", "Choux pastry.", {}, "Pastry"}, {"ECLAIR", "Lightning.", {}, "Weather"}},
         {"ECLAIR|Weather", "Éclair|Pastry"}},
        {"one category, other definitions",
         {{"Tarte", "An open pie.", {}, "Pastry"},
          {"Tarte", "A slap,\nin slang, and longer than forty characters.", {}, "Pastry"}},
         {"Tarte|“An open pie.”", "Tarte|“A slap, in slang, and longer than forty…”"}},
        {"no category, other definitions",
         {{"Tarte", "An open pie.", {}, {}}, {"Tarte", "A slap.", {}, "  "}},
         {"Tarte|“An open pie.”", "Tarte|“A slap.”"}},
        {"two of three share a category",
         {{"Tarte", "An open pie.", {}, "Pastry"},
          {"Tarte", "Bread.", {}, "Bakery"},
          {"Tarte", "A slap.", {}, "Pastry"}},
         {"Tarte|“An open pie.”", "Tarte|Bakery", "Tarte|“A slap.”"}},
        {"nothing tells them apart but the category",
         {{"Tarte", {}, {}, "Pastry"}, {"Tarte", {}, {}, "Pastry"}},
         {"Tarte|Pastry", "Tarte|Pastry"}},
        {"nothing at all", {{"Tarte", {}, {}, {}}, {"Tarte", {}, {}, {}}}, {"Tarte|", "Tarte|"}},
        {"every term shared", many, manyRows},
        {"two terms shared among many", few, fewRows},
    };
    for (const DetailCase& c : cases) {
        SCOPED_TRACE(c.name);
        makeGlossary(path, c.records);
        // The details must be the same whether or not the index took in the definitions for
        // searching.
        for (const bool withTexts : {false, true})
            EXPECT_EQ(rowsOf(FindIndex::load(path, withTexts)).join(u'\n').toStdString(),
                      c.rows.join(u'\n').toStdString())
                << "read from the file";
        // With the file gone, the index made next can draw its details only from the records, and
        // the next case can write its glossary to the same path.
        QFile::remove(path);
        EXPECT_EQ(rowsOf(FindIndex(findRecords(c.records), false)).join(u'\n').toStdString(),
                  c.rows.join(u'\n').toStdString())
            << "made in memory";
    }
}

} // namespace
