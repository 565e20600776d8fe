// The file probes against ffprobe's reading of clips ffmpeg makes here:
// the AVI header's size, rate and count (also behind a sound stream), the
// examiner's type, size and length of MPEG, VOB, transport, AVI and MP3
// files, the Xing header of a VBR MP3 beside ffprobe's packet count, and
// damaged AVI files whose chunk sizes reach past their parent or the file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "video/files/VideoFileProbes.h"

using sonvera::testing::RunTool;

namespace {

// The probes are run on clips made once for the suite, and their answers are held against the
// key=value text that ffprobe prints for the same files. Damaged files are copies of a good clip
// with a few bytes changed, so that a refusal can be traced to that one change. The property
// callback and the Xing reader are also tested without files, on structures and frame bytes built
// by hand. ExamineMpeg fills a context and its record, while GetMpegPropsW hands the raw
// properties to a callback, here RecordProps, which keeps them in g_calls.
std::string Root() { return sonvera::testing::TestRoot() + "/videoprobes-" + std::to_string(getpid()); }
std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

void Ffmpeg(std::vector<std::string> args) {
  std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = RunTool(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// The first value of a key wins, so a key repeated further down in the output cannot replace it.
// Lines without an equals sign are skipped, and the value may itself contain one.
std::map<std::string, std::string> Fields(const std::string& text) {
  std::map<std::string, std::string> fields;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq != std::string::npos && !fields.count(line.substr(0, eq))) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

// The selector is ffprobe's own, such as "v:0" for the first video stream. Counting packets reads
// the whole file and is needed for nb_read_packets. A key that is not in the output reads as an
// empty string, on which std::stoi throws and so fails the test.
std::map<std::string, std::string> ProbeStream(const std::string& file, const std::string& which,
                                               bool count = false) {
  std::vector<std::string> argv = {"ffprobe", "-v", "error", "-select_streams", which};
  if (count) argv.push_back("-count_packets");
  argv.insert(argv.end(), {"-show_streams", "-of", "default=nw=1", file});
  return Fields(RunTool(argv).out);
}

double ProbeDurationMs(const std::string& file) {
  auto f = Fields(RunTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1", file}).out);
  return std::stod(f["duration"]) * 1000.0;
}

// ffprobe gives rates as fractions: "30000/1001" becomes about 29.97. The text must contain the
// slash.
double Rate(const std::string& ratio) {
  const auto slash = ratio.find('/');
  return std::stod(ratio.substr(0, slash)) / std::stod(ratio.substr(slash + 1));
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
// The bytes are copied in the machine's own order, so this and PutLe32 match the file's
// little-endian fields on a little-endian machine. Neither checks the range: at + 4 must lie
// within the vector.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
// The search goes byte by byte and knows nothing of chunks, so it answers the first place where
// the four letters occur, or npos.
size_t Find(const std::vector<uint8_t>& b, const char* tag) {
  for (size_t i = 0; i + 4 <= b.size(); ++i)
    if (std::memcmp(b.data() + i, tag, 4) == 0) return i;
  return std::string::npos;
}

class VideoFileProbes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::filesystem::create_directories(Root());
    const std::string video = "testsrc=size=176x144:rate=25:duration=2";
    const std::string tone = "sine=frequency=440:duration=2";
    Ffmpeg({"-f", "lavfi", "-i", video, "-c:v", "mpeg4", Root() + "/clip.avi"});
    // Sound first, the pictures second.
    Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=15:duration=2", "-f", "lavfi", "-i", tone, "-map", "1:a",
            "-map", "0:v", "-c:v", "mjpeg", "-c:a", "pcm_s16le", Root() + "/soundfirst.avi"});
    Ffmpeg({"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", tone, "-c:v", "mpeg2video", "-c:a", "mp2", "-b:a",
            "192k", "-f", "mpeg", Root() + "/clip.mpg"});
    // The VOB is the same bytes under another name. Where the examiner gives the two files
    // different types, it can tell them apart by the extension alone.
    std::filesystem::copy_file(Root() + "/clip.mpg", Root() + "/clip.vob",
                               std::filesystem::copy_options::overwrite_existing);
    Ffmpeg({"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", tone, "-c:v", "mpeg2video", "-c:a", "mp2", "-b:a",
            "128k", "-f", "mpegts", Root() + "/clip.ts"});
    // A bare video stream without a container; it stores no total length, which is why the length
    // check below leaves it out.
    Ffmpeg({"-f", "lavfi", "-i", video, "-c:v", "mpeg1video", "-f", "mpeg1video", Root() + "/clip.m1v"});
    // -q:a asks for a variable bit rate, for which the encoder writes the Xing header that a later
    // test reads.
    Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a", "libmp3lame", "-q:a", "4",
            Root() + "/vbr.mp3"});
    WriteAll(Root() + "/text.avi", std::vector<uint8_t>(200, 'x'));
  }
};

TEST_F(VideoFileProbes, TheAviHeaderTellsWhatFfprobeReads) {
  // In the second clip the pictures are stream 1, so the reader has to pass the sound stream's
  // list before it finds a size.
  for (const char* name : {"clip.avi", "soundfirst.avi"}) {
    SCOPED_TRACE(name);
    const std::string file = Root() + "/" + name;
    auto v = ProbeStream(file, "v:0");
    SAviVideoInfo info;
    // Starting from 7, the 0 checked below must have been written by the reader.
    DWORD dv = 7;
    ASSERT_EQ(ReadAviVideoHeader(Win(file).c_str(), &info, &dv), 1);
    EXPECT_EQ(dv, 0u);
    EXPECT_EQ(info.width, std::stoi(v["width"]));
    EXPECT_EQ(info.height, std::stoi(v["height"]));
    EXPECT_NEAR(info.frameRate, Rate(v["r_frame_rate"]), 1e-3);
    EXPECT_EQ(static_cast<int>(info.frameCount), std::stoi(v["nb_frames"]));
  }
}

// Damaged copies of the clip: each one a size or tag that a careful reader
// must refuse instead of following.
TEST_F(VideoFileProbes, DamagedAviHeadersAreRefused) {
  const std::vector<uint8_t> good = ReadAll(Root() + "/clip.avi");
  // The damage below writes at fixed places near the start of the file, so a clip that was not
  // made has to stop the test here.
  ASSERT_GT(good.size(), 400u);
  // "strl" is the type inside a list, 8 bytes behind the list's start, while "strh" is the chunk's
  // own id. After the subtraction both offsets point at a chunk head, and its size field is 4
  // bytes further on.
  const size_t strl = Find(good, "strl") - 8;  // the LIST head of the first stream
  const size_t strh = Find(good, "strh");
  struct SCase {
    const char* name;
    void (*damage)(std::vector<uint8_t>&, size_t strl, size_t strh);
  };
  // The fixed offsets follow the start of the file: the RIFF size is at 4, the form at 8, the
  // first list at 12 with its size at 16 and its type at 20. The sizes are chosen to pass the
  // enclosing chunk or the end of the file; those near 0xFFFFFFFF would also wrap a 32-bit sum of
  // offset and size.
  const SCase cases[] = {
      {"RIFF size past the file", [](std::vector<uint8_t>& b, size_t, size_t) { PutLe32(b, 4, 0x7FFFFFF0u); }},
      {"hdrl size past the RIFF chunk",
       [](std::vector<uint8_t>& b, size_t, size_t) { PutLe32(b, 16, Le32(b, 4) + 100); }},
      {"strl size past hdrl", [](std::vector<uint8_t>& b, size_t l, size_t) { PutLe32(b, l + 4, 0xFFFFFFF0u); }},
      {"strh size past strl", [](std::vector<uint8_t>& b, size_t, size_t h) { PutLe32(b, h + 4, 0x10000000u); }},
      {"cut inside the header", [](std::vector<uint8_t>& b, size_t, size_t h) { b.resize(h + 20); }},
      {"not a RIFF file", [](std::vector<uint8_t>& b, size_t, size_t) { std::memcpy(b.data(), "RIFX", 4); }},
      {"a WAVE form", [](std::vector<uint8_t>& b, size_t, size_t) { std::memcpy(b.data() + 8, "WAVE", 4); }},
      {"first chunk not hdrl", [](std::vector<uint8_t>& b, size_t, size_t) { std::memcpy(b.data() + 20, "movi", 4); }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh copy, so that one damage does not add to another.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes, strl, strh);
    const std::string file = Root() + "/damaged.avi";
    WriteAll(file, bytes);
    SAviVideoInfo info;
    info.width = 1234;
    // The last argument may be null when the caller does not ask for it.
    EXPECT_EQ(ReadAviVideoHeader(Win(file).c_str(), &info, nullptr), 0);
    EXPECT_EQ(info.width, 1234) << "a refused file leaves the answer alone";
  }
  SAviVideoInfo info;
  EXPECT_EQ(ReadAviVideoHeader(Win(Root() + "/missing.avi").c_str(), &info, nullptr), 0);
  EXPECT_EQ(ReadAviVideoHeader(Win(Root() + "/text.avi").c_str(), &info, nullptr), 0);
}

TEST_F(VideoFileProbes, AScaleOfZeroGivesNoRateInsteadOfDividing) {
  std::vector<uint8_t> bytes = ReadAll(Root() + "/clip.avi");
  const size_t strh = Find(bytes, "strh");
  // The 8 bytes are the chunk's id and size; the scale is at byte 20 of the data behind them.
  PutLe32(bytes, strh + 8 + 20, 0);  // dwScale
  const std::string file = Root() + "/scale0.avi";
  WriteAll(file, bytes);
  SAviVideoInfo info;
  // A missing rate is no reason to refuse the file: the size is still read and the rate is 0.
  ASSERT_EQ(ReadAviVideoHeader(Win(file).c_str(), &info, nullptr), 1);
  EXPECT_EQ(info.frameRate, 0.0f);
  EXPECT_EQ(info.width, 176);
}

// The list is shared by the whole process, so it is cleared before each call whose callbacks are
// counted.
std::vector<SMpegProps> g_calls;
int RecordProps(const SMpegProps& props, MpegExamineContext*) {
  g_calls.push_back(props);
  return 0;
}

TEST_F(VideoFileProbes, TheExaminerReportsTypeSizeAndLengthAsFfprobeDoes) {
  struct SCase {
    const char* name;
    uint32_t type;
    UINT fileType;  // with a record
    bool video;
    bool audio;
  };
  // The file type follows from what was found: 21 for pictures with sound, 20 for pictures alone,
  // 19 for sound alone.
  const SCase cases[] = {
      {"clip.mpg", kMpegMultiplexed, 21, true, true}, {"clip.vob", kMpegVob, 21, true, true},
      {"clip.ts", kMpegTransport, 21, true, true},     {"clip.avi", kMpegAvi, 20, true, false},
      {"vbr.mp3", kMpegElementaryAudio, 19, false, true}, {"clip.m1v", kMpegElementaryVideo, 20, true, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Root() + "/" + c.name;
    CFileInfo record;
    MpegExamineContext context;
    context.info = &record;
    ASSERT_EQ(ExamineMpeg(Win(file).c_str(), &context), 0);
    EXPECT_TRUE(context.knownType);
    EXPECT_EQ(context.videoFound, c.video);
    EXPECT_EQ(context.audioFound, c.audio);
    EXPECT_EQ(record.GetFileType(), c.fileType);
    if (c.video) {
      auto v = ProbeStream(file, "v:0");
      EXPECT_EQ(context.width, std::stoi(v["width"]));
      EXPECT_EQ(context.height, std::stoi(v["height"]));
    }
    if (c.audio && std::string(c.name) != "vbr.mp3") {
      auto a = ProbeStream(file, "a:0");
      // The record's rate is in bits per second, and a difference of 1000 is allowed. The MP3 is
      // left out because its rate changes from frame to frame.
      EXPECT_NEAR(record.GetBitrate(), std::stod(a["bit_rate"]), 1000.0);
    }
    if (std::string(c.name) != "clip.m1v") {  // an elementary stream's length is only estimated
      // At 25 frames a second one picture lasts 40 ms, so the 60 ms allowed are one and a half
      // pictures.
      EXPECT_NEAR(double(record.GetStreamLengthMs()), ProbeDurationMs(file), 60.0);
    }
    EXPECT_TRUE(IsMpegStream(Win(file).c_str()));
    // The examiner's entry hands its properties once to the callback.
    g_calls.clear();
    // The callback's context may be null here, since RecordProps does not look at it.
    ASSERT_EQ(GetMpegPropsW(Win(file).c_str(), &RecordProps, nullptr), 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].streamType, c.type);
    EXPECT_EQ((g_calls[0].flags & kMpegPictureInfo) != 0, c.video);
    // Both ways into the examiner must agree. For the MP3 neither finds pictures, and the widths
    // are equal all the same.
    EXPECT_EQ(g_calls[0].width, context.width);
  }
  g_calls.clear();
  EXPECT_EQ(GetMpegPropsW(Win(Root() + "/missing.mpg").c_str(), &RecordProps, nullptr), 1);
  EXPECT_TRUE(g_calls.empty()) << "no properties of a file that does not open";
  MpegExamineContext context;
  EXPECT_EQ(ExamineMpeg(Win(Root() + "/missing.mpg").c_str(), &context), 1);
  EXPECT_FALSE(IsMpegStream(Win(Root() + "/missing.mpg").c_str()));
  EXPECT_FALSE(IsMpegStream(Win(Root() + "/text.avi").c_str()));
}

// The callback is called directly with made-up properties, so types and flags can be combined that
// the clips do not offer.
TEST(VideoFileProbesProps, TheCallbackFillsTheRecordByTypeAndLength) {
  // 900000 ticks are 10 s: 100000000 units, which the 44.1-kHz samples keep.
  SMpegProps vob;
  vob.streamType = kMpegVob;
  vob.flags = kMpegDurationKnown | kMpegPictureInfo | kMpegAudioInfo;
  vob.duration = 900000;
  vob.width = 720;
  vob.height = 576;
  vob.audioKbps = 192;
  CFileInfo record;
  MpegExamineContext context;
  context.info = &record;
  OnMpegProps(vob, &context);
  EXPECT_EQ(record.GetStreamLength(), 100000000);
  EXPECT_EQ(record.GetFileType(), 21u);
  // The properties carry kilobits and the record bits per second: 192 * 1000.
  EXPECT_EQ(record.GetBitrate(), 192000.0f);
  EXPECT_EQ(context.width, 720);

  // Without a record the context's own fields are still filled, so a caller who wants just the
  // size needs no CFileInfo.
  MpegExamineContext bare;
  OnMpegProps(vob, &bare);
  EXPECT_TRUE(bare.knownType && bare.videoFound && bare.audioFound);
  EXPECT_EQ(bare.height, 576);

  struct SCase {
    uint32_t type;
    uint32_t flags;
    UINT fileType;
    bool known;
  };
  // For a multiplexed stream the flags decide the type. Type 11 is not among the known ones: the
  // record gets file type 1 and its length is set to 0, even though the properties report a
  // duration.
  const SCase cases[] = {
      {kMpegMultiplexed, kMpegAudioInfo, 19, true},
      {kMpegMultiplexed, kMpegPictureInfo, 20, true},
      {kMpegMultiplexed, 0, 77, false},  // neither: nothing set
      {11, kMpegAudioInfo | kMpegDurationKnown, 1, false},
  };
  for (const SCase& c : cases) {
    CFileInfo r;
    // The start values 77 and 5 tell a field that was left alone from one that was written. The
    // case with no flags must keep the 77.
    r.SetFileType(77);
    r.SetStreamLength(5);
    MpegExamineContext ctx;
    ctx.info = &r;
    SMpegProps p;
    p.streamType = c.type;
    p.flags = c.flags;
    p.duration = 90000;
    OnMpegProps(p, &ctx);
    EXPECT_EQ(r.GetFileType(), c.fileType) << c.type << " " << c.flags;
    EXPECT_EQ(ctx.knownType, c.known);
    if (c.type == 11) {
      EXPECT_EQ(r.GetStreamLength(), 0);
    }
  }
}

TEST(VideoFileProbesXing, TheTagOffsetsAndRatesOfTheFourFrameKinds) {
  struct SCase {
    uint8_t b1, b2, b3;
    size_t offset;
    int rate;
    int mpeg1;
  };
  // The tag stands behind the 4-byte frame header and the side information, whose length depends
  // on version and channels: 4 + 32, 4 + 17, 4 + 17 and 4 + 9. Bit 3 of the second byte gives the
  // version, bits 2 and 3 of the third byte pick the sample rate, and 11 in the top bits of the
  // fourth means mono. 0x98 picks the third rate, 32000 in MPEG-1 and half of it, 16000, in
  // MPEG-2.
  const SCase cases[] = {
      {0xFB, 0x90, 0x00, 36, 44100, 1},  // MPEG-1 stereo
      {0xFB, 0x94, 0xC0, 21, 48000, 1},  // MPEG-1 mono
      {0xF3, 0x98, 0x00, 21, 16000, 0},  // MPEG-2 stereo
      {0xF3, 0x90, 0xC4, 13, 22050, 0},  // MPEG-2 mono
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.offset);
    // Behind the offset come 8 bytes of tag and flags, 8 of frame and byte count, 100 of table and
    // 4 of scale.
    std::vector<uint8_t> frame(c.offset + 8 + 8 + 100 + 4, 0);
    frame[0] = 0xFF;
    frame[1] = c.b1;
    frame[2] = c.b2;
    frame[3] = c.b3;
    std::memcpy(frame.data() + c.offset, "Xing", 4);
    // The header's numbers have the high byte first, so small values go into the last byte of each
    // field. The byte count gets its 1 one place earlier, at offset + 14, which makes it 0x0100 =
    // 256.
    frame[c.offset + 7] = 0x0F;                          // all four fields
    frame[c.offset + 11] = 0x42;                         // 66 frames
    frame[c.offset + 14] = 0x01;                         // 256 bytes
    for (int i = 0; i < 100; ++i) frame[c.offset + 16 + i] = uint8_t(i);
    frame[c.offset + 119] = 57;                          // scale
    uint8_t toc[100] = {};
    SXingInfo info;
    // The table is copied into memory the caller provides; the array must live as long as info is
    // used to read.
    info.toc = toc;
    ASSERT_EQ(ReadXingHeader(&info, frame.data(), frame.size()), 1);
    EXPECT_EQ(info.sampleRate, c.rate);
    EXPECT_EQ(info.mpeg1, c.mpeg1);
    EXPECT_EQ(info.frames, 66u);
    EXPECT_EQ(info.bytes, 256u);
    EXPECT_EQ(toc[99], 99);
    EXPECT_EQ(info.vbrScale, 57);
    // The tag one byte off is no header; a frame cut before the tag neither.
    std::vector<uint8_t> moved(frame.begin(), frame.end());
    // The extra byte goes in behind the frame header, so version, rate and channels still read the
    // same and just the tag is out of place.
    moved.insert(moved.begin() + 4, 0);
    EXPECT_EQ(ReadXingHeader(&info, moved.data(), moved.size()), 0);
    // info still held the flags of the good frame, so a refused read has to clear them. Otherwise
    // a caller would take the old counts for new ones.
    EXPECT_EQ(info.flags, 0u);
    // Two bytes behind the offset the data ends in the middle of the tag, and the reader must not
    // look at the other two.
    EXPECT_EQ(ReadXingHeader(&info, frame.data(), c.offset + 2), 0);
  }
}

TEST_F(VideoFileProbes, TheXingHeaderOfAVbrMp3CountsFfprobesPackets) {
  std::vector<uint8_t> bytes = ReadAll(Root() + "/vbr.mp3");
  size_t at = 0;
  // An ID3 block before the sound is skipped. Its size is spread over four bytes of 7 bits each
  // and leaves out the block's own 10 bytes: 0, 0, 2, 1 is 2 * 128 + 1 = 257, so the search for a
  // frame starts at 267.
  if (bytes.size() > 10 && std::memcmp(bytes.data(), "ID3", 3) == 0)
    at = 10 + ((size_t(bytes[6]) << 21) | (size_t(bytes[7]) << 14) | (size_t(bytes[8]) << 7) | bytes[9]);
  while (at + 1 < bytes.size() && !(bytes[at] == 0xFF && (bytes[at + 1] & 0xE0) == 0xE0)) ++at;
  // The search ends at the first 0xFF followed by a byte with its top three bits set, or at the
  // end of the file; this check stops the test in the second case.
  ASSERT_LT(at + 200, bytes.size());
  SXingInfo info;
  ASSERT_EQ(ReadXingHeader(&info, bytes.data() + at, bytes.size() - at), 1);
  // Bit 0 says that the header holds a frame count; without it info.frames would say nothing about
  // the file.
  ASSERT_NE(info.flags & 1u, 0u);
  auto a = ProbeStream(Root() + "/vbr.mp3", "a:0", true);
  EXPECT_EQ(int(info.frames), std::stoi(a["nb_read_packets"]));
  EXPECT_EQ(info.sampleRate, std::stoi(a["sample_rate"]));
}

TEST_F(VideoFileProbes, ImportableFilesAreOvvAndWhatTheDecoderOpens) {
  EXPECT_TRUE(IsImportableVideoFile(Win(Root() + "/clip.avi").c_str()));
  EXPECT_TRUE(IsImportableVideoFile(Win(Root() + "/clip.mpg").c_str()));
  // The name alone decides here: the file does not exist, and the extension is taken in capitals
  // too.
  EXPECT_TRUE(IsImportableVideoFile(L"Z:\\nowhere\\own.OVV"));
  EXPECT_FALSE(IsImportableVideoFile(Win(Root() + "/text.avi").c_str()));
  // The decoder can open this file, but it has sound alone, and that does not count as video.
  EXPECT_FALSE(IsImportableVideoFile(Win(Root() + "/vbr.mp3").c_str()));
  EXPECT_FALSE(IsImportableVideoFile(Win(Root() + "/missing.avi").c_str()));
}

}  // namespace
