#pragma once
// A one-line text prompt: a title, one or two lines of text above the
// field, and the name the user types (preset with the current one).

#include "appgui/JorvoDialog.h"
#include "platform/mfc/AfxWin.h"

class CGeneralGetNameDlg : public COVJorvoDialog {
 public:
  enum : UINT { IDD = 2280, IDC_STC_TXT1 = 5830, IDC_STC_TXT2 = 5832, IDC_EDT_PRESET = 7235 };

  // Texts from string ids; 0 leaves a text empty.
  CGeneralGetNameDlg(UINT titleId, UINT text1Id, UINT text2Id, const wchar_t* name, CWnd* parent);

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\TagsFromFNPreset.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  CString m_strText1, m_strText2, m_strTitle;
  CString m_strName;
};
