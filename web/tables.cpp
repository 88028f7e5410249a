// Prints, as one JSON object, everything the page shows that the window
// already holds in a table: the layout of Form1 and the About box (twips and
// the pixels the window places them at), the sliders' steps, the texts, the
// list entries, the templates, the preview shapes, the failure sentences and
// the icon. web/build runs it, so the page never types a text or a position
// of its own.
#include <QBuffer>
#include <algorithm>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "render/catalog.h"
#include "resources/kivora_icon.xpm"
#include "resources/strings.h"
#include "resources/version.h"
#include "ui/about_dialog.h"
#include "ui/accessibility.h"
#include "ui/layout.h"
#include "ui/look.h"
#include "ui/messages.h"
#include "ui/previews.h"
#include "ui/save_button.h"
#include "ui/texts.h"

namespace {

using namespace kivora;

std::string Json(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Json(const QString& text) { return Json(text.toStdString()); }

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

template <typename Item, typename Write>
std::string Array(std::span<const Item> items, Write write) {
  std::string out = "[";
  for (std::size_t k = 0; k < items.size(); ++k) out += (k ? "," : "") + write(items[k]);
  return out + "]";
}

std::string Strings(std::span<const std::string_view> items) {
  return Array(items, [](std::string_view s) { return Json(s); });
}

std::string Shape(ui::PreviewShape shape) {
  return Array(shape, [](double v) { return Number(v); });
}

const char* KindName(ui::ControlKind kind) {
  switch (kind) {
    case ui::ControlKind::PushButton:
    case ui::ControlKind::SaveButton:
      return "button";
    case ui::ControlKind::ListBox:
      return "list";
    case ui::ControlKind::ScrollBar:
      return "scrollbar";
    case ui::ControlKind::Label:
      return "label";
    case ui::ControlKind::Frame:
      return "frame";
    case ui::ControlKind::CheckBox:
      return "checkbox";
    case ui::ControlKind::Picture:
      return "picture";
    case ui::ControlKind::TemplateButton:
      return "template";
  }
  return "?";
}

std::string Control(const ui::ControlLayout& c, bool hidden) {
  const QRect px = ui::TwipsToPixels(c.left, c.top, c.width, c.height);
  return "{\"name\":" + Json(c.name) + ",\"parent\":" + Json(c.parent) + ",\"kind\":\"" + KindName(c.kind) +
         "\",\"caption\":" + Json(c.caption) + ",\"twips\":[" + std::to_string(c.left) + "," + std::to_string(c.top) +
         "," + std::to_string(c.width) + "," + std::to_string(c.height) + "],\"px\":[" + std::to_string(px.x()) + "," +
         std::to_string(px.y()) + "," + std::to_string(px.width()) + "," + std::to_string(px.height()) +
         "],\"hidden\":" + (hidden ? "true" : "false") + "}";
}

std::string Failures(ui::FailedAction action) {
  using sound::FailureCause;
  const std::pair<const char*, FailureCause> causes[] = {{"template", FailureCause::Template},
                                                         {"format", FailureCause::Format},
                                                         {"render", FailureCause::Render},
                                                         {"device", FailureCause::Device},
                                                         {"write", FailureCause::Write}};
  std::string out = "{";
  for (const auto& [name, cause] : causes) {
    out += std::string(out.size() > 1 ? "," : "") + "\"" + name + "\":" + Json(ui::FailureSentence(action, cause));
  }
  return out + "}";
}

std::string IconPng() {
  QImage icon(kivora_icon_xpm);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  icon.save(&buffer, "PNG");
  return "data:image/png;base64," + png.toBase64().toStdString();
}

std::string Templates() {
  return Array(std::span<const render::SoundTemplate>(render::kSoundTemplates), [](const render::SoundTemplate& t) {
    return "{\"button\":" + Json(t.button) + ",\"caption\":" + Json(t.caption) + ",\"tooltip\":" + Json(t.tooltip) +
           ",\"waveform\":" + std::to_string(t.waveform) + ",\"envelope\":" + std::to_string(t.envelope) +
           ",\"pitchMode\":" + std::to_string(t.pitchMode) + ",\"waveVariation\":" + (t.waveVariation ? "true" : "false") +
           ",\"bigChange\":" + (t.bigChange ? "true" : "false") + "}";
  });
}

std::string PreviewWords() {
  std::string envelopes = "[";
  for (int k = 0; ui::EnvelopePreview(k); ++k) envelopes += (k ? "," : "") + Json(ui::EnvelopePreview(k)->words);
  std::string pitchModes = "[";
  for (int k = 0; ui::PitchModePreview(k); ++k) pitchModes += (k ? "," : "") + Json(ui::PitchModePreview(k)->words);
  return "{\"envelopes\":" + envelopes + "],\"pitchModes\":" + pitchModes +
         "],\"waveVariation\":" + Json(ui::WaveVariationPreview().words) +
         ",\"bigChange\":" + Json(ui::BigChangePreview().words) + ",\"vcf\":" + Json(ui::VcfPlotWordsPattern()) +
         ",\"nothing\":" + Json(ui::NothingDrawnWords()) + "}";
}

// What a screen reader hears: the names of the controls without a caption,
// the templates' descriptions, the preview's words and the commands' news.
std::string Spoken() {
  std::string names = "{";
  for (const ui::ControlLayout& c : ui::Form1Layout()) {
    const std::string_view name = ui::AccessibleNameOf(c.name);
    if (!name.empty()) names += std::string(names.size() > 1 ? "," : "") + Json(c.name) + ":" + Json(name);
  }
  names += "}";
  const std::string templates =
      Array(std::span<const render::SoundTemplate>(render::kSoundTemplates), [](const render::SoundTemplate& t) {
        return "{\"button\":" + Json(t.button) + ",\"description\":" + Json(ui::TemplateDescription(t)) +
               ",\"sets\":" + Json(ui::TemplateSettingsWords(t)) + "}";
      });
  return "{\"names\":" + names + ",\"templates\":" + templates + ",\"previews\":" + PreviewWords() +
         ",\"saved\":" + Json(ui::kSavedNews) + "}";
}

std::string Previews() {
  std::string envelopes = "[";
  for (int k = 0; ui::EnvelopePreview(k); ++k) envelopes += (k ? "," : "") + Shape(ui::EnvelopePreview(k)->shape);
  std::string pitchModes = "[";
  for (int k = 0; ui::PitchModePreview(k); ++k) pitchModes += (k ? "," : "") + Shape(ui::PitchModePreview(k)->shape);
  return "{\"envelopes\":" + envelopes + "],\"pitchModes\":" + pitchModes +
         "],\"waveVariation\":" + Shape(ui::WaveVariationPreview().shape) + ",\"bigChange\":" + Shape(ui::BigChangePreview().shape) +
         "}";
}

}  // namespace

int main(int argc, char** argv) {
  // Fonts and images need a GUI application, not a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QFont interfaceFont = ui::InterfaceFont();
  const QFont saveFont = ui::SaveButtonFont();

  std::string out = "{";
  out += "\"title\":" + Json(resources::kAppTitle);
  out += ",\"version\":" + Json(resources::kVersionText);
  out += ",\"twipsPerPixel\":" + std::to_string(ui::kTwipsPerPixel);
  out += ",\"form1\":{\"size\":[" + std::to_string(ui::TwipsToPixels(ui::kForm1ClientWidth)) + "," +
         std::to_string(ui::TwipsToPixels(ui::kForm1ClientHeight)) + "],\"controls\":" +
         Array(ui::Form1Layout(), [](const ui::ControlLayout& c) {
           return Control(c, std::find(ui::kForm1HiddenControls.begin(), ui::kForm1HiddenControls.end(), c.name) !=
                                 ui::kForm1HiddenControls.end());
         }) + "}";
  out += ",\"about\":{\"size\":[" + std::to_string(ui::TwipsToPixels(ui::kAboutClientWidth)) + "," +
         std::to_string(ui::TwipsToPixels(ui::kAboutClientHeight)) + "],\"controls\":" +
         Array(ui::AboutLayout(), [](const ui::ControlLayout& c) { return Control(c, false); }) + ",\"lines\":" +
         Array(ui::AboutLines(),
               [](const ui::SeparatorLine& l) {
                 return "{\"name\":" + Json(l.name) + ",\"x1\":" + std::to_string(ui::TwipsToPixels(l.x1)) +
                        ",\"y1\":" + std::to_string(ui::TwipsToPixels(l.y1)) + ",\"x2\":" +
                        std::to_string(ui::TwipsToPixels(l.x2)) + ",\"width\":" + std::to_string(l.width) +
                        ",\"colour\":[" + std::to_string(l.red) + "," + std::to_string(l.green) + "," +
                        std::to_string(l.blue) + "]}";
               }) +
         ",\"caption\":" + Json(ui::AboutCaption()) + ",\"version\":" + Json(ui::AboutVersionLine()) +
         ",\"description\":" + Json(ui::AboutDescription(ui::ToQString(ui::kDescriptionDesignText))) +
         ",\"sysInfoUnavailable\":" + Json(ui::kSysInfoUnavailableText) + "}";
  out += ",\"scrollBars\":" + Array(ui::Form1ScrollBars(), [](const ui::ScrollBarSettings& s) {
           return "{\"name\":" + Json(s.name) + ",\"minimum\":" + std::to_string(s.minimum) + ",\"maximum\":" +
                  std::to_string(s.maximum) + ",\"smallChange\":" + std::to_string(s.smallChange) +
                  ",\"largeChange\":" + std::to_string(s.largeChange) + ",\"value\":" + std::to_string(s.value) + "}";
         });
  out += ",\"lists\":{\"Combo1\":" + Strings(render::kWaveformNames) + ",\"Combo2\":" + Strings(render::kEnvelopeNames) +
         ",\"Combo3\":" + Strings(render::kPitchModeNames) + "}";
  out += ",\"templates\":" + Templates();
  out += ",\"previews\":" + Previews();
  out += ",\"texts\":{\"hz\":" + Json(ui::kHzSuffix) + ",\"low\":" + Json(ui::kLowText) + ",\"high\":" +
         Json(ui::kHighText) + "}";
  out += ",\"failures\":{\"play\":" + Failures(ui::FailedAction::Play) + ",\"save\":" +
         Failures(ui::FailedAction::Save) + "}";
  out += ",\"fonts\":{\"family\":" + Json(ui::kSaveFontFamily) + ",\"interfacePt\":" +
         std::to_string(interfaceFont.pointSize()) + ",\"savePt\":" + std::to_string(saveFont.pointSize()) +
         ",\"saveBold\":" + (saveFont.bold() ? "true" : "false") + ",\"saveItalic\":" +
         (saveFont.italic() ? "true" : "false") + ",\"saveSlant\":" + Number(ui::kSlant) +
         ",\"saveStroke\":" + Number(ui::kBoldStroke) + "}";
  out += ",\"spoken\":" + Spoken();
  out += ",\"icon\":" + Json(IconPng());
  out += "}\n";
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
