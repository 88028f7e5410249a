// The fast render. It gives the bytes of the single-sample stages (stages.h)
// by three means, none of which changes a bit:
//  - Terms that depend on i and N alone come from exact tables (term_tables.h),
//    built with the stages' own expressions.
//  - The sine of the phase, which depends on the controls, comes from a
//    vectorised kernel within kSineBound of std::sin (fast_sine.h). Where
//    that difference could move a byte, the sample is recomputed by the
//    stages themselves: see Certified below.
//  - Mod by the constants 255 and 200 and the final rounding to a byte use
//    shift and double arithmetic with exactly the library's results.
#include "render/render.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "render/fast_render.h"
#include "render/fast_sine.h"
#include "render/noise.h"
#include "render/reference.h"
#include "render/stages.h"
#include "render/term_tables.h"

namespace kivora::render {

namespace {

void CheckRange(const char* field, int value, int low, int high) {
  if (value < low || value > high) {
    throw std::invalid_argument(std::string("SoundParameters.") + field + " = " + std::to_string(value) +
                                " is outside " + std::to_string(low) + ".." + std::to_string(high));
  }
}

void CheckArguments(const SoundParameters& p, std::int32_t n) {
  CheckRange("waveform", p.waveform, 0, kWaveformCount - 1);
  CheckRange("envelope", p.envelope, 0, kEnvelopeCount - 1);
  CheckRange("pitchMode", p.pitchMode, 0, kPitchModeCount - 1);
  CheckRange("pitch", p.pitch, kMinPitch, kMaxPitch);
  CheckRange("vcfLevel", p.vcfLevel, kMinVcfLevel, kMaxVcfLevel);
  if (n < 0) throw std::invalid_argument("RenderSamples: N = " + std::to_string(n) + " is negative");
  if (n == 0) {
    throw RenderError(RenderError::Kind::DivisionByZero,
                      "division by zero: a sound of one sample (N = 0) has no ramp 5/N");
  }
}

using detail::NotPositive;
using detail::Term;

constexpr int kBlockSize = 256;
constexpr double kShift52 = 0x1p52;
constexpr double kShift52Signed = 0x1.8p52;

// nearbyint(v) for 0 <= v <= 255, as ToByte gives it: adding 2^52 leaves no
// fraction bits, so the addition itself rounds, halves to even.
inline std::uint8_t ByteOf(double v) noexcept {
  return static_cast<std::uint8_t>(static_cast<int>((v + kShift52) - kShift52));
}

// Below this magnitude a Mod operand is rounded and reduced in doubles.
constexpr double kModFastLimit = 0x1p30;

// Mod(x, divisor) for |x| < kModFastLimit and a positive integer divisor, in
// doubles so that a block's loop vectorises: the signed shift rounds x half
// to even like Mod's conversion (exact below 2^51); the quotient of that
// integer a by the divisor is never within 2^-29 of the next integer unless
// it is one, so truncating it gives the truncating division's quotient,
// and a - divisor * q is the remainder with the sign of a, exactly.
inline double ModInDoubles(double x, double divisor) noexcept {
  const double a = (x + kShift52Signed) - kShift52Signed;
  const double q = static_cast<double>(static_cast<std::int32_t>(a / divisor));
  return a - divisor * q;
}

// True when every |x[j]| is below kModFastLimit; the rare block that is not
// takes Mod itself.
inline bool AllModFast(const double* x, int count) noexcept {
  std::uint64_t slow = 0;
  for (int j = 0; j < count; ++j) slow |= NotPositive(kModFastLimit - std::fabs(x[j]));
  return slow == 0;
}

std::uint32_t Bit(Term term) { return 1u << static_cast<int>(term); }

// The terms a render reads, by its settings.
std::uint32_t NeededTerms(const SoundParameters& p) {
  std::uint32_t needed = 0;
  if (p.bigChange) {
    needed |= Bit(Term::SinIOver10000);
  } else if (p.pitchMode == 1) {
    needed |= Bit(Term::SinIOver100);
  } else if (p.pitchMode == 2) {
    needed |= Bit(Term::SinI);
  }
  if (p.waveVariation) needed |= Bit(Term::SinIOver100);
  if (p.envelope == 3) needed |= Bit(Term::CosEnvelope);
  switch (p.waveform) {
    case 1:
      needed |= Bit(Term::SawRest);
      break;
    case 10:
      needed |= Bit(Term::Square2Rest);
      break;
    case 11:
      needed |= Bit(Term::QuestionRest);
      break;
    case 12:
      needed |= Bit(Term::ChuinRest);
      break;
    case 13:
      needed |= Bit(Term::WaterRest);
      break;
    default:
      break;
  }
  return needed;
}

// A block's terms: pointers into the tables, or, for an N too long to
// table, values filled for this block alone.
class BlockTerms {
 public:
  BlockTerms(std::int32_t n, std::uint32_t needed) : n_(n), needed_(needed) {
    if (needed_ != 0 && n <= detail::kMaxTabledN) tables_ = detail::TablesFor(n);
    if (tables_) {
      for (int k = 0; k < detail::kTermCount; ++k) {
        if (needed_ & (1u << k)) base_[k] = tables_->Get(static_cast<Term>(k));
      }
    } else if (needed_ != 0) {
      scratch_ = std::make_unique<Scratch>();
    }
  }

  void Load(std::int32_t start, int count) {
    start_ = start;
    for (int k = 0; k < detail::kTermCount; ++k) {
      if (!(needed_ & (1u << k))) continue;
      if (tables_) {
        at_[k] = base_[k] + start;
      } else {
        detail::FillTerm(static_cast<Term>(k), n_, start, count, (*scratch_)[k].data());
        at_[k] = (*scratch_)[k].data();
      }
    }
  }

  // Value of a term at sample i of the loaded block.
  double operator()(Term term, std::int32_t i) const noexcept { return at_[static_cast<int>(term)][i - start_]; }

  // The stages' sines of i, read from this block.
  struct Sines {
    const BlockTerms* terms;
    double SinI(std::int32_t i) const noexcept { return (*terms)(Term::SinI, i); }
    double SinIOver100(std::int32_t i) const noexcept { return (*terms)(Term::SinIOver100, i); }
    double SinIOver10000(std::int32_t i) const noexcept { return (*terms)(Term::SinIOver10000, i); }
    double CosEnvelope(std::int32_t i) const noexcept { return (*terms)(Term::CosEnvelope, i); }
  };
  Sines sines() const noexcept { return Sines{this}; }

 private:
  using Scratch = std::array<std::array<double, kBlockSize>, detail::kTermCount>;
  std::int32_t n_;
  std::uint32_t needed_;
  std::shared_ptr<detail::TermTables> tables_;
  std::unique_ptr<Scratch> scratch_;
  std::array<const double*, detail::kTermCount> base_{};
  std::array<const double*, detail::kTermCount> at_{};
  std::int32_t start_ = 0;
};

// How each waveform is computed: exactly (no sine of the phase, or only its
// sign) or within a bound that Certified checks.
enum class Kind { Exact, Sign, Bounded };

Kind KindOf(int waveform) {
  switch (waveform) {
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
      return Kind::Exact;
    case 5:
      return Kind::Sign;
    default:
      return Kind::Bounded;
  }
}

// Certified: the byte of a bounded sample is the exact one when its clamped
// value c lies farther than kCertifyMargin from every half-integer, the only
// points where the byte changes (the clamp is continuous; the resonance's
// and the pitch mode's tests read f, which is exact). The distance from c
// to the exact path's value, for |a| the phase sine's error (kSineBound):
//  - the sum: the fast path adds the sine to its other terms summed in
//    another order; both sums, of at most 9 terms below 15 in magnitude,
//    are within 17 roundings, 17 * 2^-53 * 15 < 2.9e-14, of each other
//    beyond the sine's own |a|;
//  - T, which the fast path leaves out, moves a sum by at most half a unit
//    of its 15th digit: 5e-15 * 15 = 7.5e-14;
//  - times 127 (100 or 200 for "Sine" and "Inv Sine"): below 2.9e-11;
//  - the shaping multiplies the difference by factors of at most 1 (the
//    envelope's time term, |f - (C + 15)/100| <= 0.15 where the resonance
//    keeps the sample, |sin(i/100)|) and adds at most 12 roundings of values
//    below 2048 on each path: 24 * 2^-42 < 5.5e-12.
// So the two values are within 3.5e-11, and 2^-30 is 9.3e-10,
// over twenty times that: kCertifyMargin (fast_render.h) is 2^-30.

}  // namespace

namespace detail {

SampleBuffer RenderFast(const SoundParameters& params, std::int32_t n, const FastRenderOptions& options) {
  CheckArguments(params, n);
  const RenderTerms t(params, n);
  const ConstantTerms& c = *t.constants;
  const int waveform = params.waveform;
  const Kind kind = KindOf(waveform);
  BlockTerms terms(n, NeededTerms(params));
  const BlockTerms::Sines sines = terms.sines();
  const double squareRest = SquareRest(c);
  Term rest = Term::SawRest;
  if (waveform == 10) rest = Term::Square2Rest;
  if (waveform == 11) rest = Term::QuestionRest;
  if (waveform == 12) rest = Term::ChuinRest;
  if (waveform == 13) rest = Term::WaterRest;

  // Pitch mode 0 without "大変化": one f for every sample.
  const bool constantPitch = !params.bigChange && params.pitchMode == 0;
  const double f0 = PitchFactorWith(t, 0, LibrarySines{t.cosStep});

  SampleBuffer samples(static_cast<std::size_t>(n) + 1);
  std::array<double, kBlockSize> f{}, phase{}, sine{}, remainder{}, v{}, value{};
  if (constantPitch) f.fill(f0);
  std::int64_t fallbacks = 0;
  // Each stage is its own loop over the block with its switch outside, so
  // that the loops stay free of calls and of stores the compiler must
  // assume alias the render's terms (bytes alias everything).
  for (std::int64_t start64 = 0; start64 <= n; start64 += kBlockSize) {
    const auto start = static_cast<std::int32_t>(start64);
    const int count = static_cast<int>(std::min<std::int64_t>(kBlockSize, n + 1 - start64));
    terms.Load(start, count);
    if (!constantPitch) {
      for (int j = 0; j < count; ++j) f[j] = PitchFactorWith(t, start + j, sines);
    }

    switch (waveform) {
      case 0:
      case 1:
      case 2:
        PhaseSineBlock(start, f.data(), 70, t.pitch10, phase.data(), sine.data(), count);  // x
        break;
      case 3:
        PhaseSineBlock(start, f.data(), 20, t.pitch10, phase.data(), sine.data(), count);  // x20
        break;
      case 5:
        PhaseSignBlock(start, f.data(), 10, t.pitch10, phase.data(), sine.data(), count);  // x10
        break;
      case 6:
        for (int j = 0; j < count; ++j) phase[j] = 20 * PhaseX(t, (start + j) * f[j]);
        break;
      case 7:
      case 8:
      case 9:
        for (int j = 0; j < count; ++j) phase[j] = 16 * PhaseX(t, (start + j) * f[j]);
        break;
      case 4:
        break;
      default:
        PhaseSineBlock(start, f.data(), 70, t.pitch70, phase.data(), sine.data(), count);  // y
        break;
    }
    // The Mod waveforms' operands (20x, 16x) are in phase; beyond the fast
    // range Mod itself rounds, reduces or raises its overflow.
    const bool modFast = waveform < 6 || waveform > 9 || AllModFast(phase.data(), count);

    switch (waveform) {
      case 0:
        for (int j = 0; j < count; ++j) v[j] = 127 * (sine[j] + squareRest);
        break;
      case 1:
      case 10:
      case 11:
      case 12:
      case 13:
        for (int j = 0; j < count; ++j) v[j] = 127 * (sine[j] + terms(rest, start + j));
        break;
      case 2:
        for (int j = 0; j < count; ++j) v[j] = 100 * sine[j];
        break;
      case 3:
        for (int j = 0; j < count; ++j) v[j] = std::fabs(200 * sine[j]);
        break;
      case 4: {
        // One draw per sample, in sample order, as WaveformValue draws.
        NoiseGenerator& noise = ProcessNoise();
        for (int j = 0; j < count; ++j) {
          const float draw = 255.0f * noise.Next();
          v[j] = draw;
        }
        break;
      }
      case 5: {
        // Only the sign counts; where the kernel cannot tell, the library.
        std::uint64_t unsure = 0;
        for (int j = 0; j < count; ++j) unsure |= NotPositive(std::fabs(sine[j]));
        for (int j = 0; unsure && j < count; ++j) {
          if (sine[j] == 0) sine[j] = Sgn(std::sin(phase[j]));
        }
        for (int j = 0; j < count; ++j) v[j] = (sine[j] + 1) * 127;
        break;
      }
      case 6:
        if (modFast) {
          for (int j = 0; j < count; ++j) v[j] = ModInDoubles(phase[j], 255);
        } else {
          for (int j = 0; j < count; ++j) v[j] = Mod(phase[j], 255);
        }
        break;
      case 7:
      case 8:
      default: {  // 9
        // w = (16 x) Mod 200, in doubles when the whole block allows it.
        if (modFast) {
          for (int j = 0; j < count; ++j) remainder[j] = ModInDoubles(phase[j], 200);
        } else {
          for (int j = 0; j < count; ++j) remainder[j] = Mod(phase[j], 200);
        }
        const double* w = remainder.data();
        if (waveform == 7) {
          // The fold "if w > 100 then w = 100 - (w - 100)" without a branch:
          // for the whole numbers w <= 199 it is 100 - |w - 100|, exactly.
          for (int j = 0; j < count; ++j) v[j] = ((100 - std::fabs(w[j] - 100)) / 100) * 255;
        } else if (waveform == 8) {
          for (int j = 0; j < count; ++j) v[j] = w[j] > 180 ? 255 : 0;
        } else {
          for (int j = 0; j < count; ++j) v[j] = w[j] > t.twoHundredOverN * (start + j) ? 255 : 0;
        }
        break;
      }
    }

    WithShape(params, [&]<int E, bool R, bool V>() {
      for (int j = 0; j < count; ++j) {
        double shaped = ShapeFixed<E, R, V>(t, v[j], start + j, f[j], sines);
        if (shaped < 0) shaped = 0;
        if (shaped > 255) shaped = 255;
        value[j] = shaped;
      }
    });

    // The bytes, and whether a bounded sample lies near a byte's half-way
    // point: within the margin of 1/2 from its nearest integer.
    std::uint8_t* out = samples.data() + start;
    const double farFromAHalf = 0.5 - options.certifyMargin;
    std::uint64_t near = 0;
    for (int j = 0; j < count; ++j) {
      const double nearest = (value[j] + kShift52) - kShift52;
      near |= NotPositive(farFromAHalf - std::fabs(value[j] - nearest));
      out[j] = static_cast<std::uint8_t>(static_cast<int>(nearest));
    }
    for (int j = 0; kind == Kind::Bounded && near && j < count; ++j) {
      const double nearest = (value[j] + kShift52) - kShift52;
      if (!NotPositive(farFromAHalf - std::fabs(value[j] - nearest))) continue;
      const std::int32_t i = start + j;
      ++fallbacks;
      double shaped = ShapeWith(t, WaveformAt(t, i, Ramp(t, i), f[j]), i, f[j], sines);
      if (shaped < 0) shaped = 0;
      if (shaped > 255) shaped = 255;
      out[j] = ByteOf(shaped);
    }
  }
  if (options.fallbacks) *options.fallbacks = fallbacks;
  return samples;
}

}  // namespace detail

SampleBuffer RenderSamples(const SoundParameters& params, std::int32_t n) {
  return detail::RenderFast(params, n, detail::FastRenderOptions{});
}

SampleBuffer RenderReference(const SoundParameters& params, std::int32_t n) {
  CheckArguments(params, n);
  const detail::RenderTerms t(params, n);
  SampleBuffer samples(static_cast<std::size_t>(n) + 1);
  for (std::int32_t i = 0;; ++i) {
    const double r = detail::Ramp(t, i);
    const double f = detail::PitchFactorAt(t, i);
    double v = detail::ShapeAt(t, detail::WaveformAt(t, i, r, f), i, f);
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    samples[static_cast<std::size_t>(i)] = ToByte(v);
    if (i == n) break;
  }
  return samples;
}

void PrepareTables(std::int32_t n) {
  if (n < 1 || n > detail::kMaxTabledN) return;
  const auto tables = detail::TablesFor(n);
  for (int k = 0; k < detail::kTermCount; ++k) tables->Get(static_cast<detail::Term>(k));
}

double PitchFactor(const SoundParameters& params, std::int32_t i) {
  return detail::PitchFactorAt(detail::RenderTerms(params, 1), i);
}

}  // namespace kivora::render
