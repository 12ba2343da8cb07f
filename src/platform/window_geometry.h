#pragma once

namespace dexil {

// A window's outer frame in twips (1/1440 inch): left and top are screen
// coordinates of the frame, width and height its outer size. The window
// turns twips into pixels when it applies them.
class WindowGeometry {
public:
    virtual ~WindowGeometry() = default;

    virtual void setLeft(int twips) = 0;
    virtual void setTop(int twips) = 0;
    virtual void setHeight(int twips) = 0;
    virtual void setWidth(int twips) = 0;

    virtual int left() const = 0;
    virtual int top() const = 0;
    virtual int height() const = 0;
    virtual int width() const = 0;
};

} // namespace dexil
