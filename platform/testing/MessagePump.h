#pragma once
// This thread's message loop for tests that drive windows: dispatching what
// is queued until a condition holds (waiting for input, not spinning), and
// a person's slow click with the messages flowing between its steps.
#include <chrono>
#include <functional>

#include "platform/testing/XInput.h"
#include "platform/win32/Windows.h"

namespace sonvera::testing {

// Dispatches this thread's messages until `done` holds or `milliseconds`
// have passed; whether it held.
inline bool PumpMessagesUntil(const std::function<bool()>& done, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG m;
    if (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    } else {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
  }
  return true;
}

// Dispatches this thread's messages for `milliseconds`.
inline void PumpMessagesFor(int milliseconds) { PumpMessagesUntil([] { return false; }, milliseconds); }

// The middle of the window on the screen.
inline POINT WindowCentre(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A left click at the screen point as a person gives it: the pointer
// arrives, rests `restMs`, the button is held `heldMs`; the messages flow
// meanwhile. False when XTest refused a step.
inline bool XSlowClickAt(POINT p, int restMs, int heldMs) {
  if (!XMoveTo(p.x, p.y)) return false;
  PumpMessagesFor(restMs);
  if (!XLeftButton(true)) return false;
  PumpMessagesFor(heldMs);
  return XLeftButton(false);
}

}  // namespace sonvera::testing
