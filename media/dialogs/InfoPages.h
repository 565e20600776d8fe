#pragma once
// What the pages of the file-information dialog share: CSubPageBase hands
// the commands, keys and cancellation a page does not handle to its owner
// and carries the page's changed flag; CInfoPageWithCategoryListbox is the
// load/apply protocol of the pages that edit a record's descriptive
// fields; CRatingDlgHandler is a page's five rating stars. ApplyToFiles is
// the "In allen Dateien" step: the shown record's edit applied to the
// other records of a list by the command that ended the dialog.
// Interface thread only.

#include "appgui/JorvoDialog.h"
#include "foundation/MsgTrap.h"
#include "media/RatingInfo.h"

class CFileInfo;
class CFileInfoArray;
class CFilePropertiesBase;
class CWriteContentInfo;

class CSubPageBase : public COVJorvoDialog {
 public:
  // Message number of the trap and of the keys handed to the owner.
  static constexpr UINT kTrapMessage = 1372;
  // Help context of the pages (the multi-file page sets its own).
  static constexpr UINT kHelpId = 24142;
  // The dialog's previous and next buttons, whose end codes take the
  // values as OK does.
  static constexpr UINT kPrevFileCommand = 4509;
  static constexpr UINT kNextFileCommand = 4510;
  // OK, previous and next: the commands that take every field of a page.
  static bool TakesEveryField(UINT command) {
    return command == IDOK || command == kPrevFileCommand || command == kNextFileCommand;
  }

  CSubPageBase(UINT nIDTemplate, CWnd* pParent);
  ~CSubPageBase() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnCancel() override;
  // A picture was chosen in the page's picture view; nothing here.
  virtual void OnPictureChosen() {}

  void SetOwnerWindow(HWND owner) { m_hOwner = owner; }
  HWND GetOwnerWindow() const { return m_hOwner; }
  void SetOwnerNotification(int code) { m_nOwnerNotify = code; }
  int GetOwnerNotification() const { return m_nOwnerNotify; }
  bool IsChanged() const { return m_bChanged != 0; }
  // The trap the page's edit fields are attached to.
  OvOSAL::CMsgTrap& GetTrap() { return m_trap; }

 protected:
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg LRESULT OnTrappedMessage(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  int m_nOwnerNotify = 0;  // WM_NULL
  HWND m_hOwner = nullptr;
  OvOSAL::CMsgTrap m_trap;
  BYTE m_bChanged = 0;
};

class CInfoPageWithCategoryListbox : public CSubPageBase {
 public:
  enum : UINT { IDC_NEW_CATEGORY = 34256, IDC_REPLACE_CATEGORIES = 5042, IDC_STC_CATEGORIES = 5052, IDC_CATEGORIES = 2956 };

  CInfoPageWithCategoryListbox(UINT nIDTemplate, CWnd* pParent);

  BOOL OnInitDialog() override;
  virtual int SetFileInfo(CFileInfo* record);
  virtual int ApplyToFileInfo(CFileInfo* record, UINT command);
  virtual void EnableFields(bool enable);
};

// The rating with the empty-rating mark a page sets for "no stars".
class CPageRating : public CRatingInfo {
 public:
  void SetEmptyRating(bool empty) { m_bEmpty = empty ? 1 : 0; }
};

class CRatingDlgHandler {
 public:
  enum : UINT { IDC_STAR_FIRST = 5795, IDC_STAR_LAST = 5799, IDC_STC_RATING = 5793, IDC_REPLACE_RATING = 5794,
                IDC_NO_RATING = 5804 };

  explicit CRatingDlgHandler(COVJorvoDialog* dialog) : m_pDialog(dialog) {}

  // The stars unchecked (disabled for a record whose rating cannot be
  // changed) and the record's rating copied; such a record's rating is
  // reset here.
  void SetFromFileInfo(const CFileInfo* record);
  // Stars 1..n checked, the others not; with `notify` the rating becomes n
  // stars (0: no rating, marked empty).
  void ShowStars(int stars, bool notify);
  // A click on star `id`; the first star toggles between one star and none.
  void OnStarClicked(UINT id);
  const CRatingInfo& GetRating() const { return m_Rating; }

  // A region file's or a virtual record's rating is not changed.
  static bool IsRatingReadOnly(const CFileInfo& record);

 protected:
  CPageRating m_Rating;
  COVJorvoDialog* m_pDialog;
};

// Applies the dialog's values by `command` to every record of `records`
// but `shown` (which the dialog took them from) and virtual records, and
// writes their tags with `writer` when one is given. The number of records
// the command changed.
int ApplyToFiles(CFilePropertiesBase& dialog, CFileInfoArray& records, const CFileInfo* shown, UINT command,
                 CWriteContentInfo* writer);
