#pragma once

#include "record_store.h"

#include <functional>
#include <optional>

namespace dexil {

// Keeps the shared record set on the record the main window shows while
// another window moves or replaces the set (a publishing run, a print job,
// filling a list of terms). It notes that record by identity, its row
// number, never by its term, which another record may share or the user
// may be retyping; and whether it was being edited or a new record was
// pending before it.
//
// restore() puts the set back: on the same record, in the same state. A
// record that is gone meanwhile leaves the set with no current record, so
// that a later Save or Delete cannot land on another record. Callers call
// restore() where they can report its failure; the destructor restores a
// set that was not restored yet, for the paths an exception took.
class ShownRecordGuard {
public:
    explicit ShownRecordGuard(RecordSet& set) noexcept;
    ~ShownRecordGuard();
    ShownRecordGuard(const ShownRecordGuard&) = delete;
    ShownRecordGuard& operator=(const ShownRecordGuard&) = delete;

    // The store's failure, if any, while the edit is started again.
    std::optional<DexilError> restore() noexcept;
    // The set's new position is meant to stay (a record the user picked).
    void dismiss() noexcept { armed_ = false; }

    // After restore(): the shown record is no longer in the glossary.
    bool recordGone() const noexcept { return gone_; }

private:
    RecordSet& set_;
    std::optional<qint64> mark_;
    RecordSet::EditMode mode_ = RecordSet::EditMode::None;
    bool armed_ = false;
    bool gone_ = false;
};

// What came of moving the shared set to a record another window picked.
struct PickedRecord {
    bool found = false;
    std::optional<DexilError> failure;
};

// Moves `set` to a picked record: `locate` moves it and says whether the
// record is there. Found, the set stays on it, for the main window to show
// next; not found, or on a failure of the store, the set goes back to the
// shown record (a failure to go back is reported when nothing else was).
PickedRecord moveToPickedRecord(RecordSet& set, const std::function<bool(RecordSet&)>& locate);

} // namespace dexil
