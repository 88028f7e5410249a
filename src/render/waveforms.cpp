// The fourteen waveforms: one row each (detail/descriptors.h), with the
// formula for one sample, which the reference stages and the fast render's
// exact fallback use, and the formula for a block, which the fast render
// uses on the phases and sines it computed for the block.
#include <cmath>

#include "render/catalog.h"
#include "render/math/math.h"
#include "render/detail/descriptors.h"
#include "render/detail/stages.h"
#include "render/reference.h"

namespace kivora::render {

namespace detail {

const ConstantTerms& Constants() noexcept {
  static const ConstantTerms constants = [] {
    using math::Pow;
    using math::Sin;
    const double ln2 = math::Log(2.0);
    ConstantTerms c{};
    c.sin4Over2 = Sin(Pow(2.0, 2.0)) / 2;
    c.sin8Over2 = Sin(Pow(2.0, 3.0)) / 2;
    c.sin8Over3 = Sin(Pow(2.0, 3.0)) / 3;
    c.sin16Over4 = Sin(Pow(2.0, 4.0)) / 4;
    c.sin32Over5 = Sin(Pow(2.0, 5.0)) / 5;
    c.sin128Over7 = Sin(Pow(2.0, 7.0)) / 7;
    c.sin512Over9 = Sin(Pow(2.0, 9.0)) / 9;
    c.sinLn2SquaredOver2 = Sin(Pow(1 + ln2, 2.0)) / 2;
    c.sinLn40SquaredOver2 = Sin(Pow(40 + ln2, 2.0)) / 2;
    return c;
  }();
  return constants;
}

namespace {

// The glides: terms of the sums that depend on r alone, exactly, and the
// arguments whose fast sines the tables take for them.
double SinTwoPowR(double r) noexcept { return math::Sin(math::Pow(2.0, r)); }
template <int Exponent>
double SinRPow(double r) noexcept {
  return math::Sin(math::Pow(r, static_cast<double>(Exponent)));
}
double SinLnGlide(double r) noexcept {
  const double g = math::Log(r + 1) + r;
  return math::Sin(math::Pow(g, 2.0));
}

constexpr Glide kSinTwoPowR{&SinTwoPowR, GlideArgument::TwoPowR};
constexpr Glide kSinR2{&SinRPow<2>, GlideArgument::RSquared};
constexpr Glide kSinR3{&SinRPow<3>, GlideArgument::RCubed};
constexpr Glide kSinR5{&SinRPow<5>, GlideArgument::RFifth};
constexpr Glide kSinR7{&SinRPow<7>, GlideArgument::RSeventh};
constexpr Glide kSinLnGlide{&SinLnGlide, GlideArgument::LnGlide};

constexpr double ErrorOf(const Glide& glide) { return GlideError(glide.argument); }

// first + terms, one addition at a time from the left.
template <class... Terms>
double AddInOrder(double first, Terms... terms) noexcept {
  return (first + ... + terms);
}

// The sums, each written once, their glides' values in g in the rows' order:
// g is an array for one sample, or one lane of the glides' runs.
struct SquareSum {
  template <class G>
  static double Of(double first, const ConstantTerms& c, const G&, double) noexcept {
    return AddInOrder(first, c.sin8Over3, c.sin32Over5, c.sin128Over7, c.sinLn2SquaredOver2, 1.0);
  }
};
struct SawSum {
  template <class G>
  static double Of(double first, const ConstantTerms& c, const G& g, double r) noexcept {
    return AddInOrder(first, g[0] / r, c.sin4Over2, c.sin8Over2, c.sin16Over4, c.sinLn2SquaredOver2, 1.0);
  }
};
struct Square2Sum {
  template <class G>
  static double Of(double first, const ConstantTerms& c, const G& g, double) noexcept {
    return AddInOrder(first, c.sin8Over3, c.sin32Over5, c.sin128Over7, c.sin512Over9, c.sin8Over3, g[0] / (-10),
                      c.sinLn40SquaredOver2, 1.0);
  }
};
struct QuestionSum {
  template <class G>
  static double Of(double first, const ConstantTerms& c, const G& g, double) noexcept {
    return AddInOrder(first, c.sin8Over3, c.sin32Over5, g[0] / 7, g[1] / 100, g[2] / 3, c.sinLn2SquaredOver2, 1.0);
  }
};
// "チュイーン(?)" (1) and "Water" (10) differ in the factor of their sixth
// term; sin(r^3) appears twice and is computed once, which changes no bit.
template <int SixthFactor>
struct ChuinSum {
  template <class G>
  static double Of(double first, const ConstantTerms&, const G& g, double r) noexcept {
    return AddInOrder(first, g[0] / 3, g[1] / 5, g[2] / r, g[3] / 100, SixthFactor * (g[0] / r), g[4] / 2, 1.0);
  }
};

template <class S>
double OneSum(double first, const ConstantTerms& c, const double* g, double r) noexcept {
  return S::Of(first, c, g, r);
}

// Lane j of the glides' runs, as a sum reads its glides.
struct GlideLane {
  const GlideRuns& runs;
  int j;
  double operator[](int k) const noexcept { return runs[k][j]; }
};

// The rest of a run: a plain loop, so that it vectorises.
template <class S>
void RestOfRun(const ConstantTerms& c, const GlideRuns& g, const double* __restrict r, double* __restrict out,
               int count) noexcept {
  for (int j = 0; j < count; ++j) out[j] = S::Of(0.0, c, GlideLane{g, j}, r[j]);
}

// Each sum's rest error: its glides' errors times their factors (r >= 1).
constexpr double kSawRestError = ErrorOf(kSinTwoPowR);
constexpr double kSquare2RestError = ErrorOf(kSinR3) / 10;
constexpr double kQuestionRestError = ErrorOf(kSinR7) / 7 + ErrorOf(kSinR2) / 100 + ErrorOf(kSinR3) / 3;
template <int SixthFactor>
constexpr double kChuinRestError = (1.0 / 3 + SixthFactor) * ErrorOf(kSinR3) + ErrorOf(kSinR5) / 5 + ErrorOf(kSinR7) +
                                   ErrorOf(kSinR2) / 100 + ErrorOf(kSinLnGlide) / 2;

// --- One sample ---

double SumValue(const WaveformRow& row, const WaveSample& s) {
  double g[kMaxGlides] = {};
  for (int k = 0; k < row.glideCount; ++k) g[k] = row.glides[static_cast<std::size_t>(k)].one(s.r);
  return 127 * DecimalRoundTrip(row.sum(math::Sin(s.phase), *s.t.constants, g, s.r));
}
double SineValue(const WaveformRow&, const WaveSample& s) { return 100 * math::Sin(s.phase); }
double InvSineValue(const WaveformRow&, const WaveSample& s) { return std::fabs(200 * math::Sin(s.phase)); }
double NoiseValue(const WaveformRow&, const WaveSample& s) {
  const float u = s.t.noise->Next();
  const float v = 255.0f * u;  // rounded to single precision
  return v;
}
double SquareWaveValue(const WaveformRow&, const WaveSample& s) { return (Sgn(math::Sin(s.phase)) + 1) * 127; }
double SawWaveValue(const WaveformRow&, const WaveSample& s) { return Mod(s.phase, 255); }
double TriangleValue(const WaveformRow&, const WaveSample& s) {
  std::int32_t w = Mod(s.phase, 200);
  if (w > 100) w = 100 - (w - 100);
  return (w / 100.0) * 255;
}
double PulseValue(const WaveformRow&, const WaveSample& s) { return Mod(s.phase, 200) > 180 ? 255 : 0; }
double Pulse2Value(const WaveformRow&, const WaveSample& s) {
  return Mod(s.phase, 200) > s.t.twoHundredOverN * s.i ? 255 : 0;
}

// --- A block ---
// Each a plain loop over the block, free of calls where it can be, so that
// it vectorises.

// Mod(x, divisor) for |x| < 2^30 and a positive integer divisor, in doubles:
// the signed shift rounds x half to even like Mod's conversion (exact below
// 2^51); the quotient of that integer a by the divisor is never within
// 2^-29 of the next integer unless it is one, so truncating it gives the
// truncating division's quotient, and a - divisor * q is the remainder with
// the sign of a, exactly.
inline double ModInDoubles(double x, double divisor) noexcept {
  constexpr double kShift52Signed = 0x1.8p52;
  const double a = (x + kShift52Signed) - kShift52Signed;
  const double q = static_cast<double>(static_cast<std::int32_t>(a / divisor));
  return a - divisor * q;
}

// The block's dividends reduced by divisor: in doubles when the whole block
// allows it, else by Mod itself, which rounds, reduces or raises its overflow.
void ModRemainders(const WaveBlock& b, double divisor, double* out) {
  if (b.modFast) {
    for (int j = 0; j < b.count; ++j) out[j] = ModInDoubles(b.phase[j], divisor);
  } else {
    for (int j = 0; j < b.count; ++j) out[j] = Mod(b.phase[j], divisor);
  }
}

// Adding the sine to the sum of the other terms, and leaving out T, is what
// the fast render's certification bounds.
void SumValues(const WaveBlock& b) {
  for (int j = 0; j < b.count; ++j) b.v[j] = 127 * (b.sine[j] + b.rest[j]);
}
void SineValues(const WaveBlock& b) {
  for (int j = 0; j < b.count; ++j) b.v[j] = 100 * b.sine[j];
}
void InvSineValues(const WaveBlock& b) {
  for (int j = 0; j < b.count; ++j) b.v[j] = std::fabs(200 * b.sine[j]);
}
// One draw per sample, in sample order, as the single-sample formula draws.
void NoiseValues(const WaveBlock& b) {
  NoiseGenerator& noise = *b.t.noise;
  for (int j = 0; j < b.count; ++j) {
    const float draw = 255.0f * noise.Next();
    b.v[j] = draw;
  }
}
void SquareWaveValues(const WaveBlock& b) {
  for (int j = 0; j < b.count; ++j) b.v[j] = (b.sine[j] + 1) * 127;
}
void SawWaveValues(const WaveBlock& b) { ModRemainders(b, 255, b.v); }
void TriangleValues(const WaveBlock& b) {
  std::array<double, kBlockSize> w;
  ModRemainders(b, 200, w.data());
  // The fold "if w > 100 then w = 100 - (w - 100)" without a branch: for
  // the whole numbers w <= 199 it is 100 - |w - 100|, exactly.
  for (int j = 0; j < b.count; ++j) b.v[j] = ((100 - std::fabs(w[j] - 100)) / 100) * 255;
}
void PulseValues(const WaveBlock& b) {
  std::array<double, kBlockSize> w;
  ModRemainders(b, 200, w.data());
  for (int j = 0; j < b.count; ++j) b.v[j] = w[j] > 180 ? 255 : 0;
}
void Pulse2Values(const WaveBlock& b) {
  std::array<double, kBlockSize> w;
  ModRemainders(b, 200, w.data());
  const double step = b.t.twoHundredOverN;
  for (int j = 0; j < b.count; ++j) b.v[j] = w[j] > step * (b.start + j) ? 255 : 0;
}

constexpr std::array<Glide, kMaxGlides> kNoGlides{};

template <class S>
constexpr WaveformRow SumRow(Waveform w, std::string_view text, std::string_view ascii, Phase phase,
                             std::array<Glide, kMaxGlides> glides, int glideCount, std::optional<Term> rest,
                             double restError) {
  return {w, text, ascii, phase, PhaseUse::Sine, 0, false, &OneSum<S>, &RestOfRun<S>, glides, glideCount, rest,
          restError, &SumValue, &SumValues};
}

constexpr WaveformRow PlainRow(Waveform w, std::string_view text, std::string_view ascii, Phase phase, PhaseUse use,
                               double modFactor, bool drawsNoise,
                               double (*value)(const WaveformRow&, const WaveSample&),
                               void (*block)(const WaveBlock&)) {
  return {w, text, ascii, phase, use, modFactor, drawsNoise, nullptr, nullptr, kNoGlides, 0, {}, 0, value, block};
}

}  // namespace

constexpr std::array<WaveformRow, kWaveformCount> kWaveformRows = {{
    SumRow<SquareSum>(Waveform::Square, "Square", "square", kPhaseX, kNoGlides, 0, {}, 0),
    SumRow<SawSum>(Waveform::Saw, "Saw", "saw", kPhaseX, {kSinTwoPowR}, 1, Term::SawRest, kSawRestError),
    PlainRow(Waveform::Sine, "Sine", "sine", kPhaseX, PhaseUse::Sine, 0, false, &SineValue, &SineValues),
    PlainRow(Waveform::InvSine, "Inv Sine", "inv-sine", kPhaseX20, PhaseUse::Sine, 0, false, &InvSineValue, &InvSineValues),
    // Draws one value per sample; its phase is never read.
    PlainRow(Waveform::Noise, "Noise", "noise", kPhaseX, PhaseUse::None, 0, true, &NoiseValue, &NoiseValues),
    PlainRow(Waveform::SquareWave, "SQUARE WAVE", "square-wave", kPhaseX10, PhaseUse::SineSign, 0, false, &SquareWaveValue,
             &SquareWaveValues),
    PlainRow(Waveform::SawWave, "SAW WAVE", "saw-wave", kPhaseX, PhaseUse::Mod, 20, false, &SawWaveValue, &SawWaveValues),
    PlainRow(Waveform::TriangleWave, "TRIANGLE WAVE", "triangle-wave", kPhaseX, PhaseUse::Mod, 16, false, &TriangleValue,
             &TriangleValues),
    PlainRow(Waveform::PulseWave, "PULSE WAVE", "pulse-wave", kPhaseX, PhaseUse::Mod, 16, false, &PulseValue, &PulseValues),
    PlainRow(Waveform::PulseWave2, "PULSE WAVE 2", "pulse-wave-2", kPhaseX, PhaseUse::Mod, 16, false, &Pulse2Value, &Pulse2Values),
    SumRow<Square2Sum>(Waveform::Square2, "Square 2", "square-2", kPhaseY, {kSinR3}, 1, Term::Square2Rest,
           kSquare2RestError),
    SumRow<QuestionSum>(Waveform::Question, "???", "mystery", kPhaseY, {kSinR7, kSinR2, kSinR3}, 3,
           Term::QuestionRest, kQuestionRestError),
    SumRow<ChuinSum<1>>(Waveform::Chuin, "チュイーン(?)", "chuin", kPhaseY, {kSinR3, kSinR5, kSinR7, kSinR2, kSinLnGlide}, 5,
           Term::ChuinRest, kChuinRestError<1>),
    SumRow<ChuinSum<10>>(Waveform::Water, "Water", "water", kPhaseY, {kSinR3, kSinR5, kSinR7, kSinR2, kSinLnGlide}, 5,
           Term::WaterRest, kChuinRestError<10>),
}};
static_assert(InListOrder(kWaveformRows, &WaveformRow::waveform));
static_assert([] {
  for (const WaveformRow& row : kWaveformRows) {
    if (!(row.restError <= kRestError)) return false;
  }
  return true;
}());

const WaveformRow& RowWithRest(Term rest) noexcept {
  for (const WaveformRow& row : kWaveformRows) {
    if (row.rest == rest) return row;
  }
  return kWaveformRows.front();
}

}  // namespace detail

constinit const std::array<std::string_view, kWaveformCount> kWaveformNames =
    detail::ListTexts(detail::kWaveformRows);
constinit const std::array<ListEntry, kWaveformCount> kWaveforms = detail::ListEntries(detail::kWaveformRows);

double WaveformValue(const SoundParameters& params, std::int32_t i, std::int32_t n, double r, double f,
                     NoiseGenerator& noise) {
  return detail::WaveformAt(detail::RenderTerms(params, n, &noise), i, r, f);
}

}  // namespace kivora::render
