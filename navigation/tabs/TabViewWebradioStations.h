#pragma once
// The page of "Alle Sender": the station lists of the station manager in
// the station list box (list 2962), with the buttons for a new station,
// deleting stations and a new timer recording, the station search, the
// parent-folder button and the folder path in the status line. It keeps the
// last selected station in "WAVELIST", answers the station manager's
// update offers and plays or records the selected station when the
// transport console's commands reach it.
//
// The station manager and the recording job report on their own threads;
// the page hands every such notice to the GUI thread as a task code and
// never waits there for it (so a worker never blocks on the GUI thread).

#include <atomic>
#include <string>

#include "conversion/Job.h"
#include "foundation/ThreadSynchronizer.h"
#include "mainwindow/BlobManager.h"
#include "appgui/PagePushButton.h"
#include "navigation/tabs/TabView.h"
#include "platform/mfc/Controls.h"
#include "webradio/StationManager.h"
#include "webradio/WebRadioExplorerListbox.h"

class CTabViewWebradioStations : public CTabView,
                                 public IStationManager,
                                 public CThreadSynchronizer,
                                 public IWebRadioExplorerListbox,
                                 public CJobListener,
                                 public ITourRegistering {
 public:
  enum : UINT {
    IDD = 32640,
    IDC_STC_STATUS_BAR = 6998,
    IDC_BTN_STATION_NEW = 35195,
    IDC_BTN_STATION_DELETE = 35196,
    IDC_BTN_STATION_RECORD = 35206,
    IDC_SEARCH_PATH = 1244,
    IDC_BTN_PARENT = 6968,
    IDC_BTN_SEARCH = 1099,
  };
  // Task codes run on the GUI thread.
  enum : DWORD {
    eTaskKeepSelection = 0, eTaskShowRoot = 1, eTaskUpdateOffer = 2,
    eTaskRecordEnded = 3, eTaskRecordStarted = 4, eTaskRecordStopped = 5,
  };
  static constexpr int kListId = 2962;
  static constexpr int kKeyboardPriority = 22;
  // The list's section of the layout file.
  static constexpr const wchar_t* kListLayoutName = L"IDC_MYLIST_WEBRADIO";
  static constexpr const wchar_t* kLayoutFile = L"Dialogs\\TabViewWebradioStations.ini";

  CTabViewWebradioStations(IBrowseHistoryListener* owner, CWnd* parent);
  ~CTabViewWebradioStations() override;

  // The tab container calls it right after creating the page.
  void RegisterWithStationManager();

  BOOL OnInitDialog() override;
  int GetDialogTemplateId() const override { return static_cast<int>(IDD); }
  OvOSAL::OvString GetLayoutFile() const override { return OvOSAL::OvString(kLayoutFile); }
  CJorvoBaseListbox* GetListbox(int listId) override;
  bool HandlePlay() override;
  bool HandleRecord() override;
  bool HandleRecordOptions() override;
  bool IsRecording() override { return m_pRecordingJob != nullptr; }
  bool StopRecording() override;
  void ShowNode(CNavigatorTreeNode* node) override;
  void RestoreBrowseInfo(CBFITabView* entry) override;
  int GetListId() override { return kListId; }
  bool FocusSearch() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  CWebRadioExplorerListbox* GetStationList() const { return m_pList; }
  CString GetStatusText();
  // Enter in the search field: a search with its text when it is not
  // empty. The "Suchen" button: a search with any text.
  void OnSearchEnter();
  void OnSearchButton();
  // The offered version against the current one: download, ask, or
  // nothing (the messages of the update check).
  void OnListUpdateOffer();

  // ---- IStationManager ----
  void OnStationManagerText(const wchar_t* text) override;
  void OnStationSelectionWanted() override;
  void OnStationListReset() override;
  void OnVersionInfo(int main, int sub, bool automatic, bool async) override;
  // The open page answers the offers (the section's "Aktualisieren" leaves
  // them to it).
  bool AnswersUpdateOffers() const override { return true; }
  void OnStationListChanged() override;
  void OnStationListLoaded() override;
  // ---- IWebRadioExplorerListbox ----
  void OnFolderShown(const GUID& folder) override;
  // ---- CJobListener ----
  void OnJobStatusText(const CString&) override {}
  void OnJobDestroyed() override;
  void OnJobStopped() override;
  void OnJobStarted() override;

  // ---- guided tour: the status line, "Neu", "Timer" and the search field ----
  void RegisterForTour() override;

  // How a station is looked for: the automatic station search dialog
  // (CAutomaticSearchWebradioDlg) started with the text, modal over the
  // parent given (none for the button); true with the station chosen in it.
  // Tests install another.
  using StationSearch = bool (*)(const std::wstring& text, CWnd* parent, CRadioDef* found);
  static void SetStationSearch(StationSearch search);

 protected:
  void OnSynchronize(DWORD task) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void PlaceControls();
  void RunTask(DWORD task);
  void KeepSelection();
  void ShowRootAndRestore();
  void RestoreLastStation();
  bool RunSearch(const std::wstring& text, bool fromEnter);
  CJob* MakeRecordingJob();
  void RegisterRecordingJob();
  void ReleaseRecordingJob();
  void RunRecordOptions();
  void SendToMainWindow(UINT command);

  CEdit m_search;
  CStatic m_status;
  CPagePushButton m_buttons[5];
  CWebRadioExplorerListbox* m_pList = nullptr;  // counted
  CNavigatorTreeNode* m_pNode = nullptr;
  std::atomic<int> m_offerMain{0}, m_offerSub{0};
  std::atomic<bool> m_offerAutomatic{false};
  int m_registered = 0;
  CJob* m_pRecordingJob = nullptr;  // counted
  int m_optionsOpen = 0;
  bool m_inTour = false;
};
