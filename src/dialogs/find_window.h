#pragma once

#include "find/find_results.h"
#include "find/find_search.h"

#include <QDateTime>
#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;

namespace dexil {

class Session;

// The find window: a text box and the list of the records whose term holds
// what is typed there, letter case and accents ignored, narrowed at each
// key; a check box extends the match to the definition and the notes. A
// row of a term that other records share says which record it is.
// Enter or a double-click shows the chosen record in the main window. The
// glossary is read into memory once, through a read-only connection of the
// window's own, and searched on a worker thread, so typing never waits. It
// does not block the main window.
class frmFind final : public QDialog {
    Q_OBJECT

public:
    // `showRecord` is called with the chosen record's term once the shared
    // record set is on it: the main window shows that record and edits it.
    // `mayLeaveShownRecord`, asked before the set moves, settles what is
    // typed in the main window; false keeps the record shown.
    frmFind(Session& app, std::function<void(const QString& key)> showRecord,
            std::function<bool()> mayLeaveShownRecord, QWidget* parent = nullptr);
    frmFind(const frmFind&) = delete;
    frmFind& operator=(const frmFind&) = delete;
    ~frmFind() override;

    // Reads the open glossary again when it is another one, or when it was
    // written (its time of change or its number of records), since the
    // window last read it.
    void formActivate();
    // Makes the record of the list's current row (its first row when none
    // is current) the shared record set's current record and shows it.
    void showChosen();

    // Puts the focus in the text box with its text selected, so that the
    // next key starts a new search.
    void focusFindText();

    // What the list is showing: done when the latest search has ended.
    bool searchDone() const;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readGlossary();
    void searchAgain();
    void onFound(const std::vector<std::uint32_t>& entries);
    void showCount();
    void showRecordOf(const QModelIndex& row);

    Session& app_;
    std::function<void(const QString&)> showRecord_;
    std::function<bool()> mayLeaveShownRecord_;
    FindResults results_;
    // After the list model: it ends the worker before the model goes.
    FindSearch search_;
    QString readPath_;       // the glossary the index was read from
    qint64 readCount_ = -1;  // its record count then, as the main window had it
    bool readTexts_ = false; // whether its definitions and notes were asked for
    QDateTime readStamp_;    // its time of change when the reading began

    QLabel* lblFind = nullptr;
    QLineEdit* txtFind = nullptr;
    QCheckBox* chkTexts = nullptr;
    QListView* lstFound = nullptr;
    QLabel* lblFound = nullptr;
};

} // namespace dexil
