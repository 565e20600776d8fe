#pragma once
// CSurfaceDisable: the album manager's controls off while an operation
// runs. Made at the operation's start, it disables, in this order, the tree
// list (6090, unless left out: an album listing keeps it, so that another
// album can be chosen meanwhile), the media list (6091) and 6613, 6593,
// 6592, 6594, 6591, 6590, 6610, 6630, 6092, 6085, 6086, 6087, each only
// when it exists and is enabled, and tells the owner (when given) the
// message 0x8065 with wParam 1. Its end, also when the operation ends
// early, enables again exactly the controls it disabled and tells the
// owner 0x8065 with wParam 0.

#include <vector>

#include "platform/win32/user/Window.h"

class CSurfaceDisable {
 public:
  enum : UINT { kOwnerBusyMessage = 0x8065, kTreeList = 6090 };
  // The controls in the order they are disabled.
  static const std::vector<UINT>& Controls();

  CSurfaceDisable(HWND dialog, HWND owner, bool includeTree);
  ~CSurfaceDisable();
  CSurfaceDisable(const CSurfaceDisable&) = delete;
  CSurfaceDisable& operator=(const CSurfaceDisable&) = delete;

  // The controls this object disabled, in order.
  const std::vector<HWND>& GetDisabled() const { return m_disabled; }

 private:
  HWND m_owner;
  std::vector<HWND> m_disabled;
};
