/*
 * Draws lines of text onto pages and delivers them as a PDF file or as a job for the default
 * printer's queue. A job starts with the first printLine() or newPage(), through begin(), which
 * chooses the target and starts the painter. If that fails, errorText_ is kept and further output
 * is dropped until endJob() reports it. endJob() and abortJob() finish with reset(), which readies
 * the object for another job but keeps the font.
 */
#include "qt_printer.h"

#include "cups_queue.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

namespace dexil {

namespace {

QFont reportFont()
{
    QFont font(QStringLiteral("Courier"));
    // Where Courier is missing, the font matcher picks a typewriter face.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(12);
    return font;
}

} // namespace

QtPrinter::QtPrinter(const QString& pdfFolder, Output output)
    : pdfFolder_(pdfFolder), output_(output), font_(reportFont())
{
}

QtPrinter::~QtPrinter()
{
    // A job not ended by now is dropped, along with its partial file.
    abortJob();
}

bool QtPrinter::printsToPdf() const
{
    return output_ == Output::PdfFile || QPrinterInfo::defaultPrinter().isNull();
}

QString QtPrinter::pdfPath() const
{
    return QDir(pdfFolder_).absoluteFilePath(QString::fromLatin1(PdfFileName));
}

void QtPrinter::setFontName(const QString& name)
{
    if (font_.family() == name)
        return;
    font_.setFamily(name);
    // Only marked here; applyFont() measures once before the next line, however many settings
    // changed.
    fontChanged_ = true;
}

void QtPrinter::setFontSize(int points)
{
    if (font_.pointSize() == points)
        return;
    font_.setPointSize(points);
    fontChanged_ = true;
}

void QtPrinter::setBold(bool bold)
{
    if (font_.bold() == bold)
        return;
    font_.setBold(bold);
    fontChanged_ = true;
}

bool QtPrinter::begin()
{
    // A painter that failed to start stays in place but inactive, so later calls return false
    // without another try.
    if (painter_)
        return painter_->isActive();
    // Covers a failure before there was a painter, when the temporary document could not be
    // opened.
    if (!errorText_.isEmpty())
        return false;
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (output_ == Output::PdfFile || defaultPrinter.isNull()) {
        // Written under another name, so an earlier PDF stays whole until endJob() renames this
        // one over it.
        partPath_ = pdfPath() + QStringLiteral(".part");
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(partPath_);
    } else {
        // Qt's own CUPS output does not say whether the queue took the job;
        // the document is handed over in endJob(), where the answer is read.
        queue_ = defaultPrinter.printerName();
        document_ = std::make_unique<QTemporaryFile>(
            QDir(QDir::tempPath()).filePath(QStringLiteral("dexil-XXXXXX.pdf")));
        if (!document_->open()) {
            errorText_ = QStringLiteral("The document for the printer \"%1\" could not be "
                                        "written: %2.")
                             .arg(queue_, document_->errorString());
            return false;
        }
        // Closing keeps the file and its unique name for the printer to write to; it is removed
        // when document_ is destroyed.
        document_->close();
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(document_->fileName());
        printer_->setPageSize(defaultPrinter.defaultPageSize());
    }
    printer_->setDocName(QStringLiteral("Dexil report"));
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        // partPath_ is set only for PDF output, so an empty one means the job was for a queue.
        errorText_ = partPath_.isEmpty()
                         ? QStringLiteral("The printer \"%1\" could not be started.").arg(queue_)
                         : QStringLiteral("The PDF file \"%1\" could not be written.")
                               .arg(QDir::toNativeSeparators(pdfPath()));
        return false;
    }
    // The new painter does not have our font yet.
    fontChanged_ = true;
    y_ = 0;
    return true;
}

void QtPrinter::applyFont()
{
    if (!fontChanged_)
        return;
    painter_->setFont(font_);
    // Measured for the printer, so that the line spacing is in the same units as y_ and the page
    // height.
    const QFontMetricsF metrics(font_, printer_.get());
    lineSpacing_ = metrics.lineSpacing();
    ascent_ = metrics.ascent();
    fontChanged_ = false;
}

void QtPrinter::printLine(QStringView line)
{
    if (!begin())
        return;
    applyFont();
    // With a height of 1000 and a spacing of 300, lines start at 0, 300 and 600; a fourth would
    // end at 1200 and goes to a new page. The test for y_ > 0 keeps a line taller than the page
    // from leaving an empty page before it.
    if (y_ > 0 && y_ + lineSpacing_ > printer_->height()) {
        printer_->newPage();
        ++page_;
        y_ = 0;
    }
    // drawText() takes the baseline, which lies the ascent below the top of the line.
    painter_->drawText(QPointF(0, y_ + ascent_), line.toString());
    y_ += lineSpacing_;
}

void QtPrinter::newPage()
{
    if (!begin())
        return;
    printer_->newPage();
    ++page_;
    y_ = 0;
}

std::optional<DexilError> QtPrinter::endJob()
{
    bool ended = errorText_.isEmpty();
    // Ending the painter completes the PDF, so it comes before the document is handed over or
    // renamed. A job in which nothing was printed has no painter and ends without an error.
    if (painter_ && painter_->isActive() && !painter_->end())
        ended = false;
    endedInFile_.clear();
    if (ended && document_) {
        int jobId = 0;
        QString reason;
        if (!submitToCups(queue_, document_->fileName(), printer_->docName(), &jobId, &reason)) {
            errorText_ = QStringLiteral("The printer \"%1\" did not take the document: %2")
                             .arg(queue_, reason);
            ended = false;
        }
    }
    if (ended && !partPath_.isEmpty()) {
        // The finished document replaces the old one in one step.
        std::error_code error;
        // Both names are in the same folder, so this is a plain rename. The form with an error
        // code reports a failure without throwing.
        std::filesystem::rename(QFile::encodeName(partPath_).toStdString(),
                                QFile::encodeName(pdfPath()).toStdString(), error);
        if (error) {
            errorText_ = QStringLiteral("The PDF file \"%1\" could not be saved: %2.")
                             .arg(QDir::toNativeSeparators(pdfPath()),
                                  QString::fromStdString(error.message()));
            ended = false;
        }
        if (ended)
            endedInFile_ = pdfPath();
    }
    std::optional<DexilError> failure;
    if (!ended) {
        // Built before reset(), which clears errorText_. The general text serves when the painter
        // failed to end and left no reason.
        failure =
            DexilError(ErrorNumber::DiskError,
                       errorText_.isEmpty() ? QStringLiteral("The document could not be printed.")
                                            : errorText_,
                       QStringLiteral("Dexil.Print"));
        if (!partPath_.isEmpty())
            QFile::remove(partPath_);
    }
    reset();
    return failure;
}

void QtPrinter::abortJob()
{
    if (painter_ && painter_->isActive()) {
        printer_->abort();
        painter_->end();
    }
    if (!partPath_.isEmpty())
        QFile::remove(partPath_);
    reset();
}

void QtPrinter::reset()
{
    // The painter goes before the printer it draws on. endedInFile_ is not cleared here, so it
    // outlasts the job until the next endJob().
    painter_.reset();
    printer_.reset();
    document_.reset();
    queue_.clear();
    partPath_.clear();
    errorText_.clear();
    page_ = 1;
    y_ = 0;
}

} // namespace dexil
