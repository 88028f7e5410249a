#include "ui/picture_box.h"

#include <QPainter>

#include "ui/classic_style.h"

namespace kivora::ui {

namespace {
constexpr int kBorder = 2;  // the sunken panel's width
}

PictureBox::PictureBox(QWidget* parent, const QRect& outer)
    : QFrame(parent), canvas_(outer.size() - QSize(2 * kBorder, 2 * kBorder), parent->font()) {
  setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  setGeometry(outer);
}

void PictureBox::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.drawImage(contentsRect().topLeft(), canvas_.Image());
  // On the sunken border, in the highlight colour, so that it shows beside
  // every drawing, even one along the edge; never into the image.
  if (hasFocus()) DrawDottedRect(&painter, rect(), palette().color(QPalette::Highlight), kBorder);
}

}  // namespace kivora::ui
