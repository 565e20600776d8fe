/*
 * Runs the video source manager over fake readers that log each call, then over a clip made with
 * ffmpeg. SetUp installs the fake factory, so AddSource and GetFrame end in a reader whose opens,
 * reads and closes land in g_events, where their order can be compared. g_frameCount and
 * g_failReadAt steer the fakes and are reset with the log before each test. The last test takes
 * the factory out again and tells real decoded frames apart by their grey level.
 */
#include "video/VideoSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "video/PackedPicture.h"

namespace {

// What the fake readers did, in order.
std::vector<std::string> g_events;
int g_frameCount = 10;
// Index whose read fails. No test asks for frame -1, so -1 lets every read succeed.
int g_failReadAt = -1;

class CFakeReader : public IVideoFileReader {
 public:
  // The name picks the outcome: "missing" fails with 4, "empty" opens with 0 frames, others get
  // g_frameCount. The event is logged first, so a failed open shows in the log too.
  int Open(const std::wstring& path, SVideoFormat* format) override {
    m_name = std::string(path.begin(), path.end());
    g_events.push_back("open " + m_name);
    if (m_name == "missing") return 4;
    *format = SVideoFormat{8, 4, 25, m_name == "empty" ? 0 : g_frameCount, 0};
    return 0;
  }
  // Builds a packed picture whose first pixel byte is the frame index, so a caller can tell which
  // frame it holds. Failed reads are logged as well.
  int ReadFrame(int index, BYTE* buffer, size_t size) override {
    g_events.push_back("read " + m_name + " " + std::to_string(index));
    if (index == g_failReadAt) return 1;
    BITMAPINFOHEADER* picture = nullptr;
    CreatePackedPicture(&picture, 8, 4, 24);
    PackedPicturePixels(picture)[0] = static_cast<BYTE>(index);
    // The copy stops at the caller's size, so a short buffer is never overrun.
    std::memcpy(buffer, picture, std::min<size_t>(size, picture->biSize + picture->biSizeImage));
    ReleasePackedPicture(picture);
    return 0;
  }
  void Close() override { g_events.push_back("close " + m_name); }

 private:
  std::string m_name;
};

std::unique_ptr<IVideoFileReader> MakeFake() { return std::make_unique<CFakeReader>(); }

class VideoSources : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    g_frameCount = 10;
    g_failReadAt = -1;
    SetVideoFileReaderFactory(&MakeFake);
  }
  void TearDown() override { SetVideoFileReaderFactory(nullptr); }
};

TEST_F(VideoSources, TheSameFrameTwiceReadsTheFileOnce) {
  CVideoSourceManager manager;
  SVideoSlotSource slot;
  ASSERT_EQ(manager.AddSource(L"a", &slot), 1);
  const BITMAPINFOHEADER* first = manager.GetFrame(slot.sourceId, 3);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(PackedPicturePixels(const_cast<BITMAPINFOHEADER*>(first))[0], 3);
  EXPECT_NE(manager.GetFrame(slot.sourceId, 3), nullptr);
  EXPECT_NE(manager.GetFrame(slot.sourceId, 4), nullptr);
  // The second request for frame 3 leaves no event: it was answered from the picture already read.
  EXPECT_EQ(g_events, (std::vector<std::string>{"open a", "read a 3", "read a 4"}));
}

TEST_F(VideoSources, OpeningFillsTheSlot) {
  CVideoSourceManager manager;
  SVideoSlotSource slot;
  ASSERT_EQ(manager.AddSource(L"a", &slot), 1);
  EXPECT_EQ(slot.sourceId, 1);
  EXPECT_EQ(slot.width, 8);
  EXPECT_EQ(slot.height, 4);
  EXPECT_EQ(slot.rate, 25);
  EXPECT_EQ(slot.firstFrame, 0);
  // The last frame is inclusive, so 10 frames end at index 9.
  EXPECT_EQ(slot.lastFrame, 9);
  for (int i = 0; i < SVideoSlotSource::kRanges; ++i) {
    EXPECT_EQ(slot.rangeStart[i], 0);
    EXPECT_EQ(slot.rangeEnd[i], 8);
  }
  SVideoFormat format;
  EXPECT_EQ(manager.GetSourceFormat(&slot, &format), 1);
  EXPECT_EQ(format.frameCount, 10);
}

TEST_F(VideoSources, ASecondSourceForTheSlotClosesTheOldReaderFirstAndGetsANewId) {
  CVideoSourceManager manager;
  SVideoSlotSource slot;
  ASSERT_EQ(manager.AddSource(L"a", &slot), 1);
  const int first = slot.sourceId;
  // The slot still carries the id of "a", which is how the manager knows which source to drop
  // before it opens "b".
  ASSERT_EQ(manager.AddSource(L"b", &slot), 1);
  EXPECT_NE(slot.sourceId, first);
  EXPECT_EQ(g_events, (std::vector<std::string>{"open a", "close a", "open b"}));
  EXPECT_EQ(manager.GetFrame(first, 0), nullptr) << "the old id is gone";
}

TEST_F(VideoSources, SourcesThatDoNotOpenOrFailAReadGiveNoFrames) {
  struct SCase {
    const wchar_t* path;
    int failReadAt;
    int opened;
  };
  const SCase cases[] = {{L"missing", -1, 0}, {L"empty", -1, 0}, {L"a", 2, 1}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.path, c.path + wcslen(c.path)));
    g_failReadAt = c.failReadAt;
    CVideoSourceManager manager;
    SVideoSlotSource slot;
    EXPECT_EQ(manager.AddSource(c.path, &slot), c.opened);
    EXPECT_NE(slot.sourceId, 0) << "listed until removed";
    EXPECT_EQ(manager.GetFrame(slot.sourceId, 2), nullptr);
    // A failed read fails the source for good, other frames included.
    EXPECT_EQ(manager.GetFrame(slot.sourceId, 1), nullptr);
    // Both later queries must answer 0: the first while the failed source is still listed, the
    // second when the slot has no id left.
    SVideoFormat format{1, 1, 1, 1, 1};
    EXPECT_EQ(manager.GetSourceFormat(&slot, &format), 0);
    manager.RemoveSource(&slot);
    EXPECT_EQ(slot.sourceId, 0);
    EXPECT_EQ(manager.GetSourceFormat(&slot, &format), 0);
  }
  // The log runs on through all three cases. Frame 1 was asked for only after a failed open or the
  // failed read of frame 2, so no request for it may have reached a reader.
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "read a 1"), 0);
}

TEST_F(VideoSources, AnFfmpegClipGivesItsFramesByIndex) {
  SetVideoFileReaderFactory(nullptr);
  const std::string clip = sonvera::testing::TestRoot() + "/video-sources-clip.avi";
  // Two seconds at 10 frames a second make 20 pictures, 0 to 19. Each is one flat grey, with luma
  // rising by 10 per picture up to 206.
  const auto made = sonvera::testing::RunTool(
      {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=black:s=32x16:r=10:d=2", "-vf",
       "geq=lum='16+10*N':cb=128:cr=128", "-pix_fmt", "yuv420p", "-c:v", "mpeg4", "-q:v", "1", clip});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  CVideoSourceManager manager;
  SVideoSlotSource slot;
  ASSERT_EQ(manager.AddSource(sonvera::win32::HostToMappedPath(clip), &slot), 1);
  EXPECT_EQ(slot.width, 32);
  EXPECT_EQ(slot.height, 16);
  EXPECT_EQ(slot.rate, 10);
  EXPECT_EQ(slot.lastFrame, 19);
  // Going from 12 back to 3 shows that frames are found by index and not just in file order.
  for (int index : {0, 5, 12, 3}) {
    const BITMAPINFOHEADER* frame = manager.GetFrame(slot.sourceId, index);
    ASSERT_NE(frame, nullptr) << index;
    // Row 8, column 16: 8 rows of 96 bytes plus 48 bytes past the header. The picture is flat, so
    // it does not matter whether rows count from the top or the bottom.
    const BYTE* centre = reinterpret_cast<const BYTE*>(frame) + frame->biSize + 8 * PackedPictureStride(32, 24) + 16 * 3;
    // Limited-range grey 16 + 10 n seen as full-range grey.
    const double expected = (16 + 10 * index - 16) * 255.0 / 219.0;
    // Index 5 expects 50 * 255 / 219, about 58.2. Neighbouring pictures lie about 11.6 apart, so a
    // tolerance of 4 absorbs coding loss but still catches a wrong frame.
    EXPECT_NEAR(centre[1], expected, 4.0) << index;
  }
}

}  // namespace
