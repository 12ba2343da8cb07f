/*
 * Prints through a real QtPrinter in PDF mode and checks what ends up in a temporary folder. The
 * tests send lines, end or abort the job, then read dexil.pdf back for its signature and number of
 * pages. The page counter, the failure from endJob and the path from endedInFile are held against
 * that result.
 */
#include "platform/widgets/qt_printer.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace dexil {
namespace {

// The pages of a PDF file: its page objects, "/Type /Page" but not "/Pages".
int pdfPageCount(const QByteArray& pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    // Latin-1 turns each byte into one character, so the binary parts of the PDF cannot upset the
    // search. Page objects must lie outside compressed streams to be counted.
    return int(QString::fromLatin1(pdf).count(page));
}

class QtPrinterTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    // Takes its path from the folder, which must therefore be declared first.
    QtPrinter printer{folder.path(), QtPrinter::Output::PdfFile};
};

TEST_F(QtPrinterTest, WithoutAPrinterTheJobIsAPdfInTheGivenFolder)
{
    EXPECT_TRUE(printer.printsToPdf());
    EXPECT_EQ(printer.pdfPath(), folder.file("dexil.pdf"));
}

TEST_F(QtPrinterTest, LinesAndAPageBreakMakeATwoPagePdf)
{
    printer.setFontName("Courier");
    printer.setFontSize(12);
    printer.printLine(u"      Dexil v1.1                                     Page 1");
    printer.setBold(true);
    printer.printLine(u"          Definition:");
    printer.setBold(false);
    printer.printLine(u"            A round fruit.");
    EXPECT_EQ(printer.page(), 1);
    printer.newPage();
    EXPECT_EQ(printer.page(), 2);
    printer.setFontSize(8);
    printer.printLine(u"      Dexil v1.1                                     Page 2");

    const std::optional<DexilError> failure = printer.endJob();
    ASSERT_FALSE(failure) << failure->text().toStdString();
    const QByteArray pdf = test::TempFolder::read(folder.file("dexil.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(pdfPageCount(pdf), 2);
    EXPECT_FALSE(QFile::exists(folder.file("dexil.pdf.part")));
    // The done message names the file.
    EXPECT_EQ(printer.endedInFile(), folder.file("dexil.pdf"));
    // The next job starts on page 1 again.
    EXPECT_EQ(printer.page(), 1);
}

TEST_F(QtPrinterTest, AFullPageGoesOnOnTheNextOne)
{
    printer.setFontSize(12);
    for (int i = 0; i < 200; ++i)
        printer.printLine(QString::number(i));
    // Read before endJob, which sets the counter back to 1.
    const int pages = printer.page();
    EXPECT_GE(pages, 3);
    ASSERT_FALSE(printer.endJob());
    EXPECT_EQ(pdfPageCount(test::TempFolder::read(folder.file("dexil.pdf"))), pages);
}

TEST_F(QtPrinterTest, AnAbortedJobLeavesTheOldPdfAsItWas)
{
    // The old file has the name the job would write to, so a printer that opened its target
    // directly would destroy it.
    folder.write("dexil.pdf", "old document");
    printer.printLine(u"a line");
    printer.abortJob();
    EXPECT_EQ(test::TempFolder::read(folder.file("dexil.pdf")), "old document");
    EXPECT_FALSE(QFile::exists(folder.file("dexil.pdf.part")));
}

TEST(QtPrinter, APdfThatCannotBeWrittenIsReportedWhenTheJobEnds)
{
    QtPrinter printer(QStringLiteral("/nonexistent-folder/for/dexil"), QtPrinter::Output::PdfFile);
    // Returns nothing, so the failure has to be kept until endJob can hand it over.
    printer.printLine(u"a line");
    const std::optional<DexilError> failure = printer.endJob();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->text().contains("dexil.pdf")) << failure->text().toStdString();
    EXPECT_EQ(printer.endedInFile(), "");
}

} // namespace
} // namespace dexil
