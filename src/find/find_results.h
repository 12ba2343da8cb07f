#pragma once

#include "find_index.h"

#include <QAbstractListModel>
#include <memory>
#include <vector>

namespace dexil {

// The list of a search's matches, for a list view: the terms of the
// entries found so far, growing as a search brings more. A term that other
// records share is followed by what tells its record apart:
// "Éclair — Pastry", "Éclair — “Choux pastry filled with cream.”".
class FindResults final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // Empties the list; the next entries are of `index`.
    void reset(std::shared_ptr<const FindIndex> index);
    void append(const std::vector<std::uint32_t>& entries);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QString term(int row) const { return index_->term(entries_[std::size_t(row)]); }
    qint64 rowid(int row) const { return index_->rowid(entries_[std::size_t(row)]); }

private:
    std::shared_ptr<const FindIndex> index_;
    std::vector<std::uint32_t> entries_;
};

} // namespace dexil
