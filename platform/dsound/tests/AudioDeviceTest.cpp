/*
 * Checks the output devices from the setting to the written file: which device an environment
 * variable selects, how devices are told apart by GUID, and how the null and file devices pull
 * frames from a render source. Ramp serves as that source, so a sample's value tells which frame
 * it was. Where a TestClock exists, Advance drives the passes and frame counts are exact; the
 * real-time tests allow for slack instead. The file tests read the WAV header back while the
 * device is still open or after its process was killed.
 */
#include "platform/dsound/AudioDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/com/Unknown.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"

using namespace sonvera::audio;

namespace {

// Counts up, one value per frame on every channel.
class Ramp final : public RenderSource {
 public:
  // Writes interleaved 16-bit stereo, so a device that runs it must be started in that format. The
  // count carries on across passes: after two passes of 441 frames the third begins at 882.
  void Render(void* out, uint32_t frames) override {
    auto* s = static_cast<int16_t*>(out);
    for (uint32_t i = 0; i < frames; ++i, ++next) s[2 * i] = s[2 * i + 1] = int16_t(next);
    calls.fetch_add(1);
  }
  int next = 0;
  // Atomic because the real-time test polls it while the device's thread renders; next is plain
  // and is read only by tests on a TestClock.
  std::atomic<int> calls{0};
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies rather than casts, since the offset need not be aligned. The result is right on a
// little-endian host.
uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

class ScopedAudioSetting {
 public:
  explicit ScopedAudioSetting(const char* value) {
    // The old value is copied before setenv, which may invalidate the pointer getenv gave.
    if (const char* old = std::getenv("SONVERA_AUDIO")) old_ = old, had_ = true;
    if (value) setenv("SONVERA_AUDIO", value, 1);
    else unsetenv("SONVERA_AUDIO");
  }
  ~ScopedAudioSetting() {
    if (had_) setenv("SONVERA_AUDIO", old_.c_str(), 1);
    else unsetenv("SONVERA_AUDIO");
  }

 private:
  std::string old_;
  bool had_ = false;
};

}  // namespace

TEST(AudioDevice, SettingPicksTheDefaultDevice) {
  {
    ScopedAudioSetting s("null");
    EXPECT_EQ(DefaultOutputDevice().kind, DeviceKind::Null);
  }
  {
    ScopedAudioSetting s("file:/tmp/x.wav");
    const DeviceInfo d = DefaultOutputDevice();
    EXPECT_EQ(d.kind, DeviceKind::File);
    EXPECT_EQ(d.path, "/tmp/x.wav");
    bool listed = false;
    for (const DeviceInfo& e : EnumerateOutputDevices()) listed |= e.kind == DeviceKind::File && e.guid == d.guid;
    EXPECT_TRUE(listed);
  }
  {
    // Unset: PortAudio's default output where there is one, else null.
    ScopedAudioSetting s(nullptr);
    const DeviceInfo d = DefaultOutputDevice();
    EXPECT_NE(d.kind, DeviceKind::File);
    for (const DeviceInfo& e : EnumerateOutputDevices()) EXPECT_NE(e.kind, DeviceKind::File);
  }
}

TEST(AudioDevice, GuidsAreStableAndDistinct) {
  ScopedAudioSetting s("file:/tmp/y.wav");
  const auto a = EnumerateOutputDevices();
  const auto b = EnumerateOutputDevices();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].guid, b[i].guid);
    EXPECT_NE(a[i].guid, GUID_NULL);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(a[i].guid, a[j].guid);
  }
  DeviceInfo found;
  ASSERT_TRUE(FindOutputDevice(NullDeviceInfo().guid, &found));
  EXPECT_EQ(found.kind, DeviceKind::Null);
}

TEST(AudioDevice, ASecondFileDeviceIsListedBesideTheFirst) {
  ScopedAudioSetting s("file:/tmp/first.wav");
  struct Second {
    explicit Second(const char* v) { setenv("SONVERA_AUDIO2", v, 1); }
    ~Second() { unsetenv("SONVERA_AUDIO2"); }
  };
  struct Case {
    const char* value;
    bool listed;
  };
  // The second device needs the file: prefix and a path after it; the other values leave the first
  // file alone in the list.
  for (const Case& c : {Case{"file:/tmp/second.wav", true}, Case{"file:", false}, Case{"/tmp/second.wav", false},
                        Case{"null", false}}) {
    Second second(c.value);
    std::vector<DeviceInfo> files;
    for (const DeviceInfo& e : EnumerateOutputDevices())
      if (e.kind == DeviceKind::File) files.push_back(e);
    ASSERT_EQ(files.size(), c.listed ? 2u : 1u) << c.value;
    EXPECT_EQ(files[0].path, "/tmp/first.wav");
    // The default stays the first file.
    EXPECT_EQ(DefaultOutputDevice().guid, files[0].guid);
    if (!c.listed) continue;
    EXPECT_EQ(files[1].path, "/tmp/second.wav");
    EXPECT_NE(files[1].guid, files[0].guid);
    DeviceInfo found;
    ASSERT_TRUE(FindOutputDevice(files[1].guid, &found));
    EXPECT_EQ(found.path, "/tmp/second.wav");
  }
}

TEST(AudioDevice, ProbingPrintsNothing) {
  const auto r = sonvera::testing::RunTool({DSOUND_PROBE}, {}, {"SONVERA_AUDIO="});
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // rfind with start 0 can match only at the beginning, so this is a starts-with check.
  EXPECT_EQ(r.out.rfind("Standard-Audioausgabe\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("ok\n"), std::string::npos);
}

TEST(AudioDevice, AKilledProgramLeavesAReadableFile) {
  const std::string path = sonvera::testing::TestRoot() + "/killed.wav";
  const auto r = sonvera::testing::RunTool({"timeout", "-s", "KILL", "2", DSOUND_PROBE, "play"}, {},
                                           {"SONVERA_AUDIO=file:" + path});
  ASSERT_TRUE(r.started);
  EXPECT_NE(r.exitCode, 0);  // killed while playing
  const std::string bytes = ReadFile(path);
  ASSERT_GE(bytes.size(), 44u);
  const uint32_t data = Le32(bytes, 40);
  EXPECT_GT(data, 0u);
  // The RIFF size counts what follows its own field: 44 header bytes less 8, plus the data.
  EXPECT_EQ(Le32(bytes, 4), 36 + data);
  // Killed between writing a pass and its sizes at worst: one pass more.
  EXPECT_GE(bytes.size(), 44u + data);
  EXPECT_LE(bytes.size(), 44u + data + 441 * 4);
  const auto info = sonvera::testing::RunTool({"sox", "--i", "-s", path});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  // Stereo 16-bit frames take 4 bytes, and sox must count as many of them as the header promises.
  EXPECT_EQ(std::stoul(info.out), data / 4);
}

TEST(AudioDevice, NullDeviceRunsOnTheMonotonicClock) {
  auto device = Device::Open(NullDeviceInfo());
  Ramp ramp;
  ASSERT_TRUE(device->Start(OutputFormat{}, &ramp));
  // Three 10 ms passes need about 30 ms; the long deadline only keeps a loaded machine from
  // failing the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ramp.calls.load() < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  device->Stop();
  EXPECT_GE(ramp.calls.load(), 3);
  const int after = ramp.calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(ramp.calls.load(), after);  // stopped means no more passes
}

TEST(AudioDevice, TestClockDrivesTheNullDevice) {
  // Made before the device, so it is also destroyed after it.
  TestClock clock;
  auto device = Device::Open(NullDeviceInfo());
  Ramp ramp;
  ASSERT_TRUE(device->Start(OutputFormat{}, &ramp));
  EXPECT_EQ(ramp.next, 0);
  clock.Advance(1000);
  EXPECT_EQ(ramp.next, 1000);
  // 441 + 441 + 118 = 1000.
  EXPECT_EQ(ramp.calls.load(), 3);  // passes of at most 441 frames
  device->Stop();
  clock.Advance(1000);
  EXPECT_EQ(ramp.next, 1000);
}

TEST(AudioDevice, FileKeepsItsSizesRightWhileWriting) {
  const std::string path = sonvera::testing::TestRoot() + "/live.wav";
  TestClock clock;
  auto device = Device::Open(FileDeviceInfo(path));
  Ramp ramp;
  ASSERT_TRUE(device->Start(OutputFormat{}, &ramp));
  clock.Advance(3000);
  // Still open, as if the program were killed now: the file is complete.
  const std::string bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 44u + 3000 * 4);
  EXPECT_EQ(Le32(bytes, 4), 36u + 3000 * 4);
  EXPECT_EQ(Le32(bytes, 40), 3000u * 4);
  const auto r = sonvera::testing::RunTool({"sox", "--i", "-s", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(std::stoul(r.out), 3000u);
  int16_t last;
  std::memcpy(&last, bytes.data() + bytes.size() - 2, 2);
  // The ramp starts at 0, so the 3000th frame carries 2999.
  EXPECT_EQ(last, 2999);
}

TEST(AudioDevice, FileStopsWithAnErrorAtItsSizeLimit) {
  const std::string path = sonvera::testing::TestRoot() + "/full.wav";
  TestClock clock;
  DeviceInfo info = FileDeviceInfo(path);
  // 4001 bytes hold 1000 whole frames of 4 bytes; the odd byte stays unused.
  info.maxDataBytes = 4001;  // the real limit is kMaxWavDataBytes; whole frames only
  auto device = Device::Open(info);
  Ramp ramp;
  ASSERT_TRUE(device->Start(OutputFormat{}, &ramp));
  // 900 frames are 3600 bytes and fit; the next 900 would make 7200, so only 100 more frames reach
  // the file.
  clock.Advance(900);
  EXPECT_FALSE(device->Failed());
  clock.Advance(900);
  EXPECT_TRUE(device->Failed());
  const int pulled = ramp.next;
  clock.Advance(900);
  EXPECT_EQ(ramp.next, pulled);  // a failed device pulls nothing more
  const std::string bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 44u + 4000);
  EXPECT_EQ(Le32(bytes, 4), 36u + 4000);
  EXPECT_EQ(Le32(bytes, 40), 4000u);
  // At the limit the RIFF size, 36 more than the data, just fills its 32-bit field.
  EXPECT_EQ(kMaxWavDataBytes + 36, 0xFFFFFFFFull);
}

TEST(AudioDevice, RejectsFormatsItCannotPlay) {
  auto device = Device::Open(NullDeviceInfo());
  Ramp ramp;
  // The fields are rate, channels and bits, and each call breaks one of them: 6 channels, 24 bits,
  // rate 0.
  EXPECT_FALSE(device->Start(OutputFormat{44100, 6, 16}, &ramp));
  EXPECT_FALSE(device->Start(OutputFormat{44100, 2, 24}, &ramp));
  EXPECT_FALSE(device->Start(OutputFormat{0, 2, 16}, &ramp));
}
