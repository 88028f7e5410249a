// Where every control of the main window and the About box sits, in twips
// (1/1440 inch) from the top-left corner of its container. One table per
// window; both faces build their controls from it and find them through it.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace kivora::window {

inline constexpr int kTwipsPerPixel = 15;  // 96 dots per inch; Qt scales logical pixels beyond

// SaveButton: "SAVE", a push button that draws its own large caption.
enum class ControlKind { PushButton, SaveButton, ListBox, ScrollBar, Label, Frame, CheckBox, Picture, TemplateButton };

struct ControlLayout {
  std::string_view name;    // the control's form name, also its objectName
  std::string_view parent;  // container's name; empty for the window itself
  ControlKind kind;
  std::string_view caption;  // a template button's comes from its template
  int left, top, width, height;  // twips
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
struct PixelRect {
  int x, y, width, height;
};
constexpr PixelRect TwipsToPixelRect(int left, int top, int width, int height) {
  return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

}  // namespace kivora::window
