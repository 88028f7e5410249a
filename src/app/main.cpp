// The window program: builds the real services (sound device, clock, save
// dialog, message boxes, registry, program start) and the main window on
// them, and runs it. It takes no command line.
#include <QApplication>
#include <cstdio>

#include "app/display_check.h"
#include "ui/sound_controller.h"
#include "audio/sdl/sdl_sound_device.h"
#include "sound/template_file.h"
#include "io/signal_cleanup.h"
#include "platform/program_start.h"
#include "platform/system_registry.h"
#include "ui/classic_style.h"
#include "ui/form1.h"
#include "ui/look.h"
#include "ui/messages.h"
#include "ui/platform_translations.h"
#include "ui/qt_save_dialog.h"

int main(int argc, char** argv) {
  const std::string problem = kivora::app::DisplayProblem(kivora::app::ReadDisplayEnvironment(),
                                                           kivora::app::StartedFromThisProgram());
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 2;
  }
  kivora::io::RemoveTemporariesOnSignals();

  // Only the program's name reaches Qt: no argument changes what runs.
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication app(qtArgc, argv);
  const auto platformTexts = kivora::ui::InstallPlatformTranslations();  // before any dialog exists
  // Fusion looks the same on every desktop, so the fixed layout fits everywhere.
  kivora::ui::InstallClassicStyle();
  QGuiApplication::setDesktopFileName("kivora");
  kivora::ui::RegisterFontSubstitutions();
  QApplication::setFont(kivora::ui::InterfaceFont());
  QApplication::setWindowIcon(kivora::ui::ApplicationIcon());

  kivora::ui::SteadyClock clock;
  kivora::ui::QtSaveDialog saveDialog;
  kivora::ui::QtMessageBoxes messages;
  kivora::platform::SystemRegistry registry;
  kivora::platform::SystemFileProbe files;
  kivora::platform::SpawnLauncher launcher;
  kivora::ui::Form1 form({.openSoundDevice = &kivora::audio::OpenDefaultSoundDevice,
                          .templatePath = kivora::sound::DefaultTemplatePath(),
                          .clock = clock,
                          .saveDialog = saveDialog,
                          .messages = messages,
                          .registry = registry,
                          .files = files,
                          .launcher = launcher});
  saveDialog.SetParent(&form);
  if (!form.Load()) return 1;
  return QApplication::exec();
}
