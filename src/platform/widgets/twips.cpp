/*
 * Converts between twips and pixels at the logical resolution of the widget's current screen, each
 * axis by its own, rounding to the nearest whole number.
 */
#include "twips.h"

#include <QScreen>
#include <QWidget>
#include <cmath>

namespace dexil {

namespace {

double dpiX(const QWidget& widget)
{
    return widget.screen()->logicalDotsPerInchX();
}

double dpiY(const QWidget& widget)
{
    return widget.screen()->logicalDotsPerInchY();
}

} // namespace

int twipsToPixelsX(const QWidget& widget, int twips)
{
    // At 96 dots per inch 100 twips are 6.67 pixels, so 7, and 7 pixels turn back into 105 twips:
    // a round trip can drift.
    return int(std::lround(double(twips) * dpiX(widget) / TwipsPerInch));
}

int twipsToPixelsY(const QWidget& widget, int twips)
{
    return int(std::lround(double(twips) * dpiY(widget) / TwipsPerInch));
}

int pixelsToTwipsX(const QWidget& widget, int pixels)
{
    return int(std::lround(double(pixels) * TwipsPerInch / dpiX(widget)));
}

int pixelsToTwipsY(const QWidget& widget, int pixels)
{
    return int(std::lround(double(pixels) * TwipsPerInch / dpiY(widget)));
}

QRect twipsRect(const QWidget& widget, int left, int top, int width, int height)
{
    // Each value is rounded by itself: at 96 dots per inch left 100 and width 100 end at 7 + 7 =
    // 14, though 200 twips alone give 13.
    return QRect(twipsToPixelsX(widget, left), twipsToPixelsY(widget, top),
                 twipsToPixelsX(widget, width), twipsToPixelsY(widget, height));
}

} // namespace dexil
