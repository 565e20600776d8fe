#pragma once
// CDialog: a framework window over the dialog manager's "#32770" windows,
// modeless (Create, CreateIndirect) or modal (DoModal: the framework's own
// loop, RunModalLoop, over a modeless dialog with its owner disabled), and
// CDialogTemplate, an in-memory dialog template whose font can be changed.
//
// The object is attached while the window is created: the dialog
// procedure of the framework subclasses the window at its first message,
// so OnInitDialog, the message map and DoDataExchange all run in the
// object. Messages a CDialog does not handle go to DefDlgProcW.

#include "platform/mfc/DataExchange.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/dialogs/Dialogs.h"

class CFont;

typedef DLGTEMPLATE* LPDLGTEMPLATE;
typedef const DLGTEMPLATE* LPCDLGTEMPLATE;


// WM_KICKIDLE: wParam MSGF_DIALOGBOX, lParam the idle count; a handler
// answers non-zero to be called again (ON_MESSAGE(WM_KICKIDLE, OnKickIdle)).

// The dialog procedure of framework dialogs (WM_INITDIALOG → OnInitDialog).
INT_PTR AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  CDialog();
  explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Modeless. The template is looked up in AfxGetResourceHandle() first,
  // then in the program's own resources. FALSE when the template is
  // missing (ERROR_RESOURCE_NAME_NOT_FOUND) or creation failed.
  virtual BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  // lpDialogInit: RT_DLGINIT data for the combo and list boxes, or NULL.
  virtual BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr,
                              void* lpDialogInit = nullptr);
  virtual BOOL CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = nullptr);

  // Modal. InitModalIndirect sets the template DoModal uses instead of the
  // named one. DoModal answers EndDialog's value, IDCANCEL when WM_QUIT
  // ended the loop early (the quit is posted again) and -1 when the dialog
  // could not be made.
  BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr, void* lpDialogInit = nullptr);
  BOOL InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = nullptr);
  virtual INT_PTR DoModal();
  // Ends a modal dialog's loop with nResult; a modeless one is only hidden.
  void EndDialog(int nResult);

  // The framework's modal loop (a CWnd's on Windows): messages go through
  // the thread's PreTranslateMessage (so the dialog's IsDialogMessage) and
  // are dispatched; while the queue is empty the owner gets WM_ENTERIDLE
  // and the window WM_KICKIDLE unless the flags say otherwise. Runs while

  // Focus moves as Tab, Shift+Tab and WM_NEXTDLGCTL do.
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void SetDefID(UINT nID);
  DWORD GetDefID() const;
  void MapDialogRect(LPRECT lpRect) const;
  BOOL IsDialogMessage(LPMSG lpMsg);
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton);
  void SetDlgItemText(int nID, LPCTSTR lpszString);
  int GetDlgItemText(int nID, CString& rString) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
  CWnd* GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;

  // Data exchange (CWnd's on Windows): TRUE moves the controls' values into
  // the members (and validates), FALSE the members into the controls.
  // FALSE when validation failed (the control has the focus).
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* pDX);

  virtual BOOL OnInitDialog();
  virtual void OnSetFont(CFont* pFont);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The dialog's font (WM_GETFONT); a temporary CFont.
  CFont* GetFont() const;

  LPCTSTR m_lpszTemplateName = nullptr;  // string or MAKEINTRESOURCE
  UINT m_nIDHelp = 0;
  LPCDLGTEMPLATE m_lpDialogTemplate = nullptr;
  HGLOBAL m_hDialogTemplate = nullptr;
  void* m_lpDialogInit = nullptr;
  CWnd* m_pParentWnd = nullptr;
  HWND m_hWndTop = nullptr;  // the owner DoModal disabled
  BOOL m_bModal = FALSE;

 protected:
  virtual void OnOK();
  virtual void OnCancel();
  // Called before the window is made; FALSE stops creation.
  virtual BOOL PreCreateDialog() { return TRUE; }
  // Creates the window from the template with the framework's procedure.
  BOOL CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst);
  // Applies RT_DLGINIT data (CB_ADDSTRING/LB_ADDSTRING entries) to the controls.
  BOOL ExecuteDlgInit(LPCTSTR lpszResourceName);
  BOOL ExecuteDlgInit(void* lpResource);

  afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT HandleSetFont(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  void CommonConstruct();
  CString m_strTemplateName;  // owns a string template name
  friend INT_PTR AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
};

// BOOL OnInitDialog(): the framework calls the virtual function itself; the
// entry is accepted in a map for code written that way and does nothing more.
#define ON_WM_INITDIALOG()

// A copy of a dialog template (DLGTEMPLATE or DLGTEMPLATEEX) in a global
// memory block, whose font can be read and replaced; the template is
// rewritten with its items moved to their new DWORD alignment, as the
// framework's class does.
class CDialogTemplate {
 public:
  CDialogTemplate(const DLGTEMPLATE* pTemplate = nullptr);
  explicit CDialogTemplate(HGLOBAL hGlobal);
  ~CDialogTemplate();
  CDialogTemplate(const CDialogTemplate&) = delete;
  CDialogTemplate& operator=(const CDialogTemplate&) = delete;

  // Copies a template (FALSE for a malformed one, the old copy stays).
  BOOL SetTemplate(const DLGTEMPLATE* pTemplate, UINT cb);
  // The RT_DIALOG resource of that name (AfxGetResourceHandle first).
  BOOL Load(LPCTSTR lpDialogTemplateID);
  // Gives the block away (the caller frees it with GlobalFree).
  HGLOBAL Detach();
  BOOL HasFont() const;
  // Sets DS_SETFONT and the face and point size; the weight and italic of
  // an extended template are kept.
  BOOL SetFont(LPCTSTR lpFaceName, WORD nFontSize);
  BOOL GetFont(CString& strFaceName, WORD& nFontSize) const;
  // The template's size in dialog units and in pixels (through its font).
  void GetSizeInDialogUnits(SIZE* pSize) const;
  void GetSizeInPixels(SIZE* pSize) const;

  static BOOL GetFont(const DLGTEMPLATE* pTemplate, CString& strFaceName, WORD& nFontSize);
  static UINT GetTemplateSize(const DLGTEMPLATE* pTemplate);

  HGLOBAL m_hTemplate = nullptr;
  DWORD m_dwTemplateSize = 0;
  BOOL m_bSystemFont = FALSE;

 private:
  void Replace(const void* bytes, size_t size);
};
