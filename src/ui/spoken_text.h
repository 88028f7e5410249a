// A control whose current state a screen reader should hear in words: a
// list's entry, the pitch with its unit. Qt 6.4's bridge to AT-SPI gives
// readers neither a list's selection nor any text with a slider's value,
// and sends a changed description without the new text; what readers do
// speak is text newly inserted into the focused control while it is
// selected. So the control shows its words to readers as a read-only text,
// all of it selected, and tells them of the new text when it changes.
#pragma once

#include <QAccessibleWidget>
#include <functional>

namespace kivora::ui {

// A slider keeps its value for readers, who can also set it.
class SpokenTextAccessible final : public QAccessibleWidget,
                                   public QAccessibleTextInterface,
                                   public QAccessibleValueInterface {
 public:
  enum class Description { Own, Words };  // Words: for a control whose value readers do not say

  SpokenTextAccessible(QWidget* widget, QAccessible::Role role, std::function<QString()> words,
                       Description description);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QString text(QAccessible::Text t) const override;

  // Tells readers the new words, if the control has the focus.
  void Announce();
  // Where the announcement goes: to readers through Qt unless replaced.
  void SetAnnouncer(std::function<void(QAccessibleEvent&)> announcer) { announcer_ = std::move(announcer); }

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override { return words_().isEmpty() ? 0 : 1; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override { return static_cast<int>(words_().size()); }
  QRect characterRect(int) const override { return rect(); }
  int offsetAtPoint(const QPoint&) const override { return 0; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* startOffset, int* endOffset) const override;

  QVariant currentValue() const override;
  void setCurrentValue(const QVariant& value) override;
  QVariant maximumValue() const override;
  QVariant minimumValue() const override;
  QVariant minimumStepSize() const override;

 private:
  std::function<QString()> words_;
  Description description_;
  std::function<void(QAccessibleEvent&)> announcer_;
};

// Call when the words changed: the control's SpokenTextAccessible
// announces them; nothing for any other control.
void AnnounceSpokenText(QWidget* widget);

}  // namespace kivora::ui
