// The "SAVE" button. Its caption is drawn as an outline: the family has no
// bold or italic face here, and Qt draws text this large from outlines that
// carry neither its synthetic bold nor (always) its slant, so the button
// shears the upright outline for italic and strokes it for bold.
#pragma once

#include <QPushButton>

#include "window/texts.h"

namespace kivora::ui {

using window::kBoldStroke;
using window::kSlant;

class SaveButton final : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kivora::ui
