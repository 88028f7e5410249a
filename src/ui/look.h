// The program's look beyond single controls: the application icon, the font
// substitution for the families the window asks for, and the interface font.
#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>

class QPushButton;

namespace kivora::ui {

// The 32 x 32, 16-colour application icon.
QPixmap ApplicationIconPixmap();
QIcon ApplicationIcon();

// The window asks for "ＭＳ Ｐゴシック", which Linux does not have and which
// fontconfig would map to a Latin font; IPAPGothic has its metrics and every
// glyph the texts need. Registers both its Japanese and its Latin name.
void RegisterFontSubstitutions();

// The font of every control but "SAVE": the same family at 9 points.
QFont InterfaceFont();

// Narrows the button's font just enough for its caption to fit inside its
// frame; the template buttons are small for Latin captions in this family.
void FitCaptionToWidth(QPushButton* button);

// "SAVE"'s font: "ＭＳ Ｐゴシック", 48 points, bold, italic.
QFont SaveButtonFont();

}  // namespace kivora::ui
