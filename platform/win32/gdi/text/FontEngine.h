#pragma once
// The text half of GDI: fonts made from a LOGFONTW (fontconfig matching with
// the Windows face substitutions, FreeType metrics rounded the way GDI rounds
// them), glyph drawing onto a cairo context, DrawText's line layout and the
// font family enumeration. The GDI calls (CreateFontIndirectW, TextOutW,
// ExtTextOutW, DrawTextW, GetTextExtentPoint32W, GetTextMetricsW,
// EnumFontFamiliesExW) sit on top of this.

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/LogFont.h"

// cairo's own opaque type, declared here so this header stays light.
typedef struct _cairo cairo_t;

// The DrawText, font and text-metric constants of GDI.
#include "platform/win32/gdi/GdiTypes.h"

// NEWTEXTMETRICW.ntmFlags bits.
#ifndef NTM_ITALIC
#define NTM_ITALIC 0x00000001u
#define NTM_BOLD 0x00000020u
#define NTM_REGULAR 0x00000040u
#define NTM_NONNEGATIVE_AC 0x00010000u
#define NTM_PS_OPENTYPE 0x00020000u
#define NTM_TT_OPENTYPE 0x00040000u
#define NTM_MULTIPLEMASTER 0x00080000u
#define NTM_TYPE1 0x00100000u
#define NTM_DSIG 0x00200000u
#endif

namespace sonvera::gdi::text {

// FONTSIGNATURE's fields (GetTextCharsetInfo, NEWTEXTMETRICEXW.ntmFontSig):
// the OS/2 table's Unicode ranges and code-page ranges.
struct FontSignature {
  DWORD fsUsb[4] = {0, 0, 0, 0};
  DWORD fsCsb[2] = {0, 0};
};

// The design-unit figures NEWTEXTMETRICW adds to TEXTMETRICW.
struct DesignMetrics {
  DWORD ntmFlags = 0;      // NTM_REGULAR/BOLD/ITALIC, NTM_TT_OPENTYPE, NTM_PS_OPENTYPE, NTM_DSIG
  UINT ntmSizeEM = 0;      // units per em
  UINT ntmCellHeight = 0;  // usWinAscent + usWinDescent
  UINT ntmAvgWidth = 0;    // xAvgCharWidth
};

// TEXTMETRICW's fields with their names and widths.
struct TextMetrics {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
  LONG tmOverhang = 0;
  LONG tmDigitizedAspectX = 0;
  LONG tmDigitizedAspectY = 0;
  wchar_t tmFirstChar = 0;
  wchar_t tmLastChar = 0;
  wchar_t tmDefaultChar = 0;
  wchar_t tmBreakChar = 0;
  BYTE tmItalic = 0;
  BYTE tmUnderlined = 0;
  BYTE tmStruckOut = 0;
  BYTE tmPitchAndFamily = 0;
  BYTE tmCharSet = 0;
};

// A realised font: immutable, shared by every HFONT/DC that uses it, safe to
// use from several threads at once.
class Font {
public:
  // Never fails while fontconfig finds any font at all; answers nullptr only
  // when the system has no usable font file.
  static std::shared_ptr<const Font> Create(const LOGFONTW& logFont);
  // The font of one file (face index in a collection) at logFont's size
  // and flags, without matching: what enumeration reports a listed style
  // with. Not cached; nullptr when the file is no font.
  static std::shared_ptr<const Font> CreateForFile(const LOGFONTW& logFont, const std::string& file, int index);

  ~Font();

  // The LOGFONTW the font was created from, unchanged.
  const LOGFONTW& Logical() const;
  // The face name GetTextFaceW answers. Like Windows for a substituted face
  // (FontSubstitutes), a Windows face with a stand-in answers its Windows
  // name ("Arial", "MS Shell Dlg"; any case asked gives the proper
  // spelling), not the file's family. An empty or unknown face answers the
  // family the mapper really chose, as Windows does.
  std::wstring FaceName() const;
  // The family of the file actually used ("Liberation Sans").
  std::wstring ActualFamily() const;
  // The font file actually used.
  std::string FilePath() const;

  TextMetrics Metrics() const;
  FontSignature Signature() const;
  DesignMetrics Design() const;
  // Where lfUnderline's line (and DrawText's prefix underline) goes: its
  // top row counted down from the baseline, and its thickness in rows.
  int UnderlineOffset() const;
  int UnderlineThickness() const;
  // Integer pixel advance of each of the n characters (GDI's rounding per
  // character, lfWidth scaling included).
  void Advances(const wchar_t* s, int n, int* out) const;
  // Sum of the advances x tmHeight (GetTextExtentPoint32W).
  SIZE Extent(const wchar_t* s, int n) const;
  // Draws the n characters with the reference point (x, baseline). dx, when
  // given, holds n advances (ExtTextOutW's lpDx); otherwise the font's own
  // integer advances are used. rgb is a COLORREF (0x00BBGGRR). Rotation by
  // lfEscapement, underline and strike-out are drawn here.
  void Draw(cairo_t* cr, double x, double yBaseline, const wchar_t* s, int n, const int* dx,
            uint32_t rgb) const;

  struct Impl;

private:
  explicit Font(std::unique_ptr<Impl> impl);
  static std::shared_ptr<const Font> Realise(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// One laid-out line of DrawText. y = top of the line; prefixIndex = index in
// text of the character to underline (-1 none).
struct DrawTextLine {
  std::wstring text;
  int x = 0;
  int y = 0;
  int prefixIndex = -1;
  // Width of text in pixels (tabs expanded).
  int width = 0;
  // The advance of each character of text (tabs expanded to their stops),
  // ready for Font::Draw's dx.
  std::vector<int> dx;
};

struct DrawTextLayout {
  std::vector<DrawTextLine> lines;
  // What DT_CALCRECT writes back into the caller's rectangle (for other
  // formats: the rectangle the text occupies). A count of 0 leaves it the
  // caller's rectangle.
  RECT bounds{};
  // DrawText's return value: the height of the text (from the top of the
  // rectangle when DT_VCENTER/DT_BOTTOM move it, as Windows).
  int height = 0;
  // With DT_MODIFYSTRING and an ellipsis: the string as displayed, lines
  // joined by CR LF (empty otherwise: the caller's buffer stays as it is).
  std::wstring modified;
  // Characters of the input consumed (DRAWTEXTPARAMS.uiLengthDrawn).
  int lengthDrawn = 0;
  // The tab stop width in pixels (0 without DT_EXPANDTABS).
  int tabWidth = 0;
  // The format and rectangle the layout was made for (DrawLayout clips to
  // rect unless format has DT_NOCLIP).
  UINT format = 0;
  RECT rect{};
};

// n < 0 means s is NUL-terminated. params may be null (DrawTextW).
DrawTextLayout LayoutDrawText(const Font& font, const wchar_t* s, int n, const RECT& rc, UINT format,
                              const DRAWTEXTPARAMS* params);

// Draws a layout the way DrawTextW does: each line with its text's top at
// line.y in the font's colour rgb (COLORREF), the prefix character
// underlined (not with DT_HIDEPREFIX; only the underline with
// DT_PREFIXONLY), clipped to layout.rect unless DT_NOCLIP. Draws nothing
// for DT_CALCRECT. Coordinates are those of cr's current transformation,
// like Font::Draw's.
void DrawLayout(cairo_t* cr, const Font& font, const DrawTextLayout& layout, uint32_t rgb);

// Width of a line of text as DrawText measures it: tabs go to the next
// multiple of tabWidth when tabWidth > 0.
int MeasureTabbed(const Font& font, const wchar_t* s, int n, int tabWidth);

struct FontFamilyInfo {
  LOGFONTW logFont{};   // ENUMLOGFONTEXW.elfLogFont
  std::wstring fullName;  // elfFullName
  std::wstring style;     // elfStyle
  DWORD fontType = 0;  // TRUETYPE_FONTTYPE, RASTER_FONTTYPE, DEVICE_FONTTYPE
  std::wstring script;    // elfScript: "Western", "Cyrillic", ...
  TextMetrics metrics;    // NEWTEXTMETRICW's TEXTMETRICW part, at logFont's size
  DesignMetrics design;   // the rest of NEWTEXTMETRICW
  FontSignature signature;  // NEWTEXTMETRICEXW.ntmFontSig
};

// EnumFontFamiliesExW's list: with a null or empty face one entry per
// (family, charset); with a face every style of that family (substituted
// names like "Arial" resolve to their substitute and are answered under the
// requested name). charSet DEFAULT_CHARSET = every charset. A family's
// charsets are the code pages of its OS/2 ulCodePageRange (fsCsb), or,
// for fonts without one, what fontconfig's coverage says. Entries come at
// a 16-pixel cell (lfHeight 16, lfWidth = tmAveCharWidth).
std::vector<FontFamilyInfo> EnumerateFamilies(const wchar_t* faceOrNull, BYTE charSet);

// Reads the font engine's configuration (fontconfig's files and caches, and
// the FreeType library) on a thread of its own: reading it takes a while, and
// the first font a window makes waits for it. The thread ends by itself; the
// caller joins it before the process ends. A font made meanwhile waits until
// the reading is done, as it would have done the reading itself.
std::thread StartFontEngine();

}  // namespace sonvera::gdi::text
