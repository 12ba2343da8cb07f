#include "twips_frame.h"

#include "twips.h"

#include <QWidget>
#include <algorithm>

namespace dexil {

TwipsFrame::TwipsFrame(QWidget& window, int left, int top, int width, int height)
    : window_(window), left_(left), top_(top), width_(width), height_(height)
{
}

void TwipsFrame::setLeft(int twips)
{
    left_ = twips;
    apply();
}

void TwipsFrame::setTop(int twips)
{
    top_ = twips;
    apply();
}

void TwipsFrame::setWidth(int twips)
{
    width_ = twips;
    apply();
}

void TwipsFrame::setHeight(int twips)
{
    height_ = twips;
    apply();
}

void TwipsFrame::apply()
{
    const QSize border = window_.frameGeometry().size() - window_.geometry().size();
    requestedPosition_ = QPoint(twipsToPixelsX(window_, left_), twipsToPixelsY(window_, top_));
    requestedSize_ = QSize(std::max(twipsToPixelsX(window_, width_) - border.width(), 1),
                           std::max(twipsToPixelsY(window_, height_) - border.height(), 1));
    window_.move(requestedPosition_);
    window_.resize(requestedSize_);
}

void TwipsFrame::resized(QSize clientSize)
{
    if (clientSize == requestedSize_)
        return;
    const QSize border = window_.frameGeometry().size() - window_.geometry().size();
    requestedSize_ = clientSize;
    width_ = pixelsToTwipsX(window_, clientSize.width() + border.width());
    height_ = pixelsToTwipsY(window_, clientSize.height() + border.height());
}

void TwipsFrame::moved()
{
    const QPoint corner = window_.frameGeometry().topLeft();
    if (corner == requestedPosition_ || !window_.isVisible())
        return;
    requestedPosition_ = corner;
    left_ = pixelsToTwipsX(window_, corner.x());
    top_ = pixelsToTwipsY(window_, corner.y());
}

} // namespace dexil
