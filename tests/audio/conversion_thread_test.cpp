// The conversion thread driven with a converter whose steps the test can
// hold: the order in which voices take turns, and what a voice shows the
// audio and user-interface threads while its conversion ends and after.
#include "audio/conversion_thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kivora::audio {
namespace {

using ::testing::ElementsAre;

constexpr sound::WaveFormat k8BitMono{1, 1, 11025, 11025, 1, 8, 0, 0};

// Every step delivers two frames, one per source byte, of value byte / 256,
// whatever the frames asked for, and logs the sound's first byte.
class ScriptedConverter final : public SampleConverter {
 public:
  static constexpr std::size_t kFramesPerStep = 2;

  std::size_t MaxOutputFrames(const sound::WaveFormat&, std::size_t frameCount, int) const override { return frameCount; }

  std::unique_ptr<SampleConversion> Begin(const sound::WaveFormat&, std::span<const std::uint8_t> frames,
                                          int) const override {
    return std::make_unique<Conversion>(*this, frames);
  }

  // Steps wait at the gate until let go (all of them, once opened).
  void CloseGate() {
    const std::lock_guard lock(mutex_);
    gateOpen_ = false;
  }
  void LetStepsGo(int count) {
    {
      const std::lock_guard lock(mutex_);
      allowed_ += count;
    }
    changed_.notify_all();
  }
  void OpenGate() {
    {
      const std::lock_guard lock(mutex_);
      gateOpen_ = true;
    }
    changed_.notify_all();
  }
  // False after a generous deadline.
  bool WaitForHeldSteps(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return held_ >= count; });
  }
  std::vector<std::uint8_t> Log() const {
    const std::lock_guard lock(mutex_);
    return log_;
  }

  // Runs on the conversion thread once a step has delivered its frames,
  // before the gate: the sound's first byte, the frames delivered so far.
  std::function<void(std::uint8_t sound, std::size_t delivered)> afterDelivery = [](std::uint8_t, std::size_t) {};

 private:
  class Conversion final : public SampleConversion {
   public:
    Conversion(const ScriptedConverter& converter, std::span<const std::uint8_t> frames)
        : converter_(converter), frames_(frames) {}

    bool Step(std::size_t, const Sink& deliver) override {
      std::vector<float> piece;
      for (std::size_t i = 0; i < kFramesPerStep && next_ < frames_.size(); ++i) {
        piece.push_back(static_cast<float>(frames_[next_++]) / 256.0f);
      }
      deliver(piece);
      converter_.afterDelivery(frames_[0], next_);
      converter_.Pass(frames_[0]);
      return next_ < frames_.size();
    }

   private:
    const ScriptedConverter& converter_;
    std::span<const std::uint8_t> frames_;
    std::size_t next_ = 0;
  };

  void Pass(std::uint8_t sound) const {
    std::unique_lock lock(mutex_);
    log_.push_back(sound);
    ++held_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return gateOpen_ || allowed_ > 0; });
    if (!gateOpen_) --allowed_;
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool gateOpen_ = true;
  mutable int allowed_ = 0;
  mutable int held_ = 0;
  mutable std::vector<std::uint8_t> log_;
};

// One voice and the job that converts it, as Play would hand it over.
struct Sound {
  Sound(const ScriptedConverter& converter, std::vector<std::uint8_t> sourceBytes)
      : bytes(std::move(sourceBytes)),
        voice(std::make_unique<Voice>(1, bytes.size())),
        job(std::make_unique<ConversionJob>(*voice, converter, k8BitMono, bytes, 11025)) {}

  std::vector<std::uint8_t> bytes;
  std::unique_ptr<Voice> voice;
  std::unique_ptr<ConversionJob> job;
};

bool WaitUntilComplete(const std::vector<Voice*>& voices) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (const Voice* voice : voices) {
    while (!voice->IsComplete()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  return true;
}

// A sound that came later takes its first step before an older one takes
// its next, and each goes to the back of the queue after its step.
TEST(ConversionThreadTest, VoicesTakeTurnsInTheOrderTheyCame) {
  ScriptedConverter converter;
  Sound a(converter, {1, 1, 1, 1, 1, 1});
  Sound b(converter, {2, 2, 2, 2});
  Sound c(converter, {3, 3, 3, 3, 3, 3});
  ConversionThread thread;
  converter.CloseGate();
  thread.Submit(std::move(a.job));
  ASSERT_TRUE(converter.WaitForHeldSteps(1));  // a's first step is under way
  thread.Submit(std::move(b.job));
  thread.Submit(std::move(c.job));
  converter.OpenGate();

  ASSERT_TRUE(WaitUntilComplete({a.voice.get(), b.voice.get(), c.voice.get()}));
  EXPECT_THAT(converter.Log(), ElementsAre(1, 2, 3, 1, 2, 3, 1, 3));
}

// The last frames are published before the voice is complete, and the
// conversion touches the voice no more once it is: the user-interface
// thread frees it at once (a sanitizer build sees any later touch).
TEST(ConversionThreadTest, VoiceCompletesOnlyAfterItsLastFramesAndIsLetGo) {
  ScriptedConverter converter;
  Sound sound(converter, {64, 64, 128, 128, 192, 192});
  Voice& voice = *sound.voice;
  converter.afterDelivery = [&voice](std::uint8_t, std::size_t delivered) {
    EXPECT_EQ(voice.ReadyFrames(), delivered) << "a step's frames are published as it delivers them";
    EXPECT_FALSE(voice.IsComplete()) << "complete while its conversion still runs";
  };
  ConversionThread thread;
  converter.CloseGate();
  thread.Submit(std::move(sound.job));
  converter.LetStepsGo(2);
  ASSERT_TRUE(converter.WaitForHeldSteps(3));  // the last step has delivered, and waits

  // What the audio thread hears meanwhile: the whole sound, not yet ended.
  std::vector<float> out(2 * 8, 0.0f);
  const Voice::Played played = voice.AddTo(out);
  EXPECT_FALSE(played.ended) << "ended before its conversion let it go";
  EXPECT_THAT(out, ElementsAre(0.25f, 0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0.75f, 0.75f, 0.75f, 0.75f, 0.0f,
                               0.0f, 0.0f, 0.0f));
  EXPECT_FALSE(voice.IsComplete());

  converter.OpenGate();
  ASSERT_TRUE(WaitUntilComplete({&voice}));
  EXPECT_EQ(voice.ReadyFrames(), 6u);
  std::vector<float> rest(2, 0.0f);
  EXPECT_TRUE(voice.AddTo(rest).ended);
  sound.voice.reset();
}

TEST(ConversionThreadTest, StoppedVoiceEndsWithoutAnotherStep) {
  ScriptedConverter converter;
  Sound sound(converter, {5, 5, 5, 5});
  sound.voice->Stop();
  ConversionThread thread;
  thread.Submit(std::move(sound.job));
  ASSERT_TRUE(WaitUntilComplete({sound.voice.get()}));
  EXPECT_TRUE(converter.Log().empty());
  EXPECT_EQ(sound.voice->ReadyFrames(), 0u);
}

// However far they got, the voices of a thread that is gone are complete,
// so the mixer can free them.
TEST(ConversionThreadTest, VoicesNotDoneAreCompleteOnceTheThreadIsGone) {
  ScriptedConverter converter;
  // Half a million steps each: far more than the thread takes before it goes.
  Sound a(converter, std::vector<std::uint8_t>(1 << 20, 1));
  Sound b(converter, std::vector<std::uint8_t>(1 << 20, 2));
  {
    ConversionThread thread;
    converter.CloseGate();
    thread.Submit(std::move(a.job));
    ASSERT_TRUE(converter.WaitForHeldSteps(1));
    thread.Submit(std::move(b.job));
    converter.OpenGate();
  }
  EXPECT_TRUE(a.voice->IsComplete());
  EXPECT_TRUE(b.voice->IsComplete());
  EXPECT_LT(converter.Log().size(), std::size_t{1} << 20) << "converted whole before the thread went";
}

}  // namespace
}  // namespace kivora::audio
