/*
 * Lays a caption out as a GDI+ path and paints it in two passes, first a shadow through a small
 * off-screen bitmap, then the text fill. Create must succeed before the setters and Draw have an
 * effect, and m_bReady records that. The setters build their new GDI+ objects before they delete
 * the old ones, so no member is left pointing at a deleted object. When new colours or a new
 * alignment cannot be made, m_bReady is cleared and Draw does nothing until Create runs again; a
 * failed font change keeps the current face.
 */
#include "images/OutlineTextRenderer.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "images/CDCoverPrint.h"
#include "skin/drawing/DIBLoaders.h"
#include "skin/drawing/UILanguage.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

constexpr ARGB kShadowDefault = 0xB4000000u;  // black, alpha 180
constexpr ARGB kTextDefault = 0xFFFFFFFFu;

// COLORREF has red in its low byte and ARGB has blue there, so each component is moved by itself.
// Alpha 180 with RGB(255, 128, 0) gives 0xB4FF8000.
ARGB ArgbOf(BYTE alpha, COLORREF colour) {
  return (static_cast<ARGB>(alpha) << 24) | (static_cast<ARGB>(GetRValue(colour)) << 16) |
         (static_cast<ARGB>(GetGValue(colour)) << 8) | GetBValue(colour);
}

// The generic typographic format with the alignments, flags and no hotkey
// prefix; null when GDI+ failed.
GpStringFormat* MakeFormat(StringAlignment horizontal, StringAlignment vertical, INT flags, bool setFlags) {
  GpStringFormat* generic = nullptr;
  GpStringFormat* format = nullptr;
  // The generic format is shared by GDI+, so the changes below go to a clone that the caller owns
  // and deletes.
  if (GdipStringFormatGetGenericTypographic(&generic) != Ok || GdipCloneStringFormat(generic, &format) != Ok)
    return nullptr;
  GpStatus status = GdipSetStringFormatAlign(format, horizontal);
  if (status == Ok) status = GdipSetStringFormatLineAlign(format, vertical);
  if (status == Ok && setFlags) status = GdipSetStringFormatFlags(format, flags);
  // Without this an ampersand in a caption could be taken as a hotkey mark instead of being drawn.
  if (status == Ok) status = GdipSetStringFormatHotkeyPrefix(format, HotkeyPrefixNone);
  if (status != Ok) {
    GdipDeleteStringFormat(format);
    return nullptr;
  }
  return format;
}

}  // namespace

COutlineTextRenderer::~COutlineTextRenderer() { Release(); }

// The members are nulled after deletion, so a second call or the destructor finds nothing left to
// free. The text is kept and survives a new Create.
void COutlineTextRenderer::Release() {
  if (m_pFamily != nullptr) GdipDeleteFontFamily(m_pFamily);
  if (m_pPen != nullptr) GdipDeletePen(m_pPen);
  if (m_pShadowBrush != nullptr) GdipDeleteBrush(m_pShadowBrush);
  if (m_pTextBrush != nullptr) GdipDeleteBrush(m_pTextBrush);
  if (m_pFormat != nullptr) GdipDeleteStringFormat(m_pFormat);
  if (m_pShadowMatrix != nullptr) GdipDeleteMatrix(m_pShadowMatrix);
  m_pFamily = nullptr;
  m_pPen = nullptr;
  m_pShadowBrush = m_pTextBrush = nullptr;
  m_pFormat = nullptr;
  m_pShadowMatrix = nullptr;
  m_bReady = false;
}

// Starts from nothing each time, so colours, alignment and face set earlier are lost and must be
// set again afterwards.
bool COutlineTextRenderer::Create() {
  Release();
  if (!ovlibs::graphics::EnsureGdiPlus()) return false;
  // Scales by a fifth and moves by -0.2: the point (100, 50) lands on (19.8, 9.8), and stretching
  // by five puts it at (99, 49), one pixel up and left of the text.
  bool ok = GdipCreateMatrix2(0.2f, 0, 0, 0.2f, -0.2f, -0.2f, &m_pShadowMatrix) == Ok;
  m_pFormat = MakeFormat(StringAlignmentCenter, StringAlignmentCenter, 0, false);
  ok = ok && m_pFormat != nullptr;
  // The call stands before "&& ok" so that it runs even after an earlier failure. Whatever was
  // made stays in its member until Release frees it.
  ok = GdipCreatePen1(kShadowDefault, 1.0f, UnitWorld, &m_pPen) == Ok && ok;
  ok = GdipCreateSolidFill(kTextDefault, &m_pTextBrush) == Ok && ok;
  ok = GdipCreateSolidFill(kShadowDefault, &m_pShadowBrush) == Ok && ok;
  // The house face, as the skin's font table may substitute it.
  LOGFONTW font{};
  // The structure starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the name
  // stays terminated.
  std::wcsncpy(font.lfFaceName, CTYXFont::FontName(), LF_FACESIZE - 1);
  const bool family = MakeFamily(CreateSkinFont(nullptr, &font, false, nullptr, 0) && font.lfFaceName[0] != 0
                                        ? font.lfFaceName
                                        : CTYXFont::FontName());
  m_bReady = ok && family;
  return m_bReady;
}

bool COutlineTextRenderer::SetFontFamily(const wchar_t* faceName) {
  if (!m_bReady) return false;
  return MakeFamily(faceName);
}

// The old family is deleted only once a new one exists, so on false the renderer goes on with the
// face it had. A null name goes straight to the alternative face.
bool COutlineTextRenderer::MakeFamily(const wchar_t* faceName) {
  GpFontFamily* family = nullptr;
  if (faceName == nullptr || GdipCreateFontFamilyFromName(faceName, nullptr, &family) != Ok || family == nullptr) {
    family = nullptr;
    if (GdipCreateFontFamilyFromName(CTYXFont::AlternativeFontName(), nullptr, &family) != Ok) family = nullptr;
  }
  if (family == nullptr) return false;
  if (m_pFamily != nullptr) GdipDeleteFontFamily(m_pFamily);
  m_pFamily = family;
  return true;
}

// Before Create this returns true and remembers nothing, so the alignment has to be set after
// Create.
bool COutlineTextRenderer::SetAlignment(unsigned flags) {
  if (!m_bReady) return true;
  const StringAlignment horizontal = (flags & eRight) != 0    ? StringAlignmentFar
                                     : (flags & eCenter) != 0 ? StringAlignmentCenter
                                                              : StringAlignmentNear;
  const StringAlignment vertical = (flags & eBottom) != 0    ? StringAlignmentFar
                                   : (flags & eVCenter) != 0 ? StringAlignmentCenter
                                                             : StringAlignmentNear;
  // The two values differ only in bit 0x1000, the no-wrap flag of GDI+.
  const INT formatFlags = (flags & eWrap) != 0 ? 0x6004 : 0x7004;
  GpStringFormat* format = MakeFormat(horizontal, vertical, formatFlags, true);
  if (format == nullptr) {
    m_bReady = false;
    return false;
  }
  if (m_pFormat != nullptr) GdipDeleteStringFormat(m_pFormat);
  m_pFormat = format;
  return true;
}

// RGB(200, 150, 100) gives RGB(100, 50, 0). A grey or white text has three equal components and so
// gets a black shadow.
COLORREF COutlineTextRenderer::ShadowColourOf(COLORREF text) {
  const BYTE r = GetRValue(text), g = GetGValue(text), b = GetBValue(text);
  const BYTE least = std::min({r, g, b});
  return RGB(r - least, g - least, b - least);
}

bool COutlineTextRenderer::SetColors(COLORREF text, BYTE textAlpha, BYTE shadowAlpha, COLORREF shadow,
                                     bool useShadowColour) {
  if (!m_bReady) return false;
  const COLORREF shade = useShadowColour ? shadow : ShadowColourOf(text);
  GpSolidFill* textBrush = nullptr;
  GpSolidFill* shadowBrush = nullptr;
  GpPen* pen = nullptr;
  // The chain stops at the first failure and leaves the later pointers null, which is why the
  // clean-up tests each one.
  const bool ok = GdipCreateSolidFill(ArgbOf(textAlpha, text), &textBrush) == Ok &&
                  GdipCreateSolidFill(ArgbOf(shadowAlpha, shade), &shadowBrush) == Ok &&
                  GdipCreatePen1(ArgbOf(shadowAlpha, shade), 1.0f, UnitWorld, &pen) == Ok;
  if (!ok) {
    if (textBrush != nullptr) GdipDeleteBrush(textBrush);
    if (shadowBrush != nullptr) GdipDeleteBrush(shadowBrush);
    if (pen != nullptr) GdipDeletePen(pen);
    m_bReady = false;
    return false;
  }
  // No null tests are needed here, because m_bReady is set only when both brushes and the pen
  // exist.
  GdipDeleteBrush(m_pTextBrush);
  GdipDeleteBrush(m_pShadowBrush);
  GdipDeletePen(m_pPen);
  m_pTextBrush = textBrush;
  m_pShadowBrush = shadowBrush;
  m_pPen = pen;
  return true;
}

void COutlineTextRenderer::SetText(const std::wstring& text) {
  if (text != m_strText) m_strText = text;
}

Gdiplus::ARGB COutlineTextRenderer::GetTextArgb() const {
  ARGB colour = 0;
  if (m_pTextBrush != nullptr) GdipGetSolidFillColor(m_pTextBrush, &colour);
  return colour;
}

Gdiplus::ARGB COutlineTextRenderer::GetShadowArgb() const {
  ARGB colour = 0;
  if (m_pShadowBrush != nullptr) GdipGetSolidFillColor(m_pShadowBrush, &colour);
  return colour;
}

void COutlineTextRenderer::GetAlignment(INT& horizontal, INT& vertical, INT& formatFlags) const {
  StringAlignment h = StringAlignmentNear, v = StringAlignmentNear;
  formatFlags = 0;
  if (m_pFormat != nullptr) {
    GdipGetStringFormatAlign(m_pFormat, &h);
    GdipGetStringFormatLineAlign(m_pFormat, &v);
    GdipGetStringFormatFlags(m_pFormat, &formatFlags);
  }
  horizontal = h;
  vertical = v;
}

// The font size is the em size in the path's units, not in points. When the renderer is not ready
// or no path can be made, `bounds` is left as the caller passed it.
void COutlineTextRenderer::Draw(HDC dc, float fontSize, const RECT& rect, INT fontStyle, Gdiplus::RectF* bounds) {
  if (!m_bReady) return;
  const INT width = rect.right - rect.left, height = rect.bottom - rect.top;
  GpPath* path = nullptr;
  if (GdipCreatePath(FillModeAlternate, &path) != Ok) return;
  // The layout starts at (0, 0), so the returned bounds are relative to the top left corner of
  // `rect`; its position is added only when painting.
  const RectF layout(0, 0, static_cast<REAL>(width), static_cast<REAL>(height));
  const GpStatus added = GdipAddPathString(path, m_strText.c_str(), static_cast<INT>(m_strText.size()), m_pFamily,
                                           fontStyle, fontSize, &layout, m_pFormat);
  if (bounds != nullptr) {
    *bounds = RectF(0, 0, 0, 0);
    if (added != Ok || GdipGetPathWorldBounds(path, bounds, nullptr, nullptr) != Ok) *bounds = RectF(0, 0, 0, 0);
  }
  // Measuring is finished by now, so a null DC can leave here. A side below five pixels gives zero
  // in the integer division and no bitmap could be made, so neither shadow nor text is drawn.
  if (dc == nullptr || added != Ok || width / 5 <= 0 || height / 5 <= 0) {
    GdipDeletePath(path);
    return;
  }
  // The shadow: the path at a fifth of the size, stretched back up.
  GpBitmap* small = nullptr;
  GpGraphics* shadow = nullptr;
  // A rectangle of 303 x 52 gets a bitmap of 60 x 10, which is later stretched to the full 303 x
  // 52.
  if (GdipCreateBitmapFromScan0(width / 5, height / 5, 0, PixelFormat32bppARGB, nullptr, &small) == Ok &&
      GdipGetImageGraphicsContext(small, &shadow) == Ok) {
    GdipSetSmoothingMode(shadow, SmoothingModeAntiAlias);
    GdipSetWorldTransform(shadow, m_pShadowMatrix);
    // Outline and fill together make the shadow reach past the glyph edges, so it shows around the
    // text drawn over it.
    GdipDrawPath(shadow, m_pPen, path);
    GdipFillPath(shadow, m_pShadowBrush, path);
  }
  GpGraphics* target = nullptr;
  if (GdipCreateFromHDC(dc, &target) == Ok) {
    GdipSetSmoothingMode(target, SmoothingModeAntiAlias);
    // The bicubic enlargement is what softens the shadow; plain pixel copying would show blocks of
    // about five pixels.
    GdipSetInterpolationMode(target, InterpolationModeHighQualityBicubic);
    if (small != nullptr)
      GdipDrawImageRectRectI(target, small, rect.left, rect.top, width, height, 0, 0, width / 5, height / 5,
                             UnitPixel, nullptr, nullptr, nullptr);
    // The move comes after the shadow image, whose target already contains rect.left and rect.top
    // and would otherwise be shifted twice. The path starts at the origin and needs it.
    GdipTranslateWorldTransform(target, static_cast<REAL>(rect.left), static_cast<REAL>(rect.top),
                                MatrixOrderPrepend);
    GdipFillPath(target, m_pTextBrush, path);
    GdipDeleteGraphics(target);
  }
  if (shadow != nullptr) GdipDeleteGraphics(shadow);
  if (small != nullptr) GdipDisposeImage(small);
  GdipDeletePath(path);
}
