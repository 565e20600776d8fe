#pragma once
// CKavrelInfoColumnButton: the small picture set with which a list draws
// the similarity information column: the nine icons of the skin's image
// list 16 ("KavrelInformation" in the skin's "Surface.ini"), all of one
// size, and their common rectangle. Every CJorvoBaseListbox carries one.
// A list that does not hold exactly nine images gives no icons at all, so
// nothing is drawn rather than a partial set. Which icon the list draws for
// which row is the list's affair.

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/GdiTypes.h"

class CImageList;

class CKavrelInfoColumnButton {
 public:
  static constexpr int kIconCount = 9;
  static constexpr int kImageList = 16;

  // From the skin's image list (CSkinImageListMgr).
  CKavrelInfoColumnButton();
  // From `images` (null: none).
  explicit CKavrelInfoColumnButton(CImageList* images);
  virtual ~CKavrelInfoColumnButton();
  CKavrelInfoColumnButton(const CKavrelInfoColumnButton&) = delete;
  CKavrelInfoColumnButton& operator=(const CKavrelInfoColumnButton&) = delete;

  // The icons' rectangle with its origin at 0,0; empty without icons.
  const RECT& GetIconRect() const { return m_rcIcon; }
  // Icon 0 to 8, or null.
  HICON GetIcon(int index) const;
  bool HasIcons() const { return m_icons[0] != nullptr; }
  int GetState() const { return m_nState; }
  void SetState(int state) { m_nState = state; }
  // Draws icon `index` with its top-left corner at x, y; false without it.
  bool DrawIcon(HDC dc, int index, int x, int y) const;

 private:
  void TakeIcons(CImageList* images);

  RECT m_rcIcon{0, 0, 0, 0};
  HICON m_icons[kIconCount] = {};
  int m_nState = 0;
};
