#include "app/main_window.h"
#include "dexil_version.h"
#include "platform/clock.h"
#include "platform/program_files.h"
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

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral(DEXIL_PROGRAM_NAME));
    dexil::useWindowLook(application);

    const dexil::ProgramFolder folder = dexil::programFolder(
        {QString::fromLatin1(dexil::TemplateDatabase), QStringLiteral("dexil.hlp")});
    if (folder.path.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral(DEXIL_PROGRAM_NAME), folder.errorText);
        return 1;
    }

    dexil::Session* context = nullptr;
    const auto title = [&context] {
        return context && !context->AppTitle.isEmpty() ? context->AppTitle
                                                       : QStringLiteral(DEXIL_PROGRAM_NAME);
    };
    dexil::QtMessageService messages(nullptr, title);
    dexil::QtFileDialog files(nullptr);
    dexil::QtHelpService help(
        nullptr, [&folder] { return QDir(folder.path).filePath(QStringLiteral("dexil.hlp")); },
        QStringLiteral(DEXIL_PROGRAM_NAME " Help"));
    dexil::SystemClock clock;
    // Without a printer on the machine, jobs become dexil.pdf in the program folder.
    dexil::QtPrinter printer(folder.path);
    dexil::Session app({messages, files, help, clock, printer}, folder.path);
    context = &app;
    if (!folder.errorText.isEmpty())
        messages.information(folder.errorText);

    dexil::frmTPNote window(app);
    messages.setParent(&window);
    files.setParent(&window);
    QObject::connect(&window, &dexil::frmTPNote::programEnded, &application, &QApplication::quit,
                     Qt::QueuedConnection);
    if (!window.Form_Load())
        return 0;
    window.show();
    window.activateWindow();
    return application.exec();
}
