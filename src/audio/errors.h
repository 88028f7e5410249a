// Typed errors of the audio layer. Each message says what failed and why
// (the file, the field, the value), ready to be shown as the technical
// reason under a friendlier sentence.
#pragma once

#include <stdexcept>
#include <string>

#include "io/errors.h"

namespace kivora::audio {

// wav.wav could not be opened or read, or ended before its data chunk.
class TemplateError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A wave format that no sound device here accepts (or B = 0 / too short).
class FormatError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A WAV file could not be written; carries the system's reason.
using WriteError = io::WriteError;

// The sound device could not be opened or a device operation failed.
class DeviceError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace kivora::audio
