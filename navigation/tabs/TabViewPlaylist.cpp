#include "navigation/tabs/TabViewPlaylist.h"

#include <cwchar>

#include "appgui/EmbeddedEmptyDlg.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/ListColumnTable.h"
#include "navigation/navigator/DynamicPlaylists.h"
#include "navigation/navigator/PlaylistFileNodes.h"
#include "navigation/tabs/TabContainer.h"
#include "playback/SetupPlaylist.h"
#include "playlists/views/PLVCore.h"
#include "playlists/views/PLVFilesListbox.h"
#include "playlists/views/PlaylistBox.h"
#include "skin/controls/HeadCtrlEx.h"

namespace {

// "Nr.", title, artist, length.
constexpr CTabView::ListColumn kColumns[] = {{CPLVFilesListbox::kNumberColumn, 40}, {1, 240}, {0, 180}, {2, 80}};

}  // namespace

BEGIN_MESSAGE_MAP(CTabViewPlaylist, CTabViewPlaylistBase<CTabView>)
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CTabViewPlaylist::CTabViewPlaylist(IBrowseHistoryListener* owner, CWnd* parent)
    : CTabViewPlaylistBase<CTabView>(owner, CTabContainer::IDD, parent) {
  CTabContainer::RegisterResources();
  SetPageName(L"CTabViewPlaylist");
}

CTabViewPlaylist::~CTabViewPlaylist() {
  ReleaseCore();
  delete m_pEmpty;
  if (m_pList != nullptr) {
    m_pList->SetPlaylist(nullptr);
    m_pList->Release();
  }
  if (m_pPending != nullptr) m_pPending->ReleaseReference();
}

// The core leaves the list and the playlist before either goes.
void CTabViewPlaylist::ReleaseCore() {
  if (m_pCore == nullptr) return;
  m_pCore->RemoveListener(&m_coreEvents);
  m_pCore->DetachContentView();
  m_pCore->SetPlaylist(nullptr);
  m_pCore->Release();
  m_pCore = nullptr;
}

// The container's empty child template serves this page as well.
int CTabViewPlaylist::GetDialogTemplateId() const { return static_cast<int>(CTabContainer::IDD); }

BOOL CTabViewPlaylist::OnInitDialog() {
  const BOOL result = CTabView::OnInitDialog();
  CreateList();
  m_pEmpty = new CEmbeddedEmptyDlg(this);
  if (!m_pEmpty->Create(CEmbeddedEmptyDlg::IDD, this)) {
    delete m_pEmpty;
    m_pEmpty = nullptr;
  } else {
    m_pEmpty->ShowWindow(SW_HIDE);
  }
  PlaceList();
  if (m_pPending != nullptr && m_pList != nullptr) {
    CSetupPlaylist* pending = m_pPending;
    m_pPending = nullptr;
    SetPlaylist(pending);
    pending->ReleaseReference();
  }
  return result;
}

void CTabViewPlaylist::CreateList() {
  if (m_pList != nullptr) return;
  auto* list = new CPLVFilesListbox();
  list->AddRef();
  if (list->Create(this, kListId, 0, 0, 10, 10) != 0) {
    list->Release();
    return;
  }
  list->SetViewType(2);  // the details view: one row per entry with its columns
  // In this list the title is a cell like the others: a label of its own
  // would be drawn over the "Nr." cell of the focused row.
  UseFlatColumns(list);
  AddListColumns(list, kColumns);
  // The playlist's own order is marked in the header.
  list->SetSortColumnById(CPLVFilesListbox::kNumberColumn, 2, 0);
  list->AddListener(static_cast<COV_Listener*>(&m_listEvents));
  m_pList = list;
  // The core fills the list with the shown playlist's entries.
  m_pCore = new CPLVCore();
  m_pCore->AddRef();
  m_pCore->AttachContentView(list);
  m_pCore->AddListener(&m_coreEvents);
}

void CTabViewPlaylist::SetPlaylist(CSetupPlaylist* playlist) {
  if (m_pList != nullptr) {
    m_pList->SetPlaylist(playlist);
    if (m_pCore != nullptr) m_pCore->SetPlaylist(playlist);
    UpdateEmptyPanel();
    return;
  }
  if (playlist != nullptr) playlist->AddReference();
  if (m_pPending != nullptr) m_pPending->ReleaseReference();
  m_pPending = playlist;
}

void CTabViewPlaylist::ShowNodePlaylist(CSetupPlaylist* playlist) {
  // A dynamic list that gave no playlist keeps the one shown.
  if (playlist == nullptr) return;
  // The same playlist again (a dynamic list read anew inserts its rows
  // without telling the views one by one): read it again from the start.
  if (m_pCore != nullptr && m_pList != nullptr && m_pList->GetPlaylist() == playlist) m_pCore->SetPlaylist(nullptr);
  SetPlaylist(playlist);
}

CJorvoBaseListbox* CTabViewPlaylist::GetListbox(int listId) {
  return listId == kListId || listId == 0 ? m_pList : nullptr;
}

CSetupPlaylist* CTabViewPlaylist::GetSetupPlaylist() { return m_pList != nullptr ? m_pList->GetPlaylist() : nullptr; }

CContentView* CTabViewPlaylist::GetContentView() { return m_pList; }

void CTabViewPlaylist::UpdateEmptyPanel() {
  CSetupPlaylist* playlist = m_pList != nullptr ? m_pList->GetPlaylist() : nullptr;
  int kind = 0;
  if (playlist != nullptr && playlist->GetCount() == 0) {
    if (m_dynamicTextId == kTextFavouriteSongs) {
      kind = CEmbeddedEmptyDlg::kFavouriteSongs;
    } else if (m_dynamicTextId != 0) {
      kind = 0;
    } else {
      const std::wstring path = static_cast<const wchar_t*>(playlist->GetPath().ToString());
      kind = IsInAutoPlaylistFolder(path) ? 0 : CEmbeddedEmptyDlg::kMyPlaylists;
    }
  }
  if (kind == m_panelKind) return;
  m_panelKind = kind;
  if (m_pEmpty == nullptr || m_pEmpty->GetSafeHwnd() == nullptr || m_pList == nullptr) return;
  if (kind == 0) {
    m_pEmpty->ShowPanel(0, 0);
    m_pEmpty->ShowWindow(SW_HIDE);
    if (m_pList->GetSafeHwnd() != nullptr) m_pList->ShowWindow(SW_SHOW);
    return;
  }
  m_pEmpty->ShowPanel(kind, 1);
  if (m_pList->GetSafeHwnd() != nullptr) m_pList->ShowWindow(SW_HIDE);
  PlaceList();
  m_pEmpty->ShowWindow(SW_SHOW);
}

void CTabViewPlaylist::OnSize(UINT type, int cx, int cy) {
  CTabView::OnSize(type, cx, cy);
  PlaceList();
}

void CTabViewPlaylist::OnDestroy() {
  StopLibraryWait();
  // The core and the list leave the playlist before the list's window goes.
  ReleaseCore();
  if (m_pList != nullptr) {
    m_pList->RemoveListener(static_cast<COV_Listener*>(&m_listEvents));
    m_pList->SetPlaylist(nullptr);
  }
  CTabView::OnDestroy();
}

// A double click makes the shown playlist the player's and plays the row
// (the playlist asks its views, the core among them, for the row).
bool CTabViewPlaylist::ListEvents::OnDoubleClick(COV_Sender&, COV_OVTLCViewItem* item, POINT) {
  CPLVFilesListbox* list = m_page.m_pList;
  if (item == nullptr || list == nullptr || list->GetPlaylist() == nullptr) return false;
  list->SetCurrentItem(item);
  CPlaylistBox::PlayRequest& request = CPlaylistBox::PlayFocusedRequest();
  if (request) request(static_cast<IPlaylist*>(list->GetPlaylist()), 0);
  return false;
}

void CTabViewPlaylist::PlaceList() {
  if (m_pList == nullptr || m_pList->GetSafeHwnd() == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  m_pList->MoveWindow(&client, TRUE);
  // The empty-state panel covers the list's place.
  if (m_pEmpty != nullptr && m_pEmpty->GetSafeHwnd() != nullptr) m_pEmpty->MoveWindow(&client, TRUE);
}
