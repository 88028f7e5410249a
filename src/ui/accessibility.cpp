#include "ui/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "ui/picture_box.h"
#include "ui/scroll_bar.h"
#include "ui/texts.h"

namespace kivora::ui {

namespace {

// Left column, then right, each top to bottom and left to right; a frame
// in the list stands for its template buttons in their grid order.
constexpr std::array<std::string_view, 15> kTabOrder{
    "cmdPlay", "Combo1", "HScroll1",                   // the top rows
    "Combo2", "Combo3", "Check1", "Check2", "Check3",  // Frame1
    "Check4", "HScroll2", "Check5",                    // Frame4
    "Frame2",                                          // Frame1's templates
    "Command21",                                       // Frame7
    "Frame6",                                          // the other templates
    "Command9",                                        // "SAVE", at the bottom right
};

struct AccessibleName {
  std::string_view control;
  std::string_view name;
};

// Controls without a caption of their own, named for what they set.
constexpr std::array<AccessibleName, 4> kNames{{
    {"HScroll1", "ピッチ"},
    {"HScroll2", "VCFレベル"},
    {"Frame6", "その他のテンプレート"},
    {"Picture1", "プレビュー図"},
}};

// On Linux Qt names a list by its current entry, as the platform's readers
// expect, and they say what it sets from the label it is labelled by. The
// window shows no such labels, so these stay hidden.
constexpr std::array<AccessibleName, 3> kListLabels{{
    {"Combo1", "波形"},
    {"Combo2", "音量の変化"},
    {"Combo3", "ピッチ変化"},
}};

constexpr std::string_view kLabel1Description = "ピッチの値（Hz）";

// What each preview looks like, by list entry; y = -1 is the top edge.
constexpr std::array<std::string_view, 5> kEnvelopeWords{
    "上端の水平線",
    "左上から右下へ下がる直線",
    "左下から右上へ上がる直線",
    "左上から右下へ、しだいに急になって下がる曲線",
    "左下から中央の上端へ上がり、右下へ下がる山形の線",
};
constexpr std::array<std::string_view, 3> kPitchModeWords{
    "上端の水平線",
    "上端から中ほどで下端へ下がる段の線",
    "上端と下端を細かく往復するぎざぎざの線",
};
constexpr std::string_view kWaveVariationWords = "上端から下端、上端、下端へと折れるジグザグの線";
constexpr std::string_view kBigChangeWords = "左下から右上へ上がる直線";
constexpr std::string_view kNothingDrawn = "まだ何も描かれていません";

QString Described(const QString& what, std::string_view words) { return what + "：" + ToQString(words); }

QString ListEntryWords(const QLabel& listLabel, const QComboBox& list, std::span<const std::string_view> words) {
  const int index = list.currentIndex();
  if (index < 0 || index >= static_cast<int>(words.size())) return ToQString(kNothingDrawn);
  return Described(listLabel.text() + "「" + list.currentText() + "」", words[static_cast<std::size_t>(index)]);
}

QString VcfPlotWords(const ScrollBar& bar) {
  return QString("%1 %2：左端から%2/%3の位置まで上の線、そこから右端まで下の線。左に「低音」、右に「高音」")
      .arg(bar.accessibleName())
      .arg(bar.value())
      .arg(bar.maximum());
}

// Picture1 shows a drawing, not a panel of controls; Form1 is a window to
// readers, not a pane inside one.
QAccessibleInterface* RoleAccessible(const QString& className, QObject* object) {
  if (!object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (className == QLatin1String(PictureBox::staticMetaObject.className())) {
    return new QAccessibleWidget(widget, QAccessible::Graphic);
  }
  if (widget->isWindow() && widget->objectName() == "Form1") return new QAccessibleWidget(widget, QAccessible::Window);
  return nullptr;
}

void UseRole(QWidget& widget, QAccessible::Role role) {
  QAccessible::installFactory(&RoleAccessible);  // a second install is ignored
  // An interface made before the factory was installed keeps its old role.
  QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(&widget);
  if (existing && existing->role() != role) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
  }
}

std::vector<QWidget*> TemplateButtonsInGridOrder(const QWidget& frame) {
  std::vector<QWidget*> buttons;
  for (QPushButton* button : frame.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) buttons.push_back(button);
  std::sort(buttons.begin(), buttons.end(), [](const QWidget* a, const QWidget* b) {
    return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
  });
  return buttons;
}

template <typename Widget>
Widget* Find(const QWidget& form1, std::string_view name) {
  auto* widget = form1.findChild<Widget*>(ToQString(name));
  Q_ASSERT(widget);
  return widget;
}

}  // namespace

void ApplyAccessibility(QWidget& form1) {
  const auto find = [&form1](std::string_view name) { return Find<QWidget>(form1, name); };

  std::vector<QWidget*> order;
  for (std::string_view name : kTabOrder) {
    if (name.starts_with("Frame")) {
      const std::vector<QWidget*> buttons = TemplateButtonsInGridOrder(*find(name));
      order.insert(order.end(), buttons.begin(), buttons.end());
    } else {
      order.push_back(find(name));
    }
  }
  for (std::size_t k = 1; k < order.size(); ++k) QWidget::setTabOrder(order[k - 1], order[k]);

  for (const AccessibleName& entry : kNames) find(entry.control)->setAccessibleName(ToQString(entry.name));
  // A frame inside a frame would otherwise be named after the outer one.
  for (QGroupBox* frame : form1.findChildren<QGroupBox*>()) {
    if (!frame->title().isEmpty()) frame->setAccessibleName(frame->title());
  }
  std::map<std::string_view, QLabel*> listLabels;
  for (const AccessibleName& entry : kListLabels) {
    QWidget* list = find(entry.control);
    auto* label = new QLabel(ToQString(entry.name), list->parentWidget());
    label->setObjectName(ToQString(entry.control) + "Label");
    label->setBuddy(list);
    label->hide();
    listLabels.emplace(entry.control, label);
  }
  auto* label1 = Find<QLabel>(form1, "Label1");
  auto* hScroll1 = Find<ScrollBar>(form1, "HScroll1");
  label1->setBuddy(hScroll1);  // a reader hears the label with the slider
  label1->setAccessibleDescription(ToQString(kLabel1Description));

  auto* picture = Find<PictureBox>(form1, "Picture1");
  UseRole(*picture, QAccessible::Graphic);
  UseRole(form1, QAccessible::Window);
  picture->setAccessibleDescription(ToQString(kNothingDrawn));

  // Connected after the window's own handlers, so each runs once the
  // drawing it describes is made.
  const auto describe = [picture](const QString& words) { picture->setAccessibleDescription(words); };
  auto* combo2 = Find<QComboBox>(form1, "Combo2");
  QObject::connect(combo2, &QComboBox::currentIndexChanged, picture,
                   [=, label = listLabels.at("Combo2")] { describe(ListEntryWords(*label, *combo2, kEnvelopeWords)); });
  auto* combo3 = Find<QComboBox>(form1, "Combo3");
  QObject::connect(combo3, &QComboBox::currentIndexChanged, picture,
                   [=, label = listLabels.at("Combo3")] { describe(ListEntryWords(*label, *combo3, kPitchModeWords)); });
  auto* check1 = Find<QCheckBox>(form1, "Check1");
  QObject::connect(check1, &QCheckBox::toggled, picture,
                   [=] { describe(Described("「" + check1->text() + "」", kWaveVariationWords)); });
  auto* check2 = Find<QCheckBox>(form1, "Check2");
  QObject::connect(check2, &QCheckBox::toggled, picture,
                   [=] { describe(Described("「" + check2->text() + "」", kBigChangeWords)); });
  auto* hScroll2 = Find<ScrollBar>(form1, "HScroll2");
  for (auto event : {&ScrollBar::Change, &ScrollBar::Scroll}) {
    QObject::connect(hScroll2, event, picture, [=] { describe(VcfPlotWords(*hScroll2)); });
  }
}

}  // namespace kivora::ui
