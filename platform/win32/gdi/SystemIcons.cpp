// Our own pictures of the system cursors and icons. Cursors are 32x32
// shapes filled in one colour with a one-pixel outline in the other (white
// with black like the classic arrow, or black with white like the sizing
// arrows), drawn without antialiasing so they stay crisp. Icons are drawn
// at the size asked for, antialiased, as 32-bit alpha icons.

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "platform/win32/gdi/detail/Icon.h"

namespace sonvera::gdi {

namespace {

constexpr int kCursor = 32;
constexpr double kPi = 3.14159265358979323846;

// A one-bit drawing surface.
class Shape {
 public:
  // Without antialiasing a pixel is either covered or not. The winding rule makes overlapping
  // parts of one path add up rather than cancel out.
  Shape() {
    s_ = cairo_image_surface_create(CAIRO_FORMAT_A8, kCursor, kCursor);
    cr_ = cairo_create(s_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  }
  ~Shape() {
    cairo_destroy(cr_);
    cairo_surface_destroy(s_);
  }
  // A copy would hold the same cairo pointers, and both destructors would release them.
  Shape(const Shape&) = delete;
  Shape& operator=(const Shape&) = delete;

  // A polygon around (ox, oy), turned by angle (radians).
  void Poly(std::initializer_list<std::pair<double, double>> pts, double ox = 0, double oy = 0, double angle = 0) {
    // The move and the turn are undone at the end, so the next figure starts again from plain
    // cursor coordinates.
    cairo_save(cr_);
    cairo_translate(cr_, ox, oy);
    // Rotating after translating turns the points about (ox, oy) and not about the corner of the
    // surface.
    cairo_rotate(cr_, angle);
    bool first = true;
    for (const auto& [x, y] : pts) {
      if (first)
        cairo_move_to(cr_, x, y);
      else
        cairo_line_to(cr_, x, y);
      first = false;
    }
    cairo_close_path(cr_);
    cairo_fill(cr_);
    cairo_restore(cr_);
  }
  void Rect(double x, double y, double w, double h) {
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
  }
  void Ring(double cx, double cy, double r0, double r1) {
    // Both arcs run the same way round, so the winding rule would fill the hole as well; even-odd
    // leaves it open. The rule is set back afterwards for the figures that follow.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_arc(cr_, cx, cy, r1, 0, 2 * kPi);
    // Without a new subpath, cairo would draw a line from the end of the outer circle to the start
    // of the inner one.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, cx, cy, r0, 0, 2 * kPi);
    cairo_fill(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  }
  void Line(double x0, double y0, double x1, double y1, double width) {
    cairo_set_line_width(cr_, width);
    cairo_move_to(cr_, x0, y0);
    cairo_line_to(cr_, x1, y1);
    cairo_stroke(cr_);
  }
  // Takes the drawn pixels once the drawing is done; At reads them.
  void Finish() {
    // cairo requires a flush before its pixels are read directly. Rows are stepped by stride,
    // which cairo chooses and which need not equal the width.
    cairo_surface_flush(s_);
    const unsigned char* data = cairo_image_surface_get_data(s_);
    const int stride = cairo_image_surface_get_stride(s_);
    for (int y = 0; y < kCursor; ++y)
      for (int x = 0; x < kCursor; ++x) on_[y * kCursor + x] = data[y * stride + x] >= 128;
  }
  // Points off the surface read as empty, so the outline search can ask for neighbours at -1 or
  // 32. Before Finish, every point reads as empty.
  bool At(int x, int y) const {
    if (x < 0 || y < 0 || x >= kCursor || y >= kCursor) return false;
    return on_[y * kCursor + x];
  }

 private:
  cairo_surface_t* s_;
  cairo_t* cr_;
  bool on_[kCursor * kCursor] = {};
};

// Arrow outline from its tip at (ox, oy), scale 1 = the normal arrow.
void Arrow(Shape& s, double ox, double oy, double k = 1) {
  s.Poly({{0, 0}, {0, 16.5 * k}, {4 * k, 12.8 * k}, {7 * k, 19.3 * k}, {9.6 * k, 18.2 * k}, {6.8 * k, 11.9 * k},
          {12 * k, 11.9 * k}},
         ox, oy);
}

// At angle 0 the arrow lies along x, reaching 11.2 to either side of the middle. As y points down,
// a positive angle turns it clockwise.
void DoubleArrow(Shape& s, double angle) {
  s.Poly({{-11.2, 0}, {-6, -5.2}, {-6, -1.5}, {6, -1.5}, {6, -5.2}, {11.2, 0}, {6, 5.2}, {6, 1.5}, {-6, 1.5},
          {-6, 5.2}},
         15.5, 15.5, angle);
}

void Hourglass(Shape& s, double x, double y, double k) {
  s.Rect(x, y, 14 * k, 2 * k);
  s.Rect(x, y + 18 * k, 14 * k, 2 * k);
  s.Poly({{1.5 * k, 2 * k}, {12.5 * k, 2 * k}, {12.5 * k, 4 * k}, {7 * k, 10 * k}, {12.5 * k, 16 * k},
          {12.5 * k, 18 * k}, {1.5 * k, 18 * k}, {1.5 * k, 16 * k}, {7 * k, 10 * k}, {1.5 * k, 4 * k}},
         x, y);
}

}  // namespace

// Draws the body into `fill` and marks into `ink`, then colours the pixels from both. An unknown
// id returns false with `out` untouched, though `hot` has been set by then.
bool DrawSystemCursor(WORD id, IconPixels& out, POINT& hot) {
  Shape fill, ink;
  bool whiteFill = true;  // white with a black outline, or black with a white one
  // When set, the hot spot is taken from the finished picture rather than from a fixed point.
  bool tipHotspot = false;
  hot = POINT{15, 15};
  switch (id) {
    case 32512:  // IDC_ARROW
      Arrow(fill, 1, 0);
      tipHotspot = true;
      break;
    case 32513:  // IDC_IBEAM
      whiteFill = false;
      fill.Rect(15, 9, 1, 14);
      fill.Rect(12, 8, 7, 1);
      fill.Rect(12, 23, 7, 1);
      break;
    case 32514:  // IDC_WAIT
      Hourglass(fill, 9, 5, 1);
      // Ink shows in the outline's colour and just where it lies over the body; here it is the
      // sand.
      ink.Poly({{12, 24}, {20, 24}, {16, 20}});
      ink.Poly({{13, 10}, {19, 10}, {16, 13}});
      break;
    case 32515:  // IDC_CROSS
      whiteFill = false;
      fill.Rect(5, 15, 21, 1);
      fill.Rect(15, 5, 1, 21);
      break;
    case 32516:  // IDC_UPARROW
      fill.Poly({{0, -11.2}, {6.2, -4.5}, {1.5, -4.5}, {1.5, 11}, {-1.5, 11}, {-1.5, -4.5}, {-6.2, -4.5}}, 15.5, 15.5);
      tipHotspot = true;
      break;
    case 32642:  // IDC_SIZENWSE
      whiteFill = false;
      // A quarter of pi tips the level arrow so that it runs from upper left to lower right; the
      // negative angle below gives the other diagonal.
      DoubleArrow(fill, kPi / 4);
      break;
    case 32643:  // IDC_SIZENESW
      whiteFill = false;
      DoubleArrow(fill, -kPi / 4);
      break;
    case 32644:  // IDC_SIZEWE
      whiteFill = false;
      DoubleArrow(fill, 0);
      break;
    case 32645:  // IDC_SIZENS
      whiteFill = false;
      DoubleArrow(fill, kPi / 2);
      break;
    case 32640:  // IDC_SIZE (old name of SIZEALL)
    case 32646:  // IDC_SIZEALL
      whiteFill = false;
      DoubleArrow(fill, 0);
      DoubleArrow(fill, kPi / 2);
      break;
    case 32648:  // IDC_NO
      fill.Ring(15.5, 15.5, 7, 10.5);
      fill.Line(9, 9, 22, 22, 3);
      break;
    case 32649:  // IDC_HAND
      fill.Poly({{6, 3}, {7, 1}, {9, 1}, {10, 3}, {10, 8}, {12, 7}, {14, 8}, {16, 8}, {18, 9}, {20, 9}, {22, 11},
                 {22, 18}, {20, 23}, {20, 26}, {9, 26}, {9, 23}, {2, 15}, {2, 13}, {4, 12}, {6, 14}});
      ink.Rect(10, 9, 1, 5);
      ink.Rect(14, 9, 1, 5);
      ink.Rect(18, 10, 1, 4);
      // The top of the pointing finger, which the polygon draws between x = 7 and x = 9 at y = 1.
      hot = POINT{7, 1};
      break;
    case 32650:  // IDC_APPSTARTING
      // Arrow and hourglass share one fill surface, so the outline follows their union and does
      // not cut through an overlap.
      Arrow(fill, 1, 0);
      Hourglass(fill, 14, 13, 0.7);
      tipHotspot = true;
      break;
    case 32651:  // IDC_HELP
      Arrow(fill, 1, 0);
      fill.Ring(20.5, 8.5, 2.2, 5);
      fill.Rect(19, 11, 3, 5);
      fill.Rect(19, 17, 3, 3);
      tipHotspot = true;
      break;
    default:
      return false;
  }
  fill.Finish();
  ink.Finish();
  out = IconPixels{};
  out.width = out.height = kCursor;
  out.hasColor = true;
  out.colorBpp = 32;
  out.color.assign(static_cast<size_t>(kCursor) * kCursor, 0);
  // Mask 1 means transparent. Pixels that receive a colour are set to 0 below.
  out.mask.assign(static_cast<size_t>(kCursor) * kCursor, 1);
  // Both colours have full alpha, so black is 0xFF000000 and not 0. The loops below rely on this
  // when they use p == 0 for "nothing here".
  uint32_t inside = whiteFill ? 0xFFFFFFFFu : 0xFF000000u, edge = whiteFill ? 0xFF000000u : 0xFFFFFFFFu;
  bool found = false;
  for (int y = 0; y < kCursor; ++y)
    for (int x = 0; x < kCursor; ++x) {
      uint32_t p = 0;
      if (fill.At(x, y)) {
        p = ink.At(x, y) ? edge : inside;
      } else {
        // An empty pixel joins the outline when any of its eight neighbours is filled. The outline
        // thus lies outside the body, and the search stops at the first hit.
        for (int dy = -1; dy <= 1 && !p; ++dy)
          for (int dx = -1; dx <= 1 && !p; ++dx)
            if (fill.At(x + dx, y + dy)) p = edge;
      }
      size_t i = static_cast<size_t>(y) * kCursor + x;
      out.color[i] = p;
      out.mask[i] = p ? 0 : 1;
      // The scan runs row by row from the top, so this takes the leftmost coloured pixel of the
      // topmost row in use, outline included.
      if (p && tipHotspot && !found) {
        hot = POINT{x, y};
        found = true;
      }
    }
  out.alpha = HasRealAlpha(out.color);
  return true;
}

namespace {

// Paints a disc at 75% brightness and a smaller one in the full colour over it. What remains
// visible is a rim 0.04 wide, about 1.3 pixels at size 32.
void Circle(cairo_t* cr, double r, double g, double b) {
  cairo_arc(cr, 0.5, 0.5, 0.46, 0, 2 * kPi);
  cairo_set_source_rgb(cr, r * 0.75, g * 0.75, b * 0.75);
  cairo_fill_preserve(cr);
  // fill_preserve keeps the path, so it has to be dropped here or the second arc would be added to
  // the first.
  cairo_new_path(cr);
  cairo_arc(cr, 0.5, 0.5, 0.42, 0, 2 * kPi);
  cairo_set_source_rgb(cr, r, g, b);
  cairo_fill(cr);
}

}  // namespace

// Draws in a unit square scaled to the requested size, then converts the surface into icon pixels.
// A size outside 1 to 256 or an id outside the range returns false before `out` is touched.
bool DrawSystemIcon(WORD id, int size, IconPixels& out) {
  if (size <= 0 || size > 256) return false;
  if (id < 32512 || id > 32518) return false;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(s);
  // Line widths scale as well: 0.1 becomes 3.2 pixels at size 32.
  cairo_scale(cr, size, size);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  switch (id) {
    case 32512:  // IDI_APPLICATION: a window
      cairo_rectangle(cr, 0.06, 0.12, 0.88, 0.76);
      cairo_set_source_rgb(cr, 0.25, 0.25, 0.3);
      cairo_fill(cr);
      cairo_rectangle(cr, 0.1, 0.3, 0.8, 0.54);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_fill(cr);
      cairo_rectangle(cr, 0.1, 0.16, 0.8, 0.12);
      cairo_set_source_rgb(cr, 0.2, 0.4, 0.85);
      cairo_fill(cr);
      break;
    case 32513:  // IDI_ERROR: a white cross on red
      Circle(cr, 0.85, 0.12, 0.12);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_set_line_width(cr, 0.1);
      cairo_move_to(cr, 0.33, 0.33);
      cairo_line_to(cr, 0.67, 0.67);
      cairo_move_to(cr, 0.67, 0.33);
      cairo_line_to(cr, 0.33, 0.67);
      cairo_stroke(cr);
      break;
    case 32514:  // IDI_QUESTION: a white question mark on blue
      Circle(cr, 0.15, 0.4, 0.8);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_set_line_width(cr, 0.09);
      // The arc starts at the left, passes over the top and ends at the lower right, since angles
      // grow clockwise here. The line then leads from there to the middle to form the stem.
      cairo_arc(cr, 0.5, 0.38, 0.13, kPi, 2.25 * kPi);
      cairo_line_to(cr, 0.5, 0.58);
      cairo_stroke(cr);
      cairo_arc(cr, 0.5, 0.74, 0.055, 0, 2 * kPi);
      cairo_fill(cr);
      break;
    case 32515:  // IDI_WARNING: a black exclamation mark on a yellow triangle
      // The dark triangle goes first; the smaller yellow one over it leaves a border.
      cairo_move_to(cr, 0.5, 0.06);
      cairo_line_to(cr, 0.96, 0.9);
      cairo_line_to(cr, 0.04, 0.9);
      cairo_close_path(cr);
      cairo_set_source_rgb(cr, 0.55, 0.42, 0);
      cairo_fill(cr);
      cairo_move_to(cr, 0.5, 0.13);
      cairo_line_to(cr, 0.9, 0.86);
      cairo_line_to(cr, 0.1, 0.86);
      cairo_close_path(cr);
      cairo_set_source_rgb(cr, 1, 0.8, 0.1);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, 0.09);
      cairo_move_to(cr, 0.5, 0.38);
      cairo_line_to(cr, 0.5, 0.62);
      cairo_stroke(cr);
      cairo_arc(cr, 0.5, 0.75, 0.05, 0, 2 * kPi);
      cairo_fill(cr);
      break;
    case 32516:  // IDI_INFORMATION: a white i on blue
      Circle(cr, 0.15, 0.4, 0.8);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_arc(cr, 0.5, 0.28, 0.065, 0, 2 * kPi);
      cairo_fill(cr);
      cairo_rectangle(cr, 0.44, 0.42, 0.12, 0.36);
      cairo_fill(cr);
      break;
    case 32517:  // IDI_WINLOGO: four panes
      cairo_set_source_rgb(cr, 0.9, 0.25, 0.1);
      // Panes of 0.38 starting at 0.1 and 0.52 leave a gap of 0.04 between them.
      cairo_rectangle(cr, 0.1, 0.1, 0.38, 0.38);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0.4, 0.75, 0.1);
      cairo_rectangle(cr, 0.52, 0.1, 0.38, 0.38);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0.1, 0.6, 0.9);
      cairo_rectangle(cr, 0.1, 0.52, 0.38, 0.38);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 1, 0.75, 0.1);
      cairo_rectangle(cr, 0.52, 0.52, 0.38, 0.38);
      cairo_fill(cr);
      break;
    case 32518:  // IDI_SHIELD: a blue and yellow shield
      cairo_move_to(cr, 0.5, 0.05);
      cairo_line_to(cr, 0.9, 0.18);
      cairo_curve_to(cr, 0.9, 0.6, 0.75, 0.82, 0.5, 0.95);
      cairo_curve_to(cr, 0.25, 0.82, 0.1, 0.6, 0.1, 0.18);
      cairo_close_path(cr);
      cairo_set_source_rgb(cr, 0.15, 0.35, 0.8);
      // The outline is kept after filling so that it can become the clip. The two yellow quarters,
      // upper right and lower left, are then plain rectangles cut to the shield's curve.
      cairo_fill_preserve(cr);
      cairo_clip(cr);
      cairo_set_source_rgb(cr, 1, 0.8, 0.15);
      cairo_rectangle(cr, 0.5, 0, 0.5, 0.5);
      cairo_rectangle(cr, 0, 0.5, 0.5, 0.5);
      cairo_fill(cr);
      break;
  }
  cairo_destroy(cr);
  cairo_surface_flush(s);
  out = IconPixels{};
  out.width = out.height = size;
  out.hasColor = true;
  out.colorBpp = 32;
  out.color.resize(static_cast<size_t>(size) * size);
  out.mask.resize(out.color.size());
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < size; ++y) {
    // ARGB32 pixels are native 32-bit words with alpha in the top byte, so a row can be read as
    // uint32_t. The stride counts bytes, hence the cast after the addition.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < size; ++x) {
      // cairo stores colours multiplied by alpha, so antialiased edges would come out too dark if
      // taken as straight colours.
      uint32_t p = Unpremultiply(row[x]);
      out.color[static_cast<size_t>(y) * size + x] = p;
      // Just fully clear pixels are masked out; half-covered edge pixels count as part of the
      // picture.
      out.mask[static_cast<size_t>(y) * size + x] = (p >> 24) == 0 ? 1 : 0;
    }
  }
  cairo_surface_destroy(s);
  out.alpha = HasRealAlpha(out.color);
  return true;
}

}  // namespace sonvera::gdi
