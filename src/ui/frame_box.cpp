#include "ui/frame_box.h"

#include <QPainter>

namespace kivora::ui {

namespace {
constexpr int kCaptionLeft = 6;  // pixels from the frame's left edge
constexpr int kCaptionPadding = 2;
}  // namespace

void FrameBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFontMetrics metrics(font());
  const bool hasCaption = !title().isEmpty();
  const int lineTop = hasCaption ? metrics.height() / 2 : 0;

  // Etched: a shadow line with a light line just inside and below it.
  const QRect outer = rect().adjusted(0, lineTop, -1, -1);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(outer.adjusted(0, 0, -1, -1));
  painter.setPen(palette().color(QPalette::Light));
  painter.drawRect(outer.adjusted(1, 1, 0, 0));

  if (hasCaption) {
    const QRect caption(kCaptionLeft, 0, metrics.horizontalAdvance(title()) + 2 * kCaptionPadding, metrics.height());
    painter.fillRect(caption, palette().brush(backgroundRole()));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(caption, Qt::AlignCenter | Qt::TextShowMnemonic, title());
  }
}

}  // namespace kivora::ui
