/*
 * Presents a widget to screen readers as a piece of text whose content comes from the words_
 * callback. The callback is asked anew at each query, so nothing has to be updated here when the
 * widget changes. A change is spoken only when AnnounceSpokenText is called.
 */
#include "ui/spoken_text.h"

#include <QAbstractSlider>
#include <QWidget>
#include <algorithm>

namespace kivora::ui {

SpokenTextAccessible::SpokenTextAccessible(QWidget* widget, QAccessible::Role role, std::function<QString()> words,
                                           Description description)
    : QAccessibleWidget(widget, role), words_(std::move(words)), description_(description) {}

void* SpokenTextAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The result travels as void*, so the cast must pick the right base class here; the caller can't
  // adjust the pointer later.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  // Offered for sliders only, which is why the value methods below use Slider() without a null
  // check.
  if (type == QAccessible::ValueInterface && qobject_cast<QAbstractSlider*>(widget())) {
    return static_cast<QAccessibleValueInterface*>(this);
  }
  return QAccessibleWidget::interface_cast(type);
}

QString SpokenTextAccessible::text(QAccessible::Text t) const {
  if (t == QAccessible::Value || (t == QAccessible::Description && description_ == Description::Words)) {
    return words_();
  }
  return QAccessibleWidget::text(t);
}

void SpokenTextAccessible::Announce() {
  // Only the focused control speaks up: readers would otherwise take a
  // change made by a template for a change in the control under the focus.
  // An insertion alone: a removal of selected text is read as "deleted".
  if (!widget()->hasFocus()) return;
  // The event lives on the stack, so an announcer must not keep a reference to it.
  QAccessibleTextInsertEvent event(widget(), 0, words_());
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
  const QString words = words_();
  const int start = std::clamp(startOffset, 0, static_cast<int>(words.size()));
  // A negative end means the end of the text. With five characters, (3, -1) gives the last two,
  // and (4, 2) gives an empty string because the end is raised to the start.
  const int end = endOffset < 0 ? static_cast<int>(words.size()) : std::clamp(endOffset, start, static_cast<int>(words.size()));
  return words.mid(start, end - start);
}

QString SpokenTextAccessible::attributes(int, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = characterCount();
  return {};
}

namespace {
QAbstractSlider* Slider(QWidget* widget) { return qobject_cast<QAbstractSlider*>(widget); }
}  // namespace

QVariant SpokenTextAccessible::currentValue() const { return Slider(widget())->value(); }
void SpokenTextAccessible::setCurrentValue(const QVariant& value) { Slider(widget())->setValue(value.toInt()); }
QVariant SpokenTextAccessible::maximumValue() const { return Slider(widget())->maximum(); }
QVariant SpokenTextAccessible::minimumValue() const { return Slider(widget())->minimum(); }
QVariant SpokenTextAccessible::minimumStepSize() const { return Slider(widget())->singleStep(); }

void AnnounceSpokenText(QWidget* widget) {
  // A widget with another kind of interface, or none, gives null here and is passed over.
  if (auto* spoken = dynamic_cast<SpokenTextAccessible*>(QAccessible::queryAccessibleInterface(widget))) {
    spoken->Announce();
  }
}

}  // namespace kivora::ui
