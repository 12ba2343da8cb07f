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
#include <unordered_map>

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
    void bind(int parameter, qint64 value)
    {
        sqlite3_reset(stmt_);
        if (const int rc = sqlite3_bind_int64(stmt_, parameter, value); rc != SQLITE_OK)
            connection_.fail(rc);
    }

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

// The longest start of a definition a row needs, in characters: room to
// spare for the white space an excerpt drops.
constexpr int DefinitionStart = 200;

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

namespace {

// The length in bytes of the blank (white space or a control character)
// that starts at `at`, or 0: line and paragraph separators and the wide
// and no-break spaces are blanks too.
std::size_t blankAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned char c = byte(at);
    if (c <= 0x20 || c == 0x7f)
        return 1;
    if (c == 0xc2 && (byte(at + 1) == 0xa0 || byte(at + 1) == 0x85))
        return 2;
    if (c == 0xe2 && byte(at + 1) == 0x80 &&
        (byte(at + 2) <= 0x8a || byte(at + 2) == 0xa8 || byte(at + 2) == 0xa9 ||
         byte(at + 2) == 0xaf))
        return byte(at + 2) >= 0x80 ? 3 : 0;
    if ((c == 0xe2 && byte(at + 1) == 0x81 && byte(at + 2) == 0x9f) ||
        (c == 0xe3 && byte(at + 1) == 0x80 && byte(at + 2) == 0x80))
        return 3;
    return 0;
}

} // namespace

std::string definitionExcerpt(std::string_view text, int characters)
{
    std::string line;
    line.reserve(std::min(text.size(), std::size_t(characters) + 8));
    int taken = 0; // characters, not bytes
    bool blank = false;
    for (std::size_t at = 0; at < text.size();) {
        // Most of a definition is plain ASCII: one byte, one character.
        if (const char c = text[at]; c > ' ' && c < 0x7f && !blank) {
            if (taken >= characters)
                return line + "\u2026";
            line += c;
            ++taken;
            ++at;
            continue;
        }
        if (const std::size_t length = blankAt(text, at); length > 0) {
            blank = !line.empty();
            at += length;
            continue;
        }
        // A character: its first byte and the continuation bytes after it,
        // never cut apart.
        std::size_t end = at + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
            ++end;
        if (taken + (blank ? 1 : 0) >= characters)
            return line + "\u2026";
        if (blank) {
            line += ' ';
            ++taken;
            blank = false;
        }
        line.append(text.substr(at, end - at));
        ++taken;
        at = end;
    }
    return line;
}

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
{
    // The category and definition of each record, for the details of the
    // terms that turn out to be shared.
    std::unordered_map<qint64, std::pair<std::string, std::string>> described;
    Gathered gathered;
    for (FindRecord& record : records) {
        gathered.add(record.rowid, record.term, record.definition, record.notes, withTexts);
        if (!record.category.empty() || !record.definition.empty())
            described.emplace(record.rowid,
                              std::pair(std::move(record.category), std::move(record.definition)));
        record = FindRecord();
    }
    *this = FindIndex(std::move(gathered), withTexts);
    describeShared([&](const std::vector<qint64>& rowids, const Found& found) {
        for (const qint64 rowid : rowids) {
            if (const auto it = described.find(rowid); it != described.end())
                found(rowid, it->second.first, it->second.second);
        }
        return true;
    });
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

bool FindIndex::describeShared(const Lookup& lookup)
{
    details_ = Block();
    details_.starts.push_back(0);
    detailed_.clear();
    // Entries of one folded term stand side by side: each run of more than
    // one is a group whose rows need telling apart. The shared entries are
    // numbered group by group.
    struct Group {
        std::uint32_t first, end, numbered;
    };
    std::vector<Group> groups;
    std::uint32_t sharedCount = 0;
    for (std::size_t first = 0; first < size();) {
        std::size_t end = first + 1;
        while (end < size() && folded_.of(end) == folded_.of(first))
            ++end;
        if (end - first > 1) {
            groups.push_back({std::uint32_t(first), std::uint32_t(end), sharedCount});
            sharedCount += std::uint32_t(end - first);
        }
        first = end;
    }
    if (groups.empty())
        return true;

    // The shared entries by row number, as the lookup brings them.
    std::vector<std::pair<qint64, std::uint32_t>> byRow;
    byRow.reserve(sharedCount);
    for (const Group& group : groups) {
        for (std::uint32_t entry = group.first; entry < group.end; ++entry)
            byRow.emplace_back(rowids_[entry], group.numbered + (entry - group.first));
    }
    std::sort(byRow.begin(), byRow.end());
    std::vector<qint64> rowids;
    rowids.reserve(byRow.size());
    for (const auto& row : byRow)
        rowids.push_back(row.first);

    // Each shared entry's category and definition as they would show, in
    // the order they come; `arrived` finds them by the entry's number.
    constexpr std::uint32_t Missing = UINT32_MAX;
    std::vector<std::uint32_t> arrived(sharedCount, Missing);
    Block categories;
    Block definitions;
    categories.starts.push_back(0);
    definitions.starts.push_back(0);
    std::size_t cursor = 0;
    const bool done =
        lookup(rowids, [&](qint64 rowid, std::string_view category, std::string_view definition) {
            while (cursor < byRow.size() && byRow[cursor].first < rowid)
                ++cursor;
            if (cursor == byRow.size() || byRow[cursor].first != rowid)
                return;
            arrived[byRow[cursor].second] = std::uint32_t(categories.starts.size() - 1);
            categories.add(definitionExcerpt(category));
            definitions.add(definitionExcerpt(definition));
        });
    if (!done)
        return false;
    const auto shown = [&](const Block& block, std::uint32_t numbered) {
        const std::uint32_t at = arrived[numbered];
        return at == Missing ? std::string_view() : block.of(at);
    };

    std::unordered_map<std::string_view, int> counts;
    for (const Group& group : groups) {
        const std::uint32_t members = group.end - group.first;
        // How many of the group have the category of member `m`.
        const auto sharing = [&](std::uint32_t m) {
            const std::string_view category = shown(categories, group.numbered + m);
            if (members <= 16) {
                int count = 0;
                for (std::uint32_t other = 0; other < members; ++other)
                    count += shown(categories, group.numbered + other) == category;
                return count;
            }
            return counts[category];
        };
        if (members > 16) {
            counts.clear();
            for (std::uint32_t m = 0; m < members; ++m)
                ++counts[shown(categories, group.numbered + m)];
        }
        for (std::uint32_t m = 0; m < members; ++m) {
            const std::string_view category = shown(categories, group.numbered + m);
            const std::string_view definition = shown(definitions, group.numbered + m);
            std::string detail;
            // A category tells a record apart when no other of its group has it.
            if ((!category.empty() && sharing(m) == 1) || definition.empty())
                detail = category;
            else
                detail = "\u201c" + std::string(definition) + "\u201d";
            if (detail.empty())
                continue;
            detailed_.push_back(group.first + m);
            details_.add(detail);
        }
    }
    return true;
}

FindIndex FindIndex::load(const QString& path, bool withTexts, const std::function<bool()>& stopped)
{
    ReadConnection connection(path);
    const std::string rowNumber = rowNumberName(connection);
    std::string sql = "SELECT " + rowNumber + ", " + quoted(fieldName(Field::ShortDesc));
    if (withTexts)
        sql += ", " + quoted(fieldName(Field::Note830)) + ", " + quoted(fieldName(Field::Log));
    sql += " FROM \"TPNote\"";

    // One read of the file: the terms and the details of the shared ones
    // come from the same state of it, whatever another program writes.
    if (const int rc = sqlite3_exec(connection.db(), "BEGIN", nullptr, nullptr, nullptr);
        rc != SQLITE_OK)
        connection.fail(rc);
    Gathered gathered;
    {
        Statement select(connection, sql);
        while (select.step()) {
            gathered.add(select.integer(0), select.text(1), withTexts ? select.text(2) : "",
                         withTexts ? select.text(3) : "", withTexts);
            if (gathered.rowids.size() % 4096 == 0 && stopped && stopped())
                return FindIndex();
        }
    }
    const std::size_t count = gathered.rowids.size();
    FindIndex index(std::move(gathered), withTexts);

    // The rows of shared terms, only: a few are looked up one by one, many
    // are taken from one pass over the table.
    const std::string columns = quoted(fieldName(Field::Category)) + ", substr(" +
                                quoted(fieldName(Field::Note830)) + ", 1, " +
                                std::to_string(DefinitionStart) + ")";
    const auto lookup = [&](const std::vector<qint64>& rowids, const Found& found) {
        std::size_t read = 0;
        const auto goOn = [&] { return ++read % 4096 != 0 || !stopped || !stopped(); };
        if (rowids.size() < count / 8) {
            Statement one(connection,
                          "SELECT " + columns + " FROM \"TPNote\" WHERE " + rowNumber + " = ?");
            for (const qint64 rowid : rowids) {
                one.bind(1, rowid);
                if (one.step())
                    found(rowid, one.text(0), one.text(1));
                if (!goOn())
                    return false;
            }
            return true;
        }
        Statement all(connection, "SELECT " + rowNumber + ", " + columns +
                                      " FROM \"TPNote\" ORDER BY " + rowNumber);
        auto next = rowids.begin();
        while (all.step()) {
            const qint64 rowid = all.integer(0);
            while (next != rowids.end() && *next < rowid)
                ++next;
            if (next != rowids.end() && *next == rowid)
                found(rowid, all.text(1), all.text(2));
            if (!goOn())
                return false;
        }
        return true;
    };
    if (!index.describeShared(lookup))
        return FindIndex();
    return index;
}

QString FindIndex::term(std::size_t entry) const
{
    const std::string_view text = terms_.of(entry);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString FindIndex::detail(std::size_t entry) const
{
    const auto at = std::lower_bound(detailed_.begin(), detailed_.end(), std::uint32_t(entry));
    if (at == detailed_.end() || *at != entry)
        return {};
    return fromUtf8(details_.of(std::size_t(at - detailed_.begin())));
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
