#pragma once

#include "records/record_view.h"

#include <QString>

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
// edited after every move.
class RecordCommands {
public:
    RecordCommands(Session& app, RecordWindow& window);

    void Upd_RecCount();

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

    void newRecord();
    void save();
    void cancel();
    void deleteRecord();
    void entryDateLostFocus();

    bool addingNew() const { return AddingNew; }

private:
    // Shows a failure through Show_Error, keyed by the current short term.
    void report(const DexilError& error);
    // Runs a navigation step; an empty or missing set makes it do nothing.
    template <typename Move> void navigate(Move move);
    // Drops a pending new record and shows the record that was current
    // before New (an empty window when there is none).
    void dropNewRecord();
    // Delete's re-positioning: true when no record is left to show.
    bool noRecordLeft(const DexilError& error);
    QString dateOrNow(RecordBox box, int daysAhead);

    Session& app_;
    RecordWindow& window_;
    bool AddingNew = false;
};

} // namespace dexil
