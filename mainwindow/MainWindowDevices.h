#pragma once
// What the main window tells other windows about drives, media and
// portable players, and the services its drive handling uses.
//
// The three listener lists are the process's (there is one main window at a
// time, and the navigator joins its list while the window is still being
// made); CRaradaDoDlg hands them out. Each list is fired under its own lock,
// listeners in list order.

#include <functional>

#include "foundation/ListenerAccu.h"
#include "navigation/navigator/DeviceNodesSeams.h"
#include "platform/win32/base/Types.h"

class CFileInfo;

// The user chose "Anzeigen" for an inserted audio CD.
class IListenerAudioCD {
 public:
  virtual ~IListenerAudioCD() = default;
  virtual void OnAudioCD(int drive) = 0;
};

// A drive that is no CD drive appeared or went away (drive 0-25, empty
// identifier), or a portable device without a drive letter arrived or left
// (drive -1 and its identifier).
class IListenerPortable {
 public:
  virtual ~IListenerPortable() = default;
  virtual void OnPortableChanged(int drive, const wchar_t* deviceId, int removed) = 0;
};

// A view that follows drives (the desktop tree, list 2957): told the root
// ("X:\") and the kind of message 1278 (1 arrived, 0 gone).
class IDriveChangeView {
 public:
  virtual ~IDriveChangeView() = default;
  virtual void OnDriveChange(const wchar_t* root, int kind) = 0;
};

// The device events of the navigator's device section: MediaChanged
// (drive, arrived), arrived being the drive's readiness after the change.
CListenerAccu<IListenerDevice>& MainWindowDeviceListeners();
CListenerAccu<IListenerAudioCD>& MainWindowAudioCDListeners();
CListenerAccu<IListenerPortable>& MainWindowPortableListeners();

// What the drive handling asks of the drives and of the user. The defaults
// use the drive manager, the foreground test of the application and the
// external-media dialog; this system reads no audio-CD tracks, so the
// track services answer 0 and false until something installs them.
struct CMainWindowDeviceServices {
  std::function<bool(int drive)> isDriveReady;
  std::function<UINT(int drive)> driveType;
  std::function<bool()> isForeground;
  std::function<int(int drive)> trackCount;
  std::function<bool(int drive, int track)> readTrackInfo;
  std::function<bool(int drive, int index, CFileInfo& record)> trackFileInfo;
  // The external-media dialog with an empty device text: 0 "Importieren",
  // 1 "Anzeigen", 2 "Ignorieren", 3 closed otherwise.
  std::function<int()> askExternalMedia;
  // Makes the drive's root the current folder (and restores the old one);
  // false when it cannot be made current.
  std::function<bool(int drive)> canMakeCurrent;
};
CMainWindowDeviceServices& MainWindowDeviceServices();
// Puts every service back to its default.
void ResetMainWindowDeviceServices();

// The navigator's view of the drives: the CD drives of the drive manager,
// and the main window's device list for its listeners.
IDeviceDriveManager* GetMainWindowDriveSeam();
