/*
 * Runs the web radio page: a station list in folders, a search field, and playing and recording of
 * a station. The station manager's and the recording job's notices go through RunTask, which
 * brings them to the GUI thread, where OnSynchronize does the work. The focused station and its
 * folder are kept in the user's ini file and selected again when the page opens or the station
 * list is reset or loaded. A recording is one counted job in m_pRecordingJob: it is made,
 * registered with the job list, optionally started, and let go in ReleaseRecordingJob, and a null
 * pointer means that no recording belongs to the page.
 */
#include "navigation/tabs/TabViewWebradioStations.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <vector>

#include "appgui/ContainerDlg.h"
#include "appgui/KeyboardHandlerBase.h"
#include "config/CRMCounterTable.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "conversion/JobList.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainSeams.h"
#include "media/FileInfo.h"
#include "navigation/console/TransportConsoleState.h"
#include "navigation/tabs/WebradioBrowseInfo.h"
#include "platform/win32/user/Messages.h"
#include "webradio/StationListbox.h"
#include "webradio/WebradioServices.h"
#include "webradio/ui/WebRadioSearchDialog.h"

namespace {

constexpr int kBarHeight = 30;
constexpr int kStatusHeight = 18;
constexpr int kMargin = 4;
constexpr const wchar_t* kSection = L"WAVELIST";
constexpr const wchar_t* kKeyStation = L"WebRadioListPath";
constexpr const wchar_t* kKeyFolder = L"WebRadioListPathParent";
// Passed as the default when a key is read, so that ReadGuid can tell an absent key from one that
// is there.
constexpr const wchar_t* kMissing = L"\x01";

const wchar_t* const kNoStationSelected = L"Bitte markieren sie einen Webradio Sender bevor sie die Aufnahme starten";
struct Button {
  UINT id;
  const wchar_t* text;
};
constexpr Button kButtons[] = {{CTabViewWebradioStations::IDC_BTN_STATION_NEW, L"Neu"},
                               {CTabViewWebradioStations::IDC_BTN_STATION_RECORD, L"Timer"},
                               {CTabViewWebradioStations::IDC_BTN_STATION_DELETE, L"L\u00f6schen"},
                               {CTabViewWebradioStations::IDC_BTN_PARENT, L"Aufw\u00e4rts"},
                               {CTabViewWebradioStations::IDC_BTN_SEARCH, L"Suchen"}};

// The station search dialog started with the text, searching at once; its
// own message tells when nothing matches.
bool DialogSearch(const std::wstring& text, CWnd* parent, CRadioDef* found) {
  CAutomaticSearchWebradioDlg dialog(text, parent);
  if (dialog.DoModal() != IDOK || !dialog.HasFoundStation()) return false;
  *found = dialog.GetFoundStation();
  return true;
}
// Atomic, so that SetStationSearch can swap the function while RunSearch loads it. Passing null
// there brings the dialog search back, so the pointer is not null when it is called.
std::atomic<CTabViewWebradioStations::StationSearch> g_search{&DialogSearch};

COVIniFile OpenIni(bool* ok) {
  OvConfigurationManager* config = OvConfigurationManager::GetInstance();
  // Without a configuration manager the caller gets an empty ini object and a false flag; callers
  // look at the flag before they read or write.
  if (config == nullptr) {
    *ok = false;
    return COVIniFile();
  }
  COVIniFile ini = config->OpenUserProgramIni();
  *ok = ini.IsLoaded();
  return ini;
}

// Succeeds only when the key is there and its text converts to a GUID. `present` is reported
// separately, so a key with unusable text gives present = true and a false result.
bool ReadGuid(COVIniFile& ini, const wchar_t* key, GUID* out, bool* present) {
  wchar_t buffer[8192 / sizeof(wchar_t)] = {};
  ini.GetString(kSection, key, kMissing, buffer, static_cast<int>(std::size(buffer)));
  *present = std::wstring(buffer) != kMissing;
  return *present && CStationManager::TextToGuid(buffer, out);
}

// The player's deck that plays, is paused or busy (states 1, 3, 7).
int PlayingDeck(CJorvoMain* main) {
  for (int deck = 0; deck < 2; ++deck) {
    IJorvoDeck* setup = main->GetSetup(deck);
    const int state = setup != nullptr ? setup->GetPlayState() : 0;
    if (state == 1 || state == 3 || state == 7) return deck;
  }
  return -1;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTabViewWebradioStations, CTabView)
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

void CTabViewWebradioStations::SetStationSearch(StationSearch search) {
  g_search = search != nullptr ? search : &DialogSearch;
}

CTabViewWebradioStations::CTabViewWebradioStations(IBrowseHistoryListener* owner, CWnd* parent)
    : CTabView(owner, IDD, parent) {
  CContainerDlg::RegisterEmptyTemplate(IDD);
  SetPageName(L"TabViewWebradioStations");
  SetHelpTopic(L"CTabViewWebradioStations");
}

CTabViewWebradioStations::~CTabViewWebradioStations() {
  // OnDestroy clears m_inTour when the window goes in the normal way; this covers a page whose
  // flag is still set, and the flag keeps the listener from being removed twice.
  if (m_inTour) {
    if (CBlobManager* tour = CBlobManager::PeekInstance()) tour->RemoveListener(this);
    m_inTour = false;
  }
  if (m_registered != 0) CStationManager::GetInstance()->RemoveListener(this);
  m_registered = 0;
  if (m_pRecordingJob != nullptr) ReleaseRecordingJob();
  if (m_pList != nullptr) {
    // The listener and the keyboard target are taken back before the window and the reference go,
    // so neither the list nor the key handler keeps a pointer to an object that is being torn
    // down.
    m_pList->RemoveListboxListener(this);
    if (CActiveKeyTragetAggregator* keys = m_pList->GetAggregator()) keys->RemoveTarget(m_pList);
    if (m_pList->GetSafeHwnd() != nullptr) m_pList->DestroyWindow();
    m_pList->Release();
    m_pList = nullptr;
  }
}

void CTabViewWebradioStations::RegisterWithStationManager() {
  // The flag makes repeated calls harmless: the page is added as a listener once, which matches
  // the single removal in the destructor.
  if (m_registered != 0) return;
  CStationManager::GetInstance()->AddListener(this);
  m_registered = 1;
}

BOOL CTabViewWebradioStations::OnInitDialog() {
  const RECT none{0, 0, 0, 0};
  m_search.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, none, this, IDC_SEARCH_PATH);
  m_status.Create(L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, none, this, IDC_STC_STATUS_BAR);
  auto* list = new CStationListbox();
  // The page's own reference, released in the destructor or, if Create fails, a few lines below.
  // The listener is added before Create, but m_pList is set only after Create has returned 0, so
  // code that runs during creation still finds m_pList null.
  list->AddRef();
  list->AddListboxListener(this);
  if (list->Create(this, kListId, 0, 0, 10, 10) == 0) {
    // The rows' and column titles' look (font, colours on the skin's
    // ground) from the list's section of the page's layout file.
    list->ApplyLayoutLook(*this, kListLayoutName);
    list->ShowWindow(SW_SHOW);
    m_pList = list;
    // The list takes the window's keys while it is the active target (a
    // click on it makes it so): cut, copy, paste, delete, select all.
    if (CKeyboardHandlerBase* keys = GetKeyboardHandler()) keys->AddTarget(list, kKeyboardPriority);
  } else {
    list->RemoveListboxListener(this);
    list->Release();
  }
  const BOOL result = CTabView::OnInitDialog();
  // The bar's buttons: the skin's once the layout has given the page its
  // templates.
  for (size_t i = 0; i < std::size(kButtons); ++i) m_buttons[i].Create(kButtons[i].text, none, this, kButtons[i].id);
  PlaceControls();
  if (m_pList != nullptr) {
    // The list shows the root after creation; the station chosen last
    // comes back inside its folder.
    OnFolderShown(m_pList->GetCurrentFolder());
    RestoreLastStation();
  }
  // Listening starts after the controls are built and the last station is selected, because a
  // notice on the GUI thread runs its task at once and works on the list.
  RegisterWithStationManager();
  CBlobManager* tour = CBlobManager::GetInstance();
  tour->AddListener(this);
  m_inTour = true;
  // A tour that is already on show when the page opens gets the page's windows here. They have to
  // exist by now, which is why this comes last.
  if (tour->IsTourShown()) RegisterForTour();
  return result;
}

void CTabViewWebradioStations::RegisterForTour() {
  CBlobManager* tour = CBlobManager::GetInstance();
  tour->RegisterWindow(&m_status, L"WebradioTab_View", -1, 0, 0, 15);
  tour->RegisterWindow(&m_buttons[0].Window(), L"WebradioTab_New", -1, 0, 0, 15);
  tour->RegisterWindow(&m_buttons[1].Window(), L"WebradioTab_Timer", -1, 0, 0, 15);
  tour->RegisterWindow(&m_search, L"WebradioTab_Search", -1, 0, 0, 15);
}

void CTabViewWebradioStations::OnDestroy() {
  if (m_inTour) {
    if (CBlobManager* tour = CBlobManager::PeekInstance()) tour->RemoveListener(this);
    m_inTour = false;
  }
  // Column settings and selection are read from the list while its window still exists:
  // KeepSelection does nothing once the window handle is gone.
  if (m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr) m_pList->SaveListSettings();
  KeepSelection();
  CTabView::OnDestroy();
}

CJorvoBaseListbox* CTabViewWebradioStations::GetListbox(int listId) { return listId == kListId ? m_pList : nullptr; }

void CTabViewWebradioStations::RestoreLastStation() {
  if (m_pList == nullptr) return;
  bool ok = false;
  COVIniFile ini = OpenIni(&ok);
  if (!ok) return;
  GUID station{}, folder{};
  bool hasStation = false, hasFolder = false;
  if (!ReadGuid(ini, kKeyStation, &station, &hasStation)) return;
  // The stored folder is tried first, so that the station comes back in the place where it was
  // chosen. If the folder cannot be read, is the null GUID or does not yield the station, the
  // search by station alone follows.
  if (ReadGuid(ini, kKeyFolder, &folder, &hasFolder) && !CStationManager::IsNullGuid(folder)) {
    if (m_pList->SelectStationInFolder(station, folder)) return;
  }
  m_pList->SelectStation(station);
}

void CTabViewWebradioStations::KeepSelection() {
  // Leaves the stored station as it was when there is no list window, no focused row, or only the
  // way-up row in focus.
  if (m_pList == nullptr || m_pList->GetSafeHwnd() == nullptr) return;
  CWebRadioExplorerListboxItem* row = m_pList->GetFocusedEntry();
  // The ".." row is a way up, not a place to come back to.
  if (row == nullptr || row->IsParentLink()) return;
  bool ok = false;
  COVIniFile ini = OpenIni(&ok);
  if (!ok) return;
  const CRadioDef& def = row->GetDefinition();
  ini.WriteString(kSection, kKeyStation, CStationManager::GuidToText(def.guid).c_str());
  // Written for a null parent too, so that the folder of an earlier station does not stay behind
  // next to the new station's key.
  ini.WriteString(kSection, kKeyFolder,
                  CStationManager::IsNullGuid(def.parent) ? L"" : CStationManager::GuidToText(def.parent).c_str());
  ini.Save();
}

void CTabViewWebradioStations::ShowRootAndRestore() {
  if (m_pList == nullptr) return;
  // The list goes to its top level first, and the stored station is then looked up by its own GUID
  // without the stored folder. If the ini file or the key cannot be read, the top level stays on
  // show.
  m_pList->ShowTopLevel();
  bool ok = false;
  COVIniFile ini = OpenIni(&ok);
  GUID station{};
  bool present = false;
  if (ok && ReadGuid(ini, kKeyStation, &station, &present)) m_pList->SelectStation(station);
  if (m_pList->GetSafeHwnd() != nullptr) m_pList->Invalidate(FALSE);
}

void CTabViewWebradioStations::RunTask(DWORD task) {
  // Posted from any thread; on the GUI thread itself it runs at once.
  if (GetGuiCallThreadId() == ::GetCurrentThreadId()) {
    OnSynchronize(task);
    return;
  }
  InvokeInGUIThread(task);
}

void CTabViewWebradioStations::OnSynchronize(DWORD task) {
  switch (task) {
    case eTaskKeepSelection:
      // The focused station is written before the refresh, so the ini file holds the row that was
      // in focus before the list changed.
      KeepSelection();
      if (m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr) m_pList->Refresh();
      break;
    case eTaskShowRoot:
      ShowRootAndRestore();
      break;
    case eTaskUpdateOffer:
      OnListUpdateOffer();
      break;
    case eTaskRecordEnded:
      // A notice can arrive after the page has let its job go; without a job it is ignored. While
      // the options dialog is open the job is kept, because RunRecordOptions is still inside a
      // call on it and releases it itself once the dialog has closed and the job is not running.
      if (m_pRecordingJob != nullptr) {
        if (auto* state = CTransportConsoleState::PeekInstance()) state->OnRecordStopped();
        if (m_optionsOpen == 0) ReleaseRecordingJob();
      }
      break;
    case eTaskRecordStarted:
      if (auto* state = CTransportConsoleState::PeekInstance(); m_pRecordingJob != nullptr && state != nullptr)
        state->OnRecordStarted();
      break;
    case eTaskRecordStopped:
      if (auto* state = CTransportConsoleState::PeekInstance(); m_pRecordingJob != nullptr && state != nullptr)
        state->OnRecordStopped();
      break;
    default:
      break;
  }
}

// ---- station manager ----

void CTabViewWebradioStations::OnStationManagerText(const wchar_t*) {}
void CTabViewWebradioStations::OnStationSelectionWanted() { RunTask(eTaskKeepSelection); }
void CTabViewWebradioStations::OnStationListReset() { RunTask(eTaskShowRoot); }
void CTabViewWebradioStations::OnVersionInfo(int main, int sub, bool automatic, bool) {
  // A task carries nothing but its number, so the offer's values wait in members until
  // OnListUpdateOffer reads them on the GUI thread.
  m_offerMain = main;
  m_offerSub = sub;
  m_offerAutomatic = automatic;
  RunTask(eTaskUpdateOffer);
}
void CTabViewWebradioStations::OnStationListChanged() { RunTask(eTaskKeepSelection); }
void CTabViewWebradioStations::OnStationListLoaded() { RunTask(eTaskShowRoot); }

void CTabViewWebradioStations::OnListUpdateOffer() {
  CStationManager::GetInstance()->AnswerUpdateOffer(m_offerMain, m_offerSub, m_offerAutomatic);
}

// ---- list ----

void CTabViewWebradioStations::OnFolderShown(const GUID& folder) {
  // The folder names are joined from the outside in, so a path of "Rock" and "Live" shows as "Rock
  // >> Live". The last name also becomes the title of the history entry; an empty path clears the
  // line and gives an empty title.
  std::vector<std::wstring> names = CStationManager::GetInstance()->GetFolderPath(folder);
  CString text;
  for (const std::wstring& name : names) {
    if (!text.IsEmpty()) text += L" >> ";
    text += name.c_str();
  }
  if (m_status.GetSafeHwnd() != nullptr) m_status.SetWindowText(text);
  // No entry is added while m_pNode is null. RestoreBrowseInfo uses this by clearing the pointer
  // for the time of its folder change, while the status line is still updated.
  if (m_pNode != nullptr) {
    auto* entry = new CWebSenderBrowserInfo(this, m_pNode, folder, names.empty() ? std::wstring() : names.back());
    AddToHistory(entry);
    entry->Release();
  }
}

CString CTabViewWebradioStations::GetStatusText() {
  CString text;
  if (m_status.GetSafeHwnd() != nullptr) m_status.GetWindowText(text);
  return text;
}

void CTabViewWebradioStations::ShowNode(CNavigatorTreeNode* node) {
  m_pNode = node;
  auto* entry = new CWebSenderBrowserInfo(this, node);
  AddToHistory(entry);
  entry->Release();
}

void CTabViewWebradioStations::RestoreBrowseInfo(CBFITabView* entry) {
  // Entries of another kind are ignored. An entry without a folder, as ShowNode makes it, is
  // passed on as the null GUID.
  auto* place = dynamic_cast<CWebSenderBrowserInfo*>(entry);
  if (place == nullptr || m_pList == nullptr) return;
  CNavigatorTreeNode* node = m_pNode;
  m_pNode = nullptr;  // stepping through the history adds no entry
  m_pList->ShowFolderOrTop(place->HasFolder() ? place->GetFolder() : GUID{});
  m_pNode = node;
}

bool CTabViewWebradioStations::FocusSearch() {
  if (m_search.GetSafeHwnd() == nullptr) return false;
  m_search.SetFocus();
  return true;
}

// ---- search ----

bool CTabViewWebradioStations::RunSearch(const std::wstring& text, bool fromEnter) {
  if (fromEnter) ++g_crmWEBRADIO_Search_Enter_Edit;
  else ++g_crmWEBRADIO_Search_Button_Edit;
  CRadioDef found;
  // The button's search has no parent window, Enter's has the page.
  const bool have = g_search.load()(text, fromEnter ? this : nullptr, &found);
  // The found station is selected inside its folder if it has one, else by its GUID alone. With or
  // without a match, the field is then emptied and the list gets the focus, so that the keys work
  // on the list again.
  if (have && m_pList != nullptr) {
    if (fromEnter) ++g_crmWEBRADIO_Search_Enter_Result;
    else ++g_crmWEBRADIO_Search_Button_Result;
    if (!CStationManager::IsNullGuid(found.parent)) m_pList->SelectStationInFolder(found.guid, found.parent);
    else m_pList->SelectStation(found.guid);
  }
  if (m_search.GetSafeHwnd() != nullptr) m_search.SetWindowText(L"");
  if (m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr) m_pList->SetFocus();
  return have;
}

void CTabViewWebradioStations::OnSearchEnter() {
  CString text;
  if (m_search.GetSafeHwnd() != nullptr) m_search.GetWindowText(text);
  // Enter in an empty field does nothing, whereas the button starts the search with empty text
  // too.
  if (text.IsEmpty()) return;
  RunSearch(static_cast<LPCWSTR>(text), true);
}

void CTabViewWebradioStations::OnSearchButton() {
  CString text;
  if (m_search.GetSafeHwnd() != nullptr) m_search.GetWindowText(text);
  RunSearch(static_cast<LPCWSTR>(text), false);
}

BOOL CTabViewWebradioStations::PreTranslateMessage(MSG* msg) {
  // Enter is caught here, before the dialog's own key handling can take it as a press of the
  // default button. Only the search field's Enter is meant; other windows of the page keep theirs.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && m_search.GetSafeHwnd() != nullptr &&
      msg->hwnd == m_search.GetSafeHwnd()) {
    OnSearchEnter();
    return TRUE;
  }
  return CTabView::PreTranslateMessage(msg);
}

// ---- commands ----

void CTabViewWebradioStations::SendToMainWindow(UINT command) {
  HWND top = ::GetAncestor(GetSafeHwnd(), GA_ROOT);
  // Nothing is sent when the page is its own root window: the command would come back to
  // OnCommand, which would send it again without end.
  if (top != nullptr && top != GetSafeHwnd()) ::SendMessageW(top, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

BOOL CTabViewWebradioStations::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id == static_cast<UINT>(kListId) && code == 2) {
    // A double click on a station: the main window plays it.
    HWND top = ::GetAncestor(GetSafeHwnd(), GA_ROOT);
    if (top != nullptr && top != GetSafeHwnd()) ::SendMessageW(top, WM_COMMAND, wParam, lParam);
    return TRUE;
  }
  if (code == BN_CLICKED) {
    switch (id) {
      // These two commands end here without effect, so that the base class does not see them.
      case 35169:
      case 35220:
        return TRUE;
      case IDC_BTN_STATION_NEW:
      case IDC_BTN_STATION_DELETE:
      case IDC_BTN_STATION_RECORD:
        SendToMainWindow(id);
        return TRUE;
      case IDC_BTN_PARENT:
        // FolderUp returning false means that the step up did not happen; the list then shows its
        // top level instead.
        if (m_pList != nullptr && !m_pList->FolderUp()) m_pList->ShowTopLevel();
        return TRUE;
      case IDC_BTN_SEARCH:
        OnSearchButton();
        return TRUE;
      default:
        break;
    }
  }
  return CTabView::OnCommand(wParam, lParam);
}

void CTabViewWebradioStations::OnSize(UINT type, int cx, int cy) {
  CTabView::OnSize(type, cx, cy);
  PlaceControls();
}

void CTabViewWebradioStations::PlaceControls() {
  if (m_status.GetSafeHwnd() == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  int x = kMargin;
  for (size_t i = 0; i < 3; ++i) {
    m_buttons[i].MoveWindow(x, 3, 80, kBarHeight - 6);
    x += 80 + kMargin;
  }
  const int searchWidth = 180;
  // The right group is placed from the right edge inwards. With a width of 800 the search button
  // starts at 726 and the field at 542, 180 wide. With a width of 400 the left buttons end at x =
  // 256 and 66 are left up to 322, so the field shrinks to 66.
  int right = width - kMargin;
  m_buttons[4].MoveWindow(right - 70, 3, 70, kBarHeight - 6);
  right -= 70 + kMargin;
  m_search.MoveWindow(std::max(x, right - searchWidth), 5, std::min(searchWidth, std::max(0, right - x)), kBarHeight - 10);
  right -= searchWidth + kMargin;
  m_buttons[3].MoveWindow(std::max(x, right - 80), 3, 80, kBarHeight - 6);
  m_status.MoveWindow(kMargin, height - kStatusHeight, std::max(0, width - 2 * kMargin), kStatusHeight);
  if (m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr)
    m_pList->MoveWindow(0, kBarHeight, width, std::max(0, height - kBarHeight - kStatusHeight));
}

// ---- transport ----

bool CTabViewWebradioStations::HandlePlay() {
  CJorvoMain* main = CJorvoMain::GetInstance();
  if (main == nullptr) return false;
  // A deck that plays or is paused toggles first.
  if (IJorvoPlayback* playback = main->GetPlayback()) {
    const int deck = PlayingDeck(main);
    if (deck >= 0) {
      playback->Pause(deck);
      return true;
    }
  }
  // With no active deck, the focused station is started on deck 0. A folder row or no row gives
  // false, so the caller learns that nothing was started.
  if (m_pList == nullptr || main->GetMainWindow() == nullptr) return false;
  CWebRadioExplorerListboxItem* row = m_pList->GetFocusedEntry();
  if (row == nullptr || row->IsFolder()) return false;
  CFileInfo* record = new CFileInfo();
  record->AddRef();
  const bool built = BuildStationRecord(row->GetDefinition(), *record);
  if (built) {
    // The player's playlist is detached before the station starts, and only when the station's
    // record could be built, so a failed attempt leaves the playlist as it is.
    if (IJorvoPlayback* playback = main->GetPlayback()) playback->SetPlayerPlaylist(nullptr);
    main->PlayFile(0, *record, TRUE, FALSE, 0, 0);
  }
  record->Release();
  return built;
}

CJob* CTabViewWebradioStations::MakeRecordingJob() {
  CJorvoMain* main = CJorvoMain::GetInstance();
  if (main != nullptr) {
    CFileInfo playing;
    // A station that is playing goes before the focused row, so recording takes what is heard even
    // if another row is selected. `playing` owns the data behind GetStation and lives until the
    // job has been made.
    if (main->GetPlayingFileInfo(playing) >= 0 &&
        (playing.GetFileType() == CFileInfo::eTypeRadio || playing.GetFileType() == 22) &&
        playing.GetStation() != nullptr)
      return MakeWebradioJob(EWebradioJobKind::eManual, playing.GetStation());
  }
  if (m_pList == nullptr) return nullptr;
  CWebRadioExplorerListboxItem* row = m_pList->GetFocusedEntry();
  // A folder can't be recorded. Callers take the null result as "no station selected" and show the
  // message for it.
  if (row == nullptr || row->IsFolder()) return nullptr;
  return MakeWebradioJob(EWebradioJobKind::eManual, &row->GetDefinition());
}

void CTabViewWebradioStations::RegisterRecordingJob() {
  if (m_pRecordingJob == nullptr) return;
  // The page listens before the job can start, so it does not miss the start notice; HandleRecord
  // calls StartNow only after this. The job list is shared, hence the lock around the insertion.
  m_pRecordingJob->AddListener(this);
  CJobList* jobs = CJobList::GetInstance();
  jobs->Lock(INFINITE);
  jobs->AddTail(m_pRecordingJob);
  jobs->Unlock();
}

void CTabViewWebradioStations::ReleaseRecordingJob() {
  CJob* job = m_pRecordingJob;
  if (job == nullptr) return;
  // The member is cleared first, so that a notice arriving during the steps below finds no job and
  // a nested call returns at once. The local pointer keeps the job reachable until the page's
  // reference is released as the last step.
  m_pRecordingJob = nullptr;
  job->RemoveListener(this);
  if (CJobList::Exists()) CJobList::GetInstance()->RemoveJob(job);
  job->Release();
}

void CTabViewWebradioStations::RunRecordOptions() {
  if (m_pRecordingJob == nullptr) return;
  // While the flag is set, a job that ends does not get released by eTaskRecordEnded, since
  // EditProperties is still working with it.
  m_optionsOpen = 1;
  m_pRecordingJob->EditProperties(this);
  m_optionsOpen = 0;
  // Clears up after the dialog: a job that was not started there, or that ended while the dialog
  // was open, is stopped and taken out of the job list. A running one stays for the next record
  // command to stop.
  if (m_pRecordingJob != nullptr && !m_pRecordingJob->IsRunning()) {
    m_pRecordingJob->StopJob();
    ReleaseRecordingJob();
  }
}

bool CTabViewWebradioStations::HandleRecord() {
  // Works as a switch: with a job at hand the command stops it, else it makes a new one. The
  // release does nothing if an end notice has already let the job go during StopJob.
  if (m_pRecordingJob != nullptr) {
    m_pRecordingJob->StopJob();
    ReleaseRecordingJob();
    return true;
  }
  if (!CanMakeWebradioJobs()) {
    WebradioMessage(kWebradioRecordingNotAvailable, MB_OK | MB_ICONINFORMATION);
    return true;
  }
  m_pRecordingJob = MakeRecordingJob();
  if (m_pRecordingJob == nullptr) {
    WebradioMessage(kNoStationSelected, MB_OK | MB_ICONINFORMATION);
    return true;
  }
  RegisterRecordingJob();
  // The recording starts before the options appear, so nothing is lost while the user is in the
  // dialog.
  m_pRecordingJob->StartNow();
  RunRecordOptions();
  return true;
}

bool CTabViewWebradioStations::HandleRecordOptions() {
  // An existing job has its options opened again. A new one is registered but, unlike in
  // HandleRecord, not started here; if it is not running when the dialog closes, RunRecordOptions
  // removes it.
  if (m_pRecordingJob == nullptr) {
    if (!CanMakeWebradioJobs()) {
      WebradioMessage(kWebradioRecordingNotAvailable, MB_OK | MB_ICONINFORMATION);
      return true;
    }
    m_pRecordingJob = MakeRecordingJob();
    if (m_pRecordingJob == nullptr) {
      WebradioMessage(kNoStationSelected, MB_OK | MB_ICONINFORMATION);
      return true;
    }
    RegisterRecordingJob();
  }
  RunRecordOptions();
  return true;
}

bool CTabViewWebradioStations::StopRecording() {
  if (m_pRecordingJob == nullptr) return false;
  m_pRecordingJob->StopJob();
  ReleaseRecordingJob();
  return true;
}

void CTabViewWebradioStations::OnJobDestroyed() { RunTask(eTaskRecordStopped); }
// Of the three job notices, this is the one whose task also releases the page's job; the other two
// just pass the state on to the transport console.
void CTabViewWebradioStations::OnJobStopped() { RunTask(eTaskRecordEnded); }
void CTabViewWebradioStations::OnJobStarted() { RunTask(eTaskRecordStarted); }
