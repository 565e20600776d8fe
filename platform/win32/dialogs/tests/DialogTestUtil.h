#pragma once
// Headless helpers for dialog tests: an owner window that runs scripted
// steps each time a modal loop goes idle, and input at a control.
// ScriptedOwner and the input helpers are header-only so the common
// dialogs' tests use the same ones without linking this folder's helpers.

#include <functional>
#include <vector>

#include "platform/win32/controls/tests/ControlTestUtil.h"
#include "platform/win32/dialogs/Dialogs.h"

namespace sonvera::dialogs::tests {

// Ends the dialog with this when the steps run out, so no test hangs.
inline constexpr INT_PTR kScriptExhausted = -77;

// A top-level window; while a modal dialog it owns is idle, each
// WM_ENTERIDLE runs the next step with the idle window's handle (the
// dialog, or a message box on top of it). When the steps run out the
// dialog is ended with kScriptExhausted. With rearm, a one-shot timer
// after each step makes sure the loop goes idle again: a modal loop
// reports idle time only after it waited for a new message.
class ScriptedOwner {
 public:
  ScriptedOwner(RECT where, bool rearm) {
    rearm_ = rearm;
    hwnd_ = CreateWindowExW(0, Class(), L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, where.left, where.top,
                            where.right - where.left, where.bottom - where.top, nullptr, nullptr, nullptr, nullptr);
    steps_.clear();
    next_ = 0;
    exhausted_ = disabledSeen_ = false;
  }
  ~ScriptedOwner() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    steps_.clear();
  }
  ScriptedOwner(const ScriptedOwner&) = delete;
  ScriptedOwner& operator=(const ScriptedOwner&) = delete;
  HWND hwnd() const { return hwnd_; }
  void Script(std::vector<std::function<void(HWND)>> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    exhausted_ = false;
  }
  // The steps ran out while a dialog was still idle.
  bool Exhausted() const { return exhausted_; }
  // The owner was disabled while the modal loop ran.
  bool WasDisabledDuringLoop() const { return disabledSeen_; }

 private:
  static constexpr UINT_PTR kRearmTimer = 0xC0DE;
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
      HWND dialog = reinterpret_cast<HWND>(lParam);
      if (!IsWindowEnabled(hwnd)) disabledSeen_ = true;
      if (next_ < steps_.size()) {
        steps_[next_++](dialog);
        if (rearm_ && IsWindow(hwnd)) SetTimer(hwnd, kRearmTimer, 1, nullptr);
      } else {
        exhausted_ = true;
        EndDialog(dialog, kScriptExhausted);
      }
      return 0;
    }
    if (msg == WM_TIMER && wParam == kRearmTimer) {
      KillTimer(hwnd, kRearmTimer);
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  static const wchar_t* Class() {
    static const wchar_t* name = sonvera::controls::tests::raw::RegisterTestClass(L"DlgTestOwner", Proc, COLOR_WINDOW);
    return name;
  }

  HWND hwnd_ = nullptr;
  static inline std::vector<std::function<void(HWND)>> steps_;
  static inline size_t next_ = 0;
  static inline bool rearm_ = false;
  static inline bool exhausted_ = false;
  static inline bool disabledSeen_ = false;
};

// The dialog manager's tests: an owner at a fixed place, no rearming.
class Owner : public ScriptedOwner {
 public:
  Owner() : ScriptedOwner(RECT{100, 100, 700, 500}, false) {}
};

// Runs the queue through IsDialogMessageW of dialog until it is empty.
void PumpDialog(HWND dialog);
// Key presses (down and up) as injected input; modifiers held around them.
using sonvera::controls::tests::raw::Press;
using sonvera::controls::tests::raw::PressWith;
// A left click at the centre of a window (its window rectangle).
inline void ClickCenter(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  sonvera::controls::tests::raw::ClickScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}
// A control's rectangle in its dialog's client coordinates.
RECT ClientRectOf(HWND control);

}  // namespace sonvera::dialogs::tests
