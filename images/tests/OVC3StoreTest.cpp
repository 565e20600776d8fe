// The cover store above its containers: where it lives and who may read
// it, covers stored and shrunk (judged by ImageMagick), 64-bit cover ids,
// damaged payloads, and the manager's open pairs.

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "images/tests/OVC3StatisticsFake.h"
#include "images/OVC3Manager.h"
#include "images/OVC3Objects.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

namespace {

// Turns the folder part of a mapped path into a host path that the file system functions can use.
// The string starts out empty, which is why the callers assert that it is not empty.
std::string HostOf(const OvPath& path) {
  std::string host;
  sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(path.GetRootAndDir()), sonvera::win32::MapPurpose::Existing,
                                host);
  return host;
}

// Gives a test an empty folder for its pictures. The store itself lies elsewhere, so covers
// written by earlier tests are not removed by this.
fs::path Scratch(const std::string& name) {
  fs::path folder = fs::path(sonvera::testing::TestRoot()) / "store" / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// A picture made by ImageMagick, read back whole.
CBitmapCover MakePicture(const fs::path& file, const std::string& spec) {
  // ImageMagick picks the format from the file's extension, which is how the callers get JPEG,
  // GIF, BMP and PNG pictures from one command.
  auto made = RunTool({"convert", "-size", spec, "gradient:red-blue", file.string()});
  EXPECT_EQ(made.exitCode, 0) << made.err;
  CBitmapCover picture;
  EXPECT_TRUE(picture.ReadFile(sonvera::win32::HostToMappedPath(file.string())));
  return picture;
}

// ImageMagick's "format width height" of picture bytes.
std::string Identify(const fs::path& file, const std::vector<BYTE>& bytes) {
  {
    // The inner block closes the stream, so the picture is completely on disk before the other
    // process reads it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  auto result = RunTool({"identify", "-format", "%m %w %h", file.string()});
  // A failure comes back as text rather than as an assertion, so the caller's comparison fails and
  // shows the tool's message.
  return result.exitCode == 0 ? result.out : "unreadable: " + result.err;
}

class OVC3StoreTest : public ::testing::Test {
 protected:
  // The manager is shared by the whole process. Resetting it before and after each test keeps open
  // pairs and the statistics pointer from reaching the next one; covers on disk remain.
  void SetUp() override { COVC3Manager::ResetInstance(); }
  void TearDown() override { COVC3Manager::ResetInstance(); }
};

TEST_F(OVC3StoreTest, TheStoreLivesInTheUsersOwnFoldersThatNoOtherUserMayRead) {
  auto manager = COVC3Manager::GetInstance();
  ASSERT_TRUE(manager->Config().IsEnabled());
  const std::string database = HostOf(manager->Config().GetDatabaseDir());
  const std::string cache = HostOf(manager->Config().GetGlobalCacheDir());
  ASSERT_FALSE(database.empty());
  ASSERT_FALSE(cache.empty());
  const std::string userData = sonvera::win32::HostDataDir();
  const std::string allUsers = sonvera::win32::HostAllUsersDir();
  for (const std::string& folder : {database, cache}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(folder.find(allUsers), std::string::npos);
    // Every level the store made: the leaf, "Common" and "ORVEL".
    fs::path level = fs::path(folder);
    // A path that ends in a separator has an empty file name, and its parent is the same folder
    // without the separator. Without this step the first of the three rounds would be spent on the
    // leaf twice.
    if (level.filename().empty()) level = level.parent_path();
    for (int i = 0; i < 3; ++i, level = level.parent_path()) {
      struct stat st {};
      ASSERT_EQ(::stat(level.c_str(), &st), 0) << level;
      // The mask leaves the permission bits and drops the file type. 0700 means that the owner has
      // full access while group and others have none.
      EXPECT_EQ(st.st_mode & 0777, 0700u) << level;
    }
  }
  // The container of covers is made there.
  CBitmapCover picture = MakePicture(Scratch("perms") / "p.png", "20x20");
  COVC3ObjectCover cover(5);
  ASSERT_EQ(cover.Store(picture, 1, 2), ovc3::kOk);
  manager->FreeUnusedObjects();
  EXPECT_TRUE(fs::exists(fs::path(database) / "Cache.ovc3"));
}

TEST_F(OVC3StoreTest, CoversAreStoredAsPngShrunkToTheCoverSize) {
  const fs::path folder = Scratch("shrink");
  struct Case {
    const char* size;
    const char* file;
    const char* stored;
  };
  // The longer side is limited to 512 and the other follows in proportion: 1000x500 becomes
  // 512x256, and 300x700 becomes 219x512, since 300 * 512 / 700 is 219.4. The 300x300 picture is
  // within the limit and is not enlarged.
  const Case cases[] = {
      {"1000x500", "wide.jpg", "PNG 512 256"},
      {"300x700", "tall.gif", "PNG 219 512"},
      {"300x300", "small.bmp", "PNG 300 300"},
  };
  std::uint64_t id = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CBitmapCover picture = MakePicture(folder / c.file, c.size);
    // Remembered because the store converts the bytes to PNG but has to give back the format and
    // path of the picture it was handed.
    const std::uint32_t format = picture.GetFormat();
    {
      // The cover object ends with this block, before the manager is reset, so it does not keep a
      // pair in use across the reset.
      COVC3ObjectCover cover(++id);
      ASSERT_EQ(cover.Store(picture, 1234, 5678), ovc3::kOk);
    }
    // Through the disk: the pairs are flushed and the manager made anew.
    COVC3Manager::ResetInstance();
    COVC3ObjectCover again(id);
    CBitmapCover loaded;
    ASSERT_EQ(again.Load(loaded), ovc3::kOk);
    EXPECT_EQ(Identify(folder / "stored.png", loaded.Data()), c.stored);
    EXPECT_EQ(loaded.GetFormat(), format);
    EXPECT_EQ(loaded.GetPath(), picture.GetPath());
    std::uint64_t stamp = 0;
    EXPECT_EQ(again.GetSecondStamp(stamp), ovc3::kOk);
    EXPECT_EQ(stamp, 5678u);
  }
  // Bytes that are no picture are refused.
  CBitmapCover junk;
  junk.Data().assign(500, 0x42);
  // No other test here uses id 99. The store outlives single tests, so with a shared id Exists
  // could find an older cover.
  COVC3ObjectCover cover(99);
  EXPECT_EQ(cover.Store(junk, 0, 0), ovc3::kConversionFailed);
  EXPECT_FALSE(cover.Exists());
}

TEST_F(OVC3StoreTest, CoverIdsAboveThirtyTwoBitsKeepTheirOwnCovers) {
  const fs::path folder = Scratch("ids");
  CBitmapCover low = MakePicture(folder / "low.png", "40x20");
  CBitmapCover high = MakePicture(folder / "high.png", "20x40");
  // The lower 32 bits of both ids are 7. If an id were cut to 32 bits anywhere, the second cover
  // would replace the first; the swapped picture dimensions show which of the two was loaded.
  const std::uint64_t lowId = 7, highId = (1ull << 32) + 7;
  {
    COVC3ObjectCover a(lowId), b(highId);
    ASSERT_EQ(a.Store(low, 0, 0), ovc3::kOk);
    ASSERT_EQ(b.Store(high, 0, 0), ovc3::kOk);
  }
  COVC3ObjectCover a(lowId), b(highId);
  CBitmapCover la, lb;
  ASSERT_EQ(a.Load(la), ovc3::kOk);
  ASSERT_EQ(b.Load(lb), ovc3::kOk);
  EXPECT_EQ(Identify(folder / "a.png", la.Data()), "PNG 40 20");
  EXPECT_EQ(Identify(folder / "b.png", lb.Data()), "PNG 20 40");
  // The walk over the folder of covers gives both ids whole.
  COVC3DirectoryCover directory;
  ASSERT_EQ(directory.BeginEnumeration(), ovc3::kOk);
  std::vector<std::uint64_t> ids;
  std::uint64_t id = 0;
  while (directory.Next(id) == ovc3::kOk) ids.push_back(id);
  // Looks for the two ids instead of comparing the whole list, because covers of other tests may
  // be in the store too.
  EXPECT_NE(std::find(ids.begin(), ids.end(), highId), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), lowId), ids.end());
}

// The walk retargets one cover object entry by entry: each carries its
// entry's id ("default" is 0) and reads its picture through the walk's pair.
TEST_F(OVC3StoreTest, TheWalkRetargetsOneCoverObjectToEachStoredCover) {
  const fs::path folder = Scratch("retarget");
  const std::map<std::uint64_t, std::string> stored = {{0, "PNG 30 10"}, {21, "PNG 40 20"}, {(1ull << 33) + 5, "PNG 20 40"}};
  {
    // The second argument makes the default cover, which the walk is expected to report with id 0.
    // The third id needs more than 32 bits.
    COVC3ObjectCover fallback(0, true), a(21), b((1ull << 33) + 5);
    ASSERT_EQ(fallback.Store(MakePicture(folder / "d.png", "30x10"), 0, 0), ovc3::kOk);
    ASSERT_EQ(a.Store(MakePicture(folder / "a.png", "40x20"), 0, 0), ovc3::kOk);
    ASSERT_EQ(b.Store(MakePicture(folder / "b.png", "20x40"), 0, 0), ovc3::kOk);
  }
  COVC3DirectoryCover directory;
  ASSERT_EQ(directory.BeginEnumeration(), ovc3::kOk);
  COVC3ObjectCover cover;
  std::map<std::uint64_t, std::string> walked;
  int steps = 0;
  // The step limit ends the loop even if the walk kept returning the same entry.
  while (directory.Next(cover) == ovc3::kOk && ++steps < 100) {
    CBitmapCover picture;
    ASSERT_EQ(cover.Load(picture), ovc3::kOk) << cover.GetId();
    walked[cover.GetId()] = Identify(folder / "walked.png", picture.Data());
  }
  // Asking once more after the end must not start the walk again. The check also shows that the
  // loop ended with the walk and not at the step limit.
  EXPECT_EQ(directory.Next(cover), 8);
  // (Other tests' covers share the store.)
  for (const auto& [id, shape] : stored) EXPECT_EQ(walked[id], shape) << id;
}

// A folder's containers marked unusable take and give nothing until they
// are usable again.
TEST_F(OVC3StoreTest, AFolderMarkedUnusableKeepsNoPreviewsUntilUsableAgain) {
  const fs::path folder = Scratch("unusable");
  const OvPath photo(sonvera::win32::HostToMappedPath((folder / "photo.jpg").string()).c_str());
  COV_DIB picture;
  ASSERT_TRUE(picture.Create(64, 32, 24, 0));
  {
    COVC3Directory directory(photo, 6, 3, 0);
    // This directory object has not taken a pair, so there is nothing to mark and the call returns
    // 0.
    EXPECT_EQ(directory.SetUnusable(true), 0) << "no pair without one taken";
  }
  struct Directory : COVC3Directory {
    // The derived class takes the pair in its constructor, so that SetUnusable has something to
    // work on.
    explicit Directory(const OvPath& path) : COVC3Directory(path, 6, 3, 0) { TakePair(0); }
  };
  Directory directory(photo);
  ASSERT_EQ(directory.SetUnusable(true), ovc3::kOk);
  {
    // A separate object made from the same photo path. It is refused although only the directory
    // object was marked, so the mark belongs to what the two share.
    COVC3ObjectPhotoPreview preview(photo, 3, 0);
    EXPECT_NE(preview.Store(picture, 1, 2), ovc3::kOk);
    std::uint64_t size = 0;
    EXPECT_NE(preview.GetSize(size), ovc3::kOk);
  }
  ASSERT_EQ(directory.SetUnusable(false), ovc3::kOk);
  {
    // Made anew after the mark is lifted; the store and load that follow show that the refusal
    // left no lasting effect.
    COVC3ObjectPhotoPreview preview(photo, 3, 0);
    ASSERT_EQ(preview.Store(picture, 1, 2), ovc3::kOk);
    COV_DIB back;
    ASSERT_EQ(preview.LoadBitmap(back), ovc3::kOk);
    EXPECT_EQ(back.GetWidth(), 64);
  }
}

// Picture objects made for the store's loads, counted while they live.
class CountingAllocator : public IBitmapAllocatorCover {
 public:
  class Picture : public CBitmapCover {
   public:
    Picture() { ++live; }
    ~Picture() override { --live; }
  };
  // The output is cleared first, so a refusal leaves a null pointer behind. On success the caller
  // owns the picture and gives it up with Release.
  bool Allocate(IBitmapAbstractionCover** out, std::size_t bytes) override {
    *out = nullptr;
    // Noted before the refusal is decided, so refused requests are listed as well.
    asked.push_back(bytes);
    if (refuse) return false;
    auto* picture = new Picture;
    picture->SetSize(bytes);
    *out = picture;
    return true;
  }
  std::vector<std::size_t> asked;
  bool refuse = false;
  // Static because the pictures have no link to their allocator; the count therefore covers the
  // pictures of all allocators together.
  static inline int live = 0;
};

TEST_F(OVC3StoreTest, DamagedPayloadsAreRefusedInsteadOfReadPastTheirBytes) {
  const std::vector<BYTE> picture(100, 0x55);
  const std::vector<BYTE> valid = COVC3ObjectCover::BuildPayload(4, L"D:\\a.png", picture);
  auto put32 = [](std::vector<BYTE>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
  };
  // The path's characters start at byte 18 with two bytes each. "D:\a.png" has 8 characters and a
  // terminator, so the 32-bit picture count lies at 18 + 18 = 36.
  const std::size_t pictureCount = 18 + 2 * 9;
  struct Case {
    const char* name;
    std::function<void(std::vector<BYTE>&)> damage;
    bool accepted;
  };
  // Lengths are damaged at byte 0 for the total, 14 for the path length and 36 for the picture
  // count. The count of 101 is just one more than the 100 bytes present, which tests the exact
  // limit.
  const std::vector<Case> cases = {
      {"untouched", [](auto&) {}, true},
      {"cut", [](auto& b) { b.resize(b.size() - 1); }, false},
      {"total larger than the bytes", [&](auto& b) { put32(b, 0, 1u << 30); }, false},
      {"path length past the end", [&](auto& b) { put32(b, 14, 0x7FFFFFFF); }, false},
      {"picture count past the end", [&](auto& b) { put32(b, pictureCount, 101); }, false},
      {"picture count huge", [&](auto& b) { put32(b, pictureCount, 0xFFFFFFFF); }, false},
      {"too short for its header", [](auto& b) { b.resize(12); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes = valid;
    c.damage(bytes);
    CBitmapCover target;
    EXPECT_EQ(COVC3ObjectCover::ParsePayload(bytes.data(), bytes.size(), target), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(target.Data(), picture);
      EXPECT_EQ(target.GetPath(), L"D:\\a.png");
      EXPECT_EQ(target.GetFormat(), 4u);
    }
    // Through an allocator: a damaged payload asks for no picture object;
    // a sound one for one of the picture's byte count, handed over filled.
    CountingAllocator allocator;
    IBitmapAbstractionCover* made = nullptr;
    EXPECT_EQ(COVC3ObjectCover::ParsePayload(bytes.data(), bytes.size(), allocator, &made), c.accepted);
    EXPECT_EQ(made != nullptr, c.accepted);
    if (c.accepted) {
      // Exactly one request, for the 100 picture bytes and not for the whole payload.
      ASSERT_EQ(allocator.asked, std::vector<std::size_t>{picture.size()});
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(std::vector<BYTE>(made->GetData(), made->GetData() + made->GetSize()), picture);
      EXPECT_EQ(made->GetPath(), L"D:\\a.png");
      EXPECT_EQ(made->GetFormat(), 4u);
      // A result of 0 means that this was the last reference: parsing handed over the picture
      // without keeping a hold on it.
      EXPECT_EQ(made->Release(), 0);
    } else {
      EXPECT_TRUE(allocator.asked.empty());
    }
    EXPECT_EQ(CountingAllocator::live, 0) << "a picture object was left behind";
  }
  // An allocator that makes nothing: the load fails without a picture.
  CountingAllocator refusing;
  refusing.refuse = true;
  // Starts as a non-null address that is no picture, so finding nullptr afterwards proves that the
  // failing call wrote the output. It must not be used as a picture.
  IBitmapAbstractionCover* none = reinterpret_cast<IBitmapAbstractionCover*>(&refusing);
  EXPECT_FALSE(COVC3ObjectCover::ParsePayload(valid.data(), valid.size(), refusing, &none));
  EXPECT_EQ(none, nullptr);
}

TEST_F(OVC3StoreTest, AtMostFivePairsAreOpenAndTheOldestUnusedOneMakesRoom) {
  auto manager = COVC3Manager::GetInstance();
  std::vector<COVC3Files*> pairs;
  std::vector<fs::path> folders;
  for (int i = 0; i < 6; ++i) folders.push_back(Scratch("pairs" + std::to_string(i)));
  auto media = [&](int i) {
    return OvPath(sonvera::win32::HostToMappedPath((folders[i] / "a.mp3").string()).c_str());
  };
  for (int i = 0; i < 5; ++i) {
    pairs.push_back(manager->GetFiles(media(i), 3, 1, 2));
    ASSERT_NE(pairs.back(), nullptr);
  }
  // The limit does not close a pair that someone still holds; the request gets a null pointer
  // instead.
  EXPECT_EQ(manager->GetFiles(media(5), 3, 1, 2), nullptr);  // all in use
  // The same folder again is the same pair.
  COVC3Files* again = manager->GetFiles(media(2), 3, 1, 2);
  EXPECT_EQ(again, pairs[2]);
  // Asking for an open pair counts as another use of it, so this one has to be given back
  // separately from pairs[2].
  again->Release();
  // Now pair 1 is the only one without a user, so it is the one that can make room for the sixth
  // folder.
  pairs[1]->Release();
  COVC3Files* sixth = manager->GetFiles(media(5), 3, 1, 2);
  ASSERT_NE(sixth, nullptr);
  EXPECT_EQ(manager->OpenPairs(), 5u);
  // An unwritten pair leaves no file behind.
  EXPECT_FALSE(fs::exists(folders[1] / "Cache.ovc3"));
  // Five pairs are still held at this point, and the call reports that instead of kOk.
  EXPECT_EQ(manager->FreeUnusedObjects(), ovc3::kPairsInUse);
  // Index 1 is left out: that pair was released above and has since made room, so its pointer must
  // not be used again.
  for (int i : {0, 2, 3, 4}) pairs[i]->Release();
  sixth->Release();
  EXPECT_EQ(manager->FreeUnusedObjects(), ovc3::kOk);
  EXPECT_EQ(manager->OpenPairs(), 0u);
}

}  // namespace

// The configuration tells the manager's statistics of every change it
// makes, and nothing of a value set again; the manager hands them to the
// containers of the pairs it opens.
TEST_F(OVC3StoreTest, TheStatisticsHearOfEveryChangeOfTheConfiguration) {
  CountingOvc3Statistics statistics;
  auto manager = COVC3Manager::GetInstance();
  manager->SetUsageStatistics(&statistics);
  COVC3Config& config = manager->Config();
  const bool enabled = config.IsEnabled();
  const bool autoClean = config.GetAutoClean();
  const std::uint16_t size = config.GetAutoCleanMaxDirSize();
  const OvPath folder = config.GetGlobalCacheDir();
  // Each setting receives the value it already has. The map must stay empty, and this has to be
  // checked before the first lookup by name, which would add a key.
  config.SetEnabled(enabled);
  config.SetAutoClean(autoClean);
  config.SetAutoCleanMaxDirSize(size);
  config.SetGlobalCacheDir(folder);
  EXPECT_TRUE(statistics.counts.empty());
  // Every switch is flipped and flipped back. That gives one "on" and one "off" whatever the
  // starting state was, and leaves the configuration as it was found.
  config.SetEnabled(!enabled);
  config.SetEnabled(enabled);
  config.SetAutoClean(!autoClean);
  config.SetAutoClean(autoClean);
  config.SetGlobalCacheMode(!config.GetGlobalCacheMode(), false);
  config.SetGlobalCacheMode(!config.GetGlobalCacheMode(), false);
  config.SetAutoCleanMaxDirSize(static_cast<std::uint16_t>(size + 3));
  config.SetAutoCleanMaxDirSize(size);
  OvPath other(folder);
  other.AppendDir(L"Anders");
  config.SetGlobalCacheDir(other);
  config.SetGlobalCacheDir(folder);
  EXPECT_EQ(statistics.counts["enabled"], 1);
  EXPECT_EQ(statistics.counts["disabled"], 1);
  EXPECT_EQ(statistics.counts["autoClean on"], 1);
  EXPECT_EQ(statistics.counts["autoClean off"], 1);
  EXPECT_EQ(statistics.counts["global on"], 1);
  EXPECT_EQ(statistics.counts["global off"], 1);
  EXPECT_EQ(statistics.counts["size changed"], 2);
  // Both new sizes are reported and summed: starting from 10, the changes to 13 and back to 10
  // give 23.
  EXPECT_EQ(statistics.counts["size"], (size + 3) + size);
  EXPECT_EQ(statistics.counts["folder changed"], 2);
  // The statistics object ends with this test while the manager lives on until TearDown, so the
  // pointer has to be withdrawn first.
  manager->SetUsageStatistics(nullptr);
}
