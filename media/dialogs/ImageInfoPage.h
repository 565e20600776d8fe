#pragma once
// The "Inhalte" page of a picture record: title, creation date and time
// (the content part's date, split over a date and a time picker), the
// text in the picture (the comment), author (artist), folder (album) and
// the rating stars.

#include <memory>

#include "media/dialogs/InfoPages.h"

class COV_DateTimeCtrl;

class CImageInfoPage : public CInfoPageWithCategoryListbox, public CRatingDlgHandler {
 public:
  enum : UINT {
    IDD = 24142,
    IDC_STC_ALL_FILES = 5418,
    IDC_STC_TITLE = 5414,
    IDC_SONGTITLE = 1859,
    IDC_STC_CREATED = 5415,
    IDC_CREATION_DATE = 5032,
    IDC_CREATION_TIME = 5033,
    IDC_ALL_DATE = 5041,
    IDC_STC_COMMENT = 5396,
    IDC_COMMENT = 1866,
    IDC_ALL_COMMENT = 4565,
    IDC_STC_AUTHOR = 5416,
    IDC_ARTIST = 1860,
    IDC_ALL_ARTIST = 4562,
    IDC_STC_FOLDER = 5417,
    IDC_ALBUM = 1862,
    IDC_ALL_ALBUM = 4563,
    IDC_CHECK_WRITEBACK = 5040,
  };

  explicit CImageInfoPage(CWnd* pParent = nullptr);
  ~CImageInfoPage() override;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\ImageInfoPage.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;

  int SetFileInfo(CFileInfo* record) override;
  int ApplyToFileInfo(CFileInfo* record, UINT command) override;
  void EnableReplaceButtons(bool enable);

  // The hidden write-back check box's state, handed from dialog to dialog.
  int GetWriteBackState() const { return m_bWriteBack; }
  void SetWriteBackState(int state) { m_bWriteBack = state; }
  bool IsDateChanged() const { return m_bDateChanged != 0; }
  const SYSTEMTIME& GetDate() const { return m_date; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  DECLARE_MESSAGE_MAP()

 private:
  void ExchangeDate(bool save);

  std::unique_ptr<COV_DateTimeCtrl> m_pTime;
  std::unique_ptr<COV_DateTimeCtrl> m_pDate;
  CString m_strFolder;
  CString m_strAuthor;
  int m_bWriteBack = 0;
  CString m_strTitle;
  CString m_strText;
  int m_bDateChanged = 0;
  SYSTEMTIME m_date{};
  // What the pickers showed right after loading.
  SYSTEMTIME m_shownDay{};
  SYSTEMTIME m_shownClock{};
  int m_bReplaceButtons = 1;
};
