#include "render/catalog.h"

#include <charconv>

namespace kivora::render {

// button, caption, ASCII name, tooltip, Combo1, Combo2, Combo3, Check1, Check2
const std::array<SoundTemplate, 19> kSoundTemplates = {{
    {"Command1", "三味線", "shamisen", "プーンととがったような音", 0, 1, 0, false, false},
    {"Command2", "木琴", "xylophone", "コーン　とやわらかい", 1, 1, 0, false, false},
    {"Command3", "電話", "telephone", "プルルルル", 0, 0, 1, false, false},
    {"Command4", "シンバル", "cymbal", "特別なノイズ", 0, 1, 2, false, false},
    {"Command5", "ゴム", "rubber-band", "ゴムを引っ張って・・・・、ボーン", 0, 1, 1, true, false},
    {"Command6", "バウンド", "bounce", "ﾎﾟﾖｰﾝ", 0, 1, 2, false, true},
    {"Command7", "ピアノ", "piano", "とぉーん", 2, 1, 0, false, false},
    {"Command8", "破裂", "burst", "ぱぁーん", 4, 1, 0, false, false},
    {"Command10", "ﾌﾞﾚｽ ﾉｲｽﾞ", "breath-noise", "ﾉｲｽﾞだよ。多分。", 7, 4, 2, false, false},
    {"Command14", "ﾌﾞﾗｽ ｾｸｼｮﾝ", "brass-section", "ﾊﾟﾙｽ波の波形だ", 9, 0, 0, false, false},
    {"Command15", "Sweep Pad", "sweep-pad", "やさしい。", 1, 2, 0, false, false},
    {"Command16", "ハープ", "harp", "なめらか？急（ＡＭ変調）？", 7, 3, 0, false, false},
    {"Command17", "fret noise", "fret-noise", "ﾉｲｽﾞ＆???", 7, 3, 2, false, false},
    {"Command18", "Goblins", "goblins", "変だなぁ。", 6, 2, 0, false, false},
    {"Command19", "SF", "sf", "TU-KAの音色みたいだ。", 5, 4, 0, false, false},
    {"Command20", "フルート", "flute", "ふぉーん", 7, 4, 0, false, false},
    {"Command22", "鉄", "iron", "キャイーン", 5, 1, 1, false, false},
    {"Command23", "Machine", "machine", "ちゅいーん", 5, 1, 1, false, true},
    {"Command24", "ｻｳﾝﾄﾞﾄﾗｯｸ", "soundtrack", "ひぃーん", 3, 4, 0, false, false},
}};

const SoundTemplate* FindSoundTemplate(std::string_view captionOrButton) noexcept {
  for (const SoundTemplate& t : kSoundTemplates) {
    if (t.caption == captionOrButton || t.button == captionOrButton) return &t;
  }
  return nullptr;
}

void ApplySoundTemplate(const SoundTemplate& tmpl, SoundParameters& params) noexcept {
  params.waveform = tmpl.waveform;
  params.envelope = tmpl.envelope;
  params.pitchMode = tmpl.pitchMode;
  params.waveVariation = tmpl.waveVariation;
  params.bigChange = tmpl.bigChange;
}

std::optional<int> FindListIndex(std::string_view text, const std::string_view* names, int count) noexcept {
  for (int k = 0; k < count; ++k) {
    if (names[k] == text) return k;
  }
  int index = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, index);
  if (ec == std::errc() && ptr == end && !text.empty() && index >= 0 && index < count) return index;
  return std::nullopt;
}

}  // namespace kivora::render
