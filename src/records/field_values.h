#pragma once

#include "dates.h"
#include "fields.h"

#include <QVariant>

namespace dexil::detail {

// What a stored value means to the program, by the kind of its field: a
// QString for texts, bool for flags, QDateTime for dates, a null QVariant
// for an empty field. A value of the wrong kind is a TypeMismatch.
QVariant typedValue(Field field, const QVariant& stored);

// A date field's stored value as wall-clock time, without the time-zone
// lookup a QDateTime makes; std::nullopt for an empty value.
std::optional<WallClock> storedWallClock(Field field, const QVariant& stored);

// The form a value takes in the table: texts cut at a NUL (the short term
// checked against its width), flags as 0/1, dates as "yyyy-MM-dd HH:mm:ss".
QVariant storageValue(Field field, const QVariant& value);

} // namespace dexil::detail
