// A clock the test moves by hand, or that moves by a fixed step at every
// reading (a step of a second lets every play request through).
#pragma once

#include <chrono>

#include "ui/sound_controller.h"

namespace kivora::test_support {

class FakeClock final : public ui::Clock {
 public:
  FakeClock() = default;
  explicit FakeClock(std::chrono::nanoseconds stepPerReading) : stepPerReading_(stepPerReading) {}

  std::chrono::steady_clock::time_point Now() override { return now += stepPerReading_; }
  void Advance(std::chrono::nanoseconds by) { now += by; }

  std::chrono::steady_clock::time_point now{};

 private:
  std::chrono::nanoseconds stepPerReading_{0};
};

}  // namespace kivora::test_support
