// Codecs: the encoder list, saving to files and streams (judged by
// ImageMagick's identify), loading pictures made by ImageMagick's convert,
// and the errors of broken input.

#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/com/Stream.h"
#include "platform/gdiplus/tests/GdiplusTestUtil.h"

using namespace Gdiplus;
using namespace sonvera::gdiplus::testing;

using GdiPlusCodec = GdiPlusTest;

namespace {

void SkipWithoutImageMagick() {
  if (!HaveTool("identify") || !HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
}

// A 3x2 picture with distinct opaque colours and one translucent pixel.
std::unique_ptr<Bitmap> Sample(PixelFormat f = PixelFormat32bppARGB) {
  auto b = std::make_unique<Bitmap>(3, 2, f);
  // The index runs row by row, so colour i lands at (i % 3, i / 3). The last entry, 0x80405060,
  // therefore sits at (2,1), which is where ConvertReadsTheSavedPixels looks for it.
  const ARGB colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030, 0xFFFFFFFF, 0x80405060};
  for (int i = 0; i < 6; ++i) b->SetPixel(i % 3, i / 3, Color(colours[i]));
  return b;
}

// Binary mode keeps the bytes unchanged, and zero bytes inside the string are written too. The
// temporary stream closes at the end of the statement, so the file is complete when a caller loads
// it.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST_F(GdiPlusCodec, EncoderListHasTheBuiltInCodecs) {
  UINT n = 0, size = 0;
  // Two calls are needed: this one tells the count and the byte size, the next one fills a buffer
  // the caller has allocated.
  ASSERT_EQ(DllExports::GdipGetImageEncodersSize(&n, &size), Ok);
  ASSERT_EQ(n, 4u);
  // The size must exceed the plain records because the strings they point to share the same
  // buffer.
  ASSERT_GT(size, n * sizeof(ImageCodecInfo));
  std::vector<uint8_t> buf(size);
  auto* info = reinterpret_cast<ImageCodecInfo*>(buf.data());
  // One byte less than the reported size must be refused, which shows that the size is checked and
  // not just the count.
  EXPECT_EQ(DllExports::GdipGetImageEncoders(n, size - 1, info), InvalidParameter);
  ASSERT_EQ(DllExports::GdipGetImageEncoders(n, size, info), Ok);
  // The table is compared by index, so the order of the encoders is tested along with their
  // contents.
  struct Want {
    const wchar_t* mime;
    DWORD clsid1;
    GUID format;
  } want[] = {
      {L"image/bmp", 0x557cf400, ImageFormatBMP},
      {L"image/jpeg", 0x557cf401, ImageFormatJPEG},
      {L"image/gif", 0x557cf402, ImageFormatGIF},
      {L"image/png", 0x557cf406, ImageFormatPNG},
  };
  for (UINT i = 0; i < n; ++i) {
    EXPECT_STREQ(info[i].MimeType, want[i].mime);
    EXPECT_EQ(info[i].Clsid.Data1, want[i].clsid1);
    EXPECT_EQ(info[i].Clsid.Data2, 0x1a04);
    EXPECT_EQ(info[i].FormatID, want[i].format);
    EXPECT_TRUE(info[i].Flags & ImageCodecFlagsEncoder);
    // The strings live inside the caller's buffer.
    auto* p = reinterpret_cast<const uint8_t*>(info[i].MimeType);
    EXPECT_TRUE(p >= buf.data() && p < buf.data() + size);
  }
  EXPECT_EQ(std::memcmp(info[3].SigPattern, "\x89PNG", 4), 0);
}

TEST_F(GdiPlusCodec, SavedFilesAreWhatIdentifySees) {
  SkipWithoutImageMagick();
  struct Case {
    const wchar_t* mime;
    const char* ext;
    const char* magick;
  } cases[] = {{L"image/png", "png", "PNG"}, {L"image/bmp", "bmp", "BMP3"},
               {L"image/jpeg", "jpg", "JPEG"}, {L"image/gif", "gif", "GIF"}};
  auto b = Sample();
  for (const auto& c : cases) {
    // HostTemp puts its counter in front of the name, so the extension stays at the end of the
    // path.
    std::string host = HostTemp(std::string("sample.") + c.ext);
    CLSID clsid = EncoderClsid(c.mime);
    ASSERT_EQ(b->Save(WindowsPath(host).c_str(), &clsid), Ok) << c.ext;
    std::string out;
    ASSERT_TRUE(RunTool({"identify", "-format", "%w %h %m", host}, &out)) << c.ext;
    // The format string adds no newline, so the whole output must match, for example "3 2 PNG".
    EXPECT_EQ(out, std::string("3 2 ") + c.magick);
  }
}

TEST_F(GdiPlusCodec, PngAndBmpRoundTripExactly) {
  // The loaded format may differ from the saved one: a 24-bit picture saved as GIF comes back as
  // 32bppARGB, while its six colours fit a palette and survive unchanged.
  struct Case {
    const wchar_t* mime;
    PixelFormat f;
    PixelFormat loaded;
  } cases[] = {{L"image/png", PixelFormat32bppARGB, PixelFormat32bppARGB},
               {L"image/png", PixelFormat24bppRGB, PixelFormat24bppRGB},
               {L"image/bmp", PixelFormat24bppRGB, PixelFormat24bppRGB},
               {L"image/gif", PixelFormat24bppRGB, PixelFormat32bppARGB}};
  for (const auto& c : cases) {
    auto b = Sample(c.f);
    // The name has no extension, so neither saving nor loading can depend on one.
    std::string host = HostTemp("round");
    CLSID clsid = EncoderClsid(c.mime);
    ASSERT_EQ(b->Save(WindowsPath(host).c_str(), &clsid), Ok);
    Bitmap back(WindowsPath(host).c_str());
    ASSERT_EQ(back.GetLastStatus(), Ok);
    EXPECT_EQ(back.GetPixelFormat(), c.loaded);
    // The comparison is with the source bitmap, not with the colour table in Sample, because a
    // 24-bit source has already dropped the alpha of the last pixel.
    EXPECT_EQ(Pixels(back), Pixels(*b)) << std::hex << c.f;
  }
}

TEST_F(GdiPlusCodec, JpegQualityParameterReachesTheFile) {
  SkipWithoutImageMagick();
  Bitmap b(32, 16, PixelFormat24bppRGB);
  // The largest values are 31 * 8 = 248 and 15 * 16 = 240, so the casts to BYTE lose nothing.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) b.SetPixel(x, y, Color(255, static_cast<BYTE>(x * 8), static_cast<BYTE>(y * 16), 128));
  CLSID jpeg = EncoderClsid(L"image/jpeg");
  for (ULONG quality : {90u, 40u}) {
    EncoderParameters params;
    params.Count = 1;
    params.Parameter[0].Guid = EncoderQuality;
    params.Parameter[0].Type = EncoderParameterValueTypeLong;
    params.Parameter[0].NumberOfValues = 1;
    // The parameter holds only a pointer, so the loop variable must stay alive and unchanged until
    // Save returns.
    params.Parameter[0].Value = &quality;
    std::string host = HostTemp("q.jpg");
    ASSERT_EQ(b.Save(WindowsPath(host).c_str(), &jpeg, &params), Ok);
    std::string out;
    ASSERT_TRUE(RunTool({"identify", "-format", "%w %h %m %Q", host}, &out));
    // identify works out %Q from the file itself, so the expected number shows that the parameter
    // reached the encoder.
    EXPECT_EQ(out, "32 16 JPEG " + std::to_string(quality));
    // Our own decoder reads it back close to the original.
    Bitmap back(WindowsPath(host).c_str());
    ASSERT_EQ(back.GetLastStatus(), Ok);
    EXPECT_EQ(back.GetPixelFormat(), PixelFormat24bppRGB);
    Color c;
    back.GetPixel(20, 8, &c);
    // Pixel (20,8) was written as red 20 * 8 = 160, green 8 * 16 = 128 and blue 128. The colours
    // are compared only at quality 90; at 40 just the format and the successful load are checked.
    if (quality == 90) {
      EXPECT_NEAR(c.GetR(), 160, 8);
      EXPECT_NEAR(c.GetG(), 128, 8);
      EXPECT_NEAR(c.GetB(), 128, 8);
    }
  }
  // 101 lies just above the JPEG quality range of 0 to 100.
  ULONG bad = 101;
  EncoderParameters params;
  params.Count = 1;
  params.Parameter[0] = EncoderParameter{EncoderQuality, 1, EncoderParameterValueTypeLong, &bad};
  EXPECT_EQ(b.Save(WindowsPath(HostTemp("bad.jpg")).c_str(), &jpeg, &params), InvalidParameter);
  CLSID png = EncoderClsid(L"image/png");
  ULONG q = 50;
  // Only the value pointer changes, so the parameter is still a quality, now with a number that
  // JPEG would accept. The refusal thus comes from PNG not taking this parameter.
  params.Parameter[0].Value = &q;
  EXPECT_EQ(b.Save(WindowsPath(HostTemp("bad.png")).c_str(), &png, &params), InvalidParameter);
}

TEST_F(GdiPlusCodec, LoadsPicturesMadeByConvert) {
  SkipWithoutImageMagick();
  struct Case {
    std::vector<std::string> make;  // convert arguments before the output file
    std::string file;
    PixelFormat format;
    GUID raw;
    ARGB pixel;
  } cases[] = {
      {{"-size", "4x3", "xc:#FF000080", "-depth", "8"}, "PNG32:alpha.png", PixelFormat32bppARGB, ImageFormatPNG,
       0x80FF0000},
      {{"-size", "4x3", "xc:#102030"}, "BMP3:plain.bmp", PixelFormat24bppRGB, ImageFormatBMP, 0xFF102030},
      {{"-size", "4x3", "xc:#10203080", "-type", "TrueColorAlpha"}, "BMP:v5.bmp", PixelFormat32bppRGB,
       ImageFormatBMP, 0xFF102030},
      {{"-size", "4x3", "xc:red", "-type", "Palette"}, "BMP3:palette.bmp", PixelFormat24bppRGB, ImageFormatBMP,
       0xFFFF0000},
      {{"-size", "4x3", "xc:blue"}, "GIF:blue.gif", PixelFormat32bppARGB, ImageFormatGIF, 0xFF0000FF},
      {{"-size", "4x3", "xc:#808080"}, "JPEG:grey.jpg", PixelFormat24bppRGB, ImageFormatJPEG, 0},
  };
  for (const auto& c : cases) {
    // The part up to the colon tells convert which format to write and is not part of the file
    // name. "PNG32:alpha.png" gives the name "alpha.png", and the output argument becomes "PNG32:"
    // followed by the full host path.
    std::string name = c.file.substr(c.file.find(':') + 1);
    std::string host = HostTemp(name);
    std::vector<std::string> argv = {"convert"};
    argv.insert(argv.end(), c.make.begin(), c.make.end());
    argv.push_back(c.file.substr(0, c.file.find(':') + 1) + host);
    ASSERT_TRUE(RunTool(argv)) << name;
    Bitmap b(WindowsPath(host).c_str());
    ASSERT_EQ(b.GetLastStatus(), Ok) << name;
    EXPECT_EQ(b.GetWidth(), 4u);
    EXPECT_EQ(b.GetHeight(), 3u);
    // The format is the one GDI+ reports after loading, not the one stored: the palette BMP is
    // expected as 24bppRGB, and the BMP with alpha as 32bppRGB, whose pixel then reads as opaque
    // 0xFF102030.
    EXPECT_EQ(b.GetPixelFormat(), c.format) << name;
    GUID raw{};
    b.GetRawFormat(&raw);
    EXPECT_EQ(raw, c.raw) << name;
    Color px;
    // (3,2) is the last pixel of the 4x3 picture, so a decoder that stops early or mixes up the
    // row length is likely to show here.
    b.GetPixel(3, 2, &px);
    // A zero pixel in the table marks the lossy JPEG case, where only red is compared, within 3 of
    // 128.
    if (c.pixel) {
      EXPECT_EQ(px.GetValue(), c.pixel) << name;
    } else {
      EXPECT_NEAR(px.GetR(), 128, 3) << name;
    }
  }
}

TEST_F(GdiPlusCodec, StreamsSaveAndLoad) {
  auto b = Sample();
  IStream* s = SHCreateMemStream(nullptr, 0);
  ASSERT_NE(s, nullptr);
  CLSID png = EncoderClsid(L"image/png");
  ASSERT_EQ(b->Save(s, &png), Ok);
  LARGE_INTEGER zero{};
  // Loading reads from the current position, so the stream is rewound before each of the two
  // loads.
  s->Seek(zero, STREAM_SEEK_SET, nullptr);
  Bitmap back(s);
  ASSERT_EQ(back.GetLastStatus(), Ok);
  EXPECT_EQ(Pixels(back), Pixels(*b));
  s->Seek(zero, STREAM_SEEK_SET, nullptr);
  GpImage* img = nullptr;
  ASSERT_EQ(DllExports::GdipLoadImageFromStream(s, &img), Ok);
  UINT w = 0;
  DllExports::GdipGetImageWidth(img, &w);
  EXPECT_EQ(w, 3u);
  // The flat API returns a bare image without a C++ wrapper, so it has to be disposed of by hand.
  DllExports::GdipDisposeImage(img);
  s->Release();
}

TEST_F(GdiPlusCodec, BrokenInputFailsAsGdiPlusDoes) {
  // HostTemp only builds a path and creates nothing, so this file does not exist.
  std::string missing = HostTemp("missing.png");
  Bitmap a(WindowsPath(missing).c_str());
  EXPECT_EQ(a.GetLastStatus(), FileNotFound);
  std::string text = HostTemp("text.png");
  // The name ends in .png but the content has no known signature, so the status shows that the
  // bytes decide and not the extension.
  WriteBytes(text, "this is no picture");
  Bitmap b(WindowsPath(text).c_str());
  EXPECT_EQ(b.GetLastStatus(), UnknownImageFormat);
  // A real PNG cut short.
  auto good = Sample();
  std::string full = HostTemp("full.png");
  CLSID png = EncoderClsid(L"image/png");
  ASSERT_EQ(good->Save(WindowsPath(full).c_str(), &png), Ok);
  std::ifstream in(full, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string cut = HostTemp("cut.png");
  // The first half still holds the PNG signature, so the format is recognised and the failure
  // comes later, in decoding. That is why OutOfMemory is expected here and not UnknownImageFormat.
  WriteBytes(cut, bytes.substr(0, bytes.size() / 2));
  Bitmap c(WindowsPath(cut).c_str());
  EXPECT_EQ(c.GetLastStatus(), OutOfMemory);
  std::string cutJpeg = HostTemp("cut.jpg");
  // These four bytes are the JPEG start marker and the beginning of an APP0 segment: enough to be
  // recognised, with nothing to decode.
  WriteBytes(cutJpeg, std::string("\xFF\xD8\xFF\xE0", 4));
  Bitmap d(WindowsPath(cutJpeg).c_str());
  EXPECT_EQ(d.GetLastStatus(), OutOfMemory);
  CLSID unknown = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  // The path ends in .png, yet the save must fail, because the encoder is chosen by the CLSID
  // alone.
  EXPECT_EQ(good->Save(WindowsPath(HostTemp("x.png")).c_str(), &unknown), UnknownImageFormat);
  GpBitmap* none = nullptr;
  EXPECT_EQ(DllExports::GdipCreateBitmapFromFile(nullptr, &none), InvalidParameter);
}

TEST_F(GdiPlusCodec, ConvertReadsTheSavedPixels) {
  SkipWithoutImageMagick();
  // ImageMagick's own reading of our PNG and BMP: every pixel as #RRGGBB(AA).
  auto b = Sample();
  // The alpha flag is false for GIF, which can't store partial transparency.
  struct Case {
    const wchar_t* mime;
    const char* name;
    bool alpha;
  } cases[] = {{L"image/png", "pixels.png", true}, {L"image/bmp", "pixels.bmp", true}, {L"image/gif", "pixels.gif", false}};
  for (const auto& c : cases) {
    std::string host = HostTemp(c.name);
    CLSID clsid = EncoderClsid(c.mime);
    ASSERT_EQ(b->Save(WindowsPath(host).c_str(), &clsid), Ok);
    std::string out;
    // The txt: format prints one line per pixel, and "-" sends it to standard output, where
    // RunTool collects it.
    ASSERT_TRUE(RunTool({"convert", host, "-depth", "8", "txt:-"}, &out)) << c.name;
    // The closing bracket is left out so that the text matches with or without a fourth alpha
    // number.
    EXPECT_NE(out.find("0,0: (255,0,0"), std::string::npos) << out;
    EXPECT_NE(out.find("#102030"), std::string::npos) << out;
    if (c.alpha) {
      // 0x80405060 in decimal is red 64, green 80, blue 96 and alpha 128.
      EXPECT_NE(out.find("2,1: (64,80,96,128)"), std::string::npos) << c.name << "\n" << out;
    }
  }
}

TEST_F(GdiPlusCodec, GifOfManyColoursUsesTheColourCube) {
  // 32 * 16 gives 512 different colours, more than the 256 a GIF palette can hold, so an exact
  // palette is impossible.
  Bitmap b(32, 16, PixelFormat24bppRGB);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) b.SetPixel(x, y, Color(255, static_cast<BYTE>(x * 8), static_cast<BYTE>(y * 16), 77));
  std::string host = HostTemp("many.gif");
  CLSID gif = EncoderClsid(L"image/gif");
  ASSERT_EQ(b.Save(WindowsPath(host).c_str(), &gif), Ok);
  Bitmap back(WindowsPath(host).c_str());
  ASSERT_EQ(back.GetLastStatus(), Ok);
  for (auto [x, y] : {std::pair{0, 0}, {31, 15}, {17, 9}}) {
    Color want, got;
    b.GetPixel(x, y, &want);
    back.GetPixel(x, y, &got);
    // Cube levels lie 51 apart, so the nearest one is at most 25 away for a whole number. Blue 77,
    // for example, lies between 51 and 102, at distances 26 and 25.
    EXPECT_NEAR(got.GetR(), want.GetR(), 26);
    EXPECT_NEAR(got.GetG(), want.GetG(), 26);
    EXPECT_NEAR(got.GetB(), want.GetB(), 26);
    EXPECT_EQ(got.GetR() % 51, 0);  // cube levels
  }
}
