#pragma once
// The message trap: lets a window (typically a dialog) see and veto the
// messages of other windows. Each trapped window is subclassed; for every
// message it receives, the trap first sends its notification message to the
// receiver (WPARAM 0, LPARAM the address of a record of the message); when
// the receiver answers 0, the message is swallowed.
//
// Subclassing, sending and the default window procedure belong to the window
// layer. Until that layer exists the trap reaches them through
// IMsgTrapWindowing (SetMsgTrapWindowing); without one installed, Attach
// fails as SetWindowLongW fails on a handle that names no window
// (ERROR_INVALID_WINDOW_HANDLE) and nothing is trapped. When the window layer
// arrives, CMsgTrap takes CWnd as its base, the receiver becomes a CWnd and
// PreTranslateMessage overrides CWnd's (an MSG begins with the four fields
// of TrapRecord, so the address handed on is the same).

#include "platform/win32/base/Types.h"

// The window procedure type as user32 has it (the window layer's identical
// typedef may be seen as well).
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

namespace OvOSAL {

// What the trap needs of the window layer.
class IMsgTrapWindowing {
 public:
  virtual ~IMsgTrapWindowing() = default;
  // SetWindowLongW(window, GWL_WNDPROC, procedure): the previous procedure,
  // null (with the last error set) when the window does not exist.
  virtual WNDPROC SetWindowProcedure(HWND window, WNDPROC procedure) = 0;
  virtual LRESULT CallWindowProcedure(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual LRESULT DefWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual LRESULT SendMessageTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// Installs the window layer's implementation (null removes it). Traps are
// attached and destroyed on the GUI thread, which installs this once.
void SetMsgTrapWindowing(IMsgTrapWindowing* windowing);
IMsgTrapWindowing* GetMsgTrapWindowing();

class CMsgTrap {
 public:
  // The first four fields of MSG: what the receiver is shown.
  struct TrapRecord {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  struct TrapMapElement {
    CMsgTrap* trap;
    WNDPROC previous;
  };

  static constexpr UINT kNoNotification = 0;  // WM_NULL

  CMsgTrap();
  // Puts back the previous window procedure of every window this trap
  // subclassed (also of windows destroyed meanwhile) and drops their entries.
  virtual ~CMsgTrap();
  CMsgTrap(const CMsgTrap&) = delete;
  CMsgTrap& operator=(const CMsgTrap&) = delete;

  // The receiver window (its handle until the window layer gives CWnd) and
  // the notification message id.
  void SetReceiver(HWND receiver, UINT notification);
  // Subclasses the window; ignored for a null handle. False when the window
  // could not be subclassed (nothing is stored then).
  bool Attach(HWND window);
  // For messages of the trap's own window: TRUE when the receiver vetoed it.
  virtual BOOL PreTranslateMessage(TrapRecord* message);

  // The procedure every trapped window runs.
  static LRESULT CALLBACK TrapWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Number of windows in the process-wide trap table.
  static int GetTrappedCount();

 private:
  HWND m_pReceiver;
  UINT m_nNotification;
};

}  // namespace OvOSAL
