// The layout tables are the window model's; here, the widgets that Form1
// keeps by their form names.
#pragma once

#include <QRect>
#include <array>
#include <span>
#include <string_view>
#include <variant>

#include "window/layout.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace kivora::ui {

class PictureBox;
class ScrollBar;

using window::AboutLayout;
using window::AboutLines;
using window::ControlKind;
using window::ControlLayout;
using window::Form1Layout;
using window::Form1ScrollBars;
using window::kAboutClientHeight;
using window::kAboutClientWidth;
using window::kForm1ClientHeight;
using window::kForm1ClientWidth;
using window::kForm1HiddenControls;
using window::kTemplateButtonHeight;
using window::kTemplateButtonWidth;
using window::kTwipsPerPixel;
using window::ScrollBarSettings;
using window::SeparatorLine;
using window::TwipsToPixels;

// Form1's controls by their form names; the layout table fills them.
struct Form1Controls {
  QPushButton* cmdPlay = nullptr;
  QPushButton* cmdStop = nullptr;
  QPushButton* cmdLoad = nullptr;
  QLabel* lblTitle = nullptr;
  QComboBox* Combo1 = nullptr;
  QComboBox* Combo2 = nullptr;
  QComboBox* Combo3 = nullptr;
  ScrollBar* HScroll1 = nullptr;
  ScrollBar* HScroll2 = nullptr;
  QLabel* Label1 = nullptr;
  QCheckBox* Check1 = nullptr;
  QCheckBox* Check2 = nullptr;
  QCheckBox* Check3 = nullptr;
  QCheckBox* Check4 = nullptr;
  QCheckBox* Check5 = nullptr;
  QGroupBox* Frame1 = nullptr;
  QGroupBox* Frame2 = nullptr;
  QGroupBox* Frame4 = nullptr;
  QGroupBox* Frame5 = nullptr;
  QGroupBox* Frame6 = nullptr;
  QGroupBox* Frame7 = nullptr;
  PictureBox* Picture1 = nullptr;
  QPushButton* Command9 = nullptr;   // "SAVE"
  QPushButton* Command21 = nullptr;  // "バージョン情報"
};

// The member of Form1Controls that holds a control; none for the About box
// and for the template buttons, which the window keeps by template.
using Form1Slot = std::variant<std::monostate, QPushButton* Form1Controls::*, QComboBox* Form1Controls::*,
                               ScrollBar* Form1Controls::*, QLabel* Form1Controls::*, QCheckBox* Form1Controls::*,
                               QGroupBox* Form1Controls::*, PictureBox* Form1Controls::*>;

// The member that holds the control named `name`; none for the template
// buttons, which the window keeps by template.
Form1Slot Form1SlotOf(std::string_view name);

inline QRect TwipsToPixels(int left, int top, int width, int height) {
  return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

}  // namespace kivora::ui
