#include "csv_export.h"

#include "csv_fields.h"
#include "csv_writer.h"
#include "platform/file_kind.h"
#include "platform/save_file.h"
#include "platform/shown_path.h"
#include "records/record_store.h"

#include <array>

namespace dexil {

namespace {
const QString Source = QStringLiteral("Dexil.Csv");
} // namespace

std::optional<DexilError> exportCsvFile(const QString& path, const Database& database,
                                        qint64* exported)
{
    const auto failure = [&path](int number, const QString& text) {
        return DexilError(number, QStringLiteral("The file \"%1\" %2.").arg(shownPath(path), text),
                          Source);
    };
    // Put in the glossary's place, the file would destroy the glossary.
    if (sameFile(path, database.path()))
        return failure(ErrorNumber::FileInUse,
                       QStringLiteral("is the glossary itself; writing it there would destroy "
                                      "the glossary"));
    CsvWriter writer(path);
    if (!writer.open())
        return failure(ErrorNumber::DiskError,
                       QStringLiteral("cannot be written: %1").arg(writer.errorString()));
    std::array<QString, FieldCount> row;
    for (Field field : AllFields)
        row[fieldIndex(field)] = fieldName(field);
    qint64 count = 0;
    try {
        if (!writer.writeRecord(row))
            throw failure(ErrorNumber::DiskError,
                          QStringLiteral("could not be written: %1").arg(writer.errorString()));
        RecordSet records =
            database.openRecordSet(QStringLiteral("TPNote"), SortOrder({Field::ShortDesc}));
        for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
            for (Field field : AllFields)
                row[fieldIndex(field)] = fieldKind(field) == FieldKind::Date
                                             ? csvDate(records.date(field))
                                             : csvText(field, records.value(field));
            if (!writer.writeRecord(row))
                throw failure(ErrorNumber::DiskError,
                              QStringLiteral("could not be written: %1").arg(writer.errorString()));
            ++count;
        }
    } catch (const DexilError& error) {
        writer.cancel();
        return error;
    }
    if (!writer.commit())
        return failure(ErrorNumber::DiskError,
                       QStringLiteral("could not be saved: %1").arg(writer.errorString()));
    if (exported)
        *exported = count;
    return std::nullopt;
}

} // namespace dexil
