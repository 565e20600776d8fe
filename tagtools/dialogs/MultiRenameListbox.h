#pragma once
// CMultiRenameListbox: the preview list of the multi-rename dialog over the
// player's list base. Its rows are CMRenameListboxItem: a copy of the
// file's record, the texts of the columns (old name, new name as the mask
// gives it, title, artist, album, track, genre, year, date, time) and the
// rename engine's item for the record. A click on a column header asks the
// owner to sort (the owner renumbers the items, so the counter follows the
// order shown). GUI thread only.

#include <functional>
#include <memory>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/MVJorvoItem.h"
#include "foundation/OvString.h"
#include "tagtools/RenameEx.h"

class CMRenameListboxItem : public CMVJorvoItem {
 public:
  // The columns' kinds (the view's column data): 1 the old name ... 10 the
  // time; column kind k shows text k - 1.
  enum { kColumns = 10 };
  CMRenameListboxItem(const CFileInfo& record, int index);
  ~CMRenameListboxItem() override;

  // The rename engine's side of the item (released by the engine: one
  // reference of the item).
  CRenameCB* GetRenameItem() { return &m_rename; }
  int& Index() { return m_nIndex; }
  void SetColumnText(int column, const OvOSAL::OvString& text);
  const OvOSAL::OvString& GetColumnTextOf(int column) const;

  bool GetColumnText(int kind, wchar_t* buffer, int size) override;
  UINT GetColumnFormat(int kind) override;

 private:
  class CRenameSide : public CRenameCB {
   public:
    explicit CRenameSide(CMRenameListboxItem& owner) : m_owner(owner) {}
    CFileInfo* GetFileInfo() override { return m_owner.GetFileInfo(); }
    // The list item keeps its own copy: nothing is replaced.
    void SetFileInfo(const std::shared_ptr<CFileInfo>&) override {}
    void SetFileInfo(CFileInfo*) override {}
    int& Index() override { return m_owner.m_nIndex; }
    void Release() override { m_owner.Release(); }

   private:
    CMRenameListboxItem& m_owner;
  };
  CRenameSide m_rename{*this};
  int m_nIndex;
  OvOSAL::OvString m_texts[kColumns];
};

class CMultiRenameListbox : public CJorvoBaseListbox {
 public:
  // No column sorts the rows until the owner sorts them.
  CMultiRenameListbox() { m_sortColumn = -1; }
  // The columns' ids, widths and headers; the details view.
  void SetupColumns();
  // The owner's sort for a header click (the column 0 the old name ...);
  // false when the column does not sort.
  void SetSortRequest(std::function<bool(int column, bool descending)> request) {
    m_sortRequest = std::move(request);
  }
  // A header click: the owner sorts (the same column again: the other way
  // round); the list shows the order it gets and keeps the one sort state,
  // which a column that does not sort leaves as it was.
  void SetSortColumn(int kind, bool reverse) override;
  // The rows stay in the order of their indexes (the owner's order).
  int CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int kind, bool reverse) override;
  // After a sort: the items get the indexes 0, 1, 2 ... in list order, so
  // that the mask's counter follows the order shown.
  void RenumberItems();
  CMRenameListboxItem* GetItemAtRow(int row);
  int GetRowCount();

 private:
  std::function<bool(int, bool)> m_sortRequest;
};
