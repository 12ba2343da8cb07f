#pragma once

#include "platform/widgets/twips.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace dexil {

// Names a control after its designed name, so tests and access keys find it.
template <typename W> W* named(W* control, const char* name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// Puts a control at a place given in twips within its window.
inline void placeInTwips(QWidget& control, int left, int top, int width, int height)
{
    control.setGeometry(twipsRect(*control.window(), left, top, width, height));
}

// Names a control and puts it at its designed place, in twips within its
// window.
template <typename W>
W* designed(W* control, const char* name, int left, int top, int width, int height)
{
    placeInTwips(*named(control, name), left, top, width, height);
    return control;
}

// The small windows' type: 8.25 point bold, in the system's sans-serif face.
inline void useDesignedFont(QWidget& window, double points = 8.25)
{
    QFont font = window.font();
    font.setPointSizeF(points);
    font.setBold(true);
    window.setFont(font);
}

} // namespace dexil
