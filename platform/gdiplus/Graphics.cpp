// Graphics over bitmaps and device contexts: state, transforms, clipping,
// filling and stroking, images.

#include "platform/gdiplus/detail/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/win32/gdi/detail/Raster.h"

using namespace Gdiplus;
using sonvera::gdiplus::Started;

// The do/while makes the macro one statement, so it can stand in an unbraced if. It returns from
// the enclosing function, which must therefore return a status.
#define GP_CHECK(cond) \
  do {                 \
    if (!(cond)) return InvalidParameter; \
  } while (0)

// Maps world coordinates to device pixels at a fixed 96 DPI. With UnitMillimeter and a page scale
// of 2, a length of 25.4 becomes 25.4 * (96 / 25.4) * 2 = 192 pixels. A unit without a case here
// counts as pixels.
cairo_matrix_t GpGraphics::WorldToDevice() const {
  double unit = 1;
  switch (st.pageUnit) {
    case UnitPoint: unit = 96.0 / 72.0; break;
    case UnitInch: unit = 96.0; break;
    case UnitDocument: unit = 96.0 / 300.0; break;
    case UnitMillimeter: unit = 96.0 / 25.4; break;
    default: unit = 1; break;
  }
  cairo_matrix_t page;
  cairo_matrix_init_scale(&page, unit * st.pageScale, unit * st.pageScale);
  cairo_matrix_t m;
  // In this order the page scale also multiplies the world translation: with UnitInch, a world
  // shift of 1 moves the drawing by 96 pixels.
  cairo_matrix_multiply(&m, &st.world, &page);  // world first, then page
  return m;
}

namespace sonvera::gdiplus {

Canvas::Canvas() = default;
// Ending in the destructor means that each early return in a drawing call still composites the
// mask, frees the cairo context and closes the target.
Canvas::~Canvas() { End(); }

// Prepares `cr` for a single drawing call. Ok can come back with `skip` set when there is nothing
// to draw, and `cr` may then be null, so callers test both the status and `skip` before they use
// it.
Status Canvas::Begin(GpGraphics* graphics) {
  g = graphics;
  cairo_surface_t* surf = nullptr;
  if (g->image) {
    // During a lock the caller may be reading the image's own rows, or holds pixels that the
    // unlock will write back over the image, so drawing has to wait.
    if (g->image->locked) return WrongState;
    surf = g->image->Surface();
  } else {
    // Only the handle is kept in the graphics and it is looked up again for each drawing call, so
    // a DC that has gone since then is reported here.
    auto dc = sonvera::gdi::LookupDc(g->hdc);
    if (!dc) return Win32Error;
    target = std::make_unique<sonvera::gdi::Target>();
    if (!target->Open(dc)) {
      target.reset();
      skip = true;  // an information DC draws nothing
      return Ok;
    }
    if (target->clip.Empty()) {
      skip = true;
      return Ok;
    }
    surf = target->pix->surface;
    // Where the DC's origin lies on the surface. Device coordinates need ox and oy added before
    // they address surface pixels, for the clip as well as for the matrix.
    POINT o = target->ToSurface(0, 0);
    ox = o.x;
    oy = o.y;
  }
  cr = cairo_create(surf);
  if (target) {
    // The matrix is still the identity here, so these are surface pixels. All rectangles go into
    // one path because each cairo_clip narrows the clip before it: clipping them one by one would
    // leave only their common overlap.
    for (const RECT& r : target->clip.Rects()) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
  }
  if (g->st.clip) {
    RectF r;
    // A clip that is a plain rectangle can be given to cairo directly; other shapes take the
    // slower way through a mask.
    if (g->st.clip->SimpleRect(r)) {
      if (r.IsEmptyArea()) {
        skip = true;
        return Ok;
      }
      // Clip regions cover whole pixels.
      double l = std::round(r.X + ox), t = std::round(r.Y + oy);
      // The edges are rounded, not the size, so neighbouring clips meet without a gap. With ox =
      // 0, X = 0.4 and width 0.4 give the edges 0 and 1, which is one full pixel column.
      cairo_rectangle(cr, l, t, std::round(r.GetRight() + ox) - l, std::round(r.GetBottom() + oy) - t);
      cairo_clip(cr);
    } else {
      int w = cairo_image_surface_get_width(surf), h = cairo_image_surface_get_height(surf);
      mask = g->st.clip->Mask(w, h, -ox, -oy);
      // Drawing now collects in a temporary group that End() puts through the mask.
      // cairo_push_group saves the state, so the operator and matrix set below apply to the group
      // and are dropped when it is popped.
      cairo_push_group(cr);
    }
  }
  cairo_set_operator(cr, g->st.compositing == CompositingModeSourceCopy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
  cairo_set_antialias(cr, g->Antialias() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  World(false);
  return Ok;
}

// Rebuilds the matrix from the graphics state, so a second call replaces the first and the shifts
// do not add up. Stroke relies on this after Begin has already called World(false).
void Canvas::World(bool stroke) {
  if (!cr) return;
  cairo_matrix_t m = g->WorldToDevice();
  // With PixelOffsetModeNone (the default) GDI+ puts pixel centres on
  // integer coordinates: a one-pixel line at y = 0 covers row 0, and
  // antialiased fills straddle pixel edges.
  PixelOffsetMode po = g->st.pixelOffset;
  bool half = po == PixelOffsetModeHalf || po == PixelOffsetModeHighQuality;
  double shift = (!half && (stroke || g->Antialias())) ? 0.5 : 0.0;
  // Added to the finished matrix, the shift is half a device pixel whatever the world and page
  // scales are.
  m.x0 += ox + shift;
  m.y0 += oy + shift;
  cairo_set_matrix(cr, &m);
}

// May be called again after it has run: `cr`, `mask` and `target` are cleared as they are
// released, so the destructor then finds nothing to do.
void Canvas::End() {
  if (cr) {
    if (mask) {
      cairo_pop_group_to_source(cr);
      // The mask was made in surface pixels, so its pixel (0, 0) must land on the surface's pixel
      // (0, 0) without any world transform.
      cairo_identity_matrix(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      cairo_mask_surface(cr, mask, 0, 0);
      cairo_surface_destroy(mask);
      mask = nullptr;
    }
    cairo_destroy(cr);
    cr = nullptr;
    // Comes after the context is destroyed, so no drawing can follow. Drawn() marks px as newer
    // than the image's straight values.
    if (g->image) g->image->Drawn();
    if (target) target->Wrote();
  }
  if (target) {
    target->Close();
    target.reset();
  }
}

// Impl(brush) must not be null here. cairo ties a source to the matrix in force when it is set, so
// this has to follow World() for the brush to move with the world transform.
void SetBrush(cairo_t* cr, const GpBrush* brush) {
  cairo_pattern_t* p = Impl(brush)->Pattern();
  cairo_set_source(cr, p);
  // The context holds its own reference to the pattern, so the one returned by Pattern() is given
  // up.
  cairo_pattern_destroy(p);
}

}  // namespace sonvera::gdiplus

using sonvera::gdiplus::Canvas;
using sonvera::gdiplus::SetBrush;

namespace {

// The common course of the path fills: `build` only adds the path, in world coordinates, to a
// context that is ready. The Canvas finishes the drawing when it goes out of scope, after
// cairo_fill.
template <class Build>
Status Fill(GpGraphics* g, const GpBrush* brush, FillMode mode, Build build) {
  if (!g || !brush || !Impl(brush)) return InvalidParameter;
  Canvas c;
  Status s = c.Begin(g);
  if (s != Ok || c.skip) return s;
  SetBrush(c.cr, brush);
  build(c.cr);
  cairo_set_fill_rule(c.cr, mode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(c.cr);
  return Ok;
}

// Like Fill, but with a pen. `build` must leave the matrix as it found it, because cairo measures
// the line width by the matrix in force at cairo_stroke.
template <class Build>
Status Stroke(GpGraphics* g, const GpPen* pen, Build build) {
  if (!g || !pen || !pen->brush) return InvalidParameter;
  Canvas c;
  Status s = c.Begin(g);
  if (s != Ok || c.skip) return s;
  // Begin chose the matrix for fills, and strokes need the half-pixel shift even without
  // antialiasing. It has to change before the brush and the path are set, since both are placed by
  // the current matrix.
  c.World(true);
  SetBrush(c.cr, pen->brush.get());
  pen->Apply(c.cr, g->Antialias());
  build(c.cr);
  cairo_stroke(c.cr);
  return Ok;
}

// Draws a unit circle under a scaled matrix. The path keeps its shape after cairo_restore, while a
// pen no longer sees the scale: for a 100 by 20 ellipse it would otherwise be stretched 50 times
// across and 10 times down.
void EllipsePath(cairo_t* cr, double x, double y, double w, double h) {
  // A zero scale has no inverse and would put the cairo context into an error state, so a flat
  // ellipse adds no path at all.
  if (w == 0 || h == 0) return;
  cairo_save(cr);
  cairo_translate(cr, x + w / 2, y + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  // Without a new sub-path, cairo would join an existing current point to the start of the arc
  // with a line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);
}

// Inverts its own copy, so the caller's matrix stays as it is. A matrix without an inverse, such
// as one with a page scale of 0, gives the identity.
cairo_matrix_t Inverse(cairo_matrix_t m) {
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) cairo_matrix_init_identity(&m);
  return m;
}

// The world rectangle's four corners in device space, as a region node path.
std::shared_ptr<GpRegion> DeviceRegionOfPath(const GpGraphics* g, const GpPath& path) {
  auto r = std::make_shared<GpRegion>();
  auto n = std::make_shared<RegionNode>();
  n->kind = RegionNode::Path;
  n->path = path;
  r->root = n;
  // The transform is applied now, so the clip stays on the same device pixels when the world or
  // page transform changes later.
  r->Transform(g->WorldToDevice());
  return r;
}

// `device` must already be in device space. A null st.clip stands for "no clip", so an infinite
// result is stored as null and the drawing code has only one such case to test.
Status CombineClip(GpGraphics* g, std::shared_ptr<GpRegion> device, CombineMode mode) {
  if (mode < CombineModeReplace || mode > CombineModeComplement) return InvalidParameter;
  // Intersecting with no clip gives the new region itself, so it needs no combining.
  if (mode == CombineModeReplace || (!g->st.clip && mode == CombineModeIntersect)) {
    g->st.clip = device->IsInfinite() ? nullptr : device;
    return Ok;
  }
  // Combines into a new region instead of changing the current one, because states kept by
  // GdipSaveGraphics may still point to that one.
  auto current = g->st.clip ? std::make_shared<GpRegion>(*g->st.clip) : std::make_shared<GpRegion>();
  current->Combine(device->root, mode);
  g->st.clip = current->IsInfinite() ? nullptr : current;
  return Ok;
}

GpPath RectPath(REAL x, REAL y, REAL w, REAL h) {
  GpPath p;
  Gdiplus::DllExports::GdipAddPathRectangle(&p, x, y, w, h);
  return p;
}

// Returns the upright box around the transformed corners, which under a rotation is larger than
// the shape itself. (0, 0, 10, 20) turned by 90 degrees has x from -20 to 0 and y from 0 to 10, so
// the result is (-20, 0, 20, 10).
RectF BoundsThrough(const RectF& r, const cairo_matrix_t& m) {
  double xs[4] = {r.X, r.GetRight(), r.GetRight(), r.X}, ys[4] = {r.Y, r.Y, r.GetBottom(), r.GetBottom()};
  double l = 1e30, t = 1e30, rr = -1e30, b = -1e30;
  for (int i = 0; i < 4; ++i) {
    cairo_matrix_transform_point(&m, &xs[i], &ys[i]);
    l = std::min(l, xs[i]);
    t = std::min(t, ys[i]);
    rr = std::max(rr, xs[i]);
    b = std::max(b, ys[i]);
  }
  return RectF(static_cast<REAL>(l), static_cast<REAL>(t), static_cast<REAL>(rr - l), static_cast<REAL>(b - t));
}

// The pixels of src[sx.., sy..] with the attributes' colour key and matrix
// applied, as a premultiplied surface (caller destroys).
cairo_surface_t* AdjustedSource(ImageData* img, const GpImageAttributes* a) {
  // The whole picture is converted, not just the part to be drawn, so source coordinates stay
  // valid for the new surface.
  int w = img->width, h = img->height;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(s);
  auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
  // Counted in pixels, because `data` is indexed as 32-bit values.
  int stride = cairo_image_surface_get_stride(s) / 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = img->GetArgb(x, y);
      if (a->hasKey) {
        bool in = true;
        // Compares blue, green and red, each with both limits included; alpha plays no part. One
        // channel out of range is enough to keep the pixel.
        for (int sh = 0; sh < 24; sh += 8) {
          uint32_t v = (c >> sh) & 0xFF;
          if (v < ((a->keyLow >> sh) & 0xFF) || v > ((a->keyHigh >> sh) & 0xFF)) in = false;
        }
        if (in) c = 0;
      }
      // The key is tested on the original colours. A pixel it has removed is 0 and skips the
      // matrix, whose constant row could otherwise make it visible again.
      if (a->hasMatrix && c != 0) {
        // Row vector (r g b a 1) times the 5x5 matrix, on values 0..1.
        double v[4] = {((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, (c >> 24) / 255.0};
        uint32_t out = 0;
        const int shift[4] = {16, 8, 0, 24};
        for (int j = 0; j < 4; ++j) {
          // Starts with the constant row, which is the input 1 of the row vector. If only m[3][3]
          // = 0.5 feeds the alpha column, an opaque pixel gets 0.5 * 255 = 127.5, rounded to 128.
          double r = a->matrix.m[4][j];
          for (int i = 0; i < 4; ++i) r += v[i] * a->matrix.m[i][j];
          r = std::clamp(r, 0.0, 1.0);
          out |= static_cast<uint32_t>(std::lround(r * 255)) << shift[j];
        }
        c = out;
      }
      // Key and matrix work on straight colours, while an ARGB32 surface holds premultiplied ones,
      // so the conversion comes last.
      data[static_cast<size_t>(y) * stride + x] = sonvera::gdiplus::Premultiply(c);
    }
  cairo_surface_mark_dirty(s);
  return s;
}

}  // namespace

namespace Gdiplus::DllExports {

GpStatus GdipGetImageGraphicsContext(GpImage* imageArg, GpGraphics** graphics) {
  GP_CHECK(imageArg && graphics);
  ImageData* image = Img(imageArg);
  if (image->locked) return WrongState;
  // Indexed pictures cannot be drawn on (GDI+ answers OutOfMemory).
  if (IsIndexedPixelFormat(image->format)) return OutOfMemory;
  auto* g = new GpGraphics;
  // The graphics keeps the caller's pointer and draws into that very image, so the image must stay
  // alive as long as it is drawn on.
  g->image = image;
  g->width = image->width;
  g->height = image->height;
  *graphics = g;
  return Ok;
}

GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics) {
  GP_CHECK(hdc && graphics);
  if (!Started()) return GdiplusNotInitialized;
  auto dc = sonvera::gdi::LookupDc(hdc);
  if (!dc) return OutOfMemory;  // what GDI+ answers for a handle that is no DC
  RECT b = sonvera::gdi::DeviceBounds(*dc);
  auto* g = new GpGraphics;
  g->hdc = hdc;
  // The size is taken once, here; GdipGetClipBounds uses it as the limit of the device area.
  g->width = b.right - b.left;
  g->height = b.bottom - b.top;
  *graphics = g;
  return Ok;
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
  GP_CHECK(graphics);
  delete graphics;
  return Ok;
}

// Each drawing call completes its Canvas before it returns, so no work is waiting here.
GpStatus GdipFlush(GpGraphics* graphics, INT) {
  GP_CHECK(graphics);
  return Ok;
}

GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB color) {
  GP_CHECK(graphics);
  Canvas c;
  Status s = c.Begin(graphics);
  if (s != Ok || c.skip) return s;
  SolidFillData fill;
  fill.color = color;
  SetBrush(c.cr, &fill);
  // Replaces the operator set by Begin so that the colour's alpha is written as it is. Blending
  // with alpha 0 would leave the old pixels in place.
  cairo_set_operator(c.cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(c.cr);
  return Ok;
}

// Generates a setter and a getter for one field of `st`. Values are stored unchecked and read by
// the next drawing call, and they are saved and restored together with the rest of `st`.
#define GP_STATE(Name, Type, field)                         \
  GpStatus GdipSet##Name(GpGraphics* graphics, Type value) { \
    GP_CHECK(graphics);                                      \
    graphics->st.field = value;                              \
    return Ok;                                               \
  }                                                          \
  GpStatus GdipGet##Name(GpGraphics* graphics, Type* value) { \
    GP_CHECK(graphics && value);                             \
    *value = graphics->st.field;                             \
    return Ok;                                               \
  }

GP_STATE(SmoothingMode, SmoothingMode, smoothing)
GP_STATE(InterpolationMode, InterpolationMode, interpolation)
GP_STATE(TextRenderingHint, TextRenderingHint, textHint)
GP_STATE(CompositingMode, CompositingMode, compositing)
GP_STATE(CompositingQuality, CompositingQuality, compositingQuality)
GP_STATE(PixelOffsetMode, PixelOffsetMode, pixelOffset)
GP_STATE(PageUnit, GpUnit, pageUnit)
GP_STATE(PageScale, REAL, pageScale)

GpStatus GdipGetDpiX(GpGraphics* graphics, REAL* dpi) {
  GP_CHECK(graphics && dpi);
  *dpi = 96;
  return Ok;
}

GpStatus GdipGetDpiY(GpGraphics* graphics, REAL* dpi) {
  GP_CHECK(graphics && dpi);
  *dpi = 96;
  return Ok;
}

// Tries the inversion on a copy first, so a matrix that flattens the plane, such as a scale of (0,
// 1), is refused and the old transform remains.
GpStatus GdipSetWorldTransform(GpGraphics* graphics, GpMatrix* matrix) {
  GP_CHECK(graphics && matrix);
  cairo_matrix_t m = matrix->m;
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return InvalidParameter;
  graphics->st.world = matrix->m;
  return Ok;
}

GpStatus GdipResetWorldTransform(GpGraphics* graphics) {
  GP_CHECK(graphics);
  cairo_matrix_init_identity(&graphics->st.world);
  return Ok;
}

GpStatus GdipGetWorldTransform(GpGraphics* graphics, GpMatrix* matrix) {
  GP_CHECK(graphics && matrix);
  matrix->m = graphics->st.world;
  return Ok;
}

GpStatus GdipMultiplyWorldTransform(GpGraphics* graphics, const GpMatrix* matrix, MatrixOrder order) {
  GP_CHECK(graphics && matrix);
  // The cast treats the stored cairo matrix as a GpMatrix, which holds only as long as `m` sits at
  // the very start of GpMatrix. The calls below depend on the same layout.
  return GdipMultiplyMatrix(reinterpret_cast<GpMatrix*>(&graphics->st.world), matrix, order);
}

// The order decides the distance: with a world scale of 2, prepending a shift of 10 moves by 20
// pixels, appending it moves by 10, at a page scale of 1.
GpStatus GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, MatrixOrder order) {
  GP_CHECK(graphics);
  return GdipTranslateMatrix(reinterpret_cast<GpMatrix*>(&graphics->st.world), dx, dy, order);
}

GpStatus GdipScaleWorldTransform(GpGraphics* graphics, REAL sx, REAL sy, MatrixOrder order) {
  GP_CHECK(graphics);
  return GdipScaleMatrix(reinterpret_cast<GpMatrix*>(&graphics->st.world), sx, sy, order);
}

GpStatus GdipRotateWorldTransform(GpGraphics* graphics, REAL angle, MatrixOrder order) {
  GP_CHECK(graphics);
  return GdipRotateMatrix(reinterpret_cast<GpMatrix*>(&graphics->st.world), angle, order);
}

GpStatus GdipSetClipRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, CombineMode mode) {
  GP_CHECK(graphics);
  return CombineClip(graphics, DeviceRegionOfPath(graphics, RectPath(x, y, width, height)), mode);
}

GpStatus GdipSetClipRectI(GpGraphics* graphics, INT x, INT y, INT width, INT height, CombineMode mode) {
  return GdipSetClipRect(graphics, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                         static_cast<REAL>(height), mode);
}

GpStatus GdipSetClipPath(GpGraphics* graphics, GpPath* path, CombineMode mode) {
  GP_CHECK(graphics && path);
  return CombineClip(graphics, DeviceRegionOfPath(graphics, *path), mode);
}

GpStatus GdipSetClipRegion(GpGraphics* graphics, GpRegion* region, CombineMode mode) {
  GP_CHECK(graphics && region);
  // Transforms a copy, so the caller's region keeps its world coordinates.
  auto device = std::make_shared<GpRegion>(*region);
  device->Transform(graphics->WorldToDevice());
  return CombineClip(graphics, device, mode);
}

// The source's clip is already in device space and is taken over without a transform. A source
// with no clip counts as infinite, so Replace then removes the clip here.
GpStatus GdipSetClipGraphics(GpGraphics* graphics, GpGraphics* source, CombineMode mode) {
  GP_CHECK(graphics && source);
  auto device = source->st.clip ? std::make_shared<GpRegion>(*source->st.clip) : std::make_shared<GpRegion>();
  return CombineClip(graphics, device, mode);
}

GpStatus GdipResetClip(GpGraphics* graphics) {
  GP_CHECK(graphics);
  graphics->st.clip.reset();
  return Ok;
}

// Converts the device clip back to world coordinates, so the answer depends on the transform at
// the time of the call. Without a clip the region gets a default node, the unlimited area.
GpStatus GdipGetClip(GpGraphics* graphics, GpRegion* region) {
  GP_CHECK(graphics && region);
  if (!graphics->st.clip) {
    region->root = std::make_shared<RegionNode>();
    return Ok;
  }
  GpRegion world = *graphics->st.clip;
  world.Transform(Inverse(graphics->WorldToDevice()));
  region->root = world.root;
  return Ok;
}

GpStatus GdipGetClipBounds(GpGraphics* graphics, GpRectF* rect) {
  GP_CHECK(graphics && rect);
  // The clip within the device area, in world coordinates.
  RectF device(0, 0, static_cast<REAL>(graphics->width), static_cast<REAL>(graphics->height));
  // Passing `device` as both input and output works because Intersect reads both rectangles before
  // it writes the result.
  if (graphics->st.clip) RectF::Intersect(device, device, graphics->st.clip->Bounds());
  if (device.IsEmptyArea()) {
    *rect = RectF();
    return Ok;
  }
  *rect = BoundsThrough(device, Inverse(graphics->WorldToDevice()));
  return Ok;
}

// A clip that lies wholly outside the device counts as empty too, such as one starting at x = 500
// on a bitmap 100 pixels wide.
GpStatus GdipIsClipEmpty(GpGraphics* graphics, BOOL* empty) {
  GP_CHECK(graphics && empty);
  RectF r;
  GdipGetClipBounds(graphics, &r);
  *empty = r.IsEmptyArea();
  return Ok;
}

GpStatus GdipTranslateClip(GpGraphics* graphics, REAL dx, REAL dy) {
  GP_CHECK(graphics);
  if (!graphics->st.clip) return Ok;
  double x = dx, y = dy;
  cairo_matrix_t m = graphics->WorldToDevice();
  // Transforms the offset as a distance, which leaves out the matrix's translation. With UnitInch
  // and no world transform, dx = 1 moves the clip by 96 pixels.
  cairo_matrix_transform_distance(&m, &x, &y);
  cairo_matrix_t t;
  cairo_matrix_init_translate(&t, x, y);
  auto moved = std::make_shared<GpRegion>(*graphics->st.clip);
  moved->Transform(t);
  graphics->st.clip = moved;
  return Ok;
}

// Stores a copy of the whole state under a fresh number. The transform, clip and modes go on
// unchanged.
GpStatus GdipSaveGraphics(GpGraphics* graphics, GraphicsState* state) {
  GP_CHECK(graphics && state);
  *state = graphics->nextState++;
  graphics->saved.emplace_back(*state, graphics->st);
  return Ok;
}

GpStatus GdipRestoreGraphics(GpGraphics* graphics, GraphicsState state) {
  GP_CHECK(graphics);
  // Restoring a state also drops every state saved after it.
  for (size_t i = graphics->saved.size(); i-- > 0;) {
    if (graphics->saved[i].first == state) {
      graphics->st = graphics->saved[i].second;
      // The restored entry goes as well, so a state can be restored once. With states 1, 2 and 3
      // saved, restoring 2 leaves only 1.
      graphics->saved.resize(i);
      return Ok;
    }
  }
  return Ok;  // an unknown state is ignored, as GDI+ does
}

// ---- filling ----
GpStatus GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height) {
  return Fill(graphics, brush, FillModeAlternate, [&](cairo_t* cr) { cairo_rectangle(cr, x, y, width, height); });
}

GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height) {
  return GdipFillRectangle(graphics, brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                           static_cast<REAL>(height));
}

GpStatus GdipFillRectangles(GpGraphics* graphics, GpBrush* brush, const GpRectF* rects, INT count) {
  GP_CHECK(rects && count > 0);
  // One path with the winding rule: where (0, 0, 10, 10) and (5, 5, 10, 10) overlap, the alternate
  // rule would leave a hole. A translucent brush also covers the overlap only once.
  return Fill(graphics, brush, FillModeWinding, [&](cairo_t* cr) {
    for (INT i = 0; i < count; ++i) cairo_rectangle(cr, rects[i].X, rects[i].Y, rects[i].Width, rects[i].Height);
  });
}

GpStatus GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height) {
  return Fill(graphics, brush, FillModeAlternate, [&](cairo_t* cr) { EllipsePath(cr, x, y, width, height); });
}

GpStatus GdipFillEllipseI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height) {
  return GdipFillEllipse(graphics, brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                         static_cast<REAL>(height));
}

GpStatus GdipFillPolygon(GpGraphics* graphics, GpBrush* brush, const GpPointF* points, INT count, FillMode mode) {
  GP_CHECK(points && count >= 3);
  return Fill(graphics, brush, mode, [&](cairo_t* cr) {
    cairo_move_to(cr, points[0].X, points[0].Y);
    for (INT i = 1; i < count; ++i) cairo_line_to(cr, points[i].X, points[i].Y);
    cairo_close_path(cr);
  });
}

GpStatus GdipFillPolygonI(GpGraphics* graphics, GpBrush* brush, const GpPoint* points, INT count, FillMode mode) {
  // The count is checked before the vector is built, since a negative one would give it an invalid
  // range.
  GP_CHECK(points && count >= 3);
  std::vector<PointF> p(points, points + count);
  return GdipFillPolygon(graphics, brush, p.data(), count, mode);
}

GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path) {
  GP_CHECK(path);
  // The fill rule comes from the path itself, not from the caller.
  return Fill(graphics, brush, path->fillMode, [&](cairo_t* cr) { path->Append(cr); });
}

GpStatus GdipFillRegion(GpGraphics* graphics, GpBrush* brush, GpRegion* region) {
  GP_CHECK(graphics && brush && region && Impl(brush));
  Canvas c;
  Status s = c.Begin(graphics);
  if (s != Ok || c.skip) return s;
  // cairo_get_target gives the underlying surface even while a group for the clip mask is open, so
  // the region's mask covers the full surface.
  cairo_surface_t* surf = cairo_get_target(c.cr);
  int w = cairo_image_surface_get_width(surf), h = cairo_image_surface_get_height(surf);
  GpRegion device = *region;
  device.Transform(graphics->WorldToDevice());
  cairo_surface_t* m = device.Mask(w, h, -c.ox, -c.oy);
  // The brush is set while the world matrix is in force and keeps that placement; the identity set
  // next serves only the mask, which is in surface pixels.
  SetBrush(c.cr, brush);
  cairo_identity_matrix(c.cr);
  cairo_mask_surface(c.cr, m, 0, 0);
  cairo_surface_destroy(m);
  return Ok;
}

// ---- stroking ----
GpStatus GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height) {
  return Stroke(graphics, pen, [&](cairo_t* cr) { cairo_rectangle(cr, x, y, width, height); });
}

GpStatus GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height) {
  return GdipDrawRectangle(graphics, pen, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                           static_cast<REAL>(height));
}

GpStatus GdipDrawLine(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
  return Stroke(graphics, pen, [&](cairo_t* cr) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
  });
}

GpStatus GdipDrawLineI(GpGraphics* graphics, GpPen* pen, INT x1, INT y1, INT x2, INT y2) {
  return GdipDrawLine(graphics, pen, static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2),
                      static_cast<REAL>(y2));
}

GpStatus GdipDrawLines(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count) {
  GP_CHECK(points && count >= 2);
  // The figure stays open, so both ends get the pen's caps.
  return Stroke(graphics, pen, [&](cairo_t* cr) {
    cairo_move_to(cr, points[0].X, points[0].Y);
    for (INT i = 1; i < count; ++i) cairo_line_to(cr, points[i].X, points[i].Y);
  });
}

GpStatus GdipDrawLinesI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count) {
  GP_CHECK(points && count >= 2);
  std::vector<PointF> p(points, points + count);
  return GdipDrawLines(graphics, pen, p.data(), count);
}

GpStatus GdipDrawEllipse(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height) {
  return Stroke(graphics, pen, [&](cairo_t* cr) { EllipsePath(cr, x, y, width, height); });
}

GpStatus GdipDrawEllipseI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height) {
  return GdipDrawEllipse(graphics, pen, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                         static_cast<REAL>(height));
}

GpStatus GdipDrawPolygon(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count) {
  // Two points are enough for an outline, whereas filling needs three.
  GP_CHECK(points && count >= 2);
  return Stroke(graphics, pen, [&](cairo_t* cr) {
    cairo_move_to(cr, points[0].X, points[0].Y);
    for (INT i = 1; i < count; ++i) cairo_line_to(cr, points[i].X, points[i].Y);
    // Closing gives a join at the first point; a line drawn back to it would leave two caps there.
    cairo_close_path(cr);
  });
}

GpStatus GdipDrawPolygonI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count) {
  GP_CHECK(points && count >= 2);
  std::vector<PointF> p(points, points + count);
  return GdipDrawPolygon(graphics, pen, p.data(), count);
}

GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path) {
  GP_CHECK(path);
  return Stroke(graphics, pen, [&](cairo_t* cr) { path->Append(cr); });
}

// ---- images ----
GpStatus GdipDrawImageRectRect(GpGraphics* graphics, GpImage* imageArg, REAL dstx, REAL dsty, REAL dstwidth,
                               REAL dstheight, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight, GpUnit srcUnit,
                               const GpImageAttributes* attributes, DrawImageAbort, void*) {
  GP_CHECK(graphics && imageArg);
  ImageData* image = Img(imageArg);
  if (srcUnit != UnitPixel) return NotImplemented;
  if (srcwidth == 0 || srcheight == 0) return InvalidParameter;
  if (image->locked) return WrongState;
  if (image == graphics->image) return InvalidParameter;  // a bitmap cannot draw itself
  // Checked before the scale below divides by these sizes. An empty destination is no error,
  // unlike an empty source.
  if (dstwidth == 0 || dstheight == 0) return Ok;
  Canvas c;
  Status s = c.Begin(graphics);
  if (s != Ok || c.skip) return s;
  // Both branches yield a reference owned here, so a single cairo_surface_destroy at the end fits
  // both and leaves the image's own surface alive.
  cairo_surface_t* src = attributes && (attributes->hasMatrix || attributes->hasKey) ? AdjustedSource(image, attributes)
                                                                                      : cairo_surface_reference(image->Surface());
  cairo_pattern_t* p = cairo_pattern_create_for_surface(src);
  cairo_matrix_t m;
  // A pattern matrix maps destination to source, and the last step added applies first. For source
  // (10, 0, 100, 100) and destination (100, 0, 50, 50), x = 125 becomes 25, then 50 by the factor
  // 100 / 50, then 60.
  cairo_matrix_init_translate(&m, srcx, srcy);
  cairo_matrix_scale(&m, srcwidth / dstwidth, srcheight / dstheight);
  cairo_matrix_translate(&m, -dstx, -dsty);
  cairo_pattern_set_matrix(p, &m);
  cairo_filter_t filter = CAIRO_FILTER_GOOD;
  switch (graphics->st.interpolation) {
    case InterpolationModeNearestNeighbor: filter = CAIRO_FILTER_NEAREST; break;
    case InterpolationModeLowQuality: filter = CAIRO_FILTER_FAST; break;
    case InterpolationModeHighQuality:
    case InterpolationModeBicubic:
    case InterpolationModeHighQualityBicubic: filter = CAIRO_FILTER_BEST; break;
    default: filter = CAIRO_FILTER_GOOD; break;
  }
  cairo_pattern_set_filter(p, filter);
  // Outside the source GDI+ samples transparent black, unless the
  // attributes ask for tiling (TileFlipXY is the usual cure for soft edges).
  WrapMode wrap = attributes ? attributes->wrap : WrapModeClamp;
  // PAD repeats the nearest edge pixel outwards, so filtering at the border does not mix in
  // transparency. The single-axis flips end up in the last branch.
  cairo_pattern_set_extend(p, wrap == WrapModeClamp ? CAIRO_EXTEND_NONE
                              : wrap == WrapModeTile ? CAIRO_EXTEND_REPEAT
                              : wrap == WrapModeTileFlipXY ? CAIRO_EXTEND_PAD
                                                           : CAIRO_EXTEND_REFLECT);
  cairo_set_source(c.cr, p);
  cairo_rectangle(c.cr, dstx, dsty, dstwidth, dstheight);
  // Overrides the smoothing mode from Begin, so a destination with fractional edges is covered
  // partly there instead of snapping to whole pixels.
  cairo_set_antialias(c.cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_fill(c.cr);
  cairo_pattern_destroy(p);
  cairo_surface_destroy(src);
  return Ok;
}

GpStatus GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, INT dstx, INT dsty, INT dstwidth,
                                INT dstheight, INT srcx, INT srcy, INT srcwidth, INT srcheight, GpUnit srcUnit,
                                const GpImageAttributes* attributes, DrawImageAbort callback, void* callbackData) {
  auto f = [](INT v) { return static_cast<REAL>(v); };
  return GdipDrawImageRectRect(graphics, image, f(dstx), f(dsty), f(dstwidth), f(dstheight), f(srcx), f(srcy),
                               f(srcwidth), f(srcheight), srcUnit, attributes, callback, callbackData);
}

// Stretches the whole picture over the rectangle; its resolution has no influence here.
GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height) {
  GP_CHECK(image);
  const ImageData* d = Img(image);
  return GdipDrawImageRectRect(graphics, image, x, y, width, height, 0, 0, static_cast<REAL>(d->width),
                               static_cast<REAL>(d->height), UnitPixel, nullptr, nullptr, nullptr);
}

GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width, INT height) {
  return GdipDrawImageRect(graphics, image, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                           static_cast<REAL>(height));
}

GpStatus GdipDrawImage(GpGraphics* graphics, GpImage* image, REAL x, REAL y) {
  GP_CHECK(image);
  const ImageData* d = Img(image);
  // The picture's physical size: a 72 DPI picture comes out 4/3 larger.
  return GdipDrawImageRect(graphics, image, x, y, d->width * 96.0f / d->dpiX, d->height * 96.0f / d->dpiY);
}

GpStatus GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y) {
  return GdipDrawImage(graphics, image, static_cast<REAL>(x), static_cast<REAL>(y));
}

GpStatus GdipDrawImagePointRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL srcx, REAL srcy,
                                REAL srcwidth, REAL srcheight, GpUnit srcUnit) {
  GP_CHECK(image);
  const ImageData* d = Img(image);
  // The part is drawn at its physical size: 150 source pixels at 300 DPI become 150 * 96 / 300 =
  // 48 units.
  return GdipDrawImageRectRect(graphics, image, x, y, srcwidth * 96.0f / d->dpiX, srcheight * 96.0f / d->dpiY, srcx,
                               srcy, srcwidth, srcheight, srcUnit, nullptr, nullptr, nullptr);
}

GpStatus GdipDrawImagePointRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT srcx, INT srcy,
                                 INT srcwidth, INT srcheight, GpUnit srcUnit) {
  auto f = [](INT v) { return static_cast<REAL>(v); };
  return GdipDrawImagePointRect(graphics, image, f(x), f(y), f(srcx), f(srcy), f(srcwidth), f(srcheight), srcUnit);
}

}  // namespace Gdiplus::DllExports
