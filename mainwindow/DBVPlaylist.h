#pragma once
// CDBVPlaylist: the playlist object of a library view. The two-deck player
// plays straight from the view's list: the slots follow the list's shown
// rows, and played titles are remembered by their library file id (a
// shuffle never repeats one until the played ids are reset).
//
// Locks: as CGUIPlaylist (the player's calls and the GUI update hold the
// object's lock, including the played ids).

#include <set>

#include "mainwindow/GUIPlaylist.h"
#include "views/core/FVCombinedCore.h"

class CFTFVItem;
class IFTFVContentView;

class CDBVPlaylist : public CGUIPlaylist, public IFVPlaylist {
 public:
  // How far the sequential search looks for an existing file.
  static constexpr int kLookAhead = 20;

  CDBVPlaylist() = default;

  // ---- IFVPlaylist ----
  void OnContentChanged() override { RequestGUIUpdate(0); }
  void SetCurrentItem(CFTFVItem* item) override;
  // Binds the view (not owned) with its list id, marks the selection and
  // recomputes the slots.
  void AttachList(IFTFVContentView* view, int listId) override;
  // The player's set-up interface is not this object's (none).
  ISetupPlaylist* GetPlaylist() override { return nullptr; }
  void SetContentView(IFTFVContentView* view, int listId) { AttachList(view, listId); }

  // ---- CGUIPlaylist ----
  int OnTitleStarted(int deck) override;
  int Reset() override;
  void UpdateFromGUI(int task) override;

  bool IsFileIdPlayed(int fileId);
  size_t GetPlayedIdCount();

 protected:
  ~CDBVPlaylist() override = default;
  bool IsDatabaseItem(CMVJorvoItem* item) override;

 private:
  void UpdateShuffle(const std::vector<CMVJorvoItem*>& rows);
  void UpdateSequential(const std::vector<CMVJorvoItem*>& rows, int deck);
  int FileIdOf(CMVJorvoItem* item);

  IFTFVContentView* m_pView = nullptr;  // not owned
  std::set<int> m_playedIds;
};
