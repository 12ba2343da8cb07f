/*
 * Settles the command line, finds the program folder, builds the platform services and the session
 * over them, then loads the main window and runs the event loop. The objects live on main's stack,
 * so they are destroyed in reverse order: the window before the session, the session before the
 * services handed to it. Refused arguments end with 2, a missing program folder with 1.
 */
#include "app/main_window.h"
#include "app/program_icon.h"
#include "app/start_options.h"
#include "dexil_version.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "platform/widgets/qt_file_dialog.h"
#include "platform/widgets/qt_help_service.h"
#include "platform/widgets/qt_message_service.h"
#include "platform/widgets/qt_printer.h"
#include "platform/widgets/window_look.h"
#include "session/session.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <cstdio>

int main(int argc, char** argv)
{
    // Read before QApplication is built, which needs a display: --help and
    // --version must work in a terminal without one.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const dexil::StartOptions options = dexil::parseStartOptions(arguments, QDir::currentPath());
    switch (options.action) {
    case dexil::StartOptions::Action::Help:
    case dexil::StartOptions::Action::Version:
        std::fputs(options.text.toLocal8Bit().constData(), stdout);
        return 0;
    case dexil::StartOptions::Action::Refused:
        std::fprintf(stderr, "%s\n", options.text.toLocal8Bit().constData());
        return 2;
    case dexil::StartOptions::Action::Run:
        break;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral(DEXIL_PROGRAM_NAME));
    QApplication::setWindowIcon(dexil::programIcon());
    dexil::useWindowLook(application);

    const dexil::ProgramLayout layout = dexil::thisProgramLayout();
    const dexil::ProgramFolder folder = dexil::programFolder(layout);
    if (folder.path.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral(DEXIL_PROGRAM_NAME), folder.errorText);
        return 1;
    }

    // The message service is built before the session but takes its title from it, so the title is
    // looked up through this pointer, null until the session exists.
    dexil::Session* context = nullptr;
    const auto title = [&context] {
        return context && !context->appTitle.isEmpty() ? context->appTitle
                                                       : QStringLiteral(DEXIL_PROGRAM_NAME);
    };
    dexil::QtMessageService messages(nullptr, title);
    dexil::QtFileDialog files(nullptr);
    dexil::QtHelpService help(
        nullptr, [&layout] { return dexil::helpFilePath(layout); },
        QStringLiteral(DEXIL_PROGRAM_NAME " Help"));
    dexil::SystemClock clock;
    // Without a printer on the machine, jobs become dexil.pdf in the program folder.
    dexil::QtPrinter printer(folder.path);
    dexil::Session app({messages, files, help, clock, printer}, folder.path);
    context = &app;
    // A usable path can come with an error text; the user is told and the start goes on.
    if (!folder.errorText.isEmpty())
        messages.information(folder.errorText);

    dexil::frmTPNote window(app);
    messages.setParent(&window);
    files.setParent(&window);
    // Queued, so that quit runs from the event loop, after the click or close handler that emitted
    // the signal has returned.
    QObject::connect(&window, &dexil::frmTPNote::programEnded, &application, &QApplication::quit,
                     Qt::QueuedConnection);
    // False when no glossary is named, as after a cancelled file dialog; the window is then never
    // shown.
    if (!window.formLoad(options.file))
        return 0;
    window.show();
    window.activateWindow();
    return application.exec();
}
