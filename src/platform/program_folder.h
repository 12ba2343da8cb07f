#pragma once

#include <QString>
#include <QStringList>

namespace dexil {

// The folder the program works in. `path` is empty when no usable folder
// exists; `errorText` says what went wrong and is empty on full success. A
// seed file that could not be copied gives both: the folder is usable, and
// the caller tells the user what is missing.
struct ProgramFolder {
    QString path;
    QString errorText;
};

// The executable's folder when files can be created in it (a build tree, a
// portable copy); otherwise "<documents>/Dexil", prepared by
// prepareUserFolder with the seed files from the executable's folder.
ProgramFolder chooseProgramFolder(const QString& executableFolder, const QString& documentsFolder,
                                  const QStringList& seedFiles);
// As above, with the seed files taken from `seedSource` (an installed
// program's shared data folder).
ProgramFolder chooseProgramFolder(const QString& executableFolder, const QString& documentsFolder,
                                  const QString& seedSource, const QStringList& seedFiles);

// Creates `folder` when it is missing (a folder that exists but cannot be
// written in is no use and is reported) and copies into it each seed file that
// exists in `seedSource` and is not yet in `folder`. Files already there are
// never replaced, so the user's own copies survive. Each copy is written
// beside its place and renamed, so a seed file is there whole or not at all.
ProgramFolder prepareUserFolder(const QString& folder, const QString& seedSource,
                                const QStringList& seedFiles);

// Whether a file can be created in the folder, found by creating (and
// removing) one: permission bits alone say nothing about read-only mounts.
bool isWritableFolder(const QString& folder);

// chooseProgramFolder for this program: its executable's folder, the user's
// documents folder, and the seed files from beside the executable or, when
// installed, from "../share/dexil".
ProgramFolder programFolder(const QStringList& seedFiles);

} // namespace dexil
