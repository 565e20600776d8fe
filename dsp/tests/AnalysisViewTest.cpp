// The analysis views drawn into a memory device context (a 32-bit DIB
// section whose pixels are read back) and into a headless window: every
// spectrum and curve point lies where numpy puts it by the view's formulas,
// the grid lines at their columns, the texts in their places, the solid
// colour of flags 8, a redraw of some columns leaving the rest of the
// target alone, and the display mode written to the engine's parameters.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/AnalysisView.h"
#include "dsp/FxParamBridge.h"
#include "dsp/tests/PyJudge.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"

namespace {

const int g_forceHeadless = setenv("SONVERA_HEADLESS", "1", 0);

constexpr int kW = 420, kH = 280;
const COLORREF kMagenta = RGB(255, 0, 255);

// A target of kW x kH pixels that can be read back.
class Target {
 public:
  Target() {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kW;
    info.bmiHeader.biHeight = -kH;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~Target() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  void Fill(COLORREF colour) {
    RECT all{0, 0, kW, kH};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  COLORREF At(int x, int y) const {
    const uint32_t p = bits[static_cast<size_t>(y) * kW + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // Pixels of a colour inside [x0, x1) x [y0, y1).
  int Count(COLORREF colour, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(x, y) == colour;
    return n;
  }
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* bits = nullptr;
};

AnalysisViewSetup ViewSetup(FrequencyAxis frequencyAxis) {
  AnalysisViewSetup s;
  s.rect = DisplayRect{60, 40, 360, 240, false, false, false, false};
  s.fftLength = 512;
  s.sampleRate = 44100;
  s.scale.lowBin = 2;
  s.scale.highBin = 200;
  s.scale.gridLinear = 8;
  s.scale.gridLog = 6;
  s.scale.levelDivisions = 6;
  s.scale.topLevelDb = 6.0;
  s.scale.dbPerDivision = 10.0;
  s.mode.frequencyAxis = frequencyAxis;
  s.mode.levelAxis = LevelAxis::eDecibels;
  s.colours.background = RGB(0, 0, 0);
  s.colours.grid = RGB(40, 60, 90);
  s.colours.curveA = RGB(0, 220, 0);
  s.colours.curveB = RGB(230, 200, 0);
  s.colours.textIn = RGB(0, 120, 250);
  s.colours.textOut = RGB(250, 120, 0);
  s.colours.caption = RGB(200, 200, 201);
  s.colours.labels = RGB(165, 184, 217);
  return s;
}

// numpy's pixels of each value: "x y" per bin from the view's formulas
// (rounding half up, as every coordinate here is positive).
std::vector<double> ExpectedPoints(const std::string& xFormula, const std::vector<float>& values) {
  const std::string script =
      "import sys,numpy as np\n"
      "v=np.array(data,dtype=np.float64)\n"
      "k=np.arange(len(v),dtype=np.float64)\n"
      "left,top,w,h=60.0,40.0,300.0,200.0\n"
      "lo,hi=2.0,200.0\n"
      "ppd=h/(6*10.0)\n"
      "x=" + xFormula + "\n"
      "x=np.floor(np.clip(x,0,w)+0.5)+left\n"
      "with np.errstate(divide='ignore'):\n"
      "  y=np.where(v>0, top+(6.0-20*np.log10(np.where(v>0,v,1)))*ppd, top+h)\n"
      "y=np.floor(np.clip(y,top,top+h)+0.5)\n"
      "print(' '.join('%d %d'%(a,b) for a,b in zip(x,y)))\n";
  return dsptest::PyNumbers(script, dsptest::ToText(values));
}

// Spectra: A between -16 and +10 dB (held at the top line above +6 dB), B
// between -50 and -30 dB, so their lines never meet.
void MakeSpectra(std::vector<float>& a, std::vector<float>& b) {
  a.resize(256);
  b.resize(256);
  for (int k = 0; k < 256; ++k) {
    a[k] = static_cast<float>(std::pow(10.0, (-16.0 + 26.0 * ((k * 37) % 101) / 100.0) / 20.0));
    b[k] = static_cast<float>(std::pow(10.0, (-50.0 + 20.0 * ((k * 53) % 97) / 96.0) / 20.0));
  }
}

struct AxisCase {
  FrequencyAxis axis;
  const char* formula;  // numpy's x of bin k inside the view
};

TEST(DspAnalysisView, SpectrumPointsLieWhereNumpyPutsThem) {
  std::vector<float> a, b;
  MakeSpectra(a, b);
  for (const AxisCase c : {AxisCase{FrequencyAxis::eLinear, "(k-lo)*w/(hi-lo)"},
                           AxisCase{FrequencyAxis::eLogarithmic, "np.log2(np.maximum(k,1))*(w/(np.log2(hi)-np.log2(lo)))-np.log2(lo)*(w/(np.log2(hi)-np.log2(lo)))"}}) {
    const AnalysisViewSetup s = ViewSetup(c.axis);
    Target t;
    t.Fill(kMagenta);
    ASSERT_TRUE(DrawSpectrumView(0, 0, nullptr, t.dc, s, 256, a.data(), b.data(), 0));
    for (const auto& [values, colour] : {std::pair{&a, s.colours.curveA}, std::pair{&b, s.colours.curveB}}) {
      const std::vector<double> points = ExpectedPoints(c.formula, *values);
      ASSERT_EQ(points.size(), 512u);
      int checked = 0;
      for (int k = s.scale.lowBin; k <= s.scale.highBin; ++k) {
        const int x = static_cast<int>(points[2 * k]), y = static_cast<int>(points[2 * k + 1]);
        EXPECT_EQ(SpectrumBinX(s, k), x) << "axis " << static_cast<int>(c.axis) << " bin " << k;
        EXPECT_EQ(SpectrumLevelY(s, (*values)[k]), y) << "axis " << static_cast<int>(c.axis) << " bin " << k;
        // The caption "F i l t e r" is written over the lower left corner.
        if (x < 200 && y >= 200) continue;
        EXPECT_EQ(t.At(x, y), colour) << "axis " << static_cast<int>(c.axis) << " bin " << k << " at " << x << "," << y;
        ++checked;
      }
      EXPECT_GT(checked, 150);
    }
    // Nothing of the curves outside the view; the margins are drawn over.
    EXPECT_EQ(t.Count(s.colours.curveA, 0, 0, kW, 40) + t.Count(s.colours.curveA, 0, 241, kW, kH), 0);
    EXPECT_EQ(t.Count(s.colours.curveA, 0, 0, 60, kH) + t.Count(s.colours.curveA, 361, 0, kW, kH), 0);
    EXPECT_EQ(t.Count(kMagenta, 60 - 37, 40 - 20, 360 + 32, 240 + 20), 0);
    EXPECT_GT(t.Count(kMagenta, 0, 0, kW, kH), 0) << "the target outside the picture stays";
    // The held values of A lie on the top line.
    EXPECT_GT(t.Count(s.colours.curveA, 60, 40, 361, 41), 0);
  }
}

TEST(DspAnalysisView, GridTextsAndTheSolidColour) {
  std::vector<float> a, b;
  MakeSpectra(a, b);
  const AnalysisViewSetup s = ViewSetup(FrequencyAxis::eLinear);
  Target t;
  ASSERT_TRUE(DrawSpectrumView(0, 0, nullptr, t.dc, s, 256, a.data(), b.data(), 0));
  // Vertical grid lines at numpy's columns, horizontal ones at its rows;
  // sampled where neither curve runs (between -26 and -29 dB).
  const std::vector<double> columns = dsptest::PyNumbers(
      "import numpy as np\nprint(' '.join(str(int(np.floor(60+i*300/8+0.5))) for i in range(9)))\n");
  ASSERT_EQ(columns.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    const int x = static_cast<int>(columns[static_cast<size_t>(i)]);
    EXPECT_EQ(t.At(x, 40 + static_cast<int>(33.0 * 200 / 60)), s.colours.grid) << x;
    EXPECT_EQ(GridLineX(s, i), x);
  }
  for (int j = 0; j <= 6; ++j) EXPECT_EQ(t.At(65, 40 + j * 200 / 6), s.colours.grid) << j;
  EXPECT_EQ(t.At(64, 150), s.colours.background);
  // "In" and "Out" in the top margin, 38 and 18 pixels left of the right
  // edge; the caption near the bottom left; labels in both margins.
  const int right = 360 + 32;
  EXPECT_GT(t.Count(s.colours.textIn, right - 38, 20, right - 18, 40), 0);
  EXPECT_GT(t.Count(s.colours.textOut, right - 18, 20, right, 40), 0);
  EXPECT_EQ(t.Count(s.colours.textIn, 0, 40, kW, kH), 0);
  EXPECT_GT(t.Count(s.colours.caption, 68, 240 - 40, 200, 240), 0);
  EXPECT_GT(t.Count(s.colours.labels, 23, 240, right, 260), 0) << "frequency labels";
  EXPECT_GT(t.Count(s.colours.labels, 23, 20, 60, 260), 0) << "level labels";

  // Flags 8: background and grid in the solid colour.
  Target solid;
  ASSERT_TRUE(DrawSpectrumView(0, 0, nullptr, solid.dc, s, 256, a.data(), b.data(), 8));
  EXPECT_EQ(solid.At(64, 150), RGB(6, 7, 12));
  EXPECT_EQ(solid.At(static_cast<int>(columns[3]), 40 + static_cast<int>(33.0 * 200 / 60)), RGB(6, 7, 12));
  EXPECT_EQ(solid.Count(s.colours.grid, 0, 0, kW, kH), 0);
  // A hidden margin and frameless mode shrink the picture.
  AnalysisViewSetup bare = s;
  bare.rect.frameless = true;
  Target framed;
  framed.Fill(kMagenta);
  ASSERT_TRUE(DrawSpectrumView(0, 0, nullptr, framed.dc, bare, 256, a.data(), b.data(), 0));
  EXPECT_EQ(framed.At(59, 150), kMagenta);
  EXPECT_EQ(framed.At(100, 39), kMagenta);
  EXPECT_NE(framed.At(60, 150), kMagenta);
  // Nothing to draw into.
  EXPECT_FALSE(DrawSpectrumView(0, 0, nullptr, nullptr, s, 256, a.data(), b.data(), 0));
}

TEST(DspAnalysisView, ARedrawOfSomeColumnsLeavesTheRestOfTheTarget) {
  std::vector<float> a, b;
  MakeSpectra(a, b);
  const AnalysisViewSetup s = ViewSetup(FrequencyAxis::eLinear);
  Target t;
  t.Fill(kMagenta);
  ASSERT_TRUE(DrawSpectrumView(100, 200, nullptr, t.dc, s, 256, a.data(), b.data(), 0));
  EXPECT_EQ(t.Count(kMagenta, 160, 0, 260, kH), (kH - (20 + 200 + 20)) * 100) << "only the rows outside the picture";
  EXPECT_EQ(t.Count(kMagenta, 0, 0, 160, kH), 160 * kH);
  EXPECT_EQ(t.Count(kMagenta, 260, 0, kW, kH), (kW - 260) * kH);
  EXPECT_GT(t.Count(s.colours.curveA, 160, 40, 260, 241), 0);
}

TEST(DspAnalysisView, CurvePointsAndTheDisplayModeOfTheEngine) {
  // 64 points of a response in dB, from +12 (held at the top) to -60 (held
  // at the bottom).
  std::vector<float> curve(64);
  for (int i = 0; i < 64; ++i) curve[i] = static_cast<float>(12.0 - 72.0 * ((i * 29) % 64) / 63.0);
  const std::vector<double> expected = dsptest::PyNumbers(
      "import sys,numpy as np\n"
      "d=np.array(data,dtype=np.float64)\n"
      "i=np.arange(len(d))\n"
      "x=np.floor(i*300.0/(len(d)-1)+0.5)+60\n"
      "y=np.floor(np.clip(40+(6.0-d)*200.0/60.0,40,240)+0.5)\n"
      "print(' '.join('%d %d'%(a,b) for a,b in zip(x,y)))\n",
      dsptest::ToText(curve));
  ASSERT_EQ(expected.size(), 128u);
  struct ModeCase {
    int mode;
    float p19, p16;
  };
  for (const ModeCase c : {ModeCase{1, 1.0f, 1.0f}, ModeCase{2, 69.0f, 4.0f}, ModeCase{3, 26.0f, 1000.0f}}) {
    DspObject dsp;
    dsp.selection = {1, 0, 0};
    AnalysisViewSetup s = ViewSetup(FrequencyAxis::eLinear);
    s.dsp = &dsp;
    s.mode.curveMode = c.mode;
    s.markedPoint = 10;
    Target t;
    ASSERT_TRUE(DrawCurveView(0, 0, nullptr, t.dc, s, 64, curve.data(), nullptr, 0));
    EXPECT_EQ(dsp.bridge->GetSelectedParam(19), c.p19) << c.mode;
    EXPECT_EQ(dsp.bridge->GetSelectedParam(16), c.p16) << c.mode;
    for (int i = 0; i < 64; ++i) {
      const int x = static_cast<int>(expected[2 * i]), y = static_cast<int>(expected[2 * i + 1]);
      EXPECT_EQ(CurvePointX(s, i, 64), x) << i;
      EXPECT_EQ(CurveLevelY(s, curve[i]), y) << i;
      if (std::abs(i - s.markedPoint) > 0 && !(std::abs(x - CurvePointX(s, 10, 64)) <= 1 &&
                                               std::abs(y - CurveLevelY(s, curve[10])) <= 1)) {
        EXPECT_EQ(t.At(x, y), s.colours.curveA) << "point " << i << " at " << x << "," << y;
      }
    }
    // The marked value in red, over its point.
    EXPECT_EQ(t.At(CurvePointX(s, 10, 64), CurveLevelY(s, curve[10])), RGB(255, 0, 0));
    EXPECT_GT(t.Count(RGB(255, 0, 0), 60, 40, 361, 241), 9) << "its value as text too";
  }
}

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST(DspAnalysisView, TheViewDrawsIntoAWindowAsTheSelectedView) {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = L"DspAnalysisViewTest";
    return RegisterClassW(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  HWND window = CreateWindowExW(0, L"DspAnalysisViewTest", L"", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  std::vector<float> a, b;
  MakeSpectra(a, b);
  const AnalysisViewSetup s = ViewSetup(FrequencyAxis::eLinear);
  ASSERT_TRUE(DrawSelectedView(1, window, nullptr, s, 256, a.data(), b.data()));
  using sonvera::gdi::testing::ClientPixel;
  EXPECT_EQ(ClientPixel(window, 64, 150), RGB(6, 7, 12)) << "the selected view draws with flags 8";
  const int k = 100;
  EXPECT_EQ(ClientPixel(window, SpectrumBinX(s, k), SpectrumLevelY(s, a[k])), s.colours.curveA);
  EXPECT_FALSE(DrawSelectedView(3, window, nullptr, s, 256, a.data(), b.data()));
  DestroyWindow(window);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

}  // namespace
