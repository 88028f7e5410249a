/*
 * Shows modal message boxes through Qt and turns the window model's failure sentences into
 * QString, adding the technical reason on request.
 */
#include "ui/messages.h"

#include <QMessageBox>

namespace kivora::ui {

void QtMessageBoxes::Show(QWidget* parent, MessageIcon icon, const QString& caption, const QString& text) {
  // MessageIcon::None matches neither test below and leaves the box without an icon.
  QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
  if (icon == MessageIcon::Warning) boxIcon = QMessageBox::Warning;
  if (icon == MessageIcon::Critical) boxIcon = QMessageBox::Critical;
  QMessageBox box(boxIcon, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

QString FailureSentence(FailedAction action, sound::FailureCause cause) {
  return QString::fromStdString(window::FailureSentenceOf(action, cause));
}

// `reason` is decoded as UTF-8; a null pointer gives an empty second line.
QString FailureText(FailedAction action, sound::FailureCause cause, const char* reason) {
  return FailureSentence(action, cause) + '\n' + QString::fromUtf8(reason);
}

}  // namespace kivora::ui
