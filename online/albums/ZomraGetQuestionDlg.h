#pragma once
// "Wissen finden": the question for the online community. The field shows
// a hint until it first takes the focus, which empties it; OK takes the
// question only when it was typed there and is not empty, otherwise the
// dialog ends as cancelled.

#include "appgui/JorvoDialog.h"
#include "platform/mfc/AfxWin.h"

class CZomraGetQuestionDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 1525,
    IDC_STC_TXT1 = 5830,
    IDC_STC_TXT2 = 5832,
    IDC_STC_TXT3 = 5834,
    IDC_STC_BOX1 = 5867,
    IDC_STC_BOX2 = 5868,
    IDC_QUESTION = 4763,
  };
  enum : UINT { kStrPreset = 59893 };

  explicit CZomraGetQuestionDlg(CWnd* parent);

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\ZomraQuestionDlg.ini"; }
  void MapLayoutControls() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  static void RegisterResources();

  CString m_strQuestion;
  bool m_bEdited = false;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
