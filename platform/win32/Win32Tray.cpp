/*
 * Shows notification-area icons and pop-up menus through one native window, made at first need.
 * AddTrayIcon turns the PNG into icon pixels and records which platform window wants the clicks;
 * OnClick finds that record by the shell's id and posts the message on. Menus run through the same
 * window, and the choice is posted to the owner as WM_COMMAND.
 */
#include "platform/win32/Win32Tray.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "platform/Platform.h"
#include "platform/win32/api/Tray.h"

namespace platform::win32 {

namespace {

// The read position in the PNG bytes, which are borrowed and must outlive the decoding.
struct PngReader {
  std::span<const unsigned char> bytes;
  size_t offset = 0;
};

// cairo asks for an exact number of bytes, so a shorter rest is an error and nothing is copied.
// The offset never passes the end, which keeps the unsigned subtraction from wrapping.
cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* reader = static_cast<PngReader*>(closure);
  if (reader->bytes.size() - reader->offset < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, reader->bytes.data() + reader->offset, length);
  reader->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

w32::IconPixels TrayIconPixels(std::span<const unsigned char> png, int size) {
  w32::IconPixels pixels;
  if (png.empty() || size <= 0) return pixels;
  PngReader reader{png};
  cairo_surface_t* image = cairo_image_surface_create_from_png_stream(&ReadPng, &reader);
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  // cairo reports failure through a surface in an error state, not a null pointer, so the calls
  // above are valid on it and it is still destroyed.
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS || width <= 0 || height <= 0) {
    cairo_surface_destroy(image);
    return pixels;
  }
  cairo_surface_t* icon = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  if (cairo_surface_status(icon) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(icon);
    cairo_surface_destroy(image);
    return pixels;
  }
  cairo_t* cr = cairo_create(icon);
  // The whole image fits the square, centred, its proportions kept.
  const double scale =
      std::min(static_cast<double>(size) / width, static_cast<double>(size) / height);
  // Moving comes before scaling, so the margins count in icon pixels. A 64 x 32 image in a 16
  // pixel square has scale 0.25, becomes 16 x 8 and is moved by (0, 4).
  cairo_translate(cr, (size - width * scale) / 2, (size - height * scale) / 2);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // The edge pixels keep their colour instead of fading into the transparent outside; the clip
  // keeps the margins of an image that is not square empty.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_clip(cr);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(icon);
  cairo_surface_destroy(image);

  // cairo holds premultiplied alpha; an icon's colours are straight.
  const unsigned char* data = cairo_image_surface_get_data(icon);
  // The stride is in bytes and may exceed the width times four, so rows are found through it.
  const int stride = cairo_image_surface_get_stride(icon);
  pixels.width = size;
  pixels.height = size;
  pixels.argb.resize(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < size; ++x) {
      // ARGB32 is a 32-bit number in the machine's byte order with alpha in the top byte, so
      // shifts work whatever that order is.
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      uint32_t out = 0;
      // A fully transparent pixel stays 0, which also avoids dividing by zero.
      if (a != 0) {
        // Divides the alpha out again, with a / 2 added to round to nearest: c = 64 at a = 128
        // gives (16320 + 64) / 128 = 128. The limit of 255 keeps a colour from spilling into its
        // neighbour's bits.
        const auto straight = [a](uint32_t c) {
          return std::min<uint32_t>(255, (c * 255 + a / 2) / a);
        };
        out = (a << 24) | (straight((p >> 16) & 0xFF) << 16) | (straight((p >> 8) & 0xFF) << 8) |
              straight(p & 0xFF);
      }
      pixels.argb[static_cast<size_t>(y) * size + x] = out;
    }
  }
  cairo_surface_destroy(icon);
  return pixels;
}

Tray::Tray() = default;
Tray::~Tray() = default;

// Makes the native window on the first call; nullptr when it is not valid, which callers must
// check.
w32::TrayWindow* Tray::Window() {
  if (!window_) {
    window_ = std::make_unique<w32::TrayWindow>(
        [this](uint32_t nativeId, uint32_t mouseMessage) { OnClick(nativeId, mouseMessage); });
  }
  return window_->Valid() ? window_.get() : nullptr;
}

intptr_t Tray::NativeWindow() const {
  return window_ ? window_->Handle() : 0;
}

bool Tray::AddTrayIcon(HWND hwnd, UINT id, UINT callbackMessage, std::span<const unsigned char> png,
                       const std::string& tip, const std::vector<MenuItem>&) {
  w32::TrayWindow* window = Window();
  if (window == nullptr) return false;
  auto it = std::find_if(icons_.begin(), icons_.end(),
                         [&](const Icon& i) { return i.hwnd == hwnd && i.id == id; });
  if (it == icons_.end()) {
    // Ids count upwards and are not handed back on removal, so a late click for a removed icon
    // does not reach a newer one.
    it = icons_.insert(icons_.end(), Icon{hwnd, id, callbackMessage, nextNativeId_++});
  }
  // Adding the same (hwnd, id) again keeps its native id and replaces the message, image and tip.
  it->callbackMessage = callbackMessage;
  return window->Add(it->nativeId, TrayIconPixels(png, w32::TrayIconSize()), tip);
}

bool Tray::RemoveTrayIcon(HWND hwnd, UINT id) {
  auto it = std::find_if(icons_.begin(), icons_.end(),
                         [&](const Icon& i) { return i.hwnd == hwnd && i.id == id; });
  if (it == icons_.end()) return false;
  if (window_) window_->Remove(it->nativeId);
  icons_.erase(it);
  return true;
}

// A click whose id has no entry is dropped.
void Tray::OnClick(uint32_t nativeId, uint32_t mouseMessage) {
  for (const Icon& icon : icons_) {
    if (icon.nativeId == nativeId) {
      platform::PostMessage(icon.hwnd, icon.callbackMessage, icon.id,
                            static_cast<LPARAM>(mouseMessage));
      return;
    }
  }
}

void Tray::TrackPopupMenu(HWND owner, const std::vector<MenuItem>& items, POINT at) {
  w32::TrayWindow* window = Window();
  if (window == nullptr || items.empty()) return;
  std::vector<std::pair<uint32_t, std::string>> entries;
  entries.reserve(items.size());
  for (const MenuItem& item : items) entries.emplace_back(item.id, item.text);
  // 0 means that nothing was chosen, so an item with id 0 can be shown but its choice is not
  // reported.
  const uint32_t chosen = window->TrackMenu(entries, at.x, at.y);
  if (chosen != 0) platform::PostMessage(owner, WM_COMMAND, chosen, 0);
}

}  // namespace platform::win32
