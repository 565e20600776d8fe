// The picture transitions by their pixel rules and beside ffmpeg's blend,
// the engine's level turned into their position, and the definition file
// with its usable and unusable entries.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "config/ProgramPath.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "visuals/pictures/BitmapFades.h"
#include "visuals/pictures/VideoCrossfades.h"

namespace {

using sonvera::testing::RunTool;

constexpr int kW = 64, kH = 32;
const size_t kBytes = static_cast<size_t>(FrameStride24(kW)) * kH;

std::string Folder(const std::string& name) {
  const std::string folder = sonvera::testing::TestRoot() + "/crossfades-" + name;
  RunTool({"rm", "-rf", folder});
  RunTool({"mkdir", "-p", folder});
  return folder;
}

std::wstring WinFolder(const std::string& host) { return sonvera::win32::HostToMappedPath(host) + L"\\"; }

// An 8-bit grey BMP whose value is `value(x, row from the bottom)`.
template <class F>
void WriteMask(const std::string& path, int w, int h, F value, int bits = 8, int compression = 0) {
  const int row = (w + 3) & ~3;
  std::vector<BYTE> file(14 + 40 + 1024 + static_cast<size_t>(row) * h, 0);
  const DWORD offset = 14 + 40 + 1024, size = static_cast<DWORD>(file.size());
  file[0] = 'B', file[1] = 'M';
  std::memcpy(&file[2], &size, 4);
  std::memcpy(&file[10], &offset, 4);
  BITMAPINFOHEADER info{};
  info.biSize = 40, info.biWidth = w, info.biHeight = h, info.biPlanes = 1;
  info.biBitCount = static_cast<WORD>(bits), info.biCompression = static_cast<DWORD>(compression);
  std::memcpy(&file[14], &info, 40);
  for (int i = 0; i < 256; ++i) file[54 + i * 4] = file[55 + i * 4] = file[56 + i * 4] = static_cast<BYTE>(i);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) file[offset + static_cast<size_t>(y) * row + x] = static_cast<BYTE>(value(x, y));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

std::vector<BYTE> Picture(int seed) {
  std::vector<BYTE> bits(kBytes);
  for (size_t i = 0; i < kBytes; ++i) bits[i] = static_cast<BYTE>((i * (seed * 2 + 1) + seed * 40) % 256);
  return bits;
}

TEST(VideoCrossfades, CrossDissolveMatchesFfmpegBlend) {
  const std::string folder = Folder("dissolve");
  // Two pictures as raw bgr24 files (no padding at this width).
  const std::vector<BYTE> oldBits = Picture(1), newBits = Picture(2);
  std::ofstream(folder + "/old.raw", std::ios::binary).write(reinterpret_cast<const char*>(oldBits.data()), kBytes);
  std::ofstream(folder + "/new.raw", std::ios::binary).write(reinterpret_cast<const char*>(newBits.data()), kBytes);
  for (const int position : {0, 64, 128, 255}) {
    const auto expected = RunTool(
        {"ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", "64x32", "-i", folder + "/new.raw", "-f",
         "rawvideo", "-pix_fmt", "bgr24", "-s", "64x32", "-i", folder + "/old.raw", "-filter_complex",
         "[0]format=gbrp[a];[1]format=gbrp[b];[a][b]blend=all_mode=normal:all_opacity=" + std::to_string(position / 255.0),
         "-pix_fmt", "bgr24", "-f", "rawvideo", "-"});
    ASSERT_EQ(expected.out.size(), kBytes) << expected.err;
    std::vector<BYTE> result = newBits;
    CVCFFade().Apply(result.data(), oldBits.data(), kW, kH, position);
    int worst = 0;
    for (size_t i = 0; i < kBytes; ++i) worst = std::max(worst, std::abs(result[i] - static_cast<uint8_t>(expected.out[i])));
    EXPECT_LE(worst, 2) << position;
  }
  // The engine's level 255 (start of the change) is the old picture, 0 the new.
  CVCFFade fade;
  std::vector<BYTE> frame = oldBits;
  fade.Blend(frame.data(), newBits.data(), kW, kH, 255);
  for (size_t i = 0; i < kBytes; ++i) ASSERT_EQ(frame[i], (oldBits[i] * 255) / 256) << i;
  frame = oldBits;
  fade.Blend(frame.data(), newBits.data(), kW, kH, 0);
  for (size_t i = 0; i < kBytes; ++i) ASSERT_EQ(frame[i], (newBits[i] * 255) >> 8) << i;
}

TEST(VideoCrossfades, BlackCutDarkensTheOldThenBrightensTheNew) {
  const std::vector<BYTE> oldBits = Picture(3), newBits = Picture(4);
  for (const int p : {0, 50, 127, 128, 200, 255}) {
    std::vector<BYTE> result = newBits;
    CVCFBlackCut().Apply(result.data(), oldBits.data(), kW, kH, p);
    for (size_t i = 0; i < kBytes; ++i) {
      const int want = p < 128 ? (oldBits[i] * (255 - 2 * p) + 128) >> 8 : (newBits[i] * (2 * (p - 128)) + 128) >> 8;
      ASSERT_EQ(result[i], want) << "position " << p << " byte " << i;
    }
  }
}

// The threshold wipe along a mask that rises from left to right: new where
// the mask is at most p - border, black up to p + border, old beyond.
TEST(VideoCrossfades, ThresholdWipeFollowsTheMask) {
  const std::string folder = Folder("mask");
  WriteMask(folder + "/ramp.bmp", kW, kH, [](int x, int) { return x * 4; });
  CVCFAlphaCut cut(WinFolder(folder));
  cut.Configure({{"File", "ramp.bmp"}, {"Border", "10"}, {"ID", "7"}});
  EXPECT_EQ(cut.GetId(), 7);
  std::vector<BYTE> oldBits(kBytes, 200), newBits(kBytes, 50);
  std::vector<BYTE> result = newBits;
  cut.Apply(result.data(), oldBits.data(), kW, kH, 128);
  ASSERT_TRUE(cut.IsMaskLoaded());
  for (int row = 0; row < kH; ++row)
    for (int x = 0; x < kW; ++x) {
      const int k = x * 4;
      const int want = k <= 118 ? 50 : k <= 138 ? 0 : 200;
      ASSERT_EQ(result[static_cast<size_t>(row) * FrameStride24(kW) + x * 3 + 1], want) << x << "," << row;
    }
  // A mask of another size is resized to the frame.
  WriteMask(folder + "/small.bmp", 16, 8, [](int x, int) { return x < 8 ? 0 : 255; });
  CVCFAlphaCut scaled(WinFolder(folder));
  scaled.Configure({{"File", "small.bmp"}});
  result = newBits;
  scaled.Apply(result.data(), oldBits.data(), kW, kH, 128);
  EXPECT_EQ(result[5 * 3], 50);
  EXPECT_EQ(result[60 * 3], 200);
}

TEST(VideoCrossfades, SmoothWipeKeepsTheEndsAndBlendsBetween) {
  const std::string folder = Folder("smooth");
  WriteMask(folder + "/ramp.bmp", kW, kH, [](int x, int) { return x * 4; });
  CVCFAlphaSmooth smooth(WinFolder(folder));
  smooth.Configure({{"File", "ramp.bmp"}});
  std::vector<BYTE> oldBits(kBytes, 200), newBits(kBytes, 40);
  // Position 0: the ramp is all 0, at most Low: the old picture everywhere.
  std::vector<BYTE> result = newBits;
  smooth.Apply(result.data(), oldBits.data(), kW, kH, 0);
  EXPECT_TRUE(std::all_of(result.begin(), result.begin() + kW * 3, [](BYTE b) { return b == 200; }));
  // Position 255: the ramp is 253..255, at least High: the new picture.
  result = newBits;
  smooth.Apply(result.data(), oldBits.data(), kW, kH, 255);
  EXPECT_TRUE(std::all_of(result.begin(), result.begin() + kW * 3, [](BYTE b) { return b == 40; }));
  // Half-way the picture runs from new through a blend to old, never
  // leaving the two pictures' range.
  result = newBits;
  smooth.Apply(result.data(), oldBits.data(), kW, kH, 128);
  bool blended = false;
  for (int x = 0; x < kW; ++x) {
    const int v = result[x * 3];
    EXPECT_LE(v, 200);
    blended = blended || (v != 200 && v != 40);
  }
  EXPECT_TRUE(blended);
}

TEST(VideoCrossfades, SingleByteTextOfTheGermanLetters) {
  EXPECT_EQ(ToSingleByteText("\xC3\x9C" "berblenden"), "\xDC" "berblenden");
  EXPECT_EQ(ToSingleByteText("Gr\xC3\xB6\xC3\x9F" "e"), "Gr\xF6\xDF" "e");
  EXPECT_EQ(ToSingleByteText("\xE2\x82\xAC!"), "\xE2!");  // any other sequence: its first byte
  EXPECT_EQ(ToSingleByteText("plain"), "plain");
}

TEST(VideoCrossfades, TheDefinitionFileListsItsUsableEntriesInOrder) {
  const std::string folder = Folder("file");
  WriteMask(folder + "/wipe.bmp", 8, 8, [](int x, int) { return x * 32; });
  WriteMask(folder + "/rle.bmp", 8, 8, [](int, int) { return 0; }, 8, 1);
  std::ofstream(folder + "/Crossfades.xml")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<OrvelCrossfades>\n"
         "  <X_Fade Name=\"\xC3\x9C" "berblenden\" ID=\"3\"/>\n"
         "  <Unknown Name=\"nichts\" ID=\"9\"/>\n"
         "  <blackcut Name=\"Schwarz\" ID=\"4\"><X_Fade ID=\"99\"/></blackcut>\n"
         "  <AlphaThreshold Name=\"Wischen\" ID=\"5\" File=\"wipe.bmp\" Border=\"2\"/>\n"
         "  <AlphaSmooth Name=\"fehlt\" ID=\"6\" File=\"missing.bmp\"/>\n"
         "  <AlphaSmooth Name=\"rle\" ID=\"8\" File=\"rle.bmp\"/>\n"
         "  <OrvelCrossfades ID=\"10\"/>\n"
         "</OrvelCrossfades>\n";
  const auto entries = LoadCrossfades(WinFolder(folder));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]->GetId(), 3);
  EXPECT_EQ(entries[0]->GetName(), L"\u00DC" L"berblenden");
  EXPECT_NE(dynamic_cast<CVCFFade*>(entries[0].get()), nullptr);
  EXPECT_EQ(entries[1]->GetId(), 4);
  EXPECT_NE(dynamic_cast<CVCFBlackCut*>(entries[1].get()), nullptr);
  EXPECT_EQ(entries[2]->GetId(), 5);
  EXPECT_NE(dynamic_cast<CVCFAlphaCut*>(entries[2].get()), nullptr);
  // Not well-formed, empty or missing: nothing.
  std::ofstream(folder + "/Crossfades.xml") << "<OrvelCrossfades><X_Fade ID=\"1\"></OrvelCrossfades>";
  EXPECT_TRUE(LoadCrossfades(WinFolder(folder)).empty());
  std::ofstream(folder + "/Crossfades.xml", std::ios::trunc);
  EXPECT_TRUE(LoadCrossfades(WinFolder(folder)).empty());
  EXPECT_TRUE(LoadCrossfades(WinFolder(folder + "/none")).empty());
}

// Which elements make entries: the plain transitions always, the wipes
// with a usable mask, and a smooth wipe none of whose ranges (with the
// defaults 152, 96, 152, 96 for what it leaves out) has no width.
TEST(VideoCrossfades, UsableEntriesAndTheSmoothWipesThatWouldDivideByZero) {
  const std::string folder = Folder("usable");
  WriteMask(folder + "/wipe.bmp", 8, 8, [](int x, int) { return x * 32; });
  WriteMask(folder + "/deep.bmp", 8, 8, [](int, int) { return 0; }, 24, 0);
  CrossfadeReader reader(WinFolder(folder) + L"Crossfades.xml");
  struct Case {
    const char* name;
    CrossfadeAttributes attributes;
    bool usable;
  };
  const Case cases[] = {
      {"X_Fade", {}, true},
      {"x_fade", {{"ID", "2"}}, true},
      {"BLACKCUT", {}, true},
      {"Fade", {}, false},
      {"AlphaThreshold", {{"File", "wipe.bmp"}}, true},
      {"AlphaThreshold", {}, false},
      {"AlphaThreshold", {{"File", "deep.bmp"}}, false},
      {"AlphaThreshold", {{"File", "wipe.bmp"}, {"File", "gone.bmp"}}, false},  // the last File counts
      {"AlphaSmooth", {{"File", "wipe.bmp"}}, true},
      {"AlphaSmooth", {{"File", "wipe.bmp"}, {"SrcEnd", "96"}}, false},   // SrcEnd = Low
      {"AlphaSmooth", {{"File", "wipe.bmp"}, {"High", "96"}}, false},     // High = DstStart
      {"AlphaSmooth", {{"File", "wipe.bmp"}, {"Low", "x"}, {"SrcEnd", "0"}}, false},
      {"AlphaSmooth", {{"File", "wipe.bmp"}, {"Low", "10"}, {"SrcEnd", "96"}}, true},
  };
  for (const auto& c : cases) {
    std::string text = c.name;
    for (const auto& [key, value] : c.attributes) text += " " + key + "=" + value;
    EXPECT_EQ(reader.IsUsableEntry(c.name, c.attributes), c.usable) << text;
  }
  // The reader makes only the usable ones, in file order.
  std::ofstream(folder + "/Crossfades.xml")
      << "<OrvelCrossfades>\n"
         "  <AlphaSmooth ID=\"1\" File=\"wipe.bmp\" High=\"96\"/>\n"
         "  <AlphaSmooth ID=\"2\" File=\"wipe.bmp\"/>\n"
         "  <X_Fade ID=\"3\"/>\n"
         "</OrvelCrossfades>\n";
  const auto entries = reader.ReadCrossfades();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->GetId(), 2);
  EXPECT_NE(dynamic_cast<CVCFAlphaSmooth*>(entries[0].get()), nullptr);
  EXPECT_EQ(entries[1]->GetId(), 3);
  // The same reader reads again (its parser reset) with the same result.
  EXPECT_EQ(reader.ReadCrossfades().size(), 2u);
}

// The program's definition file lies in "VideoFX\SlideShow" below the
// program's folder.
TEST(VideoCrossfades, TheDefinitionFileLiesBelowTheProgram) {
  const std::wstring expected =
      static_cast<const wchar_t*>(GetFilePathInProgramFolder(L"VideoFX\\SlideShow\\Crossfades.xml"));
  EXPECT_EQ(CrossfadeReader::GetDefinitionPath(), expected);
  EXPECT_EQ(CrossfadeReader().GetPath(), expected);
  EXPECT_NE(expected.find(L"\\VideoFX\\SlideShow\\Crossfades.xml"), std::wstring::npos);
}

}  // namespace
