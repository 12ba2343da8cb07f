/*
 * Converts field values between the table's form and the program's, choosing the rule by the
 * field's kind. Reading goes through typedValue, or through storedWallClock when a date is wanted
 * without building a QDateTime; writing goes through storageValue, which hands flags of less usual
 * types back to typedValue so both directions share one reading of words and numbers. A null value
 * passes through as an empty field, and a value that does not fit its kind ends in throwMismatch.
 */
#include "field_values.h"

#include "dates.h"
#include "platform/dexil_error.h"
#include "platform/text_cut.h"

namespace dexil::detail {

namespace {

const QString Source = QStringLiteral("Dexil.RecordSet");

// Being noreturn, it can close a switch case below without a break or return. The value is quoted
// up to 40 characters, so a long text cannot swell the message.
[[noreturn]] void throwMismatch(Field field, const QVariant& stored, const char* expected)
{
    throw DexilError(ErrorNumber::TypeMismatch,
                     QStringLiteral("Type mismatch: the field %1 holds \"%2\", which is not %3.")
                         .arg(fieldName(field), cutToCharacters(stored.toString(), 40),
                              QString::fromLatin1(expected)),
                     Source);
}

} // namespace

std::optional<WallClock> storedWallClock(Field field, const QVariant& stored)
{
    if (stored.isNull())
        return std::nullopt;
    // Only text can hold a date: a number, or a text of neither 10 nor 19 characters (the empty
    // one included), is a mismatch and not an empty field.
    if (stored.typeId() == QMetaType::QString) {
        if (auto date = parseStoredDate(stored.toString()))
            return date;
    }
    throwMismatch(field, stored, "a date");
}

// What a stored value means to the program: the kinds of its fields.
QVariant typedValue(Field field, const QVariant& stored)
{
    if (stored.isNull())
        return QVariant();
    switch (fieldKind(field)) {
    case FieldKind::Text: {
        QString text = stored.typeId() == QMetaType::QByteArray
                           ? QString::fromUtf8(stored.toByteArray())
                           : stored.toString();
        // A text ends before its first NUL, as the store writes it, so a
        // value another program stored never puts a zero byte in a page or
        // print file.
        if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
            text.truncate(nul);
        return text;
    }
    case FieldKind::Flag:
        switch (stored.typeId()) {
        case QMetaType::LongLong:
            return stored.toLongLong() != 0;
        case QMetaType::Double:
            return stored.toDouble() != 0.0;
        // Numbers are tried before words, so "0" is false, "2.5" is true and " Yes " is true;
        // "maybe" leaves the inner switch and reaches the throw.
        case QMetaType::QString: {
            const QString text = stored.toString().trimmed();
            bool isNumber = false;
            const double number = text.toDouble(&isNumber);
            if (isNumber)
                return number != 0.0;
            if (text.compare(u"true", Qt::CaseInsensitive) == 0 ||
                text.compare(u"yes", Qt::CaseInsensitive) == 0)
                return true;
            if (text.compare(u"false", Qt::CaseInsensitive) == 0 ||
                text.compare(u"no", Qt::CaseInsensitive) == 0)
                return false;
            break;
        }
        default:
            break;
        }
        throwMismatch(field, stored, "yes or no");
    case FieldKind::Date:
        if (stored.typeId() == QMetaType::QString) {
            // A stored "1997-03-05" without a time reads as midnight of that day.
            if (auto date = parseStoredDate(stored.toString()))
                return date->toDateTime();
        }
        throwMismatch(field, stored, "a date");
    }
    return QVariant();
}

QVariant storageValue(Field field, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (fieldKind(field)) {
    case FieldKind::Text: {
        if (!value.canConvert<QString>())
            throwMismatch(field, value, "a text");
        // The cut comes before the length check: a short term of 60 characters with a NUL after
        // the tenth is stored as those ten.
        QString text = value.toString();
        // A text field ends before its first NUL character.
        if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
            text.truncate(nul);
        // The term's limit counts characters, so 50 letters of any script
        // (or 50 emoji) fit, and the message never shows half of one.
        if (field == Field::ShortDesc && characterCount(text) > ShortDescMaxLength) {
            throw DexilError(ErrorNumber::TermTooLong,
                             QStringLiteral("The short term \"%1...\" is longer than %2 "
                                            "characters.")
                                 .arg(cutToCharacters(text, 20))
                                 .arg(ShortDescMaxLength),
                             Source);
        }
        return text;
    }
    case FieldKind::Flag:
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
            // A qint64 reads back as LongLong, one of the types typedValue accepts for a flag; a
            // bool is not among them.
            return qint64(value.toLongLong() != 0 ? 1 : 0);
        default:
            // Other types are judged by their text: "yes" gives 1, a double 0.5 gives 1, and an
            // unknown word throws.
            return qint64(typedValue(field, value.toString()).toBool() ? 1 : 0);
        }
    case FieldKind::Date:
        // The date and time are written as they read, without zone conversion, and fractions of a
        // second are dropped.
        if (value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid())
            return storedDate(value.toDateTime());
        if (value.typeId() == QMetaType::QDate && value.toDate().isValid())
            return storedDate(value.toDate().startOfDay());
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString();
            // Already in the stored form: kept as it is.
            if (text.size() == 19 && text[10] == u' ' && parseStoredDate(text))
                return text;
            // Brings the other ISO forms to the stored one: "1997-03-05T10:00:00" gets a space for
            // its T, and "1997-03-05" gains " 00:00:00". Locale forms such as "3/5/1997" are
            // refused.
            if (auto date = parseStoredDate(text))
                return storedDate(date->toDateTime());
        }
        throwMismatch(field, value, "a date");
    }
    return QVariant();
}

} // namespace dexil::detail
