#pragma once
// CHeadCtrlEx: the column header of the multi-column tree list. A header
// control that does not paint its own window: its parent draws it item by
// item into its own (off-screen) DC through DrawHeader, with item
// backgrounds cut from a bitmap of state rows, a shadowed text, sort arrows
// in the classic look, and listener hooks that may replace either step.
// Columns carry width limits and a "movable" flag; dragging a column slides
// only the movable ones, so fixed columns keep their display places. A
// divider zone of its own widens the area in which a column can be resized.

#include <vector>

#include "foundation/ListenerAccu.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/HeaderCtrl.h"
#include "skin/drawing/DIB.h"

class CHeadCtrlEx;

class IOVHeadCtrlListener : public COV_Listener {
 public:
  ~IOVHeadCtrlListener() override = default;
  virtual void OnColumnInserted(COV_Sender&, int) {}
  virtual void OnColumnDeleted(COV_Sender&, int) {}
  virtual void OnColumnChanged(COV_Sender&, int, HDITEMW*) {}
  // True: drawn, the header skips its own drawing.
  virtual bool OnDrawColumnBackground(COV_Sender&, CDC*, DRAWITEMSTRUCT*, int) { return false; }
  virtual bool OnDrawColumnText(COV_Sender&, CDC*, DRAWITEMSTRUCT*, HDITEMW*, int) { return false; }
};

// Calls every registered listener that is an IOVHeadCtrlListener in
// registration order, whatever its event mask.
class CHeadCtrlBaseListenerAccu : public COV_ListenerAccu {
 public:
  void FireColumnInserted(COV_Sender& s, int i);
  void FireColumnDeleted(COV_Sender& s, int i);
  void FireColumnChanged(COV_Sender& s, int i, HDITEMW* item);
  bool FireDrawColumnBackground(COV_Sender& s, CDC* dc, DRAWITEMSTRUCT* dis, int state);
  bool FireDrawColumnText(COV_Sender& s, CDC* dc, DRAWITEMSTRUCT* dis, HDITEMW* item, int state);
};

class CHeadCtrlBase : public CHeaderCtrl, public CHeadCtrlBaseListenerAccu {
 public:
  virtual void LoadBackgroundBitmap(UINT id, int leftCap, int rightCap, int states) = 0;
  virtual void SetBackgroundBitmap(const BITMAPINFO* header, const void* bits, int leftCap, int rightCap,
                                   int states) = 0;
  virtual void SetColumnState(int column, int state, int stateForAll) = 0;
  virtual void SetDrawTextFormat(UINT format) = 0;
  virtual UINT GetDrawTextFormat() const = 0;
  virtual void SetTextShadow(BOOL on) = 0;
  virtual void SetShadowColor(COLORREF color) = 0;
  virtual COLORREF GetShadowColor() const = 0;
  virtual void SetFillRight(BOOL on) = 0;
  virtual void SetHotState(int state) = 0;
  virtual void SetPressedState(int state) = 0;
  virtual BOOL SetColumnWidthLimits(int column, int minimum, int maximum) = 0;
  virtual int GetColumnMinWidth(int column) const = 0;
  virtual int GetColumnMaxWidth(int column) const = 0;
  virtual BOOL SetColumnMovable(int column, BOOL movable) = 0;
  virtual BOOL IsColumnMovable(int column) const = 0;
  virtual void DrawItemBackground(CDC* dc, DRAWITEMSTRUCT* dis, int state) = 0;
  virtual void DrawItemText(CDC* dc, DRAWITEMSTRUCT* dis, HDITEMW* item, int state) = 0;
  virtual void DrawHeader(CDC* dc, int dx, int dy) = 0;
  virtual void InvalidateInParent() = 0;
};

constexpr int OVHDR_MAX_WIDTH = 9999999;

class CHeadCtrlEx : public CHeadCtrlBase {
 public:
  CHeadCtrlEx();
  ~CHeadCtrlEx() override;

  void LoadBackgroundBitmap(UINT id, int leftCap, int rightCap, int states) override;
  void SetBackgroundBitmap(const BITMAPINFO* header, const void* bits, int leftCap, int rightCap,
                           int states) override;
  void SetColumnState(int column, int state, int stateForAll) override;
  void SetDrawTextFormat(UINT format) override { m_textFormat = format; }
  UINT GetDrawTextFormat() const override { return m_textFormat; }
  void SetTextShadow(BOOL on) override { m_textShadow = on; }
  void SetShadowColor(COLORREF color) override { m_shadowColor = color; }
  COLORREF GetShadowColor() const override { return m_shadowColor; }
  void SetFillRight(BOOL on) override { m_fillRight = on; }
  void SetHotState(int state) override { m_hotState = state; }
  void SetPressedState(int state) override { m_pressedState = state; }
  BOOL SetColumnWidthLimits(int column, int minimum, int maximum) override;
  int GetColumnMinWidth(int column) const override;
  int GetColumnMaxWidth(int column) const override;
  BOOL SetColumnMovable(int column, BOOL movable) override;
  BOOL IsColumnMovable(int column) const override;
  void DrawItemBackground(CDC* dc, DRAWITEMSTRUCT* dis, int state) override;
  void DrawItemText(CDC* dc, DRAWITEMSTRUCT* dis, HDITEMW* item, int state) override;
  void DrawHeader(CDC* dc, int dx, int dy) override;
  void InvalidateInParent() override;

  BOOL SetHeaderFont(CFont* font);
  int GetTotalWidth();
  void SetTextColor(COLORREF color) { m_textColor = color; }
  COLORREF GetTextColor() const { return m_textColor; }
  // The ground of a header without a background bitmap (-1: the system's
  // button face with its raised edge); a bitmap, when set, is drawn instead.
  void SetBackgroundColor(COLORREF color) { m_backgroundColor = color; }
  COLORREF GetBackgroundColor() const { return m_backgroundColor; }
  void SetDividerColor(COLORREF color) { m_dividerColor = color; }
  bool IsClassicLook() const { return m_classic != FALSE; }
  bool HasTextShadow() const { return m_textShadow != FALSE; }
  bool IsFillRight() const { return m_fillRight != FALSE; }
  int GetStateCount() const { return m_stateCount; }
  int GetHotItem() const { return m_hotItem; }
  int GetPressedItem() const { return m_pressedItem; }
  int GetDividerColumn() const { return m_dividerColumn; }
  bool IsTracking() const { return m_tracking != FALSE; }
  // The state an item is drawn in (the pressed and hot rules applied).
  int DrawStateOf(int column) const;

  void DrawItem(LPDRAWITEMSTRUCT dis) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void EnforceWidthLimits(int column);
  void ReorderAfterDrag(int dragged, HDITEMW* item, UINT id);
  LRESULT NotifyParent(int code, int column);
  void OnOwnMouseMove(POINT pt);
  void OnOwnButtonDown(POINT pt);
  void OnOwnButtonUp();

  struct ColumnRecord {
    int movable = 1;
    int minWidth = 0;
    int maxWidth = OVHDR_MAX_WIDTH;
  };
  CFont* m_pFont = nullptr;
  COV_DIB m_background;
  int m_leftCap = 0;
  int m_rightCap = 0;
  int m_stateCount = 1;
  std::vector<UINT> m_columnStates;
  UINT m_textFormat = DT_SINGLELINE;
  BOOL m_fillRight = FALSE;
  BOOL m_classic = FALSE;
  int m_hotItem = -1;
  int m_hotState = -1;
  int m_pressedItem = -1;
  int m_pressedState = -1;
  int m_totalWidth = -1;
  COLORREF m_dividerColor = 0xFFFFFF;
  COLORREF m_baseLineColor = 0xFFFFFF;
  COLORREF m_textColor = 0x00FFFF;
  COLORREF m_backgroundColor = static_cast<COLORREF>(-1);
  COLORREF m_shadowColor = 0x646464;
  BOOL m_textShadow = TRUE;
  std::vector<ColumnRecord> m_columns;
  HCURSOR m_dividerCursor = nullptr;
  int m_dividerColumn = -1;
  int m_dragOffset = 0;
  BOOL m_tracking = FALSE;
  // Set while the header's own resize notifications go out: the limits
  // guard the native divider only.
  bool m_ownNotify = false;
};
