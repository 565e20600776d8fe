#pragma once
// The framework's common-dialog classes over the common dialogs of the
// layer (platform/win32/commdlg): CFileDialog (open and save, one or many
// files), CColorDialog and CFontDialog. DoModal answers IDOK or IDCANCEL
// (CommDlgExtendedError tells a failure from a cancel).
//
// CFileDialog uses the explorer-style hook: while the dialog is open the
// object is attached to the hook's child dialog (GetParent() is the file
// dialog itself) and gets OnInitDialog, OnInitDone, OnFolderChange,
// OnFileNameChange, OnTypeChange and OnFileNameOK (TRUE keeps the dialog
// open). The "Vista style" flag is accepted and changes nothing.

#include "platform/mfc/Collections.h"
#include "platform/mfc/Dialog.h"
#include "platform/win32/commdlg/CommDlg.h"

class CDC;

class CCommonDialog : public CDialog {
  DECLARE_DYNAMIC(CCommonDialog)

 public:
  explicit CCommonDialog(CWnd* pParentWnd);

 protected:
  void OnOK() override;
  void OnCancel() override;
  // The owner a common dialog gets: the parent's top-level window, else the main window.
  HWND OwnerWindow() const;
};

class CFileDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CFileDialog)

 public:
  // lpszFilter: "text|pattern|text|pattern||" (the framework's form).
  explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);

  INT_PTR DoModal() override;

  // After DoModal (or, for the folder, while open): the chosen file.
  CString GetPathName() const;   // the whole path (with several files: the folder)
  CString GetFileName() const;   // name with extension
  CString GetFileExt() const;    // extension without the dot
  CString GetFileTitle() const;  // name without extension
  CString GetFolderPath() const;
  BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
  // Several files (OFN_ALLOWMULTISELECT): "folder\0name\0name\0\0"; one file: its path.
  POSITION GetStartPosition() const;
  CString GetNextPathName(POSITION& pos) const;

  OPENFILENAMEW m_ofn{};
  BOOL m_bOpenFileDialog;

 protected:
  virtual BOOL OnFileNameOK();  // TRUE: the name is refused, the dialog stays
  virtual void OnInitDone();
  virtual void OnFileNameChange();
  virtual void OnFolderChange();
  virtual void OnTypeChange();
  BOOL OnInitDialog() override;

 private:
  friend UINT_PTR AfxFileDialogHook(HWND, UINT, WPARAM, LPARAM);
  wchar_t m_szFileName[MAX_PATH]{};
  wchar_t m_szFileTitle[MAX_PATH]{};
  CString m_strFilter;
  CString m_strDefExt;
  CString m_strTitle;
};

class CColorDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CColorDialog)

 public:
  explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;
  COLORREF GetColor() const { return m_cc.rgbResult; }
  void SetCurrentColor(COLORREF clr) { m_cc.rgbResult = clr; }
  // The 16 custom colours all colour dialogs of the program share.
  static COLORREF* GetSavedCustomColors();

  CHOOSECOLORW m_cc{};
};

class CFontDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CFontDialog)

 public:
  explicit CFontDialog(LPLOGFONTW lplfInitial = nullptr, DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS,
                       CDC* pdcPrinter = nullptr, CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;

  void GetCurrentFont(LPLOGFONTW lplf) const { *lplf = m_lf; }
  CString GetFaceName() const { return CString(m_lf.lfFaceName); }
  CString GetStyleName() const { return CString(m_szStyleName); }
  int GetSize() const { return m_cf.iPointSize; }  // tenths of a point
  COLORREF GetColor() const { return m_cf.rgbColors; }
  int GetWeight() const { return m_lf.lfWeight; }
  BOOL IsStrikeOut() const { return m_lf.lfStrikeOut != 0; }
  BOOL IsUnderline() const { return m_lf.lfUnderline != 0; }
  BOOL IsBold() const { return m_lf.lfWeight == FW_BOLD; }
  BOOL IsItalic() const { return m_lf.lfItalic != 0; }

  CHOOSEFONTW m_cf{};
  LOGFONTW m_lf{};

 private:
  wchar_t m_szStyleName[64]{};
};
