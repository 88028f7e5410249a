/*
 * Supplies the texts of two of the lists and a table of presets, and turns user-typed strings into
 * entries of them. A caller finds a preset by name, then copies its settings into a parameter set
 * it owns; list texts resolve separately to an index. The tables are constant and the functions
 * keep no state, so calls need no order beyond finding a preset before applying it.
 */
#include "render/catalog.h"

#include <charconv>

#include "render/detail/descriptors.h"

namespace kivora::render {

// kWaveformNames comes with the waveforms' rows (waveforms.cpp).
constinit const std::array<std::string_view, kEnvelopeCount> kEnvelopeNames =
    detail::ListTexts(detail::kEnvelopeRows);
// constinit stops the build unless the array is filled at compile time, so static initialisers
// elsewhere can read it whatever order they run in.
constinit const std::array<std::string_view, kPitchModeCount> kPitchModeNames =
    detail::ListTexts(detail::kPitchModeRows);

namespace {

using W = Waveform;
using E = Envelope;
using M = PitchMode;

// The three list choices have distinct enum types, so swapping two of them fails to compile;
// swapping the two switches does not.
constexpr SoundTemplate Template(std::string_view button, std::string_view caption, std::string_view tooltip, W w,
                                 E e, M m, bool waveVariation, bool bigChange) {
  return {button, caption, tooltip, ListIndex(w), ListIndex(e), ListIndex(m), waveVariation, bigChange};
}

}  // namespace

// button, caption, tooltip, Combo1, Combo2, Combo3, Check1, Check2
const std::array<SoundTemplate, 19> kSoundTemplates = {
    Template("Command1", "三味線", "プーンととがったような音", W::Square, E::FadeOut, M::Fixed, false, false),
    Template("Command2", "木琴", "コーン　とやわらかい", W::Saw, E::FadeOut, M::Fixed, false, false),
    Template("Command3", "電話", "プルルルル", W::Square, E::Continue, M::Square, false, false),
    Template("Command4", "シンバル", "特別なノイズ", W::Square, E::FadeOut, M::Noise, false, false),
    Template("Command5", "ゴム", "ゴムを引っ張って・・・・、ボーン", W::Square, E::FadeOut, M::Square, true, false),
    Template("Command6", "バウンド", "ﾎﾟﾖｰﾝ", W::Square, E::FadeOut, M::Noise, false, true),
    Template("Command7", "ピアノ", "とぉーん", W::Sine, E::FadeOut, M::Fixed, false, false),
    Template("Command8", "破裂", "ぱぁーん", W::Noise, E::FadeOut, M::Fixed, false, false),
    Template("Command10", "ﾌﾞﾚｽ ﾉｲｽﾞ", "ﾉｲｽﾞだよ。多分。", W::TriangleWave, E::FadeInOut, M::Noise, false, false),
    Template("Command14", "ﾌﾞﾗｽ ｾｸｼｮﾝ", "ﾊﾟﾙｽ波の波形だ", W::PulseWave2, E::Continue, M::Fixed, false, false),
    Template("Command15", "Sweep Pad", "やさしい。", W::Saw, E::FadeIn, M::Fixed, false, false),
    Template("Command16", "ハープ", "なめらか？急（ＡＭ変調）？", W::TriangleWave, E::Cos, M::Fixed, false, false),
    Template("Command17", "fret noise", "ﾉｲｽﾞ＆???", W::TriangleWave, E::Cos, M::Noise, false, false),
    Template("Command18", "Goblins", "変だなぁ。", W::SawWave, E::FadeIn, M::Fixed, false, false),
    Template("Command19", "SF", "TU-KAの音色みたいだ。", W::SquareWave, E::FadeInOut, M::Fixed, false, false),
    Template("Command20", "フルート", "ふぉーん", W::TriangleWave, E::FadeInOut, M::Fixed, false, false),
    Template("Command22", "鉄", "キャイーン", W::SquareWave, E::FadeOut, M::Square, false, false),
    Template("Command23", "Machine", "ちゅいーん", W::SquareWave, E::FadeOut, M::Square, false, true),
    Template("Command24", "ｻｳﾝﾄﾞﾄﾗｯｸ", "ひぃーん", W::InvSine, E::FadeInOut, M::Fixed, false, false),
};

// Returns a pointer into the static table, which the caller must not free; null if no row matches.
const SoundTemplate* FindSoundTemplate(std::string_view captionOrButton) noexcept {
  for (const SoundTemplate& t : kSoundTemplates) {
    if (t.caption == captionOrButton || t.button == captionOrButton) return &t;
  }
  return nullptr;
}

// Fields not assigned here, such as pitch, vcf and resonance, keep their values, so one preset can
// sound different after different settings.
void ApplySoundTemplate(const SoundTemplate& tmpl, SoundParameters& params) noexcept {
  params.waveform = tmpl.waveform;
  params.envelope = tmpl.envelope;
  params.pitchMode = tmpl.pitchMode;
  params.waveVariation = tmpl.waveVariation;
  // While this is set, PitchFactorWith ignores pitchMode: バウンド stores Noise, but that takes effect
  // only once the switch is off.
  params.bigChange = tmpl.bigChange;
}

// names must hold at least count entries; a count of zero or less gives nullopt.
std::optional<int> FindListIndex(std::string_view text, const std::string_view* names, int count) noexcept {
  for (int k = 0; k < count; ++k) {
    // Texts are tried before digits, so an entry whose text is a number would win over that index.
    if (names[k] == text) return k;
  }
  int index = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, index);
  // from_chars stops at the first character it can't use, so the ptr test rejects "2x", while ec
  // catches overflow and text without digits. With count 5, "4" gives 4, but "5" and "-1" give
  // nullopt.
  if (ec == std::errc() && ptr == end && !text.empty() && index >= 0 && index < count) return index;
  return std::nullopt;
}

}  // namespace kivora::render
