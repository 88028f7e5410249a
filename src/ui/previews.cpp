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

std::optional<Preview> At(std::span<const Preview> previews, int index) {
  if (index < 0 || index >= static_cast<int>(previews.size())) return std::nullopt;
  return previews[static_cast<std::size_t>(index)];
}

}  // namespace

std::optional<Preview> EnvelopePreview(int combo2Index) { return At(kEnvelopePreviews, combo2Index); }
std::optional<Preview> PitchModePreview(int combo3Index) { return At(kPitchModePreviews, combo3Index); }
Preview WaveVariationPreview() { return kWaveVariationPreview; }
Preview BigChangePreview() { return kBigChangePreview; }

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

QString VcfPlotWordsPattern() {
  return QString("左端から%1/%2の位置まで上の線、そこから右端まで下の線。左に「%3」、右に「%4」")
      .replace("%3", ToQString(kLowText))
      .replace("%4", ToQString(kHighText));
}

QString VcfPlotWords(int vcfLevel, int extent) { return VcfPlotWordsPattern().arg(vcfLevel).arg(extent); }

}  // namespace kivora::ui
