#pragma once

#include <QString>
#include <QStringList>

namespace dexil {

// Turns a pipe filter ("Glossary (*.mdb)|*.mdb|*.dbf|*.dbf|All|*.*") into Qt
// name filters ("Glossary (*.mdb)", "*.dbf (*.dbf)", "All (*)"):
// - each description and pattern pair becomes "description (patterns)";
//   a description that already ends with its own patterns in brackets is
//   kept, with the patterns converted;
// - "*.*" becomes "*", so that files without an extension are listed too;
// - patterns separated by ';' are separated by blanks;
// - a pair with no usable pattern is left out, and an empty description is
//   replaced by the patterns as written ("|*.txt" gives "*.txt (*.txt)");
// - a last piece without a partner is taken as a pattern when it looks like
//   one (it holds '*', '?' or '.'), and left out otherwise.
// An empty filter gives an empty list: every file is shown.
QStringList qtNameFilters(const QString& pipeFilter);

} // namespace dexil
