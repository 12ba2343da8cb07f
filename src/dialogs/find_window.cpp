/*
 * Searches the open glossary as the user types and shows the chosen record in the main window.
 * readGlossary starts a load and notes what was read; when the index is ready, searchAgain empties
 * the list and starts a search, whose matches onFound appends as they come. formActivate compares
 * those notes with the session and the file to decide whether to read again. A chosen row goes
 * through showRecordOf, which moves the session's record set before calling showRecord_.
 */
#include "find_window.h"

#include "platform/message_service.h"
#include "records/record_model.h"
#include "records/shown_record.h"
#include "session/session.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>
#include <optional>

namespace dexil {

// showRecord must hold a function, as it is called untested; mayLeaveShownRecord may be empty,
// which counts as permission to leave.
frmFind::frmFind(Session& app, std::function<void(const QString& key)> showRecord,
                 std::function<bool()> mayLeaveShownRecord, QWidget* parent)
    : QDialog(parent), app_(app), showRecord_(std::move(showRecord)),
      mayLeaveShownRecord_(std::move(mayLeaveShownRecord))
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);

    lblFind = new QLabel(QStringLiteral("&Find:"), this);
    lblFind->setObjectName(QStringLiteral("lblFind"));
    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    txtFind->setClearButtonEnabled(true);
    lblFind->setBuddy(txtFind);
    chkTexts = new QCheckBox(QStringLiteral("Also in &definitions and notes"), this);
    chkTexts->setObjectName(QStringLiteral("chkTexts"));
    lstFound = new QListView(this);
    lstFound->setObjectName(QStringLiteral("lstFound"));
    // Every row is one line: the view need not measure a million of them.
    lstFound->setUniformItemSizes(true);
    lstFound->setSelectionMode(QAbstractItemView::SingleSelection);
    lstFound->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstFound->setModel(&results_);
    lblFound = new QLabel(this);
    lblFound->setObjectName(QStringLiteral("lblFound"));

    auto* layout = new QVBoxLayout(this);
    auto* line = new QHBoxLayout;
    line->addWidget(lblFind);
    line->addWidget(txtFind, 1);
    layout->addLayout(line);
    layout->addWidget(chkTexts);
    layout->addWidget(lstFound, 1);
    layout->addWidget(lblFound);
    resize(360, 420);

    // Both widgets are watched, so Return shows the chosen record from either; the arrow keys are
    // redirected only from the text box.
    txtFind->installEventFilter(this);
    lstFound->installEventFilter(this);
    connect(txtFind, &QLineEdit::textChanged, this, &frmFind::searchAgain);
    connect(chkTexts, &QCheckBox::toggled, this, &frmFind::searchAgain);
    connect(lstFound, &QListView::doubleClicked, this, &frmFind::showRecordOf);
    connect(&search_, &FindSearch::found, this, &frmFind::onFound);
    connect(&search_, &FindSearch::finished, this, &frmFind::showCount);
    connect(&search_, &FindSearch::indexReady, this, &frmFind::searchAgain);
    connect(&search_, &FindSearch::loadFailed, this, [this](const DexilError& error) {
        results_.reset(nullptr);
        lblFound->setText(QStringLiteral("The glossary could not be read: ") + error.text());
    });

    // Comes after the connections, as the load reports its result through these signals.
    readGlossary();
}

frmFind::~frmFind() = default;

void frmFind::readGlossary()
{
    readPath_ = app_.currentDb.isOpen() ? app_.currentDb.path() : QString();
    readCount_ = app_.recCount;
    // Set before searchAgain is called below. With the box ticked and no glossary open, the two
    // methods would otherwise call each other without end.
    readTexts_ = chkTexts->isChecked();
    // Taken before the reading, so that any later commit tells.
    readStamp_ = readPath_.isEmpty() ? QDateTime() : QFileInfo(readPath_).lastModified();
    if (readPath_.isEmpty()) {
        // An empty index rather than none: searchAgain takes a null index to mean that nothing has
        // been read yet, and would leave the label without a count.
        search_.setIndex(std::make_shared<const FindIndex>());
        searchAgain();
        return;
    }
    lblFound->setText(QStringLiteral("Reading the glossary..."));
    search_.load(readPath_, chkTexts->isChecked());
}

// Returning to an unchanged glossary keeps the list and its selection. An edit to a record's text
// by another program changes neither path nor count, so the file's modification time is compared
// too.
void frmFind::formActivate()
{
    const QString path = app_.currentDb.isOpen() ? app_.currentDb.path() : QString();
    if (path != readPath_ || app_.recCount != readCount_ ||
        (!path.isEmpty() && QFileInfo(path).lastModified() != readStamp_))
        readGlossary();
}

void frmFind::searchAgain()
{
    // The definitions and notes are read only when first asked for; until
    // they are, the terms read before are searched.
    if (chkTexts->isChecked() && !readTexts_)
        readGlossary();
    // The list is emptied before the new search starts, since onFound appends and takes an empty
    // list as the sign of a first batch.
    results_.reset(search_.index());
    if (!search_.index()) {
        // The search starts once the glossary is read.
        search_.cancel();
        // Leaves without showCount, so the label keeps its message about the reading instead of a
        // count.
        return;
    }
    const FindScope scope = chkTexts->isChecked() ? FindScope::TermAndTexts : FindScope::Term;
    search_.start(txtFind->text(), scope);
    showCount();
}

// Matches come in batches, and only the one that first fills the list selects a row. After a batch
// of 40, one of 25 raises the count to 65 and leaves the user's selection where it is.
void frmFind::onFound(const std::vector<std::uint32_t>& entries)
{
    const bool first = results_.rowCount() == 0;
    results_.append(entries);
    if (first && results_.rowCount() > 0)
        lstFound->setCurrentIndex(results_.index(0));
    showCount();
}

// Runs after each batch and again at the end, when "so far..." goes. Loading is tested first, so a
// count from the terms read before is not shown while a new reading is under way.
void frmFind::showCount()
{
    if (search_.loading()) {
        lblFound->setText(QStringLiteral("Reading the glossary..."));
        return;
    }
    const int count = results_.rowCount();
    QString text =
        count == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(count);
    if (search_.searching())
        text += QStringLiteral(" so far...");
    lblFound->setText(text);
}

void frmFind::focusFindText()
{
    txtFind->setFocus(Qt::ShortcutFocusReason);
    txtFind->selectAll();
}

// Loading counts as not done, because a search follows once the index is ready.
bool frmFind::searchDone() const
{
    return !search_.loading() && !search_.searching();
}

// With no current row, Return takes the first match; with an empty list it does nothing.
void frmFind::showChosen()
{
    QModelIndex row = lstFound->currentIndex();
    if (!row.isValid() && results_.rowCount() > 0)
        row = results_.index(0);
    if (row.isValid())
        showRecordOf(row);
}

void frmFind::showRecordOf(const QModelIndex& row)
{
    if (!row.isValid() || row.row() >= results_.rowCount())
        return;
    // Both are taken before mayLeaveShownRecord_ is asked, so a list refilled meanwhile cannot
    // change which record was chosen. The rowid finds the record; the term only names it in
    // messages.
    const QString term = results_.term(row.row());
    const qint64 rowid = results_.rowid(row.row());
    // Asked before the record set moves, so a refusal leaves the main window's position as it was.
    if (mayLeaveShownRecord_ && !mayLeaveShownRecord_())
        return;
    RecordSet& set = app_.noteSet;
    QString key;
    // The chosen record is the one the main window shows next.
    const PickedRecord picked = moveToPickedRecord(set, [&](RecordSet& records) {
        if (!records.moveToBookmark(rowid)) {
            // A record another program added after the set took its keys:
            // the set is read again, in its order, to take it in.
            RecordSet fresh =
                app_.currentDb.openRecordSet(QStringLiteral("TPNote"), records.order());
            // The fresh set replaces the session's only once it is known to hold the record;
            // otherwise the old one stays.
            if (!fresh.moveToBookmark(rowid))
                return false;
            records = std::move(fresh);
        }
        // Read from the record itself, as its ShortDesc may have changed since the index was made.
        key = records.text(u"ShortDesc");
        return true;
    });
    // A failure is told apart from a record that is gone; key is filled in only when the record
    // was found.
    if (picked.failure) {
        showError(app_.messages(), *picked.failure, term);
        return;
    }
    if (!picked.found) {
        app_.messages().information(QStringLiteral("That record doesn't exist. Short Desc: ") +
                                    term);
        return;
    }
    showRecord_(key);
}

bool frmFind::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys of the numeric keypad carry KeypadModifier and count as plain. With Shift, Ctrl or
        // Alt held, keys go on to the widget as usual.
        const bool plain =
            key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            showChosen();
            return true;
        }
        // The arrow keys in the text box move through the list.
        if (watched == txtFind && plain &&
            (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up ||
             key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp)) {
            // The copy sent to the list passes through this filter too. There watched is lstFound,
            // so it falls through to the list; without the test for txtFind it would be sent on
            // again endlessly.
            QKeyEvent copy(key->type(), key->key(), key->modifiers());
            QCoreApplication::sendEvent(lstFound, &copy);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmFind::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The event comes on losing activation too, when there is no need to compare the glossary.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        formActivate();
}

} // namespace dexil
