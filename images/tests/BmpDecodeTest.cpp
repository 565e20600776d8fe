// BMP pictures as covers: ImageMagick's BMPs of every depth decode to the
// pixels ImageMagick itself reads from them; the pixels start where the
// file header says, also when a gap follows the headers; headers whose
// offset or sizes lie are refused.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "images/CoverImaging.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

namespace {

std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
uint32_t Get32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// The decoded picture as top-down RGB bytes.
bool Decode(const std::string& bytes, std::string& rgb, int& width, int& height) {
  COV_DIB picture;
  if (!covers::DecodePicture(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), picture)) return false;
  width = picture.GetWidth();
  height = picture.GetHeight();
  rgb.clear();
  for (int y = 0; y < height; ++y) {
    const BYTE* row = picture.Row(y);
    for (int x = 0; x < width; ++x) {
      rgb += static_cast<char>(row[x * 3 + 2]);
      rgb += static_cast<char>(row[x * 3 + 1]);
      rgb += static_cast<char>(row[x * 3 + 0]);
    }
  }
  return true;
}

// What ImageMagick reads from the file, top-down RGB.
std::string ReferenceRgb(const fs::path& file) {
  const fs::path raw = file.string() + ".rgb";
  EXPECT_EQ(RunTool({"convert", file.string(), "-alpha", "off", "-depth", "8", "rgb:" + raw.string()}).exitCode, 0);
  return FileBytes(raw);
}

class BmpDecodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(sonvera::testing::TestRoot()) / "bmpdecode";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // 37 x 23: rows that need padding at every depth; colours that change
    // along both sides.
    source_ = dir_ / "source.png";
    ASSERT_EQ(RunTool({"convert", "-size", "37x23", "gradient:rgb(250,20,40)-rgb(10,200,230)", "-fill",
                       "rgb(240,240,20)", "-draw", "rectangle 3,4 12,9", "-fill", "black", "-draw",
                       "rectangle 20,12 30,20", source_.string()})
                  .exitCode,
              0);
  }
  fs::path dir_, source_;
};

TEST_F(BmpDecodeTest, EveryDepthDecodesToThePixelsImageMagickReads) {
  struct Case {
    const char* what;
    std::vector<std::string> options;  // between the source and the BMP
    const char* prefix;
    int bits;
  } cases[] = {
      {"24 bits", {}, "BMP3:", 24},
      {"8 bits with a palette", {"-type", "Palette", "-colors", "200"}, "BMP3:", 8},
      {"4 bits", {"-type", "Palette", "-colors", "12"}, "BMP3:", 4},
      {"1 bit", {"-type", "Bilevel"}, "BMP3:", 1},
      {"32 bits with alpha (V5 header)", {"-alpha", "on", "-channel", "A", "-evaluate", "set", "100%", "+channel"},
       "BMP:", 32},
      {"16 bits, bit fields 565", {"-define", "bmp:subtype=RGB565"}, "BMP:", 16},
  };
  for (const Case& c : cases) {
    const fs::path bmp = dir_ / (std::to_string(c.bits) + ".bmp");
    std::vector<std::string> args{"convert", source_.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(std::string(c.prefix) + bmp.string());
    ASSERT_EQ(RunTool(args).exitCode, 0) << c.what;
    const std::string bytes = FileBytes(bmp);
    ASSERT_GE(bytes.size(), 54u) << c.what;
    ASSERT_EQ(static_cast<unsigned char>(bytes[28]) | (static_cast<unsigned char>(bytes[29]) << 8), c.bits) << c.what;
    std::string rgb;
    int width = 0, height = 0;
    ASSERT_TRUE(Decode(bytes, rgb, width, height)) << c.what;
    EXPECT_EQ(width, 37) << c.what;
    EXPECT_EQ(height, 23) << c.what;
    EXPECT_TRUE(rgb == ReferenceRgb(bmp)) << c.what << ": the pixels differ from ImageMagick's";
  }
}

// The pixels start at the header's offset: 24-bit and 8-bit pictures with
// 64 bytes of filler between the headers (and palette) and the pixels
// decode as ImageMagick reads them, not from offset 54.
TEST_F(BmpDecodeTest, ThePixelsStartWhereTheFileHeaderSays) {
  for (const char* kind : {"24", "8"}) {
    const fs::path plain = dir_ / (std::string("plain") + kind + ".bmp");
    std::vector<std::string> args{"convert", source_.string()};
    if (std::string(kind) == "8") args.insert(args.end(), {"-type", "Palette", "-colors", "200"});
    args.push_back("BMP3:" + plain.string());
    ASSERT_EQ(RunTool(args).exitCode, 0);
    std::string bytes = FileBytes(plain);
    const uint32_t offset = Get32(bytes, 10);
    bytes.insert(offset, std::string(64, '\xAB'));
    Put32(bytes, 10, offset + 64);
    Put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    const fs::path gapped = dir_ / (std::string("gap") + kind + ".bmp");
    std::ofstream(gapped, std::ios::binary) << bytes;
    std::string rgb, reference;
    int width = 0, height = 0;
    ASSERT_TRUE(Decode(bytes, rgb, width, height)) << kind;
    reference = ReferenceRgb(gapped);
    EXPECT_TRUE(rgb == reference) << kind << " bits: the pixels were not read from the stated offset";
    std::string plainRgb;
    ASSERT_TRUE(Decode(FileBytes(plain), plainRgb, width, height));
    EXPECT_TRUE(rgb == plainRgb) << kind;
  }
}

// A hand-made 5 x 3 RLE4 picture (an encoded run, an absolute run, a
// delta that skips a pixel) decodes as ImageMagick reads it; runs that
// leave the picture are refused.
std::string Rle4Bmp(const std::string& pixels) {
  std::string palette;
  for (int i = 0; i < 16; ++i) {
    palette += static_cast<char>(i * 15);         // blue
    palette += static_cast<char>(255 - i * 16);   // green
    palette += static_cast<char>((i * 70) % 256); // red
    palette += '\0';
  }
  std::string b(54, '\0');
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 10, 54 + 64);
  Put32(b, 14, 40);
  Put32(b, 18, 5);
  Put32(b, 22, 3);
  Put16(b, 26, 1);
  Put16(b, 28, 4);
  Put32(b, 30, 2);  // BI_RLE4
  Put32(b, 34, static_cast<uint32_t>(pixels.size()));
  Put32(b, 46, 16);
  b += palette + pixels;
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

TEST_F(BmpDecodeTest, RunLengthFourBitPicturesDecode) {
  // Bottom row: five pixels alternating 1 and 2; middle row: absolute
  // 3 4 5 6 7; top row: 9, a delta of one pixel, then 10 10 10.
  const std::string runs("\x05\x12\x00\x00"
                         "\x00\x05\x34\x56\x70\x00\x00\x00"
                         "\x01\x99\x00\x02\x01\x00\x03\xAA\x00\x01",
                         22);
  const std::string bytes = Rle4Bmp(runs);
  const fs::path file = dir_ / "rle4.bmp";
  std::ofstream(file, std::ios::binary) << bytes;
  std::string rgb;
  int width = 0, height = 0;
  ASSERT_TRUE(Decode(bytes, rgb, width, height));
  EXPECT_EQ(width, 5);
  EXPECT_EQ(height, 3);
  const std::string reference = ReferenceRgb(file);
  ASSERT_EQ(reference.size(), rgb.size());
  // The skipped pixel (top row, second) is left to each reader: the others
  // must agree.
  for (size_t i = 0; i < rgb.size(); ++i) {
    if (i / 3 != 1) {
      EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(rgb[i])),
                static_cast<int>(static_cast<unsigned char>(reference[i])))
          << "byte " << i;
    }
  }
  // A few bytes claiming a huge picture are refused before anything is
  // unpacked.
  std::string huge = Rle4Bmp(std::string("\x00\x01", 2));
  Put32(huge, 18, 60000);
  Put32(huge, 22, 60000);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Decode(huge, rgb, width, height));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // A delta past the top and a run into a fourth row are refused.
  EXPECT_FALSE(Decode(Rle4Bmp(std::string("\x00\x02\x00\x05\x05\x12\x00\x01", 8)), rgb, width, height));
  EXPECT_FALSE(Decode(Rle4Bmp(std::string("\x05\x12\x00\x00\x05\x12\x00\x00\x05\x12\x00\x00\x05\x12\x00\x01", 16)),
                      rgb, width, height));
}

// Headers that lie are refused: pixels said to start inside the headers
// or past the end, more rows or wider rows than the file holds, sizes out
// of range.
TEST_F(BmpDecodeTest, HeadersWhoseOffsetOrSizesLieAreRefused) {
  const fs::path plain = dir_ / "lies.bmp";
  ASSERT_EQ(RunTool({"convert", source_.string(), "BMP3:" + plain.string()}).exitCode, 0);
  const std::string good = FileBytes(plain);
  std::string rgb;
  int width = 0, height = 0;
  ASSERT_TRUE(Decode(good, rgb, width, height));
  const fs::path palette = dir_ / "lies8.bmp";
  ASSERT_EQ(RunTool({"convert", source_.string(), "-type", "Palette", "-colors", "200", "BMP3:" + palette.string()})
                .exitCode,
            0);
  const std::string good8 = FileBytes(palette);
  ASSERT_TRUE(Decode(good8, rgb, width, height));
  struct Case {
    const char* what;
    const std::string* base;
    size_t at;
    uint32_t value;
    int bytes;  // 2 or 4
  } cases[] = {
      {"pixels inside the file header", &good, 10, 2, 4},
      {"pixels inside the info header", &good, 10, 30, 4},
      {"pixels at the end of the file", &good, 10, static_cast<uint32_t>(good.size()), 4},
      {"pixels past the end of the file", &good, 10, 0x7FFFFFF0u, 4},
      {"pixels inside the palette's header", &good8, 10, 40, 4},
      {"more rows than the file holds", &good, 22, 24, 4},
      {"wider rows than the file holds", &good, 18, 38, 4},
      {"a huge width", &good, 18, 0x40000000u, 4},
      {"a huge height", &good, 22, 0x40000000u, 4},
      {"a negative width", &good, 18, 0xFFFFFFDBu, 4},
      {"a zero height", &good, 22, 0, 4},
      {"an unknown depth", &good, 28, 7, 2},
      {"an info header larger than the file", &good, 14, 0x10000u, 4},
  };
  for (const Case& c : cases) {
    std::string bytes = *c.base;
    if (c.bytes == 2)
      Put16(bytes, c.at, static_cast<uint16_t>(c.value));
    else
      Put32(bytes, c.at, c.value);
    EXPECT_FALSE(Decode(bytes, rgb, width, height)) << c.what;
  }
  // Cut short: the rows are not all there.
  EXPECT_FALSE(Decode(good.substr(0, good.size() - 10), rgb, width, height));
}

}  // namespace
