/*
 * Draws into a retained image through one shared current point. The point is kept in user
 * coordinates and turned into a pixel at each use, so a new scale width moves the pixel it stands
 * for; Cls resets the point but leaves the extent.
 */
#include "ui/preview_canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <cstdlib>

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
  // On an image of 197 by 109 pixels, the middle (extent / 2, 0) gives floor(98.5) = 98 and
  // floor(54.5) = 54. floor matters below zero: y = -1.01 gives -0.545 and so row -1, which
  // SetPixel drops, where a plain cast would give row 0 and draw on the edge.
  const double column = std::floor(x * image_.width() / extent_);
  const double row = std::floor((y + 1) * image_.height() / 2);
  return {static_cast<int>(column), static_cast<int>(row)};
}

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
  // Bresenham, clipped pixel by pixel: the ends may lie just outside.
  const QPoint from = ToPixel(currentX_, currentY_);
  const QPoint to = ToPixel(x, y);
  int column = from.x();
  int row = from.y();
  const int dx = std::abs(to.x() - column);
  const int dy = -std::abs(to.y() - row);
  const int stepX = column < to.x() ? 1 : -1;
  const int stepY = row < to.y() ? 1 : -1;
  // From pixel (0, 0) to (2, 1), dx is 2, dy is -1 and error starts at 1; the walk sets (0, 0),
  // (1, 1) and (2, 1).
  int error = dx + dy;
  while (true) {
    SetPixel(column, row);
    if (column == to.x() && row == to.y()) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      column += stepX;
    }
    if (twice <= dx) {
      error += dx;
      row += stepY;
    }
  }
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
  // drawText takes the baseline, so the ascent is added to put the text's top at the current
  // point, which stays where it was.
  painter.drawText(QPoint(topLeft.x(), topLeft.y() + QFontMetrics(font_).ascent()), text);
}

double PreviewCanvas::TextWidth(const QString& text) const {
  return QFontMetrics(font_).horizontalAdvance(text) * extent_ / image_.width();
}

}  // namespace kivora::ui
