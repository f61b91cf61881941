/*
 * Turns a virtual-key code and modifier flags into readable text, and keeps the combination typed
 * into the boss-key dialog's field. SetHotKey seeds that combination, OnKey replaces it as key
 * messages arrive, and GetText derives the text afresh on each call. Paint draws that text, and
 * OnKey compares it before and after a key to tell the dialog whether to repaint.
 */
#include "ui/dialogs/CHotKeyEdit.h"

#include <cstdio>
#include <utility>

#include "ui/skin/SkinPaint.h"

namespace {

constexpr uint32_t kFieldBorder = 0xFF7A7A7A;
constexpr uint32_t kFieldBody = 0xFFFFFFFF;
constexpr uint32_t kFieldText = 0xFF000000;

bool IsModifierKey(UINT vk) {
  return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU;
}

// Bit 29 of a key message: Alt was down.
constexpr LPARAM kAltDownBit = LPARAM{1} << 29;

}  // namespace

std::string VirtualKeyName(UINT vk) {
  // The codes of letters and digits equal their ASCII characters, so the code itself is the name.
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, char(vk));
  // F10 is 0x79 and VK_F1 is 0x70, so 0x79 - 0x70 + 1 gives 10.
  if (vk >= VK_F1 && vk <= VK_F24) return "F" + std::to_string(vk - VK_F1 + 1);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return "Num " + std::to_string(vk - VK_NUMPAD0);
  switch (vk) {
    case 0:
      return "";
    case VK_BACK:
      return "Backspace";
    case VK_TAB:
      return "Tab";
    case VK_RETURN:
      return "Enter";
    case VK_PAUSE:
      return "Pause";
    case VK_CAPITAL:
      return "Caps Lock";
    case VK_ESCAPE:
      return "Esc";
    case VK_SPACE:
      return "Space";
    case VK_PRIOR:
      return "Page Up";
    case VK_NEXT:
      return "Page Down";
    case VK_END:
      return "End";
    case VK_HOME:
      return "Home";
    case VK_LEFT:
      return "Left";
    case VK_UP:
      return "Up";
    case VK_RIGHT:
      return "Right";
    case VK_DOWN:
      return "Down";
    case VK_INSERT:
      return "Insert";
    case VK_DELETE:
      return "Delete";
    case VK_MULTIPLY:
      return "Num *";
    case VK_ADD:
      return "Num +";
    case VK_SUBTRACT:
      return "Num -";
    case VK_DECIMAL:
      return "Num .";
    case VK_DIVIDE:
      return "Num /";
    case VK_NUMLOCK:
      return "Num Lock";
    case VK_SCROLL:
      return "Scroll Lock";
    default: {
      // A code no key of this keyboard layout names (from a hand-edited setting): still
      // readable, and still distinct from every other.
      char text[8];
      // The mask keeps this to two hex digits, so the four characters and the terminator fit in
      // the buffer.
      std::snprintf(text, sizeof text, "0x%02X", vk & 0xFF);
      return text;
    }
  }
}

std::string HotKeyName(UINT vk, UINT flags) {
  std::string text;
  if ((flags & HOTKEYF_CONTROL) != 0) text += "Ctrl + ";
  if ((flags & HOTKEYF_SHIFT) != 0) text += "Shift + ";
  if ((flags & HOTKEYF_ALT) != 0) text += "Alt + ";
  if (vk == 0) return text.empty() ? "无" : text;
  return text + VirtualKeyName(vk);
}

void CHotKeyEdit::SetHotKey(UINT vk, UINT flags, std::string name) {
  vk_ = vk & 0xFF;
  flags_ = flags & 0xFF;
  held_ = 0;
  name_ = std::move(name);
}

std::string CHotKeyEdit::GetText() const {
  // Held modifiers come first, then the desktop's name, then the stored combination. While
  // modifiers show, VirtualKey and Modifiers still return the last completed combination.
  if (held_ != 0) return HotKeyName(0, held_);
  if (!name_.empty()) return name_;
  return HotKeyName(vk_, flags_);
}

bool CHotKeyEdit::OnKey(UINT message, WPARAM wParam, LPARAM lParam, UINT held) {
  const UINT vk = static_cast<UINT>(wParam) & 0xFF;
  const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  const bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
  if (!down && !up) return false;
  held &= HOTKEYF_SHIFT | HOTKEYF_CONTROL | HOTKEYF_ALT;
  const std::string before = GetText();
  // After Ctrl + Alt + F10, releasing Ctrl first shows "Alt + " until Alt goes up too; then the
  // whole combination returns, since vk_ and flags_ are not touched here.
  if (IsModifierKey(vk)) {
    // Modifiers alone show while they are held; letting go of them all without a key shows the
    // combination as it was.
    held_ = held;
    return GetText() != before;
  }
  // The press already completed the combination, so the key's release is ignored.
  if (!down) return false;
  UINT flags = held;
  // A system key carries Alt in its own bits too.
  if ((lParam & kAltDownBit) != 0) flags |= HOTKEYF_ALT;
  vk_ = vk;
  flags_ = flags;
  held_ = 0;
  // GetText prefers the name to the combination, so a leftover one would hide the key just typed.
  name_.clear();
  return GetText() != before;
}

void CHotKeyEdit::Paint(cairo_t* cr, const SkinFont& font) const {
  if (rect.IsEmpty()) return;
  const double x = rect.left;
  const double y = rect.top;
  const double w = rect.Width();
  const double h = rect.Height();
  FillSkinRect(cr, kFieldBorder, {x, y, w, h});
  FillSkinRect(cr, kFieldBody, {x + 1, y + 1, w - 2, h - 2});
  if (!font) return;

  const std::string text = GetText();
  const SkinTextSize size = MeasureSkinText(cr, text, font);
  const double textX = x + 3;
  const double textY = y + (h - size.height) / 2;
  // The clip keeps a long name off the border, and the save and restore confine it to this field.
  cairo_save(cr);
  cairo_rectangle(cr, x + 1, y + 1, w - 2, h - 2);
  cairo_clip(cr);
  DrawSkinTextAt(cr, text, font, kFieldText, textX, textY);
  // The caret after the text says the field takes the keyboard.
  const int caretX = static_cast<int>(textX) + size.width + 1;
  if (caretX < rect.right - 2) {
    DrawSkinLine(cr, kFieldText, caretX, rect.top + 4, caretX, rect.bottom - 5);
  }
  cairo_restore(cr);
}
