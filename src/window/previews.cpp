/*
 * Turns a setting into a small list of drawing steps plus the words that describe the picture, and
 * supplies the arithmetic for putting those steps on a pixel canvas. List indexes select a fixed
 * shape, which ShapeDrawing joins into a line; the VCF plot is built directly from the slider's
 * numbers. ToPixel then maps a step's coordinates to a pixel and LinePixels lists the pixels
 * between two of them. The shapes are constants with static lifetime, so the spans inside a
 * returned Preview stay valid.
 */
#include "window/previews.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace kivora::window {

namespace {

constexpr std::array<double, 2> kContinue{-1, -1};
constexpr std::array<double, 2> kFadeOut{-1, 1};
constexpr std::array<double, 2> kFadeIn{1, -1};
constexpr std::array<double, 7> kCosine{-1, -0.8, -0.6, -0.3, 0.1, 0.6, 1};
constexpr std::array<double, 3> kFadeInOut{1, -1, 1};

constexpr std::array<double, 2> kFixedPitch{-1, -1};
constexpr std::array<double, 4> kSquarePitch{-1, -1, 1, 1};
constexpr std::array<double, 30> kNoisePitch = [] {
  std::array<double, 30> values{};
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = k % 2 == 0 ? 1 : -1;
  return values;
}();

constexpr std::array<double, 4> kWaveVariation{-1, 1, -1, 1};
constexpr std::array<double, 2> kBigChange{1, -1};

// Indexed by the list entry.
const std::array<Preview, 5> kEnvelopePreviews{{
    {kContinue, "上端の水平線"},
    {kFadeOut, "左上から右下へ下がる直線"},
    {kFadeIn, "左下から右上へ上がる直線"},
    {kCosine, "左上から右下へ、しだいに急になって下がる曲線"},
    {kFadeInOut, "左下から中央の上端へ上がり、右下へ下がる山形の線"},
}};
const std::array<Preview, 3> kPitchModePreviews{{
    {kFixedPitch, "上端の水平線"},
    {kSquarePitch, "上端から中ほどで下端へ下がる段の線"},
    {kNoisePitch, "上端と下端を細かく往復するぎざぎざの線"},
}};
constexpr Preview kWaveVariationPreview{kWaveVariation, "上端から下端、上端、下端へと折れるジグザグの線"};
constexpr Preview kBigChangePreview{kBigChange, "左下から右上へ上がる直線"};

// The sign is checked before the cast to size_t, where -1 (a list with nothing selected, say)
// would become a huge index.
std::optional<Preview> At(std::span<const Preview> previews, int index) {
  if (index < 0 || index >= static_cast<int>(previews.size())) return std::nullopt;
  return previews[static_cast<std::size_t>(index)];
}

}  // namespace

std::optional<Preview> EnvelopePreview(int combo2Index) { return At(kEnvelopePreviews, combo2Index); }
std::optional<Preview> PitchModePreview(int combo3Index) { return At(kPitchModePreviews, combo3Index); }
Preview WaveVariationPreview() { return kWaveVariationPreview; }
Preview BigChangePreview() { return kBigChangePreview; }

Drawing ShapeDrawing(const Preview& preview) {
  Drawing drawing;
  // Needs at least two points: n points span n - 1 units, so the three of kFadeInOut give extent 2
  // and put the peak at x = 1, the middle. A single point would give extent 0, by which ToPixel
  // would divide.
  drawing.extent = static_cast<double>(preview.shape.size() - 1);
  drawing.words = preview.words;
  drawing.steps.push_back({DrawStep::Point, 0, preview.shape[0]});
  for (std::size_t k = 1; k < preview.shape.size(); ++k) {
    drawing.steps.push_back({DrawStep::LineTo, static_cast<double>(k), preview.shape[k]});
  }
  return drawing;
}

Drawing VcfDrawing(int vcfLevel, int extent) {
  Drawing drawing;
  drawing.extent = extent;
  drawing.words = VcfWords(vcfLevel, extent);
  // The high text appears twice on purpose: MoveRightOfText measures it to find where it must
  // start, and the Text step after it draws it. Both must name the same string or the label misses
  // the right edge.
  drawing.steps = {
      {DrawStep::MoveTo, 0, -0.5},
      {DrawStep::LineTo, static_cast<double>(vcfLevel), -0.5},
      {DrawStep::LineTo, static_cast<double>(vcfLevel), 0.5},
      {DrawStep::LineTo, static_cast<double>(extent), 0.5},
      {DrawStep::MoveTo, 0, 0},
      {DrawStep::Text, 0, 0, kLowText},
      {DrawStep::MoveRightOfText, 0, 0, kHighText},
      {DrawStep::Text, 0, 0, kHighText},
  };
  return drawing;
}

std::string VcfWordsPattern() {
  return "左端から%1/%2の位置まで上の線、そこから右端まで下の線。左に「" + std::string(kLowText) + "」、右に「" +
         std::string(kHighText) + "」";
}

std::string VcfWords(int vcfLevel, int extent) {
  std::string words = VcfWordsPattern();
  // The pattern must contain both markers, because replace throws when find returns npos. The
  // level inserted first is only a number, so it cannot bring in a second "%2".
  words.replace(words.find("%1"), 2, std::to_string(vcfLevel));
  words.replace(words.find("%2"), 2, std::to_string(extent));
  return words;
}

Pixel ToPixel(double x, double y, double extent, int width, int height) {
  const double column = std::floor(x * width / extent);
  // With height 40, y = -1 gives row 0, y = 0 row 20 and y = 1 row 40, one past the last. Floor
  // also keeps a point slightly above the top at row -1, where a plain cast would pull it into row
  // 0.
  const double row = std::floor((y + 1) * height / 2);
  return {static_cast<int>(column), static_cast<int>(row)};
}

std::vector<Pixel> LinePixels(Pixel from, Pixel to) {
  std::vector<Pixel> pixels;
  int column = from.column;
  int row = from.row;
  const int dx = std::abs(to.column - column);
  const int dy = -std::abs(to.row - row);
  const int stepX = column < to.column ? 1 : -1;
  const int stepY = row < to.row ? 1 : -1;
  int error = dx + dy;
  while (true) {
    pixels.push_back({column, row});
    if (column == to.column && row == to.row) break;
    // Both tests use this one value, so a single pass can step in column and row together. From
    // (0, 0) to (2, 1), dx is 2, dy is -1 and error starts at 1: twice = 2 passes both tests and
    // gives (1, 1), then twice = 4 passes only the first and gives (2, 1).
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      column += stepX;
    }
    if (twice <= dx) {
      error += dx;
      row += stepY;
    }
  }
  return pixels;
}

}  // namespace kivora::window
