// The program's one style: Fusion with the marks of a classic Windows
// program. Push buttons show keyboard focus as a dotted rectangle inside
// them and check boxes one around their text, always in whole device pixels
// so it stays crisp at any scale; lists drop below their box; dialog buttons
// carry no icons; and the window's sliders (ScrollBar) look like classic
// scroll bars: square arrow buttons and a square thumb raised above a
// dithered track, a dotted mark on the thumb while the bar has the focus.
// Every other control is Fusion's own.
#pragma once

#include <QProxyStyle>

namespace kivora::ui {

class ClassicStyle final : public QProxyStyle {
  Q_OBJECT

 public:
  ClassicStyle();  // over Fusion

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override;
};

// Makes ClassicStyle the application's style; the application owns it.
void InstallClassicStyle();

// A dotted rectangle on the border of `rect`: every other dot, a dot
// `dotPixels` device pixels wide per whole step of the scale.
void DrawDottedRect(QPainter* painter, const QRect& rect, const QColor& colour, int dotPixels = 1);

}  // namespace kivora::ui
