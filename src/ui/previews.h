// The preview drawings on the Qt canvas. What they are (the shapes, the VCF
// plot, their words) is the window model's; this draws its steps.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "ui/preview_canvas.h"
#include "window/previews.h"

namespace kivora::ui {

using window::BigChangePreview;
using window::EnvelopePreview;
using window::PitchModePreview;
using window::Preview;
using window::PreviewShape;
using window::WaveVariationPreview;

// Clears the canvas and runs the drawing's steps.
void DrawSteps(PreviewCanvas& canvas, const window::Drawing& drawing);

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
