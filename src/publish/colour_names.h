#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace dexil {

// The colour text ("#" and six hexadecimal digits, as the table writes
// them) of a colour name; the whole name must match a row, letter case
// included. Any other name, the empty one included, gives light grey,
// "#d3d3d3".
QString htmlColorHex(QStringView name);

// The ten names the colour lists offer, in the order they are added.
const QStringList& colorListNames();

// The colour table's names in the order they are compared.
QStringList colorTableNames();

} // namespace dexil
