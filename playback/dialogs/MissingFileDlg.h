#pragma once
// The missing-file windows: the first tells the user that a title was not
// found at its stored location and offers to search for it, to remove it
// or to cancel; the second searches the disk for files of the same name
// (CMissingFileSearch), lists the matches and lets the user pick one or
// browse for the file.

#include <memory>

#include "appgui/JorvoDialog.h"
#include "foundation/OvString.h"
#include "foundation/ThreadSynchronizer.h"
#include "media/FileInfo.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"

class CMissingFileSearch;

// Takes the path that the user chose for a missing file.
class IMissingFilePathReceiver {
 public:
  virtual ~IMissingFilePathReceiver() = default;
  virtual void SetNewPath(const wchar_t* path) = 0;
};

// 0 cancelled (or a folder record), 1 "Titel entfernen", 2 a path was
// chosen and handed to the receiver. The parent defaults to the current
// thread's main window.
int ShowMissingFileDialog(const CFileInfo& file, IMissingFilePathReceiver* receiver, CWnd* parent = nullptr);

class CMissingFileDlg : public COVJorvoDialog {
 public:
  enum { IDD = 2214, IDC_BUTTON1 = 4428, IDC_BUTTON2 = 4429, IDC_STATIC1 = 5316 };
  CMissingFileDlg(const CFileInfo& file, CWnd* parent);

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\MissingFileDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CFileInfo m_file;
  COV_UniButton m_btnCancel, m_btnSearch, m_btnRemove;
  COV_Static m_txtMessage;
};

class CMissingFileDlgEx : public COVJorvoDialog, public CThreadSynchronizer {
 public:
  enum {
    IDD = 32712,
    IDC_PATH = 5034,
    IDC_STATIC1 = 5316,
    IDC_STATIC2 = 5317,
    IDC_STATIC3 = 5318,
    IDC_BROWSE = 1836,
    IDC_PROGRESS1 = 4589,
  };
  static constexpr int kProgressRange = 1000;

  CMissingFileDlgEx(const CFileInfo& file, CWnd* parent);
  ~CMissingFileDlgEx() override;

  // After the window ended with OK: the chosen path (empty until one is).
  const OvOSAL::OvString& GetChosenPath() const { return m_chosen; }
  int GetMatchCount() const { return m_nMatches; }
  int GetProgress() const { return m_nProgress; }
  bool IsSearchFinished() const { return m_bFinished; }

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\MissingFileDlgEx.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnSynchronize(DWORD argument) override;

 private:
  void AddCandidate(const wchar_t* path, bool select);
  void Browse();
  void StopSearch();
  void ShowProgress();
  void SetItemText(int id, const wchar_t* text);

  CFileInfo m_file;
  OvOSAL::OvString m_chosen;
  OvOSAL::OvString m_template;
  std::unique_ptr<CMissingFileSearch> m_pSearch;
  int m_nMatches = 0;
  int m_nProgress = 0;
  bool m_bFinished = false;
  COV_UniButton m_btnOk, m_btnCancel, m_btnBrowse;
  COV_Static m_txtMessage, m_txtFolder, m_txtLabel;
};
