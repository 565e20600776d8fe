// The play engine's way into an analysis: the samples an audio buffer hands
// to the analyzer, recorded by a fake analyzer and compared with numpy's
// conversion of the same floats (x 32767, held to the 16-bit range, cut
// toward zero), the one-second blocks the analyzer receives, 16-bit buffers
// passed as they are, and the refused formats.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/plexton/Plexton.h"
#include "platform/testing/Tool.h"
#include "playback/AudioBuffer.h"
#include "playlists/KavrelAudioChamber.h"

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

namespace {

// Keeps every AddSamples call: its frame count and its samples.
class RecordingAnalyzer final : public IPlextonAnalyzer {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    if (out != nullptr) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE SaveFingerprint(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddSamples(const SHORT* samples, LONG frames) override {
    calls.push_back(frames);
    received.insert(received.end(), samples, samples + 2 * frames);
    if (failOnCall != 0 && static_cast<int>(calls.size()) == failOnCall) return failure;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTempo(float* bpm) override {
    if (bpm != nullptr) *bpm = 0.0f;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetProfile(IPlextonProfile** profile) override {
    if (profile != nullptr) *profile = nullptr;
    return E_NOTIMPL;
  }

  ULONG refs = 1;
  std::vector<LONG> calls;
  std::vector<SHORT> received;
  int failOnCall = 0;
  HRESULT failure = S_OK;
};

class KavrelAudioBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/analysis-buffer-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  template <typename T>
  std::vector<T> ReadRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
  }
  std::string dir;
};

TEST_F(KavrelAudioBuffer, FloatFramesReachTheAnalyzerAsNumpyConvertsThemInOneSecondBlocks) {
  // 100000 stereo frames of floats beyond full scale both ways, with the
  // edges and values just short of a step; numpy writes them and their
  // expected 16-bit form.
  const auto made = RunTool({"/usr/bin/python3", "-c",
                             "import sys,numpy as np\n"
                             "rng=np.random.default_rng(7)\n"
                             "x=rng.uniform(-1.3,1.3,200000).astype(np.float32)\n"
                             "x[:12]=np.array([1.0,-1.0,0.0,-0.0,1.5,-1.5,0.99999,-0.99999,\n"
                             "                 3.0/32767,-3.0/32767,1e-9,-1e-9],dtype=np.float32)\n"
                             "x.tofile(sys.argv[1]+'/in.f32')\n"
                             "y=np.trunc(np.clip(x.astype(np.float64)*32767.0,-32768.0,32767.0)).astype(np.int16)\n"
                             "y.tofile(sys.argv[1]+'/out.s16')\n",
                             dir});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::vector<float> in = ReadRaw<float>(dir + "/in.f32");
  const std::vector<int16_t> expected = ReadRaw<int16_t>(dir + "/out.s16");
  ASSERT_EQ(in.size(), 200000u);
  ASSERT_EQ(expected.size(), 200000u);

  // The buffer holds three frames in front of the ones handed over.
  CAudioBuffer buffer;
  ASSERT_EQ(buffer.Allocate(100003, CAudioBuffer::eFormatFloat), 1);
  float* frames = static_cast<float*>(buffer.GetFramePointer(0));
  for (int i = 0; i < 6; ++i) frames[i] = 0.5f;
  std::memcpy(frames + 6, in.data(), in.size() * sizeof(float));

  RecordingAnalyzer analyzer;
  CKavrelAudioChamber* chamber = CKavrelAudioChamber::CreateForAnalyzer(&analyzer);
  ASSERT_NE(chamber, nullptr);
  EXPECT_EQ(chamber->AddAudioBuffer(&buffer, 100000, 3), S_OK);
  // Two whole seconds went on at once; the rest waits for the flush.
  EXPECT_EQ(analyzer.calls, (std::vector<LONG>{44100, 44100}));
  EXPECT_EQ(chamber->AddSamples(nullptr, 0), S_OK);
  EXPECT_EQ(analyzer.calls, (std::vector<LONG>{44100, 44100, 100000 - 88200}));
  ASSERT_EQ(analyzer.received.size(), expected.size());
  size_t differing = 0;
  for (size_t i = 0; i < expected.size(); ++i) differing += analyzer.received[i] != expected[i];
  EXPECT_EQ(differing, 0u);
  EXPECT_EQ(analyzer.received[0], 32767);
  EXPECT_EQ(analyzer.received[1], -32767);
  EXPECT_EQ(analyzer.received[4], 32767) << "held at full scale";
  EXPECT_EQ(analyzer.received[5], -32768) << "held at the lowest value";
  chamber->Release();
  EXPECT_EQ(analyzer.refs, 1u) << "the chamber let go of the analyzer";
}

TEST_F(KavrelAudioBuffer, SixteenBitBuffersArePassedAsTheyAre) {
  struct Case {
    int channels;
    DWORD frames, first;
    size_t samples;  // what reaches the analyzer after the flush
  };
  for (const Case c : {Case{2, 50000, 10, 100000}, Case{1, 50000, 10, 50000}, Case{2, 70000, 59990, 20}}) {
    CAudioBuffer buffer;
    buffer.SetChannels(c.channels);
    ASSERT_EQ(buffer.Allocate(60000, CAudioBuffer::eFormat16), 1);
    int16_t* samples = static_cast<int16_t*>(buffer.GetFramePointer(0));
    for (int i = 0; i < 60000 * c.channels; ++i) samples[i] = static_cast<int16_t>(i * 7 - 30000);
    RecordingAnalyzer analyzer;
    CKavrelAudioChamber* chamber = CKavrelAudioChamber::CreateForAnalyzer(&analyzer);
    EXPECT_EQ(chamber->AddAudioBuffer(&buffer, c.frames, c.first), S_OK);
    EXPECT_EQ(chamber->AddSamples(nullptr, 0), S_OK);
    ASSERT_EQ(analyzer.received.size(), c.samples) << c.channels << " channels from " << c.first;
    const int16_t* from = samples + static_cast<size_t>(c.first) * c.channels;
    EXPECT_EQ(std::memcmp(analyzer.received.data(), from, c.samples * 2), 0);
    chamber->Release();
  }
}

TEST_F(KavrelAudioBuffer, OtherFormatsAndFailuresOfTheAnalyzerAreReported) {
  RecordingAnalyzer analyzer;
  CKavrelAudioChamber* chamber = CKavrelAudioChamber::CreateForAnalyzer(&analyzer);
  EXPECT_EQ(chamber->AddAudioBuffer(nullptr, 10, 0), E_FAIL);
  CAudioBuffer bytes;
  ASSERT_EQ(bytes.Allocate(1000, 2), 1);
  EXPECT_EQ(chamber->AddAudioBuffer(&bytes, 100, 0), E_FAIL);
  CAudioBuffer floats;
  ASSERT_EQ(floats.Allocate(100000, CAudioBuffer::eFormatFloat), 1);
  EXPECT_EQ(chamber->AddAudioBuffer(&floats, 10, 100000), E_FAIL) << "nothing from past the end";
  EXPECT_TRUE(analyzer.calls.empty());
  // The analyzer's refusal of the second block ends the hand-over with its
  // code; no further block is sent.
  analyzer.failOnCall = 2;
  analyzer.failure = static_cast<HRESULT>(0x80070057L);
  EXPECT_EQ(chamber->AddAudioBuffer(&floats, 100000, 0), static_cast<HRESULT>(0x80070057L));
  EXPECT_EQ(analyzer.calls.size(), 2u);
  chamber->Release();
  EXPECT_EQ(CKavrelAudioChamber::CreateForAnalyzer(nullptr), nullptr);
}

}  // namespace
