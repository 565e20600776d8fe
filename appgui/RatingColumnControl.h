#pragma once
// The rating column (kind 35) of every player list: five stars per row, a
// preview of the rating under the mouse (on all selected rows when the
// mouse is over the focus row), and one click that sets the rating of the
// clicked row, or of all selected rows when the focus row was clicked,
// into the library or into the files' tags.

#include <functional>

#include "appgui/JorvoBaseListbox.h"

class CImageList;

class CRatingColumnControl : public ILBColumnController {
 public:
  // The stars come from skin image list 7; without it the controller stays
  // inactive (draws nothing, takes no clicks).
  explicit CRatingColumnControl(int parameter);
  // The stars from `images` (images 0 to 8; not owned).
  CRatingColumnControl(int parameter, CImageList* images);
  ~CRatingColumnControl() override;

  bool DrawCell(HDC dc, const RECT& cell, CMVJorvoItem* item, CJorvoBaseListbox* list) override;
  bool OnCellClick(POINT point, CMVJorvoItem* item, const RECT& cell, CJorvoBaseListbox* list) override;

  bool IsActive() const { return m_active; }
  SIZE GetStarSize() const { return m_star; }

  // Filled stars a click (or the preview) at `d` pixels into the cell
  // gives with stars `w` wide: the nearer star edge counts, at most 5.
  static int StarsAt(int d, int w);
  // The byte value a click at `d` sets: 0 (cleared) to 255.
  static int ClickValue(int d, int w);

 protected:
  // The cursor in the view's client coordinates; false when it cannot be read.
  virtual bool GetCursorInView(CJorvoBaseListbox* list, POINT* point);
  // The record the column shows, refreshed; null to draw nothing.
  virtual CFileInfo* GetShownRecord(CMVJorvoItem* item);
  // Writes the records (the library for tag-write-blocked ones when open,
  // else their tags).
  virtual void WriteRatings(const std::vector<CFileInfo*>& records);
  void DrawStars(HDC dc, const RECT& cell, int top, int filled, int freeIcon);

 private:
  void TakeIcons(CImageList* images);

  SIZE m_star{0, 0};
  POINT m_lastCursor{-1, -1};
  int m_lastHover = -1;
  HICON m_icons[9] = {};
  bool m_active = false;
  bool m_repaintingOthers = false;
};
