#include "stored_record.h"

#include "field_values.h"
#include "platform/dexil_error.h"
#include "platform/text_encoding.h"
#include "sqlite_connection.h"

#include <cstring>
#include <sqlite3.h>

namespace dexil {

using detail::typedValue;

namespace {

const QString SetSource = QStringLiteral("Dexil.RecordSet");

// Whether the bytes are ASCII without a NUL, which reads back unchanged; a
// word at a time, as definitions run to hundreds of bytes.
bool isPlainAscii(const unsigned char* text, unsigned length)
{
    constexpr quint64 Ones = 0x0101010101010101u;
    constexpr quint64 Highs = 0x8080808080808080u;
    unsigned i = 0;
    for (; i + 8 <= length; i += 8) {
        quint64 word;
        std::memcpy(&word, text + i, 8);
        // A high bit set, or a zero byte.
        if ((word | ((word - Ones) & ~word)) & Highs)
            return false;
    }
    for (; i < length; ++i) {
        if (text[i] == 0 || text[i] >= 0x80)
            return false;
    }
    return true;
}
} // namespace

std::array<int, FieldCount> StoredRecord::columnsOf(const std::vector<Field>& fields)
{
    std::array<int, FieldCount> columns;
    columns.fill(-1);
    for (size_t i = 0; i < fields.size(); ++i)
        columns[fieldIndex(fields[i])] = int(i) + 1;
    return columns;
}

void StoredRecord::notRead(Field field)
{
    throw DexilError(ErrorNumber::Other,
                     QStringLiteral("The field %1 was not read.").arg(fieldName(field)), SetSource);
}

// The bytes of a text or a blob, `type` being the value's.
QByteArrayView StoredRecord::bytes(int at, int) const
{
    const HeldCell& cell = held_[at - 1];
    return QByteArrayView(cell.data, cell.length);
}

QVariant StoredRecord::rawValue(int at) const
{
    const HeldCell& cell = held_[at - 1];
    // Only the member of the cell's union that its type holds is read.
    return detail::variantOf(cell.type, cell.type == SQLITE_INTEGER ? cell.integer : 0,
                             cell.type == SQLITE_FLOAT ? cell.real : 0, cell.data, cell.length);
}

QVariant StoredRecord::value(Field field) const
{
    return typedValue(field, rawValue(column(field)));
}

std::optional<WallClock> StoredRecord::date(Field field) const
{
    const int at = column(field);
    switch (type(at)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_TEXT: {
        // Most records share a few dates: a text read just before is not
        // parsed again.
        const QByteArrayView text = bytes(at, SQLITE_TEXT);
        LastDate& last = lastDates_[fieldIndex(field)];
        if (last.date && text == QByteArrayView(last.text))
            return last.date;
        if (auto date = parseStoredDate(QLatin1StringView(text))) {
            last.text = text.toByteArray();
            last.date = date;
            return date;
        }
        break;
    }
    default:
        break;
    }
    return detail::storedWallClock(field, rawValue(at));
}

std::optional<bool> StoredRecord::flag(Field field) const
{
    const int at = column(field);
    if (type(at) == SQLITE_INTEGER)
        return integer(at) != 0;
    if (type(at) == SQLITE_NULL)
        return std::nullopt;
    const QVariant typed = value(field);
    if (typed.isNull())
        return std::nullopt;
    return typed.toBool();
}

void StoredRecord::appendText(std::string& out, Field field) const
{
    const int at = column(field);
    if (type(at) == SQLITE_TEXT) {
        const QByteArrayView text = bytes(at, SQLITE_TEXT);
        // Valid UTF-8 decodes and encodes back to itself, unless it starts
        // with a byte-order mark (decoding drops it) or holds a NUL (the
        // text ends there).
        if (isPlainAscii(reinterpret_cast<const unsigned char*>(text.data()),
                         unsigned(text.size())) ||
            (isValidUtf8(text) && !text.startsWith("\xEF\xBB\xBF") &&
             !std::memchr(text.data(), 0, size_t(text.size())))) {
            out.append(text.data(), size_t(text.size()));
            return;
        }
    }
    const QVariant typed = value(field);
    if (!typed.isNull())
        out.append(typed.toString().toStdString());
}

bool StoredRecord::sameText(Field field, QByteArrayView utf8) const
{
    const int at = column(field);
    if (type(at) != SQLITE_TEXT)
        return false;
    return bytes(at, SQLITE_TEXT) == utf8;
}

} // namespace dexil
