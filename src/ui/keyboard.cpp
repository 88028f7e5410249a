#include "ui/keyboard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolTip>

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

class FocusToolTips final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) {
          Show(widget);
        }
        break;
      }
      case QEvent::KeyRelease: {
        // A tooltip goes at the release of any key, the Tab that brought
        // the focus here among them; it comes back after it.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && widget->hasFocus()) Show(widget);
        break;
      }
      case QEvent::FocusOut:
        QToolTip::hideText();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // Below the control, where it covers none of the control itself.
  static void Show(QWidget* widget) {
    QToolTip::showText(widget->mapToGlobal(QPoint(0, widget->height())), widget->toolTip(), widget);
  }
};

}  // namespace

void ShowToolTipsOnKeyboardFocus(QWidget& window) {
  auto* filter = new FocusToolTips(&window);
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (!widget->toolTip().isEmpty() && widget->focusPolicy() != Qt::NoFocus) widget->installEventFilter(filter);
  }
}

void PressFocusedButtonOnReturn(QWidget& window) {
  auto* filter = new ReturnPresses(&window);
  // The recursive search runs once, so a button added later gets no filter: call this after
  // building the window. Searching for push buttons alone keeps the filter's static_cast valid.
  for (QPushButton* button : window.findChildren<QPushButton*>()) button->installEventFilter(filter);
}

}  // namespace kivora::ui
