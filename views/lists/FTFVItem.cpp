#include "views/lists/FTFVItem.h"

#include "media/FileInfo.h"
#include "views/core/FTFVFilter.h"

CFileInfo* CFTFVItem::GetFileInfo(bool) {
  if (m_pFileInfo != nullptr) m_pFileInfo->AddRef();
  return m_pFileInfo;
}

bool CFTFVItem::UpdateVisibility(const CFTFVFilterMask& mask) {
  if (!PassesItemFilter()) {
    SetVisible(false);
    return false;
  }
  DWORD bits = mask.m_dwPreset;
  if (MatchesFullText()) bits |= 1u;
  if ((bits & 1u) != 0) {
    // Each value counts the items that match the search and pass every
    // column before it; the walk stops at the first column the item fails.
    for (int i = 0; i < mask.m_nColumns && i < 3; ++i) {
      CFTFVFilterItem* value = m_pFilterValues[i];
      if (value == nullptr) continue;
      if (i > mask.m_nFirstRecount) ++value->m_nVisibleCount;
      const DWORD bit = 1u << (i + 1);
      if ((bits & bit) == 0) {
        if (!value->IsSelected()) break;
        bits |= bit;
      }
    }
  }
  const bool visible = bits == mask.m_dwRequired;
  SetVisible(visible);
  return visible;
}
