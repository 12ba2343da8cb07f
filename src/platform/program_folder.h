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

// How the program is laid out on disk, read from the folders beside its
// executable, never from what the user may write.
struct ProgramLayout {
    // The folder the executable is in.
    QString executableFolder;
    // The folder of the files the program ships with (the template, the help
    // file): "../share/dexil" of an installed program, else the executable's.
    QString dataFolder;
    // A "share/dexil" beside the executable's folder means the program was
    // installed: its own folders are the system's, and its program folder is
    // the user's "<documents>/Dexil".
    bool installed = false;
};

// The layout of a program whose executable is in `executableFolder`.
ProgramLayout programLayout(const QString& executableFolder);

// The help file the program ships with, read where it was installed, so an
// upgrade is seen at once.
QString helpFilePath(const ProgramLayout& layout);

// The program folder for `layout`: the executable's folder when the program
// is not installed (a build tree, a portable copy), whether or not it can be
// written; otherwise "<documents>/Dexil", prepared by prepareUserFolder with
// `seedFiles` from the data folder.
ProgramFolder chooseProgramFolder(const ProgramLayout& layout, const QString& documentsFolder,
                                  const QStringList& seedFiles);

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

// The layout of this program, from its executable's folder
// (QCoreApplication::applicationDirPath).
ProgramLayout thisProgramLayout();

// chooseProgramFolder for this program, in the user's documents folder, with
// the template as the one seed file.
ProgramFolder programFolder(const ProgramLayout& layout);

} // namespace dexil
