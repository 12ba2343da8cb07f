/*
 * Checks that a glossary record is published or left out for one definite reason, and that three
 * routes to that answer agree: judging a single record, counting the whole glossary, and writing
 * the page. One table of twelve records with their expected verdicts drives the fixture, which
 * writes them to a fresh glossary file and opens it for each test. The counts, term lists and
 * report texts expected further down are tallies of that table, so a new or changed row has to be
 * carried through to them. The empty glossary is tested apart, without the fixture.
 */
#include "glossary_fixture.h"
#include "publish/page_file.h"
#include "publish/publish_report.h"
#include "temp_folder.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace dexil;
using dexil::test::RawRecord;

namespace {

// A fixed moment with a time of day, so that the edge cases can sit around it: expiry at 10:30:00
// is already expired, at 10:31:00 still published. A date alone counts from its midnight, so
// "2026-12-22" has passed by 10:30 the same day.
const QDateTime Now(QDate(2026, 12, 22), QTime(10, 30));

// Only the term, the flag and the expiry date differ between cases. Both are variants, so a case
// can hold a number, a text or, with {}, no value.
RawRecord row(const char* term, QVariant pubFlag, QVariant expireDate)
{
    return RawRecord{
        term, "x", {}, "Cat", "", std::move(pubFlag), 0, "2026-01-05", std::move(expireDate)};
}

// One record for each way a record is kept off the page, the precedence of
// the flag over the expiry date, and the records on either side of each
// edge, each with the reason expected at Now.
const struct {
    RawRecord record;
    PublishVerdict verdict;
} Cases[] = {
    {row("kept", 0, "2027-01-05"), PublishVerdict::Published},
    {row("kept a minute more", "no", "2026-12-22 10:31:00"), PublishVerdict::Published},
    {row("hidden", 1, "2027-01-05"), PublishVerdict::MarkedDontPublish},
    {row("hidden and undated", "yes", {}), PublishVerdict::MarkedDontPublish},
    {row("old", 0, "2026-12-21"), PublishVerdict::Expired},
    {row("ends today", 0, "2026-12-22"), PublishVerdict::Expired},
    {row("ends now", 0, "2026-12-22 10:30:00"), PublishVerdict::Expired},
    {row("imported", {}, "2027-01-05"), PublishVerdict::NeverReviewed},
    {row("imported and old", {}, "2020-01-01"), PublishVerdict::NeverReviewed},
    {row("odd flag", "maybe", "2027-01-05"), PublishVerdict::NeverReviewed},
    {row("undated", 0, {}), PublishVerdict::NoExpiryDate},
    {row("odd date", 0, "soon"), PublishVerdict::NoExpiryDate},
};

class PublishReportTest : public ::testing::Test {
protected:
    PublishReportTest()
    {
        std::vector<RawRecord> records;
        // The table's order becomes the order of the records in the file, on which the
        // record-by-record walk and the expected term lists rely.
        for (const auto& c : Cases)
            records.push_back(c.record);
        test::makeGlossary(path, records);
        db = Database::open(path);
    }

    // Declaration order matters here: path is built from folder, so folder has to come first, and
    // db is destroyed before the folder that holds its file.
    test::TempFolder folder;
    QString path = folder.file("gloss.mdb");
    Database db;
};

TEST_F(PublishReportTest, EachRecordHasTheReasonOfTheFirstTestItFails)
{
    RecordSet set = db.openRecordSet(QStringLiteral("TPNote"));
    set.moveFirst();
    for (const auto& c : Cases) {
        // Stops the test if the file holds fewer records than the table, as set and table advance
        // in step and the next read would have no record.
        ASSERT_FALSE(set.atEnd());
        const QString term = c.record.shortDesc.toString();
        EXPECT_EQ(classifyRecord(set, WallClock::of(Now)), c.verdict) << term.toStdString();
        // The yes-or-no rule has to match the verdict: true for Published, false for each of the
        // four reasons.
        EXPECT_EQ(isPublished(set, Now), c.verdict == PublishVerdict::Published)
            << "the page writer's rule: " << term.toStdString();
        set.moveNext();
    }
}

TEST_F(PublishReportTest, CountsAndTermsByReasonInTheGlossarysOrder)
{
    const PublishReport report = countPublishing(db, Now, true);
    EXPECT_EQ(report.published, 2);
    // 2 + 3 + 3 + 2 from the four reasons below; with the 2 published that makes the 12 records.
    EXPECT_EQ(report.leftOutCount(), 10);
    EXPECT_EQ(report.recordCount(), 12);
    EXPECT_EQ(report.count(PublishVerdict::MarkedDontPublish), 2);
    EXPECT_EQ(report.count(PublishVerdict::Expired), 3);
    EXPECT_EQ(report.count(PublishVerdict::NeverReviewed), 3);
    EXPECT_EQ(report.count(PublishVerdict::NoExpiryDate), 2);
    using Terms = std::array<QStringList, LeftOutReasons.size()>;
    // One list for each reason, in the order of LeftOutReasons; within a list the terms keep the
    // order of the records.
    EXPECT_EQ(report.terms, (Terms{QStringList{"hidden", "hidden and undated"},
                                   QStringList{"old", "ends today", "ends now"},
                                   QStringList{"imported", "imported and old", "odd flag"},
                                   QStringList{"undated", "odd date"}}));

    EXPECT_EQ(countPublishing(db, Now).terms, Terms{}) << "terms only when asked for";
}

TEST_F(PublishReportTest, TheSummaryNamesEachReasonAndItsTerms)
{
    const PublishReport report = countPublishing(db, Now, true);
    EXPECT_EQ(formatPublishReport(report), "Records published: 2 of 12\n"
                                           "Left out: 10\n"
                                           "  marked don't publish: 2\n"
                                           "  expired: 3\n"
                                           "  never reviewed (no don't-publish flag): 3\n"
                                           "  no expiry date: 2");
    // With the second argument the terms follow their reason, indented two spaces deeper. Neither
    // form ends in a newline.
    EXPECT_EQ(formatPublishReport(report, true), "Records published: 2 of 12\n"
                                                 "Left out: 10\n"
                                                 "  marked don't publish: 2\n"
                                                 "    hidden\n"
                                                 "    hidden and undated\n"
                                                 "  expired: 3\n"
                                                 "    old\n"
                                                 "    ends today\n"
                                                 "    ends now\n"
                                                 "  never reviewed (no don't-publish flag): 3\n"
                                                 "    imported\n"
                                                 "    imported and old\n"
                                                 "    odd flag\n"
                                                 "  no expiry date: 2\n"
                                                 "    undated\n"
                                                 "    odd date");
}

// The page's own tally, by term and by category, is the separate count's,
// and the page holds exactly the records it counts as published.
TEST_F(PublishReportTest, ThePageHoldsExactlyTheRecordsCountedAsPublished)
{
    const PublishReport counted = countPublishing(db, Now);
    // Both layouts are made from the same records, so grouping by category must neither drop nor
    // repeat one.
    for (const bool byCategory : {false, true}) {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        RecordSet set = db.openRecordSet(QStringLiteral("TPNote"));
        const PageContext context{1, "Dexil v1.1", "12/22/26", set.recordCount(), Now};
        const QString out = folder.file("gloss.htm");
        PublishReport tally;
        // A result that tests as true ends the test here, before a page that may be incomplete is
        // read.
        ASSERT_FALSE(
            publishPage(out, db, set, {"T", "white", "black", byCategory}, context, &tally));
        QLocale::setDefault(QLocale::system());
        qint64 entries = 0;
        // Counts entries by lines that begin with the tag, so it depends on the page starting a
        // new line for each term.
        for (const QByteArray& line : test::TempFolder::read(out).split('\n'))
            entries += line.startsWith("<dt>") ? 1 : 0;
        EXPECT_EQ(entries, counted.published) << byCategory;
        EXPECT_EQ(tally.published, counted.published) << byCategory;
        // Compares the breakdown and not just its total, so a record counted under the wrong
        // reason is noticed.
        EXPECT_EQ(tally.leftOut, counted.leftOut) << byCategory;
    }
}

TEST(PublishReport, AnEmptyGlossaryPublishesAndLeavesOutNothing)
{
    test::TempFolder folder;
    test::makeGlossary(folder.file("empty.mdb"));
    // The database is a temporary, gone at the end of this statement; the report is read after
    // that.
    const PublishReport report =
        countPublishing(Database::open(folder.file("empty.mdb")), Now, true);
    EXPECT_EQ(report.recordCount(), 0);
    // Reasons with a count of 0 keep their lines, and asking for terms adds none.
    EXPECT_EQ(formatPublishReport(report, true), "Records published: 0 of 0\n"
                                                 "Left out: 0\n"
                                                 "  marked don't publish: 0\n"
                                                 "  expired: 0\n"
                                                 "  never reviewed (no don't-publish flag): 0\n"
                                                 "  no expiry date: 0");
}

} // namespace
