/*
 * Lets Return or Enter click a window's push buttons. One filter object, owned by the window,
 * watches each button present at the call and swallows the key only when it has clicked.
 */
#include "ui/keyboard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace kivora::ui {

namespace {

class ReturnPresses final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier; any other modifier makes it
    // another command.
    if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* button = static_cast<QPushButton*>(watched);
    if (!button->isEnabled()) return false;
    button->click();
    return true;
  }
};

}  // namespace

void PressFocusedButtonOnReturn(QWidget& window) {
  auto* filter = new ReturnPresses(&window);
  // The recursive search runs once, so a button added later gets no filter: call this after
  // building the window. Searching for push buttons alone keeps the filter's static_cast valid.
  for (QPushButton* button : window.findChildren<QPushButton*>()) button->installEventFilter(filter);
}

}  // namespace kivora::ui
