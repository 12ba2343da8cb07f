#include "find_index.h"

#include "platform/dexil_error.h"
#include "records/fields.h"
#include "text_fold.h"

#include <QFile>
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
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                                       SQLITE_OPEN_READONLY, nullptr);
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

FindIndex::FindIndex(std::vector<FindRecord> records, bool withTexts) : hasTexts_(withTexts)
{
    std::vector<std::string> folded;
    folded.reserve(records.size());
    for (const FindRecord& record : records)
        folded.push_back(foldUtf8(record.term));
    // The list shows the terms in the order of what is compared, so that
    // "éclair" stands beside "eclair"; the row number settles equal terms.
    // The first eight bytes, compared as one number, settle most pairs
    // without reaching for the strings.
    struct SortKey {
        std::uint64_t prefix;
        std::uint32_t record;
    };
    std::vector<SortKey> keys(records.size());
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
        std::uint64_t prefix = 0;
        for (std::size_t b = 0; b < 8; ++b) {
            const unsigned char byte = b < folded[i].size() ? folded[i][b] : 0;
            prefix = (prefix << 8) | byte;
        }
        keys[i] = {prefix, i};
    }
    std::sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        if (int c = folded[a.record].compare(folded[b.record]); c != 0)
            return c < 0;
        if (int c = records[a.record].term.compare(records[b.record].term); c != 0)
            return c < 0;
        return records[a.record].rowid < records[b.record].rowid;
    });
    std::vector<std::uint32_t> order(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        order[i] = keys[i].record;
    std::vector<SortKey>().swap(keys);

    std::size_t termBytes = 0;
    std::size_t foldedBytes = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        termBytes += records[i].term.size() + 1;
        foldedBytes += folded[i].size() + 1;
    }
    rowids_.reserve(records.size());
    terms_.bytes.reserve(termBytes);
    terms_.starts.reserve(records.size() + 1);
    folded_.bytes.reserve(foldedBytes);
    folded_.starts.reserve(records.size() + 1);
    terms_.starts.push_back(0);
    folded_.starts.push_back(0);
    texts_.starts.push_back(0);
    for (std::uint32_t i : order) {
        FindRecord& record = records[i];
        rowids_.push_back(record.rowid);
        terms_.add(record.term);
        folded_.add(folded[i]);
        std::string().swap(folded[i]);
        if (withTexts) {
            std::string texts = foldUtf8(record.definition);
            texts.push_back('\0');
            texts += foldUtf8(record.notes);
            texts_.add(texts);
        }
        record = FindRecord();
    }
}

FindIndex FindIndex::load(const QString& path, bool withTexts, const std::function<bool()>& stopped)
{
    ReadConnection connection(path);
    std::string sql =
        "SELECT " + rowNumberName(connection) + ", " + quoted(fieldName(Field::ShortDesc));
    if (withTexts)
        sql += ", " + quoted(fieldName(Field::Note830)) + ", " + quoted(fieldName(Field::Log));
    sql += " FROM \"TPNote\"";

    std::vector<FindRecord> records;
    Statement select(connection, sql);
    while (select.step()) {
        FindRecord record;
        record.rowid = select.integer(0);
        record.term = select.text(1);
        if (withTexts) {
            record.definition = select.text(2);
            record.notes = select.text(3);
        }
        records.push_back(std::move(record));
        if (records.size() % 4096 == 0 && stopped && stopped())
            return FindIndex();
    }
    return FindIndex(std::move(records), withTexts);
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
