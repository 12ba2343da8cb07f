// A glossary of 100,000 records of 50-character terms and 64 KB definitions
// (about 6.6 GB): it opens, publishes and prints. Its page takes as much
// again for a while; the report goes to a printer that keeps only what the
// test looks at.
#include "cli/cli.h"
#include "fake_clock.h"
#include "glossary_fixture.h"
#include "platform/printer.h"
#include "print/record_printer.h"
#include "records/record_store.h"
#include "robustness_support.h"
#include "settings/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <sqlite3.h>

using namespace dexil;
using namespace dexil::test;

namespace {

constexpr int RecordCount = 100'000;
constexpr int TermLength = 50;
constexpr int DefinitionLength = 64 * 1024;
// The glossary and its page, about 6.6 GB each, with room to spare for the
// other tests and programs that share the disk.
constexpr qint64 NeededBytes = qint64(20) << 30;
// What must stay free beyond the page while it is written.
constexpr qint64 SpareBytes = qint64(3) << 30;
// Records whose outputs are looked at in full: the first, one inside, the last.
const std::set<int> SpotRecords = {1, 54'321, RecordCount};

// "term-000042-xxx…", exactly 50 characters.
QByteArray termOf(int record)
{
    QByteArray term = "term-" + QByteArray::number(record).rightJustified(6, '0') + '-';
    return term.leftJustified(TermLength, 'x');
}

// Blank-separated words, the same for every record, that fill a definition.
const QByteArray& commonWords()
{
    static const QByteArray words = [] {
        QByteArray text;
        for (int word = 0; text.size() < DefinitionLength; ++word)
            text += 'w' + QByteArray::number(word) + ' ';
        return text;
    }();
    return words;
}

// Exactly 64 KB: the record's number at both ends, so that a definition
// shown under another record's term shows, and common words between. Only
// blanks separate the words, so every line break of the report falls on one.
void definitionInto(QByteArray& text, int record)
{
    const QByteArray number = QByteArray::number(record);
    text = "Definition of record " + number + " ";
    const QByteArray end = " end of record " + number;
    text.append(commonWords().constData(), DefinitionLength - text.size() - end.size());
    text += end;
}

QByteArray definitionOf(int record)
{
    QByteArray text;
    definitionInto(text, record);
    return text;
}

// Writes the records straight into SQLite: one transaction, one prepared
// statement, bound values.
void fillGlossary(const QString& path)
{
    makeGlossary(path);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "INSERT INTO TPNote (ShortDesc, Note830, category, PubFlag, "
                                 "NewFlag, EntryDate, ExpireDate) VALUES (?1, ?2, 'Large', 0, 0, "
                                 "'2026-01-05 10:00:00', '2099-01-05 10:00:00')",
                                 -1, &insert, nullptr),
              SQLITE_OK);
    QByteArray definition;
    definition.reserve(DefinitionLength + 64);
    for (int record = 1; record <= RecordCount; ++record) {
        const QByteArray term = termOf(record);
        definitionInto(definition, record);
        sqlite3_bind_text(insert, 1, term.constData(), int(term.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, definition.constData(), int(definition.size()), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Reads the page line by line, as large as it is, and checks its shape and
// the spot records' entries in full.
void checkPage(const QString& path)
{
    // stdio's getline reads a page of gigabytes at the speed of the disk.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> page(
        std::fopen(QFile::encodeName(path).constData(), "rb"), std::fclose);
    ASSERT_TRUE(page);
    qint64 links = 0;
    qint64 entries = 0;
    int spotEntries = 0;
    int expectDefinitionOf = 0; // the spot record whose <dd> line comes next
    char* buffer = nullptr;
    std::size_t capacity = 0;
    const auto freeBuffer = qScopeGuard([&buffer] { std::free(buffer); });
    QByteArrayView line;
    ssize_t length;
    while ((length = ::getline(&buffer, &capacity, page.get())) > 0) {
        line = QByteArrayView(buffer, length);
        ASSERT_TRUE(line.endsWith("\r\n")) << "line after " << entries << " entries";
        if (line.startsWith("<a href=")) {
            ++links;
        } else if (line.startsWith("<dt><a name=\"")) {
            ++entries;
            expectDefinitionOf = 0;
            if (SpotRecords.count(int(entries))) {
                const QByteArray term = termOf(int(entries));
                EXPECT_EQ(line, "<dt><a name=\"" + term + "\"></a><b>" + term + "</b>\r\n");
                expectDefinitionOf = int(entries);
            }
        } else if (expectDefinitionOf && line.startsWith("<dd>")) {
            EXPECT_TRUE(line == "<dd>" + definitionOf(expectDefinitionOf) + "\r\n")
                << "the definition of record " << expectDefinitionOf;
            ++spotEntries;
            expectDefinitionOf = 0;
        }
    }
    EXPECT_EQ(links, RecordCount) << "the table of contents lists every record";
    EXPECT_EQ(entries, RecordCount);
    EXPECT_EQ(spotEntries, int(SpotRecords.size()));
    EXPECT_TRUE(line == "</html>\r\n") << "the page is whole";
}

// A printer that counts the lines of the report and keeps those of the
// spot records' blocks.
class CountingPrinter final : public Printer {
public:
    void setFontName(const QString&) override {}
    void setFontSize(int) override {}
    void setBold(bool) override {}
    void printLine(QStringView line) override
    {
        ++lines_;
        longest_ = std::max(longest_, line.size());
        // A block begins with a blank line, before its term.
        if (line.isEmpty())
            keeping_ = 0;
        if (line.startsWith(u"      Term: ")) {
            ++blocks_;
            keeping_ = SpotRecords.count(int(blocks_)) ? int(blocks_) : 0;
        }
        if (keeping_)
            kept_[keeping_].push_back(line.toString());
    }
    void newPage() override { ++page_; }
    int page() const override { return page_; }
    std::optional<DexilError> endJob() override
    {
        ++ended_;
        return std::nullopt;
    }
    void abortJob() override {}

    qint64 lines() const { return lines_; }
    qint64 blocks() const { return blocks_; }
    qsizetype longest() const { return longest_; }
    int ended() const { return ended_; }
    const std::vector<QString>& block(int record) { return kept_[record]; }

private:
    int page_ = 1;
    qint64 lines_ = 0;
    qint64 blocks_ = 0;
    qsizetype longest_ = 0;
    int keeping_ = 0;
    int ended_ = 0;
    std::map<int, std::vector<QString>> kept_;
};

// The wrapped lines of a block put together again: each holds a piece
// after the twelve blanks of its indent, and a break took one blank.
QByteArray unwrappedDefinition(const std::vector<QString>& block)
{
    const auto label =
        std::find(block.begin(), block.end(), QStringLiteral("          Definition:"));
    EXPECT_NE(label, block.end());
    QStringList pieces;
    for (auto line = label + 1; line != block.end(); ++line) {
        EXPECT_TRUE(line->startsWith(QString(12, u' '))) << line->toStdString();
        pieces << line->mid(12);
    }
    return pieces.join(u' ').toUtf8();
}

TEST(LargeDatabase, HundredThousandRecordsOf64KBOpenPublishAndPrint)
{
    TempFolder folder;
    const qint64 available = QStorageInfo(folder.path()).bytesAvailable();
    if (available < NeededBytes)
        GTEST_SKIP() << "needs " << (NeededBytes >> 30) << " GB free in "
                     << folder.path().toStdString() << ", has " << (available >> 20) << " MB";
    const QString path = folder.file("large.mdb");
    ASSERT_NO_FATAL_FAILURE(fillGlossary(path));

    const CliRun count = runCliProgram({"count", "--db", path}, folder.path());
    EXPECT_EQ(count.exitCode, ExitSuccess) << count.err.toStdString();
    EXPECT_EQ(count.out, "100000 records\n");

    // The disk is shared: what others wrote while the glossary was filled
    // may leave too little room for its page, which is as large again.
    const qint64 glossaryBytes = QFileInfo(path).size();
    const qint64 roomForPage = QStorageInfo(folder.path()).bytesAvailable();
    if (roomForPage < glossaryBytes + SpareBytes)
        GTEST_SKIP() << "the page needs about " << (glossaryBytes >> 20) << " MB, and only "
                     << (roomForPage >> 20) << " MB are left";
    const CliRun publish =
        runCliProgram({"publish", "--db", path, "--out", "large.htm"}, folder.path());
    // A full disk is reported as it should be; but when others filled it
    // while the page was written, it says nothing of the page itself.
    if (publish.exitCode == ExitFailure && publish.err.contains(u"No space left on device"))
        GTEST_SKIP() << "the disk filled while the page was written (" << (roomForPage >> 20)
                     << " MB were free before): " << publish.err.toStdString();
    EXPECT_EQ(publish.exitCode, ExitSuccess) << publish.err.toStdString();
    checkPage(folder.file("large.htm"));
    QFile::remove(folder.file("large.htm"));

    Database database = Database::open(path);
    RecordSet set = database.openRecordSet(QStringLiteral("TPNote"));
    ASSERT_EQ(set.recordCount(), RecordCount);
    Settings settings;
    settings.PrintToFile = 0;
    // One header, so that a block's lines follow each other unbroken.
    settings.PageBreak = 0;
    const FakeClock clock{QDateTime(QDate(2026, 12, 22), QTime(10, 30))};
    CountingPrinter printer;
    RecordPrinter report(
        settings, clock, &printer, [] { return QStringLiteral("Dexil v1.1"); },
        [path] { return path; });
    report.printHeader();
    for (; !set.atEnd(); set.moveNext())
        report.printRecord(set);
    EXPECT_TRUE(report.endJob());
    EXPECT_EQ(printer.ended(), 1);
    EXPECT_TRUE(report.failure().isEmpty());
    EXPECT_EQ(printer.blocks(), RecordCount);
    EXPECT_LE(printer.longest(), 12 + RecordPrinter::NormalWidth - 6) << "no line is too long";
    // Each record: a blank line, the term, the categories, the label and
    // its wrapped definition.
    EXPECT_GT(printer.lines(), qint64(RecordCount) * (4 + DefinitionLength / 64));
    for (int record : SpotRecords) {
        const std::vector<QString>& block = printer.block(record);
        ASSERT_FALSE(block.empty()) << record;
        EXPECT_EQ(block[0], "      Term: " + QString::fromLatin1(termOf(record)));
        EXPECT_TRUE(unwrappedDefinition(block) == definitionOf(record))
            << "the definition of record " << record << " printed whole";
    }

    set.close();
    database.close();
    EXPECT_TRUE(QFile::remove(path));
}

} // namespace
