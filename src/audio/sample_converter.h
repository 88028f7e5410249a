// Turns the bytes of a sound buffer into float samples at the device's rate,
// so that every accepted format sounds at its own pitch and level. The SDL
// implementation lives in audio/sdl; tests may give the mixer their own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "audio/wave_format.h"

namespace kivora::audio {

class SampleConverter {
 public:
  virtual ~SampleConverter() = default;

  // `frames` holds whole frames of `format` (a format that CheckDeviceFormat
  // accepts). Returns float samples (full scale 1) at `deviceRate`, with the
  // format's channel count, interleaved; the whole sound, nothing cut off
  // its end. Runs on the user-interface thread. Throws DeviceError.
  virtual std::vector<float> ToDeviceRate(const WaveFormat& format, std::span<const std::uint8_t> frames,
                                          int deviceRate) const = 0;
};

}  // namespace kivora::audio
