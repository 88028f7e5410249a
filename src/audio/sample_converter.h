// Turns the bytes of a sound buffer into float samples at the device's rate,
// so that every accepted format sounds at its own pitch and level. The SDL
// implementation lives in audio/sdl; tests may give the mixer their own.
//
// The output comes in pieces, in order, so that a sound can start playing
// as soon as its first piece is converted. A conversion can also run in
// steps: the mixer converts what the first device period needs before the
// sound starts and leaves the rest to a thread of its own, which keeps ahead
// of the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "audio/wave_format.h"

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

  // The most frames that ToDeviceRate delivers for `frameCount` frames.
  virtual std::size_t MaxOutputFrames(const WaveFormat& format, std::size_t frameCount, int deviceRate) const = 0;

  // `frames` holds whole frames of `format` (a format that CheckDeviceFormat
  // accepts). Delivers float samples (full scale 1) at `deviceRate`, with the
  // format's channel count, interleaved, in pieces of whole frames: the whole
  // sound, nothing cut off its end. Throws DeviceError.
  virtual void ToDeviceRate(const WaveFormat& format, std::span<const std::uint8_t> frames, int deviceRate,
                            const Sink& deliver) const = 0;

  // The same conversion in steps, delivering the same samples. `frames` and
  // this converter must outlive the conversion. This default converts the
  // whole sound in its first step.
  virtual std::unique_ptr<SampleConversion> Begin(const WaveFormat& format, std::span<const std::uint8_t> frames,
                                                  int deviceRate) const {
    return std::make_unique<WholeConversion>(*this, format, frames, deviceRate);
  }

  // The whole sound in one vector.
  std::vector<float> ConvertAll(const WaveFormat& format, std::span<const std::uint8_t> frames,
                                int deviceRate) const {
    std::vector<float> samples;
    ToDeviceRate(format, frames, deviceRate,
                 [&samples](std::span<const float> piece) { samples.insert(samples.end(), piece.begin(), piece.end()); });
    return samples;
  }

 private:
  class WholeConversion final : public SampleConversion {
   public:
    WholeConversion(const SampleConverter& converter, const WaveFormat& format, std::span<const std::uint8_t> frames,
                    int deviceRate)
        : converter_(converter), format_(format), frames_(frames), deviceRate_(deviceRate) {}

    bool Step(std::size_t, const Sink& deliver) override {
      converter_.ToDeviceRate(format_, frames_, deviceRate_, deliver);
      return false;
    }

   private:
    const SampleConverter& converter_;
    WaveFormat format_;
    std::span<const std::uint8_t> frames_;
    int deviceRate_;
  };
};

}  // namespace kivora::audio
