/*
 * Breaks paragraphs into positioned lines and paints them, for the screen and for a printer alike.
 * LayOut measures words with the fonts selected into the target device context, so its lines suit
 * that device and font size alone. DrawPageRuns then shifts them by the scroll offset and skips
 * those outside the area, while PrintPageTo spreads them over sheets. Both draw through DrawLine
 * and put the old font back before the Fonts object deletes its own.
 */
#include "platform/shdocvw/Layout.h"

#include <algorithm>

#include "platform/win32/print/Print.h"

namespace sonvera::shdocvw {
namespace {

// x is measured from the line's left edge, and width includes trailing spaces.
struct Piece {
  int x;
  std::wstring text;
  bool bold;
  std::wstring href;
  int width;
};
struct Line {
  std::vector<Piece> pieces;
  int height;
};

struct Fonts {
  HFONT normal, bold, link, boldLink;
  // A negative height asks GDI for character height, not cell height.
  explicit Fonts(int height) {
    normal = CreateFontW(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, 0,
                         DEFAULT_QUALITY, DEFAULT_PITCH, L"Arial");
    bold = CreateFontW(-height, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, 0, DEFAULT_QUALITY,
                       DEFAULT_PITCH, L"Arial");
    link = CreateFontW(-height, 0, 0, 0, FW_NORMAL, 0, 1, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, 0,
                       DEFAULT_QUALITY, DEFAULT_PITCH, L"Arial");
    boldLink = CreateFontW(-height, 0, 0, 0, FW_BOLD, 0, 1, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, 0,
                           DEFAULT_QUALITY, DEFAULT_PITCH, L"Arial");
  }
  ~Fonts() {
    for (HFONT f : {normal, bold, link, boldLink})
      if (f) DeleteObject(f);
  }
  HFONT For(bool isBold, bool isLink) const {
    return isLink ? (isBold ? boldLink : link) : (isBold ? bold : normal);
  }
};

int Width(HDC dc, const std::wstring& s) {
  SIZE size{};
  if (s.empty() || !GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size)) return 0;
  return size.cx;
}

// Word wrap: each run is split at spaces; a word wider than the line stands
// on a line of its own.
std::vector<Line> LayOut(const HtmlPage& page, HDC dc, const Fonts& fonts, int width, int lineHeight) {
  std::vector<Line> lines;
  for (const Paragraph& para : page.paragraphs) {
    Line line{{}, lineHeight};
    int x = 0;
    for (const TextRun& run : para) {
      SelectObject(dc, fonts.For(run.bold, !run.href.empty()));
      size_t i = 0;
      while (i < run.text.size()) {
        size_t end = run.text.find(L' ', i);
        end = end == std::wstring::npos ? run.text.size() : end + 1;
        std::wstring word = run.text.substr(i, end - i);
        i = end;
        std::wstring shown = word;
        while (!shown.empty() && shown.back() == L' ') shown.pop_back();
        // The trailing space counts towards the next position but not towards the fit. With width
        // 100 and x 60, a word 40 wide plus a space 4 wide stays on the line and leaves x at 104.
        int w = Width(dc, word), ws = Width(dc, shown);
        if (x > 0 && x + ws > width) {
          lines.push_back(std::move(line));
          line = Line{{}, lineHeight};
          x = 0;
          // A lone space that caused the wrap is dropped, so the new line does not start with a
          // blank.
          if (shown.empty()) continue;
        }
        // Words of one style merge into one piece, which gives a link one box per line rather than
        // one per word.
        if (!line.pieces.empty() && line.pieces.back().bold == run.bold && line.pieces.back().href == run.href &&
            line.pieces.back().x + line.pieces.back().width == x) {
          line.pieces.back().text += word;
          line.pieces.back().width += w;
        } else {
          line.pieces.push_back(Piece{x, word, run.bold, run.href, w});
        }
        x += w;
      }
    }
    if (!line.pieces.empty()) lines.push_back(std::move(line));
    lines.push_back(Line{{}, lineHeight / 2});  // paragraph gap
  }
  return lines;
}

void DrawLine(HDC dc, const Fonts& fonts, const Line& line, int left, int y, std::vector<LinkBox>* links) {
  for (const Piece& p : line.pieces) {
    // Trimmed so that a link's underline and its click box end with the last word.
    std::wstring text = p.text;
    while (!text.empty() && text.back() == L' ') text.pop_back();
    if (text.empty()) continue;
    const bool isLink = !p.href.empty();
    SelectObject(dc, fonts.For(p.bold, isLink));
    SetTextColor(dc, isLink ? RGB(0, 0, 204) : RGB(0, 0, 0));
    TextOutW(dc, left + p.x, y, text.c_str(), static_cast<int>(text.size()));
    if (isLink && links) links->push_back(LinkBox{RECT{left + p.x, y, left + p.x + Width(dc, text), y + line.height}, p.href});
  }
}

}  // namespace

int DrawPageRuns(const HtmlPage& page, HDC dc, const RECT& area, int scrollY, std::vector<LinkBox>* links) {
  const int margin = 8;
  const int lineHeight = 18;
  Fonts fonts(14);
  HGDIOBJ old = SelectObject(dc, fonts.normal);
  SetBkMode(dc, TRANSPARENT);
  const int width = std::max<int>(1, area.right - area.left - 2 * margin);
  std::vector<Line> lines = LayOut(page, dc, fonts, width, lineHeight);
  // The height is summed over all lines, drawn or not: one paragraph of two lines gives 8 + 18 +
  // 18 + 9 + 8 = 61.
  int y = area.top + margin - scrollY, total = margin;
  for (const Line& line : lines) {
    if (y + line.height > area.top && y < area.bottom) DrawLine(dc, fonts, line, area.left + margin, y, links);
    y += line.height;
    total += line.height;
  }
  SelectObject(dc, old);
  return total + margin;
}

bool PrintPageTo(const HtmlPage& page, HDC dc, const std::wstring& docName) {
  const int dpi = std::max(72, GetDeviceCaps(dc, LOGPIXELSY));
  const int width = GetDeviceCaps(dc, HORZRES);
  const int height = GetDeviceCaps(dc, VERTRES);
  // At 600 dpi the margin is 400, the font height 91 and the line height 127, all rounded down.
  const int margin = dpi * 2 / 3;  // about 17 mm
  const int fontHeight = dpi * 11 / 72, lineHeight = fontHeight * 14 / 10;
  DOCINFOW di{static_cast<int>(sizeof(DOCINFOW)), docName.c_str(), nullptr, nullptr, 0};
  if (StartDocW(dc, &di) <= 0) return false;
  Fonts fonts(fontHeight);
  HGDIOBJ old = SelectObject(dc, fonts.normal);
  SetBkMode(dc, TRANSPARENT);
  std::vector<Line> lines = LayOut(page, dc, fonts, std::max(1, width - 2 * margin), lineHeight);
  bool ok = StartPage(dc) > 0;
  int y = margin;
  for (const Line& line : lines) {
    if (!ok) break;
    // The test y > margin keeps a line taller than the sheet from first producing a blank page. A
    // paragraph gap that falls on a break is skipped, so the next page starts with text.
    if (y + line.height > height - margin && y > margin) {
      ok = EndPage(dc) > 0 && StartPage(dc) > 0;
      y = margin;
      if (line.pieces.empty()) continue;
    }
    DrawLine(dc, fonts, line, margin, y, nullptr);
    y += line.height;
  }
  if (ok) ok = EndPage(dc) > 0;
  SelectObject(dc, old);
  if (!ok) {
    AbortDoc(dc);
    return false;
  }
  return EndDoc(dc) > 0;
}

}  // namespace sonvera::shdocvw
