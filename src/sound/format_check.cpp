// The formats a sound device here accepts. The template's header is passed on
// unchecked by the reader; this is where a format that no device could play,
// or a sample rate that would ask for a buffer of gigabytes, is refused.
#include <cstdint>
#include <string>

#include "sound/errors.h"
#include "sound/wave_format.h"

namespace kivora::sound {

namespace {

constexpr std::uint32_t kMinSampleRate = 100;
constexpr std::uint32_t kMaxSampleRate = 200000;

[[noreturn]] void Refuse(const char* field, std::uint64_t value, const std::string& allowed) {
  throw FormatError("unsupported wave format: " + std::string(field) + " is " + std::to_string(value) +
                    ", allowed " + allowed);
}

}  // namespace

void CheckDeviceFormat(const WaveFormat& format) {
  if (format.formatTag != 1) Refuse("format tag", format.formatTag, "1 (PCM)");
  if (format.channels != 1 && format.channels != 2) Refuse("channels", format.channels, "1 or 2");
  if (format.bitsPerSample != 8 && format.bitsPerSample != 16) {
    Refuse("bits per sample", format.bitsPerSample, "8 or 16");
  }
  const unsigned expectedAlign = format.channels * format.bitsPerSample / 8u;
  if (format.blockAlign != expectedAlign) {
    Refuse("block align", format.blockAlign,
           std::to_string(expectedAlign) + " (channels x bits per sample / 8)");
  }
  if (format.samplesPerSec < kMinSampleRate || format.samplesPerSec > kMaxSampleRate) {
    Refuse("sample rate", format.samplesPerSec,
           std::to_string(kMinSampleRate) + ".." + std::to_string(kMaxSampleRate));
  }
}

}  // namespace kivora::sound
