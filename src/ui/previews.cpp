#include "ui/previews.h"

#include <array>
#include <cassert>

#include "ui/texts.h"

namespace kivora::ui {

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
const std::array<PreviewShape, 5> kEnvelopeShapes{kContinue, kFadeOut, kFadeIn, kCosine, kFadeInOut};
const std::array<PreviewShape, 3> kPitchModeShapes{kFixedPitch, kSquarePitch, kNoisePitch};

std::optional<PreviewShape> At(std::span<const PreviewShape> shapes, int index) {
  if (index < 0 || index >= static_cast<int>(shapes.size())) return std::nullopt;
  return shapes[static_cast<std::size_t>(index)];
}

}  // namespace

std::optional<PreviewShape> EnvelopePreview(int combo2Index) { return At(kEnvelopeShapes, combo2Index); }
std::optional<PreviewShape> PitchModePreview(int combo3Index) { return At(kPitchModeShapes, combo3Index); }
PreviewShape WaveVariationPreview() { return kWaveVariation; }
PreviewShape BigChangePreview() { return kBigChange; }

void Draws(PreviewCanvas& canvas, PreviewShape shape) {
  assert(shape.size() >= 2);
  canvas.Cls();
  canvas.SetScaleWidth(static_cast<double>(shape.size() - 1));
  canvas.PSet(0, shape[0]);
  for (std::size_t k = 1; k < shape.size(); ++k) canvas.LineTo(static_cast<double>(k), shape[k]);
}

void DrawVcfPlot(PreviewCanvas& canvas, int vcfLevel, int extent) {
  canvas.Cls();
  canvas.SetScaleWidth(extent);
  canvas.MoveTo(0, -0.5);
  canvas.LineTo(vcfLevel, -0.5);
  canvas.LineTo(vcfLevel, 0.5);
  canvas.LineTo(extent, 0.5);
  canvas.MoveTo(0, 0);
  canvas.Print(ToQString(kLowText));
  canvas.MoveTo(extent - canvas.TextWidth(ToQString(kHighText)), 0);
  canvas.Print(ToQString(kHighText));
}

}  // namespace kivora::ui
