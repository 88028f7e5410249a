// Writes the application icon as a PNG for the desktop's icon theme, from
// the same picture the window shows. QImage reads XPM and writes PNG without
// a display.
#include <QImage>
#include <cstdio>

#include "resources/kivora_icon.xpm"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argc > 0 ? argv[0] : "kivora-icon-png");
    return 2;
  }
  const QImage icon(kivora_icon_xpm);
  if (icon.isNull() || !icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "kivora-icon-png: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
