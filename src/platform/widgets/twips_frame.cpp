#include "twips_frame.h"

#include "twips.h"

#include <QEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <utility>

namespace dexil {

namespace {

// Passes a window's resizes and moves on to its frame, and runs a check once
// the window has been shown: by then a window system that draws the frame
// itself has added it, without a move or resize event.
class WindowWatch final : public QObject {
public:
    WindowWatch(QWidget& window, TwipsFrame& frame, std::function<void()> shown)
        : frame_(frame), shown_(std::move(shown))
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            QTimer::singleShot(0, this, shown_);
            break;
        case QEvent::Resize:
            frame_.resized(static_cast<QResizeEvent*>(event)->size());
            break;
        case QEvent::Move:
            frame_.moved();
            break;
        default:
            break;
        }
        return false;
    }

private:
    TwipsFrame& frame_;
    std::function<void()> shown_;
};

} // namespace

TwipsFrame::TwipsFrame(QWidget& window, int left, int top, int width, int height)
    : window_(window), left_(left), top_(top), width_(width), height_(height),
      windowWatch_(std::make_unique<WindowWatch>(window, *this, [this] { followFrame(); }))
{
}

TwipsFrame::~TwipsFrame() = default;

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

QSize TwipsFrame::border() const
{
    return window_.frameGeometry().size() - window_.geometry().size();
}

void TwipsFrame::apply()
{
    // Left and top place the outer frame: Qt moves a window by its frame.
    requestedPosition_ = QPoint(twipsToPixelsX(window_, left_), twipsToPixelsY(window_, top_));
    window_.move(requestedPosition_);
    applySize();
}

void TwipsFrame::applySize()
{
    requestedBorder_ = border();
    requestedSize_ =
        QSize(std::max(twipsToPixelsX(window_, width_) - requestedBorder_.width(), 1),
              std::max(twipsToPixelsY(window_, height_) - requestedBorder_.height(), 1));
    if (std::find(pending_.begin(), pending_.end(), requestedSize_) == pending_.end())
        pending_.push_back(requestedSize_);
    window_.resize(requestedSize_);
}

bool TwipsFrame::asked(QSize clientSize) const
{
    return std::find(pending_.begin(), pending_.end(), clientSize) != pending_.end();
}

void TwipsFrame::followFrame()
{
    if (!window_.isVisible() || border() == requestedBorder_ || !asked(window_.size()))
        return;
    applySize();
}

void TwipsFrame::resized(QSize clientSize)
{
    if (asked(clientSize)) {
        // The last request confirmed: no earlier one can still be on its way.
        if (clientSize == requestedSize_)
            pending_.assign(1, requestedSize_);
        followFrame();
        return;
    }
    // A size the user (or the window manager) chose: it becomes the kept one.
    const QSize frame = border();
    requestedSize_ = clientSize;
    requestedBorder_ = frame;
    pending_.assign(1, clientSize);
    width_ = pixelsToTwipsX(window_, clientSize.width() + frame.width());
    height_ = pixelsToTwipsY(window_, clientSize.height() + frame.height());
}

void TwipsFrame::moved()
{
    followFrame();
    const QPoint corner = window_.frameGeometry().topLeft();
    if (corner == requestedPosition_ || !window_.isVisible())
        return;
    requestedPosition_ = corner;
    left_ = pixelsToTwipsX(window_, corner.x());
    top_ = pixelsToTwipsY(window_, corner.y());
}

} // namespace dexil
