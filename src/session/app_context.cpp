#include "session/app_context.h"

#include "dexil_version.h"
#include "print/record_printer.h"

#include <utility>

namespace dexil {

QString AppContext::title()
{
    return QStringLiteral(DEXIL_PROGRAM_NAME " v" DEXIL_VERSION);
}

AppContext::AppContext(AppServices services, QString programFolder)
    : services_(services), programFolder_(std::move(programFolder)),
      recordPrinter_(std::make_unique<RecordPrinter>(
          settings, services.clock, &services.printer, [this] { return AppTitle; },
          [this] { return CurrentFile; }))
{
}

AppContext::~AppContext() = default;

void AppContext::Init_Globals() const
{
    recordPrinter_->Init_Globals();
}

} // namespace dexil
