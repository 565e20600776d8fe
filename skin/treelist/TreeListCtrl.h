#pragma once
// COVTreeListCtrl: the multi-column tree-list window under every list and
// tree of the program. It shows a tree of items (or a flat list, or a grid
// of icons) with an optional column header, its own scroll bars, background
// images, colours, images per item and check boxes, and reports what
// happens to its owner as window messages and listener calls.

#include <memory>
#include <string>
#include <vector>

#include "skin/controls/Fader.h"
#include "skin/treelist/LabelDlg.h"
#include "skin/treelist/TreeElementStore.h"
#include "skin/treelist/TreeListBase.h"
#include "skin/treelist/TreeListCtrlListener.h"

class COV_DIB;
class COV_Fader;
class CRgn;

// A creator that replaces the built-in one (create with the creator's
// arguments, destroy a window).
class ITreeListCtrlFactory {
 public:
  virtual ~ITreeListCtrlFactory() = default;
  virtual COVTreeListBaseV1_19* Create(CWnd* parent, const RECT& rect, LPCWSTR bitmapPath1, LPCWSTR bitmapPath2,
                                       UINT id, UINT stateBitmapId, UINT dropCursorId, UINT noDropCursorId) = 0;
  virtual BOOL Destroy(CWnd* window) = 0;
};

COVTreeListBaseV1_19* CreateTreeListCtrl(CWnd* parent, const RECT& rect, LPCWSTR bitmapPath1, LPCWSTR bitmapPath2,
                                         UINT id, UINT stateBitmapId, UINT dropCursorId, UINT noDropCursorId,
                                         ITreeListCtrlFactory* factory);
BOOL DestroyTreeListCtrl(CWnd* window, ITreeListCtrlFactory* factory);

// Area kinds of SetAreaRect / GetAreaRect.
enum : int {
  TLCA_CONTROL = 1,
  TLCA_ITEMS = 3,
  TLCA_VSCROLL = 4,
  TLCA_HSCROLL = 5,
  TLCA_HEADER = 6,
  TLCA_BUTTONUP = 7,
  TLCA_BUTTONDOWN = 8,
  TLCA_BUTTONLEFT = 9,
  TLCA_BUTTONRIGHT = 16,
  TLCA_SHAPE = 17,
  TLCA_RESERVE = 18,
  TLCA_GROWN = 19,
};
constexpr int TLCA_APPLY = static_cast<int>(0x80000000);

class COVTreeListCtrl : public COVTreeListBaseV1_19,
                        public COVTreeListCtrlListenerAccu,
                        public COV_FaderListener,
                        public COV_LabelDlgListener {
 public:
  COVTreeListCtrl(CWnd* notifyWindow, LPCWSTR bitmapPath1, LPCWSTR bitmapPath2, UINT stateBitmapId,
                  UINT dropCursorId, UINT noDropCursorId);
  ~COVTreeListCtrl() override;

  // Creates the window (WS_CHILD | WS_VISIBLE | WS_TABSTOP).
  BOOL CreateCtrl(CWnd* parent, const RECT& rect, UINT id);

  // ---- COVTreeListBase ----
  TLCTEXTCALLBACK SetTextCallback(TLCTEXTCALLBACK callback) override;
  int Reserved2() override { return 0; }
  BOOL InsertColumn(int index, LPARAM data) override;
  BOOL SetAreaRect(int kind, const RECT* rect) override;
  BOOL SetBackgroundImage(const BITMAPINFO* header, const void* bits, int second) override;
  void SetHoverDelay(BOOL enable, int milliseconds) override;
  BOOL GetItem(TLITEMINFO* info) override;
  BOOL SetItem(const TLITEMINFO* info) override;
  BOOL GetItemRect(HTLITEM item, RECT* rect) override;
  int GetCount() override { return m_store.GetCount(); }
  int GetIndent() override { return m_indent; }
  void SetIndent(int pixels) override;
  int Reserved13() override { return 0; }
  void Reserved14(int) override {}
  HTLITEM GetNextItem(HTLITEM item, UINT code) override;
  HTLITEM GetChildItem(HTLITEM item) override;
  HTLITEM GetNextSiblingItem(HTLITEM item) override;
  HTLITEM GetPrevSiblingItem(HTLITEM item) override;
  HTLITEM GetParentItem(HTLITEM item) override;
  HTLITEM GetFirstVisibleItem() override;
  HTLITEM GetNextVisibleItem(HTLITEM item) override;
  HTLITEM GetPrevVisibleItem(HTLITEM item) override;
  HTLITEM GetSelectedItem() override;
  HTLITEM GetRootItem() override;
  LPCWSTR GetItemText(HTLITEM item) override;
  LPARAM GetItemData(HTLITEM item) override;
  LPARAM GetItemDataChecked(HTLITEM item) override;
  BOOL SetItemText(HTLITEM item, LPCWSTR text) override;
  BOOL SetItemData(HTLITEM item, LPARAM data) override;
  BOOL ItemHasChildren(HTLITEM item) override;
  int GetVisibleCount() override;
  COLORREF GetBkColor() override { return m_bkColor; }
  COLORREF SetBkColor(COLORREF color) override;
  COLORREF GetTextColor() override { return m_textColor; }
  COLORREF SetTextColor(COLORREF color) override;
  COLORREF GetSelBkColor() override { return m_selBkColor; }
  COLORREF SetSelBkColor(COLORREF color) override;
  int GetItemHeight() override { return RowHeight(nullptr); }
  int SetItemHeight(int height) override;
  int GetSelectedCount() override;
  HTLITEM GetNextSelectedItem(HTLITEM item) override;
  BOOL SetFont(CFont* font) override;
  void SetStyle(DWORD style) override;
  DWORD GetStyle() override { return m_style; }
  BOOL SetLookInfo(const TLCLOOKINFO* info) override;
  BOOL GetLookInfo(TLCLOOKINFO* info) override;
  BOOL GetItemImage(HTLITEM item, int* image, int* selectedImage) override;
  BOOL SetItemImage(HTLITEM item, int image, int selectedImage) override;
  DWORD SetItemState(HTLITEM item, DWORD state) override { return SetItemStateEx(item, state, TRUE); }
  DWORD GetItemState(HTLITEM item) override;
  DWORD ModifyItemState(HTLITEM item, DWORD set, DWORD clear) override {
    return ModifyItemStateEx(item, set, clear, TRUE);
  }
  void SetHeaderTextColor(COLORREF color) override;
  BOOL DeleteItem(HTLITEM item) override;
  BOOL DeleteAllItems() override;
  BOOL DetachItem(HTLITEM item) override;
  BOOL Expand(HTLITEM item, UINT code) override { return ExpandEx(item, code, FALSE); }
  BOOL ExpandEx(HTLITEM item, UINT code, BOOL recursive) override;
  HTLITEM InsertElement(HTLITEM element, HTLITEM parent, HTLITEM after) override;
  HTLITEM InsertItem(LPCWSTR text, LPARAM data, HTLITEM parent, HTLITEM after) override;
  HTLITEM InsertItem(LPARAM data, HTLITEM parent, HTLITEM after) override;
  HTLITEM InsertItem(LPCWSTR text, HTLITEM parent, HTLITEM after) override;
  HTLITEM InsertItemEx(LPCWSTR text, LPARAM data, DWORD state, HTLITEM parent, HTLITEM after) override;
  HTLITEM InsertItemEx(LPARAM data, DWORD state, HTLITEM parent, HTLITEM after) override;
  HTLITEM InsertItemEx(LPCWSTR text, DWORD state, HTLITEM parent, HTLITEM after) override;
  int Reserved65(int, int, int) override { return 0; }
  BOOL SelectItem(HTLITEM item) override;
  BOOL EnsureVisibleIndex(HTLITEM item) override;
  HTLITEM HitTest(int x, int y) override;
  bool EnsureVisibleNoRedraw(HTLITEM item) override { return EnsureVisible(item, FALSE); }
  int GetColumnsRight(int n) override;
  CImageList* GetImageList(int kind) override;
  CImageList* SetImageList(CImageList* list, int kind) override;
  int SetViewModeDefault(int mode) override { return SetViewMode(mode, FALSE); }
  int GetViewMode() override { return m_viewMode; }
  SIZE SetIconCellSize(int width, int height) override;
  SIZE SetIconCellSize(SIZE size) override { return SetIconCellSize(size.cx, size.cy); }
  SIZE GetIconCellSize() override { return m_iconCell; }
  int SetFlowDirection(int direction) override;
  int GetFlowDirection() override { return m_flow; }
  SIZE SetImageSize(BOOL large, int width, int height) override;
  SIZE GetImageSize(BOOL large) override { return large ? m_largeImage : m_smallImage; }
  BOOL SortChildrenDefault(HTLITEM item, BOOL ascending, BOOL recursive) override {
    return SortChildren(item, ascending, recursive, 0);
  }
  BOOL SortChildrenCBDefault(HTLITEM item, int column, BOOL ascending, BOOL recursive) override {
    return SortChildrenCB(item, column, ascending, recursive, nullptr);
  }
  HRESULT GetLastError(int index) override { return m_store.Errors().Get(index); }
  int Reserved85(int, int) override { return 0; }
  int Reserved86() override { return 0; }
  int Reserved87(int, int, int) override { return 0; }
  BOOL SetNotifyTarget(int message, CWnd* window) override;
  int Reserved89(int, int) override { return 0; }
  CHeadCtrlEx* GetHeaderCtrl() override;
  int Reserved91(int) override { return 0; }
  BOOL GetModuleInfo(TLCMODULEINFO* info) override;
  int Reserved93(int, int) override { return 0; }
  BOOL SetCheckClickToggles(BOOL toggles) override { return m_checkClickToggles = toggles; }
  BOOL SetInternalMoveEnabled(BOOL enabled) override { return m_internalMove = enabled; }
  BOOL SetFontIndirect(const LOGFONTW* font) override;
  int SetViewMode(int mode, BOOL force) override;
  void InvalidateItem(HTLITEM item) override;
  BOOL SortChildren(HTLITEM item, BOOL ascending, BOOL recursive, int unused) override;
  BOOL SortChildrenCB(HTLITEM item, int column, BOOL ascending, BOOL recursive, TLCCOMPAREFUNC compare) override;
  int GetHotScrollButton(BOOL* pressed, RECT* rect) override;

  // ---- version chain ----
  COV_LabelDlg* EditLabel(HTLITEM item, LPCWSTR text, const RECT* rect) override;
  BOOL PreTranslateThreadMessage(MSG* message) override;
  UINT GetTextFormat() override { return m_textFormat; }
  UINT SetTextFormat(UINT format) override;
  void SetStyle2(DWORD style) override;
  DWORD GetStyle2() override { return m_style2; }
  tagsTLCNBaseMessageData* GetNotifyData() override { return &m_notifyData; }
  COV_ScrollBar* GetScrollBarCtrl(int which) override;
  BOOL HideHeader(BOOL hide) override;
  DWORD SetFaderStyle(BOOL horizontal, int second, DWORD set, DWORD clear) override;
  DWORD GetFaderStyle(BOOL horizontal, int second) override;
  void ShowDropMarker(int x, int y) override;
  BOOL GetAreaRect(int kind, RECT* rect) override;
  void SetRoundCorners(SIZE size) override;
  void GetRoundCorners(SIZE* size) override;
  void GetPaintCounters(int* row, int* level) override;
  COLORREF SetAltTextColor(COLORREF color) override;
  COLORREF GetAltTextColor() override { return m_altTextColor; }
  BOOL SetItemInsets(HTLITEM item, const RECT* insets) override;
  BOOL GetItemInsets(HTLITEM item, RECT* insets) override;
  BOOL SetItemInsetsFromRect(HTLITEM item, const RECT* rect) override;
  HTLITEM GetLastVisibleItem() override { return m_lastVisible; }
  void InvalidateItemHeight(HTLITEM item) override;
  bool SetScrollPosition(POINT point, BOOL repaint) override;
  POINT GetScrollPosition() override;
  SIZE GetContentSize() override;
  void CalcCtrlRectForItemsArea(RECT* rect) override;
  bool EnsureVisible(HTLITEM item, BOOL glide) override;
  BOOL DetachItemQuiet(HTLITEM item) override;
  void SetItemOwnerDraw(HTLITEM item, int unused, BOOL on) override;
  DWORD ModifyItemStateEx(HTLITEM item, DWORD set, DWORD clear, BOOL repaint) override;
  DWORD SetItemStateEx(HTLITEM item, DWORD state, BOOL repaint) override;
  void SetTextCapacity(int characters) override { m_store.SetTextCapacity(characters); }
  int GetLayoutGeneration() override { return m_layoutGeneration; }

  // ---- IOVGestureCallback ----
  HRESULT QueryInterface(const void*, void**) override { return static_cast<HRESULT>(0x80004001); }
  ULONG AddRef() override;
  ULONG Release() override;
  void OnPan(int, int, const OVGesturePanDelta* delta, int phase) override;
  void OnGestureReserved1(int, int, int, int, int, int) override {}
  void OnGestureReserved2(int, int, int, int, int, int) override {}
  void OnGestureReserved3(int) override {}
  void OnGestureReserved4(int) override {}
  void OnGestureReserved5(int, int) override {}

  // ---- COV_FaderListener: the skinned scroll faders ----
  void OnFaderChanged(COV_Sender& sender, int value, int horizontal) override;
  bool OnFaderMayPage(COV_Sender& sender, int step) override;
  bool OnFaderWheel(COV_Sender& sender, WPARAM wParam, POINT point) override;
  void OnFaderMouseButton(COV_Sender& sender, int which, int id) override;
  COV_Fader* GetFader(bool vertical) const { return vertical ? m_pVFader : m_pHFader; }

  // ---- COV_LabelDlgListener: the in-place editor ended ----
  void OnLabelEditEnd(COV_Sender& sender) override;

  // ---- own operations ----
  HTLITEM GetRelatedItem(HTLITEM item, int relation);  // 136
  void RefreshBackgroundLayer();                       // 137
  void CreateGestureSupport();                         // 138

  // Notification delivery (window message and/or listeners).
  LRESULT Notify(UINT code, LPARAM data);
  LRESULT NotifyItem(UINT code, HTLITEM item, const POINT* point, LPARAM value, LPARAM value2, LPARAM stamp);
  LRESULT DispatchToListeners(UINT code, LPARAM data);

  // Layout and scrolling.
  void RequestLayout();
  void EnsureLayout();
  int RowHeight(HTLITEM item);
  int SetScrollX(int x, BOOL glide);
  int SetScrollY(int y, BOOL glide);
  POINT GetDisplayedScroll() const { return m_shown; }
  POINT GetScrollTarget() const { return m_target; }
  // One gliding step of dt seconds (timer 3 passes the time since the last step).
  void GlideStep(double dt);
  void LineStep(bool vertical, int direction);
  void PageStep(int direction);

  // Painting: everything the paint handler draws, into a memory DC that
  // spans the whole control, clipped to paintRect.
  void RenderTo(HDC dc, const RECT& paintRect);
  // Icon labels: the wrapped text for a label rectangle in dc's font.
  static std::wstring WrapLabel(HDC dc, LPCWSTR text, const RECT& label, bool selected);

  // Mouse, keyboard, selection and dragging. Every mouse message becomes a
  // TLCMOUSEINFO and goes through one dispatcher (time: the message time,
  // which paces the wheel).
  void DispatchMouse(TLCMOUSEINFO& info, DWORD time);
  void OnMouseWheel(int delta, UINT keys, POINT screen, DWORD time);
  void OnKey(UINT message, UINT virtualKey, UINT repeat, UINT keyFlags);
  // Selects the item; with TLCS_MULTISELECT and extend it joins the selection.
  BOOL SelectItemEx(HTLITEM item, bool extend);
  void MouseSelect(HTLITEM item, UINT keys, bool left, bool press);
  bool IsRubberBandActive() const { return m_bandActive; }
  void OnHoverTick();

  const TLCDRAGINFO& GetDragInfo() const { return m_drag; }
  HCURSOR GetDropCursor(bool valid) const { return valid ? m_dropCursor : m_noDropCursor; }
  CTreeElementStore& Store() { return m_store; }
  const RECT& Area(int kind) const { return m_areas[kind]; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  class CtrlStore : public CTreeElementStore {
   public:
    explicit CtrlStore(COVTreeListCtrl* owner) : m_owner(owner) {}
   protected:
    void OnStructureChanged() override { m_owner->RequestLayout(); }
   private:
    COVTreeListCtrl* m_owner;
  };

  void OnCreate();
  void OnPaint();
  void OnSize();
  void OnTimer(UINT_PTR id);
  void OnScrollMessage(bool vertical, int code);
  void OnLButtonDown(UINT keys, POINT pt);
  void OnLButtonUp(UINT keys, POINT pt);
  void OnLButtonDblClk(UINT keys, POINT pt);
  void OnMouseMove(UINT keys, POINT pt, bool leave);
  void DragStep(UINT keys, POINT pt);
  bool Drop(UINT keys, POINT pt);
  void ExtendRubberBand(POINT pt);
  void EndRubberBand(POINT pt);
  void ClearSelection();
  void ScrollButtonStep(int part, bool notify);
  void AutoScrollTick();
  void ScrollBelowExpanded(HTLITEM item);
  int HotPartAt(POINT pt);
  void FlipCheck(HTLITEM item);
  void CreateHeader();
  void DestroyHeader();
  void CreateScrollBars();
  void ApplyLayout();
  void UpdateFaders();
  void GrowOverHiddenBars();
  void PlaceWindow(const RECT& area, bool parentCoords);
  void CaptureOwnerBarImages();
  void DestroyFader(COV_Fader*& fader);
  void Repaint(bool everything = false);
  void RefreshAfterStructureChange(bool quiet);
  void RebuildDragRecord();
  void PruneDragRecord(HTLITEM going);
  bool HasChildrenForDisplay(HTLITEM item);
  int RowWidth(HTLITEM item, int level);
  void DoLayout();
  void UpdateScrollBars();
  int SnapY(int y);
  int SnapX(int x);
  void ApplyDisplayed(POINT shown);
  int PageWidth() const { return m_areas[TLCA_ITEMS].right - m_areas[TLCA_ITEMS].left; }
  int PageHeight() const { return m_areas[TLCA_ITEMS].bottom - m_areas[TLCA_ITEMS].top; }
  HFONT FontHandle() const;
  int FontHeight() const;
  void Collapse(HTLITEM item, bool recursive, std::vector<std::pair<UINT, HTLITEM>>* changes);
  void ExpandOne(HTLITEM item, bool recursive, std::vector<std::pair<UINT, HTLITEM>>* changes);
  void PaintBackground(HDC dc, const RECT& r);
  void PaintRows(HDC dc);
  void PaintDropMarker(HDC dc);
  void PaintRubberBand(HDC dc);
  void PaintRow(HDC dc, HTLITEM item, int level, const RECT& row);
  void PaintIconCell(HDC dc, HTLITEM item, const RECT& cell);
  void PaintIconCells(HDC dc, HTLITEM first, bool childrenOf);
  void DrawDottedLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color);
  void DrawStateImage(HDC dc, int index, int x, int y);
  void DrawItemImage(HDC dc, HTLITEM item, int x, int y, bool large);
  bool IsRealItem(HTLITEM item) const { return IsTreeElementHandle(item) && item != m_store.Root(); }

  CtrlStore m_store{this};
  std::vector<HTLITEM> m_rows;
  std::vector<int> m_rowLevels;
  RECT m_baseAreas[20] = {};
  bool m_layerValid = false;
  HBITMAP m_layer = nullptr;  // the cached background (TLCS_LAYERCACHE)
  // The paint buffer, kept between paints while the client size stays.
  HDC m_paintDC = nullptr;
  HBITMAP m_paintBitmap = nullptr;
  HGDIOBJ m_paintOld = nullptr;
  SIZE m_paintSize{0, 0};
  SIZE m_layerSize{0, 0};
  CWnd* m_pNotifyWnd = nullptr;
  int m_notifyMessage = -1;
  DWORD m_style = 0x741;
  DWORD m_style2 = 0;
  std::wstring m_bitmapPath1, m_bitmapPath2;
  RECT m_areas[20] = {};
  HRGN m_shapeRegion = nullptr;
  SIZE m_cornerSize{20, 20};
  std::unique_ptr<COV_DIB> m_bkNormal, m_bkPressed;
  CImageList* m_imageLists[4] = {nullptr, nullptr, nullptr, nullptr};
  std::unique_ptr<CImageList> m_builtinState;
  UINT m_stateBitmapId = 0;
  int m_indent = 10;
  int m_buttonWidth = 20;
  short m_itemHeight = -1;
  SIZE m_iconCell{64, 64};
  SIZE m_largeImage{32, 32};
  SIZE m_smallImage{16, 16};
  COLORREF m_bkColor = 0xFFFFFF;
  COLORREF m_textColor = 0;
  COLORREF m_altTextColor = 0;
  COLORREF m_selBkColor = 0;
  COLORREF m_lineColor = 0xFFFFFF;
  COLORREF m_markerColor = 0x6464FF;
  CFont* m_pFont = nullptr;
  UINT m_textFormat = 2048;
  int m_viewMode = 0;
  int m_flow = 1;
  CHeadCtrlEx* m_pHeader = nullptr;
  COV_ScrollBar* m_pVScroll = nullptr;
  COV_ScrollBar* m_pHScroll = nullptr;
  COV_Fader* m_pVFader = nullptr;
  COV_Fader* m_pHFader = nullptr;
  int m_faderRepaintY = 0;
  // Bar images painted by the owner (TLCS_OWNERBACKGROUND): [vertical][normal, pressed].
  std::unique_ptr<COV_DIB> m_barImages[2][2];
  DWORD m_faderStyle[4] = {0x1014, 0, 0x1015, 0};
  int m_faderLook[3] = {0, 0, 0};
  POINT m_target{0, 0};
  POINT m_shown{0, 0};
  SIZE m_content{-1, -1};
  bool m_layoutDone = false;
  bool m_scrollBarsDone = false;
  bool m_inLayout = false;
  HDC m_measureDC = nullptr;  // while a layout pass measures texts
  int m_layoutGeneration = 0;
  int m_paintRow = -1;
  int m_paintLevel = -1;
  TLCDRAGINFO m_drag{};
  std::vector<HTLITEM> m_dragItems;
  UINT m_dropCursorId = 0, m_noDropCursorId = 0;
  HCURSOR m_dropCursor = nullptr;    // a valid drop position
  HCURSOR m_noDropCursor = nullptr;  // an invalid one
  tagsTLCNBaseMessageData m_notifyData;
  IOVGesture* m_gesture = nullptr;  // the window's gesture source, once made
  int m_gestureStartY = 0;
  bool m_hoverEnabled = false;
  int m_hoverDelayTicks = 0;
  BOOL m_internalMove = 1;
  BOOL m_checkClickToggles = 1;
  int m_wheelAccu = 0;
  DWORD m_lastWheel = 0;
  TLCTEXTCALLBACK m_textCallback = nullptr;
  LONG m_refCount = 0;
  HTLITEM m_firstVisible = nullptr;
  HTLITEM m_lastAbove = nullptr;
  HTLITEM m_lastVisible = nullptr;
  HTLITEM m_pressedItem = nullptr;
  int m_hotPart = 1;
  bool m_hotPressed = false;
  bool m_headerHidden = false;
  SIZE m_grown{0, 0};
  // Where the control last put its own window (parent coordinates) and the
  // corner of the control area it put it for. An owner that moved the window
  // since then (a list box keeps its control on its own place) gives the
  // offset that later placements keep.
  bool m_placed = false;
  POINT m_placedAt{0, 0};
  POINT m_placedFor{0, 0};
  POINT m_ownerOffset{0, 0};
  COLORREF m_headerLineColor = 0xFFFFFF;
  COLORREF m_headerTextColor = 0x00FFFF;
  int m_headerAltText = 1;
  COLORREF m_headerAltTextColor = 0x646464;
  int m_headerHeight = 100;
  long long m_lastGlideCount = 0;
  bool m_destroying = false;
  bool m_buttonDown = false;
  bool m_dragMoved = false;
  bool m_dragPossible = false;
  bool m_trackingLeave = false;
  UINT m_lastKeys = 0;
  POINT m_lastPoint{0, 0};
  bool m_bandActive = false;
  POINT m_bandAnchor{0, 0};
  POINT m_bandCorner{0, 0};
  HTLITEM m_hoverItem = nullptr;
  int m_hoverTicks = 0;
  int m_repeatCount = 0;
};
