// The AVI stream table of an arrangement's video tracks, over clips ffmpeg
// makes here: a full table, ranges taken out with the streams and tracks
// behind them moved down, the probe's three answers, and frames drawn for
// the engine beside ffmpeg's own decode of the same index.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "video/PackedPicture.h"
#include "video/files/AviTracks.h"

using sonvera::testing::RunTool;

namespace {

// The tests run the AVI stream table over clips that the fixture makes once for the suite. Each
// test starts with an empty table; Load hands it and the arrangement's tracks to LoadAviFile, and
// the checks then look at the stream indices left in both. Error boxes go through CatchBox into
// the list behind Boxes(), so a test can count them and read their ids. Drawn pictures are packed
// 24-bit blocks that MeanDiff compares with FfmpegFrame's raw decode of the same frame number. The
// process id in the folder name keeps runs side by side out of each other's clips.
BITMAPINFOHEADER* NewPicture(int w, int h) {
  BITMAPINFOHEADER* p = nullptr;
  CreatePackedPicture(&p, w, h, 24);
  return p;
}

std::string Root() { return sonvera::testing::TestRoot() + "/avitracks-" + std::to_string(getpid()); }
std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

// An ASSERT leaves just the function it stands in, so after a failed run the caller goes on to its
// next clip. With -y an existing output is overwritten and ffmpeg does not stop to ask.
void Ffmpeg(std::vector<std::string> args) {
  std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = RunTool(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// A file that cannot be opened gives an empty vector; MeanDiff answers that with its large value,
// so the comparison fails there.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// The callback gets no context to write into, so the list is a static reached through this
// function. It outlives a single test and has to be cleared before boxes are counted.
std::vector<std::pair<UINT, std::wstring>>& Boxes() {
  static std::vector<std::pair<UINT, std::wstring>> boxes;
  return boxes;
}
void CatchBox(UINT id, const std::wstring& text) { Boxes().emplace_back(id, text); }

class AviTracks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::filesystem::create_directories(Root());
    // 2 seconds at 25 frames are 50 frames, so the last index is 49; the limit and rendering tests
    // rest on that number.
    Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-c:v", "mpeg4", "-q:v", "2",
            Root() + "/one.avi"});
    // The three -map options are needed because ffmpeg by itself would pick one video stream for
    // the output. The widths 64, 80 and 96 differ so that track.width tells which stream was read
    // last.
    Ffmpeg({"-f", "lavfi", "-i", "color=c=red:size=64x48:rate=10:duration=1", "-f", "lavfi", "-i",
            "color=c=green:size=80x60:rate=10:duration=1", "-f", "lavfi", "-i",
            "color=c=blue:size=96x72:rate=10:duration=1", "-map", "0:v", "-map", "1:v", "-map", "2:v", "-c:v",
            "mjpeg", Root() + "/three.avi"});
    std::ofstream(Root() + "/text.avi") << std::string(300, 'x');
  }
  // The box hook is shared by the whole process. The one found here is kept so that TearDown can
  // put it back.
  void SetUp() override {
    Boxes().clear();
    previous_ = SetAviErrorBox(CatchBox);
  }
  // The table is released while CatchBox is still installed, so a box opened by the release would
  // still land in the list.
  void TearDown() override {
    ReleaseAviTable(table_);
    SetAviErrorBox(previous_);
  }
  // The track's old range is copied out before the call because the track itself is handed over to
  // be refilled. A track loaded a second time thereby names the streams it gives up.
  void Load(const std::string& name, SAviTrackParams& track) {
    int first = track.firstStream, last = track.endStream;
    LoadAviFile(Win(Root() + "/" + name).c_str(), first, last, track, table_, tracks_);
  }
  SAviTable table_;
  SArrangementTrack tracks_[kArrangementTracks];
  AviErrorBox previous_ = nullptr;
};

TEST_F(AviTracks, LoadingFillsTheTrackFromTheStream) {
  SAviTrackParams track;
  // The limits lie outside the clip on the wrong sides: 1000 is above the last frame 49 and -5
  // below the first frame 0. Each must be pulled to the nearer end.
  track.lowLimit = 1000;
  track.highLimit = -5;
  // The ranges get the same treatment. Indices 3 and 7 are the samples checked below, so kRanges
  // has to stay above 7.
  for (int r = 0; r < SAviTrackParams::kRanges; ++r) {
    track.rangeLow[r] = 2000;
    track.rangeHigh[r] = -100;
  }
  Load("one.avi", track);
  EXPECT_TRUE(Boxes().empty());
  ASSERT_EQ(table_.count, 1);
  EXPECT_EQ(track.firstStream, 0);
  // endStream is one past the last stream: 0 to 1 holds a single stream.
  EXPECT_EQ(track.endStream, 1);
  EXPECT_NE(track.flags & SAviTrackParams::kOwnsAviStreams, 0u);
  EXPECT_EQ(track.firstFrame, 0);
  EXPECT_EQ(track.lastFrame, 49);
  EXPECT_EQ(track.lowLimit, 49) << "lowered to the last frame";
  EXPECT_EQ(track.highLimit, 0) << "raised to the first frame";
  EXPECT_EQ(track.rangeLow[3], 49);
  EXPECT_EQ(track.rangeHigh[7], 0);
  EXPECT_FLOAT_EQ(track.frameRate, 25.0f);
  EXPECT_EQ(track.width, 160);
  EXPECT_EQ(track.height, 120);
  EXPECT_NE(table_.frames[0], nullptr);
  EXPECT_NE(table_.drawDibs[0], nullptr);
  EXPECT_EQ(table_.firstVideo, 0);
  // Asking also resets the mark, so the second call in a row answers false.
  EXPECT_TRUE(TakeAviTableChanged());
  EXPECT_FALSE(TakeAviTableChanged());
}

TEST_F(AviTracks, AFullTableTakesTwoOfThreeStreamsAndSaysSo) {
  // Each load needs its own track. One track used 28 times would replace its stream each time, and
  // the count would stay at 1.
  std::vector<SAviTrackParams> fill(28);
  for (auto& t : fill) Load("one.avi", t);
  ASSERT_EQ(table_.count, 28);
  SAviTrackParams track;
  // The table holds 30: with 28 taken, the first two of the three streams get indices 28 and 29
  // and the third is dropped. The load keeps what fitted, so the range is 28 to 30 and one box
  // reports the limit.
  Load("three.avi", track);
  EXPECT_EQ(table_.count, 30);
  EXPECT_EQ(track.firstStream, 28);
  EXPECT_EQ(track.endStream, 30);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].first, 12099u);
  EXPECT_EQ(Boxes()[0].second, L"Maximum number of Avi-Streams.");
  EXPECT_EQ(track.width, 80) << "the last stream added was the second";
  for (int i = 0; i < 30; ++i) EXPECT_NE(table_.frames[i], nullptr) << i;
}

TEST_F(AviTracks, RemovingARangeMovesTheStreamsAndTracksBehindIt) {
  SAviTrackParams a, b;
  Load("three.avi", a);                                // 0, 1, 2
  Load("three.avi", b);                                // 3, 4, 5
  ASSERT_EQ(table_.count, 6);
  // The pointers are kept to show that the entries are moved as they are and not opened again.
  PAVISTREAM s4 = table_.streams[4], s5 = table_.streams[5];
  PGETFRAME f4 = table_.frames[4];
  // Track 0 lies before the removed range and must not change. Track 1 lies behind it and moves
  // down by the two removed streams, from 4 and 5 to 2 and 3.
  tracks_[0] = {SArrangementTrack::kAviKind, 0, 1};
  tracks_[1] = {SArrangementTrack::kAviKind, 4, 5};
  tracks_[2] = {1, 4, 5};  // not an AVI track
  SAviTrackParams owner;
  // The flag alone gives this record the right to remove streams; it has loaded none itself.
  owner.flags = SAviTrackParams::kOwnsAviStreams;
  // The end is exclusive: entries 2 and 3 go, and entries 4 and 5 take their places.
  RemoveAviStreams(owner, 2, 4, table_, tracks_);
  EXPECT_EQ(table_.count, 4);
  EXPECT_EQ(table_.streams[2], s4);
  EXPECT_EQ(table_.streams[3], s5);
  EXPECT_EQ(table_.frames[2], f4);
  // The places left at the end must be cleared. A pointer still standing here would be a second
  // one to the stream now held at index 2.
  EXPECT_EQ(table_.streams[4], nullptr);
  EXPECT_EQ(table_.streams[5], nullptr);
  EXPECT_EQ(tracks_[0].firstStream, 0);
  EXPECT_EQ(tracks_[1].firstStream, 2);
  EXPECT_EQ(tracks_[1].lastStream, 3);
  EXPECT_EQ(tracks_[2].firstStream, 4) << "other kinds stay";
  // Both ends become -1, so the owner no longer points at indices that now belong to other
  // streams.
  EXPECT_EQ(owner.firstStream, -1);
  EXPECT_EQ(owner.endStream, -1);
  // A track that owns no streams removes nothing.
  SAviTrackParams stranger;
  RemoveAviStreams(stranger, 0, 2, table_, tracks_);
  EXPECT_EQ(table_.count, 4);
}

TEST_F(AviTracks, ReloadingATrackReplacesItsStreams) {
  SAviTrackParams track;
  Load("three.avi", track);
  ASSERT_EQ(table_.count, 3);
  // The track still names streams 0 to 3 and owns them, so they are taken out. Without that the
  // count would be 4 and the new stream would not be at index 0.
  Load("one.avi", track);
  EXPECT_EQ(table_.count, 1);
  EXPECT_EQ(track.firstStream, 0);
  EXPECT_EQ(track.width, 160);
}

TEST_F(AviTracks, TheProbeAnswersMissingNotAviAndAvi) {
  struct SCase {
    const char* name;
    int result;
    UINT box;  // 0: none
  };
  // A missing file is told apart by -1 and opens no box; a file that is there but is no AVI gives
  // 0 and one box.
  const SCase cases[] = {{"missing.avi", -1, 0}, {"text.avi", 0, 12093}, {"one.avi", 1, 0}, {"three.avi", 1, 0}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    Boxes().clear();
    EXPECT_EQ(ProbeAviFile(Win(Root() + "/" + c.name).c_str()), c.result);
    if (c.box == 0) {
      EXPECT_TRUE(Boxes().empty());
    } else {
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].first, c.box);
      EXPECT_EQ(Boxes()[0].second, L"Cannot read file. File has wrong format or is damaged.");
    }
  }
  // A file that does not load adds nothing and says so.
  Boxes().clear();
  SAviTrackParams track;
  Load("text.avi", track);
  EXPECT_EQ(table_.count, 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].first, 12093u);
}

TEST(AviErrors, TheTableOfTexts) {
  struct SCase {
    HRESULT code;
    UINT id;
  };
  // Several results share a text: 12000 stands for two of them and 12097 for four.
  const SCase cases[] = {{REGDB_E_CLASSNOTREG, 12098}, {AVIERR_BADFORMAT, 12093}, {AVIERR_MEMORY, 12094},
                         {AVIERR_FILEREAD, 12095},     {AVIERR_FILEOPEN, 12096},  {AVIERR_UNSUPPORTED, 12000},
                         {AVIERR_BADFLAGS, 12000},     {AVIERR_BADSIZE, 12097},   {AVIERR_CANTCOMPRESS, 12097},
                         {AVIERR_ERROR, 12097},        {AVIERR_NODATA, 12097}};
  Boxes().clear();
  // This test runs without the fixture, so it installs the hook and puts the old one back itself.
  AviErrorBox previous = SetAviErrorBox(CatchBox);
  for (const SCase& c : cases) {
    EXPECT_EQ(AviErrorText(c.code).id, c.id) << std::hex << c.code;
    // Cleared after the lookup, so the count below covers ShowAviError alone.
    Boxes().clear();
    ShowAviError(c.code);
    EXPECT_EQ(Boxes().size(), 1u) << "one box for a listed result";
  }
  Boxes().clear();
  ShowAviError(2);  // not listed: the unknown error, then the system's text for 2
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].second, L"Unknown Error.");
  EXPECT_EQ(Boxes()[1].second, L"No such file or directory");
  Boxes().clear();
  ShowAviError(0);
  EXPECT_TRUE(Boxes().empty());
  SetAviErrorBox(previous);
}

// Mean absolute difference of a bottom-up packed 24-bit picture's region
// (x, y from the top, w × h) and top-down BGR rows of w × h.
double MeanDiff(const BITMAPINFOHEADER* dib, int x0, int y0, int w, int h, const std::vector<uint8_t>& topDown) {
  const int H = dib->biHeight;
  // Rows of the packed picture are padded to the stride, while ffmpeg's raw rows follow each other
  // without padding. The two sides therefore need different row steps.
  const int stride = static_cast<int>(PackedPictureStride(dib->biWidth, 24));
  const auto* pixels = reinterpret_cast<const uint8_t*>(dib) + dib->biSize;
  // A frame ffmpeg did not deliver has the wrong size. The huge answer fails the comparison and
  // keeps the loop from reading past the vector.
  if (topDown.size() != size_t(w) * h * 3) return 1e9;
  double sum = 0;
  // x counts bytes, not pixels, and the packed rows are taken from the bottom. In a picture 240
  // high with y0 = 60, the first row compared is 240 - 1 - 60 = 179; with x0 = 80 it starts 240
  // bytes in.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x)
      sum += std::abs(int(pixels[size_t(H - 1 - (y0 + y)) * stride + x0 * 3 + x]) - int(topDown[size_t(y) * w * 3 + x]));
  return sum / (double(w) * h * 3);
}

// The backslash keeps the comma inside the select expression; a bare one would end the filter. The
// frame number and the size are both in the output's name, so pictures of different requests do
// not overwrite each other. An EXPECT is used because ASSERT cannot leave a function that returns
// a value.
std::vector<uint8_t> FfmpegFrame(const std::string& file, int n, const std::string& size) {
  const std::string out = Root() + "/frame" + std::to_string(n) + "-" + size + ".bgr";
  auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-i", file, "-vf",
                    "select=eq(n\\," + std::to_string(n) + "),scale=" + size + ":flags=bilinear", "-vframes", "1",
                    "-f", "rawvideo", "-pix_fmt", "bgr24", out});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return ReadAll(out);
}

TEST_F(AviTracks, RenderedFramesAreFfmpegsPicturesOfTheIndex) {
  SAviTrackParams track;
  Load("one.avi", track);
  ASSERT_EQ(table_.count, 1);
  BITMAPINFOHEADER* target = NewPicture(160, 120);
  ASSERT_NE(target, nullptr);
  SAviTrackState state;
  state.firstStream = 0;
  state.endStream = 1;
  // The last step goes back from 49 to 5, so drawing must also work against the order of the
  // stream.
  for (int n : {0, 17, 49, 5}) {
    SCOPED_TRACE(n);
    // A pending frame is a request: rendering makes it the current frame and clears the mark,
    // which the two checks after the call confirm.
    state.pending = true;
    state.pendingFrame = n;
    ASSERT_EQ(RenderAviFrames(target, 160, 120, state, table_, false), 1);
    EXPECT_EQ(state.currentFrame, n);
    EXPECT_FALSE(state.pending);
    // The bound is a mean difference per colour byte of at most 3 in 255, which leaves room for
    // rounding between two decoders' colour conversions but not for a different picture.
    EXPECT_LT(MeanDiff(target, 0, 0, 160, 120, FfmpegFrame(Root() + "/one.avi", n, "160:120")), 3.0);
  }
  // Past the stream's end nothing is drawn.
  state.currentFrame = 50;
  // Index 50 is the first one past the 50 frames. Nothing is pending any more, so currentFrame is
  // taken as it stands.
  EXPECT_EQ(RenderAviFrames(target, 160, 120, state, table_, false), 0);
  ReleasePackedPicture(target);
}

TEST_F(AviTracks, TheQuarterSizeFrameSitsInTheCentre) {
  SAviTrackParams track;
  Load("one.avi", track);
  BITMAPINFOHEADER* target = NewPicture(320, 240);
  SAviTrackState state;
  state.firstStream = 0;
  state.endStream = 1;
  state.currentFrame = 10;
  state.flags = SAviTrackState::kQuarterSize;
  ASSERT_EQ(RenderAviFrames(target, 320, 240, state, table_, false), 1);
  // The 160 by 120 picture in a 320 by 240 target starts at (320 - 160) / 2 = 80 and (240 - 120) /
  // 2 = 60.
  EXPECT_LT(MeanDiff(target, 80, 60, 160, 120, FfmpegFrame(Root() + "/one.avi", 10, "160:120")), 3.0);
  // The block of zeros matches only because the new picture starts out black and the drawing stays
  // inside its own rectangle.
  EXPECT_EQ(MeanDiff(target, 0, 0, 80, 60, std::vector<uint8_t>(80 * 60 * 3, 0)), 0.0) << "the corner stays as it was";
  ReleasePackedPicture(target);
}

TEST_F(AviTracks, AnEmptyEntryIsWrittenOnceAndOpensNoBox) {
  SAviTrackParams track;
  Load("three.avi", track);
  // The table's reference is given back before the entry is cleared; clearing it first would lose
  // the pointer and leak the stream.
  AVIStreamRelease(table_.streams[0]);
  table_.streams[0] = nullptr;
  BITMAPINFOHEADER* target = NewPicture(64, 48);
  SAviTrackState state;
  state.firstStream = 0;
  state.endStream = 3;
  // Each of the five calls walks over the empty entry 0 again and has to go on to streams 1 and 2.
  for (int frame = 0; frame < 5; ++frame) {
    state.currentFrame = frame;
    EXPECT_EQ(RenderAviFrames(target, 64, 48, state, table_, true), 1) << "the later streams still draw";
  }
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(table_.missingStreamLogged);
  ReleasePackedPicture(target);
}

}  // namespace
