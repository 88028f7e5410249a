#include "ui/sound_controller.h"

#include <algorithm>
#include <utility>

namespace kivora::ui {
namespace {

// Any failure on the play road as the play failure the window reports.
template <typename Step>
auto AsPlayError(Step&& step) -> decltype(step()) {
  try {
    return step();
  } catch (const PlayError&) {
    throw;
  } catch (const SoundError& error) {
    throw PlayError(error.cause(), error.what());
  }
}

}  // namespace

SoundController::SoundController(audio::SoundDevice& device, std::filesystem::path templatePath, ParameterSource& controls,
                                 PlayButton& playButton, Clock& clock)
    : device_(device), reader_(std::move(templatePath)), controls_(controls), playButton_(playButton), clock_(clock) {}

void SoundController::CreateEvents(std::function<void(audio::EventHandle)> receiver) {
  events_[0] = device_.CreateEvent(receiver);
  events_[1] = device_.CreateEvent(std::move(receiver));
}

void SoundController::DestroyEvents() noexcept {
  for (audio::EventHandle& event : events_) {
    if (event == 0) continue;
    try {
      device_.DestroyEvent(event);
    } catch (...) {
      // Shutting down: nothing is left that could act on it.
    }
    event = 0;
  }
}

std::unique_ptr<audio::SoundBuffer> SoundController::MakeSound() {
  return AsPlayError([&] {
    reader_.CloseTemplate();
    const sound::SoundPlan plan = sound::PlanSound(reader_);
    bufferFormat_ = plan.format;
    description_.flags = audio::kSoundBufferFlags;
    description_.bufferBytes = plan.bufferBytes;

    std::unique_ptr<audio::SoundBuffer> buffer = device_.CreateSoundBuffer(description_, bufferFormat_);
    if (plan.FillsBuffer()) {
      positions_[0] = {plan.bufferBytes / 2, events_[0]};
      positions_[1] = {plan.bufferBytes - 1, events_[1]};
      buffer->SetNotificationPositions(positions_);
    }
    samples_.clear();

    playButton_.SetPlayEnabled(true);

    const render::SoundParameters params = controls_.ReadSoundParameters();
    samples_ = sound::RenderSound(plan, params, render::ProcessNoise());
    buffer->WriteBuffer(0, samples_);
    return buffer;
  });
}

void SoundController::Play() {
  if (!throttle_.Admits(clock_.Now())) return;
  PlayNow();
  // After the render and the start: the interval runs from the end of this
  // play's work, so a slow render cannot let requests pile up.
  throttle_.Played(clock_.Now());
}

void SoundController::PlayNow() {
  auto buffer = MakeSound();
  // Started before it takes its slot, so that a start that fails leaves the
  // ring as it was; the buffer it replaces finished long ago.
  AsPlayError([&] { buffer->Play(); });
  ring_[static_cast<std::size_t>(nextSlot_)] = std::move(buffer);
  nextSlot_ = (nextSlot_ + 1) % kRingSlots;
}

bool SoundController::Save(SaveDialog& dialog) {
  Play();
  return SaveAfterPlay(dialog);
}

bool SoundController::SaveAfterPlay(SaveDialog& dialog) {
  dialog.fileName = "";
  if (!dialog.ShowSave()) return false;

  try {
    MakeSound()->SaveToFile(std::filesystem::path(dialog.fileName));
  } catch (const SoundError& error) {
    throw SaveError(error.cause(), error.what());
  } catch (const sound::WriteError& error) {
    throw SaveError(FailureCause::Write, error.what());
  }
  return true;
}

std::string SoundController::PrepareDialog(SaveDialog& dialog) {
  dialog.cancelError = true;
  dialog.filter = "(*.WAV)|*.WAV";
  // The window's dialog keeps this value but does not make the file exist
  // first (4096): a save dialog that did could never save a new file.
  dialog.flags = 4100;
  dialog.fileName = reader_.TemplatePath().string();
  playButton_.SetPlayEnabled(true);
  return reader_.TemplatePath().filename().string();
}

}  // namespace kivora::ui
