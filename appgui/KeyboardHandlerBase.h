#pragma once
// The least of a keyboard handler that the dialogs route their keys to:
// the main window's and the dialogs' own handlers derive from it. The base
// takes no keys and has no command map, so a dialog whose handler is this
// base alone behaves as one without keys of its own.

#include "platform/mfc/AfxWin.h"

class CKeyToCommandMap;

class CKeyboardHandlerBase {
 public:
  virtual ~CKeyboardHandlerBase() = default;
  // True when the key was taken.
  virtual bool OnKeyDown(UINT key, UINT repeat, UINT flags) {
    (void)key, (void)repeat, (void)flags;
    return false;
  }
  virtual bool OnKeyUp(UINT key, UINT repeat, UINT flags) {
    (void)key, (void)repeat, (void)flags;
    return false;
  }
  // The map the handler's commands live in; null for a handler without.
  virtual CKeyToCommandMap* GetKeyToCommandMap() { return nullptr; }
  virtual void SetTargetWindow(CWnd* window) { m_pTarget = window; }
  virtual void SetCommandWindow(CWnd* window) { m_pCommand = window; }
  // Binds the shortcut file of the handler's default folder; false when
  // nothing was bound.
  virtual bool LoadShortcuts() { return false; }
  CWnd* GetTargetWindow() const { return m_pTarget; }
  CWnd* GetCommandWindow() const { return m_pCommand; }

 private:
  CWnd* m_pTarget = nullptr;
  CWnd* m_pCommand = nullptr;
};
