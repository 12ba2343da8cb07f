/*
 * Checks the account dexil-cli gives of which records reach the page and why the others do not.
 * The tests share one glossary of eight rows and a clock fixed by the fixture, so the expected
 * counts are exact text. The same summary is expected on the error output after publish and on the
 * standard output from check, which must leave the folder as it was. Further cases cover an empty
 * glossary, files that cannot be read as one, and the help texts.
 */
#include "cli_fixture.h"
#include "glossary_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace dexil;
using dexil::test::RawRecord;

namespace {

// Only the three values that decide whether a record is published vary; the rest are fillers. The
// flag and the date are QVariants so that {} can stand for a field without a value, which is not
// the same as 0 or an empty text.
RawRecord row(const char* term, QVariant pubFlag, QVariant expireDate)
{
    return RawRecord{
        term, "x", {}, "Cat", "", std::move(pubFlag), 0, "2026-01-05", std::move(expireDate)};
}

// At the fixture's clock (December 22, 2026, 10:30): two published records
// and one or two for each reason a record is left out.
const std::vector<RawRecord> Mixed = {
    row("kept", 0, "2027-01-05"),
    row("hidden", 1, "2027-01-05"),
    row("also kept", 0, "2026-12-23"),
    row("old", 0, "2026-12-22"),
    row("imported", {}, "2027-01-05"),
    row("imported too", {}, {}),
    row("undated", 0, {}),
    row("odd date", 0, "soon"),
};

// The counts follow from Mixed: "kept" and "also kept" are published, and 1 + 1 + 2 + 2 = 6 are
// left out. Each record counts under one reason only: "imported too" lacks both flag and date, yet
// appears just as never reviewed. "old" expires on the day of the clock and is already out, while
// "also kept", a day later, is still in.
const char* const Summary = "Records published: 2 of 8\n"
                            "Left out: 6\n"
                            "  marked don't publish: 1\n"
                            "  expired: 1\n"
                            "  never reviewed (no don't-publish flag): 2\n"
                            "  no expiry date: 2\n";

// The summary as messages on the error output, each line under the program's name.
QString asMessages(const QString& text)
{
    // The text ends in a line break, so splitting it leaves an empty last piece. Skipping that
    // piece avoids a stray line holding only the program's name: "a\nb\n" becomes two messages,
    // not three.
    QString messages;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
        messages += QStringLiteral("dexil-cli: ") + line + u'\n';
    return messages;
}

// The base class makes the scratch folder first, then db gets its path, and only then does the
// constructor's body fill the glossary. The tests rely on that order.
class CliCheckTest : public test::CliFixture {
protected:
    CliCheckTest() { test::makeGlossary(db, Mixed); }

    QString db = folder.file("terms.mdb");
};

TEST_F(CliCheckTest, PublishSaysOnTheErrorOutputWhatThePageLeftOutAndWhy)
{
    const QString page = folder.file("terms.htm");
    EXPECT_EQ(run({"publish", "--db", db, "--out", page}), ExitSuccess);
    EXPECT_EQ(err, asMessages(Summary));
    EXPECT_EQ(out, "");
    const QByteArray written = test::TempFolder::read(page);
    // One <dt> for each published record ties the page itself to the 2 in the summary.
    EXPECT_EQ(written.count("<dt>"), 2);
}

TEST_F(CliCheckTest, CheckPrintsTheSummaryAndWritesNoPage)
{
    // The file names are taken after the glossary was made, so a page or leftover file written by
    // check would show as a difference.
    const QStringList before = QDir(folder.path()).entryList(QDir::Files);
    EXPECT_EQ(run({"check", "--db", db}), ExitSuccess);
    EXPECT_EQ(out, Summary);
    EXPECT_EQ(err, "");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), before);
}

// The terms stand under their reason in the order of the rows in Mixed. "odd date" has the text
// "soon" for its expiry, which cannot be read as a date and so counts as having none.
TEST_F(CliCheckTest, CheckWithListNamesTheTermsUnderEachReason)
{
    EXPECT_EQ(run({"check", "--db", db, "--list"}), ExitSuccess);
    EXPECT_EQ(out, "Records published: 2 of 8\n"
                   "Left out: 6\n"
                   "  marked don't publish: 1\n"
                   "    hidden\n"
                   "  expired: 1\n"
                   "    old\n"
                   "  never reviewed (no don't-publish flag): 2\n"
                   "    imported\n"
                   "    imported too\n"
                   "  no expiry date: 2\n"
                   "    undated\n"
                   "    odd date\n");
    EXPECT_EQ(err, "");
}

TEST_F(CliCheckTest, AnEmptyGlossaryHasNothingToLeaveOut)
{
    const QString empty = folder.file("empty.mdb");
    test::makeGlossary(empty);
    // Every reason keeps its line at zero, so the summary has the same shape for any glossary.
    const char* const nothing = "Records published: 0 of 0\n"
                                "Left out: 0\n"
                                "  marked don't publish: 0\n"
                                "  expired: 0\n"
                                "  never reviewed (no don't-publish flag): 0\n"
                                "  no expiry date: 0\n";
    // With nothing left out there are no terms to name, so --list must give the same text as the
    // plain check.
    for (const QStringList& arguments :
         {QStringList{"check", "--db", empty}, QStringList{"check", "--db", empty, "--list"}}) {
        EXPECT_EQ(run(arguments), ExitSuccess);
        EXPECT_EQ(out, nothing);
        EXPECT_EQ(err, "");
    }
    EXPECT_EQ(run({"publish", "--db", empty, "--out", folder.file("empty.htm")}), ExitSuccess);
    EXPECT_EQ(err, asMessages(nothing));
}

TEST_F(CliCheckTest, AMissingOrBadGlossaryIsAFailureWithItsReason)
{
    folder.write("notes.txt", "not a database");
    // One path names nothing and the other a file of plain text, so each case must fail with its
    // own reason.
    const struct {
        QString db;
        const char* reason;
    } cases[] = {
        {folder.file("missing.mdb"), "does not exist"},
        {folder.file("notes.txt"), "not a glossary"},
    };
    for (const auto& c : cases) {
        // Each case runs with and without --list, so that the option cannot hide the failure or
        // put part of a report on the standard output.
        for (const QStringList& extra : {QStringList{}, QStringList{"--list"}}) {
            EXPECT_EQ(run(QStringList{"check", "--db", c.db} + extra), ExitFailure) << c.reason;
            EXPECT_EQ(out, "");
            EXPECT_TRUE(err.startsWith("dexil-cli: ")) << err.toStdString();
            EXPECT_TRUE(err.contains(c.reason)) << err.toStdString();
        }
    }
    // Leaving out a required option has its own exit code, apart from that of a glossary that
    // cannot be opened.
    EXPECT_EQ(run({"check"}), ExitUsage);
    EXPECT_EQ(err, "dexil-cli: check needs --db FILE\nTry 'dexil-cli --help'.\n");
}

TEST_F(CliCheckTest, CheckIsInTheUsageAndHasItsOwnHelp)
{
    EXPECT_EQ(run({"--help"}), ExitSuccess);
    EXPECT_TRUE(out.contains("  check   --db FILE [--list]\n")) << out.toStdString();
    EXPECT_EQ(run({"check", "--help"}), ExitSuccess);
    EXPECT_TRUE(out.startsWith("usage: dexil-cli check --db FILE [--list]\n")) << out.toStdString();
    for (const char* option : {"  --db FILE", "  --list", "  --settings FILE", "  -h, --help"})
        EXPECT_TRUE(out.contains(option)) << option;
    // check writes no page, so its help must not offer the option that names one.
    EXPECT_FALSE(out.contains("--out"));
}

} // namespace
