// File > Import web page...: the import of real-world pages, beside the
// definition-list import of the main window.
#include "dialogs/message_window.h"
#include "main_window.h"
#include "platform/file_dialog.h"
#include "records/shown_record.h"
#include "session/session.h"
#include "webimport/web_import.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace dexil {

void frmTPNote::ImportWebPage()
{
    // The Open dialog's remembered name belongs to File > Open; this import
    // leaves it alone.
    const QString picked = app_.fileDialog().getOpenFileName(
        QStringLiteral("Import Web Page"), QString::fromLatin1(WebPageFilter), QString());
    if (picked.isEmpty())
        return;

    frmMsg& message = messageWindow();
    message.setOKEnabled(false);
    message.setMessage(QStringLiteral("Please wait..."));
    message.show();
    message.raise();
    // The wait message is painted before the work starts.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    WebImportResult result;
    std::optional<DexilError> notBack;
    {
        // An import stopped by a failure shows no other record: the set
        // goes back to the one on screen.
        ShownRecordGuard shown(app_.NoteSet);
        result = importWebPage(QFileInfo(picked).absoluteFilePath(), app_.CurrentDB, app_.NoteSet,
                               app_.clock(), app_.settings.DefExpDays);
        notBack = shown.restore();
    }
    message.setMessage(result.message());
    message.setOKEnabled(true);
    if (result.import.fileError) {
        if (notBack)
            report(*notBack);
        return;
    }
    try {
        // A fresh set lists only what is stored.
        app_.NoteSet = app_.NoteTable.openRecordSet();
        Upd_RecCount();
        commands_.showFirstRecord();
    } catch (const DexilError& error) {
        report(error);
    }
}

} // namespace dexil
