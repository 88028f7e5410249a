// The preview drawings: a fixed list of y values per envelope, pitch mode and
// switch, plotted by Draws, and the VCF plot of the VCF slider's position.
// Schematic: nothing here comes from the render.
#pragma once

#include <optional>
#include <span>

#include "ui/preview_canvas.h"

namespace kivora::ui {

using PreviewShape = std::span<const double>;  // value k is the y of point (k, value)

std::optional<PreviewShape> EnvelopePreview(int combo2Index);    // nullopt outside 0..4
std::optional<PreviewShape> PitchModePreview(int combo3Index);   // nullopt outside 0..2
PreviewShape WaveVariationPreview();                             // Check1, either state
PreviewShape BigChangePreview();                                 // Check2, either state

// Clears the canvas and joins the points of `shape`, one x unit apart, from
// the left edge (point 0) to the right edge (the last point).
void Draws(PreviewCanvas& canvas, PreviewShape shape);

// A step from y = -0.5 down to y = 0.5 at x = vcfLevel on a scale of
// `extent`, with "低音" at the left and "高音" at the right of the middle line.
void DrawVcfPlot(PreviewCanvas& canvas, int vcfLevel, int extent);

}  // namespace kivora::ui
