#pragma once
// CFTFVItemListbox: the list box that shows the items of a filtered
// file-view core. The core owns the items, filters and sorts them on its
// worker and tells the list, through IFTFVContentView on the GUI thread,
// which rows to insert, take out, show, hide, select and redraw. The list
// never destroys an item of the core: every row it lets go is only taken
// out of the control, and the header's sort clicks go to the core (it
// listens to the list box).
//
// GUI thread only.

#include "views/core/FTFVCore.h"
#include "views/lists/FilesListboxPlayable.h"

class CFTFVItemListbox : public CFilesListboxPlayable, public IFTFVContentView {
 public:
  CFTFVItemListbox();
  ~CFTFVItemListbox() override;

  // ---- IFTFVContentView ----
  void BeginUpdate(int, CFTFVCore*) override {}
  // Codes 1 and 3 measure every row again; every code redraws.
  void EndUpdate(int code, CFTFVCore* core) override;
  void InsertItem(CFTFVItem* item, CFTFVItem* parent, CFTFVItem* before) override;
  // Without `noReselect` a removed focus row hands the selection on to its
  // next neighbour (else its previous one).
  void RemoveItem(CFTFVItem* item, bool noReselect) override;
  void ReplaceItem(CFTFVItem*, CFTFVItem*) override {}
  void SelectItem(CFTFVItem* item, bool select, bool add) override;
  // Both forms only take the rows out of the control: the items are the
  // core's (it keeps them when it detaches and may hand them to another list).
  void RemoveAllItems(int flag) override;
  void ShowItem(CFTFVItem* item, bool shown) override;
  bool IsItemShown(CFTFVItem* item) override;
  void EnsureVisible(CFTFVItem* item) override;
  CFTFVItem* NextItem(CFTFVItem* item) override;
  void MarkItem(CFTFVItem* item) override;
  void SetCore(CFTFVCore* core) override { m_pCore = core; }
  void ClearCore(CFTFVCore* core) override {
    if (m_pCore == core) m_pCore = nullptr;
  }
  // The focus row, else the first selected one.
  CFTFVItem* GetCurrentItem() override;
  COV_OVTLCBaseListbox* GetListbox() override { return this; }

  using CFilesListboxPlayable::InsertItem;
  using CFilesListboxPlayable::SelectItem;

  CFTFVCore* GetCore() const { return m_pCore; }
  // Whether the item's row is in the control and not hidden.
  bool IsRowShown(COV_OVTLCViewItem* item);

  // ---- list box ----
  // Names ignoring case; the core does the real sorting.
  int CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int column, bool descending) override;
  void OnDestroy() override;

 protected:
  // Leaves the attached core (its rows go out of the control first).
  void LeaveCore();
  // Measures every row again and redraws.
  void RemeasureRows();

  CFTFVCore* m_pCore = nullptr;
};
