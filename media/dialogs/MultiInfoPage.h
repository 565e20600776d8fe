#pragma once
// "Inhalte" of audio and video records: CMultiInfoPage edits artist,
// album, genre, year, track number, comment, rating and a common cover of
// several files at once (shown on their merged record; a field the user
// did not touch stays as each file has it), CID3InfoPage the same of one
// file with its title and its own picture.
// Interface thread only.

#include <memory>
#include <vector>

#include "media/dialogs/EasyViewStatic.h"
#include "media/dialogs/InfoPages.h"

class CFileInfo;
class CFileInfoArray;
class COV_ComboBox;
class COV_Edit;

class CMultiInfoPage : public CInfoPageWithCategoryListbox, public CRatingDlgHandler {
 public:
  enum : UINT {
    IDD = 24148,
    IDC_STC_ALL_FILES = 5418,
    IDC_STC_ARTIST = 5612,
    IDC_ARTIST = 1860,
    IDC_ALL_ARTIST = 4562,
    IDC_STC_ALBUM = 5388,
    IDC_ALBUM = 1862,
    IDC_ALL_ALBUM = 4563,
    IDC_STC_GENRE = 5613,
    IDC_GENRE = 1876,
    IDC_BITRATE_DISP = 4478,
    IDC_ALL_GENRE = 4564,
    IDC_STC_YEAR = 5614,
    IDC_YEAR = 1864,
    IDC_STC_TRACK = 5806,
    IDC_TRACK = 4625,
    IDC_ALL_YEAR = 4567,
    IDC_STC_COMMENT = 5396,
    IDC_COMMENT = 1866,
    IDC_ALL_COMMENT = 4565,
    IDC_PIC_FROM_COVERCACHE = 7223,
    IDC_SONG_PICTURE = 5800,
    IDC_STC_PICTURE = 5801,
    IDC_PIC_PASTE = 6765,
    IDC_PIC_NEW = 5803,
    IDC_PIC_RESET = 7229,
    // The tag page's own.
    IDC_STC_TITLE = 5414,
    IDC_SONGTITLE = 1859,
    IDC_ALL_PICTURE = 5802,
    IDC_PIC_DEL = 5873,
    IDC_STC_NOSUPPORT_PIC = 5805,
  };
  // What the picture controls can do for the shown record.
  enum EPictureState { ePictureEditable = 0, ePictureRefused = 1, ePictureNone = 2 };

  explicit CMultiInfoPage(CWnd* pParent = nullptr, UINT nIDTemplate = IDD);
  ~CMultiInfoPage() override;

  UINT GetDialogId() const override { return m_nTemplate; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\MultiInfoPage.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;

  // The selection before SetFileInfo of its merged record: the covers become
  // the picture view's candidates.
  void SetSelection(bool sameAlbum, const CFileInfoArray& list);
  int SetFileInfo(CFileInfo* record) override;
  int ApplyToFileInfo(CFileInfo* record, UINT command) override;
  void EnableFields(bool enable) override;
  void EnableReplaceButtons(bool enable);
  void OnPictureChosen() override;

  virtual void ApplyArtist(CFileInfo* record);
  virtual void ApplyAlbum(CFileInfo* record);
  virtual void ApplyYear(CFileInfo* record);
  virtual void ApplyComment(CFileInfo* record);
  virtual void ApplyGenre(CFileInfo* record);

  CEasyViewStatic& GetPictureView() { return m_view; }
  EPictureState GetPictureState() const { return m_pictureState; }
  bool IsPictureChanged() const { return m_bPictureChanged != 0; }
  bool IsRatingChanged() const { return m_bRatingChanged != 0; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  DECLARE_MESSAGE_MAP()

  virtual bool IsSingleMode() const { return false; }
  virtual UINT FocusFieldId() const { return IDC_ALBUM; }
  // The replace buttons EnableReplaceButtons switches.
  virtual const std::vector<UINT>& ReplaceButtons() const;
  void ApplyTrackNumber(CFileInfo* record);
  void ApplyPicture(CFileInfo* record);
  void ApplyRating(CFileInfo* record);
  // The text rule of every text field: E the edited text, O the loaded one.
  static bool ApplyText(const CString& edited, const CString& loaded, bool has, const OvOSAL::OvString& value);
  // The steps of SetFileInfo: the texts and their loaded values, the
  // picture state, the picture controls by state, the record "Aus Album"
  // takes its cover from.
  void LoadTexts(const CFileInfo& record);
  EPictureState PictureStateFor(CFileInfo* record);
  void ShowPictureControls(const CFileInfo& record);
  void KeepAlbumCover(const CFileInfo& record);
  // An MP3 region or an MP3 file with regions: no picture of its own.
  static bool IsRegionBoundMp3(const CFileInfo& record);
  void ShowItem(UINT id, bool show);
  void EnableItem(UINT id, bool enable);

  UINT m_nTemplate;
  BYTE m_bSameAlbum = 0;
  BYTE m_bUnsupportedInSelection = 0;
  CFileInfo* m_pAlbumCoverRecord = nullptr;
  int m_bReplaceButtons = 1;
  CString m_strAlbum, m_strArtist, m_strComment, m_strYear, m_strBitrate, m_strGenre, m_strTrack;
  CString m_loadedAlbum, m_loadedArtist, m_loadedComment, m_loadedYear, m_loadedGenre, m_loadedTrack;
  CEasyViewStatic m_view;
  BYTE m_bPictureChanged = 0;
  BYTE m_bRatingChanged = 0;
  EPictureState m_pictureState = ePictureNone;
  std::unique_ptr<COV_Edit> m_edits[5];
  std::unique_ptr<COV_ComboBox> m_pGenreBox;
};

class CID3InfoPage : public CMultiInfoPage {
 public:
  enum : UINT { IDD = 24143 };
  explicit CID3InfoPage(CWnd* pParent = nullptr);
  ~CID3InfoPage() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\ID3InfoPage.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  int SetFileInfo(CFileInfo* record) override;
  int ApplyToFileInfo(CFileInfo* record, UINT command) override;
  void EnableFields(bool enable) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  bool IsSingleMode() const override { return true; }
  UINT FocusFieldId() const override { return IDC_SONGTITLE; }
  const std::vector<UINT>& ReplaceButtons() const override;

 private:
  CString m_strTitle;
  CString m_loadedTitle;
  std::unique_ptr<COV_Edit> m_pTitleEdit;
};
