/*
 * Draws and sets star ratings in list rows, reading the mouse position afresh both for drawing and
 * for clicks. Drawing shows either the stored rating or a preview made from the cursor's distance
 * into the cell, and the focus row has the other selected rows repainted when the mouse has moved.
 * A click turns the same distance into a byte value, puts it into the records in memory and then
 * passes them to WriteRatings. Both paths need the nine icons taken at construction.
 */
#include "appgui/RatingColumnControl.h"

#include <algorithm>
#include <atomic>

#include "appgui/JorvoOVTLCView.h"
#include "appgui/ListColumnTable.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/SkinImages.h"
#include "config/CRMCounterTable.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "media/WriteContentInfo.h"
#include "platform/mfc/ImageList.h"

namespace {
constexpr int kRatingImageList = 7;
// Missing stars keep the rating column off for the program's lifetime: the
// skin is asked once, not once per list (each failed request is reported).
std::atomic<bool> g_starsMissing{false};
constexpr int kIconCount = 9;
constexpr int kEmptyStar = 0;     // unrated record, and the free stars of a preview
constexpr int kRatedFreeStar = 3;  // the free stars of a rated record

// Folders, excluded files and items of other types give null; so does a null item, since
// dynamic_cast passes null through.
CMVFileItem* RatedFileItem(CMVJorvoItem* item) {
  auto* file = dynamic_cast<CMVFileItem*>(item);
  if (file == nullptr || file->IsFolder() || file->IsRatingExcluded()) return nullptr;
  return file;
}
}  // namespace

CRatingColumnControl::CRatingColumnControl(int parameter) : ILBColumnController(parameter) {
  if (g_starsMissing) return;
  TakeIcons(CSkinImageListMgr::GetInstance()->GetImageList(kRatingImageList));
  // Only this constructor reads or sets the flag; images handed in by the caller leave it alone.
  if (!m_active) g_starsMissing = true;
}

CRatingColumnControl::CRatingColumnControl(int parameter, CImageList* images) : ILBColumnController(parameter) {
  TakeIcons(images);
}

CRatingColumnControl::~CRatingColumnControl() {
  for (HICON& icon : m_icons)
    if (icon != nullptr) ::DestroyIcon(icon);
}

void CRatingColumnControl::TakeIcons(CImageList* images) {
  if (images == nullptr || images->GetSafeHandle() == nullptr) return;
  IMAGEINFO info{};
  if (!images->GetImageInfo(0, &info)) return;
  m_star = SIZE{info.rcImage.right - info.rcImage.left, info.rcImage.bottom - info.rcImage.top};
  int taken = 0;
  for (int i = 0; i < kIconCount; ++i) {
    m_icons[i] = images->ExtractIcon(i);
    if (m_icons[i] != nullptr) ++taken;
  }
  // One icon short keeps the column inactive; those already extracted belong to this object and
  // are still destroyed with it.
  m_active = taken == kIconCount && m_star.cx > 0;
}

int CRatingColumnControl::StarsAt(int d, int w) {
  if (w <= 0) return 0;
  // With w = 16, d = 7 lies in the left half of the first star and gives 0, d = 8 gives 1 and d =
  // 24 gives 2.
  int stars = d / w + 1;
  if (d % w < w / 2) --stars;
  return std::clamp(stars, 0, 5);
}

int CRatingColumnControl::ClickValue(int d, int w) {
  if (w <= 0) return 0;
  int stars = d / w;
  // Must round as StarsAt does, or a click would set something other than the preview showed. With
  // w = 16, d = 24 gives (1 + 1) * 51 = 102, two stars; d = 7 ends at -1 and gives 0.
  if (d % w < w / 2) --stars;
  stars = std::clamp(stars, -1, 4);
  return (stars + 1) * 51;
}

bool CRatingColumnControl::GetCursorInView(CJorvoBaseListbox* list, POINT* point) {
  if (!::GetCursorPos(point)) return false;
  return list->GetView() != nullptr && list->GetView()->ScreenToClient(point);
}

CFileInfo* CRatingColumnControl::GetShownRecord(CMVJorvoItem* item) {
  CMVFileItem* file = RatedFileItem(item);
  if (file == nullptr || file->IsLocked()) return nullptr;
  return file->GetFileInfo();
}

void CRatingColumnControl::DrawStars(HDC dc, const RECT& cell, int top, int filled, int freeIcon) {
  const int w = m_star.cx;
  for (int i = 1; i <= 5; ++i) {
    if (cell.right < cell.left + i * w) break;  // only stars that fit completely
    // Filled stars have an icon for each position, 4 for the first to 8 for the fifth; the free
    // ones share freeIcon.
    HICON icon = m_icons[i <= filled ? kRatedFreeStar + i : freeIcon];
    ::DrawIconEx(dc, cell.left + (i - 1) * w, top, icon, m_star.cx, m_star.cy, 0, nullptr, DI_NORMAL);
  }
}

bool CRatingColumnControl::DrawCell(HDC dc, const RECT& cell, CMVJorvoItem* item, CJorvoBaseListbox* list) {
  if (!m_active || list == nullptr) return true;
  POINT cursor{};
  if (!GetCursorInView(list, &cursor)) return false;
  COV_OVTLCView* view = list->GetView();
  const bool inCell = ::PtInRect(&cell, cursor) != FALSE;
  const bool focusRow = view != nullptr && item != nullptr && view->GetCurrentItem() == item;
  const bool selected = view != nullptr && item != nullptr && view->IsItemSelected(item);
  int hover = m_lastHover;
  // Only the focus row decides the hover state; other rows carry the last one on.
  if (focusRow) hover = inCell && selected ? 1 : 0;
  const bool changed = hover != m_lastHover || cursor.x != m_lastCursor.x || cursor.y != m_lastCursor.y;
  m_lastHover = hover;
  m_lastCursor = cursor;

  CFileInfo* record = GetShownRecord(item);
  if (record != nullptr) {
    const int h = m_star.cy;
    const int p = GetParameter();
    // A positive parameter replaces the cell height for centring: p = 20 and h = 16 put the stars
    // one pixel below the cell's top.
    const int top = p > 0 ? cell.top + (p - h) / 2 - 1 : cell.top + ((cell.bottom - cell.top) - h) / 2 - 1;
    bool preview = focusRow && inCell;
    // A selected row without the mouse previews as well, as long as the cursor is within the
    // column's width and the row under it is selected.
    if (!preview && selected && cursor.x >= cell.left && cursor.x < cell.right && view != nullptr) {
      COV_OVTLCViewItem* under = view->HitTest(cursor.x, cursor.y);
      preview = under != nullptr && view->IsItemSelected(under);
    }
    const int d = cursor.x - cell.left;
    if (preview && d >= 1) {
      DrawStars(dc, cell, top, StarsAt(d, m_star.cx), kEmptyStar);
    } else {
      const CRatingInfo& rating = record->GetRating();
      const bool rated = rating.IsValid() && rating.GetRatingByte() > 0;
      // A star is 51 steps of the byte, rounded down: 102 fills two stars, 254 only four.
      DrawStars(dc, cell, top, rating.GetRatingByte() / 51, rated ? kRatedFreeStar : kEmptyStar);
    }
  }

  // The other selected rows depend on a cursor that is not over them, so nothing else here would
  // refresh their preview. The flag keeps a draw that happens inside InvalidateItem from starting
  // this loop again.
  if (focusRow && !m_repaintingOthers && changed) {
    m_repaintingOthers = true;
    for (COV_OVTLCViewItem* other = list->GetFirstSelectedItem(); other != nullptr;
         other = list->GetNextSelectedItem(other))
      if (other != item) list->InvalidateItem(other);
    m_repaintingOthers = false;
  }
  return true;
}

bool CRatingColumnControl::OnCellClick(POINT, CMVJorvoItem* item, const RECT& cell, CJorvoBaseListbox* list) {
  if (!m_active || list == nullptr) return false;
  CMVFileItem* file = RatedFileItem(item);
  if (file == nullptr) return false;
  POINT cursor{};
  if (!GetCursorInView(list, &cursor)) return false;
  int kind = -1;
  RECT column{};
  if (!list->HitTestColumn(cursor.x, &kind, &column) || kind != eColRating) return false;
  // The distance comes from the cursor read just now, not from the click point passed in.
  const int value = ClickValue(cursor.x - cell.left, m_star.cx);
  CRatingInfo rating;
  if (value > 0)
    rating.SetStars(value / 51);
  else
    rating.SetFromRatio(0, 256);  // given, but cleared
  CFileInfo* record = file->GetFileInfo(FALSE);
  if (record == nullptr) return false;
  record->GetRating() = rating;
  std::vector<CFileInfo*> records{record};
  COV_OVTLCView* view = list->GetView();
  // Only a click on a selected focus row spreads the rating; a click on another row rates that row
  // alone.
  if (view != nullptr && view->GetCurrentItem() == item && view->IsItemSelected(item)) {
    for (COV_OVTLCViewItem* other = list->GetFirstSelectedItem(); other != nullptr;
         other = list->GetNextSelectedItem(other)) {
      if (other == item) continue;
      auto* player = dynamic_cast<CMVJorvoItem*>(other);
      CFileInfo* otherRecord = player != nullptr ? player->GetFileInfo(FALSE) : nullptr;
      // Two rows may share one record; it is listed once so that it is written once.
      if (otherRecord == nullptr || std::find(records.begin(), records.end(), otherRecord) != records.end()) continue;
      otherRecord->GetRating() = rating;
      records.push_back(otherRecord);
    }
  }
  WriteRatings(records);
  // Counts once per click, however many records were rated.
  ++g_crmDATABASE_Rating;
  return false;
}

void CRatingColumnControl::WriteRatings(const std::vector<CFileInfo*>& records) {
  CWriteContentInfo writer(records.size() > 1, true);
  IFileInfoLibrary* library = GetFileInfoLibrary();
  for (CFileInfo* record : records) {
    const bool blocked = (record->GetStateFlags() & MVItemRecordBits::kTagWriteBlocked) != 0;
    // A blocked record goes to the library only if that opens; otherwise it falls through to the
    // tag write below.
    if (blocked && library != nullptr && library->EnsureOpen()) {
      library->StoreFileInfo(*record, true, writer.GetMessages());
      if (auto& notice = CMVJorvoItem::FileChangeNotice()) notice(record->GetPath().ToString());
      continue;
    }
    writer.WriteTags(record, true, true, false);
  }
}
