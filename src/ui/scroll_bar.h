// The window's horizontal sliders: a QScrollBar with the two events the
// window reacts to. Scroll comes for every value the thumb passes while it
// is dragged; Change once a value change has ended (an arrow or track
// click, a key, the wheel, the release of a dragged thumb, or an assignment
// by code). Keys step it as a slider with the keyboard focus should: left
// and up lower the value, right and down raise it.
//
// ClassicStyle gives it the look of a classic scroll bar.
#pragma once

#include <QScrollBar>

namespace kivora::ui {

class ScrollBar final : public QScrollBar {
  Q_OBJECT

 public:
  explicit ScrollBar(QWidget* parent = nullptr);

 signals:
  void Scroll();
  void Change();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnValueChanged();
  void OnReleased();

  int valueAtPress_ = 0;
};

}  // namespace kivora::ui
