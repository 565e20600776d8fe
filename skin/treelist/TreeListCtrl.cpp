/*
 * Runs the tree-list control's window: it keeps the elements in m_store, the rectangles of its
 * parts in m_areas, and turns window messages into selection, scrolling and notifications. Changes
 * to content or style only call RequestLayout, and code that reads item rectangles calls
 * EnsureLayout first, so many changes cost one layout. Scrolling has two positions: m_target is
 * where the view should be, m_shown where it is drawn, and a timer moves the second towards the
 * first. Events leave through Notify, as a message to the owner window, as calls to listeners, or
 * both. Cached element pointers, the drag record above all, must be cleared before or right after
 * elements are deleted. The object lives by its reference count, not by its window.
 */
#include "skin/treelist/TreeListCtrl.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/mfc/AfxWin.h"
#include "platform/mfc/ImageList.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/kernel/Interlocked.h"
#include "platform/win32/process/Modules.h"
#include "skin/controls/HeadCtrlEx.h"
#include "skin/controls/ScrollBar.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/UILanguage.h"

namespace {

// Ids of this window's timers. SetTimer with an id that is already running replaces that timer,
// and the scroll repeat relies on this to change its period from step to step.
constexpr UINT_PTR kTimerAutoScroll = 1;
constexpr UINT_PTR kTimerScrollRepeat = 2;
constexpr UINT_PTR kTimerGlide = 3;

// GetItemText and GetScrollPosition answer process-wide copies; callers copy
// them before the next call.
std::wstring g_itemText;
POINT g_scrollPosition{0, 0};

// The built-in state images: none, collapsed, expanded, checked, unchecked;
// 16 x 16 on magenta.
void DrawBuiltinStateImages(CImageList& list) {
  list.Create(16, 16, ILC_COLOR24 | ILC_MASK, 5, 4);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // Five cells of 16 pixels give the width of 80. The image list cuts the strip back into five
  // images by the same arithmetic, so the two numbers must change together.
  bi.bmiHeader.biWidth = 80;
  bi.bmiHeader.biHeight = -16;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HDC dc = ::CreateCompatibleDC(nullptr);
  HBITMAP bmp = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(dc, bmp);
  RECT all{0, 0, 80, 16};
  // Magenta is the mask colour, so whatever stays magenta becomes transparent. Cell 0 is never
  // drawn on and therefore ends up as a fully transparent image, the "none" state.
  HBRUSH magenta = ::CreateSolidBrush(RGB(255, 0, 255));
  ::FillRect(dc, &all, magenta);
  ::DeleteObject(magenta);
  HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
  HBRUSH dark = ::CreateSolidBrush(RGB(64, 64, 64));
  // A dark square with a white one inside leaves a frame one pixel wide. For index 1 the outer
  // square runs from x 19 to 29 and the inner from 20 to 28; FillRect leaves out the right and
  // bottom edges, so that is 10 and 8 pixels.
  auto box = [&](int index) {
    RECT outer{index * 16 + 3, 3, index * 16 + 13, 13};
    ::FillRect(dc, &outer, dark);
    RECT inner{outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1};
    ::FillRect(dc, &inner, white);
  };
  auto bar = [&](int x0, int y0, int x1, int y1) {
    RECT r{x0, y0, x1, y1};
    ::FillRect(dc, &r, dark);
  };
  box(1);
  // A horizontal and a vertical bar cross in the box as a plus for "collapsed". The next box gets
  // the horizontal bar alone, a minus for "expanded", the fourth a filled block for "checked", and
  // the last stays empty.
  bar(16 + 5, 7, 16 + 11, 9);
  bar(16 + 7, 5, 16 + 9, 11);
  box(2);
  bar(32 + 5, 7, 32 + 11, 9);
  box(3);
  bar(48 + 5, 6, 48 + 11, 10);
  box(4);
  ::DeleteObject(white);
  ::DeleteObject(dark);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  // The bitmap has to be out of the device context by now, because an image list cannot take a
  // bitmap that is still selected. That is why the old object is selected back before this call.
  ImageList_AddMasked(list.GetSafeHandle(), bmp, RGB(255, 0, 255));
  ::DeleteObject(bmp);
}

}  // namespace

// ==== creation and destruction =============================================================

COVTreeListBaseV1_19* CreateTreeListCtrl(CWnd* parent, const RECT& rect, LPCWSTR bitmapPath1, LPCWSTR bitmapPath2,
                                         UINT id, UINT stateBitmapId, UINT dropCursorId, UINT noDropCursorId,
                                         ITreeListCtrlFactory* factory) {
  // A factory takes over the whole creation, including what happens on failure. Its controls must
  // also be destroyed through the same factory, which DestroyTreeListCtrl allows for.
  if (factory != nullptr)
    return factory->Create(parent, rect, bitmapPath1, bitmapPath2, id, stateBitmapId, dropCursorId, noDropCursorId);
  auto* ctrl = new COVTreeListCtrl(parent, bitmapPath1, bitmapPath2, stateBitmapId, dropCursorId, noDropCursorId);
  // The caller's reference is taken before the window is made. A failed CreateCtrl can then give
  // it back through Release, which deletes the object, and the caller who gets null has nothing to
  // clean up.
  ctrl->AddRef();
  if (!ctrl->CreateCtrl(parent, rect, id)) {
    ctrl->Release();
    return nullptr;
  }
  return ctrl;
}

BOOL DestroyTreeListCtrl(CWnd* window, ITreeListCtrlFactory* factory) {
  if (window == nullptr) return 0;
  if (factory != nullptr) return factory->Destroy(window);
  // A control of this family is counted, so it loses its window and one reference, and the object
  // survives while others still hold it. Any other window has no count and is deleted directly.
  // Deleting a counted control here would pull it away from its other holders.
  if (auto* ctrl = dynamic_cast<COVTreeListBaseV1_18*>(window)) {
    if (ctrl->GetSafeHwnd() != nullptr) ctrl->DestroyWindow();
    ctrl->Release();
    return 1;
  }
  if (window->GetSafeHwnd() != nullptr) window->DestroyWindow();
  delete window;
  return 1;
}

COVTreeListCtrl::COVTreeListCtrl(CWnd* notifyWindow, LPCWSTR bitmapPath1, LPCWSTR bitmapPath2, UINT stateBitmapId,
                                 UINT dropCursorId, UINT noDropCursorId)
    : m_pNotifyWnd(notifyWindow),
      m_bitmapPath1(bitmapPath1 ? bitmapPath1 : L""),
      m_bitmapPath2(bitmapPath2 ? bitmapPath2 : L""),
      m_bkNormal(std::make_unique<COV_DIB>()),
      m_bkPressed(std::make_unique<COV_DIB>()),
      m_builtinState(std::make_unique<CImageList>()),
      m_stateBitmapId(stateBitmapId),
      m_dropCursorId(dropCursorId),
      m_noDropCursorId(noDropCursorId) {
  // The built-in images step in both when no bitmap id is given and when the bitmap cannot be
  // loaded, so a state list exists in either case.
  if (stateBitmapId == 0 || !m_builtinState->Create(stateBitmapId, 16, 4, RGB(255, 0, 255)))
    DrawBuiltinStateImages(*m_builtinState);
  LOGFONTW lf{};
  lf.lfHeight = -12;  // 9 points at 96 DPI
  lf.lfWeight = FW_NORMAL;
  wcscpy(lf.lfFaceName, L"Arial");
  // Owned by the control: the destructor deletes it, and SetFont deletes it when another font
  // takes its place.
  m_pFont = new CFont;
  m_pFont->CreateFontIndirect(&lf);
  m_drag.hdr.size = sizeof(TLCNMITEM);
  // The cursors of the creation's resources, else the system's arrow and "no" cursors.
  if (dropCursorId != 0) m_dropCursor = ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(dropCursorId));
  if (noDropCursorId != 0) m_noDropCursor = ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(noDropCursorId));
  if (m_dropCursor == nullptr) m_dropCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  if (m_noDropCursor == nullptr) m_noDropCursor = ::LoadCursorW(nullptr, IDC_NO);
}

COVTreeListCtrl::~COVTreeListCtrl() {
  m_destroying = true;
  m_store.Delete(TLI_ROOT);
  if (m_shapeRegion != nullptr) ::DeleteObject(m_shapeRegion);
  if (m_layer != nullptr) ::DeleteObject(m_layer);
  // The old bitmap goes back into the device context first, since GDI does not delete a bitmap
  // that is still selected into one.
  if (m_paintDC != nullptr) {
    ::SelectObject(m_paintDC, m_paintOld);
    ::DeleteObject(m_paintBitmap);
    ::DeleteDC(m_paintDC);
  }
  DestroyHeader();
  DestroyFader(m_pVFader);
  DestroyFader(m_pHFader);
  // The loop runs over the addresses of the two members, so that it clears the members themselves
  // and not copies of the pointers.
  for (COV_ScrollBar** bar : {&m_pVScroll, &m_pHScroll}) {
    if (*bar == nullptr) continue;
    if ((*bar)->GetSafeHwnd() != nullptr) (*bar)->DestroyWindow();
    delete *bar;
    *bar = nullptr;
  }
  delete m_pFont;
  if (m_gesture != nullptr) m_gesture->Release();
}

BOOL COVTreeListCtrl::CreateCtrl(CWnd* parent, const RECT& rect, UINT id) {
  DWORD exStyle = 0;
  // WS_EX_CONTROLPARENT lets dialog keyboard navigation step into a window's children. It is set
  // when there is no parent, or when the parent has the style and is itself a child of another
  // window.
  if (parent == nullptr ||
      ((parent->GetExStyle() & WS_EX_CONTROLPARENT) != 0 && ::GetParent(parent->GetSafeHwnd()) != nullptr))
    exStyle = WS_EX_CONTROLPARENT;
  // Without CS_DBLCLKS Windows would send a second WM_LBUTTONDOWN instead of WM_LBUTTONDBLCLK, and
  // the double-click notifications would never come.
  LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW));
  return CreateEx(exStyle, cls, L"", 0x50010000, rect, parent, id);
}

void COVTreeListCtrl::PostNcDestroy() {
  // The reference count owns the object, not the window.
}

ULONG COVTreeListCtrl::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refCount)); }

ULONG COVTreeListCtrl::Release() {
  const LONG left = InterlockedDecrement(&m_refCount);
  if (left == 0) {
    // The window goes first, while the object is still whole, because DestroyWindow sends messages
    // that run through WindowProc. PostNcDestroy does nothing, so the delete below is the only
    // one.
    if (GetSafeHwnd() != nullptr) DestroyWindow();
    delete this;
  }
  // Reads the local copy of the count: after the delete no member may be touched.
  return static_cast<ULONG>(left);
}

void COVTreeListCtrl::OnCreate() {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  if (HWND parent = ::GetParent(m_hWnd)) ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&window), 2);
  // The two rectangles use different origins. The control's own area is in the parent's
  // coordinates, or the screen's without a parent, while the items area is in client coordinates
  // and so starts at 0, 0.
  m_areas[TLCA_CONTROL] = window;
  m_areas[TLCA_ITEMS] = client;
  m_placed = true;
  m_placedAt = m_placedFor = POINT{window.left, window.top};
  // m_baseAreas keeps the sizes as they were set, before any growing by the layout. SetAreaRect
  // goes back to them when it has to undo the growth.
  std::copy(std::begin(m_areas), std::end(m_areas), std::begin(m_baseAreas));
  if (m_style & TLCS_HEADER) CreateHeader();
  if (m_style & TLCS_WINSCROLLBARS) CreateScrollBars();
  ::SetTimer(m_hWnd, kTimerAutoScroll, 100, nullptr);
  ::SetTimer(m_hWnd, kTimerGlide, 30, nullptr);
  RequestLayout();
}

void COVTreeListCtrl::CreateHeader() {
  // Harmless to call again or too early: an existing header is kept, and without a window nothing
  // is made. OnCreate calls it once more when the window exists, so the style may be set before
  // that.
  if (m_pHeader != nullptr || m_hWnd == nullptr) return;
  m_pHeader = new CHeadCtrlEx;
  const RECT& area = m_areas[TLCA_HEADER];
  if (!m_pHeader->Create(WS_CHILD | WS_VISIBLE | 0xC7, CRect(area), this, 1005)) {
    // The pointer goes back to null on failure, because the rest of the code tests it to learn
    // whether there is a header.
    delete m_pHeader;
    m_pHeader = nullptr;
    return;
  }
  LOGFONTW lf{};
  lf.lfHeight = 16;
  lf.lfWeight = 400;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = FF_SWISS;
  wcscpy(lf.lfFaceName, L"Arial");
  CreateSkinFont(nullptr, &lf, true, nullptr, 0);
  auto* font = new CFont;  // the header owns its font
  font->CreateFontIndirect(&lf);
  m_pHeader->SetHeaderFont(font);
  m_pHeader->SetTextColor(m_headerTextColor);
  HDITEMW item{};
  item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
  wchar_t title[] = L"Hierarchie";
  item.pszText = title;
  item.cxy = 200;
  item.fmt = HDF_CENTER | HDF_STRING;
  m_pHeader->InsertItem(0, &item);
  // The first column is made along with the header and stays in its place; columns added through
  // InsertColumn are not fixed like this.
  m_pHeader->SetColumnMovable(0, FALSE);
}

void COVTreeListCtrl::DestroyHeader() {
  if (m_pHeader == nullptr) return;
  if (m_pHeader->GetSafeHwnd() != nullptr) m_pHeader->DestroyWindow();
  delete m_pHeader;
  m_pHeader = nullptr;
}

// The bars are made once and afterwards only shown: SetStyle hides them when the style goes, and a
// later call brings the same objects back. Unlike the header they keep their state that way.
void COVTreeListCtrl::CreateScrollBars() {
  if (m_hWnd == nullptr) return;
  if (m_pVScroll == nullptr) {
    m_pVScroll = new COV_ScrollBar;
    m_pVScroll->Create(WS_CHILD | WS_VISIBLE | SBS_VERT | SBS_RIGHTALIGN, CRect(m_areas[TLCA_VSCROLL]), this, 1003);
    m_pVScroll->SetScrollRange(0, 100, FALSE);
  }
  if (m_pHScroll == nullptr) {
    m_pHScroll = new COV_ScrollBar;
    m_pHScroll->Create(WS_CHILD | WS_VISIBLE | SBS_HORZ | SBS_BOTTOMALIGN, CRect(m_areas[TLCA_HSCROLL]), this, 1004);
    m_pHScroll->SetScrollRange(0, 1500, FALSE);
  }
  m_pVScroll->ShowWindow(SW_SHOW);
  m_pHScroll->ShowWindow(SW_SHOW);
}

// ==== notifications ===========================================================================

LRESULT COVTreeListCtrl::Notify(UINT code, LPARAM data) {
  LRESULT result = 0;
  // The message route needs all of this: messages not switched off by style, a message number
  // above 0, and an owner that still has a window.
  if ((m_style2 & TLCS2_NOMESSAGES) == 0 && m_notifyMessage > 0 && m_pNotifyWnd != nullptr &&
      m_pNotifyWnd->GetSafeHwnd() != nullptr)
    result = ::SendMessageW(m_pNotifyWnd->GetSafeHwnd(), static_cast<UINT>(m_notifyMessage), code, data);
  // With both routes on, the listeners' result replaces the one from the message. An owner that
  // answers 1 to its message is overruled when the listeners yield 0.
  if (m_style2 & TLCS2_LISTENERS) result = DispatchToListeners(code, data);
  return result;
}

LRESULT COVTreeListCtrl::DispatchToListeners(UINT code, LPARAM data) {
  COV_Sender sender(this, m_hWnd != nullptr ? static_cast<UINT>(::GetDlgCtrlID(m_hWnd)) : 0);
  const LRESULT result = FireCode(sender, code, data);
  // Only for these four codes does the control use what a listener returns. For all others the
  // result is fixed at 0, so a leftover value from some listener cannot be mistaken for an answer.
  switch (code) {
    case TLCN_DRAGOVER:
    case TLCN_SETCURSOR:
    case TLCN_HASCHILDREN:
    case TLCN_MEASUREITEM:
      return result;
    default:
      return 0;
  }
}

LRESULT COVTreeListCtrl::NotifyItem(UINT code, HTLITEM item, const POINT* point, LPARAM value, LPARAM value2,
                                    LPARAM stamp) {
  // Without an owner window nothing is sent from here, not even to listeners. Code that must reach
  // listeners in that case calls Notify directly.
  if (m_pNotifyWnd == nullptr) return 0;
  m_notifyData.stamp = stamp;
  // The record points at this local copy, so its items pointer is valid only during the call. A
  // receiver that posts work for later must copy the handle.
  HTLITEM handle = item;
  TLCNMITEM rec{};
  rec.size = sizeof(TLCNMITEM);
  switch (code) {
    case TLCN_LBUTTONDOWN: case TLCN_RBUTTONDOWN: case TLCN_LBUTTONUP: case TLCN_RBUTTONUP:
    case TLCN_LBUTTONDBLCLK: case TLCN_RBUTTONDBLCLK: case TLCN_ITEMCOLLAPSED: case TLCN_ITEMEXPANDED:
    case TLCN_ITEMSMOVED: case TLCN_BEFOREMOVE: case TLCN_HITTESTITEM: {
      rec.value = value;
      rec.value2 = value2;
      rec.count = item != nullptr ? 1 : 0;
      rec.items = item != nullptr ? &handle : nullptr;
      POINT p{-1, -1};
      if (point != nullptr) {
        p = *point;
      } else if (IsRealItem(item)) {
        // No point was given, so the item's top left corner serves. Item rectangles are in content
        // coordinates: subtract the shown scroll position and add the corner of the items area. A
        // top of 200 with 150 scrolled and the area at 20 gives 70. The layout must be current, or
        // the rectangle is an old one.
        EnsureLayout();
        p.x = item->rect.left - m_shown.x + m_areas[TLCA_ITEMS].left;
        p.y = item->rect.top - m_shown.y + m_areas[TLCA_ITEMS].top;
      }
      if (m_hWnd != nullptr) ::ClientToScreen(m_hWnd, &p);
      rec.x = p.x;
      rec.y = p.y;
      return Notify(code, reinterpret_cast<LPARAM>(&rec));
    }
    case TLCN_ENDLABELEDIT:
    case TLCN_CANCELLABELEDIT:
      // Label edits carry the text in value and the item in value2, with no item list and no
      // point.
      rec.value = value;
      rec.value2 = reinterpret_cast<LPARAM>(item);
      return Notify(code, reinterpret_cast<LPARAM>(&rec));
    case TLCN_CONTENTCHANGED:
      // Sends the shared drag record whatever item was passed in. It describes the items last
      // collected for dragging, not the item that changed.
      return Notify(code, reinterpret_cast<LPARAM>(&m_drag));
    case TLCN_DELETEREQUEST:
    case TLCN_CHECKCHANGED:
      return Notify(code, reinterpret_cast<LPARAM>(item));
    case TLCN_FOCUS:
      return Notify(code, value);
    default:
      return Notify(code, 0);
  }
}

// ==== interface operations ===================================================================

TLCTEXTCALLBACK COVTreeListCtrl::SetTextCallback(TLCTEXTCALLBACK callback) {
  TLCTEXTCALLBACK previous = m_textCallback;
  // Takes effect at the next SortChildrenCB, which hands it to the store. Nothing is sorted again
  // here.
  m_textCallback = callback;
  return previous;
}

BOOL COVTreeListCtrl::InsertColumn(int index, LPARAM data) {
  if ((m_style & TLCS_HEADER) == 0 || m_pHeader == nullptr) return 0;
  HDITEMW item{};
  // A writable array, because the header's text pointer is not const and cannot take a string
  // literal.
  wchar_t empty[] = L"";
  item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
  item.pszText = empty;
  item.cxy = 100;
  item.fmt = HDF_CENTER | HDF_STRING;
  item.lParam = data;
  m_pHeader->InsertItem(index, &item);
  RequestLayout();
  return 1;
}

BOOL COVTreeListCtrl::SetAreaRect(int kind, const RECT* rect) {
  if (rect == nullptr) {
    m_store.Errors().Record(TLC_E_POINTER);
    return 0;
  }
  const bool apply = (kind & TLCA_APPLY) != 0;
  // Removes the top bit, which carries the wish to apply the layout at once, so that the range
  // test below sees the bare area number. Numbers 1 to 18 pass.
  kind &= 0x7FFFFFFF;
  if (kind < 1 || kind >= 19) return 0;
  RECT r = *rect;
  if (kind != TLCA_CONTROL) {
    // Callers give rectangles relative to the control. With its corner at 4, 6 a left edge of 10
    // is stored as 14, while for the shape area the corner is subtracted and 10 becomes 6.
    const POINT corner{m_areas[TLCA_CONTROL].left, m_areas[TLCA_CONTROL].top};
    if (kind == TLCA_SHAPE) {
      ::OffsetRect(&r, -corner.x, -corner.y);
      // The cached region was made from the old rectangle and is dropped with it.
      if (m_shapeRegion != nullptr) ::DeleteObject(m_shapeRegion);
      m_shapeRegion = nullptr;
    } else {
      ::OffsetRect(&r, corner.x, corner.y);
    }
  }
  m_areas[kind] = r;
  m_baseAreas[kind] = r;
  if (m_grown.cx != 0 || m_grown.cy != 0) {
    // New areas start ungrown; the next layout grows them again if it may.
    for (int k : {TLCA_CONTROL, TLCA_ITEMS, TLCA_HEADER}) m_areas[k] = m_baseAreas[k];
    m_grown = SIZE{0, 0};
  }
  RequestLayout();
  // Otherwise the new rectangle waits for the next layout, which lets a caller set several areas
  // and pay for one layout.
  if (apply) ApplyLayout();
  return 1;
}

BOOL COVTreeListCtrl::GetAreaRect(int kind, RECT* rect) {
  if (rect == nullptr || kind < 1 || kind > 19) return FALSE;
  // This one is not an area but the amount the control has grown, packed into a rectangle: extra
  // width in right, extra height in bottom.
  if (kind == TLCA_GROWN) {
    *rect = RECT{0, 0, m_grown.cx, m_grown.cy};
    return TRUE;
  }
  if (kind == 2 || (kind > 9 && kind < 16)) return FALSE;
  *rect = m_areas[kind];
  return TRUE;
}

BOOL COVTreeListCtrl::SetBackgroundImage(const BITMAPINFO* header, const void* bits, int second) {
  if (header == nullptr || bits == nullptr) return 0;
  COV_DIB& target = second ? *m_bkPressed : *m_bkNormal;
  target.CopyFromMemory(header, static_cast<const BYTE*>(bits));
  RECT& ctrl = m_areas[TLCA_CONTROL];
  ctrl.right = ctrl.left + header->bmiHeader.biWidth;
  // A top-down image has a negative height in its header, so -40 and 40 both make the control 40
  // pixels high. The control takes the size of whichever image was set last, normal or pressed.
  ctrl.bottom = ctrl.top + std::abs(header->bmiHeader.biHeight);
  m_baseAreas[TLCA_CONTROL] = ctrl;
  ApplyLayout();
  return 1;
}

void COVTreeListCtrl::SetHoverDelay(BOOL enable, int milliseconds) {
  m_hoverEnabled = enable != 0;
  // The hover check runs on the 100 ms timer, so the delay is counted in its ticks and rounded up:
  // 250 ms gives 2 + 1 = 3 ticks, and 0 ms still waits for one.
  m_hoverDelayTicks = milliseconds / 100 + 1;
}

// Only the fields named in the mask are filled; the rest of the record is left as the caller had
// it. The handle is input and must be present.
BOOL COVTreeListCtrl::GetItem(TLITEMINFO* info) {
  if (info == nullptr || (info->mask & TLIF_HANDLE) == 0 || !IsRealItem(info->item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return 0;
  }
  TreeElement* e = info->item;
  if (info->mask & TLIF_TEXT) info->text = e->text;
  if (info->mask & TLIF_IMAGE) info->image = e->image;
  if (info->mask & TLIF_DATA) info->data = e->data;
  if (info->mask & TLIF_STATE) info->state = e->state;
  if (info->mask & TLIF_SELECTEDIMAGE) info->selectedImage = e->selectedImage;
  if (info->mask & TLIF_CHILDREN) info->hasChildren = e->children.count > 0;
  return 1;
}

BOOL COVTreeListCtrl::SetItem(const TLITEMINFO* info) {
  if (info == nullptr || (info->mask & TLIF_HANDLE) == 0 || !IsRealItem(info->item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return 0;
  }
  TreeElement* e = info->item;
  if (info->mask & TLIF_IMAGE) e->image = info->image;
  if (info->mask & TLIF_SELECTEDIMAGE) e->selectedImage = info->selectedImage;
  if (info->mask & TLIF_DATA) e->data = info->data;
  // State and text go through their setters, which take care of layout and repainting. Images and
  // data are written straight to the element, so changing only those does not repaint.
  if (info->mask & TLIF_STATE) SetItemState(e, info->state);
  if (info->mask & TLIF_TEXT) SetItemText(e, info->text);
  return 1;
}

// The result is relative to the items area, not to the window: the scroll position is subtracted
// but the area's corner is not added. A top of 300 with 120 scrolled gives 180. EditLabel adds the
// corner because it places a child window.
BOOL COVTreeListCtrl::GetItemRect(HTLITEM item, RECT* rect) {
  if (!IsRealItem(item) || rect == nullptr) {
    m_store.Errors().Record(TLC_E_POINTER);
    return 0;
  }
  EnsureLayout();
  *rect = item->rect;
  ::OffsetRect(rect, -m_shown.x, -m_shown.y);
  return 1;
}

void COVTreeListCtrl::SetIndent(int pixels) {
  m_indent = pixels;
  RequestLayout();
}

// The item is ignored for codes 0, 5 and 9, which start from the whole tree, so null may be passed
// there. The other codes validate it and record an error for a bad handle.
HTLITEM COVTreeListCtrl::GetNextItem(HTLITEM item, UINT code) {
  switch (code) {
    case 0: return m_store.FirstChild(TLI_ROOT);
    case 4: return GetChildItem(item);
    case 1: return GetNextSiblingItem(item);
    case 2: return GetPrevSiblingItem(item);
    case 3: return GetParentItem(item);
    case 5: return GetFirstVisibleItem();
    case 6: return GetNextVisibleItem(item);
    case 9: return m_store.FindByState(TLI_ROOT, TLIS_SELECTED, 1, false);
    default: return nullptr;
  }
}

HTLITEM COVTreeListCtrl::GetChildItem(HTLITEM item) {
  // TLI_ROOT is a marker and not an element, so it has to be handled before the validity test,
  // which would refuse it.
  if (item == TLI_ROOT) return m_store.FirstChild(TLI_ROOT);
  if (!IsRealItem(item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return nullptr;
  }
  return item->FirstChild();
}

HTLITEM COVTreeListCtrl::GetNextSiblingItem(HTLITEM item) {
  if (!IsRealItem(item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return nullptr;
  }
  return item->NextSibling();
}

HTLITEM COVTreeListCtrl::GetPrevSiblingItem(HTLITEM item) {
  if (!IsRealItem(item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return nullptr;
  }
  return item->PrevSibling();
}

HTLITEM COVTreeListCtrl::GetParentItem(HTLITEM item) {
  if (!IsRealItem(item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return nullptr;
  }
  return m_store.Parent(item);
}

namespace {
// The next element in pre-order that is not inside e's subtree.
TreeElement* AfterSubtree(TreeElement* e, TreeElement* root) {
  // Climbs until some ancestor has a next sibling, and gives null at the root. With A holding B
  // and C, followed by D, B leads to C and C leads over A to D.
  while (e != nullptr && e != root) {
    if (TreeElement* s = e->NextSibling()) return s;
    e = e->parent;
  }
  return nullptr;
}
// Display order over shown items: hidden items and their subtrees are skipped.
TreeElement* NextShown(TreeElement* e, TreeElement* root) {
  TreeElement* n = nullptr;
  // Goes down only into an element that is itself shown, expanded and has children. Otherwise its
  // subtree is jumped over, which is also what keeps the children of hidden items out of the walk.
  if ((e->state & TLIS_VISIBLE) && (e->state & TLIS_EXPANDED) && e->children.count > 0)
    n = e->FirstChild();
  else
    n = AfterSubtree(e, root);
  while (n != nullptr && (n->state & TLIS_VISIBLE) == 0) n = AfterSubtree(n, root);
  return n;
}
TreeElement* FirstShown(TreeElement* root) {
  TreeElement* n = root->FirstChild();
  while (n != nullptr && (n->state & TLIS_VISIBLE) == 0) n = AfterSubtree(n, root);
  return n;
}
}  // namespace

HTLITEM COVTreeListCtrl::GetFirstVisibleItem() {
  EnsureLayout();
  if (m_viewMode == 0) {
    // Rows lie in the order of their tops, so a binary search finds the first one that starts at
    // or below the scroll position. With rows at 0, 20 and 40 and 25 scrolled the answer is the
    // row at 40: a row cut off at the top does not count.
    auto it = std::lower_bound(m_rows.begin(), m_rows.end(), m_shown.y,
                               [](HTLITEM e, int y) { return e->rect.top < y; });
    return it == m_rows.end() ? nullptr : *it;
  }
  for (TreeElement* e = FirstShown(m_store.Root()); e != nullptr; e = NextShown(e, m_store.Root()))
    if (e->rect.top >= m_shown.y) return e;
  return nullptr;
}

HTLITEM COVTreeListCtrl::GetNextVisibleItem(HTLITEM item) {
  if (item == TLI_ROOT) return FirstShown(m_store.Root());
  if (!IsRealItem(item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return nullptr;
  }
  return NextShown(item, m_store.Root());
}

HTLITEM COVTreeListCtrl::GetPrevVisibleItem(HTLITEM item) {
  if (!IsRealItem(item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return nullptr;
  }
  // Walks against the display order: first to the previous sibling and down to its last shown
  // descendant, or to the parent when there is no sibling. Hidden elements on the way are stepped
  // over by going on from them.
  for (TreeElement* e = item;;) {
    TreeElement* prev = e->PrevSibling();
    if (prev == nullptr) {
      TreeElement* parent = m_store.Parent(e);
      if (parent == nullptr) return nullptr;
      // A shown parent stands directly above its first child. A hidden one is not an answer, so
      // the search goes on from it to whatever stands before it.
      if (parent->state & TLIS_VISIBLE) return parent;
      e = parent;
      continue;
    }
    if ((prev->state & TLIS_VISIBLE) == 0) {
      e = prev;
      continue;
    }
    // The previous sibling's last shown descendant inside expanded items.
    TreeElement* d = prev;
    for (;;) {
      if ((d->state & TLIS_EXPANDED) == 0 || d->children.count == 0) break;
      // Takes the last child that is shown. If all children are hidden, the element itself is the
      // last visible one of this branch.
      TreeElement* last = d->LastChild();
      while (last != nullptr && (last->state & TLIS_VISIBLE) == 0) last = last->PrevSibling();
      if (last == nullptr) break;
      d = last;
    }
    return d;
  }
}

HTLITEM COVTreeListCtrl::GetSelectedItem() { return m_store.FindByState(TLI_ROOT, TLIS_SELECTED, 1, true); }

HTLITEM COVTreeListCtrl::GetRootItem() { return m_store.FirstChild(TLI_ROOT); }

LPCWSTR COVTreeListCtrl::GetItemText(HTLITEM item) {
  // An invalid handle yields an empty text and records no error, unlike the other getters.
  g_itemText = IsRealItem(item) ? item->text : L"";
  return g_itemText.c_str();
}

// Returns -1 for a bad handle, which looks the same as an item whose data is -1. Callers that
// store -1 need the recorded error to tell the two apart.
LPARAM COVTreeListCtrl::GetItemData(HTLITEM item) {
  if (!IsRealItem(item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return -1;
  }
  return item->data;
}

LPARAM COVTreeListCtrl::GetItemDataChecked(HTLITEM item) {
  // Handles are addresses of pool elements: a handle that lies in no block of
  // a pool is not readable, and is not read.
  if (!IsRealItem(item) || !IsPoolElement(item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return -1;
  }
  return item->data;
}

BOOL COVTreeListCtrl::SetItemText(HTLITEM item, LPCWSTR text) {
  if (!IsRealItem(item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return 0;
  }
  m_store.SetText(item, text);
  // With variable row heights the measured width depends on the text; -1 marks it as not measured.
  if (m_style & TLCS_VARHEIGHT) item->cachedWidth = -1;
  Repaint();
  return 1;
}

BOOL COVTreeListCtrl::SetItemData(HTLITEM item, LPARAM data) {
  if (!IsRealItem(item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return 0;
  }
  item->data = data;
  Repaint();
  return 1;
}

BOOL COVTreeListCtrl::ItemHasChildren(HTLITEM item) {
  if (item == TLI_ROOT) return m_store.Root()->children.count > 0;
  if (!IsRealItem(item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return FALSE;
  }
  return item->children.count > 0;
}

int COVTreeListCtrl::GetVisibleCount() {
  const int height = PageHeight();
  switch (m_viewMode) {
    case 0: {
      // Whole rows only: a page of 205 pixels with rows of 20 gives 10. The height is one common
      // value, so this is a count of places and not of items that exist.
      const int row = RowHeight(nullptr);
      return row > 0 ? height / row : 0;
    }
    case 1:
      return m_iconCell.cy > 0 ? height / m_iconCell.cy : 0;
    case 3: {
      // Group rows and distinct lines of icon cells from the view's top down.
      EnsureLayout();
      int rows = 0;
      const int from = m_shown.y, limit = m_shown.y + height;
      for (TreeElement* top = m_store.Root()->FirstChild(); top != nullptr; top = top->NextSibling()) {
        // Relies on groups, and cells within a group, lying in order from top to bottom. The first
        // one below the page ends the count.
        if (top->rect.top >= limit) break;
        if (top->rect.top >= from) ++rows;
        if ((top->state & TLIS_EXPANDED) == 0) continue;
        // Cells on one line share the same top, so a line is counted when the top changes. Six
        // cells with tops 40, 40, 40, 70, 70, 70 add 2. The reset for each group keeps its first
        // line from being taken for the line before.
        int lastTop = -1;
        for (TreeElement* c = top->FirstChild(); c != nullptr; c = c->NextSibling()) {
          if (c->rect.top >= limit) break;
          if (c->rect.top >= from && c->rect.top != lastTop) {
            ++rows;
            lastTop = c->rect.top;
          }
        }
      }
      return rows;
    }
    default:
      return 0;
  }
}

COLORREF COVTreeListCtrl::SetBkColor(COLORREF color) {
  const COLORREF previous = m_bkColor;
  m_bkColor = color;
  // The background colour also goes into the cached background layer, so that is marked as
  // outdated. The text colours need only a repaint.
  RefreshBackgroundLayer();
  Repaint(true);
  return previous;
}

COLORREF COVTreeListCtrl::SetTextColor(COLORREF color) {
  const COLORREF previous = m_textColor;
  m_textColor = color;
  Repaint();
  return previous;
}

COLORREF COVTreeListCtrl::SetSelBkColor(COLORREF color) {
  const COLORREF previous = m_selBkColor;
  m_selBkColor = color;
  Repaint(true);
  return previous;
}

COLORREF COVTreeListCtrl::SetAltTextColor(COLORREF color) {
  const COLORREF previous = m_altTextColor;
  m_altTextColor = color;
  Repaint();
  return previous;
}

int COVTreeListCtrl::SetItemHeight(int height) {
  const int previous = GetItemHeight();
  // Stored in 16 bits, so heights beyond the range of a short do not survive.
  m_itemHeight = static_cast<short>(height);
  Repaint(true);
  RequestLayout();
  // Only the low 16 bits are returned: a previous height of -1 comes back as 65535.
  return previous & 0xFFFF;
}

int COVTreeListCtrl::GetSelectedCount() {
  int count = 0;
  for (TreeElement* e = m_store.Root()->FirstChild(); e != nullptr; e = m_store.NextPreOrder(e, true))
    if (e->state & TLIS_SELECTED) ++count;
  return count;
}

HTLITEM COVTreeListCtrl::GetNextSelectedItem(HTLITEM item) {
  if (!IsRealItem(item)) return nullptr;
  // Follows the display order starting behind the given item, so selected elements inside
  // collapsed or hidden branches are passed over.
  for (TreeElement* e = NextShown(item, m_store.Root()); e != nullptr; e = NextShown(e, m_store.Root()))
    if (e->state & TLIS_SELECTED) return e;
  return nullptr;
}

BOOL COVTreeListCtrl::SetFont(CFont* font) {
  if (font == nullptr) {
    m_store.Errors().Record(TLC_E_POINTER);
    return 0;
  }
  // The control takes ownership of the font: it must come from new, and the caller may not delete
  // it. Passing the current font again is allowed and keeps it alive.
  if (font != m_pFont) delete m_pFont;
  m_pFont = font;
  InvalidateItemHeight(nullptr);
  return 1;
}

BOOL COVTreeListCtrl::SetFontIndirect(const LOGFONTW* font) {
  if (font == nullptr) {
    m_store.Errors().Record(TLC_E_POINTER);
    return 0;
  }
  // Works on a copy, because CreateSkinFont gets a writable record and the caller's is const.
  LOGFONTW lf = *font;
  CreateSkinFont(nullptr, &lf, true, nullptr, 0);
  auto* created = new CFont;
  // The new font is made completely before SetFont deletes the old one, so a failure leaves the
  // control with a working font.
  if (!created->CreateFontIndirect(&lf)) {
    delete created;
    m_store.Errors().Record(TLC_E_OUTOFMEMORY);
    return 0;
  }
  return SetFont(created);
}

HFONT COVTreeListCtrl::FontHandle() const {
  return m_pFont != nullptr ? static_cast<HFONT>(m_pFont->GetSafeHandle()) : nullptr;
}

int COVTreeListCtrl::FontHeight() const {
  LOGFONTW lf{};
  if (FontHandle() == nullptr || ::GetObjectW(FontHandle(), sizeof lf, &lf) == 0) return 12;
  // A negative lfHeight means character height and a positive one cell height; only the size
  // matters here, so -12 gives 12. The same 12 is used when there is no readable font.
  return std::abs(static_cast<int>(lf.lfHeight));
}

// Turning the header style off destroys the header together with its columns, and turning it on
// again starts with the first column only. Scroll bars are merely hidden. Both create functions
// may be called for a style that was already on.
void COVTreeListCtrl::SetStyle(DWORD style) {
  const DWORD previous = m_style;
  m_style = style;
  if (style & TLCS_HEADER)
    CreateHeader();
  else
    DestroyHeader();
  if (style & TLCS_WINSCROLLBARS) {
    CreateScrollBars();
  } else {
    if (m_pVScroll) m_pVScroll->ShowWindow(SW_HIDE);
    if (m_pHScroll) m_pHScroll->ShowWindow(SW_HIDE);
  }
  if (previous != style) {
    RequestLayout();
    Repaint(true);
  }
}

void COVTreeListCtrl::SetStyle2(DWORD style) {
  const DWORD previous = m_style2;
  if (previous == style) return;
  m_style2 = style;
  // Gesture support needs a window. If the style is set before the window exists, nothing is
  // created, and the next change of these styles tries again.
  if (m_gesture == nullptr) CreateGestureSupport();
  if (m_gesture != nullptr) m_gesture->EnableGesture(OVGESTURE_PAN, (style & TLCS2_GESTURES) != 0);
  Repaint(true);
}

void COVTreeListCtrl::CreateGestureSupport() {
  if (m_gesture != nullptr || GetSafeHwnd() == nullptr) return;
  IOVGestureManager* manager = nullptr;
  if (!OvGestureCreateManager(&manager) || manager == nullptr) return;
  int state = 0;
  IOVGesture* gesture = nullptr;
  if (manager->Initialize(&state) && manager->CreateGesture(GetSafeHwnd(), &gesture, 1) == 0 && gesture != nullptr) {
    gesture->SetContacts(1, 0);
    gesture->SetPanOptions(1, 0, 0);
    gesture->EnableGesture(OVGESTURE_PAN, TRUE);
    IOVGestureRegistration* registration = nullptr;
    // The control registers itself as the receiver of the pan callbacks. The registration object
    // is not needed afterwards and is released at once, while the gesture is kept and released in
    // the destructor.
    gesture->RegisterCallback(0, this, -1, &registration);
    if (registration != nullptr) registration->Release();
    m_gesture = gesture;
  }
  manager->Release();
}

void COVTreeListCtrl::OnPan(int, int, const OVGesturePanDelta* delta, int phase) {
  if ((m_style2 & TLCS2_GESTURES) == 0) return;
  // The beginning of a pan only remembers the scroll position. The later steps set the vertical
  // position from that start, and the end of the pan changes nothing.
  if (phase == OVGESTURE_PHASE_BEGIN) {
    m_gestureStartY = m_target.y;
    return;
  }
  if (phase == OVGESTURE_PHASE_END || delta == nullptr) return;
  EnsureLayout();
  const int x = m_target.x - delta->dx;
  SetScrollY(m_gestureStartY - delta->dy, TRUE);
  SetScrollX(x, TRUE);
}

BOOL COVTreeListCtrl::SetLookInfo(const TLCLOOKINFO* info) {
  // The size must match exactly, which keeps a caller with a differently laid out record from
  // having its memory misread.
  if (info == nullptr || info->size != sizeof(TLCLOOKINFO)) return 0;
  if (info->mask & TLCLI_HEADERLINECOLOR) {
    m_headerLineColor = info->headerLineColor;
    if (m_pHeader) m_pHeader->SetDividerColor(m_headerLineColor);
  }
  if (info->mask & TLCLI_HEADERTEXTCOLOR) {
    m_headerTextColor = info->headerTextColor;
    if (m_pHeader) m_pHeader->SetTextColor(m_headerTextColor);
  }
  if (info->mask & TLCLI_HEADERALTTEXT) {
    m_headerAltText = info->headerAltText;
    m_headerAltTextColor = info->headerAltTextColor;
    if (m_pHeader) {
      m_pHeader->SetTextShadow(m_headerAltText);
      m_pHeader->SetShadowColor(m_headerAltTextColor);
    }
  }
  if (info->mask & TLCLI_HEADERHEIGHT) m_headerHeight = info->headerHeight;
  if (info->mask & TLCLI_LINECOLOR) m_lineColor = info->lineColor;
  if (info->mask & TLCLI_MARKERCOLOR) m_markerColor = info->markerColor;
  // Fader look values are kept for the faders; none exist without them.
  if (info->mask & TLCLI_HEADERFONT) {
    LOGFONTW lf = info->headerFont;
    CreateSkinFont(nullptr, &lf, true, nullptr, 0);
    // The header font is not stored by the control. Without a header it has no effect, and
    // GetLookInfo does not report it either.
    if (m_pHeader != nullptr) {
      auto* font = new CFont;  // the header owns its font
      if (font->CreateFontIndirect(&lf))
        m_pHeader->SetHeaderFont(font);
      else
        delete font;
    }
  }
  Repaint(true);
  return 1;
}

BOOL COVTreeListCtrl::GetLookInfo(TLCLOOKINFO* info) {
  if (info == nullptr || info->size != sizeof(TLCLOOKINFO)) return 0;
  info->headerLineColor = m_headerLineColor;
  info->headerTextColor = m_headerTextColor;
  info->headerAltText = m_headerAltText;
  info->headerAltTextColor = m_headerAltTextColor;
  info->headerHeight = m_headerHeight;
  info->lineColor = m_lineColor;
  info->markerColor = m_markerColor;
  for (int i = 0; i < 3; ++i) info->faderLook[i] = m_faderLook[i];
  return 1;
}

BOOL COVTreeListCtrl::GetItemImage(HTLITEM item, int* image, int* selectedImage) {
  if (!IsRealItem(item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return 0;
  }
  if (image) *image = item->image;
  if (selectedImage) *selectedImage = item->selectedImage;
  return 1;
}

BOOL COVTreeListCtrl::SetItemImage(HTLITEM item, int image, int selectedImage) {
  if (!IsRealItem(item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return 0;
  }
  item->image = image;
  item->selectedImage = selectedImage;
  // Writes the numbers without repainting. A caller who wants to see the new image at once has to
  // invalidate the item.
  return 1;
}

DWORD COVTreeListCtrl::GetItemState(HTLITEM item) { return IsRealItem(item) ? item->state : 0; }

DWORD COVTreeListCtrl::SetItemStateEx(HTLITEM item, DWORD state, BOOL repaint) {
  if (!IsRealItem(item)) return 0;
  const DWORD previous = item->state;
  // Visibility changes only on request: unless TLIS_SETVISIBLE is passed, the old visible bit is
  // carried over. A caller who simply sets a selection state cannot hide an item by leaving the
  // bit out.
  if ((state & TLIS_SETVISIBLE) == 0) state = (state & ~TLIS_VISIBLE) | (previous & TLIS_VISIBLE);
  constexpr DWORD kReplaced = 0x5FB;
  // Bits outside the mask keep their old values, whatever the caller passes. If state is 0x003 at
  // this line and the previous value was 0x204, the result is 0x207.
  item->state = (previous & ~kReplaced) | (state & kReplaced);
  // Only showing, hiding, expanding or collapsing moves other items. Other state changes do
  // without a new layout.
  if (((item->state ^ previous) & TLIS_VISIBLE) != 0 || ((state ^ previous) & TLIS_EXPANDED) != 0) RequestLayout();
  if (repaint) Repaint();
  return previous;
}

DWORD COVTreeListCtrl::ModifyItemStateEx(HTLITEM item, DWORD set, DWORD clear, BOOL repaint) {
  if (!IsRealItem(item)) return 0;
  // A bit named in both masks ends up cleared. To hide an item, clear TLIS_VISIBLE and put
  // TLIS_SETVISIBLE into set; without the latter the visible bit stays as it was.
  return SetItemStateEx(item, (item->state | set) & ~clear, repaint);
}

void COVTreeListCtrl::SetHeaderTextColor(COLORREF color) {
  if (m_pHeader != nullptr && m_pHeader->GetSafeHwnd() != nullptr) m_pHeader->SetTextColor(color);
}

void COVTreeListCtrl::RefreshAfterStructureChange(bool quiet) {
  // These point at elements that may just have been deleted or unlinked, so they are forgotten
  // before anyone is notified. A quiet change does the same clean-up and only leaves out the
  // message.
  m_firstVisible = m_lastAbove = m_lastVisible = m_pressedItem = nullptr;
  m_drag.target = nullptr;
  RequestLayout();
  if (!quiet) NotifyItem(TLCN_CONTENTCHANGED, nullptr, nullptr, 0, 0, 0);
}

BOOL COVTreeListCtrl::DeleteItem(HTLITEM item) {
  if (!IsTreeElementHandle(item) && item != TLI_ROOT) {
    m_store.Errors().Record(TLC_E_POINTER);
    return 0;
  }
  // Must come before the deletion, as the pruning follows parent links. TLI_ROOT is translated to
  // the real root element, because that is what the end of each parent chain is compared with.
  PruneDragRecord(item == TLI_ROOT ? m_store.Root() : item);
  m_store.Delete(item);
  RefreshAfterStructureChange(false);
  return 1;
}

BOOL COVTreeListCtrl::DeleteAllItems() {
  PruneDragRecord(m_store.Root());
  m_store.Delete(TLI_ROOT);
  RequestLayout();
  // Both scroll positions go to 0 together; if only the target did, the view would glide over an
  // empty list.
  m_target = m_shown = POINT{0, 0};
  Repaint();
  RefreshAfterStructureChange(false);
  return 1;
}

BOOL COVTreeListCtrl::DetachItem(HTLITEM item) {
  if (!IsRealItem(item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return 0;
  }
  m_store.Detach(item);
  RefreshAfterStructureChange(false);
  return 1;
}

// The same as DetachItem but without TLCN_CONTENTCHANGED, so the caller has to tell the owner
// about the change where that matters.
BOOL COVTreeListCtrl::DetachItemQuiet(HTLITEM item) {
  if (!IsRealItem(item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return 0;
  }
  m_store.Detach(item);
  RefreshAfterStructureChange(true);
  return 1;
}

HTLITEM COVTreeListCtrl::InsertElement(HTLITEM element, HTLITEM parent, HTLITEM after) {
  return m_store.InsertElement(element, parent, after);
}

HTLITEM COVTreeListCtrl::InsertItem(LPCWSTR text, LPARAM data, HTLITEM parent, HTLITEM after) {
  return m_store.InsertItem(text, data, parent, after);
}

HTLITEM COVTreeListCtrl::InsertItem(LPARAM data, HTLITEM parent, HTLITEM after) {
  return m_store.InsertItem(nullptr, data, parent, after);
}

HTLITEM COVTreeListCtrl::InsertItem(LPCWSTR text, HTLITEM parent, HTLITEM after) {
  return m_store.InsertItem(text, 0, parent, after);
}

HTLITEM COVTreeListCtrl::InsertItemEx(LPCWSTR text, LPARAM data, DWORD state, HTLITEM parent, HTLITEM after) {
  HTLITEM item = m_store.InsertItem(text, data, parent, after);
  // The state is set after the insertion, so an item is first in the tree and then gets its state
  // through the usual setter. A refused insertion returns null and sets nothing.
  if (item != nullptr) SetItemState(item, state);
  return item;
}

HTLITEM COVTreeListCtrl::InsertItemEx(LPARAM data, DWORD state, HTLITEM parent, HTLITEM after) {
  return InsertItemEx(nullptr, data, state, parent, after);
}

HTLITEM COVTreeListCtrl::InsertItemEx(LPCWSTR text, DWORD state, HTLITEM parent, HTLITEM after) {
  return InsertItemEx(text, 0, state, parent, after);
}

void COVTreeListCtrl::RebuildDragRecord() {
  m_dragItems.clear();
  m_drag.hdr.size = sizeof(TLCNMITEM);
  m_drag.hdr.value = 0;
  m_drag.movable = FALSE;
  for (TreeElement* e = GetSelectedItem(); e != nullptr; e = GetNextSelectedItem(e)) {
    m_dragItems.push_back(e);
    // One movable item is enough to mark the whole drag as movable; a receiver that cares about
    // single items must look at their own state.
    if (e->state & TLIS_MOVABLE) m_drag.movable = TRUE;
  }
  m_drag.hdr.count = GetSelectedCount();
  // Points into the vector's memory, so it has to be set again after each change of m_dragItems.
  // An empty list gives null instead of whatever data() returns.
  m_drag.hdr.items = m_dragItems.empty() ? nullptr : m_dragItems.data();
  m_drag.markerDrawn = FALSE;
  m_drag.target = nullptr;
}

void COVTreeListCtrl::PruneDragRecord(HTLITEM going) {
  // The drag record must not keep elements that go back to their pool. It is
  // pruned before the subtree of `going` is deleted: afterwards its elements
  // are pool memory that may already serve again, and their parent links
  // lead anywhere.
  const size_t before = m_dragItems.size();
  m_dragItems.erase(std::remove_if(m_dragItems.begin(), m_dragItems.end(),
                                   [going](HTLITEM e) {
                                     // Looks at the element and all its ancestors, so items deep
                                     // inside the deleted branch are caught as well. An item is
                                     // removed if any link of its chain is the element that goes.
                                     for (TreeElement* p = e; p != nullptr; p = p->parent)
                                       if (p == going) return true;
                                     return false;
                                   }),
                    m_dragItems.end());
  const int removed = static_cast<int>(before - m_dragItems.size());
  if (removed == 0) return;
  m_drag.hdr.count = std::max(0, m_drag.hdr.count - removed);
  m_drag.hdr.items = m_dragItems.empty() ? nullptr : m_dragItems.data();
  // Worked out again from the items that remain, since the removed ones may have been the only
  // movable ones.
  m_drag.movable = FALSE;
  for (HTLITEM e : m_dragItems)
    if (e->state & TLIS_MOVABLE) m_drag.movable = TRUE;
}

BOOL COVTreeListCtrl::SelectItem(HTLITEM item) { return SelectItemEx(item, false); }

bool COVTreeListCtrl::HasChildrenForDisplay(HTLITEM item) {
  // With this style the owner decides, and the real child count is not looked at. An item can so
  // be shown as a parent before its children have been inserted.
  if (m_style & TLCS_ASKCHILDREN) return Notify(TLCN_HASCHILDREN, reinterpret_cast<LPARAM>(item)) != 0;
  return item->children.count > 0;
}

void COVTreeListCtrl::Collapse(HTLITEM item, bool recursive, std::vector<std::pair<UINT, HTLITEM>>* changes) {
  if (item->state & TLIS_EXPANDED) {
    item->state &= ~TLIS_EXPANDED;
    // With a list the events are only noted down and sent later by ExpandEx. The walk over the
    // subtree is still running here, and a handler that changed the tree would upset it.
    if (changes)
      changes->emplace_back(TLCN_ITEMCOLLAPSED, item);
    else
      NotifyItem(TLCN_ITEMCOLLAPSED, item, nullptr, 0, 0, 0);
  }
  // Selected descendants give their selection to the collapsed item.
  bool selectedBelow = false;
  for (TreeElement* d = item->FirstChild(); d != nullptr; d = m_store.NextPreOrder(d, false, item)) {
    if (d->state & TLIS_SELECTED) {
      d->state &= ~TLIS_SELECTED;
      selectedBelow = true;
    }
    if (recursive && (d->state & TLIS_EXPANDED)) {
      d->state &= ~TLIS_EXPANDED;
      if (changes) changes->emplace_back(TLCN_ITEMCOLLAPSED, d);
    }
  }
  // Keeps the selection from disappearing into a closed branch. If two of five descendants were
  // selected, both lose the state and the collapsed item has it instead. No selection event is
  // sent from here.
  if (selectedBelow) item->state |= TLIS_SELECTED;
}

void COVTreeListCtrl::ExpandOne(HTLITEM item, bool recursive, std::vector<std::pair<UINT, HTLITEM>>* changes) {
  auto expand = [&](TreeElement* e) {
    if ((e->state & TLIS_EXPANDED) != 0) return;
    // An item without children cannot expand, except when the owner is asked about children. Then
    // the expanded event gives the owner the chance to insert them.
    if (e->children.count == 0 && (m_style & TLCS_ASKCHILDREN) == 0) return;
    e->state |= TLIS_EXPANDED;
    if (changes)
      changes->emplace_back(TLCN_ITEMEXPANDED, e);
    else
      NotifyItem(TLCN_ITEMEXPANDED, e, nullptr, 0, 0, 0);
  };
  expand(item);
  if (recursive)
    for (TreeElement* d = item->FirstChild(); d != nullptr; d = m_store.NextPreOrder(d, false, item))
      if (d->children.count > 0) expand(d);
}

BOOL COVTreeListCtrl::ExpandEx(HTLITEM item, UINT code, BOOL recursive) {
  RequestLayout();
  std::vector<HTLITEM> targets;
  if (item == TLI_ROOT) {
    // The targets are collected before anything is changed, so the loop below does not depend on
    // sibling links that a notified owner may alter.
    for (TreeElement* e = m_store.Root()->FirstChild(); e != nullptr; e = e->NextSibling()) targets.push_back(e);
  } else if (IsRealItem(item)) {
    targets.push_back(item);
  } else {
    m_store.Errors().Record(TLC_E_POINTER);
    return 0;
  }
  std::vector<std::pair<UINT, HTLITEM>> changes;
  if (recursive) changes.reserve(500);
  auto* collect = recursive ? &changes : nullptr;
  for (HTLITEM t : targets) {
    UINT c = code;
    // Code 3 toggles and is turned into 1 (collapse) or 2 (expand) for each target by its own
    // state. Toggling the root can therefore open some branches and close others.
    if (c == 3) c = (t->state & TLIS_EXPANDED) ? 1 : 2;
    if (c == 1) {
      Collapse(t, recursive != 0, collect);
      if (!recursive) {
        // Collapsing shortens the content. The layout is brought up to date and the present target
        // applied again, so the scroll position is judged by the new height.
        EnsureLayout();
        SetScrollY(m_target.y, FALSE);
      }
    } else if (c == 2) {
      ExpandOne(t, recursive != 0, collect);
    } else if (c == 0x8000) {
      if (t->children.count > 0) {
        // Each pass deletes the first child, so the next one moves up, until none is left. The
        // drag record is pruned for each child before it goes. The owner is then told that the
        // item collapsed.
        while (TreeElement* child = t->FirstChild()) {
          PruneDragRecord(child);
          m_store.Delete(child);
        }
        Repaint();
        NotifyItem(TLCN_ITEMCOLLAPSED, t, nullptr, 0, 0, 0);
      }
    }
  }
  // Recursive operations report here, after all targets have been changed and in the order of the
  // changes, so a handler sees the finished tree and not one halfway through.
  for (const auto& change : changes) NotifyItem(change.first, change.second, nullptr, 0, 0, 0);
  Repaint();
  return 1;
}

BOOL COVTreeListCtrl::EnsureVisibleIndex(HTLITEM item) {
  const int index = IsRealItem(item) ? m_store.IndexOf(item) : -1;
  if (index < 0) {
    m_store.Errors().Record(TLC_E_POINTER);
    return 0;
  }
  EnsureLayout();
  // Counts in rows of one common height: index 12 with rows of 20 scrolls to 240, which asks for
  // that row at the top of the view.
  SetScrollY(index * RowHeight(nullptr), FALSE);
  Repaint();
  return 1;
}

HTLITEM COVTreeListCtrl::HitTest(int x, int y) {
  const RECT& items = m_areas[TLCA_ITEMS];
  const POINT client{x, y};
  if (!::PtInRect(&items, client)) return nullptr;
  EnsureLayout();
  // From the window to the content: the corner of the items area is subtracted and the scroll
  // position added. A click at y 70 with the area at 20 and 150 scrolled lies at 200.
  const POINT p{x - items.left + m_shown.x, y - items.top + m_shown.y};
  auto hits = [&](TreeElement* e) {
    RECT r = e->rect;
    if (m_style2 & TLCS2_HITINSETS) {
      r.left += e->insets.left;
      r.top += e->insets.top;
      r.right -= e->insets.right;
      r.bottom -= e->insets.bottom;
    }
    bool hit = ::PtInRect(&r, p) != 0;
    // The owner has the last word. Bit 0x1 turns a miss into a hit, bit 0x2 a hit into a miss, and
    // with both set the item is missed.
    if (m_style2 & TLCS2_OWNERHITTEST) {
      TLCHITTESTINFO info{e, p.x, p.y, r, 0};
      Notify(TLCN_HITTESTITEM, reinterpret_cast<LPARAM>(&info));
      if (info.result & 0x1) hit = true;
      if (info.result & 0x2) hit = false;
    }
    return hit;
  };
  // The quick search is used only when the owner is not asked about hits, since the owner might
  // claim a point for a row that does not span it.
  if (m_viewMode == 0 && (m_style2 & TLCS2_OWNERHITTEST) == 0) {
    // Rows are stacked in display order: the one row that spans y.
    auto it = std::upper_bound(m_rows.begin(), m_rows.end(), p.y, [](int py, HTLITEM e) { return py < e->rect.top; });
    if (it == m_rows.begin()) return nullptr;
    // The search found the first row that starts below the point, so the one before it is the
    // candidate. With rows at 0, 20 and 40 and y 25 it found 40 and steps back to 20. The final
    // test still refuses points beside or below that row.
    --it;
    return hits(*it) ? *it : nullptr;
  }
  TreeElement* root = m_store.Root();
  if (m_viewMode == 1) {
    for (TreeElement* e = root->FirstChild(); e != nullptr; e = e->NextSibling())
      if ((e->state & TLIS_VISIBLE) && hits(e)) return e;
    return nullptr;
  }
  for (TreeElement* e = FirstShown(root); e != nullptr; e = NextShown(e, root))
    if (hits(e)) return e;
  return nullptr;
}

int COVTreeListCtrl::GetColumnsRight(int n) {
  if (m_pHeader == nullptr || m_pHeader->GetSafeHwnd() == nullptr || n <= 0) return 0;
  const int columns = m_pHeader->GetItemCount();
  n = std::min(n, columns);
  // At least one place, so that data() is valid even for a header without columns.
  std::vector<int> order(static_cast<size_t>(std::max(columns, 1)));
  m_pHeader->GetOrderArray(order.data(), columns);
  int x = m_areas[TLCA_HEADER].left;
  // Columns are added up in display order, which differs from their index once the user has
  // dragged them. With widths of 200 and 100 and the header at 0, n = 2 gives 300; a larger n than
  // there are columns counts as all of them.
  for (int i = 0; i < n; ++i) {
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    m_pHeader->GetItem(order[static_cast<size_t>(i)], &item);
    x += item.cxy;
  }
  return x;
}

CImageList* COVTreeListCtrl::GetImageList(int kind) {
  if (kind != 0 && kind != 2 && kind != 3) {
    m_store.Errors().Record(TLC_E_INVALIDARG);
    return nullptr;
  }
  return m_imageLists[kind];
}

// Image lists stay the caller's: the control keeps the pointer and does not delete it. The list
// must outlive its use here, and the returned one is the caller's to dispose of.
CImageList* COVTreeListCtrl::SetImageList(CImageList* list, int kind) {
  if (kind != 0 && kind != 2 && kind != 3) {
    m_store.Errors().Record(TLC_E_INVALIDARG);
    return nullptr;
  }
  CImageList* previous = m_imageLists[kind];
  // A state list without the five state images leaves the built-in one in use.
  if (kind == 3 && (list == nullptr || list->GetImageCount() < 5)) list = nullptr;
  m_imageLists[kind] = list;
  RequestLayout();
  Repaint();
  return previous;
}

int COVTreeListCtrl::SetViewMode(int mode, BOOL force) {
  const int previous = m_viewMode;
  if (previous != mode || force) {
    m_viewMode = mode;
    RequestLayout();
    // A scroll position of the old arrangement means nothing in the new one, so both positions
    // return to the top without a glide.
    m_target = m_shown = POINT{0, 0};
    Repaint();
    Notify(TLCN_VIEWMODECHANGED, 0);
  }
  return previous;
}

SIZE COVTreeListCtrl::SetIconCellSize(int width, int height) {
  const SIZE previous = m_iconCell;
  if (previous.cx != width || previous.cy != height) {
    m_iconCell = SIZE{width, height};
    RequestLayout();
    // The number tells the owner which setting changed: 1 and 2 for the large and small image
    // size, 4 for the cell size, 8 for the flow direction.
    Notify(TLCN_VIEWSETTINGCHANGED, 4);
  }
  return previous;
}

int COVTreeListCtrl::SetFlowDirection(int direction) {
  const int previous = m_flow;
  if (previous != direction) {
    m_flow = direction;
    RequestLayout();
    Repaint();
    Notify(TLCN_VIEWSETTINGCHANGED, 8);
  }
  return previous;
}

SIZE COVTreeListCtrl::SetImageSize(BOOL large, int width, int height) {
  SIZE& size = large ? m_largeImage : m_smallImage;
  const SIZE previous = size;
  if (previous.cx != width || previous.cy != height) {
    size = SIZE{width, height};
    Notify(TLCN_VIEWSETTINGCHANGED, large ? 1 : 2);
  }
  RequestLayout();
  Repaint();
  return previous;
}

BOOL COVTreeListCtrl::SortChildren(HTLITEM item, BOOL ascending, BOOL recursive, int) {
  m_store.SortChildren(item, ascending, recursive);
  return 1;
}

BOOL COVTreeListCtrl::SortChildrenCB(HTLITEM item, int column, BOOL ascending, BOOL recursive,
                                     TLCCOMPAREFUNC compare) {
  return m_store.SortChildrenCB(item, column, ascending, recursive, m_textCallback, compare);
}

BOOL COVTreeListCtrl::SetNotifyTarget(int message, CWnd* window) {
  // A number of 0 or less switches the message route off, because Notify asks for more than 0. A
  // null window leaves the present owner in place, so the message can be changed alone.
  m_notifyMessage = message;
  if (window != nullptr) m_pNotifyWnd = window;
  return 1;
}

CHeadCtrlEx* COVTreeListCtrl::GetHeaderCtrl() {
  // Null also when the header object exists but its window is gone, so callers can use the result
  // without another test.
  return (m_pHeader != nullptr && m_pHeader->GetSafeHwnd() != nullptr) ? m_pHeader : nullptr;
}

BOOL COVTreeListCtrl::GetModuleInfo(TLCMODULEINFO* info) {
  if (info == nullptr || info->size != sizeof(TLCMODULEINFO)) return 0;
  info->version = 2;
  info->flags = 0;
  info->modulePath[0] = 0;
  ::GetModuleFileNameW(nullptr, info->modulePath, 260);
  // A path that does not fit is cut off, and on older systems without a closing zero; the last
  // place is therefore set in any case.
  info->modulePath[259] = 0;
  return 1;
}

void COVTreeListCtrl::InvalidateItem(HTLITEM item) {
  if (m_hWnd == nullptr) return;
  const RECT& items = m_areas[TLCA_ITEMS];
  // Anything that is not a real item, null included, stands for the whole items area.
  if (!IsRealItem(item)) {
    ::InvalidateRect(m_hWnd, &items, FALSE);
    return;
  }
  EnsureLayout();
  RECT r = item->rect;
  ::OffsetRect(&r, items.left - m_shown.x, items.top - m_shown.y);
  if (m_viewMode == 0) {
    // In the list mode a row is painted over the full width, for selection and columns, so the
    // item's own left and right edges would leave parts of it stale.
    r.left = items.left;
    r.right = items.right;
  }
  ::InvalidateRect(m_hWnd, &r, TRUE);
}

int COVTreeListCtrl::GetHotScrollButton(BOOL* pressed, RECT* rect) {
  if (pressed) *pressed = m_hotPressed;
  if (rect) {
    int kind = 0;
    // Each scroll button has a bit of its own. When the mouse is over none of them, the rectangle
    // is empty.
    switch (m_hotPart) {
      case 2: kind = TLCA_BUTTONUP; break;
      case 4: kind = TLCA_BUTTONDOWN; break;
      case 8: kind = TLCA_BUTTONLEFT; break;
      case 16: kind = TLCA_BUTTONRIGHT; break;
      default: break;
    }
    *rect = kind ? m_areas[kind] : RECT{0, 0, 0, 0};
  }
  return m_hotPart;
}

COV_LabelDlg* COVTreeListCtrl::EditLabel(HTLITEM item, LPCWSTR text, const RECT* rect) {
  if (!IsRealItem(item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return nullptr;
  }
  // The item is brought into view before its rectangle is used, as the editor's place depends on
  // the scroll position. The later rectangle is in client coordinates, because the editor is a
  // child of this window.
  EnsureVisible(item, FALSE);
  RECT r{};
  if (rect != nullptr) {
    r = *rect;
  } else {
    r = item->rect;
    ::OffsetRect(&r, m_areas[TLCA_ITEMS].left - m_shown.x, m_areas[TLCA_ITEMS].top - m_shown.y);
    // Without a rectangle from the caller the editor takes the item's place but at most 150 pixels
    // in width.
    r.right = std::min(r.right, r.left + 150);
  }
  auto* editor = new COV_LabelDlg;
  editor->AddListener(static_cast<COV_LabelDlgListener*>(this), 0);
  if (!editor->Create(reinterpret_cast<LPARAM>(item), text != nullptr ? text : item->text, r, this,
                      WS_CHILD | WS_VISIBLE, WS_EX_CONTROLPARENT)) {
    delete editor;  // a failed editor stays its creator's
    return nullptr;
  }
  return editor;
}

void COVTreeListCtrl::OnLabelEditEnd(COV_Sender& sender) {
  auto* editor = static_cast<COV_LabelDlg*>(sender.GetSender());
  if (editor == nullptr) return;
  // The handle travelled through the editor as a plain number and is turned back here. The text
  // passed on belongs to the editor, so it is valid only while the notification runs.
  HTLITEM item = reinterpret_cast<HTLITEM>(editor->GetItem());
  // The owner changes the text if it wants to; the control leaves it.
  if (editor->GetState() & OVLABEL_CANCELLED)
    NotifyItem(TLCN_CANCELLABELEDIT, item, nullptr, 0, 0, 0);
  else
    NotifyItem(TLCN_ENDLABELEDIT, item, nullptr, reinterpret_cast<LPARAM>(editor->GetText().c_str()), 0, 0);
}

BOOL COVTreeListCtrl::PreTranslateThreadMessage(MSG* message) {
  CWinThread* thread = AfxGetThread();
  if (thread == nullptr || message == nullptr) return 0;
  return thread->PreTranslateMessage(message);
}

UINT COVTreeListCtrl::SetTextFormat(UINT format) {
  const UINT previous = m_textFormat;
  m_textFormat = format;
  return previous;
}

COV_ScrollBar* COVTreeListCtrl::GetScrollBarCtrl(int which) {
  if (which == 1) return m_pVScroll;
  if (which == 0) return m_pHScroll;
  return nullptr;
}

BOOL COVTreeListCtrl::HideHeader(BOOL hide) {
  const BOOL previous = m_headerHidden;
  m_headerHidden = hide != 0;
  if (m_pHeader != nullptr && m_pHeader->GetSafeHwnd() != nullptr) m_pHeader->ShowWindow(hide ? SW_HIDE : SW_SHOW);
  return previous;
}

DWORD COVTreeListCtrl::SetFaderStyle(BOOL horizontal, int second, DWORD set, DWORD clear) {
  // Four style words lie in one array: 0 and 1 for the vertical pair, 2 and 3 for the horizontal
  // one.
  DWORD& word = m_faderStyle[(horizontal ? 2 : 0) + (second ? 1 : 0)];
  const DWORD previous = word;
  // Clears first and then sets, so a bit named in both masks ends up set, the reverse of
  // ModifyItemStateEx. From 6, clearing 2 and setting 1 gives 5.
  word = set | (previous & ~clear);
  return previous;
}

DWORD COVTreeListCtrl::GetFaderStyle(BOOL horizontal, int second) {
  return m_faderStyle[(horizontal ? 2 : 0) + (second ? 1 : 0)];
}

void COVTreeListCtrl::SetRoundCorners(SIZE size) {
  m_cornerSize = size;
  // The region was cut for the old corners. It is only dropped here, without a repaint.
  if (m_shapeRegion != nullptr) ::DeleteObject(m_shapeRegion);
  m_shapeRegion = nullptr;
}

void COVTreeListCtrl::GetRoundCorners(SIZE* size) {
  if (size) *size = m_cornerSize;
}

void COVTreeListCtrl::GetPaintCounters(int* row, int* level) {
  if (row) *row = m_paintRow;
  if (level) *level = m_paintLevel;
}

BOOL COVTreeListCtrl::SetItemInsets(HTLITEM item, const RECT* insets) {
  if (!IsRealItem(item) || insets == nullptr) {
    m_store.Errors().Record(TLC_E_POINTER);
    return 0;
  }
  EnsureLayout();
  const int w = item->rect.right - item->rect.left, h = item->rect.bottom - item->rect.top;
  if (insets->left < 0 || insets->top < 0 || insets->right < 0 || insets->bottom < 0) return 0;
  // Insets that would overlap are refused as a whole, and the old ones stay. For an item 100 wide,
  // 60 on the left and 50 on the right make 110 and fail. This refusal records no error, only the
  // return value shows it.
  if (insets->left + insets->right > w || insets->top + insets->bottom > h) return 0;
  item->insets = *insets;
  return 1;
}

BOOL COVTreeListCtrl::GetItemInsets(HTLITEM item, RECT* insets) {
  if (!IsRealItem(item) || insets == nullptr) {
    m_store.Errors().Record(TLC_E_POINTER);
    return 0;
  }
  *insets = item->insets;
  return 1;
}

BOOL COVTreeListCtrl::SetItemInsetsFromRect(HTLITEM item, const RECT* rect) {
  if (!IsRealItem(item) || rect == nullptr) {
    m_store.Errors().Record(TLC_E_POINTER);
    return 0;
  }
  EnsureLayout();
  RECT client = item->rect;
  ::OffsetRect(&client, m_areas[TLCA_ITEMS].left - m_shown.x, m_areas[TLCA_ITEMS].top - m_shown.y);
  // Turns a rectangle in client coordinates into distances from the item's edges. With the item at
  // 10, a left edge of 15 gives 5, and one of 5 lies outside and gives 0.
  item->insets.left = std::max(0L, static_cast<long>(rect->left - client.left));
  item->insets.top = std::max(0L, static_cast<long>(rect->top - client.top));
  item->insets.right = std::max(0L, static_cast<long>(client.right - rect->right));
  item->insets.bottom = std::max(0L, static_cast<long>(client.bottom - rect->bottom));
  return 1;
}

void COVTreeListCtrl::InvalidateItemHeight(HTLITEM item) {
  if (IsRealItem(item)) {
    // -1 means not measured. One item is marked when its own content changed; with null all of
    // them are, as SetFont needs it.
    item->cachedHeight = -1;
  } else {
    for (TreeElement* e = m_store.Root()->FirstChild(); e != nullptr; e = m_store.NextPreOrder(e, false))
      e->cachedHeight = -1;
  }
  RequestLayout();
}

bool COVTreeListCtrl::SetScrollPosition(POINT point, BOOL repaint) {
  EnsureLayout();
  SetScrollX(point.x, TRUE);
  SetScrollY(point.y, TRUE);
  if (repaint) Repaint();
  return true;
}

POINT COVTreeListCtrl::GetScrollPosition() {
  // Answers where the view is heading, not where it is drawn. During a glide the two differ, and
  // code that maps mouse points must use m_shown instead.
  g_scrollPosition = m_target;
  return g_scrollPosition;
}

SIZE COVTreeListCtrl::GetContentSize() {
  EnsureLayout();
  // At least 1 in each direction, so an empty list does not give callers a size of 0.
  return SIZE{std::max<LONG>(1, m_content.cx), std::max<LONG>(1, m_content.cy)};
}

void COVTreeListCtrl::CalcCtrlRectForItemsArea(RECT* rect) {
  if (rect == nullptr) {
    m_store.Errors().Record(TLC_E_POINTER);
    return;
  }
  const RECT& ctrl = m_areas[TLCA_CONTROL];
  const RECT& items = m_baseAreas[TLCA_ITEMS];
  // Adds what the control has around the items area to the right and bottom edges; left and top
  // stay. With a control 300 wide and an items area of 280, right grows by 20.
  rect->right += (ctrl.right - ctrl.left) - (items.right - items.left);
  rect->bottom += (ctrl.bottom - ctrl.top) - (items.bottom - items.top);
}

void COVTreeListCtrl::SetItemOwnerDraw(HTLITEM item, int, BOOL on) {
  if (!IsRealItem(item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return;
  }
  if (on)
    item->state |= TLIS_OWNERDRAWCELLS;
  else
    item->state &= ~TLIS_OWNERDRAWCELLS;
  InvalidateItem(item);
}

HTLITEM COVTreeListCtrl::GetRelatedItem(HTLITEM item, int relation) {
  if (!IsRealItem(item)) return nullptr;
  switch (relation) {
    case 1:
      if (TreeElement* s = item->NextSibling()) return s;
      return item->FirstChild();
    case 2:
      if (TreeElement* c = item->FirstChild()) return c;
      return item->NextSibling();
    case 4: {
      TreeElement* prev = item->PrevSibling();
      if (prev == nullptr) return nullptr;
      TreeElement* deepest = prev->FirstChild();
      if (deepest == nullptr) return prev;
      while (TreeElement* n = GetRelatedItem(deepest, 1)) deepest = n;
      return deepest;
    }
    case 8:
    case 16: {
      TreeElement* last = item;
      // Follows a run of selected items, backwards with relation 4 or forwards with relation 2,
      // and returns its last member. If the neighbour is not selected, that is the given item
      // itself.
      for (TreeElement* e = GetRelatedItem(item, relation == 8 ? 4 : 2); e != nullptr && (e->state & TLIS_SELECTED);
           e = GetRelatedItem(e, relation == 8 ? 4 : 2))
        last = e;
      return last;
    }
    default:
      return nullptr;
  }
}

// Only marks the layer as outdated, so several changes in a row cost nothing more than one.
void COVTreeListCtrl::RefreshBackgroundLayer() { m_layerValid = false; }

void COVTreeListCtrl::Repaint(bool everything) {
  if (m_hWnd == nullptr) return;
  // By default just the items area is repainted. Header, buttons and frame need the full form,
  // which colour and style changes ask for.
  if (everything)
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
  else
    ::InvalidateRect(m_hWnd, &m_areas[TLCA_ITEMS], FALSE);
}

void COVTreeListCtrl::ShowDropMarker(int x, int y) {
  // Insertion marker of the icon views: the target cell under a content point.
  const RECT& items = m_areas[TLCA_ITEMS];
  const int cw = m_iconCell.cx, rh = RowHeight(nullptr);
  const int column = (x > items.left && cw > 0) ? x / cw : 0;
  const int row = (y > items.top && rh > 0) ? y / rh : 0;
  m_drag.markerDrawn = FALSE;
  // The first cell stands for "before everything", so the target is the marker TLI_FIRST and not
  // an element. The marker is only drawn when the first item may be moved.
  if (column == 0 && row == 0) {
    m_drag.target = TLI_FIRST;
    TreeElement* first = m_store.FirstChild(TLI_ROOT);
    if (first != nullptr && (first->state & TLIS_MOVABLE)) m_drag.markerDrawn = TRUE;
    return;
  }
  const int perRow = cw > 0 ? std::max(1, static_cast<int>((items.right - items.left) / cw)) : 1;
  TreeElement* target = m_store.AtIndex(column + row * perRow, m_viewMode == 0);
  m_drag.target = target;
  if (target != nullptr && (target->state & TLIS_MOVABLE)) m_drag.markerDrawn = TRUE;
}

// ==== window messages ==========================================================================

LRESULT COVTreeListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      // The base class handles the creation first, and the control then sets up its areas and
      // children in a window that MFC already knows.
      const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      OnCreate();
      return r;
    }
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      // Claims that the background is erased. OnPaint draws everything, and a separate erase would
      // only flicker.
      return 1;
    case WM_SIZE:
      OnSize();
      break;
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      OnScrollMessage(message == WM_VSCROLL, LOWORD(wParam));
      return 0;
    case WM_SETFOCUS:
      NotifyItem(TLCN_FOCUS, nullptr, nullptr, 1, 0, 0);
      break;
    case WM_KILLFOCUS:
      NotifyItem(TLCN_FOCUS, nullptr, nullptr, 0, 0, 0);
      break;
    case WM_GETDLGCODE:
      // Without this a dialog would keep the arrow, Tab and Enter keys for its own navigation.
      if (m_style & TLCS_WANTKEYS) return DLGC_WANTALLKEYS;
      break;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      // WM_NOTIFY can come from any child, so only the control's own header is listened to. Its
      // click record is passed on as it is; a changed width or order moves the columns and needs a
      // new layout.
      if (hdr != nullptr && m_pHeader != nullptr && hdr->hwndFrom == m_pHeader->GetSafeHwnd()) {
        if (hdr->code == HDN_ITEMCLICKW) Notify(TLCN_COLUMNCLICK, lParam);
        if (hdr->code == HDN_ITEMCHANGEDW || hdr->code == HDN_ENDDRAG) {
          RequestLayout();
          Repaint();
        }
      }
      break;
    }
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: {
      TLCMOUSEINFO info{};
      info.keyFlags = static_cast<UINT>(wParam);
      // The cast to short keeps the sign. While the mouse is captured it can be left of or above
      // the window, and 0xFFFB must be read as -5 and not as 65531.
      info.x = static_cast<short>(LOWORD(lParam));
      info.y = static_cast<short>(HIWORD(lParam));
      switch (message) {
        case WM_MOUSEMOVE:
          info.kind = 1;
          if (m_style2 & TLCS2_FOCUSONHOVER) ::SetFocus(m_hWnd);
          // Windows reports leaving only once for each request. The flag avoids asking on every
          // move and is cleared in WM_MOUSELEAVE, so the next move asks again.
          if (!m_trackingLeave) {
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
            m_trackingLeave = ::TrackMouseEvent(&track) != 0;
          }
          break;
        // This message carries neither a position nor key states, so the cursor is asked for and
        // the last known keys are used.
        case WM_MOUSELEAVE: {
          info.kind = 2;
          m_trackingLeave = false;
          POINT p{};
          ::GetCursorPos(&p);
          ::ScreenToClient(m_hWnd, &p);
          info.x = p.x;
          info.y = p.y;
          info.keyFlags = m_lastKeys;
          break;
        }
        case WM_LBUTTONDOWN:
          info.kind = 4;
          ::SetCapture(m_hWnd);
          ::SetFocus(m_hWnd);
          // Taking the focus runs handlers of other windows, and one of them may move it
          // elsewhere. The click is then dropped, so it does not select anything in a control that
          // is not active.
          if (::GetFocus() != m_hWnd) return 0;
          break;
        case WM_LBUTTONUP:
          info.kind = 8;
          // Releases the capture only if this window still holds it; otherwise it would be taken
          // from another window.
          if (::GetCapture() == m_hWnd) ::ReleaseCapture();
          break;
        case WM_LBUTTONDBLCLK: info.kind = 16; break;
        case WM_RBUTTONDOWN:
          info.kind = 32;
          ::SetFocus(m_hWnd);
          break;
        case WM_RBUTTONUP: info.kind = 64; break;
        default: info.kind = 128; break;
      }
      DispatchMouse(info, static_cast<DWORD>(::GetMessageTime()));
      return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_USER + 224: {
      // The private message passes a wheel step on to a control without the focus. One that has
      // the focus gets WM_MOUSEWHEEL itself and would scroll twice.
      if (message == WM_USER + 224 && ::GetFocus() == m_hWnd) return 0;
      TLCMOUSEINFO info{};
      info.kind = 256;
      if (message == WM_MOUSEWHEEL) {
        info.wheelDelta = static_cast<short>(HIWORD(wParam));
        info.keyFlags = LOWORD(wParam);
        // Wheel messages give screen coordinates, unlike the button and move messages above. The
        // cursor position in the other branch is left unconverted for that reason, so both forms
        // agree.
        info.x = static_cast<short>(LOWORD(lParam));
        info.y = static_cast<short>(HIWORD(lParam));
      } else {
        info.wheelDelta = static_cast<short>(wParam);
        POINT p{};
        ::GetCursorPos(&p);
        info.x = p.x;
        info.y = p.y;
      }
      DispatchMouse(info, static_cast<DWORD>(::GetMessageTime()));
      return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      OnKey(message, static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      // Keys the control has asked for end here. System keys still go on to the default handling,
      // which Alt combinations such as Alt+F4 need.
      if ((m_style & TLCS_WANTKEYS) && (message == WM_KEYDOWN || message == WM_KEYUP)) return 0;
      break;
    case WM_HELP:
      if (m_pNotifyWnd != nullptr && m_pNotifyWnd->GetSafeHwnd() != nullptr)
        ::SendMessageW(m_pNotifyWnd->GetSafeHwnd(), WM_HELP, 0, 0);
      return 1;
    case WM_DESTROY:
      ::KillTimer(m_hWnd, kTimerAutoScroll);
      ::KillTimer(m_hWnd, kTimerScrollRepeat);
      ::KillTimer(m_hWnd, kTimerGlide);
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void COVTreeListCtrl::OnSize() {
  if (m_style2 & TLCS2_CORNERREGION) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // Cuts the square where the two scroll bars would meet out of the window. With bars of 16
    // pixels the last 16 by 16 pixels at the bottom right are gone. The combined region belongs to
    // Windows after SetWindowRgn and must not be deleted here.
    HRGN whole = ::CreateRectRgnIndirect(&client);
    const int w = m_areas[TLCA_VSCROLL].right - m_areas[TLCA_VSCROLL].left;
    const int h = m_areas[TLCA_HSCROLL].bottom - m_areas[TLCA_HSCROLL].top;
    HRGN corner = ::CreateRectRgn(client.right - w, client.bottom - h, client.right, client.bottom);
    ::CombineRgn(whole, whole, corner, RGN_DIFF);
    ::DeleteObject(corner);
    ::SetWindowRgn(m_hWnd, whole, TRUE);
  }
  Notify(TLCN_SIZED, 0);
  RefreshBackgroundLayer();
  if (m_shapeRegion != nullptr) ::DeleteObject(m_shapeRegion);
  m_shapeRegion = nullptr;
}

void COVTreeListCtrl::OnTimer(UINT_PTR id) {
  if (id == kTimerAutoScroll) {
    // One 100 ms timer drives both the scrolling during a drag and the hover delay, so changing
    // its period changes the hover time as well.
    AutoScrollTick();
    OnHoverTick();
    return;
  }
  if (id == kTimerScrollRepeat) {
    // Repeat n (1 to 7) comes 600 / (2n) ms after the one before, later ones every 42 ms.
    ++m_repeatCount;
    if (m_hotPressed) ScrollButtonStep(m_hotPart, false);
    // The count has just been raised, so the first repeat uses 1. The periods run 300, 150, 100,
    // 75, 60, 50, 42 and then stay at 42: the longer the button is held, the faster it scrolls.
    const int period = m_repeatCount <= 7 ? 600 / (2 * m_repeatCount) : 42;
    ::SetTimer(m_hWnd, kTimerScrollRepeat, static_cast<UINT>(std::max(period, 42)), nullptr);
    return;
  }
  if (id == kTimerGlide) {
    LARGE_INTEGER now{}, frequency{};
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&frequency);
    // The time since the last tick in seconds, measured and not assumed, so the glide keeps its
    // speed when timer messages come late. The very first tick has nothing to compare with and
    // takes the timer's nominal 0.03.
    const double dt = (m_lastGlideCount == 0 || frequency.QuadPart == 0)
                          ? 0.03
                          : static_cast<double>(now.QuadPart - m_lastGlideCount) / static_cast<double>(frequency.QuadPart);
    // Stored on each tick, also when nothing moves. A glide that starts after a pause would
    // otherwise see the whole pause as one step and jump.
    m_lastGlideCount = now.QuadPart;
    if (m_shown.x != m_target.x || m_shown.y != m_target.y) GlideStep(dt);
  }
}

void COVTreeListCtrl::OnScrollMessage(bool vertical, int code) {
  EnsureLayout();
  COV_ScrollBar* bar = vertical ? m_pVScroll : m_pHScroll;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  // The thumb position is read from the bar, as the message itself carries only 16 bits of it and
  // long lists go beyond that. Without a bar the record stays zero.
  if (bar != nullptr) bar->GetScrollInfo(&si, SIF_ALL);
  switch (code) {
    case SB_LINEUP: LineStep(vertical, -1); break;
    case SB_LINEDOWN: LineStep(vertical, 1); break;
    case SB_PAGEUP:
      // Vertical paging goes through PageStep, while sideways a page is simply the visible width.
      // Both start from the target, so quick clicks add up even while the view is still gliding.
      if (vertical) PageStep(-1); else SetScrollX(m_target.x - PageWidth(), TRUE);
      break;
    case SB_PAGEDOWN:
      if (vertical) PageStep(1); else SetScrollX(m_target.x + PageWidth(), TRUE);
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      if (vertical) SetScrollY(si.nTrackPos, TRUE); else SetScrollX(si.nTrackPos, TRUE);
      break;
    case SB_TOP:
      if (vertical) SetScrollY(0, TRUE); else SetScrollX(0, TRUE);
      break;
    case SB_BOTTOM:
      if (vertical) SetScrollY(m_content.cy, TRUE); else SetScrollX(m_content.cx, TRUE);
      break;
    default:
      break;
  }
}
