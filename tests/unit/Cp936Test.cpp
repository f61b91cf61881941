// Code page 936 at the customer-service library's and the heartbeat's boundary: the same results
// from glibc's converter on Linux and Windows' own on Windows.
#include "platform/Cp936.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(Cp936Test, ConvertsAtTheLibraryBoundary) {
  EXPECT_EQ(platform::ToCp936("咨询-"), "\xD7\xC9\xD1\xAF-");
  EXPECT_EQ(platform::ToCp936("plain 123"), "plain 123");
  EXPECT_EQ(platform::ToCp936(""), "");
  // No form in the code page, and broken UTF-8: one "?" each.
  EXPECT_EQ(platform::ToCp936("a😀b"), "a?b");
  EXPECT_EQ(platform::ToCp936("a\xFF\xE5z"), "a??z");
  EXPECT_EQ(platform::ToCp936("张\xE5"), "\xD5\xC5?");
  EXPECT_EQ(platform::FromCp936("\xD7\xC9\xD1\xAF-"), "咨询-");
  EXPECT_EQ(platform::FromCp936(platform::ToCp936("我正在和[小雅]聊天")), "我正在和[小雅]聊天");
  EXPECT_EQ(platform::FromCp936("a\xFF"), "a\xEF\xBF\xBD");
  // A 100 KB field converts whole.
  std::string big;
  for (int i = 0; i < 100 * 1024 / 3; ++i) big += "客";
  EXPECT_EQ(platform::FromCp936(platform::ToCp936(big)), big);
}

TEST(Cp936Test, EachBrokenUnitIsReplacedAlone) {
  const struct {
    std::string utf8, cp936;
  } toCases[] = {
      {"\xC0\xAF", "??"},                      // an overlong "/"
      {"\xED\xA0\x80", "???"},                 // a surrogate
      {"\xF4\x90\x80\x80", "????"},            // above U+10FFFF
      {"é", "\xA8\xA6"},                       // in the code page's pinyin letters
      {"ä", "?"},                              // not in it, and no look-alike put in its place
      {"a\0b"s, "a\0b"s},                      // a zero byte is text like any other
      {"\xE4\xB8\xAD\xE4\xB8", "\xD6\xD0??"},  // a character, then one cut short
  };
  for (const auto& c : toCases) EXPECT_EQ(platform::ToCp936(c.utf8), c.cp936) << c.utf8;
  const struct {
    std::string cp936, utf8;
  } fromCases[] = {
      {"\x81\x20", "\uFFFD "},  // a lead byte whose second byte cannot follow it
      {"a\x81", "a\uFFFD"},     // a lead byte at the end
      {"\xD6\xD0\xFF\xD6\xD0", "中\uFFFD中"},
      {"\xA8\xA6", "é"},
      {"x\0y"s, "x\0y"s},
  };
  for (const auto& c : fromCases) EXPECT_EQ(platform::FromCp936(c.cp936), c.utf8) << c.cp936;
}

}  // namespace
