// Where every control of the main window and the About box sits, in twips
// (1/1440 inch) from the top-left corner of its container. One table per
// window; the window builds its controls from it.
#pragma once

#include <QRect>
#include <span>
#include <string_view>

namespace kivora::ui {

inline constexpr int kTwipsPerPixel = 15;  // 96 dots per inch; Qt scales logical pixels beyond

enum class ControlKind { PushButton, ListBox, ScrollBar, Label, Frame, CheckBox, Picture };

struct ControlLayout {
  std::string_view name;    // the control's form name, also its objectName
  std::string_view parent;  // container's name; empty for the window itself
  ControlKind kind;
  std::string_view caption;
  int left, top, width, height;  // twips
};

// Form1's controls but the template buttons, whose places come from the
// template table; containers come before what they hold.
std::span<const ControlLayout> Form1Layout();
std::span<const ControlLayout> AboutLayout();

inline constexpr int kForm1ClientWidth = 9105;  // twips
inline constexpr int kForm1ClientHeight = 7410;
inline constexpr int kAboutClientWidth = 5730;
inline constexpr int kAboutClientHeight = 3555;

constexpr int TwipsToPixels(int twips) { return twips / kTwipsPerPixel; }
inline QRect TwipsToPixels(int left, int top, int width, int height) {
  return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

}  // namespace kivora::ui
