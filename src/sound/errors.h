// The sound road's errors, one hierarchy: every failure is a SoundError
// whose cause says where it came from, so the window can say what to do, and
// whose message says what failed and why (the file, the field, the value),
// ready to be shown as the technical reason under a friendlier sentence.
#pragma once

#include <stdexcept>
#include <string>

#include "io/errors.h"

namespace kivora::sound {

enum class FailureCause {
  Template,  // wav.wav missing, unreadable, truncated or rejected; sound too short
  Format,    // a format the sound device refuses
  Render,    // an arithmetic fault in the render
  Device,    // a sound device operation failed
  Write,     // the file could not be written
};

// A failure on the way from the template to a sound; what() is the
// technical reason.
class SoundError : public std::runtime_error {
 public:
  SoundError(FailureCause cause, const std::string& what) : std::runtime_error(what), cause_(cause) {}
  FailureCause cause() const noexcept { return cause_; }

 private:
  FailureCause cause_;
};

// wav.wav could not be opened or read, ended before its data chunk, or
// gives no sound (B = 0, fewer than 2 samples).
class TemplateError : public SoundError {
 public:
  explicit TemplateError(const std::string& what) : SoundError(FailureCause::Template, what) {}
};

// A wave format that no sound device here accepts, or a buffer of no bytes.
class FormatError : public SoundError {
 public:
  explicit FormatError(const std::string& what) : SoundError(FailureCause::Format, what) {}
};

// A WAV file could not be written: the file layer's error, which Save
// reports with the cause Write.
using WriteError = io::WriteError;

}  // namespace kivora::sound
