/*
 * Plays sound files through the multimedia stream interfaces and compares the PCM that comes out
 * with ffmpeg's own decoding of the same file. The suite set-up writes its input files once with
 * ffmpeg, and both tests read them from one directory. Open takes a Reader through every step up
 * to a usable sample, and Read then pulls one buffer at a time through it. The first test covers
 * decoding, time and seeking, the second the calls that must be refused, so they check exact
 * result codes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/com/ComApi.h"
#include "platform/dshow/AmStream.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

using sonvera::testing::RunTool;

namespace {

// The process id in the name keeps test runs going on at the same time from overwriting each
// other's files.
std::string Root() { return sonvera::testing::TestRoot() + "/amstream-" + std::to_string(getpid()); }
std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

std::vector<BYTE> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Largest difference of two runs of 16-bit samples.
int MaxDiff(const BYTE* a, const BYTE* b, size_t bytes) {
  // The samples are copied out with memcpy since a byte pointer need not be aligned for 16 bits.
  // An odd last byte is ignored, and the subtraction is done in int, where even 32767 - (-32768) =
  // 65535 fits.
  int worst = 0;
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    int16_t x, y;
    std::memcpy(&x, a + i, 2);
    std::memcpy(&y, b + i, 2);
    worst = std::max(worst, std::abs(int(x) - int(y)));
  }
  return worst;
}

class MultiMediaStream : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The stream classes are registered here because
  // Open creates them through CoCreateInstance.
  static void SetUpTestSuite() {
    std::filesystem::create_directories(Root());
    sonvera::dshow::RegisterMultiMediaStreams();
    CoInitialize(nullptr);
    // A 48 kHz stereo tone in AAC inside MP4 and ffmpeg's own decoding of it.
    auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                      "sine=frequency=700:sample_rate=48000:duration=2", "-ac", "2", "-c:a", "aac",
                      Root() + "/tone.m4a"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunTool({"ffmpeg", "-v", "error", "-y", "-i", Root() + "/tone.m4a", "-f", "s16le", Root() + "/tone.pcm"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:size=32x24:duration=1",
                 Root() + "/silent.mp4"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

  // The reader's steps: stream, primary audio, file, run, format, data, sample.
  struct Reader {
    IAMMultiMediaStream* mms = nullptr;
    IAudioMediaStream* audio = nullptr;
    IAudioData* data = nullptr;
    IAudioStreamSample* sample = nullptr;
    WAVEFORMATEX format{};
    // Open can stop at any step, so each pointer may still be null here. The objects go in the
    // reverse of the order in which Open gets them.
    ~Reader() {
      if (sample) sample->Release();
      if (data) data->Release();
      if (audio) audio->Release();
      if (mms) mms->Release();
    }
  };
  // Returns the first failing step's code, which the refusal test compares. The order matters: the
  // audio stream is added before the file is opened, and the format read from the stream is what
  // the audio data is given before a sample is made from it.
  HRESULT Open(Reader& r, const std::string& file) {
    HRESULT hr = CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER, IID_IAMMultiMediaStream,
                                  reinterpret_cast<void**>(&r.mms));
    if (FAILED(hr)) return hr;
    if (FAILED(hr = r.mms->Initialize(STREAMTYPE_READ, 0, nullptr))) return hr;
    if (FAILED(hr = r.mms->AddMediaStream(nullptr, &MSPID_PrimaryAudio, 0, nullptr))) return hr;
    if (FAILED(hr = r.mms->OpenFile(Win(file).c_str(), AMMSF_NOCLOCK))) return hr;
    if (FAILED(hr = r.mms->SetState(STREAMSTATE_RUN))) return hr;
    IMediaStream* ms = nullptr;
    if (FAILED(hr = r.mms->GetMediaStream(MSPID_PrimaryAudio, &ms))) return hr;
    hr = ms->QueryInterface(IID_IAudioMediaStream, reinterpret_cast<void**>(&r.audio));
    // Released before hr is looked at, so a failed query does not leak the stream.
    ms->Release();
    if (FAILED(hr)) return hr;
    if (FAILED(hr = r.audio->GetFormat(&r.format))) return hr;
    if (FAILED(hr = CoCreateInstance(CLSID_AMAudioData, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioData,
                                     reinterpret_cast<void**>(&r.data))))
      return hr;
    if (FAILED(hr = r.data->SetFormat(&r.format))) return hr;
    return r.audio->CreateSample(r.data, 0, &r.sample);
  }
  // One synchronous read into `buffer`; the bytes filled.
  DWORD Read(Reader& r, BYTE* buffer, DWORD bytes, HRESULT* result = nullptr) {
    // A return of 0 can mean a failure, the end of the stream or a buffer too small, so callers
    // that must tell them apart pass `result`. It stays untouched when SetBuffer fails.
    DWORD actual = 0;
    if (FAILED(r.data->SetBuffer(bytes, buffer, 0))) return 0;
    HRESULT hr = r.sample->Update(0, nullptr, nullptr, 0);
    if (result) *result = hr;
    // MS_S_ENDOFSTREAM is a success code that FAILED would let through, hence the comparison with
    // S_OK.
    if (hr != S_OK) return 0;
    r.data->GetInfo(nullptr, nullptr, &actual);
    return actual;
  }
};

TEST_F(MultiMediaStream, DecodesTheSoundAsFfmpegDoesAndSeeks) {
  Reader r;
  ASSERT_EQ(Open(r, Root() + "/tone.m4a"), S_OK);
  EXPECT_EQ(r.format.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(r.format.nChannels, 2);
  EXPECT_EQ(r.format.nSamplesPerSec, 48000u);
  EXPECT_EQ(r.format.wBitsPerSample, 16);
  EXPECT_EQ(r.format.nBlockAlign, 4);
  STREAM_TIME duration = 0;
  ASSERT_EQ(r.mms->GetDuration(&duration), S_OK);
  // Stream time counts 100 ns units, so two seconds are 20,000,000. The 0.05 s of leeway allows
  // for AAC's whole-frame padding.
  EXPECT_NEAR(double(duration), 2e7, 0.05e7);

  const auto ref = ReadAll(Root() + "/tone.pcm");
  // More than one second of 4-byte blocks, so that an empty or cut reference cannot make the
  // comparison below pass.
  ASSERT_GT(ref.size(), 48000u * 4);
  // Sequential reads of odd sizes (whole blocks only) give ffmpeg's samples.
  std::vector<BYTE> got;
  // 10003 is no multiple of the 4-byte block: at most 2500 blocks, 10000 bytes, can be filled, and
  // the last 3 bytes stay unused.
  std::vector<BYTE> buffer(10003);
  for (;;) {
    HRESULT hr = S_OK;
    DWORD n = Read(r, buffer.data(), DWORD(buffer.size()), &hr);
    if (hr == MS_S_ENDOFSTREAM) break;
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(n % 4, 0u);
    got.insert(got.end(), buffer.begin(), buffer.begin() + n);
  }
  // Must stop the test on a mismatch, since MaxDiff reads got.size() bytes from both runs.
  ASSERT_EQ(got.size(), ref.size());
  EXPECT_LE(MaxDiff(got.data(), ref.data(), got.size()), 1);
  // The time follows the bytes read.
  STREAM_TIME now = 0;
  r.mms->GetTime(&now);
  // Multiplied before dividing, in 64 bits: 96000 blocks would give 960,000,000,000 / 48000 =
  // 20,000,000, or two seconds.
  EXPECT_EQ(now, LONGLONG(got.size() / 4) * 10000000 / 48000);

  // A seek to 1.25 s gives the samples from there on.
  ASSERT_EQ(r.mms->Seek(12500000), S_OK);
  DWORD n = Read(r, buffer.data(), 4000);
  ASSERT_EQ(n, 4000u);
  // 1.25 s is block 60000, which starts at byte 240000 of the reference.
  const size_t at = size_t(48000 * 125 / 100) * 4;
  EXPECT_LE(MaxDiff(buffer.data(), ref.data() + at, n), 1);
  // A neighbouring place would differ (the check can tell).
  EXPECT_GT(MaxDiff(buffer.data(), ref.data() + at + 40, n), 100);
}

TEST_F(MultiMediaStream, RefusesWhatItCannotRead) {
  {
    Reader r;
    EXPECT_EQ(Open(r, Root() + "/silent.mp4"), VFW_E_CANNOT_RENDER);  // no sound stream
  }
  {
    Reader r;
    EXPECT_EQ(Open(r, Root() + "/missing.m4a"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  }
  Reader r;
  ASSERT_EQ(Open(r, Root() + "/tone.m4a"), S_OK);
  // Only the stream's own format, synchronous updates, a running stream.
  WAVEFORMATEX other = r.format;
  // The byte rate is changed along with the sample rate, so the format agrees with itself and is
  // refused for differing from the stream's.
  other.nSamplesPerSec = 44100;
  other.nAvgBytesPerSec = 44100 * 4;
  EXPECT_EQ(r.audio->SetFormat(&other), E_INVALIDARG);
  BYTE buffer[64];
  ASSERT_EQ(r.data->SetBuffer(sizeof buffer, buffer, 0), S_OK);
  // The handle is just a non-null value: passing an event asks for an asynchronous update.
  EXPECT_EQ(r.sample->Update(0, reinterpret_cast<HANDLE>(1), nullptr, 0), E_NOTIMPL);
  ASSERT_EQ(r.mms->SetState(STREAMSTATE_STOP), S_OK);
  EXPECT_EQ(r.sample->Update(0, nullptr, nullptr, 0), E_UNEXPECTED);
  // A buffer smaller than one block gives nothing, not a partial block.
  ASSERT_EQ(r.mms->SetState(STREAMSTATE_RUN), S_OK);
  // One byte short of a 4-byte block. The nines show whether anything was written.
  BYTE tiny[3] = {9, 9, 9};
  HRESULT hr = S_OK;
  EXPECT_EQ(Read(r, tiny, 3, &hr), 0u);
  EXPECT_EQ(tiny[0], 9);
  EXPECT_EQ(r.mms->AddMediaStream(nullptr, &MSPID_PrimaryVideo, 0, nullptr), E_NOTIMPL);
}

}  // namespace
