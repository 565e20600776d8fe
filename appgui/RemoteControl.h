#pragma once
// Remote-control buttons for the windows that take shortcuts. Every
// keyboard handler is a consumer; the process-wide list hands each button
// (and the keyboard's media keys, which arrive as application commands) to
// all of them. The list is made on first use and lives as long as it has
// consumers: a dialog's handler leaving does not cut the main window's off.

#include <vector>

#include "platform/win32/base/Types.h"

class CRemoteControlConsumer {
 public:
  virtual ~CRemoteControlConsumer() = default;
  // state: 0 pressed, -1 released, any other value repeated.
  virtual void OnRemoteControlButton(int button, int state) = 0;
};

// The remote command of an application command (WM_APPCOMMAND), 0 for the
// ignored ones (volume mute among them): volume down/up 15/14, next and
// previous track 41/40, stop 43, play/pause 42, play 39, pause 42, record
// 44, fast forward 41, rewind 40, channel up/down 16/17.
int MapAppCommandToRemote(int appCommand);

class CRemoteControlConsumerList {
 public:
  // The list, made on first use.
  static CRemoteControlConsumerList* GetInstance();
  // The list when it exists; null otherwise (nothing is made).
  static CRemoteControlConsumerList* GetExisting();
  // Deletes the list once no consumer is left in it; with consumers it
  // stays (they still want their buttons).
  static void Release();
  // True when a remote control is connected and ready. There is no bridge
  // to one on this system unless a probe says otherwise.
  static bool IsRemoteControlAvailable();
  using AvailabilityProbe = bool (*)();
  static AvailabilityProbe SetAvailabilityProbe(AvailabilityProbe probe);

  // Appends unless listed.
  void AddConsumer(CRemoteControlConsumer* consumer);
  // False when it was not listed.
  bool RemoveConsumer(CRemoteControlConsumer* consumer);
  int GetConsumerCount() const { return static_cast<int>(m_consumers.size()); }
  // Hands a button to every consumer; one that leaves during the call is
  // not called any more.
  void Dispatch(int button, int state);
  // The main window's window procedure passes every message here first:
  // WM_APPCOMMAND of a media key gives its remote button
  // (MapAppCommandToRemote), pressed and at once released. True when the
  // message was such a key.
  bool OnAppCommand(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  CRemoteControlConsumerList() = default;
  std::vector<CRemoteControlConsumer*> m_consumers;
};
