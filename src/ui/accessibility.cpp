#include "ui/accessibility.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "render/catalog.h"
#include "ui/picture_box.h"
#include "ui/previews.h"
#include "ui/scroll_bar.h"
#include "ui/spoken_text.h"
#include "ui/texts.h"
#include "window/spoken_words.h"

namespace kivora::ui {

namespace {

// Left column, then right, each top to bottom and left to right; a frame
// in the list stands for its template buttons in their grid order.
constexpr std::array<std::string_view, 16> kTabOrder{
    "cmdPlay", "Combo1", "HScroll1",                   // the top rows
    "Combo2", "Combo3", "Check1", "Check2", "Check3",  // Frame1
    "Check4", "HScroll2", "Check5",                    // Frame4
    "Frame2",                                          // Frame1's templates
    "Picture1",                                        // Frame5
    "Command21",                                       // Frame7
    "Frame6",                                          // the other templates
    "Command9",                                        // "SAVE", at the bottom right
};

QString Described(const QString& what, std::string_view words) { return what + "：" + ToQString(words); }

// The pitch slider's value with its unit, the way Label1 shows it.
QString PitchWords(const ScrollBar& bar) { return QString::number(bar.value()) + ToQString(kHzSuffix); }

// What a slider says at each step: what it sets, then its value.
QString SliderWords(const ScrollBar& bar, const QString& value) { return bar.accessibleName() + " " + value; }

bool IsSlider(const QObject* object) { return qobject_cast<const ScrollBar*>(object) != nullptr; }

// Qt tells readers of a slider's every step as a bare number, and the
// slider's own words say it with its unit: the number is left out.
void ForwardUpdate(QAccessibleEvent* event) {
  if (event->type() == QAccessible::ValueChanged && IsSlider(event->object())) return;
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&ForwardUpdate);
}

// Picture1 shows a drawing, not a panel of controls; Form1 is a window to
// readers, not a pane inside one.
QAccessibleInterface* WindowAccessible(const QString& className, QObject* object) {
  if (!object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (className == QLatin1String(PictureBox::staticMetaObject.className())) {
    return new SpokenTextAccessible(widget, QAccessible::Graphic, {});
  }
  if (widget->isWindow() && widget->objectName() == "Form1") {
    // Its tooltip is for the mouse: a reader would hear it each time the
    // window comes back.
    return new SpokenTextAccessible(widget, QAccessible::Window, {{}, {}, [widget] { return widget->accessibleDescription(); }});
  }
  if (widget->window()->objectName() != "Form1") return nullptr;
  // Qt names a list by its entry and says what it sets only through a
  // label, which this window does not show; here the name says what it
  // sets and the entry is its value.
  if (auto* list = qobject_cast<QComboBox*>(widget)) {
    const auto entry = [list] { return list->currentText(); };
    return new SpokenTextAccessible(list, QAccessible::ComboBox, {entry, entry, {}});
  }
  // The pitch with its unit, and no bare number beside it.
  if (auto* bar = qobject_cast<ScrollBar*>(widget); bar && bar->objectName() == "HScroll1") {
    const auto value = [bar] { return PitchWords(*bar); };
    return new SpokenTextAccessible(bar, QAccessible::ScrollBar,
                                    {[bar] { return SliderWords(*bar, PitchWords(*bar)); }, value, value});
  }
  if (auto* bar = qobject_cast<ScrollBar*>(widget)) {
    const auto value = [bar] { return QString::number(bar->value()); };
    return new SpokenTextAccessible(bar, QAccessible::ScrollBar,
                                    {[bar] { return SliderWords(*bar, QString::number(bar->value())); }, value, {}});
  }
  // Every other Tab stop can be told what a command did while it has the
  // focus.
  if (qobject_cast<QCheckBox*>(widget)) return new SpokenTextAccessible(widget, QAccessible::CheckBox, {});
  if (qobject_cast<QPushButton*>(widget)) return new SpokenTextAccessible(widget, QAccessible::Button, {});
  return nullptr;
}

// An interface made before the factory was installed keeps its old kind.
void Renew(QWidget& widget) {
  if (QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(&widget)) {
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

QString TemplateSettingsWords(const render::SoundTemplate& tmpl) {
  return QString::fromStdString(window::TemplateSettingsWords(tmpl));
}

QString TemplateDescription(const render::SoundTemplate& tmpl) {
  return QString::fromStdString(window::TemplateDescription(tmpl));
}

std::string_view AccessibleNameOf(std::string_view control) { return window::AccessibleNameOf(control); }

std::string_view NothingDrawnWords() { return window::kNothingDrawnWords; }

QString SettingsChangeWords(const render::SoundParameters& before, const render::SoundParameters& after) {
  return QString::fromStdString(window::SettingsChangeWords(before, after));
}

void ApplyAccessibility(QWidget& form1) {
  const auto find = [&form1](std::string_view name) { return Find<QWidget>(form1, name); };
  QAccessible::installFactory(&WindowAccessible);  // a second install is ignored
  QAccessible::installUpdateHandler(&ForwardUpdate);

  auto* picture = Find<PictureBox>(form1, "Picture1");
  picture->setFocusPolicy(Qt::TabFocus);  // a reader's user reaches its description by Tab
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

  for (const window::AccessibleName& entry : window::AccessibleNames()) find(entry.control)->setAccessibleName(ToQString(entry.name));
  // A frame inside a frame would otherwise be named after the outer one.
  for (QGroupBox* frame : form1.findChildren<QGroupBox*>()) {
    if (!frame->title().isEmpty()) frame->setAccessibleName(frame->title());
  }
  for (const render::SoundTemplate& tmpl : render::kSoundTemplates) {
    Find<QPushButton>(form1, tmpl.button)->setAccessibleDescription(TemplateDescription(tmpl));
  }
  Find<QLabel>(form1, "Label1")->setAccessibleDescription(ToQString(window::kLabel1Description));

  Renew(form1);
  Renew(*picture);
  picture->setAccessibleDescription(ToQString(window::kNothingDrawnWords));
  std::array<QComboBox*, 3> lists{Find<QComboBox>(form1, "Combo1"), Find<QComboBox>(form1, "Combo2"),
                                  Find<QComboBox>(form1, "Combo3")};
  for (QComboBox* list : lists) {
    Renew(*list);
    QObject::connect(list, &QComboBox::currentIndexChanged, list, [list] { AnnounceSpokenText(list); });
  }
  for (ScrollBar* bar : {Find<ScrollBar>(form1, "HScroll1"), Find<ScrollBar>(form1, "HScroll2")}) {
    Renew(*bar);
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [bar] { AnnounceSpokenText(bar); });
  }
  for (QAbstractButton* button : form1.findChildren<QAbstractButton*>()) Renew(*button);

  // Connected after the window's own handlers, so each runs once the
  // drawing it describes is made.
  const auto describe = [picture](const QString& words) { picture->setAccessibleDescription(words); };
  const auto listEntry = [](const QComboBox& list, const std::optional<Preview>& preview) {
    return preview ? Described(list.accessibleName() + "「" + list.currentText() + "」", preview->words)
                   : ToQString(window::kNothingDrawnWords);
  };
  QComboBox* combo2 = lists[1];
  QObject::connect(combo2, &QComboBox::currentIndexChanged, picture,
                   [=] { describe(listEntry(*combo2, EnvelopePreview(combo2->currentIndex()))); });
  QComboBox* combo3 = lists[2];
  QObject::connect(combo3, &QComboBox::currentIndexChanged, picture,
                   [=] { describe(listEntry(*combo3, PitchModePreview(combo3->currentIndex()))); });
  auto* check1 = Find<QCheckBox>(form1, "Check1");
  QObject::connect(check1, &QCheckBox::toggled, picture,
                   [=] { describe(Described("「" + check1->text() + "」", WaveVariationPreview().words)); });
  auto* check2 = Find<QCheckBox>(form1, "Check2");
  QObject::connect(check2, &QCheckBox::toggled, picture,
                   [=] { describe(Described("「" + check2->text() + "」", BigChangePreview().words)); });
  auto* hScroll2 = Find<ScrollBar>(form1, "HScroll2");
  for (auto event : {&ScrollBar::Change, &ScrollBar::Scroll}) {
    QObject::connect(hScroll2, event, picture, [=] {
      describe(hScroll2->accessibleName() + " " + QString::number(hScroll2->value()) + "：" +
               VcfPlotWords(hScroll2->value(), hScroll2->maximum()));
    });
  }
}

}  // namespace kivora::ui
