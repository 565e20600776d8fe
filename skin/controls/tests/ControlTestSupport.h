#pragma once
// Helpers shared by the control tests: pumping the thread's queue (at once,
// until a condition holds within a bound, or for a while), the default
// skin's template folder, and a parent window that logs the messages a test
// names.

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/OvPath.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/user/Headless.h"

namespace skintest {

// Dispatches everything queued now (sent and posted messages, due timers).
inline void PumpAll() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Pumps (timers included) until done() holds or the generous bound passes;
// whether it held.
inline bool PumpUntil(const std::function<bool()>& done, int boundMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (std::chrono::steady_clock::now() < end) {
    PumpAll();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  PumpAll();
  return done();
}

// Pumps for ms milliseconds whatever comes.
inline void PumpFor(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    PumpAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The default skin's control templates below the program folder, as the
// program names it (backslashes, trailing separator).
inline std::wstring TemplateFolder() {
  std::wstring program = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  if (!program.empty() && program.back() != L'\\') program += L'\\';
  return program + L"Skins\\Default\\OVGUI\\Templates\\";
}

// The headless mouse at a screen point, each step followed by a pump: the
// left button pressed there (after moving there), a move, the button released.
inline void LeftDownAt(POINT screen) {
  sonvera::win32::user::headless::MouseMove(screen.x, screen.y);
  sonvera::win32::user::headless::MouseButton(VK_LBUTTON, true, screen.x, screen.y);
  PumpAll();
}
inline void MoveMouseTo(POINT screen) {
  sonvera::win32::user::headless::MouseMove(screen.x, screen.y);
  PumpAll();
}
inline void LeftUpAt(POINT screen) {
  sonvera::win32::user::headless::MouseButton(VK_LBUTTON, false, screen.x, screen.y);
  PumpAll();
}

struct Msg {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// A parent window that logs the messages in Watched, in the order they came
// (sent or posted), and passes every message on.
template <UINT... Watched>
class RecordingParent : public CWnd {
 public:
  using Msg = skintest::Msg;
  std::vector<Msg> messages;

  // The logged messages of this number.
  std::vector<Msg> Of(UINT message) const {
    std::vector<Msg> out;
    for (const Msg& m : messages)
      if (m.message == message) out.push_back(m);
    return out;
  }
  // The logged messages that name `from` in lParam (the scroll messages).
  std::vector<Msg> From(HWND from) const {
    std::vector<Msg> out;
    for (const Msg& m : messages)
      if (reinterpret_cast<HWND>(m.lParam) == from) out.push_back(m);
    return out;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (((message == Watched) || ...)) messages.push_back(Msg{message, wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

}  // namespace skintest
