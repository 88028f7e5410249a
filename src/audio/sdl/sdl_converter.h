// Sample conversion through SDL_AudioStream: 8-bit unsigned or 16-bit signed
// little-endian, mono or stereo, any accepted rate, to float at the device
// rate, with SDL's band-limited resampler.
#pragma once

#include "audio/sample_converter.h"

namespace kivora::audio {

class SdlStreamConverter final : public SampleConverter {
 public:
  std::size_t MaxOutputFrames(const sound::WaveFormat& format, std::size_t frameCount, int deviceRate) const override;
  std::unique_ptr<SampleConversion> Begin(const sound::WaveFormat& format, std::span<const std::uint8_t> frames,
                                          int deviceRate) const override;
};

}  // namespace kivora::audio
