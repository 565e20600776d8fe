// The picture importers: the registry's order and the dispatcher's
// fallback, BMPs of every depth against what ImageMagick reads from them,
// JPEGs against ImageMagick's decode (full and reduced), the converters'
// pixel rules, and the limits of sizes and buffers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "images/ImageImport.h"
#include "images/Thumbnail.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;
using namespace sonvera::images;
using sonvera::testing::RunTool;

// Runs the picture importers on real files: ImageMagick makes them or MakeBmp assembles them, and
// they are written under the test root and opened by mapped path. CImageImport picks an importer
// by the name's ending in Open and drops that choice when GetInfo finds contents the importer
// refuses. TopDownRgb and ReferenceRgb bring the imported DIB and the tool's decode to one byte
// layout, so that pictures compare as strings. This variable exists for its side effect: setenv
// runs during static initialisation, before the tests, and its last argument 0 keeps a value that
// is already set.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

namespace {

// A file that cannot be opened gives an empty string, not an error, so callers notice a missing
// file only through a later comparison.
std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::wstring Mapped(const fs::path& file) { return sonvera::win32::HostToMappedPath(file.string()); }

// Writes little-endian, as BMP fields are stored. It overwrites bytes in place and does not grow
// the string, so at + 1 must already lie inside it.
void Put16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
// Little-endian as well: 0xF800 becomes the bytes 00 F8 00 00.
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A BMP file of the given header fields, palette and rows (as stored).
std::string MakeBmp(int width, int height, int bits, uint32_t compression, const std::string& table,
                    const std::string& rows, uint32_t clrUsed = 0) {
  // 14 bytes of file header and 40 of info header. Fields not set below stay 0, among them the
  // image size at 34.
  std::string b(54, '\0');
  b[0] = 'B';
  b[1] = 'M';
  // The offset of the rows counts the table too: with a palette of 1024 bytes it is 1078.
  Put32(b, 10, static_cast<uint32_t>(54 + table.size()));
  Put32(b, 14, 40);
  // The cast keeps the bit pattern, so a width of -4 is stored as 0xFFFFFFFC and reads back as -4.
  Put32(b, 18, static_cast<uint32_t>(width));
  // A positive height means rows stored bottom-up, so the first row in `rows` is the picture's
  // lowest.
  Put32(b, 22, static_cast<uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<uint16_t>(bits));
  Put32(b, 30, compression);
  Put32(b, 46, clrUsed);
  // For BI_BITFIELDS the table holds the three colour masks instead of palette colours; both stand
  // directly behind the info header.
  b += table;
  b += rows;
  // The file size can be filled in only now, when table and rows have been added.
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

// The packed 24-bit picture as top-down RGB bytes.
std::string TopDownRgb(const BITMAPINFOHEADER* dib) {
  const int width = dib->biWidth, height = dib->biHeight;
  // A 24-bit DIB without a palette has its rows directly behind the 40-byte header. Header and
  // rows must therefore lie in one block, and the height must be positive for the loop below.
  const auto* rows = reinterpret_cast<const unsigned char*>(dib) + 40;
  // Rows are padded to a multiple of 4 bytes: 37 pixels are 888 bits, (888 + 31) / 32 = 28, so the
  // stride is 112 for 111 bytes of pixels.
  const int stride = ((24 * width + 31) / 32) * 4;
  std::string rgb;
  // The last stored row is the top of the picture, so counting down gives top-down order. The
  // padding is left out, because the raw output of ImageMagick has none.
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = rows + static_cast<size_t>(y) * stride + 3 * x;
      // The DIB stores blue, green, red; taking byte 2 first turns that into RGB.
      rgb += static_cast<char>(p[2]);
      rgb += static_cast<char>(p[1]);
      rgb += static_cast<char>(p[0]);
    }
  return rgb;
}

// The extra arguments stand after the input file, so ImageMagick applies them to the decoded
// picture before writing it. The raw output lands beside the input as "<name>.rgb".
std::string ReferenceRgb(const fs::path& file, const std::vector<std::string>& extra = {}) {
  const fs::path raw = file.string() + ".rgb";
  std::vector<std::string> args{"convert", file.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  // Without alpha and at 8 bits the output is exactly 3 bytes per pixel, the layout TopDownRgb
  // produces.
  args.insert(args.end(), {"-alpha", "off", "-depth", "8", "rgb:" + raw.string()});
  // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_EQ(RunTool(args).exitCode, 0);
  return FileBytes(raw);
}

double MeanDifference(const std::string& a, const std::string& b) {
  // Pictures of different sizes, or two empty ones, count as hugely different. Otherwise two
  // failed reads would compare as equal and pass the EXPECT_LT checks.
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  // The bytes are widened as unsigned: with a signed char, 0xFF and 0x00 would differ by 1 instead
  // of 255.
  for (size_t i = 0; i < a.size(); ++i)
    sum += std::abs(static_cast<int>(static_cast<unsigned char>(a[i])) - static_cast<unsigned char>(b[i]));
  return sum / static_cast<double>(a.size());
}

class ImageImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(sonvera::testing::TestRoot()) / "imageimport";
    // Files left by an earlier test or run must not stand in for one that this test fails to
    // write.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    source_ = dir_ / "source.png";
    // The width of 37 gives rows of 111 bytes, which need padding, so a wrong stride shows. The
    // two unequal rectangles make a mirrored, flipped or shifted picture differ from the right
    // one.
    ASSERT_EQ(RunTool({"convert", "-size", "37x23", "gradient:rgb(250,20,40)-rgb(10,200,230)", "-fill",
                       "rgb(240,240,20)", "-draw", "rectangle 3,4 12,9", "-fill", "black", "-draw",
                       "rectangle 20,12 30,20", source_.string()})
                  .exitCode,
              0);
  }
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path file = dir_ / name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a caller opens it. An existing file of that name is replaced.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  fs::path dir_, source_;
};

}  // namespace

TEST_F(ImageImportTest, TheJpegImporterStandsFirstAndEachTakesOnlyItsEnding) {
  // At least two, so that further importers may be registered behind these without breaking the
  // test.
  ASSERT_GE(ImageImportFactoryCount(), 2);
  std::unique_ptr<IImageImportInterface> first(ImageImportFactoryAt(0)->Create());
  std::unique_ptr<IImageImportInterface> second(ImageImportFactoryAt(1)->Create());
  EXPECT_NE(dynamic_cast<CJpgImport*>(first.get()), nullptr);
  EXPECT_NE(dynamic_cast<CBmpImport*>(second.get()), nullptr);

  // None of these paths is created by the test, so Open decides by the name alone. The ending is
  // compared without regard to case and needs no dot: "bmp" by itself is taken, while the shorter
  // "mp" and the longer ending ".jpeg" are not.
  struct Case {
    const wchar_t* name;
    std::int32_t open;
    int index;
  } cases[] = {
      {L"C:\\x\\Photo.JPG", kImportOk, 0}, {L"C:\\x\\photo.jpg", kImportOk, 0},
      {L"C:\\x\\photo.jpeg", kImportCannotRead, -1}, {L"C:\\x\\Picture.BMP", kImportOk, 1},
      {L"C:\\x\\picture.png", kImportCannotRead, -1}, {L"bmp", kImportOk, 1}, {L"mp", kImportCannotRead, -1},
  };
  for (const Case& c : cases) {
    CImageImport import;
    // Copying wide characters one by one into a narrow string is enough for the message, as the
    // names are plain ASCII.
    EXPECT_EQ(import.Open(c.name), c.open) << std::string(c.name, c.name + wcslen(c.name));
    EXPECT_EQ(import.ChosenIndex(), c.index);
  }
  ImageReadOptions options;
  // A junk value, so the next check proves that the defaults overwrite the format rather than
  // leave it alone.
  options.format = 9;
  CBmpImport().GetDefaultOptions(&options);
  EXPECT_EQ(options.format, 1);
  // The OR is 0 only if all four fields are 0.
  EXPECT_EQ(options.zero0 | options.zero1 | options.further | options.scaling, 0);
  CImageImport none;
  ImageInfo info;
  EXPECT_EQ(none.GetInfo(&info), kImportNoPath);
}

TEST_F(ImageImportTest, EveryBmpDepthReadsAsTheTwentyFourBitRowsImageMagickReads) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    int bits;
  } cases[] = {
      {"24 bits", {}, 24},
      {"8 bits", {"-type", "Palette", "-colors", "200"}, 8},
      {"4 bits", {"-type", "Palette", "-colors", "12"}, 4},
  };
  for (const Case& c : cases) {
    const fs::path bmp = dir_ / (std::to_string(c.bits) + ".bmp");
    std::vector<std::string> args{"convert", source_.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // "BMP3:" fixes the header version, and "-compress none" prevents run-length coded rows.
    args.insert(args.end(), {"-compress", "none", "BMP3:" + bmp.string()});
    ASSERT_EQ(RunTool(args).exitCode, 0) << c.what;
    // Byte 28 is the low byte of the depth. ImageMagick may choose another depth than wanted, and
    // then the case would test the wrong converter.
    ASSERT_EQ(static_cast<unsigned char>(FileBytes(bmp)[28]), c.bits) << c.what;

    CImageImport import(Mapped(bmp).c_str());
    ImageInfo info;
    ASSERT_EQ(import.GetInfo(&info), kImportOk) << c.what;
    EXPECT_EQ(info.width, 37);
    EXPECT_EQ(info.height, 23);
    EXPECT_EQ(info.format, 1);
    EXPECT_EQ(info.scaling, 0);
    BITMAPINFOHEADER* dib = nullptr;
    unsigned long bytes = 0;
    ASSERT_EQ(import.ReadPacked(dib, bytes, nullptr), kImportOk) << c.what;
    // The total counts header and rows: 40 + 112 * 23 = 2616. It is the same for all three depths,
    // since the result has 24 bits whatever the file stores.
    EXPECT_EQ(bytes, 40u + 112u * 23u) << c.what;  // rows of 111 bytes padded to 112
    EXPECT_EQ(dib->biBitCount, 24);
    EXPECT_EQ(dib->biSizeImage, 112u * 23u);
    EXPECT_TRUE(TopDownRgb(dib) == ReferenceRgb(bmp)) << c.what << ": the pixels differ from ImageMagick's";

    // The same through separate header and rows.
    BITMAPINFOHEADER* header = nullptr;
    void* pixels = nullptr;
    unsigned long pixelBytes = 0;
    CImageImport separate(Mapped(bmp).c_str());
    ASSERT_EQ(separate.ReadSeparate(header, pixels, pixelBytes, nullptr), kImportOk) << c.what;
    ASSERT_EQ(pixelBytes, 112u * 23u);
    // ReadSeparate gives header and rows as two buffers, while TopDownRgb expects the rows
    // directly behind the header, so they are joined here.
    std::vector<unsigned char> joined(40 + pixelBytes);
    std::memcpy(joined.data(), header, 40);
    std::memcpy(joined.data() + 40, pixels, pixelBytes);
    EXPECT_TRUE(TopDownRgb(reinterpret_cast<BITMAPINFOHEADER*>(joined.data())) == ReferenceRgb(bmp)) << c.what;
    // Only the joined copy was compared, and neither `header` nor `pixels` is used after this
    // call.
    separate.FreeBuffers();
  }
}

// The rows start where the file header says: 64 bytes of filler after the
// palette do not shift the picture.
TEST_F(ImageImportTest, BmpRowsStartAtTheFileHeadersOffset) {
  for (const char* kind : {"24", "8"}) {
    const fs::path plain = dir_ / (std::string("plain") + kind + ".bmp");
    std::vector<std::string> args{"convert", source_.string()};
    if (std::string(kind) == "8") args.insert(args.end(), {"-type", "Palette", "-colors", "200"});
    args.insert(args.end(), {"-compress", "none", "BMP3:" + plain.string()});
    ASSERT_EQ(RunTool(args).exitCode, 0);
    std::string bytes = FileBytes(plain);
    // The two low bytes are enough: even with a full palette of 256 colours the offset is only 54
    // + 1024 = 1078.
    const uint32_t offset = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
    // The filler is not zero, so rows read from the old offset would show it as wrong pixels or
    // wrong palette indices.
    bytes.insert(offset, std::string(64, '\xAB'));
    Put32(bytes, 10, offset + 64);
    const fs::path gapped = Write(std::string("gap") + kind + ".bmp", bytes);
    CImageImport import(Mapped(gapped).c_str());
    BITMAPINFOHEADER* dib = nullptr;
    unsigned long total = 0;
    ASSERT_EQ(import.ReadPacked(dib, total, nullptr), kImportOk) << kind;
    // The reference comes from the file without the gap, so the expected pixels do not depend on
    // how ImageMagick treats the gap.
    EXPECT_TRUE(TopDownRgb(dib) == ReferenceRgb(plain)) << kind << " bits: read from the wrong offset";
  }
}

TEST_F(ImageImportTest, ConvertersFollowTheirPixelRules) {
  // 4 bits: 0x12 is palette colour 1 on the left, 2 on the right.
  std::string palette16(64, '\0');
  // Neighbouring bytes differ by 1 and neighbouring entries by 10, so a wrong value tells whether
  // the channel or the index is wrong. Entry 2 is 20, 21, 22; the largest byte, 152, still fits.
  for (int i = 0; i < 16; ++i) {
    palette16[4 * i + 0] = static_cast<char>(10 * i);      // blue
    palette16[4 * i + 1] = static_cast<char>(10 * i + 1);  // green
    palette16[4 * i + 2] = static_cast<char>(10 * i + 2);  // red
  }
  // 1 bit, 33 pixels wide: rows of 8 bytes, the palette's two colours.
  std::string palette2 = std::string("\x11\x22\x33\x00\x44\x55\x66\x00", 8);
  // Bottom row: pixel 0 set; the row above: pixel 32 set.
  std::string row1 = std::string("\x80\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x00\x00\x00", 16);
  // 16 bits: 0x7FFF gives 248 each; 0x001F only blue.
  std::string row16 = std::string("\xFF\x7F\x1F\x00", 4);
  // 32 bits, fixed masks: bytes blue, green, red, unused.
  std::string row32 = std::string("\x01\x02\x03\x04", 4);
  // 16 bits with 565 masks: 0xF800 is red only.
  std::string masks565;
  masks565.resize(12);
  // The masks stand in the order red, green, blue, as the header of a bit-field BMP requires.
  Put32(masks565, 0, 0xF800);
  Put32(masks565, 4, 0x07E0);
  Put32(masks565, 8, 0x001F);
  std::string rowBf16 = std::string("\x00\xF8\xE0\x07", 4);
  std::string masks32(12, '\0');
  // Red and blue are swapped against the usual 32-bit layout, so a converter that ignores the
  // masks gives 0A 0B 0C instead of the expected 0C 0B 0A.
  Put32(masks32, 0, 0x000000FF);  // red in the lowest byte
  Put32(masks32, 4, 0x0000FF00);
  Put32(masks32, 8, 0x00FF0000);
  std::string rowBf32 = std::string("\x0A\x0B\x0C\x00", 4);

  struct Case {
    const char* what;
    std::string file;
    int width;
    std::vector<int> bgr;  // the bottom row's first pixels, blue-green-red
    // Used by the 1-bit case only: 33 pixels take 99 bytes, padded to 100, so pixel 32 of the
    // second stored row starts at 100 + 96 = 196. That pixel is the first bit of the fifth byte in
    // its row. In the other cases lastBgr is empty and the -1 is not used.
    int last = -1;         // the byte offset of a further pixel to check
    std::vector<int> lastBgr = {};
  } cases[] = {
      {"4 bits", MakeBmp(2, 1, 4, BI_RGB, palette16, std::string("\x12\x00\x00\x00", 4)), 2, {10, 11, 12, 20, 21, 22}},
      {"1 bit", MakeBmp(33, 2, 1, BI_RGB, palette2, row1), 33, {0x44, 0x55, 0x66, 0x11, 0x22, 0x33}, 100 + 3 * 32,
       {0x44, 0x55, 0x66}},
      {"16 bits", MakeBmp(2, 1, 16, BI_RGB, "", row16), 2, {248, 248, 248, 248, 0, 0}},
      {"32 bits", MakeBmp(1, 1, 32, BI_RGB, "", row32), 1, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    const fs::path file = Write(std::string(c.what) + ".bmp", c.file);
    CImageImport import(Mapped(file).c_str());
    BITMAPINFOHEADER* dib = nullptr;
    unsigned long total = 0;
    ASSERT_EQ(import.ReadPacked(dib, total, nullptr), kImportOk) << c.what;
    const auto* rows = reinterpret_cast<const unsigned char*>(dib) + 40;
    // The 16-bit values show that a 5-bit channel is only shifted up, with no filling of the low
    // bits: 31 << 3 = 248, not 255.
    for (size_t i = 0; i < c.bgr.size(); ++i) EXPECT_EQ(rows[i], c.bgr[i]) << c.what << " byte " << i;
    for (size_t i = 0; i < c.lastBgr.size(); ++i) EXPECT_EQ(rows[c.last + i], c.lastBgr[i]) << c.what;
  }

  // The bit-field converters take their masks from the header; GetInfo
  // refuses bit-field files (compression 3).
  struct Fields {
    const char* what;
    std::string file;
    // With 565 masks green has 6 bits, so full green is 63 << 2 = 252, while full red is 31 << 3 =
    // 248.
    std::vector<int> bgr;
  } fields[] = {
      {"565", MakeBmp(2, 1, 16, BI_BITFIELDS, masks565, rowBf16), {0, 0, 248, 0, 252, 0}},
      {"32 bits, red low", MakeBmp(1, 1, 32, BI_BITFIELDS, masks32, rowBf32), {0x0C, 0x0B, 0x0A}},
  };
  for (const Fields& f : fields) {
    const fs::path file = Write(std::string(f.what) + ".bmp", f.file);
    CBmpImport bmp;
    ASSERT_EQ(bmp.Open(Mapped(file).c_str()), kImportOk);
    ImageInfo info;
    EXPECT_EQ(bmp.GetInfo(&info), kImportNotThisFormat) << f.what;
    // The DIB starts behind the 14-byte file header. The same 14 bytes are taken off the length
    // given to ConvertToRgb24.
    const auto* source = reinterpret_cast<const BITMAPINFOHEADER*>(f.file.data() + 14);
    // Room for one row: two pixels are 6 bytes, padded to 8. The single pixel of the other case
    // needs only 4.
    std::vector<unsigned char> target(40 + 8, 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(target.data());
    header->biSize = 40;
    header->biWidth = source->biWidth;
    header->biHeight = 1;
    header->biPlanes = 1;
    header->biBitCount = 24;
    EXPECT_EQ(BitmapFormatCode(source), source->biBitCount == 16 ? 14 : 13);
    // The last argument, 48, is the size of the whole target, header included. ReadPixels below is
    // given the pixel bytes alone, 8.
    ASSERT_EQ(ConvertToRgb24(source, static_cast<unsigned long>(f.file.size() - 14), header, 48), kImportOk) << f.what;
    for (size_t i = 0; i < f.bgr.size(); ++i) EXPECT_EQ(target[40 + i], f.bgr[i]) << f.what << " byte " << i;
    // Reading the file's rows directly also goes through the masks.
    std::vector<unsigned char> direct(48, 0);
    std::memcpy(direct.data(), header, 40);
    // ReadPixels succeeds on a file that GetInfo has refused, so the refusal does not close the
    // importer for direct reads.
    EXPECT_EQ(bmp.ReadPixels(reinterpret_cast<BITMAPINFOHEADER*>(direct.data()), direct.data() + 40, 8, nullptr),
              kImportOk);
    for (size_t i = 0; i < f.bgr.size(); ++i) EXPECT_EQ(direct[40 + i], f.bgr[i]) << f.what << " direct " << i;
  }
}

TEST_F(ImageImportTest, BuffersAndSizesAreChecked) {
  // A 24-bit BMP whose pixel buffer is too small answers 7 and reads nothing.
  const fs::path bmp = dir_ / "small.bmp";
  ASSERT_EQ(RunTool({"convert", source_.string(), "BMP3:" + bmp.string()}).exitCode, 0);
  CBmpImport import;
  ASSERT_EQ(import.Open(Mapped(bmp).c_str()), kImportOk);
  // The fill value covers header and rows, so any byte written by a refused read shows up in the
  // loop below.
  std::vector<unsigned char> target(40 + 112 * 23, 0xCD);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(target.data());
  // The picture needs 112 * 23 = 2576 bytes; one byte less must already be refused.
  EXPECT_EQ(import.ReadPixels(header, target.data() + 40, 112 * 23 - 1, nullptr), kImportBadArguments);
  for (size_t i = 0; i < target.size(); ++i) ASSERT_EQ(target[i], 0xCD) << "byte " << i << " was written";
  EXPECT_EQ(import.ReadPixels(nullptr, target.data() + 40, 112 * 23, nullptr), kImportBadArguments);
  // ReadInto wants room for the picture and the format 1.
  CImageImport into(Mapped(bmp).c_str());
  // ReadInto works from a header that the caller has filled in, so the 0xCD pattern has to go
  // before width, height and depth are set.
  std::memset(header, 0, 40);
  header->biWidth = 37;
  header->biHeight = 23;
  header->biBitCount = 24;
  // The size given to ReadInto includes the 40 header bytes, unlike the one for ReadPixels.
  EXPECT_EQ(into.ReadInto(header, 40 + 112 * 23 - 1, nullptr), kImportBadArguments);
  ImageReadOptions wrong;
  wrong.format = 2;
  EXPECT_EQ(into.ReadInto(header, 40 + 112 * 23, &wrong), kImportBadArguments);
  EXPECT_EQ(into.ReadInto(header, 40 + 112 * 23, nullptr), kImportOk);
  EXPECT_TRUE(TopDownRgb(header) == ReferenceRgb(bmp));
  BITMAPINFOHEADER* dib = nullptr;
  unsigned long total = 0;
  // Back to defaults first: with the format still 2, the refusal would not prove that zero1 is
  // checked.
  wrong = ImageReadOptions{};
  wrong.zero1 = 1;
  EXPECT_EQ(into.ReadPacked(dib, total, &wrong), kImportBadArguments);
  EXPECT_EQ(total, 0u);

  // More than 104857599 bytes of DIB data: 3, nothing allocated for it.
  std::string huge = MakeBmp(40000, 30000, 8, BI_RGB, std::string(1024, '\0'), "");
  const fs::path big = Write("huge.bmp", huge);
  CBmpImport bigImport;
  ASSERT_EQ(bigImport.Open(Mapped(big).c_str()), kImportOk);
  ImageInfo info;
  EXPECT_EQ(bigImport.GetInfo(&info), kImportOk);
  std::vector<unsigned char> one(40 + 4, 0);
  auto* oneHeader = reinterpret_cast<BITMAPINFOHEADER*>(one.data());
  oneHeader->biWidth = 40000;
  oneHeader->biHeight = 30000;
  oneHeader->biBitCount = 24;
  // The buffer of 4 bytes is far too small as well, but the answer is kImportCannotRead and not
  // kImportBadArguments, so the size limit takes precedence over the buffer check.
  EXPECT_EQ(bigImport.ReadPixels(oneHeader, one.data() + 40, 4, nullptr), kImportCannotRead);
  // A file cut short in its rows cannot be read; a header that is no BMP is
  // not this format; a missing file cannot be read.
  std::string cut = FileBytes(bmp);
  // Half of the file still contains the complete headers, so the failure comes from the missing
  // rows.
  cut.resize(cut.size() / 2);
  CImageImport shortened(Mapped(Write("cut.bmp", cut)).c_str());
  EXPECT_NE(shortened.ReadPacked(dib, total, nullptr), kImportOk);
  EXPECT_EQ(total, 0u);
  std::string notBmp = FileBytes(bmp);
  // Spoils the "BM" signature while the name still ends in ".bmp". The importer is chosen by name
  // at first, and GetInfo then gives the choice up, hence the index -1.
  notBmp[0] = 'X';
  CImageImport other(Mapped(Write("other.bmp", notBmp)).c_str());
  EXPECT_EQ(other.GetInfo(&info), kImportNotThisFormat);
  EXPECT_EQ(other.ChosenIndex(), -1);
  CBmpImport missing;
  // The result is not checked, because Open goes by the name; the missing file matters only when
  // the pixels are read.
  missing.Open(Mapped(dir_ / "missing.bmp").c_str());
  EXPECT_EQ(missing.ReadPixels(header, target.data() + 40, 112 * 23, nullptr), kImportCannotRead);
}

TEST_F(ImageImportTest, JpegsReadAsImageMagickDecodesThemAlsoReduced) {
  const fs::path jpg = dir_ / "photo.JPG";
  ASSERT_EQ(RunTool({"convert", "-size", "160x96", "gradient:rgb(250,20,40)-rgb(10,200,230)", "-quality", "95",
                     jpg.string()})
                .exitCode,
            0);
  CImageImport import(Mapped(jpg).c_str());
  // Already chosen after construction, before anything asks for the contents.
  ASSERT_EQ(import.ChosenIndex(), 0);
  ImageInfo info;
  ASSERT_EQ(import.GetInfo(&info), kImportOk);
  EXPECT_EQ(info.width, 160);
  EXPECT_EQ(info.height, 96);
  EXPECT_EQ(info.scaling, 23);
  EXPECT_EQ(info.byteSize, 480 * 96);
  BITMAPINFOHEADER* dib = nullptr;
  unsigned long total = 0;
  ASSERT_EQ(import.ReadPacked(dib, total, nullptr), kImportOk);
  // JPEG decoders may round differently, so the pictures are compared by mean difference instead
  // of byte for byte.
  EXPECT_LT(MeanDifference(TopDownRgb(dib), ReferenceRgb(jpg)), 2.0);

  // A quarter-size read fills a 40 x 24 picture.
  std::vector<unsigned char> quarter(40 + 120 * 24, 0);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(quarter.data());
  ImageReadOptions options;
  options.scaling = kScaleQuarter;
  ASSERT_EQ(import.ReadPixels(header, quarter.data() + 40, 120 * 24, &options), kImportOk);
  EXPECT_EQ(header->biWidth, 40);
  EXPECT_EQ(header->biHeight, 24);
  // The "!" forces exactly 40 x 24. The tolerance is wider than for the full size because
  // ImageMagick averages finished pixels, while the importer gets its reduced picture in another
  // way.
  EXPECT_LT(MeanDifference(TopDownRgb(header), ReferenceRgb(jpg, {"-scale", "40x24!"})), 4.0);

  // A file named ".jpg" that is no JPEG is refused, and no other importer
  // takes its name.
  CImageImport broken(Mapped(Write("broken.jpg", "not a picture at all")).c_str());
  EXPECT_NE(broken.GetInfo(&info), kImportOk);
  EXPECT_EQ(broken.ChosenIndex(), -1);
}

// A thumbnail of a BMP goes through the importers: its halves keep their
// colours, fitted into the box.
TEST_F(ImageImportTest, ABmpsThumbnailIsItsImportedPicture) {
  const fs::path bmp = dir_ / "halves.bmp";
  // Two 40 x 30 halves side by side make 80 x 30; fitted into a box of 40 that becomes 40 x 15.
  ASSERT_EQ(RunTool({"convert", "-size", "40x30", "xc:rgb(30,140,220)", "-size", "40x30", "xc:rgb(220,60,20)",
                     "+append", "-type", "Palette", "-compress", "none", "BMP3:" + bmp.string()})
                .exitCode,
            0);
  ASSERT_LT(static_cast<unsigned char>(FileBytes(bmp)[28]), 24) << "ImageMagick wrote no palette";
  CThumbnail* thumb = CreateThumbnail(Mapped(bmp), kThumbnailPicture, 40, true);
  ASSERT_NE(thumb, nullptr);
  int width = 0, height = 0;
  thumb->GetSize(width, height);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 15);
  // Row 7 is the middle of the 15 rows, and each row has 40 * 3 = 120 bytes.
  const auto* rows = reinterpret_cast<const unsigned char*>(thumb->GetBits()) + 40 + 120 * 7;
  // Pixels 2 and 37 lie well away from the seam at 20, where scaling may mix the two colours.
  const unsigned char* left = rows + 3 * 2;
  const unsigned char* right = rows + 3 * 37;
  // The bytes are in the order blue, green, red, so rgb(30,140,220) appears as 220, 140, 30.
  EXPECT_NEAR(left[0], 220, 3);
  EXPECT_NEAR(left[1], 140, 3);
  EXPECT_NEAR(left[2], 30, 3);
  EXPECT_NEAR(right[0], 20, 3);
  EXPECT_NEAR(right[1], 60, 3);
  EXPECT_NEAR(right[2], 220, 3);
  thumb->Release();
}

// A 1-bit picture shows its palette's two colours: a palette of white then
// black reads as ImageMagick reads it, not inverted.
TEST_F(ImageImportTest, AOneBitBmpShowsItsPalettesColours) {
  std::string palette = std::string("\xFF\xFF\xFF\x00\x00\x00\x00\x00", 8);  // 0 white, 1 black
  // The bottom row has its left four pixels set and the top row its right four, so swapped colours
  // and swapped rows would both be noticed.
  std::string rows = std::string("\xF0\x00\x00\x00", 4) + std::string("\x0F\x00\x00\x00", 4);
  const fs::path file = Write("inverted.bmp", MakeBmp(8, 2, 1, BI_RGB, palette, rows));
  CImageImport import(Mapped(file).c_str());
  BITMAPINFOHEADER* dib = nullptr;
  unsigned long total = 0;
  ASSERT_EQ(import.ReadPacked(dib, total, nullptr), kImportOk);
  EXPECT_TRUE(TopDownRgb(dib) == ReferenceRgb(file)) << "the 1-bit picture differs from ImageMagick's";
  const auto* bottom = reinterpret_cast<const unsigned char*>(dib) + 40;
  EXPECT_EQ(bottom[0], 0);    // set bit: palette entry 1, black
  // Byte 12 is the blue of pixel 4, the first clear bit of 0xF0.
  EXPECT_EQ(bottom[12], 255); // clear bit: entry 0, white
}

// Headers that lie are refused with a result, nothing read beyond the file
// or allocated for sizes it cannot have.
TEST_F(ImageImportTest, LyingBmpHeadersAreRefused) {
  const std::string row8(4, '\x01');
  struct Case {
    const char* what;
    std::string bytes;
    // kImportOk marks headers that look plausible by themselves; their lie shows only when palette
    // or rows are read. The 4000 x 4000 picture would need 48,000,000 bytes as 24-bit rows, which
    // is below the size limit, so it is refused for what the file lacks and not for its size.
    std::int32_t info;  // GetInfo's answer
  } cases[] = {
      {"a palette of 2^32-1 entries", MakeBmp(4, 1, 8, BI_RGB, "", row8, 0xFFFFFFFFu), kImportOk},
      {"rows far beyond the file", MakeBmp(4000, 4000, 8, BI_RGB, std::string(1024, '\0'), row8), kImportOk},
      {"a width of 0", MakeBmp(0, 1, 24, BI_RGB, "", row8), kImportNotThisFormat},
      {"a negative width", MakeBmp(-4, 1, 24, BI_RGB, "", row8), kImportNotThisFormat},
      {"a depth of 7", MakeBmp(4, 1, 7, BI_RGB, "", row8), kImportNotThisFormat},
      {"only the headers' start", MakeBmp(4, 1, 8, BI_RGB, "", row8).substr(0, 30), kImportNotThisFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = c.bytes;
    const fs::path file = Write("lying.bmp", bytes);
    CImageImport import(Mapped(file).c_str());
    ImageInfo info;
    EXPECT_EQ(import.GetInfo(&info), c.info);
    BITMAPINFOHEADER* dib = nullptr;
    unsigned long total = 0;
    EXPECT_NE(import.ReadPacked(dib, total, nullptr), kImportOk);
    // A failed read must leave the pointer null and the count 0, so that a caller cannot take them
    // for a picture.
    EXPECT_EQ(dib, nullptr);
    EXPECT_EQ(total, 0u);
  }
  // Rows that start beyond the file's end.
  std::string beyond = MakeBmp(4, 1, 24, BI_RGB, "", std::string(12, '\x40'));
  // The row itself is complete (4 pixels, 12 bytes), so the offset is the only thing wrong.
  Put32(beyond, 10, 1u << 30);
  CImageImport far(Mapped(Write("far.bmp", beyond)).c_str());
  BITMAPINFOHEADER* dib = nullptr;
  unsigned long total = 0;
  EXPECT_EQ(far.ReadPacked(dib, total, nullptr), kImportCannotRead);
}

// The DCT scale a wanted size takes, and the scaled decode beside djpeg's
// at the same scale (also the scales that are no power of two).
TEST_F(ImageImportTest, TheScaledJpegDecodeTakesTheSmallestCoveringScaleAsDjpegDecodesIt) {
  struct Scale {
    int width, height, wantWidth, wantHeight, eighths;
  };
  // The smallest scale whose rounded-up sides cover the wanted size on both axes is taken. For 560
  // x 448 out of 1000 x 800, 4/8 gives only 500 across, so 5/8 (625 x 500) is chosen. 17 x 9 at
  // 1/8 is 3 x 2, too narrow for 4, so it takes 2/8. A wish beyond the full size stops at 8, and a
  // wish of 0 takes 1.
  const Scale scales[] = {
      {4000, 3000, 160, 120, 1}, {4000, 3000, 501, 10, 2}, {1000, 800, 560, 448, 5}, {1000, 800, 1000, 1, 8},
      {1000, 800, 2000, 1600, 8}, {17, 9, 4, 2, 2},       {640, 480, 0, 0, 1},
  };
  for (const auto& s : scales)
    EXPECT_EQ(SmallestJpegScale(s.width, s.height, s.wantWidth, s.wantHeight), s.eighths)
        << s.width << "x" << s.height << " for " << s.wantWidth << "x" << s.wantHeight;
  // 1001 * 3 / 8 is 375.4 and 17 / 8 is 2.1; both round up.
  EXPECT_EQ(JpegScaledSide(1001, 3), 376);  // rounded up, as libjpeg does
  EXPECT_EQ(JpegScaledSide(17, 1), 3);

  const fs::path jpg = dir_ / "scaled.jpg";
  // Plasma is random, so the picture differs from run to run; the reference is therefore decoded
  // from this same file.
  ASSERT_EQ(RunTool({"convert", "-size", "203x117", "plasma:", "-quality", "92", jpg.string()}).exitCode, 0);
  const std::string bytes = FileBytes(jpg);
  const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
  for (const int eighths : {1, 3, 5, 8}) {
    SCOPED_TRACE(eighths);
    const int width = JpegScaledSide(203, eighths), height = JpegScaledSide(117, eighths);
    // Filled with 0xAB, so the zeros checked in the padding must have been written by the decoder.
    // At 3/8 the picture is 77 x 44, with 231 bytes of pixels in rows of 232.
    std::vector<unsigned char> dib(40 + Rgb24PixelBytes(width, height), 0xAB);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    // DecodeJpegScaled gets only the pointer to the rows; the header is filled in for TopDownRgb.
    header->biWidth = width;
    header->biHeight = height;
    ASSERT_EQ(DecodeJpegScaled(data, bytes.size(), eighths, width, height, dib.data() + 40), kImportOk);
    // The padding of every row is zero.
    const std::uint32_t stride = Rgb24RowBytes(width);
    for (int y = 0; y < height; ++y)
      for (std::uint32_t x = 3 * width; x < stride; ++x) ASSERT_EQ(dib[40 + y * stride + x], 0) << y;
    const fs::path ppm = dir_ / ("djpeg" + std::to_string(eighths) + ".ppm");
    const auto djpeg = RunTool({"djpeg", "-scale", std::to_string(eighths) + "/8", "-outfile", ppm.string(),
                                jpg.string()});
    ASSERT_EQ(djpeg.exitCode, 0) << djpeg.err;
    EXPECT_LT(MeanDifference(TopDownRgb(header), ReferenceRgb(ppm)), 0.6);
    // Another size than the decode gives is refused.
    EXPECT_EQ(DecodeJpegScaled(data, bytes.size(), eighths, width + 1, height, dib.data() + 40), kImportCannotRead);
  }
  // Two bytes hold the start marker at most, so no size can be read from them.
  const std::string cut = bytes.substr(0, 2);
  std::vector<unsigned char> rows(64 * 64 * 3);
  EXPECT_EQ(DecodeJpegScaled(reinterpret_cast<const BYTE*>(cut.data()), cut.size(), 8, 203, 117, rows.data()),
            kImportCannotRead);
}

// The importer reads the file once: after GetInfo the file may go, the
// pixels still come from the bytes it read.
TEST_F(ImageImportTest, TheJpegImporterReadsItsFileOnce) {
  const fs::path jpg = dir_ / "once.jpg";
  ASSERT_EQ(RunTool({"convert", "-size", "64x48", "gradient:red-blue", jpg.string()}).exitCode, 0);
  CJpgImport importer;
  ASSERT_EQ(importer.Open(Mapped(jpg).c_str()), kImportOk);
  ImageInfo info;
  ASSERT_EQ(importer.GetInfo(&info), kImportOk);
  EXPECT_EQ(importer.Bytes().size(), fs::file_size(jpg));
  // Must be made before the file is removed, because ImageMagick reads the file itself.
  const std::string reference = ReferenceRgb(jpg);
  fs::remove(jpg);
  std::vector<unsigned char> dib(40 + Rgb24PixelBytes(64, 48));
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  ASSERT_EQ(importer.ReadPixels(header, dib.data() + 40, static_cast<unsigned long>(dib.size() - 40), nullptr),
            kImportOk);
  EXPECT_LT(MeanDifference(TopDownRgb(header), reference), 2.0);
  // A new Open forgets the bytes.
  ASSERT_EQ(importer.Open(Mapped(jpg).c_str()), kImportOk);
  EXPECT_TRUE(importer.Bytes().empty());
  // Open succeeds although the file is gone; with the old bytes dropped, GetInfo has to read the
  // file again and fails.
  EXPECT_EQ(importer.GetInfo(&info), 1);
}

// A small JPEG whose frame header declares a huge picture is refused from
// its header: no importer allocates for it, and the thumbnail gets nothing
// from the fallbacks either.
TEST_F(ImageImportTest, AJpegDeclaringAHugePictureIsRefusedFromItsHeader) {
  const fs::path small = dir_ / "small.jpg";
  ASSERT_EQ(RunTool({"convert", "-size", "16x8", "gradient:red-blue", small.string()}).exitCode, 0);
  std::ifstream in(small, std::ios::binary);
  const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // FF C0 marks the frame header of a baseline JPEG. The search starts behind the 2-byte start
  // marker, and the explicit length 2 keeps it from depending on a terminating zero.
  const std::size_t frame = original.find("\xFF\xC0", 2, 2);
  ASSERT_NE(frame, std::string::npos);
  struct SCase {
    int width, height;
  };
  // 20000 x 20000 is over the largest side too; 16000 x 12000 is within
  // it but over the pixel limit.
  for (const SCase c : {SCase{20000, 20000}, SCase{16000, 12000}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::string bytes = original;
    // Behind the marker (2 bytes), the length (2) and the precision (1) come height and width,
    // big-endian: 20000 is stored as 4E 20.
    bytes[frame + 5] = static_cast<char>(c.height >> 8);
    bytes[frame + 6] = static_cast<char>(c.height & 0xFF);
    bytes[frame + 7] = static_cast<char>(c.width >> 8);
    bytes[frame + 8] = static_cast<char>(c.width & 0xFF);
    const fs::path huge = Write("huge.jpg", bytes);
    // The file stays tiny, so the refusal can come only from the size it declares.
    ASSERT_LT(fs::file_size(huge), 4096u);
    CJpgImport jpeg;
    ASSERT_EQ(jpeg.Open(Mapped(huge).c_str()), kImportOk);
    ImageInfo info;
    EXPECT_EQ(jpeg.GetInfo(&info), kImportTooLarge);
    BITMAPINFOHEADER* dib = nullptr;
    unsigned long total = 0;
    EXPECT_EQ(jpeg.ReadPacked(dib, total, nullptr), kImportTooLarge);
    EXPECT_EQ(dib, nullptr);
    EXPECT_EQ(total, 0u);
    CImageImport import;
    // Open still accepts the file, since it goes by the name; the refusal comes with the read.
    ASSERT_EQ(import.Open(Mapped(huge).c_str()), kImportOk);
    EXPECT_EQ(import.ReadPacked(dib, total, nullptr), kImportTooLarge);
    EXPECT_EQ(dib, nullptr);
    CThumbnail thumbnail;
    EXPECT_FALSE(thumbnail.LoadPicture(Mapped(huge), 64, 0));
  }
  // The same file as it was still loads.
  CThumbnail thumbnail;
  // Proves that the changed size, and nothing else about the picture, caused the refusals above.
  EXPECT_TRUE(thumbnail.LoadPicture(Mapped(small), 64, 0));
}
