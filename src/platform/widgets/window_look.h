#pragma once

class QApplication;
class QWidget;

namespace dexil {

// The type the windows are drawn in: Liberation Sans, 8 point, which the
// program installs and whose widths fit the designed places (it has the
// metrics of the sans-serif the windows were designed with).
inline constexpr const char* WindowFontFamily = "Liberation Sans";
inline constexpr double WindowFontPoints = 8;

// Makes that type the application's and keeps every caption whole: a
// label, check box or option button too narrow for its text grows to the
// right to hold it, at its place, whenever it is placed, shown or given
// another text or type. Called once, before the first window is made.
void useWindowLook(QApplication& application);

// The width `control` needs to show its caption whole; 0 for a control
// without a caption that grows (a push button keeps its designed size).
int captionWidth(const QWidget& control);

} // namespace dexil
