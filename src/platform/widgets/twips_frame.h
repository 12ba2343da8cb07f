#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

namespace dexil {

// A top-level window's outer frame kept in twips. Sizes set from the
// settings come back exactly as they were set, without rounding drift;
// only a place or size the user chose replaces the kept twips.
class TwipsFrame {
public:
    TwipsFrame(QWidget& window, int left, int top, int width, int height);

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
    // Called from the window's resize and move events.
    void resized(QSize clientSize);
    void moved();

private:
    QWidget& window_;
    int left_;
    int top_;
    int width_;
    int height_;
    QPoint requestedPosition_;
    QSize requestedSize_;
};

} // namespace dexil
