#include "navigation/tabs/TabViewPlaylistDB.h"

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <mutex>

#include "appgui/EmbeddedEmptyDlg.h"
#include "appgui/OvDropTarget.h"
#include "appgui/InformationDlg.h"
#include "config/CRMCounterTable.h"
#include "mainwindow/JorvoMain.h"
#include "platform/win32/resources/StringTable.h"
#include "media/FileInfo.h"
#include "media/PlaylistSource.h"
#include "navigation/navigator/DynamicPlaylistNodes.h"
#include "navigation/navigator/DynamicPlaylists.h"
#include "navigation/navigator/PlaylistFileNodes.h"
#include "navigation/tabs/TabContainer.h"
#include "playback/SetupPlaylist.h"
#include "playlists/views/PLVCore.h"
#include "playlists/views/PLVFilesListbox.h"
#include "playlists/views/PlaylistBox.h"
#include "views/core/FTFVCoreBrowseInfo.h"

namespace {

// "Nr.", title, artist, album, length.
constexpr CTabView::ListColumn kColumns[] = {
    {CPLVFilesListbox::kNumberColumn, 40}, {1, 220}, {0, 160}, {3, 140}, {2, 70}};

constexpr int kBurnButtonWidth = 110;
constexpr int kStatusHeight = 22;

std::mutex g_burnLock;
PlaylistBurner g_burner;
PlaylistBurnMessage g_burnMessage;

bool SamePathText(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    if (std::towlower(*a) != std::towlower(*b)) return false;
    if (*a == L'\0') return true;
  }
}

void ShowBurnRefusal() {
  PlaylistBurnMessage sink;
  {
    std::lock_guard<std::mutex> hold(g_burnLock);
    sink = g_burnMessage;
  }
  const std::wstring text = CTabViewPlaylistDB::kNoBurnerText;
  if (sink) {
    sink(text);
    return;
  }
  CBaseInformationDlg<>::ShowFromAnyThread(OvOSAL::OvString(text.c_str()), 0, MB_OK, -1, nullptr, nullptr);
}

// The page's empty playlist before a node chose one.
CSetupPlaylist* NewOwnPlaylist() {
  auto* playlist = new CSetupPlaylist(nullptr, CTabViewPlaylistDB::kListId);
  playlist->AddReference();
  return playlist;
}

// What the empty-state panel is given to take its drops: the page's list,
// counted, which takes them as drops on no particular row (files are added
// at the end of the shown playlist).
class PanelDropsToList final : public IJorvoListDropHandler {
 public:
  explicit PanelDropsToList(CPLVFilesListbox* list) : m_list(list) { m_list->AddRef(); }
  LONG AddRef() override { return ++m_refs; }
  LONG Release() override {
    const LONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT OnDragOverData(COvDataObject_Jorvo* data, DWORD keyState, POINT pt, DROPEFFECT* effect) override {
    if (data == nullptr) return E_FAIL;
    return m_list->GetDropEffect(data->GetInterface(), pt, nullptr, keyState, 0, effect);
  }
  HRESULT OnDropData(COvDataObject_Jorvo* data, DROPEFFECT, POINT pt) override {
    if (data == nullptr) return E_FAIL;
    // The list's own answer tells whether the drop is taken; the list still
    // sees a refused one (a dynamic list says why it takes nothing).
    DROPEFFECT effect = DROPEFFECT_NONE;
    const bool taken =
        SUCCEEDED(m_list->GetDropEffect(data->GetInterface(), pt, nullptr, 0, 0, &effect)) && effect != DROPEFFECT_NONE;
    m_list->OnDropData(data->GetInterface(), pt, nullptr);
    return taken ? S_OK : E_FAIL;
  }

 private:
  ~PanelDropsToList() override { m_list->Release(); }
  std::atomic<LONG> m_refs{1};
  CPLVFilesListbox* m_list;
};

}  // namespace

PlaylistBurner SetPlaylistBurner(PlaylistBurner burner) {
  std::lock_guard<std::mutex> hold(g_burnLock);
  PlaylistBurner previous = std::move(g_burner);
  g_burner = std::move(burner);
  return previous;
}

void BurnPlaylist(CSetupPlaylist& playlist, int sourceKind, bool askForMode) {
  PlaylistBurner burner;
  {
    std::lock_guard<std::mutex> hold(g_burnLock);
    burner = g_burner;
  }
  if (burner) burner(playlist, sourceKind, askForMode);
  else ShowBurnRefusal();
}

PlaylistBurnMessage SetPlaylistBurnMessage(PlaylistBurnMessage sink) {
  std::lock_guard<std::mutex> hold(g_burnLock);
  PlaylistBurnMessage previous = std::move(g_burnMessage);
  g_burnMessage = std::move(sink);
  return previous;
}

// ---- CBFITabViewPlaylist ----

CBFITabViewPlaylist::CBFITabViewPlaylist(CTabView* owner, int listId, const CFTFVSortingState* sortState)
    : CFTFVCoreBrowseInfo(owner, listId, 0, nullptr), m_nListId(listId) {
  if (sortState != nullptr) SetSortState(sortState);
}

CBFITabViewPlaylist::~CBFITabViewPlaylist() {
  if (m_pFilter != nullptr) m_pFilter->Release();
}

void CBFITabViewPlaylist::SetFilter(CDynamicListboxFilter* filter) {
  if (filter != nullptr) filter->AddRef();
  if (m_pFilter != nullptr) m_pFilter->Release();
  m_pFilter = filter;
  if (filter != nullptr) SetDisplayName(filter->GetName());
}

void CBFITabViewPlaylist::SetPath(const OvOSAL::OvPath& path) {
  m_path = path;
  SetDisplayName(path.ToString());
}

bool CBFITabViewPlaylist::IsSame(const CBrowseFileInfo* other) const {
  auto* entry = dynamic_cast<const CBFITabViewPlaylist*>(other);
  if (entry == nullptr) return false;
  if (m_pFilter != nullptr || entry->m_pFilter != nullptr) return m_pFilter == entry->m_pFilter;
  return SamePathText(m_path.ToString(), entry->m_path.ToString());
}

// ---- CTabViewPlaylistDB ----

BEGIN_MESSAGE_MAP(CTabViewPlaylistDB, CTabViewPlaylistBase<CTabViewVisualization>)
  ON_BN_CLICKED(CTabViewPlaylistDB::IDC_BURN, OnBurnMsg)
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CTabViewPlaylistDB::CTabViewPlaylistDB(IBrowseHistoryListener* owner, CWnd* parent, CNavigatorTreeNode* node)
    : CTabViewPlaylistBase<CTabViewVisualization>(nullptr, nullptr, owner, parent, node, CTabContainer::IDD, false) {
  CTabContainer::RegisterResources();
  SetPageName(L"CTabViewPlaylistDB");
  m_pPLVCore = new CPLVCore();
  m_pPLVCore->AddRef();
  m_pOwn = NewOwnPlaylist();
  if (m_pOwn != nullptr) m_pOwn->AddView(&m_ownEvents);
  AttachCore(nullptr, m_pPLVCore);
}

CTabViewPlaylistDB::~CTabViewPlaylistDB() {
  delete m_pEmpty;
  m_pEmpty = nullptr;
  if (m_pPLVCore != nullptr) {
    m_pPLVCore->RemoveListener(this);
    m_pPLVCore->DetachContentView();
    m_pPLVCore->SetPlaylist(nullptr);
  }
  if (m_pList != nullptr)
    if (auto* list = dynamic_cast<CPLVFilesListbox*>(m_pList)) list->SetPlaylist(nullptr);
  if (m_pFilter != nullptr) m_pFilter->Release();
  if (m_pOwn != nullptr) {
    m_pOwn->RemoveView(&m_ownEvents);
    m_pOwn->ReleaseReference();
  }
  // The base's list and filter pane go in the base's destructor; the core
  // is no longer theirs by then.
  m_pCore = nullptr;
  m_filterPane.SetCore(nullptr);
  if (m_pPLVCore != nullptr) m_pPLVCore->Release();
}

int CTabViewPlaylistDB::GetDialogTemplateId() const { return static_cast<int>(CTabContainer::IDD); }

CFVFilesListbox* CTabViewPlaylistDB::NewList() { return new CPLVFilesListbox(); }

void CTabViewPlaylistDB::SetUpList(CFVFilesListbox* list) {
  list->SetViewType(CFVFilesListbox::kDetailsView);
  // The title is a cell like the others: a label of its own would be drawn
  // over the "Nr." cell of the focused row.
  UseFlatColumns(list);
  AddListColumns(list, kColumns);
  // The playlist's own order is marked in the header.
  list->SetSortColumnById(CPLVFilesListbox::kNumberColumn, 2, 0);
}

BOOL CTabViewPlaylistDB::OnInitDialog() {
  const BOOL result = CTabViewVisualization::OnInitDialog();
  const RECT none{0, 0, 0, 0};
  m_btnBurn.Create(L"Musik brennen", none, this, IDC_BURN);
  if (auto* list = dynamic_cast<CPLVFilesListbox*>(m_pList)) list->SetPlaylist(m_pOwn);
  if (m_pPLVCore != nullptr) m_pPLVCore->SetPlaylist(m_pOwn);
  m_pEmpty = new CEmbeddedEmptyDlg(this);
  if (!m_pEmpty->Create(CEmbeddedEmptyDlg::IDD, this)) {
    delete m_pEmpty;
    m_pEmpty = nullptr;
  } else {
    m_pEmpty->ShowWindow(SW_HIDE);
    // Drops on the panel reach the playlist as drops on the list do.
    if (auto* list = dynamic_cast<CPLVFilesListbox*>(m_pList)) {
      auto* drops = new PanelDropsToList(list);
      m_pEmpty->SetDropHandler(drops);
      drops->Release();
    }
  }
  PlaceControls();
  if (CBlobManager* tour = CBlobManager::GetInstance()) {
    tour->AddListener(this);
    m_bTourJoined = true;
    if (tour->IsTourShown()) RegisterTourElements();
  }
  UpdateStatusLine();
  return result;
}

void CTabViewPlaylistDB::RegisterTourElements() {
  CBlobManager* tour = CBlobManager::PeekInstance();
  if (tour == nullptr) return;
  if (CWnd* panorama = GetDlgItem(IDC_BTN_VIEWVISION)) tour->RegisterWindow(panorama, L"FourBtn_DBPlaylistView", -1, 0, 0, 15);
  // The list's place is not offered while a 3D form covers it.
  if (GetViewMode() < eViewPanorama) tour->RegisterWindow(this, L"MainViewPlaylist", -1, 0, 0, 15);
}

void CTabViewPlaylistDB::SetShownFilter(CDynamicListboxFilter* filter) {
  if (filter != nullptr) filter->AddRef();
  if (m_pFilter != nullptr) m_pFilter->Release();
  m_pFilter = filter;
}

void CTabViewPlaylistDB::SetPlaylist(CSetupPlaylist* playlist) {
  const bool given = playlist != nullptr;
  if (playlist == nullptr) {
    // An empty list of the page's own in place of the one shown.
    playlist = NewOwnPlaylist();
  } else {
    playlist->AddReference();
  }
  CSetupPlaylist* old = m_pOwn;
  m_pOwn = playlist;
  if (old != playlist) {
    if (old != nullptr) old->RemoveView(&m_ownEvents);
    playlist->AddView(&m_ownEvents);
  }
  if (auto* list = dynamic_cast<CPLVFilesListbox*>(m_pList)) list->SetPlaylist(playlist);
  if (m_pPLVCore != nullptr) {
    // The same list chosen again (a dynamic list read anew inserts its rows
    // without telling the views one by one): read it again from the start.
    if (old == playlist) m_pPLVCore->SetPlaylist(nullptr);
    m_pPLVCore->SetPlaylist(playlist);
  }
  // A playlist newly shown becomes the main controller's main playlist (it
  // takes over the player's values of the one before); the page's own blank
  // stand-in does not.
  if (given && playlist != old && CJorvoMain::IsCreated()) CJorvoMain::GetInstance()->SetMainPlaylist(playlist);
  if (old != nullptr) old->ReleaseReference();
  UpdateEmptyPanel();
  UpdateStatusLine();
}

void CTabViewPlaylistDB::ShowNode(CNavigatorTreeNode* node) {
  // The playlist shown before is saved when it was changed.
  if (m_pOwn != nullptr && CJorvoMain::IsCreated()) CJorvoMain::GetInstance()->SavePlaylistIfModified(0, m_pOwn);
  ShowPlaylistOfNode(node);
  CTabViewVisualization::ShowNode(node);
}

void CTabViewPlaylistDB::Browse(CFTFVCoreBrowseInfo* entry, bool addToHistory) {
  if (m_nRestoring != 0 || m_pCore == nullptr) return;
  CBFITabViewPlaylist* made = nullptr;
  if (entry == nullptr) {
    made = new CBFITabViewPlaylist(this, kListId, nullptr);
    if (m_pFilter != nullptr) made->SetFilter(m_pFilter);
    else if (m_pOwn != nullptr) made->SetPath(m_pOwn->GetPath());
    // The history shows the playlist's name.
    if (m_pOwn != nullptr && !m_pOwn->GetName().IsEmpty()) made->SetDisplayName(m_pOwn->GetName());
    entry = made;
  }
  // The core stores the search text and the sort state.
  if (m_pCore->StoreBrowseInfo(entry)) {
    // One entry per playlist in a row: the same playlist again replaces
    // nothing in the history.
    const bool same = m_pCurrent != nullptr && entry->IsSameAs(m_pCurrent);
    if (addToHistory && !same) AddToHistory(entry);
    entry->AddRef();
    if (m_pCurrent != nullptr) m_pCurrent->Release();
    m_pCurrent = entry;
  }
  if (made != nullptr) made->Release();
}

void CTabViewPlaylistDB::RestoreBrowseInfo(CBFITabView* base) {
  auto* entry = dynamic_cast<CBFITabViewPlaylist*>(base);
  if (entry == nullptr) return;
  if (m_pOwn != nullptr && CJorvoMain::IsCreated()) CJorvoMain::GetInstance()->SavePlaylistIfModified(0, m_pOwn);
  IPlaylistLoader* loader = GetPlaylistLoader();
  const bool shown = m_pCurrent != nullptr && entry->IsSame(m_pCurrent);
  if (!shown && loader != nullptr) {
    ISetupPlaylist* loaded = nullptr;
    if (entry->GetFilter() != nullptr) {
      loaded = loader->LoadDynamic(entry->GetFilter());
    } else if (!entry->GetPath().ToString().IsEmpty()) {
      CFileInfo record;
      record.SetFileType(CFileInfo::eTypePlaylist);
      record.SetPath(entry->GetPath());
      loaded = loader->LoadFromItem(record);
    }
    if (auto* playlist = dynamic_cast<CSetupPlaylist*>(loaded)) {
      SetShownFilter(entry->GetFilter());
      SetPlaylist(playlist);
    }
    if (loaded != nullptr) loaded->Release();
  }
  CTabViewVisualization::RestoreBrowseInfo(entry);
}

void CTabViewPlaylistDB::OnCoreEvent(int kind, CFTFVCore* core) {
  if (core != m_pPLVCore) return;
  if (kind == 0 || kind == 1 || kind == 3 || kind == 4 || kind == 5) {
    UpdateEmptyPanel();
    UpdateStatusLine();
  }
}

void CTabViewPlaylistDB::UpdateStatusLine() {
  if (m_pPLVCore == nullptr) return;
  OvOSAL::OvString text;
  if (m_pOwn != nullptr) text = m_pOwn->GetName();
  text += CTabView::LoadPageText(IDS_STATUS_SEPARATOR);
  // The core counts lengths in 100-ns units.
  const int count = m_pPLVCore->GetShownVisibleCount();
  text += FormatStatusText(count > 0 ? static_cast<unsigned>(count) : 0u, m_pPLVCore->GetShownSizeTotal(),
                           m_pPLVCore->GetShownLengthTotal() / 10000);
  SetStatusText(text);
}

CWnd* CTabViewPlaylistDB::ListArea() { return GetSafeHwnd() != nullptr ? GetDlgItem(IDC_FILES_AREA) : nullptr; }

void CTabViewPlaylistDB::UpdateEmptyPanel() {
  int kind = 0;
  bool keep = false;  // the rule leaves the panel as it is
  if (m_pOwn != nullptr && m_pOwn->GetCount() == 0) {
    if (m_pFilter != nullptr) {
      switch (m_pFilter->GetTextId()) {
        case kTextFavouriteSongs:
          kind = CEmbeddedEmptyDlg::kFavouriteSongs;
          break;
        case kTextLastDownloadedSongs:
        case kTextMostPlayedSongs:
        case kTextBestRatedSongs:
        case kTextLastPlayedSongs:
        case kTextLastAddedSongs:
          break;
        default:
          keep = true;
          break;
      }
    } else {
      const std::wstring path = static_cast<const wchar_t*>(m_pOwn->GetPath().ToString());
      kind = IsInAutoPlaylistFolder(path) ? 0 : CEmbeddedEmptyDlg::kMyPlaylists;
    }
  }
  if (keep) return;
  m_panelKind = kind;
  CWnd* area = ListArea();
  if (kind == 0) {
    if (!m_bPanelShown) return;
    if (area != nullptr) area->ShowWindow(SW_SHOW);
    if (m_pEmpty != nullptr && m_pEmpty->GetSafeHwnd() != nullptr) {
      m_pEmpty->ShowPanel(kind, 0);
      m_pEmpty->ShowWindow(SW_HIDE);
    }
    m_bPanelShown = false;
    return;
  }
  if (m_pEmpty == nullptr || m_pEmpty->GetSafeHwnd() == nullptr) return;
  m_pEmpty->ShowPanel(kind, 1);
  if (area != nullptr) area->ShowWindow(SW_HIDE);
  PositionEmptyPanel();
  m_pEmpty->ShowWindow(SW_SHOW);
  m_bPanelShown = true;
}

void CTabViewPlaylistDB::PositionEmptyPanel() {
  CWnd* area = ListArea();
  if (area == nullptr || m_pEmpty == nullptr || m_pEmpty->GetSafeHwnd() == nullptr) return;
  RECT r{};
  ::GetWindowRect(area->GetSafeHwnd(), &r);
  ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
  m_pEmpty->SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CTabViewPlaylistDB::PlaceControls() {
  CTabViewVisualization::PlaceControls();
  if (m_btnBurn.GetSafeHwnd() == nullptr || m_status.GetSafeHwnd() == nullptr) return;
  // The burn button at the right end of the status line.
  RECT status{};
  ::GetWindowRect(m_status.GetSafeHwnd(), &status);
  ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&status), 2);
  RECT client{};
  GetClientRect(&client);
  const int right = client.right - 4;
  const int left = right - kBurnButtonWidth;
  m_btnBurn.MoveWindow(left, client.bottom - kStatusHeight + 1, kBurnButtonWidth, kStatusHeight - 2);
  if (status.right > left - 4)
    m_status.MoveWindow(status.left, status.top, std::max(0, static_cast<int>(left - 4 - status.left)),
                        status.bottom - status.top);
  PositionEmptyPanel();
}

void CTabViewPlaylistDB::OnSize(UINT type, int cx, int cy) {
  CTabViewVisualization::OnSize(type, cx, cy);
  PlaceControls();
}

void CTabViewPlaylistDB::OnBurn() {
  if (m_pOwn == nullptr) return;
  // The burn takes a copy: entries whose record is marked unavailable are
  // left out of it, the shown playlist keeps them.
  auto* copy = new CSetupPlaylist(nullptr, kListId);
  copy->AddReference();
  // The disc is named after the playlist.
  copy->SetTitle(m_pOwn->GetName());
  const int count = m_pOwn->GetCount();
  for (int i = 0; i < count; ++i) {
    CPlaylistEntry* entry = m_pOwn->GetEntryAt(i);
    if (entry == nullptr) continue;
    if (CFileInfo* record = entry->GetFileInfo(true)) copy->InsertFileAt(-1, *record);
    entry->Release();
  }
  for (int i = copy->GetCount() - 1; i >= 0; --i) {
    CPlaylistEntry* entry = copy->GetEntryAt(i);
    if (entry == nullptr) continue;
    CFileInfo* record = entry->GetFileInfo(true);
    const bool unavailable = record != nullptr && (record->GetLibraryFlags() & CFileInfo::eLibMissing) != 0;
    entry->Release();
    if (unavailable) copy->RemoveEntryAt(i, true);
  }
  BurnPlaylist(*copy, kBurnSourceKind, true);
  ++g_crmEXPORT_BurnCD_Audio_Playlist;
  copy->ReleaseReference();
}

BOOL CTabViewPlaylistDB::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kListId && HIWORD(wParam) == 1) {
    NotifyListActivated();
    return TRUE;
  }
  return CTabViewVisualization::OnCommand(wParam, lParam);
}

void CTabViewPlaylistDB::NotifyListActivated() {
  if (m_pList == nullptr || m_pOwn == nullptr) return;
  CListenerAccu<ITabView>::CGuardedWalk walk(*this);
  for (ITabView* listener : walk) listener->OnListActivated(m_pList, m_pOwn);
}

void CTabViewPlaylistDB::ActivateListItem(COV_OVTLCViewItem* item) {
  // The shown playlist becomes the player's and plays the row (the
  // playlist asks its views, the core among them, for the row).
  if (item == nullptr || m_pList == nullptr || m_pOwn == nullptr) return;
  m_pList->SetCurrentItem(item);
  CPlaylistBox::PlayRequest& request = CPlaylistBox::PlayFocusedRequest();
  if (request) request(static_cast<IPlaylist*>(m_pOwn), 0);
}

void CTabViewPlaylistDB::OnDestroy() {
  StopLibraryWait();
  if (m_bTourJoined) {
    if (CBlobManager* tour = CBlobManager::PeekInstance()) tour->RemoveListener(this);
    m_bTourJoined = false;
  }
  // The core and the list leave the playlist before the list's window goes.
  if (m_pPLVCore != nullptr) {
    m_pPLVCore->DetachContentView();
    m_pPLVCore->SetPlaylist(nullptr);
  }
  if (auto* list = dynamic_cast<CPLVFilesListbox*>(m_pList)) list->SetPlaylist(nullptr);
  if (m_pEmpty != nullptr) m_pEmpty->SetDropHandler(nullptr);
  CTabViewVisualization::OnDestroy();
}
