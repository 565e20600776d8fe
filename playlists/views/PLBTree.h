#pragma once
// CPLBTree: the playlist list that can group its entries by album. In tree
// mode every album is a group row (artist - album, or the album alone when
// its entries have different artists) and the entries of that album are
// its children; groups are ordered by their labels. The list's walks
// (first row, next, previous, row at an index, index of a row) follow a
// chain of the entry rows in playlist order, so that the rest of the
// program sees the playlist's order and never a group. With tree mode off
// it is the plain playlist list. GUI thread only.

#include <unordered_map>
#include <vector>

#include "playlists/views/PlaylistBox.h"

class CMVPLBTreeItem;

class CPLBTree : public CPlaylistBox {
 public:
  enum : UINT {
    kTextUnknownAlbum = 59519,   // "unbekanntes Album"
    kTextUnknownArtist = 59543,  // "unbekannter Künstler"
  };

  CPLBTree();
  ~CPLBTree() override;

  // Empties the list and adds every entry again in the new form.
  void SetTreeMode(bool on);
  bool IsTreeMode() const { return m_bTreeMode; }
  // The group rows in display order (tree mode).
  std::vector<CMVPLBTreeItem*> GetGroups();

  // ---- list walks and changes ----
  BOOL AddItem(COV_OVTLCViewItem* item) override;
  BOOL InsertItemAt(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent, int index) override;
  BOOL InsertItem(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent, COV_OVTLCViewItem* before) override;
  BOOL DeleteItem(COV_OVTLCViewItem* item, bool unlinkOnly) override;
  BOOL DeleteAllItems() override;
  COV_OVTLCViewItem* GetChildItem(COV_OVTLCViewItem* item) override;
  COV_OVTLCViewItem* GetNextItem(COV_OVTLCViewItem* item) override;
  COV_OVTLCViewItem* GetPrevItem(COV_OVTLCViewItem* item) override;
  COV_OVTLCViewItem* GetItemByIndex(int n) override;
  int GetItemIndex(COV_OVTLCViewItem* item) override;
  // A group row plays nothing: a double click opens or closes it.
  void OnItemDblClick(COV_OVTLCViewItem* item, POINT point) override;

 protected:
  CMVPlaylistItem* MakeItem(CPlaylistEntry* entry) override;
  int CountEntryRows() override;

 private:
  int ChainIndex(COV_OVTLCViewItem* item) const;
  void Unlink(COV_OVTLCViewItem* item);
  CMVPLBTreeItem* FindGroup(CFileInfo* record);
  COV_OVTLCViewItem* TopLevelAfter(CMVPLBTreeItem* group);
  void PlaceGroup(CMVPLBTreeItem* group);

  bool m_bTreeMode = true;
  std::vector<CMVPLBTreeItem*> m_chain;  // entry rows in playlist order (not counted)
  // Each chain row's place in the chain; the places below m_chainKnown are
  // right, those from there on are brought up to date when asked for.
  mutable std::unordered_map<const COV_OVTLCViewItem*, int> m_chainIndex;
  mutable size_t m_chainKnown = 0;
};
