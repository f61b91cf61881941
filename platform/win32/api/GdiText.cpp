#include "platform/win32/api/GdiText.h"

#include "platform/win32/api/WinApi.h"

// GDI+'s headers use IStream and the min/max templates of <algorithm>.
#include <objidl.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <gdiplus.h>

#include "platform/win32/api/Wide.h"

namespace w32 {

namespace {

// GDI+ is started once, on first use, and stays up for the life of the process: fonts and
// graphics are made on any thread that draws, and shutting it down under one of them would
// break it.
bool StartGdiplus() {
  static const bool started = [] {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  return started;
}

// The layout both measuring and drawing use: typographic (no padding around the text, which
// GDI+'s default format adds), trailing blanks counted, no wrap unless there is a width.
std::unique_ptr<Gdiplus::StringFormat> MakeFormat(int wrapWidth) {
  auto format =
      std::make_unique<Gdiplus::StringFormat>(Gdiplus::StringFormat::GenericTypographic());
  INT flags = format->GetFormatFlags() | Gdiplus::StringFormatFlagsMeasureTrailingSpaces;
  if (wrapWidth <= 0) flags |= Gdiplus::StringFormatFlagsNoWrap;
  format->SetFormatFlags(flags);
  format->SetTrimming(Gdiplus::StringTrimmingNone);
  return format;
}

std::unique_ptr<Gdiplus::Font> MakeFont(const TextStyle& style) {
  const std::wstring family = Widen(style.family);
  Gdiplus::FontFamily fontFamily(family.c_str());
  if (fontFamily.GetLastStatus() != Gdiplus::Ok) return nullptr;
  auto font = std::make_unique<Gdiplus::Font>(
      &fontFamily, static_cast<Gdiplus::REAL>(style.pixelSize),
      style.bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  if (font->GetLastStatus() != Gdiplus::Ok) return nullptr;
  return font;
}

void Prepare(Gdiplus::Graphics& graphics, const TextStyle& style) {
  graphics.SetTextRenderingHint(style.gridFit ? Gdiplus::TextRenderingHintAntiAliasGridFit
                                              : Gdiplus::TextRenderingHintAntiAlias);
  graphics.SetPageUnit(Gdiplus::UnitPixel);
}

Gdiplus::RectF LayoutBox(float x, float y, int wrapWidth) {
  // A box without a width is as wide as text gets; GDI+ wants a finite one.
  return Gdiplus::RectF(x, y, wrapWidth > 0 ? static_cast<Gdiplus::REAL>(wrapWidth) : 1e6f, 1e6f);
}

}  // namespace

bool IsFontFamilyInstalled(std::string_view family) {
  if (family.empty() || !StartGdiplus()) return false;
  const std::wstring name = Widen(family);
  Gdiplus::FontFamily fontFamily(name.c_str());
  return fontFamily.GetLastStatus() == Gdiplus::Ok && fontFamily.IsAvailable();
}

TextExtent MeasureText(const TextStyle& style, std::string_view text, int wrapWidth) {
  if (text.empty() || !StartGdiplus()) return {};
  const std::unique_ptr<Gdiplus::Font> font = MakeFont(style);
  if (font == nullptr) return {};
  Gdiplus::Bitmap bitmap(1, 1, PixelFormat32bppPARGB);
  Gdiplus::Graphics graphics(&bitmap);
  Prepare(graphics, style);
  const std::wstring wide = Widen(text);
  const std::unique_ptr<Gdiplus::StringFormat> format = MakeFormat(wrapWidth);
  Gdiplus::RectF bounds;
  if (graphics.MeasureString(wide.c_str(), static_cast<INT>(wide.size()), font.get(),
                             LayoutBox(0, 0, wrapWidth), format.get(), &bounds) != Gdiplus::Ok) {
    return {};
  }
  return {static_cast<int>(std::ceil(bounds.Width)), static_cast<int>(std::ceil(bounds.Height))};
}

bool DrawTextCoverage(uint8_t* pixels, int width, int height, int stride, const TextStyle& style,
                      std::string_view text, float x, float y, int wrapWidth) {
  if (text.empty()) return true;
  if (pixels == nullptr || width <= 0 || height <= 0 || !StartGdiplus()) return false;
  const std::unique_ptr<Gdiplus::Font> font = MakeFont(style);
  if (font == nullptr) return false;
  Gdiplus::Bitmap bitmap(width, height, stride, PixelFormat32bppPARGB, pixels);
  if (bitmap.GetLastStatus() != Gdiplus::Ok) return false;
  Gdiplus::Graphics graphics(&bitmap);
  Prepare(graphics, style);
  Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
  const std::wstring wide = Widen(text);
  const std::unique_ptr<Gdiplus::StringFormat> format = MakeFormat(wrapWidth);
  const Gdiplus::Status status =
      graphics.DrawString(wide.c_str(), static_cast<INT>(wide.size()), font.get(),
                          LayoutBox(x, y, wrapWidth), format.get(), &white);
  graphics.Flush(Gdiplus::FlushIntentionSync);
  return status == Gdiplus::Ok;
}

}  // namespace w32
