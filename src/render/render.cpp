// The fast render. It gives the bytes of the single-sample stages
// (detail/stages.h) by three means, none of which changes a bit:
//  - Terms that depend on i and N alone come from tables
//    (detail/term_tables.h): the sines of i and the envelope's cosine with
//    the stages' own expressions, a sum's rest from fast glides within
//    kRestError of its exact value (detail/fast_glides.h).
//  - The sine of the phase, which depends on the controls, comes from a
//    vectorised kernel within kSineBound of the render's own Sin
//    (detail/fast_sine.h, render/math).
//    Where either difference could move a byte, the sample is recomputed by
//    the stages themselves: see Certified below.
//  - Mod by the constants 255 and 200 and the final rounding to a byte use
//    shift and double arithmetic with exactly Mod's and ToByte's results.
// A render goes block by block through named stages: the block's terms and
// pitch factors, its phases, the waveform's values (its row's block
// formula), the shaping, the bytes with their certification, and the exact
// fallback for the few bytes not certified.
#include "render/render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "render/detail/descriptors.h"
#include "render/detail/fast_render.h"
#include "render/detail/fast_sine.h"
#include "render/detail/stages.h"
#include "render/detail/term_tables.h"
#include "render/math/math.h"
#include "render/math/variant.h"

namespace kivora::render {

namespace detail {

namespace {

constexpr double kShift52 = 0x1p52;

// nearbyint(v) for 0 <= v <= 255, as ToByte gives it: adding 2^52 leaves no
// fraction bits, so the addition itself rounds, halves to even.
inline std::uint8_t ByteOf(double v) noexcept {
  return static_cast<std::uint8_t>(static_cast<int>((v + kShift52) - kShift52));
}

// Below this magnitude a Mod dividend is rounded and reduced in doubles
// (ModInDoubles, waveforms.cpp).
constexpr double kModFastLimit = 0x1p30;

// True when every |x[j]| is below kModFastLimit; the rare block that is not
// takes Mod itself.
[[gnu::always_inline]] inline bool AllModFast(const double* x, int count) noexcept {
  std::uint64_t slow = 0;
  for (int j = 0; j < count; ++j) slow |= NotPositive(kModFastLimit - std::fabs(x[j]));
  return slow == 0;
}

std::uint32_t Bit(Term term) { return 1u << static_cast<int>(term); }

// The terms a render reads, by its settings' rows.
std::uint32_t NeededTerms(const SoundParameters& p, const WaveformRow& waveform) {
  std::uint32_t needed = 0;
  if (p.bigChange) {
    needed |= Bit(Term::SinIOver10000);
  } else if (const auto term = RowOf(PitchModeOf(p)).term) {
    needed |= Bit(*term);
  }
  if (p.waveVariation) needed |= Bit(Term::SinIOver100);
  if (const auto term = RowOf(EnvelopeOf(p)).term) needed |= Bit(*term);
  if (waveform.rest) needed |= Bit(*waveform.rest);
  return needed;
}

// Of those, the terms read only before the resonance: a sample it silences
// is 128 whatever they hold, so a block it silences whole needs none of them.
std::uint32_t SilenceableTerms(const SoundParameters& p, const WaveformRow& waveform) {
  if (!p.resonance) return 0;
  std::uint32_t terms = 0;
  if (const auto term = RowOf(EnvelopeOf(p)).term) terms |= Bit(*term);
  if (waveform.rest) terms |= Bit(*waveform.rest);
  return terms;
}

// True when the resonance sets every sample of the block to 128.
[[gnu::always_inline]] inline bool Silenced(const RenderTerms& t, const double* f, int count) noexcept {
  if (!t.params.resonance) return false;
  std::uint64_t heard = 0;
  for (int j = 0; j < count; ++j) heard |= NotPositive(f[j] - t.resonanceSilence);
  return heard == 0;
}

// A block's terms: pointers into the tables, or, for an N too long to
// table, values filled for this block alone.
class BlockTerms {
 public:
  // A silenceable term's table is built on the first block that reads it.
  BlockTerms(std::int32_t n, std::uint32_t needed, std::uint32_t silenceable)
      : n_(n), needed_(needed), silenceable_(silenceable & needed) {
    if (needed_ != 0 && n <= kMaxTabledN) tables_ = TablesFor(n);
    if (tables_) {
      for (int k = 0; k < kTermCount; ++k) {
        if ((needed_ & ~silenceable_) & (1u << k)) base_[k] = tables_->Get(static_cast<Term>(k));
      }
    } else if (needed_ != 0) {
      scratch_ = std::make_unique<Scratch>();
    }
  }

  // The block's terms but the silenceable ones.
  void Load(std::int32_t start, int count) {
    start_ = start;
    LoadTerms(needed_ & ~silenceable_, start, count);
  }

  // The silenceable terms, or zeros where the block is silenced.
  void LoadSilenceable(int count, bool silenced) {
    if (silenceable_ == 0) return;
    if (!silenced) {
      LoadTerms(silenceable_, start_, count);
      return;
    }
    for (int k = 0; k < kTermCount; ++k) {
      if (silenceable_ & (1u << k)) at_[k] = kZeros.data();
    }
  }

  // Value of a term at sample i of the loaded block.
  double operator()(Term term, std::int32_t i) const noexcept { return at_[static_cast<int>(term)][i - start_]; }
  // The loaded block's values of a term.
  const double* At(Term term) const noexcept { return at_[static_cast<int>(term)]; }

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
  void LoadTerms(std::uint32_t terms, std::int32_t start, int count) {
    for (int k = 0; k < kTermCount; ++k) {
      if (!(terms & (1u << k))) continue;
      if (tables_) {
        if (base_[k] == nullptr) base_[k] = tables_->Get(static_cast<Term>(k));
        at_[k] = base_[k] + start;
      } else {
        FillTerm(static_cast<Term>(k), n_, start, count, (*scratch_)[k].data());
        at_[k] = (*scratch_)[k].data();
      }
    }
  }

  static constexpr std::array<double, kBlockSize> kZeros{};
  using Scratch = std::array<std::array<double, kBlockSize>, kTermCount>;
  std::int32_t n_;
  std::uint32_t needed_;
  std::uint32_t silenceable_;
  std::shared_ptr<TermTables> tables_;
  std::unique_ptr<Scratch> scratch_;
  std::array<const double*, kTermCount> base_{};
  std::array<const double*, kTermCount> at_{};
  std::int32_t start_ = 0;
};

// What every block of one render reads.
struct Render {
  const RenderTerms& t;
  const WaveformRow& row;
  const BlockTerms& terms;
};

// The pitch factor of each sample of the block.
[[gnu::always_inline]] inline void PitchFactors(const Render& r, std::int32_t start, int count, double* __restrict f) {
  const BlockTerms::Sines sines = r.terms.sines();
  for (int j = 0; j < count; ++j) f[j] = PitchFactorWith(r.t, start + j, sines);
}

// The phases as the waveform uses them, and their sines or signs.
// Returns whether every Mod dividend of the block is in the fast range.
[[gnu::always_inline]] inline bool Phases(const Render& r, std::int32_t start, int count, const double* f, double* phase, double* sine) {
  const Phase& p = r.row.phase;
  const double slider = p.slider == Slider::Pitch10 ? r.t.pitch10 : r.t.pitch70;
  switch (r.row.use) {
    case PhaseUse::Sine:
      PhaseSineBlock(start, f, p.divisor, slider, phase, sine, count);
      return true;
    case PhaseUse::SineSign: {
      PhaseSignBlock(start, f, p.divisor, slider, phase, sine, count);
      // Where the kernel cannot tell the sign, Sin itself.
      std::uint64_t unsure = 0;
      for (int j = 0; j < count; ++j) unsure |= NotPositive(std::fabs(sine[j]));
      for (int j = 0; unsure && j < count; ++j) {
        if (sine[j] == 0) sine[j] = Sgn(math::Sin(phase[j]));
      }
      return true;
    }
    case PhaseUse::Mod: {
      const double factor = r.row.modFactor;
      const double divisor = p.divisor;
      for (int j = 0; j < count; ++j) phase[j] = factor * ((((start + j) * f[j]) / divisor) * slider);
      return AllModFast(phase, count);
    }
    case PhaseUse::None:
      break;
  }
  return true;
}

// The shaping: envelope, resonance and variation, then the clamp to 0..255.
[[gnu::always_inline]] inline void Shape(const Render& r, std::int32_t start, int count, const double* __restrict f, const double* __restrict v,
           double* __restrict value) {
  const BlockTerms::Sines sines = r.terms.sines();
  WithShape(r.t.params, [&]<Envelope E, bool R, bool V>() {
    for (int j = 0; j < count; ++j) {
      double shaped = ShapeFixed<E, R, V>(r.t, v[j], start + j, f[j], sines);
      if (shaped < 0) shaped = 0;
      if (shaped > 255) shaped = 255;
      value[j] = shaped;
    }
  });
}

// The bytes. Returns nonzero when some value lies within `margin`
// of a byte's half-way point, where its byte is not certified.
[[gnu::always_inline]] inline std::uint64_t StoreBytes(const double* __restrict value, int count, double margin, std::uint8_t* __restrict out) {
  const double farFromAHalf = 0.5 - margin;
  std::uint64_t near = 0;
  for (int j = 0; j < count; ++j) {
    const double nearest = (value[j] + kShift52) - kShift52;
    near |= NotPositive(farFromAHalf - std::fabs(value[j] - nearest));
    out[j] = static_cast<std::uint8_t>(static_cast<int>(nearest));
  }
  return near;
}

// Certified: the byte of a bounded sample is the exact one when its clamped
// value c lies farther than kCertifyMargin from every half-integer, the only
// points where the byte changes (the clamp is continuous; the resonance's
// and the pitch mode's tests read f, which is exact). The distance from c
// to the exact path's value, for |a| the phase sine's error (kSineBound):
//  - the sum: the fast path adds the sine to its other terms summed in
//    another order, its glides from the fast kernels; both sums, of at most
//    9 terms below 15 in magnitude, are within 17 roundings,
//    17 * 2^-53 * 15 < 2.9e-14, of each other beyond the sine's own |a| and
//    the rest's kRestError (2^-31, detail/descriptors.h);
//  - T, which the fast path leaves out, moves a sum by at most half a unit
//    of its 15th digit: 5e-15 * 15 = 7.5e-14;
//  - times 127 (100 or 200 for "Sine" and "Inv Sine"): below 2.9e-11, and
//    the rest's 127 * 2^-31 < 5.92e-8 more;
//  - the shaping multiplies the difference by factors of at most 1 (the
//    envelope's time term, |f - (C + 15)/100| <= 0.15 where the resonance
//    keeps the sample, |sin(i/100)|) and adds at most 12 roundings of values
//    below 2048 on each path: 24 * 2^-42 < 5.5e-12.
// So the two values are within 5.93e-8, and 2^-21 is 4.77e-7, eight times
// that: kCertifyMargin (detail/fast_render.h) is 2^-21. A sample lies that
// near a half-integer about once in a million.
static_assert(127 * kRestError + 3.5e-11 < kCertifyMargin / 8);


// The exact fallback: each sample of the block that StoreBytes
// could not certify, recomputed by the single-sample stages. Returns how
// many were.
int Recompute(const Render& r, std::int32_t start, int count, const double* f, const double* value, double margin,
              std::uint8_t* out) {
  const BlockTerms::Sines sines = r.terms.sines();
  const double farFromAHalf = 0.5 - margin;
  int recomputed = 0;
  for (int j = 0; j < count; ++j) {
    const double nearest = (value[j] + kShift52) - kShift52;
    if (!NotPositive(farFromAHalf - std::fabs(value[j] - nearest))) continue;
    const std::int32_t i = start + j;
    ++recomputed;
    double shaped = ShapeWith(r.t, WaveformAt(r.t, i, Ramp(r.t, i), f[j]), i, f[j], sines);
    if (shaped < 0) shaped = 0;
    if (shaped > 255) shaped = 255;
    out[j] = ByteOf(shaped);
  }
  return recomputed;
}

// A sum without glides adds the same terms to every sample's sine: its
// rest, filled once into a block. Null for a waveform that is no sum.
const double* ConstantRest(const WaveformRow& row, const RenderTerms& t, std::array<double, kBlockSize>& rest) {
  if (row.sum == nullptr || row.glideCount != 0) return nullptr;
  rest.fill(row.sum(0, *t.constants, nullptr, 1));
  return rest.data();
}

// The blocks of one render, written once and compiled for the baseline and
// for AVX-512 (the fast sine's variant, fast_sine.h): the stages above are
// inlined into each, so each copy does the same operations per lane.
struct Blocks {
  const Render& render;
  BlockTerms& terms;
  std::int32_t n;
  const double* constantRest;
  // Pitch mode "周波数固定" without "大変化": one f for every sample.
  bool constantPitch;
  double constantF;
  double margin;
  std::uint8_t* samples;
};

// Each stage is its own loop over the block with its switch outside, so
// that the loops stay free of calls and of stores the compiler must assume
// alias the render's terms (bytes alias everything). Returns how many
// samples took the exact fallback.
[[gnu::always_inline]] inline std::int64_t RenderBlocks(const Blocks& b) {
  const Render& render = b.render;
  const RenderTerms& t = render.t;
  const WaveformRow& row = render.row;
  std::array<double, kBlockSize> f{}, phase{}, sine{}, v{}, value{};
  const double* rest = b.constantRest;
  if (b.constantPitch) f.fill(b.constantF);
  std::int64_t fallbacks = 0;
  for (std::int64_t start64 = 0; start64 <= b.n; start64 += kBlockSize) {
    const auto start = static_cast<std::int32_t>(start64);
    const int count = static_cast<int>(std::min<std::int64_t>(kBlockSize, b.n + 1 - start64));
    b.terms.Load(start, count);
    if (!b.constantPitch) PitchFactors(render, start, count, f.data());
    b.terms.LoadSilenceable(count, Silenced(t, f.data(), count));
    const bool modFast = Phases(render, start, count, f.data(), phase.data(), sine.data());
    if (row.rest) rest = b.terms.At(*row.rest);
    row.block(WaveBlock{t, start, count, phase.data(), sine.data(), rest, modFast, v.data()});
    Shape(render, start, count, f.data(), v.data(), value.data());
    std::uint8_t* out = b.samples + start;
    if (StoreBytes(value.data(), count, b.margin, out) != 0 && row.Bounded()) {
      fallbacks += Recompute(render, start, count, f.data(), value.data(), b.margin, out);
    }
  }
  return fallbacks;
}

// No AVX2 copy: on a batch of random sounds it measured a tenth slower than
// the baseline's (AMD EPYC), the kernels it calls having their own. The
// shaping's per-setting loops (WithShape's lambdas) stay shared baseline
// code in both copies: inlining them cost the baseline 2 % warm.
std::int64_t BaselineBlocks(const Blocks& b) { return RenderBlocks(b); }
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KIVORA_HAVE_BLOCK_VARIANTS 1
__attribute__((target(KIVORA_AVX512_TARGET))) std::int64_t Avx512Blocks(const Blocks& b) { return RenderBlocks(b); }
#endif

std::int64_t AllBlocks(const Blocks& b) {
#ifdef KIVORA_HAVE_BLOCK_VARIANTS
  if (ActiveSineVariant() == SineVariant::Avx512) return Avx512Blocks(b);
#endif
  return BaselineBlocks(b);
}

}  // namespace

void RenderFastInto(const SoundParameters& params, std::int32_t n, NoiseGenerator& noise,
                    const FastRenderOptions& options, SampleBuffer& samples) {
  CheckArguments(params, n);
  const RenderTerms t(params, n, &noise);
  const WaveformRow& row = RowOf(WaveformOf(params));
  BlockTerms terms(n, NeededTerms(params, row), SilenceableTerms(params, row));
  const Render render{t, row, terms};

  samples.resize(static_cast<std::size_t>(n) + 1);
  std::array<double, kBlockSize> constantRest{};
  const bool constantPitch = !params.bigChange && PitchModeOf(params) == PitchMode::Fixed;
  const std::int64_t fallbacks = AllBlocks(Blocks{
      render, terms, n, ConstantRest(row, t, constantRest), constantPitch,
      constantPitch ? PitchFactorWith(t, 0, ComputedSines{t.cosStep}) : 0.0, options.certifyMargin, samples.data()});
  if (options.fallbacks) *options.fallbacks = fallbacks;
}

SampleBuffer RenderFast(const SoundParameters& params, std::int32_t n, NoiseGenerator& noise,
                        const FastRenderOptions& options) {
  SampleBuffer samples;
  RenderFastInto(params, n, noise, options, samples);
  return samples;
}

}  // namespace detail

SampleBuffer RenderSamples(const SoundParameters& params, std::int32_t n, NoiseGenerator& noise) {
  return detail::RenderFast(params, n, noise, detail::FastRenderOptions{});
}

void RenderSamplesInto(const SoundParameters& params, std::int32_t n, NoiseGenerator& noise, SampleBuffer& samples) {
  detail::RenderFastInto(params, n, noise, detail::FastRenderOptions{}, samples);
}

SampleBuffer RenderSamples(const SoundParameters& params, std::int32_t n) {
  return RenderSamples(params, n, ProcessNoise());
}

}  // namespace kivora::render
