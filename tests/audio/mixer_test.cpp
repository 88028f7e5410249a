// The mixer driven by hand on a fixed device format (float stereo), with a
// converter whose output is plain arithmetic.
#include "audio/mixer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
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

constexpr WaveFormat k8BitMono{1, 1, 11025, 11025, 1, 8, 0, 0};
constexpr WaveFormat k16BitStereo{1, 2, 11025, 44100, 4, 16, 0, 0};

class MixerTest : public ::testing::Test {
 protected:
  explicit MixerTest(int deviceRate = 11025) : converter(std::make_shared<HoldConverter>()), mixer(deviceRate, converter) {}

  std::unique_ptr<SoundBuffer> Buffer(const WaveFormat& format, std::vector<std::uint8_t> bytes) {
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
  WaveFormat format;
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

struct RefusalCase {
  const char* name;
  WaveFormat format;
  std::int32_t bytes;
  friend void PrintTo(const RefusalCase& row, std::ostream* os) { *os << row.name; }
};

class MixerRefusalTest : public MixerTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MixerRefusalTest, CreateSoundBufferRefusesBeforeAllocating) {
  const RefusalCase& row = GetParam();
  EXPECT_THROW(mixer.CreateSoundBuffer({kSoundBufferFlags, row.bytes}, row.format), FormatError);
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

// The user-interface thread starts, releases and collects voices while a
// second thread mixes: every voice comes back, every played-through buffer
// signals both its positions (run under ThreadSanitizer in CI).
TEST(MixerThreadTest, VoicesCrossThreadsSafely) {
  Mixer mixer(11025, std::make_shared<HoldConverter>());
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
  for (int i = 0; i < kBuffers; ++i) {
    while (mixer.VoicesInFlight() > kMaxVoices / 2) {  // a slow audio thread must not make Play refuse
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      mixer.DispatchNotifications();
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

}  // namespace
}  // namespace kivora::audio
