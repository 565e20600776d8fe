// The cover cache: covers from MP3 tags (files made by sox and lame,
// pictures by ImageMagick, tags by mutagen) and folder pictures, kept in the
// store under the record's id and found again by a new process's cache,
// replaced when the file changes, and drawn by the drawing rules.

#include "images/CoverCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "appgui/SkinImages.h"
#include "images/OVC3Manager.h"
#include "images/OVC3Objects.h"
#include "media/OvID3v2Core.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

namespace {

// Runs the cover cache against real files: the helpers have command-line tools write audio and
// pictures into a scratch folder, a test asks CCoverCache by the file's Windows path, and the size
// of the returned item tells which picture was chosen, because competing pictures get different
// sizes. The fixture gives the cache a COvID3v2Core to read tags with and takes it away again
// after the test. Cache and store are process-wide singletons; Fresh() drops both, so a later
// request has to start from what is on disk. A cache pointer fetched before Fresh() must be
// fetched again.
struct Picture {
  int type;  // ID3 picture type: 3 front, 4 back
  int width;
  int height;
};

std::wstring Win(const fs::path& host) { return sonvera::win32::HostToMappedPath(host.string()); }

// The ASSERT returns from this helper and not from the calling test, so a failed tool run is
// followed by failures in the caller.
void MakePng(const fs::path& file, int width, int height, const char* colour = "rgb(200,30,40)") {
  auto r = RunTool({"convert", "-size", std::to_string(width) + "x" + std::to_string(height),
                    std::string("xc:") + colour, file.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// An MP3 of a short tone with the pictures as APIC frames, in order.
void MakeMp3(const fs::path& file, const std::vector<Picture>& pictures) {
  // An MP3 already at this path is overwritten, which the tests use to change a title's picture.
  const std::string wave = file.string() + ".wav";
  auto r = RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth", "0.3", "sine", "440"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunTool({"lame", "--quiet", "-b", "128", wave, file.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  fs::remove(wave);
  if (pictures.empty()) return;
  // Under -c, sys.argv[1] is the MP3, and pairs of type and picture file follow from index 2: two
  // pictures give i = 2 and i = 4. mutagen files an APIC frame under its description, so
  // desc=str(i) keeps the second picture from replacing the first.
  std::vector<std::string> argv = {"/usr/bin/python3", "-c",
                                   "import sys\n"
                                   "from mutagen.id3 import ID3, APIC\n"
                                   "tags = ID3()\n"
                                   "for i in range(2, len(sys.argv), 2):\n"
                                   "    tags.add(APIC(encoding=3, mime='image/png', type=int(sys.argv[i]),\n"
                                   "                  desc=str(i), data=open(sys.argv[i + 1], 'rb').read()))\n"
                                   "tags.save(sys.argv[1], v2_version=3)\n",
                                   file.string()};
  int n = 0;
  for (const auto& p : pictures) {
    // These pictures stay in the folder, for example as song.mp3.0.png, so a test that counts or
    // chooses folder pictures has to reckon with them.
    const fs::path png = file.string() + "." + std::to_string(n++) + ".png";
    MakePng(png, p.width, p.height);
    argv.push_back(std::to_string(p.type));
    argv.push_back(png.string());
  }
  r = RunTool(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// The folder is emptied on each call, so files from an earlier run cannot act as covers. Asking
// twice for one name within a test deletes what was written there in between.
fs::path Scratch(const std::string& name) {
  fs::path folder = fs::path(sonvera::testing::TestRoot()) / "covers" / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// SetUp and TearDown both call Fresh(), so no picture held in memory passes from one test to the
// next. Entries in the store outlive Fresh(), so tests that store covers use ids of their own.
class CoverCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fresh();
    core_ = std::make_unique<COvID3v2Core>(
        sonvera::win32::HostToMappedPath(std::string(SONVERA_TEST_PROGRAM_DIR) + "/OvID3v2.dll").c_str());
    ASSERT_TRUE(core_->IsAvailable());
    CCoverCache::SetId3Core(core_.get());
  }
  // The cache is dropped and the core withdrawn before the fixture's members are destroyed, so no
  // pointer to core_ stays registered.
  void TearDown() override {
    Fresh();
    CCoverCache::SetId3Core(nullptr);
  }
  // As a new run of the program: no cached pictures, the store reread.
  static void Fresh() {
    CCoverCache::DestroyInstance();
    COVC3Manager::ResetInstance();
  }
  // A missing item counts as {0, 0}, so a case without a cover compares like the others.
  static std::pair<LONG, LONG> SizeOf(const CoverItemPtr& item) {
    LONG w = 0, h = 0;
    if (item) item->GetSize(w, h);
    return {w, h};
  }
  std::unique_ptr<COvID3v2Core> core_;
};

TEST_F(CoverCacheTest, TheFrontCoverOfTheTagIsTheCoverElseTheFirstPicture) {
  const fs::path folder = Scratch("tags");
  struct Case {
    const char* name;
    std::vector<Picture> pictures;
    std::pair<LONG, LONG> cover;
  };
  // In back-then-front.mp3 the type 3 picture of 80x40 wins though it is listed second;
  // only-back.mp3 has no type 3, so its 30x20 is taken. When none.mp3 is asked, MakeMp3 has left
  // five PNG files beside four MP3 files, and more pictures than titles give no folder picture, as
  // the "morepictures" case further down checks.
  const std::vector<Case> cases = {
      {"back-then-front.mp3", {{4, 30, 20}, {3, 80, 40}}, {80, 40}},
      {"only-back.mp3", {{4, 30, 20}}, {30, 20}},
      {"front-then-back.mp3", {{3, 50, 60}, {4, 30, 20}}, {50, 60}},
      {"none.mp3", {}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeMp3(folder / c.name, c.pictures);
    CoverItemPtr item;
    // Id 0 names no library record: the cover is kept in memory and not in the store.
    const bool found = CCoverCache::GetInstance()->GetCoverItemForPath(Win(folder / c.name), 0, item);
    EXPECT_EQ(found, c.cover.first != 0);
    EXPECT_EQ(SizeOf(item), c.cover);
  }
}

TEST_F(CoverCacheTest, TheCoverAtomOfAnMp4FileIsItsCover) {
  const fs::path folder = Scratch("mp4");
  const std::string wave = (folder / "t.wav").string();
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth", "0.3", "sine", "440"}).exitCode,
            0);
  struct Case {
    const char* name;
    const char* format;  // mutagen's MP4Cover format, or none
    std::pair<LONG, LONG> cover;
  };
  const Case cases[] = {{"png.m4a", "FORMAT_PNG", {70, 35}}, {"jpeg.m4a", "FORMAT_JPEG", {70, 35}},
                        {"none.m4a", nullptr, {0, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder each: the pictures made here must not stand as folder pictures.
    const fs::path file = Scratch(std::string("mp4-") + c.name) / c.name;
    auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-i", wave, "-c:a", "aac", "-b:a", "64k", file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (c.format != nullptr) {
      const fs::path picture = folder / (std::string(c.name) + (std::string(c.format) == "FORMAT_PNG" ? ".png" : ".jpg"));  // not beside the file
      ASSERT_EQ(RunTool({"convert", "-size", "70x35", "xc:purple", picture.string()}).exitCode, 0);
      // The format goes in by name: getattr(MP4Cover, 'FORMAT_JPEG') gives the type code written
      // with the picture's bytes.
      r = RunTool({"/usr/bin/python3", "-c",
                   "import sys\n"
                   "from mutagen.mp4 import MP4, MP4Cover\n"
                   "f = MP4(sys.argv[1])\n"
                   "f['covr'] = [MP4Cover(open(sys.argv[2], 'rb').read(), getattr(MP4Cover, sys.argv[3]))]\n"
                   "f.save()\n",
                   file.string(), picture.string(), c.format});
      ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    CoverItemPtr item;
    EXPECT_EQ(CCoverCache::GetInstance()->GetCoverItemForPath(Win(file), 0, item), c.cover.first != 0);
    EXPECT_EQ(SizeOf(item), c.cover);
  }
}

// Three runs are played in one process, with Fresh() between them: the first finds the cover in
// the tag and stores it, the second loads it by id without naming the file, the third finds the
// file changed and replaces the entry.
TEST_F(CoverCacheTest, ACoverFoundForALibraryFileIsStoredAndFoundByTheNextRun) {
  const fs::path folder = Scratch("stored");
  MakeMp3(folder / "song.mp3", {{3, 64, 32}});
  const std::uint64_t id = 4242;
  CoverItemPtr item;
  ASSERT_TRUE(CCoverCache::GetInstance()->GetCoverItemForPath(Win(folder / "song.mp3"), id, item));
  EXPECT_EQ(SizeOf(item), (std::pair<LONG, LONG>{64, 32}));
  // Already on disk while this run goes on: python reads the store's index.
  std::string store;
  sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(COVC3ObjectCover::CoverFolder().GetRootAndDir()),
                                sonvera::win32::MapPurpose::Existing, store);
  // Walks the index by hand. The entry count is the 32-bit number at offset 15, and the entries
  // start at 28. An entry holds its length, n bytes of data, a count c of 46-byte blocks and the
  // key, whose count n2 is one above its characters: for 4242 n2 is 5 and the slice takes 8 bytes,
  // four UTF-16 units. The length covers the entry from its own first byte, so adding it reaches
  // the next one.
  auto keys = RunTool({"/usr/bin/python3", "-c",
                       "import struct, sys\n"
                       "d = open(sys.argv[1], 'rb').read()\n"
                       "count = struct.unpack_from('<I', d, 15)[0]\n"
                       "pos = 28\n"
                       "for _ in range(count):\n"
                       "    length, n = struct.unpack_from('<IH', d, pos)\n"
                       "    c = struct.unpack_from('<H', d, pos + 6 + n)[0]\n"
                       "    at = pos + 8 + n + 46 * c\n"
                       "    n2 = struct.unpack_from('<H', d, at)[0]\n"
                       "    print(d[at + 2:at + 2 * n2].decode('utf-16-le'))\n"
                       "    pos += length\n",
                       (fs::path(store) / "Cache.ovc3").string()});
  ASSERT_EQ(keys.exitCode, 0) << keys.err;
  EXPECT_NE(keys.out.find("4242\n"), std::string::npos) << keys.out;
  Fresh();
  // The next run has the cover from the store alone, with the file as its
  // source.
  ASSERT_TRUE(CCoverCache::IsInStore(id));
  // No path is passed, so picture and source path have to come from the stored entry.
  ASSERT_TRUE(CCoverCache::GetInstance()->GetOrLoadItem(id, item));
  EXPECT_EQ(SizeOf(item), (std::pair<LONG, LONG>{64, 32}));
  EXPECT_EQ(item->GetSourcePath(), Win(folder / "song.mp3"));

  // A new picture in the file replaces the stored one at the next run.
  Fresh();
  MakeMp3(folder / "song.mp3", {{3, 20, 90}});
  ASSERT_TRUE(CCoverCache::GetInstance()->GetCoverItemForPath(Win(folder / "song.mp3"), id, item));
  EXPECT_EQ(SizeOf(item), (std::pair<LONG, LONG>{20, 90}));
}

// The cache makes the picture objects the store's loads fill: of the asked
// size, none larger than the store's largest entry, each gone with its
// last reference.
TEST_F(CoverCacheTest, ThePictureObjectsOfALoadHaveTheAskedSizeUpToTheStoresLargestEntry) {
  const std::size_t largest = static_cast<std::size_t>(covers::MaxStoredCoverBytes());
  struct Case {
    std::size_t bytes;
    bool made;
  };
  // 70000 does not fit in 16 bits, largest and largest + 1 sit on either side of the limit, and -1
  // becomes the greatest size_t, where adding a header size would wrap round to a small number.
  for (const Case& c : {Case{1, true}, Case{70000, true}, Case{largest, true}, Case{largest + 1, false},
                        Case{static_cast<std::size_t>(-1), false}}) {
    SCOPED_TRACE(c.bytes);
    // Starts as a non-null value that is no picture, so the null expected after a refusal must
    // have been written by Allocate itself.
    IBitmapAbstractionCover* picture = reinterpret_cast<IBitmapAbstractionCover*>(this);
    EXPECT_EQ(CCoverCache::GetInstance()->Allocate(&picture, c.bytes), c.made);
    if (!c.made) {
      EXPECT_EQ(picture, nullptr);
      continue;
    }
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetSize(), c.bytes);
    EXPECT_EQ(picture->GetFormat(), covers::kFormatUnknown);
    // The new object comes with one reference, owned by the caller: AddRef gives 2, the two
    // Release calls give 1 and 0, and after the 0 the pointer is dead.
    EXPECT_EQ(picture->AddRef(), 2);
    EXPECT_EQ(picture->Release(), 1);
    EXPECT_EQ(picture->Release(), 0);
  }
}

TEST_F(CoverCacheTest, AFolderPictureIsTheCoverOfTheFolderFilesWithoutOwnPicture) {
  const fs::path folder = Scratch("folderjpg");
  MakeMp3(folder / "01.mp3", {});
  MakeMp3(folder / "02.mp3", {});
  // MakeMp3 leaves 03.mp3.0.png in the folder, so folder.jpg has a rival; size and source path
  // together show which of them 01.mp3 got.
  MakeMp3(folder / "03.mp3", {{3, 40, 40}});
  auto r = RunTool({"convert", "-size", "120x60", "xc:green", (folder / "folder.jpg").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  CCoverCache* cache = CCoverCache::GetInstance();
  CoverItemPtr item;
  ASSERT_TRUE(cache->GetCoverItemForPath(Win(folder / "01.mp3"), 7001, item));
  EXPECT_EQ(SizeOf(item), (std::pair<LONG, LONG>{120, 60}));
  EXPECT_EQ(item->GetSourcePath(), Win(folder / "folder.jpg"));
  ASSERT_TRUE(cache->GetCoverItemForPath(Win(folder / "03.mp3"), 7003, item));
  EXPECT_EQ(SizeOf(item), (std::pair<LONG, LONG>{40, 40}));
}

TEST_F(CoverCacheTest, FoldersWithManyFilesVideosOrPicturesGiveNoFolderPicture) {
  struct Case {
    const char* name;
    int audio;
    int videos;
    int pictures;
    bool cover;
  };
  // The limits come in pairs: 30 audio files refuse the picture and 29 allow it; beside five audio
  // files four videos refuse it and three allow it. Two videos to two audio files refuse as well,
  // and so do three pictures to two audio files.
  const Case cases[] = {
      {"plain", 2, 0, 1, true},        {"thirty", 30, 0, 1, false},  {"twentynine", 29, 0, 1, true},
      {"fourvideos", 5, 4, 1, false},  {"threevideos", 5, 3, 1, true}, {"asmanyvideos", 2, 2, 1, false},
      {"morepictures", 2, 0, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = Scratch(std::string("rules-") + c.name);
    // Empty stand-ins: the rules count files by kind only.
    auto touch = [&](const std::string& prefix, int count, const char* ext) {
      for (int i = 0; i < count; ++i) std::ofstream(folder / (prefix + std::to_string(i) + ext)).put('x');
    };
    touch("a", c.audio, ".mp3");
    touch("v", c.videos, ".avi");
    touch("p", c.pictures, ".jpg");
    EXPECT_EQ(!CCoverCache::FolderPictureFor(Win(folder / "a0.mp3")).empty(), c.cover);
  }
}

TEST(CoverCachePick, TheLastPictureNamedFrontCoverOrBangWinsElseTheFirst) {
  struct Case {
    std::vector<std::wstring> pictures;
    std::wstring chosen;
  };
  // cover.jpg and back!.jpg both match, and the last one wins. The match looks at the whole path:
  // under D:\Covers both files match by their folder, so b.jpg is chosen, while a.jpg and b.jpg in
  // D:\m match nothing and the first is taken.
  const Case cases[] = {
      {{L"D:\\m\\Front.jpg", L"D:\\m\\folder.jpg"}, L"D:\\m\\Front.jpg"},
      {{L"D:\\m\\folder.jpg", L"D:\\m\\Front.jpg"}, L"D:\\m\\Front.jpg"},
      {{L"D:\\m\\cover.jpg", L"D:\\m\\back!.jpg"}, L"D:\\m\\back!.jpg"},
      {{L"D:\\m\\a.jpg", L"D:\\m\\b.jpg"}, L"D:\\m\\a.jpg"},
      {{L"D:\\Covers\\a.jpg", L"D:\\Covers\\b.jpg"}, L"D:\\Covers\\b.jpg"},
      {{L"D:\\m\\only.png"}, L"D:\\m\\only.png"},
      {{}, L""},
  };
  for (const auto& c : cases) EXPECT_EQ(CCoverCache::PickFolderImage(c.pictures), c.chosen);
}

TEST_F(CoverCacheTest, DrawingFollowsTheAspectRules) {
  const fs::path folder = Scratch("draw");
  MakeMp3(folder / "square.mp3", {{3, 300, 300}});
  CoverItemPtr item;
  ASSERT_TRUE(CCoverCache::GetInstance()->GetCoverItemForPath(Win(folder / "square.mp3"), 0, item));
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 400, -200, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(target, nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  struct Case {
    bool keepAspect;
    RECT drawn;
  };
  // A 300x300 picture in a 400x200 area: the height limits it, so it measures 200x200 in both
  // cases. With keepAspect the spare width of 400 - 200 = 200 is split, which puts the left edge
  // at 100 and the right at 300.
  const Case cases[] = {
      {false, {0, 0, 200, 200}},   // the width is held to the area's height too
      {true, {100, 0, 300, 200}},  // scaled into the height, centred
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keepAspect);
    RECT drawn{};
    ASSERT_TRUE(item->Draw(dc, 0, 0, 400, 200, &drawn, c.keepAspect));
    EXPECT_EQ(drawn.left, c.drawn.left);
    EXPECT_EQ(drawn.top, c.drawn.top);
    EXPECT_EQ(drawn.right, c.drawn.right);
    EXPECT_EQ(drawn.bottom, c.drawn.bottom);
  }
  // GDI may still hold drawing back, so the bitmap's memory is read after this flush.
  GdiFlush();
  // The picture's red inside what was drawn.
  const auto* pixels = static_cast<const BYTE*>(bits);
  // The pixel at x 200, y 100; the negative height above makes rows run from the top. It lies
  // outside the first rectangle, whose right edge 200 is excluded, so the red comes from the
  // second drawing. Bytes run blue, green, red, hence index 2 for red.
  const BYTE* centre = pixels + (100 * 400 + 200) * 4;
  EXPECT_NEAR(centre[2], 200, 3);
  EXPECT_NEAR(centre[1], 30, 3);
  // A bitmap still selected into a device context cannot be deleted, so the old one goes back
  // first.
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
}

// Hears the cache (on the thread that changed a cover when no GUI thread is set).
class Recorder : public ICoverCacheItemListener {
 public:
  void OnCoverItemChanged(const CoverItemPtr& item) override {
    std::lock_guard<std::mutex> hold(lock_);
    told_.push_back(item);
  }
  std::vector<CoverItemPtr> Told() {
    std::lock_guard<std::mutex> hold(lock_);
    return told_;
  }

 private:
  std::mutex lock_;
  // Holds references, so a reported item stays valid for comparing after the cache has let it go.
  std::vector<CoverItemPtr> told_;
};

// An MP3 whose one front-cover frame holds the bytes of `picture` as they are.
void TagWithFile(const fs::path& mp3, const fs::path& picture) {
  auto r = RunTool({"/usr/bin/python3", "-c",
                    "import sys\n"
                    "from mutagen.id3 import ID3, APIC\n"
                    "tags = ID3()\n"
                    "tags.add(APIC(encoding=3, mime='image/png', type=3, desc='', data=open(sys.argv[2], 'rb').read()))\n"
                    "tags.save(sys.argv[1], v2_version=3)\n",
                    mp3.string(), picture.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// The cases cross the picture's origin, tag or folder, with the place it is kept: memory for id 0,
// the store for the others. The same item is expected while the file is unchanged, and a new one
// with a single report after the change.
TEST_F(CoverCacheTest, ACoverWhoseFileChangedIsReadAgainAndItsHoldersAreTold) {
  struct Case {
    const char* name;
    bool folderPicture;
    std::uint64_t id;
  };
  const Case cases[] = {
      {"tag-memory", false, 0}, {"tag-stored", false, 5151}, {"folder-memory", true, 0}, {"folder-stored", true, 5152}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    const fs::path folder = Scratch(std::string("changed-") + c.name);
    const fs::path song = folder / "song.mp3";
    if (c.folderPicture) {
      MakeMp3(song, {});
      // Two titles beside one picture are the counts of the "plain" case above, for which a folder
      // picture is given.
      MakeMp3(folder / "other.mp3", {});
      MakePng(folder / "folder.png", 80, 40, "rgb(200,30,40)");
    } else {
      MakeMp3(song, {{3, 80, 40}});
    }
    CCoverCache* cache = CCoverCache::GetInstance();
    Recorder recorder;
    cache->AddListener(&recorder);
    CoverItemPtr first;
    ASSERT_TRUE(cache->GetCoverItemForPath(Win(song), c.id, first));
    ASSERT_EQ(SizeOf(first), (std::pair<LONG, LONG>{80, 40}));
    // Asked again while nothing changed: the same picture, nobody told.
    CoverItemPtr again;
    ASSERT_TRUE(cache->GetCoverItemForPath(Win(song), c.id, again));
    EXPECT_EQ(again, first);
    // The file is looked at again once kRecheckMs have passed; the extra 100 ms keep the wait
    // clear of the limit. The request below therefore rechecks the file and must still return the
    // same item.
    std::this_thread::sleep_for(std::chrono::milliseconds(CCoverCache::kRecheckMs + 100));
    ASSERT_TRUE(cache->GetCoverItemForPath(Win(song), c.id, again));
    EXPECT_EQ(again, first);
    EXPECT_TRUE(recorder.Told().empty());
    // Another program gives the title a new picture.
    if (c.folderPicture)
      MakePng(folder / "folder.png", 30, 90, "rgb(20,30,240)");
    else
      MakeMp3(song, {{3, 30, 90}});
    // Without this wait the request could fall within the interval of the last check and return
    // the old 80x40 item.
    std::this_thread::sleep_for(std::chrono::milliseconds(CCoverCache::kRecheckMs + 100));
    CoverItemPtr now;
    ASSERT_TRUE(cache->GetCoverItemForPath(Win(song), c.id, now));
    EXPECT_EQ(SizeOf(now), (std::pair<LONG, LONG>{30, 90}));
    const auto told = recorder.Told();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], now);
    if (c.id != 0) {
      // The store holds the new picture for the next run.
      Fresh();
      ASSERT_TRUE(CCoverCache::GetInstance()->GetOrLoadItem(c.id, now));
      EXPECT_EQ(SizeOf(now), (std::pair<LONG, LONG>{30, 90}));
    } else {
      // The recorder dies at the end of this round, so the cache must forget it first. In the
      // stored cases Fresh() has already dropped that cache, and the old pointer must not be used.
      cache->RemoveListener(&recorder);
    }
  }
}

// Adds a skin folder of the test's own, as the default cover is read from the skin's Versatile
// folder. The skin manager is shared by the process, so its former folder is saved and put back.
class CoverCacheDefaultTest : public CoverCacheTest {
 protected:
  void SetUp() override {
    CoverCacheTest::SetUp();
    saved_ = static_cast<const wchar_t*>(CSkinImageListMgr::GetInstance()->GetSkinFolder());
    skin_ = Scratch("skin");
    fs::create_directories(skin_ / "Versatile");
    CSkinImageListMgr::GetInstance()->SetSkinFolder(Win(skin_).c_str());
  }
  void TearDown() override {
    CSkinImageListMgr::GetInstance()->SetSkinFolder(saved_.c_str());
    CoverCacheTest::TearDown();
  }
  // Not part of SetUp, so a test can also ask while no default picture exists.
  void MakeDefault() { MakePng(skin_ / "Versatile" / "Cover-default.png", 30, 20, "rgb(10,220,30)"); }
  std::wstring saved_;
  fs::path skin_;
};

TEST_F(CoverCacheDefaultTest, ADamagedPictureGivesTheDefaultCover) {
  const fs::path folder = Scratch("damaged");
  MakeMp3(folder / "song.mp3", {});
  {
    std::ofstream junk(folder / "junk.png", std::ios::binary);
    // A true PNG signature followed by 500 bytes of filler: the first bytes pass for a PNG, but
    // there is no picture to decode.
    junk << "\x89PNG\r\n\x1a\n" << std::string(500, 'x');
  }
  TagWithFile(folder / "song.mp3", folder / "junk.png");
  fs::remove(folder / "junk.png");
  CCoverCache* cache = CCoverCache::GetInstance();
  CoverItemPtr item;
  // Without the skin's default picture there is nothing to show, and each
  // request looks for it again.
  EXPECT_FALSE(cache->GetCoverItemForPath(Win(folder / "song.mp3"), 0, item, true));
  // Starting at -1 shows that the call writes the 0 itself when there is no default picture.
  LONG width = -1, height = -1;
  cache->GetDefaultCoverSize(width, height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  MakeDefault();
  // There is no Fresh() in between, so the earlier failure must not have been remembered.
  ASSERT_TRUE(cache->GetCoverItemForPath(Win(folder / "song.mp3"), 0, item, true));
  EXPECT_TRUE(item->IsDefault());
  EXPECT_EQ(SizeOf(item), (std::pair<LONG, LONG>{30, 20}));
  EXPECT_FALSE(cache->GetCoverItemForPath(Win(folder / "song.mp3"), 0, item, false));
  cache->GetDefaultCoverSize(width, height);
  EXPECT_EQ(width, 30);
  EXPECT_EQ(height, 20);
  EXPECT_EQ(CCoverCache::GetCoverCellSize().cx, 64);
  EXPECT_EQ(CCoverCache::GetCoverCellSize().cy, 64);

  // Drawn centred in its green.
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 100, -100, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(target, nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  RECT drawn{};
  // The 30x20 picture is smaller than the area and is not enlarged: (100 - 30) / 2 = 35 and (100 -
  // 20) / 2 = 40 give the left and top edges, 65 and 60 the right and bottom.
  ASSERT_TRUE(cache->DrawDefaultCover(dc, RECT{0, 0, 100, 100}, &drawn, true));
  GdiFlush();
  EXPECT_EQ(drawn.left, 35);
  EXPECT_EQ(drawn.top, 40);
  EXPECT_EQ(drawn.right, 65);
  EXPECT_EQ(drawn.bottom, 60);
  const auto* pixels = static_cast<const BYTE*>(bits);
  const BYTE* centre = pixels + (50 * 100 + 50) * 4;
  EXPECT_NEAR(centre[1], 220, 3);
  EXPECT_NEAR(centre[2], 10, 3);
  const BYTE* corner = pixels + (5 * 100 + 5) * 4;
  EXPECT_EQ(corner[1], 0);
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
}

TEST_F(CoverCacheDefaultTest, ABackgroundRequestAnswersAtOnceAndTheListenersHearTheLoadedCover) {
  MakeDefault();
  const fs::path folder = Scratch("background");
  // A large noisy picture takes a while to decode.
  auto r = RunTool({"convert", "-size", "1800x1800", "plasma:", "-quality", "95", (folder / "big.jpg").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  MakeMp3(folder / "song.mp3", {});
  TagWithFile(folder / "song.mp3", folder / "big.jpg");
  const std::wstring song = Win(folder / "song.mp3");

  CCoverCache* cache = CCoverCache::GetInstance();
  auto started = std::chrono::steady_clock::now();
  CoverItemPtr item;
  // Without the fifth argument the call decodes before it returns, which gives the time to compare
  // with.
  ASSERT_TRUE(cache->GetCoverItemForPath(song, 0, item));
  const auto direct = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(SizeOf(item), (std::pair<LONG, LONG>{1800, 1800}));

  // The direct load's picture is let go before the clock runs: freeing its
  // 13 MB is the caller's cost, not the request's.
  item.reset();
  Fresh();
  cache = CCoverCache::GetInstance();
  Recorder recorder;
  cache->AddListener(&recorder);
  started = std::chrono::steady_clock::now();
  // The first request gets the default cover, the next ones nothing until
  // the load is done.
  ASSERT_TRUE(cache->GetCoverItemForPath(song, 0, item, true, true));
  const auto asked = std::chrono::steady_clock::now() - started;
  EXPECT_TRUE(item->IsDefault());
  EXPECT_FALSE(cache->GetCoverItemForPath(song, 0, item, true, true));
  EXPECT_FALSE(item);
  std::printf("direct load %.1f ms, background request %.3f ms\n",
              std::chrono::duration<double, std::milli>(direct).count(),
              std::chrono::duration<double, std::milli>(asked).count());
  // The request must take less than a tenth of the direct load: with 50 ms for the load, under 5
  // ms.
  EXPECT_LT(asked * 10, direct);
  ASSERT_TRUE(cache->WaitUntilIdle(20000));
  const auto told = recorder.Told();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(SizeOf(told[0]), (std::pair<LONG, LONG>{1800, 1800}));
  ASSERT_TRUE(cache->GetCoverItemForPath(song, 0, item, true, true));
  EXPECT_EQ(item, told[0]);
  cache->RemoveListener(&recorder);

  // A cover withdrawn while it loads is not put back by its load.
  Fresh();
  cache = CCoverCache::GetInstance();
  cache->AddListener(&recorder);
  EXPECT_FALSE(cache->GetCoverItemForPath(song, 7, item, false, true));
  // Comes while the load started above may still be running; the wait afterwards lets that load
  // end before the next check.
  cache->InvalidateCover(7);
  ASSERT_TRUE(cache->WaitUntilIdle(20000));
  // False shows that the withdrawn load was not kept. This request starts a load of its own, whose
  // result the last request gets.
  EXPECT_FALSE(cache->GetCoverItemForPath(song, 7, item, false, true)) << "a new request loads it again";
  ASSERT_TRUE(cache->WaitUntilIdle(20000));
  ASSERT_TRUE(cache->GetCoverItemForPath(song, 7, item, false, true));
  EXPECT_EQ(SizeOf(item), (std::pair<LONG, LONG>{1800, 1800}));
  cache->RemoveListener(&recorder);
}

}  // namespace
