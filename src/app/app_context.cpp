/*
 * Builds the record printer and gives it the title and the current file through callbacks, so it
 * reads the values of the moment; Init_Globals resets that printer first and then runs the
 * activation hooks in the order they were added.
 */
#include "app_context.h"

#include "print/record_printer.h"

#include <utility>

namespace dexil {

QString AppContext::title()
{
    return QStringLiteral("%1 %2").arg(QLatin1String(ProgramName), QLatin1String(Version));
}

// The callbacks hold this object's address, so the context must not move while the printer lives.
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
    for (const auto& hook : activationHooks_)
        hook();
}

void AppContext::addActivationHook(std::function<void()> hook)
{
    activationHooks_.push_back(std::move(hook));
}

} // namespace dexil
