#pragma once
// Headless helpers for dialog tests: an owner window that runs scripted
// steps each time a modal loop goes idle, and input at a control.

#include <functional>
#include <vector>

#include "platform/win32/dialogs/Dialogs.h"

namespace sonvera::dialogs::tests {

// A top-level window; while a modal dialog it owns is idle, each
// WM_ENTERIDLE runs the next step with the dialog's handle. When the steps
// run out the dialog is ended with kScriptExhausted so a test never hangs.
inline constexpr INT_PTR kScriptExhausted = -77;
class Owner {
 public:
  Owner();
  ~Owner();
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  HWND hwnd() const { return hwnd_; }
  void Script(std::vector<std::function<void(HWND)>> steps);
  bool WasDisabledDuringLoop() const;

 private:
  HWND hwnd_ = nullptr;
};

// Runs the queue through IsDialogMessageW of dialog until it is empty.
void PumpDialog(HWND dialog);
// Key presses (down and up) as injected input; modifiers held around them.
void Press(UINT vk);
void PressWith(UINT modifier, UINT vk);
// A left click at the centre of a window.
void ClickCenter(HWND hwnd);
// A control's rectangle in its dialog's client coordinates.
RECT ClientRectOf(HWND control);

}  // namespace sonvera::dialogs::tests
