// The drawing layer on a 1280x800 surface: a full-window BitBlt, a
// per-pixel AlphaBlend, a HALFTONE stretch, FillRect and DrawText, each as
// frames per second. Run: build/bin/bench_gdi
// Memcpy_Frame (the same 4 MB copied with memcpy) is the baseline a plain
// SRCCOPY is read against; the other rows are read against it too.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win32/gdi/WinGdi.h"

namespace {

// Each benchmark sets up its surfaces, brushes or fonts before the timed loop, so an iteration
// holds drawing calls alone, and then hands the state to Fps, which turns iterations into frames.
// Surface owns the 32-bit pixel memory that most rows draw from or into, while the piece row
// builds its own 24-bit source. No state is shared between rows. Two rows draw many small items
// per iteration, so their frame stands for a whole batch.
constexpr int kW = 1280, kH = 800;

struct Surface {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  uint32_t* bits = nullptr;
  Surface(int w, int h, uint32_t fill) {
    BITMAPINFO bi{};
    // The negative height makes the bitmap top-down, so bits[0] is the top left pixel. At 32 bits
    // a pixel rows need no padding, which lets the loop below treat the memory as one run of w * h
    // values.
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* p = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    SelectObject(dc, bm);
    // The product wraps in unsigned arithmetic and the mask keeps the top byte of fill intact.
    // With fill 0xFF336699, pixel 0 stays as it is and pixel 1 becomes 0xFF041F28.
    for (int i = 0; i < w * h; ++i) bits[i] = fill ^ static_cast<uint32_t>(i * 2654435761u & 0x00FFFFFFu);
  }
  ~Surface() {
    // The DC goes first because GDI does not delete a bitmap that is still selected into a DC.
    DeleteDC(dc);
    DeleteObject(bm);
  }
};

void Fps(benchmark::State& state) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Memcpy_Frame(benchmark::State& state) {
  std::vector<uint32_t> a(kW * kH, 1), b(kW * kH, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
  }
  Fps(state);
}

void BitBlt_SrcCopy(benchmark::State& state) {
  Surface src(kW, kH, 0xFF336699u), dst(kW, kH, 0xFF000000u);
  for (auto _ : state) BitBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, SRCCOPY);
  Fps(state);
}

void BitBlt_SrcInvert(benchmark::State& state) {
  Surface src(kW, kH, 0xFF336699u), dst(kW, kH, 0xFF000000u);
  // The destination is read as well as written; with an unchanged source, every second frame
  // brings its colours back to the start.
  for (auto _ : state) BitBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, SRCINVERT);
  Fps(state);
}

// A skin piece from a large 24-bit DIB section, as skins are drawn.
void BitBlt_PieceOf24BitDib(benchmark::State& state) {
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 1024, 1024, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC sdc = CreateCompatibleDC(nullptr);
  HBITMAP sbm = CreateDIBSection(sdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  SelectObject(sdc, sbm);
  Surface dst(kW, kH, 0xFF000000u);
  // One frame is 50 pieces. The moduli keep each 64x32 piece inside the window (at most 1199 + 64
  // = 1263 across and 759 + 32 = 791 down), so nothing is clipped.
  for (auto _ : state)
    for (int i = 0; i < 50; ++i) BitBlt(dst.dc, (i * 37) % 1200, (i * 53) % 760, 64, 32, sdc, i * 16, i * 8, SRCCOPY);
  DeleteDC(sdc);
  DeleteObject(sbm);
  Fps(state);
}

void AlphaBlend_PerPixel(benchmark::State& state) {
  Surface src(kW, kH, 0x80402010u), dst(kW, kH, 0xFF000000u);
  // Replaces the pattern from the constructor, which could lift a colour above its alpha. Here
  // 0x40, 0x20 and 0x10 all stay below 0x80, as premultiplied pixels require.
  for (int i = 0; i < kW * kH; ++i) src.bits[i] = 0x80402010u;  // premultiplied
  // The constant alpha scales the pixel alpha: 128 * 200 / 255 is about 100, so each pixel is a
  // real mix of source and destination.
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 200, AC_SRC_ALPHA};
  for (auto _ : state) AlphaBlend(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, kW, kH, bf);
  Fps(state);
}

void StretchBlt_Halftone(benchmark::State& state) {
  Surface src(kW / 2, kH / 2, 0xFF336699u), dst(kW, kH, 0xFF000000u);
  // The stretch mode is an attribute of the destination DC, so setting it on the source would have
  // no effect.
  SetStretchBltMode(dst.dc, HALFTONE);
  for (auto _ : state) StretchBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, kW / 2, kH / 2, SRCCOPY);
  Fps(state);
}

void FillRect_Frame(benchmark::State& state) {
  Surface dst(kW, kH, 0xFF000000u);
  HBRUSH b = CreateSolidBrush(RGB(10, 20, 30));
  RECT r{0, 0, kW, kH};
  for (auto _ : state) FillRect(dst.dc, &r, b);
  DeleteObject(b);
  Fps(state);
}

// Forty lines of list text, about what a full window of rows shows.
void DrawText_FortyLines(benchmark::State& state) {
  Surface dst(kW, kH, 0xFFFFFFFFu);
  HFONT f = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
  SelectObject(dst.dc, f);
  SetBkMode(dst.dc, TRANSPARENT);
  const wchar_t* line = L"07 - Titel mit Namen (Künstler, Album 2004)   3:45   192 kbit/s";
  for (auto _ : state)
    for (int i = 0; i < 40; ++i) {
      // Rows are 20 pixels high, so the last one, i = 39, spans 780 to 800 and ends exactly at the
      // surface's lower edge.
      RECT r{4, i * 20, kW - 4, i * 20 + 20};
      DrawTextW(dst.dc, line, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
  // dst is destroyed after this function's last statement, so the font must be swapped out of its
  // DC before it can be deleted.
  SelectObject(dst.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  Fps(state);
}

}  // namespace

BENCHMARK(Memcpy_Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BitBlt_SrcCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BitBlt_SrcInvert)->Unit(benchmark::kMillisecond);
BENCHMARK(BitBlt_PieceOf24BitDib)->Unit(benchmark::kMillisecond);
BENCHMARK(AlphaBlend_PerPixel)->Unit(benchmark::kMillisecond);
BENCHMARK(StretchBlt_Halftone)->Unit(benchmark::kMillisecond);
BENCHMARK(FillRect_Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawText_FortyLines)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Set ahead of the benchmarks, and so ahead of the first DC; the last argument replaces a value
  // inherited from the environment.
  setenv("SONVERA_HEADLESS", "1", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
