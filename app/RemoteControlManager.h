#pragma once
// The remote control: the buttons of an X10 radio remote (through its
// outside bridge) and the keyboard's media keys, turned into the numbered
// remote commands 1 to 44 and handed to every consumer of the process-wide
// consumer list (CRemoteControlConsumerList, the keyboard handlers).
//
// The X10 bridge does not exist on this system: the source says
// unavailable, logs one line, and no X10 events arrive; the media keys work.
// The manager holds the consumer list while it lives, and gives it up on
// destruction only when no consumer is left (the list counts them).

#include "appgui/RemoteControl.h"
#include "platform/win32/base/Types.h"

class CRemoteControlConsumer;
class CRemoteControlConsumerList;

// The command of an X10 button name (without regard to case), 0 for an
// unknown name; `value` -1 also takes "rbuttonup" and "lbuttonup" (both 3).
int LookUpRemoteButton(const wchar_t* name, int value);

class CRemoteControl {
 public:
  virtual ~CRemoteControl() = default;
  virtual bool IsAvailable() = 0;
  // Calls every consumer of the process-wide list with the command and the
  // value, in list order (nothing while there is no list).
  void Dispatch(int command, int value);
};

class CX10RemoteControl : public CRemoteControl {
 public:
  CX10RemoteControl();
  bool IsAvailable() override { return m_available; }
  // A bridge event: the kind, the button name and the value text. Only kind
  // "recvrf" (any case) with both texts counts.
  void OnBridgeEvent(const wchar_t* kind, const wchar_t* button, const wchar_t* value);

 private:
  bool m_available = false;
};

class CRemoteControlManager {
 public:
  // Made on first use.
  static CRemoteControlManager* GetInstance();
  static void DestroyInstance();
  static bool Exists();

  // False when the consumer is already listed (or null).
  bool AddConsumer(CRemoteControlConsumer* consumer);
  bool RemoveConsumer(CRemoteControlConsumer* consumer);
  int GetConsumerCount() const;
  bool IsAvailable() const;
  // Only WM_APPCOMMAND is looked at: its mapped command goes to every
  // consumer with 0, then to every consumer with -1. Never marks the
  // message handled (false).
  bool OnAppCommand(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  CRemoteControlManager();
  ~CRemoteControlManager();

  CX10RemoteControl* m_source = nullptr;
};
