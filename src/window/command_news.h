// What a reader hears once a recipe command ran, before what it changed,
// and when there was nothing for it to do. Both faces say the same.
#pragma once

#include <string_view>

#include "window/window_model.h"

namespace kivora::window {

struct CommandNews {
  std::string_view done;
  std::string_view nothing;  // empty for a command that is always possible
};

constexpr CommandNews NewsOf(Command command) {
  switch (command) {
    case Command::Copy: return {"コピーしました", ""};
    case Command::Paste: return {"貼り付けました", ""};
    case Command::Random: return {"ランダム", ""};
    case Command::Mutate: return {"少し変えました", ""};
    case Command::Undo: return {"元に戻しました", "これ以上元に戻せません"};
    case Command::Redo: return {"やり直しました", "これ以上やり直せません"};
  }
  return {};
}

// After the command's words when its settings came out as they were.
inline constexpr std::string_view kNoChangeWords = "変化なし";

}  // namespace kivora::window
