// The baseline of the start-up benchmark: a program of the platform layer
// that shows one window and ends, what any program pays for its first window.

#include "platform/win32/process/Threads.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Paint.h"
#include "platform/win32/user/Window.h"

int main() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = L"BareWindow";
  if (RegisterClassW(&windowClass) == 0) return 1;
  HWND window = CreateWindowExW(0, L"BareWindow", L"bare", WS_OVERLAPPEDWINDOW, 0, 0, 420, 180, nullptr, nullptr,
                                nullptr, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  Sleep(100);
  DestroyWindow(window);
  return 0;
}
