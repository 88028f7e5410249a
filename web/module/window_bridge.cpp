// The window model for the page, compiled with the module: the page builds
// its controls and forwards its events here, and draws what the model holds.
// The face's work (play, message, clipboard) goes back to JavaScript, and so
// does measuring text in the page's font.
#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render/catalog.h"
#include "settings_value.h"
#include "window/command_news.h"
#include "window/recipe_text.h"
#include "window/spoken_words.h"
#include "window/window_model.h"

namespace kivora::web {
namespace {

using emscripten::val;

class PageFace final : public window::Face {
 public:
  explicit PageFace(val face) : face_(std::move(face)) {}
  void PlaySound(const render::SoundParameters& params) override { StartSound(params); }
  // The page tells of a failed play itself and answers false.
  bool StartSound(const render::SoundParameters& params) override {
    return face_.call<bool>("play", SettingsValue(params));
  }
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

val ReadValue(const window::ReadRecipe& read) {
  val result = val::object();
  result.set("ok", read.params.has_value());
  if (read.params) result.set("settings", SettingsValue(*read.params));
  result.set("refusal", read.refusal);
  result.set("note", read.note);
  return result;
}

// A drawing on a canvas of width x height pixels, as the desktop's preview
// canvas paints it: the pixels its points and lines cover (clipped to the
// canvas) and where each text's top-left corner goes. `textWidth` gives a
// text's width in the canvas's pixels.
val PaintDrawing(const window::Drawing& drawing, int width, int height, const val& textWidth) {
  std::vector<int> pixels;
  val texts = val::array();
  double x = 0;
  double y = 0;
  const auto pixel = [&](double px, double py) { return window::ToPixel(px, py, drawing.extent, width, height); };
  const auto set = [&](window::Pixel p) {
    if (p.column < 0 || p.row < 0 || p.column >= width || p.row >= height) return;
    pixels.push_back(p.column);
    pixels.push_back(p.row);
  };
  for (const window::DrawStep& step : drawing.steps) {
    switch (step.kind) {
      case window::DrawStep::Point:
        set(pixel(step.x, step.y));
        x = step.x;
        y = step.y;
        break;
      case window::DrawStep::LineTo:
        for (const window::Pixel& p : window::LinePixels(pixel(x, y), pixel(step.x, step.y))) set(p);
        x = step.x;
        y = step.y;
        break;
      case window::DrawStep::MoveTo:
        x = step.x;
        y = step.y;
        break;
      case window::DrawStep::Text: {
        const window::Pixel at = pixel(x, y);
        val text = val::object();
        text.set("text", std::string(step.text));
        text.set("column", at.column);
        text.set("row", at.row);
        texts.call<void>("push", text);
        break;
      }
      case window::DrawStep::MoveRightOfText:
        x = drawing.extent - textWidth(std::string(step.text)).as<double>() * drawing.extent / width;
        break;
    }
  }
  val painted = val::object();
  painted.set("pixels", val::array(pixels));
  painted.set("texts", texts);
  return painted;
}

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
  void ReleaseSlider(int setting) { model_.ReleaseSlider(SettingOf(setting)); }
  void ClickTemplate(int index) { model_.ClickTemplate(render::kSoundTemplates.at(static_cast<std::size_t>(index))); }
  void Play() { model_.Play(); }
  bool Save() { return model_.Save(); }
  void Run(int command) { model_.Run(static_cast<window::Command>(command)); }
  bool Paste(const std::string& text) { return model_.Paste(text); }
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
  // The preview painted at the canvas's size, with the words a reader is
  // told and the control that drew it (-1 before anything was drawn).
  val Preview(int width, int height, const val& textWidth) const {
    val preview = PaintDrawing(model_.Preview(), width, height, textWidth);
    preview.set("words", model_.Preview().words);
    const std::optional<window::Setting> drawnBy = model_.PreviewSetting();
    preview.set("setting", drawnBy ? static_cast<int>(*drawnBy) : -1);
    return preview;
  }
  // A #recipe link: taken as a paste takes it, one change to undo; a refused
  // one leaves the controls as they are.
  val OpenLink(const std::string& fragment) {
    const window::ReadRecipe read = window::ReadLinkRecipe(fragment);
    if (read.params) model_.Paste(window::CopiedRecipe(*read.params));
    return ReadValue(read);
  }
  std::string Link() const { return window::WriteLinkRecipe(model_.Settings()); }

 private:
  PageFace face_;
  window::WindowModel model_;
};

val ReadLink(const std::string& fragment) { return ReadValue(window::ReadLinkRecipe(fragment)); }

// The recipe menu's entries and the lock submenu's, as the desktop's menu
// holds them; commands and settings by their order in the model's enums.
val Menu() {
  val commands = val::array();
  for (const window::CommandRow& row : window::CommandRows()) {
    val entry = val::object();
    entry.set("command", static_cast<int>(row.command));
    entry.set("text", std::string(row.text));
    entry.set("shortcut", std::string(row.shortcut));
    entry.set("otherShortcut", std::string(row.otherShortcut));
    entry.set("separatorBefore", row.separatorBefore);
    entry.set("done", std::string(window::NewsOf(row.command).done));
    entry.set("nothing", std::string(window::NewsOf(row.command).nothing));
    commands.call<void>("push", entry);
  }
  val settings = val::array();
  for (const window::SettingRow& row : window::SettingRows()) {
    val entry = val::object();
    entry.set("setting", static_cast<int>(row.setting));
    entry.set("name", std::string(row.name));
    entry.set("control", std::string(row.control));
    settings.call<void>("push", entry);
  }
  val menu = val::object();
  menu.set("name", std::string(window::kMenuName));
  menu.set("locksName", std::string(window::kLocksMenuName));
  menu.set("unlockAll", std::string(window::kUnlockAllText));
  menu.set("noChange", std::string(window::kNoChangeWords));
  menu.set("commands", commands);
  menu.set("settings", settings);
  return menu;
}

render::SoundParameters SettingsOf(const val& settings) {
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
  return p;
}

std::string WriteLink(const val& settings) { return window::WriteLinkRecipe(SettingsOf(settings)); }

// What a reader is told changed, as the desktop's menu tells it.
std::string ChangeWords(const val& before, const val& after) {
  return window::SettingsChangeWords(SettingsOf(before), SettingsOf(after));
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
      .function("releaseSlider", &PageWindow::ReleaseSlider)
      .function("clickTemplate", &PageWindow::ClickTemplate)
      .function("play", &PageWindow::Play)
      .function("save", &PageWindow::Save)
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
      .function("previewWords", &PageWindow::PreviewWords)
      .function("preview", &PageWindow::Preview)
      .function("openLink", &PageWindow::OpenLink)
      .function("link", &PageWindow::Link);
  emscripten::function("menu", &kivora::web::Menu);
  emscripten::function("changeWords", &kivora::web::ChangeWords);
  emscripten::function("readLink", &kivora::web::ReadLink);
  emscripten::function("writeLink", &kivora::web::WriteLink);
}
