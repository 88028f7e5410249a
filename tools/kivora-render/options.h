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

#include "render/sound_parameters.h"

namespace kivora::cli {

// A bad command line: unknown option, missing or out-of-range value,
// missing -o. The message is one line naming the option and what it allows.
class UsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Command { Render, List, Help, Version };

struct RenderOptions {
  render::SoundParameters params;
  std::optional<std::uint64_t> seed;
  std::optional<std::filesystem::path> wavTemplate;  // none: wav.wav beside the program
  bool raw = false;
  std::string output;  // "-" is standard output
};

struct Invocation {
  Command command = Command::Render;
  RenderOptions options;  // for Command::Render
};

// `args` excludes the program name. Throws UsageError.
Invocation ParseArguments(std::span<const std::string_view> args);

std::string HelpText();
std::string VersionText();
std::string ListText();

}  // namespace kivora::cli
