#include "shown_record.h"

namespace dexil {

ShownRecordGuard::ShownRecordGuard(RecordSet& set) noexcept : set_(set)
{
    try {
        if (!set.isOpen())
            return;
        mark_ = set.bookmark();
        mode_ = set.editMode();
        armed_ = true;
    } catch (const DexilError&) {
        // A set that cannot say where it stands has nothing to go back to.
    }
}

ShownRecordGuard::~ShownRecordGuard()
{
    // Only an exception on its way to a caller that reports it leaves the
    // set unrestored here; its own failure would add nothing to that report.
    (void)restore();
}

std::optional<DexilError> ShownRecordGuard::restore() noexcept
{
    if (!armed_)
        return std::nullopt;
    armed_ = false;
    try {
        if (!set_.isOpen())
            return std::nullopt;
        if (!mark_ || !set_.moveToBookmark(*mark_)) {
            gone_ = mark_.has_value();
            set_.moveBeforeFirst();
        }
        if (mode_ == RecordSet::EditMode::Adding) {
            // The window still holds the new record being typed.
            set_.startNew();
        } else if (mode_ == RecordSet::EditMode::Editing && !gone_) {
            set_.startEdit();
        }
    } catch (const DexilError& error) {
        if (error.number() != ErrorNumber::RecordDeleted)
            return error;
        // Another program deleted it while the set still listed it.
        gone_ = true;
        try {
            set_.moveBeforeFirst();
        } catch (const DexilError& closed) {
            return closed;
        }
    }
    return std::nullopt;
}

PickedRecord moveToPickedRecord(RecordSet& set, const std::function<bool(RecordSet&)>& locate)
{
    PickedRecord picked;
    ShownRecordGuard shown(set);
    try {
        picked.found = set.isOpen() && locate(set);
    } catch (const DexilError& error) {
        picked.failure = error;
        picked.found = false;
    }
    if (picked.found)
        shown.dismiss();
    else if (std::optional<DexilError> notBack = shown.restore(); notBack && !picked.failure)
        picked.failure = std::move(notBack);
    return picked;
}

} // namespace dexil
