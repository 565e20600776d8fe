#pragma once
// CTabViewPlaylistBase: what the pages of a player playlist share, over the
// page they are (the plain tab page for CTabViewPlaylist, the file-view
// page for CTabViewPlaylistDB):
//
// - which playlist a navigator node chooses: a dynamic list the player
//   playlist of its library query (read anew), a playlist file the player's
//   playlist of that file (the cached one when it is loaded already), any
//   other node the main controller's main playlist;
// - the wait for the library: a dynamic list that answered nothing (the
//   navigator's choice is shown early in the start-up, before the library
//   logged in) is read again every half second until it has rows, for at
//   most 120 reads after the library is connected;
// - the page's playlist by its list id (GetPlaylist through
//   GetSetupPlaylist).
//
// GUI thread only.

#include <utility>

#include "navigation/tabs/TabView.h"

class CDynamicListboxFilter;
class CNavigatorTreeNode;
class CSetupPlaylist;

template <class TPage>
class CTabViewPlaylistBase : public TPage {
 public:
  enum : UINT_PTR { kLibraryTimer = 0x5170 };
  enum : UINT { kLibraryRetryMs = 500, kLibraryRetries = 120 };

  template <class... Args>
  explicit CTabViewPlaylistBase(Args&&... args) : TPage(std::forward<Args>(args)...) {}

  // The playlist shown (null: none yet).
  virtual CSetupPlaylist* GetSetupPlaylist() = 0;
  // The shown playlist for the page's list id (and for 0, the page's list).
  IPlaylist* GetPlaylist(int listId) override;

  // Whether a dynamic list is being read again until the library answers.
  bool IsWaitingForLibrary() const { return m_pWaitingNode != nullptr; }

 protected:
  // Shows the playlist `node` chooses and, for a dynamic list that answered
  // nothing, begins the wait for the library.
  void ShowPlaylistOfNode(CNavigatorTreeNode* node);
  // The playlist a node chose (not counted for the page: it adds its own
  // reference when it keeps it); null when a dynamic list gave no playlist.
  virtual void ShowNodePlaylist(CSetupPlaylist* playlist) = 0;
  // Before the node's playlist: the dynamic list chosen and its title text
  // id, or null and 0 for any other node.
  virtual void OnDynamicListChosen(CDynamicListboxFilter* /*filter*/, UINT /*textId*/) {}
  // Ends the wait (the page's destroy handling calls it).
  void StopLibraryWait();

  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  CNavigatorTreeNode* m_pWaitingNode = nullptr;
  UINT m_libraryRetries = 0;
};

// Made in TabViewPlaylistBase.cpp for the plain tab page and the file-view
// page (CTabViewVisualization).
extern template class CTabViewPlaylistBase<CTabView>;
