// The view's colour palettes: the files of a palette folder matching the
// mask, named by what the star stands for, only loadable ones offered, and
// the colour axis running through a palette from its first entry to its
// last. The palette bitmaps are made by ImageMagick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <string>
#include <vector>

#include "adviser/panorama/LirumPanoramaCtrl.h"
#include "adviser/panorama/LirumPanoramaDataType.h"
#include "adviser/panorama/LirumPanoramaLegendDlg.h"
#include "adviser/panorama/LirumPanoramaPaletteList.h"
#include "adviser/panorama/LirumPanoramaVisualizationDlg.h"
#include "config/SettingsPanorama.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "visuals/effects/EffPal.h"

namespace {

std::filesystem::path FreshFolder(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(sonvera::testing::TestRoot()) / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::wstring WindowsFolder(const std::filesystem::path& folder) {
  return sonvera::win32::HostToMappedPath(folder.string()) + L"\\";
}

// A 768 x 1 palette from `first` (entry 0) to `last` (entry 767): the
// palette row is stored right to left, so the picture runs from `last` at
// its left to `first` at its right.
bool WritePalette(const std::filesystem::path& file, const std::string& first, const std::string& last) {
  return sonvera::testing::RunTool({"convert", "-size", "1x768", "gradient:" + first + "-" + last, "-rotate", "90",
                                    "-type", "TrueColor", "BMP3:" + file.string()})
             .exitCode == 0;
}

TEST(LirumPanoramaPalette, TheFolderOffersTheLoadablePalettesByTheirStarPart) {
  const auto folder = FreshFolder("panorama-palettes");
  ASSERT_TRUE(WritePalette(folder / "LirVisPal_Sunset.bmp", "#FF0000", "#0000FF"));
  std::ofstream(folder / "LirVisPal_Kaputt.bmp") << "no bitmap";
  ASSERT_TRUE(WritePalette(folder / "Other.bmp", "#00FF00", "#00FF00"));

  CLirumPanoramaPaletteList list;
  list.SetFolder(WindowsFolder(folder));
  list.Build();
  EXPECT_TRUE(list.IsLoaded());
  EXPECT_EQ(list.GetNames(), (std::vector<std::wstring>{L"Kaputt", L"Sunset"}));
  EXPECT_EQ(list.GetLoadedNames(), std::vector<std::wstring>{L"Sunset"});

  CEffPal* sunset = list.LoadPalette(0);
  ASSERT_NE(sunset, nullptr);
  EXPECT_TRUE(sunset->IsLoaded());
  // The colour axis from the palette's last entry (-1, the picture's left
  // end) to its first (+1, its right end), clamped beyond; a byte b is
  // drawn as b / 256 (255 as 254).
  const struct {
    float value;
    unsigned colour;
  } cases[] = {{-1.0f, 0x0000FE}, {-3.0f, 0x0000FE}, {1.0f, 0xFE0000}, {2.0f, 0xFE0000}};
  for (const auto& c : cases)
    EXPECT_EQ(CLirumPanoramaCtrl::ColourOfValue(c.value, sunset), c.colour) << c.value;
  const unsigned middle = CLirumPanoramaCtrl::ColourOfValue(0.0f, sunset);
  EXPECT_NEAR(static_cast<int>(middle >> 16), 128, 2);
  EXPECT_EQ((middle >> 8) & 0xFF, 0u);
  EXPECT_NEAR(static_cast<int>(middle & 0xFF), 127, 2);
  sunset->Release();

  EXPECT_EQ(list.LoadPalette(1), nullptr) << "the broken file is no palette";
  EXPECT_EQ(list.LoadPalette(-1), nullptr);
}

TEST(LirumPanoramaPalette, AnEmptyFolderGivesNoPalette) {
  const auto folder = FreshFolder("panorama-no-palettes");
  CLirumPanoramaPaletteList list;
  list.SetFolder(WindowsFolder(folder));
  list.Build();
  EXPECT_FALSE(list.IsLoaded());
  EXPECT_TRUE(list.GetNames().empty());
  for (int index : {0, 1, 5}) EXPECT_EQ(list.LoadPalette(index), nullptr) << index;
  // Without a palette the songs take the hue wheel: -1 (no colour value)
  // is (0.9375, 0.0234375, 0.9375), 0 is (0.9375, 5/256, 0.0234375).
  EXPECT_EQ(CLirumPanoramaCtrl::ColourOfValue(-1.0f, nullptr), 0xEF06EFu);
  EXPECT_EQ(CLirumPanoramaCtrl::ColourOfValue(0.0f, nullptr), 0xEF0506u);
}

// The program's own folder holds the ten palettes the design presets
// name; entry 2, which the default presets choose, is the view's own ramp.
TEST(LirumPanoramaPalette, TheDefaultPresetsPaletteIsTheViewsRamp) {
  CLirumPanoramaPaletteList list;
  list.Build();
  ASSERT_TRUE(list.IsLoaded());
  EXPECT_EQ(list.GetLoadedNames(),
            (std::vector<std::wstring>{L"Abendrot", L"Bernstein", L"Farbkreis", L"Gletscher", L"Glut", L"Lagune",
                                       L"Nordlicht", L"Ozean", L"Sunset", L"Wald"}));
  std::vector<CLirumPanoramaDesignTemplate> presets;
  CLirumPanoramaDesignTemplate::BuildPresets(presets);
  ASSERT_GE(presets.size(), 2u);
  EXPECT_EQ(presets[0].GetPaletteEntry(), 2);
  EXPECT_EQ(presets[1].GetPaletteEntry(), 2);
  for (const CLirumPanoramaDesignTemplate& preset : presets)
    EXPECT_NE(list.LoadPalette(preset.GetPaletteEntry()), nullptr) << "every preset's palette is there";
  CEffPal* ramp = list.LoadPalette(2);
  ASSERT_NE(ramp, nullptr);
  for (float value : {-1.0f, -0.6f, -0.2f, 0.0f, 0.3f, 0.7f, 1.0f}) {
    const unsigned a = CLirumPanoramaCtrl::ColourOfValue(value, ramp), b = CLirumPanoramaCtrl::ColourOfValue(value);
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(static_cast<int>((a >> shift) & 0xFF), static_cast<int>((b >> shift) & 0xFF), 3) << value;
  }
  ramp->Release();
}

// The pixels of a palette file from left to right (0xRRGGBB), as
// ImageMagick reads them.
std::vector<unsigned> FilePixels(const std::wstring& windowsPath) {
  std::string path;
  if (!sonvera::win32::MapToHostPath(windowsPath, sonvera::win32::MapPurpose::Existing, path)) return {};
  const auto listed = sonvera::testing::RunTool({"convert", path, "-depth", "8", "txt:-"});
  std::vector<unsigned> pixels;
  std::istringstream lines(listed.out);
  std::string line;
  while (std::getline(lines, line)) {
    int x = 0, y = 0;
    unsigned colour = 0;
    const size_t hash = line.find('#');
    if (line[0] == '#' || hash == std::string::npos) continue;
    if (std::sscanf(line.c_str(), "%d,%d:", &x, &y) != 2 || std::sscanf(line.c_str() + hash + 1, "%6x", &colour) != 1)
      continue;
    if (y == 0 && x == static_cast<int>(pixels.size())) pixels.push_back(colour);
  }
  return pixels;
}

// The legend the host fills when it applies the axes: the view's palette
// and the colour axis's name and end labels, its strip running from the
// palette's first entry (the file's right end) at the left to its last
// (the file's left end) at the right; without the palette the view's ramp.
TEST(LirumPanoramaLegend, TheLegendShowsTheChosenPaletteAndColourAxis) {
  CLirumPanoramaPaletteList programs;
  programs.Build();
  ASSERT_TRUE(programs.IsLoaded());
  const struct {
    int paletteEntry;
    int kind, id;  // the colour axis
  } cases[] = {{8, 2, 0}, {0, 2, 2}, {5, 2, 7}, {99, 2, 0}};
  g_regLirumPanorama_LoadDefaults = FALSE;
  for (const auto& c : cases) {
    CLirumPanoramaVisualizationDlg dialog;
    g_regLirumPanorama_PaletteEntry = c.paletteEntry;
    g_regLirumPanorama_Color = dialog.GetAllAxisTypes()->FindIndex(c.id, c.kind);
    dialog.ApplyDesignPreset(false);
    CLirumPanoramaLegendDlg& legend = dialog.GetLegend();
    EXPECT_EQ(&dialog.GetPaletteList(), &legend.GetPaletteList()) << "the legend owns the palette list";
    EXPECT_EQ(legend.GetPalette(), dialog.GetView().GetPalette()) << c.paletteEntry;
    ILirumPanoramaDataType* colour = dialog.GetCurrentDefinition()->GetAt(4);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour, dialog.GetAllAxisTypes()->GetAt(static_cast<size_t>(static_cast<int>(g_regLirumPanorama_Color))));
    EXPECT_EQ(legend.GetAxisText(), colour->GetName());
    EXPECT_EQ(legend.GetMinText(), colour->GetMinLabel());
    EXPECT_EQ(legend.GetMaxText(), colour->GetMaxLabel());
    EXPECT_FALSE(legend.GetAxisText().empty());

    constexpr int kWidth = 208;
    const std::vector<unsigned> strip = CLirumPanoramaLegendDlg::StripColours(legend.GetPalette(), kWidth);
    ASSERT_EQ(strip.size(), static_cast<size_t>(kWidth));
    if (static_cast<size_t>(c.paletteEntry) >= programs.GetLoadedPaths().size()) {
      EXPECT_EQ(legend.GetPalette(), nullptr);
      // The hue wheel the songs take without a palette: magenta at both
      // ends (-1 and +1 fall into the last sector), red with a little green
      // just above 0.
      const struct {
        int x;
        unsigned colour;
      } wheel[] = {{0, 0xEF06EF}, {kWidth / 2, 0xEF0906}, {kWidth - 1, 0xEF06EF}};
      for (const auto& w : wheel)
        EXPECT_EQ(strip[static_cast<size_t>(w.x)], w.colour) << "the hue wheel at " << w.x;
      continue;
    }
    ASSERT_NE(legend.GetPalette(), nullptr);
    const std::vector<unsigned> file = FilePixels(programs.GetLoadedPaths()[static_cast<size_t>(c.paletteEntry)]);
    ASSERT_EQ(file.size(), 768u);
    // Column by column the picture from its left end (the axis's -1, the
    // palette's last entry) to its right end, each byte b drawn as b / 256.
    const auto drawn = [](unsigned rgb) {
      unsigned out = 0;
      for (int shift : {16, 8, 0})
        out |= static_cast<unsigned>(std::lround(((rgb >> shift) & 0xFF) / 256.0 * 255)) << shift;
      return out;
    };
    for (int x = 0; x < kWidth; ++x) {
      const long at = std::min(767L, static_cast<long>(static_cast<double>(x) / (kWidth - 1) * 768 - 0.0005));
      EXPECT_EQ(strip[static_cast<size_t>(x)], drawn(file[static_cast<size_t>(at)]))
          << "palette " << c.paletteEntry << " column " << x;
    }
    EXPECT_NE(strip.front(), strip.back()) << "a strip, not one colour";
  }
  g_regLirumPanorama_PaletteEntry = 2;
}

}  // namespace
