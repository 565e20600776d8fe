#pragma once
// CJorvoDropContainer: the items a player list box drags. Every dragged
// player item (CMVJorvoItem) is held with a counted reference for as long as
// the container lives, so an item that leaves the list while the drag runs
// stays valid for the drop; taking an item out of the container, or the
// container's end, lets its reference go. GUI thread; item references are
// interlocked.

#include "skin/treelist/TreeListBaseListbox.h"

class CJorvoDropContainer : public COV_OVTLCDropContainer {
 public:
  // The selected items of the list in its selection order, the list's
  // control id and the point of the drag record.
  CJorvoDropContainer(const TLCDRAGINFO* record, COV_OVTLCBaseListbox* listbox);
  ~CJorvoDropContainer() override;
  CJorvoDropContainer(const CJorvoDropContainer&) = delete;
  CJorvoDropContainer& operator=(const CJorvoDropContainer&) = delete;

  // Takes the item out and lets go of its reference; an item the container
  // does not hold changes nothing.
  void RemoveItem(COV_OVTLCViewItem* item) override;
};
