// The picture tracks drawn from the slide show's picture source: a track
// of a folder of two pictures fills the target with the picture it shows
// (beside ImageMagick's resize of the picture as djpeg decodes it), the
// source's current picture follows the show, and a source without
// pictures draws nothing and answers failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Threads.h"
#include "video/PackedPicture.h"
#include "video/PixelRoutines.h"
#include "video/files/AviTracks.h"
#include "visuals/pictures/PictureTrackSource.h"
#include "visuals/pictures/VideoBitmap.h"

namespace {

using sonvera::testing::RunTool;

std::atomic<DWORD> g_now{300000};
DWORD FakeNow() { return g_now.load(); }

std::vector<UINT> g_messages;
void RecordMessage(UINT id, const wchar_t*) { g_messages.push_back(id); }

constexpr int kPictureW = 128, kPictureH = 96;

// A packed 24-bit target filled with one byte.
struct STarget {
  BITMAPINFOHEADER* header = nullptr;
  int width, height;
  STarget(int w, int h, BYTE fill) : width(w), height(h) {
    CreatePackedPicture(&header, w, h, 24);
    std::fill(PackedPicturePixels(header), PackedPicturePixels(header) + Bytes(), fill);
  }
  ~STarget() { ReleasePackedPicture(header); }
  size_t Bytes() const { return static_cast<size_t>(Row24(width)) * height; }
  bool AllBytes(BYTE value) const {
    const BYTE* p = PackedPicturePixels(header);
    return std::all_of(p, p + Bytes(), [value](BYTE b) { return b == value; });
  }
};

// The largest difference of a packed bottom-up picture from a top-down
// RGB picture of its size; 1000 when the sizes differ.
int Worst(const BITMAPINFOHEADER* picture, const std::string& rgb) {
  if (picture == nullptr) return 1000;
  const int w = picture->biWidth, h = std::abs(picture->biHeight);
  if (rgb.size() != static_cast<size_t>(w) * h * 3) return 1000;
  const BYTE* bits = reinterpret_cast<const BYTE*>(picture) + picture->biSize;
  int worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int row = picture->biHeight > 0 ? h - 1 - y : y;
        const int mine = bits[static_cast<size_t>(row) * Row24(w) + x * 3 + (2 - c)];
        const int theirs = static_cast<uint8_t>(rgb[(static_cast<size_t>(y) * w + x) * 3 + c]);
        worst = std::max(worst, std::abs(mine - theirs));
      }
  return worst;
}

class PictureTrack : public ::testing::Test {
 protected:
  void SetUp() override {
    m_clock = SetSlideShowClock(&FakeNow);
    m_message = SetSlideShowMessage(&RecordMessage);
    g_messages.clear();
    g_now = kStart;
    folder = sonvera::testing::TestRoot() + "/picture-track";
    RunTool({"rm", "-rf", folder});
    RunTool({"mkdir", "-p", folder, folder + "/empty", folder + "/broken"});
    RunTool({"sh", "-c", "echo kein Bild > '" + folder + "/broken/x.jpg'"});
    // Two pictures far apart in colour everywhere, with detail for the
    // scaling to show.
    const char* patterns[2] = {"gradient:red-yellow", "gradient:navy-lime"};
    for (int i = 0; i < 2; ++i) {
      const std::string jpeg = folder + "/" + std::to_string(i + 1) + ".jpg";
      const auto made = RunTool({"convert", "-size", std::to_string(kPictureW) + "x" + std::to_string(kPictureH),
                                 patterns[i], "-depth", "8", "-quality", "92", jpeg});
      ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    slot.picture.slideShowOn = 1;
    slot.picture.fadeOn = 0;
    slot.picture.displaySeconds = 5;
    slot.picture.picturePath = Win(folder + "/1.jpg");
  }
  void TearDown() override {
    SetPictureTrackSource(nullptr);
    CThreadManager::ShutdownInstance();
    SetSlideShowClock(m_clock);
    SetSlideShowMessage(m_message);
  }
  // Picture n as djpeg decodes it, resized by ImageMagick to w x h (area
  // averaging), as top-down RGB bytes.
  std::string Expected(int n, int w, int h) {
    const std::string jpeg = folder + "/" + std::to_string(n) + ".jpg";
    const auto r = RunTool({"sh", "-c",
                            "djpeg -ppm '" + jpeg + "' | convert ppm:- -filter Box -resize " + std::to_string(w) + "x" +
                                std::to_string(h) + "! -depth 8 rgb:-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

  static constexpr DWORD kStart = 300000;
  SlideShowClock m_clock = nullptr;
  SlideShowMessage m_message = nullptr;
  std::string folder;
  SVideoSlot slot;
};

// The show's first picture, then after its five seconds the second, each
// filling a target of half its size; the current picture is the one
// drawn, and a track without pictures of its own shows it over the whole
// target.
TEST_F(PictureTrack, ATrackOfTwoPicturesShowsTheCurrentOneOverTheWholeTarget) {
  CVideoBitmap store;
  PictureTrackSource source(&store);
  SetPictureTrackSource(&source);
  EXPECT_EQ(source.GetCurrentPicture(), nullptr) << "nothing drawn yet";
  const std::string half[2] = {Expected(1, 64, 48), Expected(2, 64, 48)};
  const std::string full[2] = {Expected(1, kPictureW, kPictureH), Expected(2, kPictureW, kPictureH)};
  for (int shown = 0; shown < 2; ++shown) {
    g_now = kStart + static_cast<DWORD>(shown) * 5001;
    STarget target(64, 48, 0);
    SPictureTrackState state;
    state.slot = &slot;
    state.pictureCount = 1;
    // The preview shows at once; the frames that follow have the picture
    // at full quality once its thread has decoded it.
    store.Lock();
    ASSERT_EQ(RenderPictureTrack(target.header, 64, 48, state, nullptr), 1) << "picture " << shown + 1;
    for (int wait = 0; wait < 400 && state.picture != nullptr && state.picture->biWidth != kPictureW; ++wait) {
      store.Unlock();
      Sleep(25);
      store.Lock();
      ASSERT_EQ(RenderPictureTrack(target.header, 64, 48, state, nullptr), 1) << "picture " << shown + 1;
    }
    EXPECT_NE(state.picture, nullptr);
    EXPECT_LE(Worst(target.header, half[shown]), 3) << "picture " << shown + 1;
    EXPECT_GT(Worst(target.header, half[1 - shown]), 100) << "picture " << shown + 1 << " is not the other";
    // The source's current picture is the one drawn, at its own size.
    const BITMAPINFOHEADER* current = source.GetCurrentPicture();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current, state.picture);
    EXPECT_LE(Worst(current, full[shown]), 3) << "picture " << shown + 1;
    store.Unlock();
    EXPECT_EQ(source.GetCurrentPath(), Win(folder + "/" + std::to_string(shown + 1) + ".jpg"));
  }
  // A track that names no picture shows the current picture over the whole
  // target, at the picture's size and at half of it.
  SVideoSlot bare;
  for (int w : {kPictureW, kPictureW / 2}) {
    const int h = w * 3 / 4;
    STarget target(w, h, 0);
    SPictureTrackState state;
    state.slot = &bare;
    store.Lock();
    ASSERT_EQ(RenderPictureTrack(target.header, w, h, state, nullptr), 1) << w;
    EXPECT_EQ(state.picture, source.GetCurrentPicture());
    EXPECT_LE(Worst(target.header, w == kPictureW ? full[1] : half[1]), 3) << w;
    store.Unlock();
  }
  EXPECT_EQ(bare.picture.slideShowId, 0) << "the bare track asks the store for no show of its own";
  EXPECT_TRUE(g_messages.empty());
}

// Nothing to show: every case answers 0, leaves the target as it was and
// leaves the source without a current picture.
TEST_F(PictureTrack, WithoutPicturesNothingIsDrawnAndTheAnswerIsFailure) {
  struct SCase {
    const char* name;
    bool installed;    // the source is installed
    bool withSlot;     // the state names the track's slot
    int pictureCount;  // the track names pictures of its own
    std::string path;  // the track's picture or folder
    UINT message;      // the message the show gives (0 none)
  };
  const SCase cases[] = {
      {"no source", false, true, 1, folder + "/1.jpg", 0},
      {"empty source, bare track", true, true, 0, "", 0},
      {"no slot", true, false, 1, folder + "/1.jpg", 0},
      {"folder without pictures", true, true, 1, folder + "/empty/none.jpg", kSlideShowNoFolder},
      {"picture that does not load", true, true, 1, folder + "/broken/x.jpg", kSlideShowNoPicture},
  };
  for (const SCase& c : cases) {
    g_messages.clear();
    CVideoBitmap store;
    PictureTrackSource source(&store);
    SetPictureTrackSource(c.installed ? &source : nullptr);
    SVideoSlot track;
    track.picture.slideShowOn = 1;
    track.picture.picturePath = c.path.empty() ? std::wstring() : Win(c.path);
    STarget target(80, 60, 0x5A);
    SPictureTrackState state;
    state.slot = c.withSlot ? &track : nullptr;
    state.pictureCount = c.pictureCount;
    store.Lock();
    EXPECT_EQ(RenderPictureTrack(target.header, 80, 60, state, nullptr), 0) << c.name;
    EXPECT_EQ(state.picture, nullptr) << c.name;
    EXPECT_TRUE(target.AllBytes(0x5A)) << c.name << ": the target was drawn on";
    EXPECT_EQ(source.GetCurrentPicture(), nullptr) << c.name;
    // Asked again as a bare track, the source still has nothing to give.
    SPictureTrackState bare;
    bare.slot = &track;
    EXPECT_EQ(RenderPictureTrack(target.header, 80, 60, bare, nullptr), 0) << c.name;
    EXPECT_TRUE(target.AllBytes(0x5A)) << c.name;
    store.Unlock();
    if (c.message != 0) {
      EXPECT_NE(std::find(g_messages.begin(), g_messages.end(), c.message), g_messages.end()) << c.name;
    } else {
      EXPECT_TRUE(g_messages.empty()) << c.name;
    }
  }
}

// The current picture goes when the track shown last has none: a good
// track, then a track of a picture that does not load.
TEST_F(PictureTrack, TheCurrentPictureIsNoneOnceTheShownTrackHasNone) {
  CVideoBitmap store;
  PictureTrackSource source(&store);
  SetPictureTrackSource(&source);
  STarget target(64, 48, 0);
  SPictureTrackState state;
  state.slot = &slot;
  state.pictureCount = 1;
  store.Lock();
  ASSERT_EQ(RenderPictureTrack(target.header, 64, 48, state, nullptr), 1);
  EXPECT_NE(source.GetCurrentPicture(), nullptr);
  SVideoSlot broken;
  broken.picture.slideShowOn = 0;
  broken.picture.picturePath = Win(folder + "/broken/x.jpg");
  SPictureTrackState failing;
  failing.slot = &broken;
  failing.pictureCount = 1;
  EXPECT_EQ(RenderPictureTrack(target.header, 64, 48, failing, nullptr), 0);
  EXPECT_EQ(source.GetCurrentPicture(), nullptr);
  EXPECT_EQ(source.GetCurrentPath(), L"");
  store.Unlock();
}

}  // namespace
