// cdlgLoad on Qt's file dialog: the common-dialog filter as Qt name filters,
// matching in any letter case, the dialog's save settings, and its columns:
// wide enough, widening with the dialog, in Japanese whatever the locale.
#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>
#include <array>
#include <fstream>

#include "ui/qt_save_dialog.h"
#include "ui_fakes.h"

namespace kivora::ui::testing {
namespace {

// Checks the Qt file dialog that ConfigureSaveFileDialog prepares from the program's own dialog
// settings, from the filter text to the widths of the columns. The fixture fills a scratch folder
// with small files, and the tests show a dialog on it and read back what its views present. Qt
// lists a folder in the background, so a test that reads the list must first wait for its rows.
// Two tests change settings shared by the whole process, the default locale and the place
// QSettings uses, and put them back.
TEST(SaveDialogFilter, BecomesQtNameFilters) {
  // The description already shows its pattern in brackets, so the pattern must not be appended a
  // second time.
  EXPECT_EQ(NameFiltersFromCommonFilter("(*.WAV)|*.WAV"), QStringList{"(*.WAV)"});
  // The text alternates descriptions and patterns between bars; semicolons inside a pattern become
  // the spaces Qt expects.
  EXPECT_EQ(NameFiltersFromCommonFilter("Sound|*.wav;*.wave|All|*.*"),
            (QStringList{"Sound (*.wav *.wave)", "All (*.*)"}));
  EXPECT_TRUE(NameFiltersFromCommonFilter("").isEmpty());
}

class SaveFileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three wave files in different letter case and two that must be filtered out; e.wav.txt
    // catches a match on .wav in the middle of a name.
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
  // With no default suffix, Qt keeps a name typed without an extension exactly as typed.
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
  // The model reads the folder on another thread, so the count is polled until the three matching
  // files remain of the five.
  QTRY_COMPARE(model->rowCount(folder), 3);
  QStringList shown;
  for (int row = 0; row < model->rowCount(folder); ++row) shown << model->index(row, 0, folder).data().toString();
  // The default sort compares character codes, which puts the capital B before the small letters
  // whatever order the view uses.
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"B.WAV", "a.wav", "c.Wav"}));
}

// The detail view of a shown dialog on `folder`, once the folder is read.
QTreeView* ShowDetails(QFileDialog& dialog, const std::filesystem::path& folder) {
  dialog.setDirectory(QString::fromStdString(folder.string()));
  dialog.setViewMode(QFileDialog::Detail);
  dialog.show();
  auto* details = dialog.findChild<QTreeView*>();
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (!details || !model) return nullptr;
  const QModelIndex root = model->index(QString::fromStdString(folder.string()));
  // Gives null when no row arrives in time, so the folder must hold at least one entry the dialog
  // lists. Callers assert on the result before using it.
  if (!QTest::qWaitFor([&] { return model->rowCount(root) > 0; })) return nullptr;
  // Lets events still queued after loading, such as layout work, run before a caller measures
  // columns.
  QCoreApplication::processEvents();
  return details;
}

QString Shown(QTreeView* details, const QString& name, int column) {
  // Takes both model and root from the view, since an index belongs to one model and the view may
  // show another than the file system model itself.
  QAbstractItemModel* model = details->model();
  const QModelIndex root = details->rootIndex();
  for (int row = 0; row < model->rowCount(root); ++row) {
    if (model->index(row, 0, root).data().toString() == name) return model->index(row, column, root).data().toString();
  }
  // Returned instead of an empty text, so a missing file can't pass for an empty cell and the
  // failure names it.
  return "(no " + name + ")";
}

TEST_F(SaveFileDialog, WordsSizesTypesAndDatesInJapaneseWhateverTheLocale) {
  const QLocale system;
  // Set before the dialog is configured and shown, so that Japanese texts can't come from the
  // default locale.
  QLocale::setDefault(QLocale::c());
  std::filesystem::create_directory(dir.path() / "sounds");
  // 10752 bytes are 10.5 times 1024, which gives the two decimals of 10.50 KiB.
  std::ofstream(dir.path() / "long.wav") << std::string(10752, 'x');
  const QDateTime noon(QDate(2026, 1, 15), QTime(15, 0));
  {
    QFile file(QString::fromStdString((dir.path() / "long.wav").string()));
    // setFileTime works only on an open file; the block then closes it before the dialog reads the
    // folder.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(noon, QFileDevice::FileModificationTime));
  }
  QFileDialog dialog;
  ConfigureSaveFileDialog(dialog, settings);
  QTreeView* details = ShowDetails(dialog, dir.path());
  // Restored before the assertion that follows, which would leave the test early on failure.
  QLocale::setDefault(system);
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(Shown(details, "long.wav", 1), "10.50 KiB");
  EXPECT_EQ(Shown(details, "long.wav", 2), "WAV ファイル");
  EXPECT_EQ(Shown(details, "long.wav", 3), "2026/01/15 15:00");
  EXPECT_EQ(Shown(details, "sounds", 2), "フォルダー");
  EXPECT_EQ(Shown(details, "sounds", 1), "");
  EXPECT_EQ(QLocale().name(), system.name()) << "the program's locale stays as it was";
}

TEST_F(SaveFileDialog, ColumnsHoldTheirTextsAndTheNameWidensWithTheDialog) {
  std::ofstream(dir.path() / "a much longer name of a sound.wav") << std::string(123456, 'x');
  // Qt's file dialog restores the columns a user last left it with, here
  // narrow ones, from its settings, kept in the scratch folder for the test.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.path().string()));
  // The path is global to the process; the guard restores it even when an assertion ends the test
  // early.
  const auto restorePath = qScopeGuard([] {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  });
  {
    QFileDialog narrow;
    // Qt's own dialog has the tree view whose header is needed here; a native one would not offer
    // it.
    narrow.setOption(QFileDialog::DontUseNativeDialog);
    QHeaderView* header = narrow.findChild<QTreeView*>()->header();
    // A stretched last section would fill the spare room and not keep the 30 pixels.
    header->setStretchLastSection(false);
    for (int column = 0; column < 4; ++column) {
      header->setSectionResizeMode(column, QHeaderView::Interactive);
      header->resizeSection(column, 30);
    }
    // Written out at the latest when this object goes at the end of the block, before the dialog
    // under test is set up and can read it.
    QSettings stored(QSettings::UserScope, "QtProject");
    stored.setValue("FileDialog/treeViewHeader", header->saveState());
  }
  QFileDialog dialog;
  ConfigureSaveFileDialog(dialog, settings);
  dialog.resize(700, 400);
  QTreeView* details = ShowDetails(dialog, dir.path());
  ASSERT_NE(details, nullptr);
  QHeaderView* header = details->header();
  // A cell's text has the style's margin on both sides; less room elides it.
  const int margins = 2 * (details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, details) + 1);
  const QFontMetrics metrics(details->font());
  QAbstractItemModel* model = details->model();
  // Column 0 is left out: the name takes whatever room remains, while these three must show their
  // texts whole, despite the stored 30 pixels.
  for (int column : {1, 2, 3}) {
    for (int row = 0; row < model->rowCount(details->rootIndex()); ++row) {
      const QString text = model->index(row, column, details->rootIndex()).data().toString();
      EXPECT_GE(header->sectionSize(column), metrics.horizontalAdvance(text) + margins) << text.toStdString();
    }
  }
  const int nameWidth = header->sectionSize(0);
  const std::array<int, 3> others{header->sectionSize(1), header->sectionSize(2), header->sectionSize(3)};
  dialog.resize(900, 400);
  // The dialog grows from 700 to 900, and all 200 pixels must go to the name. Polled because the
  // layout may follow the resize later.
  QTRY_COMPARE(header->sectionSize(0), nameWidth + 200);
  EXPECT_EQ((std::array<int, 3>{header->sectionSize(1), header->sectionSize(2), header->sectionSize(3)}), others);
}

}  // namespace
}  // namespace kivora::ui::testing
