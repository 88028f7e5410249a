// Play's minimum interval: a request no more than 0.12 s after the end of
// the last accepted play is dropped.
#pragma once

#include <chrono>
#include <optional>

namespace kivora::window {

class PlayThrottle {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds kMinimumInterval{120};

  bool Admits(TimePoint now) const noexcept { return !last_ || now - *last_ > kMinimumInterval; }
  // After the play's render and start, so that a slow render cannot let
  // requests pile up.
  void Played(TimePoint end) noexcept { last_ = end; }
  std::optional<TimePoint> Last() const noexcept { return last_; }

 private:
  std::optional<TimePoint> last_;
};

}  // namespace kivora::window
