// The list items: display texts by class, column texts and sort keys by
// kind, drag cursors, the hidden-files folder and the refresh states.
#include "appgui/MVJorvoItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appgui/ListColumnTable.h"
#include "config/SettingsPlayer.h"
#include "foundation/OvNetItem.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "platform/crt/Strings.h"

namespace {

// A record for one file (type by extension code) with the given display name.
CFileInfo* MakeRecord(const wchar_t* path, UINT type = CFileInfo::eTypeMp3) {
  // A new record counts no reference yet; the one taken by Held is its first, which is why the
  // tests expect a count of 1 when nothing else holds it. List items differ: they start with the
  // creator's reference and need one Release and no AddRef.
  auto* record = new CFileInfo();
  record->SetFileType(type);
  record->SetPathText(path);
  return record;
}

// Holds the record for the test's length.
struct Held {
  // Hand a holder on by pointer, as the loops below do: a copy would add a Release without an
  // AddRef of its own.
  explicit Held(CFileInfo* r) : record(r) { record->AddRef(); }
  ~Held() { record->Release(); }
  CFileInfo* operator->() const { return record; }
  CFileInfo* record;
};

// The size goes to the item as the length of the buffer in characters, so a test can provoke
// cutting: the album "Innuendo" with size 4 comes back as "Inn". The return reads up to the
// terminator, so GetColumnText has to write one even for an empty text.
std::wstring Text(CMVJorvoItem& item, int kind, int size = 256) {
  std::vector<wchar_t> buffer(static_cast<size_t>(size), L'#');
  item.GetColumnText(kind, buffer.data(), size);
  return buffer.data();
}

// Keeps two outcomes apart that look alike in the buffer: an empty key that exists (true, as for a
// missing genre) and no key at all (false). A buffer left untouched reads "#".
std::wstring Key(CMVJorvoItem& item, int kind, bool* has = nullptr) {
  wchar_t buffer[512] = L"#";
  const bool result = item.GetSortKey(kind, buffer, 512);
  if (has != nullptr) *has = result;
  return buffer;
}

// The setting is a global that other tests read as well, so the value found is put back even when
// an assertion leaves the test early.
struct TagExplorer {
  explicit TagExplorer(int on) : saved(g_regSetup_ShowID3TagExplorer) { g_regSetup_ShowID3TagExplorer = on; }
  ~TagExplorer() { g_regSetup_ShowID3TagExplorer = saved; }
  int saved;
};

TEST(MVJorvoItem, ItemsWithoutRecordHaveNoTextsKeysOrTips) {
  auto* item = new CMVFileItem(nullptr);
  for (int kind = 0; kind < eColKindCount; ++kind) {
    bool has = true;
    EXPECT_EQ(Text(*item, kind), L"") << kind;
    Key(*item, kind, &has);
    EXPECT_FALSE(has) << kind;
  }
  wchar_t tip[64] = L"";
  EXPECT_FALSE(item->GetToolTipText(tip, 64));
  EXPECT_EQ(item->GetDragCursorId(false), 662u);
  item->Release();

  // The number column needs no record, since it comes from the entry index. Index 6 is shown
  // counting from one as "7", while the sort key keeps the index itself, padded to "006".
  auto* entry = new CMVPlaylistItem(nullptr, 4);
  entry->SetEntryIndex(6);
  EXPECT_EQ(Text(*entry, eColNumber), L"7");
  EXPECT_EQ(Key(*entry, eColNumber), L"006");
  EXPECT_EQ(entry->GetUserData(), 1);
  entry->Release();

  // A group is built from two strings instead of a record. They answer the artist and album
  // columns and are joined with " - " for the display text; the path stays empty because there is
  // no record to take it from.
  auto* group = new CMVPLBTreeItem(L"Beatles", L"Abbey Road");
  EXPECT_EQ(Text(*group, eColArtist), L"Beatles");
  EXPECT_EQ(Text(*group, eColAlbum), L"Abbey Road");
  EXPECT_EQ(std::wstring(group->GetText()), L"Beatles - Abbey Road");
  EXPECT_EQ(Text(*group, eColPath), L"");
  group->Release();
}

TEST(MVJorvoItem, DisplayTextFollowsTagsOnlyWhereTheyAreInUse) {
  Held song(MakeRecord(L"C:\\Musik\\Lied eins.mp3"));
  Held tagged(MakeRecord(L"C:\\Musik\\track02.mp3"));
  // The blanks around the title tell the classes apart: the base and file items trim them, the
  // playlist item joins the title as it is, giving "  Yesterday " + " - " + "Beatles".
  tagged->SetTitle(L"  Yesterday ");
  tagged->SetArtist(L"Beatles");
  Held folder(MakeRecord(L"C:\\Musik\\Alben", CFileInfo::eTypeFolder));

  // The base item ignores the setting and uses the title whenever there is one. The file item
  // follows the setting, and with it switched on drops the extension even of an untagged file; the
  // playlist item keeps the extension there, as the fourth row shows. A folder reads the same in
  // all three.
  struct Case {
    CFileInfo* record;
    int showTags;
    const wchar_t* base;      // CMVJorvoItem
    const wchar_t* file;      // CMVFileItem
    const wchar_t* playlist;  // CMVPlaylistItem
  } cases[] = {
      {song.record, 0, L"Lied eins", L"Lied eins.mp3", L"Lied eins.mp3"},
      {tagged.record, 0, L"Yesterday", L"track02.mp3", L"track02.mp3"},
      {tagged.record, 1, L"Yesterday", L"Yesterday", L"  Yesterday  - Beatles"},
      {song.record, 1, L"Lied eins", L"Lied eins", L"Lied eins.mp3"},
      {folder.record, 0, L"Alben", L"Alben", L"Alben"},
  };
  for (const Case& c : cases) {
    TagExplorer setting(c.showTags);
    SCOPED_TRACE(std::wstring(c.record->GetPath().ToString()) + L" " + std::to_wstring(c.showTags));
    auto* base = new CMVJorvoItem(c.record);
    auto* file = new CMVFileItem(c.record);
    auto* entry = new CMVPlaylistItem(c.record, 0);
    EXPECT_EQ(std::wstring(base->GetText()), c.base);
    EXPECT_EQ(std::wstring(file->GetText()), c.file);
    EXPECT_EQ(std::wstring(entry->GetText()), c.playlist);
    // The playlist item holds its own copy of the record.
    EXPECT_NE(entry->GetFileInfo(), c.record);
    base->Release();
    file->Release();
    entry->Release();
  }
  // All items built on this record are gone, so only the holder's reference may be left. A higher
  // count would mean that one of the three classes kept the record.
  EXPECT_EQ(song->GetRefCount(), 1);
}

TEST(MVJorvoItem, TheTagTextBitAndCdTracksUseTagsWithoutTheSetting) {
  TagExplorer setting(0);
  Held marked(MakeRecord(L"C:\\Musik\\a.mp3"));
  marked->SetTitle(L"Titel A");
  // The tag text bit lives in the status flags, whereas kLocked, kRatingExcluded and the other
  // bits used in these tests go into the state flags. The bit is or-ed in so that the flags
  // already set survive.
  marked->SetStatusFlags(marked->GetStatusFlags() | MVItemRecordBits::kTagText);
  Held track(MakeRecord(L"D:\\Track01.cda", CFileInfo::eTypeCDTrack));
  track->SetTitle(L"Erstes Lied");
  auto* a = new CMVFileItem(marked.record);
  auto* b = new CMVFileItem(track.record);
  EXPECT_EQ(std::wstring(a->GetText()), L"Titel A");
  EXPECT_EQ(std::wstring(b->GetText()), L"Erstes Lied");
  a->Release();
  b->Release();
}

TEST(MVJorvoItem, ColumnTextsAndSortKeysByKind) {
  Held r(MakeRecord(L"C:\\Musik\\Song.MP3"));
  r->SetArtist(L"Queen");
  r->SetAlbum(L"Innuendo");
  r->SetTrackNumber(7);
  r->SetFileSize(123456);
  r->SetTempo(120.9f);
  r->SetBitrate(192000.0f);
  r->SetStreamLength(2150000000LL);  // 215 s in 100 ns
  r->SetPlayCount(12);
  r->SetDimensions(640, 480);
  auto* item = new CMVFileItem(r.record);
  // Keys are compared as text, so numbers are padded to a fixed width: track 7 becomes "007" and
  // sorts before "010". Times and sizes take 14 digits, the play time in its raw 100 ns units, and
  // the bitrate is padded with blanks to 10 places. The tempo key "01200" does not carry the .9
  // that the text shows.
  struct Case {
    int kind;
    const wchar_t* text;
    const wchar_t* key;
  } cases[] = {
      {eColArtist, L"Queen", L"Queen"},
      {eColAlbum, L"Innuendo", L"Innuendo"},
      {eColTrack, L"7", L"007"},
      {eColTempo, L"120.9", L"01200"},
      {eColBitrate, L"192 kBit", L"    192000"},
      {eColUsageCount, L"12", L"000012"},
      {eColType, L"MP3", L"MP3"},
      {eColResolution, L"640 x 480", L"000640x000480"},
      {eColPath, L"C:\\Musik\\Song.MP3", L"C:\\Musik\\Song.MP3"},
      {eColFileSize, nullptr, L"00000000123456"},
      {eColPlayTime, L"3:35", L"00002150000000"},
      {eColRating, L"", L"000"},
      {eColGenre, L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The file size has no fixed text to compare with; the two calls after the loop only check
    // from which buffer size on there is one.
    if (c.text != nullptr) {
      EXPECT_EQ(Text(*item, c.kind), c.text);
    }
    bool has = false;
    EXPECT_EQ(Key(*item, c.kind, &has), c.key);
    EXPECT_TRUE(has);
  }
  // The size text needs a buffer of more than 26 characters.
  EXPECT_EQ(Text(*item, eColFileSize, 26), L"");
  EXPECT_NE(Text(*item, eColFileSize, 27), L"");
  // Texts are cut to the buffer.
  EXPECT_EQ(Text(*item, eColAlbum, 4), L"Inn");
  // Without the fields: no key.
  Held bare(MakeRecord(L"C:\\Musik\\leer.mp3"));
  auto* empty = new CMVFileItem(bare.record);
  // For these kinds an unset field means no key. Artist, genre and rating behave differently: the
  // table above expects a key for the unset genre ("") and the unset rating ("000").
  for (int kind : {eColPlayTime, eColFileSize, eColBitrate, eColTempo, eColResolution, eColLoudness, eColTrack}) {
    bool has = true;
    Key(*empty, kind, &has);
    EXPECT_FALSE(has) << kind;
  }
  empty->Release();
  item->Release();
}

TEST(MVJorvoItem, RatingKeysPutExcludedRecordsBehindTheRatedOnes) {
  Held rated(MakeRecord(L"C:\\a.mp3"));
  rated->GetRating().SetStars(5);
  Held excluded(MakeRecord(L"C:\\b.mp3"));
  // Both records get five stars, so the exclusion bit alone makes the difference. Five stars give
  // the key 255 and an excluded record gives 256, one above the best rating, whatever its own
  // stars are.
  excluded->GetRating().SetStars(5);
  excluded->SetStateFlags(excluded->GetStateFlags() | MVItemRecordBits::kRatingExcluded);
  auto* a = new CMVFileItem(rated.record);
  auto* b = new CMVFileItem(excluded.record);
  EXPECT_EQ(Key(*a, eColRating), L"255");
  EXPECT_EQ(Key(*b, eColRating), L"256");
  EXPECT_LT(_wcsicmp(Key(*a, eColRating).c_str(), Key(*b, eColRating).c_str()), 0);
  EXPECT_TRUE(b->IsRatingExcluded());
  a->Release();
  b->Release();
}

TEST(MVJorvoItem, DragCursorsByFileType) {
  // The first id is asked for with false, the second with true. Types without a cursor pair of
  // their own answer 662 both times, the same id as an item without record.
  struct Case {
    UINT type;
    UINT move, copy;
  } cases[] = {{5, 1007, 1019}, {37, 1007, 1019}, {8, 1014, 1023}, {27, 1012, 1022}, {25, 1017, 1021},
               {9, 662, 662},   {35, 662, 662},   {4, 1006, 1020},  {38, 1006, 1020}, {1, 662, 662},
               {39, 662, 662}};
  for (const Case& c : cases) {
    Held r(MakeRecord(L"C:\\x.bin", c.type));
    auto* item = new CMVJorvoItem(r.record);
    EXPECT_EQ(item->GetDragCursorId(false), c.move) << c.type;
    EXPECT_EQ(item->GetDragCursorId(true), c.copy) << c.type;
    item->Release();
  }
  Held locked(MakeRecord(L"C:\\Ordner", CFileInfo::eTypeFolder));
  // The lock is tested with the copy argument, and the answer is again the neutral 662.
  locked->SetStateFlags(locked->GetStateFlags() | MVItemRecordBits::kLocked);
  auto* item = new CMVJorvoItem(locked.record);
  EXPECT_EQ(item->GetDragCursorId(true), 662u);
  item->Release();
}

TEST(MVJorvoItem, RelativeNameBelowAFolder) {
  Held folder(MakeRecord(L"C:\\Musik\\Rock", CFileInfo::eTypeFolder));
  auto* item = new CMVDesktopItem(folder.record);
  // The folder's path matches without regard to case, and only the part behind the separator comes
  // back. The folder itself with a trailing backslash leaves nothing over and gives null, not an
  // empty text. "Rockabilly" begins with "Rock" too, but no separator follows, so it is not below
  // the folder.
  EXPECT_STREQ(item->GetRelativeName(L"c:\\musik\\rock\\Queen\\a.mp3"), L"Queen\\a.mp3");
  EXPECT_EQ(item->GetRelativeName(L"C:\\Musik\\Rock\\"), nullptr);
  EXPECT_EQ(item->GetRelativeName(L"C:\\Musik\\Rockabilly\\a.mp3"), nullptr);
  item->Release();
}

TEST(MVHiddenFilesFolder, CountsEachRecordOnceAndEmptiesWhenMissing) {
  Held a(MakeRecord(L"C:\\a.mp3")), b(MakeRecord(L"C:\\b.mp3")), c(MakeRecord(L"C:\\c.mp3"));
  // Two near duplicates of the first record: this one differs only in the case of its path and
  // counts as the same file, the next one has the same path but another serial number and counts
  // as a file of its own.
  Held sameAsA(MakeRecord(L"c:\\A.MP3"));
  Held otherVolume(MakeRecord(L"C:\\a.mp3"));
  otherVolume->SetSerialNumber(7);
  auto* folder = new CMVHiddenFilesFolder();
  for (Held* h : {&a, &b, &c}) folder->AddHiddenFile(h->record);
  EXPECT_EQ(std::wstring(folder->GetText()), L"3 ausgeblendete Datei(en) oder Ordner");
  folder->AddHiddenFile(sameAsA.record);
  EXPECT_EQ(folder->GetHiddenCount(), 3);
  // A rejected duplicate must not be referenced, or it would outlive its holder. An accepted
  // record has two references, the holder's and the folder's, as checked for the first one further
  // down.
  EXPECT_EQ(sameAsA->GetRefCount(), 1);
  folder->AddHiddenFile(otherVolume.record);
  EXPECT_EQ(folder->GetHiddenCount(), 4);
  EXPECT_EQ(a->GetRefCount(), 2);
  EXPECT_FALSE(folder->CanEditLabel());
  // Going missing also gives up the collected records: the count falls to 0 and the first record
  // is back at its holder's single reference.
  folder->MarkMissing();
  EXPECT_FALSE(folder->IsPresent());
  EXPECT_EQ(folder->GetHiddenCount(), 0);
  EXPECT_EQ(a->GetRefCount(), 1);
  folder->Release();
}

TEST(MVPLBTreeItem, GroupsDropADifferentArtistAndMatchAlbums) {
  auto* group = new CMVPLBTreeItem(L"Queen", L"Innuendo");
  EXPECT_FALSE(group->DropArtistIfDifferent(L"QUEEN"));
  // This call changes the group: the artist is removed and the text shrinks to the album. With no
  // artist left the next call has nothing to drop and answers false, and the comparison with an
  // artistless group further down gives 0 only because of it.
  EXPECT_TRUE(group->DropArtistIfDifferent(L"Freddie"));
  EXPECT_EQ(std::wstring(group->GetText()), L"Innuendo");
  EXPECT_FALSE(group->DropArtistIfDifferent(L"Anyone"));
  Held song(MakeRecord(L"C:\\s.mp3"));
  // The second argument is the album to use when the record has none. Once the record has its own
  // album below, that one decides and "Other" no longer matters.
  EXPECT_FALSE(group->MatchesAlbum(song.record, L"Other"));
  EXPECT_TRUE(group->MatchesAlbum(song.record, L"innuendo"));
  song->SetAlbum(L"INNUENDO");
  EXPECT_TRUE(group->MatchesAlbum(song.record, L"Other"));
  // An item made from a record is an entry and not a group, so it matches no album, not even the
  // right one.
  auto* entry = new CMVPLBTreeItem(song.record, 0);
  EXPECT_FALSE(entry->MatchesAlbum(song.record, L"Innuendo"));
  auto* other = new CMVPLBTreeItem(L"", L"innuendo");
  EXPECT_EQ(group->CompareGroup(other), 0);
  auto* withArtist = new CMVPLBTreeItem(L"A", L"Innuendo");
  EXPECT_GT(group->CompareGroup(withArtist), 0);  // "innuendo" against "a - innuendo"
  for (auto* i : {group, entry, other, withArtist}) i->Release();
}

// Stands in for the scheduler: it keeps the flags and delay of each request, and the test chooses
// the current pass and whether requests are accepted.
class Scheduler : public IMVItemUpdateScheduler {
 public:
  int GetCurrentPass() override { return pass; }
  bool ScheduleItemUpdate(CMVJorvoItem*, DWORD flags, int delayMs) override {
    requests.push_back({flags, delayMs});
    return accept;
  }
  int pass = 1;
  bool accept = true;
  std::vector<std::pair<DWORD, int>> requests;
};

TEST(MVFileItem, ScheduledRefreshWaitsOneRoundAndRunsInItsPass) {
  // The type set on the record picks pass and delay, not the extension: the mp3 rows use v.avi as
  // well, yet only the video type is taken in pass 0.
  struct Case {
    UINT type;
    int pass;
    int delay;  // -1: not in this pass
  } cases[] = {{CFileInfo::eTypeMp3, 1, 1000}, {CFileInfo::eTypeFolder, 1, 950}, {CFileInfo::eTypeMp3, 0, -1},
               {20 /* video */, 0, 900}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Held r(MakeRecord(c.type == CFileInfo::eTypeFolder ? L"C:\\Ordner" : L"C:\\v.avi", c.type));
    auto* item = new CMVFileItem(r.record);
    Scheduler scheduler;
    scheduler.pass = c.pass;
    // The first call only moves the item from idle to waiting and asks for nothing. The second one
    // puts the request, provided that the pass fits; otherwise the item goes on waiting for a
    // later pass.
    EXPECT_EQ(item->ScheduleUpdate(&scheduler), 0);
    EXPECT_EQ(item->GetUpdateState(), CMVFileItem::eWaiting);
    const int result = item->ScheduleUpdate(&scheduler);
    if (c.delay < 0) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(scheduler.requests.empty());
      EXPECT_EQ(item->GetUpdateState(), CMVFileItem::eWaiting);
    } else {
      EXPECT_EQ(result, 1);
      ASSERT_EQ(scheduler.requests.size(), 1u);
      EXPECT_EQ(scheduler.requests[0].first, 0x1000u);
      EXPECT_EQ(scheduler.requests[0].second, c.delay);
      EXPECT_EQ(item->GetUpdateState(), CMVFileItem::eScheduled);
    }
    item->Release();
  }
  // A refused request leaves the item idle; a locked record is never scheduled.
  Held r(MakeRecord(L"C:\\a.mp3"));
  auto* item = new CMVFileItem(r.record);
  Scheduler refusing;
  refusing.accept = false;
  item->ScheduleUpdate(&refusing);
  EXPECT_EQ(item->ScheduleUpdate(&refusing), 0);
  EXPECT_EQ(item->GetUpdateState(), CMVFileItem::eIdle);
  // The item is idle at this point, and without the lock this call would move it to waiting as in
  // the loop above.
  r->SetStateFlags(r->GetStateFlags() | MVItemRecordBits::kLocked);
  item->ScheduleUpdate(&refusing);
  EXPECT_EQ(item->GetUpdateState(), CMVFileItem::eIdle);
  item->Release();
}

TEST(MVFileItem, UpdateResultIsTakenOnlyWhileScheduled) {
  Held old(MakeRecord(L"C:\\a.mp3"));
  // The two counts are chosen so that taking over the result shows an addition: 3 from the old
  // record and 4 from the new one make 7 in the record that stays.
  old->SetPlayCount(3);
  Held fresh(MakeRecord(L"C:\\a.mp3"));
  fresh->SetPlayCount(4);
  fresh->SetTitle(L"Neu");
  auto* item = new CMVFileItem(old.record);
  auto* result = new CMVFileItem(fresh.record);
  result->SetText(L"Ergebnis");
  result->SetEffects(true);
  // Idle: nothing changes.
  item->OnUpdateDone(0x1000, result);
  EXPECT_EQ(item->GetFileInfo(), old.record);
  EXPECT_EQ(item->GetUpdateState(), CMVFileItem::eIdle);
  item->SetUpdateState(CMVFileItem::eScheduled);
  item->OnUpdateDone(0x1000, result);
  EXPECT_EQ(item->GetFileInfo(), fresh.record);
  // The record and the text are moved, not shared: the result item ends without either. The record
  // can still be read here because the holder has its own reference.
  EXPECT_EQ(result->GetFileInfo(), nullptr);
  EXPECT_EQ(fresh->GetPlayCount(), 7);
  EXPECT_TRUE(item->HasEffects());
  EXPECT_EQ(std::wstring(item->GetText()), L"Ergebnis");
  EXPECT_EQ(std::wstring(result->GetText()), L"");
  EXPECT_EQ(item->GetUpdateState(), CMVFileItem::eDone);
  // Refresh turns done into idle.
  item->Refresh(1);
  EXPECT_EQ(item->GetUpdateState(), CMVFileItem::eIdle);
  struct Case {
    DWORD flags;
    int state;
  } cases[] = {{0x8000, CMVFileItem::eDone}, {0x2000, CMVFileItem::eDeferred}, {0x4000, CMVFileItem::eWaiting}};
  for (const Case& c : cases) {
    // The state has to be set again for each row, since the call before has left it and a result
    // is taken only while scheduled. These three flags decide the next state without any result
    // item.
    item->SetUpdateState(CMVFileItem::eScheduled);
    item->OnUpdateDone(c.flags, nullptr);
    EXPECT_EQ(item->GetUpdateState(), c.state) << c.flags;
  }
  item->Release();
  result->Release();
}

TEST(MVJorvoItem, CopyRecordFromAlwaysEndsWithARecordOfItsOwn) {
  Held r(MakeRecord(L"C:\\a.mp3"));
  r->SetArtist(L"Queen");
  auto* source = new CMVJorvoItem(r.record);
  auto* copy = new CMVJorvoItem();
  copy->CopyRecordFrom(source);
  ASSERT_NE(copy->GetFileInfo(), nullptr);
  EXPECT_NE(copy->GetFileInfo(), r.record);
  EXPECT_EQ(std::wstring(copy->GetFileInfo()->GetArtist()), L"Queen");
  auto* none = new CMVJorvoItem();
  // Even without a source the item ends up with a record, an empty one, so a caller need not check
  // for null afterwards.
  none->CopyRecordFrom(nullptr);
  EXPECT_NE(none->GetFileInfo(), nullptr);
  for (auto* i : {source, copy, none}) i->Release();
}

// Notes the path of each record written, and can play a library that does not open.
class FakeLibrary : public IFileInfoLibrary {
 public:
  bool open = true;
  std::vector<std::wstring> flushed;
  bool EnsureOpen() override { return open; }
  bool FlushFileInfo(CFileInfo& record) override {
    flushed.push_back(static_cast<const wchar_t*>(record.GetPath().ToString()));
    return true;
  }
};

TEST(MVHiddenFilesFolder, UnhideAllShowsFilesAgainThroughTheLibraryAndTellsTheMainWindow) {
  FakeLibrary library;
  std::vector<std::wstring> notices;
  // The hook and the library below refer to locals of this test, so both must be cleared before it
  // ends; a later test would otherwise reach objects that are gone.
  CMVJorvoItem::FileChangeNotice() = [&](const wchar_t* path) { notices.push_back(path); };
  Held folder(MakeRecord(L"C:\\Alt", CFileInfo::eTypeFolder));
  Held file(MakeRecord(L"C:\\b.mp3"));
  Held blocked(MakeRecord(L"C:\\c.mp3"));
  for (Held* h : {&folder, &file, &blocked}) h->record->SetHidden(true);
  blocked->SetStateFlags(blocked->GetStateFlags() | MVItemRecordBits::kTagWriteBlocked | MVItemRecordBits::kInactive);
  auto* hidden = new CMVHiddenFilesFolder();
  for (Held* h : {&folder, &file, &blocked}) hidden->AddHiddenFile(h->record);

  // Without an open library nothing happens.
  library.open = false;
  SetFileInfoLibrary(&library);
  hidden->UnhideAll();
  EXPECT_TRUE(file->IsHidden());
  EXPECT_TRUE(notices.empty());

  library.open = true;
  // The three records take three ways. The folder stays hidden and is only reported, with a
  // backslash added to its path. The plain file is shown, written to the library and reported. The
  // blocked one is shown and loses its inactive bit, but is neither written nor reported.
  hidden->UnhideAll();
  EXPECT_FALSE(file->IsHidden());
  EXPECT_FALSE(blocked->IsHidden());
  EXPECT_EQ(blocked->GetStateFlags() & MVItemRecordBits::kInactive, 0);
  EXPECT_TRUE(folder->IsHidden());  // a folder only tells the main window
  EXPECT_EQ(library.flushed, (std::vector<std::wstring>{L"C:\\b.mp3"}));
  EXPECT_EQ(notices, (std::vector<std::wstring>{L"C:\\Alt\\", L"C:\\b.mp3"}));
  EXPECT_EQ(hidden->GetHiddenCount(), 3);  // the set stays
  SetFileInfoLibrary(nullptr);
  CMVJorvoItem::FileChangeNotice() = nullptr;
  hidden->Release();
}

TEST(MVNetworkItems, SharesShowTheirPathAndEntriesTheirNameAndKind) {
  Held share(MakeRecord(L"\\\\server\\music", CFileInfo::eTypeFolder));
  // The name is set to show that it is not used: both the text and the name column give the full
  // path with a trailing backslash.
  share->SetName(L"music");
  auto* item = new CUNCShareListboxItem(share.record);
  EXPECT_EQ(std::wstring(item->GetText()), L"\\\\server\\music\\");
  EXPECT_EQ(Text(*item, eColName), L"\\\\server\\music\\");
  item->Release();

  auto* server = new OvOSAL::Net::OvNetServer();
  NETRESOURCEW record{};
  // NETRESOURCEW wants a writable pointer, hence the cast; the literal itself must not be written
  // to.
  record.lpRemoteName = const_cast<wchar_t*>(L"\\\\ALPHA");
  server->SetResource(record);
  server->AddRef();
  auto* entry = new CNetworkListboxItem(server);
  EXPECT_EQ(std::wstring(entry->GetText()), L"\\\\ALPHA");
  EXPECT_EQ(entry->GetStockIconIndex(), 65);
  entry->Release();
  server->Release();  // the item let its own reference go
  // Without a network resource the item falls back to the text "network" and has no stock icon,
  // which is told by -1.
  auto* none = new CNetworkListboxItem(nullptr);
  EXPECT_EQ(std::wstring(none->GetText()), L"network");
  EXPECT_EQ(none->GetStockIconIndex(), -1);
  none->Release();
}

TEST(MVFileItem, AudioTipsNameTheLengthAndWithTimesAndSizeThoseToo) {
  CMVJorvoItem::Formatters().duration = [](ULONGLONG ms) { return OvOSAL::OvString(std::to_wstring(ms).c_str()); };
  Held r(MakeRecord(L"C:\\a.mp3"));
  r->SetUpToDate(true);
  r->SetStreamLength(30000000LL);  // 3 s
  auto* item = new CMVFileItem(r.record);
  wchar_t tip[256] = {};
  ASSERT_TRUE(item->GetToolTipText(tip, 256));
  EXPECT_STREQ(tip, L"a.mp3\nL\u00e4nge: 3000");
  // Cut to the buffer.
  ASSERT_TRUE(item->GetToolTipText(tip, 6));
  EXPECT_STREQ(tip, L"a.mp3");
  // Other media have no tip.
  Held text(MakeRecord(L"C:\\a.txt", 1));
  // Up to date like the audio record above, so it is the type that denies the tip.
  text->SetUpToDate(true);
  auto* other = new CMVFileItem(text.record);
  EXPECT_FALSE(other->GetToolTipText(tip, 256));
  SIZE icon{};
  other->GetIconSize(&icon);
  EXPECT_EQ(icon.cx, 16);
  // The size is 16 as long as no hook is set and the hook's answer afterwards. Items created
  // earlier follow it too, because it is asked on each call; it is shared by all items and
  // therefore cleared again below.
  CMVJorvoItem::ListIconSize() = [] { return SIZE{32, 32}; };
  other->GetIconSize(&icon);
  EXPECT_EQ(icon.cy, 32);
  CMVJorvoItem::ListIconSize() = nullptr;
  CMVJorvoItem::Formatters().duration = nullptr;
  item->Release();
  other->Release();
}

TEST(MVFileItem, DriveRootsShowTheVolumeNameTheirRecordCarries) {
  TagExplorer setting(1);  // the drive root's rule comes before the tag rule
  Held root(MakeRecord(L"C:\\", CFileInfo::eTypeFolder));
  root->SetName(L"System (C:)");
  root->SetTitle(L"ignored");
  // Checked first, because the text expected below only means something if the record really
  // counts as a drive root.
  ASSERT_TRUE(root->IsDriveRoot());
  auto* item = new CMVFileItem(root.record);
  EXPECT_EQ(std::wstring(item->GetText()), L"System (C:)");
  EXPECT_TRUE(item->IsDriveRoot());
  item->Release();
}

}  // namespace
