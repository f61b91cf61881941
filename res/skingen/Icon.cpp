// The program's icon: the artwork's crest on a dark disc.
#include <cmath>

#include "res/skingen/Images.h"
#include "res/skingen/Paint.h"

namespace skingen {

void DrawIcon(cairo_t* cr, int size) {
  const double c = size / 2.0;
  cairo_save(cr);
  cairo_translate(cr, c, c);
  cairo_scale(cr, (size / 2.0 - 3) / 112.0, (size / 2.0 - 3) / 112.0);
  DrawCrestEmblem(cr);
  cairo_restore(cr);
}

}  // namespace skingen
