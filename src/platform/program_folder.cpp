/*
 * Works out where the program keeps its working files and gets that place ready. The layout is
 * found first, and its installed flag picks the branch: without it the executable's folder is
 * returned untested, with it a folder under the user's documents is created, probed and seeded
 * from the data folder. Failures come back as text in the result, and nothing is remembered
 * between calls.
 */
#include "program_folder.h"

#include "dexil_version.h"
#include "program_files.h"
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
    // Until commit() succeeds the bytes go to a temporary file, so each early return below leaves
    // nothing under the target name.
    QSaveFile out(to);
    if (!openForSaving(out)) {
        *errorText = QStringLiteral("Cannot create %1: %2").arg(to, out.errorString());
        return false;
    }
    constexpr qint64 kPiece = 1 << 16;
    while (!in.atEnd()) {
        const QByteArray piece = in.read(kPiece);
        // atEnd() was false just before, so an empty piece means the read failed; without this
        // test a failing source would keep the loop going. An empty source never enters the loop
        // and is committed as an empty file.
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
    // The X's are replaced to make an unused name, so the probe cannot hit an existing file; the
    // destructor removes it on return.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".dexil-probe-XXXXXX")));
    return probe.open();
}

ProgramFolder prepareUserFolder(const QString& folder, const QString& seedSource,
                                const QStringList& seedFiles)
{
    // mkpath() also succeeds when the folder is already there, so later runs pass through here
    // too.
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
        // A seed missing from the source is skipped silently; only a copy that was tried and
        // failed is reported.
        if (!QFileInfo(from).isFile() || QFileInfo::exists(to))
            continue;
        QString errorText;
        if (!copyWhole(from, to, &errorText)) {
            // One failed copy does not stop the others: their messages are gathered one to a line,
            // and the path stays set.
            if (!result.errorText.isEmpty())
                result.errorText += u'\n';
            result.errorText += errorText;
        }
    }
    return result;
}

ProgramLayout programLayout(const QString& executableFolder)
{
    const QString shared = QDir(executableFolder).filePath(QStringLiteral("../share/dexil"));
    // For an executable in /opt/x/bin this tests /opt/x/bin/../share/dexil, and canonicalPath()
    // then gives /opt/x/share/dexil, with the ".." and any links resolved.
    if (QFileInfo(shared).isDir())
        return {executableFolder, QDir(shared).canonicalPath(), true};
    return {executableFolder, executableFolder, false};
}

QString helpFilePath(const ProgramLayout& layout)
{
    return QDir(layout.dataFolder).filePath(QString::fromLatin1(HelpFileName));
}

ProgramFolder chooseProgramFolder(const ProgramLayout& layout, const QString& documentsFolder,
                                  const QStringList& seedFiles)
{
    if (!layout.installed)
        return {layout.executableFolder, {}};
    if (documentsFolder.isEmpty())
        return {{},
                QStringLiteral("Dexil keeps your settings and glossaries in your documents "
                               "folder, but there is none.")};
    return prepareUserFolder(QDir(documentsFolder).filePath(QStringLiteral(DEXIL_PROGRAM_NAME)),
                             layout.dataFolder, seedFiles);
}

ProgramLayout thisProgramLayout()
{
    return programLayout(QCoreApplication::applicationDirPath());
}

ProgramFolder programFolder(const ProgramLayout& layout)
{
    return chooseProgramFolder(layout,
                               QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                               {QString::fromLatin1(TemplateDatabase)});
}

} // namespace dexil
