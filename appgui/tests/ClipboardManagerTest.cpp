/*
 * Puts hand-built data blocks on the clipboard and checks what the record reader, the clipboard
 * manager and CanPaste make of them. A valid serialized record is the starting point; single
 * fields are overwritten to spoil it, and the bytes are then published through the ordinary Win32
 * clipboard calls. The clipboard belongs to the whole process, so the tests that read it first put
 * their own content there. The manager turns usable records into items, and an item hands out its
 * file data through GetFileInfo, which is also where details are loaded on demand.
 */
#include "appgui/ClipboardManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "appgui/detail/PlaylistEntryRecord.h"
#include "media/FileInfo.h"
#include "platform/win32/user/Clipboard.h"

namespace {

using appgui_detail::kPlaylistEntryRecordSize;
using appgui_detail::PlaylistEntryRecord;
using Bytes = std::vector<BYTE>;

// The title contains a character that takes a surrogate pair in the record's 16-bit units, and the
// file size needs more than 32 bits, so a round trip that cuts either one short shows up.
PlaylistEntryRecord Sample(const wchar_t* path) {
  PlaylistEntryRecord r;
  r.path = path;
  r.title = L"T\u00fctel \U0001F3B5";
  r.artist = L"Artist";
  r.album = L"Album";
  r.genre = L"Jazz";
  r.durationMs = 183000;
  r.trackNumber = 7;
  r.year = 1999;
  r.fileSize = 0x123456789ull;
  return r;
}

Bytes Record(const PlaylistEntryRecord& r) {
  Bytes b;
  EXPECT_TRUE(appgui_detail::WritePlaylistEntryRecord(r, &b));
  return b;
}

// Stores v with its lowest byte first, so 7191 (0x1C17) at offset 4 becomes 17 1C 00 00. The index
// is not checked: at + 3 must lie inside the block.
void PutU32(Bytes& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
}

// Replaces the clipboard's content with the given blocks.
void SetClipboard(const std::vector<std::pair<UINT, Bytes>>& blocks) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  for (const auto& [format, bytes] : blocks) {
    // GlobalAlloc answers a movable request for zero bytes with a discarded block, so an empty
    // payload still asks for one byte.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
    ASSERT_NE(h, nullptr);
    if (!bytes.empty()) std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    // Once SetClipboardData succeeds the system owns the block, so it is not freed here.
    ASSERT_NE(SetClipboardData(format, h), nullptr);
  }
  ASSERT_TRUE(CloseClipboard());
}

TEST(PlaylistEntryRecord, RoundTripAndFieldsOutOfBoundsAreRefused) {
  const PlaylistEntryRecord sample = Sample(L"C:\\Musik\\a.mp3");
  const Bytes good = Record(sample);
  ASSERT_EQ(good.size(), kPlaylistEntryRecordSize);
  PlaylistEntryRecord back;
  ASSERT_TRUE(appgui_detail::ReadPlaylistEntryRecord(good.data(), good.size(), &back));
  EXPECT_EQ(back.path, sample.path);
  EXPECT_EQ(back.title, sample.title);
  EXPECT_EQ(back.genre, L"Jazz");
  EXPECT_EQ(back.durationMs, 183000u);
  EXPECT_EQ(back.trackNumber, 7);
  EXPECT_EQ(back.year, 1999);
  EXPECT_EQ(back.fileSize, 0x123456789ull);

  // One way of damaging a good record, with a text that names the case when an expectation fails.
  struct Case {
    const char* what;
    std::function<void(Bytes&)> spoil;
  };
  // The offsets follow from the record's layout. The lengths start at byte 8 and the path text at
  // byte 48. The path has room for 1024 two-byte units, so the title starts at 48 + 2048 = 2096;
  // title and artist with 512 units each then put the album at 2096 + 2048 = 4144.
  const Case cases[] = {
      {"version 2", [](Bytes& b) { PutU32(b, 0, 2); }},
      {"declared size 7191", [](Bytes& b) { PutU32(b, 4, 7191); }},
      {"declared size 0", [](Bytes& b) { PutU32(b, 4, 0); }},
      {"empty path", [](Bytes& b) { PutU32(b, 8, 0); }},
      {"path longer than its area", [](Bytes& b) { PutU32(b, 8, 1025); }},
      {"title longer than its area", [](Bytes& b) { PutU32(b, 12, 513); }},
      {"huge artist length", [](Bytes& b) { PutU32(b, 16, 0xFFFFFFFF); }},
      {"genre longer than its area", [](Bytes& b) { PutU32(b, 24, 129); }},
      {"zero unit in the path", [](Bytes& b) { b[48 + 2] = 0, b[48 + 3] = 0; }},
      {"control character in the path", [](Bytes& b) { b[48] = 0x0A, b[49] = 0; }},
      {"lone low surrogate in the album", [](Bytes& b) { PutU32(b, 20, 1), b[4144] = 0x00, b[4145] = 0xDC; }},
      {"high surrogate at the end of the title", [](Bytes& b) { PutU32(b, 12, 1), b[2096] = 0x3C, b[2097] = 0xD8; }},
      {"negative track", [](Bytes& b) { PutU32(b, 32, 0xFFFFFFFF); }},
      {"year 10000", [](Bytes& b) { PutU32(b, 36, 10000); }},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh copy, so exactly one kind of damage is present at a time.
    Bytes bad = good;
    c.spoil(bad);
    PlaylistEntryRecord out;
    // The marker proves that a refused record leaves the output as it was instead of half filled.
    out.path = L"untouched";
    EXPECT_FALSE(appgui_detail::ReadPlaylistEntryRecord(bad.data(), bad.size(), &out)) << c.what;
    EXPECT_EQ(out.path, L"untouched") << c.what;
  }
  // The size must match exactly: one byte less and one byte more are both refused. Cutting a
  // longer block into records is left to the manager.
  EXPECT_FALSE(appgui_detail::ReadPlaylistEntryRecord(good.data(), good.size() - 1, &back));
  Bytes longer = good;
  longer.push_back(0);
  EXPECT_FALSE(appgui_detail::ReadPlaylistEntryRecord(longer.data(), longer.size(), &back));

  // 1025 units is one more than the path area holds; the writer refuses such a path rather than
  // shortening it.
  PlaylistEntryRecord tooLong = sample;
  tooLong.path.assign(1025, L'x');
  Bytes ignored;
  EXPECT_FALSE(appgui_detail::WritePlaylistEntryRecord(tooLong, &ignored));
}

TEST(ClipboardManager, WholeRecordsBecomeItemsAndUnusableOnesAreSkipped) {
  Bytes block;
  for (const wchar_t* p : {L"C:\\a.mp3", L"C:\\b.mp3", L"C:\\c.mp3"}) {
    const Bytes r = Record(Sample(p));
    block.insert(block.end(), r.begin(), r.end());
  }
  block.insert(block.end(), 100, 0xAB);  // a partial record
  SetClipboard({{GetPlaylistEntryClipboardFormat(), block}});
  CClipboardManager manager;
  manager.ReadClipboard(nullptr);
  ASSERT_EQ(manager.GetCount(), 3);
  // An index equal to the count or below zero yields nullptr.
  EXPECT_EQ(manager.GetItem(3), nullptr);
  EXPECT_EQ(manager.GetItem(-1), nullptr);
  const wchar_t* want[] = {L"C:\\a.mp3", L"C:\\b.mp3", L"C:\\c.mp3"};
  for (int i = 0; i < 3; ++i) {
    CClipboardItem* item = manager.GetItem(i);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetFormat(), GetPlaylistEntryClipboardFormat());
    CFileInfo* info = item->GetFileInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(static_cast<const wchar_t*>(info->GetPath()), want[i]);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(info->GetTitle())), L"T\u00fctel \U0001F3B5");
    EXPECT_EQ(info->GetTrackNumber(), 7);
    EXPECT_EQ(info->GetYear(), 1999);
    EXPECT_EQ(info->GetRefCount(), 1);  // held by the item only
    EXPECT_EQ(item->GetEntry().m_dwDurationMs, 183000u);
  }

  // The middle record spoiled: the other two still come.
  PutU32(block, kPlaylistEntryRecordSize + 0, 9);
  SetClipboard({{GetPlaylistEntryClipboardFormat(), block}});
  // A new read replaces the earlier items: the count becomes 2, not 3 + 2.
  manager.ReadClipboard(nullptr);
  ASSERT_EQ(manager.GetCount(), 2);
  EXPECT_STREQ(static_cast<const wchar_t*>(manager.GetItem(1)->GetFileInfo()->GetPath()), L"C:\\c.mp3");

  // Less than one record, or no block of the format: no items.
  SetClipboard({{GetPlaylistEntryClipboardFormat(), Bytes(kPlaylistEntryRecordSize - 1, 0)}});
  manager.ReadClipboard(nullptr);
  EXPECT_EQ(manager.GetCount(), 0);
  SetClipboard({{CF_DIB, Bytes(64, 0)}});
  manager.ReadClipboard(nullptr);
  EXPECT_EQ(manager.GetCount(), 0);
}

TEST(ClipboardManager, ClipboardHeldByAnotherThreadGivesNoItems) {
  SetClipboard({{GetPlaylistEntryClipboardFormat(), Record(Sample(L"C:\\a.mp3"))}});
  ASSERT_TRUE(OpenClipboard(nullptr));  // this thread holds it
  CClipboardManager manager;
  // Joining before CloseClipboard keeps the whole read inside the time this thread holds the
  // clipboard, and lets the count be read afterwards without a race.
  std::thread([&] { manager.ReadClipboard(nullptr); }).join();
  CloseClipboard();
  EXPECT_EQ(manager.GetCount(), 0);
  // The failed attempt leaves nothing behind in the manager, so the same object reads normally
  // once the clipboard is free.
  manager.ReadClipboard(nullptr);
  EXPECT_EQ(manager.GetCount(), 1);
}

TEST(ClipboardManager, CanPasteFollowsTheViewTable) {
  const int fileViews[] = {2950, 2951, 2952, 2954, 2957, 2970, 2971, 2972, 2974};
  struct Case {
    const char* what;
    std::vector<UINT> formats;
    bool fileViews;
    bool radioView;
  };
  const Case cases[] = {
      {"nothing", {}, false, false},
      {"playlist entries", {GetPlaylistEntryClipboardFormat()}, true, false},
      {"media records", {GetFMFileInfoClipboardFormat()}, true, false},
      {"a bitmap", {CF_DIB}, true, false},
      {"a station", {GetWebRadioClipboardFormat()}, false, true},
      {"text", {CF_UNICODETEXT}, false, false},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<UINT, Bytes>> blocks;
    // Sixteen bytes of 1 form no valid record, so the answers depend on which formats are present
    // and not on their content.
    for (UINT f : c.formats) blocks.push_back({f, Bytes(16, 1)});
    SetClipboard(blocks);
    for (int view : fileViews) EXPECT_EQ(CanPaste(view), c.fileViews) << c.what << " " << view;
    EXPECT_EQ(CanPaste(2962), c.radioView) << c.what;
    // These ids are refused whatever the clipboard holds, including those that lie right beside
    // accepted ones.
    for (int other : {0, 2953, 2960, 2961, 2963, 2973, -1}) EXPECT_FALSE(CanPaste(other)) << c.what << " " << other;
  }
  EXPECT_NE(GetPlaylistEntryClipboardFormat(), GetWebRadioClipboardFormat());
  // Registered clipboard formats get ids from 0xC000 upwards, which keeps them apart from
  // predefined ones such as CF_DIB.
  EXPECT_GE(GetFMFileInfoClipboardFormat(), 0xC000u);
}

// The loader is a plain function without a context argument, so it reports its call through this
// global.
bool g_loaderCalled = false;
bool TestLoader(CFileInfo* record) {
  g_loaderCalled = true;
  record->SetArtist(L"loaded");
  return true;
}

TEST(ClipboardManager, DetailsAreLoadedOnceWhenALoaderIsConnected) {
  SetClipboard({{GetPlaylistEntryClipboardFormat(), Record(Sample(L"C:\\a.mp3"))}});
  CClipboardManager manager;
  manager.ReadClipboard(nullptr);
  ASSERT_EQ(manager.GetCount(), 1);
  CClipboardItem* item = manager.GetItem(0);
  EXPECT_FALSE(item->GetEntry().AreDetailsLoaded());
  item->GetFileInfo();  // no loader yet: stays unloaded
  EXPECT_FALSE(item->GetEntry().AreDetailsLoaded());
  CPlaylistEntry::SetDetailsLoader(&TestLoader);
  // The record itself said "Artist"; reading "loaded" here means the loader ran inside
  // GetFileInfo, before it returned.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(item->GetFileInfo()->GetArtist())), L"loaded");
  EXPECT_TRUE(item->GetEntry().AreDetailsLoaded());
  // Cleared after the first load, so only a second call of the loader could set it again.
  g_loaderCalled = false;
  item->GetFileInfo();
  EXPECT_FALSE(g_loaderCalled);
  // The loader is static and would otherwise stay connected for later tests.
  CPlaylistEntry::SetDetailsLoader(nullptr);
}

}  // namespace
