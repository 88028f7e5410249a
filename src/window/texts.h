// The window's own texts, exactly as the program shows them, and its fonts.
// Texts that the batch renderer shows as well come from the render catalog.
#pragma once

#include <string_view>

#include "render/catalog.h"

namespace kivora::window {
inline namespace texts {

inline constexpr std::string_view kFrame1Caption = "エフェクター";
inline constexpr std::string_view kFrame2Caption = "テンプレート";
inline constexpr std::string_view kFrame4Caption = "音質";
inline constexpr std::string_view kFrame5Caption = "設定プレビュー";
inline constexpr std::string_view kFrame7Caption = "その他";
inline constexpr std::string_view kCheck1Caption = render::kSwitchCaptions[0];
inline constexpr std::string_view kCheck2Caption = render::kSwitchCaptions[1];
inline constexpr std::string_view kCheck3Caption = render::kSwitchCaptions[2];
inline constexpr std::string_view kCheck4Caption = render::kSwitchCaptions[3];
inline constexpr std::string_view kCheck5Caption = render::kSwitchCaptions[4];
inline constexpr std::string_view kPlayCaption = "Play";
inline constexpr std::string_view kStopCaption = "Stop";
inline constexpr std::string_view kLoadCaption = "Set From";
inline constexpr std::string_view kTitleLabelText = "None";
inline constexpr std::string_view kSaveCaption = "SAVE";
inline constexpr std::string_view kSaveFontFamily = "ＭＳ Ｐゴシック";
inline constexpr std::string_view kAboutButtonCaption = "バージョン情報";
inline constexpr std::string_view kLowText = "低音";
inline constexpr std::string_view kHighText = "高音";
inline constexpr std::string_view kHzSuffix = "Hz";
inline constexpr std::string_view kStartupFailureText = "Cannot create the primary sound device.  Exiting this application.";
inline constexpr std::string_view kStartupFailureTitle = "Cannot create";
inline constexpr std::string_view kAboutCaptionSuffix = "のﾊﾞｰｼﾞｮﾝ情報";
inline constexpr std::string_view kVersionPrefix = "ﾊﾞｰｼﾞｮﾝ ";
inline constexpr std::string_view kDescriptionDesignText = "ｱﾌﾟﾘｹｰｼｮﾝの説明";
inline constexpr std::string_view kDisclaimerText = "警告: 高速なコンピューターで実行！！フリーズするぞ！";
inline constexpr std::string_view kOkCaption = "OK";
inline constexpr std::string_view kSysInfoCaption = "ｼｽﾃﾑ情報(&S)...";
// What a reader hears once a sound is saved, before the file's name.
inline constexpr std::string_view kSavedNews = "保存しました：";
inline constexpr std::string_view kSysInfoUnavailableText = "現時点ではｼｽﾃﾑ情報を使用できません";

inline constexpr int kInterfacePointSize = 9;
inline constexpr int kSavePointSize = 48;
inline constexpr bool kSaveBold = true;
inline constexpr bool kSaveItalic = true;
// "SAVE" draws its caption's outline itself: sheared for italic, stroked
// for bold.
inline constexpr double kSlant = 0.2;            // a usual oblique: about 11 degrees
inline constexpr double kBoldStroke = 1.0 / 18;  // of the em, spread over both sides of the outline

}  // namespace texts
}  // namespace kivora::window
