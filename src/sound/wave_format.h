// The format record read from the wave template, laid out like the
// platform's wave format record it stands in for.
#pragma once

#include <cstdint>

namespace kivora::sound {

struct WaveFormat {
  std::uint16_t formatTag = 0;
  std::uint16_t channels = 0;
  std::uint32_t samplesPerSec = 0;
  std::uint32_t avgBytesPerSec = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
  std::uint16_t extraSize = 0;  // always 0
  std::uint32_t extra = 0;      // always 0

  friend bool operator==(const WaveFormat&, const WaveFormat&) = default;
};

// 8-bit mono, 11025 samples per second: the format of the default wav.wav.
inline constexpr WaveFormat kDefaultWaveFormat{1, 1, 11025, 11025, 1, 8, 0, 0};

// The byte that sounds silent in this format: 128 for unsigned 8-bit
// samples, 0 for signed 16-bit ones. Bytes of a sound past its samples hold it.
inline constexpr std::uint8_t SilenceByte(const WaveFormat& format) noexcept {
  return format.bitsPerSample == 8 ? 128 : 0;
}

// Throws FormatError unless a sound device here accepts the format: PCM
// (tag 1), 1 or 2 channels, 8 or 16 bits, block align = channels * bits / 8,
// 100..200000 samples per second. Shared by the sound device and
// kivora-render so both refuse the same templates.
void CheckDeviceFormat(const WaveFormat& format);

}  // namespace kivora::sound
