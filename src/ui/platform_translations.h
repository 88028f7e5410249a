// Qt's own texts (the file dialog, its questions, the standard buttons) in
// Japanese, like every text of the window, whatever the system's language.
#pragma once

#include <QTranslator>
#include <memory>

namespace kivora::ui {

// Loads Qt's Japanese translations and installs them in the running
// application until the returned translator is destroyed. Null when they are
// not installed (Debian's qt6-translations-l10n); Qt then speaks English.
std::unique_ptr<QTranslator> InstallPlatformTranslations();

}  // namespace kivora::ui
