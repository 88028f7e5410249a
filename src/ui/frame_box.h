// A frame as the window's design draws it: an etched rectangle whose top
// line runs through the middle of the caption, so that controls placed just
// below the caption clear the line.
#pragma once

#include <QGroupBox>

namespace kivora::ui {

class FrameBox final : public QGroupBox {
  Q_OBJECT

 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kivora::ui
