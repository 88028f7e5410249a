/*
 * Keeps undo and redo as two stacks of whole settings, with the present ones in current_ and on
 * neither stack. Undo and redo move current_ to one stack and take its replacement from the other.
 */
#include "window/settings_history.h"

namespace kivora::window {

void SettingsHistory::Record(const render::SoundParameters& now) {
  if (now == current_) return;
  // Outside a gesture the flag stays false, so each change is pushed. In a drag through 100, 101
  // and 102 only the first Record pushes, and one undo returns to 100.
  if (!gestureRecorded_) {
    undo_.push_back(current_);
    gestureRecorded_ = inGesture_;
  }
  redo_.clear();
  current_ = now;
}

void SettingsHistory::BeginGesture() noexcept {
  inGesture_ = true;
  gestureRecorded_ = false;
}

void SettingsHistory::EndGesture() {
  // Dragging back to the start would otherwise leave an undo step that changes nothing.
  if (inGesture_ && gestureRecorded_ && undo_.back() == current_) undo_.pop_back();
  inGesture_ = false;
  gestureRecorded_ = false;
}

std::optional<render::SoundParameters> SettingsHistory::Undo() {
  // An open gesture is closed first, since gestureRecorded_ vouches for the top of undo_, which is
  // about to move.
  EndGesture();
  if (undo_.empty()) return std::nullopt;
  redo_.push_back(current_);
  current_ = undo_.back();
  undo_.pop_back();
  return current_;
}

std::optional<render::SoundParameters> SettingsHistory::Redo() {
  EndGesture();
  if (redo_.empty()) return std::nullopt;
  undo_.push_back(current_);
  current_ = redo_.back();
  redo_.pop_back();
  return current_;
}

}  // namespace kivora::window
