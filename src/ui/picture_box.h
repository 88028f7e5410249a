// Picture1: a sunken box that shows its retained image and repaints from it
// whenever it is uncovered.
#pragma once

#include <QFrame>

#include "ui/preview_canvas.h"

namespace kivora::ui {

class PictureBox final : public QFrame {
  Q_OBJECT

 public:
  // `outer` is the box's geometry, border included.
  PictureBox(QWidget* parent, const QRect& outer);

  PreviewCanvas& Canvas() noexcept { return canvas_; }
  const PreviewCanvas& Canvas() const noexcept { return canvas_; }
  const QImage& Image() const noexcept { return canvas_.Image(); }
  void Refresh() { repaint(); }  // at once, also in the middle of a slider drag

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PreviewCanvas canvas_;
};

}  // namespace kivora::ui
