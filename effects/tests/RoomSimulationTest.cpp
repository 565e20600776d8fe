// The room simulation and the headphone surround: the pan law, impulse
// files read as the files' own floats, and noise from sox through both
// effects judged by numpy (the channels' correlation: the room's reverb
// decorrelates a mono signal, the surround's crosstalk correlates two
// independent channels; the room's tail lasts about its length).

#include "effects/RoomSimulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "dsp/ConvolutionSetup.h"
#include "dsp/tests/PyJudge.h"
#include "effects/EffectChain.h"
#include "effects/EffectFactory.h"
#include "effects/MasterEffect.h"
#include "effects/tests/TestEffects.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

namespace {

namespace fs = std::filesystem;

class ConvolutionEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(sonvera::testing::TestRoot()) / "impulses" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    CHeadphoneSurround::SetImpulseFolder(sonvera::win32::HostToMappedPath(folder_.string()).c_str());
  }
  void TearDown() override { CHeadphoneSurround::SetImpulseFolder(nullptr); }
  // A file of floats with a stray byte more (no float: the reader leaves it).
  void WriteImpulse(const std::string& name, const std::vector<float>& floats) {
    std::ofstream out(folder_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(floats.data()), static_cast<std::streamsize>(floats.size() * 4));
    out.put('\0');
  }
  static std::vector<float> Delta(int at, float value, int length = 64) {
    std::vector<float> v(static_cast<size_t>(length), 0.0f);
    v[static_cast<size_t>(at)] = value;
    return v;
  }
  fs::path folder_;
};

// Stereo float noise from sox: independent channels, or one noise on both.
std::vector<float> Noise(bool mono, double seconds) {
  const std::string path = sonvera::testing::TestRoot() + (mono ? "/conv-mono.f32" : "/conv-stereo.f32");
  // One generator gives both channels the same noise; two kinds of noise
  // are independent.
  std::vector<std::string> args = {"sox", "-n", "-r", "44100", "-c", "2", "-e", "floating-point", "-b", "32", "-t",
                                   "raw", path, "synth", std::to_string(seconds), "whitenoise"};
  if (!mono) args.push_back("pinknoise");
  args.insert(args.end(), {"gain", "-12"});
  const auto sox = sonvera::testing::RunTool(args);
  if (!sox.started || sox.exitCode != 0) {
    ADD_FAILURE() << "sox failed: " << sox.err;
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / 4);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
  return samples;
}

// The strongest normalised cross-correlation of the channels within 40
// samples of lag (a head's crosstalk arrives a little late).
double LaggedCorrelation(const std::vector<float>& stereo) {
  const std::vector<double> r = dsptest::PyNumbers(R"(
v = np.array([float(t) for t in data]); l = v[0::2] - v[0::2].mean(); r = v[1::2] - v[1::2].mean()
n = len(l); c = signal.correlate(l, r, mode='full')[n - 41:n + 40] / (np.sqrt((l*l).sum() * (r*r).sum()))
out([np.abs(c).max()])
)", dsptest::ToText(stereo));
  return r.empty() ? 2.0 : r[0];
}

double Correlation(const std::vector<float>& stereo) {
  const std::vector<double> r = dsptest::PyNumbers(R"(
v = np.array([float(t) for t in data]); l = v[0::2]; r = v[1::2]
out([np.corrcoef(l, r)[0, 1]])
)", dsptest::ToText(stereo));
  return r.empty() ? 2.0 : r[0];
}

void Process(CConvolutionEffectBase* effect, std::vector<float>& samples) {
  for (size_t at = 0; at < samples.size() / 2; at += 1102) {
    const int frames = static_cast<int>(std::min<size_t>(1102, samples.size() / 2 - at));
    ASSERT_TRUE(effect->ProcessFrames(samples.data() + 2 * at, frames));
  }
}

TEST_F(ConvolutionEffects, PanLawAndImpulseFiles) {
  EXPECT_DOUBLE_EQ(CHeadphoneSurround::PositionWeight(0.0), 0.7);
  EXPECT_DOUBLE_EQ(CHeadphoneSurround::PositionWeight(1.0), 0.0);
  EXPECT_DOUBLE_EQ(CHeadphoneSurround::PositionWeight(-1.0), 1.0);
  // 57600 bytes into 14400 floats: the whole file, its last float too; a
  // smaller destination takes what it holds, a stray byte at the end is no
  // float.
  std::vector<float> big(14400, 0.25f);
  {
    std::ofstream out(folder_ / "R3_L_Ls.SPC", std::ios::binary);
    out.write(reinterpret_cast<const char*>(big.data()), 57600);
  }
  std::vector<float> read(14400, -1.0f);
  EXPECT_EQ(CHeadphoneSurround::ReadImpulseFile(read.data(), 14400, 3, 0, 2), 14400);
  EXPECT_EQ(read[14399], 0.25f);
  std::fill(read.begin(), read.end(), -1.0f);
  EXPECT_EQ(CHeadphoneSurround::ReadImpulseFile(read.data(), 1000, 3, 0, 2), 1000);
  EXPECT_EQ(read[999], 0.25f);
  EXPECT_EQ(read[1000], -1.0f);
  {
    std::ofstream out(folder_ / "R3_L_Ls.SPC", std::ios::binary | std::ios::app);
    out.put('\0');
  }
  EXPECT_EQ(CHeadphoneSurround::ReadImpulseFile(read.data(), 14401, 3, 0, 2), 14400);
  EXPECT_EQ(CHeadphoneSurround::ReadImpulseFile(read.data(), 14400, 4, 0, 2), 0);  // missing
  const std::wstring name = CHeadphoneSurround::MakeImpulseFileName(3, 1, 5);
  EXPECT_EQ(name.substr(name.size() - 12), L"R3_R_LFE.SPC");

  // Fully front and left: ear 0's first impulse is its "L" file, its second is silent.
  WriteImpulse("R0_L_L.SPC", Delta(5, 0.8f));
  WriteImpulse("R0_L_R.SPC", Delta(9, 0.3f));
  WriteImpulse("R0_L_Ls.SPC", Delta(13, 0.5f));
  auto* e = static_cast<CHeadphoneSurround*>(CreateEffect(245, nullptr, 0));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetName(), L"Headphone Surround");
  EXPECT_FLOAT_EQ(e->GetParamValueById(CConvolutionEffectBase::kVolOut), 16.0f);
  e->SetParamValueById(CConvolutionEffectBase::kLeftRight, 100);
  e->SetParamValueById(CConvolutionEffectBase::kFrontSurround, 100);
  e->SetParamValueById(CConvolutionEffectBase::kVolOut, 9.0f);
  ASSERT_TRUE(e->BuildEarImpulse(0));
  EXPECT_EQ(e->GetLoadedRoom(), 0);
  // Loading the room keeps the output volume that was set.
  EXPECT_FLOAT_EQ(e->GetParamValueById(CConvolutionEffectBase::kVolOut), 9.0f);
  const std::vector<float>& first = e->GetEarImpulse(0, 0);
  const std::vector<float>& second = e->GetEarImpulse(0, 1);
  EXPECT_FLOAT_EQ(first[5], 0.8f);
  EXPECT_FLOAT_EQ(first[13], 0.0f);
  for (float v : second) ASSERT_EQ(v, 0.0f);
  // The middle: every speaker weighs 0.49.
  e->SetParamValueById(CConvolutionEffectBase::kLeftRight, 50);
  e->SetParamValueById(CConvolutionEffectBase::kFrontSurround, 50);
  ASSERT_TRUE(e->BuildEarImpulse(0));
  EXPECT_NEAR(e->GetEarImpulse(0, 0)[5], 0.8f * 0.49f, 1e-6);
  EXPECT_NEAR(e->GetEarImpulse(0, 0)[13], 0.5f * 0.49f, 1e-6);
  EXPECT_NEAR(e->GetEarImpulse(0, 1)[9], 0.3f * 0.49f, 1e-6);
  e->Release();
}

TEST_F(ConvolutionEffects, HeadphoneSurroundsCrosstalkCorrelatesIndependentChannels) {
  // A room whose far ear hears each speaker 12 samples later and weaker.
  for (const char* ear : {"L", "R"}) {
    const bool leftEar = ear[0] == 'L';
    WriteImpulse(std::string("R0_") + ear + "_L.SPC", leftEar ? Delta(0, 1.0f) : Delta(12, 0.7f));
    WriteImpulse(std::string("R0_") + ear + "_R.SPC", leftEar ? Delta(12, 0.7f) : Delta(0, 1.0f));
  }
  const std::vector<float> in = Noise(false, 1.0);
  ASSERT_FALSE(in.empty());
  const double before = LaggedCorrelation(in);
  EXPECT_LT(before, 0.1);
  // Switched on through the master chain's control (24), as the engine does.
  CAudioEffect* chain = nullptr;
  BuildMasterChain(&chain);
  ASSERT_NE(chain, nullptr);
  EffectControlRequest on;
  on.chain = chain;
  on.controlId = 24;
  on.command = 10;
  on.value = 1;
  ASSERT_EQ(ControlEffect(&on), 0);
  std::vector<float> out = in;
  for (size_t at = 0; at < out.size() / 2; at += 1102)
    ProcessMasterBlock(chain, out.data() + 2 * at, static_cast<int>(std::min<size_t>(1102, out.size() / 2 - at)));
  chain->Release();
  const double after = LaggedCorrelation(out);
  EXPECT_GT(after, 0.3) << "the surround's crosstalk did not reach the other channel (before " << before << ")";
}

// Both ears through their objects' block drivers in the delayed mode:
// each output channel is the sum of its ear's two convolutions (left input
// with the ear's first impulse, right input with its second), the reported
// latency late, as scipy convolves the same ear impulses.
TEST_F(ConvolutionEffects, HeadphoneSurroundEarsMatchScipysConvolution) {
  std::mt19937 random(245);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  for (const char* name : {"R0_L_L.SPC", "R0_L_R.SPC", "R0_R_L.SPC", "R0_R_R.SPC", "R0_L_Ls.SPC"}) {
    std::vector<float> h(3000);
    for (size_t i = 0; i < h.size(); ++i) h[i] = noise(random) * std::exp(-static_cast<float>(i) / 500.0f) * 0.3f;
    WriteImpulse(name, h);
  }
  auto* e = static_cast<CHeadphoneSurround*>(CreateEffect(245, nullptr, 0));
  ASSERT_NE(e, nullptr);
  e->SetParamValueById(CConvolutionEffectBase::kLeftRight, 70);
  e->SetParamValueById(CConvolutionEffectBase::kFrontSurround, 80);
  e->SetParamValueById(CConvolutionEffectBase::kVolOut, 0.0f);
  AudioPlayFormat play;
  play.mode = kPlayModeDelayed;
  play.sampleRate = 44100;
  ASSERT_EQ(e->GlobalPlayStart(&play), 0);
  e->SetInfo(4, 7);
  e->SetInfo(5, 7);
  ASSERT_EQ(e->LocalPlayStart(0), 0);
  e->SetEnabled(true, 0, false);
  const int latency = e->GetLatency(true);
  EXPECT_EQ(latency, 8192);
  const int frames = latency + 12000;
  std::vector<float> in(static_cast<size_t>(frames) * 2, 0.0f);
  in[2 * 100] = 1.0f;
  in[2 * 4000 + 1] = -0.8f;
  for (int i = 7000; i < 9000; ++i) in[static_cast<size_t>(2 * i + (i % 2))] = noise(random) * 0.2f;
  std::vector<float> out = in;
  int fill[4] = {};
  for (size_t at = 0; at < out.size(); at += 2 * 1000) {
    EffectCalcRequest request;
    request.buffer = out.data() + at;
    request.bytes = static_cast<int>(std::min<size_t>(2 * 1000, out.size() - at) * 4);
    request.fillContext = fill;
    ASSERT_EQ(e->Calc(request), request.bytes);
  }
  EXPECT_EQ(e->InputShortfalls(), 0);
  // The ear impulses at the objects' impulse length, loaded with room 0
  // (which kept the output volume of 0 dB set above).
  EXPECT_FLOAT_EQ(e->GetParamValueById(CConvolutionEffectBase::kVolOut), 0.0f);
  std::string text = std::to_string(latency) + " " + std::to_string(e->GetEarImpulse(0, 0).size()) + " " +
                     std::to_string(frames) + " ";
  for (int ear = 0; ear < 2; ++ear)
    for (int side = 0; side < 2; ++side) text += dsptest::ToText(e->GetEarImpulse(ear, side));
  text += dsptest::ToText(in) + dsptest::ToText(out);
  e->Release();
  const std::vector<double> r = dsptest::PyNumbers(R"(
v = np.array([float(t) for t in data]); lat, m, n = int(v[0]), int(v[1]), int(v[2]); v = v[3:]
h = [v[i * m:(i + 1) * m] for i in range(4)]; v = v[4 * m:]
x = v[:2 * n]; y = v[2 * n:]
err, peak, energy = 0.0, 0.0, 0.0
for ear in range(2):
    wet = signal.fftconvolve(x[0::2], h[2 * ear])[:n] + signal.fftconvolve(x[1::2], h[2 * ear + 1])[:n]
    ref = wet + 1e-6 * (x[0::2] + x[1::2])
    ref = np.concatenate([np.zeros(lat), ref])[:n]
    err = max(err, np.max(np.abs(y[ear::2] - ref))); peak = max(peak, np.max(np.abs(ref)))
    energy += np.sum(h[2 * ear] ** 2) + np.sum(h[2 * ear + 1] ** 2)
out([err / peak, energy])
)", text);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_LT(r[0], 2e-4);
  EXPECT_GT(r[1], 0.1) << "the ear impulses are silent";
}

// The surround started in the chain's delayed mode on blocks of a given
// format (SetInfo 4/5: 4 + 2 for stereo + 1 for floats); the latency.
int StartSurround(CHeadphoneSurround* e, int format) {
  AudioPlayFormat play;
  play.mode = kPlayModeDelayed;
  play.sampleRate = 44100;
  EXPECT_EQ(e->GlobalPlayStart(&play), 0);
  e->SetInfo(4, format);
  e->SetInfo(5, format);
  EXPECT_EQ(e->LocalPlayStart(0), 0);
  e->SetEnabled(true, 0, false);
  return e->GetLatency(true);
}

// Samples (floats, or 16-bit values held as floats) through the effect in
// blocks of 1000 frames of `channels`.
void CalcSamples(CHeadphoneSurround* e, std::vector<float>& samples, int channels, bool floats) {
  int fill[4] = {};
  const size_t step = 1000 * static_cast<size_t>(channels);
  std::vector<int16_t> shorts(step);
  for (size_t at = 0; at < samples.size(); at += step) {
    const size_t n = std::min(step, samples.size() - at);
    EffectCalcRequest request;
    request.fillContext = fill;
    if (floats) {
      request.buffer = samples.data() + at;
      request.bytes = static_cast<int>(n * 4);
    } else {
      for (size_t i = 0; i < n; ++i) shorts[i] = static_cast<int16_t>(samples[at + i]);
      request.buffer = shorts.data();
      request.bytes = static_cast<int>(n * 2);
    }
    ASSERT_EQ(e->Calc(request), request.bytes) << "block at " << at;
    if (!floats)
      for (size_t i = 0; i < n; ++i) samples[at + i] = shorts[i];
  }
}

// Mono blocks (float and 16-bit) hear the first ear: the one channel
// through that ear's impulse of the left speakers, the latency late; 16-bit
// stereo blocks put both ears' sums into their channels as float blocks do.
// scipy's convolutions of the ear impulses judge them.
TEST_F(ConvolutionEffects, HeadphoneSurroundOfMonoAndSixteenBitBlocksMatchesScipy) {
  std::mt19937 random(2450);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  for (const char* name : {"R0_L_L.SPC", "R0_L_R.SPC", "R0_R_L.SPC", "R0_R_R.SPC", "R0_L_Ls.SPC"}) {
    std::vector<float> h(3000);
    for (size_t i = 0; i < h.size(); ++i) h[i] = noise(random) * std::exp(-static_cast<float>(i) / 300.0f) * 0.1f;
    WriteImpulse(name, h);
  }
  for (int format : {4, 5, 6}) {
    SCOPED_TRACE(format);
    const int channels = (format & 2) ? 2 : 1;
    const bool floats = (format & 1) != 0;
    auto* e = static_cast<CHeadphoneSurround*>(CreateEffect(245, nullptr, 0));
    ASSERT_NE(e, nullptr);
    e->SetParamValueById(CConvolutionEffectBase::kLeftRight, 70);
    e->SetParamValueById(CConvolutionEffectBase::kFrontSurround, 80);
    e->SetParamValueById(CConvolutionEffectBase::kVolOut, 0.0f);
    const int latency = StartSurround(e, format);
    EXPECT_EQ(latency, 8192);
    const int frames = latency + 10000;
    const float scale = floats ? 1.0f : 4000.0f;
    std::vector<float> in(static_cast<size_t>(frames) * static_cast<size_t>(channels), 0.0f);
    in[static_cast<size_t>(channels) * 100] = scale;
    in[static_cast<size_t>(channels) * 3000 + static_cast<size_t>(channels - 1)] = -0.8f * scale;
    for (int i = 6000; i < 8000; ++i)
      in[static_cast<size_t>(channels * i + (i % channels))] = std::round(noise(random) * 0.2f * scale);
    std::vector<float> out = in;
    ASSERT_NO_FATAL_FAILURE(CalcSamples(e, out, channels, floats));
    EXPECT_EQ(e->InputShortfalls(), 0);
    std::string text = std::to_string(latency) + " " + std::to_string(e->GetEarImpulse(0, 0).size()) + " " +
                       std::to_string(frames) + " " + std::to_string(channels) + " ";
    for (int ear = 0; ear < 2; ++ear)
      for (int side = 0; side < 2; ++side) text += dsptest::ToText(e->GetEarImpulse(ear, side));
    text += dsptest::ToText(in) + dsptest::ToText(out);
    e->Release();
    const std::vector<double> r = dsptest::PyNumbers(R"(
v = np.array([float(t) for t in data]); lat, m, n, c = int(v[0]), int(v[1]), int(v[2]), int(v[3]); v = v[4:]
h = [v[i * m:(i + 1) * m] for i in range(4)]; v = v[4 * m:]
x = v[:c * n]; y = v[c * n:]
err, peak = 0.0, 0.0
for ear in range(c):
    if c == 1:
        ref = signal.fftconvolve(x, h[0])[:n] + 1e-6 * x
    else:
        ref = signal.fftconvolve(x[0::2], h[2 * ear])[:n] + signal.fftconvolve(x[1::2], h[2 * ear + 1])[:n]
        ref += 1e-6 * (x[0::2] + x[1::2])
    ref = np.concatenate([np.zeros(lat), ref])[:n]
    err = max(err, np.max(np.abs(y[ear::c] - ref))); peak = max(peak, np.max(np.abs(ref)))
out([err, peak])
)", text);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_GT(r[1], 0.05 * scale) << "the output is silent";
    // 16-bit: each of the ear's outputs is rounded once.
    EXPECT_LT(r[0], floats ? 2e-4 * r[1] : 2.5);
  }
}

// Two loud halves of an ear add up beyond full scale: a 16-bit sum holds
// at full scale instead of wrapping to the other sign.
TEST_F(ConvolutionEffects, HeadphoneSurroundSaturatesSixteenBitSums) {
  WriteImpulse("R0_L_L.SPC", Delta(0, 1.0f));
  WriteImpulse("R0_L_R.SPC", Delta(0, 1.0f));
  WriteImpulse("R0_R_L.SPC", Delta(0, -1.0f));
  WriteImpulse("R0_R_R.SPC", Delta(0, -1.0f));
  auto* e = static_cast<CHeadphoneSurround*>(CreateEffect(245, nullptr, 0));
  ASSERT_NE(e, nullptr);
  // Fully front, in the middle: each speaker weighs 0.7; at 0 dB each
  // half stays below full scale.
  e->SetParamValueById(CConvolutionEffectBase::kVolOut, 0.0f);
  const int latency = StartSurround(e, 6);
  std::vector<float> out(static_cast<size_t>(latency + 3000) * 2, 30000.0f);
  ASSERT_NO_FATAL_FAILURE(CalcSamples(e, out, 2, false));
  e->Release();
  for (int frame = latency + 10; frame < latency + 3000; ++frame) {
    ASSERT_EQ(out[static_cast<size_t>(2 * frame)], 32767.0f) << "frame " << frame;
    ASSERT_EQ(out[static_cast<size_t>(2 * frame + 1)], -32768.0f) << "frame " << frame;
  }
}

TEST_F(ConvolutionEffects, HeadphoneSurroundWithoutImpulseFilesLeavesTheSignal) {
  auto* e = static_cast<CHeadphoneSurround*>(CreateEffect(245, nullptr, 0));
  ASSERT_NE(e, nullptr);
  const std::vector<float> in = Noise(false, 0.2);
  ASSERT_FALSE(in.empty());
  // The signal passes unchanged, the reported latency late.
  const size_t latency = static_cast<size_t>(e->GetOwnLatency());
  EXPECT_EQ(latency, 8192u);
  std::vector<float> out = in;
  out.resize(in.size() + 2 * latency, 0.0f);
  Process(e, out);
  e->Release();
  EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(2 * latency)),
            std::vector<float>(2 * latency, 0.0f));
  EXPECT_EQ(std::vector<float>(out.begin() + static_cast<std::ptrdiff_t>(2 * latency), out.end()), in);
}

TEST_F(ConvolutionEffects, RoomSimulationDecorrelatesAMonoSignalAndRingsOn) {
  auto* room = static_cast<CConvolutionRT*>(CreateEffect(240, nullptr, 0));
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->GetName(), L"Room Simulation");
  std::vector<float> in = Noise(true, 1.0);
  ASSERT_FALSE(in.empty());
  EXPECT_GT(Correlation(in), 0.99);
  room->SetParamValueById(CConvolutionEffectBase::kDry, -120);  // the reverb alone
  room->SetParamValueById(CConvolutionEffectBase::kWet, 0);
  room->SetParamValueById(1022, 44100);                          // a second of impulse buffer,
  room->SetParamValueById(CConvolutionEffectBase::kLength, 50);  // half of it sounding
  // The output is the input the reported latency late.
  const int latency = room->GetOwnLatency();
  ASSERT_GT(latency, 0);
  std::vector<float> out = in;
  out.resize(out.size() + 2 * (44100 + static_cast<size_t>(latency)), 0.0f);  // a second of silence after it
  Process(room, out);
  EXPECT_EQ(room->InputShortfalls(), 0);
  room->Release();
  out.erase(out.begin(), out.begin() + 2 * latency);
  std::vector<float> wet(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(in.size()));
  EXPECT_LT(Correlation(wet), 0.8) << "the reverb did not decorrelate the sides";
  // The tail after the input ends: the energy 60 dB down after about the length.
  const std::vector<double> tail = dsptest::PyNumbers(R"(
v = np.array([float(t) for t in data]); l = v[0::2][44100:]
e = [10*np.log10(np.mean(l[i:i+2205]**2) + 1e-30) for i in range(0, len(l) - 2205, 2205)]
out([e[0], e[4], e[16]])
)", dsptest::ToText(out));
  ASSERT_EQ(tail.size(), 3u);
  EXPECT_LT(tail[1], tail[0] - 6);   // 0.2 s on: lower
  EXPECT_GT(tail[1], tail[0] - 50);  // but still ringing
  EXPECT_LT(tail[2], tail[0] - 55);  // 0.8 s on: gone
}

// The convolution objects' set-up runs with the blocks: the first block
// derives the lengths from the effect's parameters and writes "convrt_N"
// back; a play start re-derives them from changed parameters.
TEST_F(ConvolutionEffects, BlocksRunTheConvolutionSetUp) {
  auto* room = static_cast<CConvolutionRT*>(CreateEffect(240, nullptr, 0));
  ASSERT_NE(room, nullptr);
  std::vector<float> block(2 * 512, 0.0f);
  ASSERT_TRUE(room->ProcessFrames(block.data(), 512));
  EXPECT_EQ(room->GetParamValueById(1023), 262144.0f);  // samplelen 100000 at 100 %
  const ConvolutionState* st = room->GetConvolutionObject()->Core()->convolution;
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->partLength, 262144);
  EXPECT_FALSE(room->GetConvolutionObject()->RestartPending());
  room->SetParamValueById(1022, 8192);
  room->SetParamValueById(CConvolutionEffectBase::kLength, 5);
  ASSERT_EQ(room->OnGlobalPlayStart(), 0);
  EXPECT_TRUE(room->GetConvolutionObject()->RestartPending());
  ASSERT_TRUE(room->ProcessFrames(block.data(), 512));
  EXPECT_EQ(room->GetParamValueById(1023), 1024.0f);
  EXPECT_EQ(st->partLength, 1024);
  ASSERT_EQ(room->OnGlobalPlayStop(), 0);
  EXPECT_TRUE(st->wet[0].empty()) << "play stop kept the rings";
  room->Release();

  auto* phones = static_cast<CHeadphoneSurround*>(CreateEffect(245, nullptr, 0));
  ASSERT_NE(phones, nullptr);
  ASSERT_TRUE(phones->ProcessFrames(block.data(), 512));
  for (int ear = 0; ear < 2; ++ear) {
    ASSERT_NE(phones->GetEarObject(ear), nullptr);
    EXPECT_EQ(phones->GetEarObject(ear)->Core()->kind, 14);
    EXPECT_FALSE(phones->GetEarObject(ear)->RestartPending()) << ear;
  }
  EXPECT_EQ(phones->GetEarObject(2), nullptr);
  phones->Release();
}

}  // namespace
