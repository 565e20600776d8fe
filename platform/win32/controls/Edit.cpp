// The "Edit" class: single-line and multi-line text editing with the
// mouse and the keyboard, selection, a blinking caret of its own (the
// window manager has no system caret), the clipboard, one level of undo,
// and the EM_ messages and EN_ notifications.

#include <wctype.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/controls/Clipboard.h"
#include "platform/win32/controls/detail/EditCore.h"
#include "platform/win32/controls/detail/Register.h"

namespace sonvera::controls::detail {

namespace {

// Keeps the text as one string in an Edit object per window and derives everything shown from it.
// Relayout cuts the string into Line records, and XOf, YOf and PosFromPoint use these to turn
// positions into pixels and back. EditProc offers a message first to ScrollBarMouse, then to
// EditCore::Dispatch, and handles the rest itself; the core reaches back through the virtual
// overrides, which mostly forward to the free functions here. Code that changes text, font,
// margins or width must call Relayout before anything reads the lines. Edits then scroll, sync the
// window text, notify and repaint, in that order.
constexpr int kDefaultLimit = 32767;
// Stands for "no limit" when EM_LIMITTEXT passes 0, and caps larger requests so that they still
// fit the int field.
constexpr int kNoLimit = 0x7FFFFFFE;

// A range of offsets into the text. Lines need not touch: the line break, and blanks skipped at a
// word wrap, lie between one line's end and the next one's start.
struct Line {
  int start;
  int len;  // without the line break
};

// Adds to the shared editing core what this control needs for layout, scrolling, masking and undo.
// The inherited lines are a cache of text and hold valid offsets only until the text next changes.
struct Edit final : EditCoreWithLines<Line> {
  // Null selects DefaultFont() for measuring and painting, and WM_GETFONT then reports null. The
  // handle is only borrowed; nothing here deletes it.
  HFONT font = nullptr;
  // SetFont keeps this at 1 or more, because PosFromPoint divides by it without a check.
  int lineHeight = 13;
  int firstLine = 0;  // multi-line: first visible line
  int xOffset = 0;    // pixels scrolled to the left
  // Counted in UTF-16 units and applied in ReplaceSel. Lowering it does not trim text already
  // there, and WM_SETTEXT ignores it.
  int limit = kDefaultLimit;
  // Zero turns masking off in Shown, even when ES_PASSWORD is set.
  WCHAR passwordChar = L'*';
  // One level of undo; consecutive typing is one step, as on Windows.
  std::wstring undoText;
  // These and undoText mean something only while canUndo is true.
  int undoAnchor = 0, undoCaret = 0;
  bool canUndo = false;
  // True while SyncWindowText runs, so that a WM_SETTEXT reaching EditProc meanwhile goes to
  // default handling and does not reset the selection, scroll position and undo state.
  bool inSetText = false;

 protected:
  void SelectRange(int anchor, int caret) override;
  int PositionAt(int x, int y) const override;
  void RevealCaret() override;
  bool ReplaceSelection(const std::wstring& s, bool undoable, bool typed) override;
  void CopySelection() override;
  bool CanCut() const override;
  void UndoStep() override;
  int PrevPos(int p) const override;
  int NextPos(int p) const override;
  const wchar_t* LineBreak() const override { return L"\r\n"; }
  bool AcceptsChar(wchar_t c) const override;
  void OtherKeyDown(UINT vk) override;
  int LineAt(int pos) const override;
  RECT TextRect() const override;
};

// Callers test the result for null, since a window can get messages before WM_NCCREATE attaches
// its state.
Edit* E(HWND hwnd) { return StateOf<Edit>(hwnd); }
bool Multi(HWND hwnd) { return (StyleOf(hwnd) & ES_MULTILINE) != 0; }
int SelMin(const Edit* e) { return e->SelMin(); }
int SelMax(const Edit* e) { return e->SelMax(); }

// Gives the characters to draw or measure for a range. A masked edit gets one mask character per
// UTF-16 unit, so offsets into the result still match offsets into the text. Measuring and
// painting must both go through here, or caret and glyphs would drift apart.
std::wstring Shown(HWND hwnd, const Edit* e, int start, int len) {
  if ((StyleOf(hwnd) & ES_PASSWORD) && !Multi(hwnd) && e->passwordChar) return std::wstring(static_cast<size_t>(len), e->passwordChar);
  return e->text.substr(static_cast<size_t>(start), static_cast<size_t>(len));
}

// Cumulative widths of the first 0..n characters of s.
std::vector<int> PrefixWidths(HDC dc, const std::wstring& s) {
  // One entry more than there are characters: entry i is the left edge of character i and the last
  // is the full width. Widths of 5, 7 and 6 give 0, 5, 12, 18.
  std::vector<int> out(s.size() + 1, 0);
  if (s.empty()) return out;
  std::vector<INT> dx(s.size());
  SIZE size{};
  GetTextExtentExPointW(dc, s.c_str(), static_cast<int>(s.size()), 0, nullptr, dx.data(), &size);
  for (size_t i = 0; i < s.size(); ++i) out[i + 1] = dx[i];
  return out;
}

int Width(HDC dc, const std::wstring& s) {
  if (s.empty()) return 0;
  SIZE size{};
  GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size);
  return size.cx;
}

// The area that text is laid out in, in client coordinates. Margins wider than the window give an
// empty width, not a negative one. A single line is centred vertically: a client height of 20 and
// a line height of 13 put the top at 3 and the bottom at 16.
RECT FormatRect(HWND hwnd, const Edit* e) {
  RECT r;
  GetClientRect(hwnd, &r);
  r.left += e->leftMargin;
  r.right -= e->rightMargin;
  if (r.right < r.left) r.right = r.left;
  if (!Multi(hwnd)) {
    int h = r.bottom - r.top;
    if (h > e->lineHeight) r.top += (h - e->lineHeight) / 2;
    r.bottom = r.top + e->lineHeight;
  }
  return r;
}

// Either horizontal scrolling style turns wrapping off, since lines may then run past the right
// edge.
bool Wraps(HWND hwnd) {
  DWORD style = StyleOf(hwnd);
  return (style & ES_MULTILINE) && !(style & (ES_AUTOHSCROLL | WS_HSCROLL));
}

// Rebuilds the lines from the text. Afterwards there is at least one line, even for empty text,
// and the starts ascend, which LineOf relies on. Wrapping measures with e->measure, so the current
// font must already be selected there.
void Relayout(HWND hwnd, Edit* e) {
  e->lines.clear();
  if (!Multi(hwnd)) {
    e->lines.push_back(Line{0, static_cast<int>(e->text.size())});
    return;
  }
  RECT fr = FormatRect(hwnd, e);
  int width = std::max<int>(fr.right - fr.left, 1);
  bool wrap = Wraps(hwnd);
  size_t pos = 0;
  const std::wstring& t = e->text;
  while (true) {
    // Only a CR LF pair ends a paragraph; a lone CR or LF stays inside its line.
    size_t brk = t.find(L"\r\n", pos);
    size_t end = brk == std::wstring::npos ? t.size() : brk;
    int start = static_cast<int>(pos);
    int len = static_cast<int>(end - pos);
    if (wrap && len > 0) {
      // Word wrap: break after the last blank that fits, or inside a word too long for a line.
      while (len > 0) {
        std::wstring segment = t.substr(static_cast<size_t>(start), static_cast<size_t>(len));
        int fit = 0;
        SIZE sz{};
        // Sets fit to the number of leading characters that go into the width, which may be 0 in a
        // very narrow window.
        GetTextExtentExPointW(e->measure, segment.c_str(), len, width, &fit, nullptr, &sz);
        if (fit >= len) {
          e->lines.push_back(Line{start, len});
          len = 0;
          start = -1;
          break;
        }
        // Steps back from the fit until a blank lies on either side of the cut. For "hello world"
        // with a fit of 8, the cut stops at 6, just after the blank, giving the lines {0, 6} and
        // {6, 5}.
        int cut = fit;
        while (cut > 0 && segment[static_cast<size_t>(cut)] != L' ' && segment[static_cast<size_t>(cut - 1)] != L' ') --cut;
        // No blank was found, so the word itself is split. Taking at least one character keeps the
        // loop advancing when not even one fits.
        if (cut == 0) cut = std::max(fit, 1);
        // Blanks at the cut are passed over so that the next line starts with a word.
        int next = cut;
        while (next < len && segment[static_cast<size_t>(next)] == L' ') ++next;
        int shownLen = cut;
        // When only blanks remain, they stay on this line: "ab" and three blanks with a fit of 3
        // give {0, 5}. Otherwise the skipped blanks belong to no line, and LineOf assigns them to
        // the line before.
        e->lines.push_back(Line{start, std::min(next, len) == len ? len : shownLen});
        if (next >= len) {
          len = 0;
          start = -1;
          break;
        }
        start += next;
        len -= next;
      }
      if (start != -1 && len == 0) e->lines.push_back(Line{start, 0});
    } else {
      e->lines.push_back(Line{start, len});
    }
    // Testing after the push gives text that ends in a break its empty last line: "a" plus CR LF
    // yields {0, 1} and {3, 0}.
    if (brk == std::wstring::npos) break;
    pos = brk + 2;
  }
  if (e->lines.empty()) e->lines.push_back(Line{0, 0});
}

// Takes the last line that starts at or before pos. A position inside a line break or skipped
// blanks thus counts to the line before it, and one where two wrapped lines touch counts to the
// later line.
int LineOf(const Edit* e, int pos) {
  int best = 0;
  for (size_t i = 0; i < e->lines.size(); ++i)
    if (e->lines[i].start <= pos) best = static_cast<int>(i);
  return best;
}

int LineEnd(const Edit* e, int line) { return e->lines[static_cast<size_t>(line)].start + e->lines[static_cast<size_t>(line)].len; }

// Counts whole lines only, but at least 1, so paging and scrolling still move in a very low
// window. A height of 50 with lines of 13 gives 3.
int VisibleLines(HWND hwnd, const Edit* e) {
  RECT fr = FormatRect(hwnd, e);
  return std::max(1, static_cast<int>((fr.bottom - fr.top) / std::max(e->lineHeight, 1)));
}

// Extra left shift for centred or right-aligned text. With room for 100 pixels and a line of 60,
// it is 20 when centred and 39 when right-aligned, where one pixel is left for the caret. A line
// that fills the room gets 0, so its start stays in view.
int AlignOffset(HWND hwnd, const Edit* e, int line, const RECT& fr) {
  DWORD style = StyleOf(hwnd);
  DWORD a = style & (ES_CENTER | ES_RIGHT);
  if (!a) return 0;
  const Line& l = e->lines[static_cast<size_t>(line)];
  int w = Width(e->measure, Shown(hwnd, e, l.start, l.len));
  int room = fr.right - fr.left;
  if (w >= room) return 0;
  return a == ES_RIGHT ? room - w - 1 : (room - w) / 2;
}

// Client x of a character position inside its line.
int XOf(HWND hwnd, const Edit* e, int line, int pos) {
  RECT fr = FormatRect(hwnd, e);
  const Line& l = e->lines[static_cast<size_t>(line)];
  // Clamped to the line, so a position in its break or in skipped blanks is placed at the line's
  // end.
  int n = std::min(std::max(pos - l.start, 0), l.len);
  return fr.left - e->xOffset + AlignOffset(hwnd, e, line, fr) + Width(e->measure, Shown(hwnd, e, l.start, n));
}

// May lie above or below the client area when the line is scrolled out of view.
int YOf(HWND hwnd, const Edit* e, int line) {
  RECT fr = FormatRect(hwnd, e);
  return fr.top + (line - e->firstLine) * e->lineHeight;
}

int PosFromPoint(HWND hwnd, const Edit* e, int x, int y) {
  RECT fr = FormatRect(hwnd, e);
  int line = 0;
  if (Multi(hwnd)) {
    int rel = y - fr.top;
    // Rounds down for points above the text as well, where plain division would round towards
    // zero. With lines of 13, y offsets of -1 and -14 give one and two lines above firstLine, so a
    // point above the top edge reaches hidden lines.
    line = e->firstLine + (rel < 0 ? -1 - (-rel - 1) / e->lineHeight : rel / e->lineHeight);
    line = std::min(std::max(line, 0), static_cast<int>(e->lines.size()) - 1);
  }
  const Line& l = e->lines[static_cast<size_t>(line)];
  std::wstring s = Shown(hwnd, e, l.start, l.len);
  std::vector<int> w = PrefixWidths(e->measure, s);
  int base = fr.left - e->xOffset + AlignOffset(hwnd, e, line, fr);
  // Finds the nearest character boundary. With edges at 0, 10 and 20, x = 4 gives 0, while x = 6
  // is past the middle at 5 and gives 1. Points left of the line give its start, points beyond it
  // its end.
  int best = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    if (base + w[i] <= x) best = static_cast<int>(i);
    // Past the middle of a character the caret goes after it.
    if (i + 1 < w.size() && base + (w[i] + w[i + 1]) / 2 < x) best = static_cast<int>(i + 1);
  }
  return l.start + best;
}

void UpdateScrollBars(HWND hwnd, Edit* e) {
  DWORD style = StyleOf(hwnd);
  if ((style & WS_VSCROLL) && Multi(hwnd)) {
    // The vertical bar counts in lines, the horizontal one in pixels. SIF_DISABLENOSCROLL greys
    // out an unneeded bar where it would otherwise be hidden, so the client size, and with it the
    // wrapping, does not change.
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0,
                  static_cast<int>(e->lines.size()) - 1, static_cast<UINT>(VisibleLines(hwnd, e)), e->firstLine, 0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  }
  if (style & WS_HSCROLL) {
    int widest = 0;
    // Measures every line again, so with WS_HSCROLL each call costs time in proportion to the
    // whole text.
    for (const Line& l : e->lines) widest = std::max(widest, Width(e->measure, Shown(hwnd, e, l.start, l.len)));
    RECT fr = FormatRect(hwnd, e);
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, widest,
                  static_cast<UINT>(std::max<int>(fr.right - fr.left, 1)), e->xOffset, 0};
    SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
  }
}

// No erase is requested because Paint fills the whole client area. UpdateWindow paints at once,
// which is what lets callers send EN_CHANGE after the new text is on screen.
void Redraw(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

// Scrolls so the caret is visible; reports EN_HSCROLL/EN_VSCROLL-free
// scrolling (those are for the scroll bars) and answers whether it moved.
bool ScrollToCaret(HWND hwnd, Edit* e) {
  bool moved = false;
  RECT fr = FormatRect(hwnd, e);
  int line = LineOf(e, e->caret);
  if (Multi(hwnd)) {
    int vis = VisibleLines(hwnd, e);
    if (line < e->firstLine) {
      e->firstLine = line;
      moved = true;
    } else if (line >= e->firstLine + vis) {
      e->firstLine = line - vis + 1;
      moved = true;
    }
  }
  DWORD style = StyleOf(hwnd);
  if ((style & ES_AUTOHSCROLL) || (style & WS_HSCROLL)) {
    // XOf has already subtracted xOffset, so adding it back gives a value that does not depend on
    // the current scroll position.
    int x = XOf(hwnd, e, line, e->caret) + e->xOffset - fr.left;  // caret in text coordinates
    int room = fr.right - fr.left;
    if (x < e->xOffset) {
      // Windows scrolls back a third of the width at once.
      e->xOffset = std::max(0, x - room / 3);
      moved = true;
    } else if (x >= e->xOffset + room) {
      // Scrolls on past the caret so that typing does not scroll at each character. With x = 200
      // and room = 90, the offset becomes 140 and the caret stands 60 pixels from the left edge.
      e->xOffset = x - room + std::max(1, room / 3);
      moved = true;
    }
  }
  if (moved) UpdateScrollBars(hwnd, e);
  return moved;
}

// Hands the text to the default WM_SETTEXT handling, so that the window's own copy follows the
// edit.
void SyncWindowText(HWND hwnd, Edit* e) {
  e->inSetText = true;
  DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(e->text.c_str()));
  e->inSetText = false;
}

// Copies the whole text, so it must run before text, anchor or caret change. It replaces the state
// saved before.
void SaveUndo(Edit* e) {
  e->undoText = e->text;
  e->undoAnchor = e->anchor;
  e->undoCaret = e->caret;
  e->canUndo = true;
}

// What the control lets through of inserted text: case, digits, one line.
std::wstring Filter(HWND hwnd, const std::wstring& in) {
  DWORD style = StyleOf(hwnd);
  std::wstring out;
  for (size_t i = 0; i < in.size(); ++i) {
    wchar_t c = in[i];
    if (!(style & ES_MULTILINE) && (c == L'\r' || c == L'\n')) break;  // a single line takes the first line only
    if (style & ES_UPPERCASE) c = static_cast<wchar_t>(towupper(static_cast<wint_t>(c)));
    if (style & ES_LOWERCASE) c = static_cast<wchar_t>(towlower(static_cast<wint_t>(c)));
    out.push_back(c);
  }
  return out;
}

// Replaces the selection with text; notifications as the user's edits
// give them (EN_UPDATE before it is shown, EN_CHANGE after).
bool ReplaceSel(HWND hwnd, Edit* e, std::wstring text, bool undoable, bool notify, bool typed = false) {
  // Filtering comes before the limit, so that only characters which would really be inserted count
  // against it.
  text = Filter(hwnd, text);
  int a = SelMin(e), b = SelMax(e);
  bool truncated = e->FitToLimit(text, a, b, e->limit);
  // A single line without ES_AUTOHSCROLL takes only what fits its width.
  DWORD style = StyleOf(hwnd);
  if (!(style & (ES_MULTILINE | ES_AUTOHSCROLL)) && !text.empty()) {
    RECT fr = FormatRect(hwnd, e);
    // Measures the complete resulting text and drops characters from the end of the insertion
    // until it fits. The text already in the control is not shortened.
    while (!text.empty()) {
      std::wstring next = e->text.substr(0, static_cast<size_t>(a)) + text + e->text.substr(static_cast<size_t>(b));
      bool pw = (style & ES_PASSWORD) && e->passwordChar;
      int w = Width(e->measure, pw ? std::wstring(next.size(), e->passwordChar) : next);
      if (w <= fr.right - fr.left) break;
      text.pop_back();
      truncated = true;
    }
  }
  // Nothing to insert and nothing selected: the text, the undo state and the modified flag stay as
  // they are, but the parent still learns that input was refused. Empty text with a selection goes
  // on and deletes it.
  if (text.empty() && a == b) {
    if (truncated && notify) NotifyParent(hwnd, EN_MAXTEXT);
    return false;
  }
  // While typing continues, the state saved at the start of the run is kept, so that one undo
  // removes the whole run.
  if (undoable && !e->ContinuesTyping(a, b, typed)) SaveUndo(e);
  e->typing = typed;
  e->text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), text);
  e->anchor = e->caret = a + static_cast<int>(text.size());
  e->typingEnd = e->caret;
  e->modified = true;
  Relayout(hwnd, e);
  // A deletion can leave fewer lines than firstLine, which must be a valid index before scrolling
  // and painting.
  if (e->firstLine > static_cast<int>(e->lines.size()) - 1) e->firstLine = std::max(0, static_cast<int>(e->lines.size()) - 1);
  ScrollToCaret(hwnd, e);
  // ScrollToCaret updates the bars only if it moved, but the number and width of lines may have
  // changed without that.
  UpdateScrollBars(hwnd, e);
  // Done before EN_UPDATE, so a parent that reads the text in its handler already gets the new
  // one.
  SyncWindowText(hwnd, e);
  if (notify) NotifyParent(hwnd, EN_UPDATE);
  Redraw(hwnd);
  if (notify) NotifyParent(hwnd, EN_CHANGE);
  if (truncated && notify) NotifyParent(hwnd, EN_MAXTEXT);
  return true;
}

// Accepts offsets out of range and clamps them. It does not scroll; that is left to RevealCaret or
// EM_SCROLLCARET.
void SetSel(HWND hwnd, Edit* e, int anchor, int caret) {
  int n = static_cast<int>(e->text.size());
  anchor = std::min(std::max(anchor, 0), n);
  caret = std::min(std::max(caret, 0), n);
  // Never inside a CR LF pair.
  auto fix = [&](int p) {
    // Moves to before the CR: in "a", CR, LF, "b", position 2 becomes 1. Otherwise an edit could
    // split the pair, and Relayout would no longer see a break.
    if (p > 0 && p < n && e->text[static_cast<size_t>(p - 1)] == L'\r' && e->text[static_cast<size_t>(p)] == L'\n') return p - 1;
    return p;
  };
  anchor = fix(anchor);
  caret = fix(caret);
  if (anchor == e->anchor && caret == e->caret) return;
  e->anchor = anchor;
  e->caret = caret;
  // Moving the caret ends the typing run, so the next typed character starts a new undo step.
  // caretOn makes the caret visible right after the move, whatever its blink phase.
  e->typing = false;
  e->caretOn = true;
  Redraw(hwnd);
}

void Copy(HWND hwnd, Edit* e) {
  // Masked text must not reach the clipboard in the clear, and an empty selection must leave the
  // clipboard as it is.
  if ((StyleOf(hwnd) & ES_PASSWORD) || SelMin(e) == SelMax(e)) return;
  SetClipboardText(hwnd, e->text.substr(static_cast<size_t>(SelMin(e)), static_cast<size_t>(SelMax(e) - SelMin(e))));
}

bool ReadOnly(HWND hwnd) { return (StyleOf(hwnd) & ES_READONLY) != 0; }

void Undo(HWND hwnd, Edit* e) {
  if (!e->canUndo) return;
  // Undo swaps with the saved state, so a second undo redoes.
  std::swap(e->text, e->undoText);
  std::swap(e->anchor, e->undoAnchor);
  std::swap(e->caret, e->undoCaret);
  e->typing = false;
  e->modified = true;
  Relayout(hwnd, e);
  // If the swapped-in text has fewer lines than firstLine, this also brings firstLine back, since
  // the caret's line is then above it.
  ScrollToCaret(hwnd, e);
  UpdateScrollBars(hwnd, e);
  SyncWindowText(hwnd, e);
  NotifyParent(hwnd, EN_UPDATE);
  Redraw(hwnd);
  NotifyParent(hwnd, EN_CHANGE);
}

void Paint(HWND hwnd, HDC dc) {
  Edit* e = E(hwnd);
  if (!e) return;
  RECT client;
  GetClientRect(hwnd, &client);
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  // Read-only and disabled edits ask for the static colours, as on Windows.
  HBRUSH bg = ControlColor(hwnd, dc, (ReadOnly(hwnd) || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  // Read after ControlColor, because the parent may set the text colour in the DC while answering
  // that message.
  COLORREF textColor = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  FillRect(dc, &client, bg);
  HGDIOBJ oldFont = SelectObject(dc, e->font ? e->font : DefaultFont());
  RECT fr = FormatRect(hwnd, e);
  // Saved after the font is selected, so RestoreDC drops the clipping but keeps the font. The
  // caret is drawn outside the clip, as it can stand exactly on the right edge of the format
  // rectangle.
  SaveDC(dc);
  IntersectClipRect(dc, fr.left, fr.top, fr.right, Multi(hwnd) ? client.bottom : fr.bottom);
  SetBkMode(dc, TRANSPARENT);
  bool showSel = e->focus || (StyleOf(hwnd) & ES_NOHIDESEL);
  int smin = SelMin(e), smax = SelMax(e);
  // One line more than fits completely, so that a partly visible line at the bottom is drawn too.
  int last = Multi(hwnd) ? std::min<int>(static_cast<int>(e->lines.size()), e->firstLine + VisibleLines(hwnd, e) + 1)
                         : 1;
  for (int i = Multi(hwnd) ? e->firstLine : 0; i < last; ++i) {
    const Line& l = e->lines[static_cast<size_t>(i)];
    int y = YOf(hwnd, e, i);
    int x = XOf(hwnd, e, i, l.start);
    std::wstring s = Shown(hwnd, e, l.start, l.len);
    SetTextColor(dc, textColor);
    ExtTextOutW(dc, x, y, 0, nullptr, s.c_str(), static_cast<UINT>(s.size()), nullptr);
    // The part of the selection on this line. A selection of 2 to 9 on the line {6, 5} gives 6 to
    // 9. Line breaks and skipped blanks are not highlighted.
    int a = std::max(smin, l.start), b = std::min(smax, l.start + l.len);
    if (showSel && a < b) {
      int xa = XOf(hwnd, e, i, a), xb = XOf(hwnd, e, i, b);
      RECT hr{xa, y, xb, y + e->lineHeight};
      FillSys(dc, hr, COLOR_HIGHLIGHT);
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      std::wstring part = Shown(hwnd, e, a, b - a);
      ExtTextOutW(dc, xa, y, 0, nullptr, part.c_str(), static_cast<UINT>(part.size()), nullptr);
    }
  }
  RestoreDC(dc, -1);
  if (e->focus && e->caretOn) {
    int line = LineOf(e, e->caret);
    int x = XOf(hwnd, e, line, e->caret), y = YOf(hwnd, e, line);
    RECT c{x, y, x + 1, y + e->lineHeight};
    RECT vis;
    // Inverting works because the whole client area was refilled above; over an earlier caret it
    // would erase it.
    if (IntersectRect(&vis, &c, &client)) InvertRect(dc, &vis);
  }
  SelectObject(dc, oldFont);
}

// The font must be in the measuring DC before Relayout, which wraps by its widths. WM_NCCREATE
// also uses this call to set up the line height and the first layout.
void SetFont(HWND hwnd, Edit* e, HFONT font) {
  e->font = font;
  SelectObject(e->measure, font ? font : DefaultFont());
  TEXTMETRICW tm{};
  e->lineHeight = GetTextMetricsW(e->measure, &tm) ? std::max<int>(1, tm.tmHeight) : 13;
  Relayout(hwnd, e);
  UpdateScrollBars(hwnd, e);
}

// Vertical scrolling of a multi-line edit by lines; true when it moved.
bool ScrollLines(HWND hwnd, Edit* e, int delta) {
  // The last line may be scrolled up to the top of the window, so the limit is the last line and
  // not the last full page.
  int maxFirst = std::max(0, static_cast<int>(e->lines.size()) - 1);
  int next = std::min(std::max(e->firstLine + delta, 0), maxFirst);
  if (next == e->firstLine) return false;
  e->firstLine = next;
  UpdateScrollBars(hwnd, e);
  Redraw(hwnd);
  return true;
}

// The keys the editing core leaves to the control.
void KeyDown(HWND hwnd, Edit* e, UINT vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  int line = LineOf(e, e->caret);
  switch (vk) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      // Paging keeps one line of the previous page in view: 10 visible lines give a step of 9.
      int step = (vk == VK_UP || vk == VK_DOWN) ? 1 : std::max(1, VisibleLines(hwnd, e) - 1);
      int target = line + ((vk == VK_UP || vk == VK_PRIOR) ? -step : step);
      target = std::min(std::max(target, 0), static_cast<int>(e->lines.size()) - 1);
      int x = XOf(hwnd, e, line, e->caret);
      // Scrolls by as many lines as the caret moves, so it keeps its height in the window unless
      // scrolling hits an end. The position must be looked up afterwards, since YOf and
      // PosFromPoint both depend on firstLine.
      if (vk == VK_PRIOR || vk == VK_NEXT) ScrollLines(hwnd, e, target - line);
      int p = PosFromPoint(hwnd, e, x, YOf(hwnd, e, target) + e->lineHeight / 2);
      e->MoveCaret(p, shift);
      break;
    }
    case VK_HOME:
      e->MoveCaret(ctrl ? 0 : e->lines[static_cast<size_t>(line)].start, shift);
      break;
    case VK_END:
      e->MoveCaret(ctrl ? static_cast<int>(e->text.size()) : LineEnd(e, line), shift);
      break;
    default:
      break;
  }
}

void Edit::SelectRange(int a, int c) { SetSel(hwnd, this, a, c); }
int Edit::PositionAt(int x, int y) const { return PosFromPoint(hwnd, this, x, y); }
void Edit::RevealCaret() {
  // SetSel has already repainted for the new caret; another repaint is needed only if the view
  // moved.
  if (ScrollToCaret(hwnd, this)) Redraw(hwnd);
}
bool Edit::ReplaceSelection(const std::wstring& s, bool undoable, bool typed) {
  return ReplaceSel(hwnd, this, s, undoable, true, typed);
}
void Edit::CopySelection() { Copy(hwnd, this); }
// Cutting both deletes and copies, so a read-only edit and a masked one each rule it out.
bool Edit::CanCut() const { return !ReadOnly() && !(StyleOf(hwnd) & ES_PASSWORD); }
void Edit::UndoStep() { Undo(hwnd, this); }

// A CR LF pair is one step for the caret, Backspace and Delete.
int Edit::PrevPos(int p) const {
  // With "ab" and CR LF, position 4 steps back to 2. Neither this nor NextPos checks the ends: 0
  // gives -1 here, and the end of the text gives one past it there.
  return p - ((p >= 2 && text[static_cast<size_t>(p - 1)] == L'\n' && text[static_cast<size_t>(p - 2)] == L'\r') ? 2 : 1);
}
int Edit::NextPos(int p) const {
  int n = Len();
  return p + ((p + 1 < n && text[static_cast<size_t>(p)] == L'\r' && text[static_cast<size_t>(p + 1)] == L'\n') ? 2 : 1);
}
void Edit::OtherKeyDown(UINT vk) { detail::KeyDown(hwnd, this, vk); }
int Edit::LineAt(int pos) const { return LineOf(this, pos); }
RECT Edit::TextRect() const { return FormatRect(hwnd, this); }
// With ES_NUMBER only the ASCII digits pass, not other Unicode digits.
bool Edit::AcceptsChar(wchar_t c) const { return !(StyleOf(hwnd) & ES_NUMBER) || (c >= L'0' && c <= L'9'); }

// The order of the first two calls matters: a message that the scroll bars or the core claims does
// not reach the switch. The state may be null in both calls and in the cases below.
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Edit* e = E(hwnd);
  LRESULT scrolled;
  if (e && ScrollBarMouse(hwnd, msg, wParam, lParam, &scrolled)) return scrolled;
  if (EditCore::Dispatch(hwnd, e, msg, wParam, lParam, &scrolled)) return scrolled;
  switch (msg) {
    case WM_NCCREATE: {
      e = EditCore::Attach(hwnd, new Edit);
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      // A first word of 0xFFFF marks a resource number in place of a string, which must not be
      // read as text.
      if (cs && cs->lpszName && cs->lpszName[0] != 0xFFFF) e->text = cs->lpszName;
      if (!(cs && (cs->style & ES_MULTILINE))) {
        // A single line keeps only its first line.
        size_t nl = e->text.find_first_of(L"\r\n");
        if (nl != std::wstring::npos) e->text.resize(nl);
      }
      SetFont(hwnd, e, nullptr);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_CREATE:
      // The client area was not yet known in WM_NCCREATE, so lines wrapped there must be laid out
      // again.
      Relayout(hwnd, e);
      UpdateScrollBars(hwnd, e);
      return 0;
    case WM_SIZE:
      if (e) {
        Relayout(hwnd, e);
        UpdateScrollBars(hwnd, e);
        Redraw(hwnd);
      }
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased, since Paint fills it; erasing it separately would
      // flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(hwnd, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // Keeps Enter, Tab and Escape from being taken by the dialog before a multi-line edit sees
      // them.
      if (Multi(hwnd)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_LBUTTONDOWN:
      if (e) e->OnLButtonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), wParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (e) e->OnDoubleClick(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), false);
      return 0;
    case WM_MOUSEMOVE:
      if (e) e->OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
      if (e) e->OnLButtonUp();
      return 0;
    case WM_MOUSEWHEEL:
      if (e && Multi(hwnd)) {
        // Turning the wheel away from the user gives a positive delta and must move towards the
        // start: 120 becomes -3 lines.
        int lines = -3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        if (ScrollLines(hwnd, e, lines)) NotifyParent(hwnd, EN_VSCROLL);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_VSCROLL:
    case WM_HSCROLL: {
      // A non-zero lParam names a separate scroll bar control, not the window's own bars.
      if (!e || lParam) return 0;
      bool v = msg == WM_VSCROLL;
      int code = LOWORD(wParam);
      if (v) {
        int page = std::max(1, VisibleLines(hwnd, e) - 1), target = e->firstLine;
        switch (code) {
          case SB_LINEUP: target -= 1; break;
          case SB_LINEDOWN: target += 1; break;
          case SB_PAGEUP: target -= page; break;
          case SB_PAGEDOWN: target += page; break;
          case SB_TOP: target = 0; break;
          case SB_BOTTOM: target = static_cast<int>(e->lines.size()); break;
          case SB_THUMBTRACK:
          case SB_THUMBPOSITION: target = static_cast<SHORT>(HIWORD(wParam)); break;
          // Leaves before the notification, so codes such as SB_ENDSCROLL are not reported as
          // scrolling.
          default: return 0;
        }
        NotifyParent(hwnd, EN_VSCROLL);
        ScrollLines(hwnd, e, target - e->firstLine);
      } else {
        RECT fr = FormatRect(hwnd, e);
        int room = fr.right - fr.left, step = AverageCharWidth(e->font), target = e->xOffset;
        switch (code) {
          case SB_LINELEFT: target -= step; break;
          case SB_LINERIGHT: target += step; break;
          case SB_PAGELEFT: target -= room; break;
          case SB_PAGERIGHT: target += room; break;
          case SB_THUMBTRACK:
          case SB_THUMBPOSITION: target = static_cast<SHORT>(HIWORD(wParam)); break;
          default: return 0;
        }
        NotifyParent(hwnd, EN_HSCROLL);
        e->xOffset = std::max(0, target);
        UpdateScrollBars(hwnd, e);
        Redraw(hwnd);
      }
      return 0;
    }
    case WM_SETTEXT: {
      if (!e) return FALSE;
      if (e->inSetText) return DefWindowProcW(hwnd, msg, wParam, lParam);
      std::wstring t = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      if (!Multi(hwnd)) {
        size_t nl = t.find_first_of(L"\r\n");
        if (nl != std::wstring::npos) t.resize(nl);
      }
      // Text set by the owner bypasses Filter and the limit. It starts afresh: caret and view at
      // the beginning, nothing to undo, not modified.
      e->text = t;
      e->anchor = e->caret = 0;
      e->firstLine = 0;
      e->xOffset = 0;
      e->canUndo = false;
      e->typing = false;
      e->modified = false;
      Relayout(hwnd, e);
      UpdateScrollBars(hwnd, e);
      SyncWindowText(hwnd, e);
      // A multi-line edit does not report text set by its owner.
      bool notify = !Multi(hwnd);
      if (notify) NotifyParent(hwnd, EN_UPDATE);
      Redraw(hwnd);
      if (notify) NotifyParent(hwnd, EN_CHANGE);
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      if (!e || !out || !wParam) return 0;
      // wParam counts the terminating null. A buffer of 4 gets "hel" and the null from "hello",
      // and the result is 3.
      size_t n = std::min(e->text.size(), static_cast<size_t>(wParam) - 1);
      std::copy(e->text.begin(), e->text.begin() + static_cast<long>(n), out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return e ? static_cast<LRESULT>(e->text.size()) : 0;
    case WM_SETFONT:
      if (!e) return 0;
      SetFont(hwnd, e, reinterpret_cast<HFONT>(wParam));
      if (lParam) Redraw(hwnd);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(e ? e->font : nullptr);
    case WM_ENABLE:
    case WM_STYLECHANGED:
      if (e) {
        // A style change can alter wrapping, alignment or masking, so the lines are rebuilt.
        Relayout(hwnd, e);
        Redraw(hwnd);
      }
      return 0;
    case WM_UNDO:
    case EM_UNDO:
      if (!e || !e->canUndo) return FALSE;
      Undo(hwnd, e);
      return TRUE;
    case EM_CANUNDO:
      return e && e->canUndo;
    case EM_EMPTYUNDOBUFFER:
      if (e) e->canUndo = false;
      return 0;
    case EM_SETSEL: {
      if (!e) return 0;
      int start = static_cast<int>(wParam), end = static_cast<int>(lParam);
      int n = static_cast<int>(e->text.size());
      // A start of -1 drops the selection and leaves the caret in place. An end of -1 means the
      // end of the text, so 0 and -1 select everything.
      if (start == -1) {
        SetSel(hwnd, e, e->caret, e->caret);
        return 0;
      }
      if (start < 0) start = n;
      if (end < 0) end = n;
      // The end becomes the caret even if it lies before the start; SelMin and SelMax put the two
      // in order.
      SetSel(hwnd, e, start, end);
      return 0;
    }
    case EM_SCROLLCARET:
      if (e && ScrollToCaret(hwnd, e)) Redraw(hwnd);
      return TRUE;
    case EM_LINEFROMCHAR: {
      if (!e) return 0;
      int ch = static_cast<int>(wParam);
      // A negative index asks for the line where the selection starts.
      return LineOf(e, ch < 0 ? SelMin(e) : ch);
    }
    case EM_GETLINE: {
      auto* buf = reinterpret_cast<LPWSTR>(lParam);
      if (!e || !buf) return 0;
      int line = Multi(hwnd) ? static_cast<int>(wParam) : 0;
      if (line < 0 || line >= static_cast<int>(e->lines.size())) return 0;
      // The first word of the buffer holds its size in characters.
      size_t room = static_cast<WORD>(buf[0] & 0xFFFF);
      const Line& l = e->lines[static_cast<size_t>(line)];
      size_t n = std::min(room, static_cast<size_t>(l.len));
      std::copy(e->text.begin() + l.start, e->text.begin() + l.start + static_cast<long>(n), buf);
      // A null is added only if there is space left: with room for 5, "hello" fills the buffer
      // without one, so callers must use the returned length.
      if (n < room) buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case EM_LIMITTEXT:
      if (e) {
        // The minimum is taken as WPARAM, before the cast, so a huge request cannot turn into a
        // negative limit.
        e->limit = wParam ? static_cast<int>(std::min<WPARAM>(wParam, kNoLimit)) : kNoLimit;
      }
      return 0;
    case EM_GETLIMITTEXT:
      return e ? e->limit : 0;
    case EM_SETPASSWORDCHAR: {
      if (!e) return 0;
      e->passwordChar = static_cast<WCHAR>(wParam);
      DWORD style = StyleOf(hwnd);
      SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(wParam ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD)));
      Relayout(hwnd, e);
      Redraw(hwnd);
      return 0;
    }
    case EM_GETPASSWORDCHAR:
      return e && (StyleOf(hwnd) & ES_PASSWORD) ? e->passwordChar : 0;
    case EM_SETMARGINS: {
      if (!e) return 0;
      int left = LOWORD(lParam), right = HIWORD(lParam);
      if (left == EC_USEFONTINFO || right == EC_USEFONTINFO) {
        // Half an average character, at least 1 pixel: an average width of 7 gives 3. The flags in
        // wParam still decide which margin is stored.
        int m = std::max(1, AverageCharWidth(e->font) / 2);
        if (left == EC_USEFONTINFO) left = m;
        if (right == EC_USEFONTINFO) right = m;
      }
      if (wParam & EC_LEFTMARGIN) e->leftMargin = left;
      if (wParam & EC_RIGHTMARGIN) e->rightMargin = right;
      Relayout(hwnd, e);
      Redraw(hwnd);
      return 0;
    }
    case EM_GETFIRSTVISIBLELINE:
      if (!e) return 0;
      if (Multi(hwnd)) return e->firstLine;
      // A single line answers with the character at the left edge, not with a line number.
      return PosFromPoint(hwnd, e, FormatRect(hwnd, e).left, 0);
    case EM_LINESCROLL:
      if (!e || !Multi(hwnd)) return FALSE;
      if (wParam) {
        e->xOffset = std::max(0, e->xOffset + static_cast<int>(wParam) * AverageCharWidth(e->font));
        Redraw(hwnd);
      }
      ScrollLines(hwnd, e, static_cast<int>(lParam));
      return TRUE;
    case EM_SCROLL: {
      if (!e || !Multi(hwnd)) return FALSE;
      int page = std::max(1, VisibleLines(hwnd, e) - 1), before = e->firstLine;
      switch (wParam) {
        case SB_LINEUP: ScrollLines(hwnd, e, -1); break;
        case SB_LINEDOWN: ScrollLines(hwnd, e, 1); break;
        case SB_PAGEUP: ScrollLines(hwnd, e, -page); break;
        case SB_PAGEDOWN: ScrollLines(hwnd, e, page); break;
        default: return FALSE;
      }
      // Reports the lines really moved after clamping: a page of 9 with 4 lines left gives 4. The
      // cast through SHORT keeps the sign when scrolling up.
      return MAKELRESULT(static_cast<WORD>(static_cast<SHORT>(e->firstLine - before)), TRUE);
    }
    case EM_POSFROMCHAR: {
      if (!e) return -1;
      int ch = static_cast<int>(wParam);
      // The position just after the last character is valid, because the caret can stand there.
      if (ch < 0 || ch > static_cast<int>(e->text.size())) return -1;
      int line = LineOf(e, ch);
      return MAKELRESULT(static_cast<WORD>(static_cast<SHORT>(XOf(hwnd, e, line, ch))),
                         static_cast<WORD>(static_cast<SHORT>(YOf(hwnd, e, line))));
    }
    case EM_CHARFROMPOS: {
      if (!e) return -1;
      int p = PosFromPoint(hwnd, e, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return MAKELRESULT(static_cast<WORD>(p), static_cast<WORD>(LineOf(e, p)));
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and the double-click case in
// EditProc would not run.
void RegisterEditClass() { RegisterControlClass(L"Edit", EditProc, CS_DBLCLKS); }

}  // namespace sonvera::controls::detail
