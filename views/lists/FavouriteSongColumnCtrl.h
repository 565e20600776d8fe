#pragma once
// The column "Lieblingstitel" (column id 47) of the file-view lists: the
// favourite mark of each row, drawn from the skin images "FavouriteSong"
// and "NoFavouriteSong" (the texts "X" and "O" without them), and a click
// that toggles the file's favourite mark in the library.

#include <memory>

#include "appgui/JorvoBaseListbox.h"

class COV_DIB;
class COvImageMap;
class CFVFileItem;

class CFavouriteSongColumnCtrl : public ILBColumnController {
 public:
  static constexpr UINT kColumnId = 47;

  CFavouriteSongColumnCtrl() = default;
  ~CFavouriteSongColumnCtrl() override = default;

  // Takes both images from the list's skin image map (either may be absent).
  void LoadImages(const COvImageMap& images);

  bool DrawCell(HDC dc, const RECT& cell, CMVJorvoItem* item, CJorvoBaseListbox* list) override;
  // Toggles the favourite mark; false: the click goes on to the list.
  bool OnCellClick(POINT point, CMVJorvoItem* item, const RECT& cell, CJorvoBaseListbox* list) override;

  // A loaded record's mark counts, else the item's own bit.
  static bool IsFavourite(CFVFileItem& item);
  bool HasImages() const { return m_favourite != nullptr || m_noFavourite != nullptr; }

 private:
  std::shared_ptr<COV_DIB> m_favourite;
  std::shared_ptr<COV_DIB> m_noFavourite;
};
