// How the tree-list view paints its items on the control's requests: rows,
// tree lines and expand buttons, the per-mode check boxes, texts, comment
// lines, columns, focus frames, drop markers and mark tags.
#include <algorithm>
#include <cwchar>

#include "platform/mfc/ImageList.h"
#include "skin/controls/HeadCtrlEx.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/GenericBlt.h"
#include "skin/treelist/TreeListBaseListbox.h"
#include "skin/treelist/TreeListView.h"

namespace {

bool Real(HTLITEM e) { return e != nullptr && reinterpret_cast<intptr_t>(e) > 0; }

// Fills with the colour's RGB; the top byte is an opacity: 255 solid, 0
// nothing, anything between blended over what lies beneath.
void FillRectAlpha(HDC dc, const RECT& rect, COLORREF color) {
  const BYTE alpha = static_cast<BYTE>(color >> 24);
  if (alpha == 0 || ::IsRectEmpty(&rect)) return;
  const COLORREF rgb = color & 0xFFFFFF;
  if (alpha == 255) {
    HBRUSH brush = ::CreateSolidBrush(rgb);
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
    return;
  }
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  HDC mem = ::CreateCompatibleDC(dc);
  HBITMAP bitmap = ::CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ old = ::SelectObject(mem, bitmap);
  RECT local{0, 0, w, h};
  HBRUSH brush = ::CreateSolidBrush(rgb);
  ::FillRect(mem, &local, brush);
  ::DeleteObject(brush);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, 0};
  ::AlphaBlend(dc, rect.left, rect.top, w, h, mem, 0, 0, w, h, blend);
  ::SelectObject(mem, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(mem);
}

void DottedFrame(HDC dc, const RECT& r, COLORREF color) {
  for (int x = r.left; x < r.right; x += 2) {
    ::SetPixel(dc, x, r.top, color);
    ::SetPixel(dc, x, r.bottom - 1, color);
  }
  for (int y = r.top; y < r.bottom; y += 2) {
    ::SetPixel(dc, r.left, y, color);
    ::SetPixel(dc, r.right - 1, y, color);
  }
}

void Outline(HDC dc, const POINT* points, int count, COLORREF pen, const COLORREF* fill) {
  HPEN p = ::CreatePen(PS_SOLID, 1, pen & 0xFFFFFF);
  HGDIOBJ oldPen = ::SelectObject(dc, p);
  if (fill != nullptr) {
    HBRUSH b = ::CreateSolidBrush(*fill & 0xFFFFFF);
    HGDIOBJ oldBrush = ::SelectObject(dc, b);
    ::Polygon(dc, points, count);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(b);
  } else {
    ::Polyline(dc, points, count);
  }
  ::SelectObject(dc, oldPen);
  ::DeleteObject(p);
}

void Union(RECT& bounds, const RECT& r) {
  if (::IsRectEmpty(&r)) return;
  if (::IsRectEmpty(&bounds))
    bounds = r;
  else
    ::UnionRect(&bounds, &bounds, &r);
}

}  // namespace

HRESULT COV_OVTLCView::DrawItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item) {
  if (item == nullptr) return E_FAIL;
  HGDIOBJ oldFont = m_pFont != nullptr ? ::SelectObject(dc, m_pFont->GetSafeHandle()) : nullptr;
  HRESULT result = S_OK;
  switch (m_viewMode) {
    case 0: case 1: DrawReportItem(dc, rect, flags, item, false); break;
    case 2: case 3: DrawReportItem(dc, rect, flags, item, true); break;
    case 5: DrawListItem(dc, rect, flags, item); break;
    case 4: case 6: DrawIconItem(dc, rect, flags, item); break;
    case 7:
      if (flags & TLCDI_ICONCELL)
        DrawIconItem(dc, rect, flags, item);
      else
        DrawReportItem(dc, rect, flags, item, false);
      break;
    default: result = E_FAIL; break;
  }
  if (oldFont != nullptr) ::SelectObject(dc, oldFont);
  return result;
}

bool COV_OVTLCView::GetItemBackgroundColor(COLORREF* out, COV_OVTLCViewItem* item, UINT flags) {
  if (out == nullptr || item == nullptr) return false;
  const bool selected = (flags & TLCDI_SELECTED) != 0;
  if (selected) {
    *out = m_hasFocus ? m_colors[3] : m_colors[5];
    item->GetBackgroundColor(out, true);
    return true;
  }
  COLORREF own = *out;
  if (item->GetBackgroundColor(&own, false)) {
    *out = own;
    return true;
  }
  if ((GetControlStyle2() & 0x100) && (flags & TLCDI_ODDROW)) {
    *out = m_colors[7];
    return true;
  }
  return false;
}

void COV_OVTLCView::DrawColumnSeparators(HDC dc, const RECT& rect) {
  const COLORREF c = m_colors[14];
  if ((c >> 24) == 0 || m_pHeader == nullptr) return;
  HPEN pen = ::CreatePen(PS_SOLID, 1, c & 0xFFFFFF);
  HGDIOBJ old = ::SelectObject(dc, pen);
  for (int i = 0; i < m_pHeader->GetItemCount(); ++i) {
    RECT r{};
    if (!m_pHeader->GetItemRect(i, &r)) continue;
    const int x = r.right + m_rects[kList].left;
    ::MoveToEx(dc, x, rect.top, nullptr);
    ::LineTo(dc, x, rect.bottom);
  }
  ::SelectObject(dc, old);
  ::DeleteObject(pen);
}

int COV_OVTLCView::DrawIndent(HDC dc, const RECT& rect, COV_OVTLCViewItem* item, int x) {
  const DWORD style = GetControlStyle();
  HTLITEM e = item->m_hElement;
  const int depth = Depth(e) + ((style & 0x20) ? 1 : 0);
  const int content = x + depth * m_indent;
  const int middleY = (rect.top + rect.bottom) / 2;
  if (style & TLCS_HASLINES) {
    const COLORREF c = m_colors[8] & 0xFFFFFF;
    int level = 0;
    for (HTLITEM p = e; Real(p) && level < depth; p = m_pCtrl->GetParentItem(p), ++level) {
      const int lx = content - m_indent / 2 - level * m_indent;
      const bool next = Real(m_pCtrl->GetNextSiblingItem(p));
      const int bottom = next ? rect.bottom : (level == 0 ? middleY : rect.top);
      for (int y = rect.top | 1; y < bottom; y += 2) ::SetPixel(dc, lx, y, c);
    }
    for (int lx = content - m_indent / 2; lx < content; lx += 2) ::SetPixel(dc, lx, middleY, c);
  }
  if ((style & TLCS_HASBUTTONS) && item->MayHaveChildren() && (m_pCtrl->GetItemState(e) & 0x17) != 0) {
    HICON icon = m_expandIcons[(m_pCtrl->GetItemState(e) & TLIS_EXPANDED) ? 1 : 0];
    if (icon != nullptr && Real(m_pCtrl->GetChildItem(e))) {
      const int w = m_expandRect.right - m_expandRect.left, h = m_expandRect.bottom - m_expandRect.top;
      ::DrawIconEx(dc, content - m_indent + (m_indent - w) / 2, middleY - h / 2, icon, w, h, 0, nullptr, DI_NORMAL);
    }
  }
  return depth * m_indent;
}

bool COV_OVTLCView::StateIconShown(COV_OVTLCViewItem* item, bool* checked) {
  *checked = (m_pCtrl->GetItemState(item->m_hElement) & TLIS_CHECKED) != 0;
  if (m_stateIconMode == 0) return false;
  if (m_stateIconMode == 2 && (m_viewMode == 4 || m_viewMode == 6 || m_viewMode == 7)) {
    if (!item->GetCheckState(checked)) return false;
    const DWORD s = m_pCtrl->GetItemState(item->m_hElement);
    return (m_pOwner != nullptr && m_pOwner->GetHotItem() == item) || (s & (TLIS_CHECKED | TLIS_PARTCHECKED)) != 0;
  }
  return item->GetCheckState(checked);
}

int COV_OVTLCView::DrawStateIcon(HDC dc, const RECT& rect, COV_OVTLCViewItem* item, int x) {
  bool checked = false;
  if (!StateIconShown(item, &checked)) return 0;
  const StateIcons& s = m_stateIcons[std::clamp(m_viewMode, 0, 8)];
  RECT cell = rect;
  cell.left = x;
  POINT anchor{cell.left, cell.top};
  switch (s.alignment) {
    case 1: anchor = {cell.left, (cell.top + cell.bottom) / 2}; break;
    case 2: anchor = {cell.left, cell.bottom}; break;
    case 3: anchor = {cell.right, cell.top}; break;
    case 4: anchor = {cell.right, (cell.top + cell.bottom) / 2}; break;
    case 5: anchor = {cell.right, cell.bottom}; break;
    case 6: anchor = {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2}; break;
    default: break;
  }
  RECT at = s.placement;
  ::OffsetRect(&at, anchor.x, anchor.y);
  HICON icon = (m_pCtrl->GetItemState(item->m_hElement) & TLIS_PARTCHECKED) && s.third ? s.third
               : checked                                                                ? s.set
                                                                                        : s.clear;
  if (icon != nullptr) ::DrawIconEx(dc, at.left, at.top, icon, 0, 0, 0, nullptr, DI_NORMAL);
  Union(m_textBounds, at);
  return (s.placement.right - s.placement.left) + m_stateIconGap;
}

void COV_OVTLCView::DrawMarkers(HDC dc, const RECT& rect, COV_OVTLCViewItem* item, int contentStart) {
  const COLORREF text = m_colors[0];
  const bool icons = m_viewMode == 4 || m_viewMode == 6;
  auto marker = [&](bool above) {
    POINT p[10];
    if (!icons) {
      const int t = contentStart + 7, L = rect.left, R = rect.right;
      const int b = above ? rect.bottom - 1 : rect.top + 1, s = above ? -1 : 1;
      const POINT q[10] = {{L, b}, {t, b}, {t - 5, b + 5 * s}, {t - 3, b + 5 * s}, {t - 3, b + 10 * s},
                           {t + 3, b + 10 * s}, {t + 3, b + 5 * s}, {t + 5, b + 5 * s}, {t, b}, {R, b}};
      std::copy(q, q + 10, p);
    } else {
      const int T = rect.top, B = rect.bottom, M = (T + B) / 2;
      const int x = above ? rect.right : rect.left, s = above ? -1 : 1;
      const POINT q[10] = {{x, T + 1}, {x, M}, {x + 5 * s, M - 5}, {x + 5 * s, M - 3}, {x + 10 * s, M - 3},
                           {x + 10 * s, M + 3}, {x + 5 * s, M + 3}, {x + 5 * s, M + 5}, {x, M}, {x, B - 1}};
      std::copy(q, q + 10, p);
    }
    Outline(dc, p, 10, text, nullptr);
  };
  if (Real(m_dropAbove) && m_dropAbove == item->m_hElement) marker(true);
  if (Real(m_dropBelow) && m_dropBelow == item->m_hElement) marker(false);
  if (std::find(m_marked.begin(), m_marked.end(), item) == m_marked.end()) return;
  if (m_viewMode <= 3 || m_viewMode == 7) {
    const int C = contentStart, T = rect.top;
    const POINT q[8] = {{C - 10, T + 10}, {C - 2, T + 10}, {C - 4, T + 8}, {C, T + 4},
                        {C - 4, T},       {C - 8, T + 4},  {C - 10, T + 2}, {C - 10, T + 10}};
    Outline(dc, q, 8, text, nullptr);
  } else {
    RECT icon = m_iconRect;
    ::OffsetRect(&icon, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    const int X = (icon.left + icon.right) / 2, Y = (icon.top + icon.bottom) / 2;
    const POINT q[8] = {{X, Y}, {X + 8, Y}, {X + 6, Y - 2}, {X + 10, Y - 6}, {X + 6, Y - 10}, {X + 2, Y - 6}, {X, Y - 8}, {X, Y}};
    const COLORREF fill = m_colors[3];
    Outline(dc, q, 8, text, &fill);
  }
}

void COV_OVTLCView::DrawReportItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item, bool withColumns) {
  if (flags & TLCDI_CLIPBOTTOM) return;
  m_textBounds = RECT{0, 0, 0, 0};
  RECT row = rect;
  row.left -= 1;
  row.right = std::max(m_rects[kList].right, m_rects[kPlacement].right - m_rects[kPlacement].left);
  COLORREF background = m_colors[1];
  const bool hasBackground = GetItemBackgroundColor(&background, item, flags);
  if (hasBackground) {
    FillRectAlpha(dc, row, background);
    Union(m_textBounds, row);
  }
  if (withColumns) DrawColumnSeparators(dc, rect);
  const bool selected = (flags & TLCDI_SELECTED) != 0;
  const DWORD state = m_pCtrl->GetItemState(item->m_hElement);
  if (selected) {
    ::SetBkColor(dc, background & 0xFFFFFF);
    ::SetTextColor(dc, m_colors[4] & 0xFFFFFF);
    ::SetBkMode(dc, (background >> 24) == 255 ? OPAQUE : TRANSPARENT);
  } else {
    ::SetBkMode(dc, TRANSPARENT);
    COLORREF text = m_colors[0];
    if ((GetControlStyle2() & 0x100) && (flags & TLCDI_ODDROW)) text = m_colors[6];
    COLORREF own;
    if (item->GetTextColor(&own)) text = own;
    if ((state & TLIS_ALTCOLOR) && m_colors[13] != static_cast<COLORREF>(-1)) text = m_colors[13];
    ::SetTextColor(dc, text & 0xFFFFFF);
  }
  int x = rect.left + m_contentOffset;
  x += DrawIndent(dc, rect, item, x);
  const int contentStart = x;
  RECT stateRow = rect;
  stateRow.bottom -= 1;
  x += DrawStateIcon(dc, stateRow, item, x);
  SIZE iconSize{16, 16};
  item->GetIconSize(&iconSize);
  RECT iconOut{};
  item->m_iconStart = static_cast<short>(x);
  if (item->DrawIcon(dc, x, rect.top, x + iconSize.cx, rect.bottom, flags, &iconOut)) {
    Union(m_textBounds, iconOut);
    x += (iconOut.right - iconOut.left) + m_iconGap;
  }
  item->m_textStart = static_cast<short>(x);
  RECT text{x, rect.top, rect.right, rect.bottom};
  DrawItemText(dc, text, flags, item, withColumns);
  if (withColumns) DrawSubItems(dc, rect, flags, item, 2);
  DrawMarkers(dc, rect, item, contentStart);
  item->PostDraw(dc, rect.left, rect.top, rect.right, rect.bottom, m_viewMode);
  if ((GetControlStyle2() & TLCS2_HITINSETS) && !::IsRectEmpty(&m_textBounds))
    m_pCtrl->SetItemInsetsFromRect(item->m_hElement, &m_textBounds);
}

void COV_OVTLCView::DrawItemText(HDC dc, RECT& rect, UINT flags, COV_OVTLCViewItem* item, bool withColumns) {
  item->m_textRect.left = rect.left;
  CString text = item->GetText();
  if (text.IsEmpty()) {
    rect.right = rect.left;
    item->m_textRect = rect;
    return;
  }
  UINT format = item->GetTextFormat();
  if (format == 0) format = m_defaultFormat;
  format |= DT_NOPREFIX;
  const bool focusItem = m_hasFocus && (flags & TLCDI_SELECTED) && item->m_hElement == m_current &&
                         (format & (DT_CENTER | DT_RIGHT)) == 0;
  if (focusItem) {
    RECT measure = rect;
    ::DrawTextW(dc, text, -1, &measure, (format & ~DT_END_ELLIPSIS) | DT_CALCRECT | DT_NOCLIP | DT_SINGLELINE);
    rect.right = std::min(rect.right, measure.right + 3);
  } else if (withColumns && m_pHeader != nullptr) {
    RECT h{};
    if (m_pHeader->GetItemRect(1, &h)) rect.right = h.right + m_rects[kList].left - 3;
  }
  const bool tall = (rect.bottom - rect.top) * 2 >= 7 * m_fontHeight;
  RECT r = rect;
  if (!tall) {
    r.top = (rect.top + rect.bottom - m_fontHeight) / 2 - 1;
    r.bottom = r.top + m_fontHeight + 2;
    ::DrawTextW(dc, text, -1, &r, format | DT_SINGLELINE);
  } else {
    r.bottom = r.top + m_fontHeight + 2;
    ::DrawTextW(dc, text, -1, &r, format | DT_SINGLELINE);
    CString comment = item->GetComment();
    if (!comment.IsEmpty()) {
      const COLORREF old = ::SetTextColor(dc, m_colors[2] & 0xFFFFFF);
      RECT c{rect.left, rect.top + m_fontHeight * 3 / 2, rect.right, rect.bottom};
      ::DrawTextW(dc, comment, -1, &c, DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE);
      ::SetTextColor(dc, old);
    }
    r.bottom = rect.bottom;
  }
  item->m_textRect = r;
  Union(m_textBounds, r);
  if (focusItem && m_colors[12] != static_cast<COLORREF>(-1)) {
    RECT frame{rect.left - 1, rect.top - 1, rect.right + 3, rect.bottom - 1};
    DottedFrame(dc, frame, m_colors[12] & 0xFFFFFF);
  }
}

void COV_OVTLCView::DrawSubItems(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item, int firstPosition) {
  if (m_pHeader == nullptr) return;
  const int count = m_pHeader->GetItemCount();
  if (count <= firstPosition) return;
  std::vector<int> order(static_cast<size_t>(count));
  if (!m_pHeader->GetOrderArray(order.data(), count)) return;
  RECT band = rect;
  if ((rect.bottom - rect.top) < 2 * m_fontHeight) {
    band.top = (rect.top + rect.bottom - m_fontHeight) / 2 - 1;
    band.bottom = band.top + m_fontHeight + 2;
  }
  const int contentStart = item->m_textStart;
  for (int pos = firstPosition; pos < count; ++pos) {
    const int index = order[static_cast<size_t>(pos)];
    RECT h{};
    HDITEMW hd{};
    hd.mask = HDI_LPARAM;
    if (!m_pHeader->GetItemRect(index, &h) || !m_pHeader->GetItem(index, &hd)) continue;
    ::OffsetRect(&h, m_rects[kList].left, 0);
    if (h.right < contentStart) continue;
    RECT box{std::max<int>(h.left, contentStart), band.top, h.right, band.bottom};
    if (m_pOwner != nullptr)
      m_pOwner->DrawColumn(dc, box, static_cast<int>(hd.lParam), item, flags);
    else
      item->DrawColumn(dc, box, static_cast<int>(hd.lParam));
    Union(m_textBounds, box);
  }
}

void COV_OVTLCView::DrawListItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item) {
  m_textBounds = RECT{0, 0, 0, 0};
  int x = rect.left;
  x += DrawStateIcon(dc, rect, item, x);
  const SIZE image = m_pCtrl->GetImageSize(FALSE);
  RECT iconOut{};
  if (item->DrawIcon(dc, x, rect.top, x + image.cx, rect.top + image.cy, flags, &iconOut))
    x = iconOut.right + m_iconGap;
  CString text = item->GetText();
  RECT measure{x, rect.top, rect.right, rect.bottom};
  ::DrawTextW(dc, text, -1, &measure, DT_NOPREFIX | DT_SINGLELINE | DT_CALCRECT);
  RECT box{x - 2, rect.top, measure.right + 2, rect.bottom};
  COLORREF background = m_colors[1];
  if (GetItemBackgroundColor(&background, item, flags)) FillRectAlpha(dc, box, background);
  const bool selected = (flags & TLCDI_SELECTED) != 0;
  ::SetBkMode(dc, TRANSPARENT);
  const DWORD state = m_pCtrl->GetItemState(item->m_hElement);
  COLORREF color = selected ? m_colors[4]
                   : ((state & TLIS_ALTCOLOR) && m_colors[13] != static_cast<COLORREF>(-1)) ? m_colors[13]
                                                                                              : m_colors[0];
  ::SetTextColor(dc, color & 0xFFFFFF);
  RECT t{x, rect.top, rect.right, rect.bottom};
  ::DrawTextW(dc, text, -1, &t, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
  item->m_textRect = RECT{x, rect.top, measure.right, rect.bottom};
  if (selected && m_hasFocus && item->m_hElement == m_current && m_colors[12] != static_cast<COLORREF>(-1))
    DottedFrame(dc, box, m_colors[12] & 0xFFFFFF);
  DrawMarkers(dc, rect, item, x);
  item->PostDraw(dc, rect.left, rect.top, rect.right, rect.bottom, m_viewMode);
}

void COV_OVTLCView::DrawIconItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item) {
  const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  RECT cell = m_iconCellRect, icon = m_iconRect, text = m_iconTextRect;
  ::OffsetRect(&cell, centre.x, centre.y);
  ::OffsetRect(&icon, centre.x, centre.y);
  ::OffsetRect(&text, centre.x, centre.y);
  const bool selected = (flags & TLCDI_SELECTED) != 0;
  CString label = item->GetText();
  UINT format = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL;
  const DWORD state = m_pCtrl->GetItemState(item->m_hElement);
  ::SetBkMode(dc, TRANSPARENT);
  if (selected) {
    ::SetTextColor(dc, m_colors[4] & 0xFFFFFF);
    RECT measure = text;
    ::DrawTextW(dc, label, -1, &measure, format | DT_CALCRECT);
    const int w = measure.right - measure.left;
    RECT highlight{(text.left + text.right - w) / 2 - 2, text.top, (text.left + text.right + w) / 2 + 2,
                   measure.bottom + 2};
    const COLORREF selection = m_hasFocus ? m_colors[3] : m_colors[5];
    if (m_colors[11] == static_cast<COLORREF>(-1))
      FillRectAlpha(dc, cell, selection);
    else
      FillRectAlpha(dc, highlight, m_colors[11]);
    if (m_hasFocus && item->m_hElement == m_current && m_colors[12] != static_cast<COLORREF>(-1))
      DottedFrame(dc, highlight, m_colors[12] & 0xFFFFFF);
  } else {
    format |= DT_END_ELLIPSIS;
    COLORREF color = ((state & TLIS_ALTCOLOR) && m_colors[13] != static_cast<COLORREF>(-1)) ? m_colors[13] : m_colors[0];
    ::SetTextColor(dc, color & 0xFFFFFF);
    text.bottom -= 3;
  }
  RECT iconOut{};
  item->DrawIcon(dc, icon.left, icon.top, icon.right, icon.bottom, flags, &iconOut);
  if ((GetControlStyle2() & 0x800000) == 0) {
    HPEN light = ::CreatePen(PS_SOLID, 1, m_colors[9] & 0xFFFFFF);
    HPEN shadow = ::CreatePen(PS_SOLID, 1, m_colors[10] & 0xFFFFFF);
    HGDIOBJ old = ::SelectObject(dc, light);
    ::MoveToEx(dc, icon.left, icon.bottom - 1, nullptr);
    ::LineTo(dc, icon.left, icon.top);
    ::LineTo(dc, icon.right - 1, icon.top);
    ::SelectObject(dc, shadow);
    ::LineTo(dc, icon.right - 1, icon.bottom - 1);
    ::LineTo(dc, icon.left, icon.bottom - 1);
    ::SelectObject(dc, old);
    ::DeleteObject(light);
    ::DeleteObject(shadow);
  }
  DrawStateIcon(dc, cell, item, cell.left);
  if (!item->DrawText(dc, label, &text, format)) ::DrawTextW(dc, label, -1, &text, format);
  item->m_textRect = text;
  DrawMarkers(dc, cell, item, cell.left);
  item->PostDraw(dc, rect.left, rect.top, rect.right, rect.bottom, m_viewMode);
}

LRESULT COV_OVTLCView::DrawBackground(TLCDRAWINFO* record) {
  if (record == nullptr) return -1;
  RECT r = record->rect;
  COV_DIB* bitmap = nullptr;
  if (m_pCtrl != nullptr) {
    // The hot scroll button's own area: pressed or highlighted look.
    BOOL pressed = FALSE;
    RECT hot{0, 0, 0, 0};
    const int part = m_pCtrl->GetHotScrollButton(&pressed, &hot);
    if (part != 1 && !::IsRectEmpty(&hot) && ::EqualRect(&hot, &r)) bitmap = m_pCtrlBkg[pressed ? 1 : 2];
  }
  // Stage 4 is the pressed look; everything else takes the normal bitmap.
  if (bitmap == nullptr || bitmap->IsEmpty()) bitmap = m_pCtrlBkg[record->flags == 4 ? 1 : 0];
  if (bitmap != nullptr && !bitmap->IsEmpty()) {
    const int saved = ::SaveDC(record->dc);
    ::IntersectClipRect(record->dc, r.left, r.top, r.right, r.bottom);
    if (m_pBkgBorders != nullptr)
      bitmap->DrawWithParams(record->dc, r, *m_pBkgBorders);
    else
      bitmap->Draw(record->dc, r.left, r.top, bitmap->GetWidth(), bitmap->GetHeight(), 0, 0, 255);
    ::RestoreDC(record->dc, saved);
    return 0;
  }
  // Without a skin bitmap: the background colour with a sunken edge.
  HBRUSH brush = ::CreateSolidBrush(m_colors[1] & 0xFFFFFF);
  ::FillRect(record->dc, &r, brush);
  ::DeleteObject(brush);
  ::DrawEdge(record->dc, &r, EDGE_SUNKEN, BF_RECT);
  return 0;
}

BOOL COV_OVTLCView::SetSkinBitmaps(int which, const COV_DIB* bitmap, const RECT& source,
                                   const tagsOVGUIGenericOptions* borders) {
  if (which < 0 || which > 2) return FALSE;
  delete m_pCtrlBkg[which];
  m_pCtrlBkg[which] = nullptr;
  if (borders != nullptr) {
    if (m_pBkgBorders == nullptr) m_pBkgBorders = new tagsOVGUIGenericOptions;
    *m_pBkgBorders = *borders;
  }
  if (bitmap == nullptr || bitmap->IsEmpty()) return FALSE;
  auto* copy = new COV_DIB;
  if (!copy->CopyFrom(*bitmap, source)) {
    delete copy;
    return FALSE;
  }
  m_pCtrlBkg[which] = copy;
  InvalidateItem(nullptr);
  return TRUE;
}

BOOL COV_OVTLCView::SetStateIcon(int enable, CImageList* list, int mode, int x, int y, int alignment) {
  if (!enable || list == nullptr || list->GetImageCount() <= 1) {
    for (StateIcons& s : m_stateIcons) {
      if (s.set) ::DestroyIcon(s.set);
      if (s.clear) ::DestroyIcon(s.clear);
      if (s.third) ::DestroyIcon(s.third);
      s = StateIcons{};
    }
    m_stateIconMode = 0;
    InvalidateItem(nullptr);
    return FALSE;
  }
  IMAGEINFO info{};
  list->GetImageInfo(0, &info);
  const int w = info.rcImage.right - info.rcImage.left, h = info.rcImage.bottom - info.rcImage.top;
  RECT placement{x, y, x + w, y + h};
  switch (alignment) {
    case 1: ::OffsetRect(&placement, 0, -h / 2); break;
    case 2: ::OffsetRect(&placement, 0, -h); break;
    case 3: ::OffsetRect(&placement, -w, 0); break;
    case 4: ::OffsetRect(&placement, -w, -h / 2); break;
    case 5: ::OffsetRect(&placement, -w, -h); break;
    case 6: ::OffsetRect(&placement, -w / 2, -h / 2); break;
    default: break;
  }
  auto fill = [&](StateIcons& s) {
    if (s.set) ::DestroyIcon(s.set);
    if (s.clear) ::DestroyIcon(s.clear);
    if (s.third) ::DestroyIcon(s.third);
    s.set = list->ExtractIcon(0);
    s.clear = list->ExtractIcon(1);
    s.third = list->GetImageCount() >= 3 ? list->ExtractIcon(2) : nullptr;
    s.placement = placement;
    s.alignment = alignment;
  };
  if (m_stateIconMode != 0)
    fill(m_stateIcons[std::clamp(mode, 0, 8)]);
  else
    for (StateIcons& s : m_stateIcons) fill(s);
  m_stateIconMode = enable;
  InvalidateItem(nullptr);
  return TRUE;
}

BOOL COV_OVTLCView::SetExpandButtonImages(BOOL enable, CImageList* list) {
  if (!enable) {
    m_style &= ~0x838u;
  } else if (list != nullptr) {
    if (list->GetImageCount() >= 2) {
      for (int i = 0; i < 2; ++i) {
        if (m_expandIcons[i]) ::DestroyIcon(m_expandIcons[i]);
        m_expandIcons[i] = list->ExtractIcon(i);
      }
      IMAGEINFO info{};
      list->GetImageInfo(0, &info);
      const int w = info.rcImage.right - info.rcImage.left, h = info.rcImage.bottom - info.rcImage.top;
      m_expandRect = RECT{0, 0, w, h};
      m_style |= 0x838u;
      if (m_indent < w + 2) SetIndent(w + 2);
    } else {
      m_style &= ~0x838u;
    }
  } else if (m_expandIcons[0] && m_expandIcons[1]) {
    m_style |= 0x838u;
  }
  SetViewStyle(m_viewMode);
  return (m_style & 0x838u) != 0;
}

BOOL COV_OVTLCView::SetExpandButtonBitmap(BOOL enable, const COV_DIB* bitmap, const RECT& closed,
                                          const RECT& opened) {
  const int w = closed.right - closed.left, h = closed.bottom - closed.top;
  if (!enable || bitmap == nullptr || bitmap->IsEmpty() || w <= 0 || h <= 0)
    return SetExpandButtonImages(enable, nullptr);
  CImageList list;
  if (!list.Create(w, h, ILC_COLOR24 | ILC_MASK, 2, 0)) return FALSE;
  const RECT parts[2] = {closed, RECT{opened.left, opened.top, opened.left + w, opened.top + h}};
  for (const RECT& part : parts) {
    COV_DIB image;
    CBitmap picture;
    if (!image.CopyFrom(*bitmap, part) || !image.ToBitmap(picture, w, h, RGB(0, 0, 0), true)) return FALSE;
    list.Add(&picture, RGB(0, 0, 0));
  }
  return SetExpandButtonImages(TRUE, &list);
}

BOOL COV_OVTLCView::HitTestStateIcon(COV_OVTLCViewItem* item, int x, int y) {
  if (m_pCtrl == nullptr || item == nullptr || !Real(item->m_hElement) || m_stateIconMode == 0) return FALSE;
  RECT r{};
  if (!m_pCtrl->GetItemRect(item->m_hElement, &r)) return FALSE;
  const int depth = Depth(item->m_hElement) + ((GetControlStyle() & 0x20) ? 1 : 0);
  ::OffsetRect(&r, -r.left, 0);
  const StateIcons& s = m_stateIcons[std::clamp(m_viewMode, 0, 8)];
  POINT anchor{r.left, r.top};
  switch (s.alignment) {
    case 1: anchor = {r.left, (r.top + r.bottom) / 2}; break;
    case 2: anchor = {r.left, r.bottom}; break;
    case 3: anchor = {r.right, r.top}; break;
    case 4: anchor = {r.right, (r.top + r.bottom) / 2}; break;
    case 5: anchor = {r.right, r.bottom}; break;
    case 6: anchor = {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; break;
    default: break;
  }
  RECT at = s.placement;
  ::OffsetRect(&at, anchor.x, anchor.y);
  POINT p{x - m_rects[kList].left - m_contentOffset - depth * m_indent, y - m_rects[kList].top};
  return ::PtInRect(&at, p);
}

void COV_OVTLCView::SetDropHighlight(COV_OVTLCViewItem* above, COV_OVTLCViewItem* below) {
  HTLITEM a = above != nullptr ? above->m_hElement : nullptr, b = below != nullptr ? below->m_hElement : nullptr;
  if (a == m_dropAbove && b == m_dropBelow) return;
  m_dropAbove = a;
  m_dropBelow = b;
  InvalidateItem(nullptr);
}

void COV_OVTLCView::MarkItem(COV_OVTLCViewItem* item) {
  if (item == nullptr)
    m_marked.clear();
  else if (std::find(m_marked.begin(), m_marked.end(), item) == m_marked.end())
    m_marked.push_back(item);
  InvalidateItem(nullptr);
}
