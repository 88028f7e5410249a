// One playback of one sound buffer, in device-rate samples, and its life.
// Internal to the mixer. Three threads share a voice, each moving it along
// its own track:
//
//   conversion  Converting --Complete()--> Complete   Play's thread, then the
//                                                     conversion thread
//   playback    Playing ----Finish()-----> Finished   the audio thread hands it
//                                                     back, the user-interface
//                                                     thread records it
//
// Stop() (the buffer was released, or its start failed) asks the audio
// thread to finish the voice early and the conversion to end. Each stage is
// a bit that is set once and never cleared, so no two threads ever race to
// change one state. A voice is freed on the user-interface thread once it is
// Complete and Finished: Complete is the conversion's last touch, and it
// comes after the last converted frames are published.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "audio/sound_device.h"

namespace kivora::audio {

// Told on the user-interface thread when its voice has come back finished.
class VoiceOwner {
 public:
  virtual void VoiceFinished() noexcept = 0;

 protected:
  ~VoiceOwner() = default;
};

struct ScheduledNotification {
  std::size_t frame = 0;  // device frame whose output signals the event
  EventHandle event = 0;
};

class Voice {
 public:
  // Room for `capacity` frames of `channels` interleaved samples.
  Voice(std::size_t channels, std::size_t capacity)
      : samples_(std::make_unique_for_overwrite<float[]>(capacity * channels)),
        capacity_(capacity),
        channels_(channels) {}
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  // Before the voice starts.
  void SetOwner(VoiceOwner* owner) noexcept { owner_ = owner; }
  // Sorted by frame; at most kMaxNotificationPositions.
  void Schedule(std::span<const ScheduledNotification> notifications) noexcept {
    notificationCount_ = std::min(notifications.size(), notifications_.size());
    std::copy_n(notifications.begin(), notificationCount_, notifications_.begin());
    std::stable_sort(notifications_.begin(), notifications_.begin() + notificationCount_,
                     [](const auto& a, const auto& b) { return a.frame < b.frame; });
  }

  // The conversion: one thread at a time, until Complete.
  void Append(std::span<const float> piece) noexcept {
    const std::size_t ready = readyFrames_.load(std::memory_order_relaxed);
    const std::size_t count = std::min(piece.size() / channels_, capacity_ - ready);
    std::copy_n(piece.begin(), count * channels_, samples_.get() + ready * channels_);
    readyFrames_.store(ready + count, std::memory_order_release);
  }
  // The frames appended so far are all there will be; the conversion lets
  // go of the voice and touches it no more.
  void Complete() noexcept { stage_.fetch_or(kComplete, std::memory_order_release); }

  // User-interface thread.
  void Stop() noexcept { stage_.fetch_or(kStopped, std::memory_order_release); }
  // Its buffer is gone: stopped, and nobody to tell when it comes back.
  void Release() noexcept {
    owner_ = nullptr;
    Stop();
  }
  void Finish() noexcept {
    if (owner_ != nullptr) owner_->VoiceFinished();
    owner_ = nullptr;
    stage_.fetch_or(kFinished, std::memory_order_relaxed);
  }
  bool Freeable() const noexcept {
    const unsigned stage = stage_.load(std::memory_order_acquire);
    return (stage & kFinished) != 0 && (stage & kComplete) != 0;
  }

  // Any thread.
  bool IsComplete() const noexcept { return (stage_.load(std::memory_order_acquire) & kComplete) != 0; }
  bool IsStopped() const noexcept { return (stage_.load(std::memory_order_acquire) & kStopped) != 0; }
  std::size_t ReadyFrames() const noexcept { return readyFrames_.load(std::memory_order_acquire); }

  // Audio thread, from the handover on.
  struct Played {
    bool ended;  // every frame there will be has been played
    bool late;   // the conversion had not reached the frames this period needed
  };
  // Adds the next frames, up to out.size() / 2 stereo frames, to `out`.
  Played AddTo(std::span<float> out) noexcept {
    // Complete first: once it is seen, the ready count is the final one.
    const bool complete = IsComplete();
    const std::size_t ready = ReadyFrames();
    const std::size_t outFrames = out.size() / 2;
    const std::size_t count = std::min(outFrames, ready - position_);
    const float* source = samples_.get() + position_ * channels_;
    if (channels_ == 1) {
      for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] += source[i];
        out[2 * i + 1] += source[i];
      }
    } else {
      for (std::size_t i = 0; i < 2 * count; ++i) out[i] += source[i];
    }
    position_ += count;
    return {complete && position_ == ready, !complete && count < outFrames};
  }
  // Signals each position the playback has passed. Positions past the last
  // frame (a trailing partial frame, a resampler that gives a few frames
  // less) are passed when the sound ends.
  template <typename Signal>
  void PassPositions(bool ended, Signal&& signal) noexcept {
    while (nextNotification_ < notificationCount_ &&
           (ended || notifications_[nextNotification_].frame < position_)) {
      signal(notifications_[nextNotification_++].event);
    }
  }

 private:
  static constexpr unsigned kComplete = 1;
  static constexpr unsigned kStopped = 2;
  static constexpr unsigned kFinished = 4;

  std::unique_ptr<float[]> samples_;
  const std::size_t capacity_;
  const std::size_t channels_;
  std::atomic<std::size_t> readyFrames_{0};  // published with release, after the samples
  std::atomic<unsigned> stage_{0};
  std::array<ScheduledNotification, kMaxNotificationPositions> notifications_{};
  std::size_t notificationCount_ = 0;

  // Audio thread only.
  std::size_t position_ = 0;
  std::size_t nextNotification_ = 0;

  // User-interface thread only.
  VoiceOwner* owner_ = nullptr;
};

}  // namespace kivora::audio
