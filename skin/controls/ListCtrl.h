#pragma once
// COV_ListCtrl: a report list that can paint its background and rows into
// an off-screen drawing layer over a background bitmap, put two skinned
// scroll bars (COV_ScrollBar) in place of its native ones and keep them in
// step with the native scroll state, and carry its own skinned header
// (COV_HeaderCtrl) that paints the column titles into the same layer and
// follows the list when it scrolls sideways. Whoever shows the list (the
// dialog composing its controls) learns through COV_ListCtrlListener when
// the layer holds a new picture.
//
// Without option 0x1 and without layer drawing the list draws natively; it
// only gives up its non-client area (no border, no native bars).

#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Gdi.h"
#include "platform/mfc/HeaderCtrl.h"
#include "platform/mfc/ListCtrl.h"
#include "skin/drawing/DCLayer.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/DialogDesigner.h"
#include "foundation/ListenerAccu.h"
#include "skin/controls/ScrollBar.h"

// Options of the list (COV_ListCtrl::SetOptions).
enum : BYTE {
  OVLC_OPT_CUSTOMDRAW = 0x1,      // custom draw of selected rows, layer background
  OVLC_OPT_VBAR_NOT_OWNED = 0x2,  // the vertical bar belongs to the creator
  OVLC_OPT_HBAR_NOT_OWNED = 0x4,  // the horizontal bar belongs to the creator
};

// Horizontal scroll unit of the list: one native step is this many pixels.
constexpr int kOVListHScrollUnit = 10;

class COV_ListCtrlListener : public COV_Listener {
 public:
  ~COV_ListCtrlListener() override = default;
  virtual void OnListPainted(COV_Sender&, COVDCLayer*) {}
};

class COV_ListCtrlListenerAccu : public COV_ListenerAccuT<COV_ListCtrlListener> {
 public:
  void FireListPainted(COV_Sender& s, COVDCLayer* layer) {
    FireVoid(0x1, [&](COV_ListCtrlListener* l) { l->OnListPainted(s, layer); });
  }
};

class COV_HeaderCtrl : public CHeaderCtrl {
 public:
  COV_HeaderCtrl() = default;
  ~COV_HeaderCtrl() override;

  // Stores the offset (-10 x the list's horizontal position) and repaints.
  void SetScrollOffset(int offset);
  int GetScrollOffset() const { return m_nScrollOffset; }
  int GetTotalWidth() const { return m_nTotalWidth; }

  void SetSkinned(bool skinned) { m_bSkinned = skinned; }
  bool IsSkinned() const { return m_bSkinned; }
  void SetLayer(COVDCLayer* layer) { m_pLayer = layer; }
  void SetBackgroundBitmap(const COV_DIBBase& bitmap);
  void SetTextOffset(POINT offset) { m_ptTextOffset = offset; }
  void SetColor(COLORREF color) { m_color = color; }
  COLORREF GetColor() const { return m_color; }
  // The title font, made once and kept until the window goes (null before
  // the first skinned paint).
  HFONT GetTitleFont() const { return m_titleFont; }

  // Paints the titles and separators into the layer's DC (skinned only).
  void PaintIntoLayer();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  HFONT TitleFont();
  void FreeFont();

  bool m_bSkinned = false;
  COVDCLayer* m_pLayer = nullptr;
  COV_DIB m_background;
  int m_nScrollOffset = 0;
  int m_nTotalWidth = 0;
  POINT m_ptTextOffset = {0, 0};
  COLORREF m_color = 0xFFFFFF;
  HFONT m_titleFont = nullptr;
};

// The skinned bars are the list's siblings; a child window has no owner to
// send its scroll messages to, so the list listens to its bars and turns
// their position changes into its own WM_VSCROLL / WM_HSCROLL
// (SB_THUMBPOSITION, lParam = the bar).
class COV_ListCtrl : public CListCtrl,
                     public COV_ListCtrlListenerAccu,
                     public COV_ScrollBarListener,
                     public IOVDesignerControl {
 public:
  COV_ListCtrl();
  ~COV_ListCtrl() override;

  // ---- set-up by the creator -------------------------------------------------------
  void SetOptions(BYTE options) { m_options = options; }
  BYTE GetOptions() const { return m_options; }
  // The skinned bars; ownership follows options 0x2 and 0x4 (set those
  // first). The list listens to them. The horizontal bar counts steps of
  // kOVListHScrollUnit pixels.
  void SetScrollBars(COV_ScrollBar* vertical, COV_ScrollBar* horizontal);
  COV_ScrollBar* GetVerticalBar() const { return m_pVBar; }
  COV_ScrollBar* GetHorizontalBar() const { return m_pHBar; }
  void SetFullRect(const RECT& rect) { m_rcFull = rect; }
  const RECT& GetFullRect() const { return m_rcFull; }
  void SetBackgroundBitmap(const COV_DIBBase& bitmap);
  // Turns layer drawing on (the layer is made at the client size now and at
  // every resize) or off.
  void SetLayerDrawing(bool on);
  bool IsLayerDrawing() const { return m_bLayerDrawing; }
  COVDCLayer* GetLayer() { return &m_layer; }
  void SetRowFont(const LOGFONTW& font);
  void SetSelectedColors(COLORREF text, COLORREF back) {
    m_selectedTextColor = text;
    m_selectedBackColor = back;
  }
  void SetRowColors(COLORREF fill, COLORREF text) {
    m_rowColor = fill;
    m_rowTextColor = text;
  }
  void SetTextOffset(POINT offset) { m_ptTextOffset = offset; }
  void SetVerticalStepsInPixels(bool on) { m_bVerticalPixels = on; }
  void FreezeBars(bool frozen) { m_bBarsFrozen = frozen; }
  // Subclasses the list's header as the skinned header, painting into the
  // list's layer; false when the list has no header window.
  bool UseSkinnedHeader(bool skinned);
  bool HasSkinnedHeader() const { return m_bHasHeader; }
  COV_HeaderCtrl& GetSkinnedHeader() { return m_header; }

  // ---- operations -----------------------------------------------------------------
  void RedrawVisibleRows();
  void SyncScrollBars(bool force);
  void DrawItem(LPDRAWITEMSTRUCT item) override;

  void OnScrollPositionChanged(COV_Sender& sender, SCROLLINFO* info) override;

  int GetLastVerticalPosition() const { return m_nLastVPos; }
  int GetLastHorizontalPosition() const { return m_nLastHPos; }
  int GetLastSelectedRow() const { return m_nLastSelectedRow; }

  // The colour of unselected row texts in layer drawing.
  static constexpr COLORREF kRowTextColor = 0x8B7D71;

  // ---- designer -------------------------------------------------------------------
  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override;
  static bool RegisterWithDesigner();

  COV_Sender Sender() { return COV_Sender(this, m_hWnd != nullptr ? static_cast<UINT>(GetDlgCtrlID()) : 0u); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  LRESULT OnEraseBackground(WPARAM wParam, LPARAM lParam);
  void OnVScrollMsg(WPARAM wParam, LPARAM lParam);
  void OnHScrollMsg(WPARAM wParam, LPARAM lParam);
  void OnKeyDownMsg(WPARAM wParam, LPARAM lParam);
  LRESULT OnCustomDraw(NMLVCUSTOMDRAW* draw);
  int HeaderHeight() const;
  int RowHeight() const;
  void NotifyPainted();
  void RestoreBackground(HDC dc, const RECT& cell);
  void DrawCellText(HDC dc, int row, int column, const RECT& cell, COLORREF color);
  void ResetLayer();
  void DeleteBars();

  COV_HeaderCtrl m_header;
  COLORREF m_selectedTextColor = 0xE5E5E5;
  COLORREF m_selectedBackColor = 0xA57B73;
  COV_ScrollBar* m_pVBar = nullptr;
  COV_ScrollBar* m_pHBar = nullptr;
  COV_DIB m_background;
  bool m_bLayerDrawing = false;
  int m_nLastSelectedRow = -1;
  int m_nRowsDrawn = 0;
  int m_nLastVPos = 0;
  int m_nLastHPos = 0;
  int m_nLastSelection = -1;
  CFont m_font;
  COVDCLayer m_layer;
  RECT m_rcFull = {0, 0, 0, 0};
  POINT m_ptTextOffset = {0, 0};
  COLORREF m_rowColor = 0xFFFFFF;
  COLORREF m_rowTextColor = 0;
  bool m_bIgnoreNextVScroll = false;
  bool m_bUpdatingBars = false;
  bool m_bDrawing = false;
  bool m_bBarsFrozen = false;
  BYTE m_options = 0;
  bool m_bHasHeader = false;
  bool m_bVerticalPixels = false;
};
