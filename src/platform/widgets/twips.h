#pragma once

#include <QRect>

class QWidget;

namespace dexil {

// Window geometry is kept in twips (1/1440 inch) and turned into pixels at
// the screen's resolution only when applied to a widget.
inline constexpr int TwipsPerInch = 1440;

int twipsToPixelsX(const QWidget& widget, int twips);
int twipsToPixelsY(const QWidget& widget, int twips);
int pixelsToTwipsX(const QWidget& widget, int pixels);
int pixelsToTwipsY(const QWidget& widget, int pixels);
// A rectangle given in twips (left, top, width, height), in pixels.
QRect twipsRect(const QWidget& widget, int left, int top, int width, int height);

} // namespace dexil
