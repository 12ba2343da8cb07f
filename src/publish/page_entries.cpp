#include "page_entries.h"

#include "page_writer.h"

namespace dexil {

namespace {
// The order of a page's entries by category.
const SortOrder CategoryOrder = SortOrder::parse(u"Category, Subcategory, ShortDesc");
} // namespace

PageEntries::PageEntries(const Database& database, LineSink& sink, bool byCategory, qint64 records)
    : entries_(sink.spill(), byCategory)
{
    if (!byCategory)
        return;
    sorter_ = std::make_unique<RecordSorter>(database, CategoryOrder);
    sorter_->reserve(records);
    entryHeadings_.reserve(size_t(records));
}

PageEntries::~PageEntries() = default;

void PageEntries::add(const StoredRecord& record, QByteArrayView lines)
{
    std::uint32_t heading = 0;
    if (sorter_) {
        heading = headingOf(record);
        entryHeadings_.push_back(heading);
        sorter_->add(record);
    }
    // Grouped by heading, the entries of one heading are read back together.
    entries_.add(lines, heading);
}

std::uint32_t PageEntries::headingOf(const StoredRecord& record)
{
    // The two texts, the first one's length after them, as one key.
    std::string& key = headingKey_;
    key.clear();
    record.appendText(key, Field::Category);
    const size_t categoryLength = key.size();
    record.appendText(key, Field::Subcategory);
    key.append(reinterpret_cast<const char*>(&categoryLength), sizeof categoryLength);
    if (const auto found = headingIds_.find(key); found != headingIds_.end())
        return found->second;
    const auto id = std::uint32_t(headings_.size());
    headingIds_.emplace(key, id);
    const size_t textLength = key.size() - sizeof categoryLength;
    headings_.emplace_back(
        QByteArray(key.data(), qsizetype(categoryLength)),
        QByteArray(key.data() + categoryLength, qsizetype(textLength - categoryLength)));
    return id;
}

void PageEntries::writeInWalkOrder(LineSink& sink)
{
    entries_.writeAll(sink);
}

void PageEntries::visitByCategory(const Visit& visit)
{
    std::optional<std::uint32_t> lastHeading;
    for (const quint32 n : sorter_->sorted()) {
        const std::uint32_t heading = entryHeadings_[n];
        const bool changed = heading != lastHeading;
        lastHeading = heading;
        visit(changed ? &headings_[heading] : nullptr, entries_.entry(n));
    }
}

} // namespace dexil
