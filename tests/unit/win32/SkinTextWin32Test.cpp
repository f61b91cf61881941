// The skin's family rule on Windows: a family is installed when GDI+ finds it by that name.
#include <gtest/gtest.h>

#include "ui/skin/SkinText.h"

namespace {

TEST(SkinTextWin32Test, FamiliesAreInstalledWhenGdiplusFindsThemByName) {
  // A Chinese Windows has both skin families (the test prefix maps them to CJK fonts of the
  // machine).
  EXPECT_TRUE(IsFontFamilyInstalled(kSkinFallbackFamily));
  EXPECT_FALSE(IsFontFamilyInstalled("No Such Family Anywhere"));
  EXPECT_FALSE(IsFontFamilyInstalled(""));
  EXPECT_FALSE(CreateFamilyFont("No Such Family Anywhere", 13));
  const SkinFont bold = CreateFamilyFont(kSkinFallbackFamily, 13, true);
  ASSERT_TRUE(bold);
  EXPECT_TRUE(bold.bold());
  EXPECT_EQ(bold.pixelSize(), 13);
  EXPECT_FALSE(bold.fallback());
}

TEST(SkinTextWin32Test, TheSkinFontIsTheDesignFamilyWhereItIsInstalled) {
  // A Chinese Windows has 微软雅黑 (the test prefix maps it to a CJK font of the machine).
  ASSERT_TRUE(IsFontFamilyInstalled(kSkinFontFamily));
  const SkinFont font = CreateSkinFont(12);
  ASSERT_TRUE(font);
  EXPECT_EQ(font.family(), kSkinFontFamily);
  EXPECT_EQ(font.pixelSize(), 12);
  EXPECT_FALSE(font.fallback());
  EXPECT_TRUE(IsFontFamilyInstalled(kSkinFallbackFamily));
}

}  // namespace
