// Turns the bytes of a sound buffer into float samples at the device's rate,
// so that every accepted format sounds at its own pitch and level. The SDL
// implementation lives in audio/sdl; tests may give the mixer their own.
//
// One way in: Begin starts a conversion, whose steps deliver the output in
// pieces, in order, so that a sound can start playing as soon as its first
// piece is converted: the mixer converts what the first device period needs
// before the sound starts and leaves the rest to a thread of its own, which
// keeps ahead of the audio thread. ConvertAll is the same road in one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "sound/wave_format.h"

namespace kivora::audio {

// One sound's conversion, begun by SampleConverter::Begin. Its steps may run
// on different threads, never two at once.
class SampleConversion {
 public:
  using Sink = std::function<void(std::span<const float>)>;

  static constexpr std::size_t kWholeSound = std::numeric_limits<std::size_t>::max();

  virtual ~SampleConversion() = default;

  // Delivers the next pieces, in order, until at least `frames` frames have
  // been delivered by this step or the sound has been delivered whole.
  // Returns false once the whole sound has been delivered; no step follows
  // that one. Throws DeviceError.
  virtual bool Step(std::size_t frames, const Sink& deliver) = 0;
};

class SampleConverter {
 public:
  using Sink = SampleConversion::Sink;

  virtual ~SampleConverter() = default;

  // The most frames that a conversion of `frameCount` frames delivers.
  virtual std::size_t MaxOutputFrames(const sound::WaveFormat& format, std::size_t frameCount, int deviceRate) const = 0;

  // `frames` holds whole frames of `format` (a format that CheckDeviceFormat
  // accepts). The conversion delivers float samples (full scale 1) at
  // `deviceRate`, with the format's channel count, interleaved, in pieces of
  // whole frames: the whole sound, nothing cut off its end, whatever its
  // steps. `frames` and this converter must outlive the conversion. Throws
  // DeviceError.
  virtual std::unique_ptr<SampleConversion> Begin(const sound::WaveFormat& format, std::span<const std::uint8_t> frames,
                                                  int deviceRate) const = 0;

  // The whole sound in one vector, in one step.
  std::vector<float> ConvertAll(const sound::WaveFormat& format, std::span<const std::uint8_t> frames,
                                int deviceRate) const {
    std::vector<float> samples;
    Begin(format, frames, deviceRate)
        ->Step(SampleConversion::kWholeSound,
               [&samples](std::span<const float> piece) { samples.insert(samples.end(), piece.begin(), piece.end()); });
    return samples;
  }
};

}  // namespace kivora::audio
