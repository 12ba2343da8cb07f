#pragma once

#include "platform/widgets/twips_frame.h"

#include <QDialog>
#include <functional>

class QLabel;
class QListView;
class QStringListModel;
class QPushButton;

namespace dexil {

class Session;

// The key picker: lists the short terms of all records and makes the
// chosen one the main window's record. It does not block the main window.
class frmSearch final : public QDialog {
    Q_OBJECT

public:
    // `showRecord` is called with the chosen key once the shared record set
    // is on its record: the main window shows that record and edits it.
    // `mayLeaveShownRecord`, asked before the set moves, settles what is
    // typed in the main window; false keeps the record shown.
    frmSearch(Session& app, std::function<void(const QString& key)> showRecord,
              std::function<bool()> mayLeaveShownRecord, QWidget* parent = nullptr);
    frmSearch(const frmSearch&) = delete;
    frmSearch& operator=(const frmSearch&) = delete;
    ~frmSearch() override;

    // Runs each time the picker becomes the active window: fills the list
    // with every record's short term while the list is empty.
    void formActivate();
    void cmdOKClick();
    void lstKeysDblClick();
    void cmdCancelClick();

protected:
    void changeEvent(QEvent* event) override;

private:
    void tell(const QString& text);

    Session& app_;
    std::function<void(const QString&)> showRecord_;
    std::function<bool()> mayLeaveShownRecord_;
    TwipsFrame frame_;

    QLabel* Label1 = nullptr;
    QListView* lstKeys = nullptr;
    QStringListModel* keys_ = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
};

} // namespace dexil
