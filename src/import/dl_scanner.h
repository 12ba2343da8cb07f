#pragma once

#include <QString>
#include <QStringView>
#include <initializer_list>

namespace dexil {

// The scanners of the definition-list import. Positions count from 1, as
// the line scans always have; they are never cut to 16 bits.

// Reads the tag whose "<" stands at `curpos`. `tag` receives its name (the
// characters up to the next ">" with every "<" left out); when the ">" is
// found, `curpos` moves past it and `TagDone` becomes true. Without a ">"
// on the line, `tag` holds the rest of the line, `curpos` stays one past
// the "<", and `TagDone` is left as it was.
void GetTag(qsizetype& curpos, QStringView s, QString& tag, bool& TagDone);

// Appends the text of `s` from `pos` on to `mytext` until the tag named
// `stag` (in capitals). When it is met, `pos` moves past it and `DDone`
// becomes true; otherwise both stay. "<B>" and "</B>" are kept whole, other
// tags as "<" and the name without the ">". A "<" with no ">" after it on
// the line starts no tag, whatever follows it: it and the rest of the line
// are taken into the text once, as written. The scan is linear in the
// length of the line.
void GetText(qsizetype& pos, QStringView s, QString& mytext, bool& DDone, const QString& stag);

// GetText with several stop tags: the index in `stops` of the one met, or
// -1 when the line ended first.
int collectText(qsizetype& pos, QStringView s, QString& text,
                std::initializer_list<QStringView> stops);

// The first `c` in `s` at or after `from` (from 0), or -1.
qsizetype findChar(QStringView s, char16_t c, qsizetype from = 0);

// Whether a tag name is `name` (given in capitals), letter case ignored.
bool isTag(const QString& tag, QStringView name);

} // namespace dexil
