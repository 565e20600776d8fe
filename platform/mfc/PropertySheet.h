#pragma once
// CPropertySheet and CPropertyPage over the property sheets of the dialog
// manager (platform/win32/dialogs/PropSheet.h). A page is a CDialog made
// by the sheet when it is first shown; the PSN_ notifications reach its
// virtual OnSetActive, OnKillActive (UpdateData(TRUE)), OnApply (OnOK),
// OnReset (OnCancel) and OnQueryCancel. DoModal runs the framework's modal
// loop over a modeless sheet (as the framework does) and answers IDOK or
// IDCANCEL (-1 when the sheet cannot be made).
// Wizards (SetWizardMode) are not supported.

#include <vector>

#include "platform/mfc/Collections.h"
#include "platform/mfc/CommonControls.h"
#include "platform/mfc/Dialog.h"
#include "platform/win32/dialogs/PropSheet.h"

class CPropertySheet;

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)

 public:
  CPropertyPage();
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0, DWORD dwSize = sizeof(PROPSHEETPAGE));
  explicit CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption = 0, DWORD dwSize = sizeof(PROPSHEETPAGE));
  void Construct(UINT nIDTemplate, UINT nIDCaption = 0);
  void Construct(LPCTSTR lpszTemplateName, UINT nIDCaption = 0);
  ~CPropertyPage() override;

  // The sheet's Übernehmen button follows the pages' modified flags.
  void SetModified(BOOL bChanged = TRUE);
  void CancelToClose();
  LRESULT QuerySiblings(WPARAM wParam, LPARAM lParam);

  virtual BOOL OnSetActive();   // first time nothing, later UpdateData(FALSE); FALSE refuses
  virtual BOOL OnKillActive();  // UpdateData(TRUE); FALSE keeps the page
  virtual BOOL OnApply();       // OnOK(); FALSE keeps the sheet open on this page
  virtual void OnReset();       // OnCancel()
  virtual BOOL OnQueryCancel(); // FALSE keeps the sheet open
  void OnOK() override;         // nothing (the sheet's OK is not the page's)
  void OnCancel() override;

  BOOL PreTranslateMessage(MSG* pMsg) override;

  PROPSHEETPAGE m_psp{};
  CString m_strCaption;
  BOOL m_bFirstSetActive = TRUE;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  CPropertySheet* GetParentSheet();

 private:
  CString m_strTemplate;
  friend class CPropertySheet;
};

class CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)

 public:
  CPropertySheet();
  explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  void Construct(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  void Construct(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CPropertySheet() override;

  virtual INT_PTR DoModal();
  // Modeless: the sheet stays until DestroyWindow (OK and Abbrechen only
  // make GetActivePage answer NULL). dwStyle/dwExStyle: -1 for the defaults.
  virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = static_cast<DWORD>(-1), DWORD dwExStyle = 0);

  void AddPage(CPropertyPage* pPage);
  void RemovePage(CPropertyPage* pPage);
  void RemovePage(int nPage);
  int GetPageCount() const;
  CPropertyPage* GetPage(int nPage) const;
  int GetPageIndex(CPropertyPage* pPage);
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  BOOL SetActivePage(int nPage);
  BOOL SetActivePage(CPropertyPage* pPage);
  void SetTitle(LPCTSTR lpszText, UINT nStyle = 0);
  CTabCtrl* GetTabControl() const;  // a temporary object over the sheet's tab control
  BOOL PressButton(int nButton);
  void EndDialog(int nEndID);

  BOOL ContinueModal() override;

  BOOL PreTranslateMessage(MSG* pMsg) override;
  virtual BOOL OnInitDialog();

  PROPSHEETHEADER m_psh{};
  CString m_strCaption;
  CWnd* m_pParentWnd = nullptr;
  BOOL m_bModeless = FALSE;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void BuildPropPageArray();
  void CommonConstruct(CWnd* pParentWnd, UINT iSelectPage);

 private:
  CPtrArray m_pages;
  std::vector<HPROPSHEETPAGE> m_handles;
  friend int AfxPropSheetCallback(HWND, UINT, LPARAM);
};
