#pragma once
// The main window as the main controller sees it: CRaradaDoDlg holds one
// CMainWindowLink, connects it to CJorvoMain when its interface is set up
// and disconnects it before the window goes. A separate object, so that the
// controller's PostMessage/SendMessage do not hide the window's own.

#include <memory>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CWnd;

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
  // The window's sides of the progress display (the transport console's
  // progress area and a taskbar that has no button) and the media lists'
  // progress dialogs; removed while they are still the installed ones.
  void InstallProgress();
  void RemoveProgress();
  // Message 1412: the first-start wizard (kind 0) or the consent question.
  void OnFirstStart(WPARAM kind);
  // Stands in for the first-start wizard (tests); null: the real one.
  using WizardRunner = bool (*)(CWnd* parent, OvOSAL::OvString& source);
  static void SetWizardRunner(WizardRunner run);
  // Stands in for the welcome screen shown before the wizard (tests); null:
  // the real one (CPromotionScreen).
  using PromotionRunner = void (*)(CWnd* parent);
  static void SetPromotionRunner(PromotionRunner run);

 private:
  class CSeam;
  class CKeyboardHost;
  class CProgressSides;
  class CFirstStartActions;
  std::unique_ptr<CSeam> m_pSeam;
  std::unique_ptr<CKeyboardHost> m_pKeyboardHost;
  std::unique_ptr<CProgressSides> m_pProgress;
  std::unique_ptr<CFirstStartActions> m_pFirstStart;
};
