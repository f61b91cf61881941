// What the tray and hot-key tests do with native windows and input on Windows: run this
// thread's native messages, type keys as the keyboard would, act as the shell. Plain C++.
#pragma once

#include <cstdint>
#include <functional>

namespace wintest {

// Whether the shell shows notification-area icons: Wine without a display (its null driver)
// makes windows but has no notification area.
bool HasNotificationArea();

// Dispatches this thread's native messages until `done` answers true or `timeoutMs` passed;
// answers `done()` at the end.
bool PumpNativeUntil(const std::function<bool()>& done, int timeoutMs);

// Presses and releases `vk` with the modifier keys of `modifiers` (MOD_ALT 1, MOD_CONTROL 2,
// MOD_SHIFT 4) held, through SendInput. False when the system took fewer events than sent.
bool TypeKey(uint32_t modifiers, uint32_t vk);

// Posts a native message (what the shell does with an icon's clicks).
bool PostNative(intptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Sends the message the shell broadcasts when the taskbar is made again, to `window` alone.
bool SendTaskbarCreated(intptr_t window);

// Whether the shell knows icon `id` of `window` (NIM_MODIFY that changes nothing).
bool ShellHasIcon(intptr_t window, uint32_t id);
// Takes icon `id` of `window` away behind its owner's back (as a taskbar that ends does).
bool ShellDeleteIcon(intptr_t window, uint32_t id);

// The pop-up menu on show now (a visible window of the menu class), 0 when none.
intptr_t ShownMenu();
// Posts a key's press and release to `window`'s thread, as the keyboard would deliver them.
bool PostKey(intptr_t window, uint32_t vk);

}  // namespace wintest
