// The application object makes the player's drive manager, the one with
// the CD drives, and hands it its own four extraction settings slots: what
// the manager stores for a drive (a disc image made with sox here) is what
// the application saves as "DAC_DRIVE%d".

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Raradado.h"
#include "app/tests/AppTestSupport.h"
#include "disc/CDDriveManager.h"
#include "platform/testing/CueImage.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/HostDirs.h"

namespace {

namespace fs = std::filesystem;

void WriteDrives(const std::string& lines) {
  fs::create_directories(sonvera::win32::HostConfigDir());
  const std::string path = sonvera::win32::HostConfigDir() + "/drives.ini";
  std::ofstream(path + ".new") << "[Drives]\n" << lines;
  std::rename((path + ".new").c_str(), path.c_str());
}

TEST(AppDriveManager, TheApplicationMakesTheCdDriveManagerOverItsOwnSettingsSlots) {
  const std::string folder = sonvera::testing::TestRoot() + "/app-drives";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const auto image = sonvera::testing::MakeCueImage(folder, "disc", sonvera::testing::ThreeTrackDisc(), "", "");
  ASSERT_TRUE(image.ok) << image.error;
  WriteDrives("K=" + image.cue + "\n");
  // A manager an earlier case left goes first: the next one is made anew.
  if (CDriveManager* left = CDriveManager::PeekInstance()) left->OnApplicationClosing();
  {
    CRaradaDoApp app;
    app.LoadSettings();
    auto* manager = dynamic_cast<CDriveManager_Jorvo*>(CDriveManager::GetInstance());
    ASSERT_NE(nullptr, manager);
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(&app.Settings().dacDrives[slot], CDriveManager_Jorvo::SettingsSlot(slot));
    EXPECT_EQ(1, manager->GetCDDriveCount());
    EXPECT_TRUE(manager->StoreDriveSettings(1, 10));
    EXPECT_EQ(10, app.Settings().dacDrives[1].driveNumber);
    EXPECT_TRUE(app.SaveSettings());
    manager->OnApplicationClosing();
  }
  EXPECT_EQ("10", apptest::IniValue(apptest::CommonIniHost(), "DAC_DRIVE1", "drivenum"));
  WriteDrives("");
}

}  // namespace
