// The main window without its widgets: the controls' values and ranges,
// what each user action does to them, the previews and the pitch label they
// leave, the play throttle, the recipe commands with undo and redo, and the
// locks. A face (the Qt window, the page) forwards its events here and draws
// what the model holds; what only a face can do goes through Face.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "render/catalog.h"
#include "render/sound_parameters.h"
#include "window/locks.h"
#include "window/play_throttle.h"
#include "window/previews.h"
#include "window/settings_history.h"
#include "window/texts.h"

namespace kivora::window {

class Face {
 public:
  virtual ~Face() = default;
  // Renders `params` and starts the sound; a failure is the face's to tell.
  virtual void PlaySound(const render::SoundParameters& params) = 0;
  // As PlaySound, and false when the sound could not start: a failed play
  // leaves the throttle as it was. Faces whose plays cannot fail keep this.
  virtual bool StartSound(const render::SoundParameters& params) {
    PlaySound(params);
    return true;
  }
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void PutOnClipboard(const std::string& text) = 0;
};

struct SliderRange {
  int minimum, maximum, smallChange, largeChange, start;
};
// Mutations are told apart by their sound at the bundled template's length:
// what a setting changes does not depend on it.
inline constexpr std::int32_t kComparedSamples = 11024;

inline constexpr SliderRange kPitchRange{render::kMinPitch, render::kMaxPitch, 7, 50, render::kMinPitch};
inline constexpr SliderRange kVcfRange{render::kMinVcfLevel, render::kMaxVcfLevel, 1, 50, 50};
// For Setting::Pitch (HScroll1) and Setting::VcfLevel (HScroll2).
const SliderRange& RangeOf(Setting slider);
// Entries of Setting::Waveform, Envelope or PitchMode.
std::span<const std::string_view> EntriesOf(Setting list);

enum class SliderMove { SmallDown, SmallUp, LargeDown, LargeUp, ToMinimum, ToMaximum };

enum class Command { Copy, Paste, Random, Mutate, Undo, Redo };
struct CommandRow {
  Command command;
  std::string_view text;
  std::string_view shortcut;       // the one the menu shows
  std::string_view otherShortcut;  // empty when there is none
  bool separatorBefore;
};
std::span<const CommandRow> CommandRows();
inline constexpr std::string_view kMenuName = "レシピ";
inline constexpr std::string_view kLocksMenuName = "固定する項目";
inline constexpr std::string_view kUnlockAllText = "すべて解除";

class WindowModel {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  WindowModel(Face& face, Clock clock);

  // Start-up: each list's first entry, through its handler; the history
  // starts there and the commands become usable.
  void Start();
  bool Started() const noexcept { return history_.has_value(); }

  const render::SoundParameters& Settings() const noexcept { return settings_; }
  // What the preview box shows; empty before anything was drawn.
  const Drawing& Preview() const noexcept { return preview_; }
  // Moves with every drawing the handlers make, the same one again included:
  // a face repaints the box each time it moves.
  unsigned PreviewsDrawn() const noexcept { return previewsDrawn_; }
  // The control whose handler drew it, for what a reader is told it shows.
  std::optional<Setting> PreviewSetting() const noexcept { return previewSetting_; }
  // Label1: the pitch followed by "Hz"; empty until the pitch slider moved.
  const std::string& PitchLabel() const noexcept { return pitchLabel_; }

  // The controls' events, as the user or code makes them.
  void ChooseEntry(Setting list, int index);
  void SetSwitch(Setting box, bool on);
  void MoveSlider(Setting slider, SliderMove move);
  // One drag of a thumb, or one held arrow, is one change to undo.
  void BeginGesture();
  void DragSlider(Setting slider, int value);
  void EndGesture();
  // The release of a thumb that a drag moved: the slider's handler runs
  // once more at the value the drag left, and plays.
  void ReleaseSlider(Setting slider);
  void ClickTemplate(const render::SoundTemplate& tmpl);
  void Play();
  // SAVE plays first, as Play does. False when that play failed: the face
  // then asks for no file name.
  bool Save();

  // The recipe menu. Paste takes the text the face read from its clipboard.
  void Run(Command command);
  // False when refused; the face has been given the refusal to show.
  bool Paste(std::string_view text);
  bool Enabled(Command command) const noexcept;
  std::string CopiedLine() const;

  void SetLock(Setting setting, bool locked) { locks_.Set(setting, locked); }
  void UnlockAll() noexcept { locks_.Clear(); }
  const Locks& LocksHeld() const noexcept { return locks_; }

  const SettingsHistory* History() const noexcept { return history_ ? &*history_ : nullptr; }
  // Where random and mutate draw their seeds; a fresh one each time unless
  // a test gives its own.
  void SetSeedSource(std::function<std::uint64_t()> seeds) { seeds_ = std::move(seeds); }
  const PlayThrottle& Throttle() const noexcept { return throttle_; }

 private:
  // Sets one control as code does: its handler runs only when the value
  // really changes.
  void Set(Setting setting, int value);
  void OnChanged(Setting setting);
  bool PlayAdmitted();
  void Apply(const render::SoundParameters& params);
  void Draw(const render::SoundParameters& params);
  void Record();

  Face& face_;
  Clock clock_;
  render::SoundParameters settings_;
  std::array<bool, 3> listChosen_{};  // no entry until start-up picks one
  Drawing preview_;
  unsigned previewsDrawn_ = 0;
  std::optional<Setting> previewSetting_;
  std::string pitchLabel_;
  std::optional<SettingsHistory> history_;
  Locks locks_;
  PlayThrottle throttle_;
  std::function<std::uint64_t()> seeds_;
  int steps_ = 0;  // a template's settings are one change
  bool applying_ = false;
};

}  // namespace kivora::window
