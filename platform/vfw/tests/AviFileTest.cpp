/*
 * Checks the AVI file functions against what ffmpeg, ffprobe and sox say about the same clips.
 * MakeFixtures writes the clips into a folder of this process, and the cases open them through
 * mapped Windows paths, then compare stream fields, pictures and sound with the tools' output.
 * Pictures go through FfmpegFrame and MeanDiff, which allow a small mean difference, while sound
 * must match byte for byte. Cases built on the AviFile fixture start with the main clip open; the
 * others open their files themselves and call MakeFixtures first.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/vfw/Vfw.h"
#include "platform/win32/files/PathMapping.h"

using sonvera::testing::RunTool;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kFrames = 50;

// Per process: the cases run as programs of their own, side by side.
std::string Root() { return sonvera::testing::TestRoot() + "/vfw-" + std::to_string(getpid()); }
std::string Clip() { return Root() + "/clip.avi"; }
std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

// A failed run ends this function alone: ASSERT_EQ returns from Ffmpeg, so the caller goes on with
// the failure recorded and its output file perhaps absent.
void Ffmpeg(std::vector<std::string> args) {
  std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = RunTool(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// ffprobe's fields of one stream ("v:0", "a:0") as key=value pairs.
std::map<std::string, std::string> Probe(const std::string& file, const std::string& which) {
  auto r = RunTool({"ffprobe", "-v", "error", "-select_streams", which, "-show_streams", "-of", "default=nw=1", file});
  std::map<std::string, std::string> fields;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    // The split is at the first '=', so a value may hold more of them. A field ffprobe did not
    // print reads back as an empty string through operator[].
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

// ffmpeg's own picture of frame `n` as top-down BGR rows.
std::vector<uint8_t> FfmpegFrame(const std::string& file, int n) {
  std::string out = Root() + "/frame" + std::to_string(n) + ".bgr";
  // The comma inside eq() is escaped because a bare one would end the filter in ffmpeg's filter
  // syntax. Frames count from 0, as the AVI samples do here.
  auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-i", file, "-vf", "select=eq(n\\," + std::to_string(n) + ")",
                    "-vframes", "1", "-f", "rawvideo", "-pix_fmt", "bgr24", out});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return ReadAll(out);
}

// Mean absolute difference of a bottom-up packed 24-bit DIB and top-down rows.
double MeanDiff(const BITMAPINFOHEADER* dib, const std::vector<uint8_t>& topDown) {
  const int w = dib->biWidth, h = dib->biHeight;
  // DIB rows are padded to whole 32-bit units: 160 pixels are 3840 bits and give 480 bytes, while
  // 2 pixels are 48 bits and give 8 bytes, not 6. ffmpeg's raw rows have no padding, hence w * 3
  // on the other side.
  const int stride = ((w * 24 + 31) / 32) * 4;
  const auto* pixels = reinterpret_cast<const uint8_t*>(dib) + dib->biSize;
  // A reference of the wrong size, such as an empty one after a failed ffmpeg run, gives a value
  // far above the callers' upper limits instead of reading past the end.
  if (topDown.size() != size_t(w) * h * 3) return 1e9;
  double sum = 0;
  // Row y from the top is stored row h - 1 - y: with 120 rows the top one is stored last, as row
  // 119.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x)
      sum += std::abs(int(pixels[size_t(h - 1 - y) * stride + x]) - int(topDown[size_t(y) * w * 3 + x]));
  return sum / (double(w) * h * 3);
}

// The clips every case reads, made once per process by ffmpeg and sox.
void MakeFixtures() {
  static bool made = false;
  if (made) return;
  // Set before the work, so a failed tool run is not repeated by later cases in the process.
  made = true;
  std::filesystem::create_directories(Root());
  std::atexit([] { std::filesystem::remove_all(Root()); });
  // Key frames every 12 pictures, so requests seek and decode forward.
  Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
          "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:v", "mpeg4", "-q:v", "2", "-g", "12",
          "-c:a", "pcm_s16le", Clip()});
  Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
          "sine=frequency=440:duration=1", "-c:v", "libx264", "-c:a", "aac", Root() + "/clip.mp4"});
  auto r = RunTool(
      {"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", Root() + "/tone.wav", "synth", "0.5", "sine", "1000"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Starts with the four letters of a RIFF file but has no AVI form type behind them, so an open
  // that looked at the first letters alone would show up.
  std::ofstream(Root() + "/text.avi") << "RIFF this is not a video file at all";
  auto clip = ReadAll(Clip());
  // The first 2000 bytes of the clip stand for a broken copy, used by
  // TruncatedFileFailsOrGivesNoFrames.
  std::ofstream(Root() + "/short.avi", std::ios::binary).write(reinterpret_cast<const char*>(clip.data()), 2000);
}

// Opens the main clip for each case and releases it afterwards; library init and exit wrap the
// whole suite. A case that releases file_ itself must set it to null, or TearDown releases it a
// second time.
class AviFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    MakeFixtures();
    AVIFileInit();
  }
  static void TearDownTestSuite() { AVIFileExit(); }

  void SetUp() override { ASSERT_EQ(AVIFileOpenW(&file_, Win(Clip()).c_str(), OF_SHARE_DENY_WRITE, nullptr), 0); }
  void TearDown() override {
    if (file_) AVIFileRelease(file_);
  }
  // The caller owns the result and releases it. A failed lookup is recorded but does not stop the
  // case, so callers that need the stream check it for null.
  PAVISTREAM Stream(DWORD type, LONG n = 0) {
    PAVISTREAM s = nullptr;
    EXPECT_EQ(AVIFileGetStream(file_, &s, type, n), 0);
    return s;
  }

  PAVIFILE file_ = nullptr;
};

TEST_F(AviFile, FileAndStreamInfoMatchFfprobe) {
  AVIFILEINFOW fi{};
  ASSERT_EQ(AVIFileInfoW(file_, &fi, sizeof fi), 0);
  EXPECT_EQ(fi.dwStreams, 2u);
  EXPECT_EQ(fi.dwWidth, DWORD(kWidth));
  EXPECT_EQ(fi.dwHeight, DWORD(kHeight));
  EXPECT_TRUE(fi.dwCaps & AVIFILECAPS_CANREAD);

  auto v = Probe(Clip(), "v:0");
  PAVISTREAM video = Stream(streamtypeVIDEO);
  ASSERT_NE(video, nullptr);
  AVISTREAMINFOW si{};
  ASSERT_EQ(AVIStreamInfoW(video, &si, sizeof si), 0);
  EXPECT_EQ(si.fccType, streamtypeVIDEO);
  EXPECT_EQ(std::to_string(si.dwLength), v["nb_frames"]);
  // Scale over rate is the length of one sample in seconds, the same fraction ffprobe prints as
  // time_base: 1/25 for this clip.
  EXPECT_EQ(std::to_string(si.dwScale) + "/" + std::to_string(si.dwRate), v["time_base"]);
  char tag[16];
  std::snprintf(tag, sizeof tag, "0x%08x", si.fccHandler);
  EXPECT_EQ(tag, v["codec_tag"]);
  EXPECT_EQ(std::to_string(si.rcFrame.right) + "x" + std::to_string(si.rcFrame.bottom), v["width"] + "x" + v["height"]);
  EXPECT_EQ(AVIStreamStart(video), 0);
  EXPECT_EQ(AVIStreamLength(video), kFrames);
  EXPECT_EQ(AVIStreamSampleToTime(video, 25), 1000);
  EXPECT_EQ(AVIStreamTimeToSample(video, 1000), 25);

  LONG size = 0;
  // Size first, then data: a format may carry codec bytes after the BITMAPINFOHEADER, so the
  // buffer takes the size reported and the header part is copied out.
  ASSERT_EQ(AVIStreamFormatSize(video, 0, &size), 0);
  ASSERT_GE(size, LONG(sizeof(BITMAPINFOHEADER)));
  std::vector<uint8_t> format(size);
  ASSERT_EQ(AVIStreamReadFormat(video, 0, format.data(), &size), 0);
  BITMAPINFOHEADER bih;
  std::memcpy(&bih, format.data(), sizeof bih);
  EXPECT_EQ(bih.biWidth, kWidth);
  EXPECT_EQ(bih.biHeight, kHeight);
  EXPECT_EQ(bih.biCompression, si.fccHandler);  // FMP4

  auto a = Probe(Clip(), "a:0");
  PAVISTREAM audio = Stream(streamtypeAUDIO);
  ASSERT_NE(audio, nullptr);
  ASSERT_EQ(AVIStreamInfoW(audio, &si, sizeof si), 0);
  EXPECT_EQ(si.fccType, streamtypeAUDIO);
  EXPECT_EQ(std::to_string(si.dwLength), a["nb_frames"]);
  EXPECT_EQ(double(si.dwRate) / si.dwScale, std::stod(a["sample_rate"]));
  // Two channels of 16 bits make 4 bytes, the unit of sound positions in the later cases.
  EXPECT_EQ(si.dwSampleSize, 4u);
  WAVEFORMATEX wfx{};
  size = sizeof wfx;
  ASSERT_EQ(AVIStreamReadFormat(audio, 0, &wfx, &size), 0);
  EXPECT_EQ(wfx.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(std::to_string(wfx.nChannels), a["channels"]);
  EXPECT_EQ(std::to_string(wfx.nSamplesPerSec), a["sample_rate"]);
  EXPECT_EQ(wfx.nBlockAlign, 4);
  EXPECT_EQ(wfx.wBitsPerSample, 16);
  // Too small a buffer is left alone and told the size.
  WAVEFORMATEX small{};
  size = 10;
  EXPECT_EQ(AVIStreamReadFormat(audio, 0, &small, &size), AVIERR_BUFFERTOOSMALL);
  EXPECT_EQ(size, LONG(sizeof(WAVEFORMATEX)));
  EXPECT_EQ(small.wFormatTag, 0);
  AVIStreamRelease(audio);
  AVIStreamRelease(video);
}

// Type 0 counts over all streams in file order, so 0 is the video and 1 the sound, while a given
// type counts within its own kind.
TEST_F(AviFile, StreamsByTypeAndNumber) {
  struct Case {
    DWORD type;
    LONG n;
    HRESULT result;
    DWORD gotType;
  } cases[] = {
      {streamtypeVIDEO, 0, 0, streamtypeVIDEO},
      {streamtypeVIDEO, 1, AVIERR_NODATA, 0},
      {streamtypeAUDIO, 0, 0, streamtypeAUDIO},
      {0, 0, 0, streamtypeVIDEO},
      {0, 1, 0, streamtypeAUDIO},
      {0, 2, AVIERR_NODATA, 0},
      {streamtypeTEXT, 0, AVIERR_NODATA, 0},
      {streamtypeVIDEO, -1, AVIERR_NODATA, 0},
  };
  for (const auto& c : cases) {
    // A non-null start value shows that a failed lookup writes null instead of leaving the pointer
    // alone.
    PAVISTREAM s = reinterpret_cast<PAVISTREAM>(1);
    EXPECT_EQ(AVIFileGetStream(file_, &s, c.type, c.n), c.result) << c.type << " " << c.n;
    if (c.result != 0) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    AVISTREAMINFOW si{};
    AVIStreamInfoW(s, &si, sizeof si);
    EXPECT_EQ(si.fccType, c.gotType);
    AVIStreamRelease(s);
  }
}

TEST_F(AviFile, FramesMatchFfmpegForwardAndBack) {
  PAVISTREAM video = Stream(streamtypeVIDEO);
  PGETFRAME frames = AVIStreamGetFrameOpen(video, nullptr);
  ASSERT_NE(frames, nullptr);
  // Forward one by one, a jump past a key frame, back, and the last frame.
  for (int n : {0, 1, 2, 13, 30, 31, 7, 49, 24, 24}) {
    auto* dib = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(frames, n));
    ASSERT_NE(dib, nullptr) << n;
    EXPECT_EQ(dib->biSize, 40u);
    EXPECT_EQ(dib->biWidth, kWidth);
    EXPECT_EQ(dib->biHeight, kHeight);
    EXPECT_EQ(dib->biBitCount, 24);
    EXPECT_EQ(dib->biCompression, BI_RGB);
    // Both sides decode the same data but may round the colour conversion differently, so a mean
    // difference under 2 levels of 255 counts as equal.
    EXPECT_LT(MeanDiff(dib, FfmpegFrame(Clip(), n)), 2.0) << "frame " << n;
  }
  // A neighbour is told apart, so the comparison would see a wrong frame.
  auto* dib = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(frames, 30));
  ASSERT_NE(dib, nullptr);
  EXPECT_GT(MeanDiff(dib, FfmpegFrame(Clip(), 5)), 4.0);
  EXPECT_EQ(AVIStreamGetFrame(frames, kFrames), nullptr);
  EXPECT_EQ(AVIStreamGetFrame(frames, -1), nullptr);
  EXPECT_EQ(AVIStreamGetFrameClose(frames), 0);
  AVIStreamRelease(video);
}

// Other kinds of stored pictures: uncompressed rows (bottom-up in the
// file), paletted rows and motion JPEG.
TEST(AviFrames, StoredPictureKindsMatchFfmpeg) {
  MakeFixtures();
  for (const std::vector<std::string>& codec : {std::vector<std::string>{"-c:v", "rawvideo", "-pix_fmt", "bgr24"},
                                                {"-c:v", "rawvideo", "-pix_fmt", "pal8"},
                                                {"-c:v", "mjpeg", "-q:v", "2"}}) {
    // codec[1] and codec[3] keep the names apart, as in kind-rawvideobgr24.avi,
    // kind-rawvideopal8.avi and kind-mjpeg2.avi.
    const std::string file = Root() + "/kind-" + codec[1] + codec[3] + ".avi";
    std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc=size=96x64:rate=10:duration=1"};
    args.insert(args.end(), codec.begin(), codec.end());
    args.push_back(file);
    Ffmpeg(args);
    PAVIFILE f = nullptr;
    ASSERT_EQ(AVIFileOpenW(&f, Win(file).c_str(), OF_READ, nullptr), 0) << file;
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIFileGetStream(f, &s, streamtypeVIDEO, 0), 0);
    PGETFRAME frames = AVIStreamGetFrameOpen(s, nullptr);
    ASSERT_NE(frames, nullptr) << file;
    for (int n : {0, 4, 9, 2}) {
      auto* dib = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(frames, n));
      ASSERT_NE(dib, nullptr) << file << " " << n;
      EXPECT_LT(MeanDiff(dib, FfmpegFrame(file, n)), 2.0) << file << " frame " << n;
    }
    AVIStreamGetFrameClose(frames);
    AVIStreamRelease(s);
    AVIFileRelease(f);
  }
}

TEST_F(AviFile, FrameReaderFormats) {
  PAVISTREAM video = Stream(streamtypeVIDEO);
  BITMAPINFOHEADER wanted{};
  wanted.biSize = sizeof wanted;
  wanted.biWidth = 80;
  wanted.biHeight = -60;  // top-down
  wanted.biPlanes = 1;
  wanted.biBitCount = 32;
  PGETFRAME frames = AVIStreamGetFrameOpen(video, &wanted);
  ASSERT_NE(frames, nullptr);
  auto* dib = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(frames, 10));
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->biWidth, 80);
  EXPECT_EQ(dib->biHeight, -60);
  EXPECT_EQ(dib->biBitCount, 32);
  EXPECT_EQ(dib->biSizeImage, 80u * 60 * 4);
  // Scaled by two, top-down: compare with ffmpeg's picture at every other pixel.
  auto ref = FfmpegFrame(Clip(), 10);
  ASSERT_EQ(ref.size(), size_t(kWidth) * kHeight * 3);
  // Rows of 80 pixels at 4 bytes need no padding, so (y * 80 + x) * 4 finds a pixel; the fourth
  // byte is not compared.
  const auto* px = reinterpret_cast<const uint8_t*>(dib) + 40;
  double sum = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x)
      for (int c = 0; c < 3; ++c)
        sum += std::abs(int(px[(y * 80 + x) * 4 + c]) - int(ref[((2 * y) * kWidth + 2 * x) * 3 + c]));
  // The limit is wide because the reference takes one pixel out of each 2 x 2 block instead of
  // scaling.
  EXPECT_LT(sum / (80 * 60 * 3), 25.0);
  AVIStreamGetFrameClose(frames);

  // Formats a reader cannot give.
  for (WORD bits : {8, 16}) {
    wanted.biBitCount = bits;
    EXPECT_EQ(AVIStreamGetFrameOpen(video, &wanted), nullptr) << bits;
  }
  wanted.biBitCount = 24;
  wanted.biCompression = mmioFOURCC('M', 'J', 'P', 'G');
  EXPECT_EQ(AVIStreamGetFrameOpen(video, &wanted), nullptr);
  // AVIGETFRAMEF_BESTDISPLAYFMT is a flag value passed in the pointer's place, not an address to
  // read.
  frames = AVIStreamGetFrameOpen(video, reinterpret_cast<LPBITMAPINFOHEADER>(AVIGETFRAMEF_BESTDISPLAYFMT));
  ASSERT_NE(frames, nullptr);
  dib = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(frames, 0));
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->biBitCount, 24);
  AVIStreamGetFrameClose(frames);
  // A sound stream has no frames.
  PAVISTREAM audio = Stream(streamtypeAUDIO);
  EXPECT_EQ(AVIStreamGetFrameOpen(audio, nullptr), nullptr);
  AVIStreamRelease(audio);
  AVIStreamRelease(video);
}

TEST_F(AviFile, SoundReadsMatchFfmpegPcm) {
  std::string pcm = Root() + "/clip.s16";
  Ffmpeg({"-i", Clip(), "-map", "0:a", "-f", "s16le", pcm});
  auto ref = ReadAll(pcm);
  ASSERT_EQ(ref.size(), 88200u * 4);
  PAVISTREAM audio = Stream(streamtypeAUDIO);
  // A buffer of 41 bytes holds 10 whole samples of 4 bytes, one of 3 holds none and is an error,
  // and a read at 88190 gets the 10 left before 88200. Starting exactly at the end succeeds with
  // nothing read, unlike -1.
  struct Case {
    LONG start, samples, buffer;
    HRESULT result;
    LONG gotSamples;
  } cases[] = {
      {0, 100, 400, 0, 100},         // the beginning
      {1000, 3000, 12000, 0, 3000},  // across stored chunks
      {50000, 10, 10000, 0, 10},     // after a seek forward
      {20, 10, 40, 0, 10},           // back again
      {500, 100, 41, 0, 10},         // only whole samples that fit
      {500, 100, 3, AVIERR_BUFFERTOOSMALL, 0},
      {88190, 100, 4000, 0, 10},  // the end cuts the read
      {88200, 10, 40, 0, 0},      // at the end
      {-1, 10, 40, AVIERR_BADPARAM, 0},
  };
  for (const auto& c : cases) {
    // 16 guard bytes follow the room that is declared to the read; the loop at the end looks for
    // changed bytes after the reported count.
    std::vector<uint8_t> buffer(c.buffer + 16, 0xEE);
    // -1 cannot pass for a real count, so the read has to set samples even when it fails.
    LONG bytes = -1, samples = -1;
    EXPECT_EQ(AVIStreamRead(audio, c.start, c.samples, buffer.data(), c.buffer, &bytes, &samples), c.result) << c.start;
    EXPECT_EQ(samples, c.gotSamples) << c.start;
    if (c.result != 0) continue;
    EXPECT_EQ(bytes, c.gotSamples * 4);
    if (c.gotSamples > 0) {
      EXPECT_EQ(0, std::memcmp(buffer.data(), ref.data() + size_t(c.start) * 4, size_t(bytes))) << c.start;
    }
    for (size_t i = size_t(bytes); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << "written past the read";
  }
  // Sizes only.
  LONG bytes = 0, samples = 0;
  // A null buffer asks how much 25 samples would take: 25 * 4 = 100 bytes.
  EXPECT_EQ(AVIStreamRead(audio, 10, 25, nullptr, 0, &bytes, &samples), 0);
  EXPECT_EQ(samples, 25);
  EXPECT_EQ(bytes, 100);
  AVIStreamRelease(audio);
}

TEST_F(AviFile, EditableStreamsCutPasteAndOutliveTheFile) {
  PAVISTREAM video = Stream(streamtypeVIDEO);
  PAVISTREAM edit = nullptr;
  ASSERT_EQ(CreateEditableStream(&edit, video), 0);
  // The editable stream has to keep what it needs from the file, since the stream and the file
  // handle are both given up before the first edit. Null stops TearDown from releasing the file
  // again.
  AVIStreamRelease(video);
  AVIFileRelease(file_);
  file_ = nullptr;
  EXPECT_EQ(AVIStreamLength(edit), kFrames);

  // Cut frames 10..19: frame 10 of the edit is the file's frame 20.
  LONG start = 10, length = 10;
  PAVISTREAM cut = nullptr;
  // The edit now holds file frames 0..9 and 20..49, so its positions from 10 on lie 10 below the
  // file's.
  ASSERT_EQ(EditStreamCut(edit, &start, &length, &cut), 0);
  EXPECT_EQ(AVIStreamLength(edit), kFrames - 10);
  EXPECT_EQ(AVIStreamLength(cut), 10);
  PGETFRAME frames = AVIStreamGetFrameOpen(edit, nullptr);
  ASSERT_NE(frames, nullptr);
  auto* dib = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(frames, 10));
  ASSERT_NE(dib, nullptr);
  EXPECT_LT(MeanDiff(dib, FfmpegFrame(Clip(), 20)), 2.0);
  EXPECT_EQ(AVIStreamGetFrame(frames, kFrames - 10), nullptr);
  AVIStreamGetFrameClose(frames);

  // Paste the cut part at the front: frame 0 is the file's frame 10 and
  // frame 10 the file's frame 0.
  LONG pos = 0, pasted = 0;
  // Length -1 pastes the whole cut stream, and pasted reports how many samples that was.
  ASSERT_EQ(EditStreamPaste(edit, &pos, &pasted, cut, 0, -1), 0);
  EXPECT_EQ(pasted, 10);
  EXPECT_EQ(AVIStreamLength(edit), kFrames);
  frames = AVIStreamGetFrameOpen(edit, nullptr);
  ASSERT_NE(frames, nullptr);
  // The order is now file frames 10..19, 0..9, 20..49; from position 20 on both counts agree
  // again, hence 25 and 25.
  for (auto [at, original] : {std::pair{0, 10}, {9, 19}, {10, 0}, {25, 25}}) {
    dib = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(frames, at));
    ASSERT_NE(dib, nullptr) << at;
    EXPECT_LT(MeanDiff(dib, FfmpegFrame(Clip(), original)), 2.0) << at;
  }
  AVIStreamGetFrameClose(frames);

  PAVISTREAM clone = nullptr;
  ASSERT_EQ(EditStreamClone(edit, &clone), 0);
  EXPECT_EQ(AVIStreamLength(clone), kFrames);
  // Out of range and a file stream (not editable).
  start = kFrames;
  length = 1;
  EXPECT_EQ(EditStreamCopy(edit, &start, &length, nullptr), AVIERR_BADPARAM);
  AVIStreamRelease(clone);
  AVIStreamRelease(cut);
  AVIStreamRelease(edit);
}

TEST_F(AviFile, SoundEditAndMismatchedPaste) {
  PAVISTREAM audio = Stream(streamtypeAUDIO);
  PAVISTREAM video = Stream(streamtypeVIDEO);
  PAVISTREAM edit = nullptr;
  ASSERT_EQ(CreateEditableStream(&edit, audio), 0);
  LONG start = 0, length = 44100;
  PAVISTREAM cut = nullptr;
  // Removing the first 44100 samples, one second, makes sample 0 of the edit the file's sample
  // 44100.
  ASSERT_EQ(EditStreamCut(edit, &start, &length, &cut), 0);
  std::vector<uint8_t> a(400), b(400);
  LONG bytes = 0, samples = 0;
  ASSERT_EQ(AVIStreamRead(edit, 0, 100, a.data(), 400, &bytes, &samples), 0);
  ASSERT_EQ(AVIStreamRead(audio, 44100, 100, b.data(), 400, &bytes, &samples), 0);
  EXPECT_EQ(a, b);
  LONG pos = 0, pasted = 0;
  // Pictures cannot go into a sound stream, and the stream taken straight from the file cannot be
  // cut; both give the same error.
  EXPECT_EQ(EditStreamPaste(edit, &pos, &pasted, video, 0, -1), AVIERR_UNSUPPORTED);
  EXPECT_EQ(EditStreamCut(audio, &start, &length, nullptr), AVIERR_UNSUPPORTED);
  AVIStreamRelease(cut);
  AVIStreamRelease(edit);
  AVIStreamRelease(video);
  AVIStreamRelease(audio);
}

TEST(AviFileOpen, Errors) {
  MakeFixtures();
  AVIFileInit();
  // The files exist except missing.avi, so each error has its own cause: no file, no AVI
  // structure, another container, or a mode that writes.
  struct Case {
    std::string path;
    UINT mode;
    HRESULT result;
  } cases[] = {
      {Root() + "/missing.avi", OF_READ, AVIERR_FILEOPEN},           {Root() + "/text.avi", OF_READ, AVIERR_BADFORMAT},
      {Root() + "/clip.mp4", OF_SHARE_DENY_WRITE, AVIERR_BADFORMAT}, {Root() + "/clip.avi", OF_WRITE, AVIERR_READONLY},
      {Root() + "/clip.avi", OF_CREATE | OF_WRITE, AVIERR_READONLY},
  };
  for (const auto& c : cases) {
    PAVIFILE f = reinterpret_cast<PAVIFILE>(1);
    EXPECT_EQ(AVIFileOpenW(&f, Win(c.path).c_str(), c.mode, nullptr), c.result) << c.path;
    EXPECT_EQ(f, nullptr);
  }
  EXPECT_EQ(AVIFileOpenW(nullptr, L"Z:\\x.avi", 0, nullptr), AVIERR_BADPARAM);
  AVIFILEINFOW fi;
  // Null handles get an error value that suits the return type: a code, -1 or a null pointer.
  EXPECT_EQ(AVIFileInfoW(nullptr, &fi, sizeof fi), AVIERR_BADHANDLE);
  EXPECT_EQ(AVIStreamLength(nullptr), -1);
  EXPECT_EQ(AVIStreamGetFrame(nullptr, 0), nullptr);
  EXPECT_EQ(AVIStreamGetFrameClose(nullptr), AVIERR_BADHANDLE);
  AVIFileExit();
}

TEST(AviFileOpen, TruncatedFileFailsOrGivesNoFrames) {
  MakeFixtures();
  PAVIFILE f = nullptr;
  // Both outcomes pass: the open may refuse the cut file, or accept its headers and then give no
  // picture.
  HRESULT hr = AVIFileOpenW(&f, Win(Root() + "/short.avi").c_str(), OF_READ, nullptr);
  if (FAILED(hr)) {
    EXPECT_EQ(hr, AVIERR_BADFORMAT);
    EXPECT_EQ(f, nullptr);
    return;
  }
  // The headers survived: the pictures behind them are missing.
  PAVISTREAM s = nullptr;
  if (AVIFileGetStream(f, &s, streamtypeVIDEO, 0) == 0) {
    PGETFRAME frames = AVIStreamGetFrameOpen(s, nullptr);
    if (frames) {
      EXPECT_EQ(AVIStreamGetFrame(frames, 40), nullptr);
      AVIStreamGetFrameClose(frames);
    }
    AVIStreamRelease(s);
  }
  AVIFileRelease(f);
}

TEST(AviFileOpen, WaveFileIsOneSoundStream) {
  MakeFixtures();
  PAVIFILE f = nullptr;
  std::string wav = Root() + "/tone.wav";
  ASSERT_EQ(AVIFileOpenW(&f, Win(wav).c_str(), OF_READ, nullptr), 0);
  auto soxSamples = RunTool({"sox", "--i", "-s", wav});
  PAVISTREAM s = nullptr;
  ASSERT_EQ(AVIFileGetStream(f, &s, 0, 0), 0);
  AVISTREAMINFOW si{};
  ASSERT_EQ(AVIStreamInfoW(s, &si, sizeof si), 0);
  EXPECT_EQ(si.fccType, streamtypeAUDIO);
  // Half a second at 22050 Hz is 11025 samples; sox ends its count with a line break, hence the
  // added one.
  EXPECT_EQ(std::to_string(si.dwLength) + "\n", soxSamples.out);
  EXPECT_EQ(si.dwSampleSize, 2u);
  PAVISTREAM none = nullptr;
  EXPECT_EQ(AVIFileGetStream(f, &none, streamtypeVIDEO, 0), AVIERR_NODATA);
  AVIStreamRelease(s);
  AVIFileRelease(f);
}

}  // namespace
