#include "glossary_fixture.h"
#include "records/glossary_order.h"
#include "records/record_store.h"
#include "records/term_list.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <random>

using namespace dexil;
using dexil::test::makeGlossary;

namespace {

// The windows' term lists hold every short term in the order of the
// glossary's sorted sets, equal terms in their stored order, however the
// records are stored: in order, reversed, shuffled, or in order with a few
// added since.
TEST(TermList, ListsEveryTermInTheGlossarysOrderHoweverTheRecordsAreStored)
{
    std::vector<QString> base;
    for (int i = 0; i < 600; ++i) {
        base.push_back(QStringLiteral("Term %1").arg(i, 4, 10, QLatin1Char('0')));
        if (i % 50 == 0)
            base.push_back(QStringLiteral("term %1").arg(i, 4, 10, QLatin1Char('0')));
    }
    base.push_back(QString::fromUtf8("\xC3\xA9"
                                     "clair"));
    base.push_back(QString());
    std::vector<QString> reversed(base.rbegin(), base.rend());
    std::vector<QString> shuffled = base;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    std::vector<QString> appended = base;
    for (const char* late : {"aardvark", "Term 0300", "zebra", "TERM 0001"})
        appended.push_back(QString::fromLatin1(late));

    for (const auto& [name, terms] : std::vector<std::pair<const char*, std::vector<QString>>>{
             {"in order", base},
             {"reversed", reversed},
             {"shuffled", shuffled},
             {"in order, some added", appended}}) {
        test::TempFolder folder;
        const QString path = folder.file(QStringLiteral("terms.mdb"));
        makeGlossary(path, terms);
        Database db = Database::open(path);
        RecordSet set = db.openRecordSet(QStringLiteral("TPNote"));
        set.moveFirst();
        set.moveNext();
        QStringList expected(terms.begin(), terms.end());
        sortGlossaryTexts(expected);

        const TermList list = sortedTerms(set);
        EXPECT_FALSE(list.failure) << name;
        EXPECT_EQ(list.terms, expected) << name;
        EXPECT_EQ(set.text(u"ShortDesc"), terms[1]) << name << ": back on the shown record";
    }
}

// Over a set in another order, terms that compare equal keep that set's
// order (here by definition, which the rows do not follow); and a record
// another program deleted is a failure, with an empty list.
TEST(TermList, EqualTermsKeepTheSetsOrderAndADeletedRecordFails)
{
    test::TempFolder folder;
    const QString path = folder.file(QStringLiteral("terms.mdb"));
    const char* rows[][2] = {{"kiwi", "d5"}, {"Apple", "d3"}, {"apple", "d1"},
                             {"fig", "d4"},  {"APPLE", "d2"}, {"apple", "d0"}};
    std::vector<test::RawRecord> records;
    for (const auto& [term, definition] : rows) {
        test::RawRecord record;
        record.shortDesc = QString::fromLatin1(term);
        record.note830 = QString::fromLatin1(definition);
        records.push_back(record);
    }
    test::makeGlossary(path, records);
    Database db = Database::open(path);
    RecordSet set = db.openRecordSet(QStringLiteral("TPNote"), SortOrder::parse(u"Note830"));

    const TermList list = sortedTerms(set);
    EXPECT_FALSE(list.failure);
    EXPECT_EQ(list.terms, (QStringList{"apple", "apple", "APPLE", "Apple", "fig", "kiwi"}));

    test::execSql(path, QStringLiteral("DELETE FROM TPNote WHERE Note830 = 'd4'"));
    const TermList failed = sortedTerms(set);
    ASSERT_TRUE(failed.failure);
    EXPECT_EQ(failed.failure->number(), ErrorNumber::RecordDeleted);
    EXPECT_TRUE(failed.terms.isEmpty());
}

} // namespace
