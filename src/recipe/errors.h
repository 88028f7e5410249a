// The one error of this layer: a bad option line.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "io/shown_text.h"

namespace kivora::recipe {

// An unknown option, a missing or out-of-range value, a combination that
// does not go together. The message is one line naming the option and what
// it allows, as kivora-render prints it.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message), message_(message) {}

  // The whole message: what() ends at a NUL that a quoted value brought in.
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

// An argument as messages show it: between single quotes, as given, a long
// one cut with an ellipsis (io::ShownText).
inline std::string QuotedArgument(std::string_view text) { return "'" + io::ShownText(text) + "'"; }

}  // namespace kivora::recipe
