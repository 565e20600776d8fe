#include "navigation/tabs/TabViewPlaylistBase.h"

#include "mainwindow/JorvoMain.h"
#include "media/PlaylistSource.h"
#include "navigation/navigator/DynamicPlaylistNodes.h"
#include "navigation/navigator/DynamicPlaylists.h"
#include "navigation/navigator/PlaylistFileNodes.h"
#include "navigation/tabs/TabViewVisualization.h"
#include "playback/SetupPlaylist.h"

BEGIN_TEMPLATE_MESSAGE_MAP(CTabViewPlaylistBase, TPage, TPage)
  ON_WM_TIMER()
END_MESSAGE_MAP()

template <class TPage>
IPlaylist* CTabViewPlaylistBase<TPage>::GetPlaylist(int listId) {
  if (listId != this->GetListId() && listId != 0) return nullptr;
  return GetSetupPlaylist();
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
    return;
  }
  OnDynamicListChosen(nullptr, 0);
  if (auto* file = dynamic_cast<CNavigatorTreePLNode*>(node)) {
    IPlaylistLoader* loader = GetPlaylistLoader();
    ISetupPlaylist* loaded = loader != nullptr ? loader->LoadFromItem(file->GetFileInfo()) : nullptr;
    if (loaded == nullptr) return;
    if (auto* playlist = dynamic_cast<CSetupPlaylist*>(loaded)) ShowNodePlaylist(playlist);
    loaded->Release();
    return;
  }
  if (!CJorvoMain::IsCreated()) return;
  if (auto* main = dynamic_cast<CSetupPlaylist*>(CJorvoMain::GetInstance()->GetMainPlaylist())) ShowNodePlaylist(main);
}

template <class TPage>
void CTabViewPlaylistBase<TPage>::OnTimer(UINT_PTR id) {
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
