/*
 * Keeps at most one effects window in a file-level pointer: the toggle destroys and deletes a held
 * window, or creates one and stores it once Create has succeeded, and the queries read that
 * pointer.
 */
#include "effects/dialogs/EffectsWindowInstall.h"

#include "effects/dialogs/AudioFXPageDlg.h"
#include "effects/dialogs/MasterEQDlg.h"

namespace {

// The one window of the toggle (GUI thread only).
CMasterEQDlg* g_window = nullptr;

void DestroyOpenWindow() {
  if (g_window == nullptr) return;
  CMasterEQDlg* window = g_window;
  // Cleared before DestroyWindow, so a query made while the window is being torn down already
  // finds none.
  g_window = nullptr;
  // The window may have destroyed itself before; the object still has to be deleted.
  if (window->GetSafeHwnd() != nullptr) window->DestroyWindow();
  delete window;
}

}  // namespace

bool IsEffectsWindowShown() { return g_window != nullptr && g_window->GetSafeHwnd() != nullptr; }

bool ToggleEffectsWindow(CWnd* mainWindow, bool effectsPage) {
  if (g_window != nullptr) {
    DestroyOpenWindow();
    return false;
  }
  CMasterEQDlg* window = nullptr;
  UINT templateId = 0;
  if (effectsPage) {
    window = new CAudioFXPageDlg(mainWindow);
    templateId = CAudioFXPageDlg::IDD;
  } else {
    window = new CMasterEQDirectxDlg(CMasterEQDirectxDlg::IDD, mainWindow);
    templateId = CMasterEQDirectxDlg::IDD;
  }
  if (!window->Create(templateId, mainWindow)) {
    delete window;
    return false;
  }
  g_window = window;
  window->ShowWindow(SW_SHOW);
  return true;
}

void CloseEffectsWindow() { DestroyOpenWindow(); }

CWnd* GetOpenEffectsWindow() { return g_window; }
