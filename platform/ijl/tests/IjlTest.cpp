// The JPEG library's reads on pictures made by ImageMagick: parameters,
// row order and colour order, pad bytes, refused bytes and buffers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ijl/Ijl.h"
#include "platform/testing/Tool.h"

namespace {

using sonvera::testing::RunTool;

// A JPEG of ImageMagick's: `args` make the picture.
std::string MakeJpeg(std::vector<std::string> args) {
  std::vector<std::string> argv{"convert"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.insert(argv.end(), {"-quality", "95", "jpeg:-"});
  auto r = RunTool(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

JPEG_CORE_PROPERTIES Props(const std::string& jpeg) {
  JPEG_CORE_PROPERTIES p;
  EXPECT_EQ(ijlInit(&p), IJL_OK);
  p.JPGBytes = reinterpret_cast<const BYTE*>(jpeg.data());
  p.JPGSizeBytes = static_cast<DWORD>(jpeg.size());
  return p;
}

bool Near(int a, int b) { return std::abs(a - b) <= 12; }

TEST(Ijl, ParametersOfTheBuffer) {
  const std::string colour = MakeJpeg({"-size", "37x21", "xc:#3080C0"});
  JPEG_CORE_PROPERTIES p = Props(colour);
  EXPECT_EQ(p.DIBChannels, 3u);
  EXPECT_EQ(p.DIBColor, IJL_BGR);
  ASSERT_EQ(ijlRead(&p, IJL_JBUFF_READPARAMS), IJL_OK);
  EXPECT_EQ(p.JPGWidth, 37u);
  EXPECT_EQ(p.JPGHeight, 21u);
  EXPECT_EQ(p.JPGChannels, 3u);
  EXPECT_EQ(ijlFree(&p), IJL_OK);

  const std::string grey = MakeJpeg({"-size", "5x9", "xc:gray50", "-colorspace", "Gray"});
  p = Props(grey);
  ASSERT_EQ(ijlRead(&p, IJL_JBUFF_READPARAMS), IJL_OK);
  EXPECT_EQ(p.JPGWidth, 5u);
  EXPECT_EQ(p.JPGHeight, 9u);
  EXPECT_EQ(p.JPGChannels, 1u);
}

// Red above blue, 6 wide and 4 + 4 high.
TEST(Ijl, RowAndColourOrder) {
  const std::string jpeg = MakeJpeg({"-size", "6x4", "xc:#FF0000", "-size", "6x4", "xc:#0000FF", "-append"});
  struct Case {
    int height;  // the sign chooses the row order
    IJL_COLOR colour;
    bool redFirstRow;
    bool redFirstByte;
  } const cases[] = {
      {8, IJL_BGR, true, false}, {-8, IJL_BGR, false, false}, {8, IJL_RGB, true, true}, {-8, IJL_RGB, false, true}};
  for (const Case& c : cases) {
    const DWORD pad = 2;
    const size_t stride = 6 * 3 + pad;
    std::vector<BYTE> rows(stride * 8, 0xEE);
    JPEG_CORE_PROPERTIES p = Props(jpeg);
    p.DIBBytes = rows.data();
    p.DIBWidth = 6;
    p.DIBHeight = c.height;
    p.DIBPadBytes = pad;
    p.DIBColor = c.colour;
    ASSERT_EQ(ijlRead(&p, IJL_JBUFF_READWHOLEIMAGE), IJL_OK);
    for (int y : {0, 7}) {
      const BYTE* px = rows.data() + y * stride + 2 * 3;
      const bool redRow = (y == 0) == c.redFirstRow;
      const int red = c.redFirstByte ? px[0] : px[2];
      const int blue = c.redFirstByte ? px[2] : px[0];
      EXPECT_TRUE(Near(red, redRow ? 255 : 0)) << c.height << " row " << y << " red " << red;
      EXPECT_TRUE(Near(blue, redRow ? 0 : 255)) << c.height << " row " << y << " blue " << blue;
      EXPECT_TRUE(Near(px[1], 0)) << c.height;
      // The pad bytes behind the row are cleared, nothing past the buffer.
      EXPECT_EQ(rows[y * stride + 18], 0);
      EXPECT_EQ(rows[y * stride + 19], 0);
    }
  }
}

TEST(Ijl, GreyRows) {
  const std::string jpeg = MakeJpeg({"-size", "4x3", "xc:gray50", "-colorspace", "Gray"});
  std::vector<BYTE> rows(4 * 3, 0);
  JPEG_CORE_PROPERTIES p = Props(jpeg);
  p.DIBBytes = rows.data();
  p.DIBWidth = 4;
  p.DIBHeight = 3;
  p.DIBChannels = 1;
  p.DIBColor = IJL_G;
  ASSERT_EQ(ijlRead(&p, IJL_JBUFF_READWHOLEIMAGE), IJL_OK);
  for (BYTE v : rows) EXPECT_TRUE(Near(v, 128)) << int(v);
}

TEST(Ijl, RefusedBytesAndBuffers) {
  const std::string jpeg = MakeJpeg({"-size", "40x30", "plasma:fractal", "-seed", "4"});
  std::vector<BYTE> rows(40 * 3 * 30, 0);
  auto whole = [&](const std::string& bytes, DWORD width, int height, DWORD channels, IJL_COLOR colour) {
    JPEG_CORE_PROPERTIES p = Props(bytes);
    p.DIBBytes = rows.data();
    p.DIBWidth = width;
    p.DIBHeight = height;
    p.DIBChannels = channels;
    p.DIBColor = colour;
    return ijlRead(&p, IJL_JBUFF_READWHOLEIMAGE);
  };
  EXPECT_EQ(whole(jpeg, 40, 30, 3, IJL_BGR), IJL_OK);
  // Rows of another size than the picture's are not written.
  EXPECT_EQ(whole(jpeg, 40, 31, 3, IJL_BGR), IJL_INVALID_BUFFER);
  EXPECT_EQ(whole(jpeg, 39, -30, 3, IJL_BGR), IJL_INVALID_BUFFER);
  EXPECT_EQ(whole(jpeg, 40, 30, 4, IJL_BGR), IJL_INVALID_JPEG_PROPERTIES);
  // Bytes that are no picture, and a picture cut in the middle of its data.
  const std::string text = "not a picture at all, only text";
  EXPECT_LT(whole(text, 40, 30, 3, IJL_BGR), 0);
  JPEG_CORE_PROPERTIES p = Props(text);
  EXPECT_LT(ijlRead(&p, IJL_JBUFF_READPARAMS), 0);
  const std::string cut = jpeg.substr(0, jpeg.size() / 2);
  p = Props(cut);
  EXPECT_EQ(ijlRead(&p, IJL_JBUFF_READPARAMS), IJL_OK);
  EXPECT_EQ(whole(cut, 40, 30, 3, IJL_BGR), IJL_ERR_DATA);
  // Corrupt entropy data in the middle: a run of fill bytes ending in an
  // end-of-picture marker. (Fill bytes alone can end in a stuffed zero and
  // decode as plain, wrong data without any sign of damage.)
  std::string corrupt = jpeg;
  for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 40; ++i) corrupt[i] = static_cast<char>(0xFF);
  corrupt[corrupt.size() / 2 + 40] = static_cast<char>(0xD9);
  EXPECT_LT(whole(corrupt, 40, 30, 3, IJL_BGR), 0);
  // No buffer at all.
  p = Props(std::string());
  EXPECT_LT(ijlRead(&p, IJL_JBUFF_READPARAMS), 0);
  EXPECT_LT(ijlRead(nullptr, IJL_JBUFF_READPARAMS), 0);
  EXPECT_LT(ijlInit(nullptr), 0);
}

}  // namespace
