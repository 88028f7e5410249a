// kivora-render's options, one row each: its names, whether it takes a
// value, its help, what it allows, how it sets the command line and how it
// prints in a recipe line. The scanner, the help, the messages, the recipe
// printer and the bash completion (through --help) all read these rows.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recipe/command_line.h"

namespace kivora::recipe {

struct OptionRow;

// One option as the line gives it.
struct GivenOption {
  std::string_view value;  // empty for an option without a value
  bool alone = false;      // the option is the whole command line
  bool hasValue = false;   // a value was given (an optional one may not be)
};

struct OptionRow {
  std::string longName;        // "waveform"
  char shortName = '\0';       // 'o'; none: '\0'
  std::string valueName;       // "K"; empty: the option takes no value
  std::string help;            // its --help text, one line each
  std::string allowed;         // what messages say is allowed
  bool inRecipe = false;       // a recipe line may hold it
  bool namedByShort = false;   // messages name it by its short form (-o)
  bool valueOptional = false;  // --norm or --norm=-3
  bool anywhere = false;       // --help, --version: wins wherever it stands
  // Throws UsageError for a value it refuses.
  std::function<void(CommandLine&, const OptionRow&, const GivenOption&)> apply;
  // Appends " --name value" when the recipe needs it; none: never printed.
  std::function<void(const Recipe&, std::string&)> print;

  bool TakesValue() const noexcept { return !valueName.empty(); }
  std::string MessageName() const;  // "--waveform", "-o"
};

// Every option, in the order --help shows them and a recipe prints them.
const std::vector<OptionRow>& OptionTable();

// The option part of --help: "  --pitch P           pitch slider, ...".
std::string OptionHelpLines(std::span<const OptionRow> rows);

}  // namespace kivora::recipe
