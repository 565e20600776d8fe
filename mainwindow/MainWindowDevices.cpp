// The main window's device broadcasts: handed to the drive manager, which
// posts its drive (1278) and device-interface (1281) messages back.

#include "disc/DriveManager.h"
#include "mainwindow/RaradaDoDlg.h"

namespace {
// The drive manager posts its messages to the window this layer publishes.
[[maybe_unused]] const bool kLookupSet = (CDriveManager::SetMainWindowLookup(&GetMainWindowHandle), true);
}  // namespace

BOOL CRaradaDoDlg::OnDeviceChange(UINT nEventType, DWORD_PTR dwData) {
  CDriveManager* drives = CDriveManager::GetInstance();
  if (drives == nullptr) return TRUE;
  return drives->OnDeviceChange(nEventType, reinterpret_cast<_DEV_BROADCAST_HDR*>(dwData));
}
