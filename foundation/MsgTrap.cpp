#include "foundation/MsgTrap.h"

#include <unordered_map>

#include "platform/win32/base/Errors.h"

namespace OvOSAL {

namespace {

IMsgTrapWindowing* g_windowing = nullptr;

// Window handle -> {trap, previous procedure}. No lock: traps are attached
// and destroyed on the GUI thread, and the trap procedure runs there.
std::unordered_map<HWND, CMsgTrap::TrapMapElement>& TrapTable() {
  static std::unordered_map<HWND, CMsgTrap::TrapMapElement> table;
  return table;
}

}  // namespace

void SetMsgTrapWindowing(IMsgTrapWindowing* windowing) { g_windowing = windowing; }
IMsgTrapWindowing* GetMsgTrapWindowing() { return g_windowing; }

CMsgTrap::CMsgTrap() : m_pReceiver(nullptr), m_nNotification(kNoNotification) {}

CMsgTrap::~CMsgTrap() {
  auto& table = TrapTable();
  for (auto it = table.begin(); it != table.end();) {
    if (it->second.trap != this) {
      ++it;
      continue;
    }
    // A window destroyed meanwhile leaves a stale entry; setting its
    // procedure then just fails, and the entry goes all the same.
    if (g_windowing) g_windowing->SetWindowProcedure(it->first, it->second.previous);
    it = table.erase(it);
  }
}

void CMsgTrap::SetReceiver(HWND receiver, UINT notification) {
  m_pReceiver = receiver;
  m_nNotification = notification;
}

bool CMsgTrap::Attach(HWND window) {
  if (!window) return false;
  if (!g_windowing) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  auto& table = TrapTable();
  auto found = table.find(window);
  if (found != table.end()) {
    // Trapped already: the window runs the trap procedure; only the owner
    // changes, and the procedure to restore stays the original one.
    found->second.trap = this;
    return true;
  }
  SetLastError(ERROR_SUCCESS);
  WNDPROC previous = g_windowing->SetWindowProcedure(window, &CMsgTrap::TrapWndProc);
  if (!previous && GetLastError() != ERROR_SUCCESS) return false;
  table[window] = TrapMapElement{this, previous};
  return true;
}

BOOL CMsgTrap::PreTranslateMessage(TrapRecord* message) {
  if (message && m_pReceiver && m_nNotification != kNoNotification && g_windowing) {
    if (g_windowing->SendMessageTo(m_pReceiver, m_nNotification, 0, reinterpret_cast<LPARAM>(message)) == 0)
      return TRUE;
  }
  return FALSE;  // the window base's PreTranslateMessage: nothing to translate here
}

LRESULT CALLBACK CMsgTrap::TrapWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!g_windowing) return 0;
  auto& table = TrapTable();
  auto found = table.find(window);
  if (found == table.end()) return g_windowing->DefWindowProcedure(window, message, wParam, lParam);
  const TrapMapElement element = found->second;  // the receiver may detach traps meanwhile
  CMsgTrap* trap = element.trap;
  if (trap->m_pReceiver && trap->m_nNotification != kNoNotification) {
    TrapRecord record{window, message, wParam, lParam};
    if (g_windowing->SendMessageTo(trap->m_pReceiver, trap->m_nNotification, 0, reinterpret_cast<LPARAM>(&record)) ==
        0)
      return 1;
  }
  return g_windowing->CallWindowProcedure(element.previous, window, message, wParam, lParam);
}

int CMsgTrap::GetTrappedCount() { return static_cast<int>(TrapTable().size()); }

}  // namespace OvOSAL
