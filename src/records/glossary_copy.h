#pragma once

#include "record_store.h"

#include <QString>
#include <optional>

namespace dexil {

// What a copy does when its target exists already.
enum class ExistingTarget { Refuse, Replace };

// Why a copy must not be put at `target`: a FileInUse error whose text the
// user reads, or nothing when it may. Only a regular file or a new name takes a copy: a folder, a
// FIFO, a device, a socket or a link that leads nowhere is refused.
std::optional<DexilError> copyTargetProblem(const QString& target);

// Copies the glossary file `source` to `target` byte for byte. The copy is a
// whole, consistent database even while other connections have the source
// open: a read transaction on the source keeps every writer from changing
// the file during the copy (a writer that is committing is waited for, up to
// `busyTimeoutMs`). The copy is written beside the target and renamed, so
// the target is either the whole copy or left as it was.
// Throws DexilError: FileNotFound, NotAGlossary, Locked, FileExists (with
// Refuse), FileInUse (the target is the source, is not a regular file, or a
// journal beside the target shows it in use), ReadOnly, DiskFull or
// DiskError.
void copyGlossary(const QString& source, const QString& target, ExistingTarget existing,
                  int busyTimeoutMs = Database::DefaultBusyTimeoutMs);

// Copies any file byte for byte, written beside the target and renamed.
// Throws DexilError as copyGlossary does for the files themselves.
void copyFileWhole(const QString& source, const QString& target, ExistingTarget existing);

} // namespace dexil
