// The reference customer-service library built as Lumichat_yx.dll: the binding loads it and its
// four exports answer. (On Linux the library is tested against the demo portal in
// tests/plugin.)
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>

#include "ui/game/CServiceLibrary.h"

namespace {

// A notice callback for the library to hold; the tests here never have it called.
int32_t TakeNotice(const char*) {
  return 1;
}

TEST(LumichatDllTest, TheBindingLoadsTheReferenceLibrary) {
  CServiceLibrary& lib = CServiceLibrary::Instance();
  lib.ForgetForTesting();
  const std::u8string path = std::filesystem::absolute(MRVQ_LUMICHAT).generic_u8string();
  ASSERT_TRUE(lib.Load(std::string(path.begin(), path.end())));
  // Before a successful init no chat page is known.
  EXPECT_EQ(lib.SetLink("12345678", "玩家", "10086"), std::optional<std::string>(""));
  // A site that is not eight digits is refused; a fit one binds (nothing listens on the port:
  // the library's thread keeps trying on its own).
  const std::array<std::string, 7> fields = {"玩家", "10086", "g", "s", "1", "2", "0"};
  EXPECT_EQ(lib.Init("127.0.0.1:9", "123", fields), std::optional<bool>(false));
  EXPECT_EQ(lib.Init("127.0.0.1:9", "12345678", fields), std::optional<bool>(true));
  EXPECT_TRUE(lib.RegisterCallback(TakeNotice));
  const std::optional<std::string> link = lib.SetLink("12345678", "玩家", "10086");
  ASSERT_TRUE(link.has_value());
  EXPECT_TRUE(link->starts_with("http://127.0.0.1:9/kefu/chat/?")) << *link;
  EXPECT_NE(link->find("site=12345678"), std::string::npos) << *link;
  lib.ForgetForTesting();
}

}  // namespace
