// The window's sound state and the play road: MakeSound, Play with its
// 1000-slot ring and 0.12 s minimum interval, Save over an abstract dialog,
// and the dialog preparation. Free of Qt; the window supplies the controls
// through the small interfaces below. Everything here runs on the
// user-interface thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audio/errors.h"
#include "audio/sound_device.h"
#include "sound/sound_plan.h"
#include "sound/template_file.h"
#include "render/render.h"
#include "window/play_throttle.h"

namespace kivora::ui {

using sound::FailureCause;
using sound::SoundError;

// What the window was doing when a sound failed: a play (Play, or Save's
// opening play), or Save's work after its dialog closed. Each keeps the
// cause of the failure it reports.
class PlayError : public SoundError {
 public:
  using SoundError::SoundError;
};

class SaveError : public SoundError {
 public:
  using SoundError::SoundError;
};

class ParameterSource {
 public:
  virtual ~ParameterSource() = default;
  virtual render::SoundParameters ReadSoundParameters() = 0;
};

class PlayButton {  // cmdPlay
 public:
  virtual ~PlayButton() = default;
  virtual void SetPlayEnabled(bool enabled) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::steady_clock::time_point Now() = 0;
};

class SteadyClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }
};

// Stand-in for the common dialog cdlgLoad. The properties keep the values
// the window gives them; ShowSave returns false when the user cancels and
// leaves the chosen name, exactly as typed, in fileName.
class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  bool cancelError = false;
  std::string filter;       // "(*.WAV)|*.WAV"
  std::uint32_t flags = 0;  // 4100: file must exist (4096, not enforced) + hide read-only (4)
  std::string fileName;
  virtual bool ShowSave() = 0;
};

class SoundController {
 public:
  static constexpr int kRingSlots = 1000;
  static constexpr std::chrono::milliseconds kMinimumInterval = window::PlayThrottle::kMinimumInterval;

  SoundController(audio::SoundDevice& device, std::filesystem::path templatePath, ParameterSource& controls,
                  PlayButton& playButton, Clock& clock);

  // Start-up: the two notification events (receiver: the window's callback).
  void CreateEvents(std::function<void(audio::EventHandle)> receiver);
  void DestroyEvents() noexcept;  // shut-down

  // A new buffer holding a fresh render, not playing. Throws PlayError.
  std::unique_ptr<audio::SoundBuffer> MakeSound();
  // cmdPlay Click. Dropped when it comes no more than 0.12 s after the last
  // accepted play. Throws PlayError; a failed request changes nothing here.
  void Play();
  // Play without the interval, for a window whose model keeps it. Throws
  // PlayError; a failed request changes nothing here.
  void PlayNow();
  // Command9 Click. Returns false when the user cancelled; throws PlayError
  // from its opening play and SaveError for a failure after the dialog.
  bool Save(SaveDialog& dialog);
  // Save after its opening play: the dialog, then the write.
  bool SaveAfterPlay(SaveDialog& dialog);
  // cmdLoad Click: the dialog's settings, then cmdPlay enabled. Returns the
  // template's file name ("wav.wav") for the hidden lblTitle.
  std::string PrepareDialog(SaveDialog& dialog);

  // For tests and the window.
  int NextSlot() const noexcept { return nextSlot_; }
  const audio::SoundBuffer* Slot(int index) const noexcept { return ring_[static_cast<std::size_t>(index)].get(); }
  audio::EventHandle Event(int index) const noexcept { return events_[static_cast<std::size_t>(index)]; }
  const sound::WaveTemplateReader& Template() const noexcept { return reader_; }
  std::optional<std::chrono::steady_clock::time_point> LastPlayTime() const noexcept { return throttle_.Last(); }

 private:
  audio::SoundDevice& device_;
  sound::WaveTemplateReader reader_;
  ParameterSource& controls_;
  PlayButton& playButton_;
  Clock& clock_;
  std::array<audio::EventHandle, 2> events_{};
  audio::BufferDescription description_;
  sound::WaveFormat bufferFormat_;
  std::array<audio::NotificationPosition, 2> positions_{};
  render::SampleBuffer samples_;
  std::array<std::unique_ptr<audio::SoundBuffer>, kRingSlots> ring_;
  int nextSlot_ = 0;
  window::PlayThrottle throttle_;
};

}  // namespace kivora::ui
