// What the portable part of the skin's text (SkinFont.cpp) asks of each system's SkinText.cpp:
// making and freeing the system's face of a font.
#pragma once

#include <string_view>

#include "ui/skin/SkinText.h"

// A face for `family` at `pixelSize` pixels; never null.
SkinFontFace* NewSkinFontFace(std::string_view family, int pixelSize, bool bold);
void DeleteSkinFontFace(SkinFontFace* face);
