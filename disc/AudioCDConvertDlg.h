#pragma once
// The dialogs of ripping an audio CD. CAudioCDRequestDlg chooses among the
// CD drives that hold a readable disc; CAudioCDConvertDlg ("CD
// importieren...") shows the chosen disc's tracks, the album-wide tags, the
// destination folder and the encoder, lets the user change them and hands
// back the selected tracks with their tags. Its owner presets it, runs it
// modally, reads it back after IDOK and converts the tracks.

#include <memory>

#include "appgui/JorvoDialog.h"
#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "views/lists/ExplorerListbox.h"

class COV_ComboBox;
class COV_Static;

class CAudioCDRequestDlg : public COVJorvoDialog {
 public:
  enum : UINT {
    IDD = 1493,
    IDC_STC_MESSAGE = 5967,
    IDC_COMBO_DUMMY = 6399,
  };

  explicit CAudioCDRequestDlg(UINT templateId = IDD, CWnd* parent = nullptr);
  ~CAudioCDRequestDlg() override;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\AudioCDRequest.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // Every drive 0-25 of type CD-ROM that is ready, its root as text and its
  // number as item data; selects the first and takes it.
  void FillDriveList();
  // The chosen root follows the combo box's selection (empty without one).
  void OnDriveSelected();
  const OvOSAL::OvString& GetChosenRoot() const { return m_strChosenRoot; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // CDriveManager's answers (tests give drives of their own).
  virtual bool IsReadyCDDrive(int drive);
  virtual OvOSAL::OvString RootOfDrive(int drive);

  std::unique_ptr<COV_ComboBox> m_pDriveCombo;
  OvOSAL::OvString m_strChosenRoot;
};

// The album-wide tags and the completion of a track's tags, as the convert
// dialog applies them (kept apart from the window so they can be checked).
namespace cdimport {
// The set tags (artist, album, year, comment, genre) of `from` into `to`;
// the others stay.
void CopySetAlbumTags(const CFileInfo& from, CFileInfo& to);
// The album record taken from the tracks: the first track's set tags; a
// second track whose artist differs (without regard to case) from the
// first one's makes the artist "Verschiedene Künstler".
void TakeAlbumTags(const CFileInfoArray& tracks, CFileInfo& album);
// Fills the tags that are not set: artist "Diverse", album "unbekanntes
// Album", year `currentYear`, genre "Hörbuch" (audiobook) or "Andere".
void CompleteTags(CFileInfo& record, bool audiobook, WORD currentYear);
// As CompleteTags, and a missing or empty title becomes "Track" with the
// two-digit number of the track (counting from 1).
void CompleteTrackTags(CFileInfo& record, int number, bool audiobook, WORD currentYear);
// "Künstler:\t\t<artist>\n Album:\t\t<album>" as the dialog shows it.
OvOSAL::OvString AlbumText(const CFileInfo& album);
}  // namespace cdimport

class CAudioCDConvertDlg : public CAudioCDRequestDlg, public IExplorerListboxListener {
 public:
  enum : UINT {
    IDD = 1606,
    IDC_CD_INFO = 6734,
    IDC_ENABLE_AUDIOBOOK = 6739,
    IDC_DESTPATH_INFO = 6740,
    IDC_DESTPATH_DESCRIPTION = 6741,
    IDC_CHANGE_DESTPATH = 6742,
    IDC_DESTPATH_STATIC = 6743,
    IDC_ENCODER_INFO = 6744,
    IDC_ENCODER_DESCRIPTION = 6745,
    IDC_CHANGE_ENCODER = 6746,
    IDC_ENCODER_STATIC = 6747,
    IDC_CDNAME_INFO = 6749,
    IDC_CHANGE_CDNAME = 6750,
    IDC_STC_LINE1 = 5424,
    IDC_SETTINGS_STATIC = 6763,
    IDC_STC_BOX1 = 5867,
    IDC_MYLIST_AUDIOCD = 2968,  // the place the track list takes
    kTrackListId = 2969,
  };
  // Drive changes the main window forwards (wParam the drive number or -1,
  // lParam 0 gone, 1 arrived or changed, 2 configuration changed).
  static constexpr UINT kMsgDriveChange = 1278;

  explicit CAudioCDConvertDlg(CWnd* parent = nullptr);
  ~CAudioCDConvertDlg() override;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\AudioCDConvert.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  void SetAudiobook(BOOL audiobook);
  BOOL IsAudiobook() const { return m_bAudiobook; }
  void SetAlbumInfo(CFileInfo* record);
  void SetDestination(const OvOSAL::OvPath& folder);
  void SetRequestedDrive(const OvOSAL::OvString& root) { m_strRequestedRoot = root; }
  // FALSE when no track was taken; else the tracks with their tags completed.
  BOOL GetTracks(CFileInfoArray& out);
  BOOL GetDestination(OvOSAL::OvString& out) const;
  void GetAlbumInfo(CFileInfo& content) const;
  int GetEncoderType() const { return m_nEncoderType; }
  void SelectDrive(int drive);
  // The list browses the chosen root and refreshes; the album tags are then
  // pushed into the tracks (given ones) or taken from them, and shown.
  void ShowTracks();

  CExplorerListBox* GetTrackList() const { return m_pTrackList; }

  // The "no disc" question: true to look again (OK), false to give up.
  using NoDiscQuestion = bool (*)(CWnd* parent);
  static void SetNoDiscQuestion(NoDiscQuestion question);

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void CreateTrackList();
  void DestroyTrackList();
  void PushAlbumIntoTracks();
  void TakeAlbumFromTracks();
  void ShowAlbumTags();
  void ShowDestinationText();
  void ShowEncoderLine();
  void ChangeDestination();
  void ChangeEncoder();
  void ChangeAlbum();
  // "Titel abfragen": the disc's titles from the online disc database.
  void QueryTitles();
  void OnDriveChange(int drive, int event);
  // The list's file records, in list order.
  void ListTracks(CFileInfoArray& out, bool selectedOnly) const;
  void SelectAllTracks();

  CExplorerListBox* m_pTrackList = nullptr;
  // The artist and album: two lines with tab stops.
  std::unique_ptr<COV_Static> m_pAlbumText;
  CFileInfoArray m_TracksToConvert;
  CFileInfo m_AlbumInfo;
  OvOSAL::OvString m_strDestination;
  OvOSAL::OvString m_strRequestedRoot;
  BOOL m_bAlbumTagsGiven = FALSE;
  BOOL m_bAudiobook = FALSE;
  int m_nEncoderType = 6;
  bool m_bListening = false;
};
