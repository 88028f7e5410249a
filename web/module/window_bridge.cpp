// The window model for the page, compiled with the module: the page builds
// its controls and forwards its events here, and draws what the model holds.
// The face's work (play, message, clipboard) goes back to JavaScript.
#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "render/catalog.h"
#include "settings_value.h"
#include "window/recipe_text.h"
#include "window/window_model.h"

namespace kivora::web {
namespace {

using emscripten::val;

class PageFace final : public window::Face {
 public:
  explicit PageFace(val face) : face_(std::move(face)) {}
  void PlaySound(const render::SoundParameters& params) override { face_.call<void>("play", SettingsValue(params)); }
  void ShowMessage(const std::string& text) override { face_.call<void>("message", text); }
  void PutOnClipboard(const std::string& text) override { face_.call<void>("clipboard", text); }

 private:
  val face_;
};

std::chrono::steady_clock::time_point PageNow() {
  const auto ms = std::chrono::duration<double, std::milli>(emscripten_get_now());
  return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(ms));
}

window::Setting SettingOf(int index) { return static_cast<window::Setting>(index); }

// Settings, slider moves and commands by their order in the model's enums.
class PageWindow {
 public:
  explicit PageWindow(val face) : face_(std::move(face)), model_(face_, &PageNow) {}

  void Start() { model_.Start(); }
  void ChooseEntry(int setting, int index) { model_.ChooseEntry(SettingOf(setting), index); }
  void SetSwitch(int setting, bool on) { model_.SetSwitch(SettingOf(setting), on); }
  void MoveSlider(int setting, int move) { model_.MoveSlider(SettingOf(setting), static_cast<window::SliderMove>(move)); }
  void BeginGesture() { model_.BeginGesture(); }
  void DragSlider(int setting, int value) { model_.DragSlider(SettingOf(setting), value); }
  void EndGesture() { model_.EndGesture(); }
  void ClickTemplate(int index) { model_.ClickTemplate(render::kSoundTemplates.at(static_cast<std::size_t>(index))); }
  void Play() { model_.Play(); }
  void Run(int command) { model_.Run(static_cast<window::Command>(command)); }
  void Paste(const std::string& text) { model_.Paste(text); }
  bool Enabled(int command) const { return model_.Enabled(static_cast<window::Command>(command)); }
  std::string CopiedLine() const { return model_.CopiedLine(); }
  void SetLock(int setting, bool locked) { model_.SetLock(SettingOf(setting), locked); }
  void UnlockAll() { model_.UnlockAll(); }
  bool Locked(int setting) const { return model_.LocksHeld().Has(SettingOf(setting)); }
  // Seeds as decimal text: JavaScript numbers hold 53 bits.
  void SetSeedSource(val seeds) {
    model_.SetSeedSource([seeds] { return std::stoull(seeds().as<std::string>()); });
  }
  val Settings() const { return SettingsValue(model_.Settings()); }
  std::string PitchLabel() const { return model_.PitchLabel(); }
  std::string PreviewWords() const { return model_.Preview().words; }

 private:
  PageFace face_;
  window::WindowModel model_;
};

val ReadLink(const std::string& fragment) {
  const window::ReadRecipe read = window::ReadLinkRecipe(fragment);
  val result = val::object();
  result.set("ok", read.params.has_value());
  if (read.params) result.set("settings", SettingsValue(*read.params));
  result.set("refusal", read.refusal);
  result.set("note", read.note);
  return result;
}

std::string WriteLink(const val& settings) {
  render::SoundParameters p;
  p.waveform = settings["waveform"].as<std::int16_t>();
  p.envelope = settings["envelope"].as<std::int16_t>();
  p.pitchMode = settings["pitchMode"].as<std::int16_t>();
  p.waveVariation = settings["waveVariation"].as<bool>();
  p.bigChange = settings["bigChange"].as<bool>();
  p.bpo = settings["bpo"].as<bool>();
  p.vcf = settings["vcf"].as<bool>();
  p.resonance = settings["resonance"].as<bool>();
  p.pitch = settings["pitch"].as<std::int16_t>();
  p.vcfLevel = settings["vcfLevel"].as<std::int16_t>();
  return window::WriteLinkRecipe(p);
}

}  // namespace
}  // namespace kivora::web

EMSCRIPTEN_BINDINGS(kivora_window) {
  using kivora::web::PageWindow;
  emscripten::class_<PageWindow>("Window")
      .constructor<emscripten::val>()
      .function("start", &PageWindow::Start)
      .function("chooseEntry", &PageWindow::ChooseEntry)
      .function("setSwitch", &PageWindow::SetSwitch)
      .function("moveSlider", &PageWindow::MoveSlider)
      .function("beginGesture", &PageWindow::BeginGesture)
      .function("dragSlider", &PageWindow::DragSlider)
      .function("endGesture", &PageWindow::EndGesture)
      .function("clickTemplate", &PageWindow::ClickTemplate)
      .function("play", &PageWindow::Play)
      .function("run", &PageWindow::Run)
      .function("paste", &PageWindow::Paste)
      .function("enabled", &PageWindow::Enabled)
      .function("copiedLine", &PageWindow::CopiedLine)
      .function("setLock", &PageWindow::SetLock)
      .function("unlockAll", &PageWindow::UnlockAll)
      .function("locked", &PageWindow::Locked)
      .function("setSeedSource", &PageWindow::SetSeedSource)
      .function("settings", &PageWindow::Settings)
      .function("pitchLabel", &PageWindow::PitchLabel)
      .function("previewWords", &PageWindow::PreviewWords);
  emscripten::function("readLink", &kivora::web::ReadLink);
  emscripten::function("writeLink", &kivora::web::WriteLink);
}
