// The "RichEdit20W" class: a multi-line editor whose text carries a
// character format per character (face, size, bold, italic, underline,
// strike-out, colours, links), word wrap, its own blinking caret, the
// mouse and the keyboard, the clipboard, multi-level undo, the shared EM_
// messages of the Edit control and the rich ones, streams and URL
// detection, with the notifications the event mask asks for.

#include <wctype.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/base/Text.h"
#include "platform/win32/controls/Clipboard.h"
#include "platform/win32/controls/detail/Common.h"
#include "platform/win32/controls/detail/EditCore.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/richedit/detail/Format.h"
#include "platform/win32/richedit/detail/RichEditClass.h"
#include "platform/win32/user/Cursor.h"

namespace sonvera::richedit::detail {

namespace {

using controls::detail::DefaultFont;
using controls::detail::EditCore;
using controls::detail::FillSys;
using controls::detail::PaintWith;
using controls::detail::SetState;
using controls::detail::StateOf;
using controls::detail::StyleOf;

constexpr LONG kDefaultLimit = 32767;  // characters, as EM_EXLIMITTEXT 0 gives
constexpr int kTabWidth = 48;          // default tab stops every half inch at 96 dpi
// Counts snapshots. PushUndo drops the oldest one when there are more.
constexpr size_t kUndoLimit = 100;
constexpr COLORREF kLinkColor = 0xFF0000;  // RGB(0, 0, 255)

// One laid-out screen line. start and len index the text, y counts from the top of the content and
// not of the window. After a wrapped line the next one begins at start + len; otherwise that index
// is the paragraph's CR or the end of the text.
struct Line {
  int start;
  int len;  // without the paragraph's CR
  int y;    // top in content pixels
  int height;
  int ascent;
  int width;
  bool wrapped;  // ends inside a paragraph
};

// A created font with the two measures the layout needs. The HFONT belongs to the cache in
// Rich::fonts and is deleted by DropFont or DropFonts.
struct FontInfo {
  HFONT font;
  int ascent;
  int descent;
};

// A whole state for undo and redo. It stores format indices and not the formats, so entries of
// Rich::fmts must never be removed or reordered while the control lives.
struct Snapshot {
  std::wstring text;
  std::vector<int> cf;
  int anchor, caret;
};

// The text (EditCore::text) holds paragraphs separated by CR.
struct Rich final : controls::detail::EditCoreWithLines<Line> {
  // Always as long as the text: whoever inserts or erases characters must do the same here before
  // the next Relayout, since Measure and IsLink index it by text position.
  std::vector<int> cf;        // format index of each character
  // Only grows, because cf, the snapshots and insFmt all refer to it by index.
  std::vector<Format> fmts;   // [0] is the default format
  // Like adv, rebuilt by Relayout and therefore out of step with the text between an edit and the
  // next layout.
  std::vector<char> autoLink; // characters of detected URLs
  std::vector<int> adv;       // advance of each character (layout)
  // Format 3 as plain text has key 6, as a link key 7; the two differ in the underline.
  std::map<int, FontInfo> fonts;  // by format index * 2 + link
  // -1 when none is waiting. Moving the selection or changing the text drops it.
  int insFmt = -1;            // format for the next typed character
  // Kept only to answer WM_GETFONT; the caller owns it, so it is never deleted here.
  HFONT setFont = nullptr;
  int yOffset = 0, xOffset = 0;
  int contentHeight = 0, contentWidth = 0;
  // Set by EM_SETRECT: rect then replaces the client area and the margins altogether.
  bool customRect = false;
  RECT rect{};
  DWORD eventMask = 0;
  bool sysBack = true;
  COLORREF back = 0xFFFFFF;
  bool urlDetect = false;
  bool hideSel = false;       // EM_HIDESELECTION
  LONG limit = kDefaultLimit;
  LONG target = 0;            // EM_SETTARGETDEVICE: 0 wrap to window, 1 no wrap, else twips
  bool targetSet = false;
  std::vector<Snapshot> undo, redo;
  // The rectangle last sent with EN_REQUESTRESIZE, kept so the same request is not repeated.
  bool haveReq = false;
  RECT lastReq{};
  // The selection CheckSelection last saw, so that EN_SELCHANGE goes out only for a real change.
  int lastSelMin = 0, lastSelMax = 0;
  int barGuard = 0;
  // The bars asked for at creation: a bar whose range is not needed hides
  // by clearing its style bit, so the style no longer tells.
  bool wantV = false, wantH = false;

  ~Rich() override;

 protected:
  // The hooks through which the shared edit core drives this control. It decodes common keys,
  // mouse and clipboard messages, and these overrides lead them to the functions below.
  void SelectRange(int anchor, int caret) override;
  int PositionAt(int x, int y) const override;
  void RevealCaret() override;
  bool ReplaceSelection(const std::wstring& s, bool undoable, bool typed) override;
  void CopySelection() override;
  // Undo and redo go through the control's own messages, so a key press and an EM_UNDO from the
  // program take the same path.
  void UndoStep() override { SendMessageW(hwnd, EM_UNDO, 0, 0); }
  void RedoStep() override { SendMessageW(hwnd, EM_REDO, 0, 0); }
  bool SingleLinePageKeys() const override { return true; }
  // A paragraph break is a single character in the text, so one caret step crosses it.
  const wchar_t* LineBreak() const override { return L"\r"; }
  void OtherKeyDown(UINT vk) override;
  int LineAt(int pos) const override;
  RECT TextRect() const override;
};

Rich* R(HWND hwnd) { return StateOf<Rich>(hwnd); }
bool Multi(HWND hwnd) { return (StyleOf(hwnd) & ES_MULTILINE) != 0; }
bool ReadOnly(HWND hwnd) { return (StyleOf(hwnd) & ES_READONLY) != 0; }
int SelMin(const Rich* e) { return e->SelMin(); }
int SelMax(const Rich* e) { return e->SelMax(); }
int Len(const Rich* e) { return e->Len(); }

// ---- notifications ----

HWND Target(HWND hwnd) { return controls::detail::NotifyTarget(hwnd); }

void Command(HWND hwnd, int code) { controls::detail::NotifyParent(hwnd, code); }

// Sends WM_NOTIFY and returns the parent's answer, or 0 without a parent. h must be the header at
// the start of the larger structure for that code; it usually lives on the caller's stack and is
// good only during the call. The parent may send messages back to the control before this returns.
LRESULT Notify(HWND hwnd, NMHDR* h, UINT code) {
  h->hwndFrom = hwnd;
  h->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  h->code = code;
  HWND t = Target(hwnd);
  if (!t) return 0;
  return SendMessageW(t, WM_NOTIFY, static_cast<WPARAM>(h->idFrom), reinterpret_cast<LPARAM>(h));
}

// ---- formats and fonts ----

int AddFormat(Rich* e, const Format& f) {
  // Returns the index of an equal format if there is one, so equal characters share an index and
  // with it their font. Adding may move the vector: copy a Format out of fmts before calling this,
  // as a reference may dangle afterwards.
  for (size_t i = 0; i < e->fmts.size(); ++i)
    if (e->fmts[i] == f) return static_cast<int>(i);
  e->fmts.push_back(f);
  return static_cast<int>(e->fmts.size() - 1);
}

void DropFonts(Rich* e) {
  for (auto& [key, info] : e->fonts) DeleteObject(info.font);
  e->fonts.clear();
}

// Forgets one cached font (its format changed), deleting it.
void DropFont(Rich* e, int key) {
  // A key that was never cached is fine: fonts are made only when first needed.
  auto it = e->fonts.find(key);
  if (it == e->fonts.end()) return;
  DeleteObject(it->second.font);
  e->fonts.erase(it);
}

Rich::~Rich() { DropFonts(this); }

// A character is a link by its own format or because DetectUrls marked it. i must be a position in
// the text, and autoLink must already match the text.
bool IsLink(const Rich* e, int i) {
  return (e->fmts[static_cast<size_t>(e->cf[static_cast<size_t>(i)])].effects & CFE_LINK) ||
         e->autoLink[static_cast<size_t>(i)];
}

// Gives the font for a format, creating and measuring it on first use. The reference stays good
// while other fonts are added, since map nodes do not move, but not past DropFont or DropFonts. A
// format changed in place needs its entries dropped, or the old font goes on being used.
const FontInfo& FontOf(Rich* e, int fmt, bool link) {
  int key = fmt * 2 + (link ? 1 : 0);
  auto it = e->fonts.find(key);
  if (it != e->fonts.end()) return it->second;
  const Format& f = e->fmts[static_cast<size_t>(fmt)];
  LOGFONTW lf{};
  // Twips to pixels at 96 dpi, half a pixel added for rounding: 200 twips (10 pt) give (19200 +
  // 720) / 1440 = 13. Negative asks for character height, not cell height.
  lf.lfHeight = -static_cast<LONG>((f.twips * 96 + 720) / 1440);
  // Height 0 would make GDI choose a default size, so a tiny font becomes one pixel instead.
  if (lf.lfHeight == 0) lf.lfHeight = -1;
  lf.lfWeight = (f.effects & CFE_BOLD) ? 700 : (f.weight ? f.weight : 400);
  lf.lfItalic = (f.effects & CFE_ITALIC) ? 1 : 0;
  lf.lfUnderline = ((f.effects & CFE_UNDERLINE) || link) ? 1 : 0;
  lf.lfStrikeOut = (f.effects & CFE_STRIKEOUT) ? 1 : 0;
  lf.lfCharSet = f.charset;
  lf.lfPitchAndFamily = f.pitch;
  // At most 31 characters are copied; the zeroed structure supplies the terminator.
  size_t n = std::min<size_t>(f.face.size(), LF_FACESIZE - 1);
  std::copy(f.face.begin(), f.face.begin() + static_cast<long>(n), lf.lfFaceName);
  FontInfo info{CreateFontIndirectW(&lf), 0, 0};
  HGDIOBJ old = SelectObject(e->measure, info.font);
  TEXTMETRICW tm{};
  if (GetTextMetricsW(e->measure, &tm)) {
    info.ascent = tm.tmAscent;
    info.descent = tm.tmDescent;
  } else {
    // Without metrics a line still needs some height, so plausible values stand in.
    info.ascent = 11;
    info.descent = 3;
  }
  // The font must not stay selected in the measuring DC, as DropFont may delete it later.
  SelectObject(e->measure, old);
  return e->fonts.emplace(key, info).first->second;
}

// The format typing at p gets: the character before it, or the one after
// it at the start of a paragraph, or the default.
int FormatAt(const Rich* e, int p) {
  // There is no character to take a format from, so the default applies.
  if (e->text.empty()) return 0;
  // A CR in front belongs to the previous paragraph and does not pass its format on.
  if (p > 0 && e->text[static_cast<size_t>(p - 1)] != L'\r') return e->cf[static_cast<size_t>(p - 1)];
  if (p < Len(e)) return e->cf[static_cast<size_t>(p)];
  // Reached only at the very end behind a CR: in "ab" plus CR, position 3 has no character after
  // it, so the CR's format is used.
  return e->cf[static_cast<size_t>(p - 1)];
}

int InsertFormat(const Rich* e) {
  // A format set with nothing selected wins over what the neighbouring characters have.
  if (e->insFmt >= 0) return e->insFmt;
  return FormatAt(e, SelMin(e));
}

// Carries over only what dwMask names and leaves the rest of f alone. two says that cf is really a
// CHARFORMAT2W, which the caller must have established from cbSize, because the cast below reads
// fields the smaller structure lacks.
void ToFormat(Format& f, const CHARFORMATW* cf, bool two) {
  DWORD m = cf->dwMask;
  auto effect = [&](DWORD mask, DWORD bit) {
    if (m & mask) f.effects = (cf->dwEffects & bit) ? (f.effects | bit) : (f.effects & ~bit);
  };
  effect(CFM_BOLD, CFE_BOLD);
  effect(CFM_ITALIC, CFE_ITALIC);
  effect(CFM_UNDERLINE, CFE_UNDERLINE);
  effect(CFM_STRIKEOUT, CFE_STRIKEOUT);
  effect(CFM_PROTECTED, CFE_PROTECTED);
  effect(CFM_LINK, CFE_LINK);
  // Weight and the bold bit are kept in step, since FontOf and GetCharFormat look at both.
  if (m & CFM_BOLD) f.weight = (cf->dwEffects & CFE_BOLD) ? 700 : 400;
  if (m & CFM_COLOR) {
    if (cf->dwEffects & CFE_AUTOCOLOR) {
      // The stored colour stays but is not shown while the automatic bit is set.
      f.effects |= CFE_AUTOCOLOR;
    } else {
      f.effects &= ~static_cast<DWORD>(CFE_AUTOCOLOR);
      f.color = cf->crTextColor;
    }
  }
  // A size of zero or less is ignored, as is an empty face name below, so a format always has a
  // usable font.
  if ((m & CFM_SIZE) && cf->yHeight > 0) f.twips = cf->yHeight;
  if (m & CFM_OFFSET) f.offset = cf->yOffset;
  if ((m & CFM_FACE) && cf->szFaceName[0]) f.face = cf->szFaceName;
  if (m & CFM_CHARSET) f.charset = cf->bCharSet;
  if (two) {
    const auto* c2 = static_cast<const CHARFORMAT2W*>(cf);
    if (m & CFM_WEIGHT) {
      // Comes after the bold bit above and so wins when both are in the mask: bold with weight 500
      // ends up as 500 and not bold.
      f.weight = c2->wWeight;
      f.effects = c2->wWeight >= 600 ? (f.effects | CFE_BOLD) : (f.effects & ~static_cast<DWORD>(CFE_BOLD));
    }
    if (m & CFM_BACKCOLOR) {
      if (cf->dwEffects & CFE_AUTOBACKCOLOR) {
        f.effects |= CFE_AUTOBACKCOLOR;
      } else {
        f.effects &= ~static_cast<DWORD>(CFE_AUTOBACKCOLOR);
        f.back = c2->crBackColor;
      }
    }
  }
}

// Fills everything except dwMask, which GetCharFormat sets because only it knows which values hold
// for the whole selection.
void FromFormat(const Format& f, bool link, CHARFORMATW* cf, bool two) {
  cf->dwEffects = f.effects | (link ? CFE_LINK : 0);
  // The smaller structure has no background colour for this bit to speak about.
  if (!two) cf->dwEffects &= ~static_cast<DWORD>(CFE_AUTOBACKCOLOR);
  cf->yHeight = f.twips;
  cf->yOffset = f.offset;
  cf->crTextColor = (f.effects & CFE_AUTOCOLOR) ? 0 : f.color;
  cf->bCharSet = f.charset;
  cf->bPitchAndFamily = f.pitch;
  size_t n = std::min<size_t>(f.face.size(), LF_FACESIZE - 1);
  // Clears the whole name first, so nothing of the caller's old name remains and the 31 copied
  // characters are always terminated.
  std::fill(cf->szFaceName, cf->szFaceName + LF_FACESIZE, 0);
  std::copy(f.face.begin(), f.face.begin() + static_cast<long>(n), cf->szFaceName);
  if (two) {
    auto* c2 = static_cast<CHARFORMAT2W*>(cf);
    c2->wWeight = (f.effects & CFE_BOLD) ? 700 : f.weight;
    c2->crBackColor = (f.effects & CFE_AUTOBACKCOLOR) ? 0 : f.back;
  }
}

// The caller's cbSize tells which of the two structures it passed. Any other size is refused,
// because nothing would say which fields may be read or written.
bool ValidFormatSize(const CHARFORMATW* cf, bool* two) {
  if (!cf) return false;
  if (cf->cbSize == sizeof(CHARFORMATW)) {
    *two = false;
    return true;
  }
  if (cf->cbSize == sizeof(CHARFORMAT2W)) {
    *two = true;
    return true;
  }
  return false;
}

// ---- URL detection ----

bool StartsWithNoCase(const std::wstring& t, size_t at, const wchar_t* prefix) {
  // Only the text is folded to lower case, so prefix must be given in lower case.
  for (size_t k = 0; prefix[k]; ++k) {
    if (at + k >= t.size()) return false;
    if (towlower(static_cast<wint_t>(t[at + k])) != static_cast<wint_t>(prefix[k])) return false;
  }
  return true;
}

void DetectUrls(Rich* e) {
  // Sized even when detection is off, since IsLink reads an element for every character.
  e->autoLink.assign(e->text.size(), 0);
  if (!e->urlDetect) return;
  static const wchar_t* const kPrefixes[] = {L"http://", L"https://", L"ftp://", L"mailto:", L"www."};
  const std::wstring& t = e->text;
  size_t i = 0;
  while (i < t.size()) {
    bool wordStart = i == 0 || !(iswalnum(static_cast<wint_t>(t[i - 1])) || t[i - 1] == L'.' || t[i - 1] == L'/');
    size_t matched = 0;
    if (wordStart)
      for (const wchar_t* p : kPrefixes)
        if (StartsWithNoCase(t, i, p)) {
          matched = wcslen(p);
          break;
        }
    if (!matched) {
      ++i;
      continue;
    }
    size_t j = i + matched;
    while (j < t.size() && !iswspace(static_cast<wint_t>(t[j])) && t[j] != L'<' && t[j] != L'>' && t[j] != L'"') ++j;
    // Trailing punctuation closes the sentence, not the address.
    while (j > i + matched && wcschr(L".,;:!?)'", t[j - 1])) --j;
    if (j > i + matched)
      for (size_t k = i; k < j; ++k) e->autoLink[k] = 1;
    i = std::max(j, i + 1);
  }
}

// ---- layout ----

RECT FormatRect(HWND hwnd, const Rich* e) {
  RECT r;
  GetClientRect(hwnd, &r);
  // A rectangle set by the program is used as it is: no margins, and it does not follow the
  // window's size.
  if (e->customRect) return e->rect;
  r.left += e->leftMargin;
  r.right -= e->rightMargin;
  // Margins wider than the window leave an empty rectangle, not an inverted one.
  if (r.right < r.left) r.right = r.left;
  return r;
}

// The width lines wrap at, or 0 for no wrap.
int WrapWidth(HWND hwnd, const Rich* e) {
  if (!Multi(hwnd)) return 0;
  // Once EM_SETTARGETDEVICE was used, it decides alone: 1 turns wrapping off, a larger value is a
  // width in twips (8640 gives 576 pixels), and 0 falls through to the window's width even if
  // there is a horizontal bar.
  if (e->targetSet) {
    if (e->target == 1) return 0;
    if (e->target > 1) return std::max(1, static_cast<int>(e->target * 96 / 1440));
  } else if (e->wantH || (StyleOf(hwnd) & (WS_HSCROLL | ES_AUTOHSCROLL))) {
    return 0;
  }
  RECT fr = FormatRect(hwnd, e);
  // At least 1, because 0 would mean no wrapping at all.
  return std::max<int>(1, fr.right - fr.left);
}

// Fills adv with the width of every character, measuring each stretch of equal format and link
// state in one call. Needs autoLink to be current.
void Measure(Rich* e) {
  e->adv.assign(e->text.size(), 0);
  size_t i = 0;
  const std::wstring& t = e->text;
  while (i < t.size()) {
    // A CR takes no room. A tab's width depends on where it falls in its line, so Relayout sets
    // it.
    if (t[i] == L'\r' || t[i] == L'\t') {
      ++i;
      continue;
    }
    int f = e->cf[i];
    bool link = IsLink(e, static_cast<int>(i));
    size_t j = i + 1;
    while (j < t.size() && t[j] != L'\r' && t[j] != L'\t' && e->cf[j] == f && IsLink(e, static_cast<int>(j)) == link) ++j;
    const FontInfo& fi = FontOf(e, f, link);
    HGDIOBJ old = SelectObject(e->measure, fi.font);
    std::vector<INT> dx(j - i);
    SIZE size{};
    GetTextExtentExPointW(e->measure, t.c_str() + i, static_cast<int>(j - i), 0, nullptr, dx.data(), &size);
    SelectObject(e->measure, old);
    // GDI returns running totals; the differences are the single widths: 7, 13, 20 become 7, 6, 7.
    int prev = 0;
    for (size_t k = i; k < j; ++k) {
      e->adv[k] = dx[k - i] - prev;
      prev = dx[k - i];
    }
    i = j;
  }
}

// Sets width, ascent and height of a line. Ascent and descent are maximised separately because all
// fonts share one baseline: 16 + 3 beside 14 + 6 needs 16 + 6 = 22 pixels.
void FinishLine(Rich* e, Line& l) {
  int ascent = 0, descent = 0;
  l.width = 0;
  for (int k = l.start; k < l.start + l.len; ++k) {
    const FontInfo& fi = FontOf(e, e->cf[static_cast<size_t>(k)], IsLink(e, k));
    ascent = std::max(ascent, fi.ascent);
    descent = std::max(descent, fi.descent);
    l.width += e->adv[static_cast<size_t>(k)];
  }
  // An empty line still needs a height for the caret: that of its own CR, or of the format typing
  // would get at the end of the text.
  if (l.len == 0) {
    int f = l.start < Len(e) ? e->cf[static_cast<size_t>(l.start)] : FormatAt(e, l.start);
    // In an empty control the waiting format counts, so the caret already has the height of what
    // will be typed.
    if (e->text.empty()) f = e->insFmt >= 0 ? e->insFmt : 0;
    const FontInfo& fi = FontOf(e, f, false);
    ascent = fi.ascent;
    descent = fi.descent;
  }
  l.ascent = ascent;
  l.height = std::max(1, ascent + descent);
}

// Rebuilds lines, adv and the link marks from text and formats. Links come first since they choose
// the font, widths second since breaking needs them. Nothing is scrolled or painted here; offsets
// may be out of range until ClampScroll has run.
void Relayout(HWND hwnd, Rich* e) {
  DetectUrls(e);
  Measure(e);
  e->lines.clear();
  int wrap = WrapWidth(hwnd, e);
  const std::wstring& t = e->text;
  int n = Len(e);
  int pos = 0;
  // One round for each paragraph, and at least one: empty text gives one empty line, and text
  // ending in CR a last empty one. Other functions rely on there being a line and do not check.
  while (true) {
    int pe = pos;
    while (pe < n && t[static_cast<size_t>(pe)] != L'\r') ++pe;
    int start = pos, x = 0, lastBreak = -1;
    for (int i = pos; i < pe; ++i) {
      wchar_t c = t[static_cast<size_t>(i)];
      // A tab reaches to the next multiple of 48: at x = 50 it is 48 - 2 = 46 wide.
      if (c == L'\t') e->adv[static_cast<size_t>(i)] = kTabWidth - (x % kTabWidth);
      int a = e->adv[static_cast<size_t>(i)];
      // Blanks may hang past the edge; anything else that does not fit
      // starts a new line after the last blank, or here inside a long word.
      if (wrap && c != L' ' && x + a > wrap && i > start) {
        // Width 40 and characters of 10: in "ab cde" the d does not fit at 40. The line is cut
        // behind the blank at 3, and the c already placed moves down, so the new line goes on at x
        // = 10.
        int cut = lastBreak > start ? lastBreak : i;
        e->lines.push_back(Line{start, cut - start, 0, 0, 0, 0, true});
        start = cut;
        x = 0;
        for (int k = start; k < i; ++k) x += e->adv[static_cast<size_t>(k)];
        lastBreak = -1;
        // The tab now stands at another x, so the width worked out above no longer fits.
        if (c == L'\t') {
          e->adv[static_cast<size_t>(i)] = kTabWidth - (x % kTabWidth);
          a = e->adv[static_cast<size_t>(i)];
        }
      }
      x += a;
      // A line may break behind a blank, a tab or a hyphen, which then stays on the upper line.
      if (c == L' ' || c == L'\t' || c == L'-') lastBreak = i + 1;
    }
    // The paragraph's last piece. It may be empty, and its length leaves out the CR.
    e->lines.push_back(Line{start, pe - start, 0, 0, 0, 0, false});
    if (pe >= n) break;
    pos = pe + 1;
  }
  // Heights are known only once a line's characters are, so lines are stacked in a second pass.
  int y = 0, widest = 0;
  for (Line& l : e->lines) {
    FinishLine(e, l);
    l.y = y;
    y += l.height;
    widest = std::max(widest, l.width);
  }
  e->contentHeight = y;
  e->contentWidth = widest;
}

int LineOf(const Rich* e, int pos) {
  auto it = std::upper_bound(e->lines.begin(), e->lines.end(), pos, [](int p, const Line& l) { return p < l.start; });
  if (it == e->lines.begin()) return 0;
  return static_cast<int>(it - e->lines.begin()) - 1;
}

int LineEnd(const Rich* e, int line) {
  const Line& l = e->lines[static_cast<size_t>(line)];
  return l.start + l.len;
}

// The window x of a position, scrolled amount taken off. A pos behind the line's end gives the
// line's right edge.
int XOf(HWND hwnd, const Rich* e, int line, int pos) {
  RECT fr = FormatRect(hwnd, e);
  const Line& l = e->lines[static_cast<size_t>(line)];
  int x = fr.left - e->xOffset;
  for (int k = l.start; k < std::min(pos, l.start + l.len); ++k) x += e->adv[static_cast<size_t>(k)];
  return x;
}

int YOf(HWND hwnd, const Rich* e, int line) {
  return FormatRect(hwnd, e).top + e->lines[static_cast<size_t>(line)].y - e->yOffset;
}

// Points above the text give the first line and points below it the last, so a result is always
// usable as an index.
int LineAtY(HWND hwnd, const Rich* e, int y) {
  int cy = y - FormatRect(hwnd, e).top + e->yOffset;
  for (size_t i = 0; i < e->lines.size(); ++i)
    if (cy < e->lines[i].y + e->lines[i].height) return static_cast<int>(i);
  return static_cast<int>(e->lines.size()) - 1;
}

// The caret position nearest to a point. Past the middle of a character the next position is
// taken: with a width of 7, offsets 0 to 3 give k and larger ones k + 1. A single-line control
// ignores y.
int PosFromPoint(HWND hwnd, const Rich* e, int x, int y) {
  int line = Multi(hwnd) ? LineAtY(hwnd, e, y) : 0;
  const Line& l = e->lines[static_cast<size_t>(line)];
  int cx = XOf(hwnd, e, line, l.start);
  int last = l.start + l.len;
  // The caret stays on a wrapped line: its end is the next line's start.
  if (l.wrapped && l.len > 0) --last;
  for (int k = l.start; k < last; ++k) {
    int a = e->adv[static_cast<size_t>(k)];
    if (x < cx + (a + 1) / 2) return k;
    cx += a;
  }
  return last;
}

// The character under a point (not the nearest caret position), or -1.
int CharAtPoint(HWND hwnd, const Rich* e, int x, int y) {
  RECT fr = FormatRect(hwnd, e);
  int cy = y - fr.top + e->yOffset;
  // Margins and the empty space below the text hit nothing, so a click there does not count as a
  // click on a nearby link.
  if (cy < 0 || cy >= e->contentHeight || x < fr.left) return -1;
  int line = LineAtY(hwnd, e, y);
  const Line& l = e->lines[static_cast<size_t>(line)];
  int cx = XOf(hwnd, e, line, l.start);
  for (int k = l.start; k < l.start + l.len; ++k) {
    int a = e->adv[static_cast<size_t>(k)];
    if (x >= cx && x < cx + a) return k;
    cx += a;
  }
  return -1;
}

// Widens from one character to the whole link, staying within its paragraph. It looks only at
// whether characters are links, so two links that touch come out as one range.
bool LinkRange(const Rich* e, int at, CHARRANGE* out) {
  if (at < 0 || at >= Len(e) || !IsLink(e, at)) return false;
  int a = at, b = at + 1;
  while (a > 0 && IsLink(e, a - 1) && e->text[static_cast<size_t>(a - 1)] != L'\r') --a;
  while (b < Len(e) && IsLink(e, b) && e->text[static_cast<size_t>(b)] != L'\r') ++b;
  out->cpMin = a;
  out->cpMax = b;
  return true;
}

// ---- scrolling ----

int ViewHeight(HWND hwnd, const Rich* e) {
  RECT fr = FormatRect(hwnd, e);
  // Never 0, so it can serve as a page size.
  return std::max<int>(1, fr.bottom - fr.top);
}

int ViewWidth(HWND hwnd, const Rich* e) {
  RECT fr = FormatRect(hwnd, e);
  return std::max<int>(1, fr.right - fr.left);
}

// Hands content size, view size and offset to the window's bars. SetScrollInfo may show or hide a
// bar, which sends WM_SIZE and leads back here through Updated; barGuard makes that inner call
// return at once.
void UpdateScrollBars(HWND hwnd, Rich* e) {
  if (e->barGuard) return;
  ++e->barGuard;  // showing or hiding a bar resizes the client area
  DWORD style = StyleOf(hwnd);
  UINT keep = (style & ES_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0;
  // The wish from creation is tested beside the style, or a bar that once hid itself would never
  // come back.
  if ((e->wantV || (style & WS_VSCROLL)) && Multi(hwnd)) {
    // The range is inclusive and the page counts as part of it: content of 300 in a view of 100
    // gives 0 to 299 and a last position of 200, the same limit ClampScroll applies.
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS | keep, 0, std::max(0, e->contentHeight - 1),
                  static_cast<UINT>(ViewHeight(hwnd, e)), e->yOffset, 0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  }
  if (e->wantH || (style & WS_HSCROLL)) {
    // No 1 is taken off here: the extra pixel leaves room for the caret behind the longest line,
    // as in ClampScroll.
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS | keep, 0, std::max(0, e->contentWidth),
                  static_cast<UINT>(ViewWidth(hwnd, e)), e->xOffset, 0};
    SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
  }
  --e->barGuard;
}

// Brings both offsets back into range. It needs a current layout, and must run after anything that
// shrinks the text or enlarges the window.
void ClampScroll(HWND hwnd, Rich* e) {
  e->yOffset = std::max(0, std::min(e->yOffset, std::max(0, e->contentHeight - ViewHeight(hwnd, e))));
  // Wrapped text always fits the width, so any older sideways offset is dropped.
  if (WrapWidth(hwnd, e)) e->xOffset = 0;
  e->xOffset = std::max(0, std::min(e->xOffset, std::max(0, e->contentWidth + 1 - ViewWidth(hwnd, e))));
}

void Redraw(HWND hwnd) {
  // No erasing is asked for because Paint fills the background itself; UpdateWindow then paints at
  // once.
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

// Moves the offsets just far enough to show the caret and says whether they changed. It paints
// nothing: on true the caller has to call Updated.
bool ScrollToCaret(HWND hwnd, Rich* e) {
  int line = LineOf(e, e->caret);
  const Line& l = e->lines[static_cast<size_t>(line)];
  int vh = ViewHeight(hwnd, e), before = e->yOffset, beforeX = e->xOffset;
  if (Multi(hwnd)) {
    if (l.y < e->yOffset) e->yOffset = l.y;
    else if (l.y + l.height > e->yOffset + vh) e->yOffset = std::min(l.y, l.y + l.height - vh);
  }
  if (!WrapWidth(hwnd, e)) {
    // The caret's x within the content; adding the offset back undoes what XOf took off.
    int x = XOf(hwnd, e, line, e->caret) + e->xOffset - FormatRect(hwnd, e).left;
    int room = ViewWidth(hwnd, e);
    // Goes a third of the view further than needed, so typing does not scroll at each character.
    // In a view of 90 with the caret at 200 the new offset is 200 - 90 + 30 = 140, which shows the
    // caret at 60.
    if (x < e->xOffset) e->xOffset = std::max(0, x - room / 3);
    else if (x >= e->xOffset + room) e->xOffset = x - room + std::max(1, room / 3);
  }
  return before != e->yOffset || beforeX != e->xOffset;
}

// The last step of any visible change: bars, then EN_UPDATE, which by its contract comes before
// the text is drawn, then painting.
void Updated(HWND hwnd, Rich* e) {
  UpdateScrollBars(hwnd, e);
  if (e->eventMask & ENM_UPDATE) Command(hwnd, EN_UPDATE);
  Redraw(hwnd);
}

// The way to scroll to a given offset. Values out of range are allowed and clamped; false means
// that nothing moved and nothing was painted.
bool ScrollTo(HWND hwnd, Rich* e, int y, int x) {
  int oy = e->yOffset, ox = e->xOffset;
  e->yOffset = y;
  e->xOffset = x;
  ClampScroll(hwnd, e);
  if (oy == e->yOffset && ox == e->xOffset) return false;
  Updated(hwnd, e);
  return true;
}

int FirstVisibleLine(HWND hwnd, const Rich* e) { return LineAtY(hwnd, e, FormatRect(hwnd, e).top); }

bool ScrollLines(HWND hwnd, Rich* e, int delta) {
  int first = FirstVisibleLine(hwnd, e);
  int target = std::min(std::max(first + delta, 0), static_cast<int>(e->lines.size()) - 1);
  // Aims at the top edge of a line, so text scrolled by lines starts on a whole one, unless the
  // end of the content stops it earlier.
  return ScrollTo(hwnd, e, e->lines[static_cast<size_t>(target)].y, e->xOffset);
}

// ---- notifications after changes ----

void CheckSelection(HWND hwnd, Rich* e) {
  int a = SelMin(e), b = SelMax(e);
  if (a == e->lastSelMin && b == e->lastSelMax) return;
  // Stored before the mask is tested and before the parent is told: a mask set later does not
  // report an old change, and a parent that sends messages back does not set off the same notice
  // again.
  e->lastSelMin = a;
  e->lastSelMax = b;
  if (!(e->eventMask & ENM_SELCHANGE)) return;
  SELCHANGE sc{};
  sc.chrg = CHARRANGE{a, b};
  sc.seltyp = a == b ? SEL_EMPTY : (b - a > 1 ? SEL_TEXT | SEL_MULTICHAR : SEL_TEXT);
  Notify(hwnd, &sc.nmhdr, EN_SELCHANGE);
}

// The room the content would like, as a rectangle from the current top left. Height follows the
// text; the width does so only without wrapping, since wrapped lines take whatever width there is.
RECT NeededRect(HWND hwnd, const Rich* e) {
  RECT fr = FormatRect(hwnd, e);
  RECT r = fr;
  r.bottom = fr.top + e->contentHeight;
  if (!WrapWidth(hwnd, e)) r.right = fr.left + e->contentWidth;
  return r;
}

void RequestResize(HWND hwnd, Rich* e, bool always) {
  if (!(e->eventMask & ENM_REQUESTRESIZE)) return;
  RECT r = NeededRect(hwnd, e);
  // A parent usually answers by resizing the control, whose WM_SIZE comes back here. The same
  // rectangle then ends the exchange. EM_REQUESTRESIZE passes always and gets its answer
  // regardless.
  if (!always && e->haveReq && EqualRect(&r, &e->lastReq)) return;
  // Noted before sending, because the parent's resize arrives while Notify is still running.
  e->haveReq = true;
  e->lastReq = r;
  REQRESIZE rr{};
  rr.rc = r;
  Notify(hwnd, &rr.nmhdr, EN_REQUESTRESIZE);
}

// After the text or its formats changed: layout, scroll, EN_UPDATE, paint,
// EN_CHANGE (only what the event mask asks for), the needed size, the
// selection.
void Changed(HWND hwnd, Rich* e, bool textChanged) {
  // Everything after this reads lines and adv, so the layout has to come first.
  Relayout(hwnd, e);
  ClampScroll(hwnd, e);
  ScrollToCaret(hwnd, e);
  Updated(hwnd, e);
  if (textChanged && (e->eventMask & ENM_CHANGE)) Command(hwnd, EN_CHANGE);
  RequestResize(hwnd, e, false);
  CheckSelection(hwnd, e);
}

// ---- editing ----

void PushUndo(Rich* e) {
  // Must be called before the text or formats are touched, as it saves the present state.
  e->undo.push_back(Snapshot{e->text, e->cf, e->anchor, e->caret});
  if (e->undo.size() > kUndoLimit) e->undo.erase(e->undo.begin());
  // After a new change the undone states no longer follow from the text.
  e->redo.clear();
}

// Turns CRLF and single LF into the CR that the text uses: "a\r\nb\nc" becomes "a\rb\rc". Text
// from outside has to pass this or an equal step before it is stored.
std::wstring Normalize(HWND hwnd, const std::wstring& in) {
  std::wstring out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    wchar_t c = in[i];
    if (c == L'\r' && i + 1 < in.size() && in[i + 1] == L'\n') ++i;
    if (c == L'\n') c = L'\r';
    if (c == L'\r' && !Multi(hwnd)) break;  // a single line keeps its first line
    out.push_back(c);
  }
  return out;
}

// Replaces [a, b) with text in the given formats (one per character, or
// all in fmt when formats is empty). False when nothing changed.
bool ReplaceRange(HWND hwnd, Rich* e, int a, int b, std::wstring text, const std::vector<int>& formats, int fmt,
                  bool undoable, bool typed = false) {
  // Shortens text to what still fits once [a, b) is gone, and reports whether it had to.
  bool truncated = e->FitToLimit(text, a, b, e->limit);
  if (text.empty() && a == b) {
    if (truncated) Command(hwnd, EN_MAXTEXT);
    return false;
  }
  // Characters typed one after another share one undo step: only the first of a run saves a
  // snapshot.
  if (undoable && !e->ContinuesTyping(a, b, typed)) PushUndo(e);
  e->typing = typed;
  std::vector<int> cfs = formats;
  // Fits the formats to the text, which may have been shortened: missing ones are filled with fmt,
  // surplus ones dropped.
  cfs.resize(text.size(), fmt);
  // Text and formats change together, at the same place and by the same count.
  e->text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), text);
  e->cf.erase(e->cf.begin() + a, e->cf.begin() + b);
  e->cf.insert(e->cf.begin() + a, cfs.begin(), cfs.end());
  e->anchor = e->caret = a + static_cast<int>(text.size());
  // Where a following typed character must go in to count as part of the same run.
  e->typingEnd = e->caret;
  e->insFmt = -1;
  e->modified = true;
  Changed(hwnd, e, true);
  // Sent last, when the part that fitted is already in place and painted.
  if (truncated) Command(hwnd, EN_MAXTEXT);
  return true;
}

bool ReplaceSel(HWND hwnd, Rich* e, const std::wstring& raw, bool undoable, bool typed = false) {
  std::wstring text = Normalize(hwnd, raw);
  // The format is read here, while the waiting one still exists; ReplaceRange clears it.
  return ReplaceRange(hwnd, e, SelMin(e), SelMax(e), text, {}, InsertFormat(e), undoable, typed);
}

// Clamps both ends to the text, so callers may pass any numbers. A move ends the typing run and
// drops the waiting format. It does not scroll; callers that want the caret in view do that
// afterwards.
void SetSel(HWND hwnd, Rich* e, int anchor, int caret) {
  int n = Len(e);
  anchor = std::min(std::max(anchor, 0), n);
  caret = std::min(std::max(caret, 0), n);
  if (anchor != e->anchor || caret != e->caret) {
    e->anchor = anchor;
    e->caret = caret;
    e->typing = false;
    e->insFmt = -1;
    // Shows the caret at once in its new place, whatever phase its blinking is in.
    e->caretOn = true;
    Redraw(hwnd);
  }
  CheckSelection(hwnd, e);
}

// Undo and redo are the same exchange with the stacks swapped: the present state goes onto to, the
// newest of from becomes current. from must not be empty; the message handlers check that.
void Restore(HWND hwnd, Rich* e, std::vector<Snapshot>& from, std::vector<Snapshot>& to) {
  to.push_back(Snapshot{e->text, e->cf, e->anchor, e->caret});
  Snapshot s = std::move(from.back());
  from.pop_back();
  e->text = std::move(s.text);
  e->cf = std::move(s.cf);
  e->anchor = s.anchor;
  e->caret = s.caret;
  e->typing = false;
  e->insFmt = -1;
  e->modified = true;
  Changed(hwnd, e, true);
}

std::wstring WithCrLf(const std::wstring& s) {
  std::wstring out;
  out.reserve(s.size());
  for (wchar_t c : s) {
    out.push_back(c);
    if (c == L'\r') out.push_back(L'\n');
  }
  return out;
}

std::wstring Range(const Rich* e, int a, int b) {
  return e->text.substr(static_cast<size_t>(a), static_cast<size_t>(std::max(0, b - a)));
}

void Copy(HWND hwnd, Rich* e) {
  // With nothing selected the clipboard keeps what it has.
  if (SelMin(e) == SelMax(e)) return;
  controls::SetClipboardText(hwnd, WithCrLf(Range(e, SelMin(e), SelMax(e))));
}

// ---- character formats ----

LRESULT SetCharFormat(HWND hwnd, Rich* e, WPARAM mode, const CHARFORMATW* cf) {
  bool two = false;
  if (!ValidFormatSize(cf, &two)) return 0;
  // Works on a copy of the format, both because other characters may share it and because
  // AddFormat can move the table.
  auto applied = [&](int idx) {
    Format f = e->fmts[static_cast<size_t>(idx)];
    ToFormat(f, cf, two);
    return AddFormat(e, f);
  };
  if (mode & SCF_ALL) {
    PushUndo(e);
    // Maps each old index to its new one, so a format is converted once however many characters
    // use it: 5000 characters in two formats cost two conversions.
    std::map<int, int> done;
    for (int& c : e->cf) {
      auto it = done.find(c);
      c = it != done.end() ? it->second : (done[c] = applied(c));
    }
    ToFormat(e->fmts[0], cf, two);
    // Keys 0 and 1 are format 0 as plain text and as a link; their cached fonts show the old
    // state.
    DropFont(e, 0);  // the default format changed in place
    DropFont(e, 1);
    e->insFmt = -1;
  } else if (mode & SCF_SELECTION) {
    int a = SelMin(e), b = SelMax(e);
    // Without a selection, SCF_WORD stands for the word around the caret. If there is none, a and
    // b stay equal and the format waits for typing.
    if ((mode & SCF_WORD) && a == b) controls::detail::EditWordAt(e->text, a, &a, &b);
    if (a == b) {
      // Nothing selected: the format waits for the next typed character.
      e->insFmt = applied(InsertFormat(e));
      DropFont(e, e->insFmt * 2);
      // The height of the only, empty line follows the waiting format, so the caret has to be laid
      // out again.
      if (e->text.empty()) Changed(hwnd, e, false);
      return 1;
    }
    PushUndo(e);
    std::map<int, int> done;
    for (int k = a; k < b; ++k) {
      int& c = e->cf[static_cast<size_t>(k)];
      auto it = done.find(c);
      c = it != done.end() ? it->second : (done[c] = applied(c));
    }
  } else {
    // The default format: what text without a format of its own shows.
    ToFormat(e->fmts[0], cf, two);
    // Characters using index 0 change their looks with it, without an entry of their own in cf.
    DropFonts(e);
  }
  e->modified = true;
  Changed(hwnd, e, false);
  return 1;
}

DWORD FullMask(bool two) {
  DWORD m = CFM_ALL;
  if (two) m |= CFM_BACKCOLOR | CFM_WEIGHT;
  return m;
}

// Fills in the format of the selection, or the one typing would get when nothing is selected. The
// mask starts complete and loses each attribute that is not the same throughout, which is how the
// caller learns of mixed values.
LRESULT GetCharFormat(Rich* e, WPARAM mode, CHARFORMATW* cf) {
  bool two = false;
  if (!ValidFormatSize(cf, &two)) return 0;
  DWORD mask = FullMask(two);
  if (mode == SCF_DEFAULT) {
    FromFormat(e->fmts[0], false, cf, two);
  } else {
    int a = SelMin(e), b = SelMax(e);
    if (a == b) {
      int f = InsertFormat(e);
      // Between two characters the caret counts as in a link only when both sides are links.
      FromFormat(e->fmts[static_cast<size_t>(f)], a > 0 && IsLink(e, a - 1) && a < Len(e) && IsLink(e, a), cf, two);
    } else {
      const Format& first = e->fmts[static_cast<size_t>(e->cf[static_cast<size_t>(a)])];
      bool firstLink = IsLink(e, a);
      for (int k = a + 1; k < b; ++k) {
        const Format& f = e->fmts[static_cast<size_t>(e->cf[static_cast<size_t>(k)])];
        auto differ = [&](DWORD bit, DWORD m) {
          if ((f.effects & bit) != (first.effects & bit)) mask &= ~m;
        };
        // The weight goes with bold, since a mixed selection has no single weight either.
        differ(CFE_BOLD, CFM_BOLD | CFM_WEIGHT);
        differ(CFE_ITALIC, CFM_ITALIC);
        differ(CFE_UNDERLINE, CFM_UNDERLINE);
        differ(CFE_STRIKEOUT, CFM_STRIKEOUT);
        differ(CFE_PROTECTED, CFM_PROTECTED);
        if (IsLink(e, k) != firstLink) mask &= ~static_cast<DWORD>(CFM_LINK);
        // Two automatic colours are equal whatever colour is stored behind them; only explicit
        // ones are compared by value.
        if ((f.effects & CFE_AUTOCOLOR) != (first.effects & CFE_AUTOCOLOR) ||
            (!(f.effects & CFE_AUTOCOLOR) && f.color != first.color))
          mask &= ~static_cast<DWORD>(CFM_COLOR);
        if ((f.effects & CFE_AUTOBACKCOLOR) != (first.effects & CFE_AUTOBACKCOLOR) ||
            (!(f.effects & CFE_AUTOBACKCOLOR) && f.back != first.back))
          mask &= ~static_cast<DWORD>(CFM_BACKCOLOR);
        if (f.twips != first.twips) mask &= ~static_cast<DWORD>(CFM_SIZE);
        if (f.face != first.face) mask &= ~static_cast<DWORD>(CFM_FACE);
        if (f.charset != first.charset) mask &= ~static_cast<DWORD>(CFM_CHARSET);
        if (f.offset != first.offset) mask &= ~static_cast<DWORD>(CFM_OFFSET);
      }
      // Attributes that differ are still filled in from the first character; only the mask tells
      // that they do not hold for all.
      FromFormat(first, firstLink, cf, two);
    }
  }
  cf->dwMask = mask;
  return static_cast<LRESULT>(mask);
}

// Puts a window font's face, size, weight, slant and character set on all text and on the default
// format. Colours, underline and links survive because the mask leaves them out. No layout is done
// here: the caller has to see to it.
void SetFontFormat(Rich* e, HFONT font) {
  e->setFont = font;
  LOGFONTW lf{};
  // A null font stands for the layer's default font, whose attributes are read in its place.
  if (!GetObjectW(font ? font : DefaultFont(), sizeof lf, &lf)) return;
  CHARFORMAT2W cf{};
  cf.cbSize = sizeof cf;
  cf.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_CHARSET;
  // A negative height is the character height itself. A positive one is a cell height and is
  // estimated down: 16 gives 16 * 3 / 4 + 1 = 13, which is also the value used for 0.
  LONG px = lf.lfHeight < 0 ? -lf.lfHeight : (lf.lfHeight > 0 ? lf.lfHeight * 3 / 4 + 1 : 13);
  cf.yHeight = px * 1440 / 96;
  cf.dwEffects = (lf.lfWeight >= 600 ? CFE_BOLD : 0) | (lf.lfItalic ? CFE_ITALIC : 0);
  cf.bCharSet = lf.lfCharSet;
  std::copy(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, cf.szFaceName);
  cf.szFaceName[LF_FACESIZE - 1] = 0;
  // A font set on the control applies to all its text, without undo.
  std::map<int, int> done;
  for (int& c : e->cf) {
    auto it = done.find(c);
    if (it != done.end()) {
      c = it->second;
      continue;
    }
    Format f = e->fmts[static_cast<size_t>(c)];
    ToFormat(f, &cf, true);
    c = done[c] = AddFormat(e, f);
  }
  ToFormat(e->fmts[0], &cf, true);
  e->insFmt = -1;
  // The default format was changed in place, so its cached fonts are out of date.
  DropFonts(e);
}

// ---- streams ----

std::string Encode(const std::wstring& s, bool unicode) {
  // The result is bytes in a string, without a terminator; as UTF-16 it contains zeros, so its
  // size counts and not its first zero.
  if (unicode) {
    std::vector<BYTE> b = win32::WideToUtf16LeBytes(s);
    return std::string(b.begin(), b.end());
  }
  if (s.empty()) return {};
  // The first call only asks for the length, the second one converts.
  int n = WideCharToMultiByte(CP_ACP, 0, s.c_str(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, s.c_str(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring Decode(const std::string& bytes, UINT codePage) {
  if (codePage == CP_UNICODE_RICHEDIT) {
    // Leaves out a leading byte order mark (FF FE), which would otherwise become a character of
    // the text.
    size_t skip = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                          static_cast<unsigned char>(bytes[1]) == 0xFE
                      ? 2
                      : 0;
    return win32::Utf16LeBytesToWide(reinterpret_cast<const BYTE*>(bytes.data()) + skip, bytes.size() - skip);
  }
  if (bytes.empty()) return {};
  int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

// Copies the formats by value, so the result no longer depends on this control's table.
StyledText Styled(const Rich* e, int a, int b) {
  StyledText s;
  for (int k = a; k < b; ++k) {
    s.text.push_back(e->text[static_cast<size_t>(k)]);
    Format f = e->fmts[static_cast<size_t>(e->cf[static_cast<size_t>(k)])];
    s.formats.push_back(f);
  }
  return s;
}

// Puts styled text in place of [a, b) (the whole text when replaceAll).
LONG InsertStyled(HWND hwnd, Rich* e, const StyledText& in, bool selection) {
  std::wstring text;
  std::vector<int> fmts;
  for (size_t i = 0; i < in.text.size(); ++i) {
    wchar_t c = in.text[i];
    // Both line ends become one CR: an LF behind a CR is skipped, a single LF is replaced.
    if (c == L'\n') {
      if (i > 0 && in.text[i - 1] == L'\r') continue;
      c = L'\r';
    }
    if (c == L'\r' && !Multi(hwnd)) break;
    text.push_back(c);
    // Formats are entered in this control's table; characters without one get the default.
    fmts.push_back(i < in.formats.size() ? AddFormat(e, in.formats[i]) : 0);
  }
  if (selection) {
    ReplaceRange(hwnd, e, SelMin(e), SelMax(e), text, fmts, InsertFormat(e), true);
    return static_cast<LONG>(text.size());
  }
  // All of the text: a fresh start without undo, caret at the beginning,
  // reported as one change.
  if (static_cast<LONG>(text.size()) > e->limit) {
    // This path does not go through ReplaceRange, so the limit is applied here, to text and
    // formats alike.
    text.resize(static_cast<size_t>(std::max<LONG>(e->limit, 0)));
    fmts.resize(text.size());
  }
  e->text = text;
  e->cf = fmts;
  e->undo.clear();
  e->redo.clear();
  e->typing = false;
  e->insFmt = -1;
  e->anchor = e->caret = 0;
  e->yOffset = e->xOffset = 0;
  // Freshly loaded text counts as unmodified, unlike an insertion at the selection.
  e->modified = false;
  Changed(hwnd, e, true);
  return static_cast<LONG>(text.size());
}

LRESULT StreamIn(HWND hwnd, Rich* e, WPARAM format, EDITSTREAM* es) {
  if (!es || !es->pfnCallback) return 0;
  // The low byte holds the kind together with the Unicode bit; the selection flag lies above it
  // and is tested separately.
  UINT kind = static_cast<UINT>(format & 0xFF);
  if (kind != SF_TEXT && kind != SF_RTF && kind != SF_RTFNOOBJS && kind != (SF_TEXT | SF_UNICODE)) return 0;
  std::string bytes;
  BYTE buf[4096];
  es->dwError = 0;
  // The whole stream is collected before the text is touched, so content that turns out unreadable
  // leaves the control as it was. A callback error ends the reading, is reported in dwError, and
  // what arrived before it is still used.
  while (true) {
    LONG got = 0;
    DWORD err = es->pfnCallback(es->dwCookie, buf, static_cast<LONG>(sizeof buf), &got);
    if (err) {
      es->dwError = err;
      break;
    }
    if (got <= 0) break;
    bytes.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(got));
  }
  bool selection = (format & SFF_SELECTION) != 0;
  StyledText in;
  // What plain text gets, and what RTF starts from.
  Format base = e->fmts[static_cast<size_t>(selection ? InsertFormat(e) : 0)];
  if (kind == SF_RTF || kind == SF_RTFNOOBJS) {
    if (!ReadRtf(bytes, base, &in)) {
      // Not RTF, or broken: the control gives up and keeps its text.
      if (!es->dwError) es->dwError = static_cast<DWORD>(-16);
      return 0;
    }
  } else {
    in.text = Decode(bytes, (format & SF_UNICODE) ? CP_UNICODE_RICHEDIT : CP_ACP);
    in.formats.assign(in.text.size(), base);
  }
  // Read-only stops an insertion at the selection; loading the whole text is still allowed, which
  // is how a program fills a read-only view.
  if (ReadOnly(hwnd) && selection) return 0;
  return InsertStyled(hwnd, e, in, selection);
}

LRESULT StreamOut(Rich* e, WPARAM format, EDITSTREAM* es) {
  if (!es || !es->pfnCallback) return 0;
  UINT kind = static_cast<UINT>(format & 0xFF);
  int a = 0, b = Len(e);
  if (format & SFF_SELECTION) {
    a = SelMin(e);
    b = SelMax(e);
  }
  std::string bytes;
  if (kind == SF_RTF || kind == SF_RTFNOOBJS) {
    bytes = WriteRtf(Styled(e, a, b));
  } else if (kind == SF_TEXT || kind == (SF_TEXT | SF_UNICODE)) {
    // Plain text leaves with CRLF; inside the control a paragraph ends in CR alone.
    bytes = Encode(WithCrLf(Range(e, a, b)), (format & SF_UNICODE) != 0);
  } else {
    return 0;
  }
  es->dwError = 0;
  size_t done = 0;
  while (done < bytes.size()) {
    // At most 4096 bytes per call: 10000 bytes go out as 4096, 4096 and 1808. The callback may
    // take fewer, and the next call starts where it stopped.
    LONG want = static_cast<LONG>(std::min<size_t>(bytes.size() - done, 4096));
    LONG wrote = 0;
    DWORD err = es->pfnCallback(es->dwCookie, reinterpret_cast<LPBYTE>(bytes.data() + done), want, &wrote);
    if (err) {
      es->dwError = err;
      break;
    }
    // A callback that takes nothing ends the loop, which would otherwise never finish.
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  // Counts characters of the range, not bytes written.
  return b - a;
}

// ---- painting ----

COLORREF BackColor(HWND hwnd, const Rich* e) {
  if (!IsWindowEnabled(hwnd)) return GetSysColor(COLOR_3DFACE);
  return e->sysBack ? GetSysColor(COLOR_WINDOW) : e->back;
}

// Draws the whole control into any DC, for WM_PAINT as well as WM_PRINTCLIENT. It relies on the
// last layout and changes none of it, apart from fonts being created on first use.
void Paint(HWND hwnd, HDC dc) {
  Rich* e = R(hwnd);
  if (!e) return;
  RECT client;
  GetClientRect(hwnd, &client);
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  HBRUSH bg = CreateSolidBrush(BackColor(hwnd, e));
  FillRect(dc, &client, bg);
  DeleteObject(bg);
  RECT fr = FormatRect(hwnd, e);
  // The clip to the text rectangle must not outlast the text; RestoreDC takes it off again.
  SaveDC(dc);
  IntersectClipRect(dc, fr.left, fr.top, fr.right, fr.bottom);
  SetBkMode(dc, TRANSPARENT);
  // Without focus the selection shows only with ES_NOHIDESEL; EM_HIDESELECTION hides it in either
  // case.
  bool showSel = !e->hideSel && (e->focus || (StyleOf(hwnd) & ES_NOHIDESEL));
  int smin = SelMin(e), smax = SelMax(e);
  HGDIOBJ oldFont = SelectObject(dc, DefaultFont());
  for (size_t li = 0; li < e->lines.size(); ++li) {
    const Line& l = e->lines[li];
    int top = YOf(hwnd, e, static_cast<int>(li));
    // Lines are in order from the top, so none after this one can be visible either.
    if (top >= fr.bottom) break;
    if (top + l.height <= fr.top) continue;
    int x = XOf(hwnd, e, static_cast<int>(li), l.start);
    int k = l.start, end = l.start + l.len;
    while (k < end) {
      // One stretch: the same format, link state and selection state, no tab.
      int f = e->cf[static_cast<size_t>(k)];
      bool link = IsLink(e, k);
      bool sel = showSel && k >= smin && k < smax;
      int j = k + 1;
      // A tab forms a stretch of its own: it has a width and a background but no glyph to draw.
      if (e->text[static_cast<size_t>(k)] != L'\t')
        while (j < end && e->cf[static_cast<size_t>(j)] == f && IsLink(e, j) == link &&
               (showSel && j >= smin && j < smax) == sel && e->text[static_cast<size_t>(j)] != L'\t')
          ++j;
      int w = 0;
      for (int q = k; q < j; ++q) w += e->adv[static_cast<size_t>(q)];
      const Format& fm = e->fmts[static_cast<size_t>(f)];
      const FontInfo& fi = FontOf(e, f, link);
      RECT box{x, top, x + w, top + l.height};
      // The first that applies wins: disabled, link, automatic, then the format's own colour. A
      // selection overrides them all just below.
      COLORREF text = !enabled                         ? GetSysColor(COLOR_GRAYTEXT)
                      : link                           ? kLinkColor
                      : (fm.effects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT)
                                                       : fm.color;
      if (sel) {
        FillSys(dc, box, COLOR_HIGHLIGHT);
        text = GetSysColor(COLOR_HIGHLIGHTTEXT);
      } else if (!(fm.effects & CFE_AUTOBACKCOLOR)) {
        HBRUSH b = CreateSolidBrush(fm.back);
        FillRect(dc, &box, b);
        DeleteObject(b);
      }
      if (e->text[static_cast<size_t>(k)] != L'\t') {
        SelectObject(dc, fi.font);
        SetTextColor(dc, text);
        // Puts all fonts of a line on one baseline: a font with ascent 12 in a line with ascent 20
        // starts 8 pixels lower. A positive offset raises the text, 120 twips by 8 pixels.
        ExtTextOutW(dc, x, top + l.ascent - fi.ascent - fm.offset * 96 / 1440, 0, nullptr,
                    e->text.c_str() + k, static_cast<UINT>(j - k), nullptr);
      }
      x += w;
      k = j;
    }
    // A selected paragraph mark shows as a little block after the text.
    if (showSel && !l.wrapped && end < Len(e) && end >= smin && end < smax) {
      RECT mark{x, top, x + 4, top + l.height};
      FillSys(dc, mark, COLOR_HIGHLIGHT);
    }
  }
  // The cached fonts must not stay selected in a DC, since they may be deleted at the next format
  // change.
  SelectObject(dc, oldFont);
  RestoreDC(dc, -1);
  if (e->focus && e->caretOn) {
    int line = LineOf(e, e->caret);
    int x = XOf(hwnd, e, line, e->caret), y = YOf(hwnd, e, line);
    RECT c{x, y, x + 1, y + e->lines[static_cast<size_t>(line)].height};
    RECT vis;
    // The caret is drawn by inverting, over the finished text. The clip is gone by now, so it is
    // cut to the text rectangle by hand.
    if (IntersectRect(&vis, &c, &fr)) InvertRect(dc, &vis);
  }
}

// ---- input ----

bool Filtered(HWND hwnd, Rich* e, UINT msg, WPARAM wParam, LPARAM lParam, DWORD mask) {
  // Offers a message to the parent before the control acts on it, if the event mask asks for this
  // kind. On true, RichProc drops the message.
  if (!(e->eventMask & mask)) return false;
  MSGFILTER mf{};
  mf.msg = msg;
  mf.wParam = wParam;
  mf.lParam = lParam;
  // A non-zero answer means the parent handled the message.
  return Notify(hwnd, &mf.nmhdr, EN_MSGFILTER) != 0;
}

// Reports a mouse message over a link with the link's range; true means the parent handled it and
// the control should not. The point comes separately because WM_SETCURSOR does not carry it in
// lParam.
bool LinkNotify(HWND hwnd, Rich* e, UINT msg, WPARAM wParam, LPARAM lParam, int x, int y) {
  if (!(e->eventMask & ENM_LINK)) return false;
  CHARRANGE r;
  if (!LinkRange(e, CharAtPoint(hwnd, e, x, y), &r)) return false;
  ENLINK el{};
  el.msg = msg;
  el.wParam = wParam;
  el.lParam = lParam;
  el.chrg = r;
  return Notify(hwnd, &el.nmhdr, EN_LINK) != 0;
}

// The keys the editing core leaves to the control.
void KeyDown(HWND hwnd, Rich* e, UINT vk) {
  // The high bit of GetKeyState means pressed, which makes the SHORT negative.
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  int line = LineOf(e, e->caret);
  int n = Len(e);
  switch (vk) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      int x = XOf(hwnd, e, line, e->caret);
      int target = line;
      if (vk == VK_UP) target = line - 1;
      else if (vk == VK_DOWN) target = line + 1;
      else {
        // A page: as many lines as fit in the view.
        int vh = ViewHeight(hwnd, e), dy = 0;
        int dir = vk == VK_PRIOR ? -1 : 1;
        // Adds up real line heights, since lines may differ. The loop stops at the first or last
        // line, so a page never leaves the text.
        while (target + dir >= 0 && target + dir < static_cast<int>(e->lines.size()) &&
               dy + e->lines[static_cast<size_t>(target + dir)].height <= vh) {
          target += dir;
          dy += e->lines[static_cast<size_t>(target)].height;
        }
        // Scrolls by the height the caret travels, so it keeps its place in the window. This comes
        // before the point is worked out below, because YOf depends on the offset.
        ScrollTo(hwnd, e, e->yOffset + dir * dy, e->xOffset);
      }
      if (target < 0 || target >= static_cast<int>(e->lines.size())) {
        // Up on the first line goes to the start of the text, down on the last one to its end.
        e->MoveCaret(target < 0 ? 0 : n, shift);
        break;
      }
      // Aims at the middle of the target line at the caret's old x, so the caret lands under or
      // over where it was.
      int p = PosFromPoint(hwnd, e, x, YOf(hwnd, e, target) + e->lines[static_cast<size_t>(target)].height / 2);
      e->MoveCaret(p, shift);
      break;
    }
    case VK_HOME:
      e->MoveCaret(ctrl ? 0 : e->lines[static_cast<size_t>(line)].start, shift);
      break;
    case VK_END: {
      int p = ctrl ? n : LineEnd(e, line);
      // The end of a wrapped line is also the start of the next one, where the caret would be
      // shown. One less keeps it on this line: for characters 0 to 9 it goes to 9, not 10.
      if (!ctrl && e->lines[static_cast<size_t>(line)].wrapped && p > e->lines[static_cast<size_t>(line)].start) --p;
      e->MoveCaret(p, shift);
      break;
    }
    default:
      break;
  }
}

// The style bits EM_SETOPTIONS may change and EM_GETOPTIONS reports; all others are left alone.
constexpr DWORD kOptionBits = ECO_AUTOWORDSELECTION | ECO_AUTOVSCROLL | ECO_AUTOHSCROLL | ECO_NOHIDESEL | ECO_READONLY |
                              ECO_WANTRETURN | ECO_SAVESEL | ECO_SELECTIONBAR | ECO_VERTICAL;

// Each paragraph mark counts twice when the text is to leave with CRLF: "a", CR, "b" is 3, or 4
// with crlf.
LONG TextLength(const Rich* e, bool crlf) {
  LONG n = Len(e);
  if (crlf) n += static_cast<LONG>(std::count(e->text.begin(), e->text.end(), L'\r'));
  return n;
}

// room includes the terminator: with 5, at most 4 characters are copied. Returns the count without
// it.
LRESULT CopyOut(const std::wstring& s, LPWSTR out, size_t room) {
  if (!out || room == 0) return 0;
  size_t n = std::min(s.size(), room - 1);
  std::copy(s.begin(), s.begin() + static_cast<long>(n), out);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}

void Rich::SelectRange(int a, int c) { SetSel(hwnd, this, a, c); }
int Rich::PositionAt(int x, int y) const { return PosFromPoint(hwnd, this, x, y); }
void Rich::RevealCaret() {
  // Bars and painting only if the view really moved.
  if (ScrollToCaret(hwnd, this)) Updated(hwnd, this);
}
bool Rich::ReplaceSelection(const std::wstring& s, bool undoable, bool typed) {
  return ReplaceSel(hwnd, this, s, undoable, typed);
}
void Rich::CopySelection() { Copy(hwnd, this); }
void Rich::OtherKeyDown(UINT vk) { detail::KeyDown(hwnd, this, vk); }
int Rich::LineAt(int pos) const { return LineOf(this, pos); }
RECT Rich::TextRect() const { return FormatRect(hwnd, this); }

// A message passes four stages: the window's scroll bars, the parent's filter, the shared edit
// core, then the switch below. Each may end it. The core calls back through the overrides of Rich,
// which is why keys and common edit messages hardly appear here.
LRESULT RichProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Rich* e = R(hwnd);
  LRESULT scrolled;
  // Before the filter, so working the bars with the mouse is not offered to the parent as a click
  // in the text.
  if (e && controls::ScrollBarMouse(hwnd, msg, wParam, lParam, &scrolled)) return scrolled;
  if (e && ((msg >= WM_KEYFIRST && msg <= WM_KEYLAST && Filtered(hwnd, e, msg, wParam, lParam, ENM_KEYEVENTS)) ||
            (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && Filtered(hwnd, e, msg, wParam, lParam, ENM_MOUSEEVENTS)) ||
            ((msg == WM_VSCROLL || msg == WM_HSCROLL || msg == WM_MOUSEWHEEL) &&
             Filtered(hwnd, e, msg, wParam, lParam, ENM_SCROLLEVENTS))))
    return 0;
  if (EditCore::Dispatch(hwnd, e, msg, wParam, lParam, &scrolled)) return scrolled;
  switch (msg) {
    case WM_NCCREATE: {
      e = EditCore::Attach(hwnd, new Rich);
      // The default format has to exist before SetFontFormat, which writes to it, and before any
      // character refers to index 0.
      e->fmts.push_back(Format{});
      SetFontFormat(e, nullptr);
      e->setFont = nullptr;
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      if (cs) {
        // Taken from the creation data, because the style bit disappears when a bar hides.
        e->wantV = (cs->style & WS_VSCROLL) != 0;
        e->wantH = (cs->style & WS_HSCROLL) != 0;
      }
      // A first character of 0xFFFF marks a title given by ordinal, as in dialog templates, and is
      // not text.
      if (cs && cs->lpszName && cs->lpszName[0] != 0xFFFF) {
        std::wstring t = cs->lpszName;
        e->text.clear();
        // Follows the rules of Normalize but takes the multiline style from the creation data.
        for (size_t i = 0; i < t.size(); ++i) {
          wchar_t c = t[i];
          if (c == L'\r' && i + 1 < t.size() && t[i + 1] == L'\n') ++i;
          if (c == L'\n') c = L'\r';
          if (c == L'\r' && !(cs->style & ES_MULTILINE)) break;
          e->text.push_back(c);
        }
        e->cf.assign(e->text.size(), 0);
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_CREATE:
      // The first layout. Until it has run there are no lines, and most functions above need at
      // least one.
      Relayout(hwnd, e);
      UpdateScrollBars(hwnd, e);
      return 0;
    case WM_SIZE:
      if (e) {
        // The wrap width follows the window, so a new size can break every paragraph differently.
        Relayout(hwnd, e);
        ClampScroll(hwnd, e);
        Updated(hwnd, e);
        RequestResize(hwnd, e, false);
      }
      return 0;
    case WM_ERASEBKGND:
      // Claims the erasing as done; Paint covers the whole client area, and erasing first would
      // flicker.
      return 1;
    case WM_PAINT:
      return PaintWith(hwnd, nullptr, [&](HDC dc) { Paint(hwnd, dc); });
    case WM_PRINTCLIENT:
      Paint(hwnd, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_GETDLGCODE: {
      // DLGC_HASSETSEL lets the dialog manager select everything when the
      // control is tabbed to; ES_SAVESEL keeps the user's selection instead.
      LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS | ((StyleOf(hwnd) & ES_SAVESEL) ? 0 : DLGC_HASSETSEL);
      if (Multi(hwnd)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETCURSOR:
      if (e && LOWORD(lParam) == HTCLIENT) {
        // WM_SETCURSOR carries no position, so the pointer is asked for and turned into client
        // coordinates.
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        if (LinkNotify(hwnd, e, WM_SETCURSOR, wParam, MAKELPARAM(p.x, p.y), p.x, p.y)) return TRUE;
        // A hand over links, the text beam elsewhere.
        CHARRANGE ignored;
        bool overLink = LinkRange(e, CharAtPoint(hwnd, e, p.x, p.y), &ignored);
        SetCursor(LoadCursorW(nullptr, overLink ? IDC_HAND : IDC_IBEAM));
        return TRUE;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN: {
      if (!e) return 0;
      int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      // A parent that handles the click on a link keeps the caret and the selection where they
      // are.
      if (LinkNotify(hwnd, e, msg, wParam, lParam, x, y)) return 0;
      e->OnLButtonDown(x, y, wParam);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      if (!e) return 0;
      int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      if (LinkNotify(hwnd, e, msg, wParam, lParam, x, y)) return 0;
      // The word and the blanks after it, as the rich edit selects words.
      e->OnDoubleClick(x, y, true);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!e) return 0;
      int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      // While a selection is being dragged the move belongs to it and is not reported for links it
      // crosses.
      if (e->OnMouseMove(x, y)) return 0;
      LinkNotify(hwnd, e, msg, wParam, lParam, x, y);
      return 0;
    }
    case WM_LBUTTONUP:
      if (!e) return 0;
      // Ends a drag before the parent hears of the link, since its handler may open a window or
      // move the focus.
      e->OnLButtonUp();
      LinkNotify(hwnd, e, msg, wParam, lParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      if (e && LinkNotify(hwnd, e, msg, wParam, lParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) return 0;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_MOUSEWHEEL:
      if (e && Multi(hwnd)) {
        // Three lines per notch, up for a positive delta: 120 gives -3 and 40 gives -1.
        int lines = -3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        if (ScrollLines(hwnd, e, lines) && (e->eventMask & ENM_SCROLL)) Command(hwnd, EN_VSCROLL);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_VSCROLL:
    case WM_HSCROLL: {
      // A non-zero lParam means a separate scroll bar control sent this, not one of the window's
      // own bars.
      if (!e || lParam) return 0;
      bool v = msg == WM_VSCROLL;
      int code = LOWORD(wParam);
      int step = v ? std::max(1, e->lines.empty() ? 16 : e->lines[0].height) : 8;
      // A page keeps one line of the old view in sight: a view of 200 with lines of 16 moves by
      // 184.
      int page = v ? std::max(1, ViewHeight(hwnd, e) - step) : ViewWidth(hwnd, e);
      int pos = v ? e->yOffset : e->xOffset;
      switch (code) {
        case SB_LINEUP:
        case SB_LINEDOWN:
          if (v) {
            // Lines scroll by whole lines of the text.
            if (e->eventMask & ENM_SCROLL) Command(hwnd, EN_VSCROLL);
            ScrollLines(hwnd, e, code == SB_LINEUP ? -1 : 1);
            return 0;
          }
          pos += code == SB_LINEUP ? -step : step;
          break;
        case SB_PAGEUP: pos -= page; break;
        case SB_PAGEDOWN: pos += page; break;
        case SB_TOP: pos = 0; break;
        // Deliberately too far; ScrollTo brings it back to the last valid offset.
        case SB_BOTTOM: pos = v ? e->contentHeight : e->contentWidth; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          // During a drag the position is read from the bar in full width, as the message has only
          // 16 bits for it.
          SCROLLINFO si{sizeof(si), SIF_TRACKPOS, 0, 0, 0, 0, 0};
          GetScrollInfo(hwnd, v ? SB_VERT : SB_HORZ, &si);
          pos = code == SB_THUMBTRACK ? si.nTrackPos : static_cast<SHORT>(HIWORD(wParam));
          break;
        }
        default: return 0;
      }
      if (e->eventMask & ENM_SCROLL) Command(hwnd, v ? EN_VSCROLL : EN_HSCROLL);
      if (v) ScrollTo(hwnd, e, pos, e->xOffset);
      else ScrollTo(hwnd, e, e->yOffset, pos);
      return 0;
    }
    case WM_SETTEXT: {
      if (!e) return FALSE;
      // Lets the window keep the text as its title too; the control's own copy is set below.
      DefWindowProcW(hwnd, msg, wParam, lParam);
      std::wstring t = Normalize(hwnd, lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
      StyledText st;
      st.text = t;
      // New text takes the default format; formats of the old text do not carry over.
      st.formats.assign(t.size(), e->fmts[0]);
      InsertStyled(hwnd, e, st, false);
      return TRUE;
    }
    case WM_GETTEXT:
      if (!e) return 0;
      return CopyOut(WithCrLf(e->text), reinterpret_cast<LPWSTR>(lParam), static_cast<size_t>(wParam));
    case WM_GETTEXTLENGTH:
      // Counts CRLF just as WM_GETTEXT delivers it, so a buffer of this length plus one holds
      // everything.
      return e ? TextLength(e, true) : 0;
    case WM_SETFONT:
      if (!e) return 0;
      SetFontFormat(e, reinterpret_cast<HFONT>(wParam));
      Changed(hwnd, e, false);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(e ? e->setFont : nullptr);
    case WM_ENABLE:
    case WM_STYLECHANGED:
      // The style decides on wrapping, margins of behaviour and bars, and the enabled state on
      // colours, so everything is laid out and painted again.
      if (e) Changed(hwnd, e, false);
      return 0;
    case EM_CANPASTE:
      return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT);
    case WM_UNDO:
    case EM_UNDO:
      if (!e || e->undo.empty()) return FALSE;
      Restore(hwnd, e, e->undo, e->redo);
      return TRUE;
    case EM_REDO:
      if (!e || e->redo.empty()) return FALSE;
      Restore(hwnd, e, e->redo, e->undo);
      return TRUE;
    case EM_CANUNDO:
      return e && !e->undo.empty();
    case EM_CANREDO:
      return e && !e->redo.empty();
    case EM_EMPTYUNDOBUFFER:
      if (e) {
        e->undo.clear();
        e->redo.clear();
      }
      return 0;
    case EM_STOPGROUPTYPING:
      // The next typed character then starts an undo step of its own.
      if (e) e->typing = false;
      return 0;
    case EM_SETUNDOLIMIT:
      return static_cast<LRESULT>(std::min<WPARAM>(wParam, kUndoLimit));
    case EM_EXGETSEL:
      if (e && lParam) *reinterpret_cast<CHARRANGE*>(lParam) = CHARRANGE{SelMin(e), SelMax(e)};
      return 0;
    case EM_SETSEL:
    case EM_EXSETSEL: {
      if (!e) return 0;
      LONG start, end;
      if (msg == EM_SETSEL) {
        start = static_cast<LONG>(wParam);
        end = static_cast<LONG>(lParam);
      } else {
        if (!lParam) return 0;
        start = reinterpret_cast<CHARRANGE*>(lParam)->cpMin;
        end = reinterpret_cast<CHARRANGE*>(lParam)->cpMax;
      }
      // (0, -1) selects everything; a negative start takes the selection away.
      if (start < 0) {
        SetSel(hwnd, e, SelMax(e), SelMax(e));
      } else {
        // An end that is negative or beyond the text means the end of the text.
        if (end < 0 || end > Len(e)) end = Len(e);
        SetSel(hwnd, e, start, end);
      }
      if (ScrollToCaret(hwnd, e)) Updated(hwnd, e);
      return SelMax(e);
    }
    case EM_GETSELTEXT:
      if (!e) return 0;
      // The message carries no buffer size, so nothing is cut: the caller's buffer must hold the
      // selection and a terminator. Paragraph marks stay single CRs.
      return CopyOut(Range(e, SelMin(e), SelMax(e)), reinterpret_cast<LPWSTR>(lParam), static_cast<size_t>(-1) / 2);
    case EM_SELECTIONTYPE:
      if (!e) return 0;
      return SelMin(e) == SelMax(e) ? SEL_EMPTY : (SelMax(e) - SelMin(e) > 1 ? SEL_TEXT | SEL_MULTICHAR : SEL_TEXT);
    case EM_HIDESELECTION:
      if (e) {
        e->hideSel = wParam != 0;
        Redraw(hwnd);
      }
      return 0;
    case EM_SCROLLCARET:
      if (e && ScrollToCaret(hwnd, e)) Updated(hwnd, e);
      return 0;
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR: {
      if (!e) return 0;
      int ch = static_cast<int>(msg == EM_LINEFROMCHAR ? static_cast<LONG>(wParam) : static_cast<LONG>(lParam));
      // A negative index asks for the line where the selection starts.
      return LineOf(e, ch < 0 ? SelMin(e) : std::min(ch, Len(e)));
    }
    case EM_GETLINE: {
      auto* buf = reinterpret_cast<LPWSTR>(lParam);
      if (!e || !buf) return 0;
      int line = static_cast<int>(wParam);
      if (line < 0 || line >= static_cast<int>(e->lines.size())) return 0;
      // The first word of the buffer holds its size in characters; the
      // line comes with its paragraph mark and without a terminator.
      size_t room = static_cast<WORD>(buf[0] & 0xFFFF);
      const Line& l = e->lines[static_cast<size_t>(line)];
      // A paragraph's last line includes its CR; a wrapped line and the last line of the text have
      // none to include.
      int len = l.len + ((!l.wrapped && l.start + l.len < Len(e)) ? 1 : 0);
      size_t n = std::min(room, static_cast<size_t>(len));
      std::copy(e->text.begin() + l.start, e->text.begin() + l.start + static_cast<long>(n), buf);
      return static_cast<LRESULT>(n);
    }
    case EM_LIMITTEXT:
    case EM_EXLIMITTEXT: {
      if (!e) return 0;
      LONG v = msg == EM_LIMITTEXT ? static_cast<LONG>(wParam) : static_cast<LONG>(lParam);
      // Zero or less asks for a default, which differs between the two messages.
      e->limit = v > 0 ? v : (msg == EM_LIMITTEXT ? 0x7FFFFFFE : 65536);
      if (msg == EM_EXLIMITTEXT && v == 0) e->limit = 65536;
      return 0;
    }
    case EM_GETLIMITTEXT:
      return e ? e->limit : 0;
    case EM_SETMARGINS: {
      if (!e) return 0;
      int left = LOWORD(lParam), right = HIWORD(lParam);
      // Margins by font are simplified to one pixel.
      if (left == EC_USEFONTINFO) left = 1;
      if (right == EC_USEFONTINFO) right = 1;
      if (wParam & EC_LEFTMARGIN) e->leftMargin = left;
      if (wParam & EC_RIGHTMARGIN) e->rightMargin = right;
      Changed(hwnd, e, false);
      return 0;
    }
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (!e) return 0;
      if (lParam) {
        e->customRect = true;
        e->rect = *reinterpret_cast<const RECT*>(lParam);
      } else {
        e->customRect = false;
      }
      Changed(hwnd, e, false);
      return 0;
    case EM_GETFIRSTVISIBLELINE:
      return e ? FirstVisibleLine(hwnd, e) : 0;
    case EM_LINESCROLL:
      if (!e || !Multi(hwnd)) return FALSE;
      // A column counts as 8 pixels, as in the steps of the horizontal bar.
      if (wParam) ScrollTo(hwnd, e, e->yOffset, e->xOffset + static_cast<int>(static_cast<LONG>(wParam)) * 8);
      if (lParam) ScrollLines(hwnd, e, static_cast<int>(static_cast<LONG>(lParam)));
      return TRUE;
    case EM_SCROLL: {
      if (!e || !Multi(hwnd)) return FALSE;
      int before = FirstVisibleLine(hwnd, e);
      // One line less than fits, so a line stays in view, but never less than one: a view of 200
      // with lines of 16 gives 12 - 1 = 11.
      int page = std::max(1, ViewHeight(hwnd, e) / std::max(1, e->lines[0].height) - 1);
      switch (wParam) {
        case SB_LINEUP: ScrollLines(hwnd, e, -1); break;
        case SB_LINEDOWN: ScrollLines(hwnd, e, 1); break;
        case SB_PAGEUP: ScrollLines(hwnd, e, -page); break;
        case SB_PAGEDOWN: ScrollLines(hwnd, e, page); break;
        default: return FALSE;
      }
      // Reports the lines really moved, negative for up, which may be fewer than asked for at
      // either end.
      return MAKELRESULT(static_cast<WORD>(static_cast<SHORT>(FirstVisibleLine(hwnd, e) - before)), TRUE);
    }
    case EM_POSFROMCHAR: {
      if (!e) return -1;
      // The version 1 form passes a POINTL to fill in wParam; a small
      // wParam is a character index and the answer packs x and y.
      bool pointForm = wParam > 0xFFFF;
      int ch = static_cast<int>(pointForm ? static_cast<LONG>(lParam) : static_cast<LONG>(wParam));
      // The length itself is a valid position, the one behind the last character.
      if (ch < 0 || ch > Len(e)) return pointForm ? 0 : -1;
      int line = LineOf(e, ch);
      int x = XOf(hwnd, e, line, ch), y = YOf(hwnd, e, line);
      if (pointForm) {
        auto* pt = reinterpret_cast<POINT*>(wParam);
        pt->x = x;
        pt->y = y;
        return 0;
      }
      // Each half is a signed 16-bit value, since scrolled text can lie left of or above the
      // window.
      return MAKELRESULT(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
    }
    case EM_CHARFROMPOS: {
      if (!e || !lParam) return -1;
      const auto* pt = reinterpret_cast<const POINT*>(lParam);
      return PosFromPoint(hwnd, e, pt->x, pt->y);
    }
    // ---- the rich edit's own ----
    case EM_SETBKGNDCOLOR: {
      if (!e) return 0;
      COLORREF old = e->sysBack ? GetSysColor(COLOR_WINDOW) : e->back;
      e->sysBack = wParam != 0;
      // lParam matters only when the system colour is turned off; the earlier own colour otherwise
      // stays stored.
      if (!wParam) e->back = static_cast<COLORREF>(lParam);
      Redraw(hwnd);
      return static_cast<LRESULT>(old);
    }
    case EM_SETEVENTMASK: {
      if (!e) return 0;
      DWORD old = e->eventMask;
      e->eventMask = static_cast<DWORD>(lParam);
      return static_cast<LRESULT>(old);
    }
    case EM_GETEVENTMASK:
      return e ? static_cast<LRESULT>(e->eventMask) : 0;
    case EM_SETCHARFORMAT:
      return e ? SetCharFormat(hwnd, e, wParam, reinterpret_cast<const CHARFORMATW*>(lParam)) : 0;
    case EM_GETCHARFORMAT:
      return e ? GetCharFormat(e, wParam, reinterpret_cast<CHARFORMATW*>(lParam)) : 0;
    case EM_REQUESTRESIZE:
      if (e) RequestResize(hwnd, e, true);
      return 0;
    case EM_AUTOURLDETECT:
      if (!e) return 0;
      if (wParam > 1) return static_cast<LRESULT>(E_INVALIDARG);
      e->urlDetect = wParam != 0;
      // Relayout runs the detection, so links appear or vanish in the existing text at once.
      Changed(hwnd, e, false);
      return 0;
    case EM_GETAUTOURLDETECT:
      return e && e->urlDetect;
    case EM_GETTEXTRANGE: {
      auto* tr = reinterpret_cast<TEXTRANGEW*>(lParam);
      if (!e || !tr || !tr->lpstrText) return 0;
      LONG a = tr->chrg.cpMin, b = tr->chrg.cpMax;
      // A negative or too large end means the end of the text, so (0, -1) fetches all of it. The
      // buffer has to hold b - a characters and a terminator.
      if (b < 0 || b > Len(e)) b = Len(e);
      if (a < 0 || a > b) return 0;
      std::wstring s = Range(e, a, b);
      std::copy(s.begin(), s.end(), tr->lpstrText);
      tr->lpstrText[s.size()] = 0;
      return static_cast<LRESULT>(s.size());
    }
    case EM_GETTEXTEX: {
      auto* gt = reinterpret_cast<GETTEXTEX*>(wParam);
      if (!e || !gt || !lParam || gt->cb == 0) return 0;
      std::wstring s = (gt->flags & GT_SELECTION) ? Range(e, SelMin(e), SelMax(e)) : e->text;
      if (gt->flags & GT_USECRLF) s = WithCrLf(s);
      if (gt->codepage == CP_UNICODE_RICHEDIT)
        return CopyOut(s, reinterpret_cast<LPWSTR>(lParam), gt->cb / sizeof(WCHAR));
      std::string bytes = Encode(s, false);
      // cb counts bytes, and one is kept for the terminator.
      size_t n = std::min(bytes.size(), static_cast<size_t>(gt->cb) - 1);
      std::copy(bytes.begin(), bytes.begin() + static_cast<long>(n), reinterpret_cast<char*>(lParam));
      reinterpret_cast<char*>(lParam)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case EM_GETTEXTLENGTHEX: {
      auto* gl = reinterpret_cast<GETTEXTLENGTHEX*>(wParam);
      if (!e) return 0;
      DWORD flags = gl ? gl->flags : 0;
      // Characters and bytes cannot both be asked for.
      if ((flags & GTL_NUMCHARS) && (flags & GTL_NUMBYTES)) return static_cast<LRESULT>(E_INVALIDARG);
      LONG n = TextLength(e, (flags & GTL_USECRLF) != 0);
      // A UTF-16 character unit takes two bytes.
      if ((flags & GTL_NUMBYTES) && gl && gl->codepage == CP_UNICODE_RICHEDIT) n *= 2;
      return n;
    }
    case EM_SETTEXTEX: {
      auto* st = reinterpret_cast<SETTEXTEX*>(wParam);
      if (!e) return 0;
      DWORD flags = st ? st->flags : ST_DEFAULT;
      UINT cp = st ? st->codepage : CP_ACP;
      std::wstring t;
      std::string bytes;
      if (lParam) {
        if (cp == CP_UNICODE_RICHEDIT) {
          // The code page decides what lParam points to: wide characters for the Unicode one,
          // bytes otherwise.
          t = reinterpret_cast<LPCWSTR>(lParam);
          // The RTF reader takes bytes, so wide text needs a byte form too.
          bytes = win32::WideToUtf8(t);
        } else {
          bytes = reinterpret_cast<const char*>(lParam);
          t = Decode(bytes, cp);
        }
      }
      bool selection = (flags & ST_SELECTION) != 0;
      StyledText in;
      Format base = e->fmts[static_cast<size_t>(selection ? InsertFormat(e) : 0)];
      // Text that is an RTF document is read as one.
      if (!(bytes.compare(0, 5, "{\\rtf") == 0 && ReadRtf(bytes, base, &in))) {
        // Plain text, or something that only begins like RTF: it is inserted as it stands.
        in.text = t;
        in.formats.assign(t.size(), base);
      }
      LONG n = InsertStyled(hwnd, e, in, selection);
      return selection ? n : 1;
    }
    case EM_FINDTEXTEX:
    case EM_FINDTEXTEXW:
    case EM_FINDTEXT:
    case EM_FINDTEXTW: {
      if (!e || !lParam) return -1;
      // The plain and the extended structure begin alike, so one pointer serves both; chrgText
      // exists only in the extended one and is written only for it.
      auto* ft = reinterpret_cast<FINDTEXTEXW*>(lParam);
      bool ex = msg == EM_FINDTEXTEX || msg == EM_FINDTEXTEXW;
      if (!ft->lpstrText) return -1;
      // Line ends in the search text become CR, or they could never match the stored text.
      std::wstring needle = Normalize(hwnd, ft->lpstrText);
      LONG a = ft->chrg.cpMin, b = ft->chrg.cpMax;
      if (b < 0 || b > Len(e)) b = Len(e);
      if (a < 0) a = 0;
      if (a > Len(e)) a = Len(e);
      bool down = (wParam & FR_DOWN) != 0, mc = (wParam & FR_MATCHCASE) != 0, ww = (wParam & FR_WHOLEWORD) != 0;
      // Searching up goes from cpMin back to cpMax.
      LONG lo = down ? a : std::min(a, b), hi = down ? b : std::max(a, b);
      if (!down && ft->chrg.cpMax < 0) lo = 0;
      int m = static_cast<int>(needle.size());
      auto matchAt = [&](int p) {
        // An empty search text never matches, and a match has to lie wholly between lo and hi.
        if (m == 0 || p + m > hi || p < lo) return false;
        for (int k = 0; k < m; ++k) {
          wchar_t x = e->text[static_cast<size_t>(p + k)], y = needle[static_cast<size_t>(k)];
          if (mc ? x != y : towlower(static_cast<wint_t>(x)) != towlower(static_cast<wint_t>(y))) return false;
        }
        // For whole words the character on either side must not be a word character; the ends of
        // the text count as borders.
        if (ww && ((p > 0 && controls::detail::IsEditWordChar(e->text[static_cast<size_t>(p - 1)])) ||
                   (p + m < Len(e) && controls::detail::IsEditWordChar(e->text[static_cast<size_t>(p + m)]))))
          return false;
        return true;
      };
      int found = -1;
      if (down) {
        for (int p = lo; p + m <= hi && found < 0; ++p)
          if (matchAt(p)) found = p;
      } else {
        // Starts where the text would just fit before hi: with hi 10 and a length of 3 at 7, going
        // down to lo.
        for (int p = hi - m; p >= lo && found < 0; --p)
          if (matchAt(p)) found = p;
      }
      if (ex) ft->chrgText = found < 0 ? CHARRANGE{-1, -1} : CHARRANGE{found, found + m};
      return found;
    }
    case EM_SETTARGETDEVICE:
      if (!e) return FALSE;
      e->targetSet = true;
      // Its meaning is worked out in WrapWidth: 0 is the window's width, 1 no wrapping, more a
      // width in twips.
      e->target = static_cast<LONG>(lParam);
      Changed(hwnd, e, false);
      return TRUE;
    case EM_SETOPTIONS: {
      DWORD style = StyleOf(hwnd);
      DWORD cur = style & kOptionBits;
      DWORD v = static_cast<DWORD>(lParam) & kOptionBits;
      switch (wParam) {
        case ECOOP_SET: cur = v; break;
        case ECOOP_OR: cur |= v; break;
        case ECOOP_AND: cur &= v; break;
        case ECOOP_XOR: cur ^= v; break;
        default: return 0;
      }
      // Only the option bits are exchanged. Some of them decide on wrapping and on showing the
      // selection, hence the new layout that follows.
      SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>((style & ~kOptionBits) | cur));
      if (e) Changed(hwnd, e, false);
      return static_cast<LRESULT>(cur);
    }
    case EM_GETOPTIONS:
      return static_cast<LRESULT>(StyleOf(hwnd) & kOptionBits);
    case EM_SETTEXTMODE:
      // Only rich text with multi-level undo; changing needs an empty control.
      if (!e || !e->text.empty()) return static_cast<LRESULT>(E_FAIL);
      return (wParam & TM_PLAINTEXT) ? static_cast<LRESULT>(E_INVALIDARG) : 0;
    case EM_GETTEXTMODE:
      return TM_RICHTEXT | TM_MULTILEVELUNDO;
    case EM_STREAMIN:
      return e ? StreamIn(hwnd, e, wParam, reinterpret_cast<EDITSTREAM*>(lParam)) : 0;
    case EM_STREAMOUT:
      return e ? StreamOut(e, wParam, reinterpret_cast<EDITSTREAM*>(lParam)) : 0;
    case EM_SHOWSCROLLBAR:
      ShowScrollBar(hwnd, static_cast<int>(wParam), lParam != 0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterClasses() {
  // Must come before the control's own classes are used, since its bars are drawn and handled by
  // that layer.
  controls::RegisterStandardControls();  // the window scroll bars and their painting
  // All names share one window procedure. CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive,
  // which selects a word.
  for (const wchar_t* name : {L"RichEdit20W", L"RichEdit20A", L"RICHEDIT"})
    controls::detail::RegisterControlClass(name, RichProc, CS_DBLCLKS);
}

}  // namespace sonvera::richedit::detail
