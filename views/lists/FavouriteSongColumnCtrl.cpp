/*
 * Draws the favourite mark of a row and turns it round on a click. Drawing uses a record that is
 * already there or the item's own bit, while a click asks the row for its record. The new state
 * goes to the library through the list-box services first and only then into the item's bit.
 */
#include "views/lists/FavouriteSongColumnCtrl.h"

#include "appgui/SkinImages.h"
#include "media/FileInfo.h"
#include "platform/win32/gdi/GdiText.h"
#include "skin/drawing/DIB.h"
#include "views/lists/FVFileItem.h"
#include "views/lists/FilesListboxServices.h"

void CFavouriteSongColumnCtrl::LoadImages(const COvImageMap& images) {
  m_favourite.reset();
  m_noFavourite.reset();
  images.GetImage(L"FavouriteSong", m_favourite);
  images.GetImage(L"NoFavouriteSong", m_noFavourite);
}

bool CFavouriteSongColumnCtrl::IsFavourite(CFVFileItem& item) {
  // This getter lends the record without a reference, unlike the row's own GetFileInfo in
  // OnCellClick, so nothing is released here.
  if (item.HasRecord()) return (item.CMVJorvoItem::GetFileInfo()->GetLibraryFlags() & CFileInfo::eLibFavourite) != 0;
  return (item.GetFlags3() & CFVFileItem::eFavourite) != 0;
}

bool CFavouriteSongColumnCtrl::DrawCell(HDC dc, const RECT& cell, CMVJorvoItem* item, CJorvoBaseListbox*) {
  auto* row = dynamic_cast<CFVFileItem*>(item);
  if (row == nullptr) return false;
  const bool favourite = IsFavourite(*row);
  const std::shared_ptr<COV_DIB>& image = favourite ? m_favourite : m_noFavourite;
  if (image != nullptr && image->GetWidth() > 0) {
    // Centred across the cell only: a cell from 100 to 140 and an image 16 wide give 100 + 24 / 2
    // = 112.
    const int x = cell.left + (cell.right - cell.left - image->GetWidth()) / 2;
    image->DrawAt(dc, x, cell.top, SRCCOPY, 255);
  } else {
    RECT text = cell;
    DrawTextW(dc, favourite ? L"X" : L"O", 1, &text, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  return true;
}

bool CFavouriteSongColumnCtrl::OnCellClick(POINT, CMVJorvoItem* item, const RECT&, CJorvoBaseListbox* list) {
  auto* row = dynamic_cast<CFVFileItem*>(item);
  if (row == nullptr) return false;
  CFileInfo* record = row->GetFileInfo(false);
  if (record == nullptr) return false;
  // Only a known state is turned round.
  if ((record->GetLibraryFlags() & CFileInfo::eLibFavouriteValid) != 0) {
    const bool favourite = (record->GetLibraryFlags() & CFileInfo::eLibFavourite) != 0;
    if (GetFilesListboxServices().StoreFavourite(*record, !favourite)) {
      // The item's bit follows the stored state, because IsFavourite falls back on it when the row
      // has no record.
      const BYTE flags3 = row->GetFlags3();
      row->SetFlags(row->GetFlags1(), row->GetFlags2(),
                    favourite ? static_cast<BYTE>(flags3 & ~CFVFileItem::eFavourite)
                              : static_cast<BYTE>(flags3 | CFVFileItem::eFavourite));
      if (list != nullptr) list->InvalidateItem(item);
    }
  }
  record->Release();
  return false;
}
