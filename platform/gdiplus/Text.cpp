// Text: font families and fonts (faces chosen by the drawing layer's font
// engine, so GDI and GDI+ use the same files), GDI+'s string layout, and
// DrawString / MeasureString / GraphicsPath::AddString over FreeType
// outlines through cairo.

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <map>
#include <mutex>

#include "platform/gdiplus/detail/Canvas.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/text/FontEngine.h"

using namespace Gdiplus;
using sonvera::gdiplus::Canvas;
using sonvera::gdiplus::Started;

// Turns a family name, size and style into a font file, lays a string out into positioned glyph
// lines, and measures, paints or converts those lines to path outlines. FaceFor asks the drawing
// layer's engine for a file, and FaceForFile caches that file's metrics by path and style.
// GdipMeasureString, GdipDrawString and GdipAddPathString share one path: Prepare strips prefix
// markers, then MakeLayout picks glyphs, wraps and aligns. GpFont and GpFontFamily hold only
// names, sizes and styles, so faces are looked up again on each use. The face cache is shared
// across threads under faceMutex, while scaled fonts live for one call.
#define GP_CHECK(cond) \
  do {                 \
    if (!(cond)) return InvalidParameter; \
  } while (0)

namespace {

// One face file at one style, with its design metrics.
struct Face {
  // Kept open with the cairo face built on it. Entries are never freed, so a Face pointer stays
  // valid and can be compared by address, which the glyph runs and ScaledFonts depend on.
  FT_Face ft = nullptr;
  cairo_font_face_t* cairo = nullptr;
  double unitsPerEm = 2048;
  // Design units, to be multiplied by em / unitsPerEm. Both are distances from the baseline, so
  // cellDescent is positive for a font that reaches below it.
  double cellAscent = 0, cellDescent = 0, lineSpacing = 0;
  // Design units too. underlinePos counts downwards from the baseline and strikePos upwards, which
  // is why drawing adds one and subtracts the other.
  double underlinePos = 0, underlineThickness = 0, strikePos = 0, strikeThickness = 0;
};

// Guards both the one-time FreeType start and the faces map.
std::mutex faceMutex;
FT_Library library = nullptr;
// By file and style; kept for the process (cairo font faces refer to them).
std::map<std::string, Face*>& faces = *new std::map<std::string, Face*>;

bool SameName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// The size is fixed because callers use only the file path and names of the resulting font;
// metrics come later from the face in design units. The structure starts zeroed and at most 31
// characters are copied, so the face name stays terminated.
LOGFONTW LogFontFor(const std::wstring& face, BYTE pitchAndFamily, INT style) {
  LOGFONTW lf{};
  lf.lfHeight = -100;
  lf.lfWeight = (style & FontStyleBold) ? 700 : 400;
  lf.lfItalic = (style & FontStyleItalic) ? 1 : 0;
  lf.lfCharSet = 1;  // DEFAULT_CHARSET
  lf.lfPitchAndFamily = pitchAndFamily;
  std::wcsncpy(lf.lfFaceName, face.c_str(), 31);
  return lf;
}

// Returns the cached face for this file and style, loading it on first use. Null means FreeType
// could not start or could not open the file; failures are not cached, so a later call tries
// again.
const Face* FaceForFile(const std::string& path, INT style) {
  std::lock_guard<std::mutex> lock(faceMutex);
  if (!library && FT_Init_FreeType(&library) != 0) return nullptr;
  FT_Face probe = nullptr;
  // Only bold and italic enter the key: underline and strikeout are drawn as rectangles and need
  // no face of their own. An underlined bold font therefore shares the entry of the plain bold
  // one.
  std::string key = path + "|" + std::to_string(style & FontStyleBoldItalic);
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  // Each style opens its own FT_Face, even for a file already loaded. The synthesis flags set
  // below belong to the cairo face, so sharing one between regular and bold would embolden both.
  if (FT_New_Face(library, path.c_str(), 0, &probe) != 0) return nullptr;
  auto* f = new Face;
  f->ft = probe;
  f->cairo = cairo_ft_font_face_create_for_ft_face(probe, 0);
  unsigned synth = 0;
  // Synthesis is added only for what the file lacks: asking for bold italic from a file that is
  // already bold adds just the slant.
  if ((style & FontStyleBold) && !(probe->style_flags & FT_STYLE_FLAG_BOLD)) synth |= CAIRO_FT_SYNTHESIZE_BOLD;
  if ((style & FontStyleItalic) && !(probe->style_flags & FT_STYLE_FLAG_ITALIC)) synth |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
  if (synth) cairo_ft_font_face_set_synthesize(f->cairo, synth);
  f->unitsPerEm = probe->units_per_EM ? probe->units_per_EM : 2048;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(probe, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(probe, FT_SFNT_HHEA));
  // The descender is stored as a negative number below the baseline, so it is negated to make a
  // height. Example: ascender 1854, descender -434 and gap 67 make a line of 2355; against a
  // Windows cell of 1854 + 434 = 2288, the line spacing becomes 2355.
  double hAsc = hhea ? hhea->Ascender : probe->ascender, hDesc = hhea ? -hhea->Descender : -probe->descender;
  double gap = hhea ? hhea->Line_Gap : 0;
  // A missing OS/2 table or a zero Windows value falls back to the ascender chosen above; the
  // descent does the same.
  f->cellAscent = os2 && os2->usWinAscent ? os2->usWinAscent : hAsc;
  f->cellDescent = os2 && os2->usWinDescent ? os2->usWinDescent : hDesc;
  // GDI+'s line spacing for TrueType: the larger of the Windows cell and
  // the typographic line (ascender + descender + line gap).
  f->lineSpacing = std::max(f->cellAscent + f->cellDescent, hAsc + hDesc + gap);
  // FreeType gives the position as negative below the baseline; the sign is flipped because y
  // grows downwards when drawing.
  f->underlinePos = -probe->underline_position;
  // At least a twentieth of the em, so a font with a zero or tiny value still gets a visible line:
  // 2048 units give no less than 102.4.
  f->underlineThickness = std::max<double>(probe->underline_thickness, f->unitsPerEm / 20);
  f->strikePos = os2 && os2->yStrikeoutPosition ? os2->yStrikeoutPosition : f->unitsPerEm * 0.26;
  f->strikeThickness = os2 && os2->yStrikeoutSize ? os2->yStrikeoutSize : f->underlineThickness;
  faces[key] = f;
  return f;
}

// Null when the engine has no font for the request or its file cannot be loaded; callers turn that
// into a status. The full style goes on to FaceForFile, which makes up for a file lacking bold or
// italic.
const Face* FaceFor(const GpFontFamily& family, INT style) {
  auto font = sonvera::gdi::text::Font::Create(LogFontFor(family.face, family.pitchAndFamily, style));
  if (!font) return nullptr;
  return FaceForFile(font->FilePath(), style);
}

// A face that has ch, for characters the chosen face lacks (GDI+'s font
// fallback); null when no installed font has it.
const Face* FallbackFace(wchar_t ch, INT style) {
  // Separate from faceMutex and released before FaceForFile is called, so the two locks are never
  // held together.
  static std::mutex m;
  static std::map<std::pair<wchar_t, INT>, std::string> found;
  std::string path;
  {
    std::lock_guard<std::mutex> lock(m);
    auto key = std::make_pair(ch, style & FontStyleBoldItalic);
    auto it = found.find(key);
    if (it != found.end()) {
      // An empty path is a remembered miss, which spares a repeated fontconfig search for a
      // character that no font supplied.
      path = it->second;
    } else {
      FcPattern* pat = FcPatternCreate();
      FcCharSet* cs = FcCharSetCreate();
      FcCharSetAddChar(cs, static_cast<FcChar32>(ch));
      FcPatternAddCharSet(pat, FC_CHARSET, cs);
      FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
      // Only weight is requested. An italic style is still part of the key, and FaceForFile slants
      // the found file if it is upright.
      FcPatternAddInteger(pat, FC_WEIGHT, (style & FontStyleBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
      FcConfigSubstitute(nullptr, pat, FcMatchPattern);
      FcDefaultSubstitute(pat);
      FcResult result;
      FcPattern* match = FcFontMatch(nullptr, pat, &result);
      FcChar8* file = nullptr;
      FcCharSet* has = nullptr;
      // fontconfig returns its nearest match even when that font lacks the character, so the
      // match's own character set is checked before its file is accepted.
      if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
          FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
          FcCharSetHasChar(has, static_cast<FcChar32>(ch)))
        path = reinterpret_cast<const char*>(file);
      // The file string belongs to the match, so it must be copied into path before this point.
      if (match) FcPatternDestroy(match);
      FcCharSetDestroy(cs);
      FcPatternDestroy(pat);
      found[key] = path;
    }
  }
  return path.empty() ? nullptr : FaceForFile(path, style);
}

// Fills out only when the engine's font really answers to the requested name, compared without
// regard to case. On failure out is left untouched.
Status ResolveFamily(const WCHAR* name, GpFontFamily& out) {
  if (!name || !*name) return FontFamilyNotFound;
  std::wstring asked = name;
  auto font = sonvera::gdi::text::Font::Create(LogFontFor(asked, 0, 0));
  if (!font) return FontFamilyNotFound;
  // The engine falls back for unknown faces; GDI+ does not.
  std::wstring faceName = font->FaceName(), actual = font->ActualFamily();
  if (!SameName(faceName, asked) && !SameName(actual, asked)) return FontFamilyNotFound;
  // The name takes the engine's spelling, while face keeps the caller's, so later lookups repeat
  // the request that succeeded here.
  out.name = SameName(faceName, asked) ? faceName : actual;
  out.face = asked;
  return Ok;
}

Status GenericFamily(BYTE pitchAndFamily, GpFontFamily** family) {
  GP_CHECK(family);
  if (!Started()) return GdiplusNotInitialized;
  auto font = sonvera::gdi::text::Font::Create(LogFontFor(L"", pitchAndFamily, 0));
  if (!font) return FontFamilyNotFound;
  auto* f = new GpFontFamily;
  // The family is named after the font the engine actually returned, and face gets the same name
  // so that FaceFor asks for that family from now on.
  f->name = font->ActualFamily();
  f->face = f->name;
  f->pitchAndFamily = pitchAndFamily;
  *family = f;
  return Ok;
}

// Pixels per unit at 96 dpi: 12 points are 12 * 96 / 72 = 16 pixels. World and pixel sizes fall to
// the default and pass through unchanged.
double UnitToPixels(Unit unit) {
  switch (unit) {
    case UnitPoint: return 96.0 / 72.0;
    case UnitInch: return 96.0;
    case UnitDocument: return 96.0 / 300.0;
    case UnitMillimeter: return 96.0 / 25.4;
    default: return 1.0;
  }
}

// ---- layout ----
struct Line {
  // glyphs, faces and x run in parallel, one entry per character of the line, blanks included.
  // Index k in them is character start + k of the prepared text.
  std::vector<unsigned long> glyphs;
  std::vector<const Face*> faces;  // the face of each glyph (fallbacks included)
  std::vector<double> x;  // pen position of each glyph from the line start
  double width = 0;       // without trailing blanks
  double left = 0;        // position of the line start
  double top = 0;
  // Characters on the line, trailing blanks included but line-break characters left out.
  int chars = 0;
  size_t start = 0;  // index of the line's first character in the text
};

struct Layout {
  std::vector<Line> lines;
  // All in pixels. The baseline of a line is its top plus ascent, whatever fallback faces the line
  // contains.
  double ascent = 0, lineHeight = 0, em = 0;
  RectF bounds;
  int fitted = 0;
};

// The identity matrix keeps measurements free of the graphics transform. The caller owns the
// returned reference.
cairo_scaled_font_t* ScaledFont(const Face& face, double em, const cairo_font_options_t* options) {
  cairo_matrix_t size, ctm;
  cairo_matrix_init_scale(&size, em, em);
  cairo_matrix_init_identity(&ctm);
  return cairo_scaled_font_create(face.cairo, &size, &ctm, options);
}

// The caller must destroy the result, and must keep it alive as long as a ScaledFonts built on it
// may still create fonts.
cairo_font_options_t* LayoutOptions(TextRenderingHint hint) {
  cairo_font_options_t* o = cairo_font_options_create();
  // Typographic layout: design advances, never rounded to pixels.
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  // Grid-fitted hints get slight hinting, the others none. Advances stay unrounded in both cases,
  // because metric hinting is off.
  bool gridFit = hint == TextRenderingHintSingleBitPerPixelGridFit || hint == TextRenderingHintAntiAliasGridFit ||
                 hint == TextRenderingHintClearTypeGridFit || hint == TextRenderingHintSystemDefault;
  cairo_font_options_set_hint_style(o, gridFit ? CAIRO_HINT_STYLE_SLIGHT : CAIRO_HINT_STYLE_NONE);
  bool mono = hint == TextRenderingHintSingleBitPerPixel || hint == TextRenderingHintSingleBitPerPixelGridFit;
  cairo_font_options_set_antialias(o, mono ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
  return o;
}

// The text as drawn: prefix markers removed unless HotkeyPrefixNone.
// `marked` receives the indices (in the result) of prefixed characters.
std::wstring Prepare(const WCHAR* s, INT length, const GpStringFormat& fmt, std::vector<size_t>* marked = nullptr) {
  std::wstring in = length < 0 ? std::wstring(s) : std::wstring(s, static_cast<size_t>(length));
  if (fmt.hotkey == HotkeyPrefixNone) return in;
  std::wstring out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == L'&') {
      if (i + 1 < in.size() && in[i + 1] == L'&') {
        out += L'&';
        ++i;
        continue;
      }
      // out.size() is the index the next kept character will take. A marker at the very end has no
      // character to mark and is simply dropped.
      if (marked && i + 1 < in.size()) marked->push_back(out.size());
      continue;  // the prefix marker itself is not drawn
    }
    out += in[i];
  }
  return out;
}

// The scaled fonts of one layout or drawing call, one per face used.
class ScaledFonts {
 public:
  // Borrows the options without copying them, so they must outlive the last call to For that
  // creates a font.
  ScaledFonts(double em, const cairo_font_options_t* options) : em_(em), options_(options) {}
  ~ScaledFonts() {
    for (auto& [face, sf] : fonts_) cairo_scaled_font_destroy(sf);
  }
  ScaledFonts(const ScaledFonts&) = delete;
  ScaledFonts& operator=(const ScaledFonts&) = delete;
  // The returned font belongs to this object; callers must not destroy it or use it after the
  // object is gone.
  cairo_scaled_font_t* For(const Face* face) {
    auto it = fonts_.find(face);
    if (it != fonts_.end()) return it->second;
    cairo_scaled_font_t* sf = ScaledFont(*face, em_, options_);
    fonts_[face] = sf;
    return sf;
  }

 private:
  double em_;
  const cairo_font_options_t* options_;
  std::map<const Face*, cairo_scaled_font_t*> fonts_;
};

// Returns 0, FreeType's index for a missing glyph, when the face lacks the character or cannot be
// locked. MakeLayout takes 0 as the cue to try a fallback.
unsigned long GlyphIndex(cairo_scaled_font_t* sf, wchar_t ch) {
  unsigned long g = 0;
  // Under cairo's face lock: FreeType faces are not thread-safe.
  if (FT_Face ft = cairo_ft_scaled_font_lock_face(sf)) {
    g = FT_Get_Char_Index(ft, static_cast<FT_ULong>(ch));
    cairo_ft_scaled_font_unlock_face(sf);
  }
  return g;
}

// Works in three passes: choose a glyph and face for each character, break paragraphs into lines,
// then drop lines that do not fit and align the rest. Metrics for line height and baseline come
// from the primary face only. text must already have gone through Prepare.
Layout MakeLayout(const Face& face, double em, const std::wstring& text, const RectF& rect, const GpStringFormat& fmt,
                  ScaledFonts& fonts, INT style) {
  Layout L;
  L.em = em;
  double scale = em / face.unitsPerEm;
  L.ascent = face.cellAscent * scale;
  L.lineHeight = face.lineSpacing * scale;
  // Room left at both ends of a line unless the format is typographic: an em of 12 gives 2 pixels
  // a side, so a 100-pixel rectangle leaves 96 for text.
  double pad = fmt.typographic ? 0.0 : em / 6.0;
  if (text.empty()) {
    // GDI+ measures an empty string as an empty rectangle at the origin.
    L.bounds = RectF(rect.X, rect.Y, 0, 0);
    return L;
  }
  // A width of zero or less means unbounded, so nothing wraps and X acts as an anchor for
  // alignment.
  bool wrap = rect.Width > 0 && !(fmt.flags & StringFormatFlagsNoWrap);
  double avail = rect.Width > 0 ? std::max(0.0, rect.Width - 2 * pad) : 1e30;

  std::vector<unsigned long> allGlyphs(text.size());
  std::vector<const Face*> allFaces(text.size(), &face);
  cairo_scaled_font_t* primary = fonts.For(&face);
  bool fallback = !(fmt.flags & StringFormatFlagsNoFontFallback);
  for (size_t i = 0; i < text.size(); ++i) {
    allGlyphs[i] = GlyphIndex(primary, text[i]);
    // Control characters are left out of the search; they need no visible glyph. When no fallback
    // helps, the character keeps glyph 0 of the primary face.
    if (allGlyphs[i] == 0 && fallback && text[i] >= 0x20) {
      if (const Face* other = FallbackFace(text[i], style)) {
        unsigned long g = GlyphIndex(fonts.For(other), text[i]);
        if (g) {
          allGlyphs[i] = g;
          allFaces[i] = other;
        }
      }
    }
  }
  auto advance = [&](size_t at, unsigned long& glyph) {
    glyph = allGlyphs[at];
    if (text[at] < 0x20) return 0.0;  // control characters take no room
    cairo_glyph_t g{glyph, 0, 0};
    cairo_text_extents_t e;
    // Measured with the face that will draw the glyph, since a fallback face has its own advances.
    cairo_scaled_font_glyph_extents(fonts.For(allFaces[at]), &g, 1, &e);
    return e.x_advance;
  };

  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(L'\n', pos);
    if (end == std::wstring::npos) end = text.size();
    std::wstring para = text.substr(pos, end - pos);
    // Makes "\r\n" count as a single break instead of leaving the carriage return in the line.
    if (!para.empty() && para.back() == L'\r') para.pop_back();
    std::vector<unsigned long> glyphs(para.size());
    std::vector<double> adv(para.size());
    for (size_t i = 0; i < para.size(); ++i) adv[i] = advance(pos + i, glyphs[i]);
    size_t i = 0;
    // The body runs at least once, so an empty paragraph still yields an empty line: "a\n\nb"
    // gives three lines.
    do {
      Line line;
      double x = 0, lastWordEnd = 0;
      size_t lineStart = i, breakAt = std::string::npos;
      size_t j = i;
      for (; j < para.size(); ++j) {
        bool blank = para[j] == L' ' || para[j] == L'\t';
        // Blanks never cause a wrap and may hang past the edge. The first character of a line is
        // always accepted, however narrow the rectangle, or the loop would not advance. The small
        // tolerance keeps rounding from wrapping text that fits exactly.
        if (!blank && wrap && x + adv[j] > avail + 1e-6 && j > lineStart) {
          // With advances of 10 and 35 available, "ab cd" overflows at c (30 + 10), which is also
          // the last word start, so the line is "ab ". A word with no break before it, such as
          // "abcdef", is cut after three characters.
          if (breakAt != std::string::npos) j = breakAt;  // back to the last word start
          break;
        }
        if (blank) lastWordEnd = std::max(lastWordEnd, x);
        x += adv[j];
        if (!blank) lastWordEnd = x;
        // In a run of spaces only the last one sets the break, so the next line begins with the
        // word: in "a  b" it is index 3.
        if (blank && j + 1 < para.size() && para[j + 1] != L' ') breakAt = j + 1;
      }
      double penX = 0;
      for (size_t k = lineStart; k < j; ++k) {
        line.glyphs.push_back(glyphs[k]);
        line.faces.push_back(allFaces[pos + k]);
        line.x.push_back(penX);
        penX += adv[k];
      }
      line.chars = static_cast<int>(j - lineStart);
      // Offset by pos because lines index the whole text, not the paragraph; the hotkey marks are
      // matched against it.
      line.start = pos + lineStart;
      double trailing = penX;
      // Takes off the advances of trailing spaces and tabs, so "ab " above measures 20 rather than
      // 30. Alignment then ignores blanks unless the format asks to measure them.
      for (size_t k = j; k-- > lineStart && (para[k] == L' ' || para[k] == L'\t');) trailing -= adv[k];
      line.width = (fmt.flags & StringFormatFlagsMeasureTrailingSpaces) ? penX : trailing;
      (void)lastWordEnd;
      L.lines.push_back(std::move(line));
      // Blanks at a wrap point do not start the next line.
      while (j < para.size() && wrap && j > lineStart && para[j] == L' ') ++j;
      i = j;
    } while (i < para.size());
    if (end == text.size()) break;
    pos = end + 1;
  }

  size_t maxLines = L.lines.size();
  // A height of zero or less sets no limit. At 25 pixels with lines of 10, two lines fit whole and
  // a third in part: the line limit flag keeps two, otherwise three stay. The tolerance stops
  // 2.9999999 from losing a line.
  if (rect.Height > 0) {
    double fit = rect.Height / L.lineHeight;
    size_t whole = static_cast<size_t>(std::floor(fit + 1e-6));
    size_t partial = static_cast<size_t>(std::ceil(fit - 1e-6));
    maxLines = std::min(maxLines, (fmt.flags & StringFormatFlagsLineLimit) ? whole : partial);
  }
  L.lines.resize(maxLines);
  // Counted after the cut, so vertical alignment places only the lines that remain.
  double total = L.lines.size() * L.lineHeight;
  double top = rect.Y;
  if (rect.Height > 0) {
    if (fmt.lineAlign == StringAlignmentCenter) top += (rect.Height - total) / 2;
    if (fmt.lineAlign == StringAlignmentFar) top += rect.Height - total;
  } else {
    // Without a height, Y is the anchor: centred text straddles it and far-aligned text ends at
    // it.
    if (fmt.lineAlign == StringAlignmentCenter) top -= total / 2;
    if (fmt.lineAlign == StringAlignmentFar) top -= total;
  }
  double minX = 1e30, maxW = 0;
  for (size_t n = 0; n < L.lines.size(); ++n) {
    Line& line = L.lines[n];
    line.top = top + n * L.lineHeight;
    if (rect.Width > 0) {
      // Negative when an unwrapped line is wider than the rectangle; a centred line then sticks
      // out equally on both sides.
      double room = rect.Width - 2 * pad - line.width;
      line.left = rect.X + pad + (fmt.align == StringAlignmentCenter ? room / 2 : fmt.align == StringAlignmentFar ? room : 0);
    } else {
      // Without a width, X is the anchor. Far alignment starts the text at X - width - pad, so the
      // padded box ends exactly at X; centring puts the middle of the text on X.
      line.left = rect.X + pad -
                  (fmt.align == StringAlignmentCenter ? line.width / 2 + pad : fmt.align == StringAlignmentFar ? line.width + 2 * pad : 0);
    }
    minX = std::min(minX, line.left);
    maxW = std::max(maxW, line.width);
    L.fitted += line.chars;
  }
  // Happens when not one line fits under the line limit; without this the bounds would start at
  // the 1e30 placeholder.
  if (L.lines.empty()) minX = rect.X + pad;
  // The padding removed from the available width is added back, so the bounds cover the padded box
  // and not just the ink.
  L.bounds = RectF(static_cast<REAL>(minX - pad), static_cast<REAL>(top), static_cast<REAL>(maxW + 2 * pad),
                   static_cast<REAL>(total));
  return L;
}

// One shared instance for callers that pass no format; it is handed out as const because every
// such call reads it.
const GpStringFormat& DefaultFormat() {
  static GpStringFormat f;
  return f;
}

}  // namespace

double GpFont::PixelEm() const { return emSize * UnitToPixels(unit); }

namespace Gdiplus::DllExports {

// ---- families ----
GpStatus GdipCreateFontFamilyFromName(const WCHAR* name, GpFontCollection* collection, GpFontFamily** family) {
  GP_CHECK(name && family);
  if (!Started()) return GdiplusNotInitialized;
  if (collection) return NotImplemented;  // private collections are not available
  GpFontFamily f;
  Status s = ResolveFamily(name, f);
  if (s != Ok) return s;
  *family = new GpFontFamily(f);
  return Ok;
}

GpStatus GdipCloneFontFamily(GpFontFamily* family, GpFontFamily** clone) {
  GP_CHECK(family && clone);
  *clone = new GpFontFamily(*family);
  return Ok;
}

// Families refer to faces by name only, so deleting one leaves the cached faces alone.
GpStatus GdipDeleteFontFamily(GpFontFamily* family) {
  GP_CHECK(family);
  delete family;
  return Ok;
}

GpStatus GdipGetGenericFontFamilySansSerif(GpFontFamily** family) { return GenericFamily(0x20, family); }
GpStatus GdipGetGenericFontFamilySerif(GpFontFamily** family) { return GenericFamily(0x10, family); }
GpStatus GdipGetGenericFontFamilyMonospace(GpFontFamily** family) { return GenericFamily(0x31, family); }

GpStatus GdipGetFamilyName(const GpFontFamily* family, WCHAR name[32], LANGID) {
  GP_CHECK(family && name);
  // The caller's buffer must hold 32 characters; wcsncpy adds no terminator when it copies all 31,
  // hence the explicit zero.
  std::wcsncpy(name, family->name.c_str(), 31);
  name[31] = 0;
  return Ok;
}

GpStatus GdipIsStyleAvailable(const GpFontFamily* family, INT style, BOOL* available) {
  GP_CHECK(family && available);
  // Missing bold or italic faces are synthesised.
  *available = FaceFor(*family, style) != nullptr;
  return Ok;
}

// Each generated function returns a metric in the font's design units, rounded to the nearest
// integer, for the face that the family and style resolve to.
#define GP_METRIC(Name, field)                                                   \
  GpStatus Gdip##Name(const GpFontFamily* family, INT style, UINT16* value) {    \
    GP_CHECK(family && value);                                                  \
    const Face* f = FaceFor(*family, style);                                    \
    if (!f) return FontStyleNotFound;                                           \
    *value = static_cast<UINT16>(std::lround(f->field));                        \
    return Ok;                                                                  \
  }
GP_METRIC(GetEmHeight, unitsPerEm)
GP_METRIC(GetCellAscent, cellAscent)
GP_METRIC(GetCellDescent, cellDescent)
GP_METRIC(GetLineSpacing, lineSpacing)

// ---- fonts ----
GpStatus GdipCreateFont(const GpFontFamily* family, REAL emSize, INT style, INT unit, GpFont** font) {
  GP_CHECK(family && font && emSize > 0);
  if (!Started()) return GdiplusNotInitialized;
  if (unit == UnitDisplay || unit < UnitWorld || unit > UnitMillimeter) return InvalidParameter;
  // Checked here so that an unusable family fails at creation. The face itself is not stored;
  // later calls find it again through the cache.
  if (!FaceFor(*family, style)) return FontStyleNotFound;
  auto* f = new GpFont;
  f->family = *family;
  f->emSize = emSize;
  f->style = style;
  f->unit = static_cast<Unit>(unit);
  *font = f;
  return Ok;
}

// hdc is only required to be non-null; the font is built from the LOGFONTW alone.
GpStatus GdipCreateFontFromLogfontW(HDC hdc, const LOGFONTW* logfont, GpFont** font) {
  GP_CHECK(hdc && logfont && font);
  if (!Started()) return GdiplusNotInitialized;
  auto realised = sonvera::gdi::text::Font::Create(*logfont);
  if (!realised) return NotTrueTypeFont;
  GpFontFamily family;
  family.face = logfont->lfFaceName[0] ? std::wstring(logfont->lfFaceName) : realised->ActualFamily();
  family.name = logfont->lfFaceName[0] ? realised->FaceName() : realised->ActualFamily();
  family.pitchAndFamily = logfont->lfPitchAndFamily;
  // Weights are reduced to two: 600 and above count as bold, anything lighter as regular.
  INT style = (logfont->lfWeight >= 600 ? FontStyleBold : 0) | (logfont->lfItalic ? FontStyleItalic : 0) |
              (logfont->lfUnderline ? FontStyleUnderline : 0) | (logfont->lfStrikeOut ? FontStyleStrikeout : 0);
  const Face* face = FaceFor(family, style);
  if (!face) return NotTrueTypeFont;
  double em;
  if (logfont->lfHeight < 0)
    em = -logfont->lfHeight;
  else {
    // A positive height is the cell: ascent + descent.
    double cell = logfont->lfHeight > 0 ? logfont->lfHeight : realised->Metrics().tmHeight;
    // Scales the cell height back to an em height. With 2048 units per em and a cell of 1854 + 434
    // = 2288 units, a height of 20 gives an em of about 17.9.
    em = cell * face->unitsPerEm / (face->cellAscent + face->cellDescent);
  }
  auto* f = new GpFont;
  f->family = family;
  f->emSize = static_cast<REAL>(em);
  f->style = style;
  f->unit = UnitWorld;
  f->charSet = logfont->lfCharSet;
  *font = f;
  return Ok;
}

GpStatus GdipCreateFontFromDC(HDC hdc, GpFont** font) {
  GP_CHECK(hdc && font);
  HGDIOBJ current = GetCurrentObject(hdc, OBJ_FONT);
  LOGFONTW lf{};
  // A short or failed read leaves the structure incomplete, so anything but the full size is
  // rejected.
  if (!current || GetObjectW(current, sizeof lf, &lf) != static_cast<int>(sizeof lf)) return InvalidParameter;
  return GdipCreateFontFromLogfontW(hdc, &lf, font);
}

GpStatus GdipCloneFont(GpFont* font, GpFont** clone) {
  GP_CHECK(font && clone);
  *clone = new GpFont(*font);
  return Ok;
}

GpStatus GdipDeleteFont(GpFont* font) {
  GP_CHECK(font);
  delete font;
  return Ok;
}

GpStatus GdipGetFamily(GpFont* font, GpFontFamily** family) {
  GP_CHECK(font && family);
  *family = new GpFontFamily(font->family);
  return Ok;
}

GpStatus GdipGetFontStyle(GpFont* font, INT* style) {
  GP_CHECK(font && style);
  *style = font->style;
  return Ok;
}

GpStatus GdipGetFontSize(GpFont* font, REAL* size) {
  GP_CHECK(font && size);
  *size = font->emSize;
  return Ok;
}

GpStatus GdipGetFontUnit(GpFont* font, Unit* unit) {
  GP_CHECK(font && unit);
  *unit = font->unit;
  return Ok;
}

GpStatus GdipGetFontHeightGivenDPI(const GpFont* font, REAL dpi, REAL* height) {
  GP_CHECK(font && height && dpi > 0);
  const Face* f = FaceFor(font->family, font->style);
  if (!f) return FontStyleNotFound;
  // World and pixel sizes ignore dpi. Others scale with it: 12 points at 144 dpi give 16 * 1.5 =
  // 24 pixels of em, which lineSpacing / unitsPerEm then turns into a line height.
  double em = font->unit == UnitWorld || font->unit == UnitPixel ? font->emSize
                                                                 : font->emSize * UnitToPixels(font->unit) * dpi / 96.0;
  *height = static_cast<REAL>(f->lineSpacing * em / f->unitsPerEm);
  return Ok;
}

GpStatus GdipGetFontHeight(const GpFont* font, const GpGraphics*, REAL* height) {
  return GdipGetFontHeightGivenDPI(font, 96, height);
}

GpStatus GdipGetLogFontW(GpFont* font, GpGraphics*, LOGFONTW* logfont) {
  GP_CHECK(font && logfont);
  *logfont = LOGFONTW{};
  // Negative because the value is an em height, not a cell height: 12 points become -16.
  // GdipCreateFontFromLogfontW reads the sign the same way.
  logfont->lfHeight = -static_cast<LONG>(std::lround(font->PixelEm()));
  logfont->lfWeight = (font->style & FontStyleBold) ? 700 : 400;
  logfont->lfItalic = (font->style & FontStyleItalic) ? 1 : 0;
  logfont->lfUnderline = (font->style & FontStyleUnderline) ? 1 : 0;
  logfont->lfStrikeOut = (font->style & FontStyleStrikeout) ? 1 : 0;
  logfont->lfCharSet = font->charSet;
  logfont->lfQuality = 0;
  std::wcsncpy(logfont->lfFaceName, font->family.name.c_str(), 31);
  return Ok;
}

// ---- strings ----
GpStatus GdipMeasureString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                           const RectF* layout, const GpStringFormat* format, RectF* bounds, INT* codepointsFitted,
                           INT* linesFilled) {
  GP_CHECK(graphics && string && font && layout && bounds);
  const Face* face = FaceFor(font->family, font->style);
  if (!face) return FontStyleNotFound;
  const GpStringFormat& fmt = format ? *format : DefaultFormat();
  cairo_font_options_t* o = LayoutOptions(graphics->st.textHint);
  Layout L;
  {
    // The inner scope destroys the scaled fonts before the options they borrow are released, while
    // the layout outlives both.
    ScaledFonts fonts(font->PixelEm(), o);
    L = MakeLayout(*face, font->PixelEm(), Prepare(string, length, fmt), *layout, fmt, fonts, font->style);
  }
  cairo_font_options_destroy(o);
  *bounds = L.bounds;
  if (codepointsFitted) *codepointsFitted = L.fitted;
  if (linesFilled) *linesFilled = static_cast<INT>(L.lines.size());
  return Ok;
}

GpStatus GdipDrawString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                        const RectF* layout, const GpStringFormat* format, const GpBrush* brush) {
  GP_CHECK(graphics && string && font && layout && brush && Impl(brush));
  const Face* face = FaceFor(font->family, font->style);
  if (!face) return FontStyleNotFound;
  const GpStringFormat& fmt = format ? *format : DefaultFormat();
  Canvas c;
  Status s = c.Begin(graphics);
  // Leaves before the font options are allocated, so there is nothing to release. When the canvas
  // asks to skip, the call reports Ok without drawing.
  if (s != Ok || c.skip) return s;
  double em = font->PixelEm();
  cairo_font_options_t* o = LayoutOptions(graphics->st.textHint);
  ScaledFonts fonts(em, o);
  std::vector<size_t> marked;
  Layout L = MakeLayout(*face, em, Prepare(string, length, fmt, &marked), *layout, fmt, fonts, font->style);
  // Cuts off the partly visible last line that MakeLayout keeps without the line limit flag. Both
  // sides must be positive, since an unbounded rectangle has no area to clip to.
  if (!(fmt.flags & StringFormatFlagsNoClip) && layout->Width > 0 && layout->Height > 0) {
    cairo_rectangle(c.cr, layout->X, layout->Y, layout->Width, layout->Height);
    cairo_clip(c.cr);
  }
  cairo_set_font_size(c.cr, em);
  cairo_set_font_options(c.cr, o);
  sonvera::gdiplus::SetBrush(c.cr, brush);
  double scale = em / face->unitsPerEm;
  for (const Line& line : L.lines) {
    double baseline = line.top + L.ascent;
    // One run of glyphs per face.
    for (size_t i = 0; i < line.glyphs.size();) {
      size_t j = i;
      std::vector<cairo_glyph_t> glyphs;
      // Faces are compared by address, which works because the cache holds one Face per file and
      // style. Faces A A B A make three runs.
      for (; j < line.glyphs.size() && line.faces[j] == line.faces[i]; ++j)
        glyphs.push_back(cairo_glyph_t{line.glyphs[j], line.left + line.x[j], baseline});
      cairo_set_font_face(c.cr, line.faces[i]->cairo);
      cairo_show_glyphs(c.cr, glyphs.data(), static_cast<int>(glyphs.size()));
      i = j;
    }
    if (fmt.hotkey == HotkeyPrefixShow) {
      // The prefixed character is underlined.
      for (size_t m : marked) {
        // Marks index the whole prepared text, so each line picks out those that fall inside its
        // own range.
        if (m < line.start || m >= line.start + line.x.size()) continue;
        size_t k = m - line.start;
        double x0 = line.left + line.x[k];
        // The underline runs to the next glyph's pen position; the last glyph has none, so the
        // line's width closes it.
        double x1 = k + 1 < line.x.size() ? line.left + line.x[k + 1] : line.left + line.width;
        cairo_rectangle(c.cr, x0, baseline + face->underlinePos * scale, x1 - x0, face->underlineThickness * scale);
        cairo_fill(c.cr);
      }
    }
    if (font->style & FontStyleUnderline) {
      // One bar across the whole line, using the primary face's metrics even where fallback glyphs
      // appear, so its height does not jump.
      cairo_rectangle(c.cr, line.left, baseline + face->underlinePos * scale, line.width,
                      face->underlineThickness * scale);
      cairo_fill(c.cr);
    }
    if (font->style & FontStyleStrikeout) {
      cairo_rectangle(c.cr, line.left, baseline - face->strikePos * scale, line.width, face->strikeThickness * scale);
      cairo_fill(c.cr);
    }
  }
  cairo_font_options_destroy(o);
  return Ok;
}

// emSize is used as it stands, in the path's own units, with no unit conversion. The outlines are
// gathered on a scratch cairo context and then copied into the path's points and types.
GpStatus GdipAddPathString(GpPath* path, const WCHAR* string, INT length, const GpFontFamily* family, INT style,
                           REAL emSize, const RectF* layout, const GpStringFormat* format) {
  GP_CHECK(path && string && family && layout && emSize > 0);
  const Face* face = FaceFor(*family, style);
  if (!face) return FontStyleNotFound;
  const GpStringFormat& fmt = format ? *format : DefaultFormat();
  // This hint is not grid-fitted, so the outlines are taken unhinted and do not depend on any
  // device's text settings.
  cairo_font_options_t* o = LayoutOptions(TextRenderingHintAntiAlias);
  ScaledFonts fonts(emSize, o);
  Layout L = MakeLayout(*face, emSize, Prepare(string, length, fmt), *layout, fmt, fonts, style);
  // An unbounded surface: on a small image surface cairo leaves out the
  // glyphs that lie beyond its extent.
  cairo_surface_t* scratch = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
  cairo_t* cr = cairo_create(scratch);
  for (const Line& line : L.lines) {
    for (size_t i = 0; i < line.glyphs.size();) {
      size_t j = i;
      std::vector<cairo_glyph_t> glyphs;
      for (; j < line.glyphs.size() && line.faces[j] == line.faces[i]; ++j)
        glyphs.push_back(cairo_glyph_t{line.glyphs[j], line.left + line.x[j], line.top + L.ascent});
      // The very scaled fonts used for measuring, so the outlines match the advances that placed
      // them.
      cairo_set_scaled_font(cr, fonts.For(line.faces[i]));
      // Appends to the context's current path, so a single copy after the loop holds every line.
      cairo_glyph_path(cr, glyphs.data(), static_cast<int>(glyphs.size()));
      i = j;
    }
  }
  cairo_path_t* p = cairo_copy_path(cr);
  // Each glyph contour becomes a closed figure.
  path->newFigure = true;
  // header.length counts the header and its points, so the step is 2 for a move or line, 4 for a
  // curve and 1 for a close. A failed copy skips the loop.
  for (int i = 0; p->status == CAIRO_STATUS_SUCCESS && i < p->num_data; i += p->data[i].header.length) {
    const cairo_path_data_t* d = &p->data[i];
    // Element 0 is the header, so the points start at index 1.
    auto pt = [&](int k) { return PointF(static_cast<REAL>(d[k].point.x), static_cast<REAL>(d[k].point.y)); };
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
        path->newFigure = true;
        path->LineTo(pt(1));
        break;
      case CAIRO_PATH_LINE_TO: path->LineTo(pt(1)); break;
      case CAIRO_PATH_CURVE_TO:
        // A curve adds its two control points and its end point; the start is the point already
        // last in the path.
        for (int k = 1; k <= 3; ++k) {
          path->points.push_back(pt(k));
          path->types.push_back(PathPointTypeBezier);
        }
        break;
      case CAIRO_PATH_CLOSE_PATH: path->Close(); break;
    }
  }
  // Keeps whatever the caller adds next from being joined to the last glyph.
  path->newFigure = true;
  cairo_path_destroy(p);
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  cairo_font_options_destroy(o);
  return Ok;
}

GpStatus GdipAddPathStringI(GpPath* path, const WCHAR* string, INT length, const GpFontFamily* family, INT style,
                            REAL emSize, const Rect* layout, const GpStringFormat* format) {
  // Must come before the conversion below, which reads through layout; the other arguments are
  // checked by the call it forwards to.
  GP_CHECK(layout);
  RectF r(static_cast<REAL>(layout->X), static_cast<REAL>(layout->Y), static_cast<REAL>(layout->Width),
          static_cast<REAL>(layout->Height));
  return GdipAddPathString(path, string, length, family, style, emSize, &r, format);
}

}  // namespace Gdiplus::DllExports
