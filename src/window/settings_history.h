// The window's undo and redo: the settings before each change. A change is
// whatever one user action does (a template's five settings, a paste, a
// random draw, one control); a gesture (one drag of a slider's thumb, one
// held arrow) is one change however many values it passes. Free of Qt and of the page.
#pragma once

#include <optional>
#include <vector>

#include "render/sound_parameters.h"

namespace kivora::window {

class SettingsHistory {
 public:
  explicit SettingsHistory(const render::SoundParameters& start) : current_(start) {}

  // The settings now stand at `now`. Settings equal to the current ones are
  // no change; any change forgets what could be redone.
  void Record(const render::SoundParameters& now);

  // Between these, every Record joins one change. A gesture that ends where
  // it began leaves no change behind.
  void BeginGesture() noexcept;
  void EndGesture();
  bool InGesture() const noexcept { return inGesture_; }

  // The settings to restore; none when there is nothing to undo or redo.
  std::optional<render::SoundParameters> Undo();
  std::optional<render::SoundParameters> Redo();

  bool CanUndo() const noexcept { return !undo_.empty(); }
  bool CanRedo() const noexcept { return !redo_.empty(); }
  const render::SoundParameters& Current() const noexcept { return current_; }

 private:
  render::SoundParameters current_;
  std::vector<render::SoundParameters> undo_;
  std::vector<render::SoundParameters> redo_;
  bool inGesture_ = false;
  bool gestureRecorded_ = false;  // the gesture's change is on undo_
};

}  // namespace kivora::window
