#pragma once
// The objects behind the flat API's opaque pointers.
//
// Pixels: a bitmap keeps cairo's 32-bit premultiplied layout (BGRA bytes,
// the layout of PixelFormat32bppPARGB) in `px`; RGB formats keep alpha
// 0xFF there and draw through a CAIRO_FORMAT_RGB24 surface. A
// PixelFormat32bppARGB bitmap additionally keeps its straight (not
// premultiplied) values, which are what it really holds: SetPixel and
// LockBits write them exactly, drawing goes through the premultiplied copy
// and only pixels the drawing changed are converted back, so untouched
// translucent pixels keep their exact values.

#include <cairo.h>

#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdiplus/GdiplusFlat.h"
#include "platform/win32/gdi/detail/PixelMath.h"

namespace sonvera::gdiplus {

// False while GDI+ is not started (objects are then not created).
bool Started();

inline uint32_t Premultiply(uint32_t argb) {
  uint32_t a = argb >> 24;
  if (a == 255) return argb;
  if (a == 0) return 0;
  auto m = [a](uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (m((argb >> 16) & 0xFF) << 16) | (m((argb >> 8) & 0xFF) << 8) | m(argb & 0xFF);
}
inline uint32_t Unpremultiply(uint32_t p) {
  uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  auto d = [a](uint32_t c) {
    uint32_t v = (c * 255 + a / 2) / a;
    return v > 255 ? 255u : v;
  };
  return (a << 24) | (d((p >> 16) & 0xFF) << 16) | (d((p >> 8) & 0xFF) << 8) | d(p & 0xFF);
}

using sonvera::gdi::Div255Lanes;
// Premultiply() over n pixels, two channels at a time (in may be out).
inline void PremultiplyPixels(const uint32_t* in, uint32_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = in[i], a = p >> 24;
    if (a == 255) {
      out[i] = p;
    } else if (a == 0) {
      out[i] = 0;
    } else {
      const uint32_t rb = Div255Lanes(p & 0x00FF00FFu, a), g = Div255Lanes((p >> 8) & 0xFFu, a);
      out[i] = (a << 24) | (g << 8) | rb;
    }
  }
}

// The allocator of the pixel buffers: like std::allocator, but elements
// made without a value are left uninitialised, so a buffer that the next
// step writes whole (a decoder's rows, a conversion) is not cleared first.
template <class T>
struct UninitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitAllocator<U>;
  };
  UninitAllocator() = default;
  template <class U>
  UninitAllocator(const UninitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using PixelBuffer = std::vector<uint32_t, UninitAllocator<uint32_t>>;

// Matrix helpers over cairo_matrix_t (xx = m11, yx = m12, xy = m21, yy = m22).
void Multiply(cairo_matrix_t& m, const cairo_matrix_t& other, Gdiplus::MatrixOrder order);

}  // namespace sonvera::gdiplus

struct ImageData final : GpBitmap {
  ~ImageData() override;
  int width = 0;
  int height = 0;
  Gdiplus::PixelFormat format = Gdiplus::PixelFormat32bppARGB;
  GUID rawFormat = Gdiplus::ImageFormatMemoryBMP;
  float dpiX = 96.0f;
  float dpiY = 96.0f;

  sonvera::gdiplus::PixelBuffer px;        // premultiplied (or opaque xRGB)
  sonvera::gdiplus::PixelBuffer straight;  // PixelFormat32bppARGB only
  bool straightNewer = false;              // straight changed since px was made
  bool pxNewer = false;                    // px was drawn on since straight was made
  // PixelFormat32bppARGB: px is exactly straight premultiplied wherever
  // neither is newer (false once cairo may have written px: values it
  // drew are kept as drawn, not as their straight form premultiplied).
  bool pxExact = true;
  sonvera::gdiplus::PixelBuffer pxBase;    // px as made from straight (to see what drawing changed)
  cairo_surface_t* surface = nullptr;

  bool locked = false;
  Gdiplus::Rect lockRect;
  UINT lockFlags = 0;
  Gdiplus::PixelFormat lockFormat = 0;
  std::vector<uint8_t> lockBuffer;

  bool HasStraight() const { return format == Gdiplus::PixelFormat32bppARGB; }
  bool Opaque() const { return !(format & Gdiplus::PixelFormatAlpha); }
  // Sets size and format with every pixel transparent black (opaque black
  // for RGB formats); with clear false the pixels are left undefined, for
  // a decoder that writes every one (px, or straight for ARGB) next.
  bool Init(int w, int h, Gdiplus::PixelFormat f, bool clear = true);
  uint32_t GetArgb(int x, int y);           // straight
  void SetArgb(int x, int y, uint32_t c);   // straight
  uint32_t GetPremul(int x, int y);
  void SetPremul(int x, int y, uint32_t p);
  // px brought up to date and the cairo surface over it; call Drawn()
  // after drawing into it.
  cairo_surface_t* Surface();
  void Drawn();
  // Brings straight up to date after drawing.
  void SyncStraight();
  void SyncPremul();
  // The rows of the picture exactly as a lock in format f reads them (row
  // y at y * width), when a buffer of the image holds them so; else null.
  uint32_t* RowsAs(Gdiplus::PixelFormat f);
  void ReleaseSurface();
};

inline ImageData* Img(GpImage* p) { return static_cast<ImageData*>(p); }
inline const ImageData* Img(const GpImage* p) { return static_cast<const ImageData*>(p); }

struct GpMatrix {
  cairo_matrix_t m{1, 0, 0, 1, 0, 0};
};

struct GpPath {
  std::vector<Gdiplus::PointF> points;
  std::vector<BYTE> types;
  Gdiplus::FillMode fillMode = Gdiplus::FillModeAlternate;
  bool newFigure = true;
  // Adds p to the open figure, or starts a figure at p.
  void LineTo(Gdiplus::PointF p);
  void Close();
  // Replays the path onto cr (in cr's user space).
  void Append(cairo_t* cr) const;
};

struct BrushImpl {
  virtual ~BrushImpl() = default;
  Gdiplus::BrushType type = Gdiplus::BrushTypeSolidColor;
  virtual GpBrush* Clone() const = 0;
  // A new pattern (caller destroys) in world coordinates.
  virtual cairo_pattern_t* Pattern() const = 0;
};
inline const BrushImpl* Impl(const GpBrush* b) { return dynamic_cast<const BrushImpl*>(b); }

struct SolidFillData final : GpSolidFill, BrushImpl {
  Gdiplus::ARGB color = 0;
  GpBrush* Clone() const override { return new SolidFillData(*this); }
  cairo_pattern_t* Pattern() const override;
};

struct LineGradientData final : GpLineGradient, BrushImpl {
  LineGradientData() { type = Gdiplus::BrushTypeLinearGradient; }
  Gdiplus::PointF p1, p2;
  Gdiplus::ARGB c1 = 0, c2 = 0;
  Gdiplus::WrapMode wrap = Gdiplus::WrapModeTile;
  GpBrush* Clone() const override { return new LineGradientData(*this); }
  cairo_pattern_t* Pattern() const override;
};

struct GpPen {
  std::unique_ptr<GpBrush> brush;  // a GpSolidFill for colour pens
  Gdiplus::REAL width = 1;
  Gdiplus::Unit unit = Gdiplus::UnitWorld;
  Gdiplus::DashStyle dash = Gdiplus::DashStyleSolid;
  std::vector<Gdiplus::REAL> dashArray;  // in pen widths (DashStyleCustom)
  Gdiplus::REAL dashOffset = 0;
  Gdiplus::LineCap startCap = Gdiplus::LineCapFlat;
  Gdiplus::LineCap endCap = Gdiplus::LineCapFlat;
  Gdiplus::LineJoin join = Gdiplus::LineJoinMiter;
  GpPen() = default;
  GpPen(const GpPen& o);
  // Line width, dashes, caps and join onto cr (user space = world).
  void Apply(cairo_t* cr, bool antialias) const;
};

// A region as the operations that made it; leaves are paths (in the
// region's coordinates), infinite or empty.
struct RegionNode {
  enum Kind { Infinite, Empty, Path, Combine } kind = Infinite;
  GpPath path;
  Gdiplus::CombineMode mode = Gdiplus::CombineModeReplace;
  std::shared_ptr<RegionNode> a, b;
};

struct GpRegion {
  std::shared_ptr<RegionNode> root = std::make_shared<RegionNode>();
  void Combine(std::shared_ptr<RegionNode> other, Gdiplus::CombineMode mode);
  void Transform(const cairo_matrix_t& m);
  bool IsInfinite() const;
  bool Contains(double x, double y) const;
  Gdiplus::RectF Bounds() const;  // infinite: the GDI+ huge rectangle
  // Renders coverage into an A8 surface whose (0,0) is device (ox, oy).
  cairo_surface_t* Mask(int w, int h, double ox, double oy) const;
  // When the region is an intersection of axis-aligned rectangles: that rectangle.
  bool SimpleRect(Gdiplus::RectF& r) const;
};

struct GpFontFamily {
  std::wstring name;  // as GetFamilyName answers it
  std::wstring face;  // the face asked of the font engine
  BYTE pitchAndFamily = 0;
};

struct GpFont {
  GpFontFamily family;
  Gdiplus::REAL emSize = 0;
  INT style = 0;
  Gdiplus::Unit unit = Gdiplus::UnitPoint;
  BYTE charSet = 1;  // DEFAULT_CHARSET
  // The em size in pixels at 96 DPI.
  double PixelEm() const;
};

struct GpStringFormat {
  INT flags = 0;
  Gdiplus::StringAlignment align = Gdiplus::StringAlignmentNear;
  Gdiplus::StringAlignment lineAlign = Gdiplus::StringAlignmentNear;
  INT hotkey = Gdiplus::HotkeyPrefixNone;
  Gdiplus::StringTrimming trimming = Gdiplus::StringTrimmingCharacter;
  bool typographic = false;  // no em/6 padding around lines
  LANGID language = 0;
};

struct GpImageAttributes {
  bool hasMatrix = false;
  Gdiplus::ColorMatrix matrix{};
  bool hasKey = false;
  Gdiplus::ARGB keyLow = 0, keyHigh = 0;
  Gdiplus::WrapMode wrap = Gdiplus::WrapModeClamp;
};

struct GraphicsStateData {
  cairo_matrix_t world{1, 0, 0, 1, 0, 0};
  Gdiplus::Unit pageUnit = Gdiplus::UnitDisplay;
  Gdiplus::REAL pageScale = 1;
  Gdiplus::SmoothingMode smoothing = Gdiplus::SmoothingModeNone;
  Gdiplus::InterpolationMode interpolation = Gdiplus::InterpolationModeBilinear;
  Gdiplus::TextRenderingHint textHint = Gdiplus::TextRenderingHintSystemDefault;
  Gdiplus::CompositingMode compositing = Gdiplus::CompositingModeSourceOver;
  Gdiplus::CompositingQuality compositingQuality = Gdiplus::CompositingQualityDefault;
  Gdiplus::PixelOffsetMode pixelOffset = Gdiplus::PixelOffsetModeDefault;
  std::shared_ptr<GpRegion> clip;  // device coordinates; null = infinite
};

struct GpGraphics {
  ImageData* image = nullptr;
  HDC hdc = nullptr;
  int width = 0;  // the device area (bitmap size, or the DC's drawable bounds)
  int height = 0;
  GraphicsStateData st;
  std::vector<std::pair<UINT, GraphicsStateData>> saved;
  UINT nextState = 1;
  bool Antialias() const {
    return st.smoothing == Gdiplus::SmoothingModeAntiAlias || st.smoothing == Gdiplus::SmoothingModeAntiAlias8x8 ||
           st.smoothing == Gdiplus::SmoothingModeHighQuality;
  }
  // World to device (page unit and scale included).
  cairo_matrix_t WorldToDevice() const;
};
