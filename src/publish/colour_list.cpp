#include "colour_list.h"

#include "colour_names.h"

#include <QAbstractItemModel>
#include <QComboBox>

namespace dexil {

void fillColorList(QComboBox& box)
{
    for (const QString& name : colorListNames())
        box.addItem(name);
    // The list is shown in alphabetical order, whatever order it was filled in.
    box.model()->sort(0);
}

void prepareColourBox(QComboBox& box)
{
    box.setEditable(true);
    box.setInsertPolicy(QComboBox::NoInsert);
    box.setCompleter(nullptr);
}

void showColour(QComboBox& box, const QString& name)
{
    box.setCurrentIndex(box.findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
    box.setEditText(name);
}

} // namespace dexil
