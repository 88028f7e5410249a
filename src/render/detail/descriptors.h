// Internal to the render: one row for each entry of the three lists, saying
// what the render needs to know of it. The render's dispatch, the term
// tables, the list texts and the tests read these rows; nothing else names a
// waveform, an envelope or a pitch mode by its index. A waveform's formulas,
// one sample at a time and a block at a time, sit beside its row
// (waveforms.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "render/catalog.h"
#include "render/detail/fast_glides.h"
#include "render/detail/term_tables.h"
#include "render/sound_parameters.h"

namespace kivora::render::detail {

struct RenderTerms;
struct ConstantTerms;

// The fast render works on blocks of this many samples.
inline constexpr int kBlockSize = 256;

// A phase: ((i * f) / divisor) * slider, in that grouping.
enum class Slider : std::uint8_t { Pitch10, Pitch70 };  // P/10 + 1, P/70 + 1
struct Phase {
  double divisor;
  Slider slider;
};
inline constexpr Phase kPhaseX{70, Slider::Pitch10};
inline constexpr Phase kPhaseX20{20, Slider::Pitch10};
inline constexpr Phase kPhaseX10{10, Slider::Pitch10};
inline constexpr Phase kPhaseY{70, Slider::Pitch70};

// How the phase enters the value: not at all, through its sine (which the
// fast render takes from a kernel within a bound and certifies), through the
// sign of its sine, or times a factor as the dividend of Mod.
enum class PhaseUse : std::uint8_t { None, Sine, SineSign, Mod };

// A term of a sum that depends on the ramp r alone, such as sin(r^3): its
// exact value, and the argument whose fast sine the term tables take for it,
// within GlideError(argument) of that value (detail/fast_glides.h).
struct Glide {
  double (*one)(double r) noexcept = nullptr;
  GlideArgument argument = GlideArgument::RSquared;
};
inline constexpr int kMaxGlides = 5;

// How far a sum's rest in the term tables may lie from its exact value (the
// sum of the exact glides), for every row; the certification counts on it
// (render.cpp), and each row's own bound is checked against it.
inline constexpr double kRestError = 0x1p-31;

// A sum's terms added one at a time, left to right, after `first`; glides
// holds the values of the row's glides, in the row's order. With first = 0
// it gives the sum without its first term exactly (0 + a is a).
using Sum = double (*)(double first, const ConstantTerms& c, const double* glides, double r) noexcept;
// The same sum with first = 0 over a run: out[j] from the glides' values
// g[k][j] and r[j], j < count.
using GlideRuns = double[kMaxGlides][kTermRun];
using RestRun = void (*)(const ConstantTerms& c, const GlideRuns& g, const double* r, double* out,
                         int count) noexcept;

// One sample: the phase as the row uses it (times modFactor for Mod).
struct WaveSample {
  const RenderTerms& t;
  std::int32_t i;
  double r;
  double phase;
};

// One block of samples start..start + count - 1: the phases as the row uses
// them, their sines (or signs, for SineSign), and a sum's terms after its
// first (rest). modFast: every Mod dividend of the block is in the range
// that doubles reduce exactly.
struct WaveBlock {
  const RenderTerms& t;
  std::int32_t start;
  int count;
  const double* phase;
  const double* sine;
  const double* rest;
  bool modFast;
  double* v;
};

struct WaveformRow {
  Waveform waveform;
  std::string_view listText;
  std::string_view asciiName;  // what a game developer types: "triangle-wave"
  Phase phase;
  PhaseUse use;
  double modFactor;  // Mod rows: the factor of the phase in the dividend
  bool drawsNoise;
  // Sums: 127 * T(sin(phase) + the terms of sum). Their terms after the
  // first come from the term tables (rest) or, without glides, are the same
  // for every sample.
  Sum sum;
  RestRun restRun;
  std::array<Glide, kMaxGlides> glides;
  int glideCount;
  std::optional<Term> rest;
  // The tables' rest lies within this of the exact one: its glides' errors
  // times their factors in the sum, a factor 1/r <= 1 counted as 1.
  double restError;
  double (*value)(const WaveformRow& row, const WaveSample& s);
  void (*block)(const WaveBlock& b);

  constexpr bool UsesMod() const noexcept { return use == PhaseUse::Mod; }
  // Whether the fast render's value of a sample is within a bound of the
  // exact one rather than equal to it, so that its byte needs certifying.
  constexpr bool Bounded() const noexcept { return use == PhaseUse::Sine; }
};

extern const std::array<WaveformRow, kWaveformCount> kWaveformRows;

inline const WaveformRow& RowOf(Waveform w) noexcept { return kWaveformRows[static_cast<std::size_t>(w)]; }

// The row whose sum's rest is the term; precondition: there is one.
const WaveformRow& RowWithRest(Term rest) noexcept;

struct EnvelopeRow {
  Envelope envelope;
  std::string_view listText;
  std::string_view asciiName;
  std::optional<Term> term;  // the term of i and N the envelope reads
};

inline constexpr std::array<EnvelopeRow, kEnvelopeCount> kEnvelopeRows = {{
    {Envelope::Continue, "続く", "sustain", {}},
    {Envelope::FadeOut, "フェードアウト", "fade-out", {}},
    {Envelope::FadeIn, "フェードイン", "fade-in", {}},
    {Envelope::Cos, "Cos", "cos", Term::CosEnvelope},
    {Envelope::FadeInOut, "フェード イン/アウト", "fade-in-out", {}},
}};

struct PitchModeRow {
  PitchMode pitchMode;
  std::string_view listText;
  std::string_view asciiName;
  std::optional<Term> term;  // the sine of i the pitch factor reads
};

inline constexpr std::array<PitchModeRow, kPitchModeCount> kPitchModeRows = {{
    {PitchMode::Fixed, "周波数固定", "fixed", {}},
    {PitchMode::Square, "周波数SQUARE変動", "square-trill", Term::SinIOver100},
    {PitchMode::Noise, "ノイズ", "noise", Term::SinI},
}};

inline const EnvelopeRow& RowOf(Envelope e) noexcept { return kEnvelopeRows[static_cast<std::size_t>(e)]; }
inline const PitchModeRow& RowOf(PitchMode m) noexcept { return kPitchModeRows[static_cast<std::size_t>(m)]; }

// Each list's rows stand at their own index, so that a list index finds its row.
template <class Rows, class Key>
constexpr bool InListOrder(const Rows& rows, Key Rows::value_type::*key) {
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (static_cast<std::size_t>(rows[k].*key) != k) return false;
  }
  return true;
}
static_assert(InListOrder(kEnvelopeRows, &EnvelopeRow::envelope));
static_assert(InListOrder(kPitchModeRows, &PitchModeRow::pitchMode));

template <class Row, std::size_t N>
constexpr std::array<std::string_view, N> ListTexts(const std::array<Row, N>& rows) {
  std::array<std::string_view, N> texts{};
  for (std::size_t k = 0; k < N; ++k) texts[k] = rows[k].listText;
  return texts;
}

template <class Row, std::size_t N>
constexpr std::array<ListEntry, N> ListEntries(const std::array<Row, N>& rows) {
  std::array<ListEntry, N> entries{};
  for (std::size_t k = 0; k < N; ++k) entries[k] = {rows[k].listText, rows[k].asciiName};
  return entries;
}

}  // namespace kivora::render::detail
