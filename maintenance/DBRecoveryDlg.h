#pragma once
// "Wiederherstellen eines früheren Datenbankstandes": after an earlier state
// of the library was restored, the library records of files on local fixed
// drives that changed on disk since they were stored are collected, and the
// user decides which side wins: the files (their information is read again)
// or the library (its tags are written back into the files). When nothing
// changed the dialog ends by itself with IDCANCEL.

#include <deque>

#include "appgui/JorvoDialog.h"

class CFileInfo;

class CDBRecoveryDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 24151,
    IDC_PROGRESS = 4589,
    IDC_STATIC2 = 5317,
    IDC_STATIC3 = 5318,
    IDC_RADIO1 = 5247,
    IDC_RADIO2 = 5248,
    IDC_DLG_FRAME = 4673,
  };
  // What wins: the files' information, or the library's written into them.
  enum EChoice : int { eTakeFromFiles = 0, eWriteIntoFiles = 1 };

  explicit CDBRecoveryDlg(CWnd* parent = nullptr);
  ~CDBRecoveryDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\DBRecoveryDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  // Reads the library once and keeps the records whose files changed; with
  // a window, enables the choice when there are any and otherwise ends the
  // dialog. False when the library could not be read (reported).
  bool CollectChangedFiles();
  bool IsCollected() const { return m_bCollected; }
  size_t GetChangedCount() const { return m_changed.size(); }
  const std::deque<CFileInfo*>& GetChangedFiles() const { return m_changed; }
  // Applies the choice to every collected record (the work of "OK").
  void ApplyChoice(int choice);

  static void RegisterResources();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void SetProgress(int permille);
  // Works off the pending messages; false when a quit request was among
  // them (posted again).
  bool PumpMessages();
  void EnableControl(UINT id, bool enable);
  void ReleaseChanged();

  int m_nChoice = eTakeFromFiles;
  UINT_PTR m_nStartTimer = 0;
  bool m_bCollected = false;
  bool m_bApplied = false;
  std::deque<CFileInfo*> m_changed;
};

// The follow-up of a restored library: runs the dialog modally without a
// parent window. Returns its result.
int RunLibraryRecovery();
