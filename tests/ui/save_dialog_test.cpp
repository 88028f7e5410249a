// cdlgLoad on Qt's file dialog: the common-dialog filter as Qt name filters,
// matching in any letter case, and the dialog's save settings.
#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTest>
#include <fstream>

#include "ui/qt_save_dialog.h"
#include "ui_fakes.h"

namespace kivora::ui::testing {
namespace {

TEST(SaveDialogFilter, BecomesQtNameFilters) {
  EXPECT_EQ(NameFiltersFromCommonFilter("(*.WAV)|*.WAV"), QStringList{"(*.WAV)"});
  EXPECT_EQ(NameFiltersFromCommonFilter("Sound|*.wav;*.wave|All|*.*"),
            (QStringList{"Sound (*.wav *.wave)", "All (*.*)"}));
  EXPECT_TRUE(NameFiltersFromCommonFilter("").isEmpty());
}

class SaveFileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.wav", "B.WAV", "c.Wav", "d.txt", "e.wav.txt"}) std::ofstream(dir.path() / name) << "x";
    settings.cancelError = true;
    settings.filter = "(*.WAV)|*.WAV";
    settings.flags = 4100;
  }
  ScratchDir dir;
  ScriptedSaveDialog settings;
};

TEST_F(SaveFileDialog, SavesWithoutAddingAnExtensionAndAsksBeforeReplacing) {
  QFileDialog dialog;
  ConfigureSaveFileDialog(dialog, settings);
  EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);  // a new name is allowed
  EXPECT_TRUE(dialog.defaultSuffix().isEmpty());
  EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
  EXPECT_EQ(dialog.nameFilters(), QStringList{"(*.WAV)"});
}

TEST_F(SaveFileDialog, ListsWaveFilesInAnyLetterCase) {
  QFileDialog dialog;
  ConfigureSaveFileDialog(dialog, settings);
  dialog.setDirectory(QString::fromStdString(dir.path().string()));
  dialog.show();
  auto* model = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  const QModelIndex folder = model->index(QString::fromStdString(dir.path().string()));
  QTRY_COMPARE(model->rowCount(folder), 3);
  QStringList shown;
  for (int row = 0; row < model->rowCount(folder); ++row) shown << model->index(row, 0, folder).data().toString();
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"B.WAV", "a.wav", "c.Wav"}));
}

}  // namespace
}  // namespace kivora::ui::testing
