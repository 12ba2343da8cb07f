/*
 * Keeps the services and program folder given at construction, and gives a title fixed at compile
 * time.
 */
#include "session/app_context.h"

#include "dexil_version.h"

#include <utility>

namespace dexil {

QString AppContext::title()
{
    return QStringLiteral(DEXIL_PROGRAM_NAME " v" DEXIL_VERSION);
}

AppContext::AppContext(AppServices services, QString programFolder)
    : services_(services), programFolder_(std::move(programFolder))
{
}

AppContext::~AppContext() = default;

} // namespace dexil
