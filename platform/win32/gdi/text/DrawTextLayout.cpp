// DrawText's layout: hard line breaks, '&' prefixes, word wrapping, tab
// expansion, the three ellipsis styles, alignment and DT_CALCRECT, as
// user32 lays text out. Drawing a finished layout is DrawLayout.

#include <cairo.h>

#include <algorithm>
#include <cwchar>

#include "platform/win32/gdi/text/FontEngine.h"

namespace sonvera::gdi::text {

namespace {

constexpr wchar_t kEllipsis[] = L"...";  // user32 draws three periods, not U+2026

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Per-character advances of text with tabs going to the next multiple of
// tabWidth (tabWidth 0: a tab is measured like any other character).
std::vector<int> LineAdvances(const Font& font, const std::wstring& text, int tabWidth) {
  std::vector<int> dx(text.size());
  if (text.empty()) {
    return dx;
  }
  font.Advances(text.data(), static_cast<int>(text.size()), dx.data());
  if (tabWidth > 0) {
    int x = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == L'\t') {
        dx[i] = (x / tabWidth + 1) * tabWidth - x;
      }
      x += dx[i];
    }
  }
  return dx;
}

int Sum(const std::vector<int>& dx, size_t from, size_t to) {
  int w = 0;
  for (size_t i = from; i < to && i < dx.size(); ++i) {
    w += dx[i];
  }
  return w;
}

// One line on its way through the layout: its text, which character of it
// carries the prefix underline, and where it started in the caller's string.
struct Line {
  std::wstring text;
  int prefix = -1;
  int rawStart = 0;
  bool ellipsized = false;
};

// A hard line after '&' processing: the displayed text, the raw index each
// of its characters came from, and the prefixed character (the last '&x'
// wins, as in user32).
struct Processed {
  std::wstring text;
  std::vector<int> raw;
  int prefix = -1;
};

Processed ProcessPrefixes(const wchar_t* s, int begin, int end, bool prefixes) {
  Processed p;
  for (int i = begin; i < end; ++i) {
    if (prefixes && s[i] == L'&' && i + 1 < end) {
      ++i;
      if (s[i] != L'&') {
        p.prefix = static_cast<int>(p.text.size());
      }
    }
    p.text.push_back(s[i]);
    p.raw.push_back(i);
  }
  return p;
}

// Cuts text so that text + "..." fits in width (the ellipsis alone when
// nothing else fits). force: add the ellipsis even when the text fits
// (the text goes on beyond this line).
bool EndEllipsis(const Font& font, Line& line, int width, int tabWidth, bool force) {
  std::vector<int> dx = LineAdvances(font, line.text, tabWidth);
  const int total = Sum(dx, 0, dx.size());
  if (total <= width && !force) {
    return false;
  }
  const int dots = font.Extent(kEllipsis, 3).cx;
  size_t keep = 0;
  int w = 0;
  while (keep < line.text.size() && w + dx[keep] + dots <= width) {
    w += dx[keep];
    ++keep;
  }
  line.text = line.text.substr(0, keep) + kEllipsis;
  if (line.prefix >= static_cast<int>(keep)) {
    line.prefix = -1;
  }
  line.ellipsized = true;
  return true;
}

// DT_PATH_ELLIPSIS: keeps the part from the last backslash and as much of
// the start as fits, with "..." between ("C:\Program Fi...\file.txt").
bool PathEllipsis(const Font& font, Line& line, int width, int tabWidth) {
  std::vector<int> dx = LineAdvances(font, line.text, tabWidth);
  if (Sum(dx, 0, dx.size()) <= width) {
    return false;
  }
  const size_t slash = line.text.rfind(L'\\');
  if (slash == std::wstring::npos || slash == 0) {
    return EndEllipsis(font, line, width, tabWidth, false);
  }
  const int dots = font.Extent(kEllipsis, 3).cx;
  const int tail = Sum(dx, slash, dx.size());
  if (dots + tail > width) {
    // Not even the file name fits: "...\name" cut at its end.
    Line rest{line.text.substr(slash), -1, line.rawStart, false};
    const int restWidth = width - dots;
    EndEllipsis(font, rest, restWidth, tabWidth, false);
    line.text = kEllipsis + rest.text;
    line.prefix = -1;
    line.ellipsized = true;
    return true;
  }
  size_t keep = 0;
  int w = 0;
  while (keep < slash && w + dx[keep] + dots + tail <= width) {
    w += dx[keep];
    ++keep;
  }
  const int prefix = line.prefix;
  line.text = line.text.substr(0, keep) + kEllipsis + line.text.substr(slash);
  if (prefix >= static_cast<int>(keep) && prefix < static_cast<int>(slash)) {
    line.prefix = -1;
  } else if (prefix >= static_cast<int>(slash)) {
    line.prefix = prefix - static_cast<int>(slash) + static_cast<int>(keep) + 3;
  }
  line.ellipsized = true;
  return true;
}

// Breaks one hard line at blanks so that each line fits in width. A word
// wider than the line stays whole (it overflows) unless breakWords, which
// splits it between characters as a multi-line edit control does.
void WrapLine(const Font& font, const Processed& p, int rawOffset, int width, int tabWidth, bool breakWords,
              std::vector<Line>& out) {
  const std::wstring& t = p.text;
  const std::vector<int> dx = LineAdvances(font, t, tabWidth);
  auto emit = [&](size_t a, size_t b) {
    Line line;
    line.text = t.substr(a, b - a);
    if (p.prefix >= static_cast<int>(a) && p.prefix < static_cast<int>(b)) {
      line.prefix = p.prefix - static_cast<int>(a);
    }
    line.rawStart = a < p.raw.size() ? p.raw[a] : (p.raw.empty() ? rawOffset : p.raw.back() + 1);
    out.push_back(std::move(line));
  };
  if (t.empty()) {
    emit(0, 0);
    return;
  }
  size_t pos = 0;
  while (pos < t.size()) {
    // The longest run from pos that fits. Tab stops count from the line's
    // start, so measure again from pos.
    std::vector<int> local = tabWidth > 0 ? LineAdvances(font, t.substr(pos), tabWidth)
                                          : std::vector<int>(dx.begin() + static_cast<long>(pos), dx.end());
    size_t end = pos;
    int w = 0;
    while (end < t.size() && w + local[end - pos] <= width) {
      w += local[end - pos];
      ++end;
    }
    if (end == t.size()) {
      emit(pos, end);
      break;
    }
    // Break at the last blank inside the fitting run (or the blank right
    // after it).
    size_t brk = std::wstring::npos;
    for (size_t b = end; b > pos; --b) {
      if (IsBlank(t[b])) {
        brk = b;
        break;
      }
    }
    size_t lineEnd;
    if (brk != std::wstring::npos) {
      lineEnd = brk;
    } else if (breakWords) {
      lineEnd = std::max(end, pos + 1);
    } else {
      // The word overflows the line: it stays whole, up to the next blank.
      lineEnd = end;
      while (lineEnd < t.size() && !IsBlank(t[lineEnd])) {
        ++lineEnd;
      }
    }
    if (lineEnd <= pos) {
      lineEnd = pos + 1;  // not even one character fits: it goes on a line of its own
    }
    size_t trimmed = lineEnd;
    while (trimmed > pos && IsBlank(t[trimmed - 1])) {
      --trimmed;
    }
    emit(pos, trimmed);
    pos = lineEnd;
    while (pos < t.size() && IsBlank(t[pos])) {
      ++pos;
    }
  }
}

}  // namespace

int MeasureTabbed(const Font& font, const wchar_t* s, int n, int tabWidth) {
  if (s == nullptr || n <= 0) {
    return 0;
  }
  std::vector<int> dx = LineAdvances(font, std::wstring(s, static_cast<size_t>(n)), tabWidth);
  return Sum(dx, 0, dx.size());
}

DrawTextLayout LayoutDrawText(const Font& font, const wchar_t* s, int n, const RECT& rc, UINT format,
                              const DRAWTEXTPARAMS* params) {
  DrawTextLayout layout;
  layout.format = format;
  layout.rect = rc;
  layout.bounds = rc;
  // A count of 0 (or no string) does nothing and answers 0, leaving the
  // rectangle alone.
  if (s == nullptr || n == 0) {
    return layout;
  }
  if (n < 0) {
    n = static_cast<int>(std::wcslen(s));
  }
  const TextMetrics tm = font.Metrics();

  // DT_TABSTOP puts the tab size (in average characters) in bits 8-15,
  // where it displaces the flags that live there.
  int tabChars = 8;
  if (format & DT_TABSTOP) {
    tabChars = static_cast<int>((format >> 8) & 0xFF);
    format &= ~0xFF00u;
    if (tabChars == 0) {
      tabChars = 8;
    }
  }
  int leftMargin = 0;
  int rightMargin = 0;
  if (params != nullptr) {
    if (params->iTabLength > 0) {
      tabChars = params->iTabLength;
    }
    leftMargin = params->iLeftMargin;
    rightMargin = params->iRightMargin;
  }
  const int tabWidth = (format & DT_EXPANDTABS) ? std::max(1, tabChars * tm.tmAveCharWidth) : 0;
  layout.tabWidth = tabWidth;
  layout.format = format;
  layout.rect = rc;

  const int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  const int width = rc.right - rc.left - leftMargin - rightMargin;
  const int rectHeight = rc.bottom - rc.top;
  const bool singleLine = (format & DT_SINGLELINE) != 0;
  const bool wordBreak = (format & DT_WORDBREAK) && !singleLine;
  const bool prefixes = !(format & DT_NOPREFIX);
  const bool calc = (format & DT_CALCRECT) != 0;

  if (n == 0) {
    // An empty NUL-terminated string measures as an empty line: DT_CALCRECT
    // gives no width, a single line's height (none for multi-line), and the
    // answer is the line height.
    layout.bounds = RECT{rc.left, rc.top, rc.left, rc.top + (singleLine ? lineHeight : 0)};
    layout.height = lineHeight;
    return layout;
  }

  // Hard lines: CR, LF and CRLF end a line; a break at the very end of the
  // string starts no further line.
  std::vector<Line> lines;
  std::vector<std::pair<int, int>> segments;
  if (singleLine) {
    segments.emplace_back(0, n);
  } else {
    int start = 0;
    for (int i = 0; i < n;) {
      if (s[i] == L'\r' || s[i] == L'\n') {
        segments.emplace_back(start, i);
        i += (s[i] == L'\r' && i + 1 < n && s[i + 1] == L'\n') ? 2 : 1;
        start = i;
      } else {
        ++i;
      }
    }
    if (start < n) {
      segments.emplace_back(start, n);
    }
  }
  for (auto [a, b] : segments) {
    Processed p = ProcessPrefixes(s, a, b, prefixes);
    if (wordBreak) {
      WrapLine(font, p, a, width, tabWidth, (format & DT_EDITCONTROL) != 0, lines);
    } else {
      Line line;
      line.text = std::move(p.text);
      line.prefix = p.prefix;
      line.rawStart = a;
      lines.push_back(std::move(line));
    }
  }

  // Ellipses. DT_END_ELLIPSIS marks the end of the text only; other lines
  // too wide are cut by the clip, as user32 does. DT_WORD_ELLIPSIS cuts
  // every line that does not fit; DT_PATH_ELLIPSIS keeps the file name.
  bool anyEllipsis = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    Line& line = lines[i];
    if (format & DT_PATH_ELLIPSIS) {
      anyEllipsis |= PathEllipsis(font, line, width, tabWidth);
    } else if (format & DT_WORD_ELLIPSIS) {
      anyEllipsis |= EndEllipsis(font, line, width, tabWidth, false);
    } else if ((format & DT_END_ELLIPSIS) && i + 1 == lines.size()) {
      anyEllipsis |= EndEllipsis(font, line, width, tabWidth, false);
    }
  }

  // A multi-line edit control shows no partly visible last line; with an
  // end ellipsis the last whole line says that text goes on.
  if ((format & DT_EDITCONTROL) && !singleLine && !calc && lineHeight > 0) {
    const size_t fit = static_cast<size_t>(std::max(1, rectHeight / lineHeight));
    if (lines.size() > fit) {
      lines.resize(fit);
      if (format & DT_END_ELLIPSIS) {
        anyEllipsis |= EndEllipsis(font, lines.back(), width, tabWidth, true);
      }
    }
  }

  // Vertical placement: DT_VCENTER and DT_BOTTOM only for a single line.
  int y = rc.top;
  if (singleLine) {
    if (format & DT_VCENTER) {
      y = rc.top + (rectHeight - lineHeight) / 2;
    } else if (format & DT_BOTTOM) {
      y = rc.bottom - lineHeight;
    }
  }
  const int firstY = y;

  int maxWidth = 0;
  int minX = rc.left + leftMargin;
  int maxX = minX;
  layout.lengthDrawn = n;
  bool stopped = false;
  for (Line& line : lines) {
    DrawTextLine out;
    out.dx = LineAdvances(font, line.text, tabWidth);
    out.width = Sum(out.dx, 0, out.dx.size());
    out.text = std::move(line.text);
    out.prefixIndex = (format & DT_HIDEPREFIX) ? -1 : line.prefix;
    if (format & DT_RIGHT) {
      out.x = rc.right - rightMargin - out.width;
    } else if (format & DT_CENTER) {
      out.x = rc.left + leftMargin + (width - out.width) / 2;
    } else {
      out.x = rc.left + leftMargin;
    }
    out.y = y;
    // DrawTextEx stops at the first line below the rectangle; uiLengthDrawn
    // tells the caller where that was.
    if (!calc && !(format & DT_NOCLIP) && !singleLine && y >= rc.bottom && !stopped) {
      layout.lengthDrawn = line.rawStart;
      stopped = true;
    }
    maxWidth = std::max(maxWidth, out.width);
    minX = std::min(minX, out.x);
    maxX = std::max(maxX, out.x + out.width);
    y += lineHeight;
    layout.lines.push_back(std::move(out));
  }

  const int textHeight = static_cast<int>(layout.lines.size()) * lineHeight;
  layout.height = (firstY - rc.top) + textHeight;
  if (calc) {
    // DT_CALCRECT: the right side moves to bound the widest line (growing
    // for a word wider than the rectangle), the bottom to the last line.
    layout.bounds = RECT{rc.left, rc.top, rc.left + leftMargin + maxWidth + rightMargin, rc.top + textHeight};
  } else {
    layout.bounds = RECT{minX, firstY, maxX, firstY + textHeight};
  }
  if (anyEllipsis && (format & DT_MODIFYSTRING)) {
    for (size_t i = 0; i < layout.lines.size(); ++i) {
      if (i > 0) {
        layout.modified += L"\r\n";
      }
      layout.modified += layout.lines[i].text;
    }
  }
  return layout;
}

void DrawLayout(cairo_t* cr, const Font& font, const DrawTextLayout& layout, uint32_t rgb) {
  if (cr == nullptr || (layout.format & DT_CALCRECT)) {
    return;
  }
  const TextMetrics tm = font.Metrics();
  cairo_save(cr);
  if (!(layout.format & DT_NOCLIP)) {
    const RECT& r = layout.rect;
    cairo_rectangle(cr, r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
    cairo_clip(cr);
  }
  for (const DrawTextLine& line : layout.lines) {
    const double baseline = line.y + tm.tmAscent;
    if (!(layout.format & DT_PREFIXONLY) && !line.text.empty()) {
      font.Draw(cr, line.x, baseline, line.text.data(), static_cast<int>(line.text.size()), line.dx.data(), rgb);
    }
    if (line.prefixIndex >= 0 && line.prefixIndex < static_cast<int>(line.dx.size())) {
      int x = line.x;
      for (int i = 0; i < line.prefixIndex; ++i) {
        x += line.dx[static_cast<size_t>(i)];
      }
      cairo_save(cr);
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      cairo_set_source_rgb(cr, (rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0);
      cairo_rectangle(cr, x, baseline + font.UnderlineOffset(), line.dx[static_cast<size_t>(line.prefixIndex)],
                      font.UnderlineThickness());
      cairo_fill(cr);
      cairo_restore(cr);
    }
  }
  cairo_restore(cr);
}

}  // namespace sonvera::gdi::text
