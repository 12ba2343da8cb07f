#pragma once

#include "platform/widgets/twips_frame.h"
#include "platform/window_geometry.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QStringListModel;
class QPushButton;

namespace dexil {

class Session;
class RecordPrinter;
class DexilError;
class PrintJob;
struct PrintResult;

// The reports window: prints the records whose short terms the user picks
// from its list, or all records. It does not block the main window; Exit
// hides it with its list, closing it unloads it. Its geometry is kept in
// twips in the settings.
class frmTPReports final : public QWidget, public WindowGeometry {
    Q_OBJECT

public:
    // `saveSettings` writes the settings file (the main window knows its own
    // geometry and the open glossary).
    frmTPReports(Session& app, RecordPrinter& printer, std::function<void()> saveSettings,
                 QWidget* parent = nullptr);
    ~frmTPReports() override;

    void formLoad();
    void formActivate();
    void cmdPrintClick();
    void cmdAllClick();
    void cmdExitClick();

    // WindowGeometry: the outer frame, in twips.
    void setLeft(int twips) override;
    void setTop(int twips) override;
    void setHeight(int twips) override;
    void setWidth(int twips) override;
    int left() const override;
    int top() const override;
    int height() const override;
    int width() const override;

signals:
    // The progress text shown while a job runs ("Processing 3", then "").
    void countShown(const QString& text);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createControls();
    void disableButtons();
    void enableButtons();
    void showCount(const QString& text);
    // Stores the window's place in the settings, in whole twips.
    void storeGeometry();
    // Starts a job, prints through `print` and puts the shared set back on
    // the main window's record, telling the user what went wrong; nothing
    // when the job was refused before it began.
    std::optional<PrintResult> printJob(const std::function<PrintResult(PrintJob&)>& print);
    // Tells the user what went wrong in a job, and when the set could not
    // be put back on the main window's record.
    void showOutcome(const PrintResult& result, const std::optional<DexilError>& notBack);
    void tell(const QString& text);

    Session& app_;
    RecordPrinter& printer_;
    std::function<void()> saveSettings_;
    TwipsFrame frame_;

    // Every record's short term, sorted: a list view over a model of the
    // terms, so a million of them open at once.
    QListView* lstKeys = nullptr;
    QStringListModel* keys_ = nullptr;
    QLabel* lblCat = nullptr;
    QLineEdit* txtCat = nullptr;
    QLabel* lblSubcat = nullptr;
    QLineEdit* txtSubcat = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdAll = nullptr;
    QPushButton* cmdExit = nullptr;
    QLabel* lblCount = nullptr;
    QLabel* lblPrinted = nullptr;
    QLabel* Label2 = nullptr;
};

} // namespace dexil
