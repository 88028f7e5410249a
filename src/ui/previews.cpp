/*
 * Replays the window model's drawings on a canvas. Both the shapes and the VCF plot become a list
 * of steps that goes through DrawSteps, in order, because lines and text start from the point the
 * step before left behind.
 */
#include "ui/previews.h"

#include <cassert>

#include "ui/texts.h"

namespace kivora::ui {

void DrawSteps(PreviewCanvas& canvas, const window::Drawing& drawing) {
  canvas.Cls();
  // Must come before the steps: the pixel mapping and TextWidth both depend on the extent.
  canvas.SetScaleWidth(drawing.extent);
  for (const window::DrawStep& step : drawing.steps) {
    switch (step.kind) {
      case window::DrawStep::Point:
        canvas.PSet(step.x, step.y);
        break;
      case window::DrawStep::LineTo:
        canvas.LineTo(step.x, step.y);
        break;
      case window::DrawStep::MoveTo:
        canvas.MoveTo(step.x, step.y);
        break;
      case window::DrawStep::Text:
        canvas.Print(ToQString(step.text));
        break;
      case window::DrawStep::MoveRightOfText:
        // Puts text that is printed next flush with the right edge: with extent 100 and a text 20
        // units wide, x is 80.
        canvas.MoveTo(drawing.extent - canvas.TextWidth(ToQString(step.text)), step.y);
        break;
    }
  }
}

void Draws(PreviewCanvas& canvas, PreviewShape shape) {
  assert(shape.size() >= 2);
  DrawSteps(canvas, window::ShapeDrawing({shape, {}}));
}

void DrawVcfPlot(PreviewCanvas& canvas, int vcfLevel, int extent) {
  DrawSteps(canvas, window::VcfDrawing(vcfLevel, extent));
}

QString VcfPlotWordsPattern() { return QString::fromStdString(window::VcfWordsPattern()); }

// Each arg() fills the lowest marker left, so the level must come before the extent.
QString VcfPlotWords(int vcfLevel, int extent) { return VcfPlotWordsPattern().arg(vcfLevel).arg(extent); }

}  // namespace kivora::ui
