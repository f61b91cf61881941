// The skin images the program carries (res/skin/, drawn by the generator): each has the size its
// frames are cut by, and the launcher's artwork keeps the shape the launcher relies on.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Win.h"
#include "ui/skin/SkinCatalogue.h"

namespace {

std::string SkinFile(const std::string& name) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/tests/unit/")) + "/res/skin/" + name;
}

struct Png {
  explicit Png(const std::string& name)
      : surface(cairo_image_surface_create_from_png(SkinFile(name).c_str())) {}
  ~Png() { cairo_surface_destroy(surface); }
  bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface); }
  int height() const { return cairo_image_surface_get_height(surface); }
  uint32_t alpha(int x, int y) const { return pixel(x, y) >> 24; }
  uint32_t pixel(int x, int y) const {
    uint32_t p;
    std::memcpy(
        &p,
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + 4 * x,
        4);
    return p;
  }
  cairo_surface_t* surface;
};

TEST(SkinResourcesTest, EveryCatalogueImageHasItsSizeAndWholeFrames) {
  for (const SkinImageInfo& info : skin::kCatalogue) {
    SCOPED_TRACE(info.id);
    Png png(std::to_string(info.id) + ".png");
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png.width(), info.width);
    EXPECT_EQ(png.height(), info.height);
    const int along = info.orientation == StripOrientation::kVertical ? info.height : info.width;
    EXPECT_EQ(along % info.frames, 0);
  }
  Png icon("icon.png");
  ASSERT_TRUE(icon.ok());
  EXPECT_EQ(icon.width(), 256);
  EXPECT_EQ(icon.height(), 256);
}

TEST(SkinResourcesTest, LauncherArtworkHasTransparentMarginsABlackBrowserAreaAndSolidButtons) {
  Png bg("109.png");
  ASSERT_TRUE(bg.ok());
  for (auto [x, y] : {std::pair{0, 0},
                      {1193, 0},
                      {0, 724},
                      {1193, 724},
                      {597, 5},
                      {597, 720},
                      {5, 362},
                      {1188, 362}}) {
    EXPECT_EQ(bg.alpha(x, y), 0u) << x << "," << y;
  }
  // The browser area, edges included, is opaque black.
  for (int y = 196; y < 529; y += 4) {
    for (int x = 383; x < 987; x += 4) ASSERT_EQ(bg.pixel(x, y), 0xFF000000u) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{383, 196}, {986, 196}, {383, 528}, {986, 528}}) {
    EXPECT_EQ(bg.pixel(x, y), 0xFF000000u) << x << "," << y;
  }
  // The artwork is solid under each of the six buttons, so their hit areas look like part of it.
  const RECT buttons[] = {{972, 103, 1010, 136},  {941, 103, 979, 136},   {1044, 174, 1108, 238},
                          {1040, 397, 1090, 447}, {1026, 334, 1076, 384}, {1040, 272, 1090, 322}};
  for (const RECT& r : buttons) {
    EXPECT_EQ(bg.alpha((r.left + r.right) / 2, (r.top + r.bottom) / 2), 255u) << r.left;
  }
}

}  // namespace
