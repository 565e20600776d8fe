// The whole source read into the player's audio buffer (CACMFile::ReadAll)
// and a buffer encoded (CAudioEncoder::EncodeBuffer), over the playback
// library's CAudioBuffer: the PCM against the sox-made WAV's, and a FLAC
// made from the buffer judged by flac -t and ffmpeg's decode.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conversion/ACMFile.h"
#include "conversion/Encoders.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "media/ContentInfo.h"
#include "media/detail/AudioEncoder.h"
#include "playback/AudioBuffer.h"

using namespace convtest;

namespace {

// Walks the RIFF chunks from byte 12, behind the file header, and returns the payload of the first
// "data" chunk, or nothing if there is none. A chunk has an 8-byte header and is padded to an even
// length: a 16-byte "fmt " chunk at 12 puts the next one at 12 + 8 + 16 = 36.
std::string WavData(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "data") == 0) return bytes.substr(at + 8, size);
    at += 8 + size + (size & 1);
  }
  return {};
}

// Counts what reaches the encoder.
class CountingEncoder : public CAudioEncoder {
 public:
  BOOL Open(LPCWSTR, CContentInfo*, const BYTE*, const WAVEFORMATEX*) override { return TRUE; }
  BOOL Close() override { return TRUE; }
  // Keeps the byte count and the pointer, not the data. The pointer lets a test prove that the
  // buffer's own memory was passed on without a copy.
  BOOL Encode(const BYTE* data, DWORD count) override {
    calls16.push_back(count);
    first16 = data;
    return TRUE;
  }
  BOOL EncodeFloat(const float* data, DWORD count) override {
    callsFloat.push_back(count);
    firstFloat = data;
    return TRUE;
  }
  int GetType() override { return 99; }
  std::vector<DWORD> calls16, callsFloat;
  const BYTE* first16 = nullptr;
  const float* firstFloat = nullptr;
};

class AudioBufferReadEncodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("sox") || !HaveTool("ffmpeg") || !HaveTool("flac")) GTEST_SKIP() << "sox, ffmpeg and flac";
    dir = ScratchDir("bufferreadencode");
    wav = dir + "/source.wav";
    ASSERT_TRUE(MakeWav(wav, 1.5));
  }
  std::string dir, wav;
};

TEST_F(AudioBufferReadEncodeTest, ReadAllFillsTheBufferWithTheWholeSource) {
  CACMFile file;
  CAudioBuffer buffer;
  EXPECT_EQ(file.ReadAll(buffer), 1);  // nothing open
  ASSERT_EQ(file.Open(-1, WinPath(wav).c_str()), CACMFile::eOk);
  // A buffer that held something else is emptied and sized anew.
  ASSERT_EQ(buffer.Allocate(10, CAudioBuffer::eFormatFloat), 1);
  // ReadAll returns 0 for success, whereas Allocate returns 1, so the two checks read the opposite
  // way.
  ASSERT_EQ(file.ReadAll(buffer), 0);
  const std::string pcm = WavData(wav);
  // A frame is two 16-bit samples, 4 bytes.
  ASSERT_EQ(buffer.GetFrameCount(), pcm.size() / 4);
  EXPECT_EQ(buffer.GetFormat(), int(CAudioBuffer::eFormat16));
  EXPECT_EQ(std::memcmp(buffer.GetFramePointer(0), pcm.data(), pcm.size()), 0);
  file.Close();
  // A failed read also empties the buffer, so frames of the earlier source can't be taken for the
  // new result.
  EXPECT_EQ(file.ReadAll(buffer), 1);
  EXPECT_EQ(buffer.GetFrameCount(), 0u);
}

// The expected counts are bytes, not frames or samples: 700 frames of 16-bit stereo are 2800 and
// 300 of float stereo 2400. Zero frames still reach the encoder as a call with count 0, while a
// format that is neither of the two returns FALSE without any call.
TEST_F(AudioBufferReadEncodeTest, EncodeBufferPassesTheFramesByFormat) {
  CountingEncoder encoder;
  CAudioBuffer pcm16, floats, bytes;
  ASSERT_EQ(pcm16.Allocate(1000, CAudioBuffer::eFormat16), 1);
  ASSERT_EQ(floats.Allocate(1000, CAudioBuffer::eFormatFloat), 1);
  ASSERT_EQ(bytes.Allocate(1000, 2), 1);
  struct Case {
    CAudioBuffer* buffer;
    DWORD frames;
    BOOL result;
    std::vector<DWORD> calls16, callsFloat;
  } cases[] = {
      {&pcm16, 700, TRUE, {2800}, {}},
      {&pcm16, 0, TRUE, {0}, {}},
      {&floats, 300, TRUE, {}, {2400}},
      {&bytes, 300, FALSE, {}, {}},
  };
  for (const Case& c : cases) {
    // Only the counts are cleared between cases; the pointers survive for the checks after the
    // loop.
    encoder.calls16.clear();
    encoder.callsFloat.clear();
    EXPECT_EQ(CAudioEncoder::EncodeBuffer(&encoder, *c.buffer, c.frames), c.result);
    EXPECT_EQ(encoder.calls16, c.calls16);
    EXPECT_EQ(encoder.callsFloat, c.callsFloat);
  }
  EXPECT_EQ(encoder.first16, static_cast<const BYTE*>(pcm16.GetFramePointer(0)));
  EXPECT_EQ(encoder.firstFloat, static_cast<const float*>(floats.GetFramePointer(0)));
  EXPECT_FALSE(CAudioEncoder::EncodeBuffer(nullptr, pcm16, 10));
}

TEST_F(AudioBufferReadEncodeTest, ASourceReadWholeEncodesToALosslessFlac) {
  // Create is called for FLAC further down and relies on this registration.
  conversion::RegisterEncoders();
  CACMFile file;
  ASSERT_EQ(file.Open(-1, WinPath(wav).c_str()), CACMFile::eOk);
  CAudioBuffer buffer;
  ASSERT_EQ(file.ReadAll(buffer), 0);
  std::unique_ptr<CAudioEncoder> flac(CAudioEncoder::Create(eEncFlac));
  ASSERT_NE(flac, nullptr);
  EncoderSettings settings{};
  CAudioEncoder::InitDefaultSettings(eEncFlac, &settings);
  // Describes by hand what ReadAll put in the buffer: 2 channels of 2 bytes make a block of 4, and
  // 44100 * 4 = 176400 bytes a second.
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = 44100;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = 176400;
  CContentInfo tags;
  const std::string out = dir + "/whole.flac";
  ASSERT_TRUE(flac->Open(WinPath(out).c_str(), &tags, settings.params, &format));
  ASSERT_TRUE(CAudioEncoder::EncodeBuffer(flac.get(), buffer, buffer.GetFrameCount()));
  // The file has to be closed before the tools read it, as the encoder may hold back samples and
  // complete the header only then.
  ASSERT_TRUE(flac->Close());
  // The test mode decodes the whole file and checks it against the MD5 sum in its header.
  EXPECT_EQ(RunTool({"flac", "-s", "-t", out}).exitCode, 0);
  const std::string raw = dir + "/whole.s16";
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-y", "-i", out, "-f", "s16le", raw}).exitCode, 0);
  // That check shows only that the file agrees with itself. Comparing ffmpeg's decode with the
  // WAV's data proves that nothing was lost or added on the way through the buffer.
  EXPECT_EQ(ReadBytes(raw), WavData(wav));
  conversion::UnregisterEncoders();
}

}  // namespace
