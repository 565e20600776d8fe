// The Windows Media audio reader against FFmpeg's own decoding of files
// made by ffmpeg (wmav1, wmav2): the PCM, the clamping at the end, seeking
// into the middle of a sample, a file whose first stream is video, and
// protected files.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "conversion/WMA9File.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "conversion/tests/ReaderTestUtil.h"
#include "platform/win32/base/Errors.h"

using namespace convtest;
using namespace readertest;

namespace {

bool HaveWmaTools() { return HaveTool("ffmpeg") && HaveTool("sox"); }

// The codec, rate and channel count are parameters so that both generations of the format can be
// tested. An empty result means that the tone or the encoding failed; callers stop on it with a
// fatal assertion.
std::string MakeWma(const std::string& dir, const std::string& name, const std::string& codec, int rate, int channels,
                    double seconds) {
  const std::string wav = dir + "/" + name + ".wav", wma = dir + "/" + name + ".wma";
  if (!MakeTone(wav, seconds, rate, channels, 16)) return {};
  ToolResult made = RunTool({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", codec, "-b:a", "128k", wma});
  EXPECT_EQ(0, made.exitCode) << made.err;
  return made.exitCode == 0 ? wma : std::string();
}

std::string ReadRange(CWMA9File& file, DWORD at, DWORD count) {
  std::vector<BYTE> buffer(count);
  const DWORD got = file.Read(at, count, buffer.data());
  // Only the bytes the reader reports are kept, which lets the tests below judge a clamped read by
  // the size of the string.
  return std::string(reinterpret_cast<const char*>(buffer.data()), got);
}

// The shift (in sample frames, within ±limit) at which `part` lies in
// `whole` around `at` within `tolerance`; a value beyond the limit when
// there is none.
int MatchShift(const std::string& whole, size_t at, const std::string& part, int frameBytes, int limit,
               int tolerance) {
  // The search widens from shift 0, so the nearest match is the one returned, and at equal
  // distance the later position is tried before the earlier one.
  for (int shift = 0; shift <= limit; ++shift) {
    for (int sign : {1, -1}) {
      // Signed 64-bit arithmetic, because the start may fall before the beginning: at = 4, shift =
      // 2 and sign = -1 with 4-byte frames give -4, which the next line skips.
      const long long from = (long long)at + (long long)sign * shift * frameBytes;
      if (from < 0 || size_t(from) + part.size() > whole.size()) continue;
      const int worst = MaxSampleDifference(whole.substr(size_t(from), part.size()), part);
      // A negative difference does not count as a match, although it would pass the upper bound.
      if (worst >= 0 && worst <= tolerance) return sign * shift;
    }
  }
  // No real result can be this large: with a limit of 5000, 5001 means that nothing matched.
  return limit + 1;
}

}  // namespace

TEST(WmaReader, DecodesWhatFfmpegDecodes) {
  if (!HaveWmaTools()) GTEST_SKIP() << "ffmpeg and sox are needed";
  const std::string dir = ScratchDir("wma-decode");
  struct SCase {
    const char* name;
    const char* codec;
    int rate, channels;
  };
  // The two cases differ in codec, rate and channel count, so a constant assumed for 44.1 kHz
  // stereo would fail in the second one.
  for (const SCase& c : {SCase{"v2", "wmav2", 44100, 2}, SCase{"v1", "wmav1", 22050, 1}}) {
    SCOPED_TRACE(c.name);
    const std::string wma = MakeWma(dir, c.name, c.codec, c.rate, c.channels, 2.5);
    ASSERT_FALSE(wma.empty());
    const std::string expected = FfmpegPcm(wma);
    ASSERT_GT(expected.size(), 10000u);
    std::unique_ptr<CFMFile> reader(CreateWmaReader(WinPath(wma).c_str()));
    ASSERT_NE(nullptr, reader);
    ASSERT_EQ(0, reader->Open(0, FALSE, 0));
    EXPECT_EQ(8, reader->GetKind());
    ASSERT_NE(nullptr, reader->GetFormat());
    EXPECT_EQ(c.channels, reader->GetFormat()->nChannels);
    // With 16-bit samples a second holds rate * channels * 2 bytes, and a quarter of that is rate
    // * channels * 16 / 32: 44100 for the first case and 11025 for the second.
    EXPECT_EQ(DWORD(c.rate * c.channels * 16 / 32), reader->GetBlockAlign()) << "a quarter of a second";
    const ULONGLONG length = reader->GetSize();
    EXPECT_EQ(0u, length % (c.channels * 2));
    // The tolerance is a tenth of a second. For the stereo case that means 441000 bytes, give or
    // take 17640.
    EXPECT_NEAR(2.5 * c.rate * c.channels * 2, double(length), 0.1 * c.rate * c.channels * 2);
    const std::string got = ReadAll(*reader, 7777);
    // The length is the header's duration; the stream may end a few
    // milliseconds before it (the encoder's delay), and the reads end there.
    EXPECT_GE(length, ULONGLONG(got.size()));
    // The sizes must agree exactly even though the sample values may differ slightly. The
    // assertion is fatal because the comparison below makes sense for equal lengths.
    ASSERT_EQ(expected.size(), got.size());
    const int worst = MaxSampleDifference(got, expected);
    // A negative result would slip through the upper bound that follows, so it is ruled out first.
    EXPECT_GE(worst, 0);
    EXPECT_LE(worst, 2) << "FFmpeg scales by 32768, the reader by 32767";
  }
}

TEST(WmaReader, ReadsClampAtTheEndAndSeekIntoSamples) {
  if (!HaveWmaTools()) GTEST_SKIP() << "ffmpeg and sox are needed";
  const std::string dir = ScratchDir("wma-seek");
  const std::string wma = MakeWma(dir, "seek", "wmav2", 44100, 2, 4.0);
  ASSERT_FALSE(wma.empty());
  CWMA9File file(WinPath(wma).c_str());
  ASSERT_EQ(0, file.Open(0, FALSE, 0));
  const DWORD length = file.GetLength();
  // A second reader decodes the reference, so the position of the reader under test is not moved
  // by it.
  CWMA9File whole(WinPath(wma).c_str());
  ASSERT_EQ(0, whole.Open(0, FALSE, 0));
  // The request covers the header's whole duration, and the string comes back shorter where the
  // stream ends earlier.
  const std::string all = ReadRange(whole, 0, length);
  ASSERT_EQ(FfmpegPcm(wma).size(), all.size());

  EXPECT_EQ("", ReadRange(file, length, 4000)) << "nothing at the end";
  EXPECT_EQ("", ReadRange(file, length + 100000, 4000));
  // The end is taken from the decoded data and not from GetLength(), because the two may differ by
  // a few milliseconds and the tail read below has to start exactly 1000 bytes before the last
  // one.
  const DWORD end = DWORD(all.size());
  const std::string tail = ReadRange(file, end - 1000, 4000);
  EXPECT_EQ(1000u, tail.size()) << "a read across the end of the stream stops there";

  // Sequential reads do not seek; a target inside a sample (2048 frames
  // each) keeps only that sample's bytes from the target on: the data is
  // that of the whole decode at the same position.
  file.Close();
  // Reopening has to put the reader back at byte 0 with no seeks counted, or the check for zero
  // seeks below would fail.
  ASSERT_EQ(0, file.Open(0, FALSE, 0));
  EXPECT_TRUE(all.substr(0, 8000) == ReadRange(file, 0, 8000));
  EXPECT_TRUE(all.substr(8000, 8000) == ReadRange(file, 8000, 8000));
  EXPECT_EQ(0u, file.GetSeekCount());
  // None of these targets continues where the read before it stopped, so each costs exactly one
  // seek, forwards or backwards. 4 * 1001 is the start of frame 1001, in the middle of the first
  // sample of 2048 frames.
  for (DWORD at : {DWORD(300000), DWORD(123456), DWORD(4 * 1001), DWORD(end - 20000), DWORD(16000)}) {
    SCOPED_TRACE(at);
    const unsigned seeks = file.GetSeekCount();
    const std::string part = ReadRange(file, at, 8000);
    EXPECT_EQ(seeks + 1, file.GetSeekCount());
    ASSERT_EQ(8000u, part.size());
    // The match must be exact. gtest evaluates the streamed message on failure alone, so the slow
    // search in MatchShift costs a passing run nothing; its result tells a misplaced seek from
    // wrong data.
    EXPECT_TRUE(all.substr(at, 8000) == part) << "shifted by " << MatchShift(all, at, part, 4, 5000, 2) << " frames";
  }
  // A null buffer has to yield 0 bytes even on an open file.
  EXPECT_EQ(0u, file.Read(0, 100, nullptr));
  file.Close();
  BYTE buffer[16];
  EXPECT_EQ(0u, file.Read(0, sizeof buffer, buffer)) << "closed";
}

TEST(WmaReader, AudioAfterVideoAndProtectedFiles) {
  if (!HaveWmaTools()) GTEST_SKIP() << "ffmpeg and sox are needed";
  const std::string dir = ScratchDir("wma-streams");
  const std::string asf = dir + "/movie.asf";
  // The -map options fix the order of the streams: video first, sound second. That is why the
  // sound is expected at output number 1 below.
  ToolResult made = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=2",
                             "-f", "lavfi", "-i", "sine=frequency=500:duration=2", "-map", "0:v", "-map", "1:a",
                             "-c:v", "wmv2", "-c:a", "wmav2", "-ac", "2", asf});
  ASSERT_EQ(0, made.exitCode) << made.err;
  CWMA9File file(WinPath(asf).c_str());
  ASSERT_EQ(0, file.Open(0, FALSE, 0));
  EXPECT_EQ(1, file.GetOutputNumber());
  const std::string expected = FfmpegPcm(asf);
  const std::string got = ReadAll(file, 10000);
  ASSERT_GT(got.size(), 100000u);
  // FFmpeg may deliver more at the end than the reader does, so the comparison covers the reader's
  // length; this check keeps substr from returning less than that.
  ASSERT_GE(expected.size(), got.size());
  EXPECT_LE(MaxSampleDifference(got, expected.substr(0, got.size())), 2);

  // A content encryption object in the header: refused, not decoded.
  std::string bytes = ReadBytes(asf);
  // The length is given explicitly because the identifier contains zero bytes, at which a plain C
  // string would end.
  const std::string fileProperties("\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65", 16);
  const size_t at = bytes.find(fileProperties);
  ASSERT_NE(std::string::npos, at);
  const std::string encryption("\xFB\xB3\x11\x22\x23\xBD\xD2\x11\xB4\xB7\x00\xC0\x4F\xB9\xC0\xD5", 16);
  // Both identifiers are 16 bytes long, so the replacement moves nothing in the file and the
  // object keeps its stated size.
  bytes.replace(at, 16, encryption);
  const std::string locked = dir + "/locked.wma";
  ASSERT_TRUE(WriteBytes(locked, bytes));
  CWMA9File protectedFile(WinPath(locked).c_str());
  EXPECT_EQ(CWMA9File::eErrOpen, protectedFile.Open(0, FALSE, 0));
  // The last error is read directly after Open, before another call can overwrite it. It tells a
  // protected file from others that fail with eErrOpen.
  EXPECT_EQ(DWORD(ERROR_NOT_SUPPORTED), GetLastError());
  EXPECT_EQ(nullptr, protectedFile.GetFormat());
}

// A cover in the header ("WM/Picture", put there by mutagen) is a picture
// stream before the sound: the reader decodes the sound.
TEST(WmaReader, AFileWithACoverDecodes) {
  if (!HaveWmaTools()) GTEST_SKIP() << "ffmpeg and sox are needed";
  const std::string dir = ScratchDir("wma-cover");
  const std::string wma = MakeWma(dir, "cover", "wmav2", 44100, 2, 1.5);
  ASSERT_FALSE(wma.empty());
  // The script builds a small PNG in memory and stores it as a picture attribute: a type byte and
  // a 32-bit length, the MIME type and an empty description as zero-terminated UTF-16, then the
  // image. The '<' in the pack format prevents padding between the type byte and the length.
  const ToolResult put = RunTool(
      {"/usr/bin/python3", "-c",
       "import sys, struct, zlib, mutagen\n"
       "from mutagen.asf import ASFByteArrayAttribute\n"
       "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
       "png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 4, 4, 8, 2, 0, 0, 0)) + "
       "chunk(b'IDAT', zlib.compress(b'\\x00' + b'\\xff\\x00\\x00' * 4 * 4)) + chunk(b'IEND', b'')\n"
       "f = mutagen.File(sys.argv[1])\n"
       "v = struct.pack('<BI', 3, len(png)) + 'image/png\\0'.encode('utf-16-le') + '\\0'.encode('utf-16-le') + png\n"
       "f.tags['WM/Picture'] = [ASFByteArrayAttribute(v)]\n"
       "f.save()\n",
       wma});
  ASSERT_EQ(0, put.exitCode) << put.err;
  const std::string expected = FfmpegPcm(wma);
  CWMA9File file(WinPath(wma).c_str());
  ASSERT_EQ(0, file.Open(0, FALSE, 0)) << GetLastError();
  // The cover takes number 0, so the sound has to be found at 1.
  EXPECT_EQ(1, file.GetOutputNumber());
  const std::string got = ReadAll(file, 10000);
  // 1.5 seconds are about 264600 bytes; the bound keeps an almost empty result from passing the
  // prefix comparison.
  ASSERT_GT(got.size(), 100000u);
  ASSERT_GE(expected.size(), got.size());
  EXPECT_LE(MaxSampleDifference(got, expected.substr(0, got.size())), 2);
}
