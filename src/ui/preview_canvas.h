// The preview box's retained image and its drawing operations in user
// coordinates: x from 0 at the left edge to an extent each drawing sets, y
// from -1 at the top edge to +1 at the bottom edge. A point maps to column
// floor(x * W / extent) and row floor((y + 1) * H / 2); column W and row H
// lie outside, so whatever lies on the right or bottom edge does not show.
// Lines are one pixel wide and never antialiased.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

namespace kivora::ui {

inline constexpr Qt::GlobalColor kPreviewForeground = Qt::green;  // red 0, green 255, blue 0
inline constexpr Qt::GlobalColor kPreviewBackground = Qt::black;

class PreviewCanvas {
 public:
  PreviewCanvas(QSize innerSize, const QFont& font);

  void Cls();  // clears the image; the current point goes to (0, 0)
  void SetScaleWidth(double extent);
  double ScaleWidth() const noexcept { return extent_; }

  void PSet(double x, double y);    // one pixel; the point becomes the current point
  void LineTo(double x, double y);  // from the current point, both ends included
  void MoveTo(double x, double y);
  // Top-left corner at the current point, foreground colour, transparent background.
  void Print(const QString& text);
  double TextWidth(const QString& text) const;  // in x units

  QPoint ToPixel(double x, double y) const;
  const QImage& Image() const noexcept { return image_; }
  const QFont& Font() const noexcept { return font_; }

 private:
  void SetPixel(int column, int row);

  QImage image_;
  QFont font_;
  double extent_ = 1;
  double currentX_ = 0;
  double currentY_ = 0;
};

}  // namespace kivora::ui
