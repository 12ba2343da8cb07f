// The modern page in real tools: HTML Tidy finds no errors in it, and in
// Chromium axe-core finds nothing critical or serious, the search box narrows
// the entries (folding letters as Find does), and screenshots at 1280 and 390 pixels are kept in
// the build folder.
#include "glossary_fixture.h"
#include "publish/page_file.h"
#include "publish/page_style.h"
#include "temp_folder.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace dexil;
using dexil::test::RawRecord;

namespace {

// An exit code of -1 stands for a tool that did not start, ran out of time or crashed.
struct ToolRun {
    int exitCode = -1;
    QString output;
    QString errors;
};

// Waits for the tool to end, by default for up to two minutes. A tool that cannot be run is
// reported in the same form as one that fails, with the reason in errors, so callers need only
// check the exit code and print that text.
ToolRun runTool(const QString& program, const QStringList& arguments, int timeoutMs = 120'000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs))
        return {-1, {}, QStringLiteral("%1 did not run: %2").arg(program, process.errorString())};
    // The exit code means nothing after a crash, so it is replaced by -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Where scripts/install-deps puts axe-core and playwright-core.
QString nodeModules()
{
    // An empty variable counts as unset. With neither variable given, the result is
    // .cache/dexil-test/node/node_modules in the home folder. Whether it exists is left to the
    // caller.
    const QByteArray given = qgetenv("DEXIL_NODE_MODULES");
    if (!given.isEmpty())
        return QString::fromLocal8Bit(given);
    QString cache = QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME"));
    if (cache.isEmpty())
        cache = QDir::home().filePath(QStringLiteral(".cache"));
    return QDir(cache).filePath(QStringLiteral("dexil-test/node/node_modules"));
}

// A path given in the environment is returned without a check; otherwise the search path is tried,
// and an empty result means that no browser was found.
QString chromium()
{
    const QByteArray given = qgetenv("DEXIL_CHROMIUM");
    if (!given.isEmpty())
        return QString::fromLocal8Bit(given);
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

// Gives each test a new glossary of eleven records, of which "hidden" is not published, so a page
// has ten entries. The terms and categories include quotes, tags, an ampersand, a number and
// letters outside ASCII, to try escaping, grouping and search.
class ModernPageBrowserTest : public ::testing::Test {
protected:
    ModernPageBrowserTest()
    {
        // The default locale holds for the whole process; it is fixed so that pages do not vary
        // with the machine, and the destructor sets it back.
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        test::makeGlossary(
            folder.file("gloss.mdb"),
            std::vector<RawRecord>{
                {"apple",
                 "A <b>round</b> fruit.",
                 {},
                 "Fruit",
                 "",
                 0,
                 1,
                 "2026-01-05",
                 "2027-01-05"},
                {"St. John's, \"the\" place",
                 "Say \"hi\" <i>&amp;</i>",
                 {},
                 "Places",
                 "Towns",
                 0,
                 0,
                 "2025-06-30",
                 "2027-12-23"},
                {"</dl>",
                 "A tag as a term.",
                 {},
                 "<b>Tags</b> & 'more'",
                 "",
                 0,
                 0,
                 "2026-12-01",
                 "2027-01-05"},
                {"\u00c9clair", "Pastry.", {}, "Fruit", "", 0, 0, "2026-12-01", "2027-01-05"},
                {"\u03a9mega", "Last letter.", {}, "Greek", "", 0, 0, "2026-12-01", "2027-01-05"},
                {"1984", "A year.", {}, "Years", "", 0, 1, "2026-12-01", "2027-01-05"},
                {"banana",
                 "Long and yellow.",
                 {},
                 "Fruit",
                 "Yellow",
                 0,
                 0,
                 "2026-12-01",
                 "2027-01-05"},
                {"hidden", "Not published.", {}, "Fruit", "", 1, 0, "2026-12-01", "2027-01-05"},
                {"Stra\u00dfe", "A street.", {}, "Places", "", 0, 0, "2026-12-01", "2027-01-05"},
                {"\u00c6r\u00f8sk\u00f8bing",
                 "A town.",
                 {},
                 "Places",
                 "",
                 0,
                 0,
                 "2026-12-01",
                 "2027-01-05"},
                {"\u0141\u00f3d\u017a",
                 "A city.",
                 {},
                 "Places",
                 "",
                 0,
                 0,
                 "2026-12-01",
                 "2027-01-05"},
            });
        // The folder must exist before publish writes into it.
        QDir().mkpath(artefacts);
    }
    ~ModernPageBrowserTest() override { QLocale::setDefault(QLocale::system()); }

    // Writes the modern page to the artefact folder and returns its path. A failure is recorded
    // but does not stop the test, so the path comes back even then.
    QString publish(const QString& name, bool byCategory)
    {
        Database db = Database::open(folder.file("gloss.mdb"));
        RecordSet set = db.openRecordSet(QStringLiteral("TPNote"));
        // Date and time are fixed, so the page does not depend on the day of the run. The record
        // count is that of the whole table, the unpublished record included.
        const PageContext context{1, "Dexil v1.1", "22/12/2026", set.recordCount(),
                                  QDateTime(QDate(2026, 12, 22), QTime(10, 30))};
        // The title has quotes and angle brackets, which must be escaped to keep the page valid.
        const PageOptions options{"Browser \"check\" <page>", "lightgray", "black", byCategory};
        const QString path = QDir(artefacts).filePath(name);
        const std::optional<DexilError> failure =
            publishPage(path, db, set, options, context, nullptr, PageStyle::Modern);
        EXPECT_FALSE(failure) << (failure ? failure->text().toStdString() : "");
        return path;
    }

    // The glossary goes away with this temporary folder, while the pages and screenshots stay in
    // the artefact folder.
    test::TempFolder folder;
    const QString artefacts = QStringLiteral(DEXIL_BROWSER_ARTEFACTS);
};

TEST_F(ModernPageBrowserTest, TidyFindsNoErrors)
{
    // A missing tidy fails the test, unlike a missing Chromium, which skips the other one.
    const QString tidy = QStandardPaths::findExecutable(QStringLiteral("tidy"));
    ASSERT_FALSE(tidy.isEmpty()) << "tidy is missing: run scripts/install-deps";
    // Grouping by category gives the page another structure, so both layouts are checked.
    for (const bool byCategory : {false, true}) {
        const QString page =
            publish(byCategory ? "modern-by-category.htm" : "modern.htm", byCategory);
        // 0: clean, 1: warnings only, 2: errors. The page is clean.
        const ToolRun checked = runTool(tidy, {"-e", "-q", page});
        EXPECT_EQ(checked.exitCode, 0) << checked.errors.toStdString();
        EXPECT_FALSE(checked.errors.contains(QStringLiteral("Error:")))
            << checked.errors.toStdString();
    }
}

TEST_F(ModernPageBrowserTest, AxeFindsNothingSeriousAndTheSearchNarrowsTheEntries)
{
    const QString browser = chromium();
    if (browser.isEmpty())
        GTEST_SKIP() << "chromium is not installed";
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    ASSERT_FALSE(node.isEmpty()) << "node is missing: run scripts/install-deps";
    ASSERT_TRUE(QFile::exists(nodeModules() + QStringLiteral("/axe-core/axe.min.js")))
        << "axe-core is missing from " << nodeModules().toStdString()
        << ": run scripts/install-deps";
    for (const bool byCategory : {false, true}) {
        const QString page =
            publish(byCategory ? "modern-by-category.htm" : "modern.htm", byCategory);
        // One folder for each layout, so that the second pass does not overwrite the first one's
        // screenshots.
        const QString shots = QDir(artefacts).filePath(byCategory ? "by-category" : "by-term");
        QDir().mkpath(shots);
        const ToolRun checked = runTool(
            node, {QStringLiteral(DEXIL_PAGE_CHECK_SCRIPT), page, shots, browser, nodeModules()});
        // The output is worth parsing only if the script succeeded.
        ASSERT_EQ(checked.exitCode, 0) << checked.errors.toStdString();
        const QJsonObject result = QJsonDocument::fromJson(checked.output.toUtf8()).object();
        // Text that is not a JSON object parses to an empty one, so this catches broken output
        // before the lookups below quietly return defaults.
        ASSERT_FALSE(result.isEmpty()) << checked.output.toStdString();
        // Collects every grave finding before comparing, so a failure names them all with rule,
        // impact and colour scheme. Lesser impacts are let through.
        QStringList serious;
        for (const QJsonValue& violation : result[QStringLiteral("violations")].toArray()) {
            const QString impact = violation[QStringLiteral("impact")].toString();
            if (impact == u"critical" || impact == u"serious")
                serious << violation[QStringLiteral("id")].toString() + u' ' + impact + u' ' +
                               violation[QStringLiteral("scheme")].toString();
        }
        EXPECT_EQ(serious, QStringList()) << checked.output.toStdString();
        // "ECLAIR" finds "Éclair" only: case and accents ignored.
        EXPECT_EQ(result[QStringLiteral("shownAfterSearch")].toInt(), 1)
            << checked.output.toStdString();
        // The total is 10 and not 11 because the unpublished record is not on the page.
        EXPECT_EQ(result[QStringLiteral("shownText")].toString(), "1 of 10 entries");
        // Typed plainly, the letters that have no accent to drop find their terms.
        const QJsonObject found = result[QStringLiteral("found")].toObject();
        // The sharp s is searched as ss, the ligature as ae, and the stroked letters as plain o
        // and l. So "aero" matches the start of the town's name.
        const std::pair<const char*, QString> searches[] = {
            {"strasse", QStringLiteral("Stra\u00dfe")},
            {"aero", QStringLiteral("\u00c6r\u00f8sk\u00f8bing")},
            {"lodz", QStringLiteral("\u0141\u00f3d\u017a")},
        };
        // Compares whole lists, so a search that finds a second term as well fails too.
        for (const auto& [typed, term] : searches)
            EXPECT_EQ(found[QString::fromLatin1(typed)].toArray(), QJsonArray({term}))
                << typed << ": " << checked.output.toStdString();
        // A missing file has size 0 and fails here like an empty picture.
        for (const QJsonValue& shot : result[QStringLiteral("screenshots")].toArray())
            EXPECT_GT(QFileInfo(shot.toString()).size(), 1000) << shot.toString().toStdString();
        // Needed beside the loop, which would check nothing if the list were empty.
        EXPECT_EQ(result[QStringLiteral("screenshots")].toArray().size(), 4);
        // With scripts off, all ten entries must still be readable and the search box, which could
        // do nothing, must not show.
        const QJsonObject plain = result[QStringLiteral("withoutScript")].toObject();
        EXPECT_EQ(plain[QStringLiteral("entries")].toInt(), 10) << checked.output.toStdString();
        EXPECT_EQ(plain[QStringLiteral("visible")].toInt(), 10) << checked.output.toStdString();
        EXPECT_FALSE(plain[QStringLiteral("searchShown")].toBool());
    }
}

} // namespace
