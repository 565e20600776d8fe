// The pixel conversions against hand-computed pixels, the mode choice's
// order, the display ids, the presets and the error text; the output on
// the headless screen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "video/ExclusiveFullscreen.h"
#include "platform/win32/user/SystemMetrics.h"
#include "video/PackedPicture.h"

namespace {

// A bottom-up 24-bit picture 3 pixels wide, 2 rows: rows of 12 bytes (9 +
// 3 padding). The bottom row comes first in memory.
std::vector<BYTE> Picture3x2() {
  return {
      // bottom row: (B,G,R) pure blue, mid grey, white; then padding
      0xFF, 0x00, 0x00, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF, 0xEE, 0xEE, 0xEE,
      // top row: pure red, pure green, (B 0x12, G 0x34, R 0x56)
      0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x12, 0x34, 0x56, 0xEE, 0xEE, 0xEE,
  };
}

TEST(ExclusivePixels, RowsOfAThreePixelPictureAreTwelveBytes) {
  EXPECT_EQ(Picture24Stride(3), 12);
  EXPECT_EQ(Picture24Stride(4), 12);
  EXPECT_EQ(Picture24Stride(1), 4);
  EXPECT_EQ(Picture24Stride(5), 16);
}

TEST(ExclusivePixels, EachConverterWritesTheTopRowFirst) {
  const std::vector<BYTE> picture = Picture3x2();
  struct Case {
    const char* name;
    void (*convert)(const BYTE*, int, int, BYTE*, int);
    int bytesPerPixel;
    // Expected surface pixels, top row then bottom row, as little-endian words.
    std::vector<unsigned> pixels;
  } cases[] = {
      // 5-5-5: (R>>3)<<10 | (G>>3)<<5 | B>>3.  red 0x7C00, green 0x03E0,
      // (0x56,0x34,0x12) = 10<<10 | 6<<5 | 2 = 0x28C2; blue 0x001F, grey
      // 16<<10|16<<5|16 = 0x4210, white 0x7FFF.
      {"555", &Convert24To555, 2, {0x7C00, 0x03E0, 0x28C2, 0x001F, 0x4210, 0x7FFF}},
      // 5-6-5: (R>>3)<<11 | (G>>2)<<5 | B>>3.  (0x56,0x34,0x12) = 10<<11 |
      // 13<<5 | 2 = 0x51A2; grey 16<<11|32<<5|16 = 0x8410.
      {"565", &Convert24To565, 2, {0xF800, 0x07E0, 0x51A2, 0x001F, 0x8410, 0xFFFF}},
      {"24", &Copy24, 3, {0xFF0000, 0x00FF00, 0x563412, 0x0000FF, 0x808080, 0xFFFFFF}},
      {"32", &Convert24To32, 4, {0xFF0000, 0x00FF00, 0x563412, 0x0000FF, 0x808080, 0xFFFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int pitch = 3 * c.bytesPerPixel + 5;  // a pitch wider than the row
    std::vector<BYTE> surface(size_t(pitch) * 2, 0xAA);
    c.convert(picture.data(), 3, 2, surface.data(), pitch);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        unsigned value = 0;
        for (int k = 0; k < c.bytesPerPixel; ++k)
          value |= unsigned(surface[size_t(y * pitch + x * c.bytesPerPixel + k)]) << (8 * k);
        EXPECT_EQ(value, c.pixels[size_t(y * 3 + x)]) << x << "," << y;
      }
      // Bytes after the row are left alone.
      for (int k = 3 * c.bytesPerPixel; k < pitch; ++k) EXPECT_EQ(surface[size_t(y * pitch + k)], 0xAA);
    }
  }
}

using Tried = std::vector<std::tuple<int, int, int>>;

Tried Tries(const SFullscreenPreset& preset, int minW, int minH, std::tuple<int, int, int> accept) {
  Tried tried;
  ChooseDisplayMode(preset, minW, minH, [&](int w, int h, int b) {
    tried.emplace_back(w, h, b);
    return std::make_tuple(w, h, b) == accept;
  });
  return tried;
}

TEST(ExclusiveModes, APresetBelowTheMinimumIsSkippedAndTheSearchGoesDownFromTheFirstThatHolds) {
  SFullscreenPreset preset{640, 480, 32, 0, L""};
  const Tried tried = Tries(preset, 700, 500, {-1, -1, -1});
  const Tried expected = {{800, 600, 24}, {800, 600, 32}, {800, 600, 16}, {640, 480, 24}, {640, 480, 32},
                          {640, 480, 16}, {320, 240, 24}, {320, 240, 32}, {320, 240, 16}, {640, 480, 24},
                          {640, 480, 32}, {640, 480, 16}};
  EXPECT_EQ(tried, expected);
}

TEST(ExclusiveModes, ThePresetIsTriedFirstAtItsDepthThenTheOthers) {
  SFullscreenPreset preset{1280, 720, 16, 0, L""};
  EXPECT_EQ(Tries(preset, 0, 0, {1280, 720, 16}), (Tried{{1280, 720, 16}}));
  const Tried tried = Tries(preset, 0, 0, {1280, 720, 32});
  EXPECT_EQ(tried, (Tried{{1280, 720, 16}, {1280, 720, 24}, {1280, 720, 32}}));
  // A minimum above every standard size starts at 1024 x 768.
  const Tried big = Tries(SFullscreenPreset{100, 100, 32, 0, L""}, 2000, 2000, {1024, 768, 24});
  EXPECT_EQ(big, (Tried{{1024, 768, 24}}));
  EXPECT_FALSE(ChooseDisplayMode(preset, 0, 0, [](int, int, int) { return false; }));
}

TEST(ExclusiveIds, DeviceIdsGoToGuidsAndBack) {
  GUID guid{};
  EXPECT_TRUE(ParseDeviceId(L"0-0-0-0-0", &guid));
  EXPECT_EQ(guid, GUID{});
  GUID some{0x12345678, 0xABCD, 0x0102, {1, 2, 3, 4, 5, 6, 7, 8}};
  const std::wstring text = FormatDeviceId(some);
  EXPECT_EQ(text, L"12345678-abcd-102-4030201-8070605");
  GUID back{};
  ASSERT_TRUE(ParseDeviceId(text, &back));
  EXPECT_EQ(back, some);
  for (const wchar_t* bad : {L"", L"1-2-3-4", L"x-1-2-3-4", L"1-2-3-4-5-6"}) EXPECT_FALSE(ParseDeviceId(bad, &back)) << bad;
}

TEST(ExclusiveText, TheErrorBoxNamesResultAndStep) {
  EXPECT_EQ(FormatExclusiveModeError(HRESULT(0x887601C2L), 291),
            L"Die Initialisierung des DirectDraw-Exclusive-Modus ist fehlgeschlagen\r\nError Code: 887601c2 - 450 \n line 291");
}

class ExclusiveHeadless : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SONVERA_HEADLESS", "1", 1);
    SetFullscreenPresets(SFullscreenPreset{320, 240, 16, 0, L""}, SFullscreenPreset{640, 480, 24, 1, L""});
  }
  void TearDown() override { SetFullscreenPresets(SFullscreenPreset{}, SFullscreenPreset{640, 480, 24, 1, L""}); }
};

TEST_F(ExclusiveHeadless, ThePresetsOfBothUsersAreLoadedAndAnEmptyIdIsTheDefaultDisplay) {
  CTzDirectDraw video(true, 0);
  EXPECT_TRUE(video.PresetValid());
  EXPECT_EQ(video.Preset().bitsPerPixel, 16);
  std::wstring text;
  SFullscreenPreset mode;
  EXPECT_EQ(video.GetDeviceDescription(&mode, &text), 1);
  EXPECT_EQ(text, L"- default -");
  EXPECT_EQ(mode.width, 320);
  CTzDirectDraw photo(true, 1);
  EXPECT_EQ(photo.Preset().desktop, 1);
  // A preset naming a display that is not here.
  CTzDirectDraw handed(true, 2);
  handed.SetPreset(SFullscreenPreset{640, 480, 32, 0, L"1-2-3-4-5"});
  EXPECT_EQ(handed.GetDeviceDescription(nullptr, &text), 0);
}

TEST_F(ExclusiveHeadless, AFrameIsConvertedIntoTheModeAndTheSurfaceUsesTheDisplay) {
  CExclSurface surface(true);
  ASSERT_TRUE(surface.InitExclusive(nullptr, false));
  EXPECT_EQ(surface.ModeWidth(), 320);
  EXPECT_EQ(surface.ModeHeight(), 240);
  EXPECT_EQ(surface.ModeBits(), 16);
  EXPECT_EQ(CTzDirectDraw::ExclusiveUsers(), 1);
  // While it runs the display choice refuses (message 59232 in the program).
  int width = 0, height = 0;
  surface.GetSize(&width, &height);
  EXPECT_EQ(width, 320);
  BITMAPINFOHEADER* picture = nullptr;
  ASSERT_GT(CreatePackedPicture(&picture, 3, 2, 24), 0u);
  ASSERT_NE(picture, nullptr);
  const std::vector<BYTE> pixels = Picture3x2();
  std::memcpy(PackedPicturePixels(picture), pixels.data(), pixels.size());
  ASSERT_TRUE(surface.Draw(picture, 1));
  const std::vector<BYTE>& bytes = surface.SurfaceBytes();
  const auto word = [&](int x, int y) {
    const size_t at = size_t(y * surface.SurfacePitch() + x * 2);
    return unsigned(bytes[at]) | unsigned(bytes[at + 1]) << 8;
  };
  EXPECT_EQ(word(0, 0), 0xF800u);
  EXPECT_EQ(word(2, 0), 0x51A2u);
  EXPECT_EQ(word(1, 1), 0x8410u);
  EXPECT_EQ(word(3, 0), 0u);
  ReleasePackedPicture(picture);
  surface.RestoreDisplayMode();
  EXPECT_EQ(CTzDirectDraw::ExclusiveUsers(), 0);
}

TEST_F(ExclusiveHeadless, TheDesktopPresetKeepsTheDisplaysOwnSize) {
  CExclSurface surface(true);
  surface.UseDesktopPreset();
  ASSERT_TRUE(surface.InitExclusive(nullptr, false));
  EXPECT_EQ(surface.ModeWidth(), ::GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(surface.ModeHeight(), ::GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(surface.ModeBits(), 32);
}

}  // namespace
