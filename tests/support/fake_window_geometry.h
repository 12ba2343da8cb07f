#pragma once

#include "platform/window_geometry.h"

#include <QString>
#include <QStringList>

namespace dexil::test {

// Holds a window's geometry and records each change in order, as
// "left=800", so a test can check the order a window was placed in.
class FakeWindowGeometry final : public WindowGeometry {
public:
    FakeWindowGeometry() = default;
    FakeWindowGeometry(int left, int top, int height, int width)
        : left_(left), top_(top), height_(height), width_(width)
    {
    }

    void setLeft(int twips) override { set(left_, QStringLiteral("left"), twips); }
    void setTop(int twips) override { set(top_, QStringLiteral("top"), twips); }
    void setHeight(int twips) override { set(height_, QStringLiteral("height"), twips); }
    void setWidth(int twips) override { set(width_, QStringLiteral("width"), twips); }

    int left() const override { return left_; }
    int top() const override { return top_; }
    int height() const override { return height_; }
    int width() const override { return width_; }

    const QStringList& calls() const { return calls_; }

private:
    void set(int& field, const QString& name, int twips)
    {
        field = twips;
        calls_.append(name + u'=' + QString::number(twips));
    }

    int left_ = 0;
    int top_ = 0;
    int height_ = 0;
    int width_ = 0;
    QStringList calls_;
};

} // namespace dexil::test
