#include "recipe/values.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include "recipe/errors.h"
#include "recipe/list_entry.h"
#include "render/catalog.h"

namespace kivora::recipe {

namespace {

constexpr std::array<std::string_view, 4> kContainerNames{"wav", "flac", "ogg", "opus"};

std::optional<int> WholeField(std::string_view field) {
  int value = 0;
  const char* end = field.data() + field.size();
  const auto [stop, error] = std::from_chars(field.data(), end, value);
  if (field.empty() || stop != end || error != std::errc()) return std::nullopt;
  return value;
}

std::vector<std::string_view> CommaFields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

}  // namespace

const std::string_view kFormatAllowed = "RATE,BITS,CHANNELS: RATE 8000..192000, BITS 8, 16, 24 or 32f, CHANNELS 1 or 2";
const std::string_view kContainerAllowed = "wav, flac, ogg or opus";

std::string RangeText(long long low, long long high) { return std::to_string(low) + ".." + std::to_string(high); }

std::string ListAllowed(std::span<const std::string_view> names) {
  std::string text = RangeText(0, static_cast<long long>(names.size()) - 1) + " or one of";
  for (std::size_t k = 0; k < names.size(); ++k) text += (k == 0 ? " \"" : ", \"") + std::string(names[k]) + "\"";
  return text;
}

std::string TemplatesAllowed() {
  std::string text = "a caption or button name:";
  for (std::size_t k = 0; k < render::kSoundTemplates.size(); ++k) {
    const render::SoundTemplate& t = render::kSoundTemplates[k];
    text += (k == 0 ? " " : ", ") + std::string(t.caption) + " (" + std::string(t.button) + ")";
  }
  return text;
}

std::string SeedRange() { return "0.." + std::to_string(std::numeric_limits<std::uint64_t>::max()); }

long long ParseInRange(std::string_view option, std::string_view text, long long low, long long high) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  const std::string allowed = "allowed " + RangeText(low, high);
  if (text.empty() || stop != end || (error != std::errc() && error != std::errc::result_out_of_range)) {
    throw UsageError(std::string(option) + ": " + QuotedArgument(text) + " is not a whole number, " + allowed);
  }
  if (error == std::errc::result_out_of_range || value < low || value > high) {
    throw UsageError(std::string(option) + ": " + QuotedArgument(text) + " is out of range, " + allowed);
  }
  return value;
}

std::uint64_t ParseSeed(std::string_view text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || stop != end || error != std::errc()) {
    throw UsageError("--seed: " + QuotedArgument(text) + " is not an unsigned 64-bit number, allowed " + SeedRange());
  }
  return value;
}

OutputFormat ParseFormat(std::string_view text) {
  const auto refuse = [&](const char* why) -> OutputFormat {
    throw UsageError("--format: " + QuotedArgument(text) + " " + why + ", allowed " + std::string(kFormatAllowed));
  };
  const std::vector<std::string_view> fields = CommaFields(text);
  if (fields.size() != 3) return refuse("is not three fields");
  OutputFormat format;
  const std::optional<int> rate = WholeField(fields[0]);
  if (!rate || *rate < 8000 || *rate > 192000) return refuse("has a rate out of range");
  format.rate = *rate;
  if (fields[1] == "32f" || fields[1] == "32F") {
    format.bits = 32;
    format.isFloat = true;
  } else if (fields[1] == "8" || fields[1] == "16" || fields[1] == "24") {
    format.bits = *WholeField(fields[1]);
  } else {
    return refuse("has no such width");
  }
  const std::optional<int> channels = WholeField(fields[2]);
  if (!channels || (*channels != 1 && *channels != 2)) return refuse("has no such channel count");
  format.channels = *channels;
  return format;
}

Container ParseContainer(std::string_view text) {
  for (std::size_t k = 0; k < kContainerNames.size(); ++k) {
    if (SameIgnoringAsciiCase(text, kContainerNames[k])) return static_cast<Container>(k);
  }
  throw UsageError("--container: " + QuotedArgument(text) +
                   " is not a container, allowed wav, flac, ogg (Vorbis) or opus");
}

Container ContainerOf(std::string_view output) {
  const std::string extension = std::filesystem::path(output).extension().string();
  if (SameIgnoringAsciiCase(extension, ".flac")) return Container::Flac;
  if (SameIgnoringAsciiCase(extension, ".ogg") || SameIgnoringAsciiCase(extension, ".oga")) return Container::Vorbis;
  if (SameIgnoringAsciiCase(extension, ".opus")) return Container::Opus;
  return Container::Wav;
}

std::string_view ContainerExtension(Container container) noexcept {
  return kContainerNames[static_cast<std::size_t>(container)];
}

void CheckContainerHolds(Container container, int rate, int bits, bool isFloat) {
  if (container == Container::Flac && (isFloat || bits > 24)) {
    throw UsageError("--container flac holds 8, 16 or 24 bits, not 32f; choose another width with --format");
  }
  if (container == Container::Opus && rate != 8000 && rate != 12000 && rate != 16000 && rate != 24000 &&
      rate != 48000) {
    throw UsageError("--container opus holds 8000, 12000, 16000, 24000 or 48000 Hz, not " + std::to_string(rate) +
                     "; choose one with --format");
  }
}

}  // namespace kivora::recipe
