#pragma once
// The greeting of the 3D collection view: it says that the view needs the
// songs' similarity analysis for all its functions and asks whether to
// analyse the collection first ("Ähnlichkeit analysieren", OK) or to start
// the view at once ("Panorama jetzt starten", cancel). Its box "Diese
// Meldung nicht mehr zeigen." is kept at the click in "LirumPanorama"
// "ShowWelcomeMessage" of the per-user program ini; 1 shows it no more.

#include "appgui/JorvoDialog.h"

class CLirumPanoramaWelcomeDlg : public CJorvoDlg {
 public:
  enum : UINT { IDD = 2258, IDC_DONT_SHOW_ME_AGAIN = 4786, IDC_WELCOME_MESSAGE = 7161 };
  enum : UINT { kStrMessage = 32 };

  CLirumPanoramaWelcomeDlg(UINT templateId, CWnd* parent);
  UINT GetTemplateId() const { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\LirumPanoramaWelcomeDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  // The box's state becomes the setting at once, whichever button then
  // ends the dialog.
  void OnDontShowAgainClicked();
  // False once the user asked not to see the greeting again (the setting
  // is 1); needs no window.
  static bool ShouldShow();

  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// The greeting as the collection-view page asks for it: -1 when it is not
// due, else the dialog's answer (1: analyse first).
int AskLirumPanoramaWelcome(CWnd* parent);
