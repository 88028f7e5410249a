// The values options take: their parsers, with the refusal each names, and
// the text that says what is allowed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kivora::recipe {

enum class Container { Wav, Flac, Vorbis, Opus };

// --format RATE,BITS,CHANNELS.
struct OutputFormat {
  int rate = 0;  // 8000..192000
  int bits = 0;  // 8, 16, 24, or 32 with isFloat
  bool isFloat = false;
  int channels = 0;  // 1 or 2

  friend bool operator==(const OutputFormat&, const OutputFormat&) = default;
};

std::string RangeText(long long low, long long high);

// "0..13 or one of "Square", ...".
std::string ListAllowed(std::span<const std::string_view> names);
std::string TemplatesAllowed();
std::string SeedRange();
extern const std::string_view kFormatAllowed;
extern const std::string_view kContainerAllowed;

// Each throws UsageError naming `option` and what is allowed.
long long ParseInRange(std::string_view option, std::string_view text, long long low, long long high);
std::uint64_t ParseSeed(std::string_view text);
OutputFormat ParseFormat(std::string_view text);
Container ParseContainer(std::string_view text);

// By the output's extension; anything else (and "-") is WAV.
Container ContainerOf(std::string_view output);

// The container's usual file name extension, without the dot.
std::string_view ContainerExtension(Container container) noexcept;

// Throws UsageError when `container` cannot hold the format (FLAC has no
// floating point, Opus only a few rates).
void CheckContainerHolds(Container container, int rate, int bits, bool isFloat);

}  // namespace kivora::recipe
