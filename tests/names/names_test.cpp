/*
 * Checks that names resolve to the right list entry or sound template whatever their case or
 * character width. The first two tests look up hand-written spellings, refusals included, and
 * compare the index or button found. The last one walks the catalog tables themselves: it runs
 * their texts, captions, buttons and ASCII names through MatchKey to find collisions, then checks
 * how the ASCII names are spelled. A new table row is thus covered without editing that test.
 */
#include "names/names.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kivora::names {
namespace {

using render::kEnvelopes;
using render::kPitchModes;
using render::kWaveforms;

struct ListCase {
  const char* text;
  std::span<const render::ListEntry> entries;
  // Empty when the text must match nothing, which keeps a refusal apart from a match on entry 0,
  // such as "sustain".
  std::optional<int> expected;
};

TEST(FindListEntry, ByTextIndexOrAsciiNameInAnyCaseAndWidth) {
  // Index digits must stand alone and be in range: "13" is the last waveform, "14" matches
  // nothing, and " 7" is refused because blanks are not trimmed. Part of a name does not match
  // either, so "fade" finds neither fade-out nor fade-in-out.
  const ListCase cases[] = {
      {"TRIANGLE WAVE", kWaveforms, 7},
      {"triangle wave", kWaveforms, 7},
      {"triangle-wave", kWaveforms, 7},
      {"Triangle-Wave", kWaveforms, 7},
      {"ＴＲＩＡＮＧＬＥ　ＷＡＶＥ", kWaveforms, 7},  // full-width letters and space
      {"7", kWaveforms, 7},
      {"13", kWaveforms, 13},
      {"chuin", kWaveforms, 12},
      {"チュイーン（？）", kWaveforms, 12},  // full-width brackets
      {"mystery", kWaveforms, 11},
      {"???", kWaveforms, 11},
      {"fade-out", kEnvelopes, 1},
      {"FADE-OUT", kEnvelopes, 1},
      {"ﾌｪｰﾄﾞｱｳﾄ", kEnvelopes, 1},  // half-width katakana
      {"フェード　イン／アウト", kEnvelopes, 4},
      {"fade-in-out", kEnvelopes, 4},
      {"sustain", kEnvelopes, 0},
      {"square-trill", kPitchModes, 1},
      {"周波数ＳＱＵＡＲＥ変動", kPitchModes, 1},
      {"noise", kPitchModes, 2},
      {"14", kWaveforms, std::nullopt},
      {"-1", kWaveforms, std::nullopt},
      {" 7", kWaveforms, std::nullopt},
      {"", kWaveforms, std::nullopt},
      {"fade", kEnvelopes, std::nullopt},
      {"\xff\xfe", kEnvelopes, std::nullopt},  // not UTF-8
      {"telephone", kPitchModes, std::nullopt},
  };
  for (const ListCase& c : cases) EXPECT_EQ(FindListEntry(c.text, c.entries), c.expected) << c.text;
}

TEST(FindTemplate, ByCaptionButtonOrAsciiNameInAnyCaseAndWidth) {
  const std::map<std::string, std::string> cases = {
      {"電話", "Command3"},         {"telephone", "Command3"},     {"Telephone", "Command3"},
      {"command3", "Command3"},     {"ﾌﾞﾚｽ ﾉｲｽﾞ", "Command10"},   {"ブレス ノイズ", "Command10"},
      {"ブレス　ノイズ", "Command10"}, {"breath-noise", "Command10"}, {"サウンドトラック", "Command24"},
      {"SWEEP PAD", "Command15"},   {"sweep-pad", "Command15"},    {"ＳＦ", "Command19"},
      {"rubber-band", "Command5"},  {"ﾌｧﾝ", ""},                   {"Command9", ""},
      {"", ""},
  };
  for (const auto& [text, button] : cases) {
    const render::SoundTemplate* t = FindTemplate(text);
    // A null result becomes an empty string, so a row with an empty button means that no template
    // may match.
    EXPECT_EQ(t == nullptr ? "" : std::string(t->button), button) << text;
  }
}

// A new or corrected name must not make two entries answer to one spelling.
template <std::size_t Count>
void ExpectOneEntryPerKey(const std::array<render::ListEntry, Count>& entries) {
  std::map<std::string, std::size_t> owner;
  for (std::size_t k = 0; k < Count; ++k) {
    for (std::string_view name : {entries[k].text, entries[k].ascii}) {
      // emplace leaves an existing key alone and hands back its owner. A repeat passes only within
      // one entry, since a text and its own ASCII name may share a key.
      const auto [at, fresh] = owner.emplace(MatchKey(name), k);
      EXPECT_TRUE(fresh || at->second == k) << name << " is also entry " << at->second;
    }
    EXPECT_EQ(FindListEntry(entries[k].ascii, entries), static_cast<int>(k)) << entries[k].ascii;
  }
}

TEST(AsciiNames, AreLowerCaseWordsAndNameOneEntryEach) {
  ExpectOneEntryPerKey(kWaveforms);
  ExpectOneEntryPerKey(kEnvelopes);
  ExpectOneEntryPerKey(kPitchModes);
  std::vector<std::string_view> names;
  for (const auto& e : kWaveforms) names.push_back(e.ascii);
  for (const auto& e : kEnvelopes) names.push_back(e.ascii);
  for (const auto& e : kPitchModes) names.push_back(e.ascii);
  // The button identifies the template here, so one template's three names may share a key, but
  // two templates may not.
  std::map<std::string, std::string_view> templateOwner;
  for (const render::SoundTemplate& t : render::kSoundTemplates) {
    names.push_back(t.ascii);
    for (std::string_view name : {t.caption, t.button, t.ascii}) {
      const auto [at, fresh] = templateOwner.emplace(MatchKey(name), t.button);
      EXPECT_TRUE(fresh || at->second == t.button) << name << " is also " << at->second;
    }
  }
  for (std::string_view name : names) {
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name.front(), '-');
    EXPECT_NE(name.back(), '-');
    for (const char c : name) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') << name;
  }
}

}  // namespace
}  // namespace kivora::names
