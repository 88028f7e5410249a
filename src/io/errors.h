// Typed errors of the file layer. Each message names the file and gives the
// system's reason.
#pragma once

#include <stdexcept>
#include <string>

namespace kivora::io {

// A file could not be written.
class WriteError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace kivora::io
