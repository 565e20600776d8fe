// The main controller's effect settings files go through the playback
// connection to the master effect's store: saving writes the engine's
// master (the file read back by the file reader),
// loading with "apply now" puts it back into the engine; a damaged file and
// a missing store are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "effects/EffectSettingsFile.h"
#include "effects/MasterControls.h"
#include "effects/MasterEffect.h"
#include "mainwindow/JorvoMain.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/EffectSettingsStore.h"
#include "playback/tests/ProgramPlayerSupport.h"

namespace {

using program_player::ProgramPlayerTest;

class EffectSettingsControllerTest : public ProgramPlayerTest {
 protected:
  void BeforeEngine() override { InstallMasterEffect(); }
  void TearDown() override {
    ProgramPlayerTest::TearDown();
    RemoveMasterEffect();
  }
};

TEST_F(EffectSettingsControllerTest, SavingAndLoadingGoThroughTheMasterEffect) {
  ASSERT_EQ(GetEffectSettingsStore(), &AudioFxSettingsStore());
  const std::string host = dir_ + "/Club.afx";
  const std::wstring path = sonvera::win32::HostToMappedPath(host);
  SetEqBandPos(engine_.get(), 3, 100);
  SetControlPos(engine_.get(), 19, 40);
  ASSERT_TRUE(main_->SaveEffectSettings(path.c_str()));

  // The file holds the engine's equaliser (its layout is judged by python in
  // the file's own test).
  CAudioFxContent content;
  ASSERT_TRUE(LoadAudioFxFile(path.c_str(), content));
  EXPECT_EQ(content.eqPositions[3], 100);
  FreeAudioFxContent(content);

  SetEqBandPos(engine_.get(), 3, 63);
  SetControlPos(engine_.get(), 19, 0);
  ASSERT_TRUE(main_->LoadEffectSettings(path.c_str(), true));
  EXPECT_EQ(GetEqBandPos(engine_.get(), 3), 100);
  EXPECT_EQ(GetControlPos(engine_.get(), 19), 40);

  // A file that is no settings file changes nothing.
  const std::string broken = dir_ + "/broken.afx";
  std::ofstream(broken, std::ios::binary) << "RIFF\x10\0\0\0WAVEfmt ";
  SetEqBandPos(engine_.get(), 3, 20);
  EXPECT_FALSE(main_->LoadEffectSettings(sonvera::win32::HostToMappedPath(broken).c_str(), true));
  EXPECT_EQ(GetEqBandPos(engine_.get(), 3), 20);

  // Without the store the controller's requests fail and write nothing.
  SetEffectSettingsStore(nullptr);
  const std::string other = dir_ + "/Other.afx";
  EXPECT_FALSE(main_->SaveEffectSettings(sonvera::win32::HostToMappedPath(other).c_str()));
  EXPECT_FALSE(std::filesystem::exists(other));
  SetEffectSettingsStore(&AudioFxSettingsStore());
}

}  // namespace
