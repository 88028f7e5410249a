// Prints, as one JSON object, everything the page shows that the window
// already holds in a table: the layout of Form1 and the About box (twips and
// the pixels the window places them at), the sliders' steps, the texts, the
// list entries, the templates, the preview shapes, the failure sentences and
// the icon. web/build runs it under node, so the page never types a text or
// a position of its own.
//
//   kivora-web-tables ICON
//
// ICON is the icon as a data: URL (web/icon_png.py makes it from the XPM the
// desktop reads); the program has no files to read under node.
#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "render/catalog.h"
#include "resources/strings.h"
#include "resources/version.h"
#include "sound/json_text.h"
#include "window/layout.h"
#include "window/previews.h"
#include "window/sentences.h"
#include "window/spoken_words.h"
#include "window/texts.h"

namespace {

using namespace kivora;

// The result carries its own quotes: callers paste it straight in as a value and, in the spoken
// names, as a key.
std::string Json(std::string_view text) { return sound::JsonString(text); }

// 17 significant digits are enough for a double to read back as the same value, so 0.1 comes out
// as 0.10000000000000001. The longest such text is 24 characters, as in -1.7976931348623157e+308,
// so 32 bytes hold it with its NUL. The value must be finite, since "inf" and "nan" are not JSON.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// `write` turns one item into finished JSON text and must return a std::string, because the
// separator before it is a plain char pointer. An empty span gives "[]". Item is deduced from a
// span alone, so a caller holding another kind of container has to wrap it in std::span first.
template <typename Item, typename Write>
std::string Array(std::span<const Item> items, Write write) {
  std::string out = "[";
  for (std::size_t k = 0; k < items.size(); ++k) out += (k ? "," : "") + write(items[k]);
  return out + "]";
}

std::string Strings(std::span<const std::string_view> items) {
  return Array(items, [](std::string_view s) { return Json(s); });
}

std::string Shape(window::PreviewShape shape) {
  return Array(shape, [](double v) { return Number(v); });
}

// The names are pasted between quotes without escaping, so they must stay free of quotes and
// backslashes. The save button counts as an ordinary "button", while template buttons keep a kind
// of their own.
const char* KindName(window::ControlKind kind) {
  switch (kind) {
    case window::ControlKind::PushButton:
    case window::ControlKind::SaveButton:
      return "button";
    case window::ControlKind::ListBox:
      return "list";
    case window::ControlKind::ScrollBar:
      return "scrollbar";
    case window::ControlKind::Label:
      return "label";
    case window::ControlKind::Frame:
      return "frame";
    case window::ControlKind::CheckBox:
      return "checkbox";
    case window::ControlKind::Picture:
      return "picture";
    case window::ControlKind::TemplateButton:
      return "template";
  }
  // Reached only by a value without a case above. The switch has no default, which lets a compiler
  // that checks enum switches point out a kind added later.
  return "?";
}

// One control as an object, with its place given twice: in twips as the layout holds it, and in
// pixels from TwipsToPixelRect. Whether it is hidden is not in the layout row, so the caller
// decides it.
std::string Control(const window::ControlLayout& c, bool hidden) {
  const window::PixelRect px = window::TwipsToPixelRect(c.left, c.top, c.width, c.height);
  return "{\"name\":" + Json(c.name) + ",\"parent\":" + Json(c.parent) + ",\"kind\":\"" + KindName(c.kind) +
         "\",\"caption\":" + Json(c.caption) + ",\"twips\":[" + std::to_string(c.left) + "," + std::to_string(c.top) +
         "," + std::to_string(c.width) + "," + std::to_string(c.height) + "],\"px\":[" + std::to_string(px.x) + "," +
         std::to_string(px.y) + "," + std::to_string(px.width) + "," + std::to_string(px.height) +
         "],\"hidden\":" + (hidden ? "true" : "false") + "}";
}

// One action's sentences, keyed by cause. A cause missing from this table is missing from the
// output too, with no error to tell of it.
std::string Failures(window::FailedAction action) {
  using sound::FailureCause;
  const std::pair<const char*, FailureCause> causes[] = {{"template", FailureCause::Template},
                                                         {"format", FailureCause::Format},
                                                         {"render", FailureCause::Render},
                                                         {"device", FailureCause::Device},
                                                         {"write", FailureCause::Write}};
  std::string out = "{";
  for (const auto& [name, cause] : causes) {
    // A length above 1 means an entry already follows the opening brace, so a comma is due. The
    // std::string around the separator is needed because two char pointers cannot be added.
    out += std::string(out.size() > 1 ? "," : "") + "\"" + name + "\":" + Json(window::FailureSentenceOf(action, cause));
  }
  return out + "}";
}

std::string Templates() {
  return Array(std::span<const render::SoundTemplate>(render::kSoundTemplates), [](const render::SoundTemplate& t) {
    return "{\"button\":" + Json(t.button) + ",\"caption\":" + Json(t.caption) + ",\"tooltip\":" + Json(t.tooltip) +
           ",\"waveform\":" + std::to_string(t.waveform) + ",\"envelope\":" + std::to_string(t.envelope) +
           ",\"pitchMode\":" + std::to_string(t.pitchMode) + ",\"waveVariation\":" + (t.waveVariation ? "true" : "false") +
           ",\"bigChange\":" + (t.bigChange ? "true" : "false") + "}";
  });
}

// The previews have no count here: indexes run from 0 until the lookup gives nothing, so a gap in
// the numbering would end the list there. Previews() walks the same indexes, so entry k here
// describes shape k there. The closing brackets are added in the return.
std::string PreviewWords() {
  std::string envelopes = "[";
  for (int k = 0; window::EnvelopePreview(k); ++k) envelopes += (k ? "," : "") + Json(window::EnvelopePreview(k)->words);
  std::string pitchModes = "[";
  for (int k = 0; window::PitchModePreview(k); ++k) pitchModes += (k ? "," : "") + Json(window::PitchModePreview(k)->words);
  return "{\"envelopes\":" + envelopes + "],\"pitchModes\":" + pitchModes +
         "],\"waveVariation\":" + Json(window::WaveVariationPreview().words) +
         ",\"bigChange\":" + Json(window::BigChangePreview().words) + ",\"vcf\":" + Json(window::VcfWordsPattern()) +
         ",\"nothing\":" + Json(window::kNothingDrawnWords) + "}";
}

// What a screen reader hears: the names of the controls without a caption,
// the templates' descriptions, the preview's words and the commands' news.
std::string Spoken() {
  std::string names = "{";
  for (const window::ControlLayout& c : window::Form1Layout()) {
    const std::string_view name = window::AccessibleNameOf(c.name);
    // Controls without a spoken name are skipped, so the comma depends on what has been written
    // and not on the loop's position: if the first two controls are skipped, the third still
    // starts the object without a comma.
    if (!name.empty()) names += std::string(names.size() > 1 ? "," : "") + Json(c.name) + ":" + Json(name);
  }
  names += "}";
  const std::string templates =
      Array(std::span<const render::SoundTemplate>(render::kSoundTemplates), [](const render::SoundTemplate& t) {
        // "button" repeats the key that Templates() writes, so the two lists can be matched by it.
        return "{\"button\":" + Json(t.button) + ",\"description\":" + Json(window::TemplateDescription(t)) +
               ",\"sets\":" + Json(window::TemplateSettingsWords(t)) + "}";
      });
  return "{\"names\":" + names + ",\"templates\":" + templates + ",\"previews\":" + PreviewWords() +
         ",\"saved\":" + Json(window::kSavedNews) + "}";
}

// Only shapes go here; the "vcf" and "nothing" words of PreviewWords() have no counterpart in this
// object.
std::string Previews() {
  std::string envelopes = "[";
  for (int k = 0; window::EnvelopePreview(k); ++k) envelopes += (k ? "," : "") + Shape(window::EnvelopePreview(k)->shape);
  std::string pitchModes = "[";
  for (int k = 0; window::PitchModePreview(k); ++k) pitchModes += (k ? "," : "") + Shape(window::PitchModePreview(k)->shape);
  return "{\"envelopes\":" + envelopes + "],\"pitchModes\":" + pitchModes +
         "],\"waveVariation\":" + Shape(window::WaveVariationPreview().shape) + ",\"bigChange\":" + Shape(window::BigChangePreview().shape) +
         "}";
}

}  // namespace

// Exits with 2 on a wrong argument count, 1 when the output cannot be flushed and 0 otherwise. The
// object is built whole in memory before anything is printed, so a usage error leaves stdout
// empty.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: kivora-web-tables ICON_DATA_URL\n", stderr);
    return 2;
  }

  std::string out = "{";
  out += "\"title\":" + Json(resources::kAppTitle);
  out += ",\"version\":" + Json(resources::kVersionText);
  out += ",\"twipsPerPixel\":" + std::to_string(window::kTwipsPerPixel);
  out += ",\"form1\":{\"size\":[" + std::to_string(window::TwipsToPixels(window::kForm1ClientWidth)) + "," +
         std::to_string(window::TwipsToPixels(window::kForm1ClientHeight)) + "],\"controls\":" +
         Array(window::Form1Layout(), [](const window::ControlLayout& c) {
           // Hidden controls stay in the list with their flag set. They are found by name, so
           // renaming a control in the layout means renaming it in kForm1HiddenControls as well.
           return Control(c, std::find(window::kForm1HiddenControls.begin(), window::kForm1HiddenControls.end(), c.name) !=
                                 window::kForm1HiddenControls.end());
         }) + "}";
  out += ",\"about\":{\"size\":[" + std::to_string(window::TwipsToPixels(window::kAboutClientWidth)) + "," +
         std::to_string(window::TwipsToPixels(window::kAboutClientHeight)) + "],\"controls\":" +
         Array(window::AboutLayout(), [](const window::ControlLayout& c) { return Control(c, false); }) + ",\"lines\":" +
         Array(window::AboutLines(),
               [](const window::SeparatorLine& l) {
                 // A single y is written, so each line is horizontal, from x1 to x2. Its ends are
                 // converted to pixels, but its width is passed on as the table holds it.
                 return "{\"name\":" + Json(l.name) + ",\"x1\":" + std::to_string(window::TwipsToPixels(l.x1)) +
                        ",\"y1\":" + std::to_string(window::TwipsToPixels(l.y1)) + ",\"x2\":" +
                        std::to_string(window::TwipsToPixels(l.x2)) + ",\"width\":" + std::to_string(l.width) +
                        ",\"colour\":[" + std::to_string(l.red) + "," + std::to_string(l.green) + "," +
                        std::to_string(l.blue) + "]}";
               }) +
         ",\"caption\":" + Json(window::AboutCaption()) + ",\"version\":" + Json(window::AboutVersionLine()) +
         ",\"description\":" + Json(window::AboutDescription(window::kDescriptionDesignText)) +
         ",\"sysInfoUnavailable\":" + Json(window::kSysInfoUnavailableText) + "}";
  out += ",\"scrollBars\":" + Array(window::Form1ScrollBars(), [](const window::ScrollBarSettings& s) {
           return "{\"name\":" + Json(s.name) + ",\"minimum\":" + std::to_string(s.minimum) + ",\"maximum\":" +
                  std::to_string(s.maximum) + ",\"smallChange\":" + std::to_string(s.smallChange) +
                  ",\"largeChange\":" + std::to_string(s.largeChange) + ",\"value\":" + std::to_string(s.value) + "}";
         });
  out += ",\"lists\":{\"Combo1\":" + Strings(render::kWaveformNames) + ",\"Combo2\":" + Strings(render::kEnvelopeNames) +
         ",\"Combo3\":" + Strings(render::kPitchModeNames) + "}";
  out += ",\"templates\":" + Templates();
  out += ",\"previews\":" + Previews();
  out += ",\"texts\":{\"hz\":" + Json(window::kHzSuffix) + ",\"low\":" + Json(window::kLowText) + ",\"high\":" +
         Json(window::kHighText) + "}";
  out += ",\"failures\":{\"play\":" + Failures(window::FailedAction::Play) + ",\"save\":" +
         Failures(window::FailedAction::Save) + "}";
  // Slant and stroke go through Number() because std::to_string keeps just six decimals: 0.1234567
  // would become 0.123457.
  out += ",\"fonts\":{\"family\":" + Json(window::kSaveFontFamily) + ",\"interfacePt\":" +
         std::to_string(window::kInterfacePointSize) + ",\"savePt\":" + std::to_string(window::kSavePointSize) +
         ",\"saveBold\":" + (window::kSaveBold ? "true" : "false") +
         ",\"saveItalic\":" + (window::kSaveItalic ? "true" : "false") + ",\"saveSlant\":" + Number(window::kSlant) +
         ",\"saveStroke\":" + Number(window::kBoldStroke) + "}";
  out += ",\"spoken\":" + Spoken();
  out += ",\"icon\":" + Json(std::string_view(argv[1]));
  out += "}\n";
  std::fputs(out.c_str(), stdout);
  // stdout may still hold text in its buffer, so a full disk or closed pipe can first show at the
  // flush. The exit code then tells the calling build that the JSON may be cut short.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
