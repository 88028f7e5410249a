/*
 * Loads qtbase_ja from Qt's own translations folder and installs it; the application only borrows
 * the translator, whose destructor removes it again.
 */
#include "ui/platform_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace kivora::ui {

std::unique_ptr<QTranslator> InstallPlatformTranslations() {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return nullptr;
  }
  QCoreApplication::installTranslator(translator.get());
  return translator;
}

}  // namespace kivora::ui
