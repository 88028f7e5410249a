/*
 * Paints the button in two layers: the style draws it without text, then the caption is drawn on
 * top as a glyph outline that is slanted and thickened here instead of by the font.
 */
#include "ui/save_button.h"

#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace kivora::ui {

void SaveButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  // Without this the style would draw the caption as well, under the outline.
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);

  QFont upright = font();
  upright.setBold(false);
  upright.setItalic(false);
  const double em = QFontInfo(upright).pixelSize();

  QPainterPath path;
  path.addText(0, 0, upright, caption);
  // The baseline stays put, and a point 10 above it (y = -10) moves right by 10 * kSlant.
  path = QTransform(1, 0, -kSlant, 1, 0, 0).map(path);  // x' = x - slant * y; y grows downwards
  // Measured after the slant, so the slanted shape is what gets centred.
  const QRectF bounds = path.boundingRect();
  const QPointF offset = QRectF(rect()).center() - bounds.center();
  path.translate(offset);
  if (isDown()) path.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                               style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));

  const QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // The pen straddles the outline, adding half its width on each side; scaling by the em keeps the
  // weight in proportion at any font size.
  painter.setPen(QPen(ink, em * kBoldStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(ink);
  painter.drawPath(path);
}

}  // namespace kivora::ui
