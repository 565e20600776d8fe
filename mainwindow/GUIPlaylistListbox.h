#pragma once
// The list side of CListboxPlaylist over a list box of the program
// (CJorvoBaseListbox): its items in list and visible order, its selection,
// the tree-list state bits, the records' cached file-exists test and the
// marking in the list's own view. Items that are no list items of the
// program (no CMVJorvoItem) are passed over.

#include <atomic>

#include "mainwindow/GUIPlaylist.h"

class CJorvoBaseListbox;
class COV_OVTLCViewItem;

class CGUIPlaylistListbox : public IGUIPlaylistList {
 public:
  // Keeps a reference to the list box; starts with one reference of its own.
  CGUIPlaylistListbox(CJorvoBaseListbox* listbox, int listId);
  CGUIPlaylistListbox(const CGUIPlaylistListbox&) = delete;
  CGUIPlaylistListbox& operator=(const CGUIPlaylistListbox&) = delete;

  LONG AddRef() override;
  LONG Release() override;
  int GetListId() override { return m_nListId; }
  CMVJorvoItem* GetCurrentItem() override;
  CMVJorvoItem* GetFirstSelectedItem() override;
  CMVJorvoItem* GetTreeSelectedItem() override;
  CMVJorvoItem* GetFirstItem() override;
  CMVJorvoItem* GetNextVisibleItem(CMVJorvoItem* item) override;
  CMVJorvoItem* GetPrevVisibleItem(CMVJorvoItem* item) override;
  CMVJorvoItem* GetNextItem(CMVJorvoItem* item) override;
  CMVJorvoItem* GetPrevItem(CMVJorvoItem* item) override;
  CMVJorvoItem* GetLastVisibleItem() override;
  int GetItemCount() override;
  bool HasView() override;
  DWORD GetItemState(CMVJorvoItem* item) override;
  bool FileExists(CMVJorvoItem* item) override;
  bool IsPlayerView() override;
  void SetMarkedItem(CMVJorvoItem* item) override;

 private:
  ~CGUIPlaylistListbox() override;
  // The first list item of the program from `item` on, stepping with `step`.
  template <typename Step>
  CMVJorvoItem* FirstFrom(COV_OVTLCViewItem* item, Step step);

  CJorvoBaseListbox* m_pListbox;
  int m_nListId;
  std::atomic<LONG> m_nRefs{1};
};
