// Conversion through the player with the master chain: a sox tone followed
// by a second of silence is converted to FLAC by the conversion manager.
// With the effects switched on the file goes through deck 0 and the engine,
// and the master chain's echo fills the silent second (sox); without the
// switch the conversion is direct and the second stays silent; with the
// effects bypassed but the automatic loudness on the file still goes
// through the player, without the echo and at the gain of its loudness.
// ffprobe judges codec and length each time.

#include <cmath>
#include <memory>

#include "conversion/ConversionManager.h"
#include "conversion/EncFileInfo.h"
#include "conversion/Encoders.h"
#include "effects/MasterControls.h"
#include "effects/MasterEffect.h"
#include "media/FileInfoArray.h"
#include "media/detail/AudioEncoder.h"
#include "media/detail/OrvelFM.h"
#include "playback/tests/ProgramPlayerSupport.h"

namespace {

using program_player::ProgramPlayerTest;
using sonvera::testing::RunTool;

const std::string kRms = "RMS     amplitude";

std::string Probe(const std::string& path, const std::string& entry) {
  const auto r = RunTool({"ffprobe", "-v", "error", "-show_entries", entry, "-of", "default=nw=1:nk=1", path});
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class PlayerConversionTest : public ProgramPlayerTest {
 protected:
  void BeforeEngine() override { InstallMasterEffect(); }
  void SetUp() override {
    ProgramPlayerTest::SetUp();
    conversion::RegisterEncoders();
    out_dir_ = dir_ + "/converted";
    std::filesystem::create_directories(out_dir_);
    // One second of tone, one of silence.
    source_ = dir_ + "/song.wav";
    ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", source_, "synth", "1", "sine", "440",
                       "vol", "0.5", "pad", "0", "1"})
                  .exitCode,
              0);
    manager_ = new CConversionManager();
  }
  void TearDown() override {
    if (manager_ != nullptr) manager_->Release();
    conversion::UnregisterEncoders();
    ProgramPlayerTest::TearDown();
    RemoveMasterEffect();
  }
  void EchoOn() {
    EffectControlRequest request;
    request.controlId = 18;
    request.command = 7;
    request.value = 4;  // "Normal": 0.6, half a second, recirculating
    ASSERT_EQ(ControlEngineMaster(engine_.get(), &request), 0);
  }
  CEncFileInfo Template(bool effects, bool loudness) {
    CEncFileInfo templ;
    templ.SetDestinationFolder(sonvera::win32::HostToMappedPath(out_dir_).c_str());
    templ.SetUseSubFolder(false);
    templ.SetBypassFx(!effects);
    templ.SetAutoLoudness(loudness);
    return templ;
  }
  // Converts the source to FLAC through ConvertOne; the new file's path.
  std::string Convert(CFileInfo& record, CEncFileInfo& templ) {
    EncoderSettings settings{};
    CAudioEncoder::InitDefaultSettings(eEncFlac, &settings);
    settings.type = eEncFlac;
    CFileInfo created;
    EXPECT_EQ(manager_->ConvertOne(record, settings, templ, &created, 2, nullptr), 1);
    std::string host;
    sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(created.GetPath().ToString()),
                                  sonvera::win32::MapPurpose::Existing, host);
    return host;
  }
  CFileInfo SourceRecord() {
    CFileInfo record;
    media_detail::COrvelFM::GetInstance().GetFileInfo(
        OvOSAL::OvPath(sonvera::win32::HostToMappedPath(source_).c_str()), record, 0, 0);
    if (record.GetPath().IsEmpty()) record = Record(source_);
    return record;
  }
  void ExpectFlacOfTwoSeconds(const std::string& path) {
    EXPECT_EQ(Probe(path, "stream=codec_name"), "flac");
    EXPECT_NEAR(std::atof(Probe(path, "format=duration").c_str()), 2.0, 0.001);
  }

  std::string out_dir_, source_;
  CConversionManager* manager_ = nullptr;
};

}  // namespace

TEST_F(PlayerConversionTest, WithTheEffectsOnTheConversionGoesThroughTheMasterChain) {
  EchoOn();
  CFileInfo record = SourceRecord();
  CEncFileInfo templ = Template(true, false);
  const std::string path = Convert(record, templ);
  ASSERT_FALSE(path.empty());
  ExpectFlacOfTwoSeconds(path);
  // The echo fills the second that is silent in the source.
  EXPECT_GT(SoxStat(path, 1, 44100 + 4410, 22050, kRms), 0.05);
  EXPECT_LT(SoxStat(source_, 1, 44100 + 4410, 22050, kRms), 0.001);
  // The tone itself is heard in the first half second.
  EXPECT_GT(SoxStat(path, 1, 0, 22050, kRms), 0.3);
  // The player is back in real time with the master chain in use.
  EXPECT_FALSE(engine_->IsOffline());
}

TEST_F(PlayerConversionTest, WithoutTheEffectsSwitchTheConversionIsDirectAndHasNoEcho) {
  EchoOn();
  CFileInfo record = SourceRecord();
  CEncFileInfo templ = Template(false, false);
  const std::string path = Convert(record, templ);
  ASSERT_FALSE(path.empty());
  ExpectFlacOfTwoSeconds(path);
  EXPECT_LT(SoxStat(path, 1, 44100 + 4410, 22050, kRms), 0.001);
  // Deck 0 was never touched.
  CSetupInfo* c = player_->GetSetup(0)->GetContent();
  EXPECT_EQ(c->GetLength(), 0);
  c->Release();
}

TEST_F(PlayerConversionTest, AutomaticLoudnessGoesThroughThePlayerWithTheEffectsBypassed) {
  EchoOn();
  CFileInfo record = SourceRecord();
  // A loudness value of -0.5 is a gain of 2 × -0.5 - 5 = -6 dB.
  record.SetLoudness(-0.5f);
  CEncFileInfo templ = Template(false, true);
  const std::string path = Convert(record, templ);
  ASSERT_FALSE(path.empty());
  ExpectFlacOfTwoSeconds(path);
  // No echo, and the tone at half its level.
  EXPECT_LT(SoxStat(path, 1, 44100 + 4410, 22050, kRms), 0.001);
  EXPECT_NEAR(SoxStat(path, 1, 0, 22050, kRms), 0.5 / std::sqrt(2.0) * std::pow(10.0, -6.0 / 20), 0.01);
  // Deck 0 keeps the file, and its loudness switch is the player's own again.
  EXPECT_TRUE(player_->GetSetup(0)->IsFileLoaded(record));
}
