/*
 * Turns the controls' events into changes of one settings value. The event methods refuse a wrong
 * kind of control, bring the value into range and go through Set, which stores it, runs OnChanged
 * for the preview, the pitch label or a play, and then asks Record for a history entry. Apply
 * sends a whole set of parameters the same way with plays and recording held off, and its callers
 * then record or play as they need. Start has to come first: it creates the history, and without
 * one the commands and Paste do nothing.
 */
#include "window/window_model.h"

#include <algorithm>
#include <random>

#include "window/recipe_text.h"

namespace kivora::window {

namespace {


constexpr std::array<CommandRow, 6> kCommandRows{{
    {Command::Copy, "レシピをコピー", "Ctrl+C", "", false},
    {Command::Paste, "レシピを貼り付け", "Ctrl+V", "", false},
    {Command::Random, "ランダム", "Ctrl+R", "", true},
    {Command::Mutate, "少し変える", "Ctrl+M", "", false},
    {Command::Undo, "元に戻す", "Ctrl+Z", "", true},
    {Command::Redo, "やり直し", "Ctrl+Y", "Ctrl+Shift+Z", false},
}};

// Joins two draws of the device, one in the upper 32 bits and one in the lower. The cast comes
// before the shift because shifting a 32-bit value by 32 is undefined.
std::uint64_t FreshSeed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// Reads any setting as an int, switches as 0 or 1, so Set and Apply can treat all of them alike.
int Get(const render::SoundParameters& p, Setting setting) {
  switch (setting) {
    case Setting::Waveform: return p.waveform;
    case Setting::Envelope: return p.envelope;
    case Setting::PitchMode: return p.pitchMode;
    case Setting::WaveVariation: return p.waveVariation;
    case Setting::BigChange: return p.bigChange;
    case Setting::Bpo: return p.bpo;
    case Setting::Vcf: return p.vcf;
    case Setting::Resonance: return p.resonance;
    case Setting::Pitch: return p.pitch;
    case Setting::VcfLevel: return p.vcfLevel;
  }
  return 0;
}

// Only stores: no range check and no handler. The callers bring values into range first, as the
// cast to 16 bits would change a larger one; for a switch any nonzero value is on.
void Put(render::SoundParameters& p, Setting setting, int value) {
  const auto v = static_cast<std::int16_t>(value);
  switch (setting) {
    case Setting::Waveform: p.waveform = v; break;
    case Setting::Envelope: p.envelope = v; break;
    case Setting::PitchMode: p.pitchMode = v; break;
    case Setting::WaveVariation: p.waveVariation = value != 0; break;
    case Setting::BigChange: p.bigChange = value != 0; break;
    case Setting::Bpo: p.bpo = value != 0; break;
    case Setting::Vcf: p.vcf = value != 0; break;
    case Setting::Resonance: p.resonance = value != 0; break;
    case Setting::Pitch: p.pitch = v; break;
    case Setting::VcfLevel: p.vcfLevel = v; break;
  }
}

// The values of these three enumerators also index listChosen_, so they must stay below its size
// of 3.
bool IsList(Setting s) { return s == Setting::Waveform || s == Setting::Envelope || s == Setting::PitchMode; }
bool IsSlider(Setting s) { return s == Setting::Pitch || s == Setting::VcfLevel; }

}  // namespace

// Anything but Pitch gets the VCF range, so callers test IsSlider first.
const SliderRange& RangeOf(Setting slider) { return slider == Setting::Pitch ? kPitchRange : kVcfRange; }

std::span<const std::string_view> EntriesOf(Setting list) {
  switch (list) {
    case Setting::Envelope: return render::kEnvelopeNames;
    case Setting::PitchMode: return render::kPitchModeNames;
    default: return render::kWaveformNames;
  }
}

std::span<const CommandRow> CommandRows() { return kCommandRows; }

// The face is held by reference and has to outlive the model.
WindowModel::WindowModel(Face& face, Clock clock) : face_(face), clock_(std::move(clock)), seeds_(&FreshSeed) {}

// Stores and runs the handlers directly, so each list's handler runs even though entry 0 may
// already be the stored value.
void WindowModel::Start() {
  for (Setting list : {Setting::Waveform, Setting::Envelope, Setting::PitchMode}) {
    listChosen_[static_cast<std::size_t>(list)] = true;
    Put(settings_, list, 0);
    OnChanged(list);
  }
  // Last, so the history's first state is the finished start-up and not one of its steps.
  history_.emplace(settings_);
}

// With n entries, 0 to n-1 pass; -1 or n is ignored without a message.
void WindowModel::ChooseEntry(Setting list, int index) {
  if (!IsList(list) || index < 0 || index >= static_cast<int>(EntriesOf(list).size())) return;
  Set(list, index);
}

void WindowModel::SetSwitch(Setting box, bool on) {
  if (IsList(box) || IsSlider(box)) return;
  Set(box, on ? 1 : 0);
}

// The step may overshoot before the clamp: a pitch 3 above its minimum, less the small change of
// 7, lands 4 below and is brought back to the minimum. At the limit itself Set sees no change, so
// nothing plays and nothing is recorded.
void WindowModel::MoveSlider(Setting slider, SliderMove move) {
  if (!IsSlider(slider)) return;
  const SliderRange& range = RangeOf(slider);
  const int now = Get(settings_, slider);
  int next = now;
  switch (move) {
    case SliderMove::SmallDown: next = now - range.smallChange; break;
    case SliderMove::SmallUp: next = now + range.smallChange; break;
    case SliderMove::LargeDown: next = now - range.largeChange; break;
    case SliderMove::LargeUp: next = now + range.largeChange; break;
    case SliderMove::ToMinimum: next = range.minimum; break;
    case SliderMove::ToMaximum: next = range.maximum; break;
  }
  Set(slider, std::clamp(next, range.minimum, range.maximum));
}

void WindowModel::BeginGesture() {
  if (history_) history_->BeginGesture();
}

// Each value that differs from the last goes through Set, so a drag asks for a play at each step
// and the throttle decides which are heard.
void WindowModel::DragSlider(Setting slider, int value) {
  if (!IsSlider(slider)) return;
  const SliderRange& range = RangeOf(slider);
  Set(slider, std::clamp(value, range.minimum, range.maximum));
}

void WindowModel::EndGesture() {
  if (history_) history_->EndGesture();
}

// Calls the handler and not Set, which would return at once because the drag already stored this
// value. Nothing new is recorded.
void WindowModel::ReleaseSlider(Setting slider) {
  if (!IsSlider(slider) || applying_) return;
  OnChanged(slider);
}

// Sets only these five; the sliders, b.po, VCF and resonance keep their values. Settings that
// already match are skipped by Set, and no sound is played.
void WindowModel::ClickTemplate(const render::SoundTemplate& tmpl) {
  // In this order, so each control's own handler runs; one change to undo.
  ++steps_;
  Set(Setting::Waveform, tmpl.waveform);
  Set(Setting::Envelope, tmpl.envelope);
  Set(Setting::PitchMode, tmpl.pitchMode);
  Set(Setting::WaveVariation, tmpl.waveVariation);
  Set(Setting::BigChange, tmpl.bigChange);
  --steps_;
  // After the decrement, since Record does nothing while steps_ is above zero.
  Record();
}

void WindowModel::Play() { PlayAdmitted(); }

bool WindowModel::Save() { return PlayAdmitted(); }

// False only when an admitted play failed; a dropped one is no failure.
bool WindowModel::PlayAdmitted() {
  if (!throttle_.Admits(clock_())) return true;
  if (!face_.StartSound(settings_)) return false;
  // The clock is read again, so the time StartSound took does not count towards the throttle's
  // wait.
  throttle_.Played(clock_());
  return true;
}

void WindowModel::Run(Command command) {
  // Enabled is false until Start, so the history_ uses below need no check of their own.
  if (!Enabled(command) || applying_) return;
  switch (command) {
    case Command::Copy:
      face_.PutOnClipboard(CopiedLine());
      break;
    case Command::Paste:
      break;  // the face reads its clipboard and calls Paste
    case Command::Random:
      Draw(LockedRandom(seeds_(), settings_, locks_));
      break;
    case Command::Mutate:
      // The seed source itself is handed over, so more than one seed can be drawn. With no result,
      // nothing is applied, recorded or played.
      if (const std::optional<render::SoundParameters> stepped = LockedMutate(settings_, locks_, seeds_, kComparedSamples)) {
        Draw(*stepped);
      }
      break;
    case Command::Undo:
      // Apply without Record or Play: stepping back adds no change of its own and stays silent, as
      // does redo.
      if (const std::optional<render::SoundParameters> earlier = history_->Undo()) Apply(*earlier);
      break;
    case Command::Redo:
      if (const std::optional<render::SoundParameters> later = history_->Redo()) Apply(*later);
      break;
  }
}

// Before Start it returns false without a message; an unreadable recipe is refused through the
// face and leaves the settings alone. The locks are not consulted, and an accepted recipe does not
// play.
bool WindowModel::Paste(std::string_view text) {
  if (!Started() || applying_) return false;
  const ReadRecipe read = ReadPastedRecipe(text);
  if (!read.params) {
    face_.ShowMessage(read.refusal);
    return false;
  }
  Apply(*read.params);
  Record();
  return true;
}

bool WindowModel::Enabled(Command command) const noexcept {
  if (!history_) return false;
  if (command == Command::Undo) return history_->CanUndo();
  if (command == Command::Redo) return history_->CanRedo();
  return true;
}

std::string WindowModel::CopiedLine() const { return CopiedRecipe(settings_); }

void WindowModel::Set(Setting setting, int value) {
  // A list with no entry chosen yet counts as changed even when the value equals the stored one,
  // so its first choice still runs the handler.
  const bool chosen = !IsList(setting) || listChosen_[static_cast<std::size_t>(setting)];
  if (chosen && Get(settings_, setting) == value) return;
  if (IsList(setting)) listChosen_[static_cast<std::size_t>(setting)] = true;
  // Stored before the handler runs, because OnChanged and the play read settings_.
  Put(settings_, setting, value);
  OnChanged(setting);
  Record();
}

// The handlers of the controls: what each draws, and which play.
void WindowModel::OnChanged(Setting setting) {
  const auto draw = [this, setting](Drawing drawing) {
    preview_ = std::move(drawing);
    previewSetting_ = setting;
    ++previewsDrawn_;
  };
  switch (setting) {
    case Setting::Envelope:
      // An entry without a preview leaves the earlier drawing, its setting and the count as they
      // were.
      if (const std::optional<window::Preview> shape = EnvelopePreview(settings_.envelope)) draw(ShapeDrawing(*shape));
      break;
    case Setting::PitchMode:
      if (const std::optional<window::Preview> shape = PitchModePreview(settings_.pitchMode)) draw(ShapeDrawing(*shape));
      break;
    case Setting::WaveVariation:
      draw(ShapeDrawing(WaveVariationPreview()));
      break;
    case Setting::BigChange:
      draw(ShapeDrawing(BigChangePreview()));
      break;
    case Setting::Pitch:
      // The play comes before the label, so a face that reads PitchLabel inside StartSound sees
      // the previous text.
      if (!applying_) Play();
      pitchLabel_ = std::to_string(settings_.pitch) + std::string(kHzSuffix);
      break;
    case Setting::VcfLevel:
      if (!applying_) Play();
      draw(VcfDrawing(settings_.vcfLevel, kVcfRange.maximum));
      break;
    default:
      break;
  }
}

// Through the controls in the order a template uses, so their handlers
// redraw the previews and the pitch label; the sliders stay silent.
void WindowModel::Apply(const render::SoundParameters& p) {
  // While this is set, the slider handlers do not play and Record returns at once, so ten settings
  // do not become ten changes.
  applying_ = true;
  for (const SettingRow& row : SettingRows()) Set(row.setting, Get(p, row.setting));
  applying_ = false;
}

void WindowModel::Draw(const render::SoundParameters& params) {
  Apply(params);
  // Apply recorded nothing, so this one call makes the whole draw a single change to undo.
  Record();
  Play();
}

void WindowModel::Record() {
  // Skips what comes before the history exists, and the single steps of Apply and of a template,
  // whose callers record once at the end.
  if (!history_ || applying_ || steps_ > 0) return;
  history_->Record(settings_);
}

}  // namespace kivora::window
