// Layout, painting, placement, timing and mouse of the skinned tooltip.
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <map>

#include "platform/win32/user/Input.h"
#include "platform/win32/user/Paint.h"
#include "platform/win32/user/SystemMetrics.h"
#include "skin/controls/ToolTip.h"

namespace {

// With spacing 3 on the sides and a border of 2, RX gives 3 + 3 + 2 * 2 = 10. Layout adds these
// sums to the measured text, and PaintBackground uses RY for its boxes, so both must keep the same
// formula.
int RX(const TipRegion& r) { return r.spacing.left + r.spacing.right + 2 * r.borderSize; }
int RY(const TipRegion& r) { return r.spacing.top + r.spacing.bottom + 2 * r.borderSize; }

void Fill(HDC dc, const RECT& rc, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

SIZE Extent(HDC dc, const wchar_t* text, size_t n) {
  SIZE s{0, 0};
  GetTextExtentPoint32W(dc, text, static_cast<int>(n), &s);
  return s;
}

// Callers also check that a link is left for the character. A placeholder beyond the last link is
// then handled like ordinary text, so the links vector is not overrun.
bool IsPlaceholder(wchar_t c) { return c == OVTIP_GRAPHIC_LINK || c == OVTIP_TEXT_LINK; }

// Which region line i of count lines belongs to.
const TipRegion& RegionOfLine(const TipTool& t, int i, int count) {
  if (i >= count - t.footer.lineCount) return t.footer;
  if (i < t.header.lineCount) return t.header;
  return t.body;
}

}  // namespace

// Index 0, an index outside m_fonts and an entry without a font object fall back to the default
// font. The handle stays owned by m_fonts or the shared default, so callers select it but must not
// delete it.
HFONT COV_ToolTip::LinkFont(const TipLink& link) const {
  if (link.font > 0 && link.font < static_cast<int>(m_fonts.size()) && m_fonts[link.font].font)
    return static_cast<HFONT>(m_fonts[link.font].font->GetSafeHandle());
  return GetDefaultFont();
}

// The width a link takes in a line; textHeight[0] gets its text extent height.
int COV_ToolTip::LinkWidth(HDC dc, const TipLink& link, int textHeight[1]) {
  HGDIOBJ old = SelectObject(dc, LinkFont(link));
  SIZE text = Extent(dc, link.text.c_str(), link.text.size());
  SelectObject(dc, old);
  textHeight[0] = text.cy;
  if (!link.graphic) return text.cx;
  const int pw = link.pictures[2].IsEmpty() ? 0 : link.pictures[2].GetWidth();
  if (link.text.empty()) return pw;
  if (link.stretchLeft < 0 && link.stretchRight < 0) return std::max(pw, static_cast<int>(text.cx));
  // The text sits between two fixed end caps of the picture. A 40 pixel text with caps of 5 and 6
  // takes 51, the same sum PaintText uses to advance.
  return text.cx + link.stretchLeft + link.stretchRight;
}

// ---- layout ----------------------------------------------------------------------

void COV_ToolTip::Layout(TipTool& tool, const std::wstring& textIn) {
  // Measures the text, wraps it if the tool has a forced width, stores text and line extents in
  // the tool and resizes the window. It runs from WM_SETTEXT, so ShowTip can read the final size
  // from the window straight after SetWindowText.
  HDC dc = ::GetDC(m_hWnd);
  if (dc == nullptr) return;
  HGDIOBJ oldFont = SelectObject(dc, GetDefaultFont());
  const int TX = tool.spacing.left + tool.spacing.right + 2 * tool.borderSize;
  const int TY = tool.spacing.top + tool.spacing.bottom + 2 * tool.borderSize;
  int width = 0, height = 0;

  // Runs once on the given text and again on the wrapped text. Each run rebuilds lineCount and
  // lineExtents and restarts the link counter, which works because wrapping keeps the placeholders
  // in order.
  auto measure = [&](const std::wstring& text) {
    const int H0 = Extent(dc, text.c_str(), text.size()).cy;
    const bool single = (m_flags & OVTIP_SINGLELINE) != 0;
    const int count = single ? 1 : static_cast<int>(std::count(text.begin(), text.end(), L'\n')) + 1;
    tool.lineCount = static_cast<unsigned>(count);
    tool.lineExtents.assign(static_cast<size_t>(count), SIZE{0, H0});
    int line = 0;
    size_t link = 0;
    std::wstring stretch;
    // Plain characters are collected and measured as one run. The width goes to the current line,
    // so this must be called before the line index moves on.
    auto flush = [&] {
      if (!stretch.empty()) tool.lineExtents[line].cx += Extent(dc, stretch.c_str(), stretch.size()).cx;
      stretch.clear();
    };
    for (wchar_t c : text) {
      if (IsPlaceholder(c) && link < tool.links.size()) {
        flush();
        int th[1];
        const TipLink& l = tool.links[link++];
        tool.lineExtents[line].cx += LinkWidth(dc, l, th);
        if (l.graphic && !l.pictures[2].IsEmpty())
          tool.lineExtents[line].cy = std::max<LONG>(tool.lineExtents[line].cy, l.pictures[2].GetHeight());
      } else if (c == L'\n') {
        flush();
        if (line + 1 < count) ++line;
      } else {
        stretch += c;
      }
    }
    flush();
    // sum starts with the tool's own vertical frame. With spacing 3 and border 2 that is 10; one
    // 16 pixel body line makes 26, and a body region with spacing 3 and no border adds 6, for a
    // window height of 32.
    int headerLines = 0, footerLines = 0, sum = TY, maxW = 0;
    for (int i = 0; i < count; ++i) {
      const SIZE& e = tool.lineExtents[i];
      maxW = std::max(maxW, static_cast<int>(e.cx) + RX(RegionOfLine(tool, i, count)));
      sum += e.cy;
      if (i >= count - tool.footer.lineCount) footerLines += e.cy;
      if (i < tool.header.lineCount) headerLines += e.cy;
    }
    const bool hasHeader = tool.header.lineCount > 0;
    const bool hasFooter = tool.footer.lineCount > 0;
    tool.header.height = headerLines + (hasHeader ? RY(tool.header) : 0);
    tool.footer.height = footerLines + (hasFooter ? RY(tool.footer) : 0);
    tool.body.height = sum - headerLines - footerLines;
    width = maxW + TX;
    height = sum + RY(tool.body) + (hasHeader ? RY(tool.header) : 0) + (hasFooter ? RY(tool.footer) : 0);
    // PaintBackground reads this flag to choose between nested region boxes and one flat fill, so
    // it has to follow the last measurement.
    if (count >= 2)
      m_flags |= OVTIP_MULTILINE;
    else
      m_flags &= ~OVTIP_MULTILINE;
  };

  measure(textIn);
  tool.text = textIn;
  // A negative forced width means no limit, and a text that already fits is left as it is.
  if (tool.forcedWidth >= 0 && tool.forcedWidth < width) {
    // Widths of each character, a placeholder taking its link's width.
    std::vector<int> widths(textIn.size(), 0);
    size_t link = 0;
    for (size_t i = 0; i < textIn.size(); ++i) {
      if (IsPlaceholder(textIn[i]) && link < tool.links.size()) {
        int th[1];
        widths[i] = LinkWidth(dc, tool.links[link++], th);
      } else if (textIn[i] != L'\n') {
        widths[i] = Extent(dc, &textIn[i], 1).cx;
      }
    }
    std::wstring rebuilt;
    const int count = static_cast<int>(tool.lineCount);
    size_t start = 0;
    for (int line = 0; line < count && start <= textIn.size(); ++line) {
      size_t end = textIn.find(L'\n', start);
      if (end == std::wstring::npos || line == count - 1) end = textIn.size();
      const TipRegion& r = RegionOfLine(tool, line, count);
      // The room left for the text of this line, which depends on its region, since header, body
      // and footer may have different borders and spacing.
      const int avail =
          tool.forcedWidth - 2 * (r.borderSize + tool.borderSize) - r.spacing.left - r.spacing.right;
      // Lines that fit are copied unchanged. A region whose frame uses up the whole forced width
      // leaves avail at zero or below, and its lines are not wrapped either.
      if (tool.lineExtents[line].cx > avail && avail > 0) {
        size_t pos = start;
        while (pos < end) {
          int taken = 0;
          size_t brk = std::wstring::npos;
          size_t k = pos;
          bool emitted = false;
          for (; k < end; ++k) {
            // A space at the very start is no break point, since breaking there would emit an
            // empty line.
            if (textIn[k] == L' ' && k > pos) brk = k;
            taken += widths[k];
            // The break goes to the last space seen, not to the current character. With characters
            // 10 wide and avail 60, "aaa bbb ccc" reaches 60 at the second b, so "aaa" is emitted
            // and the scan restarts at "bbb". A word wider than avail has no earlier space and
            // runs on until the next one.
            if (taken >= avail && brk != std::wstring::npos) {
              rebuilt.append(textIn, pos, brk - pos);
              rebuilt += L'\n';
              pos = brk;
              while (pos < end && textIn[pos] == L' ') ++pos;
              emitted = true;
              break;
            }
          }
          // No break was found in the rest of the line, so it goes out whole and ends the loop.
          if (!emitted) {
            rebuilt.append(textIn, pos, end - pos);
            rebuilt += L'\n';
            pos = end;
          }
        }
      } else {
        rebuilt.append(textIn, start, end - start);
        rebuilt += L'\n';
      }
      start = end + 1;
    }
    // Each piece above was written with a newline after it. Dropping exactly one keeps a text that
    // really ends in an empty line intact and stops measure from counting a line too many.
    if (!rebuilt.empty() && rebuilt.back() == L'\n') rebuilt.pop_back();
    tool.text = rebuilt;
    measure(rebuilt);
  }
  // The font is deselected before the DC goes back, because the default font is shared and must
  // not stay selected in a released DC.
  SelectObject(dc, oldFont);
  ::ReleaseDC(m_hWnd, dc);

  RECT wr{};
  GetWindowRect(&wr);
  const int curW = wr.right - wr.left, curH = wr.bottom - wr.top;
  // A one-shot request: the flag is cleared here, and for this layout the window may become larger
  // but not smaller than it is now.
  if ((m_flags & OVTIP_GROWONLY) != 0) {
    m_flags &= ~OVTIP_GROWONLY;
    width = std::max(width, curW);
    height = std::max(height, curH);
  }
  if (width != curW || height != curH) {
    // Only the size changes here; ShowTip decides the position afterwards from the size set here.
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate();
  }
}

// ---- painting --------------------------------------------------------------------

void COV_ToolTip::PaintBackground(HDC target) {
  RECT client{};
  GetClientRect(&client);
  HDC dc = CreateCompatibleDC(target);
  // The tip is composed in a memory bitmap and copied in one step, which avoids flicker. The
  // minimum of 1 matters because CreateCompatibleBitmap returns a monochrome bitmap for a zero
  // width or height.
  HBITMAP bmp = CreateCompatibleBitmap(target, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
  HGDIOBJ oldBmp = SelectObject(dc, bmp);
  TipTool* tool = CurrentTool();
  // Without a current tool there are no regions or line extents to read, so a framed box in the
  // shared colours is drawn.
  if (tool == nullptr) {
    Fill(dc, client, GetColor(OVTIP_CLR_BKG_BODY));
    HBRUSH frame = CreateSolidBrush(GetColor(OVTIP_CLR_BORDER));
    FrameRect(dc, &client, frame);
    DeleteObject(frame);
  } else {
    const int count = static_cast<int>(tool->lineCount);
    // Sums the line heights from "from" up to but not including "to", clamped to the lines that
    // exist, so region line counts larger than the text do not index past lineExtents.
    auto linesHeight = [&](int from, int to) {
      int h = 0;
      for (int i = std::max(from, 0); i < std::min(to, count); ++i) h += tool->lineExtents[i].cy;
      return h;
    };
    const int hl = std::min(tool->header.lineCount, count);
    const int fl = std::min(tool->footer.lineCount, count);
    if ((m_flags & OVTIP_MULTILINE) != 0) {
      Fill(dc, client, tool->borderColor);
      RECT area = client;
      InflateRect(&area, -tool->borderSize, -tool->borderSize);
      Fill(dc, area, tool->body.background);
      area.left += tool->spacing.left;
      area.top += tool->spacing.top;
      area.right -= tool->spacing.right;
      area.bottom -= tool->spacing.bottom;
      // Fills the border colour first and the background over the deflated rectangle, leaving a
      // frame. The returned bottom edge is the top of the next box, so header, body and footer
      // stack in call order.
      auto box = [&](const TipRegion& r, int top, int h) {
        RECT b{area.left, top, area.right, top + h};
        Fill(dc, b, r.borderColor);
        InflateRect(&b, -r.borderSize, -r.borderSize);
        Fill(dc, b, r.background);
        return top + h;
      };
      int y = area.top;
      if (tool->header.lineCount > 0) y = box(tool->header, y, RY(tool->header) + linesHeight(0, hl));
      y = box(tool->body, y, RY(tool->body) + linesHeight(hl, count - fl));
      if (tool->footer.lineCount > 0) box(tool->footer, y, RY(tool->footer) + linesHeight(count - fl, count));
    } else {
      Fill(dc, client, tool->body.background);
    }
    // GetWindowRgn copies into an existing region, hence the empty one made first. The frame then
    // follows the balloon or rounded outline that ShowTip set. This copy is ours to delete, unlike
    // the region the window holds.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    if (::GetWindowRgn(m_hWnd, rgn) != ERROR) {
      HBRUSH frame = CreateSolidBrush(tool->borderColor);
      FrameRgn(dc, rgn, frame, tool->borderSize, tool->borderSize);
      DeleteObject(frame);
    }
    DeleteObject(rgn);
    for (TipPicture& p : tool->pictures) {
      if (p.picture.IsEmpty()) continue;
      RECT a = client;
      const TipRegion* r = nullptr;
      // Narrows the area to one region by taking off the heights Layout stored for the others. A
      // picture for the whole tip keeps the client rectangle and has no region border or spacing
      // applied.
      switch (p.region) {
        case OVTIP_REGION_HEADER:
          a.bottom = client.bottom - tool->body.height - tool->footer.height;
          r = &tool->header;
          break;
        case OVTIP_REGION_BODY:
          a.top = tool->header.height;
          a.bottom = client.bottom - tool->footer.height;
          r = &tool->body;
          break;
        case OVTIP_REGION_FOOTER:
          a.top = tool->body.height + tool->header.height;
          r = &tool->footer;
          break;
        default: break;
      }
      if (r != nullptr) InflateRect(&a, -r->borderSize, -r->borderSize);
      OffsetRect(&a, m_contentOffset.x, m_contentOffset.y);
      const int sx = std::max(p.startX, 0), sy = std::max(p.startY, 0);
      const int pw = p.picture.GetWidth(), ph = p.picture.GetHeight();
      const int W = a.right - a.left, H = a.bottom - a.top;
      // Offsets are measured inside the area, so a picture in the footer
      // sits in the footer and not at the top of the tip.
      int x = a.left, y = a.top;
      // The values form a grid read row by row: 0 to 2 top, 3 to 5 middle, 6 to 8 bottom. For
      // alignment 8 in a 200 by 60 area at the origin, a 16 by 16 picture with offsets 4 and 4
      // lands at x = 180, y = 40.
      switch (p.alignment) {
        case 0: x += sx; y += sy; break;
        case 1: x += W / 2 - pw / 2; break;
        case 2: x += W - sx - pw; y += sy; break;
        case 3: y += H / 2 - ph / 2; break;
        case 4: x += W / 2 - pw / 2; y += H / 2 - ph / 2; break;
        case 5: x += W - pw; y += H / 2 - ph / 2; break;
        case 6: x += sx; y += H - sy - ph; break;
        case 7: x += W / 2 - pw / 2; y += H - sy - ph; break;
        case 8: x += W - sx - pw; y += H - sy - ph; break;
        default: break;
      }
      if (r != nullptr) {
        a.left += r->spacing.left;
        a.right -= r->spacing.right;
      }
      if (p.hstretchLeft < 0 && p.hstretchRight < 0) {
        p.picture.DrawAt(dc, x, y, SRCCOPY, 255);
      } else {
        // A stretched picture ignores the x found above and spans the area between its two margins
        // at its own height. In an area from 3 to 197 with margins of 10, it starts at 13 and is
        // 174 wide.
        const int left = a.left + p.hstretchLeft;
        const int w = a.right - p.hstretchRight - left;
        p.picture.StretchDraw(dc, left, y, w, ph, 0, 0, pw, ph, SRCCOPY, 255);
      }
    }
  }
  BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  // The old bitmap goes back in first, because GDI cannot delete a bitmap that is still selected
  // into a DC.
  SelectObject(dc, oldBmp);
  DeleteObject(bmp);
  DeleteDC(dc);
}

// Draws the text in one pass, keeping a pen position x, y and a line index. It also stores the
// rectangle of each link it draws, which the mouse handlers test against, so links react to the
// mouse only once they have been painted.
void COV_ToolTip::PaintText(HDC dc) {
  TipTool* tool = CurrentTool();
  if (tool == nullptr || tool->lineExtents.empty()) return;
  RECT client{};
  GetClientRect(&client);
  HGDIOBJ oldFont = SelectObject(dc, GetDefaultFont());
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  SetBkMode(dc, TRANSPARENT);
  const COLORREF bodyText = tool->body.text;
  ::SetTextColor(dc, bodyText);
  const std::wstring& text = tool->text;
  // GetTextExtentPoint32W does not break lines, so this is the height of one line of the default
  // font, even for a text with newlines.
  const int textHeight = Extent(dc, text.c_str(), text.size()).cy;
  const int count = static_cast<int>(tool->lineCount);
  const TipTool& t = *tool;
  // Left edge of a line of width lw. With a client width of 200, lw 50, spacing 3 throughout, a
  // tool border of 2 and no region border, it gives 8 for left, 142 for right and 75 for centred,
  // where 75 pixels remain on both sides.
  auto startX = [&](const TipRegion& r, int lw) {
    switch (r.alignment) {
      case 0: return static_cast<int>(r.spacing.left + r.borderSize + t.spacing.left + t.borderSize);
      case 2:
        return static_cast<int>(client.right - r.spacing.right - r.borderSize - t.spacing.right - lw - t.borderSize);
      default:
        return static_cast<int>(r.spacing.left +
                                (client.right - 2 * (t.borderSize + r.borderSize) - r.spacing.right -
                                 t.spacing.right - lw - t.spacing.left - r.spacing.left) / 2 +
                                r.borderSize + t.spacing.left + t.borderSize);
    }
  };
  const TipRegion* region = t.header.lineCount > 0 ? &t.header : &t.body;
  int y = region->spacing.top + region->borderSize + m_contentOffset.y + t.spacing.top + t.borderSize;
  int line = 0;
  int x = startX(RegionOfLine(t, 0, count), t.lineExtents[0].cx);
  // Centres the text in a line made taller by a picture link: a 32 pixel line with 16 pixel text
  // gives 8. Link pictures are drawn at y itself, without this shift.
  int dy = (t.lineExtents[0].cy - textHeight) / 2;
  size_t link = 0;
  std::wstring stretch;
  auto flush = [&] {
    if (stretch.empty()) return;
    TextOutW(dc, x, y + dy, stretch.c_str(), static_cast<int>(stretch.size()));
    x += Extent(dc, stretch.c_str(), stretch.size()).cx;
    stretch.clear();
  };
  for (wchar_t c : text) {
    if (IsPlaceholder(c) && link < tool->links.size()) {
      flush();
      TipLink& l = tool->links[link++];
      SelectObject(dc, LinkFont(l));
      const SIZE te = Extent(dc, l.text.c_str(), l.text.size());
      int lw = 0;
      if (l.graphic) {
        const COV_DIB& pic = l.PictureOfState();
        const int pw = pic.GetWidth(), ph = pic.GetHeight();
        // The end caps are copied unscaled with magenta as the transparent colour, and the strip
        // between them is stretched to the text width. The source strip is kept at least 1 pixel
        // wide, even if the caps cover the whole picture.
        if (!l.text.empty() && l.stretchLeft >= 0 && l.stretchRight >= 0) {
          const int sl = l.stretchLeft, sr = l.stretchRight;
          HDC src = CreateCompatibleDC(dc);
          HBITMAP hb = CreateCompatibleBitmap(dc, std::max(pw, 1), std::max(ph, 1));
          HGDIOBJ ob = SelectObject(src, hb);
          const_cast<COV_DIB&>(pic).DrawAt(src, 0, 0, SRCCOPY, 255);
          TransparentBlt(dc, x, y, sl, ph, src, 0, 0, sl, ph, RGB(255, 0, 255));
          TransparentBlt(dc, x + sl + te.cx, y, sr, ph, src, pw - sr, 0, sr, ph, RGB(255, 0, 255));
          StretchBlt(dc, x + sl, y, te.cx, ph, src, sl, 0, std::max(pw - sl - sr, 1), ph, SRCCOPY);
          SelectObject(src, ob);
          DeleteObject(hb);
          DeleteDC(src);
          TextOutW(dc, x + sl, y + dy, l.text.c_str(), static_cast<int>(l.text.size()));
          lw = te.cx + sl + sr;
        } else {
          const_cast<COV_DIB&>(pic).DrawAt(dc, x, y, SRCCOPY, 255);
          lw = pw;
        }
      } else {
        // State n uses colors[n - 1]. The pictures array has a different order, so its index
        // cannot be shared with this one.
        const COLORREF colour = l.state == 2 ? l.colors[1] : l.state == 3 ? l.colors[2] : l.colors[0];
        ::SetTextColor(dc, colour);
        TextOutW(dc, x, y + dy, l.text.c_str(), static_cast<int>(l.text.size()));
        ::SetTextColor(dc, bodyText);
        lw = te.cx;
      }
      // Stored in client coordinates, as the mouse messages deliver them. The height is that of
      // the default font's line, even when the link's picture is taller.
      l.rect = RECT{x, y + dy, x + lw, y + dy + textHeight};
      x += lw;
      // Both the runs drawn by flush and their measured widths rely on the default font being
      // selected again here.
      SelectObject(dc, GetDefaultFont());
    } else if (c == L'\n' && line + 1 < count) {
      // The pending run belongs to the line being left, so it is drawn before x, y and dy change;
      // y then advances by that line's height, before the index moves on.
      flush();
      y += t.lineExtents[line].cy;
      ++line;
      // Entering the body adds the bottom frame of the header and the top frame of the body, plus
      // one pixel: 7 with spacing 3 and no borders. If the header is directly followed by the
      // footer, this step is skipped and the footer step below applies.
      if (line == t.header.lineCount && t.header.lineCount > 0 && line < count - t.footer.lineCount)
        y += t.body.spacing.top + t.body.borderSize + t.header.spacing.bottom + t.header.borderSize + 1;
      // Without a footer this would need count - line to be 0, which cannot happen while line is
      // below count.
      if (count - line == t.footer.lineCount)
        y += t.footer.spacing.top + t.footer.borderSize + t.body.spacing.bottom + t.body.borderSize + 1;
      x = startX(RegionOfLine(t, line, count), t.lineExtents[line].cx);
      dy = (t.lineExtents[line].cy - textHeight) / 2;
    } else if (c != L'\n') {
      stretch += c;
    }
  }
  flush();
  SelectObject(dc, oldFont);
}

// ---- showing ---------------------------------------------------------------------

bool COV_ToolTip::ShowTip(int toolId, const POINT* point, DWORD flags) {
  // Makes the tool current, lays it out through SetWindowText, then shapes, places and shows the
  // window. The tool must be current before the text is set, because the WM_SETTEXT handler lays
  // out whichever tool is current.
  m_buttonDown = false;
  TipTool* tool = FindTool(toolId);
  if (tool == nullptr || m_hWnd == nullptr) return false;
  m_currentTool = toolId;
  if (!m_itemTip && !CanShow(true)) return false;
  // Replaces the whole flag set. This has to come before SetWindowText, since Layout reads the
  // single-line and grow-only bits from m_flags.
  m_flags = flags;
  if ((flags & OVTIP_PENDING) != 0) {
    // The timer restarts and polls the shown tip (the tick of a visible tip
    // never shows it again).
    m_flags &= ~OVTIP_PENDING;
    StartDelay();
  } else {
    // With the timer killed, no tick polls this tip until StartDelay runs again, for example from
    // a relayed mouse move over a tool or a mouse move over a link tip.
    KillTimer(OVTIP_TIMER_ID);
  }
  if (point != nullptr)
    m_anchor = *point;
  else
    GetCursorPos(&m_anchor);
  // Remembered before the tip appears; OnTipTimer compares it with the window found at the same
  // point later to notice that the surroundings changed.
  m_hAnchor = ::WindowFromPoint(m_anchor);
  m_pollCount = 0;
  for (TipLink& l : tool->links) l.state = 1;
  SetWindowText(tool->text.c_str());
  // Looked up again because setting the text has run window message handling, and a pointer into
  // the tool list would not outlive a reallocation.
  tool = FindTool(toolId);
  RECT wr{};
  // Layout has just set the window to its content size, so the extra room added below for stem and
  // corners does not pile up from one show to the next, unless grow-only kept the old size.
  GetWindowRect(&wr);
  int w = wr.right - wr.left, h = wr.bottom - wr.top;

  RECT S{};
  ::GetWindowRect(::GetDesktopWindow(), &S);
  // The desktop window's rectangle covers the primary monitor. An anchor to the right of it
  // switches to the bounds of the whole virtual screen.
  if (m_anchor.x > S.right) {
    S.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    S.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    S.right = S.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    S.bottom = S.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  }
  int x = m_anchor.x + 2;
  // Below the cursor by 18 pixels, or above it with a gap of 5: anchor 100 and height 40 give y =
  // 55 and a bottom edge at 95.
  int y = (m_flags & OVTIP_ABOVE) != 0 ? m_anchor.y - h - 5 : m_anchor.y + 18;
  m_contentOffset = POINT{0, 0};
  bool resized = false;
  HRGN region = nullptr;
  const bool rounded = (tool->style & OVTIP_STYLE_ROUNDED) != 0;
  if ((tool->style & OVTIP_STYLE_BALLOON) != 0) {
    h += 14;
    resized = true;
    POINT apex{0, 0};
    int bodyEnd = 0;
    // The 14 extra pixels hold the stem. If the tip fits below, the content moves down by 14 and
    // the stem points up. Otherwise the tip moves above and the strip is left free at the bottom:
    // anchor 1000, y 1018 and h 54 give y = 946, with the lower edge at 1000.
    if (y + h < S.bottom) {
      m_contentOffset.y = 14;
    } else {
      y = y - h - 18;
      apex = POINT{0, h};
      bodyEnd = 14;
    }
    // The base of the triangle lies at half the height, inside the body, so the union with the
    // body below forms one connected shape.
    POINT tri[3] = {apex, {std::min(w / 4, h / 2), h / 2}, {std::min(w / 2, h), h / 2}};
    // If the tip would run off the right edge, the stem is shifted by the overflow, and mirrored
    // as well when more than half of the tip would be outside.
    if (x + w > S.right) {
      if (x + w / 2 > S.right) {
        tri[1].x = -tri[1].x;
        tri[2].x = -tri[2].x;
      }
      for (POINT& p : tri) p.x += x + w - S.right;
    }
    HRGN stem = CreatePolygonRgn(tri, 3, WINDING);
    HRGN body = nullptr;
    if (rounded) {
      m_contentOffset.x += tool->corner.cx / 2;
      m_contentOffset.y += tool->corner.cy / 2;
      w += tool->corner.cx;
      h += tool->corner.cy;
      body = CreateRoundRectRgn(0, m_contentOffset.y, w, h - bodyEnd, tool->corner.cx, tool->corner.cy);
    } else {
      body = CreateRectRgn(0, m_contentOffset.y, w, h - bodyEnd);
    }
    region = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(region, stem, body, RGN_OR);
    // CombineRgn copied both shapes, so the parts can go. The combined region is not deleted,
    // because SetWindowRgn hands it over to the system.
    DeleteObject(stem);
    DeleteObject(body);
  } else if (rounded) {
    m_contentOffset = POINT{tool->corner.cx / 2, tool->corner.cy / 2};
    w += tool->corner.cx;
    h += tool->corner.cy;
    resized = true;
    region = CreateRoundRectRgn(0, 0, w, h, tool->corner.cx, tool->corner.cy);
  } else {
    // The same window serves tools of different styles, so a plain tip also sets a region,
    // replacing a balloon or rounded one left from an earlier show.
    region = CreateRectRgn(0, 0, w, h);
  }
  // Mirrors the tip around the anchor. With anchor 1000, x 1002 and w 200 it becomes 798, so the
  // right edge is 2 pixels left of the anchor instead of the left edge 2 pixels right of it.
  if (x + w > S.right) x = 2 * m_anchor.x - w - x;
  if (y + h > S.bottom) y = 2 * m_anchor.y - h - y;
  ::SetWindowRgn(m_hWnd, region, FALSE);
  SetWindowPos(&CWnd::wndTopMost, x, y, w, h, SWP_NOACTIVATE | (resized ? 0 : SWP_NOSIZE));
  ShowWindow(SW_SHOWNOACTIVATE);
  m_flags |= OVTIP_VISIBLE;
  return true;
}

// Shows free text through tool 0, whose text it replaces. The timer is stopped after ShowTip, so a
// pending request in flags leaves no delay or polling running.
bool COV_ToolTip::ShowText(const wchar_t* text, const POINT* point, DWORD flags) {
  if (!UpdateToolText(text, 0, nullptr)) return false;
  const bool shown = ShowTip(0, point, flags);
  StopTimers(true);
  return shown;
}

// ---- timing ----------------------------------------------------------------------

void COV_ToolTip::StartDelay() {
  // The pending bit guards against restarting a running delay. It is set only if SetTimer
  // succeeds, so after a failure a later call can try again.
  if ((m_flags & OVTIP_PENDING) != 0 || m_hWnd == nullptr) return;
  if (SetTimer(OVTIP_TIMER_ID, m_initialDelay, nullptr) != 0) m_flags |= OVTIP_PENDING;
}

// With false the window timer keeps running, but OnTipTimer ignores its ticks while the tip is
// neither visible nor pending. A following StartDelay uses the same timer id, which restarts the
// interval.
void COV_ToolTip::StopTimers(bool alsoTimer) {
  m_flags &= ~OVTIP_PENDING;
  if (alsoTimer && m_hWnd != nullptr) KillTimer(OVTIP_TIMER_ID);
}

// Leaves the window timer running and m_currentTool set; Deactivate is the variant that also kills
// the timer.
void COV_ToolTip::Hide() {
  if ((m_flags & OVTIP_VISIBLE) != 0 && m_hWnd != nullptr) ShowWindow(SW_HIDE);
  m_flags &= ~OVTIP_VISIBLE;
  m_hAnchor = nullptr;
  m_anchor = POINT{0, 0};
  m_pollCount = 0;
  m_flags &= ~OVTIP_PENDING;
}

void COV_ToolTip::Deactivate() {
  StopTimers(true);
  Hide();
}

void COV_ToolTip::DeactivateAll() {
  // Hiding may run code that creates or destroys tooltips: walk a copy.
  const std::vector<COV_ToolTip*> tips = LiveToolTips();
  for (COV_ToolTip* t : tips) t->Deactivate();
}

bool COV_ToolTip::HitTest(int x, int y, int itemData) {
  int result = 0;
  // A hit needs both a true return and a nonzero result.
  return HitTestItem(&result, x, y, this, itemData) && result != 0;
}

// Entry point for the owner's mouse moves. A changed position cancels a pending delay and starts a
// new one, so the tip appears after the mouse has rested on a tool for the full delay.
void COV_ToolTip::RelayMouseMove(int x, int y, int itemData) {
  if (!CanShow(false)) return;
  const bool moved = x != m_lastRelayed.x || y != m_lastRelayed.y;
  if ((m_flags & OVTIP_PENDING) != 0 && moved) StopTimers(false);
  if ((m_flags & OVTIP_VISIBLE) != 0 && moved) {
    POINT cur{};
    GetCursorPos(&cur);
    if (m_hOwner != nullptr) ::ScreenToClient(m_hOwner, &cur);
    TipTool* tool = CurrentTool();
    // Uses the real cursor position in owner coordinates, not the relayed one. A tool is tested by
    // its rectangle, an item tip through the owner's hit test.
    const bool off = tool != nullptr ? !PtInRect(&tool->rect, cur) : !(m_pOwner && HitTest(cur.x, cur.y, itemData));
    if (off) Hide();
  }
  if ((m_flags & OVTIP_PENDING) == 0) {
    const POINT pt{x, y};
    // Item data 0 means the tool rectangles decide, and the first one containing the point wins.
    // Other values go through HitTest and have no tool of their own, hence the current tool of -1.
    if (itemData == 0) {
      for (TipTool& t : m_tools)
        if (PtInRect(&t.rect, pt)) {
          StartDelay();
          m_currentTool = t.id;
          m_itemTip = false;
          m_lastRelayed = pt;
          m_itemData = 0;
          return;
        }
    } else if (m_pOwner != nullptr && HitTest(x, y, itemData)) {
      m_itemTip = true;
      m_currentTool = -1;
      StartDelay();
    }
  }
  m_lastRelayed = POINT{x, y};
  m_itemData = itemData;
}

void COV_ToolTip::OnTipTimer() {
  if ((m_flags & OVTIP_VISIBLE) != 0) {
    POINT screen{};
    GetCursorPos(&screen);
    POINT cur = screen;
    if (m_hOwner != nullptr) ::ScreenToClient(m_hOwner, &cur);
    const bool moved = ::WindowFromPoint(m_anchor) != m_hAnchor;
    TipTool* tool = CurrentTool();
    // A tool with an empty rectangle has no place to leave, so the cursor counts as being on it.
    bool onTool = tool == nullptr || IsRectEmpty(&tool->rect) || PtInRect(&tool->rect, cur);
    int data = m_itemData;
    if (onTool && AcceptWindowAtCursor(&data, ::WindowFromPoint(screen))) onTool = false;
    if (onTool && m_pOwner != nullptr && tool == nullptr) onTool = HitTest(cur.x, cur.y, m_itemData);
    bool distanceTest = false;
    if (onTool) {
      if (moved) {
        Hide();
        return;
      }
      // The first seven polls on the tool leave the tip alone. From the eighth on, the distance
      // test applies as well; at the default delay of 600 ms that is after about 4.8 seconds.
      if (++m_pollCount > 7) distanceTest = true;
    } else if (moved) {
      Hide();
      return;
    } else {
      distanceTest = true;
    }
    if (distanceTest) {
      RECT wr{};
      GetWindowRect(&wr);
      const POINT corners[4] = {{wr.left, wr.top}, {wr.right, wr.top}, {wr.left, wr.bottom}, {wr.right, wr.bottom}};
      double nearest = 1e18;
      // Distance is taken to the corners, not the edges. For a tip from (0, 0) to (200, 40), a
      // cursor at (100, 45) is 5 pixels below the edge but about 100 from the nearest corner, so
      // the tip is hidden.
      for (const POINT& c : corners) nearest = std::min(nearest, std::hypot(double(screen.x - c.x), double(screen.y - c.y)));
      if (nearest > 20.0 && !PtInRect(&wr, screen)) Hide();
    }
    return;
  }
  if ((m_flags & OVTIP_PENDING) != 0) {
    m_flags &= ~(OVTIP_PENDING | OVTIP_SINGLELINE);
    if (m_itemTip) {
      // An item tip takes its text from the window text. Clearing m_itemTip before ShowText makes
      // ShowTip ask CanShow, and the null point anchors the tip at the current cursor position.
      CString text;
      GetWindowText(text);
      m_itemTip = false;
      ShowText(text.GetString(), nullptr, 0);
    } else {
      ShowTip(m_currentTool, nullptr, 0);
    }
  }
}

// ---- mouse over the tip ---------------------------------------------------------

namespace {
// Includes the right and bottom edges, unlike PtInRect, so a link ending at x = 50 still reacts at
// 50.
bool InLink(const RECT& r, POINT p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }
}  // namespace

void COV_ToolTip::OnTipMouseMove(POINT pt) {
  TipTool* tool = CurrentTool();
  // A tip without links has nothing to click, so the mouse entering it dismisses it.
  if (tool == nullptr || tool->links.empty()) {
    Deactivate();
    return;
  }
  StopTimers(true);
  bool changed = false;
  for (TipLink& l : tool->links) {
    if (l.actionFlag == 0) continue;
    const int state = !InLink(l.rect, pt) ? 1 : m_buttonDown ? 3 : 2;
    if (state != l.state) {
      l.state = state;
      changed = true;
    }
  }
  // The erase flag makes the background repaint first, so the old look of the link does not show
  // through; the update happens before the call returns.
  if (changed) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // Restarts polling after the stop above, so the tip can still be hidden once the mouse leaves
  // it.
  StartDelay();
}

void COV_ToolTip::OnTipButtonDown(POINT pt) {
  m_buttonDown = true;
  StopTimers(true);
  TipTool* tool = CurrentTool();
  bool any = false, changed = false;
  if (tool != nullptr)
    for (TipLink& l : tool->links) {
      if (l.actionFlag == 0 || !InLink(l.rect, pt)) continue;
      any = true;
      if (l.state != 3) {
        l.state = 3;
        changed = true;
      }
    }
  if (changed) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // Pressing anywhere other than on a link with an action closes the tip.
  if (!any) Deactivate();
}

void COV_ToolTip::OnTipButtonUp(POINT pt) {
  m_buttonDown = false;
  TipTool* tool = CurrentTool();
  if (tool != nullptr) {
    // Action flags of 4 and above carry a decimal number in the action text: "42" is posted as 42,
    // and text without a leading number as 0.
    for (TipLink& l : tool->links) {
      if (!InLink(l.rect, pt)) continue;
      // The action travels as an id the owner resolves (TakePostedAction),
      // never as the address of the tool's text, which dies with the text.
      const LPARAM lp = l.actionFlag >= 4 ? static_cast<LPARAM>(std::wcstol(l.action.c_str(), nullptr, 10)) : RegisterPostedAction(l.action);
      const UINT msg = GetLinkMessage(OVTIP_LINK_MESSAGE);
      // Without an owner window the message goes to the queue of the current thread, where the
      // message loop has to pick it up. Posting lets this handler finish before the receiver acts.
      if (m_hOwner != nullptr)
        ::PostMessageW(m_hOwner, msg, static_cast<WPARAM>(l.actionFlag), lp);
      else
        ::PostThreadMessageW(::GetCurrentThreadId(), msg, static_cast<WPARAM>(l.actionFlag), lp);
    }
  }
  // With m_buttonDown already cleared, this turns a pressed link back to mouse-over or plain and
  // restarts the timer.
  OnTipMouseMove(pt);
}

LRESULT COV_ToolTip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The casts to short keep the sign, so coordinates left of or above the client area stay
  // negative instead of turning into values near 65535.
  auto point = [&] { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; };
  switch (message) {
    case WM_SETTEXT: {
      // A null text is laid out as an empty string. With no current tool there is nothing to lay
      // out, and the base class just stores the text.
      if (TipTool* tool = CurrentTool())
        Layout(*tool, lParam != 0 ? std::wstring(reinterpret_cast<const wchar_t*>(lParam)) : std::wstring());
      return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_ERASEBKGND:
      PaintBackground(reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      // BeginPaint sends WM_ERASEBKGND when the update region is marked for erasing, so the
      // background is in place before the text is drawn over it.
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      if (dc != nullptr) PaintText(dc);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_TIMER:
      if (wParam == OVTIP_TIMER_ID) OnTipTimer();
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_MOUSEMOVE:
      OnTipMouseMove(point());
      return 0;
    case WM_LBUTTONDOWN:
      OnTipButtonDown(point());
      return 0;
    case WM_LBUTTONUP:
      OnTipButtonUp(point());
      return 0;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}
