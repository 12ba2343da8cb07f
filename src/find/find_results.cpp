/*
 * Shows a search's matches as rows by keeping only entry numbers and asking the shared index for
 * the text when a view wants a row.
 */
#include "find_results.h"

namespace dexil {

void FindResults::reset(std::shared_ptr<const FindIndex> index)
{
    beginResetModel();
    index_ = std::move(index);
    // Entry numbers hold only for the index they came from, so they go in the same reset that
    // replaces it.
    entries_.clear();
    endResetModel();
}

void FindResults::append(const std::vector<std::uint32_t>& entries)
{
    if (entries.empty() || !index_)
        return;
    const int first = int(entries_.size());
    // The range includes its last row: 2 entries after 3 rows are announced as 3 to 4, and an
    // empty batch would end before it starts.
    beginInsertRows(QModelIndex(), first, first + int(entries.size()) - 1);
    entries_.insert(entries_.end(), entries.begin(), entries.end());
    endInsertRows();
}

int FindResults::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant FindResults::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    // A term shared with other records shows what tells its record apart.
    const std::uint32_t entry = entries_[std::size_t(index.row())];
    const QString detail = index_->detail(entry);
    if (detail.isEmpty())
        return index_->term(entry);
    return index_->term(entry) + QStringLiteral(" \u2014 ") + detail;
}

} // namespace dexil
