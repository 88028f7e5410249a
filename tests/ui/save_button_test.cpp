// "SAVE" must look bold and italic although its family has neither face:
// compared with the same caption painted upright and regular by Qt itself,
// it has clearly more ink, and its top leans to the right of its foot.
#include <QPainter>
#include <QPushButton>

#include "ui/look.h"
#include "ui/save_button.h"
#include "ui_fakes.h"

namespace kivora::ui::testing {
namespace {

struct Ink {
  int pixels = 0;
  double topCentre = 0;     // mean column of the ink in the upper third
  double bottomCentre = 0;  // ... and in the lower third
};

Ink Measure(const QImage& image) {
  int top = 0, bottom = 0;
  double topSum = 0, bottomSum = 0;
  int firstRow = image.height(), lastRow = -1;
  for (int row = 0; row < image.height(); ++row) {
    for (int column = 0; column < image.width(); ++column) {
      if (qGray(image.pixel(column, row)) < 96) {
        firstRow = std::min(firstRow, row);
        lastRow = std::max(lastRow, row);
      }
    }
  }
  Ink ink;
  const int third = (lastRow - firstRow + 1) / 3;
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = 0; column < image.width(); ++column) {
      if (qGray(image.pixel(column, row)) >= 96) continue;
      ++ink.pixels;
      if (row < firstRow + third) {
        ++top;
        topSum += column;
      } else if (row > lastRow - third) {
        ++bottom;
        bottomSum += column;
      }
    }
  }
  ink.topCentre = top ? topSum / top : 0;
  ink.bottomCentre = bottom ? bottomSum / bottom : 0;
  return ink;
}

// Only the caption: the button's own frame is drawn in grey.
QImage CaptionOnly(QWidget& button) {
  QImage image = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setPen(QPen(Qt::white, 6));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(image.rect());
  return image;
}

TEST(SaveButton, PaintsItsCaptionBoldAndItalic) {
  SaveButton save("SAVE");
  save.setFont(SaveButtonFont());
  save.resize(217, 97);
  QPushButton plain("SAVE");
  QFont regular = SaveButtonFont();
  regular.setBold(false);
  regular.setItalic(false);
  plain.setFont(regular);
  plain.resize(217, 97);

  const Ink bold = Measure(CaptionOnly(save));
  const Ink upright = Measure(CaptionOnly(plain));
  ASSERT_GT(upright.pixels, 500);
  EXPECT_GT(bold.pixels, upright.pixels * 5 / 4);
  // The letters' own shapes lean a little either way; the slant adds about
  // a fifth of the distance between the thirds (some 30 pixels).
  const double lean = (bold.topCentre - bold.bottomCentre) - (upright.topCentre - upright.bottomCentre);
  EXPECT_GT(lean, 4.0) << "no slant";
}

}  // namespace
}  // namespace kivora::ui::testing
