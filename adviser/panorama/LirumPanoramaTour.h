#pragma once
// The guided tour as the 3D view's dialogs reach it. The tour's manager
// lives above the 3D view; the program installs it here (without one the
// dialogs take part in no tour). A dialog joins the tour when it is made
// and leaves it before its window goes; the tour asks every joined dialog
// to register its windows (RegisterTourTargets) when it builds its markers.

#include "platform/win32/base/Types.h"

class ILirumPanoramaTour;

class ILirumPanoramaTourTargets {
 public:
  // Registers the dialog's windows under their tour element names
  // (ILirumPanoramaTour::RegisterWindow).
  virtual void RegisterTourTargets() = 0;

  // Joins the installed tour when the dialog's window is made; leaves the
  // tour it joined (once, even when another was installed since) before
  // its window goes.
  void JoinTour();
  void LeaveTour();

 protected:
  ~ILirumPanoramaTourTargets() = default;
  // A window as the tour element `name`, its marker at the element's own
  // corner and clipped on all four sides, as the 3D view's dialogs show.
  static void RegisterTourWindow(HWND window, const wchar_t* name);

 private:
  ILirumPanoramaTour* m_joinedTour = nullptr;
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
