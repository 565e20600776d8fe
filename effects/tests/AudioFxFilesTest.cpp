// The AudioFX folder the build lays out, made here by the same tool into a
// folder of the test: python reads every settings file as a RIFF "AUFX"
// form (the reset preset and the default settings hold the engine's
// defaults, the others their own equaliser positions), a play engine that
// loads a preset stands where the preset says, and numpy finds in the
// impulse files the direct sound where the head puts it for each ear and a
// tail that dies away; the headphone surround builds its ears from them.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dsp/tests/PyJudge.h"
#include "effects/EffectFactory.h"
#include "effects/EffectSettingsFile.h"
#include "effects/MasterControls.h"
#include "effects/RoomSimulation.h"
#include "effects/tests/EngineFileTest.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

namespace {

namespace fs = std::filesystem;

class AudioFxFiles : public effecttest::EngineFileTest {
 protected:
  void SetUp() override {
    EngineFileTest::SetUp();
    folder_ = fs::path(sonvera::testing::TestRoot()) / "audiofx-made";
    fs::remove_all(folder_);
    const auto made = sonvera::testing::RunTool({MAKE_AUDIOFX_PATH, folder_.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }
  std::wstring Mapped(const std::string& name) const {
    return sonvera::win32::HostToMappedPath((folder_ / name).string());
  }
  fs::path folder_;
};

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(AudioFxFiles, SettingsFilesAreAufxFormsOfTheirPresets) {
  const char* names[] = {"setup.afx", "000_Reset.afx", "Bass Boost.afx", "Vocal.afx", "Club.afx", "Loudness.afx"};
  for (const char* name : names) ASSERT_TRUE(fs::exists(folder_ / name)) << name;
  // Per file: the ten equaliser positions and the main chain's member count.
  const std::vector<double> r = dsptest::PyNumbers(R"(
import struct
folder = data[0]
names = ['setup.afx', '000_Reset.afx', 'Bass Boost.afx', 'Vocal.afx', 'Club.afx', 'Loudness.afx']
res = []
for name in names:
    raw = open(folder + '/' + name, 'rb').read()
    assert raw[:4] == b'RIFF' and raw[8:12] == b'AUFX', name
    assert struct.unpack('<I', raw[4:8])[0] == len(raw) - 8, name
    chunks = {}
    pos = 12
    while pos + 8 <= len(raw):
        cid = raw[pos:pos+4]; size = struct.unpack('<I', raw[pos+4:pos+8])[0]
        chunks.setdefault(cid, raw[pos+8:pos+8+size]); pos += 8 + size + (size & 1)
    assert pos == len(raw), name
    eq = chunks[b'FXEQ']; n = struct.unpack('<I', eq[:4])[0]
    res += list(struct.unpack('<%dI' % n, eq[4:4+4*n])) + [struct.unpack('<I', chunks[b'FXST'][:4])[0]]
out(res)
)", folder_.string());
  ASSERT_EQ(r.size(), 66u);
  auto eq = [&](int file, int band) { return r[static_cast<size_t>(11 * file + band)]; };
  for (int band = 0; band < 10; ++band) {
    EXPECT_EQ(eq(0, band), 63) << "setup.afx band " << band;
    EXPECT_EQ(eq(1, band), 63) << "000_Reset.afx band " << band;
  }
  EXPECT_EQ(eq(2, 0), 100);
  EXPECT_EQ(eq(2, 2), 80);
  EXPECT_EQ(eq(3, 5), 88);
  for (int file = 0; file < 6; ++file) EXPECT_GT(r[static_cast<size_t>(11 * file + 10)], 0) << "no chain members";
  // The default settings are the reset preset.
  EXPECT_EQ(Bytes(folder_ / "setup.afx"), Bytes(folder_ / "000_Reset.afx"));
}

TEST_F(AudioFxFiles, AnEngineThatLoadsAPresetStandsWhereThePresetSays) {
  CPlayEngine engine(352800);
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  ASSERT_TRUE(engine.OpenDevices());
  for (const char* name : {"Bass Boost.afx", "Loudness.afx", "000_Reset.afx"}) {
    SCOPED_TRACE(name);
    CAudioFxContent content;
    ASSERT_TRUE(LoadAudioFxFile(Mapped(name).c_str(), content));
    ASSERT_TRUE(ApplyAudioFxContent(&engine, content));
    FreeAudioFxContent(content);
    if (std::string(name) == "Bass Boost.afx") {
      EXPECT_EQ(GetEqBandPos(&engine, 0), 100);
      EXPECT_EQ(GetEqBandPos(&engine, 1), 92);
      EXPECT_EQ(GetEqBandPos(&engine, 5), 63);
    } else if (std::string(name) == "Loudness.afx") {
      EXPECT_TRUE(IsLimiterOn(&engine));
      EXPECT_EQ(GetControlPos(&engine, 22), 90);
      EXPECT_EQ(GetEqBandPos(&engine, 0), 63) << "the preset before it is gone";
    } else {
      EXPECT_FALSE(IsLimiterOn(&engine));
      EXPECT_EQ(GetEqBandPos(&engine, 0), 63);
    }
  }
}

TEST_F(AudioFxFiles, ImpulseFilesPutTheDirectSoundWhereTheHeadDoesAndDieAway) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder_))
    if (entry.path().extension() == ".SPC") {
      ++files;
      EXPECT_EQ(fs::file_size(entry.path()), 8192u * 4) << entry.path();
    }
  EXPECT_EQ(files, 3 * 12);
  // Room 1: the left speaker reaches the left ear first and louder; the
  // tail of each impulse is 40 dB and more below its first part.
  const std::vector<double> r = dsptest::PyNumbers(R"(
folder = data[0]
def load(name): return np.fromfile(folder + '/' + name, dtype='<f4')
near, far = load('R1_L_L.SPC'), load('R1_R_L.SPC')
center_l, center_r = load('R1_L_c.SPC'), load('R1_R_c.SPC')
tail = lambda h: 10 * np.log10(np.sum(h[6000:] ** 2) / np.sum(h[:2000] ** 2))
out([np.argmax(np.abs(near)), np.argmax(np.abs(far)), np.max(np.abs(near)) / np.max(np.abs(far)),
     np.argmax(np.abs(center_l)) - np.argmax(np.abs(center_r)), max(tail(near), tail(far)),
     float(np.all(np.isfinite(near)) and np.all(np.isfinite(far)))])
)", folder_.string());
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0], 24) << "direct sound at the near ear";
  EXPECT_GT(r[1], r[0] + 8) << "the far ear hears it later";
  EXPECT_GT(r[2], 1.5) << "and quieter";
  EXPECT_EQ(r[3], 0) << "the centre reaches both ears together";
  EXPECT_LT(r[4], -40);
  EXPECT_EQ(r[5], 1);

  // The surround mixes its ears from them.
  CHeadphoneSurround::SetImpulseFolder(Mapped("").c_str());
  auto* surround = static_cast<CHeadphoneSurround*>(CreateEffect(245, nullptr, 0));
  ASSERT_NE(surround, nullptr);
  surround->SetParamValueById(CConvolutionEffectBase::kRoom, 1);
  ASSERT_TRUE(surround->BuildEarImpulse(0));
  ASSERT_TRUE(surround->BuildEarImpulse(1));
  EXPECT_EQ(surround->GetLoadedRoom(), 1);
  float peak = 0.0f;
  for (float v : surround->GetEarImpulse(0, 0)) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.05f);
  surround->Release();
  CHeadphoneSurround::SetImpulseFolder(nullptr);
}

}  // namespace
