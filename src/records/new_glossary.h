#pragma once

#include "glossary_copy.h"
#include "platform/program_files.h"

#include <QString>
#include <optional>

class QDir;

namespace dexil {

// A new glossary is made from the template database in the program's
// folder, and from the template's lock file when there is one.
inline constexpr const char* TemplateLockFile = "dx-tpl.ldb";
// The longest name a new glossary may have, without its extension.
inline constexpr int NewGlossaryNameLength = 8;

// Why `name` cannot name a new glossary: an InvalidFileName error whose
// text the user reads, or nothing when it can. The name is used exactly as given, so it must be a
// plain file name: no folder, no "..", no control characters, none of the characters that file
// names on the common systems cannot hold, at most 8 characters.
std::optional<DexilError> newGlossaryNameProblem(const QString& name);

// Copies the template in `folder` to `name` + ".mdb" there, and the
// template's lock file to `name` + ".ldb" when the template has one; returns
// the new database's path. Nothing is written when the name is refused, the
// template is missing, the new database would replace `openDatabase` (the
// glossary the main window has open) or the template itself, or, with
// Refuse, when a file of the new name exists; a name that stands for a
// folder, a FIFO, a device, a socket or a link that leads nowhere is never
// replaced. Each copy appears whole or not at all. Throws DexilError:
// InvalidFileName, FileNotFound, FileInUse, FileExists, and what the copies
// throw.
QString createGlossary(const QDir& folder, const QString& name, const QString& openDatabase,
                       ExistingTarget existing, int busyTimeoutMs = Database::DefaultBusyTimeoutMs);
// As above, from the template in `templateFolder` into `folder`.
QString createGlossary(const QDir& templateFolder, const QDir& folder, const QString& name,
                       const QString& openDatabase, ExistingTarget existing,
                       int busyTimeoutMs = Database::DefaultBusyTimeoutMs);

// The glossary a first start opens, in the program folder beside the
// template, so that the template stays empty for the glossaries made later.
inline constexpr const char* FirstGlossary = "glossary.mdb";

// The first glossary in `folder`: an existing one is returned as it is and
// never replaced; a missing one is made from the template there as
// createGlossary makes a new one. Returns its path. Throws what
// createGlossary throws (FileNotFound without a template, and the failures
// of the copy, which then leaves nothing behind).
QString firstGlossary(const QDir& folder, int busyTimeoutMs = Database::DefaultBusyTimeoutMs);

} // namespace dexil
