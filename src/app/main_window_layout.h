#pragma once

#include <QString>
#include <QStringView>
#include <map>
#include <vector>

namespace dexil {

// A control's place in twips, relative to the window's client area.
struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TwipsRect&) const = default;
};

enum class ControlKind { TextBox, MultiLineTextBox, Button, CheckBox, Label };

// One control of the main window: its name, kind, caption and place.
struct ControlDesign {
    const char* name;
    ControlKind kind;
    const char* caption;
    TwipsRect place;
    int tabIndex;
    int maxLength = 0;   // characters; 0: no limit
    bool hidden = false; // hidden (and never shown) for the whole run
    bool disabled = false;
    bool rightAligned = false;
};

// The controls of the main window in their creation order.
const std::vector<ControlDesign>& mainWindowControls();

// The current places of the controls, by name.
class ControlPlaces {
public:
    TwipsRect& operator[](QStringView name);
    const TwipsRect& at(QStringView name) const;

private:
    std::map<QString, TwipsRect, std::less<>> places_;
};

ControlPlaces designedPlaces();

// Re-arranges the controls for a window of the given outer width and height
// (twips): the navigation buttons and the button column follow the right
// edge, the definition and other-notes boxes and the date row follow the
// size. Every step uses the places the steps before it set.
void layoutMainWindow(int width, int height, ControlPlaces& places);

} // namespace dexil
