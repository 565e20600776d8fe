#pragma once
// The view of every player list: the tree-list view with alternating row
// colours switchable per view type, one marked item in its own colours, a
// flat mode in which every column is a plain cell, the thumbnail size and
// the text area below thumbnails, and the drop-marker queries the list
// box draws with.

#include "skin/treelist/TreeListView.h"

class CJorvoOVTLCView : public COV_OVTLCView {
 public:
  CJorvoOVTLCView();
  ~CJorvoOVTLCView() override;

  // ---- view ----
  // Remembers the owner list box; with a control, the control gets the
  // player's after-paint notifications (style bit 0x20000).
  void SetOwner(COV_OVTLCBaseListbox* owner) override;
  void AttachListBox(COV_OVTLCBaseListbox* owner) { SetOwner(owner); }
  // The control's second style word without the alternating-row bit (0x100)
  // when alternating rows are off for the current view type.
  DWORD GetControlStyle2() override;
  void DrawReportItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item, bool withColumns) override;
  void DrawItemText(HDC dc, RECT& rect, UINT flags, COV_OVTLCViewItem* item, bool withColumns) override;
  void DrawSubItems(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item, int firstPosition) override;
  // The marked item's colour (focused or not) and true; otherwise false.
  virtual bool GetItemTextColor(COLORREF* out, COV_OVTLCViewItem* item, UINT flags);
  // Clears the embedded layout (the view's other state stays).
  virtual void Reset();

  // View types 0 to 8; off switches the alternating row colour off there.
  void SetAlternatingColor(int viewType, bool on);
  bool GetAlternatingColor(int viewType) const;
  // The item size becomes (width - 2 x spacing, height - 2 x (spacing +
  // text area)), so that the whole thumbnail cell has the given size.
  void SetThumbnailSize(int width, int height);
  // The text area below thumbnails.
  void SetTextArea(int height);
  int GetTextArea() const { return m_textArea; }
  SIZE GetItemSize() const;
  int GetItemSpacing() const { return m_cellMargin; }

  void SetMarkedItem(COV_OVTLCViewItem* item);
  // An item that leaves the view stops being marked (nothing is repainted).
  void ForgetItem(COV_OVTLCViewItem* item);
  COV_OVTLCViewItem* GetMarkedItem() const { return m_pMarkedItem; }
  void SetMarkedColors(COLORREF focused, COLORREF unfocused) {
    m_markedColor[0] = focused;
    m_markedColor[1] = unfocused;
  }
  // Whether the item is in the view's marked-element array.
  bool IsMarkedItem(COV_OVTLCViewItem* item) const;
  bool IsInsertAfterMarker(COV_OVTLCViewItem* item) const;
  bool IsInsertBeforeMarker(COV_OVTLCViewItem* item) const;

  void SetFlatColumns(bool on) { m_flatColumns = on; }
  bool IsFlatColumns() const { return m_flatColumns; }
  void SetEmbeddedLayout(bool on) { m_embeddedLayout = on; }
  bool IsEmbeddedLayout() const { return m_embeddedLayout; }

 protected:
  // Repaints the item when it is still one of the view's items (the
  // pointer is only compared, never followed, until it is found).
  void RepaintIfPresent(COV_OVTLCViewItem* item);
  virtual void RepaintItem(COV_OVTLCViewItem* item) { InvalidateItem(item); }

  bool m_embeddedLayout = false;
  unsigned char m_alternating[9];
  COV_OVTLCViewItem* m_pMarkedItem = nullptr;  // not owned
  COLORREF m_markedColor[2] = {0, 0};          // with focus, without
  bool m_flatColumns = false;
  int m_textArea = 17;
};
