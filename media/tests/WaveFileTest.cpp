/*
 * Checks the WAV reader CWaveFile and the writer CWaveEncoder against files assembled byte by
 * byte, against each other, and against sox, soxi, ffprobe and ffmpeg. The small builders put
 * together a RIFF image, the fixture's Put stores it in a scratch folder, and the test opens its
 * mapped path. Open returns 0 on success and 2 in the failures tested here, with the reason in
 * GetError. Writer tests call Open, Encode and Close in that order and look at the file only after
 * Close, when its sizes are final. Checks that need a tool are left out where it is not installed.
 */
#include "media/WaveFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/tests/TagTestUtil.h"

using namespace mediatest;

namespace {

void Le16(std::vector<unsigned char>& out, unsigned v) {
  out.push_back(BYTE(v));
  out.push_back(BYTE(v >> 8));
}
void Le32(std::vector<unsigned char>& out, unsigned v) {
  for (int i = 0; i < 4; ++i) out.push_back(BYTE(v >> (8 * i)));
}
// The size field counts the body alone. An odd body is followed by a zero byte so that the next
// chunk starts at an even offset: 3 bytes are stored with size 3 but take 4 + 4 + 3 + 1 = 12
// bytes. The id must have at least four characters, hence "fmt " with its blank.
void Chunk(std::vector<unsigned char>& out, const char* id, const std::vector<unsigned char>& body) {
  out.insert(out.end(), id, id + 4);
  Le32(out, unsigned(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() & 1) out.push_back(0);
}
// The block alignment is passed in, not derived, so that a test can write one that contradicts the
// channels and bits. The body is the 16-byte form without an extension size.
std::vector<unsigned char> Fmt(unsigned tag, unsigned channels, unsigned rate, unsigned bits, unsigned align) {
  std::vector<unsigned char> f;
  Le16(f, tag);
  Le16(f, channels);
  Le32(f, rate);
  Le32(f, rate * align);
  Le16(f, align);
  Le16(f, bits);
  return f;
}
// Chunks are written in the order given. The form type is part of the outer body, so the RIFF size
// includes its four bytes.
std::vector<unsigned char> Riff(const std::vector<std::pair<std::string, std::vector<unsigned char>>>& chunks) {
  std::vector<unsigned char> body = {'W', 'A', 'V', 'E'};
  for (const auto& c : chunks) Chunk(body, c.first.c_str(), c.second);
  std::vector<unsigned char> out;
  Chunk(out, "RIFF", body);
  return out;
}
std::vector<unsigned char> Floats(std::initializer_list<float> values) {
  std::vector<unsigned char> out;
  for (float v : values) {
    unsigned bits;
    // Copying the bits gives the float's IEEE pattern, which Le32 then stores low byte first.
    std::memcpy(&bits, &v, 4);
    Le32(out, bits);
  }
  return out;
}

// GoogleTest builds a new fixture object for each test, so each one gets its own folder and file
// names may repeat between tests.
class WaveFileTest : public ::testing::Test {
 protected:
  std::string dir = ScratchDir("wave");
  std::string Put(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::string path = dir + "/" + name;
    WriteBytes(path, bytes);
    return path;
  }
};

TEST_F(WaveFileTest, ReadsPcmDataAndFormat) {
  std::vector<unsigned char> samples = {1, 2, 3, 4, 5, 6, 7, 8};
  // The LIST chunk sits between format and data to make the reader step over a chunk it does not
  // need. It holds a list type but no entries, which is why ReadTags finds nothing below.
  std::string path = Put("pcm.wav", Riff({{"fmt ", Fmt(1, 2, 44100, 16, 4)}, {"LIST", {'I', 'N', 'F', 'O'}},
                                          {"data", samples}}));
  CWaveFile wave(Mapped(path).c_str());
  ASSERT_EQ(0, wave.Open());
  EXPECT_EQ(8u, wave.GetSize());
  EXPECT_EQ(4u, wave.GetBlockAlign());
  // Bits per second: 44100 frames of 4 bytes of 8 bits make 1411200.
  EXPECT_DOUBLE_EQ(44100.0 * 4 * 8, wave.GetBitRate());
  EXPECT_EQ(3, wave.GetKind());
  EXPECT_FALSE(wave.ReadTags());
  BYTE buffer[8] = {};
  ASSERT_EQ(8u, wave.Read(0, 8, buffer));
  EXPECT_EQ(0, std::memcmp(buffer, samples.data(), 8));
  // The first argument is a byte offset into the sample data, not into the file: offset 6 is the
  // seventh sample byte.
  ASSERT_EQ(2u, wave.Read(6, 2, buffer));
  EXPECT_EQ(7, buffer[0]);
  EXPECT_EQ(8, buffer[1]);
}

TEST_F(WaveFileTest, ReadPastEndZeroFillsAndReadAtEndLeavesBuffer) {
  std::string path = Put("end.wav", Riff({{"fmt ", Fmt(1, 1, 8000, 16, 2)}, {"data", {9, 9, 9, 9}}}));
  CWaveFile wave(Mapped(path).c_str());
  ASSERT_EQ(0, wave.Open());
  BYTE buffer[6];
  // The filler differs from both the data and zero, so bytes that Read cleared can be told from
  // bytes it left alone.
  std::memset(buffer, 0xEE, sizeof buffer);
  // Four data bytes less the offset of 2 leave two to deliver. The count returned is that of real
  // bytes; the other four of the request are zeroed.
  ASSERT_EQ(2u, wave.Read(2, 6, buffer));
  EXPECT_EQ(9, buffer[0]);
  EXPECT_EQ(9, buffer[1]);
  for (int i = 2; i < 6; ++i) EXPECT_EQ(0, buffer[i]) << i;
  std::memset(buffer, 0xEE, sizeof buffer);
  // Starting exactly at the end is not an error: the count is 0 and the buffer is not even
  // cleared.
  EXPECT_EQ(0u, wave.Read(4, 6, buffer));
  EXPECT_EQ(0xEE, buffer[0]);
  EXPECT_EQ(CWaveFile::eErrorNone, wave.GetError());
}

TEST_F(WaveFileTest, FloatSamplesBecomeSixteenBitPcm) {
  std::string path =
      Put("float.wav", Riff({{"fmt ", Fmt(3, 1, 48000, 32, 4)}, {"data", Floats({1.0f, -1.0f, 0.5f, -0.00002f, 2.0f})}}));
  CWaveFile wave(Mapped(path).c_str());
  ASSERT_EQ(0, wave.Open());
  EXPECT_TRUE(wave.IsFloatMode());
  ASSERT_NE(nullptr, wave.GetFormat());
  // The reader describes what it delivers, not what is stored: the 32-bit floats appear as 16-bit
  // PCM, with all derived fields recomputed. So 48000 * 2 gives 96000 bytes per second, and 20
  // stored bytes count as 10.
  EXPECT_EQ(1, wave.GetFormat()->wFormatTag);
  EXPECT_EQ(16, wave.GetFormat()->wBitsPerSample);
  EXPECT_EQ(2, wave.GetFormat()->nBlockAlign);
  EXPECT_EQ(96000u, wave.GetFormat()->nAvgBytesPerSec);
  EXPECT_EQ(10u, wave.GetSize());
  SHORT pcm[5] = {};
  ASSERT_EQ(10u, wave.Read(0, 10, reinterpret_cast<BYTE*>(pcm)));
  // Samples are scaled by 32768 and limited to the 16-bit range: 1.0 would be 32768 and becomes
  // 32767, -1.0 just fits, 0.5 gives 16384, and 2.0 is limited like 1.0.
  EXPECT_EQ(32767, pcm[0]);
  EXPECT_EQ(-32768, pcm[1]);
  EXPECT_EQ(16384, pcm[2]);
  EXPECT_EQ(0, pcm[3]);  // -0.65536 rounds toward zero
  EXPECT_EQ(32767, pcm[4]);
  // A seek inside float data lands on the right source sample.
  SHORT one = 0;
  // Offsets count converted bytes: 4 means the third sample, which lies at byte 8 of the stored
  // floats.
  ASSERT_EQ(2u, wave.Read(4, 2, reinterpret_cast<BYTE*>(&one)));
  EXPECT_EQ(16384, one);
}

TEST_F(WaveFileTest, FactLongerThanDataAndRepairedBlockAlign) {
  std::vector<unsigned char> fact;
  // The fact chunk claims a million samples while the data chunk has 12 bytes; the data chunk
  // decides the size. The format also says 2 bytes per frame, where 16-bit stereo needs 4, and the
  // reader corrects that.
  Le32(fact, 1000000);
  std::string path =
      Put("fact.wav", Riff({{"fmt ", Fmt(1, 2, 44100, 16, 2)}, {"fact", fact}, {"data", std::vector<unsigned char>(12, 1)}}));
  CWaveFile wave(Mapped(path).c_str());
  ASSERT_EQ(0, wave.Open());
  EXPECT_EQ(12u, wave.GetSize());
  EXPECT_EQ(4u, wave.GetBlockAlign());
}

TEST_F(WaveFileTest, OpenFailuresGiveTheirErrorCodes) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    int error;
  };
  std::vector<unsigned char> notRiff = {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
  // Each case stops the reader at a different point: the outer id, the form type, a format chunk
  // of only 4 bytes, a file that ends before any data chunk, and a file with no bytes at all.
  std::vector<Case> cases = {
      {"notriff.wav", notRiff, CWaveFile::eErrorFormat},
      {"avi.wav", [] {
         std::vector<unsigned char> out = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '};
         return out;
       }(), CWaveFile::eErrorFormat},
      {"shortfmt.wav", Riff({{"fmt ", {1, 0, 1, 0}}, {"data", {0, 0}}}), CWaveFile::eErrorFormat},
      {"nodata.wav", Riff({{"fmt ", Fmt(1, 1, 8000, 16, 2)}}), CWaveFile::eErrorRead},
      {"empty.wav", {}, CWaveFile::eErrorFormat},
  };
  for (const Case& c : cases) {
    CWaveFile wave(Mapped(Put(c.name, c.bytes)).c_str());
    // The return value is the same for all failures, so only GetError tells them apart. No format
    // may be exposed after a failed open, not even the valid one in nodata.wav.
    EXPECT_EQ(2, wave.Open()) << c.name;
    EXPECT_EQ(c.error, wave.GetError()) << c.name;
    EXPECT_EQ(nullptr, wave.GetFormat()) << c.name;
  }
  CWaveFile missing(Mapped(dir + "/missing.wav").c_str());
  EXPECT_EQ(2, missing.Open());
  EXPECT_EQ(CWaveFile::eErrorOpen, missing.GetError());
  // Opening for reading must not create the file as a side effect.
  EXPECT_FALSE(Exists(dir + "/missing.wav"));
}

// The alignment and byte rate follow from the arguments: 2 channels at 44100 give 4 bytes per
// frame and 176400 bytes per second.
WAVEFORMATEX PcmFormat(WORD channels, DWORD rate) {
  WAVEFORMATEX format{};
  format.wFormatTag = 1;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = WORD(channels * 2);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  return format;
}

TEST_F(WaveFileTest, EncoderWritesOddDataWithPadByte) {
  std::string path = dir + "/odd.wav";
  CWaveEncoder encoder;
  WAVEFORMATEX format = PcmFormat(1, 8000);
  ASSERT_TRUE(encoder.Open(Mapped(path).c_str(), nullptr, nullptr, &format));
  // Three bytes are one and a half frames of 16-bit mono. The encoder takes them as they are,
  // which gives the data chunk its odd length.
  const BYTE three[3] = {0x11, 0x22, 0x33};
  ASSERT_TRUE(encoder.Encode(three, 3));
  ASSERT_TRUE(encoder.Close());
  std::vector<unsigned char> bytes = ReadBytes(path);
  // RIFF(4) size(4) WAVE(4) fmt (4) 18(4) format(18) data(4) 3(4) 3 bytes + pad
  ASSERT_EQ(12u + 8 + 18 + 8 + 4, bytes.size());
  auto le32 = [&](size_t at) {
    return unsigned(bytes[at]) | unsigned(bytes[at + 1]) << 8 | unsigned(bytes[at + 2]) << 16 |
           unsigned(bytes[at + 3]) << 24;
  };
  EXPECT_EQ(0, std::memcmp(bytes.data(), "RIFF", 4));
  // The outer size leaves out its own 8-byte header: 50 bytes in all, 42 stored.
  EXPECT_EQ(bytes.size() - 8, le32(4));
  EXPECT_EQ(0, std::memcmp(bytes.data() + 12, "fmt ", 4));
  EXPECT_EQ(18u, le32(16));
  EXPECT_EQ(0, std::memcmp(bytes.data() + 38, "data", 4));
  // The data size is found at 12 + 8 + 18 + 4 = 42 and does not count the pad byte, though the
  // outer size does.
  EXPECT_EQ(3u, le32(42));
  EXPECT_EQ(0x33, bytes[48]);
  EXPECT_EQ(0, bytes[49]);
}

TEST_F(WaveFileTest, EncodedFileIsReadBySoxAndByTheReader) {
  std::string path = dir + "/tone.wav";
  WAVEFORMATEX format = PcmFormat(2, 44100);
  CWaveEncoder encoder;
  ASSERT_TRUE(encoder.Open(Mapped(path).c_str(), nullptr, nullptr, &format));
  // A block is 441 frames of 4 bytes, so the 100 blocks written below make 44100 frames, exactly
  // the one second that sox is asked to confirm.
  std::vector<BYTE> block(4 * 441);
  for (size_t i = 0; i < block.size(); ++i) block[i] = BYTE(i * 7);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(encoder.Encode(block.data(), DWORD(block.size())));
  ASSERT_TRUE(encoder.Close());

  CWaveFile wave(Mapped(path).c_str());
  ASSERT_EQ(0, wave.Open());
  EXPECT_EQ(block.size() * 100, wave.GetSize());
  std::vector<BYTE> back(block.size());
  // Reading the last block checks a seek deep into the data, at byte 1764 * 99 = 174636.
  ASSERT_EQ(back.size(), wave.Read(block.size() * 99, DWORD(back.size()), back.data()));
  EXPECT_EQ(block, back);
  wave.Close();

  // The skip comes only here so that the round trip through the reader above is tested even
  // without sox.
  if (!HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
  ToolResult info = RunTool({"sox", "--i", path});
  ASSERT_TRUE(info.started);
  EXPECT_EQ(0u, info.exitCode) << info.output;
  EXPECT_NE(std::string::npos, info.output.find("Channels       : 2")) << info.output;
  EXPECT_NE(std::string::npos, info.output.find("Sample Rate    : 44100")) << info.output;
  EXPECT_NE(std::string::npos, info.output.find("44100 samples")) << info.output;
  EXPECT_NE(std::string::npos, info.output.find("16-bit Signed Integer PCM")) << info.output;
}

// The RIFF form's size is 32 bits: a file can hold just under 4 GiB of data.
// A write past that is refused, only its whole frames that still fit are
// written, and the file left is a valid WAV of them. The testing hook skips
// the writer to just before the limit (the skipped data is a hole of the
// sparse file); sox and ffprobe judge the file.
TEST_F(WaveFileTest, WritePastTheRiffLimitIsRefusedAndLeavesAValidFile) {
  struct Case {
    WORD channels;
    WORD bits;
  };
  // Stereo; 8-bit mono, whose data could end on an odd byte whose pad byte
  // no longer fits; five channels, whose frames do not divide the limit.
  const Case cases[] = {{2, 16}, {1, 8}, {5, 16}};
  constexpr ULONGLONG kHeaderBytes = 12 + 8 + 18 + 8;          // RIFF, "fmt ", "data" headers
  constexpr ULONGLONG kMaxFile = 0xFFFFFFFFull + 8;            // the form's size field plus its header
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.bits) + " bits");
    WAVEFORMATEX format{};
    format.wFormatTag = 1;
    format.nChannels = c.channels;
    format.nSamplesPerSec = 8000;
    format.wBitsPerSample = c.bits;
    format.nBlockAlign = WORD(c.channels * c.bits / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    // The headers leave 4294967303 - 46 = 4294967257 bytes for data. Stereo uses 4294967256 of
    // them. Five channels make 10-byte frames and stop at 4294967250. For 8-bit mono all
    // 4294967257 would fit, but the odd size needs a pad byte that does not, so the loop below
    // gives up one frame and arrives at 4294967256.
    const ULONGLONG frame = format.nBlockAlign;
    // The most whole frames whose data (with the pad byte of an odd size) fits.
    ULONGLONG limit = (kMaxFile - kHeaderBytes) / frame * frame;
    while (kHeaderBytes + limit + (limit & 1) > kMaxFile) limit -= frame;

    const std::string path = dir + "/limit-" + std::to_string(c.channels) + "-" + std::to_string(c.bits) + ".wav";
    CWaveEncoder encoder;
    ASSERT_TRUE(encoder.Open(Mapped(path).c_str(), nullptr, nullptr, &format));
    ASSERT_TRUE(encoder.SkipDataForTesting(limit - 10 * frame));
    std::vector<BYTE> block(8 * frame);
    // The values run from 0x40 to at most 0x8F and are never zero, so written frames cannot be
    // mistaken for the hole before them.
    for (size_t i = 0; i < block.size(); ++i) block[i] = BYTE(0x40 + i);
    EXPECT_TRUE(encoder.Encode(block.data(), DWORD(block.size())));  // 8 of the 10 frames left
    EXPECT_FALSE(encoder.Encode(block.data(), DWORD(block.size())));  // only 2 of its 8 fit
    EXPECT_FALSE(encoder.Encode(block.data(), DWORD(frame)));         // full
    // A refused write does not spoil the encoder: Close still succeeds and fills in the sizes.
    EXPECT_TRUE(encoder.Close());

    const ULONGLONG fileSize = std::filesystem::file_size(path);
    EXPECT_EQ(kHeaderBytes + limit + (limit & 1), fileSize);
    // The few bytes needed are read by seeking; ReadBytes would load the whole file, nearly 4 GiB,
    // into memory.
    std::ifstream in(path, std::ios::binary);
    auto le32At = [&](ULONGLONG at) {
      unsigned char b[4] = {};
      in.seekg(std::streamoff(at));
      in.read(reinterpret_cast<char*>(b), 4);
      return ULONGLONG(b[0]) | ULONGLONG(b[1]) << 8 | ULONGLONG(b[2]) << 16 | ULONGLONG(b[3]) << 24;
    };
    EXPECT_EQ(fileSize - 8, le32At(4));
    EXPECT_EQ(limit, le32At(42));
    // The data ends with the first two frames of the refused block.
    std::vector<char> tail(2 * frame);
    // For the block just read to be right, the refused Encode must have written from its start:
    // the hole and the first 8 frames come before these two.
    in.seekg(std::streamoff(kHeaderBytes + limit - tail.size()));
    in.read(tail.data(), std::streamsize(tail.size()));
    EXPECT_EQ(0, std::memcmp(tail.data(), block.data(), tail.size()));
    in.close();

    // (ffprobe walks a wrapped file's gigabytes of hole for minutes.)
    if (HasFailure()) {
      // The file is removed on this way out too. The return also ends the remaining cases, not
      // only this one.
      std::filesystem::remove(path);
      return;
    }
    const std::string frames = std::to_string(limit / frame);
    if (HaveTool("soxi")) {
      // soxi counts samples per channel, which is the number of frames: 1073741814 for the stereo
      // case.
      ToolResult samples = RunTool({"soxi", "-s", path});
      EXPECT_EQ(0u, samples.exitCode) << samples.output;
      EXPECT_EQ(frames + "\n", samples.output);
    }
    if (HaveTool("ffprobe")) {
      // For WAV the stream's time unit is one sample period, so duration_ts is the frame count as
      // well.
      ToolResult probe = RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                  "stream=channels,duration_ts", "-of", "default=nw=1", path});
      EXPECT_EQ(0u, probe.exitCode) << probe.output;
      EXPECT_NE(std::string::npos, probe.output.find("channels=" + std::to_string(c.channels) + "\n"))
          << probe.output;
      EXPECT_NE(std::string::npos, probe.output.find("duration_ts=" + frames + "\n")) << probe.output;
    }
    std::filesystem::remove(path);
  }
}

TEST_F(WaveFileTest, ReadsWhatSoxWrites) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
  std::string wav = dir + "/sox.wav";
  std::string raw = dir + "/sox.raw";
  ToolResult made = RunTool({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", wav, "synth", "0.25", "sine", "440"});
  ASSERT_EQ(0u, made.exitCode) << made.output;
  // sox strips its own header here, so the expected bytes do not depend on any parsing done by
  // this test.
  ToolResult rawMade = RunTool({"sox", wav, "-t", "raw", raw});
  ASSERT_EQ(0u, rawMade.exitCode) << rawMade.output;
  std::vector<unsigned char> expected = ReadBytes(raw);
  CWaveFile wave(Mapped(wav).c_str());
  ASSERT_EQ(0, wave.Open());
  ASSERT_EQ(expected.size(), wave.GetSize());
  std::vector<BYTE> got(expected.size());
  ASSERT_EQ(got.size(), wave.Read(0, DWORD(got.size()), got.data()));
  EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin()));
}

// A data chunk that claims more than the file holds: written to a pipe by
// ffmpeg (sizes 0xFFFFFFFF), or cut short. The reader delivers the samples
// the file has, as ffmpeg decodes them (16-bit PCM; float sources within
// one step of ffmpeg's rounding).
TEST_F(WaveFileTest, DataChunkLongerThanTheFileEndsWithTheFile) {
  if (!HaveTool("ffmpeg") || !HaveTool("sox")) GTEST_SKIP() << "ffmpeg and sox are needed";
  struct Case {
    const char* name;
    // An argument that is just "@" stands for the path of the case's file. In the sh cases it
    // follows the script and so becomes its $0, the file that cat writes.
    std::vector<std::string> make;  // writes the file named by the case
    size_t cut;                     // bytes kept of what was made (0: all)
    int tolerance;
  };
  // Sending the output through cat gives ffmpeg a pipe, in which it cannot go back to fill in the
  // sizes once they are known.
  const std::string pipeTone =
      "ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=8000 -t 0.1 -c:a pcm_s16le -f wav";
  std::vector<Case> cases = {
      {"whole.wav", {"sox", "-n", "-r", "22050", "-c", "2", "-b", "16", "@", "synth", "0.2", "sine", "440"}, 0, 0},
      {"pipe-mono.wav", {"sh", "-c", pipeTone + " -ac 1 - | cat > \"$0\"", "@"}, 0, 0},
      {"pipe-stereo.wav", {"sh", "-c", pipeTone + " -ac 2 - | cat > \"$0\"", "@"}, 0, 0},
      {"cut-stereo.wav", {"sox", "-n", "-r", "22050", "-c", "2", "-b", "16", "@", "synth", "0.2", "sine", "440"},
       5001, 0},
      {"cut-float.wav",
       {"sox", "-n", "-r", "8000", "-c", "1", "-e", "floating-point", "-b", "32", "@", "synth", "0.1", "sine", "440"},
       2001, 1},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name;
    std::vector<std::string> make = c.make;
    for (std::string& argument : make)
      if (argument == "@") argument = path;
    ToolResult made = RunTool(make);
    ASSERT_EQ(0u, made.exitCode) << c.name << ": " << made.output;
    if (c.cut != 0) {
      std::vector<unsigned char> bytes = ReadBytes(path);
      ASSERT_GT(bytes.size(), c.cut) << c.name;
      // Both cut lengths are odd while chunks start at even offsets, so the data breaks off inside
      // a sample and the reader has to drop the incomplete rest.
      bytes.resize(c.cut);
      WriteBytes(path, bytes);
    }
    const std::string raw = path + ".raw";
    // The exit code is not checked, because the input may be damaged on purpose; what counts is
    // that ffmpeg started and decoded something.
    ToolResult decoded = RunTool({"ffmpeg", "-v", "quiet", "-y", "-i", path, "-f", "s16le", raw});
    ASSERT_TRUE(decoded.started) << c.name;
    std::vector<unsigned char> expected = ReadBytes(raw);
    ASSERT_FALSE(expected.empty()) << c.name << ": " << decoded.output;

    CWaveFile wave(Mapped(path).c_str());
    ASSERT_EQ(0, wave.Open()) << c.name;
    if (wave.GetSize() != expected.size()) {
      ADD_FAILURE() << c.name << ": " << wave.GetSize() << " data bytes, ffmpeg decodes " << expected.size();
      // Going on to the next case keeps the others running, where an ASSERT would end the test.
      // The samples are not compared, since the buffers would differ in length.
      continue;
    }
    // A cut file still says what its chunk announced (a conversion warns
    // that it ended early); a whole file and one written to a pipe, whose
    // size is unknown, announce nothing beyond it.
    if (c.cut != 0)
      EXPECT_GT(wave.GetAnnouncedLength(), wave.GetSize()) << c.name;
    else
      EXPECT_EQ(0u, wave.GetAnnouncedLength()) << c.name;
    std::vector<BYTE> got(expected.size());
    ASSERT_EQ(got.size(), wave.Read(0, DWORD(got.size()), got.data())) << c.name;
    EXPECT_EQ(CWaveFile::eErrorNone, wave.GetError()) << c.name;
    for (size_t i = 0; i + 1 < got.size(); i += 2) {
      // Two bytes are joined low byte first, and the cast to SHORT restores the sign: 0x00 0x80
      // gives 32768, which becomes -32768. Without it, values just either side of zero would seem
      // 65535 apart and break the tolerance of 1.
      const int ours = SHORT(got[i] | got[i + 1] << 8);
      const int theirs = SHORT(expected[i] | expected[i + 1] << 8);
      ASSERT_LE(std::abs(ours - theirs), c.tolerance) << c.name << " at byte " << i;
    }
  }
}

}  // namespace
