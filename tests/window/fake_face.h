// A face that remembers what the model asked of it, and a clock the test
// moves by hand.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "window/window_model.h"

namespace kivora::window::testing {

struct FakeFace final : Face {
  void PlaySound(const render::SoundParameters& params) override { plays.push_back(params); }
  bool StartSound(const render::SoundParameters& params) override {
    if (failPlays) return false;
    PlaySound(params);
    return true;
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void PutOnClipboard(const std::string& text) override { clipboard = text; }

  std::vector<render::SoundParameters> plays;
  std::vector<std::string> messages;
  std::string clipboard;
  bool failPlays = false;  // every sound fails to start
};

struct HandClock {
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
  WindowModel::Clock Reader() {
    return [this] { return now; };
  }
  void Advance(std::chrono::milliseconds by) { now += by; }
};

}  // namespace kivora::window::testing
