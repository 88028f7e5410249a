#include "resources/strings.h"

namespace kivora::resources {

std::string_view LoadResString(int id) noexcept {
  switch (id) {
    // The 29 trailing half-width spaces belong to the text.
    case kDescriptionStringId:
      return "たくさんの種類の波形やエフェクトでたった１秒の効果音を作成！低音質ですが、"
             "１秒も長いんですから！この開発言語にとっては長いんだから！"
             "                             ";
    default:
      return {};
  }
}

}  // namespace kivora::resources
