// The preview drawings: a fixed list of y values per envelope, pitch mode and
// switch, plotted by Draws, and the VCF plot of the VCF slider's position.
// Schematic: nothing here comes from the render. Each drawing carries the
// words a screen reader says for it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "ui/preview_canvas.h"

namespace kivora::ui {

using PreviewShape = std::span<const double>;  // value k is the y of point (k, value)

struct Preview {
  PreviewShape shape;
  std::string_view words;  // what the drawing looks like; y = -1 is the top edge
};

std::optional<Preview> EnvelopePreview(int combo2Index);   // nullopt outside 0..4
std::optional<Preview> PitchModePreview(int combo3Index);  // nullopt outside 0..2
Preview WaveVariationPreview();                            // Check1, either state
Preview BigChangePreview();                                // Check2, either state

// Clears the canvas and joins the points of `shape`, one x unit apart, from
// the left edge (point 0) to the right edge (the last point).
void Draws(PreviewCanvas& canvas, PreviewShape shape);

// A step from y = -0.5 down to y = 0.5 at x = vcfLevel on a scale of
// `extent`, with "低音" at the left and "高音" at the right of the middle line.
void DrawVcfPlot(PreviewCanvas& canvas, int vcfLevel, int extent);
QString VcfPlotWords(int vcfLevel, int extent);
// The same words with "%1" for the level and "%2" for the extent.
QString VcfPlotWordsPattern();

}  // namespace kivora::ui
