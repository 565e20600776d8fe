#pragma once
// The properties of one play unit's DirectSound device, opened by the
// "Details" buttons of the DirectSound options page: the device's name, its
// free hardware memory and buffers, whether the driver is emulated, where
// the unit's buffer is mixed, the buffer's CPU overhead and the unit's
// underruns. The sound layer mixes everything in software: its hardware
// figures read 0.

#include "appgui/JorvoDialog.h"

class CPlayEngine;
class CPlayUnit;

class CDSDeviceDescDlg : public CJorvoDlg {
 public:
  enum {
    IDD = 729,
    IDC_DEVICE_NAME = 1041,
    IDC_MEMORY = 1044,
    IDC_EMULATED = 4140,
    IDC_HARDWARE_MIXER = 4141,
    IDC_SOFTWARE_MIXER = 4142,
    IDC_CPU = 4143,
    IDC_UNDERRUNS = 4384,
  };
  CDSDeviceDescDlg(CPlayUnit* unit, CWnd* parent);
  BOOL OnInitDialog() override;
  static void RegisterResources();

 private:
  CPlayUnit* m_pUnit;
};

// Opens the window modally for play unit `unit` of the engine; -1 (nothing
// opens) when the engine has no such unit in use, else the window's result.
int ShowDSDeviceDescription(CPlayEngine* engine, int unit, CWnd* parent);
// The options page's "Details" for play unit `unit` (the program installs
// it with SetDSDeviceDetailsOpener): the window of the running engine's
// unit; nothing opens while no engine runs.
void OpenDSDeviceDetails(int unit, CWnd* parent);
