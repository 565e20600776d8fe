#pragma once
// The window layer's side of the foundation library's seams: the crash
// dialog (template 2247), the waiting dialog of the portioned waits, the
// performance monitor's window and the system's CPU usage, the message
// trap's subclassing, the restart hand-over's messages and atoms, and the
// message pump of the thread classes. The application object installs them
// all right after the crash guard and removes them at the end of its
// shut-down.

#include <string>

#include "appgui/JorvoDialog.h"
#include "platform/win32/base/Types.h"

struct CCrashDialogModel;
class ICrashDialogPresenter;
class IWaitFeedbackUI;
class IRestartMessenger;
class IThreadMessagePump;
class IPerformanceMonitorWindow;
class CPerformanceDialog;
namespace OvOSAL {
class IMsgTrapWindowing;
}

// Installs every implementation below into its seam; RemoveFoundationSeams
// takes back those that are still ours.
void InstallFoundationSeams();
void RemoveFoundationSeams();

// The implementations, for the application object and the tests.
ICrashDialogPresenter* GetCrashDialogPresenterImpl();
IWaitFeedbackUI* GetWaitFeedbackUIImpl();
OvOSAL::IMsgTrapWindowing* GetMsgTrapWindowingImpl();
// The restart hand-over's messenger (CRestartHelper::SetMessenger): the
// registered message, the main window and string atoms of the process.
IRestartMessenger* GetRestartMessengerImpl();
// The text of an atom the messenger handed out, empty when it names none.
std::wstring RestartAtomText(ATOM atom);
IThreadMessagePump* GetThreadMessagePumpImpl();
IPerformanceMonitorWindow* CreatePerformanceMonitorWindow(CPerformanceDialog* monitor);
// The system's CPU usage in percent since the previous call (since the
// system started on the first), values below 0.1 as 0; -1 when the system
// times can't be read.
double GetSystemCpuUsage();

// The crash dialog: four buttons, each ends the dialog with its id; Esc is
// "Programm schließen". A button that is disabled ends nothing, not even
// through Enter.
class CCrashDlg : public CJorvoDlg {
 public:
  enum { IDD = 2247, IDC_SEND_REPORT = 7080, IDC_PASS_TO_WINDOWS = 6228 };
  explicit CCrashDlg(const CCrashDialogModel& model);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void EndIfEnabled(int id);
  const CCrashDialogModel& m_model;
};
