// What a screen reader says beyond the controls' own captions: the names of
// the controls that have none, what a template sets, and what a change of
// the settings changed. Both faces hand these to their readers.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "render/catalog.h"
#include "render/sound_parameters.h"

namespace kivora::window {

inline constexpr std::string_view kOnWord = "オン";
inline constexpr std::string_view kOffWord = "オフ";
// The preview's description before anything is drawn.
inline constexpr std::string_view kNothingDrawnWords = "まだ何も描かれていません";
inline constexpr std::string_view kLabel1Description = "ピッチの値（Hz）";

struct AccessibleName {
  std::string_view control;
  std::string_view name;
};
// Controls without a caption of their own, named for what they set: the
// window shows no label beside them, so a reader has nothing else to say.
std::span<const AccessibleName> AccessibleNames();
// The name a reader hears for such a control ("Combo1": "波形"); empty for
// any other.
std::string_view AccessibleNameOf(std::string_view control);

// What a template sets, in words: "波形 Square、音量の変化 続く、…".
std::string TemplateSettingsWords(const render::SoundTemplate& tmpl);
// Its tooltip as a sentence, then what it sets: its button's description.
std::string TemplateDescription(const render::SoundTemplate& tmpl);

// What differs from `before` in `after`, in the controls' order and words:
// "波形 Saw、ピッチ 128Hz"; empty when nothing does.
std::string SettingsChangeWords(const render::SoundParameters& before, const render::SoundParameters& after);

}  // namespace kivora::window
