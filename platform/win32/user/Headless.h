#pragma once
// The headless backend: a 1280x1024 screen at 96 DPI with a work area
// that leaves a 40-pixel task bar at the bottom, top-level windows kept
// in memory, and input injected by tests through the same path the X11
// backend uses.

#include <cstdint>
#include <string>

#include "platform/win32/user/Backend.h"

namespace sonvera::win32::user {

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend();
  const char* Name() const override { return "headless"; }
  RECT ScreenRect() override;
  RECT WorkArea() override;
  int Dpi() override { return 96; }
  uint64_t NowMs() override;
  void CreateTopLevel(HWND hwnd, const RECT& rect, DWORD style, DWORD exStyle) override;
  void DestroyTopLevel(HWND hwnd) override;
  void ShowTopLevel(HWND hwnd, bool show, bool activate) override;
  void MoveTopLevel(HWND hwnd, const RECT& rect) override;
  void SetTitle(HWND hwnd, const std::wstring& title) override;
  void SetHints(HWND hwnd, HWND owner, DWORD style, DWORD exStyle) override;
  void Present(HWND hwnd, const RECT& rect) override;

  // What the backend was told, for tests.
  struct TopLevelState {
    bool exists = false;
    bool shown = false;
    RECT rect{};
    std::wstring title;
    HWND owner = nullptr;
    uint64_t presents = 0;
  };
  TopLevelState State(HWND hwnd);
  void SetWorkArea(const RECT& work);
};

// True when the process runs without a display (or SONVERA_HEADLESS=1).
bool IsHeadless();

namespace headless {
// Input injection for tests; see the Deliver* functions for the meaning.
void MouseMove(int x, int y, DWORD time = 0);
void MouseButton(UINT button, bool down, int x, int y, DWORD time = 0);
void Click(UINT button, int x, int y, DWORD time = 0);
void Wheel(int delta, int x, int y, DWORD time = 0);
// A key press or release with the scan code of the PC keyboard for vk.
void Key(UINT virtualKey, bool down, DWORD time = 0);
// Presses and releases each character's key (US layout, with shift where needed).
void Type(const std::wstring& text);
}  // namespace headless

}  // namespace sonvera::win32::user
