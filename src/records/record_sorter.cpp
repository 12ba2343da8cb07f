#include "record_sorter.h"

#include "sorted_keys.h"
#include "sqlite_connection.h"

namespace dexil {

RecordSorter::RecordSorter(const Database& database, const SortOrder& order)
    : fields_(order.fields()), connection_(database.connection_)
{
    if (!connection_)
        throw DexilError(ErrorNumber::ObjectNotSet, QStringLiteral("No glossary database is open."),
                         QStringLiteral("Dexil.RecordSet"));
    rows_ = std::make_unique<detail::RowSorter>(*connection_, fields_);
}

RecordSorter::~RecordSorter() = default;

void RecordSorter::reserve(qint64 records)
{
    rows_->reserve(records);
}

void RecordSorter::add(const StoredRecord& record)
{
    rows_->startRow(record.key_);
    for (size_t i = 0; i < fields_.size(); ++i) {
        const int at = record.column(fields_[i]);
        const int type = record.type(at);
        switch (type) {
        case SQLITE_INTEGER:
            rows_->addValue(i, type, record.integer(at), 0, nullptr, 0);
            break;
        case SQLITE_FLOAT:
            rows_->addValue(i, type, 0, record.real(at), nullptr, 0);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const QByteArrayView bytes = record.bytes(at, type);
            rows_->addValue(i, type, 0, 0, bytes.data(), int(bytes.size()));
            break;
        }
        default:
            rows_->addValue(i, type, 0, 0, nullptr, 0);
        }
    }
}

qint64 RecordSorter::size() const
{
    return rows_->size();
}

std::vector<quint32> RecordSorter::sorted()
{
    return rows_->sortedRows();
}

} // namespace dexil
