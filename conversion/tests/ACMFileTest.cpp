#include "conversion/ACMFile.h"
#include "conversion/AudioEncoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "conversion/SourceReaders.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "conversion/tests/PcmCompare.h"
#include "foundation/FMFile.h"
#include "media/FileInfo.h"

using namespace convtest;

namespace {

std::string g_dir;

class ACMFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveTool("sox") || !HaveTool("ffmpeg") || !HaveTool("lame")) return;
    g_dir = ScratchDir("acmfile");
    auto sox = [](const std::string& out, std::vector<std::string> format, const char* seconds) {
      std::vector<std::string> argv = {"sox", "-n"};
      argv.insert(argv.end(), format.begin(), format.end());
      argv.push_back(g_dir + "/" + out);
      for (const char* w : {"synth", seconds, "sine", "300-3000", "sine", "2500-200", "gain", "-3"}) argv.push_back(w);
      RunOk(argv);
    };
    sox("cd.wav", {"-r", "44100", "-c", "2", "-b", "16"}, "3");
    sox("hi.wav", {"-r", "48000", "-c", "2", "-b", "16"}, "3");
    sox("adpcm.wav", {"-r", "44100", "-c", "2", "-e", "ms-adpcm"}, "3");
    sox("deep.wav", {"-r", "44100", "-c", "2", "-b", "24"}, "3");
    // A plain PCM tag in place of the extensible one: a 24-bit WAVEFORMATEX.
    std::string deep = ReadBytes(g_dir + "/deep.wav");
    deep[20] = 1;
    deep[21] = 0;
    WriteBytes(g_dir + "/deep.wav", deep);
    sox("mono22.wav", {"-r", "22050", "-c", "1", "-b", "16"}, "4");
    RunOk({"lame", "--quiet", "-b", "64", g_dir + "/mono22.wav", g_dir + "/mono22.mp3"});
    RunOk({"lame", "--quiet", "-b", "160", g_dir + "/cd.wav", g_dir + "/cd.mp3"});
    RunOk({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", g_dir + "/cd.wav", "-c:a", "aac", "-b:a", "128k",
           g_dir + "/cd.m4a"});
    RunOk({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", g_dir + "/cd.wav", "-c:a", "libmp3lame", "-b:a", "128k",
           "-f", "wav", g_dir + "/mp3in.wav"});
  }
  void SetUp() override {
    if (g_dir.empty()) GTEST_SKIP() << "sox, ffmpeg and lame are needed";
  }
  static std::string Path(const std::string& name) { return g_dir + "/" + name; }
  static std::unique_ptr<CACMFile> Open(const std::string& name, int* status, LONGLONG start = 0) {
    auto f = std::make_unique<CACMFile>();
    *status = f->Open(-1, WinPath(Path(name)).c_str(), 0, nullptr, nullptr, 0, start);
    return f;
  }
  static std::vector<int16_t> ReadAll(CACMFile& f, DWORD frames) {
    std::vector<int16_t> all(size_t(f.GetLengthInFrames()) * 2);
    for (ULONGLONG at = 0; at < f.GetLengthInFrames(); at += frames) {
      const DWORD n = DWORD(std::min<ULONGLONG>(frames, f.GetLengthInFrames() - at));
      EXPECT_EQ(f.ReadFrames(at, n, reinterpret_cast<BYTE*>(all.data() + at * 2)), 0) << at;
    }
    return all;
  }
};

TEST_F(ACMFileTest, CdFormatWavReadsByteForByte) {
  int status = -1;
  auto f = Open("cd.wav", &status);
  ASSERT_EQ(status, 0);
  EXPECT_FALSE(f->IsConverting());
  EXPECT_FALSE(f->IsDecompressing());
  // The WAV reader's 4-byte blocks are grouped to 8192 bytes.
  EXPECT_EQ(f->GetBlockSize(), 8192u);
  const std::vector<int16_t> reference = FfmpegPcm(Path("cd.wav"));
  EXPECT_EQ(f->GetLengthInFrames(), reference.size() / 2);
  EXPECT_EQ(ReadAll(*f, 1000), reference);
  // A read straddling the end: the tail is zero.
  std::vector<int16_t> tail(200 * 2, 7);
  EXPECT_EQ(f->ReadFrames(f->GetLengthInFrames() - 50, 200, reinterpret_cast<BYTE*>(tail.data())), 0);
  EXPECT_EQ(MaxDiff(tail.data(), reference.data() + reference.size() - 100, 100), 0);
  EXPECT_EQ(Peak(tail.data() + 100, 300), 0);
  std::fill(tail.begin(), tail.end(), 7);
  EXPECT_EQ(f->ReadFrames(f->GetLengthInFrames(), 200, reinterpret_cast<BYTE*>(tail.data())), 1);
  EXPECT_EQ(Peak(tail.data(), tail.size()), 0);
  EXPECT_EQ(f->ReadFrames(0, 10, nullptr), 1);
}

TEST_F(ACMFileTest, StartFrameIsSkipped) {
  int status = -1;
  auto f = Open("cd.wav", &status, 1000);
  ASSERT_EQ(status, 0);
  const std::vector<int16_t> reference = FfmpegPcm(Path("cd.wav"));
  std::vector<int16_t> piece(500 * 2);
  ASSERT_EQ(f->ReadFrames(0, 500, reinterpret_cast<BYTE*>(piece.data())), 0);
  EXPECT_EQ(MaxDiff(piece.data(), reference.data() + 2000, piece.size()), 0);
}

TEST_F(ACMFileTest, CompressedWavIsDecompressedThroughTheAcm) {
  for (const char* name : {"adpcm.wav", "deep.wav"}) {
    int status = -1;
    auto f = Open(name, &status);
    ASSERT_EQ(status, 0) << name;
    EXPECT_TRUE(f->IsDecompressing()) << name;
    EXPECT_FALSE(f->IsConverting()) << name;
    const std::vector<int16_t> reference = FfmpegPcm(Path(name));
    ASSERT_FALSE(reference.empty());
    // Whole blocks of the compressed stream: at most one block short.
    EXPECT_NEAR(double(f->GetLengthInFrames()), double(reference.size() / 2), 2048.0) << name;
    const std::vector<int16_t> ours = ReadAll(*f, 777);
    // The codec converts whole blocks: a partial last block (sox writes
    // one) stays silent.
    const size_t n = std::min(ours.size(), reference.size()) - 2048 * 2;
    EXPECT_LE(MaxDiff(ours.data(), reference.data(), n), 1) << name;
    // Reads that start inside a block come through the cache.
    std::vector<int16_t> piece(3000 * 2);
    ASSERT_EQ(f->ReadFrames(12345, 3000, reinterpret_cast<BYTE*>(piece.data())), 0);
    EXPECT_EQ(MaxDiff(piece.data(), ours.data() + 12345 * 2, piece.size()), 0) << name;
  }
}

// A WAV file holding MPEG Layer-3 is read as the MP3 stream it is: block
// by block through the ACM every block would lose the frames across its
// edges.
TEST_F(ACMFileTest, Mp3InsideWavDecodesAsAStream) {
  int status = -1;
  auto f = Open("mp3in.wav", &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(f->GetReader()->GetKind(), 5);
  EXPECT_FALSE(f->IsDecompressing());
  EXPECT_FALSE(f->IsConverting());
  EXPECT_NEAR(double(f->GetLengthInFrames()), 44100.0 * 3, 44100.0 * 0.1);
  const std::vector<int16_t> ours = ReadAll(*f, 4096);
  const std::vector<int16_t> reference = FfmpegPcm(Path("mp3in.wav"));
  Alignment a = Align(ours, reference, 2, 3000, 44100, 1152);
  EXPECT_GT(a.frames, 100000u);
  EXPECT_GT(a.snr, 60.0) << a.maxDiff;
}

TEST_F(ACMFileTest, OtherRatesAreConverted) {
  int status = -1;
  auto f = Open("hi.wav", &status);
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(f->IsConverting());
  EXPECT_EQ(f->GetLengthInFrames(), 44100u * 3);
  const std::vector<int16_t> ours = ReadAll(*f, 4096);
  const std::vector<int16_t> reference = FfmpegPcm(Path("hi.wav"), {"-ar", "44100"});
  Alignment a = Align(ours, reference, 2, 100, 22050, 100);
  EXPECT_EQ(a.shift, 0);
  EXPECT_GT(a.snr, 60.0);
  // A jump gives the samples of the sequential read.
  for (ULONGLONG first : {ULONGLONG(60001), ULONGLONG(300), ULONGLONG(99999)}) {
    std::vector<int16_t> piece(2000 * 2);
    ASSERT_EQ(f->ReadFrames(first, 2000, reinterpret_cast<BYTE*>(piece.data())), 0);
    EXPECT_LE(MaxDiff(piece.data(), ours.data() + first * 2, piece.size()), 1) << first;
  }
}

TEST_F(ACMFileTest, MonoMp3At22050BecomesCdStereo) {
  int status = -1;
  auto f = Open("mono22.mp3", &status);
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(f->IsConverting());
  EXPECT_EQ(f->GetReader()->GetKind(), 5);
  const std::vector<int16_t> ours = ReadAll(*f, 4096);
  // Both sides carry the one channel.
  for (size_t i = 0; i < ours.size(); i += 2) ASSERT_EQ(ours[i], ours[i + 1]) << i;
  const std::vector<int16_t> reference = FfmpegPcm(Path("mono22.mp3"), {"-af", "pan=stereo|c0=c0|c1=c0", "-ar", "44100"});
  Alignment a = Align(ours, reference, 2, 5000, 44100, 4000);
  EXPECT_GT(a.frames, 100000u);
  EXPECT_GT(a.snr, 40.0);
  // Reading the same frames twice after a seek gives the same samples.
  std::vector<int16_t> one(3000 * 2), two(3000 * 2);
  ASSERT_EQ(f->ReadFrames(100000, 3000, reinterpret_cast<BYTE*>(one.data())), 0);
  ASSERT_EQ(f->ReadFrames(100000, 3000, reinterpret_cast<BYTE*>(two.data())), 0);
  EXPECT_EQ(one, two);
  EXPECT_GT(Peak(one.data(), one.size()), 3000);
  EXPECT_LE(MaxDiff(one.data(), ours.data() + 100000 * 2, one.size()), 1);
}

TEST_F(ACMFileTest, Mp3AndAacAtCdRateNeedNoConversion) {
  for (const char* name : {"cd.mp3", "cd.m4a"}) {
    int status = -1;
    auto f = Open(name, &status);
    ASSERT_EQ(status, 0) << name;
    EXPECT_FALSE(f->IsConverting());
    EXPECT_FALSE(f->IsDecompressing());
    const std::vector<int16_t> ours = ReadAll(*f, 3333);
    const std::vector<int16_t> reference = FfmpegPcm(Path(name));
    Alignment a = Align(ours, reference, 2, 3000, 44100, 2048);
    EXPECT_GT(a.frames, 100000u) << name;
    EXPECT_GT(a.snr, 60.0) << name;
  }
}

TEST_F(ACMFileTest, ReaderChoiceAndRefusals) {
  ASSERT_TRUE(WriteBytes(Path("cover.jpg"), "not audio"));
  ASSERT_TRUE(WriteBytes(Path("Track01.cda"), "RIFF"));
  struct Case {
    std::wstring path;
    int status;
  } cases[] = {
      {WinPath(Path("cover.jpg")), 5},
      {WinPath(Path("Track01.cda")), 1},
      // Web streams whose server cannot be reached (the address in any case).
      {L"HTTP://example.invalid/stream", 2},
      {L"http://example.invalid/stream.mp3", 2},
      {WinPath(Path("missing.mp3")), 2},
      {WinPath(Path("cd.unknownext")), 5},
  };
  for (const Case& c : cases) {
    CACMFile f;
    EXPECT_EQ(f.Open(-1, c.path.c_str()), c.status);
    EXPECT_EQ(f.GetReader(), nullptr);
    EXPECT_EQ(f.GetLengthInFrames(), 0u);
    BYTE buffer[16] = {1, 1, 1, 1};
    EXPECT_EQ(f.ReadFrames(0, 4, buffer), 1);
    EXPECT_EQ(buffer[0], 0);
  }
  CACMFile f;
  EXPECT_EQ(f.Open(-1, WinPath(Path("cd.wav")).c_str(), 0, nullptr, nullptr, 2), 5);
  EXPECT_EQ(conversion::ReaderFileTypeOfPath(L"C:\\a.b\\x.M4A"), 34);
  EXPECT_EQ(conversion::ReaderFileTypeOfPath(L"C:\\a.mp3\\x"), 1);
  EXPECT_EQ(conversion::ReaderFileTypeOfPath(L"x.FLAC"), 38);
}

// A reader registered for a type serves every path of it.
class CSilenceReader : public CFMFile {
 public:
  explicit CSilenceReader(const OvOSAL::OvString& path) : CFMFile(path) {}
  int GetKind() override { return 77; }
  int Open(int, BOOL, DWORD) override {
    m_pFormat = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX)));
    *m_pFormat = WAVEFORMATEX{1, 1, 8000, 16000, 2, 16, 0};
    return 0;
  }
  void Close() override {}
  ULONGLONG GetSize() override { return 16000; }
  DWORD GetBlockAlign() override { return 2; }
  double GetBitRate() override { return 128000; }
  DWORD GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) override {
    for (DWORD i = 0; i < count; i += 2) {
      const int16_t v = int16_t(((offset + i) / 2) % 80 < 40 ? 8000 : -8000);
      std::memcpy(destination + i, &v, 2);
    }
    return count;
  }
};

// FLAC, Ogg Vorbis and Windows Media files open through the common source
// reader by themselves, without anything registering their readers first.
TEST_F(ACMFileTest, FlacOggAndWmaOpenWithoutRegistration) {
  for (const char* codec : {"flac", "libvorbis", "wmav2"}) {
    const std::string name = std::string("cd.") + (std::string(codec) == "flac"        ? "flac"
                                                   : std::string(codec) == "wmav2" ? "wma"
                                                                                   : "ogg");
    RunOk({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", Path("cd.wav"), "-c:a", codec, Path(name)});
    int status = -1;
    auto f = Open(name, &status);
    ASSERT_EQ(status, 0) << name;
    // Three seconds, within a codec frame.
    EXPECT_NEAR(static_cast<double>(f->GetLengthInFrames()), 3 * 44100.0, 4096.0) << name;
  }
}

TEST_F(ACMFileTest, RegisteredReadersServeTheirType) {
  // A type the library has no reader of: MPEG video (18).
  constexpr int kMpegVideo = 18;
  ASSERT_TRUE(WriteBytes(Path("x.mpg"), "moov"));
  CACMFile before;
  EXPECT_EQ(before.Open(-1, WinPath(Path("x.mpg")).c_str()), 5);
  conversion::RegisterReader(kMpegVideo,
                             [](const OvOSAL::OvString& path) -> CFMFile* { return new CSilenceReader(path); });
  CACMFile f;
  ASSERT_EQ(f.Open(-1, WinPath(Path("x.mpg")).c_str()), 0);
  EXPECT_EQ(f.GetReader()->GetKind(), 77);
  EXPECT_TRUE(f.IsConverting());
  // One second at 8000 Hz becomes one second at 44100 Hz.
  EXPECT_EQ(f.GetLengthInFrames(), 44100u);
  std::vector<int16_t> all(44100 * 2);
  ASSERT_EQ(f.ReadFrames(0, 44100, reinterpret_cast<BYTE*>(all.data())), 0);
  EXPECT_GT(Peak(all.data() + 20000, 2000), 6000);
  conversion::RegisterReader(kMpegVideo, nullptr);
  CACMFile after;
  EXPECT_EQ(after.Open(-1, WinPath(Path("x.mpg")).c_str()), 5);
}

}  // namespace

namespace {

TEST_F(ACMFileTest, TagsSetWhileOpenAreWrittenAtClose) {
  ASSERT_TRUE(WriteBytes(Path("pending.m4a"), ReadBytes(Path("cd.m4a"))));
  int status = -1;
  auto f = Open("pending.m4a", &status);
  ASSERT_EQ(status, 0);
  CFileInfo record;
  record.SetPathText(WinPath(Path("pending.m4a")).c_str());
  record.SetFileType(CFileInfo::eTypeAac);
  record.SetTitle(L"Pending Title");
  CFileInfo other;
  other.SetPathText(WinPath(Path("cd.m4a")).c_str());
  EXPECT_FALSE(f->SetPendingTags(&other));
  EXPECT_FALSE(f->GetPendingTags(&record));
  ASSERT_TRUE(f->SetPendingTags(&record));
  CFileInfo back;
  back.SetPathText(WinPath(Path("pending.m4a")).c_str());
  ASSERT_TRUE(f->GetPendingTags(&back));
  EXPECT_STREQ(static_cast<const wchar_t*>(back.GetTitle()), L"Pending Title");
  EXPECT_FALSE(f->GetPendingTags(&other));
  // Nothing is written while the file is open.
  auto probe = [&] {
    return RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of", "default=nw=1:nk=1",
                    Path("pending.m4a")})
        .out;
  };
  EXPECT_EQ(probe().find("Pending Title"), std::string::npos);
  f->Close();
  EXPECT_FALSE(f->HasPendingTags());
  EXPECT_NE(probe().find("Pending Title"), std::string::npos);
}

}  // namespace

namespace {

// The conversion road in small: the source reader's frames through the
// encoder made by type, in blocks of 4096 frames, and back.
TEST_F(ACMFileTest, WavEncoderByTypeWritesWhatTheReaderGives) {
  int status = -1;
  auto source = Open("hi.wav", &status);
  ASSERT_EQ(status, 0);
  EncoderSettings settings;
  CAudioEncoder::InitDefaultSettings(eEncWave, &settings);
  std::unique_ptr<CAudioEncoder> encoder(CAudioEncoder::Create(settings.type));
  ASSERT_NE(encoder, nullptr);
  const WAVEFORMATEX format{1, 2, 44100, 176400, 4, 16, 0};
  const std::string out = Path("encoded.wav");
  ASSERT_TRUE(encoder->Open(WinPath(out).c_str(), nullptr, settings.params, &format));
  std::vector<BYTE> block(4096 * 4);
  std::vector<int16_t> all;
  for (ULONGLONG at = 0; at < source->GetLengthInFrames(); at += 4096) {
    const DWORD n = DWORD(std::min<ULONGLONG>(4096, source->GetLengthInFrames() - at));
    ASSERT_EQ(source->ReadFrames(at, n, block.data()), 0);
    ASSERT_TRUE(encoder->Encode(block.data(), n * 4));
    all.insert(all.end(), reinterpret_cast<int16_t*>(block.data()), reinterpret_cast<int16_t*>(block.data()) + n * 2);
  }
  ASSERT_TRUE(encoder->Close());
  auto probe = RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels,duration_ts",
                        "-of", "default=nw=1", out});
  EXPECT_NE(probe.out.find("codec_name=pcm_s16le"), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("sample_rate=44100"), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("duration_ts=" + std::to_string(44100 * 3)), std::string::npos) << probe.out;
  EXPECT_EQ(FfmpegPcm(out), all);
}

}  // namespace
