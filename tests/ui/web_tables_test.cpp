// The page's tables, as web/build prints them (kivora-web-tables and
// web/icon_png.py, neither of which knows Qt), against the desktop window
// they stand for: the page builds its window from them, so each must say
// what Form1 shows.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>

#include "render/catalog.h"
#include "ui/accessibility.h"
#include "ui/look.h"
#include "ui/scroll_bar.h"
#include "ui_fakes.h"

namespace kivora::ui::testing {
namespace {

// Runs a program to its end, for at most 30 seconds, and returns its standard output. Failures are
// recorded with EXPECT, because ASSERT cannot be used in a function that returns a value; the
// caller therefore still gets whatever was printed.
QByteArray Output(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
  EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
  return process.readAllStandardOutput();
}

// The two programs run once, on the first call, and later tests in the same process reuse the
// parsed object. A failure to produce the tables is therefore reported in whichever test asks
// first.
const QJsonObject& Tables() {
  static const QJsonObject tables = [] {
    // The script's output becomes an argument of the second program, so its trailing newline has
    // to go.
    const QByteArray icon = Output("/usr/bin/python3", {KIVORA_ICON_SCRIPT, KIVORA_ICON_XPM}).trimmed();
    const QJsonDocument document = QJsonDocument::fromJson(Output(KIVORA_WEB_TABLES, {QString::fromUtf8(icon)}));
    EXPECT_TRUE(document.isObject());
    return document.object();
  }();
  return tables;
}

class WebTables : public WindowFixture {};

// Goes from the page's table to the window: each listed control must exist in the form under the
// same object name. A widget that the table leaves out is not noticed here.
TEST_F(WebTables, EveryControlIsWhereTheWindowPutsItAndShownAsThere) {
  const QJsonArray controls = Tables()["form1"]["controls"].toArray();
  // A missing key reads as an empty array, and the loop below would then pass without checking
  // anything.
  ASSERT_FALSE(controls.isEmpty());
  for (const QJsonValue value : controls) {
    const QJsonObject control = value.toObject();
    const QString name = control["name"].toString();
    const auto* widget = form->findChild<QWidget*>(name);
    ASSERT_NE(widget, nullptr) << name.toStdString();
    const QJsonArray px = control["px"].toArray();
    // px holds left, top, width and height. Like geometry(), it is relative to the parent, which
    // is why the parent is compared as well.
    EXPECT_EQ(QRect(px[0].toInt(), px[1].toInt(), px[2].toInt(), px[3].toInt()), widget->geometry()) << name.toStdString();
    // isHidden() is the widget's own state; isVisible() would also depend on whether its parents
    // are shown.
    EXPECT_EQ(control["hidden"].toBool(), widget->isHidden()) << name.toStdString();
    const QString parent = control["parent"].toString();  // empty: the window itself
    EXPECT_EQ((parent.isEmpty() ? QString("Form1") : parent).toStdString(), widget->parentWidget()->objectName().toStdString())
        << name.toStdString();
    if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) {
      EXPECT_EQ(control["caption"].toString().toStdString(), frame->title().toStdString()) << name.toStdString();
    }
  }
  const QJsonArray size = Tables()["form1"]["size"].toArray();
  EXPECT_EQ(QSize(size[0].toInt(), size[1].toInt()), form->size());
}

TEST_F(WebTables, TheListsAndSlidersAreTheWindows) {
  const QJsonObject lists = Tables()["lists"].toObject();
  for (const QComboBox* list : {form->Combo1, form->Combo2, form->Combo3}) {
    QStringList entries;
    for (int k = 0; k < list->count(); ++k) entries << list->itemText(k);
    QStringList shown;
    for (const QJsonValue entry : lists[list->objectName()].toArray()) shown << entry.toString();
    // Joined into one string, the entries are compared in number, order and text at once, and a
    // failure prints both lists whole.
    EXPECT_EQ(shown.join('|').toStdString(), entries.join('|').toStdString()) << list->objectName().toStdString();
  }
  const QJsonArray bars = Tables()["scrollBars"].toArray();
  // The loop checks only the rows it is given, so the count catches a slider dropped from the
  // table.
  ASSERT_EQ(bars.size(), 2);
  for (const QJsonValue value : bars) {
    const QJsonObject bar = value.toObject();
    const auto* widget = form->findChild<ScrollBar*>(bar["name"].toString());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(bar["minimum"].toInt(), widget->minimum());
    EXPECT_EQ(bar["maximum"].toInt(), widget->maximum());
    EXPECT_EQ(bar["smallChange"].toInt(), widget->singleStep());
    EXPECT_EQ(bar["largeChange"].toInt(), widget->pageStep());
  }
}

// Combo1 stands for the interface font and Command9 for the save font; the family is compared with
// Command9 alone.
TEST_F(WebTables, TheFontsAreTheWindows) {
  const QJsonObject fonts = Tables()["fonts"].toObject();
  EXPECT_EQ(fonts["interfacePt"].toInt(), form->Combo1->font().pointSize());
  EXPECT_EQ(fonts["savePt"].toInt(), form->Command9->font().pointSize());
  EXPECT_EQ(fonts["saveBold"].toBool(), form->Command9->font().bold());
  EXPECT_EQ(fonts["saveItalic"].toBool(), form->Command9->font().italic());
  EXPECT_EQ(fonts["family"].toString().toStdString(), form->Command9->font().family().toStdString());
}

TEST_F(WebTables, AReaderHearsWhatTheWindowSays) {
  const QJsonObject spoken = Tables()["spoken"].toObject();
  const QJsonObject names = spoken["names"].toObject();
  ASSERT_FALSE(names.isEmpty());
  // The keys are object names, and each value is the accessible name the widget of that name must
  // have.
  for (auto name = names.begin(); name != names.end(); ++name) {
    const auto* widget = form->findChild<QWidget*>(name.key());
    ASSERT_NE(widget, nullptr) << name.key().toStdString();
    EXPECT_EQ(name.value().toString().toStdString(), widget->accessibleName().toStdString()) << name.key().toStdString();
  }
  const QJsonArray templates = spoken["templates"].toArray();
  // Ties the table to the catalog's length, since a template without a row would otherwise go
  // unseen by the loop.
  ASSERT_EQ(templates.size(), static_cast<qsizetype>(std::size(render::kSoundTemplates)));
  for (const QJsonValue value : templates) {
    const QJsonObject tmpl = value.toObject();
    const auto* button = form->findChild<QPushButton*>(tmpl["button"].toString());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(tmpl["description"].toString().toStdString(), button->accessibleDescription().toStdString());
  }
}

TEST_F(WebTables, TheIconHasTheWindowsPixels) {
  const QString url = Tables()["icon"].toString();
  // The icon is embedded in the page as a data URL; what follows the prefix is decoded from base64
  // and then read as a PNG.
  const QString prefix = "data:image/png;base64,";
  ASSERT_TRUE(url.startsWith(prefix));
  QImage page;
  ASSERT_TRUE(page.loadFromData(QByteArray::fromBase64(url.mid(prefix.size()).toLatin1()), "PNG"));
  // Both images are brought to one format, so that the comparison is about pixels and not about
  // how each was stored.
  const QImage window = ApplicationIconPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(page.size(), window.size());
  EXPECT_EQ(page.convertToFormat(QImage::Format_ARGB32), window);
}

}  // namespace
}  // namespace kivora::ui::testing
