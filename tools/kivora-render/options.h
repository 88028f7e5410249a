// The command line of kivora-render, parsed into what one run does. The
// options themselves are the rows of recipe/option_table.h; this adds how
// they combine into a run. Kept apart from main so every rule is tested
// without starting a process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "recipe/command_line.h"
#include "recipe/errors.h"
#include "recipe/values.h"
#include "render/catalog.h"
#include "render/sound_parameters.h"

namespace kivora::cli {

using recipe::CheckContainerHolds;
using recipe::Command;
using recipe::Container;
using recipe::ContainerExtension;
using recipe::OutputFormat;
using recipe::SettingOverrides;
// A bad command line: the message is one line naming the option and what it
// allows. A container that cannot hold the chosen format is one too.
using recipe::UsageError;

struct RenderOptions {
  // The sound as the command line gives it: settings (the template, then
  // the overrides), seed and export options (--format, --container as
  // given, --gain, --norm).
  recipe::Recipe recipe;
  std::optional<std::filesystem::path> wavTemplate;  // none: wav.wav beside the program
  bool raw = false;
  std::string output;                    // "-" is standard output; a folder for many sounds
  Container container = Container::Wav;  // --container, else the output's extension
  bool allTemplates = false;
  bool random = false;
  bool mutate = false;
  std::uint32_t count = 1;  // --random or --mutate --count K
  bool describe = false;
  std::optional<std::string> recipesFile;  // --recipes FILE|-
  bool asciiNames = false;                 // --names ascii
  bool quiet = false;                      // no warnings
  bool audible = false;                    // --random: no silent draw
  std::optional<std::string> sprite;       // --sprite FILE.json: many sounds into the one file -o
  recipe::Duration spriteGap{300000};      // --sprite-gap

  bool ManySounds() const noexcept { return allTemplates || count > 1 || recipesFile.has_value(); }
  // Many sounds into a folder, not into one bank.
  bool IntoFolder() const noexcept { return ManySounds() && !sprite; }
};

struct Invocation {
  Command command = Command::Render;
  RenderOptions options;  // for Command::Render
};

// A file name whose extension belongs to another container than the one
// that writes it lies to every program that opens it by its name: throws
// UsageError naming `what` (-o, a recipe line) and both containers. No
// extension, or one no container uses, is left alone.
void CheckNameMatchesContainer(std::string_view what, std::string_view name, Container container, bool raw);

// `args` excludes the program name. Throws UsageError.
Invocation ParseArguments(std::span<const std::string_view> args);

}  // namespace kivora::cli
