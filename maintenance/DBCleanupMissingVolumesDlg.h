#pragma once
// "Datenträger nicht gefunden ...": the clean-up's question about a volume
// that is not mounted but holds library records: keep them, remove every
// record of the volume, or look for the files elsewhere.

#include <string>

#include "appgui/JorvoDialog.h"

class CDBCleanupMissingVolumesDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 32912,
    IDC_STATIC1 = 5316,
    IDC_RADIO1 = 5247,
    IDC_RADIO2 = 5248,
    IDC_RADIO3 = 4199,
  };

  CDBCleanupMissingVolumesDlg(CWnd* pParent, const wchar_t* volumeName, const wchar_t* root, int records,
                              bool canCancel);
  ~CDBCleanupMissingVolumesDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\DBCleanupMissingVolumesDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // The chosen option once the dialog ended with IDOK: 0 keep, 1 remove,
  // 2 search elsewhere.
  int GetOption() const { return m_nOption; }

  // The clean-up's question (CScanDisplacedDBFiles::MissingVolumeQuestion),
  // asked on the window given to SetQuestionParent: the option, or -1 when
  // the user cancelled.
  static int Ask(const wchar_t* volumeName, const wchar_t* root, int records, bool canCancel);
  static CWnd* SetQuestionParent(CWnd* parent);
  static void RegisterResources();

 private:
  std::wstring m_name;
  std::wstring m_root;
  int m_nRecords;
  bool m_bCanCancel;
  int m_nOption = 0;
};
