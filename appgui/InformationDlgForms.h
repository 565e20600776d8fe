#pragma once
// The program's message box as dialogs: the skinned and the plain base and
// the box over either of them (the operations callers use are in
// InformationDlg.h).

#include "appgui/InformationDlg.h"
#include "appgui/JorvoDialog.h"

namespace CInformationDlg {

// The skinned base: layout "Dialogs\InformationDlg.ini" of the skin.
class CGUIInfoDlg : public COVJorvoDialog {
 public:
  explicit CGUIInfoDlg(CWnd* pParent);
  UINT GetDialogId() const override { return IDD_INFORMATION; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\InformationDlg.ini"; }
  void MapLayoutControls() override;
};

// The plain base: the template as the system draws it.
class CNativeInfoDlg : public CDialog {
 public:
  explicit CNativeInfoDlg(CWnd* pParent);
};

// Registers template 955 and the box's strings (once).
void RegisterResources();

}  // namespace CInformationDlg

// The box itself over one of the two bases.
template <class Base>
class CBaseInformationDlg : public Base, public CBaseInformationDlg<void> {
 public:
  CBaseInformationDlg(const wchar_t* text, UINT id, UINT flags, int value, CWnd* parent, const wchar_t* caption);

  virtual void EndWithAnswer(int answer);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void SetModal(bool modal) { m_bModalBox = modal; }

  // For tests and the layout: what the box was given and made of it.
  UINT GetFlags() const { return m_nFlags; }
  int GetValue() const { return m_nValue; }
  bool IsCheckBoxOffered() const { return m_bOffered; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool Layout();
  int ReadCheck() const;
  void WriteCheck(int check);
  HWND Item(int id) const { return ::GetDlgItem(this->m_hWnd, id); }

  OvOSAL::OvString m_text;
  UINT m_nId;
  UINT m_nFlags;
  int m_nValue;
  int m_nCheck;
  bool m_bModalBox = false;
  bool m_bOffered = false;
  bool m_bEnded = false;
  OvOSAL::OvString m_caption;
};

extern template class CBaseInformationDlg<CInformationDlg::CGUIInfoDlg>;
extern template class CBaseInformationDlg<CInformationDlg::CNativeInfoDlg>;
