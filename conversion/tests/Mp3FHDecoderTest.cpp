/*
 * Feeds an MP3 stream made with sox and lame to the decoder and checks what comes out and which
 * status it reports. One test writes random pieces and decodes in turn, then compares all samples
 * with mpg123's. The other follows the buffer through its states: too little data, started, full,
 * reset, end of stream. Without the three tools the tests are skipped.
 */
#include "conversion/Mp3FHDecoder.h"

#include <gtest/gtest.h>

#include <random>

#include "conversion/tests/ConversionTestUtil.h"
#include "conversion/tests/PcmCompare.h"

using namespace convtest;

namespace {

class Mp3FHDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("sox") || !HaveTool("lame") || !HaveTool("mpg123")) GTEST_SKIP() << "sox, lame and mpg123 are needed";
    dir = ScratchDir("mp3stream");
    RunOk({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/t.wav", "synth", "3", "sine", "300-3000", "sine",
           "2500-200", "gain", "-3"});
    // The constant 128 kbit/s is what the format check relies on: 128000 / 8 = 16000 bytes a
    // second.
    RunOk({"lame", "--quiet", "-b", "128", "-t", dir + "/t.wav", dir + "/t.mp3"});
    mp3 = ReadBytes(dir + "/t.mp3");
  }
  std::string dir, mp3;
};

TEST_F(Mp3FHDecoderTest, AStreamInPiecesDecodesLikeMpg123) {
  IMp3FHDecoder* d = CreateMp3FHDecoder();
  ASSERT_NE(d, nullptr);
  std::mt19937 random(5);
  std::vector<int16_t> ours;
  std::vector<short> frame(1152 * 2);
  size_t at = 0;
  bool started = false;
  // The bound ends the loop if the decoder never asks for more at the end of the file.
  for (int guard = 0; guard < 100000; ++guard) {
    // Pieces of any size, as a network delivers them.
    if (at < mp3.size() && d->GetFreeSpace() > 0) {
      // A piece is 1 to 3000 bytes. Write may take less than offered, so the position moves by
      // what it returns.
      const DWORD piece = DWORD(std::min<size_t>(1 + random() % 3000, mp3.size() - at));
      at += d->Write(reinterpret_cast<const BYTE*>(mp3.data() + at), piece);
    }
    DWORD bytes = 0;
    const LONG status = d->Decode(frame.data(), DWORD(frame.size()), &bytes);
    if (status == kMp3FHOk) {
      started = true;
      ours.insert(ours.end(), frame.begin(), frame.begin() + bytes / 2);
    } else if (status == kMp3FHNeedMore) {
      // Asking for more is the normal end only once the whole file has been written.
      if (at >= mp3.size()) break;
    } else {
      ASSERT_EQ(status, kMp3FHFailed);
      ASSERT_FALSE(started);
      ASSERT_LE(d->GetFilled(), CMp3FHDecoder::kStartBytes) << "fails only before it has started";
    }
  }
  WAVEFORMATEX format{};
  ASSERT_TRUE(d->GetFormat(&format));
  EXPECT_EQ(format.nChannels, 2);
  EXPECT_EQ(format.nSamplesPerSec, 44100u);
  EXPECT_EQ(format.nAvgBytesPerSec, 128000u / 8);
  EXPECT_EQ(format.nBlockAlign, 32);
  const std::vector<int16_t> reference = Mpg123Pcm(dir + "/t.mp3");
  // mpg123 holds the last frame back until the stream's end: at most one
  // frame short.
  EXPECT_NEAR(double(ours.size()), double(reference.size()), 1152.0 * 2);
  Alignment a = Align(ours, reference, 2, 100, 20000, 0);
  EXPECT_EQ(a.shift, 0);
  EXPECT_LE(a.maxDiff, 2);
  d->Release();
}

TEST_F(Mp3FHDecoderTest, NothingHappensBeforeEnoughIsBuffered) {
  CMp3FHDecoder d;
  ASSERT_EQ(d.Write(reinterpret_cast<const BYTE*>(mp3.data()), 4000), 4000u);
  std::vector<short> out(2304);
  // The odd start value shows that a failed Decode sets the count to 0 itself.
  DWORD bytes = 99;
  EXPECT_EQ(d.Decode(out.data(), 2304, &bytes), kMp3FHFailed);
  EXPECT_EQ(bytes, 0u);
  WAVEFORMATEX format{};
  EXPECT_FALSE(d.GetFormat(&format));
  EXPECT_FALSE(d.IsInitialised());
  EXPECT_EQ(d.GetFilled(), 4000u);
  EXPECT_EQ(d.GetFreeSpace(), CMp3FHDecoder::kRingSize - 4000);
  ASSERT_EQ(d.Write(reinterpret_cast<const BYTE*>(mp3.data() + 4000), 4000), 4000u);
  EXPECT_EQ(d.Decode(out.data(), 2304, &bytes), kMp3FHOk);
  EXPECT_TRUE(d.IsInitialised());
  // One stereo frame is 1152 * 2 = 2304 values, or 4608 bytes.
  EXPECT_EQ(bytes, 2304u * 2);
  // At most maxSamples values are stored.
  EXPECT_EQ(d.Decode(out.data(), 100, &bytes), kMp3FHOk);
  EXPECT_EQ(bytes, 200u);
  // A full ring takes no more.
  const DWORD room = d.GetFreeSpace();
  EXPECT_GT(room, 0u);
  // Write takes the part that fits and returns its size instead of refusing the whole piece.
  EXPECT_EQ(d.Write(reinterpret_cast<const BYTE*>(mp3.data()), 20000), room);
  EXPECT_EQ(d.GetFreeSpace(), 0u);
  EXPECT_EQ(d.Write(reinterpret_cast<const BYTE*>(mp3.data()), 10), 0u);
  d.Reset();
  EXPECT_EQ(d.GetFilled(), 0u);
  // After Reset the decoder asks for more instead of failing as it did before its first start, so
  // an empty buffer is reported differently once it has been running.
  EXPECT_EQ(d.Decode(out.data(), 2304, &bytes), kMp3FHNeedMore);
  EXPECT_FALSE(d.IsEndOfStream());
  d.SetEndOfStream();
  EXPECT_TRUE(d.IsEndOfStream());
}

}  // namespace
