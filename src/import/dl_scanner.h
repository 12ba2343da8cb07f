#pragma once

#include <QString>
#include <QStringView>
#include <initializer_list>

namespace dexil {

// The scanners of the definition-list import. Positions count from 1, so
// they match the 1-based column a line's text is read by; they are
// `qsizetype`, so a line of any length can be scanned.

// A tag read by scanTag: its name, and whether its ">" was on the line.
struct ScannedTag {
    QString name;
    bool closed = false;
};

// Reads the tag whose "<" stands at `curpos`: its name is the characters up
// to the next ">" with every "<" left out. When the ">" is found, `curpos`
// moves past it and the tag is closed. Without a ">" on the line, the name
// is the rest of the line and `curpos` stays one past the "<".
ScannedTag scanTag(qsizetype& curpos, QStringView s);

// Text read by scanText, and whether its stop tag was met.
struct ScannedText {
    QString text;
    bool stopMet = false;
};

// The text of `s` from `pos` on until the tag named `stag` (in capitals).
// When it is met, `pos` moves past it; otherwise `pos` stays. "<B>" and
// "</B>" are kept whole, other tags as "<" and the name without the ">". A
// "<" with no ">" after it on the line starts no tag, whatever follows it:
// it and the rest of the line are taken into the text once, as written. The
// scan is linear in the length of the line.
ScannedText scanText(qsizetype& pos, QStringView s, QStringView stag);

// scanText with several stop tags: the index in `stops` of the one met, or
// -1 when the line ended first.
int collectText(qsizetype& pos, QStringView s, QString& text,
                std::initializer_list<QStringView> stops);

// The first `c` in `s` at or after `from` (from 0), or -1.
qsizetype findChar(QStringView s, char16_t c, qsizetype from = 0);

// Whether a tag name is `name` (given in capitals), letter case ignored.
bool isTag(const QString& tag, QStringView name);

} // namespace dexil
