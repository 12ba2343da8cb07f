#pragma once

#include <QIcon>

namespace dexil {

// Dexil's icon, built into the program, for its windows.
QIcon programIcon();

} // namespace dexil
