#include "cups_queue.h"

#include <QFile>
#include <cups/cups.h>

namespace dexil {

namespace {

// The queue's printer-state-message: what `cupsreject -r` or `cupsdisable -r`
// set as the reason, or a message of the printer's own. Empty when there is
// none or it cannot be asked for.
QString stateMessage(http_t* http, const QByteArray& queue)
{
    char uri[HTTP_MAX_URI];
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                         ippPort(), "/printers/%s", queue.constData()) != HTTP_URI_STATUS_OK)
        return {};
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-state-message");
    ipp_t* response = cupsDoRequest(http, request, "/");
    QString text;
    if (ipp_attribute_t* message =
            ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
        text = QString::fromUtf8(ippGetString(message, 0, nullptr)).trimmed();
    ippDelete(response);
    return text;
}

} // namespace

bool submitToCups(const QString& queue, const QString& file, const QString& title, int* jobId,
                  QString* errorText)
{
    // A connection of its own, closed here: nothing of it outlives the job.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                30000, nullptr);
    if (!http) {
        *jobId = 0;
        *errorText = QStringLiteral("The print system cannot be reached: %1")
                         .arg(QString::fromUtf8(cupsLastErrorString()).trimmed());
        return false;
    }
    // A destination of an instance ("queue/instance") prints on its queue.
    const QByteArray name = queue.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray path = QFile::encodeName(file);
    const QByteArray documentTitle = title.toUtf8();
    *jobId = cupsPrintFile2(http, name.constData(), path.constData(), documentTitle.constData(), 0,
                            nullptr);
    bool taken = *jobId > 0;
    if (!taken) {
        // Read before the next request replaces it.
        QString reason = QString::fromUtf8(cupsLastErrorString()).trimmed();
        if (reason.isEmpty())
            reason = QString::fromUtf8(ippErrorString(cupsLastError()));
        const QString message = stateMessage(http, name);
        if (!message.isEmpty() && !reason.contains(message))
            reason += QStringLiteral(" (%1)").arg(message);
        *errorText = reason;
    }
    httpClose(http);
    return taken;
}

} // namespace dexil
