#pragma once

#include "platform/printer.h"

#include <QFont>
#include <QString>
#include <memory>

class QPainter;
class QPrinter;

namespace dexil {

// The system's default printer through Qt PrintSupport (CUPS on Linux).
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

private:
    bool begin();
    void applyFont();
    void reset();

    QString pdfFolder_;
    Output output_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    QString partPath_;
    QString errorText_;
    QFont font_;
    bool fontChanged_ = true;
    qreal lineSpacing_ = 0;
    qreal ascent_ = 0;
    qreal y_ = 0;
    int page_ = 1;
};

} // namespace dexil
