// Keys as a classic Windows form takes them: Return or Enter presses the
// push button that has the focus. Qt leaves both to the default button of a
// dialog and has none in a plain window.
#pragma once

class QWidget;

namespace kivora::ui {

// Every push button inside `window`, now and never shown ones alike.
void PressFocusedButtonOnReturn(QWidget& window);

}  // namespace kivora::ui
