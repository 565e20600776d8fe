// Draws the bitmaps of the program's default skin and merges its
// control-template files into the one file that dialog layouts name.
//
//   make_default_skin <skin folder>
//
// The skin folder (a host path) already holds the text files; the pictures
// go to OVGUI/Templates/Bitmaps/, the merged file to OVGUI/Templates/Controls.ini
// and the splash's templates alone to OVGUI/Templates/Splash.ini.
// Everything is drawn from the palette below with simple shapes, so a new
// look is a change of a few colours. Bitmap files are written through the
// GDI+ encoders (BMP: 24 bits, or 32 bits where the picture has alpha; PNG
// with alpha). Where a template draws with a transparency colour the
// surroundings are magenta (255, 0, 255), the skins' key colour.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/files/PathMapping.h"

namespace {

// ---- palette ------------------------------------------------------------------------------------

struct Rgb {
  uint8_t r, g, b;
};

// One table for the whole look. Names say where a colour is used.
constexpr struct {
  Rgb key = {255, 0, 255};            // transparency key
  Rgb dialogTop = {46, 52, 64};       // dialog background gradient
  Rgb dialogBottom = {30, 34, 42};
  Rgb captionTop = {70, 96, 140};     // caption bar gradient
  Rgb captionBottom = {44, 64, 100};
  Rgb frameLight = {110, 120, 138};   // raised frame edges
  Rgb frameDark = {16, 18, 22};
  Rgb buttonTop = {92, 100, 116};     // button face gradient, normal
  Rgb buttonBottom = {62, 68, 80};
  Rgb pressedTop = {40, 46, 56};      // pressed
  Rgb pressedBottom = {64, 72, 86};
  Rgb hoverTop = {110, 130, 166};     // mouse over
  Rgb hoverBottom = {74, 92, 128};
  Rgb disabledFace = {58, 60, 64};    // disabled
  Rgb accent = {96, 170, 255};        // marks, thumbs, selection
  Rgb accentDark = {40, 100, 180};
  Rgb fieldBack = {22, 24, 30};       // edit fields, list backgrounds
  Rgb fieldEdge = {84, 92, 108};
  Rgb trackBack = {18, 20, 24};       // fader and scroll tracks
  Rgb markDisabled = {110, 112, 118};
  Rgb meterLow = {60, 200, 90};       // peak meter ramp
  Rgb meterMid = {230, 210, 60};
  Rgb meterHigh = {235, 70, 50};
  Rgb meterOff = {26, 34, 28};
  Rgb knobFace = {80, 86, 98};
  Rgb knobRim = {20, 22, 26};
} kPalette;

// ---- canvas -------------------------------------------------------------------------------------

struct Canvas {
  int width, height;
  std::vector<uint8_t> bgra;  // top-down, straight alpha

  Canvas(int w, int h, Rgb fill, uint8_t alpha = 255) : width(w), height(h), bgra(static_cast<size_t>(w) * h * 4) {
    Fill(0, 0, w, h, fill, alpha);
  }
  void Put(int x, int y, Rgb c, uint8_t a = 255) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = a;
  }
  void Fill(int x, int y, int w, int h, Rgb c, uint8_t a = 255) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) Put(i, j, c, a);
  }
  static Rgb Mix(Rgb a, Rgb b, double t) {
    auto m = [t](uint8_t u, uint8_t v) { return static_cast<uint8_t>(std::lround(u + (v - u) * t)); };
    return Rgb{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
  }
  void VGradient(int x, int y, int w, int h, Rgb top, Rgb bottom) {
    for (int j = 0; j < h; ++j) Fill(x, y + j, w, 1, Mix(top, bottom, h > 1 ? double(j) / (h - 1) : 0.0));
  }
  void HGradient(int x, int y, int w, int h, Rgb left, Rgb right) {
    for (int i = 0; i < w; ++i) Fill(x + i, y, 1, h, Mix(left, right, w > 1 ? double(i) / (w - 1) : 0.0));
  }
  // A one-pixel raised (or sunken) frame.
  void Bevel(int x, int y, int w, int h, bool raised) {
    const Rgb lt = raised ? kPalette.frameLight : kPalette.frameDark;
    const Rgb rb = raised ? kPalette.frameDark : kPalette.frameLight;
    Fill(x, y, w, 1, lt);
    Fill(x, y, 1, h, lt);
    Fill(x, y + h - 1, w, 1, rb);
    Fill(x + w - 1, y, 1, h, rb);
  }
  void Frame(int x, int y, int w, int h, Rgb c) {
    Fill(x, y, w, 1, c);
    Fill(x, y + h - 1, w, 1, c);
    Fill(x, y, 1, h, c);
    Fill(x + w - 1, y, 1, h, c);
  }
  // Knocks the corners of a rectangle out to the key colour (radius r).
  void RoundCorners(int x, int y, int w, int h, int r, Rgb outside, uint8_t alpha = 255) {
    for (int j = 0; j < r; ++j)
      for (int i = 0; i < r; ++i) {
        const double dx = r - i - 0.5, dy = r - j - 0.5;
        if (dx * dx + dy * dy <= double(r) * r) continue;
        Put(x + i, y + j, outside, alpha);
        Put(x + w - 1 - i, y + j, outside, alpha);
        Put(x + i, y + h - 1 - j, outside, alpha);
        Put(x + w - 1 - i, y + h - 1 - j, outside, alpha);
      }
  }
  // A disc with a soft edge in the alpha channel (for 32-bit pictures) or
  // a hard edge over the background (alpha false).
  void Disc(double cx, double cy, double radius, Rgb c, bool alpha) {
    for (int j = 0; j < height; ++j)
      for (int i = 0; i < width; ++i) {
        const double d = std::hypot(i + 0.5 - cx, j + 0.5 - cy);
        const double cover = std::clamp(radius - d + 0.5, 0.0, 1.0);
        if (cover <= 0) continue;
        if (alpha) {
          uint8_t* p = &bgra[(static_cast<size_t>(j) * width + i) * 4];
          const uint8_t old = p[3];
          const uint8_t a = static_cast<uint8_t>(std::lround(std::max(cover * 255.0, double(old))));
          if (cover * 255.0 >= old) Put(i, j, c, a);
          else p[3] = a;
        } else if (cover >= 0.5) {
          Put(i, j, c);
        }
      }
  }
  // Copies another canvas in at (x, y).
  void Blit(const Canvas& from, int x, int y) {
    for (int j = 0; j < from.height; ++j)
      for (int i = 0; i < from.width; ++i) {
        const uint8_t* s = &from.bgra[(static_cast<size_t>(j) * from.width + i) * 4];
        Put(x + i, y + j, Rgb{s[2], s[1], s[0]}, s[3]);
      }
  }
};

// ---- writing ------------------------------------------------------------------------------------

bool EncoderOf(const GUID& format, CLSID* out) {
  UINT count = 0, size = 0;
  if (Gdiplus::DllExports::GdipGetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  std::vector<uint8_t> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::DllExports::GdipGetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (std::memcmp(&codecs[i].FormatID, &format, sizeof(GUID)) == 0) {
      *out = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

enum class Kind { Bmp24, Bmp32, Png, Jpeg };

bool Save(const Canvas& c, const std::string& hostPath, Kind kind) {
  CLSID encoder{};
  const GUID& format = kind == Kind::Png    ? Gdiplus::ImageFormatPNG
                       : kind == Kind::Jpeg ? Gdiplus::ImageFormatJPEG
                                            : Gdiplus::ImageFormatBMP;
  if (!EncoderOf(format, &encoder)) return false;
  std::vector<uint8_t> pixels;
  INT stride = 0;
  Gdiplus::PixelFormat pixelFormat;
  if (kind == Kind::Bmp24 || kind == Kind::Jpeg) {
    stride = (c.width * 3 + 3) & ~3;
    pixels.assign(static_cast<size_t>(stride) * c.height, 0);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        std::memcpy(&pixels[static_cast<size_t>(y) * stride + x * 3], &c.bgra[(static_cast<size_t>(y) * c.width + x) * 4],
                    3);
    pixelFormat = Gdiplus::PixelFormat24bppRGB;
  } else {
    stride = c.width * 4;
    pixels = c.bgra;
    pixelFormat = Gdiplus::PixelFormat32bppARGB;
  }
  Gdiplus::Bitmap bitmap(c.width, c.height, stride, pixelFormat, pixels.data());
  if (bitmap.GetLastStatus() != Gdiplus::Ok) return false;
  const std::wstring path = sonvera::win32::HostToMappedPath(hostPath);
  return bitmap.Save(path.c_str(), &encoder) == Gdiplus::Ok;
}

// ---- the pictures -------------------------------------------------------------------------------

// Face colours of the four button states in strip order: normal, pressed,
// disabled, mouse over (the order the button templates' cells use).
struct Face {
  Rgb top, bottom;
};
const Face kStates[4] = {{kPalette.buttonTop, kPalette.buttonBottom},
                         {kPalette.pressedTop, kPalette.pressedBottom},
                         {kPalette.disabledFace, kPalette.disabledFace},
                         {kPalette.hoverTop, kPalette.hoverBottom}};

Canvas ButtonStrip(int cellW, int cellH) {
  Canvas c(cellW * 4, cellH, kPalette.key);
  for (int s = 0; s < 4; ++s) {
    const int x = s * cellW;
    c.VGradient(x, 0, cellW, cellH, kStates[s].top, kStates[s].bottom);
    c.Bevel(x, 0, cellW, cellH, s != 1);
    c.RoundCorners(x, 0, cellW, cellH, 3, kPalette.key);
  }
  return c;
}

// One state's cell of the button strip (1 pressed, 2 disabled, 3 mouse
// over): a button cuts every state picture at the same placement, so each
// state other than the normal one comes as a picture of its own.
Canvas ButtonCell(int cellW, int cellH, int state) {
  Canvas c(cellW, cellH, kPalette.key);
  c.Blit(ButtonStrip(cellW, cellH), -state * cellW, 0);
  return c;
}

// Check boxes: eight 16x16 cells, unchecked then checked for each state.
// The buttons draw these pictures as they are, so the surroundings are
// transparent by alpha rather than a key colour.
Canvas CheckStrip(bool radio) {
  const int n = 16;
  Canvas c(n * 8, n, kPalette.key, 0);
  for (int s = 0; s < 4; ++s)
    for (int checked = 0; checked < 2; ++checked) {
      const int x = (s * 2 + checked) * n;
      const Rgb mark = s == 2 ? kPalette.markDisabled : kPalette.accent;
      if (radio) {
        Canvas cell(n, n, kPalette.key, 0);
        cell.Disc(8, 8, 7, s == 3 ? kPalette.accent : kPalette.fieldEdge, false);
        cell.Disc(8, 8, 6, s == 1 ? kPalette.trackBack : kPalette.fieldBack, false);
        if (checked) cell.Disc(8, 8, 3.2, mark, false);
        c.Blit(cell, x, 0);
      } else {
        c.Fill(x + 1, 1, n - 2, n - 2, s == 1 ? kPalette.trackBack : kPalette.fieldBack);
        c.Frame(x + 1, 1, n - 2, n - 2, s == 3 ? kPalette.accent : kPalette.fieldEdge);
        if (checked) {
          // A tick: down-right from (4, 8), then up-right to (12, 4).
          for (int i = 0; i < 4; ++i) c.Fill(x + 4 + i, 7 + i, 2, 2, mark);
          for (int i = 0; i < 5; ++i) c.Fill(x + 8 + i, 9 - i, 2, 2, mark);
        }
      }
    }
  return c;
}

// One cell of the check-mark strip (state 0 normal, 1 pressed, 2 disabled,
// 3 mouse over): the check boxes take each state's picture from a file of
// its own, since a button cuts all its state pictures at one placement.
Canvas CheckCell(bool radio, int state, bool checked) {
  const int n = 16;
  const Canvas strip = CheckStrip(radio);
  Canvas cell(n, n, kPalette.key, 0);
  const int left = (state * 2 + (checked ? 1 : 0)) * n;
  for (int y = 0; y < n; ++y)
    std::memcpy(&cell.bgra[static_cast<size_t>(y) * n * 4],
                &strip.bgra[(static_cast<size_t>(y) * strip.width + left) * 4], static_cast<size_t>(n) * 4);
  return cell;
}

Canvas DialogBackground() {
  Canvas c(128, 128, kPalette.dialogTop);
  c.VGradient(0, 0, 128, 128, kPalette.dialogTop, kPalette.dialogBottom);
  c.VGradient(0, 0, 128, 24, kPalette.captionTop, kPalette.captionBottom);
  c.Fill(0, 24, 128, 1, kPalette.frameDark);
  c.Bevel(0, 0, 128, 128, true);
  c.RoundCorners(0, 0, 128, 128, 6, kPalette.key);
  return c;
}

// The splash's picture, drawn at the window's size (480 x 260, copied 1:1):
// a deep blue gradient, a record with its grooves and an accent label at
// the right, an accent rule under the title and subtitle and a darker strip
// for the status line. It has alpha (a layered window shows what the alpha
// channel lets through) and is fully transparent outside the rounded corners.
constexpr int kSplashWidth = 480, kSplashHeight = 260;

// Mixes c into the pixels of a ring (inner radius r0, outer r1) with the
// given opacity; soft edges.
void BlendRing(Canvas& c, double cx, double cy, double r0, double r1, Rgb colour, double opacity) {
  for (int j = 0; j < c.height; ++j)
    for (int i = 0; i < c.width; ++i) {
      const double d = std::hypot(i + 0.5 - cx, j + 0.5 - cy);
      const double cover = std::clamp(std::min(r1 - d + 0.5, d - r0 + 0.5), 0.0, 1.0) * opacity;
      if (cover <= 0) continue;
      uint8_t* p = &c.bgra[(static_cast<size_t>(j) * c.width + i) * 4];
      const Rgb old{p[2], p[1], p[0]};
      c.Put(i, j, Canvas::Mix(old, colour, cover), p[3]);
    }
}

Canvas SplashBackground() {
  const int w = kSplashWidth, h = kSplashHeight;
  Canvas c(w, h, kPalette.dialogTop);
  c.VGradient(0, 0, w, h, Rgb{34, 52, 88}, Rgb{16, 20, 30});
  // The record: dark vinyl, grooves, a light rim and the accent label.
  const double cx = 432, cy = 72;
  BlendRing(c, cx, cy, 0, 104, Rgb{10, 12, 18}, 0.85);
  for (double r = 42; r < 100; r += 5) BlendRing(c, cx, cy, r, r + 1.2, Rgb{60, 70, 92}, 0.45);
  BlendRing(c, cx, cy, 102, 104, kPalette.frameLight, 0.5);
  BlendRing(c, cx, cy, 0, 34, kPalette.accentDark, 1.0);
  BlendRing(c, cx, cy, 22, 34, kPalette.accent, 0.6);
  BlendRing(c, cx, cy, 0, 4, Rgb{16, 20, 30}, 1.0);
  // The rule under the title and subtitle, fading out to the right.
  for (int i = 0; i < 260; ++i) {
    const double t = 1.0 - i / 260.0;
    for (int k = 0; k < 2; ++k) {
      uint8_t* p = &c.bgra[(static_cast<size_t>(156 + k) * w + 32 + i) * 4];
      c.Put(32 + i, 156 + k, Canvas::Mix(Rgb{p[2], p[1], p[0]}, kPalette.accent, t), 255);
    }
  }
  // The status strip.
  c.Fill(0, 218, w, h - 218, Rgb{14, 16, 22});
  c.Fill(0, 218, w, 1, Rgb{52, 60, 78});
  c.Bevel(0, 0, w, h, true);
  c.RoundCorners(0, 0, w, h, 10, Rgb{0, 0, 0}, 0);
  return c;
}

Canvas CaptionBar() {
  Canvas c(128, 24, kPalette.captionTop);
  c.VGradient(0, 0, 128, 24, kPalette.captionTop, kPalette.captionBottom);
  c.Fill(0, 0, 128, 1, kPalette.frameLight);
  return c;
}

// A rounded nine-grid frame: border 6, magenta outside the corners.
Canvas RoundFrame(int size, Rgb inner) {
  Canvas c(size, size, inner);
  c.Frame(0, 0, size, size, kPalette.fieldEdge);
  c.Frame(1, 1, size - 2, size - 2, kPalette.frameDark);
  c.RoundCorners(0, 0, size, size, 5, kPalette.key);
  return c;
}

// Sunken field (edit, date-time): nine-grid with a border of 2.
Canvas Field(int w, int h) {
  Canvas c(w, h, kPalette.fieldBack);
  c.Bevel(0, 0, w, h, false);
  c.Frame(1, 1, w - 2, h - 2, kPalette.trackBack);
  return c;
}

Canvas StaticBackground() {
  Canvas c(32, 20, kPalette.dialogTop);
  c.VGradient(0, 0, 32, 20, kPalette.dialogTop, kPalette.dialogBottom);
  return c;
}

// Track of a fader or scroll bar; horizontal runs along x.
Canvas Track(int w, int h, bool horizontal) {
  Canvas c(w, h, kPalette.trackBack);
  c.Bevel(0, 0, w, h, false);
  if (horizontal)
    c.Fill(2, h / 2, w - 4, 1, kPalette.frameDark);
  else
    c.Fill(w / 2, 2, 1, h - 4, kPalette.frameDark);
  return c;
}

// Thumbs with alpha, three cells side by side: normal, default, disabled.
Canvas Thumbs(int w, int h) {
  Canvas c(w * 3, h, kPalette.key, 0);
  const Rgb faces[3] = {kPalette.accent, kPalette.buttonTop, kPalette.markDisabled};
  for (int s = 0; s < 3; ++s) {
    Canvas cell(w, h, faces[s]);
    cell.VGradient(0, 0, w, h, faces[s], Canvas::Mix(faces[s], kPalette.frameDark, 0.45));
    cell.Bevel(0, 0, w, h, true);
    cell.RoundCorners(0, 0, w, h, 2, kPalette.key, 0);
    c.Blit(cell, s * w, 0);
  }
  return c;
}

// A vertical scroll thumb for nine-grid stretching (border 4).
Canvas ScrollThumbV() {
  Canvas c(16, 32, kPalette.buttonTop);
  c.HGradient(0, 0, 16, 32, kPalette.buttonTop, kPalette.buttonBottom);
  c.Bevel(0, 0, 16, 32, true);
  for (int i = 0; i < 3; ++i) c.Fill(4, 13 + i * 3, 8, 1, kPalette.frameLight);
  return c;
}

// The horizontal scroll thumb: the vertical one turned a quarter.
Canvas ScrollThumbH() {
  Canvas c(32, 16, kPalette.buttonTop);
  c.VGradient(0, 0, 32, 16, kPalette.buttonTop, kPalette.buttonBottom);
  c.Bevel(0, 0, 32, 16, true);
  for (int i = 0; i < 3; ++i) c.Fill(13 + i * 3, 4, 1, 8, kPalette.frameLight);
  return c;
}

// Arrow buttons: rows up, down, left, right; columns the four states.
Canvas ScrollArrows() {
  const int n = 16;
  Canvas c(n * 4, n * 4, kPalette.key);
  for (int dir = 0; dir < 4; ++dir)
    for (int s = 0; s < 4; ++s) {
      const int x = s * n, y = dir * n;
      c.VGradient(x, y, n, n, kStates[s].top, kStates[s].bottom);
      c.Bevel(x, y, n, n, s != 1);
      const Rgb mark = s == 2 ? kPalette.markDisabled : kPalette.accent;
      for (int k = 0; k < 4; ++k) {
        const int len = 1 + 2 * k;
        switch (dir) {
          case 0: c.Fill(x + 8 - k - 1, y + 6 + k, len + 1, 1, mark); break;      // up
          case 1: c.Fill(x + 8 - k - 1, y + 9 - k, len + 1, 1, mark); break;      // down
          case 2: c.Fill(x + 6 + k, y + 8 - k - 1, 1, len + 1, mark); break;      // left
          default: c.Fill(x + 9 - k, y + 8 - k - 1, 1, len + 1, mark); break;     // right
        }
      }
    }
  return c;
}

Canvas ComboStrip() {
  const int w = 100, h = 22;
  Canvas c(w * 4, h, kPalette.key);
  for (int s = 0; s < 4; ++s) {
    const int x = s * w;
    c.Fill(x, 0, w - 18, h, kPalette.fieldBack);
    c.Bevel(x, 0, w - 18, h, false);
    c.VGradient(x + w - 18, 0, 18, h, kStates[s].top, kStates[s].bottom);
    c.Bevel(x + w - 18, 0, 18, h, s != 1);
    const Rgb mark = s == 2 ? kPalette.markDisabled : kPalette.accent;
    for (int k = 0; k < 4; ++k) c.Fill(x + w - 9 - (3 - k), 9 + k, 2 * (3 - k) + 1, 1, mark);
  }
  return c;
}

// One spin half of 16 x 11 in a button state (index into kStates).
Canvas SpinCell(bool up, int state) {
  const int w = 16, h = 11;
  Canvas c(w, h, kPalette.key);
  c.VGradient(0, 0, w, h, kStates[state].top, kStates[state].bottom);
  c.Bevel(0, 0, w, h, state != 1);
  for (int k = 0; k < 3; ++k) {
    const int y = up ? 3 + k : 7 - k;
    c.Fill(8 - k - 1, y, 2 * k + 2, 1, kPalette.accent);
  }
  return c;
}

// Spin halves: three 16x11 cells (default, pressed, mouse over). The
// template gives one source rectangle per half for every state, so the
// pressed and mouse-over cells also come as pictures of their own.
Canvas SpinStrip(bool up) {
  const int order[3] = {0, 1, 3};
  Canvas c(16 * 3, 11, kPalette.key);
  for (int s = 0; s < 3; ++s) c.Blit(SpinCell(up, order[s]), s * 16, 0);
  return c;
}

Canvas MeterLeds(bool lit) {
  Canvas c(100, 10, kPalette.meterOff);
  for (int x = 0; x < 100; ++x) {
    const double t = x / 99.0;
    const Rgb on = t < 0.6 ? Canvas::Mix(kPalette.meterLow, kPalette.meterMid, t / 0.6)
                           : Canvas::Mix(kPalette.meterMid, kPalette.meterHigh, (t - 0.6) / 0.4);
    const bool gap = x % 5 == 4;
    c.Fill(x, 0, 1, 10, gap ? kPalette.frameDark : (lit ? on : kPalette.meterOff));
  }
  return c;
}

// The progress dialogs' bar: a track, and its fill from the dark to the
// light accent, wide enough for the widest dialog.
Canvas ProgressBar(bool lit) {
  Canvas c(400, 10, kPalette.meterOff);
  for (int x = 0; x < 400; ++x) {
    const Rgb on = Canvas::Mix(kPalette.accentDark, kPalette.accent, x / 399.0);
    c.Fill(x, 0, 1, 10, lit ? on : kPalette.meterOff);
  }
  c.Fill(0, 0, 400, 1, kPalette.frameDark);
  c.Fill(0, 9, 400, 1, kPalette.frameDark);
  return c;
}

Canvas Knob(bool disabled) {
  Canvas c(40, 40, kPalette.key, 0);
  c.Disc(20, 20, 19, kPalette.knobRim, true);
  c.Disc(20, 20, 16, disabled ? kPalette.disabledFace : kPalette.knobFace, true);
  return c;
}

Canvas KnobIndicator() {
  Canvas c(6, 6, kPalette.key, 0);
  c.Disc(3, 3, 2.6, kPalette.accent, true);
  return c;
}

// Hue around the circle, saturation outwards, on the dialog background.
Canvas ColorWheel() {
  const int n = 128;
  Canvas c(n, n, kPalette.dialogBottom);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double dx = x + 0.5 - n / 2.0, dy = y + 0.5 - n / 2.0;
      const double r = std::hypot(dx, dy) / (n / 2.0 - 1);
      if (r > 1.0) continue;
      double h = std::atan2(-dy, dx) / (2 * std::numbers::pi);
      if (h < 0) h += 1;
      const double h6 = h * 6;
      const int sector = static_cast<int>(h6) % 6;
      const double f = h6 - std::floor(h6);
      double rgb[3];
      const double v = 1, p = 1 - r, q = 1 - r * f, t = 1 - r * (1 - f);
      switch (sector) {
        case 0: rgb[0] = v, rgb[1] = t, rgb[2] = p; break;
        case 1: rgb[0] = q, rgb[1] = v, rgb[2] = p; break;
        case 2: rgb[0] = p, rgb[1] = v, rgb[2] = t; break;
        case 3: rgb[0] = p, rgb[1] = q, rgb[2] = v; break;
        case 4: rgb[0] = t, rgb[1] = p, rgb[2] = v; break;
        default: rgb[0] = v, rgb[1] = p, rgb[2] = q; break;
      }
      auto b = [](double u) { return static_cast<uint8_t>(std::lround(std::clamp(u, 0.0, 1.0) * 255)); };
      c.Put(x, y, Rgb{b(rgb[0]), b(rgb[1]), b(rgb[2])});
    }
  return c;
}

// The colour wheel's reticle: a light ring of radius 3.5 around the
// picked point with a dark pixel on either side so that it shows on the
// white centre and the saturated rim alike; the key colour elsewhere, so
// that drawn keyed it leaves the picked colour visible in its middle.
Canvas Reticle() {
  const int n = 9;
  const Rgb ring = {220, 224, 232}, edge = {30, 34, 42};
  // Drawn as it is (no key colour), so the wheel shows through by alpha.
  Canvas c(n, n, kPalette.key, 0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double d = std::hypot(x + 0.5 - n / 2.0, y + 0.5 - n / 2.0);
      if (d >= 3.0 && d < 4.0) c.Put(x, y, ring);
      else if ((d >= 2.0 && d < 3.0) || (d >= 4.0 && d < 5.0)) c.Put(x, y, edge);
    }
  return c;
}

// A ring of eight dots whose bright dot goes round with a fading trail, one
// 16 x 16 frame per step side by side. With
// cells > frames the strip starts over after the last step (the players'
// busy animation never shows a strip's last image, so its strip carries the
// first step once more at the end). The background is the mask colour,
// clear where the picture keeps its alpha (PNG).
Canvas BusyRing(int cells) {
  const int n = 16, frames = 8;
  Canvas c(n * cells, n, kPalette.key, 0);
  for (int f = 0; f < cells; ++f)
    for (int dot = 0; dot < frames; ++dot) {
      const double angle = dot * 2 * 3.14159265358979 / frames;
      const double cx = f * n + n / 2.0 + 5.0 * std::sin(angle), cy = n / 2.0 - 5.0 * std::cos(angle);
      const int age = (f % frames - dot + frames) % frames;
      const Rgb colour = Canvas::Mix(kPalette.accent, kPalette.frameLight, std::min(1.0, age / 3.0));
      for (int y = 0; y < n; ++y)
        for (int x = f * n; x < f * n + n; ++x)
          if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < 1.6) c.Put(x, y, colour);
    }
  return c;
}

// The background-activity indicator's eight frames.
Canvas ActivityIcon() { return BusyRing(8); }

// A grid of 16 x 8 colour cells of 8 pixels: hues across, lightness down.
Canvas ColorTable() {
  Canvas c(128, 64, kPalette.frameDark);
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 16; ++col) {
      const double hue = col / 16.0;
      const double light = 0.15 + 0.7 * (row / 7.0);
      auto channel = [&](double offset) {
        double k = std::fmod(hue * 6 + offset, 6.0);
        double v = std::clamp(std::min(k, 4 - k), 0.0, 1.0);
        return static_cast<uint8_t>(std::lround((light + (1 - std::abs(2 * light - 1)) / 2 * (2 * v - 1)) * 255));
      };
      const Rgb cell = col == 15 ? Canvas::Mix(Rgb{0, 0, 0}, Rgb{255, 255, 255}, row / 7.0)
                                 : Rgb{channel(5), channel(3), channel(1)};
      c.Fill(col * 8, row * 8, 7, 7, cell);
    }
  return c;
}

Canvas PositionIndicator() {
  Canvas c(4, 8, kPalette.accent);
  c.Fill(0, 0, 4, 1, kPalette.frameLight);
  return c;
}

// The rating column's nine pictures side by side on the mask colour
// (magenta): a star outline, then stars filled more and more; the mask
// colour is the image list's transparent part.
Canvas RatingStrip() {
  constexpr int kCell = 16, kCount = 9;
  const Rgb mask{255, 0, 255}, gold{240, 196, 64}, outline{150, 156, 170};
  Canvas c(kCell * kCount, kCell, mask);
  for (int n = 0; n < kCount; ++n) {
    const int x0 = n * kCell;
    // A diamond-shaped star; its filled share grows with n.
    for (int y = 2; y < 14; ++y) {
      const int half = y < 8 ? y - 2 : 13 - y;
      for (int x = 8 - half; x <= 7 + half; ++x) {
        const bool edge = x == 8 - half || x == 7 + half || y == 2 || y == 13;
        const bool filled = (x - 2) * kCount < n * 12;
        if (edge || filled) c.Put(x0 + x, y, filled ? gold : outline);
      }
    }
  }
  return c;
}

// The similarity information column's nine icons (16 x 15 each) side by
// side on the mask colour: a hollow ring (not analysed), the two steps of a
// running analysis, a filled disc (analysed), the reference target, a
// ring with a small dot (queued), a crossed ring (excluded), a red ring
// (failed) and a plain dot (unknown).
Canvas KavrelInformationStrip() {
  constexpr int kCell = 16, kCount = 9, kHigh = 15;
  const Rgb mask{255, 0, 255};
  Canvas c(kCell * kCount, kHigh, mask);
  auto ring = [&](int n, Rgb colour, double core, Rgb coreColour) {
    Canvas cell(kCell, kHigh, mask);
    cell.Disc(8, 7.5, 6, colour, false);
    cell.Disc(8, 7.5, 4.4, mask, false);
    if (core > 0) cell.Disc(8, 7.5, core, coreColour, false);
    c.Blit(cell, n * kCell, 0);
  };
  ring(0, kPalette.markDisabled, 0, mask);
  ring(1, kPalette.accent, 2.0, kPalette.accentDark);
  ring(2, kPalette.accentDark, 3.2, kPalette.accent);
  ring(3, kPalette.accent, 4.4, kPalette.accent);
  ring(4, kPalette.accent, 2.2, kPalette.accent);
  ring(5, kPalette.markDisabled, 1.5, kPalette.accent);
  ring(6, kPalette.markDisabled, 0, mask);
  for (int i = 0; i < 9; ++i) {
    c.Put(6 * kCell + 4 + i, 3 + i, kPalette.meterHigh);
    c.Put(6 * kCell + 12 - i, 3 + i, kPalette.meterHigh);
  }
  ring(7, kPalette.meterHigh, 0, mask);
  ring(8, mask, 2.5, kPalette.markDisabled);
  return c;
}

// ---- the station list's image lists ----------------------------------------------------------

// "WebradioPinFlags": not pinned (a grey pin), pinned (the accent pin),
// not pinned under the mouse (the pin's outline lit), a spare.
Canvas WebradioPinFlagsStrip() {
  constexpr int kCell = 16;
  const Rgb mask{255, 0, 255};
  Canvas c(kCell * 4, kCell, mask);
  auto pin = [&](int n, Rgb head, Rgb needle, bool hollow) {
    Canvas cell(kCell, kCell, mask);
    cell.Disc(8, 5.5, 4.2, head, false);
    if (hollow) cell.Disc(8, 5.5, 2.4, mask, false);
    cell.Fill(7, 9, 2, 6, needle);
    c.Blit(cell, n * kCell, 0);
  };
  pin(0, kPalette.markDisabled, kPalette.markDisabled, true);
  pin(1, kPalette.accent, kPalette.frameLight, false);
  pin(2, kPalette.hoverTop, kPalette.frameLight, true);
  pin(3, kPalette.markDisabled, kPalette.markDisabled, true);
  return c;
}

// "WebRadioLogos", the station list's nineteen icons: 0 MP3, 1 OGG, 2 WM
// (a coloured tile each), 8 title information (a note), 10 and 11 the
// website (a globe, lit under the mouse), 18 a new station (a red dot in
// the corner); the others stay empty.
Canvas WebRadioLogosStrip() {
  constexpr int kCell = 16, kCount = 19;
  const Rgb mask{255, 0, 255};
  Canvas c(kCell * kCount, kCell, mask);
  auto tile = [&](int n, Rgb colour) {
    c.Fill(n * kCell + 2, 3, 12, 10, colour);
    c.Frame(n * kCell + 2, 3, 12, 10, kPalette.frameDark);
  };
  tile(0, kPalette.accent);
  tile(1, kPalette.meterLow);
  tile(2, kPalette.meterMid);
  {
    Canvas note(kCell, kCell, mask);
    note.Disc(6, 11.5, 2.6, kPalette.accent, false);
    note.Fill(8, 3, 1, 9, kPalette.accent);
    note.Fill(8, 3, 4, 2, kPalette.accent);
    c.Blit(note, 8 * kCell, 0);
  }
  for (int n : {10, 11}) {
    Canvas globe(kCell, kCell, mask);
    const Rgb line = n == 10 ? kPalette.accentDark : kPalette.accent;
    globe.Disc(8, 8, 6.5, line, false);
    globe.Disc(8, 8, 5.2, n == 10 ? kPalette.fieldBack : kPalette.hoverBottom, false);
    globe.Fill(2, 8, 12, 1, line);
    globe.Fill(8, 2, 1, 12, line);
    c.Blit(globe, n * kCell, 0);
  }
  {
    Canvas fresh(kCell, kCell, mask);
    fresh.Disc(12.5, 3.5, 3, kPalette.meterHigh, false);
    c.Blit(fresh, 18 * kCell, 0);
  }
  return c;
}

// "WebradioReliability": an empty frame (a station that no longer sends),
// then five bars filled one fifth more each, 32 x 16 each.
Canvas WebradioReliabilityStrip() {
  constexpr int kWide = 32, kHigh = 16, kCount = 6;
  const Rgb mask{255, 0, 255};
  Canvas c(kWide * kCount, kHigh, mask);
  for (int n = 0; n < kCount; ++n) {
    const int x = n * kWide;
    c.Fill(x + 1, 4, 30, 8, kPalette.meterOff);
    c.Frame(x + 1, 4, 30, 8, kPalette.fieldEdge);
    const int filled = n * 28 / (kCount - 1);
    const Rgb colour = n <= 1 ? kPalette.meterHigh : n <= 3 ? kPalette.meterMid : kPalette.meterLow;
    if (filled > 0) c.Fill(x + 2, 5, filled, 6, colour);
  }
  return c;
}

// "WebradioDirectories": a folder, the favourites' folder (with a star).
Canvas WebradioDirectoriesStrip() {
  constexpr int kCell = 16;
  const Rgb mask{255, 0, 255};
  Canvas c(kCell * 2, kCell, mask);
  for (int n = 0; n < 2; ++n) {
    const int x = n * kCell;
    c.Fill(x + 1, 3, 6, 2, kPalette.meterMid);
    c.Fill(x + 1, 5, 14, 9, kPalette.meterMid);
    c.Frame(x + 1, 5, 14, 9, kPalette.frameDark);
  }
  for (int i = 0; i < 5; ++i) {
    c.Put(kCell + 8, 7 + i, kPalette.meterHigh);
    c.Put(kCell + 6 + i, 9, kPalette.meterHigh);
  }
  return c;
}

// ---- the adviser strip ---------------------------------------------------------------------------

// The adviser's picture ("OVGUI/LirumCore.png"): every sprite of the strip in
// one picture. The rectangles must stay those of [PLACEMENTS] in
// LirumCore.ini: the cover placeholder (0,0)-(64,64), the four states of the
// left and the right arrow (16 x 48 each from x 64), the play overlays
// (32 x 32 from x 192), the favourite marks and the play and pause buttons
// (16 x 16 below them), the filled and the empty similarity bar (80 x 10 at
// y 64).
Canvas AdviserSprites() {
  Canvas c(256, 80, kPalette.fieldBack);
  // Cover placeholder: a framed square with a note.
  c.VGradient(0, 0, 64, 64, kPalette.buttonTop, kPalette.buttonBottom);
  c.Frame(0, 0, 64, 64, kPalette.fieldEdge);
  c.Disc(26, 44, 8, kPalette.markDisabled, false);
  c.Fill(31, 14, 3, 30, kPalette.markDisabled);
  c.Fill(31, 14, 14, 4, kPalette.markDisabled);
  // Arrows: normal, pointer over, pressed, disabled.
  const Rgb faces[4] = {kPalette.buttonTop, kPalette.hoverTop, kPalette.pressedTop, kPalette.disabledFace};
  const Rgb marks[4] = {kPalette.accent, kPalette.accent, kPalette.accentDark, kPalette.markDisabled};
  for (int state = 0; state < 4; ++state) {
    for (int side = 0; side < 2; ++side) {
      const int x = 64 + side * 64 + state * 16;
      c.Fill(x, 0, 16, 48, faces[state]);
      c.Bevel(x, 0, 16, 48, state != 2);
      for (int i = 0; i < 6; ++i) {
        const int column = side == 0 ? x + 5 + i : x + 10 - i;
        c.Fill(column, 24 - i, 1, 2 * i + 1, marks[state]);
      }
    }
  }
  // Play overlays: a translucent disc with a triangle; the playing one
  // brighter.
  for (int k = 0; k < 2; ++k) {
    Canvas overlay(32, 32, kPalette.fieldBack, 0);
    overlay.Disc(16, 16, 15, k == 0 ? kPalette.frameDark : kPalette.accentDark, true);
    for (int i = 0; i < 9; ++i) overlay.Fill(12 + i, 7 + i, 1, 18 - 2 * i, k == 0 ? kPalette.accent : Rgb{255, 255, 255});
    for (int j = 0; j < 32; ++j)
      for (int i = 0; i < 32; ++i) {
        uint8_t* px = &overlay.bgra[(static_cast<size_t>(j) * 32 + i) * 4];
        px[3] = static_cast<uint8_t>(px[3] * 200 / 255);
      }
    c.Fill(192 + 32 * k, 0, 32, 32, kPalette.fieldBack, 0);
    c.Blit(overlay, 192 + 32 * k, 0);
  }
  // Favourite marks: a filled heart and a grey one.
  for (int k = 0; k < 2; ++k) {
    const int x = 192 + 16 * k;
    const Rgb heart = k == 0 ? kPalette.meterHigh : kPalette.markDisabled;
    c.Fill(x, 32, 16, 16, kPalette.fieldBack);
    c.Fill(x + 3, 36, 4, 3, heart);
    c.Fill(x + 9, 36, 4, 3, heart);
    for (int j = 0; j < 7; ++j) c.Fill(x + 2 + j, 39 + j, 12 - 2 * j, 1, heart);
  }
  // Play and pause buttons.
  c.Fill(224, 32, 32, 16, kPalette.fieldBack);
  for (int i = 0; i < 6; ++i) c.Fill(229 + i, 34 + i, 1, 12 - 2 * i, kPalette.accent);
  c.Fill(244, 35, 3, 10, kPalette.accent);
  c.Fill(249, 35, 3, 10, kPalette.accent);
  // Similarity bars.
  c.Fill(0, 64, 160, 10, kPalette.fieldEdge);
  c.HGradient(1, 65, 78, 8, kPalette.accentDark, kPalette.accent);
  c.Fill(81, 65, 78, 8, kPalette.trackBack);
  return c;
}

// ---- list columns, the cover tip and the full-screen bar -------------------------------------------

// The similarity column's picture ("OVGUI/LirumSimColumn.bmp"): its parts side
// by side, 15 pixels high (the column centres them in its 17-pixel rows).
// The x ranges must stay those of [PLACEMENTS] in LirumSimColumn.ini.
constexpr int kSimHeight = 15;

// A bar of the percentage display: light frame, filled or empty inside.
void SimBar(Canvas& c, int x, int w, bool full, bool crossed) {
  c.Fill(x, 0, w, kSimHeight, kPalette.fieldBack);
  c.Fill(x, 3, w, kSimHeight - 6, kPalette.fieldEdge);
  if (full) {
    c.VGradient(x, 4, w, kSimHeight - 8, kPalette.accent, kPalette.accentDark);
  } else {
    c.Fill(x, 4, w, kSimHeight - 8, kPalette.trackBack);
  }
  if (crossed)
    for (int i = 0; i < w; i += 4) c.Fill(x + i, 4 + (i / 4) % (kSimHeight - 8), 2, 1, kPalette.markDisabled);
}

// A 16-pixel mark cell: a ring of `ring`, hollow or with a disc of `core`
// (radius `coreRadius`) inside.
void SimMark(Canvas& c, int x, Rgb ring, Rgb core, double coreRadius) {
  Canvas cell(16, kSimHeight, kPalette.fieldBack);
  cell.Disc(8, 7.5, 6, ring, false);
  cell.Disc(8, 7.5, 4.6, kPalette.fieldBack, false);
  if (coreRadius > 0) cell.Disc(8, 7.5, coreRadius, core, false);
  c.Blit(cell, x, 0);
}

// A cross of `colour` in the 16-pixel cell at x.
void SimCross(Canvas& c, int x, Rgb colour) {
  for (int i = 0; i < 7; ++i) {
    c.Fill(x + 4 + i, 4 + i, 2, 1, colour);
    c.Fill(x + 10 - i, 4 + i, 2, 1, colour);
  }
}

// A button face 80 wide with a mark in its first 16 pixels (the text
// starts at offset 20).
void SimButton(Canvas& c, int x, int w, Rgb markColour, bool banned) {
  c.Fill(x, 0, w, kSimHeight, kPalette.fieldBack);
  c.VGradient(x, 0, w, kSimHeight, kPalette.buttonTop, kPalette.buttonBottom);
  c.Bevel(x, 0, w, kSimHeight, true);
  if (banned) {
    SimCross(c, x + 1, markColour);
  } else {
    // A play triangle: the analysis starts.
    for (int i = 0; i < 5; ++i) c.Fill(x + 6 + i, 3 + i, 1, kSimHeight - 6 - 2 * i, markColour);
  }
}

Canvas SimilarityColumn() {
  Canvas c(452, kSimHeight, kPalette.fieldBack);
  SimBar(c, 0, 60, true, false);     // SimilarityFull
  SimBar(c, 60, 60, false, false);   // SimilarityNil
  SimBar(c, 120, 60, false, true);   // SimilarityNo
  SimMark(c, 180, kPalette.accent, kPalette.accent, 2.2);           // SelectTitle: the reference target
  SimMark(c, 196, kPalette.markDisabled, kPalette.fieldBack, 0);    // NoTuid: a hollow ring
  SimButton(c, 212, 80, kPalette.accent, false);                    // NoReference: "Analysieren"
  SimMark(c, 292, kPalette.accent, kPalette.accentDark, 3.0);       // ScanStat1
  SimMark(c, 308, kPalette.accentDark, kPalette.accent, 3.0);       // ScanStat2
  c.Fill(324, 0, 32, kSimHeight, kPalette.fieldBack);
  SimCross(c, 324, kPalette.accent);                                // MakeKavrel: drop the reference
  SimCross(c, 340, kPalette.accentDark);                            // MakeKavrelPressed
  SimMark(c, 356, kPalette.meterHigh, kPalette.meterHigh, 0);       // Banned: a red ring...
  SimCross(c, 356, kPalette.meterHigh);                             // ...crossed
  SimButton(c, 372, 80, kPalette.meterHigh, true);                  // RemoveBan
  return c;
}

// The empty-tag marker of the file lists ("OVGUI/EmptyTagColumn.png", 32 x
// 14): two 16 x 14 halves side by side, the left one under the cursor, the
// right one otherwise; a round label with a pencil-like stroke, transparent
// by alpha around it.
Canvas EmptyTagIcons() {
  Canvas c(32, 14, Rgb{0, 0, 0}, 0);
  for (int half = 0; half < 2; ++half) {
    const bool hot = half == 0;
    Canvas icon(16, 14, Rgb{0, 0, 0}, 0);
    icon.Disc(8.0, 7.0, 6.2, hot ? Rgb{255, 190, 60} : Rgb{200, 150, 70}, true);
    icon.Disc(8.0, 7.0, 4.6, hot ? Rgb{255, 236, 170} : Rgb{236, 214, 160}, true);
    // A "T" for the tag, dark on the label.
    icon.Fill(5, 4, 6, 2, Rgb{70, 50, 20});
    icon.Fill(7, 6, 2, 5, Rgb{70, 50, 20});
    c.Blit(icon, half * 16, 0);
  }
  return c;
}

// The cover tip's square frame ("OVGUI/JorvoTipFrame.png", 66 x 66: a frame
// width of 8). Its quarters are the corners, its middle row and column the
// edges; a soft shadow fades out over the outer pixels, transparent by alpha
// outside the rounded corners.
constexpr int kTipSide = 66, kTipFrame = 8;

Canvas CoverTipFrame() {
  Canvas c(kTipSide, kTipSide, kPalette.frameDark, 0);
  const double r = 8.0, inset = 0.5;
  for (int j = 0; j < kTipSide; ++j)
    for (int i = 0; i < kTipSide; ++i) {
      // Distance outside the rounded rectangle inset by 3 (negative inside).
      const double cx = std::clamp(i + 0.5, 3 + r, kTipSide - 3 - r);
      const double cy = std::clamp(j + 0.5, 3 + r, kTipSide - 3 - r);
      const double d = std::hypot(i + 0.5 - cx, j + 0.5 - cy) - r;
      if (d > 3) continue;
      if (d > 0) {
        c.Put(i, j, Rgb{0, 0, 0}, static_cast<uint8_t>(std::lround(110 * (1 - d / 3))));  // shadow
      } else if (d > -1 - inset) {
        c.Put(i, j, kPalette.frameLight, 255);  // the light edge
      } else {
        c.Put(i, j, Canvas::Mix(kPalette.dialogTop, kPalette.dialogBottom, j / double(kTipSide - 1)), 235);
      }
    }
  // The dark line around the cover.
  c.Frame(kTipFrame - 1, kTipFrame - 1, kTipSide - 2 * (kTipFrame - 1), kTipSide - 2 * (kTipFrame - 1),
          kPalette.frameDark);
  return c;
}

// The full-screen top bar (skin folder: "FullscreenTop1.jpg" normal,
// "FullscreenTop2.jpg" pressed, "FullscreenTopMO.jpg" mouse over). The bar
// window is as wide as the screen and paints its picture 1:1, so the picture
// is 2560 wide with every control in its first 800 columns and the plain
// bar after them; the placements of [FullscreenTopWnd] in Surface.ini name
// the button and text rectangles in it.
constexpr int kBarWidth = 2560, kBarHeight = 40;
struct BarButton {
  int x, y, w, h;
};
constexpr BarButton kBarFileMenu{8, 8, 28, 24}, kBarViewMenu{40, 8, 28, 24}, kBarHelp{696, 8, 28, 24},
    kBarMinimize{728, 8, 28, 24}, kBarExit{764, 8, 28, 24};

Canvas FullscreenBar(int state) {
  Canvas c(kBarWidth, kBarHeight, kPalette.captionTop);
  c.VGradient(0, 0, kBarWidth, kBarHeight, kPalette.captionTop, kPalette.captionBottom);
  c.Fill(0, kBarHeight - 1, kBarWidth, 1, kPalette.frameDark);
  c.Fill(0, kBarHeight - 2, kBarWidth, 1, kPalette.accentDark);
  // The text field behind the title and the information lines.
  c.Fill(80, 4, 600, 32, kPalette.captionBottom);
  c.Bevel(80, 4, 600, 32, false);
  const Face& face = kStates[state];
  for (const BarButton& b : {kBarFileMenu, kBarViewMenu, kBarHelp, kBarMinimize, kBarExit}) {
    c.VGradient(b.x, b.y, b.w, b.h, face.top, face.bottom);
    c.Bevel(b.x, b.y, b.w, b.h, state != 1);
  }
  const Rgb ink = state == 1 ? kPalette.accent : kPalette.frameLight;
  const Rgb glyph = Canvas::Mix(ink, Rgb{255, 255, 255}, 0.6);
  auto at = [](const BarButton& b, int dx, int dy) { return std::pair<int, int>{b.x + dx, b.y + dy}; };
  // File menu: three lines (a list).
  for (int k = 0; k < 3; ++k) {
    auto [x, y] = at(kBarFileMenu, 8, 7 + k * 4);
    c.Fill(x, y, 12, 2, glyph);
  }
  // View menu: a small screen.
  {
    auto [x, y] = at(kBarViewMenu, 7, 6);
    c.Frame(x, y, 14, 10, glyph);
    c.Fill(x + 5, y + 11, 4, 2, glyph);
  }
  // Help: a question mark of blocks.
  {
    auto [x, y] = at(kBarHelp, 10, 5);
    c.Fill(x + 1, y, 6, 2, glyph);
    c.Fill(x, y + 1, 2, 3, glyph);
    c.Fill(x + 6, y + 1, 2, 5, glyph);
    c.Fill(x + 3, y + 6, 4, 2, glyph);
    c.Fill(x + 3, y + 8, 2, 3, glyph);
    c.Fill(x + 3, y + 12, 2, 2, glyph);
  }
  // Minimise: a bar at the bottom.
  {
    auto [x, y] = at(kBarMinimize, 8, 15);
    c.Fill(x, y, 12, 3, glyph);
  }
  // Exit: a cross.
  {
    auto [x, y] = at(kBarExit, 8, 6);
    for (int i = 0; i < 11; ++i) {
      c.Fill(x + i, y + i, 2, 2, glyph);
      c.Fill(x + 10 - i, y + i, 2, 2, glyph);
    }
  }
  return c;
}

#include "resources/skin/generator/VideoMonitorPictures.inc"

// ---- the navigator's node pictures ------------------------------------------------------------------

// The navigator's expand marks and node icons, 16 x 16 cells side by side
// on a transparent ground (the rows' colours show through); the cells'
// order is that of the MappedImg entries of [IDC_NAVIGATOR_TREE] in
// Dialogs/NavigatorTreeContainer.ini.
constexpr int kNodeCell = 16;

// A filled triangle pointing right (closed) or down (open), centred in the cell.
void NodeMark(Canvas& c, int cell, bool open, Rgb colour, int size) {
  const int x0 = cell * kNodeCell;
  const double mid = kNodeCell / 2.0;
  for (int y = 0; y < kNodeCell; ++y)
    for (int x = 0; x < kNodeCell; ++x) {
      const double u = (open ? x : y) + 0.5 - mid, v = (open ? y : x) + 0.5 - (mid - size / 2.0);
      if (v >= 0 && v <= size && std::abs(u) <= (size - v) * 0.95) c.Put(x0 + x, y, colour);
    }
}

// The ground of the dark lists: the list colour inside a one-pixel frame
// in the fields' edge colour, drawn through a nine-grid with one-pixel
// borders (a list without a picture of the skin gets a light sunken edge).
Canvas ListGround() {
  Canvas c(16, 16, kPalette.fieldBack);
  c.Frame(0, 0, 16, 16, kPalette.fieldEdge);
  return c;
}

Canvas NavigatorNodes() {
  constexpr int kCells = 21;
  Canvas c(kNodeCell * kCells, kNodeCell, kPalette.key, 0);
  // No icon takes the guided tour's orange: its markers stand out over the rows.
  const Rgb mark{170, 178, 192}, light{200, 206, 216}, folder{222, 186, 96}, red{220, 60, 96};
  NodeMark(c, 0, false, mark, 6);               // ParentButton
  NodeMark(c, 1, true, mark, 6);                // ParentButtonEx
  NodeMark(c, 2, false, kPalette.accent, 7);    // TopLevelParent
  NodeMark(c, 3, true, kPalette.accent, 7);     // TopLevelParentEx
  NodeMark(c, 4, false, mark, 6);               // FolderParent
  NodeMark(c, 5, true, mark, 6);                // FolderParentEx
  auto at = [](int cell) { return cell * kNodeCell; };
  // 6 Folder: a tab and a body.
  c.Fill(at(6) + 2, 3, 5, 2, folder);
  c.Fill(at(6) + 2, 5, 12, 8, folder);
  // 7 DatabaseAll: a note.
  {
    Canvas note(kNodeCell, kNodeCell, kPalette.key, 0);
    note.Disc(7.5, 11.5, 2.6, light, true);
    c.Blit(note, at(7), 0);
  }
  c.Fill(at(7) + 9, 2, 2, 9, light);
  c.Fill(at(7) + 9, 2, 4, 2, light);
  // 8 MyRecordings: a red recording dot in a ring.
  {
    Canvas cell(kNodeCell, kNodeCell, kPalette.key, 0);
    cell.Disc(8, 8, 6, light, true);
    cell.Disc(8, 8, 4.8, kPalette.fieldBack, true);
    cell.Disc(8, 8, 3.4, red, true);
    c.Blit(cell, at(8), 0);
  }
  // 9 BurnList, 10 CDROM: discs with a hole.
  for (int n : {9, 10}) {
    Canvas cell(kNodeCell, kNodeCell, kPalette.key, 0);
    cell.Disc(8, 8, 6.5, n == 9 ? Rgb{226, 180, 100} : light, true);
    cell.Disc(8, 8, 1.8, kPalette.fieldBack, true);
    c.Blit(cell, at(n), 0);
  }
  // 11 WebradioNode: a mast and its waves.
  c.Fill(at(11) + 7, 6, 2, 9, light);
  for (int k = 0; k < 2; ++k) {
    c.Fill(at(11) + 3 - 2 * k, 3 + k, 1, 6 - 2 * k, kPalette.accent);
    c.Fill(at(11) + 12 + 2 * k, 3 + k, 1, 6 - 2 * k, kPalette.accent);
  }
  // 12 PlaylistNode, 13 MyPlaylists, 14 LirumPlaylists: lines of a list.
  for (int n : {12, 13, 14}) {
    for (int k = 0; k < 4; ++k) c.Fill(at(n) + 2, 3 + k * 3, n == 12 ? 12 : 8, 2, light);
    if (n == 13) {
      c.Fill(at(n) + 12, 8, 1, 7, kPalette.accent);
      c.Fill(at(n) + 9, 11, 7, 1, kPalette.accent);
    }
    if (n == 14) c.Fill(at(n) + 11, 9, 4, 4, kPalette.accent);
  }
  // 15 OnlineHome: a house.
  for (int k = 0; k < 6; ++k) c.Fill(at(15) + 7 - k, 2 + k, 2 + 2 * k, 1, light);
  c.Fill(at(15) + 3, 8, 10, 6, light);
  c.Fill(at(15) + 7, 10, 2, 4, kPalette.fieldBack);
  // 16 OnlineHistory: a clock.
  {
    Canvas cell(kNodeCell, kNodeCell, kPalette.key, 0);
    cell.Disc(8, 8, 6.5, light, true);
    cell.Disc(8, 8, 5.2, kPalette.fieldBack, true);
    c.Blit(cell, at(16), 0);
    c.Fill(at(16) + 7, 4, 2, 5, light);
    c.Fill(at(16) + 7, 8, 4, 2, light);
  }
  // 17 OnlineFavourites, FavouriteSongs: a five-pointed star.
  {
    double px[10], py[10];
    for (int k = 0; k < 10; ++k) {
      const double angle = -3.14159265358979 / 2 + k * 3.14159265358979 / 5, radius = k % 2 == 0 ? 7.0 : 3.0;
      px[k] = 8 + radius * std::cos(angle);
      py[k] = 8.5 + radius * std::sin(angle);
    }
    for (int y = 0; y < kNodeCell; ++y)
      for (int x = 0; x < kNodeCell; ++x) {
        bool inside = false;
        for (int i = 0, j = 9; i < 10; j = i++)
          if ((py[i] > y + 0.5) != (py[j] > y + 0.5) &&
              x + 0.5 < (px[j] - px[i]) * (y + 0.5 - py[i]) / (py[j] - py[i]) + px[i])
            inside = !inside;
        if (inside) c.Put(at(17) + x, y, Rgb{240, 196, 64});
      }
  }
  // 18 ExplorerNode: a drive.
  c.Fill(at(18) + 1, 5, 14, 7, light);
  c.Fill(at(18) + 11, 9, 2, 1, kPalette.meterLow);
  // 19 Brimset: a wave.
  for (int x = 1; x < 15; ++x) {
    const int y = 8 + static_cast<int>(std::lround(4 * std::sin(x * 0.9)));
    c.Fill(at(19) + x, y, 1, 2, kPalette.accent);
  }
  // 20 Portable, Portables: a player.
  c.Fill(at(20) + 4, 1, 8, 14, light);
  c.Fill(at(20) + 5, 2, 6, 5, kPalette.fieldBack);
  c.Fill(at(20) + 6, 9, 4, 4, kPalette.fieldBack);
  return c;
}

// ---- the caption buttons -----------------------------------------------------------------------

// The buttons of a skinned window's caption bar (minimise, maximise,
// restore, close): 22 x 20 faces on the caption's blue, one picture per
// glyph and state (0 normal, 1 pressed, 2 disabled, 3 mouse over); the
// close button's face turns red under the pointer and while pressed.
enum class CaptionGlyph { Minimize, Maximize, Restore, Close };
constexpr int kCaptionButtonW = 22, kCaptionButtonH = 20;

// The skinned dialogs' close box is smaller: it sits inside their 24-pixel
// caption bar, 3 pixels from the right and 4 from the top.
constexpr int kDialogCloseW = 18, kDialogCloseH = 16;

Canvas CaptionButton(CaptionGlyph glyph, int state, int w = kCaptionButtonW, int h = kCaptionButtonH) {
  Canvas c(w, h, kPalette.captionBottom);
  Face face = kStates[state];
  if (glyph == CaptionGlyph::Close && (state == 1 || state == 3))
    face = state == 1 ? Face{{150, 40, 36}, {190, 60, 52}} : Face{{220, 80, 70}, {180, 50, 44}};
  c.VGradient(0, 0, w, h, face.top, face.bottom);
  c.Bevel(0, 0, w, h, state != 1);
  c.RoundCorners(0, 0, w, h, 3, kPalette.captionBottom);
  const Rgb ink = state == 2 ? kPalette.markDisabled : Rgb{236, 240, 248};
  const int dx = state == 1 ? 1 : 0;  // a pressed glyph sinks by a pixel
  const int x = (w - 10) / 2 + dx, y = (h - 10) / 2 + dx;  // the glyph's 10 x 10 box, centred
  switch (glyph) {
    case CaptionGlyph::Minimize:
      c.Fill(x, y + 7, 10, 3, ink);
      break;
    case CaptionGlyph::Maximize:
      c.Frame(x, y, 10, 10, ink);
      c.Fill(x, y + 1, 10, 2, ink);
      break;
    case CaptionGlyph::Restore:
      c.Frame(x + 3, y, 7, 7, ink);
      c.Fill(x + 3, y + 1, 7, 1, ink);
      c.Fill(x, y + 3, 7, 7, face.bottom);
      c.Frame(x, y + 3, 7, 7, ink);
      c.Fill(x, y + 4, 7, 1, ink);
      break;
    case CaptionGlyph::Close:
      for (int i = 0; i < 9; ++i) {
        c.Fill(x + i, y + i, 2, 2, ink);
        c.Fill(x + 8 - i, y + i, 2, 2, ink);
      }
      break;
  }
  return c;
}

// ---- the 3D view's models folder ----------------------------------------------------------------

// The pictures of the 3D collection view ("models/"), 256 x 256 and white
// where they are not transparent, so that the colour of a song tints them:
// "Circle.png", a disc with a soft rim filling the picture (the colour
// circle's songs); "Aura.png", a glow whose bright part is the middle
// fifth, fading out well inside the edge (the galaxy's songs); "Sun.png", a
// smaller bright core with a soft rim (the galaxy's song centres).
Canvas RoundPicture(double solid, double rim, double halo) {
  constexpr int kSide = 256;
  Canvas c(kSide, kSide, Rgb{255, 255, 255}, 0);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const double dx = (x + 0.5) / kSide - 0.5, dy = (y + 0.5) / kSide - 0.5;
      const double r = std::sqrt(dx * dx + dy * dy) * 2.0;  // 1 at the edge's middle
      const double core = std::clamp((solid - r) / rim, 0.0, 1.0);
      const double glow = halo * std::pow(std::max(0.0, 1.0 - r), 3.0);
      c.Put(x, y, Rgb{255, 255, 255}, static_cast<uint8_t>(std::lround(std::max(core, glow) * 255)));
    }
  return c;
}

// The song-info panel's ground ("models/SongInfoBackground.png", 250 x 50):
// a dark slate at 85 % opacity (the colour the view draws the panel in
// when a skin has no models), in a light frame.
Canvas SongInfoBackground() {
  constexpr int kWidth = 250, kHeight = 50;
  Canvas c(kWidth, kHeight, Rgb{0x28, 0x30, 0x40}, 217);
  c.Fill(0, 0, kWidth, 1, kPalette.frameLight, 255);
  c.Fill(0, kHeight - 1, kWidth, 1, kPalette.frameLight, 255);
  c.Fill(0, 0, 1, kHeight, kPalette.frameLight, 255);
  c.Fill(kWidth - 1, 0, 1, kHeight, kPalette.frameLight, 255);
  return c;
}

// The drop that runs along a relation path ("models/UnitDropTex*.png",
// 64 x 64): a bright disc in the path's colour with a white centre.
Canvas DropPicture(Rgb colour) {
  constexpr int kSide = 64;
  Canvas c(kSide, kSide, colour, 0);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const double dx = (x + 0.5) / kSide - 0.5, dy = (y + 0.5) / kSide - 0.5;
      const double r = std::sqrt(dx * dx + dy * dy) * 2.0;
      const double a = std::clamp((0.95 - r) / 0.1, 0.0, 1.0);
      c.Put(x, y, Canvas::Mix(Rgb{255, 255, 255}, colour, std::clamp(r * 1.6, 0.0, 1.0)),
            static_cast<uint8_t>(std::lround(a * 255)));
    }
  return c;
}

struct Picture {
  const char* name;  // below OVGUI/Templates/Bitmaps/ (kPictures) or the skin folder (kSkinPictures)
  Kind kind;
  std::function<Canvas()> draw;
};

const Picture kPictures[] = {
    {"Button.bmp", Kind::Bmp24, [] { return ButtonStrip(80, 24); }},
    {"ButtonPressed.bmp", Kind::Bmp24, [] { return ButtonCell(80, 24, 1); }},
    {"ButtonDisabled.bmp", Kind::Bmp24, [] { return ButtonCell(80, 24, 2); }},
    {"ButtonHover.bmp", Kind::Bmp24, [] { return ButtonCell(80, 24, 3); }},
    {"RatingStars.bmp", Kind::Bmp24, RatingStrip},
    {"KavrelInformation.bmp", Kind::Bmp24, KavrelInformationStrip},
    {"WebradioPinFlags.bmp", Kind::Bmp24, WebradioPinFlagsStrip},
    {"WebRadioLogos.bmp", Kind::Bmp24, WebRadioLogosStrip},
    {"WebradioReliability.bmp", Kind::Bmp24, WebradioReliabilityStrip},
    {"WebradioDirectories.bmp", Kind::Bmp24, WebradioDirectoriesStrip},
    {"CheckBox.png", Kind::Png, [] { return CheckStrip(false); }},
    {"Radio.png", Kind::Png, [] { return CheckStrip(true); }},
    {"CheckBoxChecked.png", Kind::Png, [] { return CheckCell(false, 0, true); }},
    {"CheckBoxHover.png", Kind::Png, [] { return CheckCell(false, 3, false); }},
    {"CheckBoxHoverChecked.png", Kind::Png, [] { return CheckCell(false, 3, true); }},
    {"CheckBoxDisabled.png", Kind::Png, [] { return CheckCell(false, 2, false); }},
    {"CheckBoxDisabledChecked.png", Kind::Png, [] { return CheckCell(false, 2, true); }},
    {"RadioChecked.png", Kind::Png, [] { return CheckCell(true, 0, true); }},
    {"RadioHover.png", Kind::Png, [] { return CheckCell(true, 3, false); }},
    {"RadioHoverChecked.png", Kind::Png, [] { return CheckCell(true, 3, true); }},
    {"RadioDisabled.png", Kind::Png, [] { return CheckCell(true, 2, false); }},
    {"RadioDisabledChecked.png", Kind::Png, [] { return CheckCell(true, 2, true); }},
    {"DialogBack.bmp", Kind::Bmp24, DialogBackground},
    {"Caption.bmp", Kind::Bmp24, CaptionBar},
    {"SplashBack.bmp", Kind::Bmp32, SplashBackground},
    {"StaticBack.bmp", Kind::Bmp24, StaticBackground},
    {"Frame.bmp", Kind::Bmp24, [] { return RoundFrame(48, kPalette.dialogBottom); }},
    {"EditBack.bmp", Kind::Bmp24, [] { return Field(32, 22); }},
    {"DateTimeBack.bmp", Kind::Bmp24, [] { return Field(32, 22); }},
    {"FaderTrackH.bmp", Kind::Bmp24, [] { return Track(120, 8, true); }},
    {"FaderThumbH.png", Kind::Png, [] { return Thumbs(12, 20); }},
    {"FaderIndicator.bmp", Kind::Bmp32, PositionIndicator},
    {"TransFader1.png", Kind::Png, [] { return Track(300, 20, true); }},
    {"TransFader2.png", Kind::Png, [] { return Thumbs(12, 20); }},
    {"track.png", Kind::Png, [] { return Track(312, 16, true); }},
    {"chunk.png", Kind::Png, [] { return Thumbs(10, 16); }},
    {"ScrollTrackV.bmp", Kind::Bmp24, [] { return Track(16, 64, false); }},
    {"ScrollThumbV.bmp", Kind::Bmp24, ScrollThumbV},
    {"ScrollTrackH.bmp", Kind::Bmp24, [] { return Track(64, 16, true); }},
    {"ScrollThumbH.bmp", Kind::Bmp24, ScrollThumbH},
    {"ScrollArrows.bmp", Kind::Bmp24, ScrollArrows},
    {"ComboBox.bmp", Kind::Bmp24, ComboStrip},
    {"SpinUp.bmp", Kind::Bmp24, [] { return SpinStrip(true); }},
    {"SpinDown.bmp", Kind::Bmp24, [] { return SpinStrip(false); }},
    {"SpinUpPressed.bmp", Kind::Bmp24, [] { return SpinCell(true, 1); }},
    {"SpinDownPressed.bmp", Kind::Bmp24, [] { return SpinCell(false, 1); }},
    {"SpinUpHover.bmp", Kind::Bmp24, [] { return SpinCell(true, 3); }},
    {"SpinDownHover.bmp", Kind::Bmp24, [] { return SpinCell(false, 3); }},
    {"PeakBack.bmp", Kind::Bmp24, [] { return MeterLeds(false); }},
    {"PeakLed.bmp", Kind::Bmp24, [] { return MeterLeds(true); }},
    {"ProgressBack.bmp", Kind::Bmp24, [] { return ProgressBar(false); }},
    {"ProgressFill.bmp", Kind::Bmp24, [] { return ProgressBar(true); }},
    {"KnobBack.png", Kind::Png, [] { return Knob(false); }},
    {"KnobDisabled.png", Kind::Png, [] { return Knob(true); }},
    {"KnobIndicator.png", Kind::Png, KnobIndicator},
    {"ColorWheel.bmp", Kind::Bmp24, ColorWheel},
    {"Reticle.png", Kind::Png, Reticle},
    {"ColorTable.bmp", Kind::Bmp24, ColorTable},
    {"ActivityIcon.png", Kind::Png, ActivityIcon},
    {"ActivityCtrlTransp.bmp", Kind::Bmp24, [] { return BusyRing(9); }},
    {"CaptionMinimize.bmp", Kind::Bmp24, [] { return CaptionButton(CaptionGlyph::Minimize, 0); }},
    {"CaptionMinimizePressed.bmp", Kind::Bmp24, [] { return CaptionButton(CaptionGlyph::Minimize, 1); }},
    {"CaptionMinimizeDisabled.bmp", Kind::Bmp24, [] { return CaptionButton(CaptionGlyph::Minimize, 2); }},
    {"CaptionMinimizeHover.bmp", Kind::Bmp24, [] { return CaptionButton(CaptionGlyph::Minimize, 3); }},
    {"CaptionMaximize.bmp", Kind::Bmp24, [] { return CaptionButton(CaptionGlyph::Maximize, 0); }},
    {"CaptionMaximizePressed.bmp", Kind::Bmp24, [] { return CaptionButton(CaptionGlyph::Maximize, 1); }},
    {"CaptionMaximizeDisabled.bmp", Kind::Bmp24, [] { return CaptionButton(CaptionGlyph::Maximize, 2); }},
    {"CaptionMaximizeHover.bmp", Kind::Bmp24, [] { return CaptionButton(CaptionGlyph::Maximize, 3); }},
    {"CaptionRestore.bmp", Kind::Bmp24, [] { return CaptionButton(CaptionGlyph::Restore, 0); }},
    {"CaptionRestorePressed.bmp", Kind::Bmp24, [] { return CaptionButton(CaptionGlyph::Restore, 1); }},
    {"CaptionRestoreDisabled.bmp", Kind::Bmp24, [] { return CaptionButton(CaptionGlyph::Restore, 2); }},
    {"CaptionRestoreHover.bmp", Kind::Bmp24, [] { return CaptionButton(CaptionGlyph::Restore, 3); }},
    {"CaptionClose.bmp", Kind::Bmp24, [] { return CaptionButton(CaptionGlyph::Close, 0); }},
    {"CaptionClosePressed.bmp", Kind::Bmp24, [] { return CaptionButton(CaptionGlyph::Close, 1); }},
    {"CaptionCloseDisabled.bmp", Kind::Bmp24, [] { return CaptionButton(CaptionGlyph::Close, 2); }},
    {"CaptionCloseHover.bmp", Kind::Bmp24, [] { return CaptionButton(CaptionGlyph::Close, 3); }},
    {"DialogClose.bmp", Kind::Bmp24, [] { return CaptionButton(CaptionGlyph::Close, 0, kDialogCloseW, kDialogCloseH); }},
    {"DialogClosePressed.bmp", Kind::Bmp24,
     [] { return CaptionButton(CaptionGlyph::Close, 1, kDialogCloseW, kDialogCloseH); }},
    {"DialogCloseDisabled.bmp", Kind::Bmp24,
     [] { return CaptionButton(CaptionGlyph::Close, 2, kDialogCloseW, kDialogCloseH); }},
    {"DialogCloseHover.bmp", Kind::Bmp24,
     [] { return CaptionButton(CaptionGlyph::Close, 3, kDialogCloseW, kDialogCloseH); }},
};

// Pictures that windows look for outside the templates folder (names below
// the skin folder).
const Picture kSkinPictures[] = {
    {"OVGUI/LirumSimColumn.bmp", Kind::Bmp24, SimilarityColumn},
    {"OVGUI/EmptyTagColumn.png", Kind::Png, EmptyTagIcons},
    {"OVGUI/LirumCore.png", Kind::Png, AdviserSprites},
    {"OVGUI/JorvoTipFrame.png", Kind::Png, CoverTipFrame},
    {"OVGUI/Dialogs/NavigatorNodes.png", Kind::Png, NavigatorNodes},
    {"OVGUI/Dialogs/ListGround.bmp", Kind::Bmp24, ListGround},
    {"FullscreenTop1.jpg", Kind::Jpeg, [] { return FullscreenBar(0); }},
    {"FullscreenTop2.jpg", Kind::Jpeg, [] { return FullscreenBar(1); }},
    {"FullscreenTopMO.jpg", Kind::Jpeg, [] { return FullscreenBar(3); }},
    {"videobg1.jpg", Kind::Jpeg, [] { return VideoMonitorFrame(0); }},
    {"videobg2.jpg", Kind::Jpeg, [] { return VideoMonitorFrame(1); }},
    {"videoMO.jpg", Kind::Jpeg, [] { return VideoMonitorFrame(3); }},
    {"models/Circle.png", Kind::Png, [] { return RoundPicture(0.96, 0.04, 0.0); }},
    {"models/Aura.png", Kind::Png, [] { return RoundPicture(0.2, 0.04, 0.25); }},
    {"models/Sun.png", Kind::Png, [] { return RoundPicture(0.5, 0.15, 0.0); }},
    {"models/SongInfoBackground.png", Kind::Png, SongInfoBackground},
    {"models/UnitDropTex.png", Kind::Png, [] { return DropPicture(Rgb{0xFF, 0xE0, 0x40}); }},
    {"models/UnitDropTexPlaylist.png", Kind::Png, [] { return DropPicture(Rgb{0x60, 0xD0, 0xFF}); }},
    {"models/UnitDropTexAlbum.png", Kind::Png, [] { return DropPicture(Rgb{0xFF, 0x90, 0x50}); }},
};

// ---- the caption font --------------------------------------------------------------------------

// The bitmap font of skinned captions: one strip of black-on-white glyphs
// ("CaptionFont.bmp") and its description ("CaptionFont.bmp.description.txt":
// the name, four numbers, then "Code. <code>: <width>" per glyph). Printable
// ASCII and the German letters of the ANSI code page.
bool WriteCaptionFont(const std::string& basePath) {
  constexpr int kHeight = 16;
  std::vector<int> codes;
  for (int c = 32; c < 127; ++c) codes.push_back(c);
  for (int c : {196, 214, 220, 223, 228, 246, 252}) codes.push_back(c);
  Gdiplus::Font font(L"DejaVu Sans", 12.0f, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
  std::vector<int> widths;
  {
    Gdiplus::Bitmap probe(1, 1, Gdiplus::PixelFormat24bppRGB);
    Gdiplus::Graphics g(&probe);
    for (int c : codes) {
      const wchar_t ch = static_cast<wchar_t>(c);
      Gdiplus::RectF bounds;
      g.MeasureString(&ch, 1, &font, Gdiplus::PointF(0, 0), nullptr, &bounds);
      widths.push_back(std::max(3, static_cast<int>(std::ceil(bounds.Width))));
    }
  }
  int total = 0;
  for (int w : widths) total += w;
  Gdiplus::Bitmap strip(total, kHeight, Gdiplus::PixelFormat24bppRGB);
  {
    Gdiplus::Graphics g(&strip);
    g.Clear(Gdiplus::Color(255, 255, 255, 255));
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
    int x = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
      const wchar_t ch = static_cast<wchar_t>(codes[i]);
      g.DrawString(&ch, 1, &font, Gdiplus::PointF(static_cast<float>(x), 1.0f), &black);
      x += widths[i];
    }
  }
  CLSID encoder{};
  if (!EncoderOf(Gdiplus::ImageFormatBMP, &encoder)) return false;
  const std::wstring path = sonvera::win32::HostToMappedPath(basePath + ".bmp");
  if (strip.Save(path.c_str(), &encoder) != Gdiplus::Ok) return false;
  FILE* f = std::fopen((basePath + ".bmp.description.txt").c_str(), "w");
  if (f == nullptr) return false;
  std::fprintf(f, "CaptionFont\n%d\n0\n0\n0\n", kHeight);
  for (size_t i = 0; i < codes.size(); ++i) std::fprintf(f, "Code. %d: %d\n", codes[i], widths[i]);
  return std::fclose(f) == 0;
}

// ---- merging the template files -----------------------------------------------------------------

// The per-class files, in the order their sections go into Controls.ini.
const char* const kTemplateFiles[] = {
    "Dialog.ini",    "Button.ini",     "Static.ini",   "ColorFrame.ini", "Edit.ini",     "Fader.ini",
    "ComboBox.ini",  "ListBox.ini",    "PeakMeter.ini", "ScrollBar.ini", "SpinButton.ini", "RichEdit.ini",
    "DateTime.ini",  "ColorTable.ini", "Knob.ini",     "Menu.ini",       "ColorWheel.ini",
};

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The splash's own template file: the templates whose names start with
// "Splash" and the [general] keys their values name (a bitmap, a colour,
// a font and its "name." keys), nothing else. The splash is the first
// window of the program, and a template file is read whole: this one holds
// four templates and one picture instead of every class's.
bool WriteSplashTemplates(const std::vector<std::pair<std::string, std::string>>& generalKeys,
                          const std::vector<std::string>& rest, const std::string& outPath) {
  std::vector<std::string> sections, names;
  bool keep = false;
  for (const std::string& line : rest) {
    if (!line.empty() && line.front() == '[') keep = line.starts_with("[Splash");
    if (!keep || line.empty() || line.front() == ';') continue;
    sections.push_back(line);
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string token;
    for (const char c : line.substr(eq + 1) + "|") {
      if (c == '|' || c == ',' || c == ' ' || c == '\t') {
        if (!token.empty()) names.push_back(Lower(token));
        token.clear();
      } else {
        token += c;
      }
    }
  }
  if (sections.empty()) {
    std::fprintf(stderr, "make_default_skin: no Splash templates\n");
    return false;
  }
  std::ostringstream out;
  out << "; The splash's templates alone, for its layout; made from the\n"
         "; per-class files at build time.\n[general]\n";
  for (const auto& [key, value] : generalKeys) {
    const std::string lower = Lower(key);
    for (const std::string& name : names) {
      if (lower == name || lower.compare(0, name.size() + 1, name + ".") == 0) {
        out << key << "=" << value << "\n";
        break;
      }
    }
  }
  for (const std::string& line : sections) out << (line.front() == '[' ? "\n" : "") << line << "\n";
  std::ofstream file(outPath, std::ios::binary | std::ios::trunc);
  file << out.str();
  return static_cast<bool>(file);
}

// All [general] lines first (the files use distinct bitmap names), then
// every other section in file order. A key defined twice in [general]
// with different values is an error: one file would read the other's.
// The splash's file is made from the same lines.
bool MergeTemplates(const std::string& folder, const std::string& outPath, const std::string& splashPath) {
  std::vector<std::string> general, rest;
  std::vector<std::pair<std::string, std::string>> generalKeys;
  for (const char* name : kTemplateFiles) {
    std::ifstream in(folder + "/" + name);
    if (!in) {
      std::fprintf(stderr, "make_default_skin: cannot read %s/%s\n", folder.c_str(), name);
      return false;
    }
    std::string line;
    bool inGeneral = false;
    rest.push_back("; ---- " + std::string(name));
    while (std::getline(in, line)) {
      const std::string t = Trim(line);
      if (!t.empty() && t.front() == '[') {
        inGeneral = Lower(t) == "[general]";
        if (inGeneral) continue;
      }
      if (!inGeneral) {
        rest.push_back(t);
        continue;
      }
      if (t.empty() || t.front() == ';' || t.front() == '#') continue;
      const size_t eq = t.find('=');
      if (eq != std::string::npos) {
        const std::string key = Trim(t.substr(0, eq)), value = Trim(t.substr(eq + 1));
        bool seen = false;
        for (const auto& [k, v] : generalKeys) {
          if (Lower(k) != Lower(key)) continue;
          if (v != value) {
            std::fprintf(stderr, "make_default_skin: %s: [general] %s differs from an earlier file\n", name,
                         key.c_str());
            return false;
          }
          seen = true;
        }
        if (seen) continue;
        generalKeys.emplace_back(key, value);
      }
      general.push_back(t);
    }
  }
  std::ostringstream out;
  out << "; The default templates of every control class in one file, for the\n"
         "; dialog layouts; made from the per-class files at build time.\n[general]\n";
  for (const std::string& l : general) out << l << "\n";
  out << "\n";
  for (const std::string& l : rest) out << l << "\n";
  std::ofstream file(outPath, std::ios::binary | std::ios::trunc);
  file << out.str();
  if (!file) return false;
  return WriteSplashTemplates(generalKeys, rest, splashPath);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_default_skin <skin folder>\n");
    return 2;
  }
  const std::string skin = argv[1];
  const std::string templates = skin + "/OVGUI/Templates";
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
    std::fprintf(stderr, "make_default_skin: GDI+ does not start\n");
    return 1;
  }
  int failures = 0;
  for (const Picture& p : kPictures) {
    const std::string path = templates + "/Bitmaps/" + p.name;
    if (!Save(p.draw(), path, p.kind)) {
      std::fprintf(stderr, "make_default_skin: cannot write %s\n", path.c_str());
      ++failures;
    }
  }
  for (const Picture& p : kSkinPictures) {
    const std::string path = skin + "/" + p.name;
    if (!Save(p.draw(), path, p.kind)) {
      std::fprintf(stderr, "make_default_skin: cannot write %s\n", path.c_str());
      ++failures;
    }
  }
  if (!WriteCaptionFont(templates + "/Bitmaps/CaptionFont")) {
    std::fprintf(stderr, "make_default_skin: cannot write the caption font\n");
    ++failures;
  }
  Gdiplus::GdiplusShutdown(token);
  if (!MergeTemplates(templates, templates + "/Controls.ini", templates + "/Splash.ini")) ++failures;
  return failures == 0 ? 0 : 1;
}
