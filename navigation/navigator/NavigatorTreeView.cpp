// The row drawing of the navigator: section backgrounds, row dialogs,
// expanders, icons, texts and drop arrows.
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/NavigatorTreeNode.h"
#include "skin/drawing/DIB.h"

namespace {

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = ::CreateSolidBrush(colour & 0xFFFFFF);
  ::FillRect(dc, &rect, brush);
  ::DeleteObject(brush);
}

// A small filled triangle pointing right, its tip at (x, y).
void DrawArrow(HDC dc, int x, int y, int size, COLORREF colour) {
  POINT points[3] = {{x - size, y - size / 2}, {x, y}, {x - size, y + size / 2}};
  HBRUSH brush = ::CreateSolidBrush(colour & 0xFFFFFF);
  HPEN pen = ::CreatePen(PS_SOLID, 1, colour & 0xFFFFFF);
  HGDIOBJ oldBrush = ::SelectObject(dc, brush);
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  ::Polygon(dc, points, 3);
  ::SelectObject(dc, oldPen);
  ::SelectObject(dc, oldBrush);
  ::DeleteObject(pen);
  ::DeleteObject(brush);
}

}  // namespace

CNavigatorTreeView::CNavigatorTreeView(CNavigatorTree* tree) : m_pTree(tree) {}

CNavigatorTreeView::~CNavigatorTreeView() {
  delete m_pTopLevelFont;
  m_pTopLevelFont = nullptr;
}

void CNavigatorTreeView::SetImage(const wchar_t* name, COV_DIB* image) {
  if (name == nullptr) return;
  if (image == nullptr)
    m_images.erase(name);
  else
    m_images[name] = image;
}

COV_DIB* CNavigatorTreeView::GetImage(const wchar_t* name) const {
  auto it = m_images.find(name != nullptr ? name : L"");
  if (it != m_images.end()) return it->second;
  COvImageMap::ImageRef image;
  if (m_pNodeImages != nullptr && name != nullptr && m_pNodeImages->GetImage(name, image)) return image.get();
  return nullptr;
}

void CNavigatorTreeView::OnTourChanged() {
  InvalidateItem(nullptr);
  if (HWND control = GetControlHwnd()) ::UpdateWindow(control);
}

int CNavigatorTreeView::Depth(COV_OVTLCViewItem* item) {
  int n = 0;
  for (COV_OVTLCViewItem* p = GetParentItem(item); p != nullptr && n < 4096; p = GetParentItem(p)) ++n;
  return n;
}

void CNavigatorTreeView::DrawRowDialog(HDC dc, const RECT& row, CNavigatorTreeNode* node, bool selected,
                                       HRGN* excluded) {
  CWnd* dialog = node->GetDialog();
  HWND control = GetControlHwnd();
  if (dialog == nullptr || dialog->GetSafeHwnd() == nullptr || control == nullptr) return;
  if (::GetParent(dialog->GetSafeHwnd()) != control) ::SetParent(dialog->GetSafeHwnd(), control);
  RECT own{0, 0, 0, 0};
  ::GetWindowRect(dialog->GetSafeHwnd(), &own);
  const int width = own.right - own.left;
  RECT client{0, 0, 0, 0};
  ::GetClientRect(control, &client);
  // A dialog that the client area cuts is hidden, not clipped.
  if (!(row.top > 0 && row.bottom < client.bottom - 5)) {
    dialog->ShowWindow(SW_HIDE);
    return;
  }
  const int left = row.right - width - m_dialogBorder;
  // Moving the dialog, or showing it again after the paint's start hid it,
  // invalidates the control under it, which would draw this row again and
  // start the paint over and over: a move is applied only when the place
  // changed, and the covered rectangle is validated once it is shown.
  POINT origin{own.left, own.top};
  ::ScreenToClient(control, &origin);
  const bool moved = origin.x != left || origin.y != row.top || own.bottom - own.top != row.bottom - row.top;
  if (moved)
    ::SetWindowPos(dialog->GetSafeHwnd(), nullptr, left, row.top, width, row.bottom - row.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  (void)selected;  // the row dialogs of the families take the row colour themselves
  // The dialog and its button are drawn after the tree's paint: drawn now,
  // the rest of the tree's paint drew over them and the button showed only
  // now and then, after a paint of its own.
  if (moved || !::IsWindowVisible(dialog->GetSafeHwnd())) dialog->ShowWindow(SW_SHOWNA);
  ::RedrawWindow(dialog->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  RECT placed{left, row.top, left + width, row.bottom};
  ::ValidateRect(control, &placed);
  if (excluded != nullptr) *excluded = ::CreateRectRgnIndirect(&placed);
  ::ExcludeClipRect(dc, placed.left, placed.top, placed.right, placed.bottom);
}

HRESULT CNavigatorTreeView::DrawItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item) {
  auto* node = dynamic_cast<CNavigatorTreeNode*>(item);
  if (node == nullptr) return CJorvoOVTLCView::DrawItem(dc, rect, flags, item);
  if (flags & TLCDI_CLIPBOTTOM) return S_OK;
  const int saved = ::SaveDC(dc);
  const bool topLevel = GetParentItem(item) == nullptr;
  const bool selected = (flags & TLCDI_SELECTED) != 0;

  // Background: the row colour, the drop-target colour for marked rows, or
  // the sections' bitmap.
  COLORREF background = GetColor(OVTLCV_COL_BKG);
  GetItemBackgroundColor(&background, item, flags);
  if (IsMarkedItem(item)) background = m_dndBackground;
  if (topLevel && m_pTopLevelBackground != nullptr) {
    const RECT& s = m_topLevelStretchArea;
    m_pTopLevelBackground->StretchDraw(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, s.left,
                                       s.top, s.right - s.left, s.bottom - s.top, SRCCOPY, 255);
    if (selected || IsMarkedItem(item)) FillSolid(dc, rect, background);
  } else {
    FillSolid(dc, rect, background);
  }
  HRGN dialogRegion = nullptr;
  if (node->GetDialog() != nullptr) DrawRowDialog(dc, rect, node, selected, &dialogRegion);

  HGDIOBJ oldFont = nullptr;
  if (topLevel && m_pTopLevelFont != nullptr)
    oldFont = ::SelectObject(dc, m_pTopLevelFont->GetSafeHandle());
  else if (m_pFont != nullptr)
    oldFont = ::SelectObject(dc, m_pFont->GetSafeHandle());

  COLORREF text = GetColor(OVTLCV_COL_TEXT);
  if (selected)
    text = GetColor(OVTLCV_COL_SELTEXT);
  else if (m_hotTextColor != static_cast<COLORREF>(-1) && (GetItemState(item) & 0x100) != 0)
    text = m_hotTextColor;
  else if (topLevel && (GetControlStyle() & 0x100) != 0)
    text = m_topLevelTextColor;
  ::SetTextColor(dc, text & 0xFFFFFF);
  ::SetBkMode(dc, TRANSPARENT);

  const int depth = Depth(item);
  int x = rect.left + m_contentOffset + (depth > 1 ? (depth - 1) * m_childIndent : 0);
  const int rowHeight = rect.bottom - rect.top;
  if (m_pTree != nullptr && m_pTree->NodeHasChildren(item)) {
    CString name = node->GetExpanderName();
    if (IsItemExpanded(item)) name += L"Ex";
    if (COV_DIB* image = GetImage(name)) {
      const int h = image->GetHeight();
      image->DrawAt(dc, x, rect.top + (rowHeight - h) / 2, SRCCOPY, 255);
    }
    x += m_expanderWidth;
  }
  if (!topLevel) {
    if (COV_DIB* icon = GetImage(node->GetIconName())) icon->DrawAt(dc, x, rect.top, SRCCOPY, 255);
    x += CNavigatorTree::ItemHeight();
  }
  RECT iconRect{x, rect.top, x, rect.bottom};
  if (node->DrawStateIcon(dc, rect, iconRect)) x = iconRect.right;

  RECT textRect{x, rect.top, rect.right, rect.bottom};
  const CString label = node->GetText();
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  const int lineHeight = metrics.tmHeight > 0 ? metrics.tmHeight : 16;
  if (rowHeight * 2 < lineHeight * 7) {
    const UINT format = m_defaultFormat != 0 ? m_defaultFormat : (DT_VCENTER | DT_END_ELLIPSIS);
    ::DrawTextW(dc, label, label.GetLength(), &textRect, format | DT_SINGLELINE | DT_NOPREFIX);
  } else {
    RECT first{textRect.left, textRect.top, textRect.right, textRect.top + lineHeight};
    ::DrawTextW(dc, label, label.GetLength(), &first, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    const CString comment = node->GetComment();
    RECT second{textRect.left, first.bottom, textRect.right, textRect.bottom};
    ::SetTextColor(dc, GetColor(OVTLCV_COL_COMMENT) & 0xFFFFFF);
    ::DrawTextW(dc, comment, comment.GetLength(), &second, DT_END_ELLIPSIS | DT_NOPREFIX | DT_WORDBREAK);
  }
  node->m_textRect = textRect;

  const COLORREF line = GetColor(OVTLCV_COL_LINE);
  if (IsInsertAfterMarker(item)) DrawArrow(dc, x, rect.bottom - 1, 10, line);
  if (IsInsertBeforeMarker(item)) DrawArrow(dc, x, rect.top, 10, line);
  if (m_arrows && IsMarkedItem(item)) DrawArrow(dc, x - 2, (rect.top + rect.bottom) / 2, 8, line);

  if (oldFont != nullptr) ::SelectObject(dc, oldFont);
  ::RestoreDC(dc, saved);
  if (dialogRegion != nullptr) ::DeleteObject(dialogRegion);
  node->PostDraw(dc, rect.left, rect.top, rect.right, rect.bottom, GetViewStyle());
  return S_OK;
}
