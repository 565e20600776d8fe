#pragma once
// The tag-editing dialogs of one record: CFilePropertiesBase (position
// memory, the last focused field, a modal loop that can run again on the
// open window, the end codes), CFileProperties ("Titel-Info (ID)" 935 and
// "CD-Info" 32624) and CPlaylistProperties ("Eigenschaften von..." 1553,
// with the "Ersetze in Liste:" check boxes). The dialogs never write files:
// they change the record they were given and report the user's choice by
// their end code.
//
// A year that does not validate keeps the dialog open and changes no field
// of the record: every command that takes values checks them first.
// Interface thread only.

#include <memory>

#include "appgui/JorvoDialog.h"
#include "foundation/MsgTrap.h"

class CFileInfo;
class COV_ComboBox;
class CToolTipCtrl;

class CFilePropertiesBase : public CJorvoDlg {
 public:
  CFilePropertiesBase(UINT nIDTemplate, CWnd* pParent);
  ~CFilePropertiesBase() override;

  // Runs the dialog's own modal loop over `owner`; 2 when the dialog has no
  // window.
  virtual int RunModal(CWnd* owner);
  virtual BOOL ApplyToFileInfo(CFileInfo* record, UINT command) = 0;
  virtual void SetPosition(int left, int top);
  virtual void GetPosition(int& left, int& top) const;
  virtual void ShowNavigationButtons(BOOL show);
  // Ends the dialog with `code`; unless it is 2 the values are taken first.
  // False when the values did not validate (the dialog stays open).
  virtual bool EndWith(UINT code);
  // Takes the controls' values into the record; false when they did not
  // validate (nothing was taken then).
  virtual bool TakeValues(UINT command) = 0;

  bool IsModified() const { return m_bModified != 0; }
  bool HasOwnModalLoop() const { return m_bOwnModal != 0; }
  HWND GetLastFocusedField() const { return m_hLastFocused; }

 protected:
  int m_nPosLeft = 0;
  int m_nPosTop = 0;
  int m_bPositionGiven = 0;
  int m_bOwnModal = 0;
  HWND m_hLastFocused = nullptr;
  CWnd* m_pModalOwner = nullptr;
  BYTE m_bModified = 0;
};

class CFileProperties : public CFilePropertiesBase {
 public:
  enum : UINT {
    IDD_SINGLE = 935,
    IDD_AUDIOCD = 32624,
    IDD_PLAYLIST = 1553,
    IDC_SONGTITLE = 1859,
    IDC_ARTIST = 1860,
    IDC_ALBUM = 1862,
    IDC_YEAR = 1864,
    IDC_COMMENT = 1866,
    IDC_FILEPATH = 1875,
    IDC_GENRE = 1876,
    IDC_BITRATE_DISP = 4478,
    IDC_DLG_FRAME = 4673,
    IDC_PREV_FILE = 4509,
    IDC_NEXT_FILE = 4510,
    IDC_REPLACE_ARTIST = 4562,
    IDC_REPLACE_ALBUM = 4563,
    IDC_REPLACE_GENRE = 4564,
    IDC_REPLACE_COMMENT = 4565,
    IDC_REPLACE_YEAR = 4567,
    IDC_SINGLE_TRACK = 7242,
    IDC_STC_DEST_DIR = 5402,
    IDC_STC_TITLE = 5414,
    IDC_STC_ARTIST = 5612,
    IDC_STC_ALBUM = 5388,
    IDC_STC_GENRE = 5613,
    IDC_STC_YEAR = 5614,
    IDC_STC_COMMENT = 5396,
    IDC_CHK_ARTIST = 1878,
    IDC_CHK_ALBUM = 1879,
    IDC_CHK_YEAR = 1881,
    IDC_CHK_COMMENT = 1883,
    IDC_CHK_GENRE = 1885,
  };
  // What the traps send the dialog (the message record as lParam).
  static constexpr UINT kTrapMessage = 1372;

  CFileProperties(CFileInfo* record, CWnd* pParent, UINT nIDTemplate);
  ~CFileProperties() override;

  // Loads a record (none: empty fields, year 1900).
  void SetFileInfo(CFileInfo* record);
  // SetFileInfo, then the open dialog's controls show the new values.
  void ReloadFileInfo(CFileInfo* record);
  CFileInfo* GetFileInfo() const { return m_pFileInfo; }

  BOOL ApplyToFileInfo(CFileInfo* record, UINT command) override;
  bool TakeValues(UINT command) override;
  // The changed fields of the open dialog into its record (as OK takes
  // them), the dialog staying open; false when a field did not validate.
  bool ApplyToRecord() { return TakeValues(IDOK); }

  UINT GetDialogId() const override { return m_nDialogId; }
  const wchar_t* GetLayoutFileName() const override;
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override;
  void OnCancel() override;

  // The edited values as the dialog holds them.
  const CString& GetTitleText() const { return m_strTitle; }
  const CString& GetArtistText() const { return m_strArtist; }
  const CString& GetAlbumText() const { return m_strAlbum; }
  const CString& GetCommentText() const { return m_strComment; }
  const CString& GetGenreText() const { return m_strGenre; }
  const CString& GetFilePathText() const { return m_strFilePath; }
  int GetYearValue() const { return m_nYear; }

  // The two tooltip texts of the genre box.
  enum : UINT { IDS_GENRE_TIP_LONG = 59652, IDS_GENRE_TIP_SHORT = 59654 };
  // The tooltip text of the genre box (the long one, or the short one with
  // the selector).
  UINT GetGenreToolTipId() const { return m_bShortGenreTip ? IDS_GENRE_TIP_SHORT : IDS_GENRE_TIP_LONG; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  virtual LRESULT OnTrappedMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTrapMessage(WPARAM wParam, LPARAM lParam);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

  void FillGenreBox();
  void UpdateControlStates();
  void ApplyGenre(CFileInfo* record);
  // The data exchange in saving direction with every member put back when
  // a value does not validate.
  bool ReadControls();

  CFileInfo* m_pFileInfo = nullptr;
  CString m_strAlbum;
  CString m_strArtist;
  CString m_strComment;
  CString m_strFilePath;
  CString m_strTitle;
  CString m_strGenre;
  int m_nYear = 1900;
  int m_bInitialized = 0;
  UINT m_nDialogId;
  std::unique_ptr<COV_ComboBox> m_pGenreBox;
  std::unique_ptr<CToolTipCtrl> m_pToolTip;
  OvOSAL::CMsgTrap m_traps[6];
  int m_bShortGenreTip = 0;
};

class CPlaylistProperties : public CFileProperties {
 public:
  CPlaylistProperties(CFileInfo* record, CWnd* pParent, UINT nIDTemplate = IDD_PLAYLIST);

  BOOL OnInitDialog() override;

  // "Ersetze in Liste:": which edited fields the caller copies into every
  // entry of the playlist after OK (0 or 1).
  int m_bAlbum = 0;
  int m_bArtist = 0;
  int m_bComment = 0;
  int m_bYear = 0;
  int m_bGenre = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  LRESULT OnTrappedMessage(WPARAM wParam, LPARAM lParam) override;
};

// Fills a genre combo box with the standard genres of the record's kind (an
// MP3's without a record) and selects `genre`, adding it when the list
// lacks it; a drop-down shows it in its edit part.
void FillGenreComboBox(HWND box, const CFileInfo* record, const wchar_t* genre);

// Registers the dialog templates and texts of these dialogs unless the
// program's resources carry them (done by the constructors).
void RegisterFilePropertiesResources();
