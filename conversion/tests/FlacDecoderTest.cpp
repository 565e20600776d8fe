// The FLAC reader against FFmpeg's decoding of the same files made by the
// flac tool: 16-bit and shallower files sample for sample, deeper ones
// within the dither's reach; seeking, the tail, cut files and files whose
// sample count is unknown; the comments.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conversion/FlacDecoder.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "conversion/tests/ReaderTestUtil.h"

using namespace convtest;
using namespace readertest;

namespace {

bool HaveFlacTools() { return HaveTool("flac") && HaveTool("sox") && HaveTool("ffmpeg"); }

// A FLAC file of a tone; extra arguments go to the flac tool.
std::string MakeFlac(const std::string& dir, const std::string& name, double seconds, int rate, int channels, int bits,
                     std::vector<std::string> extra = {}) {
  const std::string wav = dir + "/" + name + ".wav", flac = dir + "/" + name + ".flac";
  if (!MakeTone(wav, seconds, rate, channels, bits)) return {};
  std::vector<std::string> args = {"flac", "-s", "-f", "-o", flac};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(wav);
  ToolResult made = RunTool(args);
  EXPECT_EQ(0, made.exitCode) << made.err;
  return made.exitCode == 0 ? flac : std::string();
}

uint8_t Crc8(const std::string& bytes) {
  uint8_t crc = 0;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = uint8_t((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

uint16_t Crc16(const std::string& bytes) {
  uint16_t crc = 0;
  for (unsigned char b : bytes) {
    crc ^= uint16_t(b << 8);
    for (int i = 0; i < 8; ++i) crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
  }
  return crc;
}

// A stereo 16-bit 44.1 kHz FLAC stream of silence in `frames` blocks of
// 4096 samples, written frame by frame (two constant subframes each), so
// that a stream longer than 4 GiB of PCM stays a few megabytes.
std::string SilentFlac(uint32_t frames) {
  const uint64_t total = uint64_t(frames) * 4096;
  std::string out = "fLaC";
  out += std::string("\x80\x00\x00\x22", 4);
  out += std::string("\x10\x00\x10\x00", 4);  // block sizes 4096..4096
  out += std::string(6, '\0');                  // frame sizes unknown
  // 20 bits rate, 3 bits channels - 1, 5 bits bits - 1, 36 bits samples.
  const uint64_t packed = (uint64_t(44100) << 44) | (uint64_t(1) << 41) | (uint64_t(15) << 36) | total;
  for (int i = 7; i >= 0; --i) out += char((packed >> (i * 8)) & 0xFF);
  out += std::string(16, '\0');  // no MD5
  for (uint32_t n = 0; n < frames; ++n) {
    std::string frame = std::string("\xFF\xF8\xC9\x18", 4);
    // The frame number, UTF-8 coded.
    if (n < 0x80) {
      frame += char(n);
    } else if (n < 0x800) {
      frame += char(0xC0 | (n >> 6));
      frame += char(0x80 | (n & 0x3F));
    } else if (n < 0x10000) {
      frame += char(0xE0 | (n >> 12));
      frame += char(0x80 | ((n >> 6) & 0x3F));
      frame += char(0x80 | (n & 0x3F));
    } else {
      frame += char(0xF0 | (n >> 18));
      frame += char(0x80 | ((n >> 12) & 0x3F));
      frame += char(0x80 | ((n >> 6) & 0x3F));
      frame += char(0x80 | (n & 0x3F));
    }
    frame += char(Crc8(frame));
    frame += std::string(6, '\0');  // two constant subframes of value 0
    const uint16_t crc = Crc16(frame);
    frame += char(crc >> 8);
    frame += char(crc & 0xFF);
    out += frame;
  }
  return out;
}

std::unique_ptr<CFlacDecoder> OpenFlac(const std::string& path) {
  auto reader = std::make_unique<CFlacDecoder>(WinPath(path).c_str());
  EXPECT_EQ(0, reader->Open(0, FALSE, 0)) << path;
  return reader;
}

}  // namespace

TEST(FlacDecoder, DeliversWhatFfmpegDecodes) {
  if (!HaveFlacTools()) GTEST_SKIP() << "flac, sox and ffmpeg are needed";
  const std::string dir = ScratchDir("flac-decode");
  struct SCase {
    const char* name;
    int rate, channels, bits;
    std::vector<std::string> extra;
  };
  // 16 and 8 bits are exact; the big-block eight-channel file needs far
  // more than 64 KiB per decoded block.
  const SCase cases[] = {
      {"stereo16", 44100, 2, 16, {}},
      {"mono16", 22050, 1, 16, {"-b", "1152"}},
      {"stereo8", 44100, 2, 8, {}},
      {"eight16", 48000, 8, 16, {"--lax", "-b", "16384"}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string flac = MakeFlac(dir, c.name, 2.37, c.rate, c.channels, c.bits, c.extra);
    ASSERT_FALSE(flac.empty());
    const std::string expected = FfmpegPcm(flac);
    ASSERT_GT(expected.size(), 10000u);
    auto reader = OpenFlac(flac);
    ASSERT_NE(nullptr, reader->GetFormat());
    EXPECT_EQ(c.channels, reader->GetFormat()->nChannels);
    EXPECT_EQ(DWORD(c.rate), reader->GetFormat()->nSamplesPerSec);
    EXPECT_EQ(16, reader->GetFormat()->wBitsPerSample);
    EXPECT_EQ(DWORD(c.channels * 2), reader->GetBlockAlign());
    EXPECT_DOUBLE_EQ(double(c.rate) * c.channels * 16, reader->GetBitRate());
    EXPECT_EQ(11, reader->GetKind());
    EXPECT_EQ(ULONGLONG(expected.size()), reader->GetSize());
    EXPECT_NEAR(FfprobeSeconds(flac), double(reader->GetSize()) / (2.0 * c.channels * c.rate), 0.001);
    // An odd chunk size: the last read is short and still delivered.
    const std::string got = ReadAll(*reader, 10007);
    EXPECT_EQ(expected.size(), got.size());
    EXPECT_TRUE(got == expected) << "first differing sample difference " << MaxSampleDifference(got, expected);
    EXPECT_EQ(1u, reader->GetSeekCount()) << "one seek to the start, then sequential reads";
  }
}

TEST(FlacDecoder, DeepFilesAreDitheredTo16BitsPerDecoder) {
  if (!HaveFlacTools()) GTEST_SKIP() << "flac, sox and ffmpeg are needed";
  const std::string dir = ScratchDir("flac-24");
  const std::string flac = MakeFlac(dir, "deep", 1.5, 44100, 2, 24);
  ASSERT_FALSE(flac.empty());
  const std::string truncated = FfmpegPcm(flac);  // FFmpeg drops the low 8 bits
  ASSERT_GT(truncated.size(), 10000u);

  auto reader = OpenFlac(flac);
  EXPECT_EQ(24u, reader->GetSourceBits());
  EXPECT_EQ(ULONGLONG(truncated.size()), reader->GetSize());
  const std::string got = ReadAll(*reader, 8192);
  ASSERT_EQ(truncated.size(), got.size());
  // Noise shaping keeps the output within a few steps of the source, and
  // the dither makes it differ from plain truncation.
  const int worst = MaxSampleDifference(got, truncated);
  EXPECT_GE(worst, 1);
  EXPECT_LE(worst, 4);
  long long sum = 0;
  size_t differing = 0;
  for (size_t i = 0; i + 1 < got.size(); i += 2) {
    const int a = int16_t(uint16_t(BYTE(got[i])) | uint16_t(BYTE(got[i + 1])) << 8);
    const int b = int16_t(uint16_t(BYTE(truncated[i])) | uint16_t(BYTE(truncated[i + 1])) << 8);
    sum += a - b;
    differing += a != b;
  }
  EXPECT_GT(differing, got.size() / 2 / 10);
  // Truncation is biased down by half a step; the dithered output is not.
  const double mean = double(sum) / double(got.size() / 2);
  EXPECT_GT(mean, 0.2);
  EXPECT_LT(mean, 0.8);

  // Each decoder has its own dither state: two decoders read in turns give
  // what one gives alone.
  auto first = OpenFlac(flac), second = OpenFlac(flac);
  std::string a, b;
  std::vector<BYTE> buffer(4096);
  for (ULONGLONG at = 0;; at += 4096) {
    const DWORD n1 = first->GetBuffer(at, 4096, buffer.data());
    a.append(reinterpret_cast<const char*>(buffer.data()), n1);
    const DWORD n2 = second->GetBuffer(at, 4096, buffer.data());
    b.append(reinterpret_cast<const char*>(buffer.data()), n2);
    if (n1 == 0 && n2 == 0) break;
  }
  EXPECT_TRUE(a == got);
  EXPECT_TRUE(b == got);
}

TEST(FlacDecoder, SeeksOnlyWhenThePositionChanges) {
  if (!HaveFlacTools()) GTEST_SKIP() << "flac, sox and ffmpeg are needed";
  const std::string dir = ScratchDir("flac-seek");
  const std::string flac = MakeFlac(dir, "seek", 3.0, 44100, 2, 16);
  ASSERT_FALSE(flac.empty());
  const std::string expected = FfmpegPcm(flac);
  ASSERT_GT(expected.size(), 400000u);
  auto reader = OpenFlac(flac);
  std::vector<BYTE> buffer(6000);
  auto readAt = [&](ULONGLONG at, DWORD count) {
    const DWORD got = reader->GetBuffer(at, count, buffer.data());
    return std::string(reinterpret_cast<const char*>(buffer.data()), got);
  };
  EXPECT_TRUE(expected.substr(100000, 6000) == readAt(100000, 6000));
  const unsigned seeks = reader->GetSeekCount();
  EXPECT_TRUE(expected.substr(106000, 6000) == readAt(106000, 6000));
  EXPECT_EQ(seeks, reader->GetSeekCount()) << "a read where the last one ended does not seek";
  EXPECT_TRUE(expected.substr(106000, 6000) == readAt(106000, 6000));
  EXPECT_EQ(seeks + 1, reader->GetSeekCount()) << "the same position again seeks back";
  // Targets inside a frame, near the start, an odd byte, just before the end.
  for (ULONGLONG at : {ULONGLONG(4), ULONGLONG(333333), ULONGLONG(17), ULONGLONG(expected.size() - 4000)}) {
    SCOPED_TRACE(at);
    EXPECT_TRUE(expected.substr(size_t(at), 6000) == readAt(at, 6000));
  }
  // The tail: a read across the end gives the bytes up to it; at the end
  // and beyond there is nothing.
  EXPECT_TRUE(expected.substr(expected.size() - 1000) == readAt(expected.size() - 1000, 6000));
  EXPECT_EQ("", readAt(expected.size(), 6000));
  EXPECT_EQ("", readAt(expected.size() + 12345, 6000));
  EXPECT_EQ(expected.substr(0, 6000), readAt(0, 6000)) << "back to the start after the end";
}

TEST(FlacDecoder, CutFileAndUnknownCountGiveTheRealLength) {
  if (!HaveFlacTools()) GTEST_SKIP() << "flac, sox and ffmpeg are needed";
  const std::string dir = ScratchDir("flac-cut");
  const std::string flac = MakeFlac(dir, "whole", 4.0, 44100, 2, 16);
  ASSERT_FALSE(flac.empty());
  const std::string whole = FfmpegPcm(flac);
  const std::string bytes = ReadBytes(flac);

  // Cut in the middle of a frame: STREAMINFO still claims four seconds.
  const std::string cut = dir + "/cut.flac";
  ASSERT_TRUE(WriteBytes(cut, bytes.substr(0, bytes.size() * 55 / 100)));
  EXPECT_NE(0, RunTool({"flac", "-t", "-s", cut}).exitCode) << "the fixture must be damaged";
  {
    auto reader = OpenFlac(cut);
    const ULONGLONG length = reader->GetSize();
    EXPECT_LT(length, whole.size() * 6 / 10);
    EXPECT_GT(length, whole.size() * 4 / 10);
    EXPECT_EQ(0u, length % 4);
    const std::string got = ReadAll(*reader, 65536);
    EXPECT_EQ(length, ULONGLONG(got.size())) << "the length is what the reads deliver";
    EXPECT_TRUE(got == whole.substr(0, got.size()));
    // What FFmpeg decodes of the cut file, give or take the cut frame.
    const std::string ffmpegCut = FfmpegPcm(cut);
    EXPECT_LE(std::abs(double(ffmpegCut.size()) - double(length)), 4096.0 * 4);
  }

  // A streaming encoder leaves the count at 0: the length is found all the
  // same.
  std::string unknown = bytes;
  unknown[21] = char(unknown[21] & 0xF0);
  for (int i = 22; i < 26; ++i) unknown[i] = 0;
  const std::string unknownPath = dir + "/unknown.flac";
  ASSERT_TRUE(WriteBytes(unknownPath, unknown));
  {
    auto reader = OpenFlac(unknownPath);
    EXPECT_EQ(ULONGLONG(whole.size()), reader->GetSize());
    EXPECT_TRUE(ReadAll(*reader, 50000) == whole);
  }

  // Not FLAC, empty, only the signature, missing.
  const std::string junk = dir + "/junk.flac", empty = dir + "/empty.flac", head = dir + "/head.flac";
  ASSERT_TRUE(WriteBytes(junk, std::string(5000, 'x')));
  ASSERT_TRUE(WriteBytes(empty, ""));
  ASSERT_TRUE(WriteBytes(head, bytes.substr(0, 30)));
  for (const std::string& bad : {junk, empty, head, dir + "/missing.flac"}) {
    SCOPED_TRACE(bad);
    CFlacDecoder reader(WinPath(bad).c_str());
    EXPECT_EQ(2, reader.Open(0, FALSE, 0));
    BYTE buffer[64];
    EXPECT_EQ(0u, reader.GetBuffer(0, sizeof buffer, buffer));
    EXPECT_EQ(0u, reader.GetSize());
    EXPECT_DOUBLE_EQ(CFlacDecoder::kDefaultBitRate, reader.GetBitRate());
    CContentInfo content;
    EXPECT_FALSE(reader.ReadTags(&content));
  }
}

TEST(FlacDecoder, CommentsFollowTheLongerTextAndTrackRules) {
  if (!HaveFlacTools()) GTEST_SKIP() << "flac, sox and ffmpeg are needed";
  const std::string dir = ScratchDir("flac-tags");
  struct SCase {
    std::vector<std::string> tags;
    const wchar_t* album;
    SHORT track;  // -1: none
  };
  const SCase cases[] = {
      {{"ALBUM=Short", "album=a much longer album", "TRACKNUMBER=7"}, L"a much longer album", 7},
      {{"ALBUM=a much longer album", "Album=Short", "tracknumber=0"}, L"a much longer album", -1},
      {{"ALBUM=\xC3\x84rger", "TRACKNUMBER=300"}, L"\u00C4rger", -1},
      {{"TRACKNUMBER=255/12", "ALBUM="}, nullptr, 255},
  };
  int index = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(index);
    std::vector<std::string> extra = {"--tag=TITLE=Titel", "--tag=ARTIST=K\xC3\xBCnstler", "--tag=DATE=1999-02-03",
                                      "--tag=GENRE=Jazz", "--tag=DESCRIPTION=Notes", "--tag=PERFORMER=Nobody"};
    for (const std::string& tag : c.tags) extra.push_back("--tag=" + tag);
    const std::string flac = MakeFlac(dir, "t" + std::to_string(index++), 0.3, 44100, 2, 16, extra);
    ASSERT_FALSE(flac.empty());
    auto reader = OpenFlac(flac);
    CContentInfo content;
    ASSERT_TRUE(reader->ReadTags(&content));
    EXPECT_EQ(L"Titel", std::wstring(content.GetTitle()));
    EXPECT_EQ(L"K\u00FCnstler", std::wstring(content.GetArtist()));
    EXPECT_EQ(L"Jazz", std::wstring(content.GetGenre()));
    EXPECT_EQ(L"Notes", std::wstring(content.GetComment()));
    EXPECT_EQ(1999, content.GetYear());
    if (c.album != nullptr) {
      EXPECT_EQ(std::wstring(c.album), std::wstring(content.GetAlbum()));
    } else {
      EXPECT_FALSE(content.HasAlbum());
    }
    EXPECT_EQ(c.track >= 0, content.HasTrackNumber());
    if (c.track >= 0) {
      EXPECT_EQ(c.track, content.GetTrackNumber());
    }
    CFlacDecoder closed(WinPath(flac).c_str());
    EXPECT_FALSE(closed.ReadTags(&content)) << "nothing before Open";
  }
}

TEST(FlacDecoder, LengthsBeyondFourGibibytes) {
  const std::string dir = ScratchDir("flac-long");
  const std::string path = dir + "/long.flac";
  // 262150 blocks: 1 073 766 400 samples, 4 295 065 600 bytes of PCM.
  const uint32_t frames = 262150;
  ASSERT_TRUE(WriteBytes(path, SilentFlac(frames)));
  const ULONGLONG length = ULONGLONG(frames) * 4096 * 4;
  ASSERT_GT(length, 0xFFFFFFFFull);
  if (HaveTool("ffprobe")) {
    EXPECT_NEAR(double(frames) * 4096 / 44100, FfprobeSeconds(path), 0.01);
  }
  auto reader = OpenFlac(path);
  EXPECT_EQ(length, reader->GetSize());
  std::vector<BYTE> buffer(8192, 0xAA);
  // Past the 32-bit mark: silence, and the tail up to the end.
  EXPECT_EQ(8192u, reader->GetBuffer(0x100000000ull + 400, 8192, buffer.data()));
  EXPECT_EQ(std::vector<BYTE>(8192, 0), buffer);
  EXPECT_EQ(1000u, reader->GetBuffer(length - 1000, 8192, buffer.data()));
  EXPECT_EQ(0u, reader->GetBuffer(length, 8192, buffer.data()));
  EXPECT_EQ(4096u, reader->GetBuffer(length - 0x100000000ull, 4096, buffer.data()));
}
