// COVIniFile: the handle, the shared cache, locks, saving and the numeric
// reads and writes.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/tests/IniTestUtil.h"

using namespace initest;
using OvOSAL::OvString;

namespace {
// Drives ini handles through opening, typed reads, writes, saving and deletion, and checks how
// handles of one path share a cached content. A content outlives its handles: it stays in the
// cache until it has been idle for 30 seconds or the cache is flushed with drop. The timing tests
// replace the cache's clock with g_fakeNow and move it by hand instead of sleeping. The save tests
// compare the bytes on disk, because a read through the cache would also show a change that was
// never written.
std::atomic<DWORD> g_fakeNow{1000000};
// Counts milliseconds: the tests step it by 29000 and 31000 to land on either side of the 30
// second limit.
DWORD FakeClock() { return g_fakeNow.load(); }

// Drops the cache before each change of clock, so that no time stamp taken from one clock is
// compared with the other. Declare it first in a test: the handles declared after it are then
// closed before its destructor flushes.
struct FakeClockScope {
  FakeClockScope() {
    FlushIniCache(true);
    SetIniCacheClock(FakeClock);
    g_fakeNow = 1000000;
  }
  ~FakeClockScope() {
    FlushIniCache(true);
    SetIniCacheClock(nullptr);
  }
};
}  // namespace

TEST(COVIniFileHandle, DetachedHandleFailsSoftly) {
  COVIniFile none;
  EXPECT_FALSE(none.IsLoaded());
  // Without a content the caller's default is mostly ignored: strings come back empty and GetInt
  // and GetInt64 answer 0. GetInt64Hex is the exception and returns its default.
  EXPECT_EQ(none.GetString(L"S", L"k", L"default"), OvString(L""));
  EXPECT_EQ(none.GetStringOv(L"S", L"k", L"default"), OvString(L""));
  EXPECT_EQ(none.GetInt(L"S", L"k", 5), 0);
  EXPECT_EQ(none.GetInt64(L"S", L"k", 5), 0);
  EXPECT_EQ(none.GetInt64Hex(L"S", L"k", 0x55), 0x55u);
  EXPECT_FALSE(none.WriteString(L"S", L"k", L"v"));
  EXPECT_FALSE(none.Save());
  EXPECT_EQ(none.GetFilePath(), nullptr);
  RECT r{1, 2, 3, 4};
  EXPECT_FALSE(none.GetRect(L"S", L"k", &r));
  // A failed GetRect clears the rectangle, so the old 1, 2, 3, 4 add up to 0 afterwards.
  EXPECT_EQ(r.left + r.top + r.right + r.bottom, 0);
  COVIniFile relative(L"relative\\a.ini");
  EXPECT_FALSE(relative.IsLoaded());
  // OVINI_CACHED_ONLY attaches to a content that is already in the cache and does not load one, so
  // it also serves the cache tests below as a probe.
  COVIniFile cachedOnly(WinPath("never.ini").c_str(), OVINI_CACHED_ONLY);
  EXPECT_FALSE(cachedOnly.IsLoaded());
}

TEST(COVIniFileHandle, NumericReadsFollowTheirOwnRules) {
  WriteBytes("n.ini", "[S]\r\nabc=abc\r\nempty=\r\nneg=-12\r\nbig=123456789012\r\nd=2.5\r\n");
  COVIniFile ini(WinPath("n.ini").c_str());
  ASSERT_TRUE(ini.IsLoaded());
  // GetInt uses its default just for a missing entry and turns text without digits into 0.
  // GetInt64 and GetDouble fall back to the default for such text as well, and GetInt64 does so
  // for an empty value too.
  EXPECT_EQ(ini.GetInt(L"S", L"abc", 7), 0);
  EXPECT_EQ(ini.GetInt64(L"S", L"abc", 7), 7);
  EXPECT_EQ(ini.GetInt64(L"S", L"empty", 7), 7);
  EXPECT_EQ(ini.GetInt64(L"S", L"big", 7), 123456789012LL);
  EXPECT_EQ(ini.GetInt64(L"S", L"missing", -9), -9);
  // The text is read as a signed number and then reinterpreted, so -12 becomes 4294967284.
  EXPECT_EQ(ini.GetUInt(L"S", L"neg", 1), static_cast<unsigned>(-12));
  EXPECT_DOUBLE_EQ(ini.GetDouble(L"S", L"d", 1.0), 2.5);
  EXPECT_DOUBLE_EQ(ini.GetDouble(L"S", L"abc", 1.25), 1.25);
  EXPECT_TRUE(ini.WriteUInt(L"S", L"u", 4294967295u));
  // The value is written in full, but the read stops at the largest signed 32-bit number. Unsigned
  // values above 2147483647 therefore do not survive a round trip.
  EXPECT_EQ(ini.GetUInt(L"S", L"u", 0), 2147483647u);
  EXPECT_TRUE(ini.WriteInt64(L"S", L"i64", -1234567890123LL));
  EXPECT_EQ(ini.GetString(L"S", L"i64", L""), OvString(L"-1234567890123"));
  EXPECT_TRUE(ini.WriteDouble(L"S", L"dbl", 0.5));
  EXPECT_EQ(ini.GetString(L"S", L"dbl", L""), OvString(L"0.500000"));
  EXPECT_TRUE(ini.WriteInt(L"S", L"int", -3));
  EXPECT_EQ(ini.GetInt(L"S", L"int", 0), -3);
}

TEST(COVIniFileHandle, StringFormsCutToTheirRoom) {
  COVIniFile ini(WinPath("long.ini").c_str(), OVINI_MEMORY_ONLY);
  // 5000 characters exceed the limits of both string forms, 1023 for GetString and 4095 for
  // GetStringOv, so each cut shows in the length.
  std::wstring value(5000, L'v');
  ASSERT_TRUE(ini.WriteString(L"S", L"k", value.c_str()));
  EXPECT_EQ(ini.GetString(L"S", L"k", L"").GetLength(), 1023);
  EXPECT_EQ(ini.GetStringOv(L"S", L"k", L"").GetLength(), 4095);
  wchar_t small[10];
  EXPECT_EQ(ini.GetString(L"S", L"k", L"", small, 10), 9u);
}

TEST(COVIniFileHandle, SectionArrays) {
  COVIniFile ini(WinPath("arr.ini").c_str(), OVINI_MEMORY_ONLY);
  // The second line has two equals signs; the key ends at the first one, which leaves x=y as the
  // value.
  IniStringArray lines{OvString(L"a=1"), OvString(L"b=x=y")};
  ASSERT_TRUE(ini.WriteSection(L"S", lines));
  ASSERT_TRUE(ini.WriteString(L"T", L"k", L"v"));
  IniStringArray names;
  ASSERT_TRUE(ini.GetSectionNames(names));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1], OvString(L"T"));
  IniStringArray keys, values;
  ASSERT_TRUE(ini.GetSectionEntries(L"S", keys, values));
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1], OvString(L"b"));
  EXPECT_EQ(values[1], OvString(L"x=y"));
  IniStringArray notEmpty{OvString(L"x")}, k2;
  // The output arrays must arrive empty. One that already holds an element makes the call fail.
  EXPECT_FALSE(ini.GetSectionEntries(L"S", k2, notEmpty));
  EXPECT_FALSE(ini.WriteSection(L"S", IniStringArray{}));
  EXPECT_TRUE(ini.HasEntry(L"S", L"a"));
  // A null key asks about the section as a whole.
  EXPECT_TRUE(ini.HasEntry(L"S", nullptr));
  EXPECT_FALSE(ini.HasEntry(L"S", L"zz"));
}

TEST(COVIniFileCache, HandlesOfOnePathShareOneContent) {
  std::wstring path = WinPath("shared.ini");
  COVIniFile a(path.c_str());
  COVIniFile b(path.c_str());
  ASSERT_TRUE(a.WriteString(L"S", L"k", L"through a"));
  EXPECT_EQ(b.GetString(L"S", L"k", L""), OvString(L"through a"));
  // Another spelling of the path is another content.
  std::wstring upper = path;
  for (auto& c : upper) c = static_cast<wchar_t>(towupper(static_cast<wint_t>(c)));
  COVIniFile c(upper.c_str());
  if (c.IsLoaded()) {
    // The value written through a has not been saved yet, so this content can find k neither in
    // the cache nor on disk.
    EXPECT_EQ(c.GetString(L"S", L"k", L"none"), OvString(L"none"));
  }
  // A memory-only handle of the same path is a separate, empty content.
  COVIniFile memory(path.c_str(), OVINI_MEMORY_ONLY);
  EXPECT_EQ(memory.GetString(L"S", L"k", L"none"), OvString(L"none"));
  EXPECT_TRUE(memory.WriteString(L"S", L"m", L"1"));
  EXPECT_FALSE(memory.Save());
  EXPECT_TRUE(a.Save());
  // The entry m went into the memory-only content and must not show up in the one that is backed
  // by the file.
  EXPECT_FALSE(a.HasEntry(L"S", L"m"));
}

TEST(COVIniFileCache, IdleContentIsKeptThirtySecondsThenDroppedAndWritten) {
  FakeClockScope clock;
  std::wstring path = WinPath("idle.ini");
  {
    COVIniFile ini(path.c_str());
    ASSERT_TRUE(ini.WriteString(L"S", L"k", L"unsaved"));
  }
  // Still cached: the unsaved value is there for the next handle.
  g_fakeNow += 29000;
  {
    COVIniFile ini(path.c_str(), OVINI_CACHED_ONLY);
    // The file does not exist yet, so a cached-only handle can have the value from nowhere but the
    // cache.
    ASSERT_TRUE(ini.IsLoaded());
    EXPECT_EQ(ini.GetString(L"S", L"k", L""), OvString(L"unsaved"));
  }
  // Closing the last handle does not save; until the purge the change lives in memory alone.
  EXPECT_FALSE(Exists("idle.ini"));
  // After 30 s idle, the next release of any content to its last reference
  // purges it, writing the change.
  g_fakeNow += 31000;
  { COVIniFile other(WinPath("other.ini").c_str()); }
  EXPECT_TRUE(Exists("idle.ini"));
  COVIniFile again(path.c_str(), OVINI_CACHED_ONLY);
  EXPECT_FALSE(again.IsLoaded());
}

TEST(COVIniFileCache, NothingIsPurgedInTheCachesFirstThirtySeconds) {
  // The scope has just dropped the cache, so its age starts with the first handle below. The two
  // steps add up to 2 seconds, far below the 30 that must pass before anything is purged.
  FakeClockScope clock;
  std::wstring path = WinPath("young.ini");
  { COVIniFile ini(path.c_str()); }
  g_fakeNow += 1000;
  // The content's last use is old, but the cache itself is young.
  { COVIniFile ini(path.c_str()); }
  g_fakeNow += 1000;
  { COVIniFile other(WinPath("o.ini").c_str()); }
  COVIniFile cached(path.c_str(), OVINI_CACHED_ONLY);
  EXPECT_TRUE(cached.IsLoaded());
}

TEST(COVIniFileCache, PinnedContentStaysUntilFlushWithDrop) {
  // A configuration manager another test published holds the program's ini
  // files open, and the cache with them: this test needs a cache of its own.
  OvConfigurationManager::SetFactory(nullptr);
  OvConfigurationManager::DestroyInstance();
  // The scope comes after the manager is gone, because its constructor flushes the cache, and
  // files that are still held open would keep the old cache alive.
  FakeClockScope clock;
  std::wstring path = WinPath("pin.ini");
  { COVIniFile ini(path.c_str(), OVINI_PIN); }
  // 100 seconds are well past the idle limit, so closing other content would purge this one if it
  // were not pinned.
  g_fakeNow += 100000;
  { COVIniFile other(WinPath("o.ini").c_str()); }
  {
    COVIniFile cached(path.c_str(), OVINI_CACHED_ONLY);
    EXPECT_TRUE(cached.IsLoaded());
  }
  // The probe handle above sits in its own block so that it is closed by now; an open handle would
  // keep the cache in existence.
  FlushIniCache(true);
  EXPECT_FALSE(IniCacheExists());
  COVIniFile cached(path.c_str(), OVINI_CACHED_ONLY);
  EXPECT_FALSE(cached.IsLoaded());
}

TEST(COVIniFileCache, FlushSavesChangedContents) {
  std::wstring path = WinPath("flush.ini");
  COVIniFile ini(path.c_str());
  ASSERT_TRUE(ini.WriteString(L"S", L"k", L"v"));
  // Flushing without drop writes the change although the handle is still open. The file is new, so
  // it gets UTF-16 LE with its mark.
  FlushIniCache(false);
  EXPECT_EQ(ReadBytes("flush.ini"), "\xFF\xFE" + Utf16Le("[S]\r\nk=v\r\n\r\n"));
}

TEST(COVIniFileSave, EncodingFlagsChooseTheFormOfTheFile) {
  WriteBytes("enc.ini", "[S]\r\nk=1\r\n\r\n");
  {
    // The file on disk is 8-bit. The flag overrides the encoding it was read with, while the
    // second half shows the reverse: a new file that would default to UTF-16 is written as single
    // bytes.
    COVIniFile ini(WinPath("enc.ini").c_str(), OVINI_SAVE_UTF16LE);
    ASSERT_TRUE(ini.WriteString(L"S", L"k", L"2"));
    ASSERT_TRUE(ini.Save());
  }
  EXPECT_EQ(ReadBytes("enc.ini"), "\xFF\xFE" + Utf16Le("[S]\r\nk=2\r\n\r\n"));
  {
    COVIniFile ini(WinPath("enc2.ini").c_str(), OVINI_SAVE_ANSI);
    ASSERT_TRUE(ini.WriteString(L"S", L"k", L"\u00E4"));
    ASSERT_TRUE(ini.Save());
  }
  EXPECT_EQ(ReadBytes("enc2.ini"), "[S]\r\nk=\xE4\r\n\r\n");
}

TEST(COVIniFileSave, ReadOnlyFileRefusesWritesAndIsNeverWritten) {
  WriteBytes("ro.ini", "[S]\r\nk=1\r\n");
  // The mode has to change before the handle is opened, as the read-only state is expected right
  // after loading.
  std::filesystem::permissions(HostPath("ro.ini"), std::filesystem::perms::owner_read);
  COVIniFile ini(WinPath("ro.ini").c_str());
  ASSERT_TRUE(ini.IsLoaded());
  if (!ini.IsReadOnly()) GTEST_SKIP() << "running with rights that ignore file modes";
  EXPECT_EQ(ini.GetInt(L"S", L"k", 0), 1);
  EXPECT_FALSE(ini.WriteString(L"S", L"k", L"2"));
  EXPECT_FALSE(ini.WriteInt64Hex(L"S", L"h", 1));
  EXPECT_FALSE(ini.Save());
  EXPECT_EQ(ReadBytes("ro.ini"), "[S]\r\nk=1\r\n");
}

TEST(COVIniFileSave, FailedSaveReportsFailureAndKeepsTheOldFile) {
  WriteBytes("keep.ini", "[S]\r\nk=old\r\n\r\n");
  COVIniFile ini(WinPath("keep.ini").c_str());
  ASSERT_TRUE(ini.WriteString(L"S", L"k", L"new"));
  // The folder becomes unwritable: no temporary file can be made beside it.
  auto folder = std::filesystem::path(HostPath("keep.ini")).parent_path();
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  bool immutable = false;
  // The probe finds out whether the folder mode has any effect for this user. The temporary stream
  // is closed at the end of the condition, so the file can be removed in the body.
  if (std::ofstream(folder / "probe")) {
    // Root ignores folder modes; an immutable folder stops it too.
    std::filesystem::remove(folder / "probe");
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    immutable = RunProgram({L"chattr", L"+i", HostArg(folder.string())}) == 0;
    if (!immutable) GTEST_SKIP() << "no way to make the folder unwritable here";
  }
  EXPECT_FALSE(ini.Save());
  // The immutable flag has to go first: while it is set, the folder's mode cannot be changed, and
  // the final save would fail too.
  if (immutable) RunProgram({L"chattr", L"-i", HostArg(folder.string())});
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  EXPECT_EQ(ReadBytes("keep.ini"), "[S]\r\nk=old\r\n\r\n");
  std::size_t leftovers = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder))
    if (item.path().filename() != "keep.ini") ++leftovers;
  // Even a failed save must clean up after itself, so nothing but keep.ini may be left in the
  // folder.
  EXPECT_EQ(leftovers, 0u);
  // Once the folder is writable again the content, still changed, saves.
  EXPECT_TRUE(ini.Save());
  EXPECT_EQ(ReadBytes("keep.ini"), "[S]\r\nk=new\r\n\r\n");
}

TEST(COVIniFileSave, DeleteRemovesTheFileAndDetaches) {
  WriteBytes("del.ini", "[S]\r\nk=1\r\n");
  COVIniFile ini(WinPath("del.ini").c_str(), OVINI_PIN);
  ASSERT_TRUE(ini.IsLoaded());
  EXPECT_TRUE(ini.Delete());  // it was pinned
  EXPECT_FALSE(ini.IsLoaded());
  EXPECT_FALSE(Exists("del.ini"));
  // A deleted content must also be out of the cache, or this flush could bring the file back.
  FlushIniCache(false);
  EXPECT_FALSE(Exists("del.ini"));
}

TEST(COVIniFileLock, LockedSequencesAreAtomicAcrossThreads) {
  std::wstring path = WinPath("count.ini");
  constexpr int kRounds = 2000;
  auto worker = [&] {
    COVIniFile ini(path.c_str());
    for (int i = 0; i < kRounds; ++i) {
      // The lock has to span the read and the write. Without it both threads could read 5 and both
      // write 6, and one increment would be lost. With it, two threads of 2000 rounds reach
      // exactly 4000.
      ini.Lock();
      ini.WriteInt(L"S", L"n", ini.GetInt(L"S", L"n", 0) + 1);
      ini.Unlock();
    }
  };
  std::thread a(worker), b(worker);
  a.join();
  b.join();
  COVIniFile ini(path.c_str(), OVINI_LOCK);
  EXPECT_EQ(ini.GetInt(L"S", L"n", 0), 2 * kRounds);
  ini.Close();
  EXPECT_FALSE(ini.IsLoaded());
}

TEST(COVIniFileHandle, CopyAndAssignmentShareTheContent) {
  COVIniFile a(WinPath("copy.ini").c_str(), OVINI_MEMORY_ONLY);
  a.WriteString(L"S", L"k", L"1");
  COVIniFile b(a);
  EXPECT_EQ(b.GetString(L"S", L"k", L""), OvString(L"1"));
  COVIniFile c;
  c = b;
  EXPECT_EQ(c.GetString(L"S", L"k", L""), OvString(L"1"));
  // Self-assignment must not release the content before taking it again, or the handle would end
  // up detached.
  c = c;
  EXPECT_TRUE(c.IsLoaded());
  COVIniFile d(WinPath("copy2.ini").c_str(), OVINI_MEMORY_ONLY);
  d.WriteString(L"T", L"x", L"2");
  EXPECT_TRUE(a.MergeFrom(d));
  // The merge went into a, and b sees it because both refer to one content.
  EXPECT_EQ(b.GetString(L"T", L"x", L""), OvString(L"2"));
}

TEST(COVIniFileLock, ThreadsOpeningWritingSavingAndFlushingTogether) {
  std::wstring path = WinPath("busy.ini");
  constexpr int kThreads = 4, kRounds = 300;
  std::atomic<bool> failed{false};
  // Each thread writes keys of its own, such as t2_17, so a read has just one right answer however
  // the threads interleave. The handle is reopened every round to mix opening and closing with the
  // saves and flushes of the others.
  auto worker = [&](int id) {
    for (int i = 0; i < kRounds; ++i) {
      COVIniFile ini(path.c_str());
      std::wstring key = L"t" + std::to_wstring(id) + L"_" + std::to_wstring(i);
      if (!ini.WriteInt(L"Busy", key.c_str(), i)) failed = true;
      if (i % 7 == 0 && !ini.Save()) failed = true;
      if (ini.GetInt(L"Busy", key.c_str(), -1) != i) failed = true;
      if (i % 50 == 0) FlushIniCache(false);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(worker, t);
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(failed);
  // Writes what the last periodic saves missed. The cached text is then forgotten, so that the
  // reader below parses the file on disk.
  FlushIniCache(false);
  ForgetIniFileText(path.c_str());
  COVIniFileReader reader;
  ASSERT_TRUE(reader.LoadFromFile(path.c_str()));
  // Steps of 37 sample nine keys per thread, from 0 to 296.
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kRounds; i += 37)
      EXPECT_EQ(reader.GetInt(L"Busy", (L"t" + std::to_wstring(t) + L"_" + std::to_wstring(i)).c_str(), -1), i);
}
