#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

namespace dexil {

// The columns of TPNote the program reads and writes. Other columns a
// table may hold are never touched.
enum class Field {
    ShortDesc,
    Note830,
    Log,
    Category,
    Subcategory,
    PubFlag,
    NewFlag,
    EntryDate,
    ExpireDate
};

inline constexpr int FieldCount = 9;
inline constexpr int ShortDescMaxLength = 50;

enum class FieldKind { Text, Flag, Date };

// The column name as the table schema spells it.
QString fieldName(Field field);
FieldKind fieldKind(Field field);
// The definition and the notes: texts of any length, read only when asked for.
constexpr bool isLongField(Field field)
{
    return field == Field::Note830 || field == Field::Log;
}
constexpr int fieldIndex(Field field)
{
    return static_cast<int>(field);
}

// Looks a field up by name, ignoring letter case; std::nullopt for an unknown name.
std::optional<Field> findField(QStringView name);
// As findField, but an unknown name is a DexilError (UnknownField).
Field fieldByName(QStringView name);

inline constexpr std::array<Field, FieldCount> AllFields = {
    Field::ShortDesc, Field::Note830, Field::Log,       Field::Category,  Field::Subcategory,
    Field::PubFlag,   Field::NewFlag, Field::EntryDate, Field::ExpireDate};

// An order of record sets: a list of known fields, ascending. Empty means
// the table's natural (insertion) order. Only known names are accepted, so
// an order can never carry text into SQL.
class SortOrder {
public:
    SortOrder() = default;
    explicit SortOrder(std::vector<Field> fields) : fields_(std::move(fields)) {}

    // Parses "Category, Subcategory, ShortDesc"; an unknown name is a DexilError.
    static SortOrder parse(QStringView text);

    const std::vector<Field>& fields() const { return fields_; }
    bool isNatural() const { return fields_.empty(); }
    QString text() const;

    friend bool operator==(const SortOrder&, const SortOrder&) = default;

private:
    std::vector<Field> fields_;
};

} // namespace dexil
