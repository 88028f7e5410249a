/*
 * Builds the icon and the fonts and narrows captions that are too wide. The family name from
 * ui/texts.h is shared by the substitution and both font builders, so the substitution applies to
 * the fonts they return.
 */
#include "ui/look.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#include "resources/kivora_icon.xpm"
#include "ui/texts.h"

namespace kivora::ui {

namespace {
constexpr const char* kLatinGothicName = "MS PGothic";
constexpr const char* kSubstituteFamily = "IPAPGothic";
}  // namespace

QPixmap ApplicationIconPixmap() { return QPixmap(kivora_icon_xpm); }

QIcon ApplicationIcon() { return QIcon(ApplicationIconPixmap()); }

void RegisterFontSubstitutions() {
  QFont::insertSubstitution(ToQString(kSaveFontFamily), kSubstituteFamily);
  QFont::insertSubstitution(kLatinGothicName, kSubstituteFamily);
}

QFont InterfaceFont() {
  QFont font(ToQString(kSaveFontFamily));
  font.setPointSize(kInterfacePointSize);
  return font;
}

// Call once the button has its final width, font and text, since all three are measured here. With
// room for 50 pixels and a caption of 60, the stretch is 50 * 100 / 60 = 83 percent, rounded down.
// With room for 40 it would be 66, so the floor of 75 applies and the caption can still overrun.
void FitCaptionToWidth(QPushButton* button) {
  constexpr int kNarrowest = 75;  // percent; narrower would be hard to read
  const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
  const int room = button->width() - 2 * (frame + 1);
  QFont font = button->font();
  const int needed = QFontMetrics(font).horizontalAdvance(button->text());
  if (needed <= room || needed == 0) return;
  font.setStretch(std::max(kNarrowest, room * 100 / needed));
  button->setFont(font);
}

QFont SaveButtonFont() {
  QFont font(ToQString(kSaveFontFamily));
  font.setPointSize(kSavePointSize);
  font.setBold(kSaveBold);
  font.setItalic(kSaveItalic);
  return font;
}

}  // namespace kivora::ui
