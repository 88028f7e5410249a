// A control whose current state a screen reader should hear in words: a
// list's entry, a slider's value with its unit, and for every Tab stop what
// a command just did. Qt 6.4's bridge to AT-SPI gives readers neither a
// list's selection nor any text with a slider's value, sends a changed
// description without the new text and has no announcements; what readers
// do speak is text newly inserted into the focused control while it is
// selected. So the control shows its words to readers as a read-only text,
// all of it selected, and tells them of the new text when it changes.
#pragma once

#include <QAccessibleWidget>
#include <QObject>
#include <QPointer>
#include <functional>

namespace kivora::ui {

// A slider keeps its value for readers, who can also set it; a push button
// or check box keeps its press or toggle.
class SpokenTextAccessible final : public QAccessibleWidget,
                                   public QAccessibleTextInterface,
                                   public QAccessibleValueInterface {
 public:
  // The control's own words, and what a reader says as its value and
  // description; empty functions leave those to the widget.
  struct Words {
    std::function<QString()> text;
    std::function<QString()> value;
    std::function<QString()> description;
  };

  SpokenTextAccessible(QWidget* widget, QAccessible::Role role, Words words);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QString text(QAccessible::Text t) const override;
  QAccessible::State state() const override;
  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;

  // Tells readers the control's own words anew, if it has the focus.
  void Announce();
  // Tells readers `news` about the focused control: what a command did.
  // The control shows it until its own words change or the focus leaves.
  void Say(const QString& news);
  void Forget() { news_.clear(); }
  // Where the announcement goes: to readers through Qt unless replaced.
  void SetAnnouncer(std::function<void(QAccessibleEvent&)> announcer) { announcer_ = std::move(announcer); }

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override { return Shown().isEmpty() ? 0 : 1; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override { return static_cast<int>(Shown().size()); }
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
  QString Shown() const;
  void Insert(const QString& words);

  Words words_;
  QString news_;
  std::function<void(QAccessibleEvent&)> announcer_;
};

// Call when the words changed: the control's SpokenTextAccessible
// announces them, unless the window's Announcer is quiet; nothing for any
// other control.
void AnnounceSpokenText(QWidget* widget);

// What the window tells a reader of its commands, through whichever of its
// controls has the focus. Nothing of it is drawn.
class Announcer final : public QObject {
  Q_OBJECT

 public:
  explicit Announcer(QWidget& window);

  // The window's Announcer, if it has one.
  static Announcer* Of(const QWidget& widget);

  void Say(const QString& news);
  // Also told every news, whether or not a reader hears it.
  void SetListener(std::function<void(const QString&)> listener) { listener_ = std::move(listener); }

  // While a Quiet lives the controls keep their changes to themselves: one
  // command, one utterance.
  class [[nodiscard]] Quiet {
   public:
    explicit Quiet(Announcer* announcer) noexcept : announcer_(announcer) {
      if (announcer_) ++announcer_->quiet_;
    }
    ~Quiet() {
      if (announcer_) --announcer_->quiet_;
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

   private:
    Announcer* announcer_;
  };
  bool IsQuiet() const noexcept { return quiet_ > 0; }

 private:
  QWidget& window_;
  QPointer<QWidget> told_;  // the control that shows the last news
  std::function<void(const QString&)> listener_;
  int quiet_ = 0;
};

}  // namespace kivora::ui
