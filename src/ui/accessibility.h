// Form1 for the keyboard and for screen readers: a Tab order that follows
// the eye, and a name for every control in the window's language, the
// preview box described in words as its drawing changes. The controls are
// found by their form names, so the window only has to ask once.
#pragma once

class QWidget;

namespace kivora::ui {

// Call once the window's controls and handlers exist: the preview's
// description follows the handlers that draw it.
void ApplyAccessibility(QWidget& form1);

}  // namespace kivora::ui
