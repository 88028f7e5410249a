// Writes the desktop's icon set from the window icon's XPM, the one drawing
// of the icon: a scalable SVG with one square per pixel, and PNGs at the
// theme's sizes. Each PNG pixel is the area average of the source pixels it
// covers, so whole multiples of 32 stay sharp pixel art and 16 or 24 keep
// every line as a softer one. Standard library and zlib only: no display.
//
// usage: kivora-icon-set OUTPUT_DIR SIZE...
//   writes OUTPUT_DIR/hicolor/scalable/apps/kivora.svg and
//   OUTPUT_DIR/hicolor/<SIZE>x<SIZE>/apps/kivora.png for each SIZE.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "resources/kivora_icon.xpm"

namespace {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;  // row by row
  std::vector<std::string> colourNames;  // "#RRGGBB" or "" for transparent, per pixel
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw std::runtime_error(std::string("bad hex digit '") + c + "' in an XPM colour");
}

// Reads the subset of XPM the icon uses: "#RRGGBB" or "None" colours, any
// number of characters per pixel.
Picture ReadXpm(const char* const* xpm, std::size_t lines) {
  Picture picture;
  int colours = 0, cpp = 0;
  std::istringstream header(xpm[0]);
  if (!(header >> picture.width >> picture.height >> colours >> cpp) || picture.width <= 0 ||
      picture.height <= 0 || colours <= 0 || cpp <= 0) {
    throw std::runtime_error(std::string("bad XPM header \"") + xpm[0] + "\"");
  }
  if (lines != 1 + static_cast<std::size_t>(colours) + static_cast<std::size_t>(picture.height)) {
    throw std::runtime_error("XPM has " + std::to_string(lines) + " lines, its header promises " +
                             std::to_string(1 + colours + picture.height));
  }
  std::map<std::string, std::string> palette;
  for (int k = 1; k <= colours; ++k) {
    const std::string line = xpm[k];
    const std::string key = line.substr(0, static_cast<std::size_t>(cpp));
    std::istringstream rest(line.substr(static_cast<std::size_t>(cpp)));
    std::string kind, value;
    if (!(rest >> kind >> value) || kind != "c") throw std::runtime_error("bad XPM colour line \"" + line + "\"");
    if (value == "None") {
      value.clear();
    } else if (value.size() != 7 || value[0] != '#') {
      throw std::runtime_error("XPM colour \"" + value + "\" is not #RRGGBB or None");
    }
    palette[key] = value;
  }
  for (int y = 0; y < picture.height; ++y) {
    const std::string row = xpm[1 + colours + y];
    if (row.size() != static_cast<std::size_t>(picture.width * cpp)) {
      throw std::runtime_error("XPM row " + std::to_string(y) + " is " + std::to_string(row.size()) +
                               " characters long, not " + std::to_string(picture.width * cpp));
    }
    for (int x = 0; x < picture.width; ++x) {
      const auto found = palette.find(row.substr(static_cast<std::size_t>(x * cpp), static_cast<std::size_t>(cpp)));
      if (found == palette.end()) {
        throw std::runtime_error("XPM row " + std::to_string(y) + " uses a colour it does not define");
      }
      const std::string& name = found->second;
      Rgba pixel;
      if (!name.empty()) {
        pixel = {static_cast<std::uint8_t>(HexDigit(name[1]) * 16 + HexDigit(name[2])),
                 static_cast<std::uint8_t>(HexDigit(name[3]) * 16 + HexDigit(name[4])),
                 static_cast<std::uint8_t>(HexDigit(name[5]) * 16 + HexDigit(name[6])), 255};
      }
      picture.pixels.push_back(pixel);
      picture.colourNames.push_back(name);
    }
  }
  return picture;
}

// Box filter on premultiplied colour. In units of 1/(size * width) of the
// picture, a source pixel is `size` long and an output pixel `width` long,
// so every overlap is a whole number.
std::vector<Rgba> Resample(const Picture& in, int size) {
  const auto overlap = [](int a0, int a1, int b0, int b1) { return std::max(0, std::min(a1, b1) - std::max(a0, b0)); };
  std::vector<Rgba> out(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  for (int oy = 0; oy < size; ++oy) {
    for (int ox = 0; ox < size; ++ox) {
      std::uint64_t sumR = 0, sumG = 0, sumB = 0, sumA = 0, area = 0;
      for (int sy = oy * in.height / size; sy < in.height && sy * size < (oy + 1) * in.height; ++sy) {
        const int wy = overlap(oy * in.height, (oy + 1) * in.height, sy * size, (sy + 1) * size);
        for (int sx = ox * in.width / size; sx < in.width && sx * size < (ox + 1) * in.width; ++sx) {
          const int wx = overlap(ox * in.width, (ox + 1) * in.width, sx * size, (sx + 1) * size);
          const Rgba& p = in.pixels[static_cast<std::size_t>(sy * in.width + sx)];
          const std::uint64_t w = static_cast<std::uint64_t>(wx) * static_cast<std::uint64_t>(wy);
          sumR += w * p.a * p.r;
          sumG += w * p.a * p.g;
          sumB += w * p.a * p.b;
          sumA += w * p.a;
          area += w;
        }
      }
      Rgba& o = out[static_cast<std::size_t>(oy * size + ox)];
      o.a = static_cast<std::uint8_t>((sumA + area / 2) / area);
      if (sumA > 0) {
        o.r = static_cast<std::uint8_t>((sumR + sumA / 2) / sumA);
        o.g = static_cast<std::uint8_t>((sumG + sumA / 2) / sumA);
        o.b = static_cast<std::uint8_t>((sumB + sumA / 2) / sumA);
      }
    }
  }
  return out;
}

void PutBigEndian(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void PutChunk(std::string& png, const char* type, const std::string& data) {
  PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  PutBigEndian(png, static_cast<std::uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// 8-bit RGBA, filter 0 on every row; no time or text chunk, so the bytes
// depend on the picture alone.
std::string EncodePng(const std::vector<Rgba>& pixels, int size) {
  std::string raw;
  for (int y = 0; y < size; ++y) {
    raw.push_back('\0');
    for (int x = 0; x < size; ++x) {
      const Rgba& p = pixels[static_cast<std::size_t>(y * size + x)];
      raw += {static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b), static_cast<char>(p.a)};
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("zlib cannot compress a " + std::to_string(size) + " px icon");
  }
  packed.resize(packedSize);

  std::string header;
  PutBigEndian(header, static_cast<std::uint32_t>(size));
  PutBigEndian(header, static_cast<std::uint32_t>(size));
  header += {8, 6, 0, 0, 0};  // depth 8, RGBA, deflate, adaptive filters, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");
  return png;
}

// One path per colour, each row's runs as rectangles. crispEdges keeps
// renderers from blending neighbouring squares into seams.
std::string EncodeSvg(const Picture& in) {
  std::map<std::string, std::string> paths;
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width;) {
      const std::string& name = in.colourNames[static_cast<std::size_t>(y * in.width + x)];
      int end = x + 1;
      while (end < in.width && in.colourNames[static_cast<std::size_t>(y * in.width + end)] == name) ++end;
      if (!name.empty()) {
        paths[name] += "M" + std::to_string(x) + " " + std::to_string(y) + "h" + std::to_string(end - x) + "v1h-" +
                       std::to_string(end - x) + "z";
      }
      x = end;
    }
  }
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(in.width) +
                    "\" height=\"" + std::to_string(in.height) + "\" viewBox=\"0 0 " + std::to_string(in.width) +
                    " " + std::to_string(in.height) + "\" shape-rendering=\"crispEdges\">\n";
  for (const auto& [name, d] : paths) svg += "<path fill=\"" + name + "\" d=\"" + d + "\"/>\n";
  svg += "</svg>\n";
  return svg;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR SIZE...\n", argc > 0 ? argv[0] : "kivora-icon-set");
    return 2;
  }
  try {
    const Picture icon = ReadXpm(kivora_icon_xpm, std::size(kivora_icon_xpm));
    const std::filesystem::path theme = std::filesystem::path(argv[1]) / "hicolor";
    WriteFile(theme / "scalable" / "apps" / "kivora.svg", EncodeSvg(icon));
    for (int k = 2; k < argc; ++k) {
      const int size = std::stoi(argv[k]);
      if (size <= 0 || size > 1024) throw std::runtime_error(std::string("icon size ") + argv[k] + " out of range");
      const std::string dir = std::to_string(size) + "x" + std::to_string(size);
      WriteFile(theme / dir / "apps" / "kivora.png", EncodePng(Resample(icon, size), size));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kivora-icon-set: %s\n", e.what());
    return 1;
  }
  return 0;
}
