/*
 * Keeps the services and program folder given at construction, and resolves relative file names
 * against that folder.
 */
#include "session/session.h"

#include "dexil_version.h"

#include <QDir>
#include <utility>

namespace dexil {

QString Session::title()
{
    return QStringLiteral(DEXIL_PROGRAM_NAME " v" DEXIL_VERSION);
}

Session::Session(AppServices services, QString programFolder)
    : services_(services), programFolder_(std::move(programFolder))
{
}

Session::~Session() = default;

QString Session::inProgramFolder(const QString& name) const
{
    // Joined to the folder, an empty name would become the folder's own path.
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return name;
    return QDir(programFolder_).filePath(name);
}

} // namespace dexil
