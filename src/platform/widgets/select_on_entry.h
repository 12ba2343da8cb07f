#pragma once

class QLineEdit;

namespace dexil {

// Makes the box select its whole text each time it is entered, so that
// typing replaces it. Deferred, because a mouse click places the cursor
// after the focus arrives; coming back from a context menu keeps the
// selection.
void selectAllOnEntry(QLineEdit& box);

} // namespace dexil
