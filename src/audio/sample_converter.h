// Turns the bytes of a sound buffer into float samples at the device's rate,
// so that every accepted format sounds at its own pitch and level. The SDL
// implementation lives in audio/sdl; tests may give the mixer their own.
//
// The output comes in pieces, in order, so that a sound can start playing
// as soon as its first piece is converted: the conversion of the rest then
// overlaps the wait for the next device period instead of adding to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "audio/wave_format.h"

namespace kivora::audio {

class SampleConverter {
 public:
  using Sink = std::function<void(std::span<const float>)>;

  virtual ~SampleConverter() = default;

  // The most frames that ToDeviceRate delivers for `frameCount` frames.
  virtual std::size_t MaxOutputFrames(const WaveFormat& format, std::size_t frameCount, int deviceRate) const = 0;

  // `frames` holds whole frames of `format` (a format that CheckDeviceFormat
  // accepts). Delivers float samples (full scale 1) at `deviceRate`, with the
  // format's channel count, interleaved, in pieces of whole frames: the whole
  // sound, nothing cut off its end. Runs on the user-interface thread.
  // Throws DeviceError.
  virtual void ToDeviceRate(const WaveFormat& format, std::span<const std::uint8_t> frames, int deviceRate,
                            const Sink& deliver) const = 0;

  // The whole sound in one vector.
  std::vector<float> ConvertAll(const WaveFormat& format, std::span<const std::uint8_t> frames,
                                int deviceRate) const {
    std::vector<float> samples;
    ToDeviceRate(format, frames, deviceRate,
                 [&samples](std::span<const float> piece) { samples.insert(samples.end(), piece.begin(), piece.end()); });
    return samples;
  }
};

}  // namespace kivora::audio
