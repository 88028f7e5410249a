// The preview drawings on a canvas of Picture1's inner size (197 x 109):
// which pixels each shape and the VCF plot light, and which they leave dark.
#include <QFontMetrics>
#include <QPointF>
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "ui/previews.h"
#include "ui/texts.h"
#include "ui_fakes.h"

namespace kivora::ui::testing {
namespace {

constexpr int kW = 197;
constexpr int kH = 109;

using Pixel = std::pair<int, int>;  // column, row

std::set<Pixel> Lit(const QImage& image) {
  std::set<Pixel> lit;
  for (int row = 0; row < image.height(); ++row) {
    for (int column = 0; column < image.width(); ++column) {
      const QColor colour = image.pixelColor(column, row);
      if (colour != QColor(Qt::black)) {
        EXPECT_EQ(colour, QColor(0, 255, 0)) << column << "," << row;
        lit.insert({column, row});
      }
    }
  }
  return lit;
}

// Every lit pixel lies within 1.5 pixels of the ideal polyline through the
// mapped points, and every column whose ideal row is inside holds one: a
// connected line, one pixel wide, with nothing stray.
void ExpectPolyline(const QImage& image, std::span<const double> values) {
  const std::set<Pixel> lit = Lit(image);
  const double u = static_cast<double>(values.size() - 1);
  std::vector<QPointF> points;
  for (std::size_t k = 0; k < values.size(); ++k) {
    points.emplace_back(static_cast<double>(k) * kW / u, (values[k] + 1) * kH / 2);
  }
  const auto distance = [&](QPointF p) {
    double best = 1e9;
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
      const QPointF a = points[k], b = points[k + 1], ab = b - a;
      const double t = std::clamp(QPointF::dotProduct(p - a, ab) / QPointF::dotProduct(ab, ab), 0.0, 1.0);
      const QPointF d = p - (a + t * ab);
      best = std::min(best, std::hypot(d.x(), d.y()));
    }
    return best;
  };
  for (const auto& [column, row] : lit) {
    EXPECT_LE(distance(QPointF(column, row)), 1.5) << "stray pixel " << column << "," << row;
  }
  for (int column = 0; column < kW; ++column) {
    const double x = column * u / kW;
    const std::size_t k = std::min(points.size() - 2, static_cast<std::size_t>(x));
    const double idealRow = (values[k] + (values[k + 1] - values[k]) * (x - static_cast<double>(k)) + 1) * kH / 2;
    const bool any = std::any_of(lit.begin(), lit.end(), [&](const Pixel& p) { return p.first == column; });
    if (idealRow < kH - 1) {
      EXPECT_TRUE(any) << "gap at column " << column;
    }
  }
}

class PreviewCanvasTest : public ::testing::Test {
 protected:
  PreviewCanvas canvas{QSize(kW, kH), QFont("IPAPGothic", 9)};
};

struct ShapeCase {
  const char* name;
  std::optional<Preview> (*choose)(int);
  int index;
};

constexpr ShapeCase kShapes[] = {
    {"Continue", EnvelopePreview, 0},     {"FadeOut", EnvelopePreview, 1},   {"FadeIn", EnvelopePreview, 2},
    {"Cosine", EnvelopePreview, 3},       {"FadeInOut", EnvelopePreview, 4}, {"FixedPitch", PitchModePreview, 0},
    {"SquarePitch", PitchModePreview, 1}, {"NoisePitch", PitchModePreview, 2},
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class ShapeTest : public PreviewCanvasTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeTest, IsOneConnectedPixelLineThroughItsPoints) {
  const std::optional<Preview> preview = GetParam().choose(GetParam().index);
  ASSERT_TRUE(preview);
  Draws(canvas, preview->shape);
  ExpectPolyline(canvas.Image(), preview->shape);
}

INSTANTIATE_TEST_SUITE_P(EveryListShape, ShapeTest, ::testing::ValuesIn(kShapes),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PreviewShapes, HoldTheDesignedValues) {
  const auto values = [](std::optional<Preview> preview) {
    return preview ? std::vector<double>(preview->shape.begin(), preview->shape.end()) : std::vector<double>{};
  };
  EXPECT_EQ(values(EnvelopePreview(0)), (std::vector<double>{-1, -1}));
  EXPECT_EQ(values(EnvelopePreview(1)), (std::vector<double>{-1, 1}));
  EXPECT_EQ(values(EnvelopePreview(2)), (std::vector<double>{1, -1}));
  EXPECT_EQ(values(EnvelopePreview(3)), (std::vector<double>{-1, -0.8, -0.6, -0.3, 0.1, 0.6, 1}));
  EXPECT_EQ(values(EnvelopePreview(4)), (std::vector<double>{1, -1, 1}));
  EXPECT_EQ(values(PitchModePreview(0)), (std::vector<double>{-1, -1}));
  EXPECT_EQ(values(PitchModePreview(1)), (std::vector<double>{-1, -1, 1, 1}));
  const std::vector<double> noise = values(PitchModePreview(2));
  ASSERT_EQ(noise.size(), 30u);
  for (std::size_t k = 0; k < noise.size(); ++k) EXPECT_EQ(noise[k], k % 2 == 0 ? 1 : -1) << k;
  EXPECT_EQ(values(WaveVariationPreview()), (std::vector<double>{-1, 1, -1, 1}));
  EXPECT_EQ(values(BigChangePreview()), (std::vector<double>{1, -1}));
  EXPECT_FALSE(EnvelopePreview(-1));
  EXPECT_FALSE(EnvelopePreview(5));
  EXPECT_FALSE(PitchModePreview(3));
}

TEST_F(PreviewCanvasTest, FadeOutRunsFromTheTopLeftCornerToTheBottomRight) {
  Draws(canvas, EnvelopePreview(1)->shape);
  const std::set<Pixel> lit = Lit(canvas.Image());
  EXPECT_TRUE(lit.contains({0, 0}));
  EXPECT_TRUE(lit.contains({98, 54}));    // 98 * 109 / 197 = 54.2
  EXPECT_TRUE(lit.contains({196, 108}));  // the last column and row inside
  EXPECT_EQ(lit.size(), 197u);            // one pixel per column
}

TEST_F(PreviewCanvasTest, FlatLinesLieAlongTheTopEdge) {
  Draws(canvas, PitchModePreview(0)->shape);
  std::set<Pixel> topRow;
  for (int column = 0; column < kW; ++column) topRow.insert({column, 0});
  EXPECT_EQ(Lit(canvas.Image()), topRow);
}

TEST_F(PreviewCanvasTest, SquarePitchLeavesItsLastThirdOnTheHiddenBottomEdge) {
  Draws(canvas, PitchModePreview(1)->shape);
  const std::set<Pixel> lit = Lit(canvas.Image());
  // Flat along the top for the first third (columns 0..65), a slope down
  // across the middle third, and on row 109, outside, for the last.
  for (int column = 0; column <= 65; ++column) EXPECT_TRUE(lit.contains({column, 0})) << column;
  for (const auto& [column, row] : lit) {
    EXPECT_LE(column, 131) << "the last third must not show";
    EXPECT_LT(row, kH);
  }
  EXPECT_TRUE(lit.contains({98, 54}) || lit.contains({98, 55}) || lit.contains({98, 53}));
}

TEST_F(PreviewCanvasTest, NoiseZigzagsTwentyNineTimesStartingAtTheBottom) {
  Draws(canvas, PitchModePreview(2)->shape);
  const QImage& image = canvas.Image();
  // Column 0 starts on the bottom edge (row 109, outside); the first turn at
  // the top is point 1, column 197 / 29 = 6.8.
  const std::set<Pixel> lit = Lit(image);
  EXPECT_TRUE(lit.contains({6, 0}) || lit.contains({7, 0}));
  int turnsAtTop = 0;
  for (int column = 0; column < kW; ++column) turnsAtTop += lit.contains({column, 0});
  EXPECT_GE(turnsAtTop, 14);  // points 1, 3, ..., 29 touch the top: 15, one may fall on the same column
  EXPECT_LE(turnsAtTop, 16);
}

TEST_F(PreviewCanvasTest, EveryDrawingClearsTheLastOne) {
  Draws(canvas, EnvelopePreview(1)->shape);
  Draws(canvas, EnvelopePreview(2)->shape);
  PreviewCanvas fresh(QSize(kW, kH), canvas.Font());
  Draws(fresh, EnvelopePreview(2)->shape);
  EXPECT_EQ(canvas.Image(), fresh.Image());
}

// The VCF plot: upper level at row floor(0.5 * 109 / 2) = 27, lower level at
// row floor(1.5 * 109 / 2) = 81, the drop at column floor(V * 197 / 500).
struct VcfCase {
  const char* name;
  int v;
  int dropColumn;      // 197: on the right edge, hidden
  bool lowerLevel;     // whether the lower level shows
};

constexpr VcfCase kVcfCases[] = {
    {"AtOne", 1, 0, true},
    {"AtFifty", 50, 19, true},
    {"AtFiveHundred", 500, 197, false},
};

void PrintTo(const VcfCase& c, std::ostream* out) { *out << c.name; }

class VcfPlotTest : public PreviewCanvasTest, public ::testing::WithParamInterface<VcfCase> {};

TEST_P(VcfPlotTest, DrawsTheStepAndBothWords) {
  const VcfCase& c = GetParam();
  DrawVcfPlot(canvas, c.v, 500);
  const std::set<Pixel> lit = Lit(canvas.Image());

  for (int column = 0; column <= std::min(c.dropColumn, kW - 1); ++column) {
    EXPECT_TRUE(lit.contains({column, 27})) << "upper level, column " << column;
  }
  for (int column = c.dropColumn + 1; column < kW; ++column) {
    EXPECT_FALSE(lit.contains({column, 27})) << "upper level past the drop, column " << column;
  }
  for (int row = 27; row <= 81; ++row) {
    EXPECT_EQ(lit.contains({c.dropColumn, row}), c.dropColumn < kW) << "drop, row " << row;
  }
  int lowerPixels = 0;
  for (int column = 0; column < kW; ++column) lowerPixels += lit.contains({column, 81});
  if (c.lowerLevel) {
    EXPECT_EQ(lowerPixels, kW - c.dropColumn);
  } else {
    EXPECT_EQ(lowerPixels, 0);
  }

  // The words: their tops on the middle line (row 54), "低音" from the left
  // edge, "高音" ending at the right edge.
  const QFontMetrics metrics(canvas.Font());
  const int lowWidth = metrics.horizontalAdvance(ToQString(kLowText));
  const int highWidth = metrics.horizontalAdvance(ToQString(kHighText));
  int lowInk = 0, highInk = 0;
  for (const auto& [column, row] : lit) {
    if (row == 27 || row == 81 || column == c.dropColumn) continue;  // the step itself
    EXPECT_GE(row, 54) << "text above the middle line at " << column;
    EXPECT_LT(row, 54 + metrics.height());
    if (column < lowWidth) ++lowInk;
    else if (column >= kW - highWidth) ++highInk;
    else ADD_FAILURE() << "ink between the words at " << column << "," << row;
  }
  EXPECT_GT(lowInk, 20);
  EXPECT_GT(highInk, 20);
}

INSTANTIATE_TEST_SUITE_P(VcfLevels, VcfPlotTest, ::testing::ValuesIn(kVcfCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kivora::ui::testing
