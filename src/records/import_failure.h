#pragma once

#include "platform/dexil_error.h"

namespace dexil {

// Whether a failure to store one imported record is a failure of the file,
// the disk or the table rather than of that record: every record after it
// would fail the same way, each after its own wait, so the import stops.
inline bool stopsTheImport(const DexilError& error)
{
    switch (error.number()) {
    case ErrorNumber::DiskFull:
    case ErrorNumber::DiskError:
    case ErrorNumber::Locked:
    case ErrorNumber::ReadOnly:
    case ErrorNumber::NotAGlossary:
    case ErrorNumber::RuleNotRun:
    case ErrorNumber::ObjectClosed:
    case ErrorNumber::ObjectNotSet:
        return true;
    default:
        return false;
    }
}

} // namespace dexil
