// cdlgLoad: the save dialog the window's sound controller asks for a file
// name, backed by Qt's own file dialog so that its filter matches ".wav" in
// any letter case on every desktop. The dialog keeps its own question
// before replacing a file, adds no extension and accepts new names (a save
// dialog that insisted on an existing file could never save a new one).
#pragma once

#include <QLocale>
#include <QStringList>

#include "ui/sound_controller.h"

class QFileDialog;
class QWidget;

namespace kivora::ui {

// "(*.WAV)|*.WAV" -> {"(*.WAV)"}: description and pattern pairs as Qt's name
// filters; a description that already ends with its patterns is kept as it is.
QStringList NameFiltersFromCommonFilter(const QString& filter);

// The locale of the dialog's own words (sizes, types, dates), whatever the
// system's.
QLocale JapaneseLocale();

// Gives a file dialog the settings ShowSave uses, for ShowSave and for tests:
// its columns fit their contents and widen with it.
void ConfigureSaveFileDialog(QFileDialog& dialog, const ui::SaveDialog& settings);

class QtSaveDialog final : public ui::SaveDialog {
 public:
  explicit QtSaveDialog(QWidget* parent = nullptr) : parent_(parent) {}
  // The window the dialog opens over; made after the dialog, which it uses.
  void SetParent(QWidget* parent) noexcept { parent_ = parent; }
  bool ShowSave() override;

 private:
  QWidget* parent_;
};

}  // namespace kivora::ui
