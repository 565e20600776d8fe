#pragma once
// The region editor "Titel schneiden": divides a recording into titles. It
// shows the recording's regions in the overview and the detail view, cuts at
// the play position, joins a title with its predecessor, marks titles as
// skipped, moves and zooms both views and edits the selected title's tags.
// Play sounds the recording on the player deck it was given, from the play
// position to the end of the title there, and the play position follows the
// deck; the deck's play range is put back when the editor goes. Without a
// deck, Play only switches the editor into its playing state (the exports
// and Apply-to-all are disabled); nothing sounds. The regions are loaded
// from the meta trailer at the recording's end, and a recording that may
// not be written (the user refuses to lift its protection) ends the editor
// with IDCANCEL before it shows.
// "Speichern && Schließen" writes them back there and ends with IDOK (also
// when the trailer could not be written, which it says, or when the user
// gives up on a file that does not open for writing). GUI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "appgui/JorvoDialog.h"
#include "appgui/KeyboardHandler.h"
#include "recording/RegionDetailCtrl.h"
#include "recording/RegionEditorDeck.h"
#include "recording/RegionMetaInfoList.h"
#include "recording/RegionOverviewCtrl.h"

class CFileInfo;
class CRegionExport;
class CWriteProtHandler;
class IProgressMessageDlg;

class CRegionFileDlg : public COVJorvoDialog,
                       public IRegionMetaInfoList,
                       public IRegionDetail,
                       public IRegionEditorPlayback,
                       public CKeyboardHandler<CRegionFileDlg> {
 public:
  enum : UINT {
    IDD = 1217,
    IDC_BTN_CLOSE = 5656, IDC_MY_CANCEL_BUTTON = 5995, IDC_BTN_EXPORT = 5249, IDC_BTN_EXPORT_ALL = 5250,
    IDC_BTN_APPLY_TO_ALL = 5951, IDC_BTN_SET_POS = 5934, IDC_BTN_NEW_MARKER = 5931, IDC_BTN_NEW_MARKER_END = 6002,
    IDC_BTN_DEL_MARKER = 5932, IDC_BTN_PREV_MARKER = 5929, IDC_BTN_NEXT_MARKER = 5930, IDC_BTN_PLAY = 5933,
    IDC_BTN_STOP = 5252, IDC_BTN_PLUS = 5948, IDC_BTN_MINUS = 5949, IDC_BTN_LEFT = 5956, IDC_BTN_RIGHT = 5957,
    IDC_BTN_OV_PLUS = 5952, IDC_BTN_OV_MINUS = 5953, IDC_BTN_OV_LEFT = 5954, IDC_BTN_OV_RIGHT = 5955,
    IDC_OV_FIT = 5984, IDC_BTN_SCROLLMODE = 5958, IDC_CHK_SKIP = 5296, IDC_EDIT_TITLE = 5222,
    IDC_EDT_ARTIST = 5937, IDC_EDT_ALBUM = 5389, IDC_EDT_GENRE = 5390, IDC_EDT_YEAR = 5391, IDC_STC_TITLE = 5414,
    IDC_STC_ARTIST = 5612, IDC_STC_ALBUM = 5388, IDC_STC_GENRE = 5613, IDC_STC_YEAR = 5614,
    IDC_STC_OVERVIEW = 5919, IDC_STC_DETAIL = 5920, IDC_STC_REL_TIME_START = 5922, IDC_STC_REL_TIME_MARKER = 5928,
    IDC_STC_REL_TIME_END = 5924, IDC_STC_PLAY_CURSOR = 5944, IDC_STC_STAT_TITLE = 5416,
    IDC_REGION_FILENAME = 5980, IDC_STC_EDITOR = 5982, IDC_STC_NAVIGATOR = 5981, IDC_STC_TITLE_INFO = 5983,
    IDC_BTN_EXPERT = 5945, IDC_BTN_TUTORIAL = 5994, IDC_BTN_AUDIO_ID = 5935, IDC_BTN_AUDIO_ID_ALL = 5943
  };
  static constexpr UINT kCommandGroup = 10;

  // The editor's commands with their default keys ("T" cuts, "G" joins,
  // Space plays, ...); each posts its button's command to the editor.
  static CKeyToCommandMap& GetStaticKeyToCommandMap();
  // The same map (filled once by BuildKeyMap).
  static CKeyToCommandMap& GetKeyMap();
  static void BuildKeyMap(CKeyToCommandMap& map);

  // Expert mode ("RegionEditor"/"ExpertMode") shows the tag fields, "apply
  // to all" and "save all" in a window DlgHeightExpert high (600), easy
  // mode hides them in one DlgHeightEasy high (400); both heights from the
  // skin's "TitelEditor" section when it has them.
  static bool IsExpertMode();
  void ApplyExpertMode();
  void OnExpert();
  void OnPrevMarker();
  void OnNextMarker();
  int GetExpertHeight() const { return m_nHeightExpert; }
  int GetEasyHeight() const { return m_nHeightEasy; }

  // Loads the regions stored with the recording (a recording without any
  // gets one at 0 with its tags) and starts the wave scan.
  CRegionFileDlg(CFileInfo* file, int selectIndex, CWnd* parent);
  // The same, playing on `deck` (may be null: nothing sounds). The deck's
  // play range is saved here and put back by the destructor.
  CRegionFileDlg(CFileInfo* file, IRegionEditorDeck* deck, int selectIndex, CWnd* parent);
  ~CRegionFileDlg() override;
  CRegionFileDlg(const CRegionFileDlg&) = delete;
  CRegionFileDlg& operator=(const CRegionFileDlg&) = delete;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return nullptr; }
  void MapLayoutControls() override {}
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // A cut title's name: "T" becomes "T - Teil  2", "T - Teil  n" becomes
  // "T - Teil  n+1"; an empty title stays empty.
  static std::wstring NumberTitle(const std::wstring& title);

  void OnNewMarker();
  void OnNewEndMarker();
  void OnDelMarker();
  void OnSetPosition();
  // Shifts the titles after the selected one by as much as its start was
  // moved since its tags were loaded (each kept within the recording).
  void OnApplyToAll();
  // "Ausgewählten Titel speichern": the selected title to a file named in a
  // save dialog; "Alle Titel speichern": every title that is not skipped
  // into a chosen folder.
  void OnExport();
  void OnExportAll();
  // The selected title written at `path` (or beside it under a free name);
  // false when it was not written (a failure is shown).
  bool ExportSelectedTo(const std::wstring& path);
  // Every title that is not skipped and longer than half a second written
  // into `folder` as "01_Artist-Title.mp3", ...; the number of files written.
  // With a progress dialog, each title is announced there first, and a
  // cancel there ends the export before the next title.
  int ExportAllTo(const std::wstring& folder, IProgressMessageDlg* progress = nullptr);
  void OnSkip();
  void OnDetailLeft();
  void OnDetailRight();
  void OnZoomIn();
  void OnZoomOut();
  void OnOverviewFit();
  void OnOverviewLeft();
  void OnOverviewRight();
  void OnOverviewPlus();
  void OnOverviewMinus();
  void OnScrollMode();
  // Stores the edit fields into the edited region; false when it cannot.
  bool SaveTagFields();

  CRegionMetaInfoList& GetList() { return m_List; }
  CRegionDetailCtrl& GetDetail() { return m_Detail; }
  CRegionOverviewCtrl& GetOverview() { return m_Overview; }
  CRegionMetaInfo* GetEditedRegion() const { return m_pEdited; }

 protected:
  // The export of this recording's titles (a test may give its own).
  virtual std::unique_ptr<CRegionExport> CreateExport();

 public:

  // IRegionEditorPlayback
  bool IsPlaying() override { return m_bPlaying; }
  void Play(bool start) override;
  bool IsNothingPlaying() override { return m_pDeck != nullptr ? m_pDeck->IsNothingPlaying() : !m_bPlaying; }
  // "Abspielen" toggles playing; "Stopp" stops and, when it played, puts the
  // play position back where playing started.
  void OnPlay();
  void OnStop();
  // The play timer's step: the play position follows the deck, or goes back
  // to where playing started when nothing plays any more.
  void OnPlayTimer();
  static constexpr UINT_PTR kPlayTimer = 1;

  // IRegionMetaInfoList
  void OnRegionSelected(CRegionMetaInfo* region, bool selected) override;
  void OnRegionChanged(CRegionMetaInfo* region) override;
  void OnRegionRemoved(CRegionMetaInfo* region) override;
  void OnRegionAdded(CRegionMetaInfo*) override {}
  void OnInsertModeChanged(int, int) override {}
  void OnDetailRangeChanged(int64_t start, int64_t end) override;
  void OnPlayPositionChanged(int64_t position) override;
  void OnOverviewRangeChanged(int64_t start, int64_t end) override;
  void OnWaveDataRead(int64_t, int64_t) override {}

  // IRegionDetail
  // While the deck plays, it moves to the position set in the detail view.
  void OnCursorSet(int64_t position) override;
  void OnUserInput() override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void LoadTagFields();
  void EnableTagFields(bool enable);
  void UpdateTimeDisplays();
  void SetText(UINT id, const std::wstring& text);
  std::wstring GetText(UINT id) const;
  void Enable(UINT id, bool enable);
  void CreateView(COV_Static& view, UINT id);
  std::wstring GetRecordingPath() const;
  CRegionExport& GetExport();
  void ShowMessage(const std::wstring& text, UINT type);

  CFileInfo* m_pFile = nullptr;
  int m_nSelectIndex = 0;
  int m_nHeightExpert = 600;
  int m_nHeightEasy = 400;
  CRegionMetaInfoList m_List;
  CRegionOverviewCtrl m_Overview;
  CRegionDetailCtrl m_Detail;
  CRegionMetaInfo* m_pEdited = nullptr;
  int64_t m_nReferenceStart = 0;
  bool m_bPlaying = false;
  IRegionEditorDeck* m_pDeck = nullptr;  // not owned
  UINT_PTR m_nPlayTimer = 0;
  // Where playing started; the shown position stays at or after it until
  // the user moves the cursor.
  int64_t m_nPlayStart = 0;
  bool m_bKeepAfterStart = false;
  // The deck's play range when the editor opened.
  int64_t m_nDeckStart = 0;
  int64_t m_nDeckEnd = 0xFFFFFFFF;
  std::unique_ptr<CRegionExport> m_pExport;
  // Asked before the editor shows: read-only attributes it was allowed to
  // clear are set again when the editor goes.
  std::unique_ptr<CWriteProtHandler> m_pWriteProt;
};
