// The skin generator's image makers, one group per window, and where their images go.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>

namespace skingen {

// Makes images of the catalogue: a transparent ARGB32 surface of the catalogue size of `id`,
// drawn by `draw`, written as "<folder>/<id>.png".
class ImageSink {
 public:
  explicit ImageSink(std::string folder) : folder_(std::move(folder)) {}
  void Make(int id, const std::function<void(cairo_t*)>& draw);
  // An image outside the catalogue, of the given size, written as "<folder>/<name>".
  void MakeNamed(const std::string& name, int width, int height,
                 const std::function<void(cairo_t*)>& draw);
  int failures() const { return failures_; }

 private:
  std::string folder_;
  int failures_ = 0;
};

void DrawLauncherBackground(cairo_t* cr);
void DrawLauncherButtons(ImageSink& sink);
void DrawGameImages(ImageSink& sink);
void DrawDialogImages(ImageSink& sink);
void DrawChatImages(ImageSink& sink);
// The crest of the artwork, centred on (0, 0) with a radius of 112.
void DrawCrestEmblem(cairo_t* cr);
// The program's icon, at `size` × `size`.
void DrawIcon(cairo_t* cr, int size);

}  // namespace skingen
