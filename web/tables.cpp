// Prints, as one JSON object, everything the page shows that the window
// model holds in a table: the layout of Form1 and the About box (twips and
// the pixels the window places them at), the sliders' steps, the texts, the
// list entries, the templates, the preview shapes, the failure sentences and
// the icon. web/build runs it, so the page never types a text or a position
// of its own. Standard C++ alone: it builds without Qt, natively or for node.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/catalog.h"
#include "resources/kivora_icon.xpm"
#include "resources/strings.h"
#include "resources/version.h"
#include "window/layout.h"
#include "window/previews.h"
#include "window/sentences.h"
#include "window/texts.h"

namespace {

using namespace kivora;
namespace ui = kivora::window;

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
  const ui::PixelRect r = ui::TwipsToPixelRect(c.left, c.top, c.width, c.height);
  return "{\"name\":" + Json(c.name) + ",\"parent\":" + Json(c.parent) + ",\"kind\":\"" + KindName(c.kind) +
         "\",\"caption\":" + Json(c.caption) + ",\"twips\":[" + std::to_string(c.left) + "," + std::to_string(c.top) +
         "," + std::to_string(c.width) + "," + std::to_string(c.height) + "],\"px\":[" + std::to_string(r.x) + "," +
         std::to_string(r.y) + "," + std::to_string(r.width) + "," + std::to_string(r.height) +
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
    out += std::string(out.size() > 1 ? "," : "") + "\"" + name + "\":" + Json(ui::FailureSentenceOf(action, cause));
  }
  return out + "}";
}

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Put32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void Chunk(std::string& png, const char* type, const std::string& data) {
  Put32(png, static_cast<std::uint32_t>(data.size()));
  const std::string typed = type + data;
  png += typed;
  Put32(png, Crc32(typed));
}

// A zlib stream of stored blocks: the icon is small, plain is enough.
std::string Stored(const std::string& raw) {
  std::string out = "\x78\x01";
  std::size_t at = 0;
  do {
    const std::size_t size = std::min<std::size_t>(raw.size() - at, 65535);
    const bool last = at + size == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(size & 0xFF);
    out += static_cast<char>(size >> 8);
    out += static_cast<char>(~size & 0xFF);
    out += static_cast<char>((~size >> 8) & 0xFF);
    out.append(raw, at, size);
    at += size;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;
  for (const char c : raw) {
    a = (a + static_cast<unsigned char>(c)) % 65521;
    b = (b + a) % 65521;
  }
  Put32(out, (b << 16) | a);
  return out;
}

std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    std::uint32_t group = static_cast<unsigned char>(bytes[at]) << 16;
    if (at + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
    if (at + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[at + 2]);
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += at + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
    out += at + 2 < bytes.size() ? kDigits[group & 63] : '=';
  }
  return out;
}

// The XPM icon as an RGBA PNG; "None" is transparent.
std::string IconPng() {
  int width = 0, height = 0, colours = 0, perPixel = 0;
  std::sscanf(kivora_icon_xpm[0], "%d %d %d %d", &width, &height, &colours, &perPixel);
  std::map<std::string, std::array<unsigned char, 4>> palette;
  for (int k = 1; k <= colours; ++k) {
    const std::string line = kivora_icon_xpm[k];
    const std::string key = line.substr(0, static_cast<std::size_t>(perPixel));
    const std::size_t hash = line.find('#');
    std::array<unsigned char, 4> rgba{0, 0, 0, 0};
    if (hash != std::string::npos) {
      const unsigned long rgb = std::strtoul(line.c_str() + hash + 1, nullptr, 16);
      rgba = {static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
              static_cast<unsigned char>(rgb), 255};
    }
    palette[key] = rgba;
  }
  std::string raw;
  for (int row = 0; row < height; ++row) {
    raw += '\0';  // no filter
    const char* pixels = kivora_icon_xpm[1 + colours + row];
    for (int column = 0; column < width; ++column) {
      const auto& rgba = palette.at(std::string(pixels + column * perPixel, static_cast<std::size_t>(perPixel)));
      raw.append(reinterpret_cast<const char*>(rgba.data()), 4);
    }
  }
  std::string header;
  Put32(header, static_cast<std::uint32_t>(width));
  Put32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", Stored(raw));
  Chunk(png, "IEND", "");
  return "data:image/png;base64," + Base64(png);
}

std::string Templates() {
  return Array(std::span<const render::SoundTemplate>(render::kSoundTemplates), [](const render::SoundTemplate& t) {
    return "{\"button\":" + Json(t.button) + ",\"caption\":" + Json(t.caption) + ",\"tooltip\":" + Json(t.tooltip) +
           ",\"waveform\":" + std::to_string(t.waveform) + ",\"envelope\":" + std::to_string(t.envelope) +
           ",\"pitchMode\":" + std::to_string(t.pitchMode) + ",\"waveVariation\":" + (t.waveVariation ? "true" : "false") +
           ",\"bigChange\":" + (t.bigChange ? "true" : "false") + "}";
  });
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

int main() {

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
         ",\"description\":" + Json(ui::AboutDescription(ui::kDescriptionDesignText)) +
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
         std::to_string(ui::kInterfacePointSize) + ",\"savePt\":" + std::to_string(ui::kSavePointSize) +
         ",\"saveBold\":true,\"saveItalic\":true}";
  out += ",\"icon\":" + Json(IconPng());
  out += "}\n";
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
