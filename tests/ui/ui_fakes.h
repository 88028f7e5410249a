// Test doubles for the window: a sound device that records what its buffers
// are asked to do, a clock that moves a second on every reading (so every
// play request is accepted), message boxes and a save dialog that answer
// without a person, a registry, file probe and launcher that follow a script,
// and a folder holding a wav.wav.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/errors.h"
#include "audio/sound_controller.h"
#include "audio/sound_device.h"
#include "audio/wav_writer.h"
#include "platform/program_start.h"
#include "platform/registry.h"
#include "support/scratch_dir.h"
#include "ui/form1.h"
#include "ui/messages.h"
#include "ui/preview_canvas.h"

namespace kivora::ui::testing {

struct DeviceLog {
  int buffersCreated = 0;
  int plays = 0;
  std::vector<std::uint8_t> lastPlayedSamples;
  std::vector<audio::EventHandle> eventsCreated;
  std::vector<audio::EventHandle> eventsDestroyed;
  std::vector<std::filesystem::path> savedFiles;
};

class FakeSoundBuffer final : public audio::SoundBuffer {
 public:
  FakeSoundBuffer(DeviceLog& log, const audio::WaveFormat& format, std::int32_t length)
      : log_(log), format_(format), bytes_(static_cast<std::size_t>(length), 128) {}
  const audio::WaveFormat& Format() const noexcept override { return format_; }
  std::int32_t Length() const noexcept override { return static_cast<std::int32_t>(bytes_.size()); }
  void SetNotificationPositions(std::span<const audio::NotificationPosition>) override {}
  void WriteBuffer(std::int32_t start, std::span<const std::uint8_t> bytes) override {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + start);
    written_ = static_cast<std::size_t>(start) + bytes.size();
  }
  void Play() override {
    ++log_.plays;
    log_.lastPlayedSamples.assign(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(written_));
  }
  void SaveToFile(const std::filesystem::path& path) const override {
    audio::WriteWaveFile(path, format_, bytes_);
    log_.savedFiles.push_back(path);
  }

 private:
  DeviceLog& log_;
  audio::WaveFormat format_;
  std::vector<std::uint8_t> bytes_;
  std::size_t written_ = 0;
};

class FakeSoundDevice final : public audio::SoundDevice {
 public:
  explicit FakeSoundDevice(DeviceLog& log) : log_(log) {}
  std::unique_ptr<audio::SoundBuffer> CreateSoundBuffer(const audio::BufferDescription& description,
                                                        const audio::WaveFormat& format) override {
    ++log_.buffersCreated;
    return std::make_unique<FakeSoundBuffer>(log_, format, description.bufferBytes);
  }
  audio::EventHandle CreateEvent(std::function<void(audio::EventHandle)> receiver) override {
    const audio::EventHandle handle = static_cast<audio::EventHandle>(receivers_.size() + 1);
    receivers_.push_back(std::move(receiver));
    log_.eventsCreated.push_back(handle);
    return handle;
  }
  void DestroyEvent(audio::EventHandle event) override { log_.eventsDestroyed.push_back(event); }
  void DispatchNotifications() override {
    for (audio::EventHandle event : signalled_) receivers_.at(event - 1)(event);
    signalled_.clear();
  }
  // What the audio thread would do when a buffer passes a position.
  void Signal(audio::EventHandle event) { signalled_.push_back(event); }

 private:
  DeviceLog& log_;
  std::vector<std::function<void(audio::EventHandle)>> receivers_;
  std::vector<audio::EventHandle> signalled_;
};

class SteppingClock final : public audio::Clock {
 public:
  std::chrono::steady_clock::time_point Now() override { return now_ += std::chrono::seconds(1); }

 private:
  std::chrono::steady_clock::time_point now_{};
};

struct ShownMessage {
  MessageIcon icon;
  QString caption;
  QString text;
};

class RecordingMessages final : public MessageBoxes {
 public:
  void Show(QWidget*, MessageIcon icon, const QString& caption, const QString& text) override {
    shown.push_back({icon, caption, text});
  }
  std::vector<ShownMessage> shown;
};

// Answers ShowSave with the next scripted name; nullopt cancels.
class ScriptedSaveDialog final : public audio::SaveDialog {
 public:
  bool ShowSave() override {
    ++showings;
    fileNameAtShowing = fileName;
    if (answers.empty() || !answers.front()) {
      if (!answers.empty()) answers.pop_front();
      return false;
    }
    fileName = *answers.front();
    answers.pop_front();
    return true;
  }
  std::deque<std::optional<std::string>> answers;
  int showings = 0;
  std::string fileNameAtShowing;
};

using ScratchDir = test_support::ScratchDir;

// A registry of keys with values, recording every open and close.
class FakeRegistry final : public platform::Registry {
 public:
  struct Value {
    std::uint32_t type;
    std::string bytes;
  };
  std::map<std::string, std::map<std::string, Value>> keys;
  std::vector<std::string> opened;  // key paths, in order
  std::vector<std::uint32_t> accessMasks;
  int openKeys = 0;
  bool throwOnOpen = false;

  std::unique_ptr<platform::RegistryKey> OpenKey(platform::RegistryRoot, std::string_view path,
                                                 std::uint32_t access) override;
};

class FakeFileProbe final : public platform::FileProbe {
 public:
  std::vector<std::string> existing;
  std::vector<std::string> asked;
  bool IsOrdinaryFile(const std::string& path) override {
    asked.push_back(path);
    return std::find(existing.begin(), existing.end(), path) != existing.end();
  }
};

class FakeLauncher final : public platform::ProgramLauncher {
 public:
  std::vector<std::string> started;
  bool fail = false;
  void Start(const std::string& program) override {
    if (fail) throw platform::LaunchError("cannot start " + program);
    started.push_back(program);
  }
};

// A loaded main window on fakes, with a usable wav.wav (8-bit mono, 11025
// samples per second, one second of data).
class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void MakeWindow();  // without Load

  ScratchDir dir;
  std::filesystem::path templatePath;
  DeviceLog log;
  FakeSoundDevice* device = nullptr;  // owned by the window once loaded
  SteppingClock clock;
  RecordingMessages messages;
  ScriptedSaveDialog saveDialog;
  FakeRegistry registry;
  FakeFileProbe files;
  FakeLauncher launcher;
  std::function<std::unique_ptr<audio::SoundDevice>()> openDevice;
  std::unique_ptr<Form1> form;
};

// The image a fresh canvas of Picture1's size shows after `draw`.
QImage Expected(const Form1& form, const std::function<void(PreviewCanvas&)>& draw);

}  // namespace kivora::ui::testing
