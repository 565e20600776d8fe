#pragma once
// The main window as the main controller sees it: CRaradaDoDlg holds one
// CMainWindowLink, connects it to CJorvoMain when its interface is set up
// and disconnects it before the window goes. A separate object, so that the
// controller's PostMessage/SendMessage do not hide the window's own.

#include <memory>

class CRaradaDoDlg;
class IJorvoMainWindow;

class CMainWindowLink {
 public:
  explicit CMainWindowLink(CRaradaDoDlg& window);
  ~CMainWindowLink();
  CMainWindowLink(const CMainWindowLink&) = delete;
  CMainWindowLink& operator=(const CMainWindowLink&) = delete;

  // Connects the window to the controller (made here if need be).
  void Connect();
  // Disconnects it, if the controller still holds this window.
  void Disconnect();
  IJorvoMainWindow* GetSeam();
  // The window as the keyboard handlers' host; removed only while it is
  // still the installed one.
  void InstallKeyboardHost();
  void RemoveKeyboardHost();

 private:
  class CSeam;
  class CKeyboardHost;
  std::unique_ptr<CSeam> m_pSeam;
  std::unique_ptr<CKeyboardHost> m_pKeyboardHost;
};
