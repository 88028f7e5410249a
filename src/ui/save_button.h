// The "SAVE" button. Its caption is drawn as an outline: the family has no
// bold or italic face here, and Qt draws text this large from outlines that
// carry neither its synthetic bold nor (always) its slant, so the button
// shears the upright outline for italic and strokes it for bold.
#pragma once

#include <QPushButton>

namespace kivora::ui {

inline constexpr double kSlant = 0.2;            // a usual oblique: about 11 degrees
inline constexpr double kBoldStroke = 1.0 / 18;  // of the em, spread over both sides of the outline

class SaveButton final : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kivora::ui
