#include "mainwindow/MainWindowInstall.h"

#include "app/AppSeams.h"
#include "app/Raradado.h"
#include "mainwindow/CDImportActions.h"
#include "mainwindow/ContentViewProgramHost.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/RaradaDoDlg.h"
#include "mainwindow/SplashDlg.h"
#include "playlists/PLGenEngine.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/user/Messages.h"

namespace {

class CAppSplash : public IAppSplash {
 public:
  // Returns at once: the splash's thread makes and paints its window while
  // the start-up's stages run on this thread.
  bool Start(const wchar_t* skinFolder) override { return m_dlg.Start(skinFolder); }
  // At most 5 s. The splash's thread makes the window under the splash's
  // own lock and activates it, which asks the window active before; were
  // the main window already there, a close of the splash from the main
  // window would wait for that lock while the splash thread waits for the
  // main window. The program so waits here before its main window. A
  // splash whose layout could not be made (no skin) never gets ready; once
  // its window shows, its thread is past making it, and nothing is left to
  // wait for.
  void WaitUntilShown() override {
    for (int waited = 0; waited < 5000; waited += 10) {
      COVThreadableDialogPtr dialog = m_dlg.GetDialog();
      if (dialog == nullptr || dialog->IsReady() || dialog->IsVisible()) break;
      // Messages the splash thread sends to this thread's windows meanwhile.
      MSG message;
      ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
      m_dlg.WaitForChange(10);
    }
  }
  void SetText(const wchar_t* text) override { m_dlg.SetText(text); }
  bool Stop(HWND owner) override { return m_dlg.Stop(owner); }

 private:
  CSplashDlg m_dlg;
};

class CSplashFactory : public ISplashFactory {
 public:
  IAppSplash* CreateSplash() override { return new CAppSplash(); }
  std::shared_ptr<void> Prefetch(const wchar_t* skinFolder) override { return CSplashDlg::Prefetch(skinFolder); }
};

class CMainWindowFactory : public IMainWindowFactory {
 public:
  CDialog* CreateMainWindow(CRaradaDoApp& app, int mode) override {
    if (mode != 2 && mode != 5) return nullptr;
    // The controller plays under the application's first (engine) and
    // second (player) lock; the application library cannot reach the
    // controller, so its window factory hands them over before the first
    // window (and again, unchanged, before a restarted one).
    CJorvoMain::GetInstance()->SetLocks(app.GetCriticalSection(0), app.GetCriticalSection(1));
    // The controller's CD import and the other file actions built here.
    CJorvoMain::GetInstance()->ConnectFileActions(ProgramFileActions());
    try {
      return new CJorvoGUI_Sonvera();
    } catch (CException* error) {
      // A missing resource of the window: the main loop makes no window.
      error->Delete();
      return nullptr;
    }
  }
};

CSplashFactory g_splashFactory;
CMainWindowFactory g_mainWindowFactory;

}  // namespace

void InstallSplash() { SetSplashFactory(&g_splashFactory); }
void RemoveSplash() {
  if (GetSplashFactory() == &g_splashFactory) SetSplashFactory(nullptr);
}

void InstallMainWindow() {
  InstallSplash();
  InstallContentViewProgramHost();
  // The generator's "too few titles" question opens the main window's
  // import dialog.
  SetPLGenImportOpener([] {
    if (auto* window = dynamic_cast<CRaradaDoDlg*>(AfxGetMainWnd())) window->ShowImportDialog();
  });
  SetMainWindowFactory(&g_mainWindowFactory);
}

void RemoveMainWindow() {
  if (GetMainWindowFactory() == &g_mainWindowFactory) SetMainWindowFactory(nullptr);
  // After the application's shut-down and before its locks go with it.
  CJorvoMain::DestroyInstance();
  RemoveContentViewProgramHost();
  SetPLGenImportOpener(nullptr);
  RemoveSplash();
}
