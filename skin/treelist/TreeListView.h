#pragma once
// The view that a list box places around one tree-list control and its
// header: it creates and destroys the control, owns the colours, fonts,
// layout rectangles, state icons and expand-button images, keeps the stored
// column layout in step with the header, paints every item on the control's
// request and maps element handles to view items. The view has no window of
// its own. Its 20 virtual operations keep their order: the program's views
// override them.

#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/listview/Header.h"
#include "skin/treelist/TreeListBase.h"
#include "skin/treelist/TreeListViewItem.h"

class CFont;
class CHeadCtrlEx;
class COVIniFile;
class COV_DIB;
class CImageList;
struct tagsOVGUIGenericOptions;
struct COVScrollBarTemplate;
class ITreeListCtrlFactory;
class COV_OVTLCBaseListbox;

// Colour slots (flag bits of SetColor / GetColor).
enum : UINT {
  OVTLCV_COL_TEXT = 0x1,
  OVTLCV_COL_BKG = 0x2,
  OVTLCV_COL_COMMENT = 0x4,
  OVTLCV_COL_SELBKG = 0x8,
  OVTLCV_COL_SELTEXT = 0x10,
  OVTLCV_COL_SELPASSIVE = 0x20,
  OVTLCV_COL_LINE = 0x40,
  OVTLCV_COL_FRAME = 0x80,
  OVTLCV_COL_FRAMESHADOW = 0x100,
  OVTLCV_COL_SELTEXTBKG = 0x200,
  OVTLCV_COL_DOTFRAME = 0x400,
  OVTLCV_COL_ALTTEXT = 0x800,
  OVTLCV_COL_ALTBKG = 0x1000,
  OVTLCV_COL_INACTIVE = 0x2000,
  OVTLCV_COL_SEPARATOR = 0x4000,
};

// A skin template of the tree-list view, as the template reader fills it:
// `flags` says which groups are set.
struct OVTLCVIEWTEMPLATE {
  DWORD flags = 0;
  DWORD flagsToAdd = 0, flagsToRemove = 0;                  // 0x1
  COLORREF colors[15];                                      // 0x2, table order; -1 = not set
  LOGFONTW font{};                                          // 0x4
  SIZE minimumMainSize{0, 0};                               // 0x40
  POINT offset{0, 0};                                       // 0x20
  RECT rects[11]{};                                         // 0x20, placement .. foregroundclip
  DWORD extendedFlagsToAdd = 0, extendedFlagsToRemove = 0;  // 0x400
  COLORREF headerTextColor = static_cast<COLORREF>(-1);     // 0x100
  COLORREF headerDividerColor = static_cast<COLORREF>(-1);
  COLORREF headerBackgroundColor = static_cast<COLORREF>(-1);  // ground without a header bitmap
  LOGFONTW headerFont{};                                    // 0x200
  SIZE foregroundCorners{0, 0};                             // 0x2000
  SIZE bigIconSize{0, 0};                                   // 0x4000
  int itemHeight = 0;                                       // 0x8000
  int childIndent = 0;                                      // 0x10000
  // Skin bitmaps are the reader's (not owned); the view copies what it uses.
  const COV_DIB* standardDib = nullptr;                     // 0x8
  const COV_DIB* pressedDib = nullptr;
  const COV_DIB* hiliteDib = nullptr;
  RECT dibPlacement{0, 0, 0, 0};
  const tagsOVGUIGenericOptions* borders = nullptr;
  const COV_DIB* parentButtonsDib = nullptr;                // 0x10
  RECT placementParentClosed{0, 0, 0, 0};
  RECT placementParentOpened{0, 0, 0, 0};
  const COV_DIB* headerDib = nullptr;                       // 0x80
  RECT headerPlacement{0, 0, 0, 0};
  RECT headerBorders{0, 0, 0, 0};                           // left and right caps
  UINT headerTextFlags = 0x8025;
  int headerStates = 1;
  int headerMouseOverState = -1;
  int headerPressedState = -1;
  // The named scroll-bar templates ("DynamicVScroll.template",
  // "DynamicHScroll.template"), the reader's.                0x800
  const COVScrollBarTemplate* vScrollTemplate = nullptr;
  const COVScrollBarTemplate* hScrollTemplate = nullptr;
  OVTLCVIEWTEMPLATE();
};

class COV_OVTLCView {
 public:
  // The eleven layout rectangles, in parent-window coordinates.
  enum Rect {
    kPlacement, kTreelist, kVScroll, kHScroll, kHeader, kList,
    kFaderUp, kFaderDown, kFaderLeft, kFaderRight, kForegroundClip, kRectCount
  };

  COV_OVTLCView();
  COV_OVTLCView(const COV_OVTLCView&) = delete;
  COV_OVTLCView& operator=(const COV_OVTLCView&) = delete;

  virtual ~COV_OVTLCView();                                                             // 0
  virtual int DestroyControl();                                                         // 1
  virtual BOOL EditLabel(COV_OVTLCViewItem* item, int column);                          // 2
  virtual int ViewHook(int value);                                                      // 3
  virtual COV_OVTLCViewItem* SelectAdjacentItem(bool backward, bool extend, bool skipUnselectable);  // 4
  virtual COV_OVTLCViewItem* SelectPageItem(bool backward, bool extend, bool skipUnselectable);      // 5
  virtual BOOL FitToClient();                                                           // 6
  virtual BOOL MeasureItem(TLCMEASUREINFO* record);                                     // 7
  virtual HRESULT DrawItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item);  // 8
  virtual LRESULT DrawBackground(TLCDRAWINFO* record);                                  // 9
  virtual void SetOwner(COV_OVTLCBaseListbox* owner);                                   // 10
  virtual void DrawColumnSeparators(HDC dc, const RECT& rect);                          // 11
  virtual DWORD GetControlStyle();                                                      // 12
  virtual DWORD GetControlStyle2();                                                     // 13
  virtual void DrawReportItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item, bool withColumns);  // 14
  virtual void DrawIconItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item);   // 15
  virtual void DrawListItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item);   // 16
  virtual void DrawItemText(HDC dc, RECT& rect, UINT flags, COV_OVTLCViewItem* item, bool withColumns);  // 17
  virtual void DrawSubItems(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item, int firstPosition);  // 18
  virtual bool GetItemBackgroundColor(COLORREF* out, COV_OVTLCViewItem* item, UINT flags);    // 19

  // ---- creation ----
  int Create(CWnd* parent, int left, int top, int right, int bottom, LPCWSTR colorFile, LPCWSTR colorSection);
  void SetControlFactory(ITreeListCtrlFactory* factory) { m_pFactory = factory; }
  BOOL SetNotifyTarget(int message, CWnd* window);
  BOOL HideHeader(BOOL hide);
  BOOL GetUsableListRect(RECT* out);
  void SetElementTextCapacity(int characters);
  int ApplyTemplate(const OVTLCVIEWTEMPLATE* record);
  void SetViewStyle(int mode);
  int GetViewStyle() const { return m_viewMode; }

  // ---- items ----
  BOOL AddItem(COV_OVTLCViewItem* item);
  BOOL InsertItem(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent, COV_OVTLCViewItem* before);
  BOOL InsertItemAt(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent, int index);
  BOOL DeleteItem(COV_OVTLCViewItem* item, bool unlinkOnly, bool deferRedraw);
  BOOL DeleteItemAndObject(COV_OVTLCViewItem* item);
  // Tells the owning list box to forget the item and every item below it.
  void ForgetSubtree(COV_OVTLCViewItem* item);
  BOOL DeleteChildren(COV_OVTLCViewItem* item);
  BOOL DeleteSelectedItems();
  BOOL DeleteAllItems();
  BOOL DetachAllItems();

  // ---- navigation ----
  COV_OVTLCViewItem* ItemOf(HTLITEM element) const;
  COV_OVTLCViewItem* GetChildItem(COV_OVTLCViewItem* item);
  COV_OVTLCViewItem* GetNextSiblingItem(COV_OVTLCViewItem* item);
  COV_OVTLCViewItem* GetPrevSiblingItem(COV_OVTLCViewItem* item);
  COV_OVTLCViewItem* GetParentItem(COV_OVTLCViewItem* item);
  COV_OVTLCViewItem* GetNextItem(COV_OVTLCViewItem* item);
  COV_OVTLCViewItem* GetNextVisibleItem(COV_OVTLCViewItem* item);
  COV_OVTLCViewItem* GetPrevVisibleItem(COV_OVTLCViewItem* item);
  COV_OVTLCViewItem* GetLastVisibleItem();
  COV_OVTLCViewItem* GetPrevItem(COV_OVTLCViewItem* item);
  COV_OVTLCViewItem* GetTopItem();
  COV_OVTLCViewItem* GetFirstSelectedItem();
  COV_OVTLCViewItem* GetNextSelectedItem(COV_OVTLCViewItem* item);
  COV_OVTLCViewItem* GetCurrentItem();
  COV_OVTLCViewItem* GetItemByIndex(int n);
  int GetItemIndex(COV_OVTLCViewItem* item);
  int GetItemRow(COV_OVTLCViewItem* item);
  int GetSelectedIndex();
  COV_OVTLCViewItem* HitTest(int x, int y);
  bool IsItemSelected(COV_OVTLCViewItem* item);
  bool IsItemExpanded(COV_OVTLCViewItem* item);
  bool ItemHasChildren(COV_OVTLCViewItem* item);
  bool IsItemStateBit20(COV_OVTLCViewItem* item);
  bool IsItemPartial(COV_OVTLCViewItem* item);
  bool IsItemInactive(COV_OVTLCViewItem* item);
  bool IsItemStateBit0Clear(COV_OVTLCViewItem* item);
  DWORD GetItemState(COV_OVTLCViewItem* item);
  int CountChildren(COV_OVTLCViewItem* item, bool checked, int* outTotal);
  int CountChecked();
  COV_OVTLCViewItem* FindItemByText(LPCWSTR text, COV_OVTLCViewItem* parent, bool recursive);

  // ---- selection and state ----
  void SelectItem(HTLITEM element, bool select, bool extend);
  void SelectAll(bool select, bool alsoCheck);
  void SetItemChecked(COV_OVTLCViewItem* item, bool checked);
  void SetItemPartial(COV_OVTLCViewItem* item, bool on);
  void SetItemInactive(COV_OVTLCViewItem* item, bool on);
  void SetItemHidden(COV_OVTLCViewItem* item, bool hide, int repaint);
  void EnsureItemVisible(COV_OVTLCViewItem* item);
  void ExpandItem(COV_OVTLCViewItem* item, bool expand, bool all);
  void SetHasFocus(int active);
  int HasFocus() const { return m_hasFocus; }
  void SetCurrentElement(HTLITEM element) { m_current = element; }
  HTLITEM GetCurrentElement() const { return m_current; }
  void SelectEdge(bool last, bool extend);
  void PageStep(bool down, bool extend);
  void ScrollStepVertical(bool forward);
  void ScrollStepHorizontal(bool forward);

  // ---- columns and the stored layout ----
  void SetColumns(LPCWSTR data, LPCWSTR widths, LPCWSTR names);
  BOOL InsertColumn(int position, HDITEMW* item);
  BOOL DeleteColumn(int position);
  BOOL SetHeaderItem(int position, HDITEMW* item);
  BOOL GetHeaderItem(int position, HDITEMW* item);
  BOOL GetHeaderItemRect(int position, RECT* rect);
  int GetHeaderItemCount();
  void SetSortMark(int column, int direction, int reset);
  bool LoadColumnLayout(COVIniFile* ini, LPCWSTR section, LPCWSTR prefix);
  bool LoadColumnLayoutFromFile(LPCWSTR file, LPCWSTR section, LPCWSTR prefix);
  bool SaveColumnLayout(COVIniFile* ini, LPCWSTR section, LPCWSTR prefix);
  bool CaptureColumns();
  bool ApplyColumns();
  const CString& GetColData() const { return m_colData; }
  const CString& GetColWidths() const { return m_colWidths; }
  const CString& GetColNames() const { return m_colNames; }
  const CString& GetColProps() const { return m_colProps; }
  CHeadCtrlEx* GetHeader() const { return m_pHeader; }

  // ---- appearance ----
  void SetColor(UINT flags, COLORREF color);
  COLORREF GetColor(UINT flags) const;
  void ReadColorFile(LPCWSTR file, LPCWSTR section);
  void SetSystemColors();
  void SetFont(const LOGFONTW* font, bool keepAsIs);
  void SetHeaderFont(const LOGFONTW* font);
  void SetIndent(int n);
  int GetIndent() const { return m_indent; }
  void SetDrawOption(int n);
  void SetRowHeight(int n);
  void SetIconCellSize(int width, int height);
  SIZE SetMinimumSize(int width, int height);
  BOOL SetStateIcon(int enable, CImageList* list, int mode, int x, int y, int alignment);
  BOOL SetExpandButtonImages(BOOL enable, CImageList* list);
  // Both button images, of the closed rectangle's size, cut from a skin
  // bitmap: collapsed at `closed`, expanded at the top-left of `opened`.
  // Black is transparent.
  // Derived views set m_pBackground, m_pBackground2 and the overlay first.
  void ApplyBackgroundBitmaps();
  BOOL SetExpandButtonBitmap(BOOL enable, const COV_DIB* bitmap, const RECT& closed, const RECT& opened);
  // Control-background bitmaps: which 0 normal, 1 pressed, 2 highlighted.
  // The part of `bitmap` under `source` is copied (null clears the slot);
  // `borders` (may be null: plain copy at the top-left) is the nine-grid
  // record all three are stretched through.
  BOOL SetSkinBitmaps(int which, const COV_DIB* bitmap, const RECT& source, const tagsOVGUIGenericOptions* borders);
  BOOL HitTestStateIcon(COV_OVTLCViewItem* item, int x, int y);
  void SetDropHighlight(COV_OVTLCViewItem* above, COV_OVTLCViewItem* below);
  void MarkItem(COV_OVTLCViewItem* item);
  void SetRedraw(bool on);
  bool IsRedrawOn() const { return m_redraw != 0; }
  void InvalidateItem(COV_OVTLCViewItem* item);
  const TLCLOOKINFO& GetLookInfo() const { return m_look; }

  // ---- coordinates ----
  BOOL ClientToScreen(POINT* point);
  BOOL ScreenToClient(POINT* point);
  BOOL ClientToScreenRect(RECT* rect);
  BOOL ScreenToClientRect(RECT* rect);
  BOOL GetHeaderWindowRect(RECT* rect);
  BOOL GetFontInfo(LOGFONTW* font);
  BOOL GetItemRect(COV_OVTLCViewItem* item, RECT* rect);
  const RECT& GetViewRect() const { return m_rects[kList]; }
  const RECT& GetLayoutRect(Rect which) const { return m_rects[which]; }
  BOOL GetWindowRect(RECT* rect);
  int HitTestArea(POINT screen);
  HWND GetControlHwnd() const;
  COVTreeListBaseV1_19* GetControl() const { return m_pCtrl; }
  COV_OVTLCBaseListbox* GetOwner() const { return m_pOwner; }
  HTLITEM GetDropAbove() const { return m_dropAbove; }
  HTLITEM GetDropBelow() const { return m_dropBelow; }

 protected:
  void Layout();
  void ComputeIconCell();
  // What a list box's header gets when it is made: the classic look, no text
  // shadow, the room right of the columns filled, text format 0x8024.
  void SetUpNewHeader(CHeadCtrlEx* header);
  // List mode: grows the control's cell to fit the item (text extent plus 5
  // by its height plus 1, plus the check box when shown).
  void FitListCell(COV_OVTLCViewItem* item, HDC dc);
  void MeasureListCells();
  int DrawIndent(HDC dc, const RECT& rect, COV_OVTLCViewItem* item, int x);
  int DrawStateIcon(HDC dc, const RECT& rect, COV_OVTLCViewItem* item, int x);
  bool StateIconShown(COV_OVTLCViewItem* item, bool* checked);
  void DrawMarkers(HDC dc, const RECT& rect, COV_OVTLCViewItem* item, int contentStart);
  int Depth(HTLITEM element);
  HTLITEM FirstRoot();
  HTLITEM NextInOrder(HTLITEM e);
  int ScaleX(int x) const;
  int ScaleY(int y) const;

  CWnd* m_pParent = nullptr;
  COV_OVTLCBaseListbox* m_pOwner = nullptr;
  CString m_work;
  COV_DIB* m_pBackground = nullptr;
  COV_DIB* m_pBackground2 = nullptr;
  COV_DIB* m_pOverlay = nullptr;
  COV_DIB* m_pOverlayBlend = nullptr;  // 8-bit mask; null: magenta is left out
  COV_DIB* m_pCtrlBkg[3] = {nullptr, nullptr, nullptr};
  tagsOVGUIGenericOptions* m_pBkgBorders = nullptr;
  ITreeListCtrlFactory* m_pFactory = nullptr;
  COVTreeListBaseV1_19* m_pCtrl = nullptr;
  CHeadCtrlEx* m_pHeader = nullptr;
  RECT m_rects[kRectCount]{};
  int m_indent = 15;
  int m_contentOffset = 0;
  int m_stateIconGap = 2;
  int m_iconGap = 3;
  int m_rowHeight = 17;
  RECT m_iconContent{0, 0, 92, 92};
  int m_fontHeight = 16;
  UINT m_defaultFormat = 0;
  DWORD m_style = 0x00F28007;
  int m_viewMode = 1;
  int m_redraw = 1;
  int m_minWidth = 0;
  int m_minHeight = 0;
  CString m_colData, m_colWidths, m_colNames, m_colProps;
  COLORREF m_colors[15];
  CFont* m_pFont = nullptr;
  TLCLOOKINFO m_look{};
  // The template's header ground (none: -1), kept for every header a
  // header mode makes after a mode without one.
  COLORREF m_headerGround = static_cast<COLORREF>(-1);
  int m_hasFocus = 0;
  int m_stateIconMode = 0;
  struct StateIcons {
    HICON set = nullptr, clear = nullptr, third = nullptr;
    RECT placement{0, 0, 0, 0};
    int alignment = 6;
  } m_stateIcons[9];
  HICON m_expandIcons[2] = {nullptr, nullptr};
  RECT m_expandRect{0, 0, 0, 0};
  HTLITEM m_current = nullptr;
  HTLITEM m_dropAbove = nullptr;
  HTLITEM m_dropBelow = nullptr;
  std::vector<COV_OVTLCViewItem*> m_marked;
  RECT m_textBounds{0, 0, 0, 0};
  int m_lastEditColumn = 0;
  RECT m_iconTextRect{0, 0, 0, 0};
  RECT m_iconCellRect{0, 0, 0, 0};
  RECT m_iconRect{0, 0, 0, 0};
  int m_cellMargin = 4;
  int m_commentGap = 3;
  int m_pendingSortColumn = -1;
  int m_pendingSortDirection = 0;
  int m_pendingSortReset = 0;
  bool m_dpi = false;
};
