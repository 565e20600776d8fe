#pragma once
// In-place column editors: a small borderless popup that opens exactly over
// a list cell with an edit field, a drop-down list, a list or a month
// calendar, and closes as soon as the user confirms, clicks elsewhere or
// presses Escape. At most one exists at a time. `CCEOnFileInfoDlg` edits a
// cell of a media record and writes the change into the file's tags (only
// when a value changed) or renames the file (inside its own folder only).

#include "appgui/JorvoDialog.h"
#include "foundation/OvString.h"
#include "platform/mfc/AfxCmn.h"

class CFileInfo;

// The month calendar that tells its popup when it loses the focus.
class CMyMonthCalCtrl : public CMonthCalCtrl {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CColumnEditDlg : public CJorvoDlg {
 public:
  enum {
    IDD = 24141,
    IDC_EDIT = 4893,
    IDC_CALENDAR = 5027,
    IDC_COMBO = 5036,
    IDC_LIST = 5043,
    // Posted by the list with a MSG record in lParam; WM_KILLFOCUS ends the popup.
    WM_COLUMNEDIT_FORWARD = 1372,
  };
  CColumnEditDlg(const RECT& cell, CWnd* pParent);
  ~CColumnEditDlg() override;

  // The current popup, or null.
  static CColumnEditDlg* GetCurrent();
  CWnd* GetActiveControl() const { return m_pActive; }
  bool IsChanged() const { return m_bChanged != 0; }
  const OvOSAL::OvString& GetHelpTopicName() const { return m_helpTopic; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  static void RegisterResources();

 protected:
  // Chooses and fills the active control; its natural window rectangle.
  virtual void PrepareEditor(RECT& rect) = 0;
  virtual void ApplyEdit() = 0;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  CListBox m_list;
  CComboBox m_combo;
  CEdit m_edit;
  CString m_startText;
  int m_bChanged = 0;
  RECT m_cell;
  CWnd* m_pActive = nullptr;
  CMyMonthCalCtrl m_calendar;

 private:
  void StopBeingCurrent();
  void OnCalendarFocusLost();
  OvOSAL::OvString m_helpTopic;
};

// Renames one media file with its companion files and reports failures
// itself (the media file operations). Until one is connected, renames are
// refused.
class IColumnEditRename {
 public:
  virtual bool RenameFile(const wchar_t* oldPath, const wchar_t* newPath) = 0;

 protected:
  ~IColumnEditRename() = default;
};

class CCEOnFileInfoDlg : public CColumnEditDlg {
 public:
  // titleFlag (column 1): non-zero edits the title tag, zero the file name.
  CCEOnFileInfoDlg(int column, CFileInfo* record, const RECT& cell, int titleFlag, CWnd* listBox);
  ~CCEOnFileInfoDlg() override;

  static void SetRenameOperation(IColumnEditRename* rename);
  // How a typed year or track number reads: decimal digits only (blanks
  // around allowed), at most 9999; false for anything else ("0x7DD", "-5",
  // "012a").
  static bool ParseDecimal(const wchar_t* text, unsigned& value);
  // The new name of a file or folder renamed in place, or false when the
  // name is refused: empty, "." or "..", a path separator, or a target
  // outside the record's folder.
  static bool MakeRenameTarget(const OvOSAL::OvString& path, bool folder, const wchar_t* name,
                               OvOSAL::OvString& target);

 protected:
  void PrepareEditor(RECT& rect) override;
  void ApplyEdit() override;

 private:
  bool Apply();
  bool TitleMode() const;

  CFileInfo* m_pRecord;
  int m_nTitleFlag;
  int m_nColumn;
};
