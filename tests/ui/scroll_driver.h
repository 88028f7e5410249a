// Drives a horizontal QScrollBar the way a mouse does, with events sent
// straight to it: arrow and track clicks, and a drag of the thumb.
#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace kivora::ui::testing {

// Builds the style option by hand from the bar's public getters, since QScrollBar's own
// initStyleOption is protected. The rectangle is in the bar's coordinates and holds only for the
// state at the call: once the value, range or size changes, ask again.
inline QRect SubControlRect(QScrollBar* bar, QStyle::SubControl control) {
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.subControls = QStyle::SC_All;
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.upsideDown = bar->invertedAppearance();
  if (bar->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
  return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, control, bar);
}

inline void SendMouse(QScrollBar* bar, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  // `buttons` is what is still held after the event: the left button for a press or a move, none
  // for a release. sendEvent delivers before it returns, so callers can check the outcome at once.
  QMouseEvent event(type, QPointF(at), QPointF(bar->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(bar, &event);
}

inline void Click(QScrollBar* bar, QStyle::SubControl control) {
  // Taken once, before the press: the press may move the thumb and reshape the track, yet the
  // release must land on the same point.
  const QPoint at = SubControlRect(bar, control).center();
  SendMouse(bar, QEvent::MouseButtonPress, at, Qt::LeftButton);
  SendMouse(bar, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

inline void ClickRightArrow(QScrollBar* bar) { Click(bar, QStyle::SC_ScrollBarAddLine); }
inline void ClickLeftArrow(QScrollBar* bar) { Click(bar, QStyle::SC_ScrollBarSubLine); }
inline void ClickTrackRight(QScrollBar* bar) { Click(bar, QStyle::SC_ScrollBarAddPage); }

// Presses the thumb, moves it `steps` times by `pixels` each, releases.
inline void DragThumb(QScrollBar* bar, int steps, int pixels) {
  QPoint at = SubControlRect(bar, QStyle::SC_ScrollBarSlider).center();
  SendMouse(bar, QEvent::MouseButtonPress, at, Qt::LeftButton);
  for (int k = 0; k < steps; ++k) {
    // Offsets add up from the thumb's centre: 3 steps of 20 visit +20, +40 and +60. With no steps
    // the thumb is only pressed and released.
    at += QPoint(pixels, 0);
    SendMouse(bar, QEvent::MouseMove, at, Qt::LeftButton);
  }
  SendMouse(bar, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

}  // namespace kivora::ui::testing
