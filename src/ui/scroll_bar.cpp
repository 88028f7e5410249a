#include "ui/scroll_bar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <qdrawutil.h>

namespace kivora::ui {

namespace {

// The application's style for everything but the geometry and the drawing
// of horizontal scroll bars. The mouse, the keys and the drag all go through
// these rectangles, so the values and steps stay those of QScrollBar.
class ClassicScrollBarStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar || bar->orientation != Qt::Horizontal) {
      return QProxyStyle::subControlRect(control, option, part, widget);
    }
    return QStyle::visualRect(bar->direction, bar->rect, LogicalRect(*bar, part));
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar || bar->orientation != Qt::Horizontal) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    const QPalette& palette = bar->palette;
    const auto rectOf = [&](SubControl part) { return subControlRect(control, bar, part, widget); };
    const auto pressed = [&](SubControl part) {
      return (bar->activeSubControls & part) && (bar->state & State_Sunken);
    };
    painter->save();

    // The track: a 50 % dither, darker where a held click pages.
    for (SubControl page : {SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
      const QRect area = rectOf(page);
      painter->fillRect(area, palette.light());
      painter->fillRect(area, QBrush(palette.color(pressed(page) ? QPalette::Shadow : QPalette::Dark),
                                     Qt::Dense4Pattern));
    }

    const bool focused = bar->state & State_HasFocus;
    if (focused) {
      // Edged in the colour that marks the focus of the window's other
      // controls.
      const QRect groove = rectOf(SC_ScrollBarGroove);
      painter->fillRect(QRect(groove.left(), groove.top(), groove.width(), 1), palette.highlight());
      painter->fillRect(QRect(groove.left(), groove.bottom(), groove.width(), 1), palette.highlight());
    }

    for (SubControl arrow : {SC_ScrollBarSubLine, SC_ScrollBarAddLine}) {
      const QRect button = rectOf(arrow);
      const bool down = pressed(arrow);
      qDrawWinButton(painter, button, palette, down, &palette.button());
      const bool enabled = (bar->state & State_Enabled) && bar->minimum < bar->maximum;
      const bool pointsLeft = (arrow == SC_ScrollBarSubLine) != (bar->direction == Qt::RightToLeft);
      DrawArrow(painter, button.center() + (down ? QPoint(1, 1) : QPoint()), pointsLeft,
                palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    }

    const QRect thumb = rectOf(SC_ScrollBarSlider);
    if (thumb.isValid() && bar->minimum < bar->maximum) {
      qDrawWinButton(painter, thumb, palette, false, &palette.button());
      if (focused) {
        // On the thumb alternate pixels, like the focus mark of a classic
        // push button.
        const QBrush dots(palette.color(QPalette::ButtonText), Qt::Dense4Pattern);
        const QRect ring = thumb.adjusted(3, 3, -4, -4);
        painter->fillRect(QRect(ring.left(), ring.top(), ring.width() + 1, 1), dots);
        painter->fillRect(QRect(ring.left(), ring.bottom() + 1, ring.width() + 1, 1), dots);
        painter->fillRect(QRect(ring.left(), ring.top(), 1, ring.height() + 1), dots);
        painter->fillRect(QRect(ring.right() + 1, ring.top(), 1, ring.height() + 1), dots);
      }
    }
    painter->restore();
  }

 private:
  // A solid triangle four pixels deep, its point towards the end it steps to.
  static void DrawArrow(QPainter* painter, QPoint centre, bool pointsLeft, const QColor& colour) {
    const int toward = pointsLeft ? -1 : 1;
    for (int column = 0; column < 4; ++column) {
      const int x = centre.x() + toward * (column - 1);
      const int half = 3 - column;  // 7, 5, 3 and 1 pixels tall
      painter->fillRect(QRect(x, centre.y() - half, 1, 2 * half + 1), colour);
    }
  }

  // Left to right as for a left-to-right bar: square arrow buttons at the
  // ends, and between them a square thumb the height of the bar.
  static QRect LogicalRect(const QStyleOptionSlider& bar, SubControl part) {
    const QRect r = bar.rect;
    const int button = std::min(r.height(), r.width() / 2);
    const QRect groove(r.left() + button, r.top(), r.width() - 2 * button, r.height());
    const int thumbLength = std::min(r.height(), groove.width());
    const int thumbLeft =
        groove.left() + sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                groove.width() - thumbLength, bar.upsideDown);
    switch (part) {
      case SC_ScrollBarSubLine:
        return {r.left(), r.top(), button, r.height()};
      case SC_ScrollBarAddLine:
        return {r.right() + 1 - button, r.top(), button, r.height()};
      case SC_ScrollBarGroove:
        return groove;
      case SC_ScrollBarSlider:
        return {thumbLeft, r.top(), thumbLength, r.height()};
      case SC_ScrollBarSubPage:
        return {groove.left(), r.top(), thumbLeft - groove.left(), r.height()};
      case SC_ScrollBarAddPage:
        return {thumbLeft + thumbLength, r.top(), groove.right() + 1 - (thumbLeft + thumbLength), r.height()};
      default:
        return {};
    }
  }
};

}  // namespace

ScrollBar::ScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
  setFocusPolicy(Qt::StrongFocus);
  auto* look = new ClassicScrollBarStyle(QApplication::style()->name());
  look->setParent(this);  // a widget does not own the style it is given
  setStyle(look);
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
