/*
 * Checks the layout of sounds packed into one audio file and the JSON map that tells players where
 * each one lies.
 */
#include "mastering/sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kivora::mastering {
namespace {

TEST(SpriteStarts, PutsTheGapBetweenSounds) {
  // Each start is the previous start plus its length plus the gap: 0 + 100 + 10 = 110, then 110 +
  // 50 + 10 = 170.
  EXPECT_EQ(SpriteStarts({100, 50, 7}, 10), (std::vector<std::size_t>{0, 110, 170}));
  EXPECT_TRUE(SpriteStarts({}, 10).empty());
}

TEST(SpriteJson, WritesBothFormsOfTheMap) {
  // Entries hold a name, a start frame and a frame count. The first form gives start and duration
  // in milliseconds, the second start and end in seconds: 24255 / 44100 = 0.55 and (24255 + 22050)
  // / 44100 = 1.05.
  const std::string json = SpriteJson({{"coin", 0, 11025}, {"jump \"hi\"", 24255, 22050}}, 44100, "sfx.ogg");
  EXPECT_EQ(json,
            "{\n"
            "  \"src\": [\"sfx.ogg\"],\n"
            "  \"sprite\": {\n"
            "    \"coin\": [0, 250],\n"
            "    \"jump \\\"hi\\\"\": [550, 500]\n"
            "  },\n"
            "  \"resources\": [\"sfx.ogg\"],\n"
            "  \"spritemap\": {\n"
            "    \"coin\": {\"start\": 0, \"end\": 0.25, \"loop\": false},\n"
            "    \"jump \\\"hi\\\"\": {\"start\": 0.55, \"end\": 1.05, \"loop\": false}\n"
            "  }\n"
            "}\n");
}

TEST(SpriteJson, TimesGiveBackTheExactFrame) {
  // Frames that no decimal of a few digits holds at 44100 Hz.
  for (const std::size_t frame : {1u, 12347u, 999983u, 4409999u}) {
    const std::string json = SpriteJson({{"a", frame, 1}}, 44100, "a.wav");
    // The 6 skips the searched text itself, leaving stod at the start time, where it stops at the
    // comma.
    const std::size_t at = json.find("\"a\": [") + 6;
    const double ms = std::stod(json.substr(at));
    EXPECT_EQ(std::llround(ms * 44100 / 1000), static_cast<long long>(frame)) << json;
  }
}

TEST(SpriteJson, EscapesControlCharacters) {
  const std::string json = SpriteJson({{"a\tb", 0, 1}}, 8000, "x.wav");
  EXPECT_NE(json.find("\"a\\u0009b\""), std::string::npos) << json;
}

}  // namespace
}  // namespace kivora::mastering
