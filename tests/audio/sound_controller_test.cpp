// MakeSound, Play with its ring and minimum interval, Save and the dialog
// preparation, over a recording device, a fake clock and a real wav.wav.
#include "ui/sound_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "audio/errors.h"
#include "audio/mixer.h"
#include "sound/wav_writer.h"
#include "render/noise.h"
#include "render/render.h"
#include "sound_fakes.h"

namespace kivora::audio {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test_support::BufferLog;
using test_support::FakeClock;
using testing::FakeControls;
using FakeDevice = test_support::RecordingSoundDevice;
using testing::HoldConverter;
using testing::TemplateDir;

constexpr sound::WaveFormat kTiny{1, 1, 100, 100, 1, 8, 0, 0};  // B = 100: quick renders
// Rate 44100 times block alignment 4 gives the 176400 bytes per second. The controller still takes
// the rate field as a byte count, which is what the mixer test relies on.
constexpr sound::WaveFormat k16BitStereo44100{1, 2, 44100, 176400, 4, 16, 0, 0};

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.WriteTemplate(kTiny, 100);
    controller.CreateEvents([](EventHandle) {});
  }

  // Counts buffers started exactly once and still held. A buffer that was created but failed to
  // start, or one whose ring slot was reused, does not count.
  int Sounds() const {
    return static_cast<int>(std::count_if(device.logs.begin(), device.logs.end(),
                                          [](const auto& log) { return log->plays == 1 && !log->released; }));
  }
  // The slot must already hold a buffer, since an empty slot is null and is dereferenced here. The
  // result is the log object itself, so tests compare its address with device.logs to see which
  // play filled a slot.
  const BufferLog& SlotLog(int slot) const {
    return dynamic_cast<const FakeDevice::Buffer&>(*controller.Slot(slot)).Log();
  }

  // The controller is declared last because it is constructed from the members above it; it is
  // also destroyed before them.
  TemplateDir dir;
  FakeDevice device;
  FakeControls controls;
  FakeClock clock;
  ui::SoundController controller{device, dir.TemplatePath(), controls, controls, clock};
};

// One gap between two requests and the number of sounds that must result. PrintTo makes googletest
// print the row's name instead of its raw bytes.
struct IntervalCase {
  const char* name;
  std::chrono::nanoseconds gap;
  int sounds;
  friend void PrintTo(const IntervalCase& row, std::ostream* os) { *os << row.name; }
};

class IntervalTest : public ControllerTest, public ::testing::WithParamInterface<IntervalCase> {};

// One expected number serves three checks: started sounds, buffers created and the next free slot
// all grow together from 0. A dropped request must therefore neither create a buffer nor move the
// ring.
TEST_P(IntervalTest, SecondRequestPlaysOnlyAfterTheMinimumInterval) {
  controller.Play();  // the first request always plays
  clock.Advance(GetParam().gap);
  controller.Play();
  EXPECT_EQ(Sounds(), GetParam().sounds);
  EXPECT_EQ(static_cast<int>(device.logs.size()), GetParam().sounds) << "a dropped request renders nothing";
  EXPECT_EQ(controller.NextSlot(), GetParam().sounds);
}

// The bound is strict: a gap of exactly 120 ms is still dropped, and one nanosecond more plays.
INSTANTIATE_TEST_SUITE_P(Gaps, IntervalTest,
                         ::testing::Values(IntervalCase{"FiftyMillisecondsGivesOne", 50ms, 1},
                                           IntervalCase{"ExactlyTwelveHundredthsGivesOne", 120ms, 1},
                                           IntervalCase{"JustOverTwelveHundredthsGivesTwo", 120ms + 1ns, 2},
                                           IntervalCase{"TwoTenthsGivesTwo", 200ms, 2}),
                         [](const ::testing::TestParamInfo<IntervalCase>& row) { return std::string(row.param.name); });

// The render moves the clock, so the first play is stamped at 100 ms. The request at 200 ms is 100
// ms later and dropped; the one at 230 ms is 130 ms later and plays. It also shows that a dropped
// request does not restart the interval, or the last gap would be just 30 ms.
TEST_F(ControllerTest, IntervalRunsFromTheEndOfTheRenderAndStart) {
  controls.duringRender = [this] { clock.Advance(100ms); };
  controller.Play();  // requested at 0, done at 0.1
  controls.duringRender = nullptr;
  clock.Advance(100ms);  // 0.2 after the request, 0.1 after the work
  controller.Play();
  EXPECT_EQ(Sounds(), 1);
  clock.Advance(30ms);
  controller.Play();
  EXPECT_EQ(Sounds(), 2);
}

// Plays are one second apart so that the minimum interval drops none. Play 1000 fills slot 999 and
// the index wraps to 0; play 1001 then replaces the buffer in slot 0 and releases it. Of 1001
// started buffers one is gone, so the count stays at 1000.
TEST_F(ControllerTest, RingReusesSlotZeroOnThe1001stPlay) {
  for (int play = 1; play <= 1000; ++play) {
    controller.Play();
    clock.Advance(1s);
  }
  EXPECT_EQ(controller.NextSlot(), 0);
  EXPECT_EQ(&SlotLog(999), device.logs[999].get());
  EXPECT_EQ(Sounds(), 1000);

  controller.Play();
  EXPECT_EQ(&SlotLog(0), device.logs[1000].get());
  EXPECT_TRUE(device.logs[0]->released);
  EXPECT_FALSE(device.logs[1]->released);
  EXPECT_EQ(controller.NextSlot(), 1);
  EXPECT_EQ(Sounds(), 1000);
}

// B is the template's rate field and D its data length. The rows set positions when D is at least
// B, at offsets B / 2 and B - 1. In rows without positions the two offsets are unused zeros.
struct SizingCase {
  const char* name;
  std::int32_t b;  // the template's sample rate field
  std::int32_t d;
  bool positions;
  std::size_t samples;  // min(B, D) = N + 1
  std::int32_t halfWay;  // the two positions, when set
  std::int32_t last;
  friend void PrintTo(const SizingCase& row, std::ostream* os) { *os << row.name; }
};

class SizingTest : public ControllerTest, public ::testing::WithParamInterface<SizingCase> {};

// With B = 22050 and D = 10000, the buffer has 22050 bytes, 10000 of them rendered, and the other
// 12050 stay at 128, the zero level of 8-bit sound. RenderSamples takes N and returns N + 1
// samples, hence the minus one in the expected render.
TEST_P(SizingTest, BufferOfBBytesHoldsMinOfBAndDSamples) {
  const SizingCase& row = GetParam();
  const std::int32_t b = row.b;
  const sound::WaveFormat format{1, 1, static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(b), 1, 8, 0, 0};
  dir.WriteTemplate(format, row.d);
  controls.params.waveform = render::ListIndex(render::Waveform::InvSine);
  controls.params.pitch = 150;
  controller.Play();

  ASSERT_EQ(device.logs.size(), 1u);
  const BufferLog& log = *device.logs[0];
  EXPECT_EQ(log.description.flags, 65792u);
  EXPECT_EQ(log.description.bufferBytes, b);
  EXPECT_EQ(log.format, format);
  EXPECT_EQ(log.positionsSet, row.positions);
  if (row.positions) {
    // ASSERT leaves the test here on a wrong size, so the indexing below cannot run past the end.
    ASSERT_EQ(log.positions.size(), 2u);
    EXPECT_EQ(log.positions[0].offset, row.halfWay);
    EXPECT_EQ(log.positions[0].event, controller.Event(0));
    EXPECT_EQ(log.positions[1].offset, row.last);
    EXPECT_EQ(log.positions[1].event, controller.Event(1));
  }
  EXPECT_EQ(log.writes, 1);
  EXPECT_EQ(log.writeStart, 0);
  EXPECT_EQ(log.writeLength, row.samples);
  const render::SampleBuffer expected =
      render::RenderSamples(controls.params, static_cast<std::int32_t>(row.samples) - 1);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), log.bytes.begin()));
  EXPECT_TRUE(std::all_of(log.bytes.begin() + static_cast<std::ptrdiff_t>(row.samples), log.bytes.end(),
                          [](std::uint8_t byte) { return byte == 128; }));
  EXPECT_EQ(log.plays, 1);
  EXPECT_EQ(controls.reads, 1);
  EXPECT_TRUE(controls.playEnabled);
}

INSTANTIATE_TEST_SUITE_P(DataLengths, SizingTest,
                         ::testing::Values(SizingCase{"DataEqualsB", 22050, 22050, true, 22050, 11025, 22049},
                                           SizingCase{"DataLongerThanB", 22050, 50000, true, 22050, 11025, 22049},
                                           SizingCase{"DataOneShortOfB", 22050, 22049, false, 22049, 0, 0},
                                           SizingCase{"DataOf10000", 22050, 10000, false, 10000, 0, 0},
                                           // B \ 2 rounds toward zero.
                                           SizingCase{"OddBHalfWayRoundsDown", 11025, 11025, true, 11025, 5512, 11024}),
                         [](const ::testing::TestParamInfo<SizingCase>& row) { return std::string(row.param.name); });

// One way to break a request and the error it must give. arrange is a plain function pointer, so
// its lambdas cannot capture and get the folder, controls and device as arguments.
struct FailureCase {
  const char* name;
  void (*arrange)(TemplateDir&, FakeControls&, FakeDevice&);
  sound::FailureCause cause;
  const char* reason;  // part of what()
  friend void PrintTo(const FailureCase& row, std::ostream* os) { *os << row.name; }
};

class PlayFailureTest : public ControllerTest, public ::testing::WithParamInterface<FailureCase> {};

// A good first play fills slot 0, and the one-second step keeps the second request from being
// dropped by the interval before it can fail. The failure must then leave slot 1 empty, the first
// buffer held and the last play time as it was, even when the device refuses at the very end, at
// the start of the sound.
TEST_P(PlayFailureTest, FailedRequestLeavesRingSlotAndTimeUnchanged) {
  const FailureCase& row = GetParam();
  controller.Play();
  const auto firstPlayTime = controller.LastPlayTime();
  clock.Advance(1s);
  row.arrange(dir, controls, device);

  try {
    controller.Play();
    FAIL() << "the request should fail";
  } catch (const ui::PlayError& error) {
    EXPECT_EQ(error.cause(), row.cause);
    EXPECT_THAT(error.what(), HasSubstr(row.reason));
  }
  EXPECT_EQ(controller.NextSlot(), 1);
  EXPECT_EQ(controller.Slot(1), nullptr);
  EXPECT_EQ(&SlotLog(0), device.logs[0].get());
  EXPECT_FALSE(device.logs[0]->released);
  EXPECT_EQ(controller.LastPlayTime(), firstPlayTime);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, PlayFailureTest,
    ::testing::Values(
        FailureCase{"MissingTemplate",
                    [](TemplateDir& d, FakeControls&, FakeDevice&) { std::filesystem::remove(d.TemplatePath()); },
                    sound::FailureCause::Template, "wav.wav"},
        FailureCase{"NotRiff",
                    [](TemplateDir& d, FakeControls&, FakeDevice&) {
                      // The file is as long as a plain WAV header, so the expected message is
                      // about the missing RIFF tag and not about an empty file.
                      d.WriteFile(d.TemplatePath(), std::vector<std::uint8_t>(44, 'x'));
                    },
                    sound::FailureCause::Template, "RIFF"},
        FailureCase{"SampleRateZero",
                    [](TemplateDir& d, FakeControls&, FakeDevice&) { d.WriteTemplate({1, 1, 0, 0, 1, 8, 0, 0}, 100); },
                    sound::FailureCause::Template, "sample rate field is 0"},
        FailureCase{"ThreeChannels",
                    [](TemplateDir& d, FakeControls&, FakeDevice&) {
                      // The header fields agree with each other (8000 x 3 = 24000), so the channel
                      // count is what is refused, with cause Format rather than Template.
                      d.WriteTemplate({1, 3, 8000, 24000, 3, 8, 0, 0}, 100);
                    },
                    sound::FailureCause::Format, "channels is 3"},
        FailureCase{"OneSample", [](TemplateDir& d, FakeControls&, FakeDevice&) { d.WriteTemplate(kTiny, 1); },
                    sound::FailureCause::Template, "data length 1"},
        FailureCase{"NoData", [](TemplateDir& d, FakeControls&, FakeDevice&) { d.WriteTemplate(kTiny, 0); },
                    sound::FailureCause::Template, "data length 0"},
        FailureCase{"RenderRefused", [](TemplateDir&, FakeControls& c, FakeDevice&) { c.params.waveform = 99; },
                    sound::FailureCause::Render, "waveform"},
        FailureCase{"DeviceCannotStart", [](TemplateDir&, FakeControls&, FakeDevice& d) { d.failPlay = true; },
                    sound::FailureCause::Device, "cannot start"}),
    [](const ::testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.name); });

TEST_F(ControllerTest, EventsAreCreatedOnceAndDestroyedOnce) {
  EXPECT_NE(controller.Event(0), 0u);
  EXPECT_NE(controller.Event(1), 0u);
  EXPECT_NE(controller.Event(0), controller.Event(1));
  // The handles are copied first because Event returns 0 once the events are destroyed. The second
  // DestroyEvents call must find nothing left to destroy.
  const EventHandle first = controller.Event(0);
  const EventHandle second = controller.Event(1);
  controller.DestroyEvents();
  controller.DestroyEvents();
  EXPECT_THAT(device.destroyed, ElementsAre(first, second));
  EXPECT_EQ(controller.Event(0), 0u);
}

// A 16-bit stereo template: B = 44100 bytes are 11025 frames, a quarter of a
// second, with the positions at frames 5512 and 11024.
TEST(ControllerMixerTest, SixteenBitStereoTemplatePlaysAQuarterSecond) {
  // The positions are byte offsets, 44100 / 2 = 22050 and 44099. Divided by the 4 bytes of a frame
  // they fall inside frames 5512 and 11024, and each event is due once its frame has been mixed.
  TemplateDir dir;
  dir.WriteTemplate(k16BitStereo44100, 44100);
  Mixer mixer(44100, std::make_shared<HoldConverter>());
  FakeControls controls;
  FakeClock clock;
  ui::SoundController controller(mixer, dir.TemplatePath(), controls, controls, clock);
  std::vector<EventHandle> signalled;
  controller.CreateEvents([&](EventHandle event) { signalled.push_back(event); });
  controller.Play();

  // The renderer produces single bytes whatever the format. Here each pair of bytes is read as one
  // 16-bit sample, so the left sample starts at byte 0 and the right one at byte 2.
  const render::SampleBuffer bytes = render::RenderSamples(controls.params, 44099);
  std::vector<float> frame(2);
  mixer.Mix(frame);
  EXPECT_EQ(frame[0], testing::DecodeSample(k16BitStereo44100, &bytes[0]));
  EXPECT_EQ(frame[1], testing::DecodeSample(k16BitStereo44100, &bytes[2]));

  // Frame 0 is already mixed, so 5511 more frames end at frame 5511, one short of the first
  // position. Mix fills interleaved floats, two per frame.
  std::vector<float> out(2 * 5511);
  mixer.Mix(out);  // up to frame 5511
  // The callback is run by DispatchNotifications, so each check of signalled has to follow a
  // dispatch.
  mixer.DispatchNotifications();
  EXPECT_TRUE(signalled.empty());
  mixer.Mix(frame);  // frame 5512
  mixer.DispatchNotifications();
  EXPECT_THAT(signalled, ElementsAre(controller.Event(0)));

  // Frames 0 to 5512 are done; 11024 - 5513 = 5511 more stop just before the last frame, with the
  // voice still in flight.
  out.resize(2 * (11024 - 5513));
  mixer.Mix(out);  // up to frame 11023
  mixer.DispatchNotifications();
  EXPECT_EQ(mixer.VoicesInFlight(), 1u);
  EXPECT_EQ(signalled.size(), 1u);
  mixer.Mix(frame);  // frame 11024, the last
  mixer.DispatchNotifications();
  EXPECT_THAT(signalled, ElementsAre(controller.Event(0), controller.Event(1)));
  EXPECT_EQ(mixer.VoicesInFlight(), 0u);
}

// Stands in for the user: it notes the name it was shown, runs a hook while open, then cancels or
// answers. On cancel fileName is left unchanged.
class FakeDialog final : public ui::SaveDialog {
 public:
  bool ShowSave() override {
    ++shows;
    nameWhenShown = fileName;
    if (whileOpen) whileOpen();
    if (cancel) return false;
    fileName = answer;
    return true;
  }

  std::string answer;
  bool cancel = false;
  int shows = 0;
  std::string nameWhenShown;
  std::function<void()> whileOpen;
};

// Save over the real mixer, whose buffers write real files.
class SaveTest : public ::testing::Test {
 protected:
  static constexpr sound::WaveFormat kFormat{1, 1, 1000, 1000, 1, 8, 0, 0};

  void SetUp() override {
    dir.WriteTemplate(kFormat, 600);  // D < B: the file's last 400 bytes are silence
    dialog.answer = (dir.path() / "sound").string();
    // This puts the template path into the dialog's file name, so the empty nameWhenShown checked
    // below proves that Save clears it before showing.
    controller.PrepareDialog(dialog);
  }

  TemplateDir dir;
  Mixer mixer{1000, std::make_shared<HoldConverter>()};
  FakeControls controls;
  FakeClock clock;
  ui::SoundController controller{mixer, dir.TemplatePath(), controls, controls, clock};
  FakeDialog dialog;
};

// Save plays first, then shows the dialog, then renders again and writes. The file holds all B =
// 1000 bytes, 600 rendered and 400 of silence, and no extension is added to the chosen name.
TEST_F(SaveTest, PlaysThenWritesAFreshRenderUnderTheExactName) {
  controls.params.waveform = render::ListIndex(render::Waveform::SquareWave);
  EXPECT_TRUE(controller.Save(dialog));

  EXPECT_EQ(dialog.nameWhenShown, "") << "the template path never shows in the dialog";
  EXPECT_EQ(controller.NextSlot(), 1);
  EXPECT_EQ(mixer.VoicesInFlight(), 1u) << "the saved buffer is never played";
  EXPECT_EQ(controls.reads, 2) << "one render to play, a second one to save";
  std::vector<std::uint8_t> data = render::RenderSamples(controls.params, 599);
  data.resize(1000, 128);
  EXPECT_EQ(testing::ReadFile(dir.path() / "sound"), sound::EncodeWaveFile(kFormat, data));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "sound.wav"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "sound.WAV"));
}

// With "Noise" every render draws new values from the process's generator,
// so only a second render gives the file that a seeded run predicts.
TEST_F(SaveTest, WritesASecondRenderNotTheSoundJustPlayed) {
  controls.params.waveform = render::ListIndex(render::Waveform::Noise);
  render::SeedProcessNoise(2024);
  const render::SampleBuffer played = render::RenderSamples(controls.params, 599);
  std::vector<std::uint8_t> saved = render::RenderSamples(controls.params, 599);
  // If the two renders were equal, the test could not tell which one was saved.
  ASSERT_NE(played, saved);
  saved.resize(1000, 128);

  // Seeding again replays the same sequence: the opening play uses up the first render and the
  // file must get the second. Any extra render after this line would shift the result.
  render::SeedProcessNoise(2024);
  EXPECT_TRUE(controller.Save(dialog));
  EXPECT_EQ(testing::ReadFile(dir.path() / "sound"), sound::EncodeWaveFile(kFormat, saved));
}

TEST_F(SaveTest, CancelWritesNothingAndTheSoundPlaysOn) {
  dialog.cancel = true;
  EXPECT_FALSE(controller.Save(dialog));
  EXPECT_EQ(dialog.shows, 1);
  EXPECT_EQ(controls.reads, 1);
  EXPECT_NE(controller.Slot(0), nullptr);
  EXPECT_EQ(mixer.VoicesInFlight(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "sound"));
}

// The opening play inside Save comes 50 ms after the last one and is dropped, but the interval
// does not hold back the render for the file.
TEST_F(SaveTest, WithinTheIntervalNoSoundStartsButTheFileIsWritten) {
  controller.Play();
  clock.Advance(50ms);
  EXPECT_TRUE(controller.Save(dialog));
  EXPECT_EQ(controller.NextSlot(), 1);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "sound"));
}

TEST_F(SaveTest, FailedWriteIsReported) {
  dialog.answer = (dir.path() / "no-such-folder" / "sound.wav").string();
  try {
    controller.Save(dialog);
    FAIL() << "the write should fail";
  } catch (const ui::SaveError& error) {
    EXPECT_EQ(error.cause(), sound::FailureCause::Write);
    EXPECT_THAT(error.what(), HasSubstr("no-such-folder"));
  }
}

// Choosing a file the user may not write: the refusal is a write failure
// like any other, and the file stays as it was (root saves as nobody).
TEST_F(SaveTest, FileTheUserMayNotWriteIsRefusedAsAWriteFailure) {
  const std::filesystem::path file = dir.path() / "kept.wav";
  const std::vector<std::uint8_t> old{'k', 'e', 'e', 'p'};
  test_support::WriteBytes(file, old);
  const bool root = ::geteuid() == 0;
  // Root ignores permission bits, so under root the save must run with another effective user. The
  // folder is opened to that user, who also owns the file; mode 0444 still refuses the write.
  if (root) {
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0777));
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  }
  std::filesystem::permissions(file, std::filesystem::perms(0444));
  dialog.answer = file.string();
  std::string message;
  // Starts at a cause the test does not expect, so a save that throws nothing fails the check
  // below.
  sound::FailureCause cause = sound::FailureCause::Render;
  {
    // The group changes first, while the process still has the right to change it. On the way back
    // the user is restored first, for the same reason.
    if (root && (::setegid(65534) != 0 || ::seteuid(65534) != 0)) FAIL() << "cannot become nobody";
    try {
      controller.Save(dialog);
    } catch (const ui::SaveError& error) {
      message = error.what();
      cause = error.cause();
    }
    // Restores root before the checks and the folder's removal. If that fails, the process stops,
    // because later tests would run as the wrong user.
    if (root && (::seteuid(0) != 0 || ::setegid(0) != 0)) std::abort();
  }
  EXPECT_EQ(cause, sound::FailureCause::Write);
  EXPECT_EQ(message, "cannot write '" + file.string() + "': Permission denied");
  EXPECT_EQ(test_support::ReadBytes(file), old);
}

// The opening play succeeds while the template exists; the hook then deletes it, so the second
// render fails. That error comes as SaveError, and no file is left behind.
TEST_F(SaveTest, TemplateLostWhileTheDialogIsOpenIsReported) {
  dialog.whileOpen = [this] { std::filesystem::remove(dir.TemplatePath()); };
  try {
    controller.Save(dialog);
    FAIL() << "the render should fail";
  } catch (const ui::SaveError& error) {
    EXPECT_EQ(error.cause(), sound::FailureCause::Template);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "sound"));
}

// Here the template is gone before Save starts, so the opening play throws PlayError through Save
// and the dialog is never shown.
TEST_F(SaveTest, FailedOpeningPlayBelongsToThePlayPath) {
  std::filesystem::remove(dir.TemplatePath());
  EXPECT_THROW(controller.Save(dialog), ui::PlayError);
  EXPECT_EQ(dialog.shows, 0);
}

// No play happens and the path need not exist. The bare file name is returned while the dialog
// gets the full path, and playEnabled starts false, so true shows that PrepareDialog set it.
TEST(PrepareDialogTest, GivesTheDialogItsSettingsAndEnablesPlay) {
  FakeDevice device;
  FakeControls controls;
  FakeClock clock;
  ui::SoundController controller(device, "/opt/kivora/bin/wav.wav", controls, controls, clock);
  FakeDialog dialog;
  EXPECT_EQ(controller.PrepareDialog(dialog), "wav.wav");
  EXPECT_TRUE(dialog.cancelError);
  EXPECT_EQ(dialog.filter, "(*.WAV)|*.WAV");
  EXPECT_EQ(dialog.flags, 4100u);
  EXPECT_EQ(dialog.fileName, "/opt/kivora/bin/wav.wav");
  EXPECT_TRUE(controls.playEnabled);
}

}  // namespace
}  // namespace kivora::audio
