// Keys as a classic Windows form takes them: Return or Enter presses the
// push button that has the focus. Qt leaves both to the default button of a
// dialog and has none in a plain window. And what the mouse is told on
// hover, the keyboard is told on focus.
#pragma once

class QWidget;

namespace kivora::ui {

// Every push button inside `window`, now and never shown ones alike.
void PressFocusedButtonOnReturn(QWidget& window);

// A control with a tooltip shows it also when the keyboard brings the
// focus to it, and hides it when the focus leaves.
void ShowToolTipsOnKeyboardFocus(QWidget& window);

}  // namespace kivora::ui
