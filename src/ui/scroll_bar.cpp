#include "ui/scroll_bar.h"

#include <QKeyEvent>

namespace kivora::ui {

ScrollBar::ScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Tracking keeps the value in step with the thumb, so each move while the
  // thumb is held is one Scroll and the release has nothing left to apply.
  setTracking(true);
  connect(this, &QScrollBar::valueChanged, this, &ScrollBar::OnValueChanged);
  connect(this, &QScrollBar::sliderPressed, this, [this] { valueAtPress_ = value(); });
  connect(this, &QScrollBar::sliderReleased, this, &ScrollBar::OnReleased);
}

void ScrollBar::OnValueChanged() {
  if (isSliderDown()) {
    emit Scroll();
  } else {
    emit Change();
  }
}

void ScrollBar::OnReleased() {
  if (value() != valueAtPress_) emit Change();
}

void ScrollBar::keyPressEvent(QKeyEvent* event) {
  // QScrollBar inverts its controls for scrolled views, which turns the
  // right arrow key into a step to the left.
  SliderAction action = SliderNoAction;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      action = SliderSingleStepSub;
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      action = SliderSingleStepAdd;
      break;
    case Qt::Key_PageUp:
      action = SliderPageStepSub;
      break;
    case Qt::Key_PageDown:
      action = SliderPageStepAdd;
      break;
    case Qt::Key_Home:
      action = SliderToMinimum;
      break;
    case Qt::Key_End:
      action = SliderToMaximum;
      break;
    default:
      QScrollBar::keyPressEvent(event);
      return;
  }
  triggerAction(action);
  event->accept();
}

}  // namespace kivora::ui
