// The splash background's way onto the screen, in two steps, each beside
// the least work that could do it:
//   1. COV_DIB::LoadFromFile(path, 6) on a PNG of the picture (GDI+: file,
//      decode, RotateFlip, LockBits as PARGB, rows copied out) beside a bare
//      libpng decode of the same file (read, png_image to BGRA, premultiply
//      pass); and the same load of the skin's own file, a 32-bit BMP, which
//      the splash reads at start-up;
//   2. COV_DIBBase::DrawAlpha of the loaded 480 x 260 premultiplied picture
//      onto a top-down 32-bit DIB section (as a control's drawing buffer)
//      beside a plain memcpy of the same bytes.
// Run: build/bin/bench_skin_decode [picture.png] [--runs N] [--step 1|2]
// Without a picture the PNG is made from the skin's BMP by ImageMagick.
// Prints the median and best milliseconds per operation and the ratios,
// twice: with the allocator reusing freed memory, and with every large
// buffer freshly mapped (page faults on first touch, as at start-up).

#include <malloc.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/WinGdi.h"
#include "skin/drawing/DIB.h"

namespace {

struct Timing {
  double median = 0;
  double best = 0;
};

Timing Time(int runs, const std::function<void()>& op) {
  op();  // warm: code, libraries, allocator
  std::vector<double> ms;
  ms.reserve(static_cast<size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    auto t0 = bench::Clock::now();
    op();
    ms.push_back(bench::Seconds(bench::Clock::now() - t0) * 1000.0);
  }
  std::sort(ms.begin(), ms.end());
  return Timing{ms[ms.size() / 2], ms.front()};
}

// The layer's premultiplication rounding: (c * a + 127) / 255.
void Premultiply(uint32_t* px, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t p = px[i], a = p >> 24;
    if (a == 255) continue;
    if (a == 0) {
      px[i] = 0;
      continue;
    }
    auto m = [a](uint32_t c) { return (c * a + 127) / 255; };
    px[i] = (a << 24) | (m((p >> 16) & 0xFF) << 16) | (m((p >> 8) & 0xFF) << 8) | m(p & 0xFF);
  }
}

// Read, decode to BGRA, premultiply: what a loader cannot do without.
bool BareDecode(const std::string& path, std::unique_ptr<uint32_t[]>& out) {
  std::vector<uint8_t> bytes = bench::ReadAll(path);
  if (bytes.empty()) return false;
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return false;
  img.format = PNG_FORMAT_BGRA;
  // Fresh memory each time, as a loader's picture is.
  std::unique_ptr<uint32_t[]> px(new uint32_t[static_cast<size_t>(img.width) * img.height]);
  if (!png_image_finish_read(&img, nullptr, px.get(), 0, nullptr)) {
    png_image_free(&img);
    return false;
  }
  Premultiply(px.get(), static_cast<size_t>(img.width) * img.height);
  out = std::move(px);
  return true;
}

void Row(const char* what, const Timing& t) { std::printf("  %-50s %8.3f ms  (best %.3f)\n", what, t.median, t.best); }

}  // namespace

int main(int argc, char** argv) {
  setenv("SONVERA_HEADLESS", "1", 1);
  const std::string bmp = SONVERA_SPLASH_BMP;
  std::string png, madeFolder;
  if (argc > 1 && argv[1][0] != '-') {
    png = argv[1];
  } else {
    const std::string folder = bench::MakeTempFolder("bench_skin_decode");
    if (folder.empty()) return 1;
    madeFolder = folder;
    png = folder + "/SplashBack.png";
    if (bench::RunTimed({"convert", bmp, "PNG32:" + png}) < 0) {
      std::fprintf(stderr, "convert cannot make %s from %s\n", png.c_str(), bmp.c_str());
      return 1;
    }
  }
  int runs = bench::IntOption(argc, argv, "--runs", 300);
  int step = bench::IntOption(argc, argv, "--step", 0);  // 0: both steps
  std::wstring path = sonvera::win32::HostToMappedPath(png);
  const std::wstring bmpPath = sonvera::win32::HostToMappedPath(bmp);

  COV_DIB probe;
  if (!probe.LoadFromFile(path.c_str(), 6) || probe.IsEmpty()) {
    std::fprintf(stderr, "cannot load %s\n", png.c_str());
    return 1;
  }
  std::unique_ptr<uint32_t[]> ref;
  if (!BareDecode(png, ref)) {
    std::fprintf(stderr, "libpng cannot decode %s\n", png.c_str());
    return 1;
  }
  const int w = probe.GetWidth(), h = probe.GetHeight();
  // The BMP the skin ships must load to the very pixels of the PNG made from it.
  COV_DIB bmpProbe;
  if (!bmpProbe.LoadFromFile(bmpPath.c_str(), 6) || bmpProbe.GetWidth() != w || bmpProbe.GetHeight() != h ||
      bmpProbe.GetStride() != probe.GetStride() ||
      std::memcmp(bmpProbe.GetBits(), probe.GetBits(), static_cast<size_t>(probe.GetStride()) * h) != 0) {
    std::fprintf(stderr, "%s does not load to the pixels of %s\n", bmp.c_str(), png.c_str());
    return 1;
  }
  std::printf("%s: %d x %d, %d runs\n", png.c_str(), w, h, runs);
  // A control's drawing buffer: a top-down 32-bit DIB section in a memory DC.
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* targetBits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &targetBits, nullptr, 0);
  if (!dc || !target || !targetBits) {
    std::fprintf(stderr, "no DIB section\n");
    return 1;
  }
  HGDIOBJ old = SelectObject(dc, target);
  const size_t bytes = static_cast<size_t>(probe.GetStride()) * static_cast<size_t>(h);

  for (int fresh = 0; fresh < 2; ++fresh) {
    if (fresh) {
      // A fixed threshold: blocks above it are mapped on allocation and
      // unmapped when freed, never reused.
      mallopt(M_MMAP_THRESHOLD, 64 * 1024);
      mallopt(M_TRIM_THRESHOLD, 64 * 1024);
    }
    std::printf("%s\n", fresh ? "fresh memory (large buffers newly mapped each time)" : "reused memory");
    if (step != 2) {
      Timing load = Time(runs, [&] {
        COV_DIB dib;
        dib.LoadFromFile(path.c_str(), 6);
      });
      Timing bare = Time(runs, [&] {
        std::unique_ptr<uint32_t[]> px;
        BareDecode(png, px);
      });
      Timing loadBmp = Time(runs, [&] {
        COV_DIB dib;
        dib.LoadFromFile(bmpPath.c_str(), 6);
      });
      Row("decode: COV_DIB::LoadFromFile(path, 6)", load);
      Row("decode: libpng to BGRA + premultiply", bare);
      std::printf("  decode ratio %.2f\n", load.median / bare.median);
      Row("decode: the skin's BMP, LoadFromFile(path, 6)", loadBmp);
    }
    if (step != 1) {
      Timing draw = Time(runs, [&] { probe.DrawAlpha(dc, 0, 0, w, h, 0, 0, w, h, 255); });
      Timing copy = Time(runs, [&] { std::memcpy(targetBits, probe.GetBits(), bytes); });
      Row("draw: COV_DIBBase::DrawAlpha onto a DIB section", draw);
      Row("draw: memcpy of the picture's bytes", copy);
      std::printf("  draw ratio %.2f\n", draw.median / copy.median);
    }
  }
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  if (!madeFolder.empty()) std::filesystem::remove_all(madeFolder);
  return 0;
}
