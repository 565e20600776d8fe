/*
 * Turns sample blocks into a dB level, paints such a level as a vertical meter, and cuts a curve
 * segment down to a rectangle. The three functions do not call each other. Measuring leaves its
 * result in a block record, while the meter takes its level as an argument and keeps the held peak
 * in a record of its own, so a caller has to carry the level across. The clipping keeps no state
 * and works on its arguments alone.
 */
#include "dsp/LevelMeter.h"

#include <algorithm>
#include <cmath>

#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"

float MeasureBlockLevel(BlockLevelRecord* record, const float* samples, int count, int flags, float scale) {
  if (record == nullptr) return -140.0f;
  float peak = 0.0f;
  // A null sample pointer skips the loop, so the block still counts and stores -140.
  for (int i = 0; samples != nullptr && i < count; ++i) peak = std::max(peak, std::fabs(samples[i]));
  const double level = static_cast<double>(peak) * std::fabs(static_cast<double>(scale)) / 32767.0;
  // A zero level has no logarithm, so silence takes the floor directly. A peak of 16384 at scale 1
  // gives a level of about 0.5, hence about -6 dB.
  const double db = level > 0.0 ? 20.0 * std::log10(level) : -140.0;
  const float value = static_cast<float>(std::clamp(db, -140.0, (flags & 1) ? 0.0 : 2.0));
  record->levelDb = value;
  ++record->blocks;
  return value;
}

namespace {

// The meter's colours are palette-relative on an 8-bit screen; on the
// 32-bit surfaces here the nearest palette colour is the colour itself.
const COLORREF kGrey = RGB(160, 160, 160);
const COLORREF kLightGrey = RGB(192, 192, 192);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kYellow = RGB(255, 255, 0);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kPeakOver = RGB(200, 0, 100);

// W and H are the inner area, columns 1 to W and rows 1 to H. The bitmap is two pixels larger each
// way, which leaves a one-pixel frame around it.
struct Canvas {
  HDC dc;
  int W, H;
  // A height in pixels measured up from the bottom line at H + 1.
  int Row(double height) const { return H + 1 - static_cast<int>(height); }
  // Clamping keeps every fill off the frame; FillRect leaves out the right and bottom edges, hence
  // W + 1 and H + 1. A height of zero or less ends up as an empty span and paints nothing.
  void Fill(int top, int bottom, COLORREF colour) const {
    top = std::clamp(top, 1, H + 1);
    bottom = std::clamp(bottom, 1, H + 1);
    if (bottom <= top) return;
    RECT r{1, top, W + 1, bottom};
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  // A bar from the bottom up to a height.
  void Bar(double height, COLORREF colour) const { Fill(Row(height), H + 1, colour); }
  void Marker(double height, COLORREF colour) const {
    const int top = Row(height);
    Fill(top, top + 4, colour);
  }
};

// Steeper scale for the upper range: -10 dB lies at 56 % of the height, 0 dB at about 89 %, 2 dB
// at about 96 %.
double ZoneHeight(double db, int H) { return ((db + 10.0) * 3.333 + 56.0) * H / 100.0; }

}  // namespace

void DrawLevelMeter(HWND window, LevelMeterRecord* meter, float x, int flags, int clip) {
  if (!meter || meter->x == 0) return;
  const int W = meter->width ? meter->width : 10;
  const int H = meter->height ? meter->height : 100;
  HDC windowDc = GetDC(window);
  if (!windowDc) return;
  HDC dc = CreateCompatibleDC(windowDc);
  // Made from the window's DC, because a new memory DC holds a monochrome bitmap and would yield a
  // bitmap without colours.
  HBITMAP bitmap = CreateCompatibleBitmap(windowDc, W + 2, H + 2);
  if (!dc || !bitmap) {
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    ReleaseDC(window, windowDc);
    return;
  }
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);

  HPEN greyPen = CreatePen(PS_SOLID, 1, kGrey);
  HBRUSH greyBrush = CreateSolidBrush(kGrey);
  HGDIOBJ oldPen = SelectObject(dc, greyPen);
  HGDIOBJ oldBrush = SelectObject(dc, greyBrush);
  Rectangle(dc, 0, 0, W + 2, H + 2);
  HPEN whitePen = CreatePen(PS_SOLID, 1, kWhite);
  SelectObject(dc, whitePen);
  MoveToEx(dc, W + 1, 0, nullptr);
  LineTo(dc, W + 1, H + 1);
  // LineTo leaves out its end point, so the line runs to -1 to reach column 0.
  LineTo(dc, -1, H + 1);
  HPEN blackPen = CreatePen(PS_SOLID, 1, kBlack);
  SelectObject(dc, blackPen);
  MoveToEx(dc, 0, H + 1, nullptr);
  LineTo(dc, 0, 0);
  LineTo(dc, W + 1, 0);
  HPEN lightPen = CreatePen(PS_SOLID, 1, kLightGrey);
  SelectObject(dc, lightPen);

  const Canvas canvas{dc, W, H};
  if (x > -70.0f) canvas.Bar((x + 68.0) * H / 100.0, kGreen);
  // Painted after the green bar, since the two overlap. With H = 100 and -5 dB, green reaches 63
  // and yellow covers 60 to 72. Just above -10 dB the top is still below the 60 % line, so yellow
  // shows only from about -8.8 dB.
  if (x > -10.0f) canvas.Fill(canvas.Row(ZoneHeight(x, H)), canvas.Row(0.6 * H), kYellow);
  const float m = clip == 1 ? 0.01f : 0.0f;
  // The held peak only rises here; lowering it is left to the record's owner.
  if (x > meter->heldPeak) meter->heldPeak = x;
  const float peak = meter->heldPeak;
  // With bit 0 set, a held peak at or above the limit keeps the red area lit after the level has
  // dropped, and no marker is drawn for it.
  if (flags & 1) {
    // The top tenth, down to the 90 % line.
    if (x >= m || peak >= m) canvas.Fill(1, canvas.Row(0.9 * H), kRed);
  }
  if (peak > -60.0f && peak < -10.0f) {
    canvas.Marker((peak + 68.0) * H / 100.0, kGreen);
  } else if (peak >= -10.0f && peak < m) {
    canvas.Marker(ZoneHeight(peak, H), kYellow);
  } else if (!(flags & 1) && peak >= m) {
    canvas.Marker(ZoneHeight(peak, H), kPeakOver);
  }

  BitBlt(windowDc, meter->x - (W + 2), meter->y - (H + 2), W + 2, H + 2, dc, 0, 0, SRCCOPY);
  // The old objects go back in first, because a GDI object must not be deleted while it is
  // selected into a DC.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldBitmap);
  DeleteObject(greyPen);
  DeleteObject(whitePen);
  DeleteObject(blackPen);
  DeleteObject(lightPen);
  DeleteObject(greyBrush);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(window, windowDc);
}

namespace {

struct Limits {
  int xmin, xmax, ymin, ymax;  // inclusive
  bool Inside(float x, float y) const {
    // Coordinates are truncated before the test, so with xmax 10 an x of 10.9 still counts as
    // inside.
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    return ix >= xmin && ix <= xmax && iy >= ymin && iy <= ymax;
  }
};

}  // namespace

// Either output pointer may be null, and both points stay untouched when the result is 0. With at
// least one end inside, p1 and p2 keep the segment's direction.
int ClipSegmentToRect(const ClipSegment& s, ClipPoint* p1, ClipPoint* p2) {
  // Normalised, and one pixel wider to the right and bottom than a
  // point-in-rectangle test takes it: the right and bottom edges belong in.
  Limits r{std::min(s.left, s.right), std::max(s.left, s.right), std::min(s.top, s.bottom),
           std::max(s.top, s.bottom)};
  const float x1 = s.x1, y1 = s.y1, x2 = s.x2, y2 = s.y2;
  const bool in1 = r.Inside(x1, y1), in2 = r.Inside(x2, y2);
  auto set = [](ClipPoint* p, float x, float y) {
    if (p) *p = ClipPoint{static_cast<int>(x), static_cast<int>(y)};
  };
  if (in1 && in2) {
    set(p1, x1, y1);
    set(p2, x2, y2);
    return 1;
  }
  const bool vertical = x1 == x2;
  const bool horizontal = y1 == y2;
  auto yAt = [&](float x) { return y1 + (x - x1) * (y2 - y1) / (x2 - x1); };
  auto xAt = [&](float y) { return x1 + (y - y1) * (x2 - x1) / (y2 - y1); };
  if (!in1 && !in2) {
    if ((y1 < r.ymin && y2 < r.ymin) || (y1 > r.ymax && y2 > r.ymax) || (x1 < r.xmin && x2 < r.xmin) ||
        (x1 > r.xmax && x2 > r.xmax) || vertical) {
      return 0;
    }
    float cx[4], cy[4];
    int n = 0;
    // A horizontal line would make xAt divide by zero, so it is tested against the left and right
    // edges only.
    if (!horizontal) {
      for (const int ly : {r.ymin, r.ymax}) {
        const float x = xAt(static_cast<float>(ly));
        if (x >= r.xmin && x <= r.xmax) {
          cx[n] = x;
          cy[n++] = static_cast<float>(ly);
        }
      }
    }
    for (const int lx : {r.xmin, r.xmax}) {
      const float y = yAt(static_cast<float>(lx));
      if (y >= r.ymin && y <= r.ymax) {
        cx[n] = static_cast<float>(lx);
        cy[n++] = y;
      }
    }
    if (n != 2) return 0;
    // The left crossing goes to p1, whichever way the segment ran.
    const int a = cx[0] <= cx[1] ? 0 : 1;
    set(p1, cx[a], cy[a]);
    set(p2, cx[1 - a], cy[1 - a]);
    return 1;
  }
  // One end inside: the other moves along the line to the edge it crosses.
  const float ox = in1 ? x2 : x1, oy = in1 ? y2 : y1;
  float nx = ox, ny = oy;
  if (vertical) {
    ny = std::clamp(oy, static_cast<float>(r.ymin), static_cast<float>(r.ymax));
  } else {
    // Meets the left or right edge first, then corrects if that point lies above or below the
    // rectangle. For x 0 to 100, y 0 to 50 and a segment from (50, 25) to (150, 125), nx becomes
    // 100 and ny 75; ny is then cut to 50 and nx recomputed as 75.
    nx = std::clamp(ox, static_cast<float>(r.xmin), static_cast<float>(r.xmax));
    ny = yAt(nx);
    if (ny < r.ymin || ny > r.ymax) {
      ny = ny < r.ymin ? static_cast<float>(r.ymin) : static_cast<float>(r.ymax);
      // A horizontal line can get here through the truncation in Inside: y 50.5 counts as inside a
      // ymax of 50 yet exceeds it. xAt would then divide by zero, so nx stays.
      if (!horizontal) nx = xAt(ny);
    }
  }
  if (in1) {
    set(p1, x1, y1);
    set(p2, nx, ny);
  } else {
    set(p1, nx, ny);
    set(p2, x2, y2);
  }
  return 1;
}
