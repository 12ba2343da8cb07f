#include "program_folder.h"

#include "dexil_version.h"
#include "save_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace dexil {

namespace {

// Streams the file in pieces: the template database may be large.
bool copyWhole(const QString& from, const QString& to, QString* errorText)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *errorText = QStringLiteral("Cannot read %1: %2").arg(from, in.errorString());
        return false;
    }
    QSaveFile out(to);
    if (!openForSaving(out)) {
        *errorText = QStringLiteral("Cannot create %1: %2").arg(to, out.errorString());
        return false;
    }
    constexpr qint64 kPiece = 1 << 16;
    while (!in.atEnd()) {
        const QByteArray piece = in.read(kPiece);
        if (piece.isEmpty() || !writeAll(out, piece)) {
            *errorText = QStringLiteral("Cannot copy %1 to %2").arg(from, to);
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit()) {
        *errorText = QStringLiteral("Cannot write %1: %2").arg(to, out.errorString());
        return false;
    }
    return true;
}

} // namespace

bool isWritableFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".dexil-probe-XXXXXX")));
    return probe.open();
}

ProgramFolder prepareUserFolder(const QString& folder, const QString& seedSource,
                                const QStringList& seedFiles)
{
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return {{}, QStringLiteral("Cannot create the folder %1.").arg(folder)};
    if (!isWritableFolder(folder))
        return {{}, QStringLiteral("Cannot write in the folder %1.").arg(folder)};

    ProgramFolder result{folder, {}};
    const QDir target(folder);
    const QDir source(seedSource);
    for (const QString& name : seedFiles) {
        const QString from = source.filePath(name);
        const QString to = target.filePath(name);
        if (!QFileInfo(from).isFile() || QFileInfo::exists(to))
            continue;
        QString errorText;
        if (!copyWhole(from, to, &errorText)) {
            if (!result.errorText.isEmpty())
                result.errorText += u'\n';
            result.errorText += errorText;
        }
    }
    return result;
}

ProgramFolder chooseProgramFolder(const QString& executableFolder, const QString& documentsFolder,
                                  const QStringList& seedFiles)
{
    return chooseProgramFolder(executableFolder, documentsFolder, executableFolder, seedFiles);
}

ProgramFolder chooseProgramFolder(const QString& executableFolder, const QString& documentsFolder,
                                  const QString& seedSource, const QStringList& seedFiles)
{
    if (isWritableFolder(executableFolder))
        return {executableFolder, {}};
    if (documentsFolder.isEmpty())
        return {{},
                QStringLiteral("The program folder %1 is read-only and there is no documents "
                               "folder to work in instead.")
                    .arg(executableFolder)};
    return prepareUserFolder(QDir(documentsFolder).filePath(QStringLiteral(DEXIL_PROGRAM_NAME)),
                             seedSource, seedFiles);
}

ProgramFolder programFolder(const QStringList& seedFiles)
{
    const QString executableFolder = QCoreApplication::applicationDirPath();
    // An installed program keeps its template and help file in the shared
    // data folder beside its bin folder; a build tree keeps them beside it.
    QString seedSource = executableFolder;
    const QString installed = QDir(executableFolder).filePath(QStringLiteral("../share/dexil"));
    if (!seedFiles.isEmpty() && !QFileInfo::exists(QDir(executableFolder).filePath(seedFiles[0])) &&
        QFileInfo(installed).isDir())
        seedSource = QDir(installed).canonicalPath();
    return chooseProgramFolder(executableFolder,
                               QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                               seedSource, seedFiles);
}

} // namespace dexil
