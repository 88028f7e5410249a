#include "audio/sound_controller.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "audio/errors.h"

namespace kivora::audio {
namespace {

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// The reason a device operation failed, as the cause the window shows.
template <typename Operation>
auto OnDevice(Operation&& operation) -> decltype(operation()) {
  try {
    return operation();
  } catch (const FormatError& error) {
    throw PlayError(FailureCause::Format, error.what());
  } catch (const DeviceError& error) {
    throw PlayError(FailureCause::Device, error.what());
  }
}

}  // namespace

SoundController::SoundController(SoundDevice& device, std::filesystem::path templatePath, ParameterSource& controls,
                                 PlayButton& playButton, Clock& clock)
    : device_(device), reader_(std::move(templatePath)), controls_(controls), playButton_(playButton), clock_(clock) {}

void SoundController::CreateEvents(std::function<void(EventHandle)> receiver) {
  events_[0] = device_.CreateEvent(receiver);
  events_[1] = device_.CreateEvent(std::move(receiver));
}

void SoundController::DestroyEvents() noexcept {
  for (EventHandle& event : events_) {
    if (event == 0) continue;
    try {
      device_.DestroyEvent(event);
    } catch (...) {
      // Shutting down: nothing is left that could act on it.
    }
    event = 0;
  }
}

std::unique_ptr<SoundBuffer> SoundController::MakeSound() {
  reader_.CloseTemplate();
  WaveFormat format;
  try {
    format = reader_.ReadWaveFormat();
  } catch (const TemplateError& error) {
    throw PlayError(FailureCause::Template, error.what());
  }
  bufferFormat_ = format;

  // One byte per sample of the sound whatever the format: the sample rate
  // field is the length.
  description_.flags = kSoundBufferFlags;
  description_.bufferBytes = static_cast<std::int32_t>(bufferFormat_.samplesPerSec);
  const std::int32_t b = description_.bufferBytes;
  if (b == 0) {
    const std::string why = reader_.RejectReason().empty() ? "its sample rate field is 0" : reader_.RejectReason();
    throw PlayError(FailureCause::Template,
                    "template " + Quoted(reader_.TemplatePath()) + " gives no sound length: " + why);
  }

  std::unique_ptr<SoundBuffer> buffer;
  try {
    buffer = device_.CreateSoundBuffer(description_, bufferFormat_);
  } catch (const FormatError& error) {
    throw PlayError(FailureCause::Format, "template " + Quoted(reader_.TemplatePath()) + ": " + error.what());
  } catch (const DeviceError& error) {
    throw PlayError(FailureCause::Device, error.what());
  }

  const std::int32_t d = reader_.DataLength();
  if (d >= b) {
    positions_[0] = {b / 2, events_[0]};
    positions_[1] = {b - 1, events_[1]};
    OnDevice([&] { buffer->SetNotificationPositions(positions_); });
  }

  const std::int32_t length = std::min(b, d);
  if (length < 2) {
    throw PlayError(FailureCause::Template,
                    "template " + Quoted(reader_.TemplatePath()) + " gives a sound of " + std::to_string(length) +
                        " byte(s) (the smaller of its data length " + std::to_string(d) + " and its sample rate " +
                        std::to_string(b) + "); the render needs at least 2");
  }
  const std::int32_t n = length - 1;
  samples_.clear();

  playButton_.SetPlayEnabled(true);

  const render::SoundParameters params = controls_.ReadSoundParameters();
  try {
    samples_ = render::RenderSamples(params, n);
  } catch (const render::RenderError& error) {
    throw PlayError(FailureCause::Render, "render of " + std::to_string(length) + " samples failed: " + error.what());
  } catch (const std::invalid_argument& error) {
    throw PlayError(FailureCause::Render, "render of " + std::to_string(length) + " samples refused: " + error.what());
  }

  OnDevice([&] { buffer->WriteBuffer(0, samples_); });
  return buffer;
}

void SoundController::Play() {
  if (lastPlay_ && clock_.Now() - *lastPlay_ <= kMinimumInterval) return;

  auto buffer = MakeSound();
  // Started before it takes its slot, so that a start that fails leaves the
  // ring as it was; the buffer it replaces finished long ago.
  OnDevice([&] { buffer->Play(); });
  ring_[static_cast<std::size_t>(nextSlot_)] = std::move(buffer);
  nextSlot_ = (nextSlot_ + 1) % kRingSlots;
  // After the render and the start: the interval runs from the end of this
  // play's work, so a slow render cannot let requests pile up.
  lastPlay_ = clock_.Now();
}

bool SoundController::Save(SaveDialog& dialog) {
  Play();

  dialog.fileName = "";
  if (!dialog.ShowSave()) return false;

  std::unique_ptr<SoundBuffer> buffer;
  try {
    buffer = MakeSound();
  } catch (const PlayError& error) {
    throw SaveError(error.cause(), error.what());
  }
  try {
    buffer->SaveToFile(std::filesystem::path(dialog.fileName));
  } catch (const WriteError& error) {
    throw SaveError(FailureCause::Write, error.what());
  }
  buffer.reset();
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

}  // namespace kivora::audio
