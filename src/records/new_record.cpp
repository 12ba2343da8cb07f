#include "new_record.h"

#include "dates.h"
#include "field_values.h"
#include "platform/text_encoding.h"

#include <cstring>

namespace dexil {

using detail::storageValue;

void NewRecord::set(Field field, const QVariant& value)
{
    const int at = fieldIndex(field);
    if (value.typeId() == QMetaType::Bool && fieldKind(field) == FieldKind::Flag) {
        // A flag as storageValue stores it, without the conversions.
        values_[at] = qint64(*static_cast<const bool*>(value.constData()) ? 1 : 0);
        utf8_[at].clear();
        asUtf8_.reset(at);
        dirty_.set(at);
        return;
    }
    QVariant stored = storageValue(field, value);
    const bool text = stored.typeId() == QMetaType::QString;
    utf8_[at] = text ? stored.toString().toUtf8() : QByteArray();
    values_[at] = text ? QVariant() : std::move(stored);
    asUtf8_[at] = text;
    dirty_.set(at);
}

void NewRecord::setUtf8(Field field, QByteArrayView utf8)
{
    // Only what converts to itself is taken as it is: valid UTF-8 with no
    // byte-order mark in front (decoding drops one), a term within its
    // length, a date already in its stored form. The rest goes the long way.
    bool asItIs = false;
    switch (fieldKind(field)) {
    case FieldKind::Text:
        if (isValidUtf8(utf8) &&
            !(utf8.size() >= 3 && utf8[0] == '\xEF' && utf8[1] == '\xBB' && utf8[2] == '\xBF')) {
            // A text field ends before its first NUL character.
            if (const void* nul = std::memchr(utf8.data(), 0, std::size_t(utf8.size())))
                utf8 = utf8.first(static_cast<const char*>(nul) - utf8.data());
            asItIs = field != Field::ShortDesc || utf8Characters(utf8) <= ShortDescMaxLength;
        }
        break;
    case FieldKind::Date:
        asItIs = isStoredDate(utf8);
        break;
    case FieldKind::Flag:
        break;
    }
    if (!asItIs) {
        set(field, QString::fromUtf8(utf8));
        return;
    }
    const int at = fieldIndex(field);
    QByteArray& text = utf8_[at];
    // Written over the text of the record before, so no memory is taken.
    text.resize(utf8.size());
    if (!utf8.isEmpty())
        std::memcpy(text.data(), utf8.data(), std::size_t(utf8.size()));
    // A field written from utf8_ keeps no value of its own.
    if (dirty_.test(at) && !asUtf8_.test(at))
        values_[at] = QVariant();
    asUtf8_.set(at);
    dirty_.set(at);
}

bool NewRun::sameValue(const NewRecord& a, const NewRecord& b, int column)
{
    if (a.asUtf8_.test(column) != b.asUtf8_.test(column))
        return false;
    if (a.asUtf8_.test(column))
        return a.utf8_[column] == b.utf8_[column];
    const QVariant& x = a.values_[column];
    const QVariant& y = b.values_[column];
    // A flag, the common case, without QVariant's comparison.
    if (x.typeId() == QMetaType::LongLong && y.typeId() == QMetaType::LongLong)
        return *static_cast<const qint64*>(x.constData()) ==
               *static_cast<const qint64*>(y.constData());
    return x.typeId() == y.typeId() && x.isNull() == y.isNull() && x == y;
}

std::optional<std::bitset<FieldCount>> NewRun::sharedFields(const NewRecord* const* records,
                                                            std::size_t count)
{
    const NewRecord& first = *records[0];
    std::bitset<FieldCount> shared = first.dirty_;
    for (std::size_t i = 1; i < count; ++i) {
        const NewRecord& record = *records[i];
        if (record.dirty_ != first.dirty_)
            return std::nullopt;
        for (int column = 0; column < FieldCount; ++column) {
            if (shared.test(column) && !sameValue(first, record, column))
                shared.reset(column);
        }
    }
    return shared;
}

bool NewRun::gather(const NewRecord* const* records, std::size_t count)
{
    records_ = 0;
    if (count == 0)
        return false;
    const NewRecord& first = *records[0];
    const std::bitset<FieldCount>& written = first.dirty_;
    const std::optional<std::bitset<FieldCount>> common = sharedFields(records, count);
    if (!common)
        return false;
    const std::bitset<FieldCount> shared = *common;
    // A run with nothing that differs is left to the vector form.
    const std::bitset<FieldCount> differ = written & ~shared;
    if (differ.none())
        return false;
    bytes_.clear();
    cells_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const NewRecord& record = *records[i];
        for (int column = 0; column < FieldCount; ++column) {
            if (!differ.test(column))
                continue;
            Cell cell;
            if (record.asUtf8_.test(column)) {
                // As NewRecord keeps it: cut at a NUL and checked already.
                const QByteArray& text = record.utf8_[column];
                bytes_.append(text.constData(), std::size_t(text.size()));
                cell.kind = Cell::Text;
                cell.value = qint64(bytes_.size());
            } else {
                const QVariant& value = record.values_[column];
                if (value.typeId() == QMetaType::LongLong) {
                    cell.kind = Cell::Integer;
                    cell.value = *static_cast<const qint64*>(value.constData());
                } else if (value.isNull()) {
                    cell.kind = Cell::Null;
                } else {
                    cells_.clear();
                    return false;
                }
            }
            cells_.push_back(cell);
        }
    }
    // The shared values are copied, not shared with the records: those are
    // written over for the next rows.
    common_.clear();
    for (int column = 0; column < FieldCount; ++column) {
        if (!shared.test(column))
            continue;
        if (first.asUtf8_.test(column)) {
            const QByteArray& text = first.utf8_[column];
            QByteArray& copy = common_.utf8_[column];
            copy.resize(text.size());
            if (!text.isEmpty())
                std::memcpy(copy.data(), text.constData(), std::size_t(text.size()));
            common_.asUtf8_.set(column);
        } else {
            common_.values_[column] = first.values_[column];
        }
        common_.dirty_.set(column);
    }
    written_ = written;
    records_ = qsizetype(count);
    return true;
}

NewTexts::NewTexts(std::vector<Field> fields) : fields_(std::move(fields)) {}

void NewTexts::append(std::initializer_list<QByteArrayView> texts)
{
    const std::size_t had = bytes_.size();
    const std::size_t ends = ends_.size();
    try {
        std::size_t column = 0;
        for (QByteArrayView text : texts) {
            if (column == fields_.size())
                break;
            const Field field = fields_[column++];
            // A text field ends before its first NUL character.
            if (const void* nul = std::memchr(text.data(), 0, size_t(text.size())))
                text = text.first(static_cast<const char*>(nul) - text.data());
            if (field == Field::ShortDesc && text.size() > ShortDescMaxLength) {
                // Characters are counted as the glossary counts them: the
                // bytes that start one.
                qsizetype characters = 0;
                for (const char c : text)
                    characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
                if (characters > ShortDescMaxLength)
                    storageValue(field, decode(text)); // throws its error
            }
            bytes_.append(text.data(), size_t(text.size()));
            ends_.push_back(qsizetype(bytes_.size()));
        }
        while (column++ < fields_.size())
            ends_.push_back(qsizetype(bytes_.size()));
    } catch (...) {
        bytes_.resize(had);
        ends_.resize(ends);
        throw;
    }
}

void NewTexts::clear()
{
    bytes_.clear();
    ends_.clear();
}

QByteArrayView NewTexts::text(qsizetype record, std::size_t column) const
{
    const std::size_t at = std::size_t(record) * fields_.size() + column;
    const qsizetype start = at == 0 ? 0 : ends_[at - 1];
    return QByteArrayView(bytes_.data() + start, ends_[at] - start);
}

NewRecord NewTexts::record(qsizetype record) const
{
    NewRecord made;
    for (std::size_t column = 0; column < fields_.size(); ++column)
        made.set(fields_[column], decode(text(record, column)));
    return made;
}

QString NewTexts::decode(QByteArrayView utf8)
{
    constexpr QByteArrayView Mark = "\xEF\xBB\xBF";
    QString text;
    while (utf8.startsWith(Mark)) {
        text += QChar(0xFEFF);
        utf8 = utf8.sliced(Mark.size());
    }
    return text.isEmpty() ? QString::fromUtf8(utf8) : text + QString::fromUtf8(utf8);
}

void NewRecord::take(Field field, const NewRecord& other)
{
    const int at = fieldIndex(field);
    values_[at] = other.values_[at];
    utf8_[at] = other.utf8_[at];
    asUtf8_[at] = other.asUtf8_[at];
    dirty_[at] = other.dirty_[at];
}

void NewRecord::clear()
{
    // Only the values held are let go: the fields written from utf8_ and
    // those not set hold none.
    for (int at = 0; at < FieldCount; ++at) {
        if (dirty_.test(at) && !asUtf8_.test(at))
            values_[at] = QVariant();
    }
    dirty_.reset();
    asUtf8_.reset();
}

} // namespace dexil
