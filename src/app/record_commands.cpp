#include "record_commands.h"

#include "platform/clock.h"
#include "platform/message_service.h"
#include "records/dates.h"
#include "records/record_model.h"
#include "records/record_transfer.h"
#include "session/session.h"

namespace dexil {

namespace {

// Failures that mean "there is nothing to move to": an empty set, no open
// set, or a set whose database was closed. Navigation stays silent on them.
bool isNothingToShow(int number)
{
    return number == ErrorNumber::NoCurrentRecord || number == ErrorNumber::ObjectNotSet ||
           number == ErrorNumber::ObjectClosed;
}

void movePreviousWrapping(RecordSet& set)
{
    set.movePrevious();
    if (set.atStart())
        set.moveLast();
}

void moveNextWrapping(RecordSet& set)
{
    set.moveNext();
    if (set.atEnd())
        set.moveFirst();
}

} // namespace

RecordCommands::RecordCommands(Session& app, RecordWindow& window) : app_(app), window_(window) {}

RecordCommands::Fields RecordCommands::fieldsNow() const
{
    Fields fields;
    int i = 0;
    for (RecordBox box : {RecordBox::SDesc, RecordBox::Note, RecordBox::Log, RecordBox::Cat,
                          RecordBox::SubCat, RecordBox::EntryDate, RecordBox::ExpDate})
        fields.texts[i++] = window_.boxText(box);
    fields.pubFlag = window_.checkValue(RecordCheck::PubFlag);
    fields.newFlag = window_.checkValue(RecordCheck::New);
    return fields;
}

void RecordCommands::rememberShown()
{
    shown_ = fieldsNow();
    shownStored_ = addingNew_ ? std::nullopt : storedNow();
}

std::optional<RecordCommands::StoredFields> RecordCommands::storedNow() const
{
    const RecordSet& set = app_.noteSet;
    try {
        if (!set.isOpen() || !set.hasCurrentRecord())
            return std::nullopt;
        StoredFields stored;
        stored.rowNumber = set.bookmark().value_or(0);
        for (std::size_t i = 0; i < AllFields.size(); ++i)
            stored.values[i] = set.value(AllFields[i]);
        return stored;
    } catch (const DexilError&) {
        // A value of the wrong kind (showRecord has reported it): this
        // record's Save and Delete go without the check.
        return std::nullopt;
    }
}

bool RecordCommands::changedElsewhere() const
{
    if (!shownStored_)
        return false;
    const std::optional<StoredFields> stored = storedNow();
    return stored && *stored != *shownStored_;
}

void RecordCommands::storedRecordRewritten()
{
    if (!shownStored_)
        return;
    try {
        app_.noteSet.startEdit();
        shownStored_ = storedNow();
    } catch (const DexilError& error) {
        if (!isNothingToShow(error.number()))
            report(error);
    }
}

bool RecordCommands::settleChangedElsewhere()
{
    RecordSet& set = app_.noteSet;
    const Answer answer = app_.messages().questionWithCancel(
        QStringLiteral("Another program changed this record after Dexil showed it.\n"
                       "Yes: save what this window shows over it.\n"
                       "No: show the record as it is stored now; what you typed is dropped.\n"
                       "Cancel: keep what you typed and save nothing yet."),
        Answer::Cancel);
    if (answer == Answer::Yes)
        return true;
    set.cancel();
    if (answer == Answer::No) {
        showRecord(set, window_, app_.messages());
        rememberShown();
        set.startEdit();
    }
    window_.focusShortTerm();
    return false;
}

bool RecordCommands::settleDeletedElsewhere()
{
    const Answer answer = app_.messages().questionWithCancel(
        QStringLiteral("Another program deleted this record after Dexil showed it.\n"
                       "Yes: store what this window shows as a new record.\n"
                       "No: drop what this window shows.\n"
                       "Cancel: keep it in the window and save nothing yet."),
        Answer::Cancel);
    if (answer == Answer::Yes) {
        addingNew_ = true;
        app_.noteSet.startNew();
        return true;
    }
    if (answer == Answer::No) {
        // The record is gone: the window goes on to the one after it.
        moveAndShow([](RecordSet& set) {
            moveNextWrapping(set);
            return true;
        });
        updRecCount();
    }
    window_.focusShortTerm();
    return false;
}

bool RecordCommands::hasChanges() const
{
    return fieldsNow() != shown_;
}

bool RecordCommands::settleChanges()
{
    // With no glossary open there is nowhere to save what is typed.
    if (!app_.noteSet.isOpen() || !hasChanges())
        return true;
    switch (app_.messages().questionWithCancel(QStringLiteral("Save the changes to this record?"),
                                               Answer::Yes)) {
    case Answer::Yes:
        return save();
    case Answer::No:
        // What follows replaces the fields; the stored record is shown until then.
        cancel();
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

void RecordCommands::report(const DexilError& error)
{
    showError(app_.messages(), error, currentKey(app_.noteSet));
}

void RecordCommands::updRecCount()
{
    app_.recCount = app_.noteSet.isOpen() ? app_.noteSet.recordCount() : 0;
    window_.setRecordCountText(QString::number(app_.recCount) + QStringLiteral(" records"));
}

template <typename Move> void RecordCommands::navigate(Move move)
{
    const RecordSet& set = app_.noteSet;
    // On an empty or missing set a move changes nothing, so nothing is asked.
    const bool anyRecord = set.isOpen() && set.recordCount() > 0;
    if (anyRecord && !settleChanges())
        return;
    moveAndShow(move);
}

template <typename Move> void RecordCommands::moveAndShow(Move move)
{
    RecordSet& set = app_.noteSet;
    try {
        if (move(set)) {
            showRecord(set, window_, app_.messages());
            // The window now shows a stored record; an unsaved new one was dropped.
            addingNew_ = false;
            rememberShown();
        }
        set.startEdit();
    } catch (const DexilError& error) {
        if (!isNothingToShow(error.number()))
            report(error);
    }
}

void RecordCommands::showFirstRecord()
{
    addingNew_ = false;
    RecordSet& set = app_.noteSet;
    const bool any = set.isOpen() && set.recordCount() > 0;
    // Delete and Print need a record; an empty glossary has none to act on.
    window_.setDeleteAndPrintEnabled(any);
    if (any) {
        set.moveFirst();
        showRecord(set, window_, app_.messages());
        set.startEdit();
    }
    rememberShown();
}

void RecordCommands::first()
{
    navigate([](RecordSet& set) {
        if (set.atStart())
            return false;
        set.moveFirst();
        return true;
    });
}

void RecordCommands::last()
{
    navigate([](RecordSet& set) {
        if (set.atEnd())
            return false;
        set.moveLast();
        return true;
    });
}

void RecordCommands::next()
{
    navigate([](RecordSet& set) {
        moveNextWrapping(set);
        return true;
    });
}

void RecordCommands::previous()
{
    navigate([](RecordSet& set) {
        movePreviousWrapping(set);
        return true;
    });
}

void RecordCommands::showCurrent()
{
    // The picking window has asked about changes already (settleChanges).
    moveAndShow([](RecordSet&) { return true; });
}

void RecordCommands::writeNewDates()
{
    const QDate today = app_.clock().today();
    const QDate expires = today.addDays(app_.settings.DefExpDays);
    window_.writeDate(RecordBox::EntryDate, boxDateText(today), QDateTime(today, QTime(0, 0)));
    window_.writeDate(RecordBox::ExpDate, boxDateText(expires), QDateTime(expires, QTime(0, 0)));
}

void RecordCommands::newRecord()
{
    if (!settleChanges())
        return;
    addingNew_ = true;
    try {
        app_.noteSet.startNew();
    } catch (const DexilError& error) {
        report(error);
    }
    clearFields(window_);
    writeNewDates();
    rememberShown();
    window_.focusShortTerm();
}

bool RecordCommands::startsFirstRecord() const
{
    const RecordSet& set = app_.noteSet;
    try {
        return set.isOpen() && !set.hasCurrentRecord() && set.recordCount() == 0 && hasChanges();
    } catch (const DexilError&) {
        // A set that cannot be counted takes no new record this way.
        return false;
    }
}

// The text a date box keeps for Save: its own when it holds a date other
// than the zero date or a stored empty date left empty, else today plus
// `daysAhead` in the boxes' format, which this writes into the box as the
// date it stands for.
QString RecordCommands::dateOrNow(RecordBox box, int daysAhead)
{
    const QDate today = app_.clock().today();
    try {
        const std::optional<QDateTime> date = window_.boxDate(box, today);
        if (!date || *date != zeroDate())
            return window_.boxText(box);
    } catch (const DexilError& error) {
        report(error);
    }
    const QDate fallback = today.addDays(daysAhead);
    window_.writeDate(box, boxDateText(fallback), QDateTime(fallback, QTime(0, 0)));
    return window_.boxText(box);
}

bool RecordCommands::save()
{
    RecordSet& set = app_.noteSet;
    const auto step = [this](const auto& action) {
        try {
            action();
        } catch (const DexilError& error) {
            report(error);
        }
    };

    if (!addingNew_ && startsFirstRecord()) {
        // The first record of an empty glossary, typed without New: it is
        // stored as New would have, with New's dates in boxes left empty.
        addingNew_ = true;
        step([&] { set.startNew(); });
        if (window_.boxText(RecordBox::EntryDate).isEmpty() &&
            window_.boxText(RecordBox::ExpDate).isEmpty())
            writeNewDates();
    } else if (!addingNew_) {
        try {
            set.startEdit();
        } catch (const DexilError& error) {
            if (error.number() == ErrorNumber::RecordDeleted && shownStored_) {
                if (!settleDeletedElsewhere())
                    return false;
            } else {
                // No record to write into: the glossary is empty, or the
                // record shown is no longer in the set. Nothing is saved, and
                // no other record takes the typed values; the user is told so.
                app_.messages().information(QStringLiteral("The record was not saved.\n") +
                                            errorReport(error, window_.boxText(RecordBox::SDesc)));
                window_.focusShortTerm();
                return false;
            }
        }
        // Written over a record another program changed only when the user says so.
        if (!addingNew_ && changedElsewhere() && !settleChangedElsewhere())
            return false;
    } else if (set.isOpen() && set.editMode() != RecordSet::EditMode::Adding)
        // Another window moved the set (a publishing run, say) while the new
        // record was being typed: start it again, so what is shown is saved.
        step([&] { set.startNew(); });
    window_.setBoxText(RecordBox::EntryDate, dateOrNow(RecordBox::EntryDate, 0));
    window_.setBoxText(RecordBox::ExpDate, dateOrNow(RecordBox::ExpDate, app_.settings.DefExpDays));
    QString term = window_.boxText(RecordBox::SDesc);
    convShortDesc(term);
    window_.setBoxText(RecordBox::SDesc, term);
    step([&] { storeRecord(set, window_, app_.clock().today()); });

    qint64 written = 0;
    try {
        // With no record pending the steps above have already said why.
        if (!set.isOpen() || set.editMode() == RecordSet::EditMode::None) {
            window_.focusShortTerm();
            return false;
        }
        written = set.commit();
    } catch (const DexilError& error) {
        // A refused save is always told, duplicates included, and what the
        // user typed stays in the window to be corrected and saved again.
        app_.messages().information(QStringLiteral("The record was not saved.\n") +
                                    errorReport(error, currentKey(set)));
        window_.focusShortTerm();
        return false;
    }

    if (addingNew_) {
        updRecCount();
        if (app_.recCount > 0)
            window_.setDeleteAndPrintEnabled(true);
        // The new record's key was added to the set in the table's order,
        // where a fresh set would list it: a million keys are not read again.
        if (!app_.noteSet.isOpen() || !app_.noteSet.order().isNatural())
            step([&] { app_.noteSet = app_.noteTable.openRecordSet(); });
        // The record just stored is shown, by its row number: another record
        // may share its term.
        step([&] {
            if (!app_.noteSet.moveToBookmark(written))
                app_.noteSet.moveLast();
        });
        addingNew_ = false;
    }
    showRecord(app_.noteSet, window_, app_.messages());
    rememberShown();
    window_.focusShortTerm();
    return true;
}

void RecordCommands::dropNewRecord()
{
    addingNew_ = false;
    RecordSet& set = app_.noteSet;
    try {
        if (!set.isOpen())
            return;
        set.cancel();
        if (!set.hasCurrentRecord()) {
            // New on an empty glossary: there is nothing to go back to.
            clearFields(window_);
            rememberShown();
            return;
        }
        showRecord(set, window_, app_.messages());
        rememberShown();
        set.startEdit();
    } catch (const DexilError& error) {
        if (!isNothingToShow(error.number()))
            report(error);
    }
}

void RecordCommands::cancel()
{
    if (addingNew_) {
        dropNewRecord();
        return;
    }
    RecordSet& set = app_.noteSet;
    try {
        // Values a refused save left in the edit are not the stored ones.
        if (set.isOpen() && set.editMode() == RecordSet::EditMode::Editing) {
            set.cancel();
            set.startEdit();
        }
    } catch (const DexilError& error) {
        if (!isNothingToShow(error.number()))
            report(error);
    }
    showRecord(set, window_, app_.messages());
    // An empty glossary's window is emptied: there is no stored record to show.
    if (set.isOpen() && !set.hasCurrentRecord())
        clearFields(window_);
    rememberShown();
}

bool RecordCommands::noRecordLeft(const DexilError& error)
{
    if (error.number() == ErrorNumber::NoCurrentRecord) {
        window_.setDeleteAndPrintEnabled(false);
        clearFields(window_);
        return true;
    }
    app_.messages().information(
        QStringLiteral("Error %1 occurred. %2").arg(QString::number(error.number()), error.text()));
    return false;
}

void RecordCommands::deleteRecord()
{
    if (app_.messages().question(QStringLiteral("Do you really want to delete this record?")) !=
        Answer::Yes)
        return;
    // The record on screen is the new one, not yet stored: dropping it is
    // all there is to delete.
    if (addingNew_) {
        dropNewRecord();
        return;
    }
    RecordSet& set = app_.noteSet;
    try {
        // The record goes only as the window showed it, or when the user says
        // so: its row number may belong to another record by now.
        set.startEdit();
        if (changedElsewhere() && app_.messages().question(QStringLiteral(
                                      "Another program changed this record after Dexil showed it. "
                                      "Delete it as it is stored now?")) != Answer::Yes) {
            set.cancel();
            return;
        }
    } catch (const DexilError&) {
        // Gone already, or no record: the deletion below says what there is to say.
    }
    try {
        set.deleteCurrent();
    } catch (const DexilError& error) {
        // A deletion the file refused (locked, read-only, moved away) is told
        // as a refused save is, and the window stays on the record.
        if (!isNothingToShow(error.number())) {
            app_.messages().information(QStringLiteral("The record was not deleted.\n") +
                                        errorReport(error, currentKey(set)));
            return;
        }
        // Nothing to delete (no record or no open set): the steps below
        // still bring the window in line with the set.
    }
    updRecCount();
    moveAndShow([](RecordSet& records) {
        movePreviousWrapping(records);
        return true;
    });
    if (!set.isOpen())
        return;
    if (set.atEnd()) {
        try {
            set.moveLast();
        } catch (const DexilError& error) {
            noRecordLeft(error);
        }
    }
    if (set.atStart()) {
        try {
            movePreviousWrapping(set);
            showRecord(set, window_, app_.messages());
            set.startEdit();
        } catch (const DexilError& error) {
            noRecordLeft(error);
        }
    }
    showRecord(set, window_, app_.messages());
    rememberShown();
}

void RecordCommands::entryDateLostFocus()
{
    const QDate today = app_.clock().today();
    try {
        const std::optional<QDateTime> expiry = window_.boxDate(RecordBox::ExpDate, today);
        if (expiry && *expiry != zeroDate())
            return;
    } catch (const DexilError&) {
        // An empty or unreadable expiry date is the one to derive.
    }
    try {
        const std::optional<QDateTime> entry = window_.boxDate(RecordBox::EntryDate, today);
        if (!entry)
            return;
        // The date alone: the box shows no time of day, and stores what it shows.
        const QDate expires = entry->date().addDays(app_.settings.DefExpDays);
        window_.writeDate(RecordBox::ExpDate, boxDateText(expires),
                          QDateTime(expires, QTime(0, 0)));
    } catch (const DexilError&) {
        // Without an entry date there is nothing to derive from.
    }
}

} // namespace dexil
