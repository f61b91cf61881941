#include "platform/win32/api/Tray.h"

#include "platform/win32/api/Wide.h"
#include "platform/win32/api/WinApi.h"

#include <shellapi.h>

#include <cstring>

namespace w32 {

namespace {

constexpr const wchar_t* kClassName = L"mrvq.TrayWindow";
constexpr UINT kCallbackMessage = kTrayCallbackMessage;
static_assert(kCallbackMessage == WM_APP + 1);

HINSTANCE Module() {
  return GetModuleHandleW(nullptr);
}

// The tooltip as the shell's fixed buffer holds it, with its terminating null; never cut in the
// middle of a surrogate pair.
void CopyTip(const std::wstring& tip, wchar_t* out, size_t capacity) {
  size_t n = tip.size() < capacity - 1 ? tip.size() : capacity - 1;
  if (n > 0 && n < tip.size() && IS_HIGH_SURROGATE(tip[n - 1])) --n;
  tip.copy(out, n);
  out[n] = L'\0';
}

// A menu takes "&" as the mark of the next letter's mnemonic; doubled, it shows as itself.
std::wstring MenuText(const std::string& text) {
  std::wstring wide = Widen(text);
  std::wstring out;
  out.reserve(wide.size());
  for (wchar_t c : wide) {
    if (c == L'&') out += L'&';
    out += c;
  }
  return out;
}

HICON CreateIconFromPixels(const IconPixels& pixels) {
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.argb.size() != static_cast<size_t>(pixels.width) * pixels.height) {
    return nullptr;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = pixels.width;
  info.bmiHeader.biHeight = -pixels.height;  // rows top to bottom
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP color = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (color == nullptr) return nullptr;
  // 0xAARRGGBB in memory is B, G, R, A: the byte order of a 32-bit DIB. An icon's colour
  // bitmap holds straight alpha.
  std::memcpy(bits, pixels.argb.data(), pixels.argb.size() * sizeof(uint32_t));
  // With an alpha channel in the colour bitmap the mask is not used for drawing, but an icon
  // needs one; all zero is "opaque".
  const std::vector<uint8_t> zeros(static_cast<size_t>((pixels.width + 15) / 16) * 2 *
                                   pixels.height);
  HBITMAP mask = CreateBitmap(pixels.width, pixels.height, 1, 1, zeros.data());
  HICON icon = nullptr;
  if (mask != nullptr) {
    ICONINFO iconInfo{};
    iconInfo.fIcon = TRUE;
    iconInfo.hbmMask = mask;
    iconInfo.hbmColor = color;
    icon = CreateIconIndirect(&iconInfo);  // copies both bitmaps
    DeleteObject(mask);
  }
  DeleteObject(color);
  return icon;
}

// The message the shell broadcasts when the taskbar is created (again).
UINT TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

}  // namespace

struct TrayWindowProcedure {
  static LRESULT CALLBACK Run(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TrayWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && self->window_ == reinterpret_cast<intptr_t>(window) &&
        self->OnMessage(message, wParam, lParam)) {
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
};

int TrayIconSize() {
  const int size = GetSystemMetrics(SM_CXSMICON);
  return size > 0 ? size : 16;
}

TrayWindow::TrayWindow(ClickHandler onClick) : onClick_(std::move(onClick)) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &TrayWindowProcedure::Run;
  windowClass.hInstance = Module();
  windowClass.lpszClassName = kClassName;
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
  TaskbarCreatedMessage();
  // Hidden for good, and a tool window, so it never gets a button on the taskbar.
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, Module(), this);
  window_ = reinterpret_cast<intptr_t>(window);
}

TrayWindow::~TrayWindow() {
  for (auto& [id, icon] : icons_) {
    Notify(NIM_DELETE, id, icon);
    if (icon.handle != 0) DestroyIcon(reinterpret_cast<HICON>(icon.handle));
  }
  if (window_ != 0) DestroyWindow(reinterpret_cast<HWND>(window_));
}

bool TrayWindow::Notify(uint32_t action, uint32_t id, const Icon& icon) const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = reinterpret_cast<HWND>(window_);
  data.uID = id;
  if (action != NIM_DELETE) {
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = icon.handle != 0 ? reinterpret_cast<HICON>(icon.handle)
                                  : LoadIconW(nullptr, IDI_APPLICATION);
    CopyTip(icon.tip, data.szTip, ARRAYSIZE(data.szTip));
  }
  return Shell_NotifyIconW(action, &data) != FALSE;
}

bool TrayWindow::Add(uint32_t id, const IconPixels& pixels, const std::string& tip) {
  if (window_ == 0) return false;
  Icon icon;
  icon.handle = reinterpret_cast<intptr_t>(CreateIconFromPixels(pixels));
  icon.tip = Widen(tip);
  auto it = icons_.find(id);
  bool shown = false;
  if (it != icons_.end()) {
    // The shell copies the icon: the old one may go once the new one is shown.
    shown = Notify(NIM_MODIFY, id, icon) || Notify(NIM_ADD, id, icon);
    if (it->second.handle != 0) DestroyIcon(reinterpret_cast<HICON>(it->second.handle));
    it->second = std::move(icon);
  } else {
    shown = Notify(NIM_ADD, id, icon);
    icons_.emplace(id, std::move(icon));
  }
  return shown;
}

bool TrayWindow::Remove(uint32_t id) {
  auto it = icons_.find(id);
  if (it == icons_.end()) return false;
  Notify(NIM_DELETE, id, it->second);  // a shell that is gone has nothing left to remove
  if (it->second.handle != 0) DestroyIcon(reinterpret_cast<HICON>(it->second.handle));
  icons_.erase(it);
  return true;
}

bool TrayWindow::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == kCallbackMessage) {
    const auto mouseMessage = static_cast<uint32_t>(lParam);
    const auto id = static_cast<uint32_t>(wParam);
    // Button messages only: the shell reports every movement of the pointer over the icon too.
    if (mouseMessage >= WM_LBUTTONDOWN && mouseMessage <= WM_MBUTTONDBLCLK &&
        icons_.count(id) != 0 && onClick_) {
      onClick_(id, mouseMessage);
    }
    return true;
  }
  if (message == TaskbarCreatedMessage() && message != 0) {
    // A new taskbar knows no icon of ours.
    for (const auto& [id, icon] : icons_) Notify(NIM_ADD, id, icon);
    return true;
  }
  return false;
}

uint32_t TrayWindow::TrackMenu(const std::vector<std::pair<uint32_t, std::string>>& items, int x,
                               int y) {
  if (window_ == 0 || items.empty()) return 0;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return 0;
  for (const auto& [id, text] : items) {
    AppendMenuW(menu, MF_STRING, id, MenuText(text).c_str());
  }
  HWND window = reinterpret_cast<HWND>(window_);
  // A menu whose window is not in the foreground stays open when the user clicks elsewhere;
  // the message after it lets the menu's window give up the foreground properly.
  SetForegroundWindow(window);
  const UINT chosen = static_cast<UINT>(TrackPopupMenuEx(
      menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, x, y,
      window, nullptr));
  PostMessageW(window, WM_NULL, 0, 0);
  DestroyMenu(menu);
  return chosen;
}

}  // namespace w32
