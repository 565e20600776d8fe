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
// - a shown dynamic list follows the library: once the library's change
//   relay runs, every change of the library (an import, a removal, a
//   rating) has the list read again, at most once a second; the main
//   playlist chosen by its node is read again when it is dynamic;
// - the page's playlist by its list id (GetPlaylist through
//   GetSetupPlaylist);
// - for a page that asks for it (CreatePlaylistList, the burn page): the
//   playlist tree list (CPLBTree) under the page's list id with its
//   columns, filled by the list itself from GetSetupPlaylist, and the
//   status text "IDC_STC_STATUS_BAR" below it: the playlist's name, "  /  "
//   and the list's "%u Titel" statistics, rewritten once after a run of the
//   playlist's changes (a short timer that each change arms again; reading
//   the text brings it up to date at once); the list is a keyboard target of the page's keyboard
//   handler (its Delete, cut, copy and paste once a click made it the
//   active one), and the edit-clear command (57632) takes the selected
//   entries out of the playlist as well; its activation
//   (notification 1) goes to the page's listeners, an activated row
//   (notification 2) plays through the page's playlist; the burn command
//   (5084) hands the playlist to the burner; the burn medium (the main
//   controller's data-disc flag) refills the list when it changes.
//
// GUI thread only.

#include <utility>

#include "navigation/tabs/TabView.h"
#include "platform/mfc/Controls.h"
#include "playlists/PlaylistView.h"

class CDynamicListboxFilter;
class CNavigatorTreeNode;
class CPLBTree;
class CSetupPlaylist;

template <class TPage>
class CTabViewPlaylistBase : public TPage {
 public:
  enum : UINT_PTR { kLibraryTimer = 0x5170, kStatusTimer = 0x5171, kFollowTimer = 0x5172 };
  enum : UINT { kLibraryRetryMs = 500, kLibraryRetries = 120, kFollowMs = 1000 };

  enum : UINT {
    IDC_STC_STATUS_BAR = 6998,
    IDC_BURN = 5084,
    ID_EDIT_CLEAR = 57632,  // the framework's edit-clear command
  };
  // The kinds of source the burner is told: the burn page, any other page.
  enum : int { kBurnSourceBurnPage = 6, kBurnSourcePage = 1 };
  // The list's place among the keyboard handler's targets.
  enum : int { kKeyboardPriority = 30 };

  template <class... Args>
  explicit CTabViewPlaylistBase(Args&&... args) : TPage(std::forward<Args>(args)...) {}
  ~CTabViewPlaylistBase() override;

  // The playlist shown (null: none yet).
  virtual CSetupPlaylist* GetSetupPlaylist() = 0;
  // The shown playlist for the page's list id (and for 0, the page's list).
  IPlaylist* GetPlaylist(int listId) override;
  // The playlist list for the page's list id (and 0) when the page made
  // one; otherwise the page's own answer.
  CJorvoBaseListbox* GetListbox(int listId) override;
  CContentView* GetContentView() override;

  // ---- the playlist list (pages that made it) ----
  CPLBTree* GetPlaylistList() const { return m_pTree; }
  // The playlist the list shows and the page follows (null: none).
  CSetupPlaylist* GetAttachedPlaylist() const { return m_pAttached; }
  // The status text below the list (written first when changes wait for it).
  OvOSAL::OvString GetListStatusText() const;
  // The playlist's name, "  /  " and the list's statistics; pages with a
  // display of their own replace it. Nothing without a list.
  virtual void UpdateStatusText();
  // Tells the page's listeners that its list became the active one.
  void NotifyListActivated();
  // Plays the list's current row through the page's playlist (the main
  // controller opens its record there). 0.
  int PlayListItem();
  // Gives the list the main controller's data-disc flag: a changed flag
  // shows the playlist anew for the other kind of disc.
  void ApplyBurnMedium();
  // How often the list was filled anew for a changed burn medium.
  int GetBurnMediumRefreshCount() const { return m_mediumRefreshes; }
  // Hands the page's playlist to the burner (source kind 6 on the burn
  // page, else 1; the burn mode is asked for unless on the burn page).
  void OnBurn();
  // The list's selected entries leave the playlist.
  void OnDeleteCommand();

  // Whether a dynamic list is being read again until the library answers.
  bool IsWaitingForLibrary() const { return m_pWaitingNode != nullptr; }
  // One tick of the follow timer: a marked library change reads the shown
  // dynamic list again.
  void FollowLibrary();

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

  // Makes the playlist list (id GetListId, the columns in order) and the
  // status text as children of the page; the list takes the burn medium
  // and shows GetSetupPlaylist. False when the list's window could not be
  // made (the page then has no list). Once.
  bool CreatePlaylistList(const CTabView::ListColumn* columns, size_t count);
  // The list CreatePlaylistList makes (uncounted; the base takes its
  // reference): a plain playlist tree unless the page has its own.
  virtual CPLBTree* MakePlaylistList();
  // Shows GetSetupPlaylist in the list (again, when it changed) and
  // follows its changes; nothing without a list.
  void AttachPlaylist();
  // Places the list and the status text (page coordinates).
  void PlacePlaylistList(const RECT& list, const RECT& status);
  // 1: the burn page, whose burn command asks for no burn mode.
  void SetBurnPageFlag(int flag) { m_burnPage = flag; }
  int GetBurnPageFlag() const { return m_burnPage; }
  // The list leaves the playlist; the page's destroy handling calls it
  // before its base's. (The list keeps no stored settings: a stored sort
  // column would sort the playlist itself.)
  void OnDestroyPage();
  // The list's notifications (1, 2), the edit-clear and burn commands
  // while the page has its list; anything else goes to the page's base.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  // The attached playlist's changes rewrite the status text.
  // A run of changes (a large insertion tells each entry) rewrites it once.
  struct PlaylistEvents : IPlaylistView {
    explicit PlaylistEvents(CTabViewPlaylistBase& page) : m_page(page) {}
    void OnEntryInserted(const CPlaylistEntryUseHolder&, int) override { m_page.StatusTextOutdated(); }
    void OnEntryRemoved(int, int, int) override { m_page.StatusTextOutdated(); }
    void OnEntryChanged(const CPlaylistEntryUseHolder&, int, int) override { m_page.StatusTextOutdated(); }
    void OnPlaylistReset(ISetupPlaylist*) override { m_page.StatusTextOutdated(); }
    // Told without a change of the entries too (the playlist was renamed).
    void OnCurrentEntryChanged(int) override { m_page.StatusTextOutdated(); }
    CTabViewPlaylistBase& m_page;
  };
  // Arms the status timer (at once without a window for it).
  void StatusTextOutdated();
  // Writes the text when changes wait for it.
  void WriteOutdatedStatusText();
  void DetachPlaylist();
  void ReleasePlaylistList();
  // Arms the follow timer while the shown playlist is dynamic, ends it
  // otherwise.
  void UpdateLibraryFollow();
  void StopLibraryFollow();
  struct LibraryFollow;
  LibraryFollow* m_follow = nullptr;  // owned; made with the first dynamic list
  bool m_following = false;

  CNavigatorTreeNode* m_pWaitingNode = nullptr;
  UINT m_libraryRetries = 0;
  CPLBTree* m_pTree = nullptr;             // counted
  CSetupPlaylist* m_pAttached = nullptr;   // counted; followed as its view
  CStatic m_statusText;
  int m_burnPage = 0;
  int m_listDataDisc = 0;  // the data-disc flag the list shows
  int m_mediumRefreshes = 0;
  bool m_statusOutdated = false;  // the status timer runs
  PlaylistEvents m_playlistEvents{*this};
};

// Made in TabViewPlaylistBase.cpp for the plain tab page and the file-view
// page (CTabViewVisualization).
extern template class CTabViewPlaylistBase<CTabView>;
