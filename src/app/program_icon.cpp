/*
 * Loads the window icon from the SVG in the Qt resources.
 */
#include "program_icon.h"

namespace dexil {

QIcon programIcon()
{
    return QIcon(QStringLiteral(":/dexil/dexil.svg"));
}

} // namespace dexil
