// What a reader hears beyond the captions, without Qt: a template's
// description is its tooltip as one sentence, then what it sets.
#include <gtest/gtest.h>

#include <string>

#include "render/catalog.h"
#include "window/spoken_words.h"

namespace kivora::window {
namespace {

struct DescriptionCase {
  const char* name;
  const char* tooltip;
  const char* sentence;  // what comes before the settings
};

// A tooltip that already ends a sentence, in either width, keeps its end.
constexpr DescriptionCase kDescriptions[] = {
    {"Plain", "金属の音", "金属の音。"},
    {"JapaneseStop", "変だなぁ。", "変だなぁ。"},
    {"FullWidthQuestion", "何の音？", "何の音？"},
    {"FullWidthBang", "爆発！", "爆発！"},
    {"HalfWidthQuestion", "What?", "What?"},
    {"HalfWidthBang", "Boom!", "Boom!"},
    {"Empty", "", "。"},
};

class TemplateDescriptionOf : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(TemplateDescriptionOf, EndsTheTooltipOnceThenSaysWhatItSets) {
  const render::SoundTemplate tmpl{"Command99", "試し", "try", GetParam().tooltip, 1, 2, 1, true, false};
  EXPECT_EQ(TemplateDescription(tmpl),
            std::string(GetParam().sentence) +
                "波形 Saw、音量の変化 フェードイン、ピッチ変化 周波数SQUARE変動、波形変動 オン、大変化 オフ");
}

INSTANTIATE_TEST_SUITE_P(Tooltips, TemplateDescriptionOf, ::testing::ValuesIn(kDescriptions),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(AccessibleNameOf, NamesOnlyTheControlsWithoutACaption) {
  EXPECT_EQ(AccessibleNameOf("Combo1"), "波形");
  EXPECT_EQ(AccessibleNameOf("HScroll2"), "VCFレベル");
  EXPECT_EQ(AccessibleNameOf("Check1"), "");  // it has its caption
  EXPECT_EQ(AccessibleNameOf("combo1"), "");  // form names are exact
}

}  // namespace
}  // namespace kivora::window
