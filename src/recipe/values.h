// The values options take: their parsers, with the refusal each names, and
// the text that says what is allowed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kivora::recipe {

// The containers kivora-render knows; which of them the installed libsndfile
// writes is the program's to ask.
enum class Container { Wav, Flac, Vorbis, Opus, Aiff, Au, Caf, W64, Mp3 };

struct ContainerInfo {
  Container container;
  std::string_view name;                         // as --container takes it, and a batch's extension
  std::string_view title;                        // "Ogg Vorbis"
  std::span<const std::string_view> extensions;  // without the dot, any case
  bool lossy;                                    // takes floating point, BITS does not apply
  int maxBits;                                   // 24 without floating point, 32 with it
  std::span<const int> rates;                    // the only rates it holds; empty: any
};

std::span<const ContainerInfo> Containers() noexcept;
const ContainerInfo& InfoOf(Container container) noexcept;

// --format RATE,BITS,CHANNELS.
struct OutputFormat {
  int rate = 0;  // 8000..192000
  int bits = 0;  // 8, 16, 24, or 32 with isFloat
  bool isFloat = false;
  int channels = 0;  // 1 or 2

  friend bool operator==(const OutputFormat&, const OutputFormat&) = default;
};

// A level in hundredths of a decibel, exact as typed ("-6", "1.5", "-0.25").
struct Decibels {
  int hundredths = 0;

  double Factor() const;     // 10^(dB / 20)
  std::string Text() const;  // "-6", "1.5"
  friend bool operator==(const Decibels&, const Decibels&) = default;
};

// A length of time, exact as typed: "0.25" seconds, "5" or "2.5" ms.
struct Duration {
  long long microseconds = 0;

  double Milliseconds() const noexcept { return static_cast<double>(microseconds) / 1000.0; }
  std::string SecondsText() const;       // "0.25"
  std::string MillisecondsText() const;  // "2.5"
  friend bool operator==(const Duration&, const Duration&) = default;
};

// Seconds with up to six decimals, or milliseconds with up to three, within
// low..high of that unit (milliseconds: low and high in ms). Throw UsageError.
Duration ParseSeconds(std::string_view option, std::string_view text, long long lowMs, long long highMs);
Duration ParseMilliseconds(std::string_view option, std::string_view text, long long lowMs, long long highMs);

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
// Whole or with up to two decimals, within low..high dB.
Decibels ParseDecibels(std::string_view option, std::string_view text, int low, int high);
std::string DecibelsAllowed(int low, int high);

// By the output's extension: none (and "-") is WAV, one no container uses
// is nullopt.
std::optional<Container> ContainerOf(std::string_view output);

// The extension of `output` with its dot, if it has one.
std::string ExtensionOf(std::string_view output);

// The container's usual file name extension, without the dot.
std::string_view ContainerExtension(Container container) noexcept;

// Throws UsageError when `container` cannot hold the format (FLAC has no
// floating point, Opus and MP3 only a few rates).
void CheckContainerHolds(Container container, int rate, int bits, bool isFloat);

}  // namespace kivora::recipe
