// Fuzzing the bitmap-file reader. Built two ways:
// - with clang's -fsanitize=fuzzer (SONVERA_LIBFUZZER defined) it is a
//   libFuzzer target: LLVMFuzzerTestOneInput below;
// - otherwise a bounded driver: well-formed files of every depth and header
//   kind, mutated (bytes, header fields, sizes, truncation), for a fixed
//   number of iterations with a fixed seed:   bmp_fuzz [iterations] [seed]
// Every accepted file must describe a picture that fits the bytes it came
// from, and the picture operations must run on it; a crash or a sanitizer
// report fails the run anyway.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "skin/drawing/DIB.h"
#include "skin/drawing/detail/BmpParse.h"

namespace {

int g_failures = 0;

void Check(bool ok, const char* what) {
  if (!ok) {
    ++g_failures;
    std::fprintf(stderr, "bmp_fuzz: %s\n", what);
  }
}

void RunOne(const uint8_t* data, size_t size) {
  COVDIBData out;
  if (!ovdib::detail::ParseBmp(data, size, out)) {
    Check(out.header == nullptr && out.bits == nullptr && out.flags == 0, "a refused file left memory behind");
    return;
  }
  const BITMAPINFOHEADER& h = out.header->bmiHeader;
  long long stride = ovdib::Stride(h.biBitCount, h.biWidth);
  Check(h.biWidth > 0 && h.biHeight > 0, "accepted a picture without a positive size");
  Check(stride > 0 && static_cast<unsigned long long>(stride) * h.biHeight == h.biSizeImage, "size of the image");
  Check(h.biSizeImage <= size, "more pixels than bytes in the file");
  Check(h.biClrUsed <= 256, "colour table beyond the header block");

  // The operations a skin picture goes through after loading.
  COV_DIB dib;
  dib.Attach(out.header, out.bits, true, false);
  POINT corners[] = {{0, 0}, {h.biWidth - 1, 0}, {0, h.biHeight - 1}, {h.biWidth - 1, h.biHeight - 1}};
  for (POINT p : corners) (void)dib.GetPixel(p);
  if (static_cast<long long>(h.biWidth) * h.biHeight <= (1 << 16)) {
    COV_DIB copy;
    copy.CopyFrom(dib, RECT{0, 0, h.biWidth, h.biHeight});
    dib.ConvertBitDepth(24);
    if (!dib.IsEmpty()) {
      COV_DIB grey(dib);
      grey.ConvertBitDepth(8);
      dib.FillRect(RECT{-1, -1, 2, 2}, RGB(1, 2, 3));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunOne(data, size);
  return 0;
}

#ifndef SONVERA_LIBFUZZER

namespace {

void Put16(std::vector<uint8_t>& v, size_t at, unsigned x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  Put16(v, at, x & 0xFFFF);
  Put16(v, at + 2, x >> 16);
}

// A well-formed file: Windows (40) or OS/2 (12) header, any depth.
std::vector<uint8_t> Seed(std::mt19937& random) {
  static const int depths[] = {1, 4, 8, 16, 24, 32};
  int bits = depths[random() % 6];
  bool os2 = bits <= 8 && random() % 3 == 0;
  uint32_t w = 1 + random() % 9, h = 1 + random() % 7;
  uint32_t colors = bits <= 8 ? (1u << bits) : 0;
  if (!os2 && bits <= 8 && random() % 2) colors = 1 + random() % colors;
  bool masks = !os2 && (bits == 16 || bits == 32) && random() % 2;
  uint32_t header = os2 ? 12 : 40;
  uint32_t table = os2 ? colors * 3 : colors * 4 + (masks ? 12 : 0);
  uint32_t stride = ((bits * w + 31) / 32) * 4;
  uint32_t offset = 14 + header + table;
  std::vector<uint8_t> v(offset + stride * h);
  v[0] = 'B';
  v[1] = 'M';
  Put32(v, 2, static_cast<uint32_t>(v.size()));
  Put32(v, 10, offset);
  Put32(v, 14, header);
  if (os2) {
    Put16(v, 18, w);
    Put16(v, 20, h);
    Put16(v, 22, 1);
    Put16(v, 24, static_cast<unsigned>(bits));
  } else {
    Put32(v, 18, w);
    Put32(v, 22, h);
    Put16(v, 26, 1);
    Put16(v, 28, static_cast<unsigned>(bits));
    Put32(v, 30, masks ? 3 : 0);
    Put32(v, 46, bits <= 8 && colors != (1u << bits) ? colors : 0);
  }
  for (size_t i = 14 + header; i < v.size(); ++i) v[i] = static_cast<uint8_t>(random());
  if (masks) {
    Put32(v, 54, bits == 16 ? 0xF800 : 0xFF0000);
    Put32(v, 58, bits == 16 ? 0x07E0 : 0x00FF00);
    Put32(v, 62, bits == 16 ? 0x001F : 0x0000FF);
  }
  return v;
}

void Mutate(std::mt19937& random, std::vector<uint8_t>& v) {
  int steps = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < steps; ++i) {
    switch (random() % 6) {
      case 0:  // one byte anywhere
        if (!v.empty()) v[random() % v.size()] = static_cast<uint8_t>(random());
        break;
      case 1:  // a header field set to an edge value
        if (v.size() >= 54) {
          static const uint32_t edges[] = {0, 1, 12, 40, 108, 124, 255, 256, 257, 0x7FFF, 0xFFFF, 0x10000,
                                           0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
          static const size_t fields[] = {2, 10, 14, 18, 22, 26, 28, 30, 34, 46};
          Put32(v, fields[random() % 10], edges[random() % 15]);
        }
        break;
      case 2:  // truncated
        if (!v.empty()) v.resize(random() % v.size());
        break;
      case 3:  // grown with garbage
        v.resize(v.size() + random() % 64, static_cast<uint8_t>(random()));
        break;
      case 4:  // a 16-bit field of an OS/2 header
        if (v.size() >= 26) Put16(v, 18 + 2 * (random() % 4), random() % 2 ? 0xFFFF : random() % 40);
        break;
      default:  // negative height
        if (v.size() >= 26) Put32(v, 22, static_cast<uint32_t>(-static_cast<int32_t>(1 + random() % 8)));
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  long iterations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
  unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1234u;
  std::mt19937 random(seed);
  long accepted = 0;
  for (long i = 0; i < iterations; ++i) {
    std::vector<uint8_t> file = Seed(random);
    if (i % 4 != 0) Mutate(random, file);
    COVDIBData probe;
    bool ok = ovdib::detail::ParseBmp(file.data(), file.size(), probe);
    probe.Free();
    accepted += ok;
    if (i % 4 == 0) Check(ok, "a well-formed file was refused");
    // Exactly the bytes of the file, so reads past its end show up under
    // AddressSanitizer.
    std::vector<uint8_t> exact(file);
    exact.shrink_to_fit();
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(exact.size() ? exact.size() : 1));
    if (!exact.empty()) std::memcpy(copy, exact.data(), exact.size());
    RunOne(copy, exact.size());
    std::free(copy);
  }
  std::printf("bmp_fuzz: %ld iterations, %ld files accepted, %d failures\n", iterations, accepted, g_failures);
  return g_failures == 0 && accepted > 0 ? 0 : 1;
}

#endif
