// The preview drawings as data: a fixed list of y values per envelope,
// pitch mode and switch, the VCF plot of the VCF slider's position, and the
// pixels a line covers. Schematic: nothing here comes from the render. Each
// drawing carries the words a screen reader says for it.
//
// User coordinates: x from 0 at the left edge to the drawing's extent, y
// from -1 at the top edge to +1 at the bottom edge. A point maps to column
// floor(x * W / extent) and row floor((y + 1) * H / 2); column W and row H
// lie outside, so whatever lies on the right or bottom edge does not show.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "window/texts.h"

namespace kivora::window {

using PreviewShape = std::span<const double>;  // value k is the y of point (k, value)

struct Preview {
  PreviewShape shape;
  std::string_view words;  // what the drawing looks like; y = -1 is the top edge
};

std::optional<Preview> EnvelopePreview(int combo2Index);   // nullopt outside 0..4
std::optional<Preview> PitchModePreview(int combo3Index);  // nullopt outside 0..2
Preview WaveVariationPreview();                            // Check1, either state
Preview BigChangePreview();                                // Check2, either state

// One step of a drawing, after the canvas is cleared (the current point at
// (0, 0)). Text goes with its top-left corner at the current point;
// MoveRightOfText moves to x = extent less the width of `text`.
struct DrawStep {
  enum Kind { Point, LineTo, MoveTo, Text, MoveRightOfText };
  Kind kind;
  double x = 0, y = 0;
  std::string_view text{};
};

struct Drawing {
  double extent = 1;
  std::vector<DrawStep> steps;
  std::string words;
};

// The points of `shape` joined one x unit apart, from the left edge (point
// 0) to the right edge (the last point).
Drawing ShapeDrawing(const Preview& preview);
// A step from y = -0.5 down to y = 0.5 at x = vcfLevel on a scale of
// `extent`, with "低音" at the left and "高音" at the right of the middle line.
Drawing VcfDrawing(int vcfLevel, int extent);
std::string VcfWords(int vcfLevel, int extent);
// The same words with "%1" for the level and "%2" for the extent.
std::string VcfWordsPattern();

struct Pixel {
  int column, row;
  bool operator==(const Pixel&) const = default;
};
Pixel ToPixel(double x, double y, double extent, int width, int height);
// Bresenham from one end to the other, both included; clipping is the
// canvas's, pixel by pixel, so the ends may lie just outside.
std::vector<Pixel> LinePixels(Pixel from, Pixel to);

}  // namespace kivora::window
