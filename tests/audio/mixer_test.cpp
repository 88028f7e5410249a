// The mixer driven by hand on a fixed device format (float stereo), with a
// converter whose output is plain arithmetic.
#include "audio/mixer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "audio/errors.h"
#include "sound_fakes.h"

namespace kivora::audio {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::HoldConverter;

constexpr sound::WaveFormat k8BitMono{1, 1, 11025, 11025, 1, 8, 0, 0};
constexpr sound::WaveFormat k16BitStereo{1, 2, 11025, 44100, 4, 16, 0, 0};

// Device rate = source rate, converted in steps of the frames the mixer asks
// for, in pieces of at most three frames. Gated, every step on another
// thread than Play's waits until the test lets it go, so the test can mix
// while the rest of a sound is still being converted.
class SteppedConverter final : public SampleConverter {
 public:
  // failingStep: the step (0 being Play's first) that throws DeviceError.
  explicit SteppedConverter(bool gated, int failingStep = -1) : gated_(gated), failingStep_(failingStep) {}

  std::size_t MaxOutputFrames(const sound::WaveFormat&, std::size_t frameCount, int) const override { return frameCount; }

  std::unique_ptr<SampleConversion> Begin(const sound::WaveFormat& format, std::span<const std::uint8_t> frames,
                                          int) const override {
    return std::make_unique<Conversion>(*this, format, frames);
  }

  // Lets the next `count` waiting steps run.
  void LetStepsGo(int count) {
    {
      const std::lock_guard lock(mutex_);
      allowed_ += count;
    }
    changed_.notify_all();
  }
  // Until `count` steps have been held at the gate, or have delivered
  // their pieces; false after a generous deadline.
  bool WaitForHeldSteps(int count) const { return WaitFor([&] { return held_ >= count; }); }
  bool WaitForSteps(int count) const { return WaitFor([&] { return stepsDone_ >= count; }); }
  // No step waits any more (so that a failed test cannot hang the mixer's end).
  void OpenGate() { LetStepsGo(1 << 20); }

 private:
  class Conversion final : public SampleConversion {
   public:
    Conversion(const SteppedConverter& converter, const sound::WaveFormat& format, std::span<const std::uint8_t> frames)
        : converter_(converter), format_(format), frames_(frames), began_(std::this_thread::get_id()) {}

    bool Step(std::size_t frames, const Sink& deliver) override {
      if (std::this_thread::get_id() != began_) converter_.WaitForTurn();
      if (steps_++ == converter_.failingStep_) throw DeviceError("fake: conversion failed");
      std::vector<float> piece;
      for (std::size_t delivered = 0; delivered < frames && next_ < frames_.size(); next_ += format_.blockAlign) {
        for (std::size_t c = 0; c < format_.channels; ++c) {
          piece.push_back(testing::DecodeSample(format_, frames_.data() + next_ + c * format_.bitsPerSample / 8));
        }
        ++delivered;
        if (piece.size() == 3 * format_.channels || delivered == frames) {
          deliver(piece);
          piece.clear();
        }
      }
      if (!piece.empty()) deliver(piece);
      converter_.StepDone();
      return next_ < frames_.size();
    }

   private:
    const SteppedConverter& converter_;
    sound::WaveFormat format_;
    std::span<const std::uint8_t> frames_;
    std::size_t next_ = 0;  // byte offset of the next frame
    std::thread::id began_;
    int steps_ = 0;
  };

  void WaitForTurn() const {
    if (!gated_) return;
    std::unique_lock lock(mutex_);
    ++held_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return allowed_ > 0; });
    --allowed_;
  }
  bool WaitFor(const std::function<bool()>& done) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), done);
  }
  void StepDone() const {
    {
      const std::lock_guard lock(mutex_);
      ++stepsDone_;
    }
    changed_.notify_all();
  }

  const bool gated_;
  const int failingStep_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable int allowed_ = 0;
  mutable int held_ = 0;
  mutable int stepsDone_ = 0;
};

// Exactly floor(frames x device rate / source rate) frames of silence, as a
// resampler might give for a rate that is not a whole multiple.
class RatioConverter final : public SampleConverter {
 public:
  std::size_t MaxOutputFrames(const sound::WaveFormat& format, std::size_t frameCount, int deviceRate) const override {
    return static_cast<std::size_t>(static_cast<std::uint64_t>(frameCount) * static_cast<std::uint64_t>(deviceRate) /
                                    format.samplesPerSec);
  }
  std::unique_ptr<SampleConversion> Begin(const sound::WaveFormat& format, std::span<const std::uint8_t> frames,
                                          int deviceRate) const override {
    const std::size_t count = MaxOutputFrames(format, frames.size() / format.blockAlign, deviceRate);
    return std::make_unique<testing::OneStepConversion>(
        [count, format](const Sink& deliver) { deliver(std::vector<float>(count * format.channels, 0.0f)); });
  }
};

class MixerTest : public ::testing::Test {
 protected:
  explicit MixerTest(int deviceRate = 11025) : converter(std::make_shared<HoldConverter>()), mixer(deviceRate, converter) {}

  std::unique_ptr<SoundBuffer> Buffer(const sound::WaveFormat& format, std::vector<std::uint8_t> bytes) {
    auto buffer = mixer.CreateSoundBuffer({kSoundBufferFlags, static_cast<std::int32_t>(bytes.size())}, format);
    buffer->WriteBuffer(0, bytes);
    return buffer;
  }

  // The next `frames` stereo frames of output.
  std::vector<float> Pull(std::size_t frames) {
    std::vector<float> out(2 * frames, 99.0f);
    mixer.Mix(out);
    return out;
  }

  std::shared_ptr<HoldConverter> converter;
  Mixer mixer;
};

struct ConvertCase {
  const char* name;
  sound::WaveFormat format;
  std::vector<std::uint8_t> bytes;
  std::vector<float> frames;  // expected stereo output, then silence
  friend void PrintTo(const ConvertCase& row, std::ostream* os) { *os << row.name; }
};

class MixerConvertTest : public MixerTest, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(MixerConvertTest, PlaysTheBufferOnceFromByteZero) {
  const ConvertCase& row = GetParam();
  auto buffer = Buffer(row.format, row.bytes);
  buffer->Play();

  std::vector<float> expected = row.frames;
  expected.resize(expected.size() + 6, 0.0f);  // three frames of silence after the end
  EXPECT_THAT(Pull(expected.size() / 2), ElementsAreArray(expected));
  EXPECT_THAT(Pull(2), ElementsAre(0.0f, 0.0f, 0.0f, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, MixerConvertTest,
    ::testing::Values(
        ConvertCase{"EightBitMonoOnBothSides", k8BitMono, {128, 192, 64, 255, 0},
                    {0.0f, 0.0f, 0.5f, 0.5f, -0.5f, -0.5f, 127.0f / 128, 127.0f / 128, -1.0f, -1.0f}},
        ConvertCase{"SixteenBitStereoLeftThenRight",
                    k16BitStereo,
                    {0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F, 0x00, 0x80},
                    {0.5f, -0.5f, 32767.0f / 32768, -1.0f}},
        // 10 bytes of 16-bit stereo: two frames and half a frame, which is not played.
        ConvertCase{"TrailingPartialFrameNotPlayed",
                    k16BitStereo,
                    {0x00, 0x20, 0x00, 0x20, 0x00, 0x20, 0x00, 0x20, 0xFF, 0x7F},
                    {0.25f, 0.25f, 0.25f, 0.25f}}),
    [](const ::testing::TestParamInfo<ConvertCase>& row) { return std::string(row.param.name); });

// A sound converted whole plays to its last frame in pulls of any size:
// no underrun is counted at its end, the voice ends and its end is signalled.
TEST_F(MixerTest, FullyConvertedSoundEndsWithoutAnUnderrun) {
  for (const std::size_t pull : {std::size_t{1}, std::size_t{7}, std::size_t{40}, std::size_t{41}, std::size_t{64}}) {
    int signals = 0;
    const EventHandle event = mixer.CreateEvent([&](EventHandle) { ++signals; });
    std::vector<std::uint8_t> bytes(40);
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<std::uint8_t>(129 + k);
    auto buffer = Buffer(k8BitMono, bytes);
    const std::array<NotificationPosition, 1> end{{{39, event}}};
    buffer->SetNotificationPositions(end);
    buffer->Play();
    std::vector<float> heard;
    while (heard.size() < 2 * 48) {
      const std::vector<float> out = Pull(pull);
      heard.insert(heard.end(), out.begin(), out.end());
    }
    for (std::size_t k = 0; k < 48; ++k) {
      const float expected = k < bytes.size() ? (static_cast<float>(bytes[k]) - 128) / 128 : 0.0f;
      ASSERT_EQ(heard[2 * k], expected) << "pulls of " << pull << ", frame " << k;
      ASSERT_EQ(heard[2 * k + 1], expected) << "pulls of " << pull << ", frame " << k;
    }
    mixer.DispatchNotifications();
    EXPECT_EQ(mixer.ConversionUnderruns(), 0u) << "pulls of " << pull;
    EXPECT_EQ(mixer.VoicesInFlight(), 0u) << "pulls of " << pull;
    EXPECT_EQ(signals, 1) << "pulls of " << pull;
    mixer.DestroyEvent(event);
  }
}

TEST_F(MixerTest, NewBufferIsSilenceOfItsFormat) {
  // 128 is silence for 8-bit, 0 for 16-bit: unwritten bytes must not click.
  auto eight = mixer.CreateSoundBuffer({kSoundBufferFlags, 4}, k8BitMono);
  auto sixteen = mixer.CreateSoundBuffer({kSoundBufferFlags, 8}, k16BitStereo);
  eight->Play();
  sixteen->Play();
  EXPECT_THAT(Pull(4), ::testing::Each(0.0f));
  EXPECT_EQ(mixer.VoicesInFlight(), 2u);
}

TEST_F(MixerTest, OverlappingBuffersSumAndClip) {
  auto first = Buffer(k8BitMono, {160, 160, 160, 224, 224});  // 0.25, then 0.75
  auto second = Buffer(k8BitMono, {64, 224, 224});          // -0.5, then 0.75
  first->Play();
  EXPECT_THAT(Pull(2), ElementsAre(0.25f, 0.25f, 0.25f, 0.25f));
  second->Play();
  EXPECT_THAT(Pull(4), ElementsAre(-0.25f, -0.25f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f));
}

TEST_F(MixerTest, ReleasedBufferStopsAndItsVoiceIsFreed) {
  auto kept = Buffer(k8BitMono, std::vector<std::uint8_t>(100, 160));
  auto released = Buffer(k8BitMono, std::vector<std::uint8_t>(100, 192));
  kept->Play();
  released->Play();
  EXPECT_THAT(Pull(1), ElementsAre(0.75f, 0.75f));

  released.reset();
  EXPECT_THAT(Pull(1), ElementsAre(0.25f, 0.25f));
  mixer.DispatchNotifications();
  EXPECT_EQ(mixer.VoicesInFlight(), 1u);
}

TEST_F(MixerTest, ConvertedSamplesExistOnlyWhilePlaying) {
  auto buffer = Buffer(k8BitMono, std::vector<std::uint8_t>(10, 200));
  EXPECT_EQ(mixer.VoicesInFlight(), 0u);
  buffer->Play();
  EXPECT_EQ(mixer.VoicesInFlight(), 1u);
  Pull(10);
  EXPECT_EQ(mixer.VoicesInFlight(), 1u) << "freed on the user-interface thread only";
  mixer.DispatchNotifications();
  EXPECT_EQ(mixer.VoicesInFlight(), 0u);

  buffer->Play();  // a finished buffer plays again from byte 0
  EXPECT_EQ(mixer.VoicesInFlight(), 1u);
  EXPECT_EQ(converter->calls, 2);
}

TEST_F(MixerTest, PlayWhilePlayingHasNoEffect) {
  auto buffer = Buffer(k8BitMono, {192, 192, 192, 192});
  buffer->Play();
  Pull(1);
  buffer->Play();
  EXPECT_THAT(Pull(4), ElementsAre(0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f));
  EXPECT_EQ(converter->calls, 1);
}

TEST_F(MixerTest, TimesTheMixThatFirstSoundsAStartedVoice) {
  auto buffer = Buffer(k8BitMono, {192, 192, 192, 192});
  buffer->Play();
  EXPECT_EQ(mixer.LastVoiceFirstMixed(), std::chrono::steady_clock::time_point{}) << "not mixed yet";
  const auto before = std::chrono::steady_clock::now();
  Pull(1);
  const auto after = std::chrono::steady_clock::now();
  const auto first = mixer.LastVoiceFirstMixed();
  EXPECT_GE(first, before);
  EXPECT_LE(first, after);
  Pull(1);
  EXPECT_EQ(mixer.LastVoiceFirstMixed(), first) << "only a voice's first Mix counts";
}

TEST_F(MixerTest, TooManyVoicesRefusedUntilSomeFinish) {
  std::vector<std::unique_ptr<SoundBuffer>> buffers;
  for (std::size_t i = 0; i <= kMaxVoices; ++i) buffers.push_back(Buffer(k8BitMono, {192}));
  for (std::size_t i = 0; i < kMaxVoices; ++i) buffers[i]->Play();
  EXPECT_THROW(buffers.back()->Play(), DeviceError);

  Pull(1);  // every voice ends; the next Play collects them first
  buffers.back()->Play();
  EXPECT_EQ(mixer.VoicesInFlight(), 1u);
}

class MixerNotifyTest : public MixerTest {
 protected:
  MixerNotifyTest() : MixerTest(22050) {}  // twice the buffers' rate

  void SetUp() override {
    for (EventHandle* event : {&event0, &event1}) {
      *event = mixer.CreateEvent([this](EventHandle e) { signalled.push_back(e); });
    }
  }

  EventHandle event0 = 0;
  EventHandle event1 = 0;
  std::vector<EventHandle> signalled;
};

TEST_F(MixerNotifyTest, PositionsAtHalfAndLastByteOfAPlayedBuffer) {
  constexpr std::int32_t b = 11;  // B \ 2 = 5, B - 1 = 10; device frames 10 and 20
  auto buffer = Buffer(k8BitMono, std::vector<std::uint8_t>(b, 128));
  const std::array<NotificationPosition, 2> positions{{{b / 2, event0}, {b - 1, event1}}};
  buffer->SetNotificationPositions(positions);
  buffer->Play();

  Pull(10);  // device frames 0..9
  mixer.DispatchNotifications();
  EXPECT_TRUE(signalled.empty());
  Pull(1);  // frame 10: source byte 5
  EXPECT_TRUE(signalled.empty()) << "delivered by DispatchNotifications only";
  mixer.DispatchNotifications();
  EXPECT_THAT(signalled, ElementsAre(event0));
  Pull(10);  // frames 11..20, the last one being source byte 10
  mixer.DispatchNotifications();
  EXPECT_THAT(signalled, ElementsAre(event0, event1));
  Pull(30);
  mixer.DispatchNotifications();
  EXPECT_THAT(signalled, ElementsAre(event0, event1)) << "once per playback";
}

TEST_F(MixerNotifyTest, NoneForABufferNotPlayedOrReleasedEarly) {
  auto silent = Buffer(k8BitMono, std::vector<std::uint8_t>(20, 128));
  auto released = Buffer(k8BitMono, std::vector<std::uint8_t>(20, 128));
  const std::array<NotificationPosition, 2> positions{{{10, event0}, {19, event1}}};
  silent->SetNotificationPositions(positions);
  released->SetNotificationPositions(positions);
  released->Play();
  Pull(4);
  released.reset();
  Pull(100);
  mixer.DispatchNotifications();
  EXPECT_TRUE(signalled.empty());
}

TEST_F(MixerNotifyTest, OffsetInTrailingPartialFrameSignalsAtTheEnd) {
  auto buffer = Buffer(k16BitStereo, std::vector<std::uint8_t>(10, 0));  // two frames and two bytes
  const std::array<NotificationPosition, 1> positions{{{9, event1}}};
  buffer->SetNotificationPositions(positions);
  buffer->Play();
  Pull(3);
  mixer.DispatchNotifications();
  EXPECT_TRUE(signalled.empty());
  Pull(1);  // the fourth and last device frame
  mixer.DispatchNotifications();
  EXPECT_THAT(signalled, ElementsAre(event1));
}

TEST_F(MixerNotifyTest, DestroyedEventIsNotDelivered) {
  auto buffer = Buffer(k8BitMono, {128, 128});
  const std::array<NotificationPosition, 2> positions{{{0, event0}, {1, event1}}};
  buffer->SetNotificationPositions(positions);
  buffer->Play();
  Pull(4);
  mixer.DestroyEvent(event0);
  mixer.DispatchNotifications();
  EXPECT_THAT(signalled, ElementsAre(event1));
}

struct RoundingCase {
  const char* name;
  sound::WaveFormat format;
  int deviceRate;
  std::int32_t bufferBytes;
  std::int32_t offset;
  std::size_t frame;  // the device frame whose output signals the event
  friend void PrintTo(const RoundingCase& row, std::ostream* os) { *os << row.name; }
};

class MixerNotifyRoundingTest : public ::testing::TestWithParam<RoundingCase> {};

// The offset's frame, then that frame times the device rate over the
// sound's, each rounded down: never a frame later than the exact position.
TEST_P(MixerNotifyRoundingTest, PositionIsTheDeviceFrameRoundedDown) {
  const RoundingCase& row = GetParam();
  Mixer mixer(row.deviceRate, std::make_shared<RatioConverter>());
  int signals = 0;
  const EventHandle event = mixer.CreateEvent([&](EventHandle) { ++signals; });
  auto buffer = mixer.CreateSoundBuffer({kSoundBufferFlags, row.bufferBytes}, row.format);
  const std::array<NotificationPosition, 1> positions{{{row.offset, event}}};
  buffer->SetNotificationPositions(positions);
  buffer->Play();

  std::vector<float> out(2 * row.frame);
  mixer.Mix(out);  // frames 0 .. frame - 1
  mixer.DispatchNotifications();
  EXPECT_EQ(signals, 0) << "signalled before device frame " << row.frame;
  out.resize(2);
  mixer.Mix(out);
  mixer.DispatchNotifications();
  EXPECT_EQ(signals, 1) << "not signalled with device frame " << row.frame;
}

constexpr sound::WaveFormat k8BitMono22050{1, 1, 22050, 22050, 1, 8, 0, 0};
constexpr sound::WaveFormat k8BitMono48000{1, 1, 48000, 48000, 1, 8, 0, 0};
constexpr sound::WaveFormat k16BitStereo44100{1, 2, 44100, 176400, 4, 16, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Rates, MixerNotifyRoundingTest,
    ::testing::Values(
        // 5512 x 48000 / 11025 = 23997.8
        RoundingCase{"HalfOfAnOddBAt11025To48000", k8BitMono, 48000, 11025, 5512, 23997},
        // 11024 x 48000 / 11025 = 47995.6
        RoundingCase{"LastByteAt11025To48000", k8BitMono, 48000, 11025, 11024, 47995},
        // 11024 x 48000 / 22050 = 23997.8
        RoundingCase{"HalfAt22050To48000", k8BitMono22050, 48000, 22050, 11024, 23997},
        // byte 22050 is in frame 5512 (of four bytes); 5512 x 48000 / 44100 = 5999.5
        RoundingCase{"HalfOfSixteenBitStereoAt44100To48000", k16BitStereo44100, 48000, 44100, 22050, 5999},
        // byte 44099 is in frame 11024; 11024 x 48000 / 44100 = 11998.7
        RoundingCase{"LastByteOfSixteenBitStereoAt44100To48000", k16BitStereo44100, 48000, 44100, 44099, 11998},
        // 1001 x 44100 / 48000 = 919.7
        RoundingCase{"DeviceSlowerThanTheSound48000To44100", k8BitMono48000, 44100, 48000, 1001, 919}),
    [](const ::testing::TestParamInfo<RoundingCase>& row) { return std::string(row.param.name); });

// A mixer that converts two frames before a voice starts and 32 after it (its
// lead of sixteen periods), and leaves the rest to its conversion thread,
// which the gated converter holds back.
class MixerConversionTest : public ::testing::Test {
 protected:
  MixerConversionTest() : converter(std::make_shared<SteppedConverter>(true)), mixer(11025, converter, 2) {
    event = mixer.CreateEvent([this](EventHandle e) { signalled.push_back(e); });
  }
  ~MixerConversionTest() override { converter->OpenGate(); }

  std::vector<float> Pull(std::size_t frames) {
    std::vector<float> out(2 * frames, 99.0f);
    mixer.Mix(out);
    return out;
  }

  // Mixes silence and collects until `done`, or false after a generous deadline.
  bool MixUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      EXPECT_THAT(Pull(1), ElementsAre(0.0f, 0.0f));
      mixer.DispatchNotifications();
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
  }

  std::shared_ptr<SteppedConverter> converter;
  Mixer mixer;
  EventHandle event = 0;
  std::vector<EventHandle> signalled;
};

TEST_F(MixerConversionTest, VoiceCaughtUpWithItsConversionWaitsForTheRest) {
  std::vector<std::uint8_t> bytes(34, 160);  // 0.25 for what Play converts,
  bytes.resize(40, 224);                     // 0.75 for the conversion thread's part
  auto buffer = mixer.CreateSoundBuffer({kSoundBufferFlags, 40}, k8BitMono);
  buffer->WriteBuffer(0, bytes);
  const std::array<NotificationPosition, 1> end{{{39, event}}};
  buffer->SetNotificationPositions(end);
  buffer->Play();

  EXPECT_THAT(Pull(34), ::testing::Each(0.25f)) << "converted by Play";
  EXPECT_THAT(Pull(3), ::testing::Each(0.0f)) << "the rest is not converted yet";
  mixer.DispatchNotifications();
  EXPECT_EQ(mixer.VoicesInFlight(), 1u) << "the voice ended when the audio thread caught up with it";
  EXPECT_TRUE(signalled.empty()) << "its end was signalled before it came";
  EXPECT_EQ(mixer.ConversionUnderruns(), 1u);

  converter->LetStepsGo(1);
  ASSERT_TRUE(converter->WaitForSteps(3));
  EXPECT_THAT(Pull(6), ::testing::Each(0.75f));

  // The conversion thread marks the sound whole just after its last piece,
  // and lets go of the voice just after that.
  ASSERT_TRUE(MixUntil([&] { return !signalled.empty() && mixer.VoicesInFlight() == 0; }));
  EXPECT_THAT(signalled, ElementsAre(event));
}

TEST_F(MixerConversionTest, ReleasedWhileConvertingIsFreedOnceTheConversionLetsGo) {
  auto buffer = mixer.CreateSoundBuffer({kSoundBufferFlags, 100}, k8BitMono);
  buffer->Play();
  ASSERT_TRUE(converter->WaitForHeldSteps(1));
  Pull(34);
  buffer.reset();
  Pull(1);  // the audio thread gives the stopped voice back
  mixer.DispatchNotifications();
  EXPECT_EQ(mixer.VoicesInFlight(), 1u) << "freed while its conversion still holds it";

  converter->LetStepsGo(1);
  EXPECT_TRUE(MixUntil([&] { return mixer.VoicesInFlight() == 0; }));
}

TEST_F(MixerConversionTest, RewritingAPlayingBufferLeavesItsSoundAsStarted) {
  auto buffer = mixer.CreateSoundBuffer({kSoundBufferFlags, 40}, k8BitMono);
  buffer->WriteBuffer(0, std::vector<std::uint8_t>(40, 192));
  buffer->Play();
  buffer->WriteBuffer(0, std::vector<std::uint8_t>(40, 64));
  converter->LetStepsGo(1);
  ASSERT_TRUE(converter->WaitForSteps(3));
  EXPECT_THAT(Pull(40), ::testing::Each(0.5f));
}

struct FailureCase {
  const char* name;
  int failingStep;     // 1: Play's lead, after the start; 2: the conversion thread's first
  bool playThrows;     // only Play's own steps can tell the caller
  std::size_t frames;  // what sounds before the end
  friend void PrintTo(const FailureCase& row, std::ostream* os) { *os << row.name; }
};

class MixerConversionFailureTest : public ::testing::TestWithParam<FailureCase> {};

// A conversion that fails once the voice has started ends it where the
// failure came, and the voice is freed like any other.
TEST_P(MixerConversionFailureTest, SoundEndsWhereItsConversionFailed) {
  const FailureCase& row = GetParam();
  Mixer mixer(11025, std::make_shared<SteppedConverter>(false, row.failingStep), 2);  // 2, then 32 by Play
  auto buffer = mixer.CreateSoundBuffer({kSoundBufferFlags, 100}, k8BitMono);
  buffer->WriteBuffer(0, std::vector<std::uint8_t>(100, 192));
  if (row.playThrows) {
    EXPECT_THROW(buffer->Play(), DeviceError);
  } else {
    EXPECT_NO_THROW(buffer->Play());
  }

  std::vector<float> heard;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (mixer.VoicesInFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::vector<float> out(2);
    mixer.Mix(out);
    if (out[0] != 0.0f) heard.push_back(out[0]);
    mixer.DispatchNotifications();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  EXPECT_EQ(mixer.VoicesInFlight(), 0u) << "the voice was never freed";
  EXPECT_LE(heard.size(), row.frames);
  if (!row.playThrows) {
    EXPECT_EQ(heard.size(), row.frames);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MixerConversionFailureTest,
    // A failure on Play's thread stops the voice at once, so it may sound
    // its first two frames or nothing.
    ::testing::Values(FailureCase{"InPlaysLeadAfterTheStart", 1, true, 2},
                      FailureCase{"OnTheConversionThread", 2, false, 34}),
    [](const ::testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.name); });

struct RefusalCase {
  const char* name;
  sound::WaveFormat format;
  std::int32_t bytes;
  friend void PrintTo(const RefusalCase& row, std::ostream* os) { *os << row.name; }
};

class MixerRefusalTest : public MixerTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MixerRefusalTest, CreateSoundBufferRefusesBeforeAllocating) {
  const RefusalCase& row = GetParam();
  EXPECT_THROW(mixer.CreateSoundBuffer({kSoundBufferFlags, row.bytes}, row.format), sound::FormatError);
}

INSTANTIATE_TEST_SUITE_P(Cases, MixerRefusalTest,
                         ::testing::Values(RefusalCase{"ThreeChannels", {1, 3, 11025, 33075, 3, 8, 0, 0}, 100},
                                           RefusalCase{"RateAboveTheLimit", {1, 1, 400000, 400000, 1, 8, 0, 0}, 100},
                                           RefusalCase{"ZeroLength", k8BitMono, 0},
                                           RefusalCase{"NegativeLength", k8BitMono, -2147483647 - 1}),
                         [](const ::testing::TestParamInfo<RefusalCase>& row) { return std::string(row.param.name); });

TEST_F(MixerTest, OperationsOutsideTheBufferFail) {
  auto buffer = Buffer(k8BitMono, std::vector<std::uint8_t>(10, 128));
  const std::vector<std::uint8_t> four(4, 200);
  EXPECT_THROW(buffer->WriteBuffer(7, four), DeviceError);
  EXPECT_THROW(buffer->WriteBuffer(-1, four), DeviceError);
  EXPECT_NO_THROW(buffer->WriteBuffer(6, four));
  const std::array<NotificationPosition, 1> past{{{10, 1}}};
  EXPECT_THROW(buffer->SetNotificationPositions(past), DeviceError);
  const std::array<NotificationPosition, kMaxNotificationPositions + 1> tooMany{};
  EXPECT_THROW(buffer->SetNotificationPositions(tooMany), DeviceError);
}

TEST(MixerLifetimeTest, BufferMayOutliveItsMixer) {
  auto mixer = std::make_unique<Mixer>(11025, std::make_shared<HoldConverter>());
  auto playing = mixer->CreateSoundBuffer({kSoundBufferFlags, 100}, k8BitMono);
  auto idle = mixer->CreateSoundBuffer({kSoundBufferFlags, 100}, k8BitMono);
  playing->Play();
  std::vector<float> out(20);
  mixer->Mix(out);
  mixer.reset();
  idle->Play();  // nothing left to sound it; must not touch freed memory
  playing.reset();
  idle.reset();
}

struct ThreadCase {
  const char* name;
  bool stepped;              // a converter that converts in steps
  std::size_t periodFrames;  // the mixer's; 0 converts whole before the start
  friend void PrintTo(const ThreadCase& row, std::ostream* os) { *os << row.name; }
};

class MixerThreadTest : public ::testing::TestWithParam<ThreadCase> {};

// The user-interface thread starts, releases and collects voices while a
// second thread mixes (and, converting in steps, the conversion thread
// converts): every voice comes back, every played-through buffer signals
// both its positions (run under ThreadSanitizer in CI).
TEST_P(MixerThreadTest, VoicesCrossThreadsSafely) {
  const ThreadCase& row = GetParam();
  std::shared_ptr<const SampleConverter> converter;
  if (row.stepped) {
    converter = std::make_shared<SteppedConverter>(false);
  } else {
    converter = std::make_shared<HoldConverter>();
  }
  Mixer mixer(11025, converter, row.periodFrames);
  int signals = 0;
  const EventHandle event = mixer.CreateEvent([&](EventHandle) { ++signals; });
  std::atomic<bool> running{true};
  std::thread audio([&] {
    std::vector<float> out(2 * 16);
    while (running.load()) {
      mixer.Mix(out);
      std::this_thread::yield();
    }
  });

  constexpr int kBuffers = 300;
  std::vector<std::unique_ptr<SoundBuffer>> kept;
  const std::array<NotificationPosition, 2> positions{{{32, event}, {63, event}}};
  // Voices that never come back fail the test in seconds, not at the
  // suite's limit.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int i = 0; i < kBuffers; ++i) {
    while (mixer.VoicesInFlight() > kMaxVoices / 2) {  // a slow audio thread must not make Play refuse
      if (std::chrono::steady_clock::now() > giveUp) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      mixer.DispatchNotifications();
    }
    if (std::chrono::steady_clock::now() > giveUp) {
      ADD_FAILURE() << "voices did not come back";
      break;
    }
    auto buffer = mixer.CreateSoundBuffer({kSoundBufferFlags, 64}, k8BitMono);
    buffer->WriteBuffer(0, std::vector<std::uint8_t>(64, static_cast<std::uint8_t>(129 + i % 100)));
    buffer->SetNotificationPositions(positions);
    buffer->Play();
    if (i % 3 == 0) kept.push_back(std::move(buffer));  // the others are released at once, mid-play
    mixer.DispatchNotifications();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (mixer.VoicesInFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
    mixer.DispatchNotifications();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  running.store(false);
  audio.join();
  mixer.DispatchNotifications();

  EXPECT_EQ(mixer.VoicesInFlight(), 0u);
  EXPECT_EQ(mixer.DroppedNotifications(), 0u);
  EXPECT_GE(signals, 2 * static_cast<int>(kept.size()));
  EXPECT_LE(signals, 2 * kBuffers);
}

INSTANTIATE_TEST_SUITE_P(Conversions, MixerThreadTest,
                         ::testing::Values(ThreadCase{"WholeBeforeTheStart", false, 0},
                                           ThreadCase{"RestOnTheConversionThread", true, 1}),
                         [](const ::testing::TestParamInfo<ThreadCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kivora::audio
