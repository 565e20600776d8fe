// Effect settings files of the engine's master effect: written, read by
// python as a RIFF file, and loaded into a second engine whose controls
// then stand where the first engine's stood.

#include "effects/EffectSettingsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dsp/tests/PyJudge.h"
#include "effects/DxPlugInRegistry.h"
#include "effects/MasterControls.h"
#include "effects/MasterEffect.h"
#include "effects/ParamRecords.h"
#include "effects/tests/EngineFileTest.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/PlayEngine.h"

namespace {

namespace fs = std::filesystem;

class EffectSettingsFileTest : public effecttest::EngineFileTest {
 protected:
  std::string HostFile(const char* name) {
    const fs::path folder = fs::path(sonvera::testing::TestRoot()) / "afx";
    fs::create_directories(folder);
    return (folder / name).string();
  }
};

// The chunks of the file as python's own RIFF reading sees them: the form
// type, the header, the equaliser values and per entry of the main chain
// its effect id and pair count.
std::vector<double> ReadRiff(const std::string& path) {
  return dsptest::PyNumbers(R"(
import struct, sys
data = open(' '.join(data), 'rb').read()
assert data[:4] == b'RIFF' and data[8:12] == b'AUFX'
assert struct.unpack('<I', data[4:8])[0] == len(data) - 8
chunks = {}
pos = 12
while pos + 8 <= len(data):
    cid = data[pos:pos+4]; size = struct.unpack('<I', data[pos+4:pos+8])[0]
    chunks.setdefault(cid, []).append(data[pos+8:pos+8+size]); pos += 8 + size + (size & 1)
hd = struct.unpack('<3I', chunks[b'FXHD'][0][:12])
eq = chunks[b'FXEQ'][0]; n = struct.unpack('<I', eq[:4])[0]
out = [hd[0], hd[1], hd[2], n] + list(struct.unpack('<%dI' % n, eq[4:4+4*n]))
st = chunks[b'FXST'][0]; e = struct.unpack('<I', st[:4])[0]; out.append(e); p = 4
for i in range(e):
    pos_, eid, sw, m = struct.unpack('<4I', st[p:p+16]); p += 16 + 8*m
    out += [pos_, eid, m]
assert p == len(st)
print(' '.join(str(v) for v in out))
)", path);
}

TEST_F(EffectSettingsFileTest, TheMasterSavedIsWhatPythonReadsAndAnotherEngineLoads) {
  const std::string host = HostFile("Club.afx");
  const std::wstring path = sonvera::win32::HostToMappedPath(host);
  int chainSize = 0;
  {
    CPlayEngine engine(352800);
    ASSERT_TRUE(engine.SetPlayUnitCount(1));
    ASSERT_TRUE(engine.OpenDevices());
    SetEqBandPos(&engine, 3, 100);
    SetEqBandPos(&engine, 9, 10);
    SetControlPos(&engine, 19, 40);
    SetControlPos(&engine, 1, 90);
    SetLimiter(&engine, true);
    AudioParamRecordSet set;
    ASSERT_EQ(GetEngineMasterParamRecords(&engine, &set), 1);
    chainSize = set.count;
    FreeParamRecords(&set);
    ASSERT_TRUE(SaveEngineEffectsFile(&engine, path.c_str()));
  }
  ASSERT_GT(chainSize, 0);
  const std::vector<double> riff = ReadRiff(host);
  ASSERT_GE(riff.size(), 15u);
  EXPECT_EQ(riff[0], 0x00010000);
  EXPECT_EQ(riff[3], 10);      // ten equaliser positions
  EXPECT_EQ(riff[4 + 3], 100);
  EXPECT_EQ(riff[4 + 9], 10);
  EXPECT_EQ(riff[4 + 0], 63);
  ASSERT_EQ(riff[14], chainSize);
  ASSERT_EQ(riff.size(), 15u + 3u * static_cast<size_t>(chainSize));
  std::vector<int> ids;
  for (int i = 0; i < chainSize; ++i) {
    EXPECT_EQ(riff[15 + 3 * i], i);  // positions in chain order
    ids.push_back(static_cast<int>(riff[16 + 3 * i]));
  }
  // The graphic equaliser (101) and the echo (41) are among the members.
  EXPECT_NE(std::find(ids.begin(), ids.end(), 101), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), 41), ids.end());

  CPlayEngine engine(352800);
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  ASSERT_TRUE(engine.OpenDevices());
  ASSERT_EQ(GetEqBandPos(&engine, 3), 63);
  CAudioFxContent content;
  ASSERT_TRUE(LoadAudioFxFile(path.c_str(), content));
  EXPECT_EQ(content.eqPositions[3], 100);
  EXPECT_EQ(content.eqPositions[9], 10);
  ASSERT_NE(content.master, nullptr);
  EXPECT_EQ(content.master->count, chainSize);
  ASSERT_EQ(SetEngineMasterParamRecords(&engine, content.master), 1);
  FreeAudioFxContent(content);
  EXPECT_EQ(content.master, nullptr);
  EXPECT_EQ(GetEqBandPos(&engine, 3), 100);
  EXPECT_EQ(GetEqBandPos(&engine, 9), 10);
  EXPECT_EQ(GetControlPos(&engine, 19), 40);
  EXPECT_EQ(GetControlPos(&engine, 1), 90);
  EXPECT_TRUE(IsLimiterOn(&engine));
}

// A plug-in state stored by an arrangement, whose plug-in is not installed
// here, goes through the engine's plug-in effect and out again unchanged.
TEST_F(EffectSettingsFileTest, APlugInStateComesBackOutOfTheEngineByteForByte) {
  const std::wstring first = sonvera::win32::HostToMappedPath(HostFile("WithPlugIn.afx"));
  const std::wstring second = sonvera::win32::HostToMappedPath(HostFile("SavedAgain.afx"));
  DxStateBlock state;
  state.channelFlags = 1;
  state.word2 = 0xCAFE;
  DxStateRecord record;
  SONVERA_GUID(absent, 0x0BADF00D, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
  record.clsid = absent;
  record.state = 1;
  record.data.assign(300, 0x5A);
  state.records.push_back(record);
  const std::vector<BYTE> block = BuildDxStateBlock(state);

  CPlayEngine engine(352800);
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  ASSERT_TRUE(engine.OpenDevices());
  {
    CAudioFxContent content;
    ASSERT_TRUE(TakeEngineAudioFxContent(&engine, content));
    // Nothing chosen, nothing stored yet.
    EXPECT_TRUE(content.states[0].empty());
    content.states[0] = block;
    ASSERT_TRUE(SaveAudioFxFile(first.c_str(), content));
    FreeAudioFxContent(content);
  }
  CAudioFxContent content;
  ASSERT_TRUE(LoadAudioFxFile(first.c_str(), content));
  ASSERT_EQ(content.states[0], block);
  ASSERT_TRUE(ApplyAudioFxContent(&engine, content));
  FreeAudioFxContent(content);
  ASSERT_TRUE(SaveEngineEffectsFile(&engine, second.c_str()));
  ASSERT_TRUE(LoadAudioFxFile(second.c_str(), content));
  EXPECT_EQ(content.states[0], block);
  FreeAudioFxContent(content);
}

TEST_F(EffectSettingsFileTest, FilesThatAreNoSettingsAreRefused) {
  const std::string host = HostFile("broken.afx");
  const std::wstring path = sonvera::win32::HostToMappedPath(host);
  CAudioFxContent content;
  EXPECT_FALSE(LoadAudioFxFile((path + L".missing").c_str(), content));
  std::ofstream(host, std::ios::binary) << "RIFF\x10\0\0\0WAVEfmt ";
  EXPECT_FALSE(LoadAudioFxFile(path.c_str(), content));
  EXPECT_EQ(content.master, nullptr);
  // Without an engine nothing is written.
  EXPECT_FALSE(SaveEngineEffectsFile(nullptr, path.c_str()));
}

// A file that fails part way through its plug-in state blocks gives none
// of them: the content holds nothing of a file that did not load.
TEST_F(EffectSettingsFileTest, AFileDamagedInItsStateBlocksLeavesTheContentEmpty) {
  const std::string host = HostFile("states.afx");
  const std::wstring path = sonvera::win32::HostToMappedPath(host);
  CAudioFxContent written;
  written.master = new AudioParamRecordSet;
  written.master->count = 1;
  written.master->records = new AudioParamRecord[1];
  written.master->records[0].effectId = 101;
  written.eqPositions[2] = 90;
  written.states[0].assign(40, 0x11);
  written.states[1].assign(40, 0x22);
  ASSERT_TRUE(SaveAudioFxFile(path.c_str(), written));
  FreeAudioFxContent(written);
  std::vector<char> bytes;
  {
    std::ifstream in(host, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const auto at = [&bytes](const char* id) {
    return size_t(std::search(bytes.begin(), bytes.end(), id, id + 4) - bytes.begin());
  };
  ASSERT_LT(at("FXHD"), bytes.size());
  ASSERT_LT(at("STDX"), bytes.size());
  const size_t secondState = size_t(std::search(bytes.begin() + long(at("STDX")) + 4, bytes.end(), "STDX", "STDX" + 4) -
                                    bytes.begin());
  ASSERT_LT(secondState, bytes.size());
  struct Damage {
    const char* name;
    std::vector<char> file;
  };
  std::vector<Damage> damages;
  // The header names a third state block that is not there.
  damages.push_back({"a state block missing", bytes});
  damages.back().file[at("FXHD") + 8 + 8] = 3;
  // The second state block's chunk is one of another kind.
  damages.push_back({"second block not a state block", bytes});
  std::copy_n("JUNK", 4, damages.back().file.begin() + long(secondState));
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    std::ofstream(host, std::ios::binary | std::ios::trunc).write(d.file.data(), std::streamsize(d.file.size()));
    CAudioFxContent content;
    EXPECT_FALSE(LoadAudioFxFile(path.c_str(), content));
    EXPECT_EQ(content.master, nullptr);
    for (const std::vector<BYTE>& state : content.states) EXPECT_TRUE(state.empty());
    EXPECT_EQ(content.eqPositions[2], 63);
    FreeAudioFxContent(content);
  }
  // Undamaged, the same file gives both blocks.
  std::ofstream(host, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
  CAudioFxContent content;
  ASSERT_TRUE(LoadAudioFxFile(path.c_str(), content));
  EXPECT_EQ(content.states[0], std::vector<BYTE>(40, 0x11));
  EXPECT_EQ(content.states[1], std::vector<BYTE>(40, 0x22));
  EXPECT_EQ(content.eqPositions[2], 90);
  FreeAudioFxContent(content);
}

}  // namespace
