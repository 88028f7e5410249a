// Test doubles for the sound layer: a folder holding a wav.wav, a converter
// that decodes exactly and repeats frames for whole-number rate ratios (so
// expected output is plain arithmetic), a clock the test moves, the window's
// controls, and a device that records every call its buffers receive.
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
#include <vector>

#include "audio/errors.h"
#include "audio/sample_converter.h"
#include "audio/sound_controller.h"
#include "audio/sound_device.h"
#include "audio/wav_writer.h"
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
  void WriteTemplate(const WaveFormat& format, std::int32_t dataLength) const {
    WriteFile(TemplatePath(), EncodeWaveFile(format, std::vector<std::uint8_t>(static_cast<std::size_t>(dataLength))));
  }
};

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& file) { return test_support::ReadBytes(file); }

// Full-scale float of one stored sample, as every converter must give it.
inline float DecodeSample(const WaveFormat& format, const std::uint8_t* at) {
  if (format.bitsPerSample == 8) return (static_cast<float>(at[0]) - 128.0f) / 128.0f;
  const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
  return static_cast<float>(value) / 32768.0f;
}

// Device rate = k x source rate: each source frame is held for k frames.
// Delivers in pieces of three frames, as a streaming converter would.
class HoldConverter final : public SampleConverter {
 public:
  std::size_t MaxOutputFrames(const WaveFormat& format, std::size_t frameCount, int deviceRate) const override {
    return frameCount * Repeat(format, deviceRate);
  }

  void ToDeviceRate(const WaveFormat& format, std::span<const std::uint8_t> frames, int deviceRate,
                    const Sink& deliver) const override {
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

  mutable int calls = 0;

 private:
  static int Repeat(const WaveFormat& format, int deviceRate) {
    if (deviceRate % static_cast<int>(format.samplesPerSec) != 0) {
      throw std::logic_error("HoldConverter needs a whole-number rate ratio");
    }
    return deviceRate / static_cast<int>(format.samplesPerSec);
  }
};

class FakeClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point Now() override { return now; }
  void Advance(std::chrono::nanoseconds by) { now += by; }
  std::chrono::steady_clock::time_point now{};
};

class FakeControls final : public ParameterSource, public PlayButton {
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

// What one fake buffer went through.
struct BufferLog {
  BufferDescription description;
  WaveFormat format;
  std::vector<std::uint8_t> bytes;
  std::vector<NotificationPosition> positions;
  bool positionsSet = false;
  int writes = 0;
  std::int32_t writeStart = -1;
  std::size_t writeLength = 0;
  int plays = 0;
  bool released = false;
};

class FakeDevice final : public SoundDevice {
 public:
  class Buffer final : public SoundBuffer {
   public:
    Buffer(FakeDevice& device, std::shared_ptr<BufferLog> log) : device_(device), log_(std::move(log)) {}
    ~Buffer() override { log_->released = true; }
    const BufferLog& Log() const noexcept { return *log_; }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    const WaveFormat& Format() const noexcept override { return log_->format; }
    std::int32_t Length() const noexcept override { return log_->description.bufferBytes; }
    void SetNotificationPositions(std::span<const NotificationPosition> positions) override {
      log_->positions.assign(positions.begin(), positions.end());
      log_->positionsSet = true;
    }
    void WriteBuffer(std::int32_t start, std::span<const std::uint8_t> bytes) override {
      ++log_->writes;
      log_->writeStart = start;
      log_->writeLength = bytes.size();
      std::copy(bytes.begin(), bytes.end(), log_->bytes.begin() + start);
    }
    void Play() override {
      if (device_.failPlay) throw DeviceError("fake: the sound cannot start");
      ++log_->plays;
    }
    void SaveToFile(const std::filesystem::path& path) const override {
      device_.savedTo.push_back(path);
      WriteWaveFile(path, log_->format, log_->bytes);
    }

   private:
    FakeDevice& device_;
    std::shared_ptr<BufferLog> log_;
  };

  std::unique_ptr<SoundBuffer> CreateSoundBuffer(const BufferDescription& description,
                                                 const WaveFormat& format) override {
    CheckDeviceFormat(format);
    auto log = std::make_shared<BufferLog>();
    log->description = description;
    log->format = format;
    log->bytes.assign(static_cast<std::size_t>(description.bufferBytes), SilenceByte(format));
    logs.push_back(log);
    return std::make_unique<Buffer>(*this, log);
  }
  EventHandle CreateEvent(std::function<void(EventHandle)> receiver) override {
    receivers.push_back(std::move(receiver));
    return static_cast<EventHandle>(100 + receivers.size());
  }
  void DestroyEvent(EventHandle event) override { destroyed.push_back(event); }
  void DispatchNotifications() override {}

  std::vector<std::shared_ptr<BufferLog>> logs;  // every buffer created, in order
  std::vector<std::function<void(EventHandle)>> receivers;
  std::vector<EventHandle> destroyed;
  std::vector<std::filesystem::path> savedTo;
  bool failPlay = false;
};

}  // namespace kivora::audio::testing
