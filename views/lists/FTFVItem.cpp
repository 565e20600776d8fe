#include "views/lists/FTFVItem.h"

#include "media/FileInfo.h"
#include "views/core/FTFVFilter.h"

CFileInfo* CFTFVItem::GetFileInfo(bool) {
  if (m_pFileInfo != nullptr) m_pFileInfo->AddRef();
  return m_pFileInfo;
}

namespace {

// The column walk of the visibility rule; `step` is added to the visible
// count of every value the rule counts. Returns the earned bits.
DWORD WalkColumns(CFTFVItem& item, const CFTFVFilterMask& mask, int step) {
  DWORD bits = mask.m_dwPreset;
  if (item.MatchesFullText()) bits |= 1u;
  if ((bits & 1u) != 0) {
    // Each value counts the items that match the search and pass every
    // column before it; the walk stops at the first column the item fails.
    for (int i = 0; i < mask.m_nColumns && i < 3; ++i) {
      CFTFVFilterItem* value = item.m_pFilterValues[i];
      if (value == nullptr) continue;
      if (i > mask.m_nFirstRecount) value->m_nVisibleCount += step;
      const DWORD bit = 1u << (i + 1);
      if ((bits & bit) == 0) {
        if (!value->IsSelected()) break;
        bits |= bit;
      }
    }
  }
  return bits;
}

}  // namespace

void CFTFVItem::WithdrawCounts(const CFTFVFilterMask& mask) {
  if (PassesItemFilter()) WalkColumns(*this, mask, -1);
}

bool CFTFVItem::UpdateVisibility(const CFTFVFilterMask& mask) {
  if (!PassesItemFilter()) {
    SetVisible(false);
    return false;
  }
  const DWORD bits = WalkColumns(*this, mask, 1);
  const bool visible = bits == mask.m_dwRequired;
  SetVisible(visible);
  return visible;
}
