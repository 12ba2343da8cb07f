/*
 * Runs the window in which the user picks glossary terms, or takes them all, and sends them to the
 * shared RecordPrinter. Activating the window fills the term list from the record set, and both
 * print buttons go through printJob, which starts the job, runs the caller's step and puts the
 * shown record back. The step differs: one walks the list's rows and prints the selected ones, the
 * other hands the whole set to the job. Position and size come from the session's settings when
 * the window is built and go back there on exit or close.
 */
#include "reports_window.h"

#include "platform/message_service.h"
#include "platform/widgets/designed_controls.h"
#include "print/print_job.h"
#include "print/record_printer.h"
#include "records/record_model.h"
#include "records/shown_record.h"
#include "session/session.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <algorithm>
#include <optional>

namespace dexil {

namespace {

// Sizes and positions are in twips, 1440 to the inch. At 96 dots per inch 15 twips make a pixel,
// so the window is designed 349 pixels wide and 303 high.
constexpr int DesignedWidth = 5235;
constexpr int DesignedHeight = 4545;

} // namespace

// The order of the calls matters: the controls must exist before the frame is applied, and
// formLoad comes last so that the position and size from the settings replace the designed ones.
frmTPReports::frmTPReports(Session& app, RecordPrinter& printer, std::function<void()> saveSettings,
                           QWidget* parent)
    : QWidget(parent, Qt::Window), app_(app), printer_(printer),
      saveSettings_(std::move(saveSettings)), frame_(*this, 0, 0, DesignedWidth, DesignedHeight)
{
    setObjectName(QStringLiteral("frmTPReports"));
    setWindowTitle(QStringLiteral("Dexil reports"));
    createControls();
    frame_.apply();
    formLoad();
}

frmTPReports::~frmTPReports() = default;

void frmTPReports::createControls()
{
    lstKeys = designed(new QListView(this), "lstKeys", 150, 150, 4890, 2400);
    // Owned by the list view, so it is deleted with it.
    keys_ = new QStringListModel(lstKeys);
    lstKeys->setModel(keys_);
    // Lets the view measure one row instead of each, which keeps a long glossary quick to lay out.
    lstKeys->setUniformItemSizes(true);
    lstKeys->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstKeys->setSelectionMode(QAbstractItemView::ExtendedSelection);

    // Hidden: they take no part in choosing the records, but keep their
    // names and places among the window's controls.
    lblCat =
        designed(new QLabel(QStringLiteral("&Category:"), this), "lblCat", 150, 3075, 1140, 240);
    txtCat = designed(new QLineEdit(this), "txtCat", 1350, 3075, 2340, 285);
    lblSubcat = designed(new QLabel(QStringLiteral("&Subcategory:"), this), "lblSubcat", 150, 3450,
                         1140, 240);
    txtSubcat = designed(new QLineEdit(this), "txtSubcat", 1350, 3450, 2340, 285);
    Label2 =
        designed(new QLabel(QStringLiteral("Or print all records matching the following:"), this),
                 "Label2", 150, 2700, 3765, 240);
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{lblCat, txtCat, lblSubcat, txtSubcat, Label2})
        hidden->hide();

    cmdPrint =
        designed(new QPushButton(QStringLiteral("&Print"), this), "cmdPrint", 2550, 3825, 790, 390);
    // Qt acts on a default button only inside a QDialog. This window is a plain QWidget, so
    // keyPressEvent does the work of Enter itself.
    cmdPrint->setDefault(true);
    cmdAll = designed(new QPushButton(QStringLiteral("Print &All"), this), "cmdAll", 3450, 3825,
                      870, 390);
    cmdExit =
        designed(new QPushButton(QStringLiteral("E&xit"), this), "cmdExit", 4425, 3825, 790, 390);

    lblCount = designed(new QLabel(this), "lblCount", 150, 4725, 2190, 315);
    lblPrinted = designed(new QLabel(this), "lblPrinted", 225, 3825, 1965, 240);
    // A label paints no background of its own, so without this the grey set below would not show.
    lblPrinted->setAutoFillBackground(true);
    QPalette grey = lblPrinted->palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    lblPrinted->setPalette(grey);

    setTabOrder(lstKeys, cmdPrint);
    setTabOrder(cmdPrint, cmdAll);
    setTabOrder(cmdAll, cmdExit);

    connect(cmdPrint, &QPushButton::clicked, this, &frmTPReports::cmdPrintClick);
    connect(cmdAll, &QPushButton::clicked, this, &frmTPReports::cmdAllClick);
    connect(cmdExit, &QPushButton::clicked, this, &frmTPReports::cmdExitClick);
}

void frmTPReports::formLoad()
{
    setLeft(app_.settings.RptLeft);
    setTop(app_.settings.RptTop);
    setHeight(app_.settings.RptHeight);
    setWidth(app_.settings.RptWidth);
}

void frmTPReports::formActivate()
{
    lblPrinted->clear();
    // A filled list is left alone, since setting the strings again would drop the user's selection
    // at each return to the window. The list can therefore name terms deleted since; cmdPrintClick
    // reports those.
    if (keys_->rowCount() > 0)
        return;
    keys_->setStringList(sortedTermsForList(app_.noteSet, app_.messages()));
}

void frmTPReports::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The event comes both on gaining and on losing activation; only the gain counts.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        formActivate();
}

void frmTPReports::keyPressEvent(QKeyEvent* event)
{
    // Escape and Enter work through click(), which does nothing on a disabled button, so neither
    // key can act while a job has the buttons disabled.
    if (event->key() == Qt::Key_Escape) {
        cmdExit->click();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the numeric keypad arrives with KeypadModifier set, so it has to be let through
    // separately. Ctrl+Enter and the like go on to QWidget.
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier);
    if (enter && plain) {
        // A button with the focus takes Enter itself, as in any dialog;
        // elsewhere Enter presses Print, the default button.
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        (focused ? focused : cmdPrint)->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmTPReports::disableButtons()
{
    for (QPushButton* button : {cmdPrint, cmdExit, cmdAll})
        button->setEnabled(false);
}

void frmTPReports::enableButtons()
{
    for (QPushButton* button : {cmdPrint, cmdExit, cmdAll})
        button->setEnabled(true);
}

void frmTPReports::showCount(const QString& text)
{
    lblCount->setText(text);
    emit countShown(text);
}

void frmTPReports::tell(const QString& text)
{
    app_.messages().information(text);
}

// Shows at most one of the two errors by way of showError: a failure to return to the shown record
// is told only when the job itself had no error.
void frmTPReports::showOutcome(const PrintResult& result, const std::optional<DexilError>& notBack)
{
    showPrintFailure(app_.messages(), result);
    if (notBack && !result.error)
        showError(app_.messages(), *notBack, QString());
}

// Returns nothing when the job is refused, after telling the user why; callers then stay silent.
// Otherwise the result comes back with its errors already shown, so callers add only their closing
// messages.
std::optional<PrintResult>
frmTPReports::printJob(const std::function<PrintResult(PrintJob&)>& print)
{
    disableButtons();
    RecordSet& set = app_.noteSet;
    PrintJob job(printer_, set);
    if (!job.start()) {
        tell(job.refusal());
        enableButtons();
        return std::nullopt;
    }
    PrintResult result;
    std::optional<DexilError> notBack;
    {
        // Printing moves through the same record set the rest of the program uses. The restore is
        // called explicitly, before any message appears, so that its error can be kept and shown.
        ShownRecordGuard shown(set);
        result = print(job);
        notBack = shown.restore();
    }
    showOutcome(result, notBack);
    enableButtons();
    return result;
}

void frmTPReports::cmdPrintClick()
{
    const std::optional<PrintResult> result = printJob([this](PrintJob& job) {
        return job.run([&] {
            const QItemSelectionModel* selection = lstKeys->selectionModel();
            const QStringList& terms = keys_->stringList();
            // Walking the rows, not the selection, prints the terms in list order, whatever order
            // they were clicked in. The count shown is the row's index from 0, and it advances
            // over unselected rows too.
            for (int i = 0; i < terms.size(); ++i) {
                if (selection->isRowSelected(i))
                    job.printTerm(terms[i]);
                showCount(QStringLiteral("Processing %1").arg(i));
            }
        });
    });
    if (!result)
        return;
    showCount(QString());
    if (!result->missing.isEmpty()) {
        tell(QStringLiteral("These terms are no longer in the glossary and were not printed: %1")
                 .arg(result->missing.join(QStringLiteral(", "))));
    }
    if (result->done())
        tell(doneMessage(QStringLiteral("Document is done printing."), *result));
}

void frmTPReports::cmdAllClick()
{
    const std::optional<PrintResult> result =
        printJob([](PrintJob& job) { return job.printAll(); });
    if (result && result->done())
        tell(doneMessage(QStringLiteral("Printing is done."), *result));
}

// The settings hold 16-bit numbers. Clamping stores 40000 as 32767, where a bare conversion would
// wrap it to -25536.
void frmTPReports::storeGeometry()
{
    app_.settings.RptLeft = std::int16_t(std::clamp(left(), -32768, 32767));
    app_.settings.RptTop = std::int16_t(std::clamp(top(), -32768, 32767));
    app_.settings.RptHeight = std::int16_t(std::clamp(height(), -32768, 32767));
    app_.settings.RptWidth = std::int16_t(std::clamp(width(), -32768, 32767));
}

void frmTPReports::cmdExitClick()
{
    // Hiding sends no close event, so the geometry has to be stored here, and before saveSettings_
    // so that the call finds the new values.
    storeGeometry();
    saveSettings_();
    hide();
}

void frmTPReports::closeEvent(QCloseEvent* event)
{
    storeGeometry();
    event->accept();
}

void frmTPReports::setLeft(int twips)
{
    frame_.setLeft(twips);
}

void frmTPReports::setTop(int twips)
{
    frame_.setTop(twips);
}

void frmTPReports::setHeight(int twips)
{
    frame_.setHeight(twips);
}

void frmTPReports::setWidth(int twips)
{
    frame_.setWidth(twips);
}

int frmTPReports::left() const
{
    return frame_.left();
}

int frmTPReports::top() const
{
    return frame_.top();
}

int frmTPReports::height() const
{
    return frame_.height();
}

int frmTPReports::width() const
{
    return frame_.width();
}

} // namespace dexil
