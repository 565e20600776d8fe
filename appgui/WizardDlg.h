#pragma once
// The wizard frame: a skinned dialog with "back", "next", OK and cancel
// buttons and a page area in which it shows one page (a skinned child
// dialog) at a time. It asks the current page which buttons it allows and
// labels OK and cancel differently on the last page. Pages are created on
// their first activation and stay (hidden) afterwards, so their values
// survive going back and forth.

#include <vector>

#include "appgui/JorvoDialog.h"
#include "foundation/OvString.h"

class CWizardDlgBase;

constexpr UINT IDD_WIZARD_DLG_BASE = 7126;
enum : UINT { IDC_WIZARD_BACK = 5331, IDC_WIZARD_NEXT = 4704, IDC_WIZARD_PAGE_AREA = 7127 };
enum : UINT { IDS_WIZARD_FINISH = 64007, IDS_WIZARD_OK = 64008, IDS_WIZARD_CANCEL = 62123 };

class CWizardPageBase {
 public:
  virtual ~CWizardPageBase() = default;
  // `rect` in the wizard's client coordinates.
  virtual void Activate(CWizardDlgBase* wizard, const RECT& rect) = 0;
  virtual void Deactivate(CWizardDlgBase* wizard) = 0;
  virtual BOOL CanGoBack() { return TRUE; }
  virtual BOOL CanGoNext() { return TRUE; }
  virtual BOOL CanFinish() { return TRUE; }
  virtual BOOL CanCancel() { return TRUE; }
  // Two hooks the frame never calls; a wizard may use them for its pages.
  virtual void OnWizardHook1(LPARAM) {}
  virtual void OnWizardHook2(LPARAM) {}
  virtual void SetWizard(CWizardDlgBase* wizard) { m_pWizard = wizard; }
  virtual void ClearWizard(CWizardDlgBase*) { m_pWizard = nullptr; }
  CWizardDlgBase* GetWizard() const { return m_pWizard; }

 protected:
  CWizardDlgBase* m_pWizard = nullptr;
};

class CWizardPageDlgBase : public COVJorvoDialog, public CWizardPageBase {
 public:
  CWizardPageDlgBase(UINT templateId, CWizardDlgBase* wizard);
  void Activate(CWizardDlgBase* wizard, const RECT& rect) override;
  void Deactivate(CWizardDlgBase* wizard) override;
  // Enter and Escape inside a page act on the wizard; the page stays.
  void OnOK() override;
  void OnCancel() override;

  UINT GetDialogId() const override { return m_nTemplateId; }
  const wchar_t* GetLayoutFileName() const override { return nullptr; }
  void MapLayoutControls() override {}

 private:
  UINT m_nTemplateId;
  CWnd* m_pParentWizard;
};

class CWizardDlgBase : public COVJorvoDialog {
 public:
  CWizardDlgBase(UINT templateId, CWnd* parent);
  ~CWizardDlgBase() override;

  // Registers the frame's template and texts (once).
  static void RegisterResources();

  void AddPage(CWizardPageBase* page);
  BOOL GoToPage(int index);
  virtual void UpdateButtons();
  virtual BOOL CanGoBack();
  virtual BOOL CanGoNext();
  virtual BOOL CanFinish();
  virtual BOOL CanCancel();

  int GetCurrentIndex() const { return m_nCurrentIndex; }
  CWizardPageBase* GetCurrentPage() const { return m_pCurrentPage; }
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }

  // COVJorvoDialog
  BOOL OnInitDialog() override;
  UINT GetDialogId() const override { return m_nTemplateId; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\WizardDlgBase.ini"; }
  void MapLayoutControls() override;

  // A derived wizard sets these before the dialog is initialised; a text
  // id of 0 hides its button.
  OvOSAL::OvString m_strTitle;
  UINT m_nOkTextId = IDS_WIZARD_OK;
  UINT m_nOkTextIdLast = IDS_WIZARD_FINISH;
  UINT m_nCancelTextId = IDS_WIZARD_CANCEL;
  UINT m_nCancelTextIdLast = IDS_WIZARD_CANCEL;
  int m_nStartPage = 0;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void LabelButton(UINT id, UINT textId, UINT textIdLast, bool last);

  UINT m_nTemplateId;
  std::vector<CWizardPageBase*> m_pages;  // not owned
  CWizardPageBase* m_pCurrentPage = nullptr;
  int m_nCurrentIndex = -1;
};
