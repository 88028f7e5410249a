#include "ui/messages.h"

#include <QMessageBox>

namespace kivora::ui {

void QtMessageBoxes::Show(QWidget* parent, MessageIcon icon, const QString& caption, const QString& text) {
  QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
  if (icon == MessageIcon::Warning) boxIcon = QMessageBox::Warning;
  if (icon == MessageIcon::Critical) boxIcon = QMessageBox::Critical;
  QMessageBox box(boxIcon, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

QString FailureSentence(FailedAction action, sound::FailureCause cause) {
  using sound::FailureCause;
  const QString failed = action == FailedAction::Play ? QStringLiteral("音を鳴らせませんでした。")
                                                      : QStringLiteral("保存できませんでした。");
  switch (cause) {
    case FailureCause::Template:
      return failed + QStringLiteral("プログラムと同じフォルダーの wav.wav がないか、使えない内容です。"
                                     "正しい wav.wav を置いてください。");
    case FailureCause::Format:
      return failed + QStringLiteral("wav.wav の音声形式をサウンドデバイスが扱えません。"
                                     "8 ビットか 16 ビットの PCM の wav.wav に取り替えてください。");
    case FailureCause::Render:
      return failed + QStringLiteral("この設定では音を計算できません。設定を変えてください。");
    case FailureCause::Device:
      return failed + QStringLiteral("サウンドデバイスが使えません。出力の設定を確かめてください。");
    case FailureCause::Write:
      return failed + QStringLiteral("ファイルを書き込めません。保存先のフォルダーと空き容量を確かめてください。");
  }
  return failed;
}

QString FailureText(FailedAction action, sound::FailureCause cause, const char* reason) {
  return FailureSentence(action, cause) + '\n' + QString::fromUtf8(reason);
}

}  // namespace kivora::ui
