// Qt's own dialogs in the window's language: the save dialog, its question
// before replacing a file, and the standard buttons.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <fstream>

#include "ui/platform_translations.h"
#include "ui/qt_save_dialog.h"
#include "ui_fakes.h"

namespace kivora::ui::testing {
namespace {

// The translations stay installed only for the test that asked for them.
class PlatformTranslations : public ::testing::Test {
 protected:
  void SetUp() override {
    translator = InstallPlatformTranslations();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so a missing translation file
    // gives this one message instead of many wrong texts.
    ASSERT_NE(translator, nullptr) << "qtbase_ja.qm is missing (Debian: qt6-translations-l10n)";
  }
  // Destroying a QTranslator also removes it from the application, so owning it here ends the
  // translation with the test.
  std::unique_ptr<QTranslator> translator;
};

// An ampersand in the text marks the shortcut letter and is part of what button text returns.
struct ButtonCase {
  const char* name;
  QDialogButtonBox::StandardButton button;
  const char* text;
};

const ButtonCase kButtons[] = {
    {"Cancel", QDialogButtonBox::Cancel, "キャンセル"}, {"Yes", QDialogButtonBox::Yes, "はい(&Y)"},
    {"No", QDialogButtonBox::No, "いいえ(&N)"},         {"Save", QDialogButtonBox::Save, "保存"},
    {"Open", QDialogButtonBox::Open, "開く"},           {"Close", QDialogButtonBox::Close, "閉じる"},
};

void PrintTo(const ButtonCase& c, std::ostream* out) { *out << c.name; }

class StandardButtons : public PlatformTranslations, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(StandardButtons, ReadInJapanese) {
  // Built after SetUp, because the standard texts are looked up when the buttons are made.
  const QDialogButtonBox box(GetParam().button);
  EXPECT_EQ(box.button(GetParam().button)->text(), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Qt, StandardButtons, ::testing::ValuesIn(kButtons),
                         [](const auto& row) { return std::string(row.param.name); });

// Sorted, since the order of buttons in a dialog depends on the style and platform. Expected lists
// must be in code point order, with kana before kanji.
QStringList TextsOf(const QList<QAbstractButton*>& buttons) {
  QStringList texts;
  for (const QAbstractButton* button : buttons) texts << button->text();
  texts.sort();
  return texts;
}

TEST_F(PlatformTranslations, SaveDialogReadsInJapanese) {
  ScriptedSaveDialog settings;
  settings.filter = "(*.WAV)|*.WAV";
  QFileDialog dialog;
  ConfigureSaveFileDialog(dialog, settings);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "名前を付けて保存");
  const auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(TextsOf(buttons->buttons()), (QStringList{"キャンセル", "保存(&S)"}));
  QStringList labels;
  // The label has no known object name, so every label text is collected, and the whole list is
  // printed on failure.
  for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
  EXPECT_TRUE(labels.contains("ファイル名(&N):")) << labels.join('|').toStdString();
}

TEST_F(PlatformTranslations, ReplaceQuestionReadsInJapanese) {
  ScratchDir dir;
  // The file must exist before Save is pressed, or there would be nothing to ask about.
  std::ofstream(dir.path() / "old.wav") << "x";
  ScriptedSaveDialog settings;
  settings.filter = "(*.WAV)|*.WAV";
  settings.fileName = (dir.path() / "old.wav").string();
  QFileDialog dialog;
  ConfigureSaveFileDialog(dialog, settings);
  dialog.setDirectory(QString::fromStdString(dir.path().string()));
  dialog.show();

  QString question;
  QStringList answers;
  QTimer poll;
  // The question runs its own event loop inside the click below, so the test cannot go on until it
  // is answered. This timer fires within that loop and answers it.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Not open yet: the timer keeps running and looks again 10 ms later.
    if (!box) return;
    poll.stop();
    question = box->text();
    answers = TextsOf(box->buttons());
    box->button(QMessageBox::No)->click();  // keep the old file
  });
  // Started before the click, which does not return while the question is open.
  poll.start(10);
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  buttons->button(QDialogButtonBox::Save)->click();  // asks before replacing, in a box of its own

  // If no question had appeared, both variables would still be empty and these checks would fail.
  EXPECT_EQ(question, "old.wav は既に存在します。\n置き換えますか?");
  EXPECT_EQ(answers, (QStringList{"いいえ(&N)", "はい(&Y)"}));
  EXPECT_TRUE(dialog.isVisible()) << "answering no keeps the dialog open";
}

}  // namespace
}  // namespace kivora::ui::testing
