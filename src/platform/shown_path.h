#pragma once

#include <QDir>
#include <QString>

namespace dexil {

// A path as messages show it to the user: with the separators of the
// system the program runs on.
inline QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace dexil
