// Internal state shared by the platform's core files: the window table, the message queue and
// the timers. Not for the system's code.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/Win.h"

class CWnd;

namespace platform::core {

// Window table (user-interface thread only).
HWND AllocateHandle();
void Register(HWND hwnd, CWnd* wnd);
void Unregister(HWND hwnd);
CWnd* Lookup(HWND hwnd);
// Every live window whose owner is `owner`, in creation order.
void ForEachOwned(HWND owner, void (*fn)(CWnd*, void*), void* context);

// Timers of a window; the same id re-arms.
void ArmTimer(HWND hwnd, UINT_PTR id, int64_t periodMs);
bool DisarmTimer(HWND hwnd, UINT_PTR id);
void DisarmAllTimers(HWND hwnd);

// Modal dialogs: input to windows outside the innermost modal dialog is blocked.
void PushModal(HWND dialog);
void PopModal(HWND dialog);
bool InputAllowed(HWND target);
// The innermost modal dialog, or kNoWindow.
HWND TopModal();

void AssertUiThread(const char* what);

}  // namespace platform::core
