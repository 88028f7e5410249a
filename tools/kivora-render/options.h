// The command line of kivora-render, parsed into what one run does. Kept
// apart from main so every rule (ranges, list texts, template then
// overrides) is tested without starting a process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "render/catalog.h"
#include "render/sound_parameters.h"

namespace kivora::cli {

// A bad command line: unknown option, missing or out-of-range value,
// missing -o, a container that cannot hold the chosen format. The message is
// one line naming the option and what it allows.
class UsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Command { Render, List, Help, Version };

enum class Container { Wav, Flac, Vorbis, Opus };

// --format RATE,BITS,CHANNELS.
struct OutputFormat {
  int rate = 0;  // 8000..192000
  int bits = 0;  // 8, 16, 24, or 32 with isFloat
  bool isFloat = false;
  int channels = 0;  // 1 or 2

  friend bool operator==(const OutputFormat&, const OutputFormat&) = default;
};

// Settings given on the command line, applied over a template's settings,
// and those over a random draw, whatever the order of the options.
struct SettingOverrides {
  std::optional<std::int16_t> waveform, envelope, pitchMode, pitch, vcfLevel;
  bool waveVariation = false, bigChange = false, bpo = false, vcf = false, resonance = false;

  render::SoundParameters ApplyTo(render::SoundParameters base) const;
};

struct RenderOptions {
  render::SoundParameters params;  // the template, then the overrides
  SettingOverrides overrides;
  const render::SoundTemplate* soundTemplate = nullptr;
  std::optional<std::uint64_t> seed;
  std::optional<std::filesystem::path> wavTemplate;  // none: wav.wav beside the program
  bool raw = false;
  std::string output;                    // "-" is standard output; a folder for many sounds
  std::optional<OutputFormat> format;    // none: the template's format, as saving writes it
  Container container = Container::Wav;  // --container, else the output's extension
  bool allTemplates = false;
  bool random = false;
  std::uint32_t count = 1;  // --random --count K
  bool describe = false;

  bool ManySounds() const noexcept { return allTemplates || count > 1; }
};

struct Invocation {
  Command command = Command::Render;
  RenderOptions options;  // for Command::Render
};

// `args` excludes the program name. Throws UsageError. Goes through the C
// library's getopt_long, whose state is global: call it from one thread.
Invocation ParseArguments(std::span<const std::string_view> args);

// Throws UsageError when `container` cannot hold `format` (FLAC has no
// floating point, Opus only a few rates). Checked at parse time for
// --format, and again with the template's format when there is none.
void CheckContainerHolds(Container container, int rate, int bits, bool isFloat);

// The container's usual file name extension, without the dot.
std::string_view ContainerExtension(Container container) noexcept;

// A list entry by index digits or text; ASCII letters match in any case,
// everything else exactly. Nullopt if none.
std::optional<int> FindListEntry(std::string_view text, std::span<const std::string_view> names) noexcept;

std::string HelpText();
std::string VersionText();
std::string ListText();

}  // namespace kivora::cli
