#include "ui/classic_style.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <cmath>
#include <qdrawutil.h>

#include "ui/scroll_bar.h"

namespace kivora::ui {

namespace {

// Inside the button's frame and clear of its caption, as a classic button
// draws it.
constexpr int kButtonFocusInset = 3;
// Between a focused button's ring and its caption.
constexpr int kCaptionGap = 2;
constexpr int kNarrowestFocusedCaption = 60;  // percent
// Inside a list's text area, clear of its frame.
constexpr int kListFocusInset = 1;

const QStyleOptionSlider* ClassicBar(QStyle::ComplexControl control, const QStyleOptionComplex* option,
                                     const QWidget* widget) {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control != QStyle::CC_ScrollBar || !bar || bar->orientation != Qt::Horizontal) return nullptr;
  return qobject_cast<const ScrollBar*>(widget) ? bar : nullptr;
}

// A solid triangle four pixels deep, its point towards the end it steps to.
void DrawArrow(QPainter* painter, QPoint centre, bool pointsLeft, const QColor& colour) {
  const int toward = pointsLeft ? -1 : 1;
  for (int column = 0; column < 4; ++column) {
    const int x = centre.x() + toward * (column - 1);
    const int half = 3 - column;  // 7, 5, 3 and 1 pixels tall
    painter->fillRect(QRect(x, centre.y() - half, 1, 2 * half + 1), colour);
  }
}

// Left to right as for a left-to-right bar: square arrow buttons at the
// ends, and between them a square thumb the height of the bar. The mouse,
// the keys and the drag all go through these rectangles, so the values and
// steps stay those of QScrollBar.
QRect LogicalRect(const QStyleOptionSlider& bar, QStyle::SubControl part) {
  const QRect r = bar.rect;
  const int button = std::min(r.height(), r.width() / 2);
  const QRect groove(r.left() + button, r.top(), r.width() - 2 * button, r.height());
  const int thumbLength = std::min(r.height(), groove.width());
  const int thumbLeft = groove.left() + QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                                        groove.width() - thumbLength, bar.upsideDown);
  switch (part) {
    case QStyle::SC_ScrollBarSubLine:
      return {r.left(), r.top(), button, r.height()};
    case QStyle::SC_ScrollBarAddLine:
      return {r.right() + 1 - button, r.top(), button, r.height()};
    case QStyle::SC_ScrollBarGroove:
      return groove;
    case QStyle::SC_ScrollBarSlider:
      return {thumbLeft, r.top(), thumbLength, r.height()};
    case QStyle::SC_ScrollBarSubPage:
      return {groove.left(), r.top(), thumbLeft - groove.left(), r.height()};
    case QStyle::SC_ScrollBarAddPage:
      return {thumbLeft + thumbLength, r.top(), groove.right() + 1 - (thumbLeft + thumbLength), r.height()};
    default:
      return {};
  }
}

}  // namespace

ClassicStyle::ClassicStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

void InstallClassicStyle() { QApplication::setStyle(new ClassicStyle); }

void DrawDottedRect(QPainter* painter, const QRect& rect, const QColor& colour, int dotPixels) {
  if (rect.isEmpty()) return;
  // Placed in device pixels: a dot on a fraction of a pixel would blur.
  const QTransform toDevice = painter->deviceTransform();
  const QTransform toLogical = toDevice.inverted();
  const QRectF device = toDevice.mapRect(QRectF(rect));
  const int left = static_cast<int>(std::lround(device.left()));
  const int top = static_cast<int>(std::lround(device.top()));
  const int right = static_cast<int>(std::lround(device.right()));  // exclusive
  const int bottom = static_cast<int>(std::lround(device.bottom()));
  const int dot = std::max(1, static_cast<int>(std::floor(toDevice.m11() * dotPixels + 1e-6)));
  if (right - left < dot || bottom - top < dot) return;

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  const auto fill = [&](int x, int y) {
    painter->fillRect(toLogical.mapRect(QRectF(x, y, dot, dot)), colour);
  };
  for (int x = left; x + dot <= right; x += 2 * dot) {
    fill(x, top);
    fill(x, bottom - dot);
  }
  for (int y = top + 2 * dot; y + dot <= bottom - dot; y += 2 * dot) {
    fill(left, y);
    fill(right - dot, y);
  }
  painter->restore();
}

int ClassicStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
  switch (hint) {
    case SH_ComboBox_Popup:  // Fusion centres the popup on the current entry
      return 0;
    case SH_DialogButtonBox_ButtonsHaveIcons:
      return 0;
    case SH_Menu_AllowActiveAndDisabled:  // the arrows reach a disabled entry, which says it is unavailable
      return 1;
    default:
      return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
}

void ClassicStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
  if (element == CE_ComboBoxLabel && (option->state & State_HasFocus) && qobject_cast<const QComboBox*>(widget)) {
    // A classic list marks the focus inside its text area.
    QProxyStyle::drawControl(element, option, painter, widget);
    const auto* list = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if (list) {
      const QRect text = proxy()->subControlRect(CC_ComboBox, list, SC_ComboBoxEditField, widget);
      DrawDottedRect(painter, text.adjusted(kListFocusInset, kListFocusInset, -kListFocusInset, -kListFocusInset),
                     option->palette.color(QPalette::ButtonText));
    }
    return;
  }
  const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
  if (element != CE_PushButton || !button || !(button->state & State_HasFocus)) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  QStyleOptionButton plain(*button);
  plain.state &= ~(State_HasFocus | State_KeyboardFocusChange);
  const QRect ring =
      button->rect.adjusted(kButtonFocusInset, kButtonFocusInset, -kButtonFocusInset, -kButtonFocusInset);
  // A caption that would touch the ring is narrowed inside it while the
  // button has the focus; without the focus it is drawn as it always is.
  const int room = ring.width() - 2 * kCaptionGap;
  // The ink, not the advance: a slanted or overhanging glyph reaches past
  // it, and its smoothed edge by a pixel more.
  const QFontMetrics metrics = painter->fontMetrics();
  const int needed = plain.text.isEmpty() ? 0
                                          : std::max(metrics.horizontalAdvance(plain.text),
                                                     metrics.boundingRect(plain.text).width()) + 2;
  if (needed > room && room > 0) {
    painter->save();
    QFont narrow = painter->font();
    const int stretch = narrow.stretch() > 0 ? narrow.stretch() : 100;
    narrow.setStretch(std::max(kNarrowestFocusedCaption, stretch * room / needed));
    proxy()->drawControl(CE_PushButtonBevel, &plain, painter, widget);
    QStyleOptionButton label(plain);
    label.rect = proxy()->subElementRect(SE_PushButtonContents, &plain, widget);
    painter->setFont(narrow);
    label.fontMetrics = QFontMetrics(narrow);
    proxy()->drawControl(CE_PushButtonLabel, &label, painter, widget);
    painter->restore();
  } else {
    QProxyStyle::drawControl(element, &plain, painter, widget);
  }
  QStyleOptionFocusRect focus;
  focus.QStyleOption::operator=(*button);
  focus.rect = ring;
  proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
}

void ClassicStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
  switch (element) {
    case PE_FrameFocusRect:
      // Shown whenever the control has the focus, not only after a key:
      // the window starts with the focus on Play.
      DrawDottedRect(painter, option->rect, option->palette.color(QPalette::ButtonText));
      return;
    case PE_PanelButtonCommand:
    case PE_IndicatorCheckBox: {
      // The dotted rectangle marks the focus; the frame keeps its colour.
      // The copy keeps the option's own type: Fusion draws a check box from
      // a button's option.
      if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
        QStyleOptionButton plain(*button);
        plain.state &= ~(State_HasFocus | State_KeyboardFocusChange);
        QProxyStyle::drawPrimitive(element, &plain, painter, widget);
      } else {
        QStyleOption plain(*option);
        plain.state &= ~(State_HasFocus | State_KeyboardFocusChange);
        QProxyStyle::drawPrimitive(element, &plain, painter, widget);
      }
      return;
    }
    default:
      QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
}

QRect ClassicStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                   const QWidget* widget) const {
  if (const QStyleOptionSlider* bar = ClassicBar(control, option, widget)) {
    return QStyle::visualRect(bar->direction, bar->rect, LogicalRect(*bar, part));
  }
  return QProxyStyle::subControlRect(control, option, part, widget);
}

void ClassicStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget) const {
  const QStyleOptionSlider* bar = ClassicBar(control, option, widget);
  if (!bar) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  const QPalette& palette = bar->palette;
  const auto rectOf = [&](SubControl part) { return subControlRect(control, bar, part, widget); };
  const auto pressed = [&](SubControl part) { return (bar->activeSubControls & part) && (bar->state & State_Sunken); };
  painter->save();

  // The track: a 50 % dither, darker where a held click pages.
  for (SubControl page : {SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
    const QRect area = rectOf(page);
    painter->fillRect(area, palette.light());
    painter->fillRect(area,
                      QBrush(palette.color(pressed(page) ? QPalette::Shadow : QPalette::Dark), Qt::Dense4Pattern));
  }

  const bool focused = bar->state & State_HasFocus;
  if (focused) {
    // Edged in the highlight colour, which Fusion's lists and sliders also
    // show with the focus.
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

}  // namespace kivora::ui
