#pragma once
// A test window class whose procedure records every message it gets.

#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/user/WinUser.h"

namespace sonvera::win32::user::testing {

struct Recorded {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Messages recorded by RecordingProc, across windows, in order.
std::vector<Recorded>& Log();
std::mutex& LogLock();
void ClearLog();
// The message numbers of `hwnd` (or of all windows when null), leaving out
// the ones in `ignore`.
std::vector<UINT> Messages(HWND hwnd = nullptr, const std::vector<UINT>& ignore = {});
std::string Names(const std::vector<UINT>& msgs);
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Registers the class once per name; returns the name.
const wchar_t* RecordingClass(UINT style = 0, const wchar_t* name = L"SonveraTestRecorder");
// Runs the thread's queue until nothing is left (PeekMessage/Dispatch).
void Pump();

}  // namespace sonvera::win32::user::testing
