// The explorer list's cover form: a tile at the left of every row.
#include <string>
#include <vector>

#include "appgui/JorvoOVTLCView.h"
#include "appgui/MVJorvoItem.h"
#include "media/FileInfo.h"
#include "skin/treelist/TreeListBase.h"
#include "skin/treelist/TreeListView.h"
#include "views/lists/ExplorerListbox.h"

namespace {

std::wstring TilePath(CMVJorvoItem* item) {
  CFileInfo* record = item != nullptr ? item->CMVJorvoItem::GetFileInfo() : nullptr;
  if (record == nullptr) return {};
  return std::wstring(static_cast<const wchar_t*>(record->GetPath().ToString()));
}

}  // namespace

CExplorerTileLoader& CExplorerListBox::GetTileLoader() {
  if (!m_pTiles) {
    m_pTiles = std::make_unique<CExplorerTileLoader>();
    m_pTiles->SetNotify(GetSafeHwnd(), WM_TILES_ARRIVED);
  }
  return *m_pTiles;
}

bool CExplorerListBox::IsCoverForm() {
  return m_bCoverForm && !m_bTreeMode && GetViewMode() == eModeDetailThumbs;
}

void CExplorerListBox::SetViewMode(int mode) {
  const bool wasCover = IsCoverForm();
  CFilesListboxPlayable::SetViewMode(mode);
  // Only a list set to the form shows it (a new list's view has the type of
  // the form without being asked for it).
  m_bCoverForm = mode == eModeDetailThumbs;
  const bool cover = IsCoverForm();
  if (m_pView == nullptr) return;
  // The cover form lists the folder's pictures as well: the place is
  // listed again when the list goes into it or leaves it.
  if (cover != wasCover && GetSafeHwnd() != nullptr && !m_currentPath.empty() && m_currentPath != kDriveList &&
      m_currentPath != kWorkHistory && m_currentPath != kNetworkRoot && m_currentPath != kDatabase)
    RefreshKeepingSelection();
  // The rows' content starts right of the tile; the rows are measured again
  // (tall in the cover form, as before in the others).
  m_pView->SetDrawOption(cover ? explorer_tiles::kTileRoom : 0);
  if (COVTreeListBaseV1_19* control = m_pView->GetControl()) control->InvalidateItemHeight(nullptr);
  // The other forms show no tiles: their pictures are not kept.
  if (!cover && m_pTiles) m_pTiles->Clear();
  m_pView->InvalidateItem(nullptr);
}

RECT CExplorerListBox::GetTileRect(COV_OVTLCViewItem* item) {
  RECT row{};
  if (!IsCoverForm() || m_pView == nullptr || item == nullptr || !m_pView->GetItemRect(item, &row)) return RECT{};
  // The row as the painter gets it: moved right by 3 in the detail views.
  row.left += 3;
  return explorer_tiles::TileRect(row);
}

bool CExplorerListBox::SharesTileAbove(COV_OVTLCViewItem* item) {
  auto* player = dynamic_cast<CMVJorvoItem*>(item);
  auto* above = dynamic_cast<CMVJorvoItem*>(item != nullptr ? GetPrevSiblingItem(item) : nullptr);
  const EExplorerTileKind kind = explorer_tiles::TileKindOf(player);
  const EExplorerTileKind aboveKind = explorer_tiles::TileKindOf(above);
  if (kind != EExplorerTileKind::eAudio || aboveKind != EExplorerTileKind::eAudio) return false;
  std::wstring identity, aboveIdentity;
  CExplorerTileLoader& tiles = GetTileLoader();
  // Only what is loaded counts: measuring does not ask for pictures.
  if (tiles.Peek(TilePath(player), kind, explorer_tiles::kTileSide, &identity) !=
          CExplorerTileLoader::EState::eReady ||
      tiles.Peek(TilePath(above), aboveKind, explorer_tiles::kTileSide, &aboveIdentity) !=
          CExplorerTileLoader::EState::eReady)
    return false;
  return explorer_tiles::SharesThePictureAbove(kind, identity, aboveKind, aboveIdentity);
}

LRESULT CExplorerListBox::DrawItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item) {
  const LRESULT result = CFilesListboxPlayable::DrawItem(dc, rect, flags, item);
  if (!IsCoverForm() || m_pView == nullptr) return result;
  auto* player = dynamic_cast<CMVJorvoItem*>(item);
  if (player == nullptr) return result;
  // An album's next tracks leave the room empty: the cover shows once.
  if (SharesTileAbove(item)) return result;
  RECT row = rect;
  row.left += 3;
  const RECT tile = explorer_tiles::TileRect(row);
  const COLORREF text = m_pView->GetColor(OVTLCV_COL_TEXT), ground = m_pView->GetColor(OVTLCV_COL_BKG);
  const EExplorerTileKind kind = explorer_tiles::TileKindOf(player);
  std::vector<BYTE> dib;
  CExplorerTileLoader::EState state = CExplorerTileLoader::EState::eNone;
  if (kind != EExplorerTileKind::eNone)
    state = GetTileLoader().Find(TilePath(player), kind, explorer_tiles::kTileSide, &dib);
  if (state == CExplorerTileLoader::EState::eReady && explorer_tiles::DrawTilePicture(dc, tile, dib)) return result;
  if (player->IsFolder())
    explorer_tiles::DrawFolderFace(dc, tile, text, ground);
  else
    explorer_tiles::DrawTilePlaceholder(dc, tile, text, ground);
  return result;
}

LRESULT CExplorerListBox::OnMeasureItem(TLCMEASUREINFO* record) {
  const LRESULT result = CFilesListboxPlayable::OnMeasureItem(record);
  if (result == 0 && record != nullptr && IsCoverForm() && !SharesTileAbove(ItemOf(record->item)))
    record->height = explorer_tiles::CoverRowHeight(record->height);
  return result;
}

LRESULT CExplorerListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TILES_ARRIVED) {
    if (m_pTiles) m_pTiles->NoticeTaken();
    if (m_pView != nullptr && IsCoverForm()) {
      // An album's tracks below its first one lose their tall rows.
      if (COVTreeListBaseV1_19* control = m_pView->GetControl()) control->InvalidateItemHeight(nullptr);
      m_pView->InvalidateItem(nullptr);
    }
    return 0;
  }
  return CFilesListboxPlayable::WindowProc(message, wParam, lParam);
}
