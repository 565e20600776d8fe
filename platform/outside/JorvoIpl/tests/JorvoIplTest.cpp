// The image routines against their definitions, and the rotation and the
// morphology filters against ImageMagick's own of the same picture.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/outside/JorvoIpl/JorvoIpl.h"
#include "platform/testing/Tool.h"

namespace {

struct Frame {
  int width, height, stride;
  std::vector<uint8_t> bytes;
  Frame(int w, int h, uint8_t fill = 0)
      : width(w), height(h), stride((w * 3 + 3) & ~3), bytes(size_t(stride) * h, fill) {}
  uint8_t* At(int x, int y) { return bytes.data() + size_t(y) * stride + x * 3; }
};

IplImage* Header(Frame& f) {
  IplImage* image = iplCreateImageHeader(3, 0, IPL_DEPTH_8U, "RGB", "RGB", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_BL,
                                         IPL_ALIGN_4BYTES, f.width, f.height, nullptr, nullptr, nullptr, nullptr);
  image->imageData = reinterpret_cast<char*>(f.bytes.data());
  return image;
}

IplImage* FloatMap(int w, int h) {
  IplImage* map = iplCreateImageHeader(1, 0, IPL_DEPTH_32F, "GRAY", "GRAY", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL,
                                       IPL_ALIGN_4BYTES, w, h, nullptr, nullptr, nullptr, nullptr);
  iplAllocateImageFP(map, 0, 0.0f);
  return map;
}

float& MapAt(IplImage* map, int x, int y) {
  return reinterpret_cast<float*>(map->imageData + size_t(y) * map->widthStep)[x];
}

void Randomise(Frame& f, unsigned seed) {
  std::mt19937 random(seed);
  for (auto& b : f.bytes) b = static_cast<uint8_t>(random());
}

// A smooth picture with an edge, so that tools agree on the interpolation.
void Pattern(Frame& f) {
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      uint8_t* p = f.At(x, y);
      p[0] = static_cast<uint8_t>(x * 255 / (f.width - 1));
      p[1] = static_cast<uint8_t>(y * 255 / (f.height - 1));
      p[2] = (x > f.width / 3 && x < 2 * f.width / 3 && y > f.height / 4 && y < 3 * f.height / 4) ? 230 : 20;
    }
}

std::string Folder() {
  const char* root = std::getenv("SONVERA_TEST_ROOT");
  std::string folder = std::string(root && *root ? root : "/tmp") + "/jorvoipl";
  std::filesystem::create_directories(folder);
  return folder;
}

// A bottom-up BGR frame as a top-down RGB PPM, and back.
void WritePpm(const std::string& path, Frame& f) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << f.width << " " << f.height << "\n255\n";
  for (int y = f.height - 1; y >= 0; --y)
    for (int x = 0; x < f.width; ++x) {
      const uint8_t* p = f.At(x, y);
      const char rgb[3] = {char(p[2]), char(p[1]), char(p[0])};
      out.write(rgb, 3);
    }
}

bool ReadPpm(const std::string& path, Frame& f) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  if (magic != "P6" || w != f.width || h != f.height || max != 255) return false;
  for (int y = f.height - 1; y >= 0; --y)
    for (int x = 0; x < f.width; ++x) {
      char rgb[3];
      in.read(rgb, 3);
      uint8_t* p = f.At(x, y);
      p[0] = uint8_t(rgb[2]), p[1] = uint8_t(rgb[1]), p[2] = uint8_t(rgb[0]);
    }
  return bool(in);
}

bool Convert(Frame& input, const std::vector<std::string>& options, Frame& output) {
  // Names of this process and call: test cases run side by side.
  static int calls = 0;
  const std::string stem = Folder() + "/" + std::to_string(getpid()) + "-" + std::to_string(++calls);
  const std::string in = stem + "-in.ppm", out = stem + "-out.ppm";
  WritePpm(in, input);
  std::vector<std::string> argv = {"convert", in};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(out);
  const auto result = sonvera::testing::RunTool(argv);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const bool read = result.exitCode == 0 && ReadPpm(out, output);
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  return read;
}

double BilinearAt(Frame& f, double sx, double sy, int c) {
  const int x0 = int(sx), y0 = int(sy);
  const int x1 = std::min(x0 + 1, f.width - 1), y1 = std::min(y0 + 1, f.height - 1);
  const double tx = sx - x0, ty = sy - y0;
  const double top = f.At(x0, y0)[c] + (f.At(x1, y0)[c] - f.At(x0, y0)[c]) * tx;
  const double bottom = f.At(x0, y1)[c] + (f.At(x1, y1)[c] - f.At(x0, y1)[c]) * tx;
  return top + (bottom - top) * ty;
}

}  // namespace

TEST(JorvoIpl, HeadersClonesAndDeallocation) {
  Frame f(5, 3);
  IplImage* image = Header(f);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->widthStep, 16);  // 15 bytes padded to 4
  EXPECT_EQ(image->imageSize, 48);
  f.At(4, 2)[2] = 99;
  IplImage* clone = iplCloneImage(image);
  ASSERT_NE(clone, nullptr);
  ASSERT_NE(clone->imageData, image->imageData);
  EXPECT_EQ(std::memcmp(clone->imageData, image->imageData, 48), 0);
  clone->imageData[0] = 7;
  EXPECT_EQ(f.bytes[0], 0);  // the clone owns its copy
  iplDeallocate(clone, IPL_IMAGE_ALL);
  // A header over our memory: freeing header and region leaves the bytes.
  image->roi = iplCreateROI(0, 1, 1, 2, 2);
  iplDeallocate(image, IPL_IMAGE_HEADER | IPL_IMAGE_ROI);
  EXPECT_EQ(f.At(4, 2)[2], 99);

  IplImage* map = FloatMap(7, 2);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->widthStep, 28);
  iplSetFP(map, -1.0f);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(MapAt(map, x, y), -1.0f);
  iplDeallocate(map, IPL_IMAGE_HEADER | IPL_IMAGE_DATA);

  EXPECT_EQ(iplCreateImageHeader(4, 0, IPL_DEPTH_8U, "RGB", "RGB", 0, 1, 4, 5, 5, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(iplCreateImageHeader(3, 0, IPL_DEPTH_8U, "RGB", "RGB", 0, 1, 4, 0, 5, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(iplCreateImageHeader(3, 0, IPL_DEPTH_8U, "RGB", "RGB", 0, 1, 4, 60000, 60000, nullptr, nullptr, nullptr,
                                 nullptr),
            nullptr);
}

// Both remap paths give the bilinear value of the definition: the SSE2
// path rounded to nearest, the byte path within one step; points outside
// the source leave the destination as it was.
TEST(JorvoIpl, RemapPathsFollowTheBilinearDefinition) {
  const int w = 37, h = 23;
  Frame src(w, h);
  Randomise(src, 5);
  IplImage* srcImage = Header(src);
  IplImage* xMap = FloatMap(w, h);
  IplImage* yMap = FloatMap(w, h);
  std::mt19937 random(9);
  std::uniform_real_distribution<float> ux(-3.0f, w + 2.0f), uy(-3.0f, h + 2.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) MapAt(xMap, x, y) = ux(random), MapAt(yMap, x, y) = uy(random);
  MapAt(xMap, 0, 0) = float(w - 1), MapAt(yMap, 0, 0) = float(h - 1);  // the last pixel itself
  for (int sse2 : {1, 0}) {
    SCOPED_TRACE(sse2 ? "SSE2" : "bytes");
    iplSetUseSSE2(sse2);
    ASSERT_EQ(iplGetUseSSE2(), sse2);
    Frame dst(w, h);
    std::fill(dst.bytes.begin(), dst.bytes.end(), 77);
    IplImage* dstImage = Header(dst);
    iplRemap(srcImage, xMap, yMap, dstImage, IPL_INTER_LINEAR);
    int inside = 0;
    double worst = 0.0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float sx = MapAt(xMap, x, y), sy = MapAt(yMap, x, y);
        const bool in = sx >= 0 && sy >= 0 && sx <= w - 1 && sy <= h - 1;
        for (int c = 0; c < 3; ++c) {
          if (!in) {
            ASSERT_EQ(dst.At(x, y)[c], 77) << x << "," << y;
            continue;
          }
          worst = std::max(worst, std::fabs(dst.At(x, y)[c] - BilinearAt(src, sx, sy, c)));
          if (sse2 != 0) {
            // The SSE2 path's bytes are those of the single-precision steps
            // (rows first, then the columns), rounded half to even.
            const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
            const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
            const float fx = sx - static_cast<float>(x0), fy = sy - static_cast<float>(y0);
            const float p00 = src.At(x0, y0)[c], p01 = src.At(x1, y0)[c];
            const float p10 = src.At(x0, y1)[c], p11 = src.At(x1, y1)[c];
            const float top = p00 + (p01 - p00) * fx, bottom = p10 + (p11 - p10) * fx;
            ASSERT_EQ(dst.At(x, y)[c], static_cast<int>(std::nearbyint(top + (bottom - top) * fy))) << x << "," << y;
          }
        }
        inside += in;
      }
    EXPECT_GT(inside, w * h / 2);
    EXPECT_LE(worst, sse2 ? 0.5001 : 2.0) << "largest distance from the definition";
    iplDeallocate(dstImage, IPL_IMAGE_HEADER);
  }
  iplSetUseSSE2(1);
  iplDeallocate(xMap, IPL_IMAGE_ALL);
  iplDeallocate(yMap, IPL_IMAGE_ALL);
  iplDeallocate(srcImage, IPL_IMAGE_HEADER);
}

// A turn by 60 degrees about the frame's centre, in place, beside
// ImageMagick's scale-rotate-translate distortion about the same point
// (its pixel centres lie half a pixel further and its rows run top down;
// it turns clockwise on the screen, ours anticlockwise for a bottom-up
// frame).
TEST(JorvoIpl, RotateMatchesImageMagick) {
  Frame f(96, 64), expected(96, 64);
  Pattern(f);
  ASSERT_TRUE(Convert(f, {"-virtual-pixel", "black", "-filter", "point", "-interpolate", "bilinear", "-distort", "SRT",
                          "48.5,31.5 1 -60"}, expected));
  IplImage* image = Header(f);
  IplImage* clone = iplCloneImage(image);
  std::fill(f.bytes.begin(), f.bytes.end(), 0);
  double xs = 0, ys = 0;
  iplGetRotateShift(48.0, 32.0, 60.0, &xs, &ys);
  iplRotate(clone, image, 60.0, xs, ys, IPL_INTER_LINEAR);
  iplDeallocate(clone, IPL_IMAGE_ALL);
  int compared = 0, off = 0;
  for (int y = 2; y < 62; ++y)
    for (int x = 2; x < 94; ++x) {
      // Skip the rim of the turned picture, where black comes in.
      const double dx = x - 48.0, dy = y - 32.0;
      const double c = std::cos(M_PI / 3), s = std::sin(M_PI / 3);
      const double sx = 48.0 + c * dx + s * dy, sy = 32.0 - s * dx + c * dy;
      if (sx < 1.5 || sy < 1.5 || sx > 94.5 || sy > 62.5) {
        if (sx < -1 || sy < -1 || sx > 96 || sy > 64) {
          for (int k = 0; k < 3; ++k) ASSERT_EQ(f.At(x, y)[k], 0) << "corner " << x << "," << y;
        }
        continue;
      }
      for (int k = 0; k < 3; ++k) off += std::abs(f.At(x, y)[k] - expected.At(x, y)[k]) > 3;
      ++compared;
    }
  EXPECT_GT(compared, 3000);
  // The red block's edges are steep; a few pixels may round across them.
  EXPECT_LE(off, compared * 3 / 100);
  iplDeallocate(image, IPL_IMAGE_HEADER);
}

// Three erosions and two dilations beside ImageMagick's of a 3 x 3 square.
TEST(JorvoIpl, ErodeAndDilateMatchImageMagick) {
  struct Case {
    bool erode;
    int iterations;
    const char* method;
  } cases[] = {{true, 1, "Erode:1"}, {true, 3, "Erode:3"}, {false, 2, "Dilate:2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    Frame f(41, 29), expected(41, 29);
    Randomise(f, 3 + c.iterations);
    ASSERT_TRUE(Convert(f, {"-morphology", c.method, "Square:1"}, expected));
    IplImage* image = Header(f);
    if (c.erode) iplErode(image, image, c.iterations);
    else iplDilate(image, image, c.iterations);
    iplDeallocate(image, IPL_IMAGE_HEADER);
    for (int y = 0; y < 29; ++y)
      for (int x = 0; x < 41; ++x)
        for (int k = 0; k < 3; ++k) ASSERT_EQ(f.At(x, y)[k], expected.At(x, y)[k]) << x << "," << y << "," << k;
  }
}

// Convolution, fixed filters and the box blur against their sums, with
// replicated borders.
TEST(JorvoIpl, ConvolutionAndBlurFollowTheirSums) {
  Frame f(19, 13), work(19, 13);
  Randomise(f, 21);
  auto at = [&](int x, int y, int c) {
    return int(f.At(std::clamp(x, 0, 18), std::clamp(y, 0, 12))[c]);
  };
  // A kernel of 65536ths, shifted right by 16, as the effects build them.
  const int weights[9] = {0, 16384, 0, 8192, 32768, 8192, 0, 0, 0};
  IplConvKernel* kernel = iplCreateConvKernel(3, 3, 1, 1, weights, 16);
  work.bytes = f.bytes;
  IplImage* image = Header(work);
  iplSetBorderMode(image, IPL_BORDER_REPLICATE, IPL_SIDE_ALL, 0);
  iplConvolve2D(image, image, &kernel, 1, IPL_MAX);
  iplDeleteConvKernel(kernel);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 19; ++x)
      for (int c = 0; c < 3; ++c) {
        const long sum = 16384L * at(x, y - 1, c) + 8192L * at(x - 1, y, c) + 32768L * at(x, y, c) +
                         8192L * at(x + 1, y, c);
        ASSERT_EQ(work.At(x, y)[c], sum >> 16) << x << "," << y;
      }
  // The 3 x 3 Gaussian: (1 2 1, 2 4 2, 1 2 1) / 16, truncated.
  work.bytes = f.bytes;
  iplFixedFilter(image, image, IPL_GAUSSIAN_3x3);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 19; ++x)
      for (int c = 0; c < 3; ++c) {
        const int sum = at(x - 1, y - 1, c) + 2 * at(x, y - 1, c) + at(x + 1, y - 1, c) + 2 * at(x - 1, y, c) +
                        4 * at(x, y, c) + 2 * at(x + 1, y, c) + at(x - 1, y + 1, c) + 2 * at(x, y + 1, c) +
                        at(x + 1, y + 1, c);
        ASSERT_EQ(work.At(x, y)[c], sum >> 4) << x << "," << y;
      }
  // The 5 x 5 box, rounded.
  work.bytes = f.bytes;
  iplBlur(image, image, 5, 5, 2, 2);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 19; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int j = -2; j <= 2; ++j)
          for (int i = -2; i <= 2; ++i) sum += at(x + i, y + j, c);
        ASSERT_EQ(work.At(x, y)[c], (sum + 12) / 25) << x << "," << y;
      }
  // A constant border (the header's default) brings black in at the rim.
  work.bytes = f.bytes;
  iplSetBorderMode(image, IPL_BORDER_CONSTANT, IPL_SIDE_ALL, 0);
  iplBlur(image, image, 3, 3, 1, 1);
  int inner = 0;
  for (int j = -1; j <= 1; ++j)
    for (int i = 0; i <= 1; ++i) inner += at(i, 5 + j, 0);
  EXPECT_EQ(work.At(0, 5)[0], (inner + 4) / 9);
  iplDeallocate(image, IPL_IMAGE_HEADER);
}

// Twice the size, bilinear with pixel centres aligned, beside ImageMagick's
// triangle-filter resize; three times nearest neighbour beside its point
// filter.
TEST(JorvoIpl, ResizeMatchesImageMagick) {
  struct Case {
    int interpolate, factor;
    std::vector<std::string> options;
    int tolerance;
  } cases[] = {{IPL_INTER_LINEAR, 2, {"-filter", "Triangle", "-resize", "200%"}, 1},
               {IPL_INTER_NN, 3, {"-filter", "Point", "-resize", "300%"}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    Frame src(33, 21), expected(33 * c.factor, 21 * c.factor), dst(33 * c.factor, 21 * c.factor);
    Randomise(src, 30 + c.factor);
    ASSERT_TRUE(Convert(src, c.options, expected));
    IplImage* from = Header(src);
    IplImage* to = Header(dst);
    iplResize(from, to, c.factor, 1, c.factor, 1, c.interpolate);
    int worst = 0;
    for (int y = 0; y < dst.height; ++y)
      for (int x = 0; x < dst.width; ++x)
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(dst.At(x, y)[k] - expected.At(x, y)[k]));
    EXPECT_LE(worst, c.tolerance);
    iplDeallocate(from, IPL_IMAGE_HEADER);
    iplDeallocate(to, IPL_IMAGE_HEADER);
  }
}

// From the source's region into the destination's: nothing outside it is
// written, a region larger than the scaled picture keeps its remainder.
TEST(JorvoIpl, ResizeKeepsToTheRegions) {
  Frame src(20, 10), dst(30, 30, 0);
  Randomise(src, 40);
  std::fill(dst.bytes.begin(), dst.bytes.end(), 9);
  IplImage* from = Header(src);
  IplImage* to = Header(dst);
  from->roi = iplCreateROI(0, 4, 2, 5, 5);
  to->roi = iplCreateROI(0, 10, 3, 12, 12);
  iplResize(from, to, 2, 1, 2, 1, IPL_INTER_NN);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool inside = x >= 10 && x < 20 && y >= 3 && y < 13;
      if (inside) {
        ASSERT_EQ(std::memcmp(dst.At(x, y), src.At(4 + (x - 10) / 2, 2 + (y - 3) / 2), 3), 0) << x << "," << y;
      } else {
        ASSERT_EQ(dst.At(x, y)[0], 9) << x << "," << y;
      }
    }
  iplDeallocate(from, IPL_IMAGE_HEADER | IPL_IMAGE_ROI);
  iplDeallocate(to, IPL_IMAGE_HEADER | IPL_IMAGE_ROI);
}

TEST(JorvoIpl, TranslateDibLaysAHeaderOverTheBits) {
  std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER) + 16 * 3, 0);
  auto* dib = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
  dib->biSize = sizeof(BITMAPINFOHEADER);
  dib->biWidth = 5;
  dib->biHeight = -3;
  dib->biPlanes = 1;
  dib->biBitCount = 24;
  BOOL cloned = 1;
  IplImage* image = iplTranslateDIB(dib, &cloned);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(cloned, 0);
  EXPECT_EQ(image->origin, IPL_ORIGIN_TL);
  EXPECT_EQ(image->height, 3);
  EXPECT_EQ(image->widthStep, 16);
  EXPECT_EQ(image->imageData, reinterpret_cast<char*>(block.data()) + sizeof(BITMAPINFOHEADER));
  iplDeallocate(image, IPL_IMAGE_HEADER);
  EXPECT_EQ(dib->biWidth, 5);  // the DIB stays
  dib->biBitCount = 32;
  EXPECT_EQ(iplTranslateDIB(dib, &cloned), nullptr);
}

namespace {

// python3's colorsys (the HLS double hexcone of its documentation) for
// each colour as "h l s" scaled to bytes: hue in degrees halved, lightness
// and saturation of 255.
std::vector<std::array<int, 3>> ColorsysTable(const std::vector<std::array<int, 3>>& colours) {
  std::string list;
  for (const auto& c : colours)
    list += "(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "),";
  const std::string script =
      "import colorsys\n"
      "for r, g, b in [" + list + "]:\n"
      "    h, l, s = colorsys.rgb_to_hls(r / 255, g / 255, b / 255)\n"
      "    print(round(h * 180) % 180, round(l * 255), round(s * 255))\n";
  const auto result = sonvera::testing::RunTool({"python3", "-c", script});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::array<int, 3>> table;
  std::istringstream lines(result.out);
  std::array<int, 3> row{};
  while (lines >> row[0] >> row[1] >> row[2]) table.push_back(row);
  return table;
}

int HueDistance(int a, int b) {
  const int d = std::abs(a - b) % 180;
  return std::min(d, 180 - d);
}

}  // namespace

// The colour-space conversion against colorsys: the primaries, greys and a
// spread of mixed colours, each H (halved degrees), L and S within one
// step; back to RGB within what the byte-sized hue allows, over a
// picture whose rows carry padding that stays as it was.
TEST(JorvoIpl, HlsMatchesColorsysAndComesBack) {
  std::vector<std::array<int, 3>> colours = {{255, 0, 0},   {0, 255, 0},     {0, 0, 255},   {255, 255, 0},
                                             {0, 255, 255}, {255, 0, 255},   {0, 0, 0},     {255, 255, 255},
                                             {128, 128, 128}, {200, 100, 50}, {12, 34, 200}, {250, 240, 10}};
  std::mt19937 random(7);
  for (int i = 0; i < 61; ++i)
    colours.push_back({int(random() % 256), int(random() % 256), int(random() % 256)});
  const auto table = ColorsysTable(colours);
  ASSERT_EQ(table.size(), colours.size());
  // 73 pixels: each row ends in a byte of padding.
  const int width = static_cast<int>(colours.size());
  Frame rgb(width, 2, 0xEE), hls(width, 2, 0xEE), back(width, 2, 0xEE);
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < 2; ++y)
      for (int c = 0; c < 3; ++c) rgb.At(x, y)[c] = uint8_t(colours[size_t(x)][size_t(c)]);
  IplImage* a = Header(rgb);
  IplImage* b = Header(hls);
  IplImage* c = Header(back);
  ASSERT_NE(a, nullptr);
  iplRGB2HLS(a, b);
  iplHLS2RGB(b, c);
  for (int x = 0; x < width; ++x) {
    SCOPED_TRACE(std::to_string(colours[size_t(x)][0]) + "," + std::to_string(colours[size_t(x)][1]) + "," +
                 std::to_string(colours[size_t(x)][2]));
    const uint8_t* p = hls.At(x, 1);
    if (table[size_t(x)][2] != 0) {
      EXPECT_LE(HueDistance(p[0], table[size_t(x)][0]), 1);
    }
    EXPECT_NEAR(p[1], table[size_t(x)][1], 1);
    EXPECT_NEAR(p[2], table[size_t(x)][2], 1);
    // A hue step of 2 degrees moves the middle channel by up to a 60th of
    // the colour's range; lightness and saturation round by half a step.
    const auto& colour = colours[size_t(x)];
    const int range = std::max({colour[0], colour[1], colour[2]}) - std::min({colour[0], colour[1], colour[2]});
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back.At(x, 1)[k], colour[size_t(k)], range / 60.0 + 2.0) << k;
  }
  // The padding behind each row is left alone.
  for (int y = 0; y < 2; ++y)
    for (int at = width * 3; at < hls.stride; ++at) EXPECT_EQ(hls.bytes[size_t(y) * hls.stride + at], 0xEE);
  // Pictures of other sizes or kinds are not touched.
  Frame small(3, 2, 0x11);
  IplImage* d = Header(small);
  iplRGB2HLS(a, d);
  EXPECT_EQ(small.bytes, std::vector<uint8_t>(small.bytes.size(), 0x11));
  iplRGB2HLS(nullptr, d);
  iplDeallocate(a, IPL_IMAGE_HEADER);
  iplDeallocate(b, IPL_IMAGE_HEADER);
  iplDeallocate(c, IPL_IMAGE_HEADER);
  iplDeallocate(d, IPL_IMAGE_HEADER);
}
