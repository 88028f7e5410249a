/*
 * Works out where each sound of a bank starts and writes the JSON map of those places. SpriteJson
 * builds both maps in one pass over the entries and joins them at the end, dividing frame counts
 * by the rate to get milliseconds for one and seconds for the other.
 */
#include "mastering/sprite.h"

#include <charconv>

#include "sound/json_text.h"

namespace kivora::mastering {

namespace {

// The shortest decimal that reads back as the same double.
std::string Number(double value) {
  char text[32];
  // to_chars ignores the locale, so the decimal point stays a point, and it writes no NUL, so the
  // string ends at result.ptr.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string Quoted(std::string_view text) { return sound::JsonString(text); }

}  // namespace

std::vector<std::size_t> SpriteStarts(const std::vector<std::size_t>& lengths, std::size_t gap) {
  std::vector<std::size_t> starts;
  starts.reserve(lengths.size());
  std::size_t at = 0;
  for (const std::size_t length : lengths) {
    starts.push_back(at);
    // Lengths 100 and 50 with a gap of 10 start at 0 and 110; the sum after the last sound goes
    // unused.
    at += length + gap;
  }
  return starts;
}

std::string SpriteJson(const std::vector<SpriteEntry>& entries, int rate, std::string_view audioFile) {
  const double perSecond = rate;
  std::string sprite, spritemap;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const SpriteEntry& e = entries[k];
    // JSON allows no comma after the last member.
    const std::string separator = k + 1 < entries.size() ? ",\n" : "\n";
    const double start = static_cast<double>(e.start) / perSecond;
    const double end = static_cast<double>(e.start + e.frames) / perSecond;
    // At a rate of 44100, a start of 22050 frames is written as 500 here and as 0.5 in the
    // spritemap.
    sprite += "    " + Quoted(e.name) + ": [" + Number(static_cast<double>(e.start) * 1000.0 / perSecond) + ", " +
              Number(static_cast<double>(e.frames) * 1000.0 / perSecond) + "]" + separator;
    spritemap += "    " + Quoted(e.name) + ": {\"start\": " + Number(start) + ", \"end\": " + Number(end) +
                 ", \"loop\": false}" + separator;
  }
  const std::string file = Quoted(audioFile);
  return "{\n  \"src\": [" + file + "],\n  \"sprite\": {\n" + sprite + "  },\n  \"resources\": [" + file +
         "],\n  \"spritemap\": {\n" + spritemap + "  }\n}\n";
}

}  // namespace kivora::mastering
