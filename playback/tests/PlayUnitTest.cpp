// The device list, the DirectSound messages and the output unit, on the
// layer's null and WAV-file devices under a test clock.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "config/SettingsPlayer.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/testing/TestEnv.h"
#include "playback/AudioBuffer.h"
#include "playback/DSDeviceManager.h"
#include "playback/PlayUnit.h"

namespace {

constexpr int kBuffer = 352800;
constexpr int kHalf = kBuffer / 4 * 2;

struct Message {
  UINT id;
  std::wstring text;
};
std::vector<Message> g_messages;
void Collect(UINT id, const wchar_t* text) { g_messages.push_back({id, text}); }

class FakeProfile final : public IDSProfile {
 public:
  bool ReadGuid(const wchar_t* section, const wchar_t* key, GUID& out) override {
    auto it = guids.find(std::wstring(section) + L"/" + key);
    if (it == guids.end()) return false;
    out = it->second;
    return true;
  }
  std::wstring ReadString(const wchar_t* section, const wchar_t* key) override {
    auto it = strings.find(std::wstring(section) + L"/" + key);
    return it == strings.end() ? std::wstring() : it->second;
  }
  void WriteGuid(const wchar_t* section, const wchar_t* key, const GUID& value) override {
    guids[std::wstring(section) + L"/" + key] = value;
  }
  void WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value) override {
    strings[std::wstring(section) + L"/" + key] = value;
  }
  std::map<std::wstring, GUID> guids;
  std::map<std::wstring, std::wstring> strings;
};

std::vector<int16_t> WavSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<int16_t> s(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
  if (!s.empty()) std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
  return s;
}

class DSTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    DeliverDirectSoundMessages();
    SetDSMessageSink(&Collect);
    g_messages.clear();
    SetDSProfile(&profile_);
    GetDSDeviceTable() = CDSDeviceTable{};
    path_ = sonvera::testing::TestRoot() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
            ".wav";
    setenv("SONVERA_AUDIO", ("file:" + path_).c_str(), 1);
    g_regDSound_MonitorVolume = 1.0;
    g_regDSound_MasterVolumeLeft = 1.0;
    g_regDSound_MasterVolumeRight = 1.0;
    g_regDSound_IgnoreVolume = 0;
  }
  void TearDown() override {
    unsetenv("SONVERA_AUDIO");
    SetDSProfile(nullptr);
    SetDSMessageSink(nullptr);
  }
  FakeProfile profile_;
  std::string path_;
};

// Writes a constant value into `frames` frames of the unit's mix buffer.
void FillMix(CPlayUnit& unit, int offset, int frames, float value) {
  CAudioBuffer* mix = unit.GetMixBuffer();
  ASSERT_NE(mix, nullptr);
  auto* p = static_cast<float*>(mix->GetFramePointer(offset));
  for (int i = 0; i < frames * 2; ++i) p[i] = value;
}

}  // namespace

TEST_F(DSTest, ErrorCodesMapToTheirMessages) {
  const struct {
    uint32_t code;
    UINT id;
    const wchar_t* text;
  } cases[] = {
      {0x80004002u, 12144, L"The requested COM interface is not available. "},
      {0x80004005u, 12143, L"An undetermined error occurred inside the DirectSound subsystem"},
      {0x80040110u, 12109, L"Object doesn't support the operation!"},
      {0x8007000Eu, 12122, L"Cannot allocate enough memory!"},
      {0x80070057u, 12119, L" An invalid parameter was passed to the returning function "},
      {0x8878000Au, 12108, L"Resources already used by another call!"},
      {0x8878001Eu, 12112, L"Control unavailable !"},
      {0x88780032u, 12121, L"The buffer isn't a secundary buffer!"},
      {0x88780046u, 12106, L"There is no priority-level!"},
      {0x88780078u, 12110, L"Es ist kein Soundkartentreiber verfügbar!!"},
      {0x88780096u, 12111, L"Buffer-memory lost!"},
      {0x88780064u, 12077, nullptr},  // DSERR_BADFORMAT has no text of its own
      {0x12345678u, 12077, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DirectSoundErrorMessageId(HRESULT(c.code)), c.id) << std::hex << c.code;
    if (c.text != nullptr) {
      EXPECT_EQ(DirectSoundMessageText(c.id), c.text);
    }
  }
  EXPECT_EQ(DirectSoundMessageText(12077).rfind(L"Es konnte kein DirectSound-Objekt angelegt werden", 0), 0u);
}

TEST_F(DSTest, ReportsAreQueuedAndShownOnlyWhenDelivered) {
  std::thread render([] { ReportDirectSoundError(HRESULT(0x88780096u)); });
  render.join();
  ReportDirectSoundError(HRESULT(0x88780096u));  // the same failure again is not a second box
  ReportDirectSoundMessage(12125);
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(PendingDirectSoundMessages(), 2);
  EXPECT_EQ(DeliverDirectSoundMessages(), 2);
  ASSERT_EQ(g_messages.size(), 2u);
  EXPECT_EQ(g_messages[0].text, L"Buffer-memory lost!");
  EXPECT_EQ(g_messages[1].text, L"Determining DirectSound-driver in system failed!");
  EXPECT_EQ(PendingDirectSoundMessages(), 0);
}

TEST_F(DSTest, DeviceListStartsWithThePrimaryDriverAndNamesUnknownIndices) {
  CDSDeviceManager manager;
  ASSERT_GE(manager.GetOutputCount(), 2);  // the primary driver and at least the file device
  const auto* primary = manager.GetOutputDevice(0);
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(primary->guid.Data1, 0u);
  EXPECT_EQ(manager.GetOutputName(manager.GetOutputCount()), L"unknown device");
  EXPECT_EQ(manager.GetOutputName(-1), L"unknown device");
  EXPECT_EQ(manager.GetCaptureDeviceName(0), L"unknown device");
  EXPECT_EQ(CDSDeviceManager::GetUnitDeviceName(2), L"");
}

TEST_F(DSTest, ChoiceOfUnitOneFollowsTheProfileOrTheThirdListEntry) {
  {
    CDSDeviceManager manager;
    const int count = manager.GetOutputCount();
    manager.LoadChoice();
    const DSUnitDevice& unit1 = GetDSDeviceTable().units[1];
    if (count >= 3) {
      EXPECT_EQ(std::memcmp(&unit1.guid, &manager.GetOutputDevice(2)->guid, sizeof(GUID)), 0);
      EXPECT_EQ(unit1.name, manager.GetOutputName(2));
    } else {
      EXPECT_EQ(unit1.guid.Data1, 0u);
    }
    EXPECT_EQ(GetDSDeviceTable().units[0].guid.Data1, 0u);
  }
  // A stored choice wins, and the manager's end stores it back.
  GUID stored{0x11223344, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
  profile_.guids[L"DS-Treiber GUID1/Data"] = stored;
  profile_.strings[L"DS-Treiber GUID1/DS-Treiber Name"] = L"Karte B";
  profile_.guids[L"DS-Treiber GUID/Data"] = GUID{};
  {
    CDSDeviceManager manager;
    manager.LoadChoice();
    EXPECT_EQ(GetDSDeviceTable().units[1].name, L"Karte B");
    EXPECT_EQ(GetDSDeviceTable().units[1].guid.Data1, 0x11223344u);
    GetDSDeviceTable().units[0].name = L"Erste";
  }
  EXPECT_EQ(profile_.strings[L"DS-Treiber GUID/DS-Treiber Name"], L"Erste");
  EXPECT_EQ(profile_.guids[L"DS-Treiber GUID1/Data"].Data1, 0x11223344u);
}

TEST_F(DSTest, AVanishedDeviceOpensTheDefaultOneAndForgetsItsGuid) {
  GetDSDeviceTable().units[0].guid = GUID{0xDEADBEEF, 1, 2, {9, 9, 9, 9, 9, 9, 9, 9}};
  sonvera::audio::TestClock clock;
  CPlayUnit unit;
  ASSERT_TRUE(unit.Open(kBuffer, kHalf, 0));
  EXPECT_TRUE(unit.IsDefaultDevice());
  EXPECT_EQ(unit.GetDeviceGuid().Data1, 0u);
  EXPECT_EQ(GetDSDeviceTable().units[0].guid.Data1, 0u);
  EXPECT_EQ(unit.GetDeviceName(), L"primary sound-driver");
  ASSERT_TRUE(unit.Start());
  EXPECT_FALSE(unit.IsClosed());
  unit.Close();
  DeliverDirectSoundMessages();
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(DSTest, ABufferTheAllocatorRefusesFailsTheOpen) {
  sonvera::audio::TestClock clock;
  CPlayUnit unit;
  // A half buffer of -4 bytes asks for a tap ring of 2^32 - 1 frames
  // (16 GiB), which the allocator refuses; the device itself opens.
  EXPECT_FALSE(unit.Open(kBuffer, -4, 0));
  EXPECT_EQ(unit.GetTapRing(), nullptr);
  ASSERT_NE(unit.GetMixBuffer(), nullptr);
  EXPECT_EQ(unit.GetMixBuffer()->GetFrameCount(), uint32_t(kBuffer / 4));
  // Opened again with sizes it can hold, the unit has both buffers.
  EXPECT_TRUE(unit.Open(kBuffer, kHalf, 0));
  ASSERT_NE(unit.GetTapRing(), nullptr);
  EXPECT_EQ(unit.GetTapRing()->GetFrameCount(), uint32_t(kHalf / 4));
  unit.Close();
  EXPECT_EQ(unit.GetTapRing(), nullptr);
  EXPECT_EQ(unit.GetMixBuffer(), nullptr);
}

TEST_F(DSTest, MonitorVolumeBecomesTheDirectSoundVolume) {
  CPlayUnit unit;
  const struct {
    double factor;
    LONG volume;
  } cases[] = {{0.0, -10000}, {1.0, 0}, {0.5, -2500}, {0.944444, -277}, {-1.0, -10000}};
  for (const auto& c : cases) {
    unit.SetMasterVolume(c.factor);
    EXPECT_EQ(unit.GetVolume(), c.volume) << c.factor;
  }
  unit.SetLeftGain(0.5);
  unit.SetRightGain(0.25);
  unit.SetChannelVolumes(1.0);
  EXPECT_FLOAT_EQ(unit.GetLeftGain(), 1.0f);
  EXPECT_FLOAT_EQ(unit.GetRightGain(), 0.5f);
  unit.SetVolumeDb(-6.0206);
  EXPECT_NEAR(unit.GetLeftGain(), 0.5, 1e-4);
  EXPECT_NEAR(unit.GetVolumeDb(), -6.0206, 1e-3);
  unit.SetLeftGain(0);
  unit.SetRightGain(0);
  EXPECT_EQ(unit.GetVolumeDb(), -120.0);
}

TEST_F(DSTest, CursorDistanceCountsWhatIsQueuedAndAnUnderrunResyncs) {
  sonvera::audio::TestClock clock;
  CPlayUnit unit;
  ASSERT_TRUE(unit.Open(kBuffer, kHalf, 0));
  ASSERT_TRUE(unit.Start());
  // Playing has started: the write cursor is one pass ahead of the play cursor.
  clock.Advance(441);
  EXPECT_EQ(unit.GetCursorDistance(true), 0);  // resync: write position at the write cursor
  const int w0 = unit.GetWritePosition();
  FillMix(unit, 0, 4410, 0.25f);
  unit.WriteBlock(0, 4410);
  EXPECT_EQ(unit.GetWritePosition(), w0 + 4410 * 4);
  // Queued: the lead of one pass plus the block.
  EXPECT_EQ(unit.GetCursorDistance(false), 441 * 4 + 4410 * 4);
  EXPECT_EQ(unit.GetUnderruns(), 0u);
  // The play cursor runs past everything written: an underrun.
  clock.Advance(4410 + 2000);
  EXPECT_EQ(unit.GetCursorDistance(false), 0);
  EXPECT_EQ(unit.GetUnderruns(), 1u);
  // Now the write position is at the write cursor, which is no underrun.
  EXPECT_EQ(unit.GetCursorDistance(false), 441 * 4);
  EXPECT_EQ(unit.GetUnderruns(), 1u);
}

TEST_F(DSTest, AStallThenAJumpPastTheWritePositionPlaysSilenceNotOldAudio) {
  sonvera::audio::TestClock clock;
  CPlayUnit unit;
  ASSERT_TRUE(unit.Open(kBuffer, kHalf, 0));
  ASSERT_TRUE(unit.Start());
  const int ring = kBuffer / 4;
  // The whole ring holds a loud pass of audio.
  FillMix(unit, 0, ring, 0.5f);
  unit.GetCursorDistance(true);
  unit.WriteBlock(0, 22050);
  const int w1 = unit.GetWritePosition();
  // The writer stalls while the device plays on well past the write
  // position (less than half the ring, so the lag is seen as behind).
  clock.Advance(22050 + 441 + 30000);
  // A quiet block comes late: it must go out at the write cursor, and the
  // rest of the ring must be silent instead of last pass's audio.
  FillMix(unit, 0, ring, 0.0f);
  FillMix(unit, 0, 4410, 0.125f);
  unit.WriteBlock(0, 4410);
  EXPECT_EQ(unit.GetUnderruns(), 1u);
  EXPECT_NE(unit.GetWritePosition(), w1 + 4410 * 4);
  // Play once round the ring from here.
  clock.Advance(ring);
  unit.Close();
  const std::vector<int16_t> s = WavSamples(path_);
  const size_t at = size_t(22050 + 441 + 30000) * 2;  // frames pulled before the late block
  ASSERT_GE(s.size(), at + size_t(ring) * 2);
  const int16_t loud = 16383, quiet = 4095;
  // Before: the loud block, then stale data (the ring as it was opened: silence).
  EXPECT_EQ(s[1000], loud);
  // After the late write: the quiet block at once (one pass of lead), then
  // only silence for the rest of the ring.
  int quietFrames = 0, loudAfter = 0;
  for (size_t i = at; i < at + size_t(ring) * 2; i += 2) {
    if (s[i] == quiet) ++quietFrames;
    if (s[i] == loud) ++loudAfter;
  }
  EXPECT_EQ(quietFrames, 4410);
  EXPECT_EQ(loudAfter, 0);
}

TEST_F(DSTest, AWritePositionThatFellBehindByLessThanTheBlockDropsWhatIsDue) {
  sonvera::audio::TestClock clock;
  CPlayUnit unit;
  ASSERT_TRUE(unit.Open(kBuffer, kHalf, 0));
  ASSERT_TRUE(unit.Start());
  unit.GetCursorDistance(true);
  const int w0 = unit.GetWritePosition();
  // The cursors move 1000 frames ahead of the write position.
  clock.Advance(1000);
  for (int i = 0; i < 8820; ++i) {
    auto* p = static_cast<float*>(unit.GetMixBuffer()->GetFramePointer(i));
    p[0] = p[1] = float(i % 100) / 32767.0f;  // sample value = frame index mod 100
  }
  unit.WriteBlock(0, 8820);
  EXPECT_EQ(unit.GetUnderruns(), 1u);
  // The first 1000 frames were due already: the rest lands at the write cursor.
  EXPECT_EQ(unit.GetWritePosition(), (w0 + 8820 * 4) % kBuffer);
  clock.Advance(20000);
  unit.Close();
  const std::vector<int16_t> s = WavSamples(path_);
  ASSERT_GT(s.size(), size_t(1441 + 7820) * 2);
  // The device plays, from the write cursor of frame 1441 on, frame 1000 of the block.
  EXPECT_EQ(s[size_t(1441) * 2], 0);  // 1000 % 100
  EXPECT_EQ(s[size_t(1441 + 1) * 2], 1);
  EXPECT_EQ(s[size_t(1441 + 57) * 2], 57);
}

TEST_F(DSTest, ADeviceThatCannotPlayFailsTheStartWithItsMessageShownLater) {
  setenv("SONVERA_AUDIO", "file:/nonexistent-folder/x.wav", 1);
  sonvera::audio::TestClock clock;
  CPlayUnit unit;
  unit.Open(kBuffer, kHalf, 0);
  EXPECT_FALSE(unit.Start());
  EXPECT_TRUE(unit.IsClosed());
  EXPECT_EQ(unit.GetCursorDistance(false), 0);  // not playing
  // The failure (the file cannot be made: E_FAIL) waits for the GUI thread.
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(PendingDirectSoundMessages(), 1);
  DeliverDirectSoundMessages();
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].id, 12143u);
}

TEST_F(DSTest, CaptureDevicesComeFromTheCaptureFunctionsOfTheLibrary) {
  CDSDeviceManager::ResetCaptureBinding();
  setenv("SONVERA_AUDIO_IN", "null", 1);
  CDSDeviceManager manager;
  manager.EnumerateCaptureDevices();
  manager.EnumerateCaptureDevices();  // bound once, listed afresh
  DeliverDirectSoundMessages();
  unsetenv("SONVERA_AUDIO_IN");
  // DSOUND.DLL has both capture functions: nothing to report.
  EXPECT_TRUE(g_messages.empty());
  const auto inputs = sonvera::audio::EnumerateInputDevices();
  ASSERT_EQ(manager.GetCaptureCount(), int(inputs.size()) + 1);
  EXPECT_EQ(manager.GetCaptureDeviceName(0), L"Standard-Audioeingang");
  EXPECT_EQ(manager.GetCaptureDeviceName(int(inputs.size())), L"Silent Input");
  EXPECT_EQ(manager.GetCaptureDeviceName(int(inputs.size()) + 1), L"unknown device");
  // The default device has the null GUID, the others each their own; none
  // beyond the list.
  ASSERT_NE(manager.GetCaptureDeviceGuid(0), nullptr);
  EXPECT_TRUE(IsEqualGUID(*manager.GetCaptureDeviceGuid(0), GUID_NULL));
  for (int i = 1; i < manager.GetCaptureCount(); ++i) {
    ASSERT_NE(manager.GetCaptureDeviceGuid(i), nullptr);
    EXPECT_FALSE(IsEqualGUID(*manager.GetCaptureDeviceGuid(i), GUID_NULL)) << i;
    for (int j = 1; j < i; ++j) EXPECT_FALSE(IsEqualGUID(*manager.GetCaptureDeviceGuid(i), *manager.GetCaptureDeviceGuid(j)));
  }
  EXPECT_EQ(manager.GetCaptureDeviceGuid(manager.GetCaptureCount()), nullptr);
  EXPECT_EQ(manager.GetCaptureDeviceGuid(-1), nullptr);
  // The first manager is the process's list, until it ends.
  EXPECT_EQ(CDSDeviceManager::Current(), &manager);
  {
    CDSDeviceManager second;
    EXPECT_EQ(CDSDeviceManager::Current(), &manager);
  }
  EXPECT_EQ(CDSDeviceManager::Current(), &manager);
}

TEST_F(DSTest, NoManagerIsTheProcesssListOnceItEnded) {
  { CDSDeviceManager gone; }
  EXPECT_EQ(CDSDeviceManager::Current(), nullptr);
}
