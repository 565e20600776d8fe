#pragma once
// Two small skinned dialogs: the confirmation dialog (a message, an icon,
// one of three button sets and an option check box; it answers which button
// ended it and the final tick), with its one configured form, the question
// before the whole library database is deleted, and the bookmark dialog
// that edits the name and address of the online home page.

#include "appgui/JorvoDialog.h"
#include "skin/controls/Edit.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"

class CConfirmationDlg : public CJorvoDlg {
  DECLARE_DYNAMIC(CConfirmationDlg)

 public:
  enum {
    IDD = 2262,
    IDC_CHK_OPTION = 7190,
    IDC_TXT_MESSAGE = 7191,
    IDC_BTN_YES = 7192,
    IDC_BTN_NO = 7193,
    IDC_CONFIRM_ICON = 4758,
  };
  // Button sets: 0 OK; 1 Cancel and OK; 2 No and Yes; any other none.
  // Icon kinds: 0 application, 1 error, 2 information, 3 question,
  // 4 warning, 5 Windows logo; any other none.
  CConfirmationDlg(UINT buttonSet, UINT iconKind, CWnd* pParent);

  void SetMessage(UINT stringId);
  void SetOptionText(UINT stringId);
  void SetOptionChecked(bool checked) { m_bOption = checked; }
  bool IsOptionChecked() const { return m_bOption; }
  void SetCaption(const wchar_t* caption) { m_caption = caption != nullptr ? caption : L""; }

  // 1 "Nein", 2 "OK", 3 "Ja"; 0 for Cancel, Escape, closing the window (and
  // a dialog that could not be shown).
  INT_PTR DoModal() override;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\ConfirmationDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void EndWith(int result);

  COV_UniButton m_btnCancel;
  COV_UniButton m_btnNo;
  COV_UniButton m_btnOk;
  COV_UniButton m_btnYes;
  COV_UniButton m_chkOption;
  COV_Static m_txtMessage;
  bool m_bOption = false;
  UINT m_nButtonSet;
  UINT m_nIconKind;
  OvOSAL::OvString m_optionText;
  OvOSAL::OvString m_message;
  OvOSAL::OvString m_caption;
};

// The question before the whole library database is deleted: "Ja" and
// "Nein", the information icon, and the option to delete the saved
// playlists as well, which starts unticked: the playlists are only deleted
// when the user asks for it.
class CDatabaseDeleteDlg : public CConfirmationDlg {
 public:
  CDatabaseDeleteDlg();
  // Runs the question: true to delete the database; *deletePlaylists tells
  // whether the saved playlists go with it.
  static bool Ask(bool* deletePlaylists);
};

// The online home page as the bookmark dialog edits it (the navigator's
// online node).
class IOnlineHomePage {
 public:
  virtual OvOSAL::OvString GetName() const = 0;  // empty when none is set
  virtual OvOSAL::OvString GetDefaultName() const = 0;
  virtual OvOSAL::OvString GetAddress() const = 0;
  virtual void SetName(const wchar_t* name) = 0;
  virtual void SetAddress(const wchar_t* address) = 0;

 protected:
  ~IOnlineHomePage() = default;
};

class CBookmarkDlg : public COVJorvoDialog {
 public:
  enum {
    IDD = 1660,
    IDC_EDIT_URL = 5164,
    IDC_EDIT_NAME = 6553,
    IDC_TXT_NAME = 6841,
    IDC_TXT_URL = 6842,
  };
  explicit CBookmarkDlg(CWnd* pParent);

  void SetFromBookmark(const IOnlineHomePage& page);
  // With an empty address nothing is copied.
  void CopyToBookmark(IOnlineHomePage& page) const;
  const CString& GetName() const { return m_name; }
  const CString& GetAddress() const { return m_address; }

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\BookmarkDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  COV_Edit& GetNameField() { return m_editName; }
  COV_Edit& GetAddressField() { return m_editUrl; }

  static void RegisterResources();

 private:
  COV_Edit m_editName;
  COV_Edit m_editUrl;
  CString m_name;
  CString m_address;
};
