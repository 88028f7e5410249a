/*
 * Assembles user-visible sentences from fixed texts, resources and version numbers. A failure
 * message is always what failed followed, for a known cause, by the reason and the remedy. The
 * About texts are put together on each call, and nothing is cached here.
 */
#include "window/sentences.h"

#include "resources/strings.h"
#include "resources/version.h"
#include "window/texts.h"

namespace kivora::window {

std::string FailureSentenceOf(FailedAction action, sound::FailureCause cause) {
  using sound::FailureCause;
  // Chosen apart from the cause, so two openings and five causes cover ten messages. Each part has
  // to read as a full sentence.
  const std::string failed = action == FailedAction::Play ? "音を鳴らせませんでした。" : "保存できませんでした。";
  switch (cause) {
    case FailureCause::Template:
      return failed + "プログラムと同じフォルダーの wav.wav がないか、使えない内容です。正しい wav.wav を置いてください。";
    case FailureCause::Format:
      return failed + "wav.wav の音声形式をサウンドデバイスが扱えません。8 ビットか 16 ビットの PCM の wav.wav に取り替えてください。";
    case FailureCause::Render:
      return failed + "この設定では音を計算できません。設定を変えてください。";
    case FailureCause::Device:
      return failed + "サウンドデバイスが使えません。出力の設定を確かめてください。";
    case FailureCause::Write:
      return failed + "ファイルを書き込めません。保存先のフォルダーと空き容量を確かめてください。";
  }
  // Reached only by a cause without a case above; the user still learns which action failed.
  return failed;
}

std::string AboutCaption() { return std::string(resources::kAppTitle) + std::string(kAboutCaptionSuffix); }

std::string AboutVersionLine() {
  return std::string(kVersionPrefix) + std::to_string(resources::kVersionMajor) + '.' +
         std::to_string(resources::kVersionMinor) + '.' + std::to_string(resources::kVersionRevision);
}

std::string AboutDescription(std::string_view designText) {
  return std::string(designText) + ' ' + std::string(resources::LoadResString(resources::kDescriptionStringId));
}

}  // namespace kivora::window
