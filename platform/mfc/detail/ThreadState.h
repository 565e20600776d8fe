#pragma once
// The framework's per-thread state: the window maps, the window being
// created, the message being handled and the message loop's bookkeeping.

#include <unordered_map>

#include "platform/win32/user/WinUser.h"

class CWnd;
class CWinThread;

namespace sonvera::mfc::detail {

struct ThreadState {
  ~ThreadState();  // frees the temporary objects left at thread end

  std::unordered_map<HWND, CWnd*> permanentMap;
  std::unordered_map<HWND, CWnd*> temporaryMap;
  int tempMapLock = 0;

  CWnd* wndInit = nullptr;  // the object CreateEx is creating a window for
  MSG lastSentMsg{};        // the message WindowProc is handling (Default, reflection)
  MSG msgCur{};             // the message loop's current message
  POINT ptCursorLast{-1, -1};
  UINT msgLast = 0;
  CWinThread* thread = nullptr;  // the CWinThread running on this thread
};

ThreadState& State();

}  // namespace sonvera::mfc::detail
