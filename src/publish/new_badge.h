#pragma once

#include <QByteArrayView>
#include <QString>

namespace dexil {

// The picture the page shows after every term marked new.
inline constexpr char NewBadgeName[] = "new.gif";

// The program's own badge: "NEW" in white capitals on red, 30 by 12 pixels.
QByteArrayView newBadgeGif();

// Puts the badge beside the page at `pagePath` when nothing of its name is
// there; whatever is there (the user's own picture, or anything else) is
// kept as it is. False when the badge could not be written; what was
// written of it is removed again.
bool placeNewBadge(const QString& pagePath);

} // namespace dexil
