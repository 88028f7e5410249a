/*
 * Draws points, lines and text into an image kept in memory. Callers work in user coordinates,
 * which ToPixel converts with the current extent and the image size. The current point is kept in
 * user coordinates too, so a new extent also changes which pixel it means; set the extent before
 * drawing. PSet, LineTo and MoveTo move that point, while Print leaves it where it was.
 */
#include "ui/preview_canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "window/previews.h"

namespace kivora::ui {

PreviewCanvas::PreviewCanvas(QSize innerSize, const QFont& font)
    : image_(innerSize, QImage::Format_RGB32), font_(font) {
  font_.setStyleStrategy(QFont::NoAntialias);  // green on black, pixel for pixel like the lines
  Cls();
}

void PreviewCanvas::Cls() {
  image_.fill(kPreviewBackground);
  currentX_ = 0;
  currentY_ = 0;
}

void PreviewCanvas::SetScaleWidth(double extent) { extent_ = extent; }

QPoint PreviewCanvas::ToPixel(double x, double y) const {
  const window::Pixel p = window::ToPixel(x, y, extent_, image_.width(), image_.height());
  return {p.column, p.row};
}

// Clips each pixel by itself, so a line that runs past an edge still shows its inside part.
void PreviewCanvas::SetPixel(int column, int row) {
  if (column < 0 || row < 0 || column >= image_.width() || row >= image_.height()) return;
  image_.setPixelColor(column, row, kPreviewForeground);
}

void PreviewCanvas::PSet(double x, double y) {
  const QPoint p = ToPixel(x, y);
  SetPixel(p.x(), p.y());
  MoveTo(x, y);
}

void PreviewCanvas::LineTo(double x, double y) {
  const QPoint from = ToPixel(currentX_, currentY_);
  const QPoint to = ToPixel(x, y);
  for (const window::Pixel& p : window::LinePixels({from.x(), from.y()}, {to.x(), to.y()})) SetPixel(p.column, p.row);
  MoveTo(x, y);
}

void PreviewCanvas::MoveTo(double x, double y) {
  currentX_ = x;
  currentY_ = y;
}

void PreviewCanvas::Print(const QString& text) {
  const QPoint topLeft = ToPixel(currentX_, currentY_);
  QPainter painter(&image_);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setFont(font_);
  painter.setPen(kPreviewForeground);
  // drawText takes the baseline, so the font's ascent is added to put the top of the text at the
  // current point.
  painter.drawText(QPoint(topLeft.x(), topLeft.y() + QFontMetrics(font_).ascent()), text);
}

double PreviewCanvas::TextWidth(const QString& text) const {
  // Pixels back to x units: 50 pixels on an image 200 wide with extent 8 are 50 * 8 / 200 = 2.
  return QFontMetrics(font_).horizontalAdvance(text) * extent_ / image_.width();
}

}  // namespace kivora::ui
