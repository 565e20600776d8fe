// Nine-grid drawing of a skinned dialog background: a 64 x 64 frame picture
// with 10-pixel borders laid out over a 640 x 480 dialog, stretched, tiled,
// colour-keyed and premultiplied, as frames per second. Run:
// build/bin/bench_skinblit
// Baseline_StretchOnce (one HALFTONE StretchBlt of the whole picture to the
// dialog) is what one nine-grid draw is read against: the engine makes nine
// such copies plus its layer work.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/win32/gdi/WinGdi.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/GenericBlt.h"

namespace {

constexpr int kW = 640, kH = 480, kPic = 64;

struct Surface {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  uint32_t* bits = nullptr;
  Surface(int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* p = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    SelectObject(dc, bm);
  }
  ~Surface() {
    DeleteDC(dc);
    DeleteObject(bm);
  }
};

// A frame picture: a gradient with a border of another colour and a few
// magenta pixels for the colour key.
void FillPicture(COV_DIB& dib, bool alpha) {
  dib.Create(kPic, kPic, alpha ? 32 : 24, 0);
  int bpp = alpha ? 4 : 3;
  for (int y = 0; y < kPic; ++y)
    for (int x = 0; x < kPic; ++x) {
      BYTE* p = dib.Row(y) + x * bpp;
      bool border = x < 10 || y < 10 || x >= kPic - 10 || y >= kPic - 10;
      bool key = (x + y) % 17 == 0;
      p[0] = static_cast<BYTE>(border ? 40 : x * 4);
      p[1] = static_cast<BYTE>(border ? 60 : y * 4);
      p[2] = static_cast<BYTE>(border ? 90 : 128);
      if (key && !alpha) p[0] = 255, p[1] = 0, p[2] = 255;
      if (alpha) p[3] = static_cast<BYTE>(border ? 255 : 200);
    }
  if (alpha) dib.PremultiplyAlpha();
}

tagsOVGUIGenericOptions Background(int edges, int centre) {
  tagsOVGUIGenericOptions o;
  o.borders = {10, 10, 10, 10};
  o.left = o.right = edges;
  o.top = o.bottom = edges;
  o.center = static_cast<SHORT>(centre);
  return o;
}

void Fps(benchmark::State& state) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Baseline_StretchOnce(benchmark::State& state) {
  COV_DIB pic;
  FillPicture(pic, false);
  Surface dst(kW, kH);
  for (auto _ : state) pic.StretchDraw(dst.dc, 0, 0, kW, kH, 0, 0, kPic, kPic, SRCCOPY, 255);
  Fps(state);
}

void NineGrid(benchmark::State& state, int edges, int centre, bool alpha, bool keyed) {
  COV_DIB pic;
  FillPicture(pic, alpha);
  Surface dst(kW, kH);
  tagsOVGUIGenericOptions o = Background(edges, centre);
  RECT all = {0, 0, kW, kH};
  for (auto _ : state) {
    if (keyed)
      pic.DrawTransparent(dst.dc, all, o);
    else
      pic.DrawWithParams(dst.dc, all, o);
  }
  Fps(state);
}

void NineGrid_Stretched(benchmark::State& state) { NineGrid(state, 1, 1, false, false); }
void NineGrid_TiledEdgesStretchedCentre(benchmark::State& state) {
  NineGrid(state, OVDIB_IMG_TILEX | OVDIB_IMG_TILEY, 1, false, false);
}
void NineGrid_Tiled(benchmark::State& state) {
  NineGrid(state, OVDIB_IMG_TILEX | OVDIB_IMG_TILEY, OVDIB_IMG_TILEX | OVDIB_IMG_TILEY, false, false);
}
void NineGrid_ColourKeyed(benchmark::State& state) { NineGrid(state, 1, 1, false, true); }
void NineGrid_Premultiplied(benchmark::State& state) { NineGrid(state, 1, 1, true, false); }

}  // namespace

BENCHMARK(Baseline_StretchOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(NineGrid_Stretched)->Unit(benchmark::kMillisecond);
BENCHMARK(NineGrid_TiledEdgesStretchedCentre)->Unit(benchmark::kMillisecond);
BENCHMARK(NineGrid_Tiled)->Unit(benchmark::kMillisecond);
BENCHMARK(NineGrid_ColourKeyed)->Unit(benchmark::kMillisecond);
BENCHMARK(NineGrid_Premultiplied)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  setenv("SONVERA_HEADLESS", "1", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
