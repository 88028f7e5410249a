#include "ui/qt_save_dialog.h"

#include <QDir>
#include <QFileDialog>

namespace kivora::ui {

QStringList NameFiltersFromCommonFilter(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList filters;
  for (qsizetype k = 0; k + 1 < parts.size(); k += 2) {
    const QString description = parts[k];
    const QString patterns = QString(parts[k + 1]).replace(';', ' ');
    if (description.endsWith('(' + patterns + ')')) {
      filters.append(description);
    } else {
      filters.append(description + " (" + patterns + ')');
    }
  }
  return filters;
}

void ConfigureSaveFileDialog(QFileDialog& dialog, const audio::SaveDialog& settings) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);  // native dialogs match patterns case-sensitively
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QString());
  // Without QDir::CaseSensitive the file model matches patterns in any case.
  dialog.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::AllDirs);
  const QStringList filters = NameFiltersFromCommonFilter(QString::fromStdString(settings.filter));
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!settings.fileName.empty()) dialog.selectFile(QString::fromStdString(settings.fileName));
}

bool QtSaveDialog::ShowSave() {
  QFileDialog dialog(parent_);
  ConfigureSaveFileDialog(dialog, *this);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName = dialog.selectedFiles().constFirst().toStdString();
  return true;
}

}  // namespace kivora::ui
