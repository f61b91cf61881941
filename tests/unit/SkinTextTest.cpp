// Skin fonts: the family fallback under different font configurations, and text drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ui/skin/SkinPaint.h"
#include "ui/skin/SkinText.h"

#ifndef _WIN32
#include <fontconfig/fontconfig.h>

#include "ui/skin/SkinTextPango.h"

// Sanitizer suppressions of the unit test program, for the font libraries every test that
// draws text goes through (this is the program's one list of them):
// - fontconfig keeps its configuration and caches for the life of the process and frees them
//   only in FcFini, which nothing may call while pango still holds fonts, so LeakSanitizer
//   reports them at exit;
// - pango sorts fonts on a worker thread of its own and waits for it with GLib's futex-based
//   locks, which ThreadSanitizer does not see, so it reports races on the patterns handed over.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
extern "C" const char* __tsan_default_suppressions() {
  return "race:libfontconfig.so\nrace:libpangoft2-1.0.so\n";
}

#endif

namespace {

#ifndef _WIN32
// The program's own alias file, from the source tree.
std::string AliasFilePath() {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/tests/unit/")) + "/res/fonts/aliases.conf";
}

// Makes a font configuration current for one test and puts the process's own back afterwards.
class FontConfigTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (saved_ != nullptr) {
      FcConfigSetCurrent(saved_);
      FcConfigDestroy(saved_);
    }
  }
  // `xml` is a whole fontconfig file; empty loads the program's alias file.
  void Use(const std::string& xml) {
    if (saved_ == nullptr) saved_ = FcConfigReference(nullptr);
    FcConfig* config = FcConfigCreate();
    const FcBool parsed =
        xml.empty() ? FcConfigParseAndLoad(
                          config, reinterpret_cast<const FcChar8*>(AliasFilePath().c_str()), FcTrue)
                    : FcConfigParseAndLoadFromMemory(
                          config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue);
    ASSERT_TRUE(parsed);
    ASSERT_TRUE(FcConfigBuildFonts(config));
    ASSERT_TRUE(FcConfigSetCurrent(config));
    FcConfigDestroy(config);  // the current configuration holds it now
  }

 private:
  FcConfig* saved_ = nullptr;
};

std::string Config(const std::string& rules) {
  return "<?xml version=\"1.0\"?><fontconfig>"
         "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>" +
         rules + "</fontconfig>";
}

std::string Alias(const char* name, const char* to) {
  return std::string("<alias binding=\"same\"><family>") + name + "</family><prefer><family>" + to +
         "</family></prefer></alias>";
}

TEST_F(FontConfigTest, PreferredFamilyThenFallbackOnePixelLargerThenNone) {
  const struct {
    const char* what;
    std::string config;  // "" = the program's alias file
    const char* family;  // nullptr = no font
    int size;
    bool fallback;
  } cases[] = {
      {"the program's aliases", "", "微软雅黑", 12, false},
      {"only SimSun aliased", Config(Alias("宋体", "WenQuanYi Zen Hei")), "宋体", 13, true},
      {"a Latin alias only counts for its own name",
       Config(Alias("Microsoft YaHei", "WenQuanYi Micro Hei") + Alias("宋体", "DejaVu Serif")),
       "宋体", 13, true},
      {"neither family", Config(""), nullptr, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Use(c.config);
    const SkinFont font = CreateSkinFont(12);
    EXPECT_EQ(font.fallback(), c.fallback);
    if (c.family == nullptr) {
      EXPECT_FALSE(font);
      continue;
    }
    ASSERT_TRUE(font);
    EXPECT_EQ(font.family(), c.family);
    EXPECT_EQ(font.pixelSize(), c.size);
    EXPECT_EQ(pango_font_description_get_size(PangoDescriptionOf(font)), c.size * PANGO_SCALE);
  }
}

TEST_F(FontConfigTest, InstalledMeansResolvedByNameOrStrongAliasNotByDefault) {
  Use(Config(Alias("宋体", "WenQuanYi Zen Hei")));
  EXPECT_TRUE(IsFontFamilyInstalled("WenQuanYi Micro Hei"));
  EXPECT_TRUE(IsFontFamilyInstalled("wenquanyi  micro hei"));
  EXPECT_TRUE(IsFontFamilyInstalled("宋体"));
  EXPECT_FALSE(IsFontFamilyInstalled("微软雅黑"));
  EXPECT_FALSE(IsFontFamilyInstalled("No Such Family Anywhere"));
  EXPECT_FALSE(IsFontFamilyInstalled(""));
  // A generic family is only a default, not an installed family of that name.
  EXPECT_FALSE(CreateFamilyFont("No Such Family Anywhere", 13));
  EXPECT_TRUE(CreateFamilyFont("宋体", 13, true));
}

#else
// The family rule under a font configuration is fontconfig's (Linux); on Windows a family is
// installed when GDI+ finds it by name, tested in win32/SkinTextWin32Test.
TEST(FontConfigTest, PreferredFamilyThenFallbackOnePixelLargerThenNone) {
  GTEST_SKIP() << "font configurations are fontconfig's, on Linux only";
}
TEST(FontConfigTest, InstalledMeansResolvedByNameOrStrongAliasNotByDefault) {
  GTEST_SKIP() << "font configurations are fontconfig's, on Linux only";
}
#endif

bool InkIn(cairo_surface_t* s, int x0, int y0, int x1, int y1) {
  cairo_surface_flush(s);
  for (int y = y0; y < y1; ++y) {
    const unsigned char* row =
        cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    for (int x = x0; x < x1; ++x) {
      uint32_t p;
      std::memcpy(&p, row + 4 * x, 4);
      if ((p >> 24) != 0) return true;
    }
  }
  return false;
}

TEST(SkinTextTest, TextInARectangleWrapsAndClipsTextAtAPointDoesNot) {
  const SkinFont font = CreateFamilyFont("WenQuanYi Micro Hei", 12);
  ASSERT_TRUE(font);
  const std::string text = "开机自动启动客户端开机自动启动客户端";
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 100);
  cairo_t* cr = cairo_create(s);
  SetSkinTextRendering(cr);
  DrawSkinText(cr, text, font, 0xFF3A3F36, {60, 20, 50, 18});
  EXPECT_TRUE(InkIn(s, 60, 20, 110, 38));
  EXPECT_FALSE(InkIn(s, 0, 0, 400, 20));
  EXPECT_FALSE(InkIn(s, 110, 0, 400, 100));
  EXPECT_FALSE(InkIn(s, 0, 38, 400, 100));

  // At a point: one line, running as far as it needs.
  cairo_surface_t* t = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 100);
  cairo_t* ct = cairo_create(t);
  DrawSkinTextAt(ct, text, font, 0xFFFFFFFF, 30, 5);
  EXPECT_TRUE(InkIn(t, 200, 5, 250, 25));
  EXPECT_FALSE(InkIn(t, 0, 30, 400, 100));

  // No font, no text; invalid UTF-8 and a NUL end the text without harm.
  cairo_surface_t* u = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 100);
  cairo_t* cu = cairo_create(u);
  DrawSkinTextAt(cu, text, SkinFont(true), 0xFFFFFFFF, 30, 5);
  EXPECT_FALSE(InkIn(u, 0, 0, 400, 100));
  DrawSkinTextAt(cu, std::string("\xff\xfe提示\0hidden", 12), font, 0xFFFFFFFF, 0, 50);
  EXPECT_TRUE(InkIn(u, 0, 50, 60, 70));
  EXPECT_FALSE(InkIn(u, 60, 50, 400, 100));
  EXPECT_EQ(cairo_status(cu), CAIRO_STATUS_SUCCESS);

  for (cairo_t* c : {cr, ct, cu}) cairo_destroy(c);
  for (cairo_surface_t* x : {s, t, u}) cairo_surface_destroy(x);
}

// Text is drawn where the caller's translation puts it and only inside the caller's clip, as the
// windows paint their children (translated to the child, clipped to the repaint); its measure is
// the laid-out line's.
TEST(SkinTextTest, TextFollowsTheTranslationAndClipAndMeasuresItsLine) {
  const SkinFont font = CreateFamilyFont("WenQuanYi Micro Hei", 12);
  ASSERT_TRUE(font);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 100);
  cairo_t* cr = cairo_create(s);
  SetSkinTextRendering(cr);
  const SkinTextSize one = MeasureSkinText(cr, "提示", font);
  const SkinTextSize two = MeasureSkinText(cr, "提示提示", font);
  EXPECT_GE(one.width, 20);
  EXPECT_LE(one.width, 28);
  EXPECT_GE(one.height, 12);
  EXPECT_LE(one.height, 20);
  EXPECT_EQ(two.height, one.height);
  EXPECT_GE(two.width, 2 * one.width - 1);
  EXPECT_LE(two.width, 2 * one.width + 1);
  EXPECT_EQ(MeasureSkinText(cr, "提示", SkinFont(true)).width, 0);

  // Translated by (200, 40) and clipped to the left half of the text's line.
  cairo_save(cr);
  cairo_translate(cr, 200, 40);
  cairo_rectangle(cr, 0, 0, one.width / 2, one.height);
  cairo_clip(cr);
  DrawSkinTextAt(cr, "提示提示", font, 0xFF000000, 0, 0);
  cairo_restore(cr);
  EXPECT_TRUE(InkIn(s, 200, 40, 200 + one.width / 2, 40 + one.height));
  EXPECT_FALSE(InkIn(s, 0, 0, 400, 40));
  EXPECT_FALSE(InkIn(s, 0, 0, 200, 100));
  EXPECT_FALSE(InkIn(s, 200 + one.width / 2, 0, 400, 100));
  EXPECT_FALSE(InkIn(s, 0, 40 + one.height, 400, 100));
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

}  // namespace
