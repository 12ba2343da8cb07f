#include "page_entries.h"

#include "page_writer.h"
#include "platform/batch_queue.h"
#include "publish_report.h"
#include "records/glossary_order.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace dexil {

namespace {
// The fields a page reads.
const std::vector<Field> PageFields = {Field::ShortDesc,   Field::Note830,   Field::Category,
                                       Field::Subcategory, Field::PubFlag,   Field::NewFlag,
                                       Field::EntryDate,   Field::ExpireDate};

// The fields an entry's lines are made of.
const std::vector<Field> EntryFields = {Field::ShortDesc, Field::Note830, Field::NewFlag,
                                        Field::EntryDate};

// The order of a page's entries by category.
const SortOrder CategoryOrder = SortOrder::parse(u"Category, Subcategory, ShortDesc");

// The order of a page by term; ties come in natural order.
const SortOrder TermOrder = SortOrder::parse(u"ShortDesc");
} // namespace

RecordSet openTermOrder(const Database& database)
{
    // The keys are sorted in memory from the term's index, as every set
    // sorted by a short field is, not by SQLite's sort with the collation.
    return database.openRecordSet(QStringLiteral("TPNote"), TermOrder);
}

void walkForPage(const Database& database, RecordSet& set, qint64 listed, const WallClock& now,
                 PublishReport& report, const PageVisit& visit)
{
    const ReadTransaction snapshot(database);
    const SmallPageCache cache(database);
    qint64 at = 0;
    set.walk(set.recordCount(), PageFields, [&](const StoredRecord& record) {
        const bool isListed = at++ < listed;
        const PublishVerdict verdict = classifyRecord(record, now);
        report.add(verdict);
        if (verdict == PublishVerdict::Published)
            visit(record, isListed);
    });
}

namespace {

// Stops a reading in the table's order that is not the order by term.
struct NotInTermOrder {};

// Checks, on a thread of its own, that each term given sorts after the one
// before it or with it, so the reading thread only copies the terms.
class TermOrderCheck {
public:
    TermOrderCheck() : thread_([this] { run(); }) {}
    ~TermOrderCheck() { queue_.close(); }
    TermOrderCheck(const TermOrderCheck&) = delete;
    TermOrderCheck& operator=(const TermOrderCheck&) = delete;

    void add(std::string_view term)
    {
        batch_.terms.append(term);
        batch_.ends.push_back(batch_.terms.size());
        if (batch_.ends.size() >= TermsPerBatch)
            handOver();
    }
    // Whether a term out of order was found already.
    bool outOfOrder() const { return outOfOrder_.load(std::memory_order_relaxed); }
    // Once every term is given: whether they all came in order.
    bool allInOrder()
    {
        handOver();
        queue_.finish();
        thread_.join();
        return !outOfOrder_;
    }

private:
    struct Terms {
        std::string terms;
        std::vector<size_t> ends;
    };
    static constexpr size_t TermsPerBatch = 4096;

    void handOver()
    {
        if (batch_.ends.empty())
            return;
        std::vector<Terms> full;
        full.push_back(std::move(batch_));
        batch_ = Terms();
        queue_.push(std::move(full));
    }
    void run()
    {
        // A collator of this thread's own.
        const QCollator order = glossaryCollator();
        std::string previous;
        bool first = true;
        std::vector<Terms> batches;
        while (queue_.pop(batches)) {
            for (const Terms& batch : batches) {
                size_t from = 0;
                for (const size_t end : batch.ends) {
                    const char* term = batch.terms.data() + from;
                    const int length = int(end - from);
                    if (!first && compareGlossaryTexts(order, previous.data(), int(previous.size()),
                                                       term, length) > 0) {
                        outOfOrder_ = true;
                        queue_.close();
                        return;
                    }
                    first = false;
                    previous.assign(term, size_t(length));
                    from = end;
                }
            }
            batches.clear();
        }
    }

    Terms batch_;
    BatchQueue<Terms> queue_{8};
    std::atomic<bool> outOfOrder_ = false;
    std::jthread thread_; // last, so it starts once the rest is made
};

} // namespace

void walkByTerm(const Database& database, qint64 listed, const WallClock& now,
                PublishReport& report, const std::function<void(qint64 records)>& start,
                const PageVisit& visit)
{
    const ReadTransaction snapshot(database);
    {
        const SmallPageCache cache(database);
        report = PublishReport();
        // As many as the main window counts, to make room ahead.
        start(listed);
        // The table is in term order when each term sorts after the one
        // before it or with it; equal terms then come in natural order.
        TermOrderCheck check;
        std::string term;
        try {
            qint64 at = 0;
            database.walkTable(PageFields, [&](const StoredRecord& record) {
                if (check.outOfOrder())
                    throw NotInTermOrder{};
                term.clear();
                record.appendText(term, Field::ShortDesc);
                check.add(term);
                const bool isListed = at++ < listed;
                const PublishVerdict verdict = classifyRecord(record, now);
                report.add(verdict);
                if (verdict == PublishVerdict::Published)
                    visit(record, isListed);
            });
            if (check.allInOrder())
                return;
        } catch (const NotInTermOrder&) {
        }
    }
    RecordSet byTerm = openTermOrder(database);
    report = PublishReport();
    start(byTerm.recordCount());
    walkForPage(database, byTerm, listed, now, report, visit);
}

void walkPageRecords(const Database& database, RecordSet& noteSet, bool byCategory, qint64 listed,
                     const WallClock& now, PublishReport& report,
                     const std::function<void(qint64 records)>& start, const PageVisit& visit)
{
    if (!byCategory) {
        walkByTerm(database, listed, now, report, start, visit);
        return;
    }
    report = PublishReport();
    start(noteSet.recordCount());
    walkForPage(database, noteSet, listed, now, report, visit);
}

std::optional<bool> readableFlag(const StoredRecord& record, Field field)
{
    return orEmpty([&] { return record.flag(field); });
}

std::optional<WallClock> readableDate(const StoredRecord& record, Field field)
{
    return orEmpty([&] { return record.date(field); });
}

void convertAnchor(std::string& text, size_t from)
{
    char* const data = text.data();
    for (size_t i = from; i < text.size(); ++i) {
        const char c = data[i];
        // Letters and digits lie above '.', so one comparison dismisses them; the bytes of a
        // multi-byte character match none of the five. "e.g. this" becomes "e_g__this".
        if (c <= '.' && (c == '.' || c == ',' || c == ' ' || c == '"' || c == '\''))
            data[i] = '_';
    }
}

void appendHeadingKey(std::string& key, const StoredRecord& record)
{
    const size_t from = key.size();
    record.appendText(key, Field::Category);
    const size_t categoryLength = key.size() - from;
    record.appendText(key, Field::Subcategory);
    // The length keeps apart pairs whose texts join alike: "ab" with "c" and "a" with "bc" both
    // give "abc", but end in 2 and 1.
    key.append(reinterpret_cast<const char*>(&categoryLength), sizeof categoryLength);
}

// The key must hold nothing before the category. The views point into it, so they last only while
// it is unchanged.
std::pair<QByteArrayView, QByteArrayView> headingTexts(std::string_view key)
{
    size_t categoryLength = 0;
    std::memcpy(&categoryLength, key.data() + key.size() - sizeof categoryLength,
                sizeof categoryLength);
    const size_t textLength = key.size() - sizeof categoryLength;
    return {QByteArrayView(key.data(), qsizetype(categoryLength)),
            QByteArrayView(key.data() + categoryLength, qsizetype(textLength - categoryLength))};
}

PageEntries::PageEntries(const Database& database, LineSink& sink, bool byCategory, qint64 records,
                         Format format, bool oneByOne)
    : format_(std::move(format)), entries_(sink.spill(), byCategory || oneByOne),
      byCategory_(byCategory)
{
    if (!byCategory)
        return;
    // By category, the sorter's thread makes the entries and sets them
    // aside, grouped by heading: the walk's thread only copies the fields,
    // so it does less than by term, and the sort costs it nothing.
    sorter_ = std::make_unique<RecordSorter>(
        database, CategoryOrder,
        [this](const StoredRecord& fields) {
            std::string& key = headingKey_;
            key.clear();
            appendHeadingKey(key, fields);
            const std::uint32_t heading = headingOf(key);
            entryHeadings_.push_back(heading);
            lines_.clear();
            format_(fields, lines_);
            // Grouped by heading, the entries of one heading are read back together.
            entries_.add(QByteArrayView(lines_), heading);
        },
        EntryFields);
    sorter_->reserve(records);
    entryHeadings_.reserve(size_t(records));
}

PageEntries::~PageEntries() = default;

void PageEntries::add(const StoredRecord& record)
{
    if (sorter_) {
        sorter_->add(record);
        return;
    }
    lines_.clear();
    format_(record, lines_);
    entries_.add(QByteArrayView(lines_));
}

std::uint32_t PageEntries::headingOf(const std::string& key)
{
    if (const auto found = headingIds_.find(key); found != headingIds_.end())
        return found->second;
    // The number is the pair's index in headings_, so both containers must grow together. Keys
    // compare byte for byte: "Law" and "law" get two numbers.
    const auto id = std::uint32_t(headings_.size());
    headingIds_.emplace(key, id);
    const auto [category, subcategory] = headingTexts(key);
    headings_.emplace_back(category.toByteArray(), subcategory.toByteArray());
    return id;
}

void PageEntries::writeInWalkOrder(LineSink& sink)
{
    entries_.writeAll([&sink](QByteArrayView lines) { sink.writeUtf8Lines(lines); });
}

const std::vector<quint32>& PageEntries::pageOrder()
{
    if (!ordered_) {
        ordered_ = true;
        if (byCategory_) {
            order_ = sorter_->sorted();
        } else {
            order_.resize(entries_.count());
            for (quint32 n = 0; n < order_.size(); ++n)
                order_[n] = n;
        }
    }
    return order_;
}

void PageEntries::visitInPageOrder(const VisitNumbered& visit,
                                   const std::function<bool(quint32 entry)>& apart)
{
    const std::vector<quint32>& order = pageOrder();
    const std::span<const quint32> all(order);
    std::optional<std::uint32_t> lastHeading;
    for (size_t i = 0; i < order.size();) {
        const std::pair<QByteArray, QByteArray>* shown = nullptr;
        size_t end = order.size();
        if (byCategory_) {
            const std::uint32_t heading = entryHeadings_[order[i]];
            shown = heading != lastHeading ? &headings_[heading] : nullptr;
            lastHeading = heading;
            end = i + 1;
            while (end < order.size() && entryHeadings_[order[end]] == heading)
                ++end;
        }
        while (i < end) {
            if (apart && apart(order[i])) {
                visit(shown, all.subspan(i, 1), entries_.entry(order[i]));
                shown = nullptr;
                ++i;
                continue;
            }
            // The entries up to the next one apart, a run read together at a time.
            size_t stop = apart ? i + 1 : end;
            while (stop < end && !apart(order[stop]))
                ++stop;
            while (i < stop) {
                size_t taken = 0;
                const QByteArrayView lines = entries_.entries(all.subspan(i, stop - i), taken);
                visit(shown, all.subspan(i, taken), lines);
                shown = nullptr;
                i += taken;
            }
        }
    }
}

void PageEntries::visitByCategory(const Visit& visit)
{
    const std::vector<quint32>& order = pageOrder();
    std::optional<std::uint32_t> lastHeading;
    for (size_t i = 0; i < order.size();) {
        const std::uint32_t heading = entryHeadings_[order[i]];
        const std::pair<QByteArray, QByteArray>* shown =
            heading != lastHeading ? &headings_[heading] : nullptr;
        lastHeading = heading;
        // The entries up to the next heading, given a run read together at a time.
        size_t end = i + 1;
        while (end < order.size() && entryHeadings_[order[end]] == heading)
            ++end;
        while (i < end) {
            size_t taken = 0;
            const QByteArrayView lines =
                entries_.entries(std::span(order).subspan(i, end - i), taken);
            visit(shown, lines);
            shown = nullptr;
            i += taken;
        }
    }
}

} // namespace dexil
