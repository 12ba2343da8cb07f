#pragma once

#include "platform/printer.h"

#include <QFont>
#include <QString>
#include <memory>

class QPainter;
class QPrinter;
class QTemporaryFile;

namespace dexil {

// The system's default printer (a CUPS queue). A job is drawn with Qt
// PrintSupport into a PDF document and handed to the queue when it ends, so
// that a queue which refuses it (one rejecting jobs, a scheduler that is
// gone) fails the job with CUPS's reason instead of passing for printed.
// When the machine has no printer, a job is written instead as the PDF file
// "dexil.pdf" in the folder given to the constructor (the program folder);
// the file is written beside its place and replaces the old one only when
// the job ends. Each job starts its document at its first line.
//
// Lines are set in the font asked for, "Courier", with a fixed-pitch
// typewriter face standing in where Courier is missing; they advance by the
// font's line spacing, and a page that is full goes on on a new one.
class QtPrinter final : public Printer {
public:
    enum class Output {
        // The default printer, or the PDF file when there is none.
        DefaultPrinter,
        // Always the PDF file.
        PdfFile
    };

    static constexpr const char* PdfFileName = "dexil.pdf";

    explicit QtPrinter(const QString& pdfFolder, Output output = Output::DefaultPrinter);
    ~QtPrinter() override;
    QtPrinter(const QtPrinter&) = delete;
    QtPrinter& operator=(const QtPrinter&) = delete;

    // Whether a job started now goes to the PDF file, and where that file is.
    bool printsToPdf() const;
    QString pdfPath() const;

    void setFontName(const QString& name) override;
    void setFontSize(int points) override;
    void setBold(bool bold) override;
    void printLine(QStringView line) override;
    void newPage() override;
    int page() const override { return page_; }
    std::optional<DexilError> endJob() override;
    void abortJob() override;
    QString endedInFile() const override { return endedInFile_; }

private:
    bool begin();
    void applyFont();
    void reset();

    QString pdfFolder_;
    Output output_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    QString partPath_;
    // The queue of a job for the printer, and the document it gets.
    QString queue_;
    std::unique_ptr<QTemporaryFile> document_;
    QString errorText_;
    QString endedInFile_;
    QFont font_;
    bool fontChanged_ = true;
    qreal lineSpacing_ = 0;
    qreal ascent_ = 0;
    qreal y_ = 0;
    int page_ = 1;
};

} // namespace dexil
