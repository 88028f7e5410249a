// Message boxes behind a small interface, so tests can see what the user
// would be told without a modal box, and the sentences for a failed play or
// save.
#pragma once

#include "window/sentences.h"

#include <QString>

#include "ui/sound_controller.h"

class QWidget;

namespace kivora::ui {

enum class MessageIcon { None, Warning, Critical };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Modal, a single OK button; returns when the user has closed it.
  virtual void Show(QWidget* parent, MessageIcon icon, const QString& caption, const QString& text) = 0;
};

class QtMessageBoxes final : public MessageBoxes {
 public:
  void Show(QWidget* parent, MessageIcon icon, const QString& caption, const QString& text) override;
};

using window::FailedAction;

// What failed and what to do about it, in one short sentence.
QString FailureSentence(FailedAction action, sound::FailureCause cause);

// The sentence and, on a second line, the technical reason.
QString FailureText(FailedAction action, sound::FailureCause cause, const char* reason);

}  // namespace kivora::ui
