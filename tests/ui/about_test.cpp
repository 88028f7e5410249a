// The About box: its texts on every opening, its layout and buttons, and
// the system-information button over a scripted registry.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "resources/strings.h"
#include "ui/about_dialog.h"
#include "ui/texts.h"
#include "ui_fakes.h"

namespace kivora::ui::testing {
namespace {

// Opens the About box by clicking Command21 on the form and checks its texts, layout, drawing,
// keys and system-information button. The click does not return while the box is open, so
// OpenAbout queues a callback first; it runs inside the box's event loop, copies the texts, runs
// the test's own checks and closes the box. Gathering the five strings in one struct lets two
// openings be compared at once. The last two tests read the fixture's messages and launcher to see
// what the button did.
struct AboutTexts {
  QString caption, title, version, description, disclaimer;
  friend bool operator==(const AboutTexts&, const AboutTexts&) = default;
};

class AboutBox : public WindowFixture {
 protected:
  // Clicks "バージョン情報", lets `inside` act on the open box, then closes it with OK.
  AboutTexts OpenAbout(const std::function<void(AboutDialog&)>& inside = {}) {
    AboutTexts texts;
    bool seen = false;
    // Must be queued before the click below: the modal box runs its own event loop, which fires
    // this timer, while code after the click waits until the box has closed.
    QTimer::singleShot(0, [&] {
      auto* about = qobject_cast<AboutDialog*>(QApplication::activeModalWidget());
      if (!about) return;
      seen = true;
      // Shortcuts go to the active window; the box asks to be activated.
      QTRY_COMPARE(QApplication::activeWindow(), about);
      texts = {about->windowTitle(), about->lblTitle->text(), about->lblVersion->text(),
               about->lblDescription->text(), about->lblDisclaimer->text()};
      // Runs after the texts are copied, so a test that closes the box itself still gets them
      // back.
      if (inside) inside(*about);
      // The key tests have already closed the box here. A second click on OK would still emit
      // clicked and raise their count from 1 to 2.
      if (about->isVisible()) about->cmdOK->click();
    });
    form->Command21->click();
    EXPECT_TRUE(seen) << "the About box did not open modally";
    return texts;
  }
};

TEST_F(AboutBox, ShowsTheSameTextsEveryTime) {
  const AboutTexts first = OpenAbout();
  const AboutTexts second = OpenAbout();
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.caption, "Kivoraのﾊﾞｰｼﾞｮﾝ情報");
  EXPECT_EQ(first.title, "Kivora");
  EXPECT_EQ(first.version, "ﾊﾞｰｼﾞｮﾝ 1.0.2");
  const QString string101 = ToQString(resources::LoadResString(101));
  EXPECT_EQ(string101.size(), 95);
  // The trailing padding is part of the string: 29 of its 95 characters are spaces at the end, and
  // the description must show them untrimmed.
  EXPECT_TRUE(string101.endsWith(QString(29, ' ')));
  EXPECT_EQ(first.description, "ｱﾌﾟﾘｹｰｼｮﾝの説明 " + string101);
  EXPECT_EQ(first.disclaimer, "警告: 高速なコンピューターで実行！！フリーズするぞ！");
}

TEST_F(AboutBox, IsModalFixedAndLaidOutAsDesigned) {
  OpenAbout([](AboutDialog& about) {
    EXPECT_TRUE(about.isModal());
    // Application-modal: the main window takes no input until it closes.
    EXPECT_EQ(about.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(QApplication::activeModalWidget(), &about);
    EXPECT_EQ(about.size(), QSize(382, 237));
    // Equal minimum and maximum sizes are what stop the user from resizing the box.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_FALSE(about.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(about.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(about.windowType(), Qt::Dialog);  // transient for the window: no taskbar entry
    const struct {
      QWidget* widget;
      QRect geometry;
    } expected[] = {
        {about.picIcon, {16, 16, 36, 36}},        {about.lblTitle, {70, 16, 259, 32}},
        {about.lblVersion, {70, 52, 259, 15}},    {about.lblDescription, {70, 75, 259, 78}},
        {about.lblDisclaimer, {17, 175, 258, 55}}, {about.cmdOK, {283, 175, 92, 23}},
        {about.cmdSysInfo, {284, 205, 92, 23}},
    };
    for (const auto& [widget, geometry] : expected) {
      EXPECT_EQ(widget->geometry(), geometry) << widget->objectName().toStdString();
    }
    EXPECT_EQ(about.picIcon->pixmap().size(), QSize(32, 32));
    EXPECT_TRUE(about.lblDescription->wordWrap());
    EXPECT_TRUE(about.lblDisclaimer->wordWrap());
    EXPECT_EQ(about.cmdOK->text(), "OK");
    EXPECT_TRUE(about.cmdOK->isDefault());
    EXPECT_EQ(about.cmdSysInfo->text(), "ｼｽﾃﾑ情報(&S)...");
    EXPECT_EQ(about.cmdSysInfo->shortcut(), QKeySequence(Qt::ALT | Qt::Key_S));
  });
}

TEST_F(AboutBox, DrawsAnEtchedSeparator) {
  OpenAbout([](AboutDialog& about) {
    const QImage image = about.grab().toImage();
    // Reads one column downwards: a grey row at 163, white rows at 164 and 165, and something else
    // at 166, which limits the white part to two rows.
    EXPECT_EQ(image.pixelColor(100, 163), QColor(128, 128, 128));
    EXPECT_EQ(image.pixelColor(100, 164), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(100, 165), QColor(255, 255, 255));
    EXPECT_NE(image.pixelColor(100, 166), QColor(255, 255, 255));
  });
}

struct KeyCase {
  const char* name;
  Qt::Key key;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class AboutKeys : public AboutBox, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(AboutKeys, PressOkAndCloseTheBox) {
  int okClicks = 0;
  bool stillOpen = true;
  OpenAbout([&](AboutDialog& about) {
    // Counting clicks shows that Escape goes through the OK button too; a box that merely closed
    // would leave the count at 0.
    QObject::connect(about.cmdOK, &QPushButton::clicked, [&] { ++okClicks; });
    about.cmdSysInfo->setFocus();  // Enter still goes to the default button
    QTest::keyClick(&about, GetParam().key);
    stillOpen = about.isVisible();
  });
  EXPECT_EQ(okClicks, 1);
  EXPECT_FALSE(stillOpen);
}

INSTANTIATE_TEST_SUITE_P(DefaultAndCancel, AboutKeys,
                         ::testing::Values(KeyCase{"Enter", Qt::Key_Return}, KeyCase{"Escape", Qt::Key_Escape}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(AboutBox, WithoutAToolSaysSoAndStaysOpen) {
  // Starts on the failing side, so the test passes only if the callback ran and found the box
  // open.
  bool stillOpen = false;
  OpenAbout([&](AboutDialog& about) {
    about.cmdSysInfo->click();
    stillOpen = about.isVisible();
  });
  EXPECT_TRUE(stillOpen);
  // Stops the test here if nothing was shown, because the next lines index the first message.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::None);
  EXPECT_EQ(messages.shown[0].caption, "Kivora");
  EXPECT_EQ(messages.shown[0].text, "現時点ではｼｽﾃﾑ情報を使用できません");
  EXPECT_TRUE(launcher.started.empty());
}

TEST_F(AboutBox, StartsTheToolTheRegistryNames) {
  // The explicit length 18 keeps the closing NUL after the 17 characters of the path. The launcher
  // must receive the path without it.
  registry.keys["SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"]["PATH"] = {platform::kRegSz,
                                                                       std::string("/usr/bin/hardinfo\0", 18)};
  OpenAbout([&](AboutDialog& about) {
    QTest::keyClick(&about, Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(launcher.started.size(), 1u);  // a shortcut clicks after the button's press animation
  });
  EXPECT_EQ(launcher.started, std::vector<std::string>{"/usr/bin/hardinfo"});
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace kivora::ui::testing
