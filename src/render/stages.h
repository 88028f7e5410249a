// Internal to the render: the per-sample stages as inline functions over the
// terms that do not depend on the sample, computed once per render. The
// public WaveformValue, ShapeSample and PitchFactor wrap these, so the loop
// and the single-sample entry points cannot drift apart.
#pragma once

#include <cmath>
#include <cstdint>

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

  RenderTerms(const SoundParameters& p, std::int32_t upperBound) noexcept
      : params(p), n(upperBound), nDouble(upperBound), constants(&Constants()) {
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
// sin(i/100), sin(i/10000), and the "Cos" envelope's cosine), from the C
// library. The fast render reads the same values from its tables.
struct LibrarySines {
  double cosStep = 0;
  double SinI(std::int32_t i) const noexcept { return std::sin(static_cast<double>(i)); }
  double SinIOver100(std::int32_t i) const noexcept { return std::sin(i / 100.0); }
  double SinIOver10000(std::int32_t i) const noexcept { return std::sin(i / 10000.0); }
  double CosEnvelope(std::int32_t i) const noexcept { return std::cos(cosStep * i); }
};

template <class Sines>
inline double PitchFactorWith(const RenderTerms& t, std::int32_t i, const Sines& sines) noexcept {
  const SoundParameters& p = t.params;
  double f = 1;
  if (p.bigChange) {
    f = -(sines.SinIOver10000(i) + 1);
    if (p.bpo) f = (f / 10) * t.pitch10 + 50;
  } else if (p.pitchMode == 1) {
    f = Sgn(sines.SinIOver100(i)) / 10 + 1;
  } else if (p.pitchMode == 2) {
    f = sines.SinI(i) / 10 + 1;
  }
  if (p.vcf && f > t.vcfCap) f = t.vcfCap;
  return f;
}

inline double PitchFactorAt(const RenderTerms& t, std::int32_t i) noexcept {
  return PitchFactorWith(t, i, LibrarySines{t.cosStep});
}

// The phases, each in its written grouping: the product i * f first, then
// the division by the constant, then the slider term.
inline double PhaseX(const RenderTerms& t, double iF) noexcept { return (iF / 70) * t.pitch10; }
inline double PhaseY(const RenderTerms& t, double iF) noexcept { return (iF / 70) * t.pitch70; }

inline double SinPow(double r, double exponent) noexcept { return std::sin(std::pow(r, exponent)); }
inline double SinLnGlide(double r) noexcept { return std::sin(std::pow(std::log(r + 1) + r, 2.0)); }

// The sums, added one term at a time from left to right. Each is shared by
// the per-sample path and the block path of the render, which computes the
// varying terms for a whole block first (far fewer mispredicted branches
// inside the sine than alternating between argument ranges).
inline double SquareSum(const ConstantTerms& c, double sinX) noexcept {
  return sinX + c.sin8Over3 + c.sin32Over5 + c.sin128Over7 + c.sinLn2SquaredOver2 + 1;
}
inline double SawSum(const ConstantTerms& c, double sinX, double sin2PowR, double r) noexcept {
  return sinX + sin2PowR / r + c.sin4Over2 + c.sin8Over2 + c.sin16Over4 + c.sinLn2SquaredOver2 + 1;
}
inline double Square2Sum(const ConstantTerms& c, double sinY, double sinR3) noexcept {
  return sinY + c.sin8Over3 + c.sin32Over5 + c.sin128Over7 + c.sin512Over9 + c.sin8Over3 + sinR3 / (-10) +
         c.sinLn40SquaredOver2 + 1;
}
inline double QuestionSum(const ConstantTerms& c, double sinY, double sinR7, double sinR2, double sinR3) noexcept {
  return sinY + c.sin8Over3 + c.sin32Over5 + sinR7 / 7 + sinR2 / 100 + sinR3 / 3 + c.sinLn2SquaredOver2 + 1;
}
// "チュイーン(?)" (sixthFactor 1) and "Water" (10): sin(r^3) appears twice and
// is computed once, which changes no bit.
inline double GlideSum(double sinY, double sinR3, double sinR5, double sinR7, double sinR2, double sinLn, double r,
                       double sixthFactor) noexcept {
  return sinY + sinR3 / 3 + sinR5 / 5 + sinR7 / r + sinR2 / 100 + sixthFactor * (sinR3 / r) + sinLn / 2 + 1;
}

// The same sums without their first term, the sine of the phase: what the
// fast render adds that sine to (term_tables.h). Adding in another order
// changes the last bits only, which its certification bounds.
inline double SquareRest(const ConstantTerms& c) noexcept {
  return c.sin8Over3 + c.sin32Over5 + c.sin128Over7 + c.sinLn2SquaredOver2 + 1;
}
inline double SawRest(const ConstantTerms& c, double sin2PowR, double r) noexcept {
  return sin2PowR / r + c.sin4Over2 + c.sin8Over2 + c.sin16Over4 + c.sinLn2SquaredOver2 + 1;
}
inline double Square2Rest(const ConstantTerms& c, double sinR3) noexcept {
  return c.sin8Over3 + c.sin32Over5 + c.sin128Over7 + c.sin512Over9 + c.sin8Over3 + sinR3 / (-10) +
         c.sinLn40SquaredOver2 + 1;
}
inline double QuestionRest(const ConstantTerms& c, double sinR7, double sinR2, double sinR3) noexcept {
  return c.sin8Over3 + c.sin32Over5 + sinR7 / 7 + sinR2 / 100 + sinR3 / 3 + c.sinLn2SquaredOver2 + 1;
}
inline double GlideRest(double sinR3, double sinR5, double sinR7, double sinR2, double sinLn, double r,
                        double sixthFactor) noexcept {
  return sinR3 / 3 + sinR5 / 5 + sinR7 / r + sinR2 / 100 + sixthFactor * (sinR3 / r) + sinLn / 2 + 1;
}

inline double WaveformAt(const RenderTerms& t, std::int32_t i, double r, double f) {
  const ConstantTerms& c = *t.constants;
  const double iF = i * f;
  switch (t.params.waveform) {
    case 0:
      return 127 * DecimalRoundTrip(SquareSum(c, std::sin(PhaseX(t, iF))));
    case 1:
      return 127 * DecimalRoundTrip(SawSum(c, std::sin(PhaseX(t, iF)), std::sin(std::pow(2.0, r)), r));
    case 2:
      return 100 * std::sin(PhaseX(t, iF));
    case 3:
      return std::fabs(200 * std::sin((iF / 20) * t.pitch10));
    case 4: {
      const float u = ProcessNoise().Next();
      const float v = 255.0f * u;  // rounded to single precision
      return v;
    }
    case 5:
      return (Sgn(std::sin((iF / 10) * t.pitch10)) + 1) * 127;
    case 6:
      return Mod(20 * PhaseX(t, iF), 255);
    case 7: {
      std::int32_t w = Mod(16 * PhaseX(t, iF), 200);
      if (w > 100) w = 100 - (w - 100);
      return (w / 100.0) * 255;
    }
    case 8:
      return Mod(16 * PhaseX(t, iF), 200) > 180 ? 255 : 0;
    case 9:
      return Mod(16 * PhaseX(t, iF), 200) > t.twoHundredOverN * i ? 255 : 0;
    case 10:
      return 127 * DecimalRoundTrip(Square2Sum(c, std::sin(PhaseY(t, iF)), SinPow(r, 3.0)));
    case 11:
      return 127 * DecimalRoundTrip(
                       QuestionSum(c, std::sin(PhaseY(t, iF)), SinPow(r, 7.0), SinPow(r, 2.0), SinPow(r, 3.0)));
    default: {  // 12 and 13
      const double sixthFactor = t.params.waveform == 13 ? 10 : 1;
      return 127 * DecimalRoundTrip(GlideSum(std::sin(PhaseY(t, iF)), SinPow(r, 3.0), SinPow(r, 5.0),
                                             SinPow(r, 7.0), SinPow(r, 2.0), SinLnGlide(r), r, sixthFactor));
    }
  }
}

// The shaping for one envelope and switch pair, fixed at compile time, so
// that a loop over a block holds only the steps it needs.
template <int Envelope, bool Resonance, bool Variation, class Sines>
inline double ShapeFixed(const RenderTerms& t, double v, std::int32_t i, double f, const Sines& sines) noexcept {
  if constexpr (Envelope == 1) {
    v = ((v - 128) / t.nDouble) * (t.n - i) + 128;
  } else if constexpr (Envelope == 2) {
    v = ((v - 128) / t.nDouble) * i + 128;
  } else if constexpr (Envelope == 3) {
    v = (v - 128) * sines.CosEnvelope(i) + 128;
  } else if constexpr (Envelope == 4) {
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
  auto byVariation = [&]<int E, bool R>() -> decltype(auto) {
    return p.waveVariation ? fn.template operator()<E, R, true>() : fn.template operator()<E, R, false>();
  };
  auto byResonance = [&]<int E>() -> decltype(auto) {
    return p.resonance ? byVariation.template operator()<E, true>() : byVariation.template operator()<E, false>();
  };
  switch (p.envelope) {
    case 1:
      return byResonance.template operator()<1>();
    case 2:
      return byResonance.template operator()<2>();
    case 3:
      return byResonance.template operator()<3>();
    case 4:
      return byResonance.template operator()<4>();
    default:
      return byResonance.template operator()<0>();
  }
}

template <class Sines>
inline double ShapeWith(const RenderTerms& t, double v, std::int32_t i, double f, const Sines& sines) noexcept {
  return WithShape(t.params, [&]<int E, bool R, bool V>() { return ShapeFixed<E, R, V>(t, v, i, f, sines); });
}

inline double ShapeAt(const RenderTerms& t, double v, std::int32_t i, double f) noexcept {
  return ShapeWith(t, v, i, f, LibrarySines{t.cosStep});
}

}  // namespace kivora::render::detail
