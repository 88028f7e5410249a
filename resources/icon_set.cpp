// Writes the desktop's icon set from the window icon's XPM, the one drawing
// of the icon: a scalable SVG with one square per pixel, and PNGs at the
// theme's sizes. Each PNG pixel is the area average of the source pixels it
// covers, so whole multiples of 32 stay sharp pixel art and 16 or 24 keep
// every line as a softer one. Qt reads the XPM and writes the PNGs; no
// display is needed.
//
// usage: kivora-icon-set OUTPUT_DIR SIZE...
//   writes OUTPUT_DIR/hicolor/scalable/apps/kivora.svg and
//   OUTPUT_DIR/hicolor/<SIZE>x<SIZE>/apps/kivora.png for each SIZE.
#include <QColor>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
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

Picture ReadIcon() {
  const QImage xpm(kivora_icon_xpm);
  if (xpm.isNull()) throw std::runtime_error("Qt cannot read the icon's XPM");
  const QImage image = xpm.convertToFormat(QImage::Format_ARGB32);
  Picture picture{image.width(), image.height(), {}, {}};
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor colour = image.pixelColor(x, y);
      const bool opaque = colour.alpha() == 255;
      if (!opaque && colour.alpha() != 0) throw std::runtime_error("the icon has a partly transparent pixel");
      picture.pixels.push_back(opaque ? Rgba{static_cast<std::uint8_t>(colour.red()),
                                             static_cast<std::uint8_t>(colour.green()),
                                             static_cast<std::uint8_t>(colour.blue()), 255}
                                      : Rgba{});
      picture.colourNames.push_back(opaque ? colour.name().toUpper().toStdString() : std::string());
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

// 8-bit RGBA; Qt's PNG writer adds no time or text chunk, so the bytes
// depend on the picture alone.
void WritePng(const std::filesystem::path& path, const std::vector<Rgba>& pixels, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const Rgba& p = pixels[static_cast<std::size_t>(y * size + x)];
      image.setPixel(x, y, qRgba(p.r, p.g, p.b, p.a));
    }
  }
  std::filesystem::create_directories(path.parent_path());
  if (!image.save(QString::fromStdString(path.string()), "PNG")) throw std::runtime_error("cannot write " + path.string());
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
    const Picture icon = ReadIcon();
    const std::filesystem::path theme = std::filesystem::path(argv[1]) / "hicolor";
    WriteFile(theme / "scalable" / "apps" / "kivora.svg", EncodeSvg(icon));
    for (int k = 2; k < argc; ++k) {
      const int size = std::stoi(argv[k]);
      if (size <= 0 || size > 1024) throw std::runtime_error(std::string("icon size ") + argv[k] + " out of range");
      const std::string dir = std::to_string(size) + "x" + std::to_string(size);
      WritePng(theme / dir / "apps" / "kivora.png", Resample(icon, size), size);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kivora-icon-set: %s\n", e.what());
    return 1;
  }
  return 0;
}
