// Where every control of the main window and the About box sits, in twips
// (1/1440 inch) from the top-left corner of its container. One table per
// window; the window builds its controls from it and finds them through it.
#pragma once

#include <QRect>
#include <array>
#include <span>
#include <string_view>
#include <variant>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace kivora::ui {

class PictureBox;
class ScrollBar;

inline constexpr int kTwipsPerPixel = 15;  // 96 dots per inch; Qt scales logical pixels beyond

enum class ControlKind { PushButton, ListBox, ScrollBar, Label, Frame, CheckBox, Picture, TemplateButton };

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

struct ControlLayout {
  std::string_view name;    // the control's form name, also its objectName
  std::string_view parent;  // container's name; empty for the window itself
  ControlKind kind;
  std::string_view caption;  // a template button's comes from its template
  int left, top, width, height;  // twips
  Form1Slot slot{};
};

// Containers come before what they hold.
std::span<const ControlLayout> Form1Layout();
std::span<const ControlLayout> AboutLayout();

// Form1's controls that are never shown; start-up reaches them from code.
inline constexpr std::array<std::string_view, 3> kForm1HiddenControls = {"cmdStop", "cmdLoad", "lblTitle"};

// The sliders' range, steps (small change for an arrow, large change for a
// click on the track) and start value.
struct ScrollBarSettings {
  std::string_view name;
  int minimum, maximum, smallChange, largeChange, value;
};
std::span<const ScrollBarSettings> Form1ScrollBars();

// The About box's etched separator: a grey line with a white two-pixel line
// just below it, Line1(1) above Line1(0).
struct SeparatorLine {
  std::string_view name;
  int x1, y1, x2, y2;  // twips
  int red, green, blue;
  int width;  // pixels
};
std::span<const SeparatorLine> AboutLines();

inline constexpr int kForm1ClientWidth = 9105;  // twips
inline constexpr int kForm1ClientHeight = 7410;
inline constexpr int kAboutClientWidth = 5730;
inline constexpr int kAboutClientHeight = 3555;
inline constexpr int kTemplateButtonWidth = 855;
inline constexpr int kTemplateButtonHeight = 495;

constexpr int TwipsToPixels(int twips) { return twips / kTwipsPerPixel; }
inline QRect TwipsToPixels(int left, int top, int width, int height) {
  return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

}  // namespace kivora::ui
