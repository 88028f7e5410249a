// Typed errors of the file layer. Each message names the file and gives the
// system's reason.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kivora::io {

// A file could not be written.
class WriteError : public std::runtime_error {
 public:
  explicit WriteError(const std::string& what) : std::runtime_error(what), reason_(what) {}
  // "cannot write '<path>': <reason>"
  WriteError(const std::filesystem::path& path, const std::string& reason);

  // The message without the path, for lists that show the path already.
  const std::string& Reason() const noexcept { return reason_; }

 private:
  std::string reason_;
};

}  // namespace kivora::io
