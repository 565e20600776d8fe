// Fonts: LOGFONTW -> fontconfig match -> FreeType face, with the integer
// metrics GDI reports for TrueType fonts, and drawing through cairo-ft.

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/win32/base/Text.h"
#include "platform/win32/gdi/text/FontEngine.h"
#include "platform/win32/gdi/text/detail/FontConfig.h"

namespace sonvera::gdi::text {

namespace {

// lfHeight 0 asks for "a default height"; GDI's font mapper answers with a
// 16-pixel cell on a 96-DPI display.
constexpr LONG kDefaultCellHeight = 16;

std::wstring FaceOf(const LOGFONTW& lf) {
  size_t n = 0;
  while (n < LF_FACESIZE && lf.lfFaceName[n] != 0) {
    ++n;
  }
  return std::wstring(lf.lfFaceName, n);
}

bool IsControl(wchar_t c) {
  return (c >= 0 && c < 0x20) || c == 0x7F;
}

std::string GetString(FcPattern* p, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(p, object, 0, &value) == FcResultMatch && value != nullptr) {
    return reinterpret_cast<const char*>(value);
  }
  return {};
}

void DoneFaceUnderLock(void* face) {
  std::lock_guard<std::mutex> guard(detail::FreeTypeLock());
  FT_Done_Face(static_cast<FT_Face>(face));
}

const cairo_user_data_key_t kFaceKey{};

// A cairo face over a FreeType face of its own: cairo sets sizes on the
// face it draws with, which would disturb a face used for metrics. The
// FreeType face lives as long as cairo keeps the font face.
cairo_font_face_t* OpenCairoFace(const std::string& file, int index, bool embolden) {
  FT_Face drawFace = nullptr;
  {
    std::lock_guard<std::mutex> guard(detail::FreeTypeLock());
    if (FT_New_Face(detail::FreeTypeLibrary(), file.c_str(), index, &drawFace) != 0) {
      return nullptr;
    }
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(drawFace, 0);
  if (cairo_font_face_set_user_data(face, &kFaceKey, drawFace, DoneFaceUnderLock) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    DoneFaceUnderLock(drawFace);
    return nullptr;
  }
  if (embolden) {
    cairo_ft_font_face_set_synthesize(face, CAIRO_FT_SYNTHESIZE_BOLD);
  }
  return face;
}

// A face glyphs come from: [0] the matched font, then the fonts that
// supplied characters it lacks (GDI's font linking does the same for
// scripts the face has no glyphs for).
struct GlyphFace {
  std::string file;
  FT_Face ft = nullptr;  // metrics, under Font::Impl::mu
  cairo_font_face_t* cairo = nullptr;
  bool embolden = false;
  bool oblique = false;
};

struct GlyphInfo {
  unsigned face = 0;
  unsigned index = 0;
  int advance = 0;
};

// Enough for a handful of scripts in one string; further characters fall
// back to the matched face's missing-glyph box.
constexpr size_t kMaxFaces = 16;

}  // namespace

struct Font::Impl {
  LOGFONTW logical{};
  std::wstring requestedFace;
  std::wstring actualFamily;
  std::wstring faceName;  // what GetTextFaceW answers
  std::string file;
  int index = 0;

  bool embolden = false;
  bool obliqueSynthesis = false;
  double ppemX = 0;  // em size in pixels, horizontally (lfWidth) and vertically
  double ppemY = 0;
  TextMetrics metrics;
  FontSignature signature;
  DesignMetrics design;
  int underlineOffset = 0;  // rows below the baseline to the underline's top
  int underlineThickness = 1;
  int strikeOffset = 0;  // rows above the baseline to the strike-out's top
  int strikeThickness = 1;
  cairo_antialias_t antialias = CAIRO_ANTIALIAS_GRAY;

  // The metrics face; FT_Face is not thread-safe, so every use of a face
  // and of the caches is under mu. Lock order: mu, then fontconfig's lock,
  // then FreeType's.
  mutable std::mutex mu;
  FT_Face face = nullptr;
  mutable std::vector<std::unique_ptr<GlyphFace>> faces;  // [0]: face above
  mutable std::unordered_map<wchar_t, GlyphInfo> glyphs;

  ~Impl() {
    for (auto& f : faces) {
      if (f->cairo != nullptr) {
        cairo_font_face_destroy(f->cairo);
      }
      if (f->ft != nullptr) {
        DoneFaceUnderLock(f->ft);
      }
    }
  }

  // The face index of a font that has c, opening it on first use; 0 when
  // no installed font has it (mu held).
  unsigned FallbackFor(wchar_t c) const {
    std::string fbFile;
    int fbIndex = 0;
    bool fbEmbolden = false;
    bool fbOblique = false;
    {
      std::lock_guard<std::mutex> guard(detail::FontConfigLock());
      FcPattern* pattern = FcPatternCreate();
      const std::string family = win32::WideToUtf8(actualFamily);
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
      FcCharSet* want = FcCharSetCreate();
      FcCharSetAddChar(want, static_cast<FcChar32>(c));
      FcPatternAddCharSet(pattern, FC_CHARSET, want);
      FcCharSetDestroy(want);
      const int weight = logical.lfWeight <= 0 ? FW_NORMAL : std::min<LONG>(logical.lfWeight, 1000);
      FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
      FcPatternAddInteger(pattern, FC_SLANT, logical.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
      FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
      FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
      FcDefaultSubstitute(pattern);
      FcResult result = FcResultNoMatch;
      FcPattern* match = FcFontMatch(nullptr, pattern, &result);
      FcPatternDestroy(pattern);
      if (match == nullptr) {
        return 0;
      }
      FcCharSet* has = nullptr;
      if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && has != nullptr &&
          FcCharSetHasChar(has, static_cast<FcChar32>(c))) {
        fbFile = GetString(match, FC_FILE);
        FcPatternGetInteger(match, FC_INDEX, 0, &fbIndex);
        FcBool emb = FcFalse;
        FcPatternGetBool(match, FC_EMBOLDEN, 0, &emb);
        int matchedWeight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight);
        fbEmbolden = emb == FcTrue || (weight >= FW_SEMIBOLD && FcWeightToOpenType(matchedWeight) < FW_SEMIBOLD);
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        fbOblique = logical.lfItalic && slant == FC_SLANT_ROMAN;
      }
      FcPatternDestroy(match);
    }
    if (fbFile.empty() || fbFile == file) {
      return 0;
    }
    for (unsigned i = 1; i < faces.size(); ++i) {
      if (faces[i]->file == fbFile) {
        return i;
      }
    }
    if (faces.size() >= kMaxFaces) {
      return 0;
    }
    auto gf = std::make_unique<GlyphFace>();
    gf->file = fbFile;
    gf->embolden = fbEmbolden;
    gf->oblique = fbOblique;
    {
      std::lock_guard<std::mutex> guard(detail::FreeTypeLock());
      if (FT_New_Face(detail::FreeTypeLibrary(), fbFile.c_str(), fbIndex, &gf->ft) != 0) {
        return 0;
      }
    }
    FT_Set_Char_Size(gf->ft, std::lround(ppemX * 64), std::lround(ppemY * 64), 72, 72);
    gf->cairo = OpenCairoFace(fbFile, fbIndex, fbEmbolden);
    faces.push_back(std::move(gf));
    return static_cast<unsigned>(faces.size() - 1);
  }

  // Face, glyph index and integer advance of one character (mu held).
  GlyphInfo Glyph(wchar_t c) const {
    auto it = glyphs.find(c);
    if (it != glyphs.end()) {
      return it->second;
    }
    GlyphInfo g;
    g.index = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
    if (g.index == 0 && !IsControl(c) && logical.lfCharSet != SYMBOL_CHARSET) {
      if (unsigned f = FallbackFor(c)) {
        g.face = f;
        g.index = FT_Get_Char_Index(faces[f]->ft, static_cast<FT_ULong>(c));
      }
    }
    const GlyphFace& gf = *faces[g.face];
    if (g.index == 0 && IsControl(c)) {
      // Control characters the font does not map take no room and show
      // nothing, as in Windows' text output through Uniscribe.
      g.advance = 0;
    } else if (FT_Load_Glyph(gf.ft, g.index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
      // Hinted advances are whole pixels already; round what remains so
      // every character advances by an integer, as GDI's widths do.
      g.advance = static_cast<int>((gf.ft->glyph->advance.x + 32) >> 6);
      if (gf.embolden && g.advance > 0) {
        g.advance += 1;  // GDI's simulated bold widens every glyph by a pixel
      }
    }
    glyphs.emplace(c, g);
    return g;
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

const LOGFONTW& Font::Logical() const { return impl_->logical; }

std::wstring Font::FaceName() const { return impl_->faceName; }

std::wstring Font::ActualFamily() const { return impl_->actualFamily; }
std::string Font::FilePath() const { return impl_->file; }
TextMetrics Font::Metrics() const { return impl_->metrics; }
FontSignature Font::Signature() const { return impl_->signature; }
DesignMetrics Font::Design() const { return impl_->design; }
int Font::UnderlineOffset() const { return impl_->underlineOffset; }
int Font::UnderlineThickness() const { return impl_->underlineThickness; }

void Font::Advances(const wchar_t* s, int n, int* out) const {
  if (s == nullptr || out == nullptr || n <= 0) {
    return;
  }
  std::lock_guard<std::mutex> guard(impl_->mu);
  for (int i = 0; i < n; ++i) {
    out[i] = impl_->Glyph(s[i]).advance;
  }
}

SIZE Font::Extent(const wchar_t* s, int n) const {
  SIZE size{0, impl_->metrics.tmHeight};
  if (s == nullptr || n <= 0) {
    return size;
  }
  std::lock_guard<std::mutex> guard(impl_->mu);
  for (int i = 0; i < n; ++i) {
    size.cx += impl_->Glyph(s[i]).advance;
  }
  return size;
}

void Font::Draw(cairo_t* cr, double x, double yBaseline, const wchar_t* s, int n, const int* dx,
                uint32_t rgb) const {
  if (cr == nullptr || s == nullptr || n <= 0) {
    return;
  }
  const Impl& im = *impl_;
  // One glyph run per face the characters come from.
  std::vector<std::vector<cairo_glyph_t>> runs;
  std::vector<std::pair<cairo_font_face_t*, bool>> runFaces;  // (face, oblique)
  double pen = 0;
  {
    std::lock_guard<std::mutex> guard(im.mu);
    runs.resize(im.faces.size());
    for (int i = 0; i < n; ++i) {
      GlyphInfo g = im.Glyph(s[i]);
      if (g.face >= runs.size()) {
        runs.resize(im.faces.size());
      }
      if (!(g.index == 0 && IsControl(s[i])) && s[i] != L'\t') {
        runs[g.face].push_back(cairo_glyph_t{g.index, pen, 0.0});
      }
      pen += dx != nullptr ? dx[i] : g.advance;
    }
    for (size_t f = 0; f < runs.size(); ++f) {
      runFaces.emplace_back(im.faces[f]->cairo, im.faces[f]->oblique);
    }
  }

  cairo_save(cr);
  cairo_translate(cr, x, yBaseline);
  // lfEscapement is counter-clockwise in tenths of a degree on a y-up page;
  // cairo's y axis points down, hence the sign.
  const double angle = im.logical.lfEscapement / 10.0 * M_PI / 180.0;
  if (angle != 0) {
    cairo_rotate(cr, -angle);
  }
  cairo_set_source_rgb(cr, (rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0);

  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, im.antialias);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  for (size_t f = 0; f < runs.size(); ++f) {
    if (runs[f].empty() || runFaces[f].first == nullptr) {
      continue;
    }
    cairo_set_font_face(cr, runFaces[f].first);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, im.ppemX, im.ppemY);
    if (runFaces[f].second) {
      m.xy = -0.2 * im.ppemY;  // the shear fontconfig asks for when it synthesises italics
    }
    cairo_set_font_matrix(cr, &m);
    cairo_show_glyphs(cr, runs[f].data(), static_cast<int>(runs[f].size()));
  }

  if (im.logical.lfUnderline || im.logical.lfStrikeOut) {
    if (angle == 0) {
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);  // whole rows, as GDI draws them
    }
    if (im.logical.lfUnderline) {
      cairo_rectangle(cr, 0, im.underlineOffset, pen, im.underlineThickness);
    }
    if (im.logical.lfStrikeOut) {
      cairo_rectangle(cr, 0, -im.strikeOffset, pen, im.strikeThickness);
    }
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

namespace {

// Keyed by the LOGFONTW's bytes (the face up to its NUL), so
// CreateFontIndirectW on the same description shares one realised font;
// Logical() stays exactly what that description was.
std::string CacheKey(const LOGFONTW& lf) {
  LOGFONTW copy = lf;
  bool ended = false;
  for (int i = 0; i < LF_FACESIZE; ++i) {
    ended = ended || copy.lfFaceName[i] == 0;
    if (ended) {
      copy.lfFaceName[i] = 0;
    }
  }
  return std::string(reinterpret_cast<const char*>(&copy), sizeof(copy));
}

std::mutex& CacheLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::string, std::weak_ptr<const Font>>& Cache() {
  static auto* cache = new std::map<std::string, std::weak_ptr<const Font>>();
  return *cache;
}

// Matches the LOGFONTW against the installed fonts. Fills file, index,
// family and the synthesis flags; false when fontconfig has nothing.
bool MatchFace(const LOGFONTW& lf, std::wstring_view requested, Font::Impl& im) {
  std::string family = requested.empty() ? detail::DefaultFamily(lf.lfPitchAndFamily)
                                         : detail::SubstituteFamily(requested);
  if (family.empty()) {
    family = win32::WideToUtf8(requested);
  }
  std::lock_guard<std::mutex> guard(detail::FontConfigLock());
  if (!detail::EnsureFontConfig()) {
    return false;
  }
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // An unknown face falls back to a font of the asked-for kind, as the
  // Windows mapper weighs lfPitchAndFamily when the name does not match.
  const BYTE pf = lf.lfPitchAndFamily;
  const char* generic = (pf & 0xF0) == FF_ROMAN ? "serif"
                        : ((pf & 0xF0) == FF_MODERN || (pf & 0x0F) == FIXED_PITCH) ? "monospace"
                                                                                    : "sans-serif";
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
  const int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<LONG>(lf.lfWeight, 1000);
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  if (const char* lang = detail::CharsetLanguage(lf.lfCharSet)) {
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
  }
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) {
    return false;
  }
  im.file = GetString(match, FC_FILE);
  im.actualFamily = win32::Utf8ToWide(detail::GdiFamilyName(match));
  int index = 0;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  im.index = index;
  FcBool embolden = FcFalse;
  FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
  int slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(match, FC_SLANT, 0, &slant);
  int matchedWeight = FC_WEIGHT_REGULAR;
  FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight);
  FcPatternDestroy(match);
  // Fontconfig's rules embolden on their own when asked; if they did not,
  // follow GDI, which simulates bold when the request is at least semibold
  // and the face is lighter.
  im.embolden = embolden == FcTrue ||
                (weight >= FW_SEMIBOLD && FcWeightToOpenType(matchedWeight) < FW_SEMIBOLD);
  im.obliqueSynthesis = lf.lfItalic && slant == FC_SLANT_ROMAN;
  return !im.file.empty();
}

// Reads the sfnt tables and computes TEXTMETRICW the way GDI does for a
// TrueType font at this size.
void ComputeMetrics(const LOGFONTW& lf, Font::Impl& im) {
  FT_Face face = im.face;
  const double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));

  // GDI's ascent and descent are the OS/2 "Windows" values; fonts without
  // them fall back to the horizontal header.
  double winAscent = 0;
  double winDescent = 0;
  if (os2 != nullptr && os2->version != 0xFFFF && (os2->usWinAscent + os2->usWinDescent) > 0) {
    winAscent = os2->usWinAscent;
    winDescent = os2->usWinDescent;
  } else if (hhea != nullptr) {
    winAscent = hhea->Ascender;
    winDescent = -hhea->Descender;
  } else {
    winAscent = face->ascender;
    winDescent = -face->descender;
  }
  if (winAscent + winDescent <= 0) {
    winAscent = upem * 0.8;
    winDescent = upem * 0.2;
  }

  LONG height = lf.lfHeight == 0 ? kDefaultCellHeight : lf.lfHeight;
  // Negative: the em height; positive: the cell height (ascent + descent).
  double ppem = height < 0 ? -static_cast<double>(height) : height * upem / (winAscent + winDescent);
  // Beyond a few thousand pixels a glyph is bigger than any surface the
  // program draws on; the bound keeps cairo's glyph cache sane.
  ppem = std::clamp(ppem, 1.0, 4096.0);
  im.ppemY = ppem;
  double scaleY = ppem / upem;

  TextMetrics& tm = im.metrics;
  tm.tmAscent = std::lround(winAscent * scaleY);
  tm.tmDescent = std::lround(winDescent * scaleY);
  if (height > 0) {
    tm.tmDescent = height - tm.tmAscent;  // the cell is exactly what was asked for
  }
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - std::lround(ppem));
  if (hhea != nullptr) {
    // The TrueType rule: the line gap left after the Windows cell.
    double gap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
    tm.tmExternalLeading = std::max<LONG>(0, std::lround(gap * scaleY));
  }

  // lfWidth asks for an average character width; scale horizontally to it.
  double avgUnits = (os2 != nullptr && os2->version != 0xFFFF && os2->xAvgCharWidth > 0) ? os2->xAvgCharWidth : 0;
  im.ppemX = ppem;
  FT_Set_Char_Size(face, std::lround(ppem * 64), std::lround(ppem * 64), 72, 72);
  if (avgUnits <= 0) {
    // No OS/2 average: weigh the lower-case letters and the space by their
    // English frequencies, the OS/2 table's original xAvgCharWidth rule.
    static const int kWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20,
                                     56, 56, 17, 4, 49, 56, 71, 31, 10, 18, 3, 18, 2, 166};
    double sum = 0;
    for (int i = 0; i < 27; ++i) {
      const wchar_t c = i < 26 ? static_cast<wchar_t>(L'a' + i) : L' ';
      FT_UInt g = FT_Get_Char_Index(face, c);
      if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE) == 0) {
        sum += face->glyph->metrics.horiAdvance * kWeights[i];
      }
    }
    avgUnits = sum / 1000.0;
  }
  if (lf.lfWidth != 0 && avgUnits > 0) {
    im.ppemX = std::abs(static_cast<double>(lf.lfWidth)) * upem / avgUnits;
    FT_Set_Char_Size(face, std::lround(im.ppemX * 64), std::lround(ppem * 64), 72, 72);
  }
  const double scaleX = im.ppemX / upem;
  const int boldExtra = im.embolden ? 1 : 0;
  tm.tmAveCharWidth = std::lround(avgUnits * scaleX) + boldExtra;
  double maxAdvance = hhea != nullptr ? hhea->advance_Width_Max : face->max_advance_width;
  tm.tmMaxCharWidth = std::lround(maxAdvance * scaleX) + boldExtra;
  tm.tmWeight = im.embolden ? FW_BOLD : (os2 != nullptr && os2->version != 0xFFFF && os2->usWeightClass > 0
                                             ? os2->usWeightClass
                                             : FW_NORMAL);
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  if (os2 != nullptr && os2->version != 0xFFFF) {
    tm.tmFirstChar = static_cast<wchar_t>(os2->usFirstCharIndex);
    tm.tmLastChar = static_cast<wchar_t>(os2->usLastCharIndex);
  } else {
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFF;
  }
  tm.tmDefaultChar = (os2 != nullptr && os2->version >= 2 && os2->version != 0xFFFF && os2->usDefaultChar != 0)
                         ? static_cast<wchar_t>(os2->usDefaultChar)
                         : static_cast<wchar_t>(tm.tmFirstChar > 0 ? tm.tmFirstChar - 1 : 0);
  tm.tmBreakChar = (os2 != nullptr && os2->version >= 2 && os2->version != 0xFFFF && os2->usBreakChar != 0)
                       ? static_cast<wchar_t>(os2->usBreakChar)
                       : L' ';
  tm.tmItalic = (lf.lfItalic || (face->style_flags & FT_STYLE_FLAG_ITALIC)) ? 255 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 255 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 255 : 0;

  // The family nibble from the PANOSE classification; TMPF_FIXED_PITCH is
  // set for proportional fonts (the name says the opposite, as in GDI).
  BYTE family = FF_SWISS;
  const bool fixed = FT_IS_FIXED_WIDTH(face) || (post != nullptr && post->isFixedPitch != 0);
  if (fixed) {
    family = FF_MODERN;
  } else if (os2 != nullptr && os2->version != 0xFFFF) {
    const BYTE familyType = os2->panose[0];
    const BYTE serifStyle = os2->panose[1];
    if (familyType == 3) {
      family = FF_SCRIPT;
    } else if (familyType == 4 || familyType == 5) {
      family = FF_DECORATIVE;
    } else if (familyType == 2 && serifStyle >= 2 && serifStyle <= 10) {
      family = FF_ROMAN;
    }
  }
  tm.tmPitchAndFamily = static_cast<BYTE>(family | TMPF_TRUETYPE | TMPF_VECTOR | (fixed ? 0 : TMPF_FIXED_PITCH));

  BYTE charSet = lf.lfCharSet;
  if (charSet == DEFAULT_CHARSET || charSet == OEM_CHARSET) {
    charSet = ANSI_CHARSET;
  }
  if (charSet != ANSI_CHARSET && charSet != SYMBOL_CHARSET && detail::CharsetLanguage(charSet) == nullptr) {
    charSet = ANSI_CHARSET;
  }
  tm.tmCharSet = charSet;

  // The font signature and NEWTEXTMETRICW's design figures.
  const bool hasOs2 = os2 != nullptr && os2->version != 0xFFFF;
  if (hasOs2) {
    im.signature.fsUsb[0] = static_cast<DWORD>(os2->ulUnicodeRange1);
    im.signature.fsUsb[1] = static_cast<DWORD>(os2->ulUnicodeRange2);
    im.signature.fsUsb[2] = static_cast<DWORD>(os2->ulUnicodeRange3);
    im.signature.fsUsb[3] = static_cast<DWORD>(os2->ulUnicodeRange4);
    if (os2->version >= 1) {
      im.signature.fsCsb[0] = static_cast<DWORD>(os2->ulCodePageRange1);
      im.signature.fsCsb[1] = static_cast<DWORD>(os2->ulCodePageRange2);
    }
  }
  DesignMetrics& dm = im.design;
  dm.ntmSizeEM = static_cast<UINT>(upem);
  dm.ntmCellHeight = static_cast<UINT>(winAscent + winDescent);
  dm.ntmAvgWidth = static_cast<UINT>(std::lround(avgUnits));
  const bool bold = hasOs2 ? os2->usWeightClass >= FW_SEMIBOLD : (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  const bool italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  dm.ntmFlags = (bold ? NTM_BOLD : 0) | (italic ? NTM_ITALIC : 0) | (!bold && !italic ? NTM_REGULAR : 0);
  auto hasTable = [face](FT_ULong tag) {
    FT_ULong length = 0;
    return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
  };
  if (FT_IS_SFNT(face)) {
    if (hasTable(FT_MAKE_TAG('C', 'F', 'F', ' ')) || hasTable(FT_MAKE_TAG('C', 'F', 'F', '2'))) {
      dm.ntmFlags |= NTM_PS_OPENTYPE;
    } else if (hasTable(FT_MAKE_TAG('G', 'S', 'U', 'B')) || hasTable(FT_MAKE_TAG('G', 'P', 'O', 'S'))) {
      dm.ntmFlags |= NTM_TT_OPENTYPE;
    }
    if (hasTable(FT_MAKE_TAG('D', 'S', 'I', 'G'))) {
      dm.ntmFlags |= NTM_DSIG;
    }
  }

  // Underline and strike-out from the post and OS/2 tables, at least one
  // row thick and below (above) the baseline.
  double ulPos = post != nullptr && post->underlinePosition != 0 ? post->underlinePosition : -upem * 0.1;
  double ulThick = post != nullptr && post->underlineThickness > 0 ? post->underlineThickness : upem / 20.0;
  im.underlineThickness = std::max(1L, std::lround(ulThick * scaleY));
  im.underlineOffset = std::max(1L, std::lround(-ulPos * scaleY - ulThick * scaleY / 2));
  if (im.underlineOffset + im.underlineThickness > tm.tmDescent && tm.tmDescent > 0) {
    im.underlineOffset = std::max<int>(1, tm.tmDescent - im.underlineThickness);
  }
  double stPos = os2 != nullptr && os2->version != 0xFFFF && os2->yStrikeoutPosition > 0
                     ? os2->yStrikeoutPosition
                     : winAscent * 0.3;
  double stSize = os2 != nullptr && os2->version != 0xFFFF && os2->yStrikeoutSize > 0 ? os2->yStrikeoutSize : ulThick;
  im.strikeThickness = std::max(1L, std::lround(stSize * scaleY));
  im.strikeOffset = std::max(1L, std::lround(stPos * scaleY + stSize * scaleY / 2));
}

}  // namespace

std::shared_ptr<const Font> Font::Create(const LOGFONTW& logFont) {
  const std::string key = CacheKey(logFont);
  {
    std::lock_guard<std::mutex> guard(CacheLock());
    auto it = Cache().find(key);
    if (it != Cache().end()) {
      if (auto font = it->second.lock()) {
        return font;
      }
    }
  }

  auto im = std::make_unique<Impl>();
  im->logical = logFont;
  im->requestedFace = FaceOf(logFont);
  if (!MatchFace(logFont, im->requestedFace, *im)) {
    return nullptr;
  }
  std::shared_ptr<const Font> font = Realise(std::move(im));
  if (font == nullptr) {
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(CacheLock());
  auto& cache = Cache();
  if (cache.size() > 512) {
    // Drop the descriptions nobody holds any more.
    for (auto it = cache.begin(); it != cache.end();) {
      it = it->second.expired() ? cache.erase(it) : std::next(it);
    }
  }
  auto& slot = cache[key];
  if (auto existing = slot.lock()) {
    return existing;  // another thread made the same font meanwhile
  }
  slot = font;
  return font;
}

std::shared_ptr<const Font> Font::CreateForFile(const LOGFONTW& logFont, const std::string& file, int index) {
  auto im = std::make_unique<Impl>();
  im->logical = logFont;
  im->requestedFace = FaceOf(logFont);
  im->file = file;
  im->index = index;
  im->actualFamily = im->requestedFace;
  const LONG weight = logFont.lfWeight <= 0 ? FW_NORMAL : logFont.lfWeight;
  {
    // The file's own family and weight, from fontconfig's view of it.
    std::lock_guard<std::mutex> guard(detail::FontConfigLock());
    if (detail::EnsureFontConfig()) {
      int count = 0;
      FcPattern* p = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), index, nullptr, &count);
      if (p != nullptr) {
        const std::string family = detail::GdiFamilyName(p);
        if (!family.empty()) {
          im->actualFamily = win32::Utf8ToWide(family);
        }
        int fileWeight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(p, FC_WEIGHT, 0, &fileWeight);
        im->embolden = weight >= FW_SEMIBOLD && FcWeightToOpenType(fileWeight) < FW_SEMIBOLD;
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(p, FC_SLANT, 0, &slant);
        im->obliqueSynthesis = logFont.lfItalic && slant == FC_SLANT_ROMAN;
        FcPatternDestroy(p);
      }
    }
  }
  return Realise(std::move(im));
}

std::shared_ptr<const Font> Font::Realise(std::unique_ptr<Impl> im) {
  const LOGFONTW& logFont = im->logical;
  {
    std::lock_guard<std::mutex> guard(detail::FreeTypeLock());
    FT_Library lib = detail::FreeTypeLibrary();
    if (lib == nullptr || FT_New_Face(lib, im->file.c_str(), im->index, &im->face) != 0) {
      im->face = nullptr;
      return nullptr;
    }
  }
  ComputeMetrics(logFont, *im);
  // GetTextFaceW: a substituted Windows face keeps its Windows name (in its
  // proper spelling); any other request answers the family really used,
  // as Windows names the face its mapper chose.
  im->faceName = detail::CanonicalSubstitutedFace(im->requestedFace);
  if (im->faceName.empty()) {
    im->faceName = im->actualFamily;
  }

  switch (logFont.lfQuality) {
    case NONANTIALIASED_QUALITY:
      im->antialias = CAIRO_ANTIALIAS_NONE;
      break;
    default:
      // Grey smoothing for every other quality: the layer draws no
      // sub-pixel (ClearType) colour fringes.
      im->antialias = CAIRO_ANTIALIAS_GRAY;
      break;
  }

  auto primary = std::make_unique<GlyphFace>();
  primary->file = im->file;
  primary->ft = im->face;
  primary->embolden = im->embolden;
  primary->oblique = im->obliqueSynthesis;
  primary->cairo = OpenCairoFace(im->file, im->index, im->embolden);
  im->faces.push_back(std::move(primary));

  return std::shared_ptr<const Font>(new Font(std::move(im)));
}

}  // namespace sonvera::gdi::text
