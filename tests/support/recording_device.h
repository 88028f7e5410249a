// A sound device that records every call it and its buffers receive, for
// the sound controller's tests and the window's. Notifications wait until
// the test signals them and reach their receivers in DispatchNotifications,
// as the real device delivers them on the user-interface thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "audio/errors.h"
#include "audio/sound_device.h"
#include "sound/wav_writer.h"
#include "sound/wave_format.h"

namespace kivora::test_support {

// What one buffer went through.
struct BufferLog {
  audio::BufferDescription description;
  sound::WaveFormat format;
  std::vector<std::uint8_t> bytes;
  std::vector<audio::NotificationPosition> positions;
  bool positionsSet = false;
  int writes = 0;
  std::int32_t writeStart = -1;
  std::size_t writeLength = 0;
  int plays = 0;
  bool released = false;
};

class RecordingSoundDevice final : public audio::SoundDevice {
 public:
  class Buffer final : public audio::SoundBuffer {
   public:
    Buffer(RecordingSoundDevice& device, std::shared_ptr<BufferLog> log) : device_(device), log_(std::move(log)) {}
    ~Buffer() override { log_->released = true; }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    const BufferLog& Log() const noexcept { return *log_; }

    const sound::WaveFormat& Format() const noexcept override { return log_->format; }
    std::int32_t Length() const noexcept override { return log_->description.bufferBytes; }
    void SetNotificationPositions(std::span<const audio::NotificationPosition> positions) override {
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
      if (device_.failPlay) throw audio::DeviceError("fake: the sound cannot start");
      ++log_->plays;
      ++device_.plays;
      // What the last write left in the buffer, from byte 0.
      const std::size_t written =
          log_->writeStart < 0 ? 0 : static_cast<std::size_t>(log_->writeStart) + log_->writeLength;
      device_.lastPlayedSamples.assign(log_->bytes.begin(), log_->bytes.begin() + static_cast<std::ptrdiff_t>(written));
    }
    void SaveToFile(const std::filesystem::path& path) const override {
      device_.savedTo.push_back(path);
      sound::WriteWaveFile(path, log_->format, log_->bytes);
    }

   private:
    RecordingSoundDevice& device_;
    std::shared_ptr<BufferLog> log_;
  };

  std::unique_ptr<audio::SoundBuffer> CreateSoundBuffer(const audio::BufferDescription& description,
                                                        const sound::WaveFormat& format) override {
    sound::CheckDeviceFormat(format);
    auto log = std::make_shared<BufferLog>();
    log->description = description;
    log->format = format;
    log->bytes.assign(static_cast<std::size_t>(description.bufferBytes), sound::SilenceByte(format));
    logs.push_back(log);
    return std::make_unique<Buffer>(*this, log);
  }
  audio::EventHandle CreateEvent(std::function<void(audio::EventHandle)> receiver) override {
    receivers.push_back(std::move(receiver));
    eventsCreated.push_back(static_cast<audio::EventHandle>(kFirstEvent + eventsCreated.size()));
    return eventsCreated.back();
  }
  void DestroyEvent(audio::EventHandle event) override { destroyed.push_back(event); }
  void DispatchNotifications() override {
    for (audio::EventHandle event : signalled_) receivers.at(event - kFirstEvent)(event);
    signalled_.clear();
  }
  // What the audio thread does when a playing buffer passes a position.
  void Signal(audio::EventHandle event) { signalled_.push_back(event); }

  std::vector<std::shared_ptr<BufferLog>> logs;  // every buffer created, in order
  std::vector<std::function<void(audio::EventHandle)>> receivers;
  std::vector<audio::EventHandle> eventsCreated;
  std::vector<audio::EventHandle> destroyed;
  std::vector<std::filesystem::path> savedTo;
  int plays = 0;                                 // over all buffers
  std::vector<std::uint8_t> lastPlayedSamples;  // the bytes written before the last start
  bool failPlay = false;

 private:
  static constexpr audio::EventHandle kFirstEvent = 101;
  std::vector<audio::EventHandle> signalled_;
};

// Lends a device the test keeps to an owner that wants its own, so that what
// it recorded outlives the owner.
class LentSoundDevice final : public audio::SoundDevice {
 public:
  explicit LentSoundDevice(audio::SoundDevice& device) : device_(device) {}
  std::unique_ptr<audio::SoundBuffer> CreateSoundBuffer(const audio::BufferDescription& description,
                                                        const sound::WaveFormat& format) override {
    return device_.CreateSoundBuffer(description, format);
  }
  audio::EventHandle CreateEvent(std::function<void(audio::EventHandle)> receiver) override {
    return device_.CreateEvent(std::move(receiver));
  }
  void DestroyEvent(audio::EventHandle event) override { device_.DestroyEvent(event); }
  void DispatchNotifications() override { device_.DispatchNotifications(); }

 private:
  audio::SoundDevice& device_;
};

}  // namespace kivora::test_support
