#include "skin/treelist/TreeListView.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "config/IniFile.h"
#include "platform/win32/system/MulDiv.h"
#include "platform/mfc/ImageList.h"
#include "platform/win32/profile/Profile.h"
#include "skin/controls/HeadCtrlEx.h"
#include "skin/controls/ScrollBar.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/GenericBlt.h"
#include "skin/drawing/UILanguage.h"
#include "skin/treelist/TreeListBaseListbox.h"
#include "skin/treelist/TreeListCtrl.h"

namespace {

// Slot order of the colour table; GetColor's search order is the same.
constexpr UINT kColorBits[15] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x800, 0x1000,
                                 0x40, 0x80, 0x100, 0x200, 0x400, 0x2000, 0x4000};
constexpr COLORREF kColorDefaults[15] = {0xFFFFFF, 0x9B3700, 0x525252, 0xFFFFFF, 0x9B3700, 0xEFEFEF, 0xFFFFFF, 0x000000,
                                         0x787878, 0xC8C8C8, 0x787878, 0xFFFFFFFF, 0xFFFFFF, 0xFFFFFFFF, 0};

int SlotOf(UINT bit) {
  for (int i = 0; i < 15; ++i)
    if (kColorBits[i] == bit) return i;
  return -1;
}

bool Real(HTLITEM e) { return e != nullptr && reinterpret_cast<intptr_t>(e) > 0; }

}  // namespace

OVTLCVIEWTEMPLATE::OVTLCVIEWTEMPLATE() { std::fill(std::begin(colors), std::end(colors), static_cast<COLORREF>(-1)); }

COV_OVTLCView::COV_OVTLCView() {
  std::copy(std::begin(kColorDefaults), std::end(kColorDefaults), std::begin(m_colors));
  m_look.size = sizeof(TLCLOOKINFO);
}

COV_OVTLCView::~COV_OVTLCView() {
  DestroyControl();
  delete m_pFont;
  for (StateIcons& s : m_stateIcons) {
    if (s.set) ::DestroyIcon(s.set);
    if (s.clear) ::DestroyIcon(s.clear);
    if (s.third) ::DestroyIcon(s.third);
  }
  for (HICON& i : m_expandIcons)
    if (i) ::DestroyIcon(i);
  for (COV_DIB*& b : m_pCtrlBkg) delete b;
  delete m_pBkgBorders;
  delete m_pOverlay;
  delete m_pOverlayBlend;
}

int COV_OVTLCView::ScaleX(int x) const { return m_dpi ? ::MulDiv(x, 96, 96) : x; }
int COV_OVTLCView::ScaleY(int y) const { return m_dpi ? ::MulDiv(y, 96, 96) : y; }

HWND COV_OVTLCView::GetControlHwnd() const { return m_pCtrl != nullptr ? m_pCtrl->GetSafeHwnd() : nullptr; }

COV_OVTLCViewItem* COV_OVTLCView::ItemOf(HTLITEM element) const {
  if (m_pCtrl == nullptr || !Real(element)) return nullptr;
  return reinterpret_cast<COV_OVTLCViewItem*>(m_pCtrl->GetItemData(element));
}

// ---- creation ----------------------------------------------------------------------------

int COV_OVTLCView::Create(CWnd* parent, int a, int b, int c, int d, LPCWSTR colorFile, LPCWSTR colorSection) {
  m_dpi = false;  // the program's DPI scaling is not active on this platform
  m_pParent = parent;
  m_work.Empty();
  m_style = 0x00F28007;
  m_pBackground = m_pBackground2 = nullptr;
  m_rects[kPlacement] = RECT{a, b, c, d};
  m_rects[kTreelist] = RECT{a + 3, b + 20, c - 20, d - 20};
  m_style |= TLCS_VSCROLL | TLCS_HSCROLL | TLCS_HEADER;
  m_rects[kHScroll] = RECT{a + 2, d - 18, c - 18, d - 2};
  m_rects[kVScroll] = RECT{c - 18, b + 2, c - 2, d - 18};
  m_rects[kHeader] = RECT{a + 2, b + 2, c - 19, b + 20};
  m_rowHeight = 17;
  m_iconContent = RECT{0, 0, 92, 92};
  ComputeIconCell();
  if (colorFile != nullptr && colorSection != nullptr)
    ReadColorFile(colorFile, colorSection);
  else
    SetSystemColors();
  m_look = TLCLOOKINFO{};
  m_look.size = sizeof(TLCLOOKINFO);
  m_look.mask = TLCLI_HEADERLINECOLOR | TLCLI_HEADERTEXTCOLOR;
  m_look.headerLineColor = m_look.headerTextColor = m_colors[0];

  COVTreeListBaseV1_19* created = nullptr;
  if (m_pFactory != nullptr) {
    COVTreeListBaseV1_19* made = m_pFactory->Create(parent, m_rects[kPlacement], nullptr, nullptr,
                                                     static_cast<UINT>(-1), 0, 0, 0);
    created = made;
  } else {
    created = CreateTreeListCtrl(parent, m_rects[kPlacement], nullptr, nullptr, static_cast<UINT>(-1), 0, 0, 0,
                                 nullptr);
  }
  if (created == nullptr) {
    ::MessageBoxW(parent != nullptr ? parent->GetSafeHwnd() : nullptr,
                  L"Incompatible DLL Version! OVTLC not instantiated.", L"", MB_OK);
    return 1;
  }
  m_pCtrl = created;
  m_viewMode = 3;
  m_pCtrl->SetIndent(m_indent);
  m_rowHeight = ScaleY(m_rowHeight);
  m_pCtrl->SetItemHeight(m_rowHeight);
  m_pCtrl->SetBkColor(m_colors[1]);
  LOGFONTW lf{};
  lf.lfHeight = -16;
  lf.lfWeight = 400;
  lf.lfCharSet = 1;
  lf.lfOutPrecision = 1;
  lf.lfClipPrecision = 2;
  lf.lfQuality = 1;
  lf.lfPitchAndFamily = 0x22;
  wcscpy(lf.lfFaceName, L"Arial");
  SetFont(&lf, false);
  if (CHeadCtrlEx* header = m_pCtrl->GetHeaderCtrl()) SetUpNewHeader(header);
  SetViewStyle(m_viewMode);
  return 0;
}

void COV_OVTLCView::SetUpNewHeader(CHeadCtrlEx* header) {
  header->SetBackgroundBitmap(nullptr, nullptr, 3, 3, 1);
  // No text shadow; the room right of the last column is painted too.
  header->SetTextShadow(FALSE);
  header->SetFillRight(TRUE);
  header->SetDrawTextFormat(0x8024);
  // The skin's look of the list's first header: its ground, and the text
  // colour and font of the look record.
  if (m_headerGround != static_cast<COLORREF>(-1)) header->SetBackgroundColor(m_headerGround);
  if (m_pCtrl != nullptr && (m_look.mask & (TLCLI_HEADERTEXTCOLOR | TLCLI_HEADERLINECOLOR | TLCLI_HEADERFONT)) &&
      (m_pCtrl->GetStyle() & TLCS_HEADER))
    m_pCtrl->SetLookInfo(&m_look);
}

int COV_OVTLCView::DestroyControl() {
  if (m_pCtrl != nullptr) {
    CaptureColumns();
    COVTreeListBaseV1_19* ctrl = m_pCtrl;
    m_pCtrl = nullptr;
    m_pHeader = nullptr;
    if (m_pFactory != nullptr)
      m_pFactory->Destroy(ctrl);
    else
      DestroyTreeListCtrl(ctrl, nullptr);
  }
  m_pParent = nullptr;
  m_pOwner = nullptr;
  m_pBackground = m_pBackground2 = nullptr;
  return 1;
}

int COV_OVTLCView::ViewHook(int) { return 0; }

void COV_OVTLCView::SetOwner(COV_OVTLCBaseListbox* owner) { m_pOwner = owner; }

DWORD COV_OVTLCView::GetControlStyle() { return m_pCtrl != nullptr ? m_pCtrl->GetStyle() : 0; }
DWORD COV_OVTLCView::GetControlStyle2() { return m_pCtrl != nullptr ? m_pCtrl->GetStyle2() : 0; }

BOOL COV_OVTLCView::SetNotifyTarget(int message, CWnd* window) {
  return m_pCtrl != nullptr ? m_pCtrl->SetNotifyTarget(message, window) : FALSE;
}

BOOL COV_OVTLCView::HideHeader(BOOL hide) { return m_pCtrl != nullptr ? m_pCtrl->HideHeader(hide) : FALSE; }

BOOL COV_OVTLCView::GetUsableListRect(RECT* out) {
  if (out == nullptr) return FALSE;
  *out = m_rects[kList];
  RECT grown{};
  if (m_pCtrl != nullptr && m_pCtrl->GetAreaRect(TLCA_GROWN, &grown)) {
    out->right -= grown.right - grown.left;
    out->bottom -= grown.bottom - grown.top;
  }
  return TRUE;
}

void COV_OVTLCView::SetElementTextCapacity(int characters) {
  if (m_pCtrl != nullptr) m_pCtrl->SetTextCapacity(characters);
}

void COV_OVTLCView::ComputeIconCell() {
  const int m = m_cellMargin, r = m_rowHeight;
  const int w = m_iconContent.right - m_iconContent.left + 2 * m;
  const int h = m_iconContent.bottom - m_iconContent.top + 2 * (m + r);
  m_iconCellRect = RECT{-w / 2, -h / 2, -w / 2 + w, -h / 2 + h};
  m_iconRect = RECT{m_iconCellRect.left + m, m_iconCellRect.top + m, m_iconCellRect.right - m,
                    m_iconCellRect.top + m + (m_iconContent.bottom - m_iconContent.top)};
  m_iconTextRect = RECT{m_iconCellRect.left + m, m_iconCellRect.bottom - (2 * r + m - 2), m_iconCellRect.right - m,
                        m_iconCellRect.bottom - (m - 2)};
}

void COV_OVTLCView::SetViewStyle(int mode) {
  if (mode < 0 || mode > 8) mode = 0;
  const int previous = m_viewMode;
  m_viewMode = mode;
  if (m_pCtrl == nullptr) return;
  CaptureColumns();
  m_pHeader = nullptr;
  // A mode without a header drops the control's header; the one made when a
  // header mode follows starts plain and is set up as the first one was.
  const bool hadHeader = m_pCtrl->GetHeaderCtrl() != nullptr;
  const bool h = (m_pCtrl->GetStyle2() & 0x200) != 0;
  DWORD base = m_style & ~TLCS_HEADER;
  if (!h) base &= ~TLCS_SMOOTHSCROLL;
  DWORD withHeader = m_style;
  if (!h) withHeader &= ~TLCS_SMOOTHSCROLL;
  auto style = [&](DWORD s) {
    m_pCtrl->SetStyle(s);
    if (mode != 6) m_pCtrl->SetStyle2(m_pCtrl->GetStyle2() & ~TLCS2_KEEPHSCROLL);
  };
  switch (mode) {
    case 0:
    case 1:
      style(mode == 1 ? base | TLCS_VARHEIGHT : base);
      m_pCtrl->SetViewMode(0, FALSE);
      m_pCtrl->SetFlowDirection(1);
      break;
    case 2:
    case 3:
      style(mode == 3 ? withHeader | TLCS_VARHEIGHT : withHeader);
      m_pCtrl->SetViewMode(0, FALSE);
      m_pCtrl->SetFlowDirection(1);
      m_pHeader = m_pCtrl->GetHeaderCtrl();
      if (m_pHeader != nullptr && !hadHeader) SetUpNewHeader(m_pHeader);
      ApplyColumns();
      break;
    case 4: {
      style(base);
      m_pCtrl->SetViewMode(1, previous == 5);
      m_pCtrl->SetFlowDirection(1);
      const int w = m_iconCellRect.right - m_iconCellRect.left, hh = m_iconCellRect.bottom - m_iconCellRect.top;
      m_pCtrl->SetIconCellSize(w, hh);
      m_pCtrl->SetImageSize(TRUE, w, hh);
      break;
    }
    case 5:
      style(base);
      m_pCtrl->SetViewMode(1, previous == 4);
      m_pCtrl->SetFlowDirection(2);
      MeasureListCells();
      break;
    case 6:
      style(h ? base : base | TLCS_SMOOTHSCROLL);
      m_pCtrl->SetViewMode(1, !(previous == 4 || previous == 6));
      m_pCtrl->SetFlowDirection(2);
      m_pCtrl->SetStyle2(m_pCtrl->GetStyle2() | TLCS2_KEEPHSCROLL);
      break;
    case 7:
    case 8:
      style(mode == 7 ? base | TLCS_VSCROLL : base | TLCS_VSCROLL | TLCS_VARHEIGHT);
      m_pCtrl->SetViewMode(3, previous != mode);
      m_pCtrl->SetFlowDirection(1);
      break;
  }
  Layout();
  if (m_pCtrl->GetSafeHwnd()) ::InvalidateRect(m_pCtrl->GetSafeHwnd(), nullptr, FALSE);
}

void COV_OVTLCView::Layout() {
  if (m_pCtrl == nullptr) return;
  const DWORD style = m_pCtrl->GetStyle();
  RECT whole = m_rects[kPlacement];
  auto rel = [&](RECT r) {
    ::OffsetRect(&r, -whole.left, -whole.top);
    return r;
  };
  RECT kind1 = rel(whole);
  m_pCtrl->SetAreaRect(TLCA_CONTROL, &kind1);
  RECT list = m_rects[kTreelist];
  if (style & TLCS_HEADER) {
    RECT header = rel(m_rects[kHeader]);
    m_pCtrl->SetAreaRect(TLCA_HEADER, &header);
  } else {
    list.top -= m_rects[kHeader].bottom - m_rects[kHeader].top;
  }
  if (m_pCtrl->GetStyle2() & TLCS2_ROUNDREGION) {
    RECT clip = rel(m_rects[kForegroundClip]);
    m_pCtrl->SetAreaRect(TLCA_SHAPE, &clip);
  }
  if (style & TLCS_VSCROLL) {
    RECT v = rel(m_rects[kVScroll]), up = rel(m_rects[kFaderUp]), down = rel(m_rects[kFaderDown]);
    m_pCtrl->SetAreaRect(TLCA_VSCROLL, &v);
    m_pCtrl->SetAreaRect(TLCA_BUTTONUP, &up);
    m_pCtrl->SetAreaRect(TLCA_BUTTONDOWN, &down);
  }
  if (style & TLCS_HSCROLL) {
    RECT hs = rel(m_rects[kHScroll]), l = rel(m_rects[kFaderLeft]), r = rel(m_rects[kFaderRight]);
    m_pCtrl->SetAreaRect(TLCA_HSCROLL, &hs);
    m_pCtrl->SetAreaRect(TLCA_BUTTONLEFT, &l);
    m_pCtrl->SetAreaRect(TLCA_BUTTONRIGHT, &r);
  }
  m_rects[kList] = rel(list);
  m_pCtrl->SetAreaRect(TLCA_ITEMS | TLCA_APPLY, &m_rects[kList]);
}

BOOL COV_OVTLCView::FitToClient() {
  HWND hwnd = GetControlHwnd();
  if (hwnd == nullptr) return FALSE;
  RECT client;
  ::GetClientRect(hwnd, &client);
  const RECT& whole = m_rects[kPlacement];
  const int cw = client.right - client.left, ch = client.bottom - client.top;
  if ((m_minWidth > 0 && cw < m_minWidth) || (m_minHeight > 0 && ch < m_minHeight)) return FALSE;
  const int dx = cw - (whole.right - whole.left), dy = ch - (whole.bottom - whole.top);
  const DWORD style = m_pCtrl->GetStyle();
  auto h = [](const RECT& r) { return r.bottom - r.top; };
  auto w = [](const RECT& r) { return r.right - r.left; };
  if ((style & TLCS_VSCROLL) && h(m_rects[kVScroll]) + dy <= 5) return FALSE;
  if ((style & TLCS_HSCROLL) && w(m_rects[kHScroll]) + dx <= 5) return FALSE;
  if ((style & TLCS_HEADER) && w(m_rects[kHeader]) + dx <= 5) return FALSE;
  if (h(m_rects[kTreelist]) + dy <= 5 || w(m_rects[kTreelist]) + dx <= 5) return FALSE;
  auto grow = [](RECT& r, int gx, int gy) {
    r.right += gx;
    r.bottom += gy;
  };
  grow(m_rects[kPlacement], dx, dy);
  grow(m_rects[kTreelist], dx, dy);
  m_rects[kHeader].right += dx;
  m_rects[kVScroll].bottom += dy;
  ::OffsetRect(&m_rects[kVScroll], dx, 0);
  m_rects[kHScroll].right += dx;
  ::OffsetRect(&m_rects[kHScroll], 0, dy);
  ::OffsetRect(&m_rects[kFaderUp], dx, 0);
  ::OffsetRect(&m_rects[kFaderLeft], 0, dy);
  ::OffsetRect(&m_rects[kFaderDown], dx, dy);
  ::OffsetRect(&m_rects[kFaderRight], dx, dy);
  grow(m_rects[kForegroundClip], dx, dy);
  Layout();
  ::InvalidateRect(hwnd, nullptr, FALSE);
  return TRUE;
}

void COV_OVTLCView::FitListCell(COV_OVTLCViewItem* item, HDC dc) {
  if (m_pCtrl == nullptr || item == nullptr) return;
  CString text = item->GetText();
  SIZE extent{0, 0};
  ::GetTextExtentPoint32W(dc, text, text.GetLength(), &extent);
  int w = extent.cx + 5, h = extent.cy + 1;
  bool checked = false;
  if (Real(item->m_hElement) && StateIconShown(item, &checked)) {
    const RECT& p = m_stateIcons[5].placement;
    w += (p.right - p.left) + m_stateIconGap;
  }
  const SIZE cell = m_pCtrl->GetIconCellSize();
  if (w > cell.cx || h > cell.cy) m_pCtrl->SetIconCellSize(std::max<int>(w, cell.cx), std::max<int>(h, cell.cy));
}

void COV_OVTLCView::MeasureListCells() {
  if (m_pCtrl == nullptr) return;
  m_pCtrl->SetIconCellSize(5, 5);
  HWND hwnd = GetControlHwnd();
  HDC dc = ::GetDC(hwnd);
  HGDIOBJ old = m_pFont != nullptr ? ::SelectObject(dc, m_pFont->GetSafeHandle()) : nullptr;
  for (HTLITEM e = FirstRoot(); Real(e); e = NextInOrder(e)) FitListCell(ItemOf(e), dc);
  if (old != nullptr) ::SelectObject(dc, old);
  ::ReleaseDC(hwnd, dc);
}

BOOL COV_OVTLCView::MeasureItem(TLCMEASUREINFO* record) {
  if (record == nullptr) return FALSE;
  COV_OVTLCViewItem* item = ItemOf(record->item);
  if (item == nullptr) return FALSE;
  SIZE icon{0, 0};
  item->GetIconSize(&icon);
  int width = icon.cx + 3 + m_indent * Depth(record->item);
  HWND hwnd = GetControlHwnd();
  HDC dc = ::GetDC(hwnd);
  HGDIOBJ old = m_pFont != nullptr ? ::SelectObject(dc, m_pFont->GetSafeHandle()) : nullptr;
  CString text = item->GetText();
  SIZE extent{0, 0};
  ::GetTextExtentPoint32W(dc, text, text.GetLength(), &extent);
  if (old != nullptr) ::SelectObject(dc, old);
  ::ReleaseDC(hwnd, dc);
  record->width = width + extent.cx;
  record->height = icon.cy + 1;
  return TRUE;
}

// ---- templates and colours ------------------------------------------------------------------

void COV_OVTLCView::ApplyBackgroundBitmaps() {
  if (m_pCtrl == nullptr) return;
  const RECT& whole = m_rects[kPlacement];
  if (m_pBackground != nullptr && !m_pBackground->IsEmpty()) {
    COV_DIB copy;
    if (copy.CopyFrom(*m_pBackground, whole)) {
      if (m_pOverlay != nullptr && !m_pOverlay->IsEmpty()) {
        const int x = std::max<int>(0, (copy.GetWidth() - m_pOverlay->GetWidth()) / 2);
        const int y = std::max<int>(0, (copy.GetHeight() - m_pOverlay->GetHeight()) / 2);
        if (m_pOverlayBlend != nullptr && !m_pOverlayBlend->IsEmpty())
          m_pOverlay->BlendInto(copy, x, y, *m_pOverlayBlend);
        else
          m_pOverlay->PasteKeyedInto(copy, x, y, RGB(255, 0, 255), 800);
      }
      m_pCtrl->SetBackgroundImage(copy.GetHeader(), copy.GetBits(), 0);
    }
  }
  if (m_pBackground2 != nullptr && !m_pBackground2->IsEmpty()) {
    COV_DIB copy;
    if (copy.CopyFrom(*m_pBackground2, whole)) m_pCtrl->SetBackgroundImage(copy.GetHeader(), copy.GetBits(), 1);
  }
}

int COV_OVTLCView::ApplyTemplate(const OVTLCVIEWTEMPLATE* t) {
  if (t == nullptr || m_pCtrl == nullptr) return 1;
  m_headerGround = static_cast<COLORREF>(-1);
  m_look = TLCLOOKINFO{};
  m_look.size = sizeof(TLCLOOKINFO);
  if (t->flags & 0x1) {
    m_style = (m_pCtrl->GetStyle() | t->flagsToAdd) & ~t->flagsToRemove;
    m_pCtrl->SetStyle(m_style);
  }
  if (t->flags & 0x400) m_pCtrl->SetStyle2((m_pCtrl->GetStyle2() | t->extendedFlagsToAdd) & ~t->extendedFlagsToRemove);
  if (t->flags & 0x2)
    for (int i = 0; i < 15; ++i)
      if (t->colors[i] != static_cast<COLORREF>(-1)) SetColor(kColorBits[i], t->colors[i]);
  if (t->flags & 0x4) SetFont(&t->font, false);
  if (t->flags & 0x40) {
    m_minWidth = t->minimumMainSize.cx;
    m_minHeight = t->minimumMainSize.cy;
  }
  if (t->flags & 0x20) {
    HWND hwnd = GetControlHwnd();
    RECT window{0, 0, 0, 0};
    if (hwnd != nullptr) {
      ::GetWindowRect(hwnd, &window);
      ::MapWindowPoints(nullptr, ::GetParent(hwnd), reinterpret_cast<POINT*>(&window), 2);
    }
    const POINT at{ScaleX(window.left), ScaleY(window.top)};
    const Rect order[] = {kPlacement, kTreelist, kHeader, kVScroll, kHScroll, kFaderUp,
                          kFaderDown, kFaderLeft, kFaderRight, kForegroundClip};
    for (int i = 0; i < 10; ++i) {
      RECT r = t->rects[i];
      if (::IsRectEmpty(&r)) continue;
      ::OffsetRect(&r, at.x, at.y);
      m_rects[order[i]] = r;
    }
    if (hwnd != nullptr) {
      const RECT& whole = m_rects[kPlacement];
      ::SetWindowPos(hwnd, nullptr, 0, 0, whole.right - whole.left, whole.bottom - whole.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
      ::SetWindowPos(hwnd, nullptr, at.x + t->offset.x, at.y + t->offset.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  const bool header = m_pCtrl->GetHeaderCtrl() != nullptr;
  if ((t->flags & 0x100) && header) {
    if (t->headerTextColor != static_cast<COLORREF>(-1)) {
      m_look.mask |= TLCLI_HEADERTEXTCOLOR;
      m_look.headerTextColor = t->headerTextColor;
    }
    if (t->headerDividerColor != static_cast<COLORREF>(-1)) {
      m_look.mask |= TLCLI_HEADERLINECOLOR;
      m_look.headerLineColor = t->headerDividerColor;
    }
    // Drawn only while the header has no bitmap of the skin.
    if (t->headerBackgroundColor != static_cast<COLORREF>(-1)) {
      m_headerGround = t->headerBackgroundColor;
      m_pCtrl->GetHeaderCtrl()->SetBackgroundColor(t->headerBackgroundColor);
    }
    // At once, as the header font below: a list whose columns are already
    // laid out gets the record only with its next columns otherwise.
    if (m_pCtrl->GetStyle() & TLCS_HEADER) m_pCtrl->SetLookInfo(&m_look);
  }
  if ((t->flags & 0x200) && header) {
    m_look.mask |= TLCLI_HEADERFONT;
    m_look.headerFont = t->headerFont;
    if (m_pCtrl->GetStyle() & TLCS_HEADER) m_pCtrl->SetLookInfo(&m_look);
  }
  if (t->flags & 0x8) {
    const COV_DIB* dibs[3] = {t->standardDib, t->pressedDib, t->hiliteDib};
    for (int i = 0; i < 3; ++i) SetSkinBitmaps(i, dibs[i], t->dibPlacement, t->borders);
  }
  if (t->flags & 0x10)
    SetExpandButtonBitmap(TRUE, t->parentButtonsDib, t->placementParentClosed, t->placementParentOpened);
  if ((t->flags & 0x80) && header) {
    CHeadCtrlEx* h = m_pCtrl->GetHeaderCtrl();
    COV_DIB cut;
    if (t->headerDib != nullptr && !t->headerDib->IsEmpty() && cut.CopyFrom(*t->headerDib, t->headerPlacement))
      h->SetBackgroundBitmap(cut.GetHeader(), cut.GetBits(), t->headerBorders.left, t->headerBorders.right,
                             std::max(1, t->headerStates));
    h->SetDrawTextFormat(t->headerTextFlags);
    // A skinned header also paints its background right of the last column.
    h->SetFillRight(TRUE);
    if (t->headerMouseOverState >= 0) h->SetHotState(t->headerMouseOverState);
    if (t->headerPressedState >= 0) h->SetPressedState(t->headerPressedState);
  }
  if (t->flags & 0x800) {
    // The control's own bars (TLCS_WINSCROLLBARS); 1 the vertical one.
    const COVScrollBarTemplate* bars[2] = {t->hScrollTemplate, t->vScrollTemplate};
    for (int which = 0; which < 2; ++which) {
      COV_ScrollBar* bar = m_pCtrl->GetScrollBarCtrl(which);
      if (bar == nullptr || bars[which] == nullptr || bar->GetSafeHwnd() == nullptr) continue;
      bar->ApplyTemplate(bar->GetParent(), bar->GetDlgCtrlID(), bars[which]);
    }
  }
  if (t->flags & 0x2000) m_pCtrl->SetRoundCorners(t->foregroundCorners);
  if (t->flags & 0x4000) SetIconCellSize(t->bigIconSize.cx, t->bigIconSize.cy);
  if (t->flags & 0x8000) SetRowHeight(t->itemHeight);
  if (t->flags & 0x10000) SetIndent(t->childIndent);
  Layout();
  return 0;
}

void COV_OVTLCView::SetColor(UINT flags, COLORREF color) {
  for (int i = 0; i < 15; ++i)
    if (flags & kColorBits[i]) m_colors[i] = color;
  if ((flags & OVTLCV_COL_BKG) && m_pCtrl != nullptr) m_pCtrl->SetBkColor(color);
}

COLORREF COV_OVTLCView::GetColor(UINT flags) const {
  COLORREF result = 0;
  for (int i = 0; i < 15; ++i)
    if (flags & kColorBits[i]) result = m_colors[i];
  return result;
}

void COV_OVTLCView::ReadColorFile(LPCWSTR file, LPCWSTR section) {
  static const wchar_t* const keys[] = {L"TextCol", L"BkgCol", L"CmtCol", L"SelBkgCol",
                                        L"SelTxtCol", L"SelPassiveBkgCol", L"LineCol"};
  static const UINT bits[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40};
  bool found[7] = {};
  for (int k = 0; k < 7; ++k) {
    wchar_t value[256];
    ::GetPrivateProfileStringW(section, keys[k], L"", value, 256, file);
    if (value[0] == 0) continue;
    int part[4] = {0, 0, 0, 0};
    const wchar_t* p = value;
    for (int n = 0; n < 4 && *p != 0; ++n) {
      part[n] = static_cast<int>(wcstol(p, nullptr, 10));
      p = wcschr(p, L',');
      if (p == nullptr) break;
      ++p;
    }
    COLORREF c = static_cast<COLORREF>((part[0] & 0xFF) | (part[1] & 0xFF) << 8 | (part[2] & 0xFF) << 16);
    if (bits[k] == 0x8 || bits[k] == 0x20) c |= static_cast<COLORREF>(part[3] == 0 ? 255 : (part[3] & 0xFF)) << 24;
    m_colors[SlotOf(bits[k])] = c;
    found[k] = true;
  }
  if (!found[3]) m_colors[SlotOf(0x8)] = m_colors[0];
  if (!found[4]) m_colors[SlotOf(0x10)] = m_colors[1];
}

void COV_OVTLCView::SetSystemColors() {
  m_colors[SlotOf(0x1)] = ::GetSysColor(COLOR_WINDOWTEXT);
  m_colors[SlotOf(0x2)] = ::GetSysColor(COLOR_WINDOW);
  m_colors[SlotOf(0x4)] = ::GetSysColor(COLOR_GRAYTEXT);
  m_colors[SlotOf(0x8)] = (::GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF) | 0xFF000000u;
  m_colors[SlotOf(0x10)] = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
  m_colors[SlotOf(0x20)] = (::GetSysColor(COLOR_GRAYTEXT) & 0xFFFFFF) | 0xFF000000u;
}

void COV_OVTLCView::SetFont(const LOGFONTW* font, bool keepAsIs) {
  if (font == nullptr) return;
  LOGFONTW lf = *font;
  if (!keepAsIs) CreateSkinFont(nullptr, &lf, true, nullptr, 0);
  if (m_dpi) lf.lfHeight = ScaleY(lf.lfHeight);
  auto* f = new CFont;
  if (!f->CreateFontIndirect(&lf)) {
    delete f;
    return;
  }
  delete m_pFont;
  m_pFont = f;
  m_fontHeight = std::abs(lf.lfHeight);
  if (m_pCtrl != nullptr) m_pCtrl->SetFontIndirect(&lf);
}

void COV_OVTLCView::SetHeaderFont(const LOGFONTW* font) {
  if (font == nullptr) return;
  m_look.mask |= TLCLI_HEADERFONT;
  m_look.headerFont = *font;
  if (m_pCtrl != nullptr) m_pCtrl->SetLookInfo(&m_look);
}

void COV_OVTLCView::SetIndent(int n) {
  m_indent = n;
  if (m_pCtrl != nullptr) m_pCtrl->SetIndent(n);
}

void COV_OVTLCView::SetDrawOption(int n) {
  if (m_contentOffset == n) return;
  m_contentOffset = n;
  InvalidateItem(nullptr);
}

void COV_OVTLCView::SetRowHeight(int n) {
  m_rowHeight = n;
  if (m_pCtrl != nullptr) m_pCtrl->SetItemHeight(n);
}

void COV_OVTLCView::SetIconCellSize(int width, int height) {
  m_iconContent = RECT{0, 0, width, height};
  ComputeIconCell();
  if (m_pCtrl == nullptr) return;
  const int w = m_iconCellRect.right - m_iconCellRect.left, h = m_iconCellRect.bottom - m_iconCellRect.top;
  m_pCtrl->SetIconCellSize(w, h);
  m_pCtrl->SetImageSize(TRUE, w, h);
  for (HTLITEM e : {FirstRoot(), m_pCtrl->GetLastVisibleItem(), m_pCtrl->GetSelectedItem(), m_current})
    if (Real(e)) m_pCtrl->EnsureVisible(e, FALSE);
}

SIZE COV_OVTLCView::SetMinimumSize(int width, int height) {
  const SIZE previous{m_minWidth, m_minHeight};
  m_minWidth = width;
  m_minHeight = height;
  return previous;
}

void COV_OVTLCView::SetRedraw(bool on) {
  m_redraw = on ? 1 : 0;
  if (on) InvalidateItem(nullptr);
}

void COV_OVTLCView::InvalidateItem(COV_OVTLCViewItem* item) {
  if (!m_redraw || GetControlHwnd() == nullptr) return;
  m_pCtrl->InvalidateItem(item != nullptr ? item->m_hElement : nullptr);
}

// ---- coordinates ---------------------------------------------------------------------------

BOOL COV_OVTLCView::ClientToScreen(POINT* point) {
  if (point == nullptr || GetControlHwnd() == nullptr) return FALSE;
  return ::ClientToScreen(GetControlHwnd(), point);
}

BOOL COV_OVTLCView::ScreenToClient(POINT* point) {
  if (point == nullptr || GetControlHwnd() == nullptr) return FALSE;
  return ::ScreenToClient(GetControlHwnd(), point);
}

BOOL COV_OVTLCView::ClientToScreenRect(RECT* rect) {
  if (rect == nullptr || GetControlHwnd() == nullptr) return FALSE;
  ::MapWindowPoints(GetControlHwnd(), nullptr, reinterpret_cast<POINT*>(rect), 2);
  return TRUE;
}

BOOL COV_OVTLCView::ScreenToClientRect(RECT* rect) {
  if (rect == nullptr || GetControlHwnd() == nullptr) return FALSE;
  ::MapWindowPoints(nullptr, GetControlHwnd(), reinterpret_cast<POINT*>(rect), 2);
  return TRUE;
}

BOOL COV_OVTLCView::GetHeaderWindowRect(RECT* rect) {
  if (rect == nullptr || m_pHeader == nullptr || m_pHeader->GetSafeHwnd() == nullptr) return FALSE;
  return ::GetWindowRect(m_pHeader->GetSafeHwnd(), rect);
}

BOOL COV_OVTLCView::GetFontInfo(LOGFONTW* font) {
  if (font == nullptr || m_pFont == nullptr) return FALSE;
  return ::GetObjectW(m_pFont->GetSafeHandle(), sizeof(LOGFONTW), font) != 0;
}

BOOL COV_OVTLCView::GetItemRect(COV_OVTLCViewItem* item, RECT* rect) {
  if (item == nullptr || rect == nullptr || m_pCtrl == nullptr || !Real(item->m_hElement)) return FALSE;
  if (!m_pCtrl->GetItemRect(item->m_hElement, rect)) return FALSE;
  ::OffsetRect(rect, m_rects[kList].left, m_rects[kList].top);
  return TRUE;
}

BOOL COV_OVTLCView::GetWindowRect(RECT* rect) {
  if (rect == nullptr || GetControlHwnd() == nullptr) return FALSE;
  return ::GetWindowRect(GetControlHwnd(), rect);
}

int COV_OVTLCView::HitTestArea(POINT screen) {
  HWND hwnd = GetControlHwnd();
  if (hwnd == nullptr) return 0;
  POINT p = screen;
  ::ScreenToClient(::GetParent(hwnd), &p);
  auto in = [&](Rect r) { return ::PtInRect(&m_rects[r], p) != 0; };
  int result = 0;
  if (in(kPlacement)) result = 2;
  if (in(kVScroll)) result = 4;
  if (in(kHScroll)) result = 5;
  if ((m_viewMode == 2 || m_viewMode == 3) && in(kHeader)) result = 6;
  if (in(kFaderUp)) result = 7;
  if (in(kFaderDown)) result = 8;
  if (in(kFaderLeft)) result = 9;
  if (in(kFaderRight)) result = 16;
  return result;
}
