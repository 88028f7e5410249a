// Test doubles for the window: message boxes and a save dialog that answer
// without a person, a registry, file probe and launcher that follow a script,
// and a window on them with the shared recording sound device and a clock
// that moves a second on every reading (so every play request is accepted).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/errors.h"
#include "ui/sound_controller.h"
#include "audio/sound_device.h"
#include "sound/wav_writer.h"
#include "platform/program_start.h"
#include "platform/registry.h"
#include "support/fake_clock.h"
#include "support/recording_device.h"
#include "support/scratch_dir.h"
#include "ui/form1.h"
#include "ui/messages.h"
#include "ui/preview_canvas.h"

namespace kivora::ui::testing {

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
class ScriptedSaveDialog final : public ui::SaveDialog {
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
  test_support::RecordingSoundDevice device;  // lent to the window, so it outlives every window
  test_support::FakeClock clock{std::chrono::seconds(1)};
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
