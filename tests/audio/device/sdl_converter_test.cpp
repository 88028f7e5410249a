// SDL_AudioStream conversion of every accepted format: a one-second sine
// comes out whole, at its pitch and its level, on both channels as given.
#include "audio/sdl/sdl_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace kivora::audio {
namespace {

struct ConversionCase {
  const char* name;
  sound::WaveFormat format;
  int deviceRate;
  friend void PrintTo(const ConversionCase& row, std::ostream* os) { *os << row.name; }
};

constexpr double kLeftAmplitude = 0.5;
constexpr double kRightAmplitude = 0.25;

// One second: the left channel at rate/25 Hz, the right one at twice that.
std::vector<std::uint8_t> Sine(const sound::WaveFormat& format) {
  std::vector<std::uint8_t> bytes;
  const double rate = format.samplesPerSec;
  for (std::uint32_t i = 0; i < format.samplesPerSec; ++i) {
    for (int c = 0; c < format.channels; ++c) {
      const double amplitude = c == 0 ? kLeftAmplitude : kRightAmplitude;
      const double value = amplitude * std::sin(2 * std::numbers::pi * (rate / 25) * (c + 1) * i / rate);
      if (format.bitsPerSample == 8) {
        bytes.push_back(static_cast<std::uint8_t>(std::lround(128 + 128 * value)));
      } else {
        const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(32768 * value)));
        bytes.push_back(static_cast<std::uint8_t>(sample & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(sample >> 8));
      }
    }
  }
  return bytes;
}

struct Measure {
  double frequency;  // from the rising zero crossings
  double rms;
};

// One channel over frames [from, to).
Measure Analyse(const std::vector<float>& samples, int channels, int channel, std::size_t from, std::size_t to,
                int rate) {
  double first = -1;
  double last = -1;
  int cycles = -1;
  double power = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    const double before = samples[(i - 1) * channels + channel];
    const double now = samples[i * channels + channel];
    power += now * now;
    if (before < 0 && now >= 0) {
      const double at = static_cast<double>(i - 1) + before / (before - now);
      if (first < 0) first = at;
      last = at;
      ++cycles;
    }
  }
  return {cycles > 0 ? cycles * rate / (last - first) : 0.0, std::sqrt(power / static_cast<double>(to - from - 1))};
}

class SdlConverterTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(SdlConverterTest, WholeSoundAtItsPitchAndLevel) {
  const ConversionCase& row = GetParam();
  const std::vector<float> out = SdlStreamConverter().ConvertAll(row.format, Sine(row.format), row.deviceRate);

  const int channels = row.format.channels;
  const std::size_t frames = out.size() / channels;
  // One second in: one second out, give or take the resampler's edge, and
  // not short by the 512 frames that one large put loses.
  EXPECT_NEAR(static_cast<double>(frames), row.deviceRate, row.deviceRate * 0.002 + 4);

  const double frequency = row.format.samplesPerSec / 25.0;
  const auto frame = [&](double seconds) { return static_cast<std::size_t>(seconds * row.deviceRate); };
  for (int c = 0; c < channels; ++c) {
    const double rms = (c == 0 ? kLeftAmplitude : kRightAmplitude) / std::sqrt(2.0);
    const Measure body = Analyse(out, channels, c, frame(0.05), frame(0.9), row.deviceRate);
    EXPECT_NEAR(body.frequency, frequency * (c + 1), frequency * (c + 1) * 0.01) << "channel " << c;
    EXPECT_NEAR(body.rms, rms, rms * 0.05) << "channel " << c;
    // A sound cut short would be silent in its last tenth.
    const Measure tail = Analyse(out, channels, c, frame(0.9), frame(0.99), row.deviceRate);
    EXPECT_GT(tail.rms, rms / 2) << "channel " << c;
  }
}

// What the mixer does: one period before the start, then steps on another
// thread. The samples are those of the whole conversion, and the first step
// converts no more than a few puts' worth.
TEST_P(SdlConverterTest, SteppedConversionGivesTheSameSamples) {
  const ConversionCase& row = GetParam();
  const std::vector<std::uint8_t> bytes = Sine(row.format);
  const SdlStreamConverter converter;
  const std::vector<float> whole = converter.ConvertAll(row.format, bytes, row.deviceRate);

  constexpr std::size_t kPeriod = 256;
  std::vector<float> stepped;
  const auto append = [&](std::span<const float> piece) { stepped.insert(stepped.end(), piece.begin(), piece.end()); };
  const auto conversion = converter.Begin(row.format, bytes, row.deviceRate);
  bool more = conversion->Step(kPeriod, append);
  const std::size_t firstStep = stepped.size() / row.format.channels;
  std::thread rest([&] {
    while (more) more = conversion->Step(4096, append);
  });
  rest.join();

  EXPECT_GE(firstStep, std::min(kPeriod, whole.size() / row.format.channels));
  if (row.format.samplesPerSec >= 8 * 512) {  // a sound of at least eight puts
    EXPECT_LT(firstStep, whole.size() / row.format.channels / 4) << "the first step converted most of the sound";
  }
  EXPECT_EQ(stepped, whole);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SdlConverterTest,
    ::testing::Values(ConversionCase{"EightBitMono11025To48000", {1, 1, 11025, 11025, 1, 8, 0, 0}, 48000},
                      ConversionCase{"SixteenBitStereo44100To48000", {1, 2, 44100, 176400, 4, 16, 0, 0}, 48000},
                      ConversionCase{"EightBitMono22050To44100", {1, 1, 22050, 22050, 1, 8, 0, 0}, 44100},
                      ConversionCase{"SixteenBitMono100To48000", {1, 1, 100, 200, 2, 16, 0, 0}, 48000},
                      ConversionCase{"EightBitStereo200000To48000", {1, 2, 200000, 400000, 2, 8, 0, 0}, 48000},
                      ConversionCase{"SixteenBitStereoAtTheDeviceRate", {1, 2, 48000, 192000, 4, 16, 0, 0}, 48000}),
    [](const ::testing::TestParamInfo<ConversionCase>& row) { return std::string(row.param.name); });

TEST(SdlConverterExactTest, SameRateOnlyChangesTheSampleFormat) {
  const sound::WaveFormat format{1, 1, 8000, 8000, 1, 8, 0, 0};
  const std::vector<std::uint8_t> bytes{0, 64, 128, 192, 255};
  EXPECT_EQ(SdlStreamConverter().ConvertAll(format, bytes, 8000),
            (std::vector<float>{-1.0f, -0.5f, 0.0f, 0.5f, 127.0f / 128}));
}

}  // namespace
}  // namespace kivora::audio
