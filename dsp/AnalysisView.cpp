/*
 * Draws both analysis views the same way: a Canvas copies the target into a memory bitmap, the
 * background, grid, labels and curves go into that bitmap, and the Canvas destructor copies the
 * chosen columns back. The position functions below map bins, levels and grid lines to target
 * coordinates, and the drawing helpers take most of their places from them. Text can be measured
 * only between TextSetup and TextDone, when the label font is selected. Each view has its own
 * lock, so a spectrum and a curve view may be drawn at the same time, but not two of one kind.
 */
#include "dsp/AnalysisView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include "dsp/FxParamBridge.h"
#include "dsp/LevelMeter.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"

namespace {

const COLORREF kSolid = RGB(6, 7, 12);
const COLORREF kMarked = RGB(255, 0, 0);

// The mutex is a function-local static, created on first use and shared by all windows that draw
// this view.
std::mutex& SpectrumLock() {
  static std::mutex lock;
  return lock;
}
std::mutex& CurveLock() {
  static std::mutex lock;
  return lock;
}

// Width and Height are at least 1, so an empty or reversed rectangle still gives a usable bitmap
// size and divisor.
int Width(const DisplayRect& r) { return std::max(1, r.right - r.left); }
int Height(const DisplayRect& r) { return std::max(1, r.bottom - r.top); }

// The height is spread over the whole dB range: 240 pixels for 6 divisions of 10 dB give 4 pixels
// per dB. A range of 0 or less falls back to 1 pixel per dB instead of dividing by it.
double PixelsPerDb(const AnalysisViewSetup& s) {
  const double range = s.scale.levelDivisions * s.scale.dbPerDivision;
  return range > 0.0 ? Height(s.rect) / range : 1.0;
}

// The off-screen picture of the view with its margins, drawn in target
// coordinates (the memory DC's origin is moved to the picture's corner).
class Canvas {
 public:
  // A given device context is used as it is; only without one is the window's own fetched. Each
  // early return leaves m_ok false, and the destructor then frees just what was obtained so far.
  Canvas(HWND window, HDC dc, const DisplayRect& rect, int left, int right) : m_window(window), m_target(dc) {
    if (m_target == nullptr && m_window != nullptr) {
      m_target = GetDC(m_window);
      m_released = m_target != nullptr;
    }
    if (m_target == nullptr) return;
    const DisplayMargins m = DisplayMarginsOf(rect);
    m_x = rect.left - m.left;
    m_y = rect.top - m.top;
    m_w = Width(rect) + m.left + m.right;
    m_h = Height(rect) + m.top + m.bottom;
    // The columns drawn: the whole picture, or part of the view's width.
    m_clip = RECT{m_x, m_y, m_x + m_w, m_y + m_h};
    // The range counts from the view's left edge, not the picture's, so a partial redraw starting
    // at 0 leaves the left margin alone. The height is not restricted.
    if (right > left) {
      m_clip.left = std::max<LONG>(m_x, rect.left + left);
      m_clip.right = std::min<LONG>(m_x + m_w, rect.left + right);
    }
    m_memory = CreateCompatibleDC(m_target);
    m_bitmap = m_memory != nullptr ? CreateCompatibleBitmap(m_target, m_w, m_h) : nullptr;
    if (m_bitmap == nullptr) return;
    // The previous bitmap is kept because a bitmap has to be out of its device context before it
    // can be deleted.
    m_oldBitmap = SelectObject(m_memory, m_bitmap);
    // What lies outside the drawn columns stays as the target has it.
    BitBlt(m_memory, 0, 0, m_w, m_h, m_target, m_x, m_y, SRCCOPY);
    m_ok = true;
  }
  ~Canvas() {
    // The picture reaches the target only here, so nothing drawn is visible until the Canvas goes
    // out of scope. The copy comes first, then the old bitmap goes back, and only then are the
    // bitmap and the memory DC deleted.
    if (m_ok) {
      BitBlt(m_target, m_clip.left, m_clip.top, m_clip.right - m_clip.left, m_clip.bottom - m_clip.top, m_memory,
             m_clip.left - m_x, m_clip.top - m_y, SRCCOPY);
      SelectObject(m_memory, m_oldBitmap);
    }
    if (m_bitmap != nullptr) DeleteObject(m_bitmap);
    if (m_memory != nullptr) DeleteDC(m_memory);
    if (m_released) ReleaseDC(m_window, m_target);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool Ok() const { return m_ok; }
  int Left() const { return m_x; }
  int Top() const { return m_y; }
  int Right() const { return m_x + m_w; }
  int Bottom() const { return m_y + m_h; }
  const RECT& Clip() const { return m_clip; }

  // Takes target coordinates with right and bottom excluded, as FillRect does. Only the columns
  // are clipped here; rows outside the picture fall off the bitmap.
  void Fill(RECT r, COLORREF colour) {
    r.left = std::max(r.left, m_clip.left);
    r.right = std::min(r.right, m_clip.right);
    if (r.right <= r.left || r.bottom <= r.top) return;
    RECT local{r.left - m_x, r.top - m_y, r.right - m_x, r.bottom - m_y};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(m_memory, &local, brush);
    DeleteObject(brush);
  }
  void Pixel(int x, int y, COLORREF colour) { Fill(RECT{x, y, x + 1, y + 1}, colour); }
  // A one-pixel line from (x1, y1) to (x2, y2), both ends drawn, clipped to
  // `bounds` and to the drawn columns.
  void Line(double x1, double y1, double x2, double y2, const RECT& bounds, COLORREF colour) {
    // The segment's limits are inclusive while a RECT excludes its right and bottom, hence the - 1
    // on both.
    ClipSegment segment{static_cast<int>(std::max(bounds.left, m_clip.left)), static_cast<int>(bounds.top),
                        static_cast<int>(std::min(bounds.right, m_clip.right) - 1), static_cast<int>(bounds.bottom - 1),
                        static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                        static_cast<float>(y2)};
    // Happens when the bounds and the drawn columns do not overlap.
    if (segment.right < segment.left) return;
    ClipPoint a{}, b{};
    if (!ClipSegmentToRect(segment, &a, &b)) return;
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(m_memory, pen);
    MoveToEx(m_memory, a.x - m_x, a.y - m_y, nullptr);
    LineTo(m_memory, b.x - m_x, b.y - m_y);
    // The pen must be deselected before it is deleted.
    SelectObject(m_memory, old);
    DeleteObject(pen);
    // This also makes a line whose two ends coincide show as one dot, which LineTo alone would not
    // draw.
    Pixel(b.x, b.y, colour);  // the pen leaves the last pixel out
  }
  void Text(int x, int y, const std::string& text, COLORREF colour) {
    if (text.empty()) return;
    // Widens char by char, which is right for plain ASCII such as the labels built here. The text
    // is not clipped to the drawn columns; the final copy cuts it off.
    std::wstring wide(text.begin(), text.end());
    SetTextColor(m_memory, colour);
    TextOutW(m_memory, x - m_x, y - m_y, wide.c_str(), static_cast<int>(wide.size()));
  }
  // Measures with the font selected at that moment, so it gives label sizes only after TextSetup.
  SIZE TextSize(const std::string& text) {
    std::wstring wide(text.begin(), text.end());
    SIZE size{0, 0};
    GetTextExtentPoint32W(m_memory, wide.c_str(), static_cast<int>(wide.size()), &size);
    return size;
  }
  // Default GUI font, transparent text, copy pen mode.
  void TextSetup() {
    m_oldFont = SelectObject(m_memory, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(m_memory, TRANSPARENT);
    SetROP2(m_memory, R2_COPYPEN);
  }
  // Puts the earlier font back; the stock font itself is not deleted. A second call does nothing.
  void TextDone() {
    if (m_oldFont != nullptr) SelectObject(m_memory, m_oldFont);
    m_oldFont = nullptr;
  }

 private:
  HWND m_window;
  HDC m_target;
  // True when the DC came from GetDC and has to be released; one passed in stays with the caller.
  bool m_released = false;
  HDC m_memory = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_oldBitmap = nullptr;
  HGDIOBJ m_oldFont = nullptr;
  bool m_ok = false;
  int m_x = 0, m_y = 0, m_w = 0, m_h = 0;
  RECT m_clip{};
};

// The view with its right and bottom lines, where the last bin and the
// lowest level lie.
RECT ViewRect(const DisplayRect& r) { return RECT{r.left, r.top, r.right + 1, r.bottom + 1}; }

// Background, vertical and horizontal grid lines.
void DrawBackgroundAndGrid(Canvas& c, const AnalysisViewSetup& s, int verticalLines, int flags, bool spectrum) {
  // With flag 8 both colours are equal, so the grid lines are still drawn but do not stand out
  // from the background.
  const COLORREF background = (flags & 8) ? kSolid : s.colours.background;
  const COLORREF grid = (flags & 8) ? kSolid : s.colours.grid;
  c.Fill(RECT{c.Left(), c.Top(), c.Right(), c.Bottom()}, background);
  if (!s.mode.grid) return;
  const RECT bounds{c.Left(), c.Top(), c.Right(), c.Bottom()};
  const DisplayRect& r = s.rect;
  for (int i = 0; i <= verticalLines; ++i) {
    const int x = spectrum ? GridLineX(s, i) : r.left + (verticalLines > 0 ? i * Width(r) / verticalLines : 0);
    c.Line(x, r.top, x, r.bottom, bounds, grid);
  }
  const int rows = std::max(1, s.scale.levelDivisions);
  // One more line than divisions, so both the top and the bottom edge get one.
  for (int j = 0; j <= rows; ++j) {
    const int y = r.top + j * Height(r) / rows;
    c.Line(r.left, y, r.right, y, bounds, grid);
  }
}

void DrawFrequencyLabels(Canvas& c, const AnalysisViewSetup& s) {
  const int lines = GridLineCount(s);
  const DisplayMargins m = DisplayMarginsOf(s.rect);
  // The bottom margin is 0 only in frameless mode, where the labels lie inside the view itself.
  const bool compact = m.bottom == 0;
  const int y = c.Bottom() - (compact ? 10 : (s.mode.khzLabel ? 12 : 16));
  for (int i = 0; i <= lines; ++i) {
    char text[32];
    const double hertz = GridLineHertz(s, i);
    // Note names need a frequency above 0, so a line at 0 Hz gets "0" from FrequencyLabelText, and
    // the last line keeps its "kHz".
    if (s.mode.noteNames && hertz > 0.0 && !(i == lines && s.mode.khzLabel))
      NoteLabelOf(hertz, text, sizeof text);
    else
      FrequencyLabelText(hertz, i == lines, s.mode.khzLabel, text, sizeof text);
    const int x = GridLineX(s, i);
    // The first label ends 5 pixels left of its line, the last starts right on its line, and those
    // between start 5 pixels to the right of theirs.
    const int at = i == 0 ? x - 5 - c.TextSize(text).cx : (i == lines ? x : x + 5);
    c.Text(at, y, text, s.colours.labels);
  }
}

void DrawLevelLabels(Canvas& c, const AnalysisViewSetup& s, bool spectrum) {
  // Without a left margin there is no room for these labels.
  if (s.rect.hideLeft || s.rect.frameless) return;
  const int rows = std::max(1, s.scale.levelDivisions);
  for (int j = 0; j <= rows; ++j) {
    char text[32];
    // Only the spectrum view can have a linear axis; the curve view is labelled in dB whatever
    // levelAxis says. With full scale 1 and 6 rows, the label below the top reads "0.8".
    if (spectrum && s.mode.levelAxis == LevelAxis::eLinear) {
      std::snprintf(text, sizeof text, "%.1f", s.scale.fullScale * (rows - j) / rows);
    } else {
      const double level = s.scale.topLevelDb - j * s.scale.dbPerDivision;
      // Whole levels are written without decimals: steps of 10 dB give "-10", steps of 2.5 dB give
      // "-2.5".
      if (level == std::floor(level))
        std::snprintf(text, sizeof text, "%d", static_cast<int>(level));
      else
        std::snprintf(text, sizeof text, "%.1f", level);
    }
    const SIZE size = c.TextSize(text);
    // Half the text height is taken off to centre the label on its grid line.
    const int y = s.rect.top + j * Height(s.rect) / rows - size.cy / 2;
    c.Text(s.rect.left - 3 - size.cx, y, text, s.colours.labels);
  }
}

void DrawPolyline(Canvas& c, const AnalysisViewSetup& s, int n, const float* values, bool spectrum, COLORREF colour) {
  // A missing curve is simply left out, which lets callers pass null for either one.
  if (values == nullptr) return;
  const RECT bounds = ViewRect(s.rect);
  auto point = [&](int k, double& x, double& y) {
    if (spectrum) {
      x = SpectrumBinX(s, k);
      y = SpectrumLevelY(s, values[k]);
    } else {
      x = CurvePointX(s, k, n);
      y = CurveLevelY(s, values[k]);
    }
  };
  // Bins are limited to both the displayed range and the array, so values is read only from 0 to n
  // - 1. With n at 0, last is below first and nothing is drawn.
  const int first = spectrum ? std::max(0, s.scale.lowBin) : 0;
  const int last = spectrum ? std::min(n - 1, s.scale.highBin) : n - 1;
  if (last < first) return;
  double x0 = 0, y0 = 0;
  point(first, x0, y0);
  // A single value has no segment to draw, so it becomes a dot.
  if (first == last) c.Line(x0, y0, x0, y0, bounds, colour);
  for (int k = first + 1; k <= last; ++k) {
    double x1 = 0, y1 = 0;
    point(k, x1, y1);
    c.Line(x0, y0, x1, y1, bounds, colour);
    x0 = x1;
    y0 = y1;
  }
}

}  // namespace

int SpectrumBinX(const AnalysisViewSetup& s, double bin) {
  // The logarithmic axis starts at bin 1 at the lowest, as log2(0) is not finite, and high stays
  // above low so that neither axis divides by zero.
  const int low = std::max(s.mode.frequencyAxis == FrequencyAxis::eLogarithmic ? 1 : 0, s.scale.lowBin);
  const int high = std::max(low + 1, s.scale.highBin);
  double x;
  if (s.mode.frequencyAxis == FrequencyAxis::eLogarithmic) {
    // For bins 1 to 256 over 320 pixels the scale is 320 / 8 = 40 pixels per octave, so bin 16
    // lies 160 pixels from the left edge.
    const double scale = Width(s.rect) / (std::log2(high) - std::log2(low));
    const double offset = std::log2(low) * scale;
    x = bin > 0.0 ? std::log2(bin) * scale - offset : 0.0;
  } else {
    x = (bin - low) * Width(s.rect) / (high - low);
  }
  return s.rect.left + static_cast<int>(std::lround(std::clamp(x, 0.0, static_cast<double>(Width(s.rect)))));
}

int SpectrumLevelY(const AnalysisViewSetup& s, double value) {
  // Dividing by the top level's amplitude moves that level to 0 dB, which ValueToPixel puts on the
  // top row. With a top level of -20 dB, the value 0.1 becomes 1 and lands there.
  if (s.mode.levelAxis == LevelAxis::eDecibels)
    return ValueToPixel(value / std::pow(10.0, s.scale.topLevelDb / 20.0), 2, s.rect.top, s.rect.bottom,
                        PixelsPerDb(s), s.scale.fullScale);
  return ValueToPixel(value, 1, s.rect.top, s.rect.bottom, PixelsPerDb(s), s.scale.fullScale);
}

int CurveLevelY(const AnalysisViewSetup& s, double db) {
  double y = s.rect.top + (s.scale.topLevelDb - db) * PixelsPerDb(s);
  // Only NaN differs from itself. It goes to the bottom, since std::clamp would let it through to
  // lround.
  if (!(y == y)) y = s.rect.bottom;
  y = std::clamp(y, static_cast<double>(s.rect.top), static_cast<double>(s.rect.bottom));
  return static_cast<int>(std::lround(y));
}

// Count points span count - 1 gaps, so three points over 200 pixels lie at 0, 100 and 200. The
// spacing is even whichever frequency axis is set.
int CurvePointX(const AnalysisViewSetup& s, int index, int count) {
  if (count <= 1) return s.rect.left;
  return s.rect.left + static_cast<int>(std::lround(static_cast<double>(index) * Width(s.rect) / (count - 1)));
}

// At least 1, because the grid functions divide by it.
int GridLineCount(const AnalysisViewSetup& s) {
  return std::max(1, s.mode.frequencyAxis == FrequencyAxis::eLogarithmic ? s.scale.gridLog : s.scale.gridLinear);
}

double GridLineHertz(const AnalysisViewSetup& s, int index) {
  const int lines = GridLineCount(s);
  // The same limits as in SpectrumBinX, so a line's frequency agrees with where that bin is drawn.
  const double low = std::max(s.mode.frequencyAxis == FrequencyAxis::eLogarithmic ? 1 : 0, s.scale.lowBin);
  const double high = std::max(low + 1, static_cast<double>(s.scale.highBin));
  const double bin = s.mode.frequencyAxis == FrequencyAxis::eLogarithmic ? low * std::pow(high / low, static_cast<double>(index) / lines)
                                               : low + (high - low) * index / lines;
  return s.fftLength > 0 ? bin * s.sampleRate / s.fftLength : 0.0;
}

int GridLineX(const AnalysisViewSetup& s, int index) {
  const int lines = GridLineCount(s);
  return s.rect.left + static_cast<int>(std::lround(static_cast<double>(index) * Width(s.rect) / lines));
}

bool DrawSpectrumView(int left, int right, HWND window, HDC dc, const AnalysisViewSetup& s, int count,
                      const float* a, const float* b, int flags) {
  if (window == nullptr && dc == nullptr) return false;
  std::lock_guard<std::mutex> hold(SpectrumLock());
  // Declared after the lock and so destroyed before it, which keeps the final copy to the target
  // under the lock.
  Canvas c(window, dc, s.rect, left, right);
  if (!c.Ok()) return false;
  // The background fills the picture and must come first; later steps paint over earlier ones, so
  // curve B covers curve A where they meet.
  DrawBackgroundAndGrid(c, s, GridLineCount(s), flags, true);
  c.TextSetup();
  DrawFrequencyLabels(c, s);
  DrawLevelLabels(c, s, true);
  DrawPolyline(c, s, count, a, true, s.colours.curveA);
  DrawPolyline(c, s, count, b, true, s.colours.curveB);
  const int top = c.Top() + 3;
  c.Text(c.Right() - 38, top, "In", s.colours.textIn);
  c.Text(c.Right() - 18, top, "Out", s.colours.textOut);
  const std::string caption = "F i l t e r";
  c.Text(s.rect.left + 8, s.rect.bottom - 2 * c.TextSize(caption).cy, caption, s.colours.caption);
  c.TextDone();
  return true;
}

bool DrawCurveView(int left, int right, HWND window, HDC dc, const AnalysisViewSetup& s, int count, const float* a,
                   const float* b, int flags) {
  if (window == nullptr && dc == nullptr) return false;
  std::lock_guard<std::mutex> hold(CurveLock());
  if (s.dsp != nullptr && s.dsp->bridge != nullptr) {
    static const float kModes[3][2] = {{1.0f, 1.0f}, {69.0f, 4.0f}, {26.0f, 1000.0f}};
    // Any other mode leaves the two parameters as they are. They are set before the Canvas exists,
    // so they change even when drawing then fails.
    if (s.mode.curveMode >= 1 && s.mode.curveMode <= 3) {
      s.dsp->bridge->SetSelectedParam(19, kModes[s.mode.curveMode - 1][0], false);
      s.dsp->bridge->SetSelectedParam(16, kModes[s.mode.curveMode - 1][1], false);
    }
  }
  Canvas c(window, dc, s.rect, left, right);
  if (!c.Ok()) return false;
  DrawBackgroundAndGrid(c, s, GridLineCount(s), flags, false);
  c.TextSetup();
  DrawLevelLabels(c, s, false);
  DrawFrequencyLabels(c, s);
  DrawPolyline(c, s, count, a, false, s.colours.curveA);
  DrawPolyline(c, s, count, b, false, s.colours.curveB);
  // The mark follows curve A only, and its index is checked against count before the value is
  // read.
  if (a != nullptr && s.markedPoint >= 0 && s.markedPoint < count) {
    const int x = CurvePointX(s, s.markedPoint, count);
    const int y = CurveLevelY(s, a[s.markedPoint]);
    // Right and bottom are excluded, so this is a 3 by 3 square centred on the point.
    c.Fill(RECT{x - 1, y - 1, x + 2, y + 2}, kMarked);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", a[s.markedPoint]);
    // The value stands above and to the right of the mark, but never starts above the view's top.
    c.Text(x + 4, std::max<int>(s.rect.top, y - 14), text, kMarked);
  }
  c.TextDone();
  return true;
}

bool DrawSelectedView(int view, HWND window, HDC dc, const AnalysisViewSetup& s, int count, const float* a,
                      const float* b) {
  // The range 0, 0 selects the whole width. A view number other than 1 or 2 draws nothing and
  // gives false.
  if (view == 1) return DrawSpectrumView(0, 0, window, dc, s, count, a, b, 8);
  if (view == 2) return DrawCurveView(0, 0, window, dc, s, count, a, b, 8);
  return false;
}
