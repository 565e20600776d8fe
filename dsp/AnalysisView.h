#pragma once
// The DSP object's two analysis views drawn into a window or a device
// context: the spectrum view (two spectra over a linear or logarithmic
// frequency axis, level grid, frequency or note labels, "In", "Out" and the
// "F i l t e r" caption) and the curve view (one or two curves of an engine
// over their own grid). Both draw through an off-screen bitmap of the view
// with its visible margins and copy it to the target; each renderer holds a
// process-wide lock while it draws. With neither window nor device context
// they return false at once.

#include "dsp/AnalysisDisplay.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/GdiTypes.h"

struct DspObject;

struct AnalysisViewScale {
  int lowBin = 1;              // displayed frequency range, in bins
  int highBin = 256;
  int gridLinear = 8;          // vertical grid lines of the linear axis
  int gridLog = 8;             // ... and of the logarithmic one
  int levelDivisions = 6;      // horizontal grid: divisions of the height
  double topLevelDb = 0.0;     // level of the top line
  double dbPerDivision = 10.0;
  double fullScale = 1.0;      // the linear level axis: value of the top line
};

// The axes (the views' settings hold these numbers).
enum class FrequencyAxis : int { eLinear = 1, eLogarithmic = 2 };
enum class LevelAxis : int { eLinear = 1, eDecibels = 2 };

struct AnalysisViewMode {
  FrequencyAxis frequencyAxis = FrequencyAxis::eLinear;
  LevelAxis levelAxis = LevelAxis::eDecibels;
  bool noteNames = false;
  bool grid = true;
  bool khzLabel = true;   // the last frequency label reads "kHz"
  int curveMode = 1;      // the curve view's display mode 1, 2 or 3
};

struct AnalysisViewColours {
  COLORREF background = RGB(0, 0, 0);
  COLORREF grid = RGB(40, 60, 90);
  COLORREF curveA = RGB(0, 220, 0);
  COLORREF curveB = RGB(230, 200, 0);
  COLORREF textIn = RGB(0, 220, 0);
  COLORREF textOut = RGB(230, 200, 0);
  COLORREF caption = RGB(200, 200, 200);
  COLORREF labels = RGB(165, 184, 217);
};

struct AnalysisViewSetup {
  DisplayRect rect{};     // the view in target coordinates
  int fftLength = 512;    // N: bin k is k x rate / N Hz
  int sampleRate = 44100;
  AnalysisViewScale scale;
  AnalysisViewMode mode;
  AnalysisViewColours colours;
  int markedPoint = -1;   // the curve view's marked value (red), -1 none
  DspObject* dsp = nullptr;  // the curve view's engine parameters, or none
};

// Where things go (target coordinates). The x of bin k: linear, in
// proportion between the low and high bin; logarithmic, log2(k) x scale -
// offset with the scale and offset that put the low and high bin at the
// view's edges. Rounded to the nearest pixel.
int SpectrumBinX(const AnalysisViewSetup& setup, double bin);
// The y of a level value: dB axis, top + (top level - 20 log10(v)) x
// pixels per dB (the height over divisions x dB per division); linear,
// in proportion to v / full scale from the bottom up; kept inside the view.
int SpectrumLevelY(const AnalysisViewSetup& setup, double value);
// The y of a curve point given in dB.
int CurveLevelY(const AnalysisViewSetup& setup, double db);
// The x of curve point i of count, spread over the view's width.
int CurvePointX(const AnalysisViewSetup& setup, int index, int count);
// Vertical grid line i: its x and the frequency it stands for.
int GridLineX(const AnalysisViewSetup& setup, int index);
double GridLineHertz(const AnalysisViewSetup& setup, int index);
int GridLineCount(const AnalysisViewSetup& setup);

// Columns left .. right (relative to the view's left edge; right <= left
// means the whole width) are drawn; the rest of the target stays as it was.
// Spectra hold `count` values (bins 0 .. count - 1); flags 8 draw the
// background and the grid in the solid RGB(6, 7, 12). True when drawn.
bool DrawSpectrumView(int left, int right, HWND window, HDC dc, const AnalysisViewSetup& setup, int count,
                      const float* spectrumA, const float* spectrumB, int flags);
// Curves of `count` points in dB (B may be null). With a DSP object the
// display mode first sets its view parameters 19 and 16: mode 1 to 1 and 1,
// 2 to 69 and 4, 3 to 26 and 1000.
bool DrawCurveView(int left, int right, HWND window, HDC dc, const AnalysisViewSetup& setup, int count,
                   const float* curveA, const float* curveB, int flags);
// View 1 the spectrum view, view 2 the curve view, with flags 8.
bool DrawSelectedView(int view, HWND window, HDC dc, const AnalysisViewSetup& setup, int count, const float* a,
                      const float* b);
