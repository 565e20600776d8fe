#include "conversion/AACFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "conversion/tests/ConversionTestUtil.h"
#include "conversion/tests/PcmCompare.h"
#include "config/CRMCounterTable.h"
#include "media/FileInfo.h"

using namespace convtest;

namespace {

std::string g_dir;

class AACFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveTool("sox") || !HaveTool("ffmpeg") || !HaveTool("ffprobe")) return;
    g_dir = ScratchDir("aacfile");
    const std::string wav = g_dir + "/tone.wav";
    RunOk({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "5", "sine", "300-3000", "sine",
           "2500-200", "gain", "-3"});
    auto enc = [&](std::vector<std::string> args, const std::string& out) {
      std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav};
      argv.insert(argv.end(), args.begin(), args.end());
      argv.push_back(g_dir + "/" + out);
      RunOk(argv);
    };
    enc({"-c:a", "aac", "-b:a", "128k"}, "tone.m4a");
    enc({"-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart"}, "fast.m4a");
    enc({"-c:a", "aac", "-b:a", "128k", "-f", "adts"}, "tone.aac");
    enc({"-c:a", "aac", "-b:a", "64k", "-ac", "1", "-ar", "22050", "-f", "adts"}, "mono.aac");
    enc({"-c:a", "aac", "-ac", "6", "-f", "adts"}, "six.aac");
    enc({"-c:a", "aac", "-ac", "6"}, "six.m4a");
    enc({"-c:a", "libmp3lame", "-f", "mp4"}, "mp3inside.mp4");
  }
  void SetUp() override {
    if (g_dir.empty()) GTEST_SKIP() << "sox, ffmpeg and ffprobe are needed";
  }
  static std::string Path(const std::string& name) { return g_dir + "/" + name; }
  static std::unique_ptr<CAACFile> Open(const std::string& name, int* status) {
    auto f = std::make_unique<CAACFile>(OvOSAL::OvString(WinPath(Path(name)).c_str()));
    *status = f->Open();
    return f;
  }
  static std::vector<int16_t> ReadAll(CAACFile& f, DWORD piece) {
    std::vector<int16_t> all(size_t(f.GetSize() / 2));
    BYTE* out = reinterpret_cast<BYTE*>(all.data());
    for (ULONGLONG at = 0; at < f.GetSize(); at += piece) {
      const DWORD want = DWORD(std::min<ULONGLONG>(piece, f.GetSize() - at));
      EXPECT_EQ(f.Read(at, want, out + at), want) << at;
    }
    return all;
  }
  static std::string Probe(const std::string& name, const std::string& entry) {
    auto r = RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=" + entry, "-of",
                      "default=nw=1:nk=1", Path(name)});
    return Lines(r.out).empty() ? "" : Lines(r.out)[0];
  }
};

TEST_F(AACFileTest, Mp4TrackDecodesLikeFfmpegAndCountsItsSamples) {
  int status = -1;
  auto f = Open("tone.m4a", &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(f->GetKind(), 9);
  EXPECT_TRUE(f->IsMp4());
  EXPECT_EQ(f->GetFormat()->nChannels, 2);
  EXPECT_EQ(f->GetFormat()->nSamplesPerSec, 44100u);
  EXPECT_EQ(f->GetSamplesPerUnit(), 1024u);
  EXPECT_EQ(f->GetBlockAlign(), 4096u);
  EXPECT_EQ(std::to_string(f->GetFrameCount()), Probe("tone.m4a", "nb_frames"));
  // The edit list's stretch: 5 s, without the priming unit in front and
  // the padding of the last unit.
  EXPECT_EQ(f->GetSkippedSamples(), 1024u);
  EXPECT_EQ(f->GetSize(), ULONGLONG(44100 * 5) * 4);
  EXPECT_NEAR(f->GetBitRate(), std::stod(Probe("tone.m4a", "bit_rate")), 1.0);
  const std::vector<int16_t> ours = ReadAll(*f, 10000);
  const std::vector<int16_t> reference = FfmpegPcm(Path("tone.m4a"));
  // ffmpeg applies the edit list (the encoder's priming) as this reader
  // does.
  Alignment a = Align(ours, reference, 2, 4096, 22050, 1024);
  EXPECT_EQ(a.shift, 0);
  EXPECT_GT(a.frames, 200000u);
  // Two decoders of the standard agree closely (noise substitution and
  // rounding aside); a misplaced or damaged unit would not.
  EXPECT_GT(a.snr, 60.0) << a.maxDiff;
  EXPECT_GT(Peak(ours.data() + 44100 * 2, 44100 * 2), 10000);
}

TEST_F(AACFileTest, AdtsStreamDecodesLikeFfmpeg) {
  int status = -1;
  auto f = Open("tone.aac", &status);
  ASSERT_EQ(status, 0);
  EXPECT_FALSE(f->IsMp4());
  EXPECT_EQ(f->GetConfig().transport, AACDEC_TRANSPORT_ADTS);
  const std::vector<int16_t> reference = FfmpegPcm(Path("tone.aac"));
  EXPECT_EQ(f->GetSize(), reference.size() * 2);
  const std::vector<int16_t> ours = ReadAll(*f, 4096 * 3);
  Alignment a = Align(ours, reference, 2, 4096, 22050, 1024);
  EXPECT_EQ(a.shift, 0);
  // Two decoders of the standard agree closely (noise substitution and
  // rounding aside); a misplaced or damaged unit would not.
  EXPECT_GT(a.snr, 60.0) << a.maxDiff;
  const std::string size = ReadBytes(Path("tone.aac"));
  const double seconds = double(f->GetFrameCount()) * 1024 / 44100;
  EXPECT_NEAR(f->GetBitRate(), double(size.size()) * 8 / seconds, 1.0);

  auto m = Open("mono.aac", &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(m->GetFormat()->nChannels, 1);
  EXPECT_EQ(m->GetFormat()->nSamplesPerSec, 22050u);
  const std::vector<int16_t> mono = ReadAll(*m, 3000);
  Alignment b = Align(mono, FfmpegPcm(Path("mono.aac")), 1, 4096, 11025, 1024);
  EXPECT_EQ(b.shift, 0);
  EXPECT_GT(b.snr, 60.0) << b.maxDiff;
}

TEST_F(AACFileTest, ReadsFromTheMiddleGiveTheSequentialSamples) {
  for (const char* name : {"tone.m4a", "tone.aac"}) {
    int status = -1;
    auto whole = Open(name, &status);
    ASSERT_EQ(status, 0);
    const std::vector<int16_t> sequential = ReadAll(*whole, 4096);
    for (ULONGLONG unit : {ULONGLONG(100), ULONGLONG(1), ULONGLONG(2), ULONGLONG(150)}) {
      auto f = Open(name, &status);
      std::vector<int16_t> piece(4096);
      ASSERT_EQ(f->Read(unit * 4096, 8192, reinterpret_cast<BYTE*>(piece.data())), 8192u);
      // The decoder's state after two units of warm-up differs from the
      // sequential one only in the last bits; a cold start would glitch.
      EXPECT_LE(MaxDiff(piece.data(), sequential.data() + unit * 2048, piece.size()), 8) << name << " " << unit;
      // Back again to an earlier place.
      ASSERT_EQ(f->Read(50 * 4096, 8192, reinterpret_cast<BYTE*>(piece.data())), 8192u);
      EXPECT_LE(MaxDiff(piece.data(), sequential.data() + 50 * 2048, piece.size()), 8) << name;
    }
  }
}

TEST_F(AACFileTest, ReadsNeverWritePastTheCountAndStopAtTheEnd) {
  int status = -1;
  auto f = Open("tone.aac", &status);
  ASSERT_EQ(status, 0);
  std::vector<BYTE> buffer(20000, 0xEE);
  // Neither offset nor count is a whole unit.
  ASSERT_EQ(f->Read(4096 * 10 + 1002, 5002, buffer.data()), 5002u);
  for (size_t i = 5002; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << i;
  auto whole = Open("tone.aac", &status);
  std::vector<BYTE> expected(4096 * 12);
  ASSERT_EQ(whole->Read(0, DWORD(expected.size()), expected.data()), expected.size());
  EXPECT_LE(MaxDiff(reinterpret_cast<const int16_t*>(buffer.data()),
                    reinterpret_cast<const int16_t*>(expected.data() + 4096 * 10 + 1002), 2501),
            8);
  const ULONGLONG size = f->GetSize();
  EXPECT_EQ(f->Read(size - 100, 4096, buffer.data()), 100u);
  EXPECT_EQ(f->Read(size, 4096, buffer.data()), 0u);
}

TEST_F(AACFileTest, AdtsStartAndEndCases) {
  const std::string aac = ReadBytes(Path("tone.aac"));
  // The last frame's offset, walking the frame lengths.
  size_t lastFrame = 0;
  for (size_t at = 0; at + 7 <= aac.size();) {
    lastFrame = at;
    const size_t length = (size_t(aac[at + 3] & 3) << 11) | (size_t(uint8_t(aac[at + 4])) << 3) |
                          (size_t(uint8_t(aac[at + 5])) >> 5);
    ASSERT_GT(length, 7u);
    at += length;
  }
  struct Case {
    const char* name;
    std::string bytes;
    int status;
  } cases[] = {
      {"lead.aac", std::string(30000, '\0') + aac, 0},
      {"farlead.aac", std::string(70000, '\0') + aac, 2},
      {"cutpayload.aac", aac.substr(0, lastFrame + 10), 0},
      {"tail5.aac", aac + std::string("\xFF\xF1\x50\x80\x01", 5), 9},
      {"tail8.aac", aac + std::string(8, '\x01'), 9},
      {"empty.aac", "", 2},
      {"tiny.aac", "\xFF\xF1", 2},
      {"zerolength.aac", std::string("\xFF\xF1\x50\x80\x00\x1F\xFC", 7) + std::string(100, '\0'), 9},
      {"shortframe.aac", std::string("\xFF\xF1\x50\x80\x00\x9F\xFC", 7) + std::string(100, '\0'), 9},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteBytes(Path(c.name), c.bytes));
    int status = -1;
    auto f = Open(c.name, &status);
    EXPECT_EQ(status, c.status) << c.name;
  }
  int status = -1;
  auto lead = Open("lead.aac", &status);
  auto plain = Open("tone.aac", &status);
  EXPECT_EQ(lead->GetFrameCount(), plain->GetFrameCount());
  std::vector<BYTE> a(8192), b(8192);
  lead->Read(4096 * 20, 8192, a.data());
  plain->Read(4096 * 20, 8192, b.data());
  EXPECT_EQ(a, b);
  auto cut = Open("cutpayload.aac", &status);
  EXPECT_EQ(cut->GetFrameCount(), plain->GetFrameCount());
  // The cut unit is silence.
  std::vector<int16_t> last(2048, 1);
  ASSERT_EQ(cut->Read(cut->GetSize() - 4096, 4096, reinterpret_cast<BYTE*>(last.data())), 4096u);
  EXPECT_EQ(Peak(last.data(), last.size()), 0);
}

TEST_F(AACFileTest, RefusedStreams) {
  int status = -1;
  Open("six.aac", &status);
  EXPECT_EQ(status, 31);
  Open("six.m4a", &status);
  EXPECT_EQ(status, 31);
  // An MP4 file without AAC: its sound track is not one the MP4 transport
  // reads (the reader then tries ADTS, which answers for the file).
  CMP4TransportFile mp4;
  AacStreamConfig config;
  DWORD rate = 0, frames = 0;
  EXPECT_EQ(mp4.Open(WinPath(Path("mp3inside.mp4")).c_str(), &rate, &frames, &config), 29);
  EXPECT_EQ(mp4.Open(WinPath(Path("tone.wav")).c_str(), &rate, &frames, &config), 2);
  EXPECT_EQ(mp4.Open(nullptr, &rate, &frames, &config), 1);
  EXPECT_EQ(mp4.Open(WinPath(Path("tone.m4a")).c_str(), &rate, &frames, &config), 0);
  EXPECT_GT(mp4.GetMediaDuration(), 0);
  EXPECT_EQ(mp4.GetTimeScale(), 44100);
  // The track's "mdhd" duration lies inside its last unit.
  EXPECT_GT(mp4.GetMediaDuration(), int64_t(frames - 1) * 1024);
  EXPECT_LE(mp4.GetMediaDuration(), int64_t(frames) * 1024);
  Open("missing.m4a", &status);
  EXPECT_EQ(status, 2);
  ASSERT_TRUE(WriteBytes(Path("noise.m4a"), std::string(5000, 'x')));
  Open("noise.m4a", &status);
  EXPECT_EQ(status, 2);
}

// An "iTunSMPB" item (priming, padding, sample count) appended to the
// movie box of a file whose movie box is its last: a "udta" with
// "meta"/"ilst"/"----" ("mean", "name", "data").
std::string WithSmpb(const std::string& file, const std::string& value) {
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  auto box = [&](const char* type, const std::string& body) { return be32(uint32_t(body.size() + 8)) + type + body; };
  const std::string zero4(4, '\0');
  const std::string item = box("----", box("mean", zero4 + "com.apple.iTunes") + box("name", zero4 + "iTunSMPB") +
                                           box("data", be32(1) + zero4 + value));
  const std::string udta = box("udta", box("meta", zero4 + box("hdlr", std::string(25, '\0')) + box("ilst", item)));
  // The movie box is the file's last.
  size_t at = 0, moov = std::string::npos;
  while (at + 8 <= file.size()) {
    const uint32_t size = uint32_t(uint8_t(file[at])) << 24 | uint32_t(uint8_t(file[at + 1])) << 16 |
                          uint32_t(uint8_t(file[at + 2])) << 8 | uint8_t(file[at + 3]);
    if (file.compare(at + 4, 4, "moov") == 0) moov = at;
    if (size < 8) return {};
    at += size;
  }
  if (moov == std::string::npos || at != file.size()) return {};
  std::string out = file + udta;
  const std::string size = be32(uint32_t(file.size() - moov + udta.size()));
  out.replace(moov, 4, size);
  return out;
}

// MP4 tracks made by ffmpeg from a 441000-sample sweep: the reader plays
// what the edit list (or the iTunes item) names, as ffmpeg decodes it, in
// the source's place.
TEST_F(AACFileTest, TheEditListsStretchIsPlayed) {
  const std::string wav = Path("sweep10.wav");
  ASSERT_TRUE(RunOk({"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "10", "sine", "300-3000",
                     "sine", "2500-200", "gain", "-3"}));
  const std::vector<int16_t> source = FfmpegPcm(wav);
  ASSERT_EQ(source.size(), 441000u * 2);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int channels, rate;
    bool smpb;  // no edit list; the iTunes item instead
  };
  const Case cases[] = {{"cbr", {"-b:a", "160k"}, 2, 44100, false},
                        {"vbr", {"-q:a", "1.5"}, 2, 44100, false},
                        {"48k", {"-b:a", "160k", "-ar", "48000"}, 2, 48000, false},
                        {"smpb", {"-b:a", "160k", "-use_editlist", "0"}, 2, 44100, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("edit_") + c.name + ".m4a";
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav, "-c:a", "aac"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back(Path(name));
    ASSERT_TRUE(RunOk(argv));
    if (c.smpb) {
      // 1024 priming samples, 344 of padding, 441000 of the stream's own.
      const std::string tagged =
          WithSmpb(ReadBytes(Path(name)), " 00000000 00000400 00000158 000000000006BAA8 00000000 00000000");
      ASSERT_FALSE(tagged.empty());
      ASSERT_TRUE(WriteBytes(Path(name), tagged));
    }
    const size_t frames = size_t(c.rate) * 10;
    int status = -1;
    auto f = Open(name, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(f->GetSkippedSamples(), 1024u);
    EXPECT_EQ(f->GetSize(), ULONGLONG(frames) * 2 * ULONGLONG(c.channels));
    const std::vector<int16_t> ours = ReadAll(*f, 10000);
    ASSERT_EQ(ours.size(), frames * size_t(c.channels));
    const std::vector<int16_t> reference = FfmpegPcm(Path(name));
    // ffmpeg passes over the same priming (it keeps the last unit whole).
    ASSERT_GE(reference.size(), ours.size());
    EXPECT_LT(reference.size(), ours.size() + 1024 * size_t(c.channels));
    Alignment a = Align(ours, reference, c.channels, 4096, size_t(c.rate) / 2, 1024);
    EXPECT_EQ(a.shift, 0);
    EXPECT_GT(a.snr, 60.0) << a.maxDiff;
    if (c.rate == 44100 && c.channels == 2) {
      Alignment b = Align(ours, source, 2, 4096, 22050, 1024);
      EXPECT_EQ(b.shift, 0);
      EXPECT_GT(b.snr, 20.0);
    }
  }
}

TEST_F(AACFileTest, ACutMp4KeepsTheSamplesItHolds) {
  const std::string m4a = ReadBytes(Path("fast.m4a"));
  ASSERT_TRUE(WriteBytes(Path("cut.m4a"), m4a.substr(0, m4a.size() / 2)));
  int status = -1;
  auto full = Open("fast.m4a", &status);
  ASSERT_EQ(status, 0);
  auto cut = Open("cut.m4a", &status);
  ASSERT_EQ(status, 0);
  EXPECT_LT(cut->GetFrameCount(), full->GetFrameCount() * 6 / 10);
  EXPECT_GT(cut->GetFrameCount(), full->GetFrameCount() * 4 / 10);
  const std::vector<int16_t> ours = ReadAll(*cut, 8192);
  const std::vector<int16_t> reference = ReadAll(*full, 8192);
  EXPECT_EQ(MaxDiff(ours.data(), reference.data(), ours.size()), 0);
}

}  // namespace

namespace {

TEST_F(AACFileTest, TagsGoIntoARecordAndAreCounted) {
  RunOk({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", Path("tone.m4a"), "-c", "copy", "-metadata",
         "title=Sweep Title", "-metadata", "artist=Sweep Artist", Path("tags.m4a")});
  int status = -1;
  auto f = Open("tags.m4a", &status);
  ASSERT_EQ(status, 0);
  CFileInfo record;
  record.SetPathText(WinPath(Path("tags.m4a")).c_str());
  const int yes = g_crmID3_AAC_Metadata_Available_Yes.GetValue();
  const int no = g_crmID3_AAC_Metadata_Available_No.GetValue();
  ASSERT_TRUE(f->ReadTags(&record));
  EXPECT_STREQ(static_cast<const wchar_t*>(record.GetTitle()), L"Sweep Title");
  EXPECT_STREQ(static_cast<const wchar_t*>(record.GetArtist()), L"Sweep Artist");
  EXPECT_EQ(g_crmID3_AAC_Metadata_Available_Yes.GetValue(), yes + 1);
  EXPECT_EQ(g_crmID3_AAC_Metadata_Available_No.GetValue(), no);
  CFileInfo other;
  other.SetPathText(WinPath(Path("tone.m4a")).c_str());
  EXPECT_FALSE(f->ReadTags(&other));
}

}  // namespace
