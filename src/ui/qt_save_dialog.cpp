#include "ui/qt_save_dialog.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>

namespace kivora::ui {

QLocale JapaneseLocale() { return QLocale(QLocale::Japanese, QLocale::Japan); }

namespace {

enum Column { kName, kSize, kType, kDate };

QString TypeOf(const QFileInfo& info) {
  if (info.isDir()) return QStringLiteral("フォルダー");
  if (info.suffix().isEmpty()) return QStringLiteral("ファイル");
  return info.suffix().toUpper() + QStringLiteral(" ファイル");
}

// The size, type and date columns in Japanese, like the rest of the
// window: Qt words them by the system's locale, which may well be C.
class JapaneseFileColumns final : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || index.column() == kName) return QIdentityProxyModel::data(index, role);
    const QFileInfo info = files->fileInfo(mapToSource(index));
    switch (index.column()) {
      case kSize:
        return info.isDir() ? QString() : JapaneseLocale().formattedDataSize(info.size());
      case kType:
        return TypeOf(info);
      case kDate:
        return JapaneseLocale().toString(info.lastModified(), QLocale::ShortFormat);
      default:
        return QIdentityProxyModel::data(index, role);
    }
  }
};

// Sizes, types and dates take the room they need; the name takes the rest,
// so the list widens with the dialog.
void FitColumns(QFileDialog& dialog) {
  for (QTreeView* details : dialog.findChildren<QTreeView*>()) {
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(kName, QHeaderView::Stretch);
    for (int column : {kSize, kType, kDate}) header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
}

}  // namespace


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

void ConfigureSaveFileDialog(QFileDialog& dialog, const ui::SaveDialog& settings) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);  // native dialogs match patterns case-sensitively
  dialog.setLocale(JapaneseLocale());
  dialog.setProxyModel(new JapaneseFileColumns(&dialog));
  FitColumns(dialog);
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
