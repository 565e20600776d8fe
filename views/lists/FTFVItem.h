#pragma once
// The items of the filtered file views: CFTFVItem is what the view core
// filters and sorts (its filter-value slots and state byte); CFVFileItem is
// the compact row of one media file with the values of the shown columns.
// The full CFileInfo is loaded only when a command asks for it.

#include <cstdint>

#include "appgui/MVJorvoItem.h"
#include "foundation/OvString.h"

class CFileInfo;
class CFTFVFilterItem;
struct TFTFVString;

// The pass mask of one filter run: bit 0 the full-text search, bit i + 1
// filter column i. The preset lacks the bits that items must earn.
struct CFTFVFilterMask {
  DWORD m_dwRequired = 1;
  DWORD m_dwPreset = 1;
  int m_nColumns = 0;
  // Columns after this index have their value counts recounted (-1: all).
  int m_nFirstRecount = -1;
};

class CFTFVItem : public CMVJorvoItem {
 public:
  enum : BYTE { eVisible = 0x01, ePassesItemFilter = 0x02 };

  CFTFVItem() = default;
  ~CFTFVItem() override = default;

  bool IsVisible() const { return (m_bState & eVisible) != 0; }
  void SetVisible(bool on) { m_bState = on ? (m_bState | eVisible) : (m_bState & ~eVisible); }
  bool PassesItemFilter() const { return (m_bState & ePassesItemFilter) != 0; }
  void SetPassesItemFilter(bool on) {
    m_bState = on ? (m_bState | ePassesItemFilter) : (m_bState & ~ePassesItemFilter);
  }

  // The item's media record, counted (the caller releases it), or null.
  // Here the record cached in the item, if any.
  virtual CFileInfo* GetFileInfo(bool withoutVerification);
  using CMVJorvoItem::GetFileInfo;

  // True when one of the item's texts carries the full-text mark; an item
  // without texts never matches search words.
  virtual bool MatchesFullText() const { return false; }
  // Evaluates the filters with the mask, sets the visible flag and counts
  // the item into the visible counts of the values after the first
  // recounted column. Worker thread, under the core's lock.
  virtual bool UpdateVisibility(const CFTFVFilterMask& mask);
  // Takes back what UpdateVisibility counted into the values' visible
  // counts (the same texts and columns); the flags stay as they are.
  virtual void WithdrawCounts(const CFTFVFilterMask& mask);

  CFTFVFilterItem* m_pFilterValues[3] = {nullptr, nullptr, nullptr};
  BYTE m_bState = eVisible | ePassesItemFilter;
};
