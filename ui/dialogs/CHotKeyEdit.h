// The boss-key dialog's input field: shows a key combination as readable text ("Ctrl + Alt +
// F10") and takes the next key pressed, with the modifiers held while it is pressed.
//
// It is a part of the dialog's own drawing rather than a window of its own: the dialog hands it
// every key message, with the modifier keys the desktop reported held, and draws it in its
// rectangle. While modifiers alone are held the field shows them ("Ctrl + "), as a desktop's
// hot-key field does.
#pragma once

#include <cairo.h>

#include <string>

#include "platform/Win.h"
#include "ui/skin/SkinText.h"

// The readable name of a combination: the modifiers of `flags` (HOTKEYF_*) in the order Ctrl,
// Shift, Alt, then the key, joined by " + ". A key of 0 with no modifiers is "无" (none); with
// modifiers only, the text ends in " + " (a combination still being typed).
std::string HotKeyName(UINT vk, UINT flags);
// The key's own name: "F10", "A", "Page Up", "Num 5", ...; "" for 0.
std::string VirtualKeyName(UINT vk);

class CHotKeyEdit {
 public:
  // The combination shown: a virtual-key code and HOTKEYF_* flags (one byte each). A `name`
  // that is not empty is shown in place of the combination's own name until another key is
  // typed: the desktop's name for the key it bound.
  void SetHotKey(UINT vk, UINT flags, std::string name = {});
  UINT VirtualKey() const { return vk_; }
  UINT Modifiers() const { return flags_; }
  // The text the field shows now.
  std::string GetText() const;

  // A key message meant for the field (WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP), with
  // the modifiers (HOTKEYF_*) held once it has happened; true when what the field shows
  // changed.
  bool OnKey(UINT message, WPARAM vk, LPARAM lParam, UINT held);

  RECT rect;
  // Draws the field: a white box with a thin border, its text and the caret after it.
  void Paint(cairo_t* cr, const SkinFont& font) const;

 private:
  UINT vk_ = 0;
  UINT flags_ = 0;
  UINT held_ = 0;  // modifiers held now, while no key has completed a combination with them
  std::string name_;
};
