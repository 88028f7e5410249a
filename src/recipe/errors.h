// The one error of this layer: a bad option line. It carries what went
// wrong as data (the kind, the option, the value as given) beside
// kivora-render's one-line message, so a face can say it in its own words.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "io/shown_text.h"

namespace kivora::recipe {

enum class UsageKind {
  UnknownOption,    // option: as given ("--wavefrom", "-x")
  AmbiguousOption,  // option: the prefix as given
  Operand,          // value: the word that is no option
  MissingValue,     // option: its message name ("--pitch")
  UnwantedValue,    // option: its message name; value: the argument
  BadValue,         // option: its message name; value: as given
  OpenQuote,        // a quote or backslash the recipe line leaves open
  NotInRecipe,      // option: an option of a run (-o, --random...)
  Combination,      // options that do not go together; option: the first named
};

// An unknown option, a missing or out-of-range value, a combination that
// does not go together. what() is one line naming the option and what it
// allows, as kivora-render prints it.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : UsageError(UsageKind::Combination, "", "", message) {}
  UsageError(UsageKind kind, std::string option, std::string value, const std::string& message)
      : std::runtime_error(message), kind_(kind), option_(std::move(option)), value_(std::move(value)),
        message_(message) {}

  UsageKind kind() const noexcept { return kind_; }
  const std::string& option() const noexcept { return option_; }
  const std::string& value() const noexcept { return value_; }
  // The whole message: what() ends at a NUL that a quoted value brought in.
  const std::string& Message() const noexcept { return message_; }

 private:
  UsageKind kind_;
  std::string option_;
  std::string value_;
  std::string message_;
};

// An argument as messages show it: between single quotes, as given, a long
// one cut with an ellipsis (io::ShownText).
inline std::string QuotedArgument(std::string_view text) { return "'" + io::ShownText(text) + "'"; }

}  // namespace kivora::recipe
