// Playback's own failure: the device. It is a sound::SoundError with the
// cause Device, so the window reports it beside the sound road's failures.
#pragma once

#include <string>

#include "sound/errors.h"

namespace kivora::audio {

// The sound device could not be opened or a device operation failed.
class DeviceError : public sound::SoundError {
 public:
  explicit DeviceError(const std::string& what) : sound::SoundError(sound::FailureCause::Device, what) {}
};

}  // namespace kivora::audio
