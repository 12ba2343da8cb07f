#pragma once

#include "records/fields.h"
#include "records/record_view.h"

#include <QString>
#include <QVariant>
#include <array>
#include <optional>

namespace dexil {

class Session;
class DexilError;

// What the record commands need of the main window besides its record fields.
class RecordWindow : public RecordView {
public:
    virtual void setRecordCountText(const QString& text) = 0;
    virtual void setDeleteAndPrintEnabled(bool enabled) = 0;
    virtual void focusShortTerm() = 0;
};

// The main window's record commands over the shared record set: moving
// with wrap-around, New, Save, Cancel, Delete, the record count and the
// expiry date derived from the entry date. The window's handlers call these;
// the record shown is always the set's current record, and it is being
// edited after every move. Nothing typed is dropped without a word: every
// command that leaves the shown record asks first (see settleChanges).
class RecordCommands {
public:
    RecordCommands(Session& app, RecordWindow& window);

    void updRecCount();

    // The moves ask about unsaved changes first (settleChanges) and stay
    // when the user calls the move off.
    void first();
    void previous();
    void next();
    void last();
    // Shows the first record of a set just opened or replaced (an opened
    // glossary, an import), ending any New; Delete and Print are enabled
    // only when there is a record. Throws DexilError.
    void showFirstRecord();
    // Shows the set's current record, to which another window moved it.
    void showCurrent();

    // Whether the shown record's fields differ from what the window last
    // put there: a stored record edited, or a new record being typed.
    bool hasChanges() const;
    // Called before the window leaves the shown record (a move, a pick, New,
    // Open, an import, Exit). With changes it asks "Save the changes to this
    // record?": Yes saves them, No drops them, Cancel stays. True when the
    // window may go on: nothing changed, the changes were saved, or dropped.
    bool settleChanges();

    // The shown record was changed in the file by this program (the marks
    // for publishing): its stored values are read again as the ones shown,
    // and what is typed stays.
    void storedRecordRewritten();

    void newRecord();
    // True when the record was stored; a refused save keeps what was typed.
    bool save();
    void cancel();
    void deleteRecord();
    void entryDateLostFocus();

    bool addingNew() const { return addingNew_; }

private:
    // The record fields as the user sees them, to tell a change.
    struct Fields {
        std::array<QString, 7> texts;
        int pubFlag = Unchecked;
        int newFlag = Unchecked;
        bool operator==(const Fields&) const = default;
    };
    Fields fieldsNow() const;
    // What the window has just put into the fields is what is shown unchanged;
    // with a stored record shown, its stored values are kept as well.
    void rememberShown();

    // The stored record as the window showed it: a row number alone is no
    // identity, since SQLite gives a freed one to the next new record.
    struct StoredFields {
        qint64 rowNumber = 0;
        std::array<QVariant, FieldCount> values;
        bool operator==(const StoredFields&) const = default;
    };
    // The current record's stored values; nothing without a stored record,
    // or when one of its values cannot be read.
    std::optional<StoredFields> storedNow() const;
    // Whether the record being edited (read afresh by startEdit) is no longer
    // the one the window showed: another program changed it, or deleted it
    // and its row number went to another record.
    bool changedElsewhere() const;
    // Save found the shown record changed or deleted by another program: the
    // user chooses. True when the save goes on (as an overwrite, or as a new
    // record); false when it stops, showing the stored record or keeping
    // what was typed.
    bool settleChangedElsewhere();
    bool settleDeletedElsewhere();

    // Shows a failure through showError, keyed by the current short term.
    void report(const DexilError& error);
    // Runs a navigation step after settleChanges; an empty or missing set
    // makes it do nothing.
    template <typename Move> void navigate(Move move);
    // The step itself, without asking: the set moves, and the record it is
    // on is shown and edited.
    template <typename Move> void moveAndShow(Move move);
    // Drops a pending new record and shows the record that was current
    // before New (an empty window when there is none).
    void dropNewRecord();
    // Delete's re-positioning: true when no record is left to show.
    bool noRecordLeft(const DexilError& error);
    QString dateOrNow(RecordBox box, int daysAhead);
    // The dates New puts into an empty window.
    void writeNewDates();
    // Save in a glossary that has no record yet: what is typed into the
    // empty window becomes a new record.
    bool startsFirstRecord() const;

    Session& app_;
    RecordWindow& window_;
    bool addingNew_ = false;
    // The fields as the window last filled them; before the first fill, as
    // the window builds them: empty, both boxes unchecked.
    Fields shown_;
    std::optional<StoredFields> shownStored_;
};

} // namespace dexil
