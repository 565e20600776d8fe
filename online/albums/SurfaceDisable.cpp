#include "online/albums/SurfaceDisable.h"

#include "platform/win32/user/Messages.h"

const std::vector<UINT>& CSurfaceDisable::Controls() {
  static const std::vector<UINT> controls = {6090, 6091, 6613, 6593, 6592, 6594, 6591,
                                             6590, 6610, 6630, 6092, 6085, 6086, 6087};
  return controls;
}

CSurfaceDisable::CSurfaceDisable(HWND dialog, HWND owner, bool includeTree) : m_owner(owner) {
  for (UINT id : Controls()) {
    if (id == kTreeList && !includeTree) continue;
    HWND control = ::GetDlgItem(dialog, static_cast<int>(id));
    if (control == nullptr || !::IsWindowEnabled(control)) continue;
    ::EnableWindow(control, FALSE);
    m_disabled.push_back(control);
  }
  if (m_owner != nullptr) ::SendMessageW(m_owner, kOwnerBusyMessage, 1, 0);
}

CSurfaceDisable::~CSurfaceDisable() {
  for (HWND control : m_disabled)
    if (::IsWindow(control)) ::EnableWindow(control, TRUE);
  if (m_owner != nullptr) ::SendMessageW(m_owner, kOwnerBusyMessage, 0, 0);
}
