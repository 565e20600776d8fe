/*
 * Runs test code inside a modal dialog's own message loop. When the loop goes idle it sends
 * WM_ENTERIDLE to the Owner window, and OwnerProc runs the next queued step with the dialog's
 * handle. Queue, position and disabled flag live in one shared state that creating or destroying
 * an Owner resets, so a test creates one Owner, queues its steps and then starts the dialog.
 * MessageBoxCatcher is independent of that queue: its timer fires in whichever loop dispatches the
 * thread's messages.
 */
#pragma once
// Helpers for the framework's dialog tests on the headless window manager:
// an owner window whose WM_ENTERIDLE runs scripted steps inside a modal
// loop, injected keys and clicks, and a catcher for message boxes.

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/user/Headless.h"

namespace mfc_dialog_test {

namespace hl = sonvera::win32::user::headless;

// The stored result serves only to make the call run during static initialization; the last
// argument replaces a value already set.
inline const int g_headless = setenv("SONVERA_HEADLESS", "1", 1);

// Ends a dialog whose script ran out (so a test never hangs).
inline constexpr int kScriptExhausted = -77;

struct ScriptState {
  std::vector<std::function<void(HWND)>> steps;
  size_t next = 0;
  bool ownerDisabledSeen = false;
};
inline ScriptState& Script() {
  static ScriptState state;
  return state;
}

// A handle without a permanent CWnd gives null, fails both casts and reaches ::EndDialog. CDialog
// and CPropertySheet have to be ended through their own methods, which stop the framework's loop.
inline void EndAnyModal(HWND hwnd, int result) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  if (auto* dialog = DYNAMIC_DOWNCAST(CDialog, wnd)) {
    dialog->EndDialog(result);
  } else if (auto* sheet = DYNAMIC_DOWNCAST(CPropertySheet, wnd)) {
    sheet->EndModalLoop(result);
  } else {
    ::EndDialog(hwnd, result);
  }
}

inline LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
    HWND dialog = reinterpret_cast<HWND>(lParam);
    ScriptState& s = Script();
    // Sampled before the step runs, because the step may end the dialog and so enable the owner
    // again.
    if (!IsWindowEnabled(hwnd)) s.ownerDisabledSeen = true;
    if (s.next < s.steps.size()) {
      // The index advances before the call, so a step that opens a nested modal loop gets the
      // following step there, not itself. A step must not call Owner::Steps, which would replace
      // the function being executed.
      s.steps[s.next++](dialog);
      // The framework's loop sends WM_ENTERIDLE again only after a message.
      if (IsWindow(dialog)) PostMessageW(dialog, WM_NULL, 0, 0);
    } else {
      EndAnyModal(dialog, kScriptExhausted);
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class Owner {
 public:
  Owner() {
    (void)g_headless;
    // The window class outlives an Owner, so registration happens once per process; registering
    // the same name again would fail.
    static const bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof(wc);
      wc.lpfnWndProc = OwnerProc;
      wc.lpszClassName = L"MfcDlgTestOwner";
      wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
      return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    hwnd_ = CreateWindowExW(0, L"MfcDlgTestOwner", L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 700, 500,
                            nullptr, nullptr, nullptr, nullptr);
    Script() = ScriptState{};
  }
  ~Owner() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    Script() = ScriptState{};
  }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  HWND hwnd() const { return hwnd_; }
  CWnd* wnd() const { return CWnd::FromHandle(hwnd_); }
  // Restarts the script but keeps ownerDisabledSeen, which covers the whole life of the Owner.
  void Steps(std::vector<std::function<void(HWND)>> steps) {
    Script().steps = std::move(steps);
    Script().next = 0;
  }
  bool WasDisabledDuringLoop() const { return Script().ownerDisabledSeen; }

 private:
  HWND hwnd_ = nullptr;
};

inline void Press(UINT vk) {
  hl::Key(vk, true);
  hl::Key(vk, false);
}
inline void PressWith(UINT modifier, UINT vk) {
  hl::Key(modifier, true);
  Press(vk);
  hl::Key(modifier, false);
}
// Nested order: m1 down, m2 down, vk down and up, m2 up, m1 up.
inline void PressWith2(UINT m1, UINT m2, UINT vk) {
  hl::Key(m1, true);
  PressWith(m2, vk);
  hl::Key(m1, false);
}
inline void ClickScreen(int x, int y) {
  hl::MouseMove(x, y);
  hl::MouseButton(VK_LBUTTON, true, x, y);
  hl::MouseButton(VK_LBUTTON, false, x, y);
}
// For a window spanning 40 to 740 across and 40 to 540 down, the click lands at (390, 290).
inline void ClickCenter(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  ClickScreen((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

inline std::wstring TextOf(HWND hwnd) {
  wchar_t buffer[512];
  // Longer text is cut to 511 characters plus the terminator.
  int n = GetWindowTextW(hwnd, buffer, 512);
  return std::wstring(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

inline int FocusId() {
  HWND focus = GetFocus();
  return focus ? GetDlgCtrlID(focus) : 0;
}

// Catches the next message box of this thread: a timer looks for a
// visible message box (a "#32770" window other than `except`), records
// its text and closes it with Enter.
class MessageBoxCatcher {
 public:
  explicit MessageBoxCatcher(HWND except = nullptr) {
    Self() = this;
    except_ = except;
    timer_ = SetTimer(nullptr, 0, 15, &MessageBoxCatcher::Tick);
  }
  ~MessageBoxCatcher() {
    if (timer_) KillTimer(nullptr, timer_);
    Self() = nullptr;
  }
  MessageBoxCatcher(const MessageBoxCatcher&) = delete;
  MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;
  const std::vector<std::wstring>& texts() const { return texts_; }

 private:
  // A timer without a window passes no user pointer to its callback, so Tick finds the catcher
  // here. Keep one catcher per thread at a time, since a second takes over the slot.
  static MessageBoxCatcher*& Self() {
    thread_local MessageBoxCatcher* self = nullptr;
    return self;
  }
  static BOOL FindBox(HWND hwnd, LPARAM lParam) {
    auto* self = reinterpret_cast<MessageBoxCatcher*>(lParam);
    wchar_t cls[32];
    GetClassNameW(hwnd, cls, 32);
    if (std::wstring(cls) != L"#32770" || hwnd == self->except_ || !IsWindowVisible(hwnd)) return TRUE;
    // The click below is posted, so a later tick can meet the same box still open; this keeps its
    // text from being recorded twice.
    if (self->seen_ == hwnd) return TRUE;
    // A message box's text is its static control 0xFFFF with text.
    for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (GetDlgCtrlID(c) == 0xFFFF && !TextOf(c).empty()) {
        self->texts_.push_back(TextOf(c));
        self->seen_ = hwnd;
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return FALSE;
      }
    }
    return TRUE;
  }
  static void Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (MessageBoxCatcher* self = Self()) EnumThreadWindows(GetCurrentThreadId(), &FindBox, reinterpret_cast<LPARAM>(self));
  }
  HWND except_ = nullptr;
  HWND seen_ = nullptr;
  UINT_PTR timer_ = 0;
  std::vector<std::wstring> texts_;
};

}  // namespace mfc_dialog_test
