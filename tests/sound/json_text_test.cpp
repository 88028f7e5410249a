/*
 * Pins how text becomes a quoted JSON string, both returned by JsonString and appended by
 * AppendJsonString, which must agree on every row.
 */
#include "sound/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kivora::sound {
namespace {

TEST(JsonString, EscapesWhatJsonForbidsAndKeepsTheRest) {
  const struct {
    std::string text, json;
  } cases[] = {
      {"", R"("")"},
      {"電話", R"("電話")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\b)", R"("a\\b")"},
      {"line\nnext\t", R"("line\u000anext\u0009")"},
      {std::string("\0\x1f\x7f", 3), "\"\\u0000\\u001f\x7f\""},
      {"ﾌﾞﾚｽ ﾉｲｽﾞ/", R"("ﾌﾞﾚｽ ﾉｲｽﾞ/")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JsonString(c.text), c.json) << c.text;
    // The bracket already in the string shows that the call adds to the text and does not replace
    // it.
    std::string appended = "[";
    AppendJsonString(appended, c.text);
    EXPECT_EQ(appended, "[" + c.json) << c.text;
  }
}

}  // namespace
}  // namespace kivora::sound
