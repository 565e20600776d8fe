// The picture store and the slide shows on a clock of the test's own: the
// folder list in name order, the change after the display time, the fade
// levels and the fade partner, pictures shared and kept one second after
// their release, the messages of an empty folder and of pictures that do
// not load.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/PathMapping.h"
#include "visuals/pictures/VideoBitmap.h"

namespace {

using sonvera::testing::RunTool;
using namespace std::chrono_literals;

std::atomic<DWORD> g_now{100000};
DWORD FakeNow() { return g_now.load(); }

std::vector<UINT> g_messages;
void RecordMessage(UINT id, const wchar_t*) { g_messages.push_back(id); }

std::string Folder(const std::string& name) {
  const std::string folder = sonvera::testing::TestRoot() + "/slides-" + name;
  RunTool({"rm", "-rf", folder});
  RunTool({"mkdir", "-p", folder});
  return folder;
}

void MakeJpeg(const std::string& path, const char* colour) {
  const auto r = RunTool({"convert", "-size", "64x48", std::string("xc:") + colour, "-quality", "95", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

std::wstring NameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

// The middle pixel's blue, green and red.
std::array<int, 3> Middle(const BITMAPINFOHEADER* picture) {
  const BYTE* bits = reinterpret_cast<const BYTE*>(picture) + sizeof(BITMAPINFOHEADER);
  const int stride = (picture->biWidth * 3 + 3) & ~3;
  const BYTE* p = bits + static_cast<size_t>(picture->biHeight / 2) * stride + picture->biWidth / 2 * 3;
  return {p[0], p[1], p[2]};
}

class SlideShow : public ::testing::Test {
 protected:
  void SetUp() override {
    m_clock = SetSlideShowClock(&FakeNow);
    m_message = SetSlideShowMessage(&RecordMessage);
    g_messages.clear();
  }
  void TearDown() override {
    SetSlideShowClock(m_clock);
    SetSlideShowMessage(m_message);
    CThreadManager::ShutdownInstance();
  }
  SlideShowClock m_clock = nullptr;
  SlideShowMessage m_message = nullptr;
};

// b.jpg, A.jpg and c.JPG make the list A, b, c; a show started with b
// shows b first.
TEST_F(SlideShow, TheFolderIsListedInNameOrderFromThePictureGiven) {
  const std::string folder = Folder("order");
  MakeJpeg(folder + "/b.jpg", "red");
  MakeJpeg(folder + "/A.jpg", "lime");
  MakeJpeg(folder + "/c.JPG", "blue");
  std::ofstream(folder + "/notes.txt") << "not a picture";
  CVideoBitmap store;
  SVideoSlidePicture entry;
  entry.slideShowOn = 1;
  entry.picturePath = Win(folder + "/b.jpg");
  CSlideShow show(&store, &entry);
  show.BuildList(entry.picturePath);
  ASSERT_EQ(show.GetList().size(), 3u);
  EXPECT_EQ(NameOf(show.GetList()[0]), L"A.jpg");
  EXPECT_EQ(NameOf(show.GetList()[1]), L"b.jpg");
  EXPECT_EQ(NameOf(show.GetList()[2]), L"c.JPG");
  show.Advance();
  EXPECT_EQ(NameOf(show.GetCurrentPath()), L"b.jpg");
  // A folder path of its own (no picture named) starts at the first.
  CSlideShow fromFolder(&store, &entry);
  fromFolder.BuildList(Win(folder) + L"\\");
  fromFolder.Advance();
  EXPECT_EQ(NameOf(fromFolder.GetCurrentPath()), L"A.jpg");
  EXPECT_TRUE(g_messages.empty());
}

// Five seconds a picture with a fade of one second: no fade before 4,000
// ms, the fade level R * 254 / 1000 + 1 with the next picture as its
// partner, the change after 5,000 ms, and round again to the first.
TEST_F(SlideShow, PicturesChangeAfterTheirTimeWithTheFadeBefore) {
  const std::string folder = Folder("timing");
  MakeJpeg(folder + "/1.jpg", "red");
  MakeJpeg(folder + "/2.jpg", "lime");
  MakeJpeg(folder + "/3.jpg", "blue");
  CVideoBitmap store;
  SVideoSlot slot;
  slot.picture.slideShowOn = 1;
  slot.picture.fadeOn = 1;
  slot.picture.displaySeconds = 5;
  slot.picture.fadeMilliseconds = 1000;
  slot.picture.picturePath = Win(folder + "/1.jpg");
  slot.outputWidth = 64;
  slot.outputHeight = 48;
  SVideoPictureRecord record;
  record.width = 64;
  record.height = 48;
  const DWORD start = 100000;
  g_now = start;
  struct SStep {
    DWORD at;           // ms after the start
    int colour;         // 2 red, 1 green, 0 blue: the channel of the shown picture
    int level;          // fade level, 0 for none
    int partnerColour;  // channel of the picture faded in
    DWORD refresh;      // the next refresh asked for, after the start
  };
  const SStep steps[] = {
      {0, 2, 0, -1, 4000},       {3999, 2, 0, -1, 4000},    {4000, 2, 0, -1, 4000},
      {4001, 2, 254, 1, 4021},
      {4500, 2, 128, 1, 4520},   {4999, 2, 1, 1, 5019},     {5001, 1, 0, -1, 9001},
      {10002, 0, 0, -1, 14002},  {15003, 2, 0, -1, 19003},
  };
  for (const SStep& s : steps) {
    g_now = start + s.at;
    store.Lock();
    const BITMAPINFOHEADER* picture = store.GetSlideShowFrame(&record, &slot);
    ASSERT_NE(picture, nullptr) << s.at;
    const auto colour = Middle(picture);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(colour[c] > 128, c == s.colour) << s.at << " channel " << c;
    int level = 0, right = 1;
    const BITMAPINFOHEADER* partner = store.GetNextSlide(0, &level, &right);
    store.Unlock();
    EXPECT_EQ(right, 0);
    if (s.level == 0) {
      EXPECT_EQ(partner, nullptr) << s.at;
    } else {
      ASSERT_NE(partner, nullptr) << s.at;
      EXPECT_EQ(level, s.level) << s.at;
      const auto p = Middle(partner);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(p[c] > 128, c == s.partnerColour) << s.at << " partner " << c;
    }
    EXPECT_EQ(store.GetNextRefresh(), start + s.refresh) << s.at;
    EXPECT_EQ(record.nextRefreshTime, start + s.refresh) << s.at;
  }
  EXPECT_EQ(slot.picture.slideShowId, 1);
  EXPECT_EQ(store.CountSlideShows(), 1);
}

// The same path in two slide slots is loaded once; one picture without
// the folder's list does not change and asks for no refresh.
TEST_F(SlideShow, OnePictureModeAndSharedPictures) {
  const std::string folder = Folder("shared");
  MakeJpeg(folder + "/one.jpg", "red");
  MakeJpeg(folder + "/two.jpg", "blue");
  CVideoBitmap store;
  SVideoSlot first, second;
  for (SVideoSlot* slot : {&first, &second}) {
    slot->picture.slideShowOn = 0;
    slot->picture.picturePath = Win(folder + "/one.jpg");
  }
  SVideoPictureRecord record;
  g_now = 200000;
  const BITMAPINFOHEADER* a = store.GetSlideShowFrame(&record, &first);
  const BITMAPINFOHEADER* b = store.GetSlideShowFrame(&record, &second);
  EXPECT_EQ(a, b);
  EXPECT_NE(first.picture.slideShowId, second.picture.slideShowId);
  EXPECT_EQ(store.CountPictures(), 1);
  EXPECT_EQ(store.CountSlideShows(), 2);
  g_now = 900000;
  EXPECT_EQ(store.GetSlideShowFrame(&record, &first), a);
  EXPECT_EQ(store.GetNextRefresh(), 0u);
  // The slot's picture replaced: the show follows it.
  first.picture.picturePath = Win(folder + "/two.jpg");
  const BITMAPINFOHEADER* c = store.GetSlideShowFrame(&record, &first);
  ASSERT_NE(c, nullptr);
  EXPECT_GT(Middle(c)[0], 128);
  EXPECT_EQ(store.CountPictures(), 2);
}

// Releasing a twice changes nothing the second time; releasing a then b
// lets a go one second later and keeps b; a picture asked for again
// before its second is up stays.
TEST_F(SlideShow, ReleasedPicturesGoOneSecondAfterTheNextRelease) {
  const std::string folder = Folder("release");
  for (const char* name : {"a", "b", "c"}) MakeJpeg(folder + "/" + name + ".jpg", "gray");
  const std::wstring a = Win(folder + "/a.jpg"), b = Win(folder + "/b.jpg"), c = Win(folder + "/c.jpg");
  CVideoBitmap store;
  SVideoPictureRecord record;
  for (const std::wstring& path : {a, b, c}) ASSERT_NE(store.GetPicture(path, &record), nullptr);
  EXPECT_EQ(store.ReleasePicture(std::wstring(), 0), E_FAIL);
  store.ReleasePicture(a, 0);
  store.ReleasePicture(a, 0);
  std::this_thread::sleep_for(1300ms);
  EXPECT_TRUE(store.HoldsPicture(a));  // nothing released after it yet
  store.ReleasePicture(b, 0);
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(store.HoldsPicture(a));  // its second is not up
  std::this_thread::sleep_for(900ms);
  EXPECT_FALSE(store.HoldsPicture(a));
  EXPECT_TRUE(store.HoldsPicture(b));
  // b scheduled by the release of c, then asked for again: it stays.
  store.ReleasePicture(c, 0);
  std::this_thread::sleep_for(300ms);
  ASSERT_NE(store.GetPicture(b, &record), nullptr);
  std::this_thread::sleep_for(1200ms);
  EXPECT_TRUE(store.HoldsPicture(b));
  EXPECT_TRUE(store.HoldsPicture(c));
}

// A released slide show goes one second later (a second release keeps
// the first timer); asked for again in time, it stays.
TEST_F(SlideShow, ReleasedSlideShowsGoOneSecondLater) {
  const std::string folder = Folder("shows");
  MakeJpeg(folder + "/x.jpg", "red");
  CVideoBitmap store;
  SVideoSlot keep, drop;
  for (SVideoSlot* slot : {&keep, &drop}) {
    slot->picture.slideShowOn = 1;
    slot->picture.picturePath = Win(folder + "/x.jpg");
  }
  SVideoPictureRecord record;
  store.GetSlideShowFrame(&record, &keep);
  store.GetSlideShowFrame(&record, &drop);
  ASSERT_EQ(store.CountSlideShows(), 2);
  store.ReleaseSlideShow(drop.picture, 0);
  std::this_thread::sleep_for(600ms);
  store.ReleaseSlideShow(drop.picture, 0);  // keeps the first timer
  store.ReleaseSlideShow(keep.picture, 0);
  std::this_thread::sleep_for(100ms);
  store.GetSlideShowFrame(&record, &keep);  // asked for again: its timer is off
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(store.FindSlideShow(drop.picture.slideShowId), nullptr);
  EXPECT_NE(store.FindSlideShow(keep.picture.slideShowId), nullptr);
  std::this_thread::sleep_for(1000ms);
  EXPECT_NE(store.FindSlideShow(keep.picture.slideShowId), nullptr);
}

// A folder without pictures tells so; pictures that do not load are tried
// in turn (after the wrap to the first, no more), then the user is told.
TEST_F(SlideShow, EmptyFoldersAndPicturesThatDoNotLoadAreReported) {
  const std::string empty = Folder("empty");
  CVideoBitmap store;
  SVideoSlot slot;
  slot.picture.slideShowOn = 1;
  slot.picture.picturePath = Win(empty + "/none.jpg");
  SVideoPictureRecord record;
  EXPECT_EQ(store.GetSlideShowFrame(&record, &slot), nullptr);
  EXPECT_EQ(g_messages, std::vector<UINT>{kSlideShowNoFolder});
  g_messages.clear();
  const std::string broken = Folder("broken");
  for (const char* name : {"1.jpg", "2.jpg", "3.jpg", "4.jpg"}) std::ofstream(broken + "/" + name) << "no picture";
  SVideoSlot bad;
  bad.picture.slideShowOn = 1;
  bad.picture.picturePath = Win(broken + "/3.jpg");
  EXPECT_EQ(store.GetSlideShowFrame(&record, &bad), nullptr);
  EXPECT_EQ(g_messages, std::vector<UINT>{kSlideShowNoPicture});
  CSlideShow* show = store.FindSlideShow(bad.picture.slideShowId);
  ASSERT_NE(show, nullptr);
  // 3 failed, then 4, then 1 (after the wrap): the search ended there.
  EXPECT_EQ(NameOf(show->GetCurrentPath()), L"1.jpg");
  // A good picture after the first that fails is found.
  g_messages.clear();
  MakeJpeg(broken + "/2.jpg", "blue");
  SVideoSlot mixed;
  mixed.picture.slideShowOn = 1;
  mixed.picture.picturePath = Win(broken + "/1.jpg");
  const BITMAPINFOHEADER* found = store.GetSlideShowFrame(&record, &mixed);
  ASSERT_NE(found, nullptr);
  EXPECT_GT(Middle(found)[0], 128);
  EXPECT_TRUE(g_messages.empty());
}

}  // namespace

// The photo pages' view of the picture on screen: the edit values of its
// side-car, for a picture the store holds, none for one it does not.
TEST_F(SlideShow, TheStoreTellsTheEditValuesOfAPictureItHolds) {
  const std::string folder = Folder("edits");
  MakeJpeg(folder + "/a.jpg", "gray");
  MakeJpeg(folder + "/b.jpg", "gray");
  std::ofstream(folder + "/a.jpx") << "[BrightnessTrafos]\nGamma=1234\n";
  const std::wstring a = Win(folder + "/a.jpg"), b = Win(folder + "/b.jpg");
  CVideoBitmap store;
  SVideoPictureRecord record;
  SPhotoEdits edits;
  EXPECT_FALSE(store.GetPhotoEditsOf(a, &edits)) << "not loaded yet";
  ASSERT_NE(store.GetPicture(a, &record), nullptr);
  ASSERT_NE(store.GetPicture(b, &record), nullptr);
  ASSERT_TRUE(store.GetPhotoEditsOf(a, &edits));
  EXPECT_EQ(edits.tone[0], 1234);
  ASSERT_TRUE(store.GetPhotoEditsOf(b, &edits));
  EXPECT_EQ(edits.tone[0], 0) << "b has no side-car";
  EXPECT_FALSE(store.GetPhotoEditsOf(Win(folder + "/c.jpg"), &edits));
}

namespace {
std::vector<std::pair<std::wstring, std::wstring>> g_renames;
int RecordRename(const wchar_t* from, const wchar_t* to) {
  g_renames.emplace_back(from, to);
  return 1;
}
}  // namespace

// What the engine asks of a slide reaches its picture: a turn makes new
// pixels on their side, a caption comes back as the picture's comment with
// the shown part; the requests are used once, not again for the next
// picture asked with the same record. CommitAll commits every held
// picture and the store hands comments to the picture of a path.
TEST_F(SlideShow, TheEnginesRequestsReachThePictureOnce) {
  const std::string folder = Folder("requests");
  const auto made = RunTool({"convert", "-size", "64x48", "xc:red", "-quality", "95", folder + "/wide.jpg"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  CVideoBitmap store;
  SVideoSlot slot;
  slot.picture.slideShowOn = 0;
  slot.picture.picturePath = Win(folder + "/wide.jpg");
  SVideoPictureRecord record;
  const BITMAPINFOHEADER* plain = store.GetSlideShowFrame(&record, &slot);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->biWidth, 64);

  record.requests = kPictureRequestCaption;
  record.captionText = L"Strand im Mai";
  record.rotationStep = 90.0;
  const BITMAPINFOHEADER* turned = store.GetSlideShowFrame(&record, &slot);
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(turned->biWidth, 48);
  EXPECT_EQ(turned->biHeight, 64);
  EXPECT_EQ(record.caption, L"Strand im Mai");
  EXPECT_EQ(record.requests, 0u);
  EXPECT_EQ(record.rotationStep, 0.0);
  EXPECT_EQ(record.visibleLeft, 0.0);
  EXPECT_EQ(record.visibleRight, 1.0);
  // Asked again without requests: the turn stays, it is not added again.
  const BITMAPINFOHEADER* again = store.GetSlideShowFrame(&record, &slot);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->biWidth, 48);

  EXPECT_EQ(store.SetComment(Win(folder + "/wide.jpg"), L"Neu"), 1);
  EXPECT_EQ(store.SetComment(Win(folder + "/other.jpg"), L"Neu"), 0);
  const PictureFileRenamer previous = SetPictureFileRenamer(&RecordRename);
  g_renames.clear();
  store.CommitAll();
  EXPECT_TRUE(g_renames.empty()) << "nothing was asked to be renamed";
  SetPictureFileRenamer(previous);
}
