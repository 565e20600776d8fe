#include "navigation/tabs/TabViewPlaylistBase.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "appgui/KeyboardHandlerBase.h"
#include "appgui/MVJorvoItem.h"
#include "config/CRMCounterTable.h"
#include "mainwindow/JorvoMain.h"
#include "media/FileInfo.h"
#include "media/PlaylistSource.h"
#include "navigation/navigator/DynamicPlaylistNodes.h"
#include "navigation/navigator/DynamicPlaylists.h"
#include "navigation/navigator/PlaylistFileNodes.h"
#include "navigation/tabs/TabViewPlaylistDB.h"
#include "navigation/tabs/TabViewVisualization.h"
#include "platform/win32/resources/StringTable.h"
#include "playback/SetupPlaylist.h"
#include "playlists/views/PLBTree.h"
#include "views/core/OVDBChangeListenerAccu.h"

BEGIN_TEMPLATE_MESSAGE_MAP(CTabViewPlaylistBase, TPage, TPage)
  ON_WM_TIMER()
END_MESSAGE_MAP()

// The page's place in the library's change relay. The relay calls on its
// own thread and only marks the change; the page's follow timer reads the
// list again on the GUI thread. Leaving the relay waits for a call in
// progress, so the mark never outlives the page.
template <class TPage>
struct CTabViewPlaylistBase<TPage>::LibraryFollow final : IOVDBChangeListener {
  ~LibraryFollow() override { Leave(); }
  void OnDatabaseChanged() override { changed.store(true); }
  // Joins the relay once it runs (the library view's worker makes it with
  // its first fill); a change before the join counts as one.
  void Join() {
    if (relay != nullptr) return;
    COVDBChangeListenerAccu* running = COVDBChangeListenerAccu::PeekInstance();
    if (running == nullptr || !running->IsWatching()) return;
    running->AddRef();
    running->AddListener(this);
    relay = running;
    changed.store(true);
  }
  void Leave() {
    if (relay == nullptr) return;
    relay->RemoveListener(this);
    relay->Release();
    relay = nullptr;
  }
  COVDBChangeListenerAccu* relay = nullptr;  // counted
  std::atomic<bool> changed{false};
};

template <class TPage>
CTabViewPlaylistBase<TPage>::~CTabViewPlaylistBase() {
  delete m_follow;
  m_follow = nullptr;
  DetachPlaylist();
  ReleasePlaylistList();
}

template <class TPage>
void CTabViewPlaylistBase<TPage>::UpdateLibraryFollow() {
  CSetupPlaylist* shown = GetSetupPlaylist();
  if (shown == nullptr || !shown->IsDynamic()) {
    StopLibraryFollow();
    return;
  }
  if (m_follow == nullptr) m_follow = new LibraryFollow();
  m_follow->Join();
  if (!m_following && this->GetSafeHwnd() != nullptr && this->SetTimer(kFollowTimer, kFollowMs, nullptr) != 0)
    m_following = true;
}

template <class TPage>
void CTabViewPlaylistBase<TPage>::StopLibraryFollow() {
  if (m_following && this->GetSafeHwnd() != nullptr) this->KillTimer(kFollowTimer);
  m_following = false;
  // Out of the relay while no dynamic list is shown: nothing to mark.
  if (m_follow != nullptr) m_follow->Leave();
}

template <class TPage>
void CTabViewPlaylistBase<TPage>::FollowLibrary() {
  CSetupPlaylist* shown = GetSetupPlaylist();
  if (m_follow == nullptr || shown == nullptr || !shown->IsDynamic()) {
    StopLibraryFollow();
    return;
  }
  m_follow->Join();
  // The wait for the library's first answer reads the list itself.
  if (m_pWaitingNode != nullptr) return;
  if (!m_follow->changed.exchange(false)) return;
  auto entries = [shown] {
    std::vector<LONG> ids(size_t(std::max(shown->GetCount(), 0)));
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = shown->GetEntryId(int(i));
    return ids;
  };
  const std::vector<LONG> before = entries();
  if (!shown->RefreshIfDynamic() || entries() == before) return;
  // The list read anew tells its views no single entry: the page shows it
  // again from the start (only when its entries changed, so that a change
  // elsewhere in the library keeps the rows as they stand).
  ShowNodePlaylist(shown);
}

template <class TPage>
IPlaylist* CTabViewPlaylistBase<TPage>::GetPlaylist(int listId) {
  if (listId != this->GetListId() && listId != 0) return nullptr;
  return GetSetupPlaylist();
}

template <class TPage>
CJorvoBaseListbox* CTabViewPlaylistBase<TPage>::GetListbox(int listId) {
  if (m_pTree == nullptr) return TPage::GetListbox(listId);
  return listId == this->GetListId() || listId == 0 ? m_pTree : nullptr;
}

template <class TPage>
CContentView* CTabViewPlaylistBase<TPage>::GetContentView() {
  if (m_pTree == nullptr) return TPage::GetContentView();
  return m_pTree;
}

// ---- the playlist list ----

template <class TPage>
bool CTabViewPlaylistBase<TPage>::CreatePlaylistList(const CTabView::ListColumn* columns, size_t count) {
  if (m_pTree != nullptr) return true;
  const RECT none{0, 0, 0, 0};
  if (m_statusText.GetSafeHwnd() == nullptr)
    m_statusText.Create(L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, none, this, IDC_STC_STATUS_BAR);
  CPLBTree* tree = MakePlaylistList();
  if (tree == nullptr) return false;
  tree->AddRef();
  if (tree->Create(this, this->GetListId(), 0, 0, 10, 10) != 0) {
    tree->Release();
    return false;
  }
  tree->SetViewType(2);  // the details view: one row per entry with its columns
  // One row per entry in the playlist's order: the page's columns are
  // cells of their own, where an album group's caption has no place.
  tree->SetTreeMode(false);
  // The title is a cell like the others: a label of its own would be drawn
  // over the "Nr." cell of the focused row.
  CTabView::UseFlatColumns(tree);
  CTabView::AddListColumns(tree, columns, count);
  // The playlist's own order is marked in the header.
  tree->SetSortColumnById(CPLBTree::kNumberColumn, 2, 0);
  tree->ShowWindow(SW_SHOW);
  m_pTree = tree;
  // The list takes the page's keys (Delete, cut, copy, paste) while it is
  // the active target: a click on it makes it so.
  if (CKeyboardHandlerBase* keys = this->GetKeyboardHandler()) keys->AddTarget(tree, kKeyboardPriority);
  // The list shows the disc kind the main controller burns for now.
  m_listDataDisc = CJorvoMain::IsCreated() ? CJorvoMain::GetInstance()->GetDataDiscFlag() : 0;
  AttachPlaylist();
  return true;
}

template <class TPage>
CPLBTree* CTabViewPlaylistBase<TPage>::MakePlaylistList() {
  return new CPLBTree();
}

template <class TPage>
void CTabViewPlaylistBase<TPage>::AttachPlaylist() {
  if (m_pTree == nullptr) return;
  CSetupPlaylist* playlist = GetSetupPlaylist();
  if (playlist != m_pAttached) {
    DetachPlaylist();
    m_pTree->SetPlaylist(playlist);
    if (playlist != nullptr) {
      playlist->AddReference();
      playlist->AddView(&m_playlistEvents);
      m_pAttached = playlist;
    }
  }
  UpdateStatusText();
}

template <class TPage>
void CTabViewPlaylistBase<TPage>::DetachPlaylist() {
  if (m_pAttached == nullptr) return;
  CSetupPlaylist* attached = m_pAttached;
  m_pAttached = nullptr;
  attached->RemoveView(&m_playlistEvents);
  if (m_pTree != nullptr) m_pTree->SetPlaylist(nullptr);
  attached->ReleaseReference();
}

template <class TPage>
void CTabViewPlaylistBase<TPage>::ReleasePlaylistList() {
  if (m_pTree == nullptr) return;
  CPLBTree* tree = m_pTree;
  m_pTree = nullptr;
  if (CActiveKeyTragetAggregator* keys = tree->GetAggregator()) keys->RemoveTarget(tree);
  tree->SetPlaylist(nullptr);
  if (tree->GetSafeHwnd() != nullptr) tree->DestroyWindow();
  tree->Release();
}

template <class TPage>
void CTabViewPlaylistBase<TPage>::PlacePlaylistList(const RECT& list, const RECT& status) {
  if (m_statusText.GetSafeHwnd() != nullptr)
    m_statusText.MoveWindow(status.left, status.top, std::max(0, static_cast<int>(status.right - status.left)),
                            std::max(0, static_cast<int>(status.bottom - status.top)));
  if (m_pTree != nullptr && m_pTree->GetSafeHwnd() != nullptr)
    m_pTree->MoveWindow(list.left, list.top, std::max(0, static_cast<int>(list.right - list.left)),
                        std::max(0, static_cast<int>(list.bottom - list.top)));
}

template <class TPage>
void CTabViewPlaylistBase<TPage>::StatusTextOutdated() {
  if (m_statusOutdated) return;
  if (this->GetSafeHwnd() != nullptr && this->SetTimer(kStatusTimer, 0, nullptr) != 0) {
    m_statusOutdated = true;
    return;
  }
  UpdateStatusText();
}

template <class TPage>
void CTabViewPlaylistBase<TPage>::WriteOutdatedStatusText() {
  if (!m_statusOutdated) return;
  m_statusOutdated = false;
  if (this->GetSafeHwnd() != nullptr) this->KillTimer(kStatusTimer);
  UpdateStatusText();
}

template <class TPage>
OvOSAL::OvString CTabViewPlaylistBase<TPage>::GetListStatusText() const {
  const_cast<CTabViewPlaylistBase*>(this)->WriteOutdatedStatusText();
  if (m_statusText.GetSafeHwnd() == nullptr) return OvOSAL::OvString();
  CString text;
  m_statusText.GetWindowText(text);
  return OvOSAL::OvString(static_cast<const wchar_t*>(text));
}

template <class TPage>
void CTabViewPlaylistBase<TPage>::UpdateStatusText() {
  if (m_pTree == nullptr || m_statusText.GetSafeHwnd() == nullptr) return;
  OvOSAL::OvString text;
  if (m_pAttached != nullptr) text = m_pAttached->GetName();
  text += CTabView::LoadPageText(CTabView::IDS_STATUS_SEPARATOR);
  text += this->BuildStatusText(m_pTree);
  m_statusText.SetWindowText(text);
}

template <class TPage>
void CTabViewPlaylistBase<TPage>::NotifyListActivated() {
  IPlaylist* playlist = GetPlaylist(this->GetListId());
  CListenerAccu<ITabView>::ForEachListener([&](ITabView* listener) { listener->OnListActivated(m_pTree, playlist); });
}

template <class TPage>
int CTabViewPlaylistBase<TPage>::PlayListItem() {
  if (m_pTree == nullptr || !CJorvoMain::IsCreated()) return 0;
  auto* playlist = dynamic_cast<ISetupPlaylist*>(GetPlaylist(this->GetListId()));
  auto* item = dynamic_cast<CMVJorvoItem*>(m_pTree->GetCurrentItem());
  CFileInfo* record = item != nullptr ? item->GetFileInfo() : nullptr;
  if (playlist != nullptr && record != nullptr) CJorvoMain::GetInstance()->OpenFileInPlaylist(playlist, *record);
  return 0;
}

template <class TPage>
void CTabViewPlaylistBase<TPage>::ApplyBurnMedium() {
  if (!CJorvoMain::IsCreated() || m_pTree == nullptr || m_pAttached == nullptr) return;
  const int flag = CJorvoMain::GetInstance()->GetDataDiscFlag();
  if (flag == m_listDataDisc) return;
  m_listDataDisc = flag;
  // The list reads the playlist again from its first entry.
  ++m_mediumRefreshes;
  CSetupPlaylist* shown = m_pAttached;
  m_pTree->SetPlaylist(nullptr);
  m_pTree->SetPlaylist(shown);
  UpdateStatusText();
}

template <class TPage>
void CTabViewPlaylistBase<TPage>::OnBurn() {
  CSetupPlaylist* playlist = GetSetupPlaylist();
  if (playlist == nullptr) return;
  const bool burnPage = m_burnPage == 1;
  BurnPlaylist(*playlist, burnPage ? kBurnSourceBurnPage : kBurnSourcePage, !burnPage);
  if (burnPage) ++g_crmEXPORT_BurnCD_Audio_Burner;
}

template <class TPage>
void CTabViewPlaylistBase<TPage>::OnDeleteCommand() {
  if (m_pTree != nullptr) m_pTree->RemoveSelectedEntries();
}

template <class TPage>
void CTabViewPlaylistBase<TPage>::OnDestroyPage() {
  StopLibraryWait();
  StopLibraryFollow();
  if (m_statusOutdated && this->GetSafeHwnd() != nullptr) this->KillTimer(kStatusTimer);
  m_statusOutdated = false;
  DetachPlaylist();
}

template <class TPage>
BOOL CTabViewPlaylistBase<TPage>::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (m_pTree != nullptr) {
    const UINT id = LOWORD(wParam);
    if (id == static_cast<UINT>(this->GetListId()) && lParam != 0) {
      if (HIWORD(wParam) == 1) {
        NotifyListActivated();
        return TRUE;
      }
      if (HIWORD(wParam) == 2) {
        PlayListItem();
        return TRUE;
      }
    }
    if (id == ID_EDIT_CLEAR && HIWORD(wParam) <= 1) {  // a menu or an accelerator
      OnDeleteCommand();
      return TRUE;
    }
    if (id == IDC_BURN && HIWORD(wParam) == BN_CLICKED) {
      OnBurn();
      return TRUE;
    }
  }
  return TPage::OnCommand(wParam, lParam);
}

template <class TPage>
void CTabViewPlaylistBase<TPage>::StopLibraryWait() {
  if (m_pWaitingNode != nullptr && this->GetSafeHwnd() != nullptr) this->KillTimer(kLibraryTimer);
  m_pWaitingNode = nullptr;
}

template <class TPage>
void CTabViewPlaylistBase<TPage>::ShowPlaylistOfNode(CNavigatorTreeNode* node) {
  StopLibraryWait();
  if (auto* dynamic = dynamic_cast<CNavigatorTreeDynamicPLNode*>(node)) {
    OnDynamicListChosen(dynamic->GetFilter(), dynamic->GetTextId());
    IPlaylistLoader* loader = GetPlaylistLoader();
    ISetupPlaylist* loaded = loader != nullptr ? loader->LoadDynamic(dynamic->GetFilter()) : nullptr;
    auto* playlist = dynamic_cast<CSetupPlaylist*>(loaded);
    ShowNodePlaylist(playlist);
    const bool empty = playlist == nullptr || playlist->GetCount() == 0;
    if (loaded != nullptr) loaded->Release();
    // An empty answer may be the library still logging in (a query without
    // a working connection answers nothing): read again for a while.
    if (empty && this->GetSafeHwnd() != nullptr && this->SetTimer(kLibraryTimer, kLibraryRetryMs, nullptr) != 0) {
      m_pWaitingNode = node;
      m_libraryRetries = 0;
    }
    UpdateLibraryFollow();
    return;
  }
  OnDynamicListChosen(nullptr, 0);
  if (auto* file = dynamic_cast<CNavigatorTreePLNode*>(node)) {
    IPlaylistLoader* loader = GetPlaylistLoader();
    ISetupPlaylist* loaded = loader != nullptr ? loader->LoadFromItem(file->GetFileInfo()) : nullptr;
    if (loaded == nullptr) return;
    if (auto* playlist = dynamic_cast<CSetupPlaylist*>(loaded)) ShowNodePlaylist(playlist);
    loaded->Release();
    UpdateLibraryFollow();
    return;
  }
  if (!CJorvoMain::IsCreated()) return;
  if (auto* main = dynamic_cast<CSetupPlaylist*>(CJorvoMain::GetInstance()->GetMainPlaylist())) {
    // A dynamic main playlist is read again, as any dynamic list is where
    // it is chosen: the library may have changed since it was read.
    main->RefreshIfDynamic();
    ShowNodePlaylist(main);
  }
  UpdateLibraryFollow();
}

template <class TPage>
void CTabViewPlaylistBase<TPage>::OnTimer(UINT_PTR id) {
  if (id == kStatusTimer) {
    WriteOutdatedStatusText();
    return;
  }
  if (id == kFollowTimer) {
    FollowLibrary();
    return;
  }
  if (id != kLibraryTimer) {
    TPage::OnTimer(id);
    return;
  }
  if (m_pWaitingNode == nullptr) {
    this->KillTimer(kLibraryTimer);
    return;
  }
  // The library opens at idle priority after the window shows: on a busy
  // machine that may take long, and only the reads after it count.
  if (!CDynamicListboxFilter::IsLibraryConnected()) return;
  const UINT retries = m_libraryRetries + 1;
  if (retries >= kLibraryRetries) {
    StopLibraryWait();
    return;
  }
  ShowPlaylistOfNode(m_pWaitingNode);
  // Still empty: the read armed the timer anew; the count goes on.
  if (m_pWaitingNode != nullptr) m_libraryRetries = retries;
}

template class CTabViewPlaylistBase<CTabView>;
template class CTabViewPlaylistBase<CTabViewVisualization>;
