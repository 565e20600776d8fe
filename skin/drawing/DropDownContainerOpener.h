#pragma once
// COV_DropDownContainerOpener: the mix-in by which a skinned button tells a
// drop-down container about its mouse activity, and through which the
// container asks for the button's rectangle and sends it messages.

#include "foundation/ListenerAccu.h"
#include "platform/win32/user/WinUser.h"

class IOV_DropDownContainerOpenerListener : public COV_Listener {
 public:
  ~IOV_DropDownContainerOpenerListener() override = default;
  virtual void OnOpenerMouseEvent(COV_Sender& sender, int message) = 0;
  virtual void OnOpenerMouseMove(COV_Sender& sender, int unused) = 0;
};

class COV_DropDownContainerOpenerListenerAccu : public COV_ListenerAccuT<IOV_DropDownContainerOpenerListener> {};

class COV_DropDownContainerOpener : public COV_DropDownContainerOpenerListenerAccu {
 public:
  enum : DWORD { eEventMouse = 1, eEventMouseMove = 2 };
  // The auto-repeat tick a button reports as a mouse event.
  static constexpr int kAutoRepeatTick = 0x4000;

  ~COV_DropDownContainerOpener() override = default;

  // Tells the listeners (mask 0 or bit 1); a new event of this opener raised
  // from inside a listener is not delivered.
  void NotifyMouseEvent(UINT controlId, int message);
  // Mask 0 or bit 2; re-entry ignored likewise.
  void NotifyMouseMove(UINT controlId);

  // Only when this object is also a window.
  virtual void GetOpenerRect(RECT* rect);
  virtual void SendToOpener(UINT message, WPARAM wParam);
};
