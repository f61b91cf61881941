// Draws every skin image of the program into a folder, named by resource id ("109.png"), and
// the program's icon ("icon.png"). Run it through the build's "skingen" target, which writes
// into res/skin/.
#include <cstdio>
#include <optional>
#include <string>

#include "res/skingen/Images.h"
#include "ui/skin/SkinCatalogue.h"

namespace skingen {

// The size comes from the catalogue, so `draw` must fit its picture to it. An unknown id is
// counted as a failure without calling `draw`, and the run goes on with the next image.
void ImageSink::Make(int id, const std::function<void(cairo_t*)>& draw) {
  const std::optional<SkinImageInfo> info = skin::FindSkinImageInfo(id);
  if (!info) {
    std::fprintf(stderr, "skingen: %d is not in the catalogue\n", id);
    ++failures_;
    return;
  }
  MakeNamed(std::to_string(id) + ".png", info->width, info->height, draw);
}

void ImageSink::MakeNamed(const std::string& name, int width, int height,
                          const std::function<void(cairo_t*)>& draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  // Cairo keeps the first error of a context, so one check after `draw` covers all its calls. It
  // must be read before the context is destroyed.
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  const std::string path = folder_ + "/" + name;
  const cairo_status_t written = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  // A drawing error takes precedence in the message, and an image that fails both ways counts
  // once.
  if (drawn != CAIRO_STATUS_SUCCESS || written != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "skingen: %s: %s\n", path.c_str(),
                 cairo_status_to_string(drawn != CAIRO_STATUS_SUCCESS ? drawn : written));
    ++failures_;
  }
}

}  // namespace skingen

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skingen OUTPUT-FOLDER\n");
    return 2;
  }
  skingen::ImageSink sink(argv[1]);
  sink.Make(skin::kLauncherBackground, skingen::DrawLauncherBackground);
  skingen::DrawLauncherButtons(sink);
  skingen::DrawGameImages(sink);
  skingen::DrawDialogImages(sink);
  skingen::DrawChatImages(sink);
  sink.MakeNamed("icon.png", 256, 256, [](cairo_t* cr) { skingen::DrawIcon(cr, 256); });
  // One bad image does not stop the others, but the exit code of 1 still tells the build; 2 means
  // wrong usage.
  return sink.failures() == 0 ? 0 : 1;
}
