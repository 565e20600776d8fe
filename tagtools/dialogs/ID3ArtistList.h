#pragma once
// The list of the artist-name clean-up: one row per spelling of the group
// shown, on the player's list base. The rows stay in the group's order;
// activating a row (Enter, double click) only makes it the current row and
// keeps its selection, where other lists would play it. GUI thread only.

#include <vector>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/MVJorvoItem.h"

class CID3Item;

// A row: an artist spelling (counted) over an empty record of its own.
class CListArtistItem : public CMVJorvoItem {
 public:
  CListArtistItem(CID3Item* artist, int order);
  ~CListArtistItem() override;
  CID3Item* GetArtistItem() const { return m_pArtist; }
  int GetOrder() const { return m_order; }
  // Column 0 the artist's name, nothing in the others.
  bool GetColumnText(int kind, wchar_t* buffer, int size) override;
  // Column 0 ends with an ellipsis; the others are right-aligned.
  UINT GetColumnFormat(int kind) override;

 private:
  CID3Item* m_pArtist;  // counted
  int m_order;
};

class CID3ArtistList : public CJorvoBaseListbox {
 public:
  enum : int { kArtistColumn = 0 };
  CID3ArtistList() { m_sortColumn = -1; }
  // The hidden first column and the artist column ("Künstler", 500), view
  // style 2, the skin's image list 0 and the main window's font.
  void SetupColumns();
  int CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int kind, bool reverse) override;
  void SetSortColumn(int, bool) override {}
  // Activation moves the focus to the row and keeps its selection.
  void RunDefaultAction() override;
  void OnItemDblClick(COV_OVTLCViewItem* item, POINT point) override;

  CListArtistItem* AddArtist(CID3Item* artist);
  // The rows in list order.
  std::vector<CListArtistItem*> GetArtistItems();
  CListArtistItem* GetFocusArtistItem();
  void RemoveAllArtists();

 private:
  int m_nextOrder = 0;
};
