// The frame fades, colour effects and the layer mixer against their
// definitions and against ffmpeg's blend, overlay, flips and negate of the
// same pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/Tool.h"
#include "visuals/pictures/BitmapFades.h"
#include "visuals/pictures/FastMem.h"
#include "visuals/pictures/LayerMixer.h"

namespace {

using sonvera::testing::RunTool;

class FeatureScope {
 public:
  FeatureScope(int sse2, int sse, int mmx) : m_saved(ProcessorFeatures()) {
    ProcessorFeatures().useSSE2 = sse2;
    ProcessorFeatures().useSSE = sse;
    ProcessorFeatures().sseUsable = 1;
    ProcessorFeatures().useMMX = mmx;
  }
  ~FeatureScope() { ProcessorFeatures() = m_saved; }

 private:
  SProcessorFeatures m_saved;
};

// A bottom-up frame with 16-byte aligned bits.
struct SFrame {
  int width, height, stride;
  std::vector<BYTE> store;
  BYTE* bits;
  SFrame(int w, int h) : width(w), height(h), stride(FrameStride24(w)), store(static_cast<size_t>(stride) * h + 64) {
    bits = store.data() + ((16 - (reinterpret_cast<uintptr_t>(store.data()) & 15)) & 15);
  }
  size_t Size() const { return static_cast<size_t>(stride) * height; }
  // (x, y) from the top.
  BYTE* At(int x, int y) { return bits + static_cast<size_t>(height - 1 - y) * stride + x * 3; }
  // Takes a top-down bgr24 picture as ffmpeg writes it.
  void FromRaw(const std::string& raw) {
    for (int y = 0; y < height; ++y) std::memcpy(At(0, y), raw.data() + static_cast<size_t>(y) * width * 3, width * 3);
  }
};

std::string Raw(const std::vector<std::string>& inputs, const std::string& graph, int w, int h) {
  std::vector<std::string> argv = {"ffmpeg", "-v", "error"};
  for (const std::string& in : inputs) {
    argv.insert(argv.end(), {"-f", "lavfi", "-i", in});
  }
  if (!graph.empty()) argv.insert(argv.end(), {"-filter_complex", graph});
  argv.insert(argv.end(), {"-frames:v", "1", "-pix_fmt", "bgr24", "-f", "rawvideo", "-"});
  const auto r = RunTool(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.size(), static_cast<size_t>(w) * h * 3) << r.err;
  return r.out.size() == static_cast<size_t>(w) * h * 3 ? r.out : std::string(static_cast<size_t>(w) * h * 3, '\0');
}

int WorstDifference(SFrame& frame, const std::string& raw) {
  int worst = 0;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width * 3; ++x)
      worst = std::max(worst, std::abs(frame.At(0, y)[x] - static_cast<uint8_t>(raw[static_cast<size_t>(y) * frame.width * 3 + x])));
  return worst;
}

constexpr int kW = 96, kH = 64;
const std::string kFirst = "testsrc2=s=96x64:d=1,format=gbrp";
const std::string kSecond = "mandelbrot=s=96x64:end_pts=1,format=gbrp";

struct SPath {
  const char* name;
  int sse2, sse, mmx;
};
const SPath kPaths[] = {{"sse2", 1, 1, 1}, {"sse", 0, 1, 1}, {"mmx", 0, 0, 1}, {"bytes", 0, 0, 0}};

// The cross-fade of two pictures by its level beside ffmpeg's normal blend
// with the opacity level/255, on every path.
TEST(FadeMix, CrossfadeMatchesFfmpegBlendOnEveryPath) {
  for (const int level : {0, 40, 128, 200, 255}) {
    const double opacity = level / 255.0;
    const std::string expected = Raw({kFirst, kSecond},
                                     "[0][1]blend=all_mode=normal:all_opacity=" +
                                         std::to_string(opacity),
                                     kW, kH);
    for (const SPath& path : kPaths) {
      FeatureScope scope(path.sse2, path.sse, path.mmx);
      SFrame frame(kW, kH), second(kW, kH);
      frame.FromRaw(Raw({kFirst}, "", kW, kH));
      second.FromRaw(Raw({kSecond}, "", kW, kH));
      CFadeMix fade(level);
      fade.Mix(frame.bits, second.bits, kW, kH);
      EXPECT_LE(WorstDifference(frame, expected), 2) << path.name << " level " << level;
    }
  }
}

// The byte path by its definition: level 255 takes a byte x to x - 1 and
// ignores the second picture; level 0 gives (second * 255) >> 8; a fixed
// weight whose sum with the level reaches 256 is one sum clamped at 255.
TEST(FadeMix, BytePathFollowsItsDefinition) {
  FeatureScope scope(0, 0, 0);
  struct SCase {
    int level;
    int fixed;  // -1: none
    int frame, second, want;
  };
  const SCase cases[] = {{255, -1, 200, 7, 199}, {255, -1, 1, 255, 0},   {0, -1, 9, 200, 199},
                         {0, -1, 9, 255, 254},   {128, 200, 255, 255, 255}, {100, 100, 200, 100, 117}};
  for (const SCase& c : cases) {
    // Fewer than 16 bytes, then a larger frame: every byte the same.
    for (const int w : {3, 40}) {
      SFrame frame(w, 2), second(w, 2);
      std::fill(frame.bits, frame.bits + frame.Size(), static_cast<BYTE>(c.frame));
      std::fill(second.bits, second.bits + second.Size(), static_cast<BYTE>(c.second));
      CFadeMix fade(c.level);
      if (c.fixed >= 0) fade.SetFixedWeight(c.fixed);
      fade.Mix(frame.bits, second.bits, w, 2);
      for (size_t i = 0; i < frame.Size(); ++i) ASSERT_EQ(frame.bits[i], c.want) << "level " << c.level << " at " << i;
    }
  }
}

// The half-size mode copies the middle of the layer's rectangle over the
// frame exactly as ffmpeg's overlay of that cropped part; the cross-fade
// mode is ffmpeg's blend; a rectangle wider than the frame is cut.
TEST(LayerMixer, HalfSizeAndCrossfadeMatchFfmpeg) {
  SetLayerOpacity(255);
  struct SCase {
    DWORD mode;
    int x, y, w, h;
    std::string graph;
  };
  const SCase cases[] = {
      {kMixHalfSize, 8, 4, 64, 40, "[1]crop=32:20:24:14[c];[0][c]overlay=24:14:format=gbrp"},
      {kMixHalfSize, 40, 0, 400, 64, "[1]crop=28:32:54:16[c];[0][c]overlay=54:16:format=gbrp"},
      {kMixHalfSize, -1, 0, 1, 1, "[0][1]overlay=0:0:format=gbrp"},
      {kMixCrossfade, -1, 0, 1, 1, "[0][1]blend=all_mode=normal:all_opacity=0.301961"},
  };
  for (const SCase& c : cases) {
    SFrame frame(kW, kH), layer(kW, kH);
    frame.FromRaw(Raw({kFirst}, "", kW, kH));
    layer.FromRaw(Raw({kSecond}, "", kW, kH));
    SVideoSlot slot;
    slot.mix.mode = c.mode;
    slot.mix.x = c.x, slot.mix.y = c.y, slot.mix.width = c.w, slot.mix.height = c.h;
    slot.mix.crossfadeLevel = 77;  // 0.301961 of 255
    MixVideoLayer(slot, 2, 2, frame.bits, layer.bits, layer.Size(), kW, kH);
    EXPECT_LE(WorstDifference(frame, Raw({kFirst, kSecond}, c.graph, kW, kH)), c.mode == kMixHalfSize ? 0 : 2)
        << c.graph;
  }
}

// The keys by their definitions: which layer pixels are drawn.
TEST(LayerMixer, KeysDrawTheLayerPixelsTheirRulesLetThrough) {
  struct SCase {
    const char* name;
    DWORD mode;
    int opacity;
    BYTE blue, green, red;  // the layer pixel
    bool drawn;
  };
  const SCase cases[] = {
      {"range, inside", kMixColourRangeKey, 255, 0, 255, 0, false},
      {"range, red outside", kMixColourRangeKey, 255, 0, 255, 20, true},
      {"range, within the widening", kMixColourRangeKey, 255, 0, 195, 14, false},
      {"blue under 70", kMixBlueKey, 255, 60, 0, 0, true},
      {"blue under 70, translucent", kMixBlueKey, 200, 60, 0, 0, false},
      {"blue above green and red", kMixBlueKey, 255, 200, 10, 10, false},
      {"white key, bright", kMixWhiteKey, 255, 250, 250, 250, false},
      {"white key, one dark channel", kMixWhiteKey, 255, 250, 100, 250, true},
      {"black key, dark", kMixBlackKey, 255, 10, 10, 10, false},
      {"black key, red at the level", kMixBlackKey, 255, 10, 10, 30, true},
      {"green key, green", kMixGreenKey, 255, 0, 255, 0, false},
      {"green key, grey", kMixGreenKey, 255, 128, 128, 128, true},
      {"green key, translucent", kMixGreenKey, 128, 128, 128, 128, false},
  };
  for (const SCase& c : cases) {
    SetLayerOpacity(c.opacity);
    SFrame frame(8, 4), layer(8, 4);
    std::fill(frame.bits, frame.bits + frame.Size(), BYTE{33});
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) {
        BYTE* p = layer.At(x, y);
        p[0] = c.blue, p[1] = c.green, p[2] = c.red;
      }
    SVideoSlot slot;
    slot.mix.mode = c.mode;
    slot.mix.x = 2, slot.mix.y = 1, slot.mix.width = 3, slot.mix.height = 2;
    slot.mix.redMin = 0, slot.mix.redMax = 10, slot.mix.greenMin = 200, slot.mix.greenMax = 255;
    slot.mix.blueMin = 0, slot.mix.blueMax = 10;
    slot.mix.blueFactor = 255;
    slot.mix.whiteKey = 200;
    slot.mix.blackKey = 30;
    MixVideoLayer(slot, 2, 2, frame.bits, layer.bits, layer.Size(), 8, 4);
    const BYTE* inside = frame.At(3, 2);
    const bool changed = inside[0] != 33 || inside[1] != 33 || inside[2] != 33;
    EXPECT_EQ(changed, c.drawn) << c.name;
    // Outside the rectangle nothing changes.
    EXPECT_EQ(frame.At(0, 0)[0], 33) << c.name;
    EXPECT_EQ(frame.At(7, 3)[1], 33) << c.name;
    EXPECT_EQ(frame.At(5, 2)[2], 33) << c.name;
    if (c.drawn && c.opacity == 255) {
      EXPECT_EQ(inside[0], c.blue) << c.name;
      EXPECT_EQ(inside[2], c.red) << c.name;
    }
  }
  SetLayerOpacity(255);
}

// The first slot, a single slot, an empty rectangle and a missing layer
// leave the frame alone.
TEST(LayerMixer, NothingHappensForTheRefusedInputs) {
  SetLayerOpacity(255);
  SFrame layer(8, 4);
  std::fill(layer.bits, layer.bits + layer.Size(), BYTE{200});
  struct SCase {
    int number, count, width;
    bool withLayer;
  };
  for (const SCase c : {SCase{1, 2, 8, true}, SCase{2, 1, 8, true}, SCase{2, 2, 0, true}, SCase{2, 2, 8, false}}) {
    SFrame frame(8, 4);
    std::fill(frame.bits, frame.bits + frame.Size(), BYTE{5});
    SVideoSlot slot;
    slot.mix.mode = kMixHalfSize;
    slot.mix.x = 0, slot.mix.y = 0, slot.mix.width = c.width, slot.mix.height = 4;
    MixVideoLayer(slot, c.number, c.count, frame.bits, c.withLayer ? layer.bits : nullptr, layer.Size(), 8, 4);
    EXPECT_TRUE(std::all_of(frame.bits, frame.bits + frame.Size(), [](BYTE b) { return b == 5; }))
        << c.number << "/" << c.count << " width " << c.width;
  }
}

// A relief whose threshold no gradient reaches gives the picture back; a
// relief picture with an edge displaces the picture there.
TEST(LayerMixer, ReliefKeepsFlatPartsAndMovesEdges) {
  SFrame picture(16, 8), relief(16, 8), original(16, 8);
  for (size_t i = 0; i < picture.Size(); ++i) picture.bits[i] = static_cast<BYTE>(i * 7);
  std::memcpy(original.bits, picture.bits, picture.Size());
  std::fill(relief.bits, relief.bits + relief.Size(), BYTE{0});
  CReliefEff(10000, 2, 2, 15).Apply(picture.bits, relief.bits, 16, 8);
  EXPECT_EQ(std::memcmp(picture.bits, original.bits, picture.Size()), 0);
  // A bright column in the relief: the pixels beside it are no longer the
  // picture's own, the top memory row stays.
  std::fill(relief.bits, relief.bits + relief.Size(), BYTE{0});
  for (int r = 0; r < 8; ++r) std::memset(relief.bits + r * relief.stride + 8 * 3, 90, 3);
  CReliefEff(5, 2, 2, 15).Apply(picture.bits, relief.bits, 16, 8);
  EXPECT_NE(std::memcmp(picture.bits + 8 * 3, original.bits + 8 * 3, 3), 0);
  EXPECT_EQ(std::memcmp(picture.bits + 7 * picture.stride, original.bits + 7 * picture.stride, picture.stride), 0);
  EXPECT_EQ(std::memcmp(picture.bits + 2 * 3, original.bits + 2 * 3, 3), 0);
}

// The colour fade subtracts its level from every byte, saturating at 0.
TEST(BitmapFades, ColourFadeSubtractsTheLevelFromEveryByte) {
  for (const size_t size : {size_t{1}, size_t{1023}, size_t{1024}, size_t{5000}}) {
    for (const int level : {0, 1, 100, 255}) {
      std::vector<BYTE> bytes(size + 1, 77);
      for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(i * 13);
      ApplyColourFade(bytes.data(), size, level);
      for (size_t i = 0; i < size; ++i) {
        const int before = static_cast<BYTE>(i * 13);
        ASSERT_EQ(bytes[i], std::max(0, before - level)) << size << " at " << i;
      }
      EXPECT_EQ(bytes[size], 77);
    }
  }
}

// The flips and the negative beside ffmpeg's vflip, hflip and negate.
TEST(BitmapFades, FlipsAndNegativeMatchFfmpeg) {
  struct SCase {
    uint32_t flags;
    const char* filter;
  };
  const SCase cases[] = {{kDibFlipVertical, "vflip"},
                         {kDibFlipHorizontal, "hflip"},
                         {kDibFlipVertical | kDibFlipHorizontal, "vflip,hflip"},
                         {kDibNegative, "negate"},
                         {kDibThreshold, "lutrgb=r='if(gte(val\\,128)\\,255\\,0)':g='if(gte(val\\,128)\\,255\\,0)':b='if(gte(val\\,128)\\,255\\,0)'"}};
  for (const SPath& path : kPaths) {
    FeatureScope scope(path.sse2, path.sse, path.mmx);
    for (const SCase& c : cases) {
      SFrame frame(kW, kH);
      frame.FromRaw(Raw({kFirst}, "", kW, kH));
      ApplyDIBEffectFlags(c.flags, frame.bits, frame.Size(), kW, kH);
      EXPECT_EQ(WorstDifference(frame, Raw({kFirst}, std::string("[0]") + c.filter, kW, kH)), 0)
          << path.name << " " << c.filter;
    }
  }
}

// The effects of the flag word by their definitions: mirrors, greyscale
// of each path, channel rotations, posterisation and levels; the padding
// of the rows is left alone by the pixel effects.
TEST(BitmapFades, EffectFlagsFollowTheirDefinitions) {
  {
    // An odd height: the mirror keeps the middle row.
    SFrame frame(4, 5);
    for (int r = 0; r < 5; ++r) std::memset(frame.bits + r * frame.stride, r + 1, frame.stride);
    ApplyDIBEffectFlags(kDibMirrorTopDown, frame.bits, frame.Size(), 4, 5);
    const int want[5] = {5, 4, 3, 4, 5};
    for (int r = 0; r < 5; ++r) EXPECT_EQ(frame.bits[r * frame.stride], want[r]) << r;
  }
  {
    SFrame frame(5, 1);
    for (int p = 0; p < 5; ++p) std::memset(frame.bits + p * 3, p + 1, 3);
    ApplyDIBEffectFlags(kDibMirrorLeftRight, frame.bits, frame.Size(), 5, 1);
    const int want[5] = {1, 2, 3, 2, 1};
    for (int p = 0; p < 5; ++p) EXPECT_EQ(frame.bits[p * 3], want[p]) << p;
  }
  {
    // Greyscale of pure red: 85 by the byte rule; 128 inside a whole block
    // of 16 pixels on the SSE2 path, (255 * 85) >> 8 in the row's tail.
    for (const SPath& path : {kPaths[0], kPaths[3]}) {
      FeatureScope scope(path.sse2, path.sse, path.mmx);
      SFrame frame(40, 2);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 40; ++x) frame.At(x, y)[2] = 255;
      ApplyDIBEffectFlags(kDibGreyscale, frame.bits, frame.Size(), 40, 2);
      const bool sse2 = path.sse2 != 0;
      EXPECT_EQ(frame.At(0, 1)[0], sse2 ? 128 : 85) << path.name;  // aligned row start
      EXPECT_EQ(frame.At(15, 1)[1], sse2 ? 128 : 85) << path.name;
      EXPECT_EQ(frame.At(39, 1)[2], sse2 ? 84 : 85) << path.name;
    }
  }
  struct SPixel {
    uint32_t flags;
    BYTE in[3];
    BYTE out[3];
  };
  const SPixel pixels[] = {{kDibRotateGreen, {1, 2, 3}, {2, 3, 1}},   {kDibRotateRed, {1, 2, 3}, {3, 1, 2}},
                           {kDibPosterise, {0xFF, 0xFF, 0xFF}, {0x70, 0x70, 0xE0}},
                           {kDibEightLevels, {0, 0x45, 0xFF}, {31, 0x5F, 0xFF}},
                           {kDibFourLevels, {0, 0x45, 0xC1}, {63, 0x7F, 0xFF}}};
  for (const SPath& path : kPaths) {
    FeatureScope scope(path.sse2, path.sse, path.mmx);
    for (const SPixel& p : pixels) {
      SFrame frame(3, 2);  // 9 bytes of pixels, 3 of padding per row
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) std::memcpy(frame.At(x, y), p.in, 3);
      for (int r = 0; r < 2; ++r) std::memset(frame.bits + r * frame.stride + 9, 0x11, 3);
      ApplyDIBEffectFlags(p.flags, frame.bits, frame.Size(), 3, 2);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(frame.At(2, 1)[c], p.out[c]) << path.name << " " << std::hex << p.flags;
      if (p.flags != kDibEightLevels && p.flags != kDibFourLevels) {
        EXPECT_EQ(frame.bits[9], 0x11) << path.name << " " << std::hex << p.flags;
      }
    }
  }
}

// The scaled copy: a 2 x 2 picture into 4 x 4 takes source rows 0, 0, 0, 1
// and columns 0, 1, 1, 1; an unscaled copy lands at its place; other
// formats are refused.
TEST(BitmapFades, StretchCopyTakesRowsAndColumnsByItsSteps) {
  auto packed = [](int w, int h) {
    std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(FrameStride24(w)) * h, 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    header->biSize = 40, header->biWidth = w, header->biHeight = h, header->biPlanes = 1, header->biBitCount = 24;
    return block;
  };
  auto pixel = [](std::vector<BYTE>& block, int w, int row, int col) {
    return block.data() + sizeof(BITMAPINFOHEADER) + static_cast<size_t>(row) * FrameStride24(w) + col * 3;
  };
  std::vector<BYTE> source = packed(2, 2), dest = packed(4, 4);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      pixel(source, 2, r, c)[0] = static_cast<BYTE>(10 * (r + 1));
      pixel(source, 2, r, c)[1] = static_cast<BYTE>(c + 1);
    }
  ASSERT_EQ(StretchCopyDIB24(reinterpret_cast<BITMAPINFOHEADER*>(source.data()),
                             reinterpret_cast<BITMAPINFOHEADER*>(dest.data()), 0, 0, 4, 4),
            1);
  const int rows[4] = {10, 10, 10, 20}, cols[4] = {1, 2, 2, 2};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(pixel(dest, 4, r, c)[0], rows[r]) << r << "," << c;
      EXPECT_EQ(pixel(dest, 4, r, c)[1], cols[c]) << r << "," << c;
    }
  // Unscaled at (1, 1) from the top of a 4 x 4 frame: memory rows 1 and 2.
  std::vector<BYTE> frame = packed(4, 4);
  ASSERT_EQ(StretchCopyDIB24(reinterpret_cast<BITMAPINFOHEADER*>(source.data()),
                             reinterpret_cast<BITMAPINFOHEADER*>(frame.data()), 1, 1, 2, 2),
            1);
  EXPECT_EQ(pixel(frame, 4, 1, 1)[0], 10);
  EXPECT_EQ(pixel(frame, 4, 2, 2)[0], 20);
  EXPECT_EQ(pixel(frame, 4, 3, 1)[0], 0);
  EXPECT_EQ(pixel(frame, 4, 1, 0)[0], 0);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(source.data());
  header->biBitCount = 8;
  EXPECT_EQ(StretchCopyDIB24(header, reinterpret_cast<BITMAPINFOHEADER*>(dest.data()), 0, 0, 4, 4), 0);
  header->biBitCount = 24;
  header->biCompression = BI_RLE8;
  EXPECT_EQ(StretchCopyDIB24(header, reinterpret_cast<BITMAPINFOHEADER*>(dest.data()), 0, 0, 4, 4), 0);
  header->biCompression = BI_RGB;
  EXPECT_EQ(StretchCopyDIB24(header, reinterpret_cast<BITMAPINFOHEADER*>(dest.data()), 0, 0, 0, 4), 0);
}

TEST(BitmapFades, DibCorrectFlipsAndWritesBack) {
  RECT rect{0, 10, 50, 30};
  {
    COVDIBCorrect correct(&rect, 100);
    EXPECT_EQ(correct.Flip(), 90);
    EXPECT_EQ(rect.top, 10);  // written back only at the end
  }
  EXPECT_EQ(rect.top, 70);
  EXPECT_EQ(rect.bottom, 90);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, 50);
  // A height of 0 keeps the shared one.
  RECT second{0, 0, 1, 100};
  {
    COVDIBCorrect correct(&second, 0);
    correct.Flip();
  }
  EXPECT_EQ(second.top, 0);
  EXPECT_EQ(second.bottom, 100);
}

}  // namespace
