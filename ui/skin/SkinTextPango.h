// The Linux face of a skin font: a pango font description (for SkinText.cpp and its tests).
#pragma once

#include <pango/pango.h>

#include "ui/skin/SkinText.h"

struct SkinFontFace {
  PangoFontDescription* description = nullptr;
};

inline const PangoFontDescription* PangoDescriptionOf(const SkinFont& font) {
  return font ? font.face()->description : nullptr;
}
