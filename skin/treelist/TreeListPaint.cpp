// Painting of the tree-list control: double-buffered into one memory bitmap
// per paint, background, header, rows with lines, buttons, check boxes,
// images and callback columns, icon cells with wrapped labels.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/mfc/ImageList.h"
#include "platform/win32/nls/CodePage.h"
#include "skin/controls/HeadCtrlEx.h"
#include "skin/controls/ScrollBar.h"
#include "skin/drawing/DIB.h"
#include "skin/treelist/TreeListCtrl.h"

namespace {

// push caps the joined text at kLabelBuffer - 1, that is 259 characters, which leaves one place
// for the terminator.
constexpr size_t kLabelBuffer = 260;  // characters of a wrapped label, terminator included

// The width depends on the font selected into dc, so callers must select the control's font first;
// RenderTo does this before any item is painted.
int TextWidth(HDC dc, const std::wstring& text) {
  SIZE s{};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &s);
  return s.cx;
}

void Fill(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FillRect(dc, &r, brush);
  ::DeleteObject(brush);
}

// Keeps dots from piling up when WrapLabel shortens the same line more than once. Dots that belong
// to the label go too: "etc." becomes "etc" before ".." is added.
std::wstring StripTrailingDots(std::wstring s) {
  while (!s.empty() && s.back() == L'.') s.pop_back();
  return s;
}

}  // namespace

// Wraps in two stages: first greedily by width, cutting each line at its last space until it fits,
// then by height, dropping lines near the end. A word too wide for the label is shortened with
// ".." when the item is not selected, and is continued on the next line when it is. Null text
// gives an empty string.
std::wstring COVTreeListCtrl::WrapLabel(HDC dc, LPCWSTR text, const RECT& label, bool selected) {
  const int width = label.right - label.left;
  const int height = label.bottom - label.top;
  std::vector<std::wstring> lines;
  size_t total = 0;  // characters of the joined lines, line feeds included
  bool full = false;
  auto push = [&](const std::wstring& line) {
    // The joined text must stay within its buffer of 260 characters.
    const size_t need = (lines.empty() ? 0 : 1) + line.size();
    // With 250 characters stored and a line of 20, need is 21 and room is 9: one place goes to the
    // line feed and 8 characters are kept, giving exactly 259. Setting full then ends both outer
    // loops.
    if (total + need > kLabelBuffer - 1) {
      const size_t room = kLabelBuffer - 1 - total;
      if (room > (lines.empty() ? 0u : 1u)) lines.push_back(line.substr(0, room - (lines.empty() ? 0 : 1)));
      full = true;
      return;
    }
    lines.push_back(line);
    total += need;
  };
  const std::wstring source = text != nullptr ? text : L"";
  size_t pos = 0;
  while (pos < source.size() && !full) {
    size_t end = source.find(L'\n', pos);
    if (end == std::wstring::npos) end = source.size();
    std::wstring rest = source.substr(pos, end - pos);
    pos = end;
    while (pos < source.size() && source[pos] == L'\n') ++pos;  // a run of line feeds is one
    while (!full) {
      size_t skip = 0;
      while (skip < rest.size() && rest[skip] == L' ') ++skip;
      // Leading spaces are dropped from every wrapped line, so a line of spaces alone yields no
      // output.
      rest.erase(0, skip);
      if (rest.empty()) break;
      std::wstring line = rest;
      std::wstring words;   // text cut at spaces, for the next line
      std::wstring broken;  // characters of a broken word, for the next line
      // Each pass removes something from the line and measures again. If five characters fit,
      // "abcdefgh ij" first loses "ij" to words; unselected, the rest shrinks to "abc..", while
      // selected it splits into "abcde" and "fgh".
      while (TextWidth(dc, line) > width) {
        const size_t space = line.rfind(L' ');
        if (space != std::wstring::npos) {
          const std::wstring tail = line.substr(space + 1);
          // Cuts run from right to left, so each tail goes in front of the words already cut to
          // keep reading order.
          words = words.empty() ? tail : tail + L" " + words;
          line.erase(space);
          while (!line.empty() && line.back() == L' ') line.pop_back();
          if (line.empty()) break;
        } else if (selected) {
          // Stopping at one character means each line takes at least one from rest, so the loop
          // over rest ends even when the label has no width.
          if (line.size() <= 1) break;  // narrower than one character: one per line
          broken.insert(broken.begin(), line.back());
          line.pop_back();
        } else {
          if (line.size() <= 2) break;  // nothing shorter than ".." is left
          // Taking three characters and adding two dots makes the line one shorter per pass:
          // "Document" becomes "Docum..", then "Docu..". The characters lost here are not carried
          // to the next line.
          line = line.substr(0, line.size() - 3) + L"..";
        }
      }
      if (line.empty()) {
        // Only spaces before the cut: take the first word as it is.
        line = words.substr(0, words.find(L' '));
        words = words.size() > line.size() ? words.substr(line.size() + 1) : L"";
      }
      push(line);
      // The remainder of a broken word comes before the words cut after it, so the text continues
      // in its original order.
      rest = broken.empty() ? words : (words.empty() ? broken : broken + L" " + words);
    }
  }
  // Fit the lines into the label's height from the end, keeping the last line.
  std::wstring joined;
  for (size_t i = 0; i < lines.size(); ++i) joined += (i ? L"\n" : L"") + lines[i];
  SIZE one{};
  ::GetTextExtentPoint32W(dc, joined.c_str(), static_cast<int>(joined.size()), &one);
  // GetTextExtentPoint32W treats the text as a single line, line feeds included, so cy is the
  // height of one line.
  const int lineHeight = one.cy;
  while (lines.size() >= 2 && static_cast<int>(lines.size()) * lineHeight > height) {
    if (lines.size() > 2) {
      const size_t n = lines.size();
      // Removes the last line but one and marks the gap on both sides. Lines A, B, C of height 14
      // in a label 30 high need 42, so B goes and "A.." and "..C" remain, needing 28.
      lines.erase(lines.begin() + static_cast<long>(n - 2));
      std::wstring& before = lines[n - 3];
      before = StripTrailingDots(before) + L"..";
      lines.back() = L".." + lines.back();
    } else {
      // With two lines left there is no middle line to remove, so the last one goes and the first
      // shows that text is missing. A single line stays even if it is taller than the label.
      lines[0] += L"..";
      lines.pop_back();
    }
  }
  joined.clear();
  for (size_t i = 0; i < lines.size(); ++i) joined += (i ? L"\n" : L"") + lines[i];
  // The dots added while fitting the height were not counted by push, so the cap is applied once
  // more.
  if (joined.size() > kLabelBuffer - 1) joined.resize(kLabelBuffer - 1);
  return joined;
}

// Renders the update rectangle into the kept memory bitmap through RenderTo, then copies it to the
// window in one step, so no half-painted state is shown.
void COVTreeListCtrl::OnPaint() {
  PAINTSTRUCT ps{};
  HDC screen = ::BeginPaint(m_hWnd, &ps);
  NotifyItem(TLCN_BEFOREPAINT, nullptr, nullptr, 0, 0, 0);
  // Layout is settled after the TLCN_BEFOREPAINT notification, so changes made by its handler are
  // taken into account before anything is drawn.
  EnsureLayout();
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // One buffer serves every paint until the client size changes: making a
  // bitmap of the whole client per paint cost more than painting a page.
  const SIZE size{std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom)};
  // A client area of no width or height counts as 1 by 1 here, so the bitmap always has a real
  // size.
  if (m_paintDC == nullptr || size.cx != m_paintSize.cx || size.cy != m_paintSize.cy) {
    // The bitmap must be selected out of the DC before it is deleted, because GDI does not delete
    // a bitmap that is still selected.
    if (m_paintDC != nullptr) {
      ::SelectObject(m_paintDC, m_paintOld);
      ::DeleteObject(m_paintBitmap);
      ::DeleteDC(m_paintDC);
    }
    m_paintDC = ::CreateCompatibleDC(screen);
    // Made compatible with screen, not with m_paintDC: a new memory DC holds a monochrome bitmap,
    // and a bitmap compatible with it would be monochrome too.
    m_paintBitmap = ::CreateCompatibleBitmap(screen, size.cx, size.cy);
    m_paintOld = ::SelectObject(m_paintDC, m_paintBitmap);
    m_paintSize = size;
  }
  HDC mem = m_paintDC;
  ::SelectClipRgn(mem, nullptr);
  RenderTo(mem, ps.rcPaint);
  // Visible faders and scroll bars paint themselves: their rectangles stay
  // out of the copy (the control does not clip its children, so a copy over
  // a bar shown before this paint would wipe it until the bar's next paint).
  const HWND bars[] = {m_pVFader != nullptr ? m_pVFader->GetSafeHwnd() : nullptr,
                       m_pHFader != nullptr ? m_pHFader->GetSafeHwnd() : nullptr,
                       m_pVScroll != nullptr ? m_pVScroll->GetSafeHwnd() : nullptr,
                       m_pHScroll != nullptr ? m_pHScroll->GetSafeHwnd() : nullptr};
  for (HWND bar : bars)
    if (bar != nullptr && ::IsWindowVisible(bar)) {
      // GetWindowRect returns screen coordinates while the paint DC clips in client coordinates,
      // so the rectangle is mapped first. The exclusion only works because it comes before BitBlt.
      RECT r{};
      ::GetWindowRect(bar, &r);
      ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
      ::ExcludeClipRect(screen, r.left, r.top, r.right, r.bottom);
    }
  ::BitBlt(screen, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
           ps.rcPaint.bottom - ps.rcPaint.top, mem, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
  ::EndPaint(m_hWnd, &ps);
  EnsureLayout();
  if (m_style2 & TLCS2_AFTERPAINT) NotifyItem(TLCN_AFTERPAINT, nullptr, nullptr, 0, 0, 0);
}

// Exactly one source paints the background: the owner if TLCS_OWNERBACKGROUND is set, else the
// m_bkNormal image, else the plain color.
void COVTreeListCtrl::PaintBackground(HDC dc, const RECT& r) {
  if (m_style & TLCS_OWNERBACKGROUND) {
    TLCDRAWINFO info{};
    info.size = sizeof info;
    info.dc = dc;
    info.rect = r;
    info.flags = 1;
    Notify(TLCN_DRAWBACKGROUND, reinterpret_cast<LPARAM>(&info));
    return;
  }
  if (!m_bkNormal->IsEmpty()) {
    const RECT& ctrl = m_areas[TLCA_CONTROL];
    // The image is laid out over the whole control and not over r, so a partial paint shows the
    // same pixels as a full one. The caller's clip keeps it inside the paint rectangle.
    m_bkNormal->Draw(dc, 0, 0, ctrl.right - ctrl.left, ctrl.bottom - ctrl.top, 0, 0, 255);
    return;
  }
  Fill(dc, r, m_bkColor);
}

// Draws from back to front: background, scroll bar corner and button, fills, header, items, drop
// marker, rubber band. SaveDC and RestoreDC bracket the work, so the caller's DC comes back with
// its own clip and objects. The brushes and the pen are deleted only after that restore, when they
// are no longer selected.
void COVTreeListCtrl::RenderTo(HDC dc, const RECT& paintRect) {
  EnsureLayout();
  const int saved = ::SaveDC(dc);
  ::IntersectClipRect(dc, paintRect.left, paintRect.top, paintRect.right, paintRect.bottom);
  HPEN pen = ::CreatePen(PS_SOLID, 1, m_bkColor);
  HBRUSH brush = ::CreateSolidBrush(m_bkColor);
  ::SelectObject(dc, pen);
  ::SelectObject(dc, brush);
  if (FontHandle() != nullptr) ::SelectObject(dc, FontHandle());
  if (m_style & TLCS_LAYERCACHE) {
    // The background is drawn once into a layer of the control's size and
    // copied from there until RefreshBackgroundLayer discards it.
    const RECT& ctrl = m_areas[TLCA_CONTROL];
    const SIZE size{std::max<LONG>(1, ctrl.right - ctrl.left), std::max<LONG>(1, ctrl.bottom - ctrl.top)};
    HDC layerDC = ::CreateCompatibleDC(dc);
    // Only the bitmap outlives the call; layerDC is made and deleted on each paint. A change of
    // size discards the bitmap and forces a redraw.
    if (m_layer == nullptr || size.cx != m_layerSize.cx || size.cy != m_layerSize.cy) {
      if (m_layer != nullptr) ::DeleteObject(m_layer);
      m_layer = ::CreateCompatibleBitmap(dc, size.cx, size.cy);
      m_layerSize = size;
      m_layerValid = false;
    }
    HGDIOBJ old = ::SelectObject(layerDC, m_layer);
    if (!m_layerValid) {
      if (FontHandle() != nullptr) ::SelectObject(layerDC, FontHandle());
      // The full layer is painted even when paintRect is small, since later paints copy other
      // parts of it without drawing again.
      PaintBackground(layerDC, RECT{0, 0, size.cx, size.cy});
      m_layerValid = true;
    }
    ::BitBlt(dc, paintRect.left, paintRect.top, paintRect.right - paintRect.left, paintRect.bottom - paintRect.top,
             layerDC, paintRect.left, paintRect.top, SRCCOPY);
    ::SelectObject(layerDC, old);
    ::DeleteDC(layerDC);
  } else {
    PaintBackground(dc, paintRect);
  }
  // The corner between two shown Windows scroll bars.
  if ((m_style & (TLCS_WINSCROLLBARS | TLCS_AUTOHIDESCROLL)) == (TLCS_WINSCROLLBARS | TLCS_AUTOHIDESCROLL) &&
      (m_style2 & TLCS2_EMPTYROWS) == 0 && m_pVScroll != nullptr && m_pHScroll != nullptr &&
      ::IsWindowVisible(m_pVScroll->GetSafeHwnd()) && ::IsWindowVisible(m_pHScroll->GetSafeHwnd())) {
    // Takes its columns from the vertical bar and its rows from the horizontal one. A vertical bar
    // at x 183 to 200 and a horizontal bar at y 83 to 100 give the square from (183, 83) to (200,
    // 100).
    const RECT corner{m_areas[TLCA_VSCROLL].left, m_areas[TLCA_HSCROLL].top, m_areas[TLCA_VSCROLL].right,
                      m_areas[TLCA_HSCROLL].bottom};
    Fill(dc, corner, ::GetSysColor(COLOR_BTNFACE));
  }
  // A pressed scroll button shows the pressed background under it.
  RECT hot{};
  BOOL pressed = FALSE;
  if (GetHotScrollButton(&pressed, &hot) != 1 && !::IsRectEmpty(&hot)) {
    const int s = ::SaveDC(dc);
    ::IntersectClipRect(dc, hot.left, hot.top, hot.right, hot.bottom);
    // The owner is notified for any hot button, pressed or not; only the image branch tests
    // pressed. The flags value 4 differs from the 1 sent for the ordinary background.
    if (m_style & TLCS_OWNERBACKGROUND) {
      TLCDRAWINFO info{};
      info.size = sizeof info;
      info.dc = dc;
      info.rect = hot;
      info.flags = 4;
      Notify(TLCN_DRAWBACKGROUND, reinterpret_cast<LPARAM>(&info));
    } else if (pressed && !m_bkPressed->IsEmpty()) {
      m_bkPressed->Draw(dc, hot.left, hot.top, hot.right - hot.left, hot.bottom - hot.top, hot.left, hot.top, 255);
    }
    ::RestoreDC(dc, s);
  }
  // The items layer.
  const int layer = ::SaveDC(dc);
  if (m_style2 & TLCS2_ROUNDREGION) {
    // The region is built on first use and kept in m_shapeRegion for later paints.
    // ExtSelectClipRgn works on a copy, so the control goes on owning the handle.
    if (m_shapeRegion == nullptr) {
      if (m_style2 & TLCS2_OWNERREGION) {
        CRgn region;
        region.CreateRectRgn(0, 0, 0, 0);
        Notify(TLCN_GETREGION, reinterpret_cast<LPARAM>(&region));
        // Detach hands the region to m_shapeRegion; otherwise the CRgn destructor would delete it
        // at the end of this block.
        m_shapeRegion = static_cast<HRGN>(region.Detach());
      } else {
        const RECT& s = m_areas[TLCA_SHAPE];
        m_shapeRegion = ::CreateRoundRectRgn(s.left, s.top, s.right, s.bottom, m_cornerSize.cx, m_cornerSize.cy);
      }
    }
    if (m_shapeRegion != nullptr) ::ExtSelectClipRgn(dc, m_shapeRegion, RGN_AND);
  }
  const RECT& items = m_areas[TLCA_ITEMS];
  if (m_style2 & TLCS2_FILLBACKGROUND) Fill(dc, items, m_bkColor);
  if (m_style2 & TLCS2_BACKGROUNDFILL) {
    TLCDRAWINFO info{};
    info.size = sizeof info;
    info.dc = dc;
    info.rect = items;
    info.flags = 1;
    Notify(TLCN_DRAWBACKGROUNDFILL, reinterpret_cast<LPARAM>(&info));
  }
  if (m_pHeader != nullptr && m_pHeader->GetSafeHwnd() != nullptr && !m_headerHidden &&
      ::IsWindowVisible(m_pHeader->GetSafeHwnd())) {
    CDC* cdc = CDC::FromHandle(dc);
    // The header moves with the horizontal scroll position. It has to be drawn before the clip is
    // narrowed to the items area, which would cut it off.
    m_pHeader->DrawHeader(cdc, m_areas[TLCA_HEADER].left - m_shown.x, m_areas[TLCA_HEADER].top);
  }
  HBRUSH textBrush = ::CreateSolidBrush(m_textColor);
  ::SelectObject(dc, textBrush);
  ::SelectObject(dc, ::GetStockObject(NULL_PEN));
  ::SetBkMode(dc, TRANSPARENT);
  ::IntersectClipRect(dc, items.left, items.top, items.right, items.bottom);
  // PaintRows and PaintIconCells fill these in again. They test items against the whole items
  // area, not paintRect, so a partial paint yields the same values as a full one.
  m_firstVisible = m_lastAbove = m_lastVisible = nullptr;
  switch (m_viewMode) {
    case 0:
      PaintRows(dc);
      break;
    case 1:
      PaintIconCells(dc, m_store.Root(), false);
      break;
    // Rows are painted first, then the children of each expanded top-level element as icon cells.
    // Both steps update m_lastVisible, so the cells have the last word.
    case 3:
      PaintRows(dc);
      for (TreeElement* top = m_store.Root()->FirstChild(); top != nullptr; top = top->NextSibling())
        if (top->state & TLIS_EXPANDED) PaintIconCells(dc, top, true);
      break;
    default:
      m_store.Errors().Record(TLC_E_FAIL);
      break;
  }
  // The current row and level have meaning only while PaintRows is running; -1 marks them as
  // unset.
  m_paintRow = m_paintLevel = -1;
  PaintDropMarker(dc);
  ::RestoreDC(dc, layer);
  if (m_bandActive) PaintRubberBand(dc);
  ::RestoreDC(dc, saved);
  ::DeleteObject(textBrush);
  ::DeleteObject(brush);
  ::DeleteObject(pen);
}

void COVTreeListCtrl::PaintDropMarker(HDC dc) {
  if (!m_drag.markerDrawn || m_drag.target == nullptr) return;
  const RECT& items = m_areas[TLCA_ITEMS];
  // Item rectangles are in content coordinates; adding ox and oy turns them into client ones. With
  // items.left 0 and m_shown.x 40, an item at 100 is drawn at 60.
  const int ox = items.left - m_shown.x, oy = items.top - m_shown.y;
  HTLITEM target = m_drag.target;
  // TLI_FIRST and TLI_LAST are marker values and not elements, so target->rect must not be read
  // for them.
  const bool pseudo = target == TLI_FIRST || target == TLI_LAST;
  if (m_style & (TLCS_CELLMOVE | TLCS_CELLMARKER)) {
    // One pixel wide, one row high, at the left edge of the target cell.
    RECT marker{items.left, items.top, items.left + 1, items.top + RowHeight(nullptr)};
    if (!pseudo) marker = RECT{ox + target->rect.left, oy + target->rect.top, ox + target->rect.left + 1,
                               oy + target->rect.top + RowHeight(nullptr)};
    if (m_style2 & TLCS2_OWNERMARKER) {
      TLCDRAWINFO info{};  // size 0: only dc, rect and item are filled in
      info.dc = dc;
      info.rect = marker;
      // The item may be TLI_FIRST or TLI_LAST, so the handler must check for these before using it
      // as an element.
      info.item = target;
      Notify(TLCN_DRAWDROPMARKER, reinterpret_cast<LPARAM>(&info));
    } else {
      Fill(dc, RECT{marker.left, marker.top, marker.left + 2, marker.bottom}, m_markerColor);
    }
    return;
  }
  // In this flow the marker is a vertical double line, at the target's left edge or, for TLI_LAST,
  // at the right edge of the last visible item.
  if (m_flow == 2) {
    int x = items.left;
    if (target == TLI_LAST) {
      HTLITEM last = m_rows.empty() ? nullptr : m_rows.back();
      // Walks the visible items to their end; m_rows.back() counts only if the walk finds none.
      for (HTLITEM e = GetNextVisibleItem(TLI_ROOT); e != nullptr; e = GetNextVisibleItem(e)) last = e;
      if (last == nullptr) return;
      x = ox + last->rect.right;
    } else if (target != TLI_FIRST) {
      x = ox + target->rect.left;
    }
    DrawDottedLine(dc, x, items.top, x, items.bottom, m_markerColor);
    DrawDottedLine(dc, x + 1, items.top, x + 1, items.bottom, m_markerColor);
    return;
  }
  int y = items.top;
  if (!pseudo) y = oy + target->rect.top;
  // Two dotted lines one pixel apart across the items area.
  DrawDottedLine(dc, items.left, y, items.right, y, m_markerColor);
  DrawDottedLine(dc, items.left + 1, y + 1, items.right, y + 1, m_markerColor);
}

void COVTreeListCtrl::PaintRubberBand(HDC dc) {
  const RECT& items = m_areas[TLCA_ITEMS];
  const int ox = items.left - m_shown.x, oy = items.top - m_shown.y;
  // The minimum and maximum let the band be dragged in any direction, and the added 1 includes the
  // far pixel, as RECT ends are exclusive. Without offsets, anchor (50, 20) and corner (10, 60)
  // give 10, 20, 51, 61.
  RECT band{std::min(m_bandAnchor.x, m_bandCorner.x) + ox, std::min(m_bandAnchor.y, m_bandCorner.y) + oy,
            std::max(m_bandAnchor.x, m_bandCorner.x) + ox + 1, std::max(m_bandAnchor.y, m_bandCorner.y) + oy + 1};
  RECT clipped{};
  // The frame is drawn around the clipped band, so a side beyond the items area appears along its
  // border.
  if (!::IntersectRect(&clipped, &band, &items)) return;
  HBRUSH frame = ::CreateSolidBrush(m_lineColor);
  ::FrameRect(dc, &clipped, frame);
  ::DeleteObject(frame);
}

void COVTreeListCtrl::PaintRows(HDC dc) {
  const RECT& items = m_areas[TLCA_ITEMS];
  const int ox = items.left - m_shown.x, oy = items.top - m_shown.y;
  // Rows lie in display order with rising tops: start at the first one that
  // reaches into the view.
  auto first = std::upper_bound(m_rows.begin(), m_rows.end(), m_shown.y,
                                [](int y, HTLITEM e) { return y < e->rect.bottom; });
  // With rows 20 high and m_shown.y 50, the bottoms 20 and 40 are passed and row 2, ending at 60,
  // is first. Row 1 becomes m_lastAbove. A row ending exactly at m_shown.y counts as above.
  size_t i = static_cast<size_t>(first - m_rows.begin());
  if (i > 0) m_lastAbove = m_rows[i - 1];
  int bottom = items.top;
  for (; i < m_rows.size(); ++i) {
    TreeElement* e = m_rows[i];
    const int top = e->rect.top + oy;
    // Tops only rise, so no later row can be in view. Leaving here also keeps i below
    // m_rows.size(), which turns off the empty rows further down.
    if (top >= items.bottom) break;
    m_paintRow = static_cast<int>(i);
    m_paintLevel = m_rowLevels[i];
    // Needs the row's top edge in view: a row cut by the upper border is painted but is not
    // m_firstVisible. Icon cells count as soon as any part shows.
    if (m_firstVisible == nullptr && top >= items.top) m_firstVisible = e;
    RECT row{ox, top, ox + e->rect.right, e->rect.bottom + oy};
    UINT flags = (e->state & TLIS_SELECTED) ? TLCDI_SELECTED : TLCDI_NOTSELECTED;
    flags |= (i % 2 == 0) ? TLCDI_EVENROW : TLCDI_ODDROW;
    // The shortened rectangle and its flags matter to an owner that draws items. PaintRow reads
    // only row.top and takes the height from the element.
    if (m_style2 & TLCS2_CLIPDRAW) {
      if (row.right > items.right) {
        row.right = items.right;
        flags |= TLCDI_CLIPRIGHT;
      }
      if (row.bottom > items.bottom) {
        row.bottom = items.bottom;
        flags |= TLCDI_CLIPBOTTOM;
      }
    }
    if (m_style & TLCS_OWNERDRAWITEMS) {
      TLCDRAWINFO info{};
      info.size = sizeof info;
      info.dc = dc;
      info.rect = row;
      info.flags = flags;
      info.item = e;
      Notify(TLCN_DRAWITEM, reinterpret_cast<LPARAM>(&info));
    } else {
      PaintRow(dc, e, m_rowLevels[i], row);
    }
    m_lastVisible = e;
    bottom = e->rect.bottom + oy;
  }
  if ((m_style & TLCS_OWNERDRAWITEMS) && (m_style2 & (TLCS2_EMPTYROWS | TLCS2_EMPTYROWS2)) && i >= m_rows.size()) {
    const int h = RowHeight(nullptr);
    // A row height of zero would keep bottom from advancing, and the loop below would not end.
    if (h <= 0) return;
    if (m_rows.empty()) bottom = items.top;
    // Counting on from m_rows.size() continues the even and odd pattern. Three rows of 20 in an
    // area of 100 leave rows 3 and 4, odd and even, at 60 and 80. Their info.item stays null,
    // which tells them from real rows.
    for (size_t n = m_rows.size(); bottom < items.bottom; ++n, bottom += h) {
      TLCDRAWINFO info{};
      info.size = sizeof info;
      info.dc = dc;
      info.rect = RECT{items.left, bottom, items.right, bottom + h};
      info.flags = (n % 2 == 0) ? TLCDI_EVENROW : TLCDI_ODDROW;
      Notify(TLCN_DRAWITEM, reinterpret_cast<LPARAM>(&info));
    }
  }
}

// Draws vertical or horizontal lines only; with differing x values y2 is ignored. Pixels are
// picked by odd coordinate and not by distance from the start, so pieces drawn separately join
// without a break in the pattern. From 10 to 17 it sets 11, 13 and 15; the end is excluded.
void COVTreeListCtrl::DrawDottedLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
  if (x1 == x2) {
    for (int y = std::min(y1, y2); y < std::max(y1, y2); ++y)
      if (y & 1) ::SetPixelV(dc, x1, y, color);
  } else {
    for (int x = std::min(x1, x2); x < std::max(x1, x2); ++x)
      if (x & 1) ::SetPixelV(dc, x, y1, color);
  }
}

void COVTreeListCtrl::DrawStateImage(HDC dc, int index, int x, int y) {
  // The list in slot 3 replaces the built-in one and must use the same order, as PaintRow asks for
  // 1 collapsed, 2 expanded, 3 checked and 4 unchecked.
  CImageList* list = m_imageLists[3] != nullptr ? m_imageLists[3] : m_builtinState.get();
  if (list != nullptr && list->GetSafeHandle() != nullptr)
    ImageList_Draw(list->GetSafeHandle(), index, dc, x, y, ILD_TRANSPARENT);
}

void COVTreeListCtrl::DrawItemImage(HDC dc, HTLITEM item, int x, int y, bool large) {
  const bool selected = (item->state & TLIS_SELECTED) != 0;
  const int index = selected ? item->selectedImage : item->image;
  // Slot 2 serves only small images of selected items; large ones come from slot 0 even when
  // selected, though still by selectedImage. A negative index means no image.
  CImageList* list = m_imageLists[(selected && !large) ? 2 : 0];
  if (list == nullptr || index < 0) return;
  const SIZE size = large ? m_largeImage : m_smallImage;
  ImageList_DrawEx(list->GetSafeHandle(), index, dc, x, y, size.cx, size.cy, CLR_NONE, CLR_NONE, ILD_TRANSPARENT);
}

// Works from left to right with x as a cursor: each part drawn moves x on, and the item text
// starts where it stops. Callback columns then take their positions from the header.
void COVTreeListCtrl::PaintRow(HDC dc, HTLITEM e, int level, const RECT& row) {
  const RECT& items = m_areas[TLCA_ITEMS];
  const int ox = items.left - m_shown.x;
  int x = ox + e->rect.left;
  const int top = row.top;
  const int h = e->rect.bottom - e->rect.top;
  const bool selected = (e->state & TLIS_SELECTED) != 0;
  if ((m_style & TLCS_FULLROWSELECT) && selected)
    Fill(dc, RECT{x, top, std::min(static_cast<int>(items.right), static_cast<int>(ox + e->rect.right)), top + h},
         m_selBkColor);
  if (m_style & TLCS_HASLINES) {
    const int mid = top + h / 2;
    DrawDottedLine(dc, x + 10, top, x + 10, mid + 1, m_lineColor);
    DrawDottedLine(dc, x + 10, mid, x + 17, mid, m_lineColor);
    // The lower half of the vertical line is drawn only if a sibling follows, so the last child
    // ends in a corner.
    if (e->NextSibling() != nullptr) DrawDottedLine(dc, x + 10, mid, x + 10, top + h, m_lineColor);
    // Each ancestor with a following sibling needs its line carried through this row. With x 32
    // and an indent of 16, the parent's line is at 26 and the grandparent's at 10.
    TreeElement* ancestor = e->parent;
    for (int u = 1; u <= level && ancestor != nullptr; ++u, ancestor = ancestor->parent)
      if (ancestor->NextSibling() != nullptr)
        DrawDottedLine(dc, x - m_indent * u + 10, top, x - m_indent * u + 10, top + h, m_lineColor);
  }
  if ((m_style & TLCS_HASBUTTONS) && HasChildrenForDisplay(e))
    DrawStateImage(dc, (e->state & TLIS_EXPANDED) ? 2 : 1, x + 2, top + h / 2 - 8);
  // The space is taken even when the item has no button, so siblings with and without children
  // stay aligned.
  if (m_style & (TLCS_HASBUTTONS | TLCS_HASLINES)) x += m_buttonWidth;
  // An item with neither check flag has no box and leaves no gap for one.
  if ((m_style & TLCS_CHECKBOXES) && (e->state & (TLIS_CHECKED | TLIS_UNCHECKED))) {
    DrawStateImage(dc, (e->state & TLIS_CHECKED) ? 3 : 4, x + 2, top + h / 2 - 8);
    x += m_buttonWidth;
  }
  // Repeats the index and list choice of DrawItemImage, so x moves on only when there is an image
  // to draw. The two must be changed together.
  const int imageIndex = selected ? e->selectedImage : e->image;
  if (imageIndex >= 0 && m_imageLists[selected ? 2 : 0] != nullptr) {
    DrawItemImage(dc, e, x, top, false);
    x += m_smallImage.cx + ((m_style & TLCS_BIGROWS) ? 5 : 1);
  }
  // Selected rows with TLCS_BIGROWS use the system highlight colors and ignore TLIS_ALTCOLOR.
  // Unselected text is opaque only without a background image, which filled text boxes would
  // otherwise cover.
  const COLORREF normalText = (e->state & TLIS_ALTCOLOR) ? m_altTextColor : m_textColor;
  if (selected && (m_style & TLCS_BIGROWS)) {
    ::SetBkMode(dc, OPAQUE);
    ::SetBkColor(dc, ::GetSysColor(COLOR_HIGHLIGHT));
    ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else if (selected) {
    ::SetBkMode(dc, OPAQUE);
    ::SetBkColor(dc, m_selBkColor);
    ::SetTextColor(dc, (e->state & TLIS_ALTCOLOR) ? m_altTextColor : m_bkColor);
  } else {
    ::SetBkMode(dc, m_bkNormal->IsEmpty() ? OPAQUE : TRANSPARENT);
    ::SetBkColor(dc, m_bkColor);
    ::SetTextColor(dc, normalText);
  }
  int right = items.right;
  // With a header the text ends at the second displayed column's right edge;
  // a header of one column has none, so the items area ends it.
  if ((m_style & TLCS_HEADER) && m_pHeader != nullptr && m_pHeader->GetSafeHwnd() != nullptr &&
      m_pHeader->GetItemCount() >= 2)
    right = GetColumnsRight(2) - m_shown.x;
  RECT textRect{x, top, right, top + h};
  bool drawn = false;
  if (e->state & TLIS_OWNERDRAWCELLS) {
    TLCDRAWINFO info{};
    info.size = sizeof info;
    info.dc = dc;
    info.column = 1;
    info.text = e->text;
    info.format = m_textFormat;
    info.rect = textRect;
    info.flags = (selected ? TLCDI_SELECTED : TLCDI_NOTSELECTED) | TLCDI_CELL;
    info.item = e;
    // A nonzero result means the owner has drawn the cell; zero falls back to DrawTextW.
    drawn = Notify(TLCN_DRAWCELL, reinterpret_cast<LPARAM>(&info)) != 0;
  }
  if (!drawn) ::DrawTextW(dc, e->text, -1, &textRect, m_textFormat);
  // Callback columns from the second displayed column on.
  if ((m_style & TLCS_HEADER) && m_textCallback != nullptr && e->data != 0 && m_pHeader != nullptr &&
      m_pHeader->GetSafeHwnd() != nullptr) {
    const int columns = m_pHeader->GetItemCount();
    // At least one entry, because GetItemCount returns -1 on failure and that would convert to a
    // huge size. The loop below then does not run.
    std::vector<int> order(static_cast<size_t>(std::max(columns, 1)));
    m_pHeader->GetOrderArray(order.data(), columns);
    for (int d = 2; d <= columns; ++d) {
      HDITEMW hi{};
      hi.mask = HDI_LPARAM | HDI_WIDTH;
      // order maps a display position to a column index: with {2, 0, 1}, d 2 reads the column of
      // index 0.
      m_pHeader->GetItem(order[static_cast<size_t>(d - 1)], &hi);
      char column[24];
      // The callback gets the column's lParam as decimal text, not its position, so reordering
      // columns does not change which text it is asked for.
      std::snprintf(column, sizeof column, "%ld", static_cast<long>(hi.lParam));
      char buffer[1024] = {0};
      UINT format = 0x800;
      m_textCallback(e->data, buffer, 1024, column, &format);
      // Ends the string even if the callback filled the whole buffer.
      buffer[1023] = 0;
      const int left = GetColumnsRight(d - 1) - m_shown.x;
      // With right edges at 100, 180 and 240 and m_shown.x 20, column 3 runs from 160 to 212, the
      // last 8 pixels staying free.
      RECT cell{left, top, GetColumnsRight(d) - m_shown.x - 8, top + h};
      wchar_t wide[1024] = {0};
      ::MultiByteToWideChar(CP_ACP, 0, buffer, -1, wide, 1024);
      wide[1023] = 0;
      bool cellDrawn = false;
      if (e->state & TLIS_OWNERDRAWCELLS) {
        TLCDRAWINFO info{};
        info.size = sizeof info;
        info.dc = dc;
        info.column = d;
        // Both text pointers refer to buffers local to this loop pass, so a handler must copy what
        // it wants to keep.
        info.text = wide;
        info.text2 = buffer;
        info.format = format;
        info.rect = cell;
        info.flags = (selected ? TLCDI_SELECTED : TLCDI_NOTSELECTED) | TLCDI_CELL;
        info.item = e;
        cellDrawn = Notify(TLCN_DRAWCELL, reinterpret_cast<LPARAM>(&info)) != 0;
      }
      if (!cellDrawn) ::DrawTextW(dc, wide, -1, &cell, format);
    }
  }
  ::SetBkMode(dc, TRANSPARENT);
}

// Handles direct children only. With childrenOf set the TLIS_VISIBLE test is skipped, and the
// caller has already checked that the parent is expanded.
void COVTreeListCtrl::PaintIconCells(HDC dc, HTLITEM parent, bool childrenOf) {
  const RECT& items = m_areas[TLCA_ITEMS];
  const int ox = items.left - m_shown.x, oy = items.top - m_shown.y;
  for (TreeElement* e = parent->FirstChild(); e != nullptr; e = e->NextSibling()) {
    if (!childrenOf && (e->state & TLIS_VISIBLE) == 0) continue;
    RECT cell = e->rect;
    ::OffsetRect(&cell, ox, oy);
    RECT inter{};
    if (!::IntersectRect(&inter, &cell, &items)) {
      // The search goes on after a cell outside the view, so m_lastAbove ends as the last cell in
      // sibling order that lies wholly above.
      if (cell.bottom <= items.top) m_lastAbove = e;
      continue;
    }
    if (m_firstVisible == nullptr) m_firstVisible = e;
    PaintIconCell(dc, e, cell);
    m_lastVisible = e;
  }
}

void COVTreeListCtrl::PaintIconCell(HDC dc, HTLITEM e, const RECT& cell) {
  const RECT& items = m_areas[TLCA_ITEMS];
  const int margin = (m_style & TLCS_BIGROWS) ? 10 : 0;
  // Centers the icon: a cell 75 wide with an image of 32 leaves 43, so the icon starts 21 pixels
  // in.
  const int iconLeft = cell.left + ((cell.right - cell.left) - m_largeImage.cx) / 2;
  RECT icon{iconLeft, cell.top + margin, iconLeft + m_largeImage.cx, cell.top + margin + m_largeImage.cy};
  RECT inter{};
  // The icon decides for the whole cell: once it is out of view, neither the label nor the owner
  // notification follows.
  if (!::IntersectRect(&inter, &icon, &items)) return;
  const bool selected = (e->state & TLIS_SELECTED) != 0;
  if (m_style & TLCS_OWNERDRAWITEMS) {
    TLCDRAWINFO info{};
    info.size = sizeof info;
    info.dc = dc;
    info.rect = cell;
    info.flags = (selected ? TLCDI_SELECTED : TLCDI_NOTSELECTED) | TLCDI_ICONCELL;
    info.item = e;
    Notify(TLCN_DRAWITEM, reinterpret_cast<LPARAM>(&info));
    return;
  }
  DrawItemImage(dc, e, icon.left, icon.top, true);
  RECT label{cell.left, cell.top + m_largeImage.cy + margin + 2, cell.right, cell.bottom};
  if (!selected) {
    label.left += 3;
    label.right -= 3;
    ::SetTextColor(dc, (e->state & TLIS_ALTCOLOR) ? m_altTextColor : m_textColor);
    const std::wstring text = WrapLabel(dc, e->text, label, false);
    ::DrawTextW(dc, text.c_str(), -1, &label, 0x8811);
    return;
  }
  // A selected label uses the full cell width and breaks long words instead of shortening them,
  // but it is still fitted to the label's height.
  const std::wstring text = WrapLabel(dc, e->text, label, true);
  RECT measured{cell.left, label.top, cell.right + 1, label.bottom + 1};
  ::DrawTextW(dc, text.c_str(), -1, &measured, 0xC11);
  // Only the vertical extent of the measurement is kept; the sides go back to the cell's width, so
  // the highlight spans the cell however short the text is.
  measured.left = cell.left;
  measured.right = cell.right + 1;
  if (m_style & TLCS_BIGROWS) {
    Fill(dc, measured, ::GetSysColor(COLOR_HIGHLIGHT));
    ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    ::SetTextColor(dc, m_bkColor);
  }
  ::DrawTextW(dc, text.c_str(), -1, &measured, 0x8811);
}
