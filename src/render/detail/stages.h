// Internal to the render: the per-sample stages as inline functions over the
// terms that do not depend on the sample, computed once per render. The
// public WaveformValue, ShapeSample and PitchFactor wrap these, so the loop
// and the single-sample entry points cannot drift apart.
#pragma once

#include <cmath>
#include <cstdint>

#include "render/detail/descriptors.h"
#include "render/math/math.h"
#include "render/noise.h"
#include "render/numeric.h"
#include "render/sound_parameters.h"

namespace kivora::render::detail {

// Constant sums' terms: sines of fixed arguments, the same for every sample.
struct ConstantTerms {
  double sin4Over2, sin8Over2, sin8Over3, sin16Over4, sin32Over5, sin128Over7, sin512Over9;
  double sinLn2SquaredOver2;    // sin((1 + ln 2)^2) / 2
  double sinLn40SquaredOver2;   // sin((40 + ln 2)^2) / 2
};

const ConstantTerms& Constants() noexcept;

struct RenderTerms {
  SoundParameters params;
  std::int32_t n = 1;
  double nDouble = 1;
  double pitch10 = 8;            // P/10 + 1
  double pitch70 = 2;            // P/70 + 1
  double vcfCap = 0.5;           // C/100
  double resonanceCentre = 0.65;   // (C + 15)/100
  double resonanceSilence = 0.8;   // (C + 30)/100
  double fiveOverN = 5;          // 5/N
  double twoHundredOverN = 200;  // 200/N
  double half = 0.5;             // M = N/2
  double cosStep = 0;            // (3.141592654/2)/N
  const ConstantTerms* constants = nullptr;
  NoiseGenerator* noise = nullptr;  // what "Noise" draws from

  RenderTerms(const SoundParameters& p, std::int32_t upperBound, NoiseGenerator* generator = nullptr) noexcept
      : params(p), n(upperBound), nDouble(upperBound), constants(&Constants()), noise(generator) {
    pitch10 = p.pitch / 10.0 + 1;
    pitch70 = p.pitch / 70.0 + 1;
    vcfCap = p.vcfLevel / 100.0;
    resonanceCentre = (p.vcfLevel + 15) / 100.0;
    resonanceSilence = (p.vcfLevel + 30) / 100.0;
    fiveOverN = 5.0 / nDouble;
    twoHundredOverN = 200.0 / nDouble;
    half = nDouble / 2;
    // The decimal constant, not the library's pi: its cosine at i = N is
    // about -2e-10, which still rounds to the silent level.
    cosStep = (3.141592654 / 2) / nDouble;
  }
};

inline double Ramp(const RenderTerms& t, std::int32_t i) noexcept { return 1 + i * t.fiveOverN; }

// The sines of i that the pitch factor and the shaping read (sin i,
// sin(i/100), sin(i/10000), and the "Cos" envelope's cosine), computed on
// the spot. The fast render reads the same values from its tables.
struct ComputedSines {
  double cosStep = 0;
  double SinI(std::int32_t i) const noexcept { return math::Sin(static_cast<double>(i)); }
  double SinIOver100(std::int32_t i) const noexcept { return math::Sin(i / 100.0); }
  double SinIOver10000(std::int32_t i) const noexcept { return math::Sin(i / 10000.0); }
  double CosEnvelope(std::int32_t i) const noexcept { return math::Cos(cosStep * i); }
};

template <class Sines>
inline double PitchFactorWith(const RenderTerms& t, std::int32_t i, const Sines& sines) noexcept {
  const SoundParameters& p = t.params;
  double f = 1;
  if (p.bigChange) {
    f = -(sines.SinIOver10000(i) + 1);
    if (p.bpo) f = (f / 10) * t.pitch10 + 50;
  } else if (PitchModeOf(p) == PitchMode::Square) {
    f = Sgn(sines.SinIOver100(i)) / 10 + 1;
  } else if (PitchModeOf(p) == PitchMode::Noise) {
    f = sines.SinI(i) / 10 + 1;
  }
  if (p.vcf && f > t.vcfCap) f = t.vcfCap;
  return f;
}

inline double PitchFactorAt(const RenderTerms& t, std::int32_t i) noexcept {
  return PitchFactorWith(t, i, ComputedSines{t.cosStep});
}

// The phases, each in its written grouping: the product i * f first, then
// the division by the constant, then the slider term.
inline double PhaseOf(const Phase& phase, const RenderTerms& t, double iF) noexcept {
  return (iF / phase.divisor) * (phase.slider == Slider::Pitch10 ? t.pitch10 : t.pitch70);
}

// The waveform stage, as its row gives it.
inline double WaveformAt(const RenderTerms& t, std::int32_t i, double r, double f) {
  const WaveformRow& row = RowOf(WaveformOf(t.params));
  double phase = PhaseOf(row.phase, t, i * f);
  if (row.UsesMod()) phase = row.modFactor * phase;
  return row.value(row, WaveSample{t, i, r, phase});
}

// The shaping for one envelope and switch pair, fixed at compile time, so
// that a loop over a block holds only the steps it needs.
template <Envelope E, bool Resonance, bool Variation, class Sines>
inline double ShapeFixed(const RenderTerms& t, double v, std::int32_t i, double f, const Sines& sines) noexcept {
  if constexpr (E == Envelope::FadeOut) {
    v = ((v - 128) / t.nDouble) * (t.n - i) + 128;
  } else if constexpr (E == Envelope::FadeIn) {
    v = ((v - 128) / t.nDouble) * i + 128;
  } else if constexpr (E == Envelope::Cos) {
    v = (v - 128) * sines.CosEnvelope(i) + 128;
  } else if constexpr (E == Envelope::FadeInOut) {
    // Both sides computed, one chosen: the same values, and a loop the
    // compiler can vectorise.
    const double m = t.half;
    const double rising = ((v - 128) / m) * i + 128;
    const double falling = ((v - 128) / m) * (m - (i - m)) + 128;
    v = i < m ? rising : falling;
  }
  if constexpr (Resonance) {
    const double scaled = (v - 128) * std::fabs(f - t.resonanceCentre) + 128;
    v = f > t.vcfCap ? scaled : v;
    v = f > t.resonanceSilence ? 128 : v;
  }
  if constexpr (Variation) v = v * sines.SinIOver100(i);
  return v;
}

// Calls fn.template operator()<Envelope, Resonance, Variation>() for the
// settings' envelope and switches.
template <class Fn>
inline decltype(auto) WithShape(const SoundParameters& p, Fn&& fn) {
  auto byVariation = [&]<Envelope E, bool R>() -> decltype(auto) {
    return p.waveVariation ? fn.template operator()<E, R, true>() : fn.template operator()<E, R, false>();
  };
  auto byResonance = [&]<Envelope E>() -> decltype(auto) {
    return p.resonance ? byVariation.template operator()<E, true>() : byVariation.template operator()<E, false>();
  };
  switch (EnvelopeOf(p)) {
    case Envelope::FadeOut:
      return byResonance.template operator()<Envelope::FadeOut>();
    case Envelope::FadeIn:
      return byResonance.template operator()<Envelope::FadeIn>();
    case Envelope::Cos:
      return byResonance.template operator()<Envelope::Cos>();
    case Envelope::FadeInOut:
      return byResonance.template operator()<Envelope::FadeInOut>();
    case Envelope::Continue:
      break;
  }
  return byResonance.template operator()<Envelope::Continue>();
}

template <class Sines>
inline double ShapeWith(const RenderTerms& t, double v, std::int32_t i, double f, const Sines& sines) noexcept {
  return WithShape(t.params, [&]<Envelope E, bool R, bool V>() { return ShapeFixed<E, R, V>(t, v, i, f, sines); });
}

inline double ShapeAt(const RenderTerms& t, double v, std::int32_t i, double f) noexcept {
  return ShapeWith(t, v, i, f, ComputedSines{t.cosStep});
}

// Throws std::invalid_argument for a field out of its range or a negative n,
// RenderError(DivisionByZero) for n == 0.
void CheckArguments(const SoundParameters& p, std::int32_t n);

}  // namespace kivora::render::detail
