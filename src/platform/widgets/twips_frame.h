#pragma once

#include <QPoint>
#include <QSize>
#include <memory>
#include <vector>

class QObject;
class QWidget;

namespace dexil {

// A top-level window's outer frame kept in twips. Sizes set from the
// settings come back exactly as they were set, without rounding drift;
// only a place or size the user chose replaces the kept twips.
//
// The window manager adds its frame only once the window is shown, so the
// client size worked out before that holds no frame. Whenever the frame
// turns out other than the one the client size was worked out with, the
// kept outer size is applied again: the outer size on screen is always the
// kept one, the frame included. The frame watches the window being shown
// for that itself, and follows the window's moves and resizes.
class TwipsFrame {
public:
    TwipsFrame(QWidget& window, int left, int top, int width, int height);
    ~TwipsFrame();
    TwipsFrame(const TwipsFrame&) = delete;
    TwipsFrame& operator=(const TwipsFrame&) = delete;

    void setLeft(int twips);
    void setTop(int twips);
    void setWidth(int twips);
    void setHeight(int twips);
    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Puts the window at the kept place and size.
    void apply();
    // The window's resize and move events, as the frame sees them.
    void resized(QSize clientSize);
    void moved();

private:
    // The frame's share of the outer size: nothing before the window is
    // shown and framed.
    QSize border() const;
    // Resizes the window to the kept outer size less the current frame.
    void applySize();
    // Applies the kept size again when the frame changed under a size
    // that is still the one asked for.
    void followFrame();
    // A client size this frame asked for and the window system has not
    // yet confirmed: its resize events are not the user's.
    bool asked(QSize clientSize) const;

    QWidget& window_;
    int left_;
    int top_;
    int width_;
    int height_;
    QPoint requestedPosition_;
    QSize requestedSize_;
    // The frame the requested size was worked out with.
    QSize requestedBorder_;
    // Sizes asked for since the window system last confirmed one; a resize
    // event of an earlier request can still arrive after a later one.
    std::vector<QSize> pending_;
    // Follows the window's moves and resizes, and looks at the frame again
    // once the window has been shown.
    std::unique_ptr<QObject> windowWatch_;
};

} // namespace dexil
