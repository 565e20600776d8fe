// Fonts and text output over the font engine. The engine measures, lays
// out and draws glyphs onto cairo; this file does what the DC adds: the
// current font, text alignment and the current position, background
// modes, ETO_ options, clipping and the coordinate spaces.

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/GdiText.h"
#include "platform/win32/gdi/detail/PrinterHooks.h"
#include "platform/win32/gdi/detail/Raster.h"
#include "platform/win32/user/Window.h"

#ifdef SONVERA_HAVE_GDI_TEXT
#include "platform/win32/gdi/text/FontEngine.h"
#endif

using namespace sonvera::win32;
using namespace sonvera::gdi;

// Turns font descriptions into handles and serves text calls by resolving a DC handle to its
// object and then to an engine font. Measuring calls stop at that font, while drawing calls open a
// Target, fill backgrounds through Opaque and then draw glyphs in a clipped cairo context. The
// engine font is kept in the FontObj, guarded by the table lock, so DCs holding the same HFONT
// share it. Without the engine, the measuring and drawing calls become stubs that fail; font
// creation and the charset table work in both builds.
HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_shared<FontObj>();
  f->lf = *lf;
  // A caller may fill the whole name array without a terminator. Forcing one here keeps later
  // readers inside the array.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(Register(f));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR face) {
  // The zero fill also ends the face name, because the copy loop below writes no terminator.
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // A null face leaves the name empty. A longer name is cut after LF_FACESIZE - 1 characters,
  // which keeps the last element zero.
  if (face)
    for (int i = 0; i < LF_FACESIZE - 1 && face[i]; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

#ifdef SONVERA_HAVE_GDI_TEXT

namespace {

using EngineFont = std::shared_ptr<const text::Font>;

// The DC's font, realised on first use and kept with the HFONT.
EngineFont FontOf(const DcObj& d) {
  // A DC whose font handle no longer resolves draws with the stock system font instead of failing.
  auto f = LookupAs<FontObj>(d.st.font, Kind::Font);
  if (!f) f = LookupAs<FontObj>(StockObject(SYSTEM_FONT), Kind::Font);
  if (!f) return nullptr;
  {
    // This lock ends before the font is created, so handle lookups in other threads don't wait
    // while a font is built.
    std::lock_guard<std::mutex> g(TableLock());
    if (f->realised) return f->realised;
  }
  EngineFont made = text::Font::Create(f->lf);
  std::lock_guard<std::mutex> g(TableLock());
  // Two threads can both get here with a font of their own. The first one stored wins and both
  // return it. A failed creation stores nothing, so the next call tries again.
  if (!f->realised) f->realised = made;
  return f->realised;
}

// Hands back both the DC object and its font. A null result has two causes with different errors:
// a bad DC keeps the error set by LookupDc and leaves d null, while a missing font sets
// ERROR_NOT_SUPPORTED.
EngineFont FontFor(HDC dc, std::shared_ptr<DcObj>& d) {
  d = LookupDc(dc);
  if (!d) return nullptr;
  EngineFont f = FontOf(*d);
  if (!f) SetLastError(ERROR_NOT_SUPPORTED);  // no font file on the system
  return f;
}

// A cairo context on the target in logical coordinates, clipped to the DC.
cairo_t* LogicalContext(Target& t, const RECT* extraClipLogical) {
  // A printer page keeps its text as text: the glyphs go to the page's
  // vector layer instead of its pixels.
  cairo_t* cr = nullptr;
  if (t.dc && t.dc->printer)
    if (PrinterHooks* hooks = CurrentPrinterHooks()) cr = hooks->TextContext(*t.dc);
  // Reached with null for ordinary DCs, and also for a printer DC without hooks or whose hooks
  // give no context; the text then goes to the pixels.
  if (!cr) cr = cairo_create(t.pix->surface);
  Rgn clip = t.clip;
  // Works on a copy, so the Target's own clip stays as it was for later fills.
  if (extraClipLogical) clip = clip.Intersect(Rgn(t.ToSurface(*extraClipLogical)));
  // The rectangles form one path, so the clip is their union. An empty region adds none, and cairo
  // then clips everything away rather than nothing.
  for (const RECT& r : clip.Rects()) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_clip(cr);
  // With the logical origin at surface (10, 20), text drawn at logical (5, 5) lands at (15, 25).
  POINT o = t.ToSurface(0, 0);
  cairo_translate(cr, o.x, o.y);
  return cr;
}

// Takes corners in either order: left 50 and right 10 fill from 10 to 50.
void Opaque(Target& t, const RECT& logical, COLORREF c) {
  RECT n{std::min(logical.left, logical.right), std::min(logical.top, logical.bottom),
         std::max(logical.left, logical.right), std::max(logical.top, logical.bottom)};
  FillRectSurface(t, t.ToSurface(n), SolidFill(t, c));
}

}  // namespace

BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW tm) {
  std::shared_ptr<DcObj> d;
  if (!tm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  EngineFont f = FontFor(dc, d);
  if (!f) return FALSE;
  // The values below are matched to TEXTMETRICW by position, so their order must follow that
  // structure. Two swapped numbers would still compile.
  text::TextMetrics m = f->Metrics();
  *tm = TEXTMETRICW{m.tmHeight,          m.tmAscent,          m.tmDescent,     m.tmInternalLeading,
                    m.tmExternalLeading, m.tmAveCharWidth,    m.tmMaxCharWidth, m.tmWeight,
                    m.tmOverhang,        m.tmDigitizedAspectX, m.tmDigitizedAspectY, m.tmFirstChar,
                    m.tmLastChar,        m.tmDefaultChar,     m.tmBreakChar,   m.tmItalic,
                    m.tmUnderlined,      m.tmStruckOut,       m.tmPitchAndFamily, m.tmCharSet};
  return TRUE;
}

int GetTextFaceW(HDC dc, int count, LPWSTR face) {
  std::shared_ptr<DcObj> d;
  EngineFont f = FontFor(dc, d);
  if (!f) return 0;
  std::wstring name = f->FaceName();
  // A null buffer asks for the needed size with the terminator, whatever count says: "Arial" gives
  // 6.
  if (!face) return static_cast<int>(name.size()) + 1;
  if (count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // One place is kept for the terminator. "Arial" with a count of 4 copies "Ari" and returns 4.
  int n = std::min(static_cast<int>(name.size()), count - 1);
  std::copy(name.begin(), name.begin() + n, face);
  face[n] = 0;
  return n + 1;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR s, int n, LPSIZE size) {
  std::shared_ptr<DcObj> d;
  if (!size || n < 0 || (!s && n > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  EngineFont f = FontFor(dc, d);
  if (!f) return FALSE;
  *size = f->Extent(s, n);
  // The extra is counted after the last character too, as in ExtTextOutW, so measured and drawn
  // widths agree.
  size->cx += d->st.charExtra * n;
  return TRUE;
}

BOOL GetTextExtentExPointW(HDC dc, LPCWSTR s, int n, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) {
  std::shared_ptr<DcObj> d;
  if (n < 0 || (!s && n > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  EngineFont f = FontFor(dc, d);
  if (!f) return FALSE;
  std::vector<int> adv(static_cast<size_t>(n));
  if (n) f->Advances(s, n, adv.data());
  int x = 0, fits = 0;
  // Once a prefix is too wide, no later one counts, even if a negative extra brings the sum back
  // under the limit.
  bool stillFits = true;
  for (int i = 0; i < n; ++i) {
    x += adv[static_cast<size_t>(i)] + d->st.charExtra;
    // Holds running sums, filled in for characters past the limit too. Advances 7, 5, 6 with an
    // extra of 1 give 8, 14, 21, and a limit of 15 makes fit 2.
    if (dx) dx[i] = x;
    if (stillFits && x <= maxExtent)
      fits = i + 1;
    else
      stillFits = false;
  }
  if (fit) *fit = fits;
  // The size covers the whole string, not just the part that fits.
  if (size) {
    *size = f->Extent(s, n);
    size->cx += d->st.charExtra * n;
  }
  return TRUE;
}

BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, LPINT widths) {
  std::shared_ptr<DcObj> d;
  if (!widths || last < first) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  EngineFont f = FontFor(dc, d);
  if (!f) return FALSE;
  // Both ends are included, so widths needs last - first + 1 elements. The DC's character extra is
  // not added here.
  for (UINT c = first; c <= last; ++c) {
    wchar_t ch = static_cast<wchar_t>(c);
    f->Advances(&ch, 1, &widths[c - first]);
  }
  return TRUE;
}

BOOL GetCharWidthW(HDC dc, UINT first, UINT last, LPINT widths) { return GetCharWidth32W(dc, first, last, widths); }

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR s, UINT n, const INT* dx) {
  std::shared_ptr<DcObj> d;
  if (!s && n > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Without characters at most the rectangle is filled, which needs no
  // font (the frameworks fill rectangles this way).
  EngineFont f;
  if (n > 0) {
    f = FontFor(dc, d);
    if (!f) return FALSE;
  } else {
    d = LookupDc(dc);
    if (!d) return FALSE;
  }
  Target t;
  // Without an open target nothing is drawn. An information DC then reports failure, a memory or
  // window DC success.
  if (!t.Open(d)) return d->target != DcObj::Info;
  const DcState& st = d->st;
  int count = static_cast<int>(n);
  const text::TextMetrics tm = f ? f->Metrics() : text::TextMetrics{};
  // Advances: the caller's (lpDx; ETO_PDY gives x,y pairs) or the font's plus the character extra.
  std::vector<int> adv(static_cast<size_t>(count));
  if (dx) {
    for (int i = 0; i < count; ++i) adv[static_cast<size_t>(i)] = (options & ETO_PDY) ? dx[2 * i] : dx[i];
  } else if (count) {
    f->Advances(s, count, adv.data());
    // Only the font's own advances get the extra; the caller's dx values are taken as complete.
    for (int& a : adv) a += st.charExtra;
  }
  int width = 0;
  for (int a : adv) width += a;
  UINT align = st.textAlign;
  // The current position replaces the x and y passed in, and the alignment below works from it.
  if (align & TA_UPDATECP) {
    x = st.pos.x;
    y = st.pos.y;
  }
  int left = x;
  // The whole field is compared because TA_CENTER contains the TA_RIGHT bit. For x 100 and width
  // 50, left starts at 100, right at 50 and centre at 75.
  switch (align & (TA_LEFT | TA_RIGHT | TA_CENTER)) {
    case TA_RIGHT: left = x - width; break;
    case TA_CENTER: left = x - width / 2; break;
    default: break;
  }
  int baseline = y + tm.tmAscent;
  // TA_BASELINE contains the TA_BOTTOM bit, so it must be tested first. With y 100, ascent 12 and
  // descent 3 the baseline is 112 for top, 100 for baseline and 97 for bottom alignment.
  if ((align & TA_BASELINE) == TA_BASELINE)
    baseline = y;
  else if (align & TA_BOTTOM)
    baseline = y - tm.tmDescent;
  if (rect && (options & ETO_OPAQUE)) Opaque(t, *rect, st.bkColor);
  // The cell behind the text is filled only when the caller's rectangle wasn't. Both fills must
  // come before the glyphs, which they would otherwise cover.
  if (count && st.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE))) {
    RECT cell{left, baseline - tm.tmAscent, left + width, baseline + tm.tmDescent};
    if (rect && (options & ETO_CLIPPED)) IntersectRect(&cell, &cell, rect);
    Opaque(t, cell, st.bkColor);
  }
  if (count) {
    cairo_t* cr = LogicalContext(t, rect && (options & ETO_CLIPPED) ? rect : nullptr);
    f->Draw(cr, left, baseline, s, count, adv.data(), st.textColor);
    cairo_destroy(cr);
    t.Wrote();
  }
  // The position moves to the far side of the text: from 100 with width 50, to 150 for left and 50
  // for right alignment. Centred text leaves it alone, and y never changes.
  if (align & TA_UPDATECP) {
    if ((align & (TA_LEFT | TA_RIGHT | TA_CENTER)) == TA_LEFT)
      d->st.pos.x = x + width;
    else if ((align & (TA_LEFT | TA_RIGHT | TA_CENTER)) == TA_RIGHT)
      d->st.pos.x = x - width;
  }
  return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR s, int n) {
  // Caught before the cast below, which would turn -1 into a huge count.
  if (n < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutW(dc, x, y, 0, nullptr, s, static_cast<UINT>(n), nullptr);
}

int DrawTextExW(HDC dc, LPWSTR s, int n, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params) {
  std::shared_ptr<DcObj> d;
  if (!rect || (!s && n != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (params && params->cbSize != sizeof(DRAWTEXTPARAMS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  EngineFont f = FontFor(dc, d);
  if (!f) return 0;
  // A negative length means a terminated string. It is resolved before the layout because the
  // buffer room below is computed from n.
  if (n < 0) n = s ? static_cast<int>(std::wcslen(s)) : 0;
  text::DrawTextLayout layout = text::LayoutDrawText(*f, s ? s : L"", n, *rect, format, params);
  if (params) params->uiLengthDrawn = static_cast<UINT>(layout.lengthDrawn);
  if ((format & DT_MODIFYSTRING) && s && !layout.modified.empty()) {
    // The string as shown, within the caller's buffer (n + 4 characters, as documented).
    size_t room = static_cast<size_t>(n) + 4;
    // For n 10 the buffer holds 14, so at most 13 characters and the terminator are written. This
    // comes before the DT_CALCRECT return, so a measuring call can change the string too.
    size_t k = std::min(layout.modified.size(), room - 1);
    std::copy(layout.modified.begin(), layout.modified.begin() + static_cast<ptrdiff_t>(k), s);
    s[k] = 0;
  }
  // Measuring replaces the caller's rectangle and returns before a target is opened, so no pixels
  // are touched.
  if (format & DT_CALCRECT) {
    *rect = layout.bounds;
    return layout.height;
  }
  Target t;
  if (!t.Open(d)) return d->target != DcObj::Info ? layout.height : 0;
  text::TextMetrics tm = f->Metrics();
  int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  // DT_PREFIXONLY draws just the prefix underline, so filling cells would wipe out the text
  // already there.
  if (d->st.bkMode == OPAQUE && !(format & DT_PREFIXONLY)) {
    // Each line gets a cell of its own width, so the rest of the rectangle beside a short line
    // keeps its pixels.
    for (const auto& line : layout.lines) {
      RECT cell{line.x, line.y, line.x + line.width, line.y + lineHeight};
      if (!(format & DT_NOCLIP)) IntersectRect(&cell, &cell, rect);
      Opaque(t, cell, d->st.bkColor);
    }
  }
  cairo_t* cr = LogicalContext(t, nullptr);
  text::DrawLayout(cr, *f, layout, d->st.textColor);
  cairo_destroy(cr);
  t.Wrote();
  return layout.height;
}

int DrawTextW(HDC dc, LPCWSTR s, int n, LPRECT rect, UINT format) {
  // DT_MODIFYSTRING needs a writable string: DrawTextW works on a copy.
  std::wstring copy = s ? std::wstring(s, n < 0 ? std::wcslen(s) : static_cast<size_t>(n)) : std::wstring();
  // Adds the four spare characters DrawTextExW allows for. They are zeros, so a length of -1 still
  // finds the end of the text.
  copy.resize(copy.size() + 4);
  return DrawTextExW(dc, s ? copy.data() : nullptr, s ? (n < 0 ? -1 : n) : 0, rect, format & ~DT_MODIFYSTRING,
                     nullptr);
}

int EnumFontFamiliesExW(HDC dc, LPLOGFONTW lf, FONTENUMPROCW proc, LPARAM lParam, DWORD) {
  // A bad DC ends here with the error set by LookupDc.
  if (!LookupDc(dc)) return 0;
  if (!lf || !proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const wchar_t* face = lf->lfFaceName[0] ? lf->lfFaceName : nullptr;
  // The result if no family matches. Otherwise it is the callback's last answer, and a zero from
  // it stops the loop.
  int last = 1;
  for (const text::FontFamilyInfo& fam : text::EnumerateFamilies(face, lf->lfCharSet)) {
    // Made afresh for each family: the zero fill terminates the names, whose loops stop one short,
    // and leaves no text from the previous family.
    ENUMLOGFONTEXW elf{};
    elf.elfLogFont = fam.logFont;
    for (size_t i = 0; i < fam.fullName.size() && i < LF_FULLFACESIZE - 1; ++i) elf.elfFullName[i] = fam.fullName[i];
    for (size_t i = 0; i < fam.style.size() && i < LF_FACESIZE - 1; ++i) elf.elfStyle[i] = fam.style[i];
    NEWTEXTMETRICEXW ntm{};
    // A family whose font can't be made is still reported, with its metrics left at zero.
    if (EngineFont f = text::Font::Create(fam.logFont)) {
      text::TextMetrics m = f->Metrics();
      NEWTEXTMETRICW& t = ntm.ntmTm;
      t.tmHeight = m.tmHeight;
      t.tmAscent = m.tmAscent;
      t.tmDescent = m.tmDescent;
      t.tmInternalLeading = m.tmInternalLeading;
      t.tmExternalLeading = m.tmExternalLeading;
      t.tmAveCharWidth = m.tmAveCharWidth;
      t.tmMaxCharWidth = m.tmMaxCharWidth;
      t.tmWeight = m.tmWeight;
      t.tmFirstChar = m.tmFirstChar;
      t.tmLastChar = m.tmLastChar;
      t.tmDefaultChar = m.tmDefaultChar;
      t.tmBreakChar = m.tmBreakChar;
      t.tmItalic = m.tmItalic;
      t.tmPitchAndFamily = m.tmPitchAndFamily;
      // Taken from the family's description rather than the font's metrics, so both structures
      // given to the callback name the same charset.
      t.tmCharSet = fam.logFont.lfCharSet;
      t.ntmCellHeight = static_cast<UINT>(m.tmHeight);
      t.ntmAvgWidth = static_cast<UINT>(m.tmAveCharWidth);
    }
    // Both pointers refer to locals of this loop, so the callback must copy what it wants to keep.
    // The LOGFONTW is the first member of the larger structure, which lets the callback cast back
    // to reach the full name and style.
    last = proc(&elf.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&ntm), fam.fontType, lParam);
    if (!last) break;
  }
  return last;
}

int GetTextCharsetInfo(HDC dc, LPFONTSIGNATURE sig, DWORD) {
  std::shared_ptr<DcObj> d;
  EngineFont f = FontFor(dc, d);
  if (!f) {
    // The signature is cleared on failure, so a caller that ignores the result doesn't read
    // leftovers.
    if (sig) *sig = FONTSIGNATURE{};
    return DEFAULT_CHARSET;
  }
  if (sig) {
    text::FontSignature fs = f->Signature();
    // The sizes come from the destination, so the engine's arrays must be at least as large.
    std::memcpy(sig->fsUsb, fs.fsUsb, sizeof(sig->fsUsb));
    std::memcpy(sig->fsCsb, fs.fsCsb, sizeof(sig->fsCsb));
  }
  return f->Metrics().tmCharSet;
}

#else  // no font engine in this build: text calls fail as without fonts

int GetTextCharsetInfo(HDC, LPFONTSIGNATURE sig, DWORD) {
  if (sig) *sig = FONTSIGNATURE{};
  SetLastError(ERROR_NOT_SUPPORTED);
  return DEFAULT_CHARSET;
}

BOOL GetTextMetricsW(HDC, LPTEXTMETRICW) { SetLastError(ERROR_NOT_SUPPORTED); return FALSE; }
int GetTextFaceW(HDC, int, LPWSTR) { SetLastError(ERROR_NOT_SUPPORTED); return 0; }
BOOL GetTextExtentPoint32W(HDC, LPCWSTR, int, LPSIZE) { SetLastError(ERROR_NOT_SUPPORTED); return FALSE; }
BOOL GetTextExtentExPointW(HDC, LPCWSTR, int, int, LPINT, LPINT, LPSIZE) { SetLastError(ERROR_NOT_SUPPORTED); return FALSE; }
BOOL GetCharWidth32W(HDC, UINT, UINT, LPINT) { SetLastError(ERROR_NOT_SUPPORTED); return FALSE; }
BOOL GetCharWidthW(HDC, UINT, UINT, LPINT) { SetLastError(ERROR_NOT_SUPPORTED); return FALSE; }
BOOL ExtTextOutW(HDC, int, int, UINT, const RECT*, LPCWSTR, UINT, const INT*) { SetLastError(ERROR_NOT_SUPPORTED); return FALSE; }
BOOL TextOutW(HDC, int, int, LPCWSTR, int) { SetLastError(ERROR_NOT_SUPPORTED); return FALSE; }
int DrawTextExW(HDC, LPWSTR, int, LPRECT, UINT, LPDRAWTEXTPARAMS) { SetLastError(ERROR_NOT_SUPPORTED); return 0; }
int DrawTextW(HDC, LPCWSTR, int, LPRECT, UINT) { SetLastError(ERROR_NOT_SUPPORTED); return 0; }
// Unlike the other stubs, this one leaves the last error alone.
int EnumFontFamiliesExW(HDC, LPLOGFONTW, FONTENUMPROCW, LPARAM, DWORD) { return 0; }

#endif

int GetTextCharset(HDC dc) { return GetTextCharsetInfo(dc, nullptr, 0); }

namespace {

// One row ties together three ways to name a character set. No charset or code page appears twice,
// so a search by either finds at most one row.
struct CharsetEntry {
  int bit;  // in FONTSIGNATURE.fsCsb[0]
  UINT charset;
  UINT codePage;
};
// Kept in ascending bit order, which the signature search in TranslateCharsetInfo relies on.
constexpr CharsetEntry kCharsets[] = {
    {0, ANSI_CHARSET, 1252},       {1, EASTEUROPE_CHARSET, 1250}, {2, RUSSIAN_CHARSET, 1251},
    {3, GREEK_CHARSET, 1253},      {4, TURKISH_CHARSET, 1254},    {5, HEBREW_CHARSET, 1255},
    {6, ARABIC_CHARSET, 1256},     {7, BALTIC_CHARSET, 1257},     {8, VIETNAMESE_CHARSET, 1258},
    {16, THAI_CHARSET, 874},       {17, SHIFTJIS_CHARSET, 932},   {18, GB2312_CHARSET, 936},
    {19, HANGUL_CHARSET, 949},     {20, CHINESEBIG5_CHARSET, 950}, {21, JOHAB_CHARSET, 1361},
    {31, SYMBOL_CHARSET, 42},  // CP_SYMBOL
};

}  // namespace

BOOL TranslateCharsetInfo(DWORD* src, LPCHARSETINFO cs, DWORD flags) {
  // A null src is refused only where it is read through. In the other forms it is the number 0,
  // which as a charset is ANSI_CHARSET.
  if (!cs || (flags == TCI_SRCFONTSIG && !src)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const CharsetEntry* found = nullptr;
  // The value travels in the pointer itself for the first two forms.
  auto value = static_cast<UINT>(reinterpret_cast<UINT_PTR>(src));
  switch (flags) {
    case TCI_SRCCHARSET:
      for (const CharsetEntry& e : kCharsets)
        if (e.charset == value) found = &e;
      break;
    case TCI_SRCCODEPAGE:
      for (const CharsetEntry& e : kCharsets)
        if (e.codePage == value) found = &e;
      break;
    case TCI_SRCFONTSIG:
      // The lowest set bit wins: 0x00020004 has bits 2 and 17, and gives the Russian row. Only the
      // first word of src is read.
      for (const CharsetEntry& e : kCharsets)
        if (src[0] & (1u << e.bit)) {
          found = &e;
          break;
        }
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  // An unknown value fails without setting an error and leaves cs untouched.
  if (!found) return FALSE;
  *cs = CHARSETINFO{};
  cs->ciCharset = found->charset;
  cs->ciACP = found->codePage;
  // Exactly one bit is set, even if the source signature had several: code page 1251 gives 4. The
  // unsigned 1 matters for the symbol row, whose bit is 31.
  cs->fs.fsCsb[0] = 1u << found->bit;
  return TRUE;
}
