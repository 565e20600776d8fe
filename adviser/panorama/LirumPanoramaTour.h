#pragma once
// The guided tour as the 3D view's dialogs reach it. The tour's manager
// lives above the 3D view; the program installs it here (without one the
// dialogs take part in no tour). A dialog joins the tour when it is made
// and leaves it before its window goes; the tour asks every joined dialog
// to register its windows (RegisterTourTargets) when it builds its markers.

#include "platform/win32/base/Types.h"

class ILirumPanoramaTourTargets {
 public:
  // Registers the dialog's windows under their tour element names
  // (ILirumPanoramaTour::RegisterWindow).
  virtual void RegisterTourTargets() = 0;

 protected:
  ~ILirumPanoramaTourTargets() = default;
};

class ILirumPanoramaTour {
 public:
  virtual ~ILirumPanoramaTour() = default;
  virtual void AddTourTargets(ILirumPanoramaTourTargets* targets) = 0;
  virtual void RemoveTourTargets(ILirumPanoramaTourTargets* targets) = 0;
  // A window as the tour element `name`: the marker's corner (-1 the
  // element's own), its offsets and the sides that clip it.
  virtual bool RegisterWindow(HWND window, const wchar_t* name, int corner, int dx, int dy, BYTE clip) = 0;
};

// Null: no tour. Returns the tour installed before.
ILirumPanoramaTour* SetLirumPanoramaTour(ILirumPanoramaTour* tour);
ILirumPanoramaTour* GetLirumPanoramaTour();

// What a dialog of the 3D view does to take part: joins when its window is
// made, leaves (once) before its window goes.
void JoinLirumPanoramaTour(ILirumPanoramaTourTargets* targets);
void LeaveLirumPanoramaTour(ILirumPanoramaTourTargets* targets);
