// Matrices, paths, brushes, pens, regions, image attributes and string
// formats of the flat API.

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/gdiplus/detail/Objects.h"

using namespace Gdiplus;
using sonvera::gdiplus::Started;

// Returns from the calling function, so it can only stand in functions that return a status. The
// do/while wrapper makes it one statement, which keeps it whole under an if without braces.
#define GP_CHECK(cond) \
  do {                 \
    if (!(cond)) return InvalidParameter; \
  } while (0)
// Follows GP_CHECK in the functions that use it, so a null argument answers InvalidParameter even
// before startup.
#define GP_STARTED() \
  do {               \
    if (!Started()) return GdiplusNotInitialized; \
  } while (0)

namespace {

// Splits 0xAARRGGBB into channels from 0 to 1, with the colour not premultiplied, as cairo expects
// here. 0x80FF0000 becomes red 1.0, green and blue 0, alpha 128/255 or about 0.5. The caller owns
// the pattern.
cairo_pattern_t* Rgba(ARGB c) {
  return cairo_pattern_create_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                   (c >> 24) / 255.0);
}

// A scratch context for geometry questions (extents, hit tests).
cairo_t* Scratch() {
  // One surface per thread is kept and shared by the contexts made here; the caller destroys its
  // context, not the surface. A single pixel is enough because cairo_path_extents and
  // cairo_in_fill ignore surface size and clip.
  thread_local cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  return cairo_create(s);
}

// The four Bezier segments GDI+ uses for an ellipse (13 points).
void EllipsePoints(GpPath* p, REAL x, REAL y, REAL w, REAL h) {
  const double k = 0.5522847498;
  // Control points sit k times the radius away from the axis points. For a 10 by 10 box at (0, 0)
  // the centre is (5, 5): the curve starts at (10, 5), its first control point is about (10,
  // 7.76), and it runs through (5, 10), (0, 5) and (5, 0) back to the start.
  double cx = x + w / 2.0, cy = y + h / 2.0, rx = w / 2.0, ry = h / 2.0;
  auto P = [](double a, double b) { return PointF(static_cast<REAL>(a), static_cast<REAL>(b)); };
  PointF pts[13] = {P(cx + rx, cy),          P(cx + rx, cy + k * ry), P(cx + k * rx, cy + ry), P(cx, cy + ry),
                    P(cx - k * rx, cy + ry), P(cx - rx, cy + k * ry), P(cx - rx, cy),          P(cx - rx, cy - k * ry),
                    P(cx - k * rx, cy - ry), P(cx, cy - ry),          P(cx + k * rx, cy - ry), P(cx + rx, cy - k * ry),
                    P(cx + rx, cy)};
  // The start point is pushed directly rather than through LineTo, so the ellipse opens its own
  // figure. Close then flags the last point and makes the next segment start another one.
  p->points.push_back(pts[0]);
  p->types.push_back(PathPointTypeStart);
  for (int i = 1; i < 13; ++i) {
    p->points.push_back(pts[i]);
    p->types.push_back(PathPointTypeBezier);
  }
  p->Close();
}

void TransformPoints(std::vector<PointF>& pts, const cairo_matrix_t& m) {
  // Bezier control points are transformed just like end points, which gives the correct curve
  // under an affine matrix. The sums are done in double and stored back as REAL.
  for (auto& p : pts) {
    double x = p.X, y = p.Y;
    cairo_matrix_transform_point(&m, &x, &y);
    p = PointF(static_cast<REAL>(x), static_cast<REAL>(y));
  }
}

std::shared_ptr<RegionNode> PathNode(const GpPath& path) {
  auto n = std::make_shared<RegionNode>();
  n->kind = RegionNode::Path;
  // The node holds its own copy, so later changes to the caller's path do not reach the region.
  n->path = path;
  return n;
}

std::shared_ptr<RegionNode> RectNode(const RectF& r) {
  GpPath p;
  // Uses the corner order and closing flag that PathIsRect looks for, so a region made from a
  // rectangle can be recognised as one again.
  p.points = {PointF(r.X, r.Y), PointF(r.X + r.Width, r.Y), PointF(r.X + r.Width, r.Y + r.Height),
              PointF(r.X, r.Y + r.Height)};
  p.types = {PathPointTypeStart, PathPointTypeLine, PathPointTypeLine, PathPointTypeLine | PathPointTypeCloseSubpath};
  return PathNode(p);
}

std::shared_ptr<RegionNode> TransformNode(const std::shared_ptr<RegionNode>& n, const cairo_matrix_t& m) {
  // Copies the node before changing it, as regions share nodes; the old tree stays as it was for
  // its other holders. Infinite and Empty nodes have no coordinates, so the plain copy is enough
  // for them.
  auto c = std::make_shared<RegionNode>(*n);
  if (c->kind == RegionNode::Path) TransformPoints(c->path.points, m);
  if (c->kind == RegionNode::Combine) {
    // The copied node still points at the old children, so both are replaced by transformed
    // copies.
    c->a = TransformNode(n->a, m);
    c->b = TransformNode(n->b, m);
  }
  return c;
}

// Box reported for an infinite region: it runs from -4194304 to 4194304 on both axes.
const RectF kInfinite(-4194304.0f, -4194304.0f, 8388608.0f, 8388608.0f);

RectF PathBounds(const GpPath& p) {
  if (p.points.empty()) return RectF();
  cairo_t* cr = Scratch();
  p.Append(cr);
  double x1, y1, x2, y2;
  // cairo returns two opposite corners, so the size is their difference. Line width is not part of
  // it; GdipGetPathWorldBounds adds the pen itself.
  cairo_path_extents(cr, &x1, &y1, &x2, &y2);
  cairo_destroy(cr);
  return RectF(static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2 - x1), static_cast<REAL>(y2 - y1));
}

RectF Union(const RectF& a, const RectF& b) {
  // An operand without area is left out, so an empty rectangle at (0, 0) does not stretch the box
  // of the other one towards the origin.
  if (a.IsEmptyArea()) return b;
  if (b.IsEmptyArea()) return a;
  REAL l = std::min(a.X, b.X), t = std::min(a.Y, b.Y);
  REAL r = std::max(a.GetRight(), b.GetRight()), btm = std::max(a.GetBottom(), b.GetBottom());
  return RectF(l, t, r - l, btm - t);
}

// Works from the boxes of the operands, not from the true shape, so the result for a combined
// region encloses it but may be larger. Excluding (5, 0, 5, 10) from (0, 0, 10, 10) still gives
// (0, 0, 10, 10).
RectF NodeBounds(const RegionNode& n) {
  switch (n.kind) {
    case RegionNode::Infinite: return kInfinite;
    case RegionNode::Empty: return RectF();
    case RegionNode::Path: return PathBounds(n.path);
    case RegionNode::Combine: {
      RectF a = NodeBounds(*n.a), b = NodeBounds(*n.b);
      switch (n.mode) {
        case CombineModeIntersect: {
          RectF c;
          RectF::Intersect(c, a, b);
          return c;
        }
        case CombineModeExclude: return a;
        case CombineModeComplement: return b;
        // Both Union and Xor fit inside the joined box.
        default: return Union(a, b);
      }
    }
  }
  return RectF();
}

// Evaluates the tree for one point: path leaves ask cairo, and Combine nodes join the answers of
// their two sides with the boolean form of the mode.
bool NodeContains(const RegionNode& n, double x, double y) {
  switch (n.kind) {
    case RegionNode::Infinite: return true;
    case RegionNode::Empty: return false;
    case RegionNode::Path: {
      cairo_t* cr = Scratch();
      n.path.Append(cr);
      // cairo_in_fill uses the fill rule of the context, which starts as winding, so the path's
      // own mode must be set. With two nested rectangles drawn the same way round, the inner one
      // is a hole under alternate and filled under winding.
      cairo_set_fill_rule(cr, n.path.fillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      bool in = cairo_in_fill(cr, x, y);
      cairo_destroy(cr);
      return in;
    }
    case RegionNode::Combine: {
      bool a = NodeContains(*n.a, x, y), b = NodeContains(*n.b, x, y);
      switch (n.mode) {
        case CombineModeIntersect: return a && b;
        case CombineModeUnion: return a || b;
        case CombineModeXor: return a != b;
        case CombineModeExclude: return a && !b;
        case CombineModeComplement: return b && !a;
        // GpRegion::Combine makes no node for Replace; b is what that mode would mean.
        default: return b;
      }
    }
  }
  return false;
}

// Builds a w by h mask in which pixel (0, 0) stands for the point (ox, oy) and set pixels belong
// to the region. The caller destroys the surface. A Combine node renders both operands at full
// size, so the cost grows with the number of nodes.
cairo_surface_t* RenderNode(const RegionNode& n, int w, int h, double ox, double oy) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  // A new image surface starts out clear, which already is the mask of an empty region.
  if (n.kind == RegionNode::Empty) return s;
  cairo_t* cr = cairo_create(s);
  // Without antialiasing a pixel is either fully in or fully out, which lets the operators below
  // act as plain boolean logic.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  if (n.kind == RegionNode::Infinite) {
    // The default source of a new context is opaque black, so this sets the whole mask.
    cairo_paint(cr);
  } else if (n.kind == RegionNode::Path) {
    cairo_translate(cr, -ox, -oy);
    n.path.Append(cr);
    cairo_set_fill_rule(cr, n.path.fillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
  } else {
    cairo_surface_t* a = RenderNode(*n.a, w, h, ox, oy);
    cairo_surface_t* b = RenderNode(*n.b, w, h, ox, oy);
    bool complement = n.mode == CombineModeComplement;
    // The first operand is copied in, then the second is applied to it with the operator for the
    // mode. Complement is b minus a, so it swaps the two and shares DEST_OUT with Exclude.
    cairo_set_source_surface(cr, complement ? b : a, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    switch (n.mode) {
      // On masks of 0 and 1, IN keeps the overlap, XOR keeps what lies in just one of them,
      // DEST_OUT erases where the second is set, and OVER joins them.
      case CombineModeIntersect: op = CAIRO_OPERATOR_IN; break;
      case CombineModeXor: op = CAIRO_OPERATOR_XOR; break;
      case CombineModeExclude:
      case CombineModeComplement: op = CAIRO_OPERATOR_DEST_OUT; break;
      default: op = CAIRO_OPERATOR_OVER; break;
    }
    cairo_set_source_surface(cr, complement ? a : b, 0, 0);
    cairo_set_operator(cr, op);
    cairo_paint(cr);
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
  }
  cairo_destroy(cr);
  return s;
}

bool PathIsRect(const GpPath& p, RectF& r) {
  // Matches the four-point closed figure that RectNode and GdipAddPathRectangle write. The size
  // test comes first, so that types[0] and types[3] exist when they are read.
  if (p.points.size() != 4 || p.types[0] != PathPointTypeStart || !(p.types[3] & PathPointTypeCloseSubpath))
    return false;
  const auto& q = p.points;
  // a means that the first edge runs along x, b that it runs along y, as after a quarter turn. The
  // comparisons have no tolerance, so a slightly rotated rectangle does not match.
  bool a = q[0].Y == q[1].Y && q[1].X == q[2].X && q[2].Y == q[3].Y && q[3].X == q[0].X;
  bool b = q[0].X == q[1].X && q[1].Y == q[2].Y && q[2].X == q[3].X && q[3].Y == q[0].Y;
  if (!a && !b) return false;
  // Points 0 and 2 are opposite corners; min and max also turn a negative width or height around.
  // (10, 0), (0, 0), (0, 5), (10, 5) gives x 0, y 0, width 10, height 5.
  REAL l = std::min(q[0].X, q[2].X), t = std::min(q[0].Y, q[2].Y);
  r = RectF(l, t, std::max(q[0].X, q[2].X) - l, std::max(q[0].Y, q[2].Y) - t);
  return true;
}

// Tells whether the region is known to be a single rectangle and puts it in r; on false r is
// untouched. False does not prove the opposite, since of the combined nodes only intersections are
// looked into.
bool NodeSimpleRect(const RegionNode& n, RectF& r) {
  if (n.kind == RegionNode::Path) return PathIsRect(n.path, r);
  if (n.kind == RegionNode::Empty) {
    r = RectF();
    return true;
  }
  if (n.kind == RegionNode::Combine && n.mode == CombineModeIntersect) {
    RectF a, b;
    // An infinite node has no rectangle of its own, but intersecting with it leaves the other side
    // as it is. An infinite region looks like this after its first intersection with a rectangle.
    bool ia = n.a->kind == RegionNode::Infinite, ib = n.b->kind == RegionNode::Infinite;
    if (ia && NodeSimpleRect(*n.b, r)) return true;
    if (ib && NodeSimpleRect(*n.a, r)) return true;
    if (!NodeSimpleRect(*n.a, a) || !NodeSimpleRect(*n.b, b)) return false;
    RectF::Intersect(r, a, b);
    return true;
  }
  return false;
}

}  // namespace

// ---- GpPath ----

void GpPath::LineTo(PointF p) {
  // With newFigure set, or on an empty path, the point begins a figure and no line is drawn to it.
  // Setting the flag therefore costs no entry until a point arrives.
  if (newFigure || points.empty()) {
    points.push_back(p);
    types.push_back(PathPointTypeStart);
    newFigure = false;
    return;
  }
  // Consecutive calls connect; a repeated point adds nothing.
  if (points.back().Equals(p)) return;
  points.push_back(p);
  types.push_back(PathPointTypeLine);
}

void GpPath::Close() {
  // The flag goes on the last point of the open figure. With newFigure already set there is no
  // open figure, so a second Close changes nothing. No point is added for the closing edge.
  if (!points.empty() && !newFigure) types.back() |= PathPointTypeCloseSubpath;
  newFigure = true;
}

// Adds the figures to whatever path the context already has. Points and types are read side by
// side, so code that adds to one vector must add to the other.
void GpPath::Append(cairo_t* cr) const {
  for (size_t i = 0; i < points.size(); ++i) {
    BYTE t = types[i] & PathPointTypePathTypeMask;
    // The mask strips flags such as the closing one, so the comparisons see the bare kind.
    if (t == PathPointTypeStart) {
      cairo_move_to(cr, points[i].X, points[i].Y);
    } else if (t == PathPointTypeBezier && i + 2 < points.size()) {
      // A Bezier takes three entries, two control points and the end point, and starts from the
      // current point. i then moves on to the end point, so that the closing flag is read from
      // there.
      cairo_curve_to(cr, points[i].X, points[i].Y, points[i + 1].X, points[i + 1].Y, points[i + 2].X, points[i + 2].Y);
      i += 2;
    } else {
      // Also takes Bezier entries with fewer than two followers, so nothing past the end is read.
      cairo_line_to(cr, points[i].X, points[i].Y);
    }
    if (types[i] & PathPointTypeCloseSubpath) cairo_close_path(cr);
  }
}

// ---- brushes, pens ----

cairo_pattern_t* SolidFillData::Pattern() const { return Rgba(color); }

// c1 sits at p1 and c2 at p2, and cairo blends along the line between them. The pattern is new on
// each call and belongs to the caller.
cairo_pattern_t* LineGradientData::Pattern() const {
  cairo_pattern_t* p = cairo_pattern_create_linear(p1.X, p1.Y, p2.X, p2.Y);
  auto stop = [p](double at, ARGB c) {
    cairo_pattern_add_color_stop_rgba(p, at, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                      (c >> 24) / 255.0);
  };
  stop(0, c1);
  stop(1, c2);
  // GDI+ repeats a gradient beyond its end points (WrapModeTile).
  switch (wrap) {
    case WrapModeTile: cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT); break;
    case WrapModeClamp: cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD); break;
    // The flip modes mirror every other repeat. A linear gradient varies along one line only, so
    // they all become REFLECT.
    default: cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT); break;
  }
  return p;
}

// Clones the brush, since each pen owns its own and a new colour on the copy must not touch the
// original. Members are listed by hand, so a new field has to be added here or copies lose it.
GpPen::GpPen(const GpPen& o)
    : brush(o.brush ? Impl(o.brush.get())->Clone() : nullptr),
      width(o.width),
      unit(o.unit),
      dash(o.dash),
      dashArray(o.dashArray),
      dashOffset(o.dashOffset),
      startCap(o.startCap),
      endCap(o.endCap),
      join(o.join) {}

// Sets line width, cap, join and dashes on the context; the brush is not applied here.
void GpPen::Apply(cairo_t* cr, bool) const {
  // At least one device pixel wide, as GDI+ draws thin pens.
  double ux = 1, uy = 0;
  cairo_user_to_device_distance(cr, &ux, &uy);
  // Device length of one user unit along x. At scale 0.25 a pen of width 2 would cover 0.5 pixel,
  // so w becomes 1 / 0.25 = 4 units, which is one pixel; width 0 ends up the same way.
  double scale = std::hypot(ux, uy);
  double w = width;
  if (scale > 0 && w * scale < 1.0) w = 1.0 / scale;
  cairo_set_line_width(cr, w);
  // cairo has one cap setting for both ends of a line, and startCap decides it. Caps other than
  // round and square are drawn as butt.
  cairo_set_line_cap(cr, startCap == LineCapRound ? CAIRO_LINE_CAP_ROUND
                         : startCap == LineCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                     : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, join == LineJoinRound ? CAIRO_LINE_JOIN_ROUND
                          : join == LineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                  : CAIRO_LINE_JOIN_MITER);
  std::vector<double> d;
  // Entries alternate between on and off. GdipGetPenDashCount reports the lengths of these
  // patterns, so the two must change together.
  switch (dash) {
    case DashStyleDash: d = {3, 1}; break;
    case DashStyleDot: d = {1, 1}; break;
    case DashStyleDashDot: d = {3, 1, 1, 1}; break;
    case DashStyleDashDotDot: d = {3, 1, 1, 1, 1, 1}; break;
    case DashStyleCustom: d.assign(dashArray.begin(), dashArray.end()); break;
    default: break;
  }
  // Dash lengths are in pen widths.
  for (auto& v : d) v *= w;
  // The offset is scaled like the lengths. With w = 2, DashDot becomes 6 on, 2 off, 2 on, 2 off.
  // Solid, and Custom without a stored array, leave d empty and skip the call.
  if (!d.empty()) cairo_set_dash(cr, d.data(), static_cast<int>(d.size()), dashOffset * w);
}

// ---- regions ----

void GpRegion::Combine(std::shared_ptr<RegionNode> other, CombineMode mode) {
  // Replace lets go of the old tree instead of adding a node to it.
  if (mode == CombineModeReplace) {
    root = std::move(other);
    return;
  }
  // The old root becomes operand a of a new node and is not modified, since clones may still point
  // to it. Each such call adds a level, and the node functions above recurse through all of them.
  auto n = std::make_shared<RegionNode>();
  n->kind = RegionNode::Combine;
  n->mode = mode;
  n->a = root;
  n->b = std::move(other);
  root = n;
}

void GpRegion::Transform(const cairo_matrix_t& m) { root = TransformNode(root, m); }
bool GpRegion::IsInfinite() const { return root->kind == RegionNode::Infinite; }
bool GpRegion::Contains(double x, double y) const { return NodeContains(*root, x, y); }
RectF GpRegion::Bounds() const { return NodeBounds(*root); }
cairo_surface_t* GpRegion::Mask(int w, int h, double ox, double oy) const { return RenderNode(*root, w, h, ox, oy); }
bool GpRegion::SimpleRect(RectF& r) const { return NodeSimpleRect(*root, r); }

namespace Gdiplus::DllExports {

// ---- matrices ----
GpStatus GdipCreateMatrix(GpMatrix** matrix) {
  GP_CHECK(matrix);
  GP_STARTED();
  *matrix = new GpMatrix;
  return Ok;
}

// cairo_matrix_t lists its fields as xx, yx, xy, yy, x0, y0, which matches m11, m12, m21, m22, dx,
// dy, so the values go in without rearranging.
GpStatus GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix) {
  GP_CHECK(matrix);
  GP_STARTED();
  *matrix = new GpMatrix;
  (*matrix)->m = cairo_matrix_t{m11, m12, m21, m22, dx, dy};
  return Ok;
}

GpStatus GdipCloneMatrix(GpMatrix* matrix, GpMatrix** clone) {
  GP_CHECK(matrix && clone);
  *clone = new GpMatrix(*matrix);
  return Ok;
}

GpStatus GdipDeleteMatrix(GpMatrix* matrix) {
  GP_CHECK(matrix);
  delete matrix;
  return Ok;
}

GpStatus GdipSetMatrixElements(GpMatrix* matrix, REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
  GP_CHECK(matrix);
  matrix->m = cairo_matrix_t{m11, m12, m21, m22, dx, dy};
  return Ok;
}

GpStatus GdipGetMatrixElements(const GpMatrix* matrix, REAL* e) {
  GP_CHECK(matrix && e);
  const cairo_matrix_t& m = matrix->m;
  // yx comes before xy, because m12 is the share of the old x in the new y. The caller must
  // provide room for six values.
  e[0] = static_cast<REAL>(m.xx);
  e[1] = static_cast<REAL>(m.yx);
  e[2] = static_cast<REAL>(m.xy);
  e[3] = static_cast<REAL>(m.yy);
  e[4] = static_cast<REAL>(m.x0);
  e[5] = static_cast<REAL>(m.y0);
  return Ok;
}

GpStatus GdipMultiplyMatrix(GpMatrix* matrix, const GpMatrix* other, MatrixOrder order) {
  // An unknown order is refused before the matrix is touched.
  GP_CHECK(matrix && other && (order == MatrixOrderPrepend || order == MatrixOrderAppend));
  sonvera::gdiplus::Multiply(matrix->m, other->m, order);
  return Ok;
}

GpStatus GdipTranslateMatrix(GpMatrix* matrix, REAL dx, REAL dy, MatrixOrder order) {
  GP_CHECK(matrix && (order == MatrixOrderPrepend || order == MatrixOrderAppend));
  cairo_matrix_t t;
  // The step is built as a matrix of its own, so that translating, scaling and rotating share
  // Multiply and its handling of the order.
  cairo_matrix_init_translate(&t, dx, dy);
  sonvera::gdiplus::Multiply(matrix->m, t, order);
  return Ok;
}

GpStatus GdipScaleMatrix(GpMatrix* matrix, REAL sx, REAL sy, MatrixOrder order) {
  GP_CHECK(matrix && (order == MatrixOrderPrepend || order == MatrixOrderAppend));
  cairo_matrix_t t;
  cairo_matrix_init_scale(&t, sx, sy);
  sonvera::gdiplus::Multiply(matrix->m, t, order);
  return Ok;
}

GpStatus GdipRotateMatrix(GpMatrix* matrix, REAL angle, MatrixOrder order) {
  GP_CHECK(matrix && (order == MatrixOrderPrepend || order == MatrixOrderAppend));
  cairo_matrix_t t;
  double rad = angle * M_PI / 180.0;
  // Exact quarter turns keep integer coordinates integer.
  double c = std::cos(rad), s = std::sin(rad);
  // The cosine of 90 degrees comes out near 6e-17 rather than 0, and such remnants are cut off
  // here. With c = 0 and s = 1 the rotation takes (10, 0) to exactly (0, 10).
  if (std::fabs(c) < 1e-12) c = 0;
  if (std::fabs(s) < 1e-12) s = 0;
  t = cairo_matrix_t{c, s, -s, c, 0, 0};
  sonvera::gdiplus::Multiply(matrix->m, t, order);
  return Ok;
}

GpStatus GdipInvertMatrix(GpMatrix* matrix) {
  GP_CHECK(matrix);
  // Inverts a copy, so a singular matrix, such as one scaled by 0, returns InvalidParameter and
  // keeps its values.
  cairo_matrix_t m = matrix->m;
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return InvalidParameter;
  matrix->m = m;
  return Ok;
}

GpStatus GdipTransformMatrixPoints(GpMatrix* matrix, GpPointF* points, INT count) {
  GP_CHECK(matrix && points && count > 0);
  for (INT i = 0; i < count; ++i) {
    // Both coordinates are read before the point is written, as each new one depends on both old
    // ones.
    double x = points[i].X, y = points[i].Y;
    cairo_matrix_transform_point(&matrix->m, &x, &y);
    points[i] = PointF(static_cast<REAL>(x), static_cast<REAL>(y));
  }
  return Ok;
}

GpStatus GdipTransformMatrixPointsI(GpMatrix* matrix, GpPoint* points, INT count) {
  GP_CHECK(matrix && points && count > 0);
  for (INT i = 0; i < count; ++i) {
    double x = points[i].X, y = points[i].Y;
    cairo_matrix_transform_point(&matrix->m, &x, &y);
    // Rounds to the nearest integer, with halves going away from zero: 2.5 gives 3 and -2.5 gives
    // -3. A plain cast would cut towards zero.
    points[i] = Point(static_cast<INT>(std::lround(x)), static_cast<INT>(std::lround(y)));
  }
  return Ok;
}

GpStatus GdipIsMatrixIdentity(const GpMatrix* matrix, BOOL* result) {
  GP_CHECK(matrix && result);
  // The comparison is exact, so a matrix turned by 30 degrees and back may miss identity through
  // rounding.
  const cairo_matrix_t& m = matrix->m;
  *result = m.xx == 1 && m.yx == 0 && m.xy == 0 && m.yy == 1 && m.x0 == 0 && m.y0 == 0;
  return Ok;
}

GpStatus GdipIsMatrixInvertible(const GpMatrix* matrix, BOOL* result) {
  GP_CHECK(matrix && result);
  // The inverse is made in a copy and thrown away. A singular matrix is answered with FALSE and
  // status Ok, not with an error.
  cairo_matrix_t m = matrix->m;
  *result = cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS;
  return Ok;
}

GpStatus GdipIsMatrixEqual(const GpMatrix* matrix, const GpMatrix* other, BOOL* result) {
  GP_CHECK(matrix && other && result);
  const cairo_matrix_t &a = matrix->m, &b = other->m;
  *result = a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy && a.x0 == b.x0 && a.y0 == b.y0;
  return Ok;
}

// ---- paths ----
GpStatus GdipCreatePath(FillMode fillMode, GpPath** path) {
  GP_CHECK(path);
  GP_STARTED();
  *path = new GpPath;
  (*path)->fillMode = fillMode;
  return Ok;
}

GpStatus GdipClonePath(GpPath* path, GpPath** clone) {
  GP_CHECK(path && clone);
  *clone = new GpPath(*path);
  return Ok;
}

GpStatus GdipDeletePath(GpPath* path) {
  GP_CHECK(path);
  delete path;
  return Ok;
}

GpStatus GdipResetPath(GpPath* path) {
  GP_CHECK(path);
  // The assignment below resets the other members too, newFigure included, so the fill mode is
  // saved and put back.
  FillMode f = path->fillMode;
  *path = GpPath();
  path->fillMode = f;
  return Ok;
}

GpStatus GdipGetPointCount(GpPath* path, INT* count) {
  GP_CHECK(path && count);
  *count = static_cast<INT>(path->points.size());
  return Ok;
}

GpStatus GdipGetPathPoints(GpPath* path, GpPointF* points, INT count) {
  // count is the room in the caller's array. More than needed is fine, less is refused with
  // nothing copied; GdipGetPointCount gives the number needed.
  GP_CHECK(path && points && count >= static_cast<INT>(path->points.size()));
  std::copy(path->points.begin(), path->points.end(), points);
  return Ok;
}

GpStatus GdipGetPathTypes(GpPath* path, BYTE* types, INT count) {
  GP_CHECK(path && types && count >= static_cast<INT>(path->types.size()));
  std::copy(path->types.begin(), path->types.end(), types);
  return Ok;
}

GpStatus GdipGetPathFillMode(GpPath* path, FillMode* fillMode) {
  GP_CHECK(path && fillMode);
  *fillMode = path->fillMode;
  return Ok;
}

GpStatus GdipSetPathFillMode(GpPath* path, FillMode fillMode) {
  GP_CHECK(path);
  path->fillMode = fillMode;
  return Ok;
}

GpStatus GdipStartPathFigure(GpPath* path) {
  GP_CHECK(path);
  // Adds no entry: the figure begins with the next point. The one before it stays open, unlike
  // with GdipClosePathFigure.
  path->newFigure = true;
  return Ok;
}

GpStatus GdipClosePathFigure(GpPath* path) {
  GP_CHECK(path);
  path->Close();
  return Ok;
}

GpStatus GdipClosePathFigures(GpPath* path) {
  GP_CHECK(path);
  // A figure ends where the next entry is a Start or where the path ends. For Start, Line, Line,
  // Start, Line the flag goes on entries 2 and 4, counted from 0.
  for (size_t i = 0; i < path->types.size(); ++i)
    if (i + 1 == path->types.size() || (path->types[i + 1] & PathPointTypePathTypeMask) == PathPointTypeStart)
      path->types[i] |= PathPointTypeCloseSubpath;
  path->newFigure = true;
  return Ok;
}

GpStatus GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2) {
  GP_CHECK(path);
  // LineTo joins the first point to the open figure, or skips it if the figure already ends there,
  // so (0, 0)-(10, 0) followed by (10, 0)-(10, 10) gives three points. The second point is pushed
  // without that test, so a line of zero length is kept.
  path->LineTo(PointF(x1, y1));
  path->points.push_back(PointF(x2, y2));
  path->types.push_back(PathPointTypeLine);
  return Ok;
}

GpStatus GdipAddPathLineI(GpPath* path, INT x1, INT y1, INT x2, INT y2) {
  return GdipAddPathLine(path, static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2),
                         static_cast<REAL>(y2));
}

GpStatus GdipAddPathLine2(GpPath* path, const GpPointF* points, INT count) {
  GP_CHECK(path && points && count > 0);
  // Only the first point goes through LineTo; the later ones are stored as given, repeats
  // included.
  path->LineTo(points[0]);
  for (INT i = 1; i < count; ++i) {
    path->points.push_back(points[i]);
    path->types.push_back(PathPointTypeLine);
  }
  return Ok;
}

GpStatus GdipAddPathBezier(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4) {
  GP_CHECK(path);
  path->LineTo(PointF(x1, y1));
  // The three entries must go in together, as GpPath::Append reads Bezier points in threes.
  for (PointF p : {PointF(x2, y2), PointF(x3, y3), PointF(x4, y4)}) {
    path->points.push_back(p);
    path->types.push_back(PathPointTypeBezier);
  }
  return Ok;
}

GpStatus GdipAddPathRectangle(GpPath* path, REAL x, REAL y, REAL width, REAL height) {
  GP_CHECK(path);
  // Stays set afterwards, so the next line or curve opens a new figure instead of running on from
  // the closed rectangle.
  path->newFigure = true;
  path->points.insert(path->points.end(),
                      {PointF(x, y), PointF(x + width, y), PointF(x + width, y + height), PointF(x, y + height)});
  path->types.insert(path->types.end(), {PathPointTypeStart, PathPointTypeLine, PathPointTypeLine,
                                         PathPointTypeLine | PathPointTypeCloseSubpath});
  return Ok;
}

GpStatus GdipAddPathRectangleI(GpPath* path, INT x, INT y, INT width, INT height) {
  return GdipAddPathRectangle(path, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                              static_cast<REAL>(height));
}

GpStatus GdipAddPathEllipse(GpPath* path, REAL x, REAL y, REAL width, REAL height) {
  GP_CHECK(path);
  path->newFigure = true;
  EllipsePoints(path, x, y, width, height);
  return Ok;
}

GpStatus GdipAddPathEllipseI(GpPath* path, INT x, INT y, INT width, INT height) {
  return GdipAddPathEllipse(path, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                            static_cast<REAL>(height));
}

GpStatus GdipAddPathPolygon(GpPath* path, const GpPointF* points, INT count) {
  GP_CHECK(path && points && count >= 3);
  // Makes LineTo take points[0] as the start of a figure instead of drawing a line to it from the
  // previous one. Close then supplies the last edge by flag, so the caller need not repeat the
  // first point.
  path->newFigure = true;
  GdipAddPathLine2(path, points, count);
  path->Close();
  return Ok;
}

GpStatus GdipAddPathPath(GpPath* path, const GpPath* other, BOOL connect) {
  GP_CHECK(path && other);
  if (other->points.empty()) return Ok;
  // Index of the first added entry, taken before the insert moves the end.
  size_t first = path->points.size();
  // Joining needs an open figure in path. After a close or GdipStartPathFigure newFigure is set,
  // and the added path keeps its own Start.
  bool join = connect && !path->newFigure && !path->points.empty();
  path->points.insert(path->points.end(), other->points.begin(), other->points.end());
  path->types.insert(path->types.end(), other->types.begin(), other->types.end());
  // Only the kind changes from Start to Line; other flags on the entry are kept.
  if (join) path->types[first] = (path->types[first] & ~PathPointTypePathTypeMask) | PathPointTypeLine;
  // The path now ends where other ends, so the open or closed state of other carries over.
  path->newFigure = other->newFigure;
  return Ok;
}

GpStatus GdipGetPathWorldBounds(GpPath* path, GpRectF* bounds, const GpMatrix* matrix, const GpPen* pen) {
  GP_CHECK(path && bounds);
  // The matrix is applied to a copy, as asking for bounds must not change the caller's path.
  GpPath p = *path;
  if (matrix) TransformPoints(p.points, matrix->m);
  RectF r = PathBounds(p);
  if (pen && !p.points.empty()) {
    // Half of the stroke lies on each side: width 4 adds 2, and widths below 1 count as 1 and add
    // 0.5. This comes after the matrix, so the pen width is not scaled by it.
    REAL half = std::max<REAL>(pen->width, 1) / 2;
    r.Inflate(half, half);
  }
  *bounds = r;
  return Ok;
}

GpStatus GdipGetPathWorldBoundsI(GpPath* path, GpRect* bounds, const GpMatrix* matrix, const GpPen* pen) {
  GP_CHECK(bounds);
  RectF r;
  Status s = GdipGetPathWorldBounds(path, &r, matrix, pen);
  if (s != Ok) return s;
  // Rounds outwards so that the integer box covers the whole path: 1.2 to 4.7 becomes left 1,
  // right 5 and width 4.
  INT l = static_cast<INT>(std::floor(r.X)), t = static_cast<INT>(std::floor(r.Y));
  *bounds = Rect(l, t, static_cast<INT>(std::ceil(r.GetRight())) - l, static_cast<INT>(std::ceil(r.GetBottom())) - t);
  return Ok;
}

GpStatus GdipTransformPath(GpPath* path, GpMatrix* matrix) {
  GP_CHECK(path);
  // A null matrix counts as identity: the call succeeds and changes nothing.
  if (matrix) TransformPoints(path->points, matrix->m);
  return Ok;
}

GpStatus GdipIsVisiblePathPoint(GpPath* path, REAL x, REAL y, GpGraphics*, BOOL* result) {
  GP_CHECK(path && result);
  // Wraps the path in a temporary region node, so that paths and regions share one hit test. The
  // graphics argument is not used; x and y are in the path's own coordinates.
  RegionNode n;
  n.kind = RegionNode::Path;
  n.path = *path;
  *result = NodeContains(n, x, y);
  return Ok;
}

// ---- brushes ----
GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush) {
  GP_CHECK(brush);
  GP_STARTED();
  auto* b = new SolidFillData;
  b->color = color;
  *brush = b;
  return Ok;
}

GpStatus GdipSetSolidFillColor(GpSolidFill* brush, ARGB color) {
  GP_CHECK(brush);
  // The cast is not checked at run time, so the handle must belong to a solid brush.
  static_cast<SolidFillData*>(brush)->color = color;
  return Ok;
}

GpStatus GdipGetSolidFillColor(GpSolidFill* brush, ARGB* color) {
  GP_CHECK(brush && color);
  *color = static_cast<SolidFillData*>(brush)->color;
  return Ok;
}

GpStatus GdipCreateLineBrush(const GpPointF* point1, const GpPointF* point2, ARGB color1, ARGB color2,
                             WrapMode wrapMode, GpLineGradient** brush) {
  GP_CHECK(point1 && point2 && brush);
  GP_STARTED();
  if (point1->Equals(*point2)) return OutOfMemory;  // GDI+'s answer for a degenerate gradient
  auto* b = new LineGradientData;
  b->p1 = *point1;
  b->p2 = *point2;
  b->c1 = color1;
  b->c2 = color2;
  b->wrap = wrapMode;
  *brush = b;
  return Ok;
}

GpStatus GdipCreateLineBrushI(const GpPoint* point1, const GpPoint* point2, ARGB color1, ARGB color2,
                              WrapMode wrapMode, GpLineGradient** brush) {
  // The points are read right here and so need their own check; brush is checked by the call
  // below.
  GP_CHECK(point1 && point2);
  PointF a(*point1), b(*point2);
  return GdipCreateLineBrush(&a, &b, color1, color2, wrapMode, brush);
}

GpStatus GdipCreateLineBrushFromRect(const GpRectF* rect, ARGB color1, ARGB color2, LinearGradientMode mode,
                                     WrapMode wrapMode, GpLineGradient** brush) {
  GP_CHECK(rect && brush);
  // Applies to each mode, so even a horizontal gradient needs a height other than 0.
  if (rect->Width == 0 || rect->Height == 0) return OutOfMemory;
  PointF a(rect->X, rect->Y), b;
  switch (mode) {
    case LinearGradientModeHorizontal: b = PointF(rect->GetRight(), rect->Y); break;
    case LinearGradientModeVertical: b = PointF(rect->X, rect->GetBottom()); break;
    case LinearGradientModeForwardDiagonal: b = PointF(rect->GetRight(), rect->GetBottom()); break;
    case LinearGradientModeBackwardDiagonal:
      // This diagonal starts at the top right, so both ends are set: (0, 0, 100, 50) gives a line
      // from (100, 0) to (0, 50).
      a = PointF(rect->GetRight(), rect->Y);
      b = PointF(rect->X, rect->GetBottom());
      break;
    default: return InvalidParameter;
  }
  return GdipCreateLineBrush(&a, &b, color1, color2, wrapMode, brush);
}

GpStatus GdipCreateLineBrushFromRectI(const GpRect* rect, ARGB color1, ARGB color2, LinearGradientMode mode,
                                      WrapMode wrapMode, GpLineGradient** brush) {
  GP_CHECK(rect);
  RectF r(static_cast<REAL>(rect->X), static_cast<REAL>(rect->Y), static_cast<REAL>(rect->Width),
          static_cast<REAL>(rect->Height));
  return GdipCreateLineBrushFromRect(&r, color1, color2, mode, wrapMode, brush);
}

GpStatus GdipGetLineColors(GpLineGradient* brush, ARGB* colors) {
  GP_CHECK(brush && colors);
  // The caller's array needs room for two colours, start first.
  auto* b = static_cast<LineGradientData*>(brush);
  colors[0] = b->c1;
  colors[1] = b->c2;
  return Ok;
}

GpStatus GdipSetLineColors(GpLineGradient* brush, ARGB color1, ARGB color2) {
  GP_CHECK(brush);
  auto* b = static_cast<LineGradientData*>(brush);
  b->c1 = color1;
  b->c2 = color2;
  return Ok;
}

GpStatus GdipSetLineWrapMode(GpLineGradient* brush, WrapMode wrapMode) {
  GP_CHECK(brush);
  static_cast<LineGradientData*>(brush)->wrap = wrapMode;
  return Ok;
}

GpStatus GdipGetLineWrapMode(GpLineGradient* brush, WrapMode* wrapMode) {
  GP_CHECK(brush && wrapMode);
  *wrapMode = static_cast<LineGradientData*>(brush)->wrap;
  return Ok;
}

GpStatus GdipCloneBrush(GpBrush* brush, GpBrush** clone) {
  // A handle for which Impl yields null is refused, as Clone is called through its result.
  GP_CHECK(brush && clone && Impl(brush));
  *clone = Impl(brush)->Clone();
  return Ok;
}

GpStatus GdipDeleteBrush(GpBrush* brush) {
  GP_CHECK(brush);
  // Pens keep clones, so those made from this brush are not affected.
  delete brush;
  return Ok;
}

GpStatus GdipGetBrushType(GpBrush* brush, BrushType* type) {
  GP_CHECK(brush && type && Impl(brush));
  *type = Impl(brush)->type;
  return Ok;
}

// ---- pens ----
GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen) {
  // Zero is allowed, as GpPen::Apply widens it to one device pixel. NaN fails the comparison and
  // is refused.
  GP_CHECK(pen && width >= 0);
  GP_STARTED();
  auto* p = new GpPen;
  auto* b = new SolidFillData;
  b->color = color;
  // The pen owns the brush from here on.
  p->brush.reset(b);
  p->width = width;
  p->unit = unit;
  *pen = p;
  return Ok;
}

GpStatus GdipCreatePen2(GpBrush* brush, REAL width, GpUnit unit, GpPen** pen) {
  GP_CHECK(brush && pen && Impl(brush) && width >= 0);
  GP_STARTED();
  auto* p = new GpPen;
  // Takes a clone, so the caller can change or delete its brush without affecting the pen.
  p->brush.reset(Impl(brush)->Clone());
  p->width = width;
  p->unit = unit;
  *pen = p;
  return Ok;
}

GpStatus GdipClonePen(GpPen* pen, GpPen** clone) {
  GP_CHECK(pen && clone);
  *clone = new GpPen(*pen);
  return Ok;
}

GpStatus GdipDeletePen(GpPen* pen) {
  GP_CHECK(pen);
  delete pen;
  return Ok;
}

GpStatus GdipSetPenWidth(GpPen* pen, REAL width) {
  GP_CHECK(pen && width >= 0);
  pen->width = width;
  return Ok;
}

GpStatus GdipGetPenWidth(GpPen* pen, REAL* width) {
  GP_CHECK(pen && width);
  *width = pen->width;
  return Ok;
}

GpStatus GdipSetPenColor(GpPen* pen, ARGB color) {
  GP_CHECK(pen);
  // Replaces the whole brush, so a gradient pen becomes a solid one.
  auto* b = new SolidFillData;
  b->color = color;
  pen->brush.reset(b);
  return Ok;
}

GpStatus GdipGetPenColor(GpPen* pen, ARGB* color) {
  GP_CHECK(pen && color);
  // Only a solid brush has a single colour to report; for a gradient the cast yields null and the
  // call is refused.
  auto* solid = dynamic_cast<SolidFillData*>(pen->brush.get());
  if (!solid) return InvalidParameter;
  *color = solid->color;
  return Ok;
}

GpStatus GdipSetPenBrushFill(GpPen* pen, GpBrush* brush) {
  GP_CHECK(pen && brush && Impl(brush));
  // The clone is made before reset frees the old brush, so the order holds even if brush is the
  // pen's own.
  pen->brush.reset(Impl(brush)->Clone());
  return Ok;
}

GpStatus GdipSetPenDashStyle(GpPen* pen, DashStyle style) {
  GP_CHECK(pen && style >= DashStyleSolid && style <= DashStyleCustom);
  // dashArray is kept, so changing to another style and back to Custom brings the old pattern
  // back.
  pen->dash = style;
  return Ok;
}

GpStatus GdipGetPenDashStyle(GpPen* pen, DashStyle* style) {
  GP_CHECK(pen && style);
  *style = pen->dash;
  return Ok;
}

GpStatus GdipSetPenDashArray(GpPen* pen, const REAL* dashes, INT count) {
  GP_CHECK(pen && dashes && count > 0);
  // The entries are checked before the pen is changed, so a refused array leaves the old pattern
  // and style in place.
  for (INT i = 0; i < count; ++i)
    if (dashes[i] <= 0) return InvalidParameter;
  pen->dashArray.assign(dashes, dashes + count);
  // GpPen::Apply reads dashArray only in this style, so without the switch the new array would
  // have no effect.
  pen->dash = DashStyleCustom;
  return Ok;
}

GpStatus GdipGetPenDashCount(GpPen* pen, INT* count) {
  GP_CHECK(pen && count);
  // The fixed counts are the lengths of the patterns in GpPen::Apply; a solid pen has none.
  switch (pen->dash) {
    case DashStyleDash:
    case DashStyleDot: *count = 2; break;
    case DashStyleDashDot: *count = 4; break;
    case DashStyleDashDotDot: *count = 6; break;
    case DashStyleCustom: *count = static_cast<INT>(pen->dashArray.size()); break;
    default: *count = 0; break;
  }
  return Ok;
}

GpStatus GdipSetPenDashOffset(GpPen* pen, REAL offset) {
  GP_CHECK(pen);
  // Counted in pen widths, like the dashes; GpPen::Apply multiplies it by the width in use.
  pen->dashOffset = offset;
  return Ok;
}

GpStatus GdipSetPenLineJoin(GpPen* pen, LineJoin join) {
  GP_CHECK(pen);
  // Stored without a range check; GpPen::Apply draws joins other than round and bevel as miter.
  pen->join = join;
  return Ok;
}

GpStatus GdipGetPenLineJoin(GpPen* pen, LineJoin* join) {
  GP_CHECK(pen && join);
  *join = pen->join;
  return Ok;
}

GpStatus GdipSetPenStartCap(GpPen* pen, LineCap cap) {
  GP_CHECK(pen);
  pen->startCap = cap;
  return Ok;
}

GpStatus GdipSetPenEndCap(GpPen* pen, LineCap cap) {
  GP_CHECK(pen);
  pen->endCap = cap;
  return Ok;
}

// Sets both caps in one call; the last argument, the dash cap, is accepted and ignored.
GpStatus GdipSetPenLineCap197819(GpPen* pen, LineCap startCap, LineCap endCap, INT) {
  GP_CHECK(pen);
  pen->startCap = startCap;
  pen->endCap = endCap;
  return Ok;
}

// ---- regions ----
GpStatus GdipCreateRegion(GpRegion** region) {
  GP_CHECK(region);
  GP_STARTED();
  *region = new GpRegion;
  return Ok;
}

GpStatus GdipCreateRegionRect(const GpRectF* rect, GpRegion** region) {
  GP_CHECK(rect && region);
  GP_STARTED();
  *region = new GpRegion;
  (*region)->root = RectNode(*rect);
  return Ok;
}

GpStatus GdipCreateRegionRectI(const GpRect* rect, GpRegion** region) {
  GP_CHECK(rect);
  // Whole numbers are converted and passed on; the REAL version checks region and startup.
  RectF r(static_cast<REAL>(rect->X), static_cast<REAL>(rect->Y), static_cast<REAL>(rect->Width),
          static_cast<REAL>(rect->Height));
  return GdipCreateRegionRect(&r, region);
}

GpStatus GdipCreateRegionPath(GpPath* path, GpRegion** region) {
  GP_CHECK(path && region);
  GP_STARTED();
  *region = new GpRegion;
  (*region)->root = PathNode(*path);
  return Ok;
}

GpStatus GdipCloneRegion(GpRegion* region, GpRegion** clone) {
  GP_CHECK(region && clone);
  *clone = new GpRegion(*region);  // nodes are never changed in place
  return Ok;
}

GpStatus GdipDeleteRegion(GpRegion* region) {
  GP_CHECK(region);
  delete region;
  return Ok;
}

GpStatus GdipSetInfinite(GpRegion* region) {
  GP_CHECK(region);
  // Puts in a new node instead of changing the old one, because clones and combined regions may
  // share it. This relies on a RegionNode starting out as Infinite.
  region->root = std::make_shared<RegionNode>();
  return Ok;
}

GpStatus GdipSetEmpty(GpRegion* region) {
  GP_CHECK(region);
  region->root = std::make_shared<RegionNode>();
  // No one else holds the new node yet, so it may still be changed here.
  region->root->kind = RegionNode::Empty;
  return Ok;
}

GpStatus GdipCombineRegionRect(GpRegion* region, const GpRectF* rect, CombineMode mode) {
  // The range check keeps unknown modes out of the tree, where the node functions would take their
  // default branch for them.
  GP_CHECK(region && rect && mode >= CombineModeReplace && mode <= CombineModeComplement);
  region->Combine(RectNode(*rect), mode);
  return Ok;
}

GpStatus GdipCombineRegionRectI(GpRegion* region, const GpRect* rect, CombineMode mode) {
  GP_CHECK(rect);
  RectF r(static_cast<REAL>(rect->X), static_cast<REAL>(rect->Y), static_cast<REAL>(rect->Width),
          static_cast<REAL>(rect->Height));
  return GdipCombineRegionRect(region, &r, mode);
}

GpStatus GdipCombineRegionPath(GpRegion* region, GpPath* path, CombineMode mode) {
  GP_CHECK(region && path && mode >= CombineModeReplace && mode <= CombineModeComplement);
  region->Combine(PathNode(*path), mode);
  return Ok;
}

GpStatus GdipCombineRegionRegion(GpRegion* region, GpRegion* other, CombineMode mode) {
  GP_CHECK(region && other && mode >= CombineModeReplace && mode <= CombineModeComplement);
  // Shares the other region's tree instead of copying it, which works because nodes are not
  // changed once they are in a tree. Later changes to other give it a new root and do not show
  // here.
  region->Combine(other->root, mode);
  return Ok;
}

GpStatus GdipTranslateRegion(GpRegion* region, REAL dx, REAL dy) {
  GP_CHECK(region);
  cairo_matrix_t m;
  // A shift keeps edges parallel to the axes, so SimpleRect still recognises a rectangle
  // afterwards.
  cairo_matrix_init_translate(&m, dx, dy);
  region->Transform(m);
  return Ok;
}

GpStatus GdipTransformRegion(GpRegion* region, GpMatrix* matrix) {
  // A null matrix is refused here, while GdipTransformPath accepts it.
  GP_CHECK(region && matrix);
  region->Transform(matrix->m);
  return Ok;
}

GpStatus GdipGetRegionBounds(GpRegion* region, GpGraphics*, GpRectF* rect) {
  // The graphics argument is not used, so the box is in the region's own coordinates. An infinite
  // region reports kInfinite.
  GP_CHECK(region && rect);
  *rect = region->Bounds();
  return Ok;
}

GpStatus GdipIsEmptyRegion(GpRegion* region, GpGraphics*, BOOL* result) {
  GP_CHECK(region && result);
  *result = region->Bounds().IsEmptyArea();
  return Ok;
}

GpStatus GdipIsInfiniteRegion(GpRegion* region, GpGraphics*, BOOL* result) {
  GP_CHECK(region && result);
  *result = region->IsInfinite();
  return Ok;
}

GpStatus GdipIsVisibleRegionPoint(GpRegion* region, REAL x, REAL y, GpGraphics*, BOOL* result) {
  GP_CHECK(region && result);
  *result = region->Contains(x, y);
  return Ok;
}

// ---- image attributes ----
GpStatus GdipCreateImageAttributes(GpImageAttributes** attributes) {
  GP_CHECK(attributes);
  GP_STARTED();
  *attributes = new GpImageAttributes;
  return Ok;
}

GpStatus GdipCloneImageAttributes(const GpImageAttributes* attributes, GpImageAttributes** clone) {
  GP_CHECK(attributes && clone);
  *clone = new GpImageAttributes(*attributes);
  return Ok;
}

GpStatus GdipDisposeImageAttributes(GpImageAttributes* attributes) {
  GP_CHECK(attributes);
  delete attributes;
  return Ok;
}

// One matrix is kept for all adjust types. The type, the second matrix and the flags are ignored,
// so a later call replaces an earlier one whichever type either names.
GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, ColorAdjustType, BOOL enable,
                                           const ColorMatrix* matrix, const ColorMatrix*, ColorMatrixFlags) {
  GP_CHECK(attributes);
  // Switching off needs no matrix, so null is accepted here and refused only further down. The old
  // values stay stored; only the flag is cleared.
  if (!enable) {
    attributes->hasMatrix = false;
    return Ok;
  }
  GP_CHECK(matrix);
  attributes->hasMatrix = true;
  attributes->matrix = *matrix;
  return Ok;
}

GpStatus GdipSetImageAttributesColorKeys(GpImageAttributes* attributes, ColorAdjustType, BOOL enable, ARGB low,
                                         ARGB high) {
  GP_CHECK(attributes);
  // BOOL is an integer type in which any value but 0 means true, hence the comparison. Both keys
  // are stored even when the flag is off.
  attributes->hasKey = enable != FALSE;
  attributes->keyLow = low;
  attributes->keyHigh = high;
  return Ok;
}

GpStatus GdipSetImageAttributesWrapMode(GpImageAttributes* attributes, WrapMode wrap, ARGB, BOOL) {
  GP_CHECK(attributes);
  // The colour and the last argument are not kept.
  attributes->wrap = wrap;
  return Ok;
}

// ---- string formats ----
GpStatus GdipCreateStringFormat(INT flags, LANGID language, GpStringFormat** format) {
  GP_CHECK(format);
  GP_STARTED();
  *format = new GpStringFormat;
  (*format)->flags = flags;
  (*format)->language = language;
  return Ok;
}

GpStatus GdipStringFormatGetGenericDefault(GpStringFormat** format) {
  GP_CHECK(format);
  GP_STARTED();
  // Built on the first call and then shared: callers get the same object, so a setter used on it
  // changes it for all of them. Clone it first to get a format of your own.
  static GpStringFormat generic;
  *format = &generic;
  return Ok;
}

GpStatus GdipStringFormatGetGenericTypographic(GpStringFormat** format) {
  GP_CHECK(format);
  GP_STARTED();
  // The lambda runs once, when the static is first needed, so later calls do not undo changes made
  // through the pointer.
  static GpStringFormat typographic = [] {
    GpStringFormat f;
    f.flags = StringFormatFlagsLineLimit | StringFormatFlagsNoClip | StringFormatFlagsNoFitBlackBox;
    f.trimming = StringTrimmingNone;
    f.hotkey = HotkeyPrefixNone;
    f.typographic = true;
    return f;
  }();
  *format = &typographic;
  return Ok;
}

GpStatus GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** clone) {
  // A clone of a generic format is an ordinary object that GdipDeleteStringFormat frees.
  GP_CHECK(format && clone);
  *clone = new GpStringFormat(*format);
  return Ok;
}

GpStatus GdipDeleteStringFormat(GpStringFormat* format) {
  GP_CHECK(format);
  // The generic formats belong to the layer.
  GpStringFormat *a = nullptr, *b = nullptr;
  // Static objects must not go to delete, so format is compared with the addresses that the two
  // getters give.
  GdipStringFormatGetGenericDefault(&a);
  GdipStringFormatGetGenericTypographic(&b);
  if (format != a && format != b) delete format;
  return Ok;
}

GpStatus GdipSetStringFormatFlags(GpStringFormat* format, INT flags) {
  GP_CHECK(format);
  // Replaces the whole set; to add one flag, read the old value first and combine the two.
  format->flags = flags;
  return Ok;
}

GpStatus GdipGetStringFormatFlags(const GpStringFormat* format, INT* flags) {
  GP_CHECK(format && flags);
  *flags = format->flags;
  return Ok;
}

GpStatus GdipSetStringFormatAlign(GpStringFormat* format, StringAlignment align) {
  // Relies on Near and Far being the ends of the enum; a refused value leaves the old alignment in
  // place.
  GP_CHECK(format && align >= StringAlignmentNear && align <= StringAlignmentFar);
  format->align = align;
  return Ok;
}

GpStatus GdipGetStringFormatAlign(const GpStringFormat* format, StringAlignment* align) {
  GP_CHECK(format && align);
  *align = format->align;
  return Ok;
}

GpStatus GdipSetStringFormatLineAlign(GpStringFormat* format, StringAlignment align) {
  // In GDI+, lineAlign places the lines across the layout rectangle, while align places the text
  // along the line.
  GP_CHECK(format && align >= StringAlignmentNear && align <= StringAlignmentFar);
  format->lineAlign = align;
  return Ok;
}

GpStatus GdipGetStringFormatLineAlign(const GpStringFormat* format, StringAlignment* align) {
  GP_CHECK(format && align);
  *align = format->lineAlign;
  return Ok;
}

GpStatus GdipSetStringFormatHotkeyPrefix(GpStringFormat* format, INT prefix) {
  // prefix arrives as a plain INT, so any number could be passed and the range has to be checked
  // here.
  GP_CHECK(format && prefix >= HotkeyPrefixNone && prefix <= HotkeyPrefixHide);
  format->hotkey = prefix;
  return Ok;
}

GpStatus GdipGetStringFormatHotkeyPrefix(const GpStringFormat* format, INT* prefix) {
  GP_CHECK(format && prefix);
  *prefix = format->hotkey;
  return Ok;
}

GpStatus GdipSetStringFormatTrimming(GpStringFormat* format, StringTrimming trimming) {
  GP_CHECK(format);
  // Stored without a range check, unlike the alignments and the hotkey prefix.
  format->trimming = trimming;
  return Ok;
}

GpStatus GdipGetStringFormatTrimming(const GpStringFormat* format, StringTrimming* trimming) {
  GP_CHECK(format && trimming);
  *trimming = format->trimming;
  return Ok;
}

}  // namespace Gdiplus::DllExports
