// UTF-8 and UTF-16 at the Win32 boundary.
#include "platform/win32/api/Wide.h"

#include <gtest/gtest.h>

namespace {

TEST(WideTest, TextSurvivesTheRoundTrip) {
  // The emoji needs a surrogate pair in UTF-16. Its literal is split because the hex escape would
  // otherwise take in the "b".
  for (const std::string text : {"", "plain", "玩家",
                                 "a\xF0\x9F\x8E\xAE"
                                 "b",
                                 "C:\\Users\\玩家\\AppData"}) {
    EXPECT_EQ(w32::Narrow(w32::Widen(text)), text) << text;
  }
  // Pins the UTF-16 itself, since matching errors in both directions could still round-trip.
  EXPECT_EQ(w32::Widen("玩家"), L"\u73A9\u5BB6");
}

TEST(WideTest, BrokenInputBecomesReplacementCharacters) {
  EXPECT_EQ(w32::Widen("a\xFF"
                       "b"),
            L"a\uFFFD"
            L"b");
  // A high surrogate followed by "b" has no partner.
  EXPECT_EQ(w32::Narrow(std::wstring(L"a") + wchar_t(0xD800) + L"b"),
            "a\xEF\xBF\xBD"
            "b");
}

}  // namespace
