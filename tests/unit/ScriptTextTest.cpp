// Page strings whole: the JSON form of a script string back to its UTF-8 text.
#include "web/ScriptText.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptTextTest, DecodesJsonStringsWhole) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      {R"("")", ""},
      {R"("plain")", "plain"},
      {R"("nul\u0000after")", "nul\0after"s},
      {R"("x\ud800y")", "x\xEF\xBF\xBDy"},  // a lone high surrogate
      {R"("\udc00")", "\xEF\xBF\xBD"},      // a lone low surrogate
      {R"("\ud800")", "\xEF\xBF\xBD"},      // a high one at the end
      {R"("\ud800\ud800\udc00")", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
      {R"("\ud83d\ude00z")", "\xF0\x9F\x98\x80z"},  // a pair is one character
      {"\"\xF0\x9F\x98\x80\xE4\xB8\xAD\"", "\xF0\x9F\x98\x80\xE4\xB8\xAD"},  // raw UTF-8 stays
      {R"("q\"b\\s\/\b\f\n\r\t")", "q\"b\\s/\b\f\n\r\t"},
      {R"("\u00e9\u4E2D")", "\xC3\xA9\xE4\xB8\xAD"},
  };
  for (const auto& [json, text] : cases) EXPECT_EQ(TextOfJsonString(json), text) << json;
}

TEST(ScriptTextTest, RefusesWhatIsNotOneStringLiteral) {
  for (const char* json : {"", "\"", "abc", "\"a\"b\"", "\"\\\"", "\"\\x41\"", "\"\\u12\"",
                           "\"\\u12g4\"", "42", "{\"a\":1}"}) {
    EXPECT_EQ(TextOfJsonString(json), std::nullopt) << json;
  }
}

}  // namespace
