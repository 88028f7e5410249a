// The window program: builds the real sound device and the main window and
// runs them. It takes no command line.
#include <QApplication>
#include <cstdio>

#include "app/display_check.h"
#include "audio/sound_device.h"
#include "audio/wave_template.h"
#include "ui/form1.h"
#include "ui/look.h"
#include "ui/platform_translations.h"

int main(int argc, char** argv) {
  const std::string problem = kivora::app::DisplayProblem(kivora::app::ReadDisplayEnvironment());
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 2;
  }

  // Only the program's name reaches Qt: no argument changes what runs.
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication app(qtArgc, argv);
  const auto platformTexts = kivora::ui::InstallPlatformTranslations();  // before any dialog exists
  // Fusion looks the same on every desktop, so the fixed layout fits everywhere.
  QApplication::setStyle("Fusion");
  QGuiApplication::setDesktopFileName("kivora");
  kivora::ui::RegisterFontSubstitutions();
  QApplication::setFont(kivora::ui::InterfaceFont());
  QApplication::setWindowIcon(kivora::ui::ApplicationIcon());

  kivora::ui::Form1Services services;
  services.openSoundDevice = &kivora::audio::OpenDefaultSoundDevice;
  services.templatePath = kivora::audio::DefaultTemplatePath();
  kivora::ui::Form1 form(std::move(services));
  if (!form.Load()) return 1;
  return QApplication::exec();
}
