/*
 * Lets the user pick one term from a list and moves the session's shared record set to that term's
 * record. The list fills when the window becomes active, and OK and a double-click then share one
 * path through cmdOKClick(). The main window shows the same record set, so it is asked before the
 * set moves and called back only once the set stands on the picked record. A refusal, a failure or
 * a missing record ends the path early and leaves the picker open for another try.
 */
#include "key_picker.h"

#include "platform/message_service.h"
#include "platform/widgets/designed_controls.h"
#include "records/record_model.h"
#include "records/shown_record.h"
#include "session/session.h"

#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <algorithm>
#include <optional>

namespace dexil {

frmSearch::frmSearch(Session& app, std::function<void(const QString& key)> showRecord,
                     std::function<bool()> mayLeaveShownRecord, QWidget* parent)
    : QDialog(parent), app_(app), showRecord_(std::move(showRecord)),
      mayLeaveShownRecord_(std::move(mayLeaveShownRecord)), frame_(*this, 1860, 2265, 5145, 3240)
{
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(QStringLiteral("Search"));
    setModal(false);
    useDesignedFont(*this);

    Label1 = designed(new QLabel(QStringLiteral("Select a key to &edit."), this), "Label1", 300,
                      150, 1740, 195);
    // A list view over a model of the terms, so a million of them open at once.
    lstKeys = designed(new QListView(this), "lstKeys", 2175, 150, 2715, 1980);
    keys_ = new QStringListModel(lstKeys);
    lstKeys->setModel(keys_);
    // The view measures one row and takes its height for the rest, so a long list is laid out
    // without measuring every term.
    lstKeys->setUniformItemSizes(true);
    lstKeys->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstKeys->setSelectionMode(QAbstractItemView::SingleSelection);
    Label1->setBuddy(lstKeys);
    cmdOK = designed(new QPushButton(QStringLiteral("&OK"), this), "cmdOK", 3300, 2400, 750, 390);
    cmdOK->setDefault(true);
    cmdCancel = designed(new QPushButton(QStringLiteral("&Cancel"), this), "cmdCancel", 4125, 2400,
                         750, 390);
    setTabOrder(lstKeys, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    connect(cmdOK, &QPushButton::clicked, this, &frmSearch::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSearch::cmdCancelClick);
    connect(lstKeys, &QListView::doubleClicked, this, &frmSearch::lstKeysDblClick);

    frame_.apply();
}

frmSearch::~frmSearch() = default;

void frmSearch::tell(const QString& text)
{
    app_.messages().information(text);
}

void frmSearch::formActivate()
{
    // A filled list is kept as it is: setting the strings again resets the model, which would drop
    // the user's selection at each return to this window. An empty list is tried again at each
    // activation.
    if (keys_->rowCount() > 0)
        return;
    // An empty glossary, or none open, leaves the list empty: there is
    // nothing to pick, and nothing is wrong.
    keys_->setStringList(sortedTermsForList(app_.noteSet, app_.messages()));
}

void frmSearch::cmdOKClick()
{
    QString key;
    QModelIndexList selected = lstKeys->selectionModel()->selectedRows();
    if (!selected.isEmpty()) {
        std::sort(selected.begin(), selected.end());
        key = selected.front().data().toString();
    }
    // An empty function counts as permission. The question stands before the first use of the
    // record set, since a move would already have left the record whose edits it settles.
    if (mayLeaveShownRecord_ && !mayLeaveShownRecord_())
        return;
    RecordSet& set = app_.noteSet;
    // The picked record is the one the main window shows next.
    const PickedRecord picked = moveToPickedRecord(set, [&key](RecordSet& records) {
        records.findFirst(u"ShortDesc", key);
        return !records.noMatch();
    });
    // The failure is tested before `found`, so that an error in the search is shown as such and
    // not as a missing record.
    if (picked.failure) {
        showError(app_.messages(), *picked.failure, key);
        return;
    }
    if (!picked.found) {
        tell(QStringLiteral("That record doesn't exist. Short Desc: ") + key);
        return;
    }
    // Called without a test, so the constructor must be given a callable `showRecord`.
    showRecord_(key);
    close();
}

void frmSearch::lstKeysDblClick()
{
    cmdOKClick();
}

void frmSearch::cmdCancelClick()
{
    close();
}

void frmSearch::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Qt sends this event both when the window gains the activation and when it loses it; the
    // second test lets only the gain through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        formActivate();
}

} // namespace dexil
