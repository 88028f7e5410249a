#include "ui/spoken_text.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

namespace kivora::ui {

namespace {

QAbstractSlider* Slider(QWidget* widget) { return qobject_cast<QAbstractSlider*>(widget); }
QAbstractButton* Button(QWidget* widget) { return qobject_cast<QAbstractButton*>(widget); }

// "&S" shows an underlined S; "&&" an ampersand.
QString WithoutAccessKey(const QString& caption) {
  QString plain;
  for (qsizetype k = 0; k < caption.size(); ++k) {
    if (caption[k] == '&' && k + 1 < caption.size()) ++k;
    plain += caption[k];
  }
  return plain;
}

}  // namespace

SpokenTextAccessible::SpokenTextAccessible(QWidget* widget, QAccessible::Role role, Words words)
    : QAccessibleWidget(widget, role), words_(std::move(words)) {
  if (!words_.text) words_.text = [] { return QString(); };
}

void* SpokenTextAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::ValueInterface && Slider(widget())) return static_cast<QAccessibleValueInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QString SpokenTextAccessible::text(QAccessible::Text t) const {
  switch (t) {
    case QAccessible::Value:
      if (words_.value) return words_.value();
      break;
    case QAccessible::Description:
      if (words_.description) return words_.description();
      break;
    case QAccessible::Name:
      // A button without a name of its own is named by its caption, as Qt's
      // own button is.
      if (QAbstractButton* button = Button(widget()); button && widget()->accessibleName().isEmpty()) {
        return WithoutAccessKey(button->text());
      }
      break;
    default:
      break;
  }
  return QAccessibleWidget::text(t);
}

QAccessible::State SpokenTextAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  if (QAbstractButton* button = Button(widget())) {
    state.pressed = button->isDown();
    if (button->isCheckable()) {
      state.checkable = true;
      state.checked = button->isChecked();
    }
    if (auto* push = qobject_cast<QPushButton*>(button)) state.defaultButton = push->isDefault();
  }
  return state;
}

QStringList SpokenTextAccessible::actionNames() const {
  QStringList names = QAccessibleWidget::actionNames();
  if (QAbstractButton* button = Button(widget()); button && button->isEnabled()) {
    names.prepend(button->isCheckable() ? toggleAction() : pressAction());
  }
  return names;
}

void SpokenTextAccessible::doAction(const QString& actionName) {
  QAbstractButton* button = Button(widget());
  if (button && button->isEnabled() && (actionName == pressAction() || actionName == toggleAction())) {
    button->click();
    return;
  }
  QAccessibleWidget::doAction(actionName);
}

QString SpokenTextAccessible::Shown() const { return news_.isEmpty() ? words_.text() : news_; }

void SpokenTextAccessible::Announce() {
  news_.clear();
  Insert(words_.text());
}

void SpokenTextAccessible::Say(const QString& news) {
  news_ = news;
  Insert(news_);
}

void SpokenTextAccessible::Insert(const QString& words) {
  // Only the focused control speaks up: readers would otherwise take a
  // change made by a template for a change in the control under the focus.
  // An insertion alone: a removal of selected text is read as "deleted".
  if (words.isEmpty() || !(widget()->hasFocus() || (widget()->isWindow() && widget()->isActiveWindow()))) return;
  QAccessibleTextInsertEvent event(widget(), 0, words);
  if (announcer_) {
    announcer_(event);
  } else {
    QAccessible::updateAccessibility(&event);
  }
}

void SpokenTextAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = selectionIndex == 0 ? characterCount() : 0;
}

QString SpokenTextAccessible::text(int startOffset, int endOffset) const {
  const QString words = Shown();
  const int start = std::clamp(startOffset, 0, static_cast<int>(words.size()));
  const int end = endOffset < 0 ? static_cast<int>(words.size()) : std::clamp(endOffset, start, static_cast<int>(words.size()));
  return words.mid(start, end - start);
}

QString SpokenTextAccessible::attributes(int, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = characterCount();
  return {};
}

QVariant SpokenTextAccessible::currentValue() const { return Slider(widget())->value(); }
void SpokenTextAccessible::setCurrentValue(const QVariant& value) { Slider(widget())->setValue(value.toInt()); }
QVariant SpokenTextAccessible::maximumValue() const { return Slider(widget())->maximum(); }
QVariant SpokenTextAccessible::minimumValue() const { return Slider(widget())->minimum(); }
QVariant SpokenTextAccessible::minimumStepSize() const { return Slider(widget())->singleStep(); }

namespace {
SpokenTextAccessible* Spoken(QWidget* widget) {
  return widget ? dynamic_cast<SpokenTextAccessible*>(QAccessible::queryAccessibleInterface(widget)) : nullptr;
}
}  // namespace

void AnnounceSpokenText(QWidget* widget) {
  if (const Announcer* announcer = Announcer::Of(*widget); announcer && announcer->IsQuiet()) return;
  if (SpokenTextAccessible* spoken = Spoken(widget)) spoken->Announce();
}

Announcer::Announcer(QWidget& window) : QObject(&window), window_(window) {
  setObjectName("Announcer");
  // News belongs to the control it was said on; the next one to get the
  // focus shows its own words.
  connect(qApp, &QApplication::focusChanged, this, [this] {
    if (SpokenTextAccessible* spoken = Spoken(told_)) spoken->Forget();
    if (SpokenTextAccessible* ofWindow = Spoken(&window_)) ofWindow->Forget();
    told_ = nullptr;
  });
}

Announcer* Announcer::Of(const QWidget& widget) {
  QWidget* window = widget.window();
  return window ? window->findChild<Announcer*>("Announcer", Qt::FindDirectChildrenOnly) : nullptr;
}

void Announcer::Say(const QString& news) {
  if (listener_) listener_(news);
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || focus->window() != &window_) return;
  if (SpokenTextAccessible* previous = Spoken(told_); previous && told_ != focus) previous->Forget();
  if (SpokenTextAccessible* spoken = Spoken(focus)) {
    told_ = focus;
    spoken->Say(news);
  }
  // A reader that still follows the window, as Orca does once a popup menu
  // has closed, hears it from there; from a control inside a frame only
  // one of the two reaches it.
  if (focus->parentWidget() != &window_) {
    if (SpokenTextAccessible* window = Spoken(&window_)) window->Say(news);
  }
}

}  // namespace kivora::ui
