// The window's sentences built from parts: what a failed play or save tells
// the user, and the About box's caption, version line and description.
#pragma once

#include <string>
#include <string_view>

#include "sound/errors.h"

namespace kivora::window {

enum class FailedAction { Play, Save };

// What failed and what to do about it, in one short sentence.
std::string FailureSentenceOf(FailedAction action, sound::FailureCause cause);

std::string AboutCaption();      // "Kivoraのﾊﾞｰｼﾞｮﾝ情報"
std::string AboutVersionLine();  // "ﾊﾞｰｼﾞｮﾝ 1.0.2"
// The label's design text, a space and string 101 of the string table.
std::string AboutDescription(std::string_view designText);

}  // namespace kivora::window
