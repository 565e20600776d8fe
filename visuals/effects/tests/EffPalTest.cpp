// Palette files: bitmaps made by ImageMagick are read right to left; files
// of another size, depth or compression, or cut short, are refused and
// leave the palette black; the palettes shipped beside the program load.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "visuals/effects/EffPal.h"

namespace {

using sonvera::testing::RunTool;

std::string Root(const std::string& name) { return sonvera::testing::TestRoot() + "/effpal-" + name; }

// A 768 x `height` picture, blue with a red leftmost column, as a bitmap of
// the given ImageMagick options.
std::string MakeBitmap(const std::string& name, int height, const std::vector<std::string>& options) {
  const std::string path = Root(name);
  std::vector<std::string> argv = {"convert", "-size", "768x" + std::to_string(height), "xc:#0000FF", "-fill",
                                   "#FF0000", "-draw", "line 0,0 0," + std::to_string(height - 1)};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(path);
  const auto r = RunTool(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

CEffPal* Open(const std::string& path) { return new CEffPal(sonvera::win32::HostToMappedPath(path), 1); }

bool AllBlack(const CEffPal& palette) {
  for (int k = 0; k < CEffPal::kColours; ++k) {
    const uint8_t* c = palette.GetColor(k);
    if (c[0] != 0 || c[1] != 0 || c[2] != 0) return false;
  }
  return true;
}

}  // namespace

TEST(EffPal, TheRowIsReadRightToLeft) {
  const std::string path = MakeBitmap("good.bmp", 1, {"-type", "TrueColor"});
  // ImageMagick's prefix form puts the format before the name.
  const std::string bmp3 = Root("good3.bmp");
  ASSERT_EQ(RunTool({"convert", path, "-type", "TrueColor", "BMP3:" + bmp3}).exitCode, 0);
  for (const std::string& file : {path, bmp3}) {
    CEffPal* palette = Open(file);
    ASSERT_EQ(palette->IsLoaded(), 1) << file;
    // Bytes in the file's order: blue, green, red.
    const uint8_t* first = palette->GetColor(0);
    const uint8_t* last = palette->GetColor(767);
    EXPECT_EQ(std::vector<int>({first[0], first[1], first[2]}), std::vector<int>({255, 0, 0})) << file;
    EXPECT_EQ(std::vector<int>({last[0], last[1], last[2]}), std::vector<int>({0, 0, 255})) << file;
    const uint8_t* middle = palette->GetColor(766);
    EXPECT_EQ(middle[0], 255) << file;
    EXPECT_EQ(palette->AddRef(), 1);
    EXPECT_EQ(palette->AddRef(), 2);
    EXPECT_EQ(palette->Release(), 1);
    EXPECT_EQ(palette->Release(), 0);  // deleted
  }
}

TEST(EffPal, BadFilesAreRefusedAndLeaveThePaletteBlack) {
  const std::string good = MakeBitmap("base.bmp", 1, {"-type", "TrueColor"});
  const std::vector<uint8_t> bytes = ReadBytes(good);
  ASSERT_GE(bytes.size(), 54u + 2304u);
  const uint32_t offset = bytes[10] | bytes[11] << 8 | bytes[12] << 16 | uint32_t(bytes[13]) << 24;
  // Patched copies of the good file: each field the reader checks, and a
  // pixel block cut one byte short.
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
  };
  const Case patches[] = {{"width", 18, 0x01}, {"height", 22, 2}, {"bits", 28, 32}, {"compression", 30, 1}};
  std::vector<std::string> files;
  for (const Case& c : patches) {
    std::vector<uint8_t> copy = bytes;
    copy[c.at] = c.value;
    files.push_back(Root(std::string(c.name) + ".bmp"));
    WriteBytes(files.back(), copy);
  }
  files.push_back(Root("short.bmp"));
  WriteBytes(files.back(), std::vector<uint8_t>(bytes.begin(), bytes.begin() + offset + 2303));
  files.push_back(Root("header-only.bmp"));
  WriteBytes(files.back(), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40));
  files.push_back(MakeBitmap("tall.bmp", 2, {"-type", "TrueColor"}));
  files.push_back(MakeBitmap("few-colours.bmp", 1, {"-type", "Palette", "-colors", "4"}));
  files.push_back(Root("missing.bmp"));
  for (const std::string& file : files) {
    CEffPal palette(sonvera::win32::HostToMappedPath(file), 1);
    EXPECT_EQ(palette.IsLoaded(), 0) << file;
    EXPECT_TRUE(AllBlack(palette)) << file;
  }
  // ImageMagick wrote the few colours as a palette bitmap of fewer bits.
  const std::vector<uint8_t> few = ReadBytes(Root("few-colours.bmp"));
  ASSERT_GE(few.size(), 30u);
  EXPECT_LT(few[28], 24);
  EXPECT_EQ(few[18] | few[19] << 8, 768);
}

TEST(EffPal, TheShippedPalettesLoadFromTheProgramFolder) {
  for (const wchar_t* name : {L"Palette\\VidPal1.bmp", L"Palette\\VidPal5.bmp", L"Palette\\VidPal9.bmp",
                              L"Palette\\FFTCircle.bmp", L"Palette\\Fire.bmp"}) {
    CEffPal palette(name, 0);
    EXPECT_EQ(palette.IsLoaded(), 1) << name;
    EXPECT_FALSE(AllBlack(palette));
  }
}
