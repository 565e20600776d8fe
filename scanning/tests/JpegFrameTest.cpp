// JPEG frames decoded into the decoder state's packed picture, judged
// against ImageMagick's own decode of the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/testing/Tool.h"
#include "scanning/JpegFrame.h"
#include "video/PackedPicture.h"

namespace {

using sonvera::testing::RunTool;

std::string MakeJpeg(std::vector<std::string> args) {
  std::vector<std::string> argv{"convert"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.insert(argv.end(), {"-quality", "92", "jpeg:-"});
  auto r = RunTool(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// ImageMagick's pixels of a JPEG: rows from the top, red, green, blue.
std::string RgbOf(const std::string& jpeg) {
  auto r = RunTool({"convert", "jpeg:-", "-depth", "8", "rgb:-"}, jpeg);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct Decoder {
  JpegFrameDecoder state{};
  ~Decoder() { ReleaseJpegFrameDecoder(&state); }
  int Decode(const std::string& jpeg, BITMAPINFOHEADER** out) {
    return DecodeJpegFrame(&state, Bytes(jpeg), static_cast<uint32_t>(jpeg.size()), out);
  }
};

// The picture against ImageMagick's decode (both are libjpeg's IDCTs, but
// upsampling may differ a little): every pixel within a few steps, the
// bottom row first, blue-green-red, rows padded to four bytes.
void ExpectPictureOf(const BITMAPINFOHEADER* picture, const std::string& jpeg, int width, int height) {
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->biSize, 40u);
  EXPECT_EQ(picture->biWidth, width);
  EXPECT_EQ(picture->biHeight, height);
  EXPECT_EQ(picture->biBitCount, 24);
  const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
  EXPECT_EQ(picture->biSizeImage, stride * uint32_t(height));
  const std::string rgb = RgbOf(jpeg);
  ASSERT_EQ(rgb.size(), size_t(width) * height * 3);
  const uint8_t* pixels = reinterpret_cast<const uint8_t*>(picture) + 40;
  int worst = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* ours = pixels + size_t(height - 1 - y) * stride + size_t(x) * 3;
      const uint8_t* theirs = Bytes(rgb) + (size_t(y) * width + x) * 3;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(ours[2 - c]) - int(theirs[c])));
    }
  EXPECT_LE(worst, 6) << width << "x" << height;
}

TEST(JpegFrame, DecodesIntoThePackedPicture) {
  // Red over green over blue: a picture upside down or in the wrong colour
  // order would differ by far more than the tolerance.
  const std::string bands = MakeJpeg({"-size", "13x4", "xc:#FF0000", "-size", "13x4", "xc:#00FF00", "-size", "13x4",
                                      "xc:#0000FF", "-append"});
  const std::string plasma = MakeJpeg({"-seed", "7", "-size", "64x48", "plasma:fractal"});
  Decoder d;
  BITMAPINFOHEADER* out = nullptr;
  ASSERT_EQ(d.Decode(bands, &out), 1);
  EXPECT_EQ(out, d.state.picture);
  ExpectPictureOf(out, bands, 13, 12);
  // The top band is red: it lies in the last rows of the block.
  const uint8_t* top = reinterpret_cast<const uint8_t*>(out) + 40 + 11 * 40 + 6 * 3;
  EXPECT_GT(top[2], 240);
  EXPECT_LT(top[1], 15);
  EXPECT_LT(top[0], 15);

  ASSERT_EQ(d.Decode(plasma, &out), 1);
  ExpectPictureOf(out, plasma, 64, 48);
}

TEST(JpegFrame, FramesOfOneSizeReuseOnePicture) {
  const std::string a = MakeJpeg({"-size", "30x20", "xc:#204060"});
  const std::string b = MakeJpeg({"-size", "30x20", "xc:#C08020"});
  const std::string other = MakeJpeg({"-size", "17x33", "xc:#808080"});
  Decoder d;
  BITMAPINFOHEADER* first = nullptr;
  ASSERT_EQ(d.Decode(a, &first), 1);
  BITMAPINFOHEADER* second = nullptr;
  ASSERT_EQ(d.Decode(b, &second), 1);
  EXPECT_EQ(second, first);
  ExpectPictureOf(second, b, 30, 20);

  // Another size replaces the held picture.
  BITMAPINFOHEADER* third = nullptr;
  ASSERT_EQ(d.Decode(other, &third), 1);
  EXPECT_EQ(third, d.state.picture);
  ExpectPictureOf(third, other, 17, 33);
  // And back: the picture follows each change of size.
  ASSERT_EQ(d.Decode(a, &third), 1);
  ExpectPictureOf(third, a, 30, 20);
}

TEST(JpegFrame, RefusedFrames) {
  const std::string good = MakeJpeg({"-seed", "3", "-size", "24x16", "plasma:fractal"});
  Decoder d;
  BITMAPINFOHEADER* out = nullptr;
  // Without an out pointer nothing happens, not even a picture.
  EXPECT_EQ(DecodeJpegFrame(&d.state, Bytes(good), uint32_t(good.size()), nullptr), 0);
  EXPECT_EQ(d.state.picture, nullptr);

  ASSERT_EQ(d.Decode(good, &out), 1);
  BITMAPINFOHEADER* held = out;
  std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(held), reinterpret_cast<uint8_t*>(held) + 40 + held->biSizeImage);

  // Bytes that are no JPEG: 0, the out pointer and the held picture as
  // they were.
  BITMAPINFOHEADER* untouched = reinterpret_cast<BITMAPINFOHEADER*>(uintptr_t(8));
  const std::string text = "GIF89a and then nothing of a JPEG";
  EXPECT_EQ(d.Decode(text, &untouched), 0);
  EXPECT_EQ(untouched, reinterpret_cast<BITMAPINFOHEADER*>(uintptr_t(8)));
  EXPECT_EQ(DecodeJpegFrame(&d.state, nullptr, 0, &untouched), 0);
  EXPECT_EQ(d.state.picture, held);
  EXPECT_EQ(std::memcmp(before.data(), held, before.size()), 0);

  // A frame of another size whose data is cut: its header is read, the new
  // picture stays held, the decode fails.
  const std::string big = MakeJpeg({"-seed", "5", "-size", "90x70", "plasma:fractal"});
  const std::string cut = big.substr(0, big.size() / 2);
  EXPECT_EQ(d.Decode(cut, &untouched), 0);
  EXPECT_EQ(untouched, reinterpret_cast<BITMAPINFOHEADER*>(uintptr_t(8)));
  ASSERT_NE(d.state.picture, nullptr);
  EXPECT_EQ(d.state.picture->biWidth, 90);
  EXPECT_EQ(d.state.picture->biHeight, 70);

  // Every cut of a good frame is refused or decoded, never more.
  for (size_t n = 0; n < good.size(); n += 7) {
    const std::string part = good.substr(0, n);
    BITMAPINFOHEADER* p = nullptr;
    const int result = d.Decode(part, &p);
    EXPECT_EQ(result == 1, p != nullptr) << n;
  }
  // The whole frame still decodes after all of that.
  ASSERT_EQ(d.Decode(good, &out), 1);
  ExpectPictureOf(out, good, 24, 16);
}

// Frames of other makers and layouts: ffmpeg's motion-JPEG encoder (4:2:0,
// odd sizes), progressive and greyscale pictures of ImageMagick.
TEST(JpegFrame, FramesOfOtherMakersAndLayouts) {
  auto ffmpeg = RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=33x17:rate=1", "-frames:v", "1",
                         "-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-f", "image2pipe", "-"});
  ASSERT_EQ(ffmpeg.exitCode, 0) << ffmpeg.err;
  const struct {
    const char* what;
    std::string jpeg;
    int width, height;
  } frames[] = {
      {"ffmpeg 4:2:0", ffmpeg.out, 33, 17},
      {"progressive", MakeJpeg({"-seed", "7", "-size", "41x29", "plasma:fractal", "-interlace", "Plane"}), 41, 29},
      {"greyscale", MakeJpeg({"-seed", "9", "-size", "20x12", "plasma:fractal", "-colorspace", "Gray"}), 20, 12},
  };
  Decoder d;
  for (const auto& f : frames) {
    BITMAPINFOHEADER* out = nullptr;
    ASSERT_EQ(d.Decode(f.jpeg, &out), 1) << f.what;
    ExpectPictureOf(out, f.jpeg, f.width, f.height);
  }
}

// Damaged frames (bytes changed, cut, grown): refused, or decoded into a
// picture of the size their header gives; never a crash.
TEST(JpegFrame, DamagedFramesAreRefusedWithoutHarm) {
  const std::string good = MakeJpeg({"-seed", "11", "-size", "32x24", "plasma:fractal"});
  std::mt19937 random(20261228u);
  Decoder d;
  int refused = 0;
  for (int i = 0; i < 600; ++i) {
    std::string bad = good;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int k = 0; k < changes; ++k) {
      const size_t at = random() % bad.size();
      switch (random() % 3) {
        case 0: bad[at] = static_cast<char>(random()); break;
        case 1: bad.erase(at, 1 + random() % 16); break;
        default: bad.insert(at, std::string(1 + random() % 16, static_cast<char>(random())));
      }
      if (bad.empty()) bad = "x";
    }
    BITMAPINFOHEADER* out = nullptr;
    if (d.Decode(bad, &out) == 0) {
      EXPECT_EQ(out, nullptr);
      ++refused;
      continue;
    }
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out, d.state.picture);
    EXPECT_GT(out->biWidth, 0);
    EXPECT_GT(out->biHeight, 0);
  }
  // Most of them are damaged beyond a decode.
  EXPECT_GT(refused, 300);
  BITMAPINFOHEADER* out = nullptr;
  ASSERT_EQ(d.Decode(good, &out), 1);
  ExpectPictureOf(out, good, 32, 24);
}

TEST(JpegFrame, ReleaseFreesEveryMemberOnce) {
  JpegFrameDecoder state{};
  state.buffer = static_cast<uint8_t*>(std::malloc(100));
  state.buffer2 = static_cast<uint8_t*>(std::malloc(50));
  CreatePackedPicture(&state.picture2, 8, 8, 24);
  const std::string jpeg = MakeJpeg({"-size", "8x8", "xc:white"});
  BITMAPINFOHEADER* out = nullptr;
  ASSERT_EQ(DecodeJpegFrame(&state, Bytes(jpeg), uint32_t(jpeg.size()), &out), 1);
  EXPECT_NE(state.picture, state.picture2);
  EXPECT_EQ(ReleaseJpegFrameDecoder(&state), nullptr);
  EXPECT_EQ(state.buffer, nullptr);
  EXPECT_EQ(state.buffer2, nullptr);
  EXPECT_EQ(state.picture, nullptr);
  EXPECT_EQ(state.picture2, nullptr);
  // Twice is harmless, and so is no state.
  EXPECT_EQ(ReleaseJpegFrameDecoder(&state), nullptr);
  EXPECT_EQ(ReleaseJpegFrameDecoder(nullptr), nullptr);
}

}  // namespace
