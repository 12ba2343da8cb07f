// File > Import web page...: the import of real-world pages, beside the
// definition-list import of the main window.
#include "main_window.h"
#include "platform/file_dialog.h"
#include "session/session.h"
#include "webimport/web_import.h"

#include <QFileInfo>

namespace dexil {

void frmTPNote::mnuImportWebClick()
{
    // The Open dialog's remembered name belongs to File > Open; this import
    // leaves it alone.
    const QString picked = app_.fileDialog().getOpenFileName(
        QStringLiteral("Import Web Page"), QString::fromLatin1(WebPageFilter), QString());
    if (picked.isEmpty())
        return;

    runImport([this, &picked] {
        const WebImportResult result =
            importWebPage(QFileInfo(picked).absoluteFilePath(), app_.currentDb, app_.noteSet,
                          app_.clock(), app_.settings.DefExpDays);
        return ImportOutcome{result.message(), result.import.fileError.has_value()};
    });
}

} // namespace dexil
