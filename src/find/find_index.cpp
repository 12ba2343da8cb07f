#include "find_index.h"

#include "platform/dexil_error.h"
#include "records/fields.h"
#include "records/glossary_open.h"
#include "records/run_merge.h"
#include "text_fold.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <sqlite3.h>

namespace dexil {

namespace {

const QString Source = QStringLiteral("Find");

// The read-only connection of one load, closed on every path out.
class ReadConnection {
public:
    explicit ReadConnection(const QString& path)
    {
        if (!QFileInfo(path).isFile())
            throw DexilError(ErrorNumber::FileNotFound,
                             QStringLiteral("Could not find file '%1'.").arg(path), Source);
        // Only this connection's thread uses it: no locks. The file's own SQL
        // runs only what is safe, as in the store.
        const int rc =
            detail::openGlossaryFile(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, &db_);
        if (rc != SQLITE_OK)
            fail(rc);
        // Another program's write is waited out as the store waits it out.
        sqlite3_busy_timeout(db_, 5000);
    }
    ~ReadConnection() { sqlite3_close(db_); }
    ReadConnection(const ReadConnection&) = delete;
    ReadConnection& operator=(const ReadConnection&) = delete;

    sqlite3* db() const { return db_; }

    [[noreturn]] void fail(int rc) const
    {
        const QString text = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw DexilError(ErrorNumber::Locked, text, Source);
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_ERROR:
            throw DexilError(ErrorNumber::NotAGlossary, text, Source);
        default:
            throw DexilError(ErrorNumber::Other, text, Source);
        }
    }

private:
    sqlite3* db_ = nullptr;
};

class Statement {
public:
    Statement(const ReadConnection& connection, const std::string& sql) : connection_(connection)
    {
        const int rc =
            sqlite3_prepare_v2(connection.db(), sql.c_str(), int(sql.size()), &stmt_, nullptr);
        if (rc != SQLITE_OK)
            connection.fail(rc);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // True on a row, false at the end; a failure throws.
    bool step()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        connection_.fail(rc);
    }
    std::string_view text(int column) const
    {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        const int size = sqlite3_column_bytes(stmt_, column);
        return bytes ? std::string_view(bytes, std::size_t(size)) : std::string_view();
    }
    qint64 integer(int column) const { return sqlite3_column_int64(stmt_, column); }

private:
    const ReadConnection& connection_;
    sqlite3_stmt* stmt_ = nullptr;
};

std::string quoted(const QString& name)
{
    return '"' + name.toStdString() + '"';
}

// The name the row number goes by in SQL: the first of rowid, _rowid_ and
// oid that no column of the table hides.
std::string rowNumberName(const ReadConnection& connection)
{
    std::vector<QString> columns;
    Statement info(connection, "PRAGMA table_info(\"TPNote\")");
    while (info.step())
        columns.push_back(QString::fromUtf8(info.text(1).data(), qsizetype(info.text(1).size())));
    if (columns.empty())
        throw DexilError(ErrorNumber::NotAGlossary,
                         QStringLiteral("The file holds no glossary table."), Source);
    for (const char* name : {"rowid", "_rowid_", "oid"}) {
        const bool hidden = std::any_of(columns.begin(), columns.end(), [&](const QString& c) {
            return c.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0;
        });
        if (!hidden)
            return name;
    }
    throw DexilError(ErrorNumber::NotAGlossary,
                     QStringLiteral("The glossary table has no row numbers."), Source);
}

} // namespace

void FindIndex::Block::add(std::string_view text)
{
    bytes.append(text);
    bytes.push_back('\0');
    starts.push_back(bytes.size());
}

FindIndex::Gathered::Gathered()
{
    terms.starts.push_back(0);
    folded.starts.push_back(0);
    texts.starts.push_back(0);
}

void FindIndex::Gathered::add(qint64 rowid, std::string_view term, std::string_view definition,
                              std::string_view notes, bool withTexts)
{
    rowids.push_back(rowid);
    terms.add(term);
    appendFoldedUtf8(folded.bytes, term);
    folded.bytes.push_back('\0');
    folded.starts.push_back(folded.bytes.size());
    if (withTexts) {
        appendFoldedUtf8(texts.bytes, definition);
        texts.bytes.push_back('\0');
        appendFoldedUtf8(texts.bytes, notes);
        texts.bytes.push_back('\0');
        texts.starts.push_back(texts.bytes.size());
    }
}

FindIndex::FindIndex(std::vector<FindRecord> records, bool withTexts)
    : FindIndex(
          [&] {
              Gathered gathered;
              for (FindRecord& record : records) {
                  gathered.add(record.rowid, record.term, record.definition, record.notes,
                               withTexts);
                  record = FindRecord();
              }
              return gathered;
          }(),
          withTexts)
{
}

FindIndex::FindIndex(Gathered gathered, bool withTexts) : hasTexts_(withTexts)
{
    const std::size_t count = gathered.rowids.size();
    // The list shows the terms in the order of what is compared, so that
    // "éclair" stands beside "eclair"; the row number settles equal terms.
    // The first eight bytes, compared as one number, settle most pairs
    // without reaching for the strings.
    struct SortKey {
        std::uint64_t prefix;
        std::uint32_t record;
    };
    std::vector<SortKey> keys(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string_view folded = gathered.folded.of(i);
        std::uint64_t prefix = 0;
        for (std::size_t b = 0; b < 8; ++b) {
            const unsigned char byte = b < folded.size() ? folded[b] : 0;
            prefix = (prefix << 8) | byte;
        }
        keys[i] = {prefix, i};
    }
    // A glossary is read through its term's index, so the terms come close
    // to this order already: the runs they come in are merged.
    detail::mergeRuns(keys, [&](const SortKey& a, const SortKey& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        if (int c = gathered.folded.of(a.record).compare(gathered.folded.of(b.record)); c != 0)
            return c < 0;
        if (int c = gathered.terms.of(a.record).compare(gathered.terms.of(b.record)); c != 0)
            return c < 0;
        return gathered.rowids[a.record] < gathered.rowids[b.record];
    });

    // Texts read through the term's index mostly come in that order already:
    // then the blocks are taken as they are.
    bool inOrder = true;
    for (std::uint32_t i = 0; i < count && inOrder; ++i)
        inOrder = keys[i].record == i;
    if (inOrder) {
        rowids_ = std::move(gathered.rowids);
        terms_ = std::move(gathered.terms);
        folded_ = std::move(gathered.folded);
        texts_ = std::move(gathered.texts);
        return;
    }
    // Laid out again in that order, so that a search scans each block from
    // its start and finds its hits in the list's order.
    const auto layOut = [&](Block& into, Block& from) {
        into.bytes.reserve(from.bytes.size());
        into.starts.reserve(count + 1);
        into.starts.push_back(0);
        for (const SortKey& key : keys)
            into.add(from.of(key.record));
        from = Block();
    };
    rowids_.reserve(count);
    for (const SortKey& key : keys)
        rowids_.push_back(gathered.rowids[key.record]);
    layOut(terms_, gathered.terms);
    layOut(folded_, gathered.folded);
    if (withTexts)
        layOut(texts_, gathered.texts);
    else
        texts_.starts.push_back(0);
}

FindIndex FindIndex::load(const QString& path, bool withTexts, const std::function<bool()>& stopped)
{
    ReadConnection connection(path);
    std::string sql =
        "SELECT " + rowNumberName(connection) + ", " + quoted(fieldName(Field::ShortDesc));
    if (withTexts)
        sql += ", " + quoted(fieldName(Field::Note830)) + ", " + quoted(fieldName(Field::Log));
    sql += " FROM \"TPNote\"";

    Gathered gathered;
    Statement select(connection, sql);
    while (select.step()) {
        gathered.add(select.integer(0), select.text(1), withTexts ? select.text(2) : "",
                     withTexts ? select.text(3) : "", withTexts);
        if (gathered.rowids.size() % 4096 == 0 && stopped && stopped())
            return FindIndex();
    }
    return FindIndex(std::move(gathered), withTexts);
}

QString FindIndex::term(std::size_t entry) const
{
    const std::string_view text = terms_.of(entry);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void FindIndex::searchBlock(const Block& block, std::string_view folded, std::size_t from,
                            std::size_t to, std::vector<std::uint32_t>& hits)
{
    const char* const base = block.bytes.data();
    std::size_t at = block.starts[from];
    const std::size_t end = block.starts[to];
    while (at < end) {
        const void* found = memmem(base + at, end - at, folded.data(), folded.size());
        if (!found)
            break;
        const std::size_t offset = std::size_t(static_cast<const char*>(found) - base);
        // The entry whose text holds the hit: the last one starting at or before it.
        const auto next = std::upper_bound(block.starts.begin() + std::ptrdiff_t(from),
                                           block.starts.begin() + std::ptrdiff_t(to) + 1, offset);
        const std::size_t entry = std::size_t(next - block.starts.begin()) - 1;
        hits.push_back(std::uint32_t(entry));
        at = block.starts[entry + 1];
        from = entry + 1;
    }
}

void FindIndex::search(std::string_view folded, FindScope scope, std::size_t from, std::size_t to,
                       std::vector<std::uint32_t>& hits) const
{
    to = std::min(to, size());
    if (from >= to)
        return;
    if (folded.empty()) {
        for (std::size_t entry = from; entry < to; ++entry)
            hits.push_back(std::uint32_t(entry));
        return;
    }
    if (scope == FindScope::Term || !hasTexts_) {
        searchBlock(folded_, folded, from, to, hits);
        return;
    }
    std::vector<std::uint32_t> inTerms;
    std::vector<std::uint32_t> inTexts;
    searchBlock(folded_, folded, from, to, inTerms);
    searchBlock(texts_, folded, from, to, inTexts);
    std::set_union(inTerms.begin(), inTerms.end(), inTexts.begin(), inTexts.end(),
                   std::back_inserter(hits));
}

} // namespace dexil
