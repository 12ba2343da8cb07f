#pragma once

#include <QString>

namespace dexil {

// The Open dialog, and the Save dialog for a file to write. The filter comes
// in the pipe form the windows write their filters in,
// "Description|pattern|Description|pattern...", for example
// "Glossary (*.mdb)|*.mdb|*.dbf|*.dbf|All|*.*"; a pattern may hold several
// patterns separated by ';'.
class FileDialog {
public:
    virtual ~FileDialog() = default;

    // The full path of the chosen file, or an empty text when the user
    // cancels. An empty start folder means the current directory.
    virtual QString getOpenFileName(const QString& title, const QString& filter,
                                    const QString& startFolder) = 0;

    // The full path of the file to write, or an empty text when the user
    // cancels. The dialog asks before an existing file is chosen.
    virtual QString getSaveFileName(const QString& title, const QString& filter,
                                    const QString& startFolder) = 0;
};

} // namespace dexil
