// Test doubles for the sound layer: a folder holding a wav.wav, a converter
// that decodes exactly and repeats frames for whole-number rate ratios (so
// expected output is plain arithmetic) and the window's controls. The
// recording device and the clock are shared with the window's tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "audio/errors.h"
#include "audio/sample_converter.h"
#include "ui/sound_controller.h"
#include "audio/sound_device.h"
#include "sound/wav_writer.h"
#include "support/fake_clock.h"
#include "support/recording_device.h"
#include "support/scratch_dir.h"

namespace kivora::audio::testing {

// A scratch folder for a wav.wav, removed with everything in it.
class TemplateDir : public test_support::ScratchDir {
 public:
  std::filesystem::path TemplatePath() const { return path() / "wav.wav"; }

  void WriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) const {
    test_support::WriteBytes(file, bytes);
  }
  // A template of `format` whose data chunk holds `dataLength` bytes (D).
  void WriteTemplate(const sound::WaveFormat& format, std::int32_t dataLength) const {
    WriteFile(TemplatePath(), sound::EncodeWaveFile(format, std::vector<std::uint8_t>(static_cast<std::size_t>(dataLength))));
  }
};

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& file) { return test_support::ReadBytes(file); }

// Full-scale float of one stored sample, as every converter must give it.
inline float DecodeSample(const sound::WaveFormat& format, const std::uint8_t* at) {
  if (format.bitsPerSample == 8) return (static_cast<float>(at[0]) - 128.0f) / 128.0f;
  const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
  return static_cast<float>(value) / 32768.0f;
}

// A conversion that delivers the whole sound in its first step.
class OneStepConversion final : public SampleConversion {
 public:
  explicit OneStepConversion(std::function<void(const Sink&)> convert) : convert_(std::move(convert)) {}
  bool Step(std::size_t, const Sink& deliver) override {
    convert_(deliver);
    return false;
  }

 private:
  std::function<void(const Sink&)> convert_;
};

// Device rate = k x source rate: each source frame is held for k frames.
// Delivers in pieces of three frames, as a streaming converter would.
class HoldConverter final : public SampleConverter {
 public:
  std::size_t MaxOutputFrames(const sound::WaveFormat& format, std::size_t frameCount, int deviceRate) const override {
    return frameCount * Repeat(format, deviceRate);
  }

  std::unique_ptr<SampleConversion> Begin(const sound::WaveFormat& format, std::span<const std::uint8_t> frames,
                                          int deviceRate) const override {
    return std::make_unique<OneStepConversion>(
        [this, format, frames, deviceRate](const Sink& deliver) { ToDeviceRate(format, frames, deviceRate, deliver); });
  }

  mutable int calls = 0;

 private:
  void ToDeviceRate(const sound::WaveFormat& format, std::span<const std::uint8_t> frames, int deviceRate,
                    const Sink& deliver) const {
    const int repeat = Repeat(format, deviceRate);
    const std::size_t bytesPerSample = format.bitsPerSample / 8u;
    std::vector<float> samples;
    for (std::size_t frame = 0; frame < frames.size(); frame += format.blockAlign) {
      for (int k = 0; k < repeat; ++k) {
        for (std::size_t c = 0; c < format.channels; ++c) {
          samples.push_back(DecodeSample(format, frames.data() + frame + c * bytesPerSample));
        }
      }
    }
    ++calls;
    const std::size_t piece = 3 * format.channels;
    for (std::size_t at = 0; at < samples.size(); at += piece) {
      deliver(std::span<const float>(samples).subspan(at, std::min(piece, samples.size() - at)));
    }
  }

  static int Repeat(const sound::WaveFormat& format, int deviceRate) {
    if (deviceRate % static_cast<int>(format.samplesPerSec) != 0) {
      throw std::logic_error("HoldConverter needs a whole-number rate ratio");
    }
    return deviceRate / static_cast<int>(format.samplesPerSec);
  }
};

class FakeControls final : public ui::ParameterSource, public ui::PlayButton {
 public:
  render::SoundParameters ReadSoundParameters() override {
    ++reads;
    if (duringRender) duringRender();
    return params;
  }
  void SetPlayEnabled(bool enabled) override {
    ++enables;
    playEnabled = enabled;
  }

  render::SoundParameters params;
  std::function<void()> duringRender;  // runs inside the render, e.g. to move the clock
  int reads = 0;
  int enables = 0;
  bool playEnabled = false;
};

}  // namespace kivora::audio::testing
