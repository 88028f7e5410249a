/*
 * Composes the Japanese phrases that name controls, describe a template and report which settings
 * changed. Every phrase is built from pairs of a name and a value, made by Setting and strung
 * together by Joined. Names of lists and sliders are looked up in kNames by form name, while
 * switches use their captions. A template's description states all five of its settings, whereas a
 * change report mentions only those that differ.
 */
#include "window/spoken_words.h"

#include <array>
#include <span>
#include <vector>

#include "window/texts.h"

namespace kivora::window {

namespace {

// The form names are lookup keys repeated as literals further down. If one is changed here alone,
// the lookup there yields an empty name and the phrase loses its subject without any error.
constexpr std::array<AccessibleName, 7> kNames{{
    {"Combo1", "波形"},
    {"Combo2", "音量の変化"},
    {"Combo3", "ピッチ変化"},
    {"HScroll1", "ピッチ"},
    {"HScroll2", "VCFレベル"},
    {"Frame6", "その他のテンプレート"},
    {"Picture1", "プレビュー図"},
}};

std::string_view At(std::span<const std::string_view> names, int index) {
  // An index outside the list gives an empty value instead of reading past the end, so the phrase
  // then holds just the control's name and a space.
  return index >= 0 && index < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(index)] : "";
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  // The separator goes in only once `out` has text, so no phrase starts with "、" and an empty list
  // gives an empty string.
  for (const std::string& part : parts) out += (out.empty() ? "" : "、") + part;
  return out;
}

std::string Setting(std::string_view what, std::string_view value) {
  return std::string(what) + " " + std::string(value);
}

// A sentence already ends in one of these; any other text gets "。".
bool EndsSentence(std::string_view text) {
  // Both full-width and ASCII question and exclamation marks count, but an ASCII period does not,
  // so a text ending in "." still gets "。".
  for (std::string_view mark : {"。", "？", "！", "?", "!"}) {
    if (text.ends_with(mark)) return true;
  }
  return false;
}

}  // namespace

std::span<const AccessibleName> AccessibleNames() { return kNames; }

std::string_view AccessibleNameOf(std::string_view control) {
  for (const AccessibleName& entry : kNames) {
    if (entry.control == control) return entry.name;
  }
  return {};
}

std::string TemplateSettingsWords(const render::SoundTemplate& tmpl) {
  return Joined({
      Setting(AccessibleNameOf("Combo1"), At(render::kWaveformNames, tmpl.waveform)),
      Setting(AccessibleNameOf("Combo2"), At(render::kEnvelopeNames, tmpl.envelope)),
      Setting(AccessibleNameOf("Combo3"), At(render::kPitchModeNames, tmpl.pitchMode)),
      Setting(kCheck1Caption, tmpl.waveVariation ? kOnWord : kOffWord),
      Setting(kCheck2Caption, tmpl.bigChange ? kOnWord : kOffWord),
  });
}

std::string TemplateDescription(const render::SoundTemplate& tmpl) {
  std::string words(tmpl.tooltip);
  if (!EndsSentence(words)) words += "。";
  // The tooltip has to end as a sentence first, or its last words would run into the name of the
  // first setting.
  return words + TemplateSettingsWords(tmpl);
}

std::string SettingsChangeWords(const render::SoundParameters& before, const render::SoundParameters& after) {
  std::vector<std::string> changes;
  const auto entry = [&](std::string_view control, std::span<const std::string_view> names, int from, int to) {
    // Compares the indexes, not the names, and speaks only the new value.
    if (from != to) changes.push_back(Setting(AccessibleNameOf(control), At(names, to)));
  };
  const auto box = [&](std::string_view caption, bool from, bool to) {
    if (from != to) changes.push_back(Setting(caption, to ? kOnWord : kOffWord));
  };
  entry("Combo1", render::kWaveformNames, before.waveform, after.waveform);
  entry("Combo2", render::kEnvelopeNames, before.envelope, after.envelope);
  entry("Combo3", render::kPitchModeNames, before.pitchMode, after.pitchMode);
  box(kCheck1Caption, before.waveVariation, after.waveVariation);
  box(kCheck2Caption, before.bigChange, after.bigChange);
  box(kCheck3Caption, before.bpo, after.bpo);
  box(kCheck4Caption, before.vcf, after.vcf);
  box(kCheck5Caption, before.resonance, after.resonance);
  if (before.pitch != after.pitch) {
    // The number is the new pitch: going from 440 to 880 gives "ピッチ 880" followed by the unit
    // suffix. The VCF level below is spoken as a bare number.
    changes.push_back(Setting(AccessibleNameOf("HScroll1"), std::to_string(after.pitch) + std::string(kHzSuffix)));
  }
  if (before.vcfLevel != after.vcfLevel) {
    changes.push_back(Setting(AccessibleNameOf("HScroll2"), std::to_string(after.vcfLevel)));
  }
  // Empty when nothing differs, so a caller can tell that there is nothing to announce.
  return Joined(changes);
}

}  // namespace kivora::window
