// The real SDL device, headless: SDL's dummy driver for opening and pulling,
// its disk driver for what actually leaves the mixer.
#include "audio/sdl/sdl_sound_device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "audio/errors.h"
#include "audio/sdl/sdl_converter.h"
#include "ui/sound_controller.h"
#include "sound/wav_writer.h"
#include "render/render.h"
#include "sound_fakes.h"

namespace kivora::audio {
namespace {

using namespace std::chrono_literals;
using testing::FakeControls;
using testing::TemplateDir;

constexpr sound::WaveFormat k8BitMono11025{1, 1, 11025, 11025, 1, 8, 0, 0};

void UseDriver(const char* driver) { ::setenv("SDL_AUDIODRIVER", driver, 1); }

// Collects notifications until `done` or a generous deadline.
template <typename Done>
bool DispatchUntil(SoundDevice& device, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    device.DispatchNotifications();
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(SdlDeviceTest, NoOutputDeviceIsADeviceError) {
  UseDriver("no-such-driver");
  try {
    OpenDefaultSoundDevice();
    FAIL() << "opening should fail";
  } catch (const DeviceError& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr("no sound output"));
  }
}

TEST(SdlDeviceTest, DummyDriverPullsPlayingSoundsThroughTheMixer) {
  UseDriver("dummy");
  const auto device = SdlSoundDevice::Open();
  EXPECT_EQ(device->DriverName(), "dummy");
  EXPECT_GT(device->DeviceRate(), 0);
  EXPECT_TRUE(std::has_single_bit(static_cast<unsigned>(device->PeriodFrames())));
  EXPECT_LE(device->PeriodFrames(), device->DeviceRate() / 100) << "a period of 10 ms at most";

  TemplateDir dir;
  dir.WriteTemplate(k8BitMono11025, 11025);
  FakeControls controls;
  ui::SteadyClock clock;
  ui::SoundController controller(*device, dir.TemplatePath(), controls, controls, clock);
  std::vector<EventHandle> signalled;
  controller.CreateEvents([&](EventHandle event) { signalled.push_back(event); });
  controller.Play();

  ASSERT_TRUE(DispatchUntil(*device, [&] { return device->GetMixer().VoicesInFlight() == 0; }));
  EXPECT_THAT(signalled, ::testing::ElementsAre(controller.Event(0), controller.Event(1)));
  controller.DestroyEvents();
}

// Closing the device while sounds play, some of them still being converted:
// the audio and conversion threads end first, and the buffers, which may
// outlive the device, keep their bytes (the sanitizer jobs run this).
TEST(SdlDeviceTest, ClosingWhileSoundsPlayKeepsTheirBuffers) {
  UseDriver("dummy");
  auto device = SdlSoundDevice::Open();
  // 400000 bytes at 11025: 36 s of sound, some 20 ms of conversion each.
  constexpr std::int32_t kLong = 400000;
  const std::array<sound::WaveFormat, 3> formats{
      {k8BitMono11025, {1, 2, 44100, 176400, 4, 16, 0, 0}, {1, 1, 22050, 22050, 1, 8, 0, 0}}};
  std::vector<std::unique_ptr<SoundBuffer>> buffers;
  std::vector<std::vector<std::uint8_t>> written;
  for (int i = 0; i < 6; ++i) {
    const sound::WaveFormat& format = formats[static_cast<std::size_t>(i) % formats.size()];
    std::vector<std::uint8_t> bytes(kLong);
    for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<std::uint8_t>(b * 7 + i);
    buffers.push_back(device->CreateSoundBuffer({kSoundBufferFlags, kLong}, format));
    buffers.back()->WriteBuffer(0, bytes);
    buffers.back()->Play();
    written.push_back(std::move(bytes));
  }
  ASSERT_EQ(device->GetMixer().VoicesInFlight(), buffers.size());

  device.reset();

  TemplateDir dir;
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    EXPECT_NO_THROW(buffers[i]->Play()) << "nothing is left to sound it, and nothing fails";
    const std::filesystem::path saved = dir.path() / ("kept" + std::to_string(i) + ".wav");
    buffers[i]->SaveToFile(saved);
    EXPECT_EQ(testing::ReadFile(saved), sound::EncodeWaveFile(buffers[i]->Format(), written[i])) << "buffer " << i;
  }
  buffers.clear();
}

// Two plays 0.2 s apart through the disk driver: its file holds silence, the
// first sound alone, then both summed, then the second alone, sample for
// sample as the converter gives them.
TEST(SdlDeviceTest, DiskDriverRecordsFirstSoundAloneThenBothSummed) {
  TemplateDir dir;
  dir.WriteTemplate(k8BitMono11025, 11025);
  const std::filesystem::path output = dir.path() / "out.raw";
  UseDriver("disk");
  ::setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);

  FakeControls controls;
  ui::SteadyClock clock;
  int rate = 0;
  int period = 0;
  {
    const auto device = SdlSoundDevice::Open();
    rate = device->DeviceRate();
    period = device->PeriodFrames();
    ui::SoundController controller(*device, dir.TemplatePath(), controls, controls, clock);
    controller.Play();
    std::this_thread::sleep_for(200ms);
    controller.Play();
    ASSERT_EQ(controller.NextSlot(), 2);
    ASSERT_TRUE(DispatchUntil(*device, [&] { return device->GetMixer().VoicesInFlight() == 0; }));
  }  // closing the device writes out the last period

  const std::vector<std::uint8_t> raw = testing::ReadFile(output);
  std::vector<float> out(raw.size() / sizeof(float));
  std::memcpy(out.data(), raw.data(), out.size() * sizeof(float));
  const std::size_t frames = out.size() / 2;

  const std::vector<float> sound =
      SdlStreamConverter().ConvertAll(k8BitMono11025, render::RenderSamples(controls.params, 11024), rate);
  const auto at = [&](std::ptrdiff_t i) {
    return i >= 0 && i < static_cast<std::ptrdiff_t>(sound.size()) ? sound[static_cast<std::size_t>(i)] : 0.0f;
  };
  const auto firstHeard = std::find_if(sound.begin(), sound.end(), [](float s) { return s != 0.0f; });
  const auto firstOut = std::find_if(out.begin(), out.end(), [](float s) { return s != 0.0f; });
  ASSERT_NE(firstOut, out.end()) << "the file holds only silence";
  const std::ptrdiff_t first = (firstOut - out.begin()) / 2 - (firstHeard - sound.begin());
  EXPECT_EQ(first % period, 0) << "a sound starts at the beginning of a period";

  // Frames where the file differs from first(i) + second(i) for a second
  // sound starting at `second`.
  const auto mismatches = [&](std::ptrdiff_t second) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < frames; ++i) {
      const auto f = static_cast<std::ptrdiff_t>(i);
      const float expected = std::clamp(0.0f + at(f - first) + at(f - second), -1.0f, 1.0f);
      count += out[2 * i] != expected || out[2 * i + 1] != expected;
    }
    return count;
  };
  std::ptrdiff_t second = -1;
  for (std::ptrdiff_t candidate = first + period; candidate < first + rate; candidate += period) {
    if (mismatches(candidate) == 0) {
      second = candidate;
      break;
    }
  }
  ASSERT_NE(second, -1) << "no start of a second sound explains the file";
  const double apart = static_cast<double>(second - first) / rate;
  EXPECT_GT(apart, 0.1);
  EXPECT_LT(apart, 0.6);
  EXPECT_GE(frames, static_cast<std::size_t>(second) + sound.size()) << "the second sound plays to its end";
}

}  // namespace
}  // namespace kivora::audio
