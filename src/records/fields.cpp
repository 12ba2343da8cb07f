/*
 * Maps each field to its column name and kind through one table indexed by the enum's position,
 * and finds fields by name by searching the same table. SortOrder::parse relies on that search, so
 * a text becomes an order only if each of its parts names a known field, and text() writes the
 * order back in the table's spelling.
 */
#include "fields.h"

#include "platform/dexil_error.h"

#include <QList>
#include <QStringList>

namespace dexil {

namespace {

struct FieldInfo {
    const char* name;
    FieldKind kind;
};

// The rows must stand in the order of the Field enum, because fieldIndex is the subscript:
// EntryDate is 7 and so reads the eighth row. The compiler does not check this order.
constexpr std::array<FieldInfo, FieldCount> Infos = {{
    {"ShortDesc", FieldKind::Text},
    {"Note830", FieldKind::Text},
    {"Log", FieldKind::Text},
    {"category", FieldKind::Text},
    {"subcategory", FieldKind::Text},
    {"PubFlag", FieldKind::Flag},
    {"NewFlag", FieldKind::Flag},
    {"EntryDate", FieldKind::Date},
    {"ExpireDate", FieldKind::Date},
}};

} // namespace

QString fieldName(Field field)
{
    return QString::fromLatin1(Infos[fieldIndex(field)].name);
}

FieldKind fieldKind(Field field)
{
    return Infos[fieldIndex(field)].kind;
}

std::optional<Field> findField(QStringView name)
{
    const QStringView trimmed = name.trimmed();
    for (Field field : AllFields) {
        if (trimmed.compare(QLatin1String(Infos[fieldIndex(field)].name), Qt::CaseInsensitive) == 0)
            return field;
    }
    return std::nullopt;
}

Field fieldByName(QStringView name)
{
    if (auto field = findField(name))
        return *field;
    throw DexilError(ErrorNumber::UnknownField,
                     QStringLiteral("The glossary table has no field named \"%1\".").arg(name),
                     QStringLiteral("Dexil.Fields"));
}

SortOrder SortOrder::parse(QStringView text)
{
    std::vector<Field> fields;
    // Without this test a blank text would split into one empty part, which fieldByName refuses.
    // An empty part between commas, as in "Log,,category", does throw.
    if (text.trimmed().isEmpty())
        return SortOrder();
    for (QStringView part : text.split(u',')) {
        fields.push_back(fieldByName(part));
    }
    return SortOrder(std::move(fields));
}

QString SortOrder::text() const
{
    QStringList names;
    for (Field field : fields_)
        names << fieldName(field);
    return names.join(QStringLiteral(", "));
}

} // namespace dexil
