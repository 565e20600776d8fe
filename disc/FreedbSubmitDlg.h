#pragma once
// The form in which the user enters or checks the data of a disc and of
// each of its tracks before they are sent to the online CD database.
// CFreedbSubmitDlg edits a FreeDBSubmission record: after OK the record
// holds the user's data and the chosen category.

#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "platform/mfc/AfxWin.h"

struct HBITMAP__;

struct FreeDBSubmissionTrack {
  std::wstring artist, title, extendedData;
};

// One disc submission.
struct FreeDBSubmission {
  HBITMAP__* logo = nullptr;
  std::wstring discId;
  int revision = -1;  // -1: the disc is new to the database
  std::wstring artist, title;
  // The comma-separated categories while the dialog is prepared; after OK
  // the chosen one.
  std::wstring category;
  std::wstring genre, extendedData;
  int year = -1;  // -1: unknown
  std::vector<FreeDBSubmissionTrack> tracks;
};

class CFreedbSubmitDlg : public COVJorvoDialog {
 public:
  enum : UINT {
    IDD = 843,
    IDC_STC_TXT1 = 5830,
    IDC_STC_TXT5 = 5836,
    IDC_STC_TXT6 = 5837,
    IDC_STC_BOX3 = 5869,
    IDC_DISC_TITLE = 4241,
    IDC_DISC_ARTIST = 4250,
    IDC_CB_GENRE = 4555,
    IDC_GENRE = 1876,
    IDC_YEAR = 1864,
    IDC_EXTD = 4244,
    IDC_CB_TRACKNUM = 4554,
    IDC_PREV_TRACK = 6325,
    IDC_NEXT_TRACK = 4616,
    IDC_TTITLE = 4559,
    IDC_TARTIST = 4248,
    IDC_TEXT = 4560,
    IDC_EDT_REVISION = 7126,
  };
  enum : UINT { kStrFillEverything = 60156, kStrFirstDisc = 60157 };

  CFreedbSubmitDlg(FreeDBSubmission* record, CWnd* parent = nullptr);

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\FreeDBSubmit.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  // Stores the data into the record when every field is filled, else warns
  // and goes to the first empty field.
  void OnOK() override;

  int GetCurrentTrack() const { return m_currentTrack; }
  // "<<" and ">>" and the track combo: to another track (the fields of the
  // one shown are kept in its entry).
  void ShowTrack(int index);

  // The warning of OK with missing data (tests answer it).
  using Warning = void (*)(const wchar_t* text, CWnd* parent);
  static void SetWarning(Warning warning);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void StoreTrack(int index);
  void LoadTrack(int index);
  void EnableTrackButtons();
  void Focus(UINT id);

  FreeDBSubmission* m_pRecord;
  CString m_discTitle, m_trackTitle, m_discArtist, m_trackArtist, m_year, m_discId, m_genreText, m_discExtd,
      m_trackExtd, m_revision;
  int m_oldRevision;
  int m_trackCount;
  int m_category = 0;
  int m_currentTrack = 0;
};
