#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace dexil {

// The form of a text that Find compares: compatibility decomposition
// (ligatures and full-width letters become plain ones), accents and other
// combining marks dropped, letter case folded, and a few letters that have
// no decomposition written as their plain spelling ("ß" as "ss", "æ" as
// "ae", "ø" as "o"). "Éclair" and "ECLAIR" both fold to "eclair".
QString foldText(QStringView text);

// The same, from and to UTF-8: the form the find index keeps. Plain ASCII,
// most of a glossary, is folded byte by byte without a detour through
// QString. A zero byte, which ends a text in the index, becomes a space.
std::string foldUtf8(std::string_view utf8);
// The same, appended to `out`: an index folds a million texts into one block.
void appendFoldedUtf8(std::string& out, std::string_view utf8);

} // namespace dexil
