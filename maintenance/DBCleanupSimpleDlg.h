#pragma once
// "Datenbankbereinigung": checks every media record of the library for a
// file that no longer exists and offers the removal of those records as one
// decision. The check runs on the GUI thread from a timer and keeps the
// dialog alive by pumping its messages.

#include <string>

#include "appgui/JorvoDialog.h"
#include "maintenance/LibraryCleanup.h"

class CDBCleanupSimpleDlg : public CJorvoDlg, public IScanDisplacedDBFilesProgress {
 public:
  enum : UINT {
    IDD = 32588,
    IDC_PROGRESS = 4589,
    IDC_STATIC2 = 5317,
    IDC_EXPERT = 5310,
  };
  enum : UINT {
    kStrQuestion = 59667,
    kStrAfterImport = 64046,
    kStrResult = 64047,
    kStrNothingToDo = 62080,
    kStrSure = 64786,
    kStrWriting = 64048,
    kStrChecking = 64577,
    kStrOptimizing = 60175,
  };

  CDBCleanupSimpleDlg(bool afterImport, CWnd* pParent);
  ~CDBCleanupSimpleDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\DBCleanupSimpleDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // IScanDisplacedDBFilesProgress
  void SetProgress(int position, const wchar_t* text) override;
  bool CanCancel() override { return !m_bAfterImport; }

  CScanDisplacedDBFiles& GetScanner() { return m_scanner; }
  // Whether the thread "LirumOptimize" runs: the optimisation of the music
  // recommendations that the check waits for.
  static bool IsOptimizing();
  static void RegisterResources();
  // The question text of the main window's command, and the dialog's texts.
  static OvOSAL::OvString Text(UINT id);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void RunCheck();
  void SetText(const wchar_t* text);
  void EnableButton(UINT id, bool enable);

  bool m_bAfterImport;
  bool m_bChecked = false;
  bool m_bEnded = false;
  CScanDisplacedDBFiles m_scanner;
};

// The whole clean-up, modal; `afterImport` runs it after a restored
// library, without a way to cancel. Returns the dialog's result.
int RunLibraryCleanup(bool afterImport, CWnd* parent);
