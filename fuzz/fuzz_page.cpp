// The page writer over a small glossary made from the input: odd values of
// every type in every column, text that is not valid UTF-8 or UTF-16
// included. The page file holds each written line and CR LF, nothing else;
// it holds no zero byte; the table of contents links exactly the entries
// the page holds.

#include "fuzz_check.h"
#include "publish/page_file.h"
#include "publish/page_writer.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <algorithm>
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

using namespace dexil;

namespace {

// Takes a copy of each line, since the view it is given need not outlive the call. The lines stay
// in the order written, which the comparison with the page file and the search for the table of
// contents depend on.
class CapturingSink final : public LineSink {
public:
    void writeLine(QStringView line) override { lines.push_back(line.toString()); }
    std::vector<QString> lines;
};

// The process id in the name keeps fuzzers that run side by side from writing over each other's
// glossary and page. /dev/shm is held in memory on Linux, so the many small files cost no disk
// writes.
QString scratchFolder()
{
    const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const QString folder = base + QStringLiteral("/dexil-fuzz-page-%1").arg(getpid());
    QDir().mkpath(folder);
    return folder;
}

QByteArray schema()
{
    QFile file(QStringLiteral(DEXIL_SCHEMA_FILE));
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

// Whether any stored text holds a line break, which the page keeps as stored.
bool anyLineBreak = false;

// ConsumeIntegralInRange includes both ends, so an ordinary column draws 0 to 4 and only a date
// column can draw 5, the well-formed date under default. The texts are bound with SQLITE_TRANSIENT
// because their buffers end with the case, before the statement is stepped.
void bindValue(sqlite3_stmt* insert, int index, FuzzedDataProvider& input, bool isDate)
{
    switch (input.ConsumeIntegralInRange(0, isDate ? 5 : 4)) {
    case 0:
        sqlite3_bind_null(insert, index);
        return;
    case 1:
        // The range goes past 0 and 1 on both sides, so a flag column also meets numbers that are
        // not plain flags.
        sqlite3_bind_int64(insert, index, input.ConsumeIntegralInRange<std::int64_t>(-2, 3));
        return;
    case 2: {
        // Bytes as another program may have stored them, valid UTF-8 or not.
        const std::string bytes = input.ConsumeRandomLengthString(80);
        anyLineBreak |= bytes.find_first_of("\r\n") != std::string::npos;
        sqlite3_bind_text(insert, index, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    case 3: {
        // UTF-16 as it stands, halves of surrogate pairs alone included.
        const std::string bytes = input.ConsumeRandomLengthString(80);
        // An odd last byte is dropped: 5 bytes give 2 UTF-16 units. SQLite wants the length in
        // bytes, so the bind below passes 2 * 2 = 4.
        const QString text(reinterpret_cast<const QChar*>(bytes.data()),
                           qsizetype(bytes.size() / 2));
        anyLineBreak |= text.contains(u'\r') || text.contains(u'\n');
        sqlite3_bind_text16(insert, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    case 4:
        sqlite3_bind_double(insert, index, input.ConsumeFloatingPoint<double>());
        return;
    default: {
        // The day stops at 28, so the date exists in every month, February included.
        const QString date = QString::asprintf(
            "%04d-%02d-%02d %02d:%02d:%02d", input.ConsumeIntegralInRange(2020, 2030),
            input.ConsumeIntegralInRange(1, 12), input.ConsumeIntegralInRange(1, 28),
            input.ConsumeIntegralInRange(0, 23), input.ConsumeIntegralInRange(0, 59),
            input.ConsumeIntegralInRange(0, 59));
        const QByteArray bytes = date.toUtf8();
        sqlite3_bind_text(insert, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

// Builds the glossary afresh for each input: the old file goes first, so no record of an earlier
// run is left, and the connection is closed before the caller opens the file through Database.
void makeGlossary(const QString& path, FuzzedDataProvider& input)
{
    static const QByteArray tableSql = schema();
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK ||
        sqlite3_exec(db, tableSql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO TPNote (ShortDesc, Note830, Log, category, subcategory, "
                       "PubFlag, NewFlag, EntryDate, ExpireDate) VALUES (?,?,?,?,?,?,?,?,?)",
                       -1, &insert, nullptr);
    // One transaction around the inserts, so SQLite commits once and not after each record. Zero
    // records is a valid draw and gives an empty glossary.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const int records = input.ConsumeIntegralInRange(0, 6);
    for (int r = 0; r < records; ++r) {
        // Columns 6 to 9 are PubFlag, NewFlag, EntryDate and ExpireDate, so the two flags can
        // receive a date text as well.
        for (int column = 1; column <= 9; ++column)
            bindValue(insert, column, input, column >= 6);
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::abort();
        // A stepped statement must be reset before it takes new values. Old bindings survive the
        // reset, but the loop binds all nine columns again.
        sqlite3_reset(insert);
    }
    // The statement is finalized before the close, as sqlite3_close refuses a connection that
    // still has one.
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Text for the page options. Bytes that are not valid UTF-8 become U+FFFD here, and line breaks
// count towards anyLineBreak because this text can reach the page too.
QString takeText(FuzzedDataProvider& input)
{
    const std::string bytes = input.ConsumeRandomLengthString(20);
    QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    anyLineBreak |= text.contains(u'\r') || text.contains(u'\n');
    return text;
}

// The anchors the table of contents links to, and the anchors of the entries.
std::vector<QString> linkedAnchors(const std::vector<QString>& lines)
{
    std::vector<QString> anchors;
    const auto start = std::find(lines.begin(), lines.end(), u"<h4>Table of Contents</h4>");
    // The heading and the opening paragraph must both be there, so start + 2 below is at most the
    // end of the lines.
    FUZZ_CHECK(start != lines.end() && start + 1 != lines.end() && start[1] == u"<p>");
    const QString prefix = QStringLiteral("<a href=\"#");
    for (auto line = start + 2; line != lines.end() && *line != u"<p>"; ++line) {
        FUZZ_CHECK(line->startsWith(prefix), fuzz::shown(*line));
        const qsizetype end = line->indexOf(u"\">", prefix.size());
        FUZZ_CHECK(end >= 0, fuzz::shown(*line));
        // With the 10-character prefix, the line <a href="#x1"> has its closing quote at 12, and
        // mid(10, 2) gives "x1".
        anchors.push_back(line->mid(prefix.size(), end - prefix.size()));
    }
    return anchors;
}

// Collects the anchor of each line that opens an entry and passes over the others. The result
// keeps the page's order, repeats included.
std::vector<QString> entryAnchors(const std::vector<QString>& lines)
{
    std::vector<QString> anchors;
    const QString prefix = QStringLiteral("<dt><a name=\"");
    for (const QString& line : lines) {
        if (!line.startsWith(prefix))
            continue;
        const qsizetype end = line.indexOf(u"\"></a>", prefix.size());
        FUZZ_CHECK(end >= 0, fuzz::shown(line));
        anchors.push_back(line.mid(prefix.size(), end - prefix.size()));
    }
    return anchors;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString folder = scratchFolder();
    const QString db = folder + QStringLiteral("/terms.mdb");
    const QString out = folder + QStringLiteral("/terms.htm");

    FuzzedDataProvider input(data, size);
    // The flag is global and the fuzzer calls this function many times in one process, so a line
    // break in an earlier input must not switch off the CR LF check for this one.
    anyLineBreak = false;
    PageOptions options;
    // The order of these draws decides what a saved input means. Moving one changes what an old
    // input reproduces.
    options.byCategory = input.ConsumeBool();
    const bool sorted = input.ConsumeBool();
    options.title = takeText(input);
    options.backgroundColour = takeText(input);
    options.textColour = takeText(input);
    PageContext context;
    context.boldTerms = input.ConsumeIntegralInRange(0, 2);
    context.appTitle = QStringLiteral("Dexil v1.1");
    context.todayDate = QStringLiteral("12/22/26");
    // A fixed time keeps both renderings alike and lets a failing input be repeated later.
    context.now = QDateTime(QDate(2026, 12, 22), QTime(10, 0));
    makeGlossary(db, input);

    const Database database = Database::open(db);
    const SortOrder order = sorted ? SortOrder::parse(u"ShortDesc, Note830") : SortOrder();
    RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"), order);
    context.recCount = noteSet.recordCount();
    // Without the old page gone, a publish that wrote nothing could be judged by the file of the
    // run before.
    QFile::remove(out);
    const std::optional<DexilError> error = publishPage(out, database, noteSet, options, context);
    FUZZ_CHECK(!error, error ? error->text() : QString());

    QFile file(out);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    const QByteArray page = file.readAll();

    // The page is rendered a second time from a record set of its own, in the same order and with
    // the same options, so the result does not depend on where publishing left noteSet.
    RecordSet again = database.openRecordSet(QStringLiteral("TPNote"), order);
    CapturingSink sink;
    PageWriter(database, again, options, context, sink).writePage();

    // Each line on its own in UTF-8 (a surrogate without its other half as
    // U+FFFD) without its NUL characters, then CR LF.
    QByteArray expected;
    for (const QString& line : sink.lines) {
        // A stateful encoder would hold back a high surrogate at the end of one line and join it
        // to the next. Stateless, with a new encoder per line, keeps the lines apart.
        QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
        expected += QByteArray(utf8.encode(QString(line).remove(QChar(u'\0'))));
        expected += "\r\n";
    }
    if (page != expected) {
        // Finds the first differing byte; where one text is the start of the other, that is the
        // shorter length. The message shows 24 bytes from 8 before it, so a difference at 100
        // shows bytes 92 to 115.
        qsizetype at = 0;
        while (at < page.size() && at < expected.size() && page[at] == expected[at])
            ++at;
        fuzz::fail(
            "page == expected", __FILE__, __LINE__,
            QStringLiteral("at %1: written %2, expected %3")
                .arg(at)
                .arg(
                    QString::fromLatin1(page.mid(std::max<qsizetype>(at - 8, 0), 24).toHex()),
                    QString::fromLatin1(expected.mid(std::max<qsizetype>(at - 8, 0), 24).toHex())));
    }
    FUZZ_CHECK(!page.contains('\0'));
    FUZZ_CHECK(page.startsWith("<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n") &&
               page.endsWith("</html>\r\n"));
    if (!anyLineBreak) {
        // Without line breaks in the stored texts every line ends with CR LF.
        for (qsizetype i = 0; i < page.size(); ++i) {
            // Both directions are needed: the first check finds a line feed without its carriage
            // return, the second a carriage return without its line feed.
            if (page[i] == '\n')
                FUZZ_CHECK(i > 0 && page[i - 1] == '\r');
            if (page[i] == '\r')
                FUZZ_CHECK(i + 1 < page.size() && page[i + 1] == '\n');
        }
    }

    std::vector<QString> linked = linkedAnchors(sink.lines);
    std::vector<QString> entries = entryAnchors(sink.lines);
    // The page may hold fewer entries than the glossary has records, but not more.
    FUZZ_CHECK(qint64(entries.size()) <= context.recCount);
    // The two lists may be in different orders, so they are sorted first. Comparing whole lists
    // also finds an anchor that occurs more often in one than in the other.
    std::sort(linked.begin(), linked.end());
    std::sort(entries.begin(), entries.end());
    FUZZ_CHECK(linked == entries);
    return 0;
}
