// The file-view core: column orders, totals, and incremental updates from a
// small in-memory library (changed, new and removed records), applied to a
// recording list on the GUI thread.
#include "views/core/FVCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/Windows.h"
#include "views/core/FTFVFilter.h"
#include "views/core/FTFVStringPool.h"
#include "views/lists/FVFileItem.h"
#include "views/tests/CoreTestSupport.h"

namespace {

using views_test::FakeView;
using views_test::PumpPending;
using views_test::PumpUntil;
using Titles = std::vector<std::wstring>;

// ---- column orders on bare items ----

struct Values {
  const wchar_t* title;
  const wchar_t* file;
  const wchar_t* album;
  const wchar_t* directory;
  int year;    // -1: none
  int length;  // -1: none
  int track;   // -1: none
  int rating;  // -1: none
  bool favourite;
  float loudness;  // < -99: none
};

// Items are reference counted, so the fixture keeps the reference from each new and gives it back
// in TearDown. That happens before the members are destroyed, while the pool that holds the items'
// texts is still alive.
class ColumnOrderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (CFVFileItem* item : items) item->Release();
  }
  CFVFileItem* Make(const Values& v) {
    auto* item = new CFVFileItem();
    item->SetTitle(pool.Intern(v.title));
    item->SetFileName(pool.Intern(v.file));
    item->SetAlbum(pool.Intern(v.album));
    item->SetDirectory(pool.Intern(v.directory));
    // A negative number in Values means that the setter is not called, so the item has no value at
    // all. This differs from a stored 0 and lets the cases below check where rows without a value
    // are sorted.
    if (v.year >= 0) {
      const short year = static_cast<short>(v.year);
      item->SetYear(&year);
    }
    if (v.length >= 0) {
      const std::uint64_t length = static_cast<std::uint64_t>(v.length);
      item->SetLength(&length);
    }
    if (v.track >= 0) {
      const BYTE track = static_cast<BYTE>(v.track);
      item->SetTrackNumber(&track);
    }
    if (v.rating >= 0) {
      const BYTE rating = static_cast<BYTE>(v.rating);
      item->SetRating(&rating);
    }
    // The limit lies above the marker used in the cases: -100.0f leaves loudness unset, while
    // -2.0f is a real negative value and is stored.
    if (v.loudness > -99.0f) item->SetLoudness(&v.loudness);
    // SetFlags takes all three flag bytes together, so the first two are passed back as read and
    // the favourite bit is or-ed into the third.
    item->SetFlags(item->GetFlags1(), item->GetFlags2(),
                   static_cast<BYTE>(item->GetFlags3() | (v.favourite ? CFVFileItem::eFavourite : 0)));
    items.push_back(item);
    return item;
  }
  // Ranks the pool first, because Make has interned new texts since any earlier ranking. It sorts
  // a copy of the pointers, so every call starts from creation order (b, a, c.flac, d), and the
  // stable sort leaves rows that compare equal in that order. The item with the empty title
  // appears under its file name, c.flac.
  Titles Sorted(int column) {
    pool.RankStrings();
    std::vector<CFTFVItem*> order(items.begin(), items.end());
    std::stable_sort(order.begin(), order.end(), CFVCore::GetColumnComparator(column));
    Titles titles;
    for (CFTFVItem* item : order) titles.emplace_back(static_cast<CFVFileItem*>(item)->GetName());
    return titles;
  }
  CFTFVStringPool pool;
  std::vector<CFVFileItem*> items;
};

TEST_F(ColumnOrderTest, OrdersOfTheFileListColumns) {
  Make({L"b", L"b.mp3", L"Zeta", L"d1/", 1990, 300, 2, 3, false, 1.0f});
  Make({L"a", L"a.ogg", L"", L"alpha/", -1, -1, -1, -1, true, -100.0f});
  Make({L"", L"c.flac", L"Zeta", L"d1/", 1980, 100, -1, 5, false, -2.0f});
  Make({L"d", L"d.MP3", L"Zeta", L"d1/", 2000, 200, 1, -1, true, -100.0f});
  struct Case {
    int column;
    Titles order;
  };
  // Column 3 traced: "a" has no album and sorts by its directory "alpha/", ahead of "Zeta". The
  // three Zeta rows follow as track 1 (d), track 2 (b) and then c.flac, which has no track.
  const Case cases[] = {
      {1, {L"a", L"b", L"c.flac", L"d"}},
      {2, {L"c.flac", L"d", L"b", L"a"}},   // without a length last
      {3, {L"a", L"d", L"b", L"c.flac"}},   // empty album: the directory; track numbers first
      {4, {L"a", L"c.flac", L"b", L"d"}},   // without a year first
      {12, {L"c.flac", L"b", L"d", L"a"}},  // extension of the lower-case name
      {23, {L"c.flac", L"b", L"a", L"d"}},  // without loudness last
      {28, {L"d", L"b", L"a", L"c.flac"}},  // track numbers first, then by file name
      {35, {L"a", L"d", L"b", L"c.flac"}},  // without a rating first
      {47, {L"b", L"c.flac", L"a", L"d"}},  // non-favourites first, then rating
  };
  for (const Case& c : cases) EXPECT_EQ(Sorted(c.column), c.order) << "column " << c.column;
  // A column without a comparator gives null, which a caller has to test before handing the result
  // to a sort.
  EXPECT_EQ(CFVCore::GetColumnComparator(5), nullptr);
}

// ---- the core over a small library ----

struct Record {
  int id;
  std::wstring genre;
  std::wstring artist;
  std::wstring album;
  std::wstring title;
  int rating;
  std::uint64_t size;
  // Compared with the start time of an update job. The initial 0 keeps a record out of every
  // incremental update until Touch gives it a later time; LoadItems ignores the field.
  std::uint64_t changed;  // file time of the last library write
  bool removed;
};

// Joins the two halves into one count of 100 ns units, so that times can be compared and added as
// plain integers.
std::uint64_t FileTimeOf(const SYSTEMTIME& time) {
  FILETIME file{};
  SystemTimeToFileTime(&time, &file);
  return (static_cast<std::uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

// The reverse of FileTimeOf. SYSTEMTIME ends at milliseconds, so a finer remainder is lost; the
// times made by Touch are whole seconds after a SYSTEMTIME value and survive the round trip
// unchanged.
SYSTEMTIME SystemTimeOf(std::uint64_t value) {
  FILETIME file;
  file.dwLowDateTime = static_cast<DWORD>(value);
  file.dwHighDateTime = static_cast<DWORD>(value >> 32);
  SYSTEMTIME time{};
  FileTimeToSystemTime(&file, &time);
  return time;
}

// Keeps a reference to the test's record vector, not a copy. The vector must outlive the core, and
// tests change it while no update is running, since CollectChanges holds pointers into it.
class LibraryCore : public CFVCore {
 public:
  explicit LibraryCore(std::vector<Record>& library) : m_library(library) {}
  ~LibraryCore() override {
    // The flag has to be set before StopWorker: a worker held at collectGate is let go by a thread
    // that watches this flag. The worker must also have ended before this class's members go,
    // because CollectChanges is overridden here and uses m_lookup.
    destroying = true;
    StopWorker();
  }
  // Set: the next CollectChanges waits for the event (bounded).
  HANDLE collectGate = nullptr;
  // Atomic because it is set inside CollectChanges while the test thread polls it from its message
  // loop.
  std::atomic<bool> collecting{false};
  std::atomic<bool> destroying{false};

  std::uint64_t Now() const { return FileTimeOf(m_lastUpdateTime); }
  // Sets the two inputs of the throttle, in GetTickCount milliseconds, so that tests choose
  // between an immediate and a deferred update without real waiting.
  void SetLastUpdate(DWORD start, DWORD duration) {
    m_dwLastUpdateStart = start;
    m_dwLastUpdateDuration = duration;
  }
  int updatesRun = 0;
  void RunPrepareSort(CFTFVSortingState* state, int extra) { PrepareSort(state, extra); }

 protected:
  void LoadItems(CFTFVSortingState*) override {
    for (const Record& record : m_library)
      if (!record.removed) IndexItem(Fill(record));
  }
  // Both index overrides keep m_lookup in step with the base class's index. CollectChanges depends
  // on this to tell a changed record from a new one.
  void IndexItem(CFVFileItem* item) override {
    int id = 0;
    item->GetId(id);
    m_lookup[id] = item;
    CFVCore::IndexItem(item);
  }
  void UnindexItem(CFVFileItem* item) override {
    // The id is read and the entry erased before the base class handles the item, so the item is
    // not needed here afterwards.
    int id = 0;
    item->GetId(id);
    m_lookup.erase(id);
    CFVCore::UnindexItem(item);
  }
  // Works in two passes over the records changed after the job's start time. Removals are applied
  // during the scan; changed and new records are gathered, sorted by time and applied afterwards.
  // The result is 1 if at least one row has to move, otherwise 0.
  int CollectChanges(CFVChangeMap& map, CUpdateJob* job) override {
    ++updatesRun;
    if (collectGate != nullptr) {
      collecting = true;
      // The time limit keeps a failed test from hanging for good; it is longer than the 10 seconds
      // after which the opener thread sets the event in any case.
      WaitForSingleObject(collectGate, 20000);
    }
    const std::uint64_t since = FileTimeOf(job->m_since);
    const CFTFVFilterMask mask = BuildFilterMask(-1);
    bool moved = false;
    bool removed = false;
    int added = 0;
    std::vector<const Record*> changed;
    for (const Record& record : m_library) {
      // The comparison excludes equality, so a record stamped exactly with the start time counts
      // as already read.
      if (record.changed <= since) continue;
      if (record.removed) {
        auto found = m_lookup.find(record.id);
        // A record that was added and removed between two updates never had an item, so there is
        // nothing to take out.
        if (found != m_lookup.end()) {
          RemoveItem(found->second, mask, map);
          removed = true;
        }
        continue;
      }
      changed.push_back(&record);
    }
    // Ascending times matter when the job is cancelled: the records not yet reached are then no
    // older than the last time noted in the job. With records at +1 s and +2 s, stopping after the
    // first leaves +1 s noted and the second still later than that.
    std::stable_sort(changed.begin(), changed.end(), [](const Record* a, const Record* b) { return a->changed < b->changed; });
    for (const Record* record : changed) {
      if (job->IsCancelled()) break;
      job->NoteChangeTime(SystemTimeOf(record->changed));
      // A complete new item is built even for a known record. This loop does not release it; it is
      // handed on to UpdateItem or AddItem.
      CFVFileItem* fresh = Fill(*record);
      auto found = m_lookup.find(record->id);
      if (found != m_lookup.end()) {
        // The call stands on the left of the || on purpose. With moved first, short-circuiting
        // would skip UpdateItem for every record after the first one that moved.
        moved = UpdateItem(fresh, found->second, mask, map) || moved;
      } else {
        AddItem(fresh, mask, map);
        ++added;
      }
    }
    // Also reached after a cancelled loop, so the changes gathered so far are still handed over.
    FinishChanges(map, job, moved, removed, added);
    return moved ? 1 : 0;
  }

 private:
  // Texts go into this core's own pool. A rating of -1 stays unset, and loudness, year, length and
  // track are not set for any record.
  CFVFileItem* Fill(const Record& record) {
    auto* item = new CFVFileItem();
    item->SetFileId(record.id);
    item->SetGenre(m_stringPool.Intern(record.genre.c_str()));
    item->SetArtist(m_stringPool.Intern(record.artist.c_str()));
    item->SetAlbum(m_stringPool.Intern(record.album.c_str()));
    item->SetTitle(m_stringPool.Intern(record.title.c_str()));
    item->SetFileName(m_stringPool.Intern((record.title + L".mp3").c_str()));
    if (record.rating >= 0) {
      const BYTE rating = static_cast<BYTE>(record.rating);
      item->SetRating(&rating);
    }
    item->SetFileSize(&record.size);
    // One more than the record id, so that even id 0 would get a non-zero title id; record 1 has
    // title id 2.
    const std::uint64_t titleId = static_cast<std::uint64_t>(record.id) + 1;
    item->SetTitleId(&titleId);
    return item;
  }
  std::vector<Record>& m_library;
  // Plain pointers that hold no reference of their own; entries come and go with IndexItem and
  // UnindexItem.
  std::map<int, CFVFileItem*> m_lookup;
};

struct Events : IFTFVCoreListener {
  void OnCoreEvent(int kind, CFTFVCore*) override { kinds.push_back(kind); }
  std::vector<int> kinds;
};

class FVCoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Keeps a repeated suite set-up in the same process from creating the message window twice.
    // The result of the creation is stored, so a failed attempt is made again.
    static bool made = false;
    if (!made) made = COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
  }
  void SetUp() override {
    library = {
        {1, L"Rock", L"Beatles", L"Help", L"Yesterday", 3, 1000, 0, false},
        {2, L"Rock", L"Stones", L"Sticky Fingers", L"Brown Sugar", 4, 2000, 0, false},
        {3, L"Pop", L"Abba", L"Arrival", L"Dancing Queen", 5, 4000, 0, false},
        {4, L"Jazz", L"Davis", L"Kind of Blue", L"So What", -1, 8000, 0, false},
    };
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP, 0, 0, 800, 400, nullptr, nullptr));
    core.reset(new LibraryCore(library));
    core->AddListener(&events);
    core->AttachContentView(&view);
    for (int i = 0; i < 2; ++i) {
      auto* list = new CFTFVFilterListbox(i);
      ASSERT_EQ(list->Create(&parent, 300 + i, i * 300, 0, i * 300 + 280, 300), 0);
      lists.push_back(list);
      core->SetFilterListbox(i, list);
    }
    // Definition 0 fills lists[0] with genres and definition 1 fills lists[1] with artists; the
    // tests rely on these positions.
    core->AttachFilters({core->GetFilterDefinition(0), core->GetFilterDefinition(1)});
    core->SetSortColumn(0, false);  // by artist
    // Waits for the first load, so each test starts with four rows shown and no job running.
    ASSERT_TRUE(Idle());
  }
  // The core goes first, while the view, the listener and the list boxes it was given still exist.
  // Messages already queued are then delivered before the list boxes are released and their parent
  // window is destroyed. A test may have reset the core itself; a second reset does nothing.
  void TearDown() override {
    core.reset();
    PumpPending();
    for (CFTFVFilterListbox* list : lists) list->Release();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
  }
  bool Idle() { return PumpUntil([&] { return core->IsIdle(); }); }
  // The reference points into the vector and is invalid after a push_back that reallocates, so
  // tests look a record up again instead of keeping it.
  Record& Find(int id) {
    for (Record& record : library)
      if (record.id == id) return record;
    throw std::runtime_error("no such record");
  }
  // 10000000 units of 100 ns are one second. The growing version gives successive touches
  // different times, the first at Now() + 1 s and the second at Now() + 2 s, all later than the
  // last update, as CollectChanges requires.
  void Touch(Record& record) { record.changed = core->Now() + 10000000ull * static_cast<std::uint64_t>(++version); }
  void Update() {
    // A 1 ms update that began a second ago is outside the throttle, so the request starts at once
    // and Idle really waits for it.
    core->SetLastUpdate(GetTickCount() - 1000, 1);
    core->RequestUpdate();
    ASSERT_TRUE(Idle());
  }
  // Returns the shown texts including the counts. The first entry is the summary row "Alle (n
  // Künstler)", not an artist.
  std::vector<std::wstring> ArtistValues() {
    std::vector<std::wstring> out;
    for (int i = 0; i < lists[1]->GetElementCount(); ++i)
      out.emplace_back(static_cast<LPCWSTR>(lists[1]->GetItemByIndex(i)->GetText()));
    return out;
  }

  std::vector<Record> library;
  CWnd parent;
  std::unique_ptr<LibraryCore> core;
  FakeView view;
  Events events;
  std::vector<CFTFVFilterListbox*> lists;
  int version = 0;
};

TEST_F(FVCoreTest, TheStandardColumnsAndTotals) {
  EXPECT_EQ(view.Shown(), (Titles{L"Dancing Queen", L"Yesterday", L"So What", L"Brown Sugar"}));
  EXPECT_EQ(ArtistValues(),
            (Titles{L"Alle (4 Künstler)", L"Abba  (1)", L"Beatles  (1)", L"Davis  (1)", L"Stones  (1)"}));
  // 1000 + 2000 + 4000 + 8000. The text filter below matches the genre "Rock" regardless of case
  // and leaves records 1 and 2, hence 3000.
  EXPECT_EQ(core->GetShownSizeTotal(), 15000u);
  core->SetFullText(L"rock");
  ASSERT_TRUE(Idle());
  EXPECT_EQ(core->GetShownSizeTotal(), 3000u);
  EXPECT_EQ(core->GetShownVisibleCount(), 2);
}

TEST_F(FVCoreTest, ARatingChangeShowsInPlaceAndAnArtistChangeMovesTheRow) {
  // Filling the list at set-up has already counted inserts, so later checks compare with this
  // starting value.
  const int inserts = view.inserts;
  Find(2).rating = 1;
  Touch(Find(2));
  Update();
  // The sort is by artist, so a new rating cannot change the row's place: one replacement, with no
  // removal or insert.
  EXPECT_EQ(view.replacements, 1);
  EXPECT_EQ(view.removals, 0);
  EXPECT_EQ(view.inserts, inserts);
  EXPECT_EQ(view.Shown(), (Titles{L"Dancing Queen", L"Yesterday", L"So What", L"Brown Sugar"}));
  BYTE rating = 0;
  ASSERT_TRUE(static_cast<CFVFileItem*>(view.rows[3])->GetRating(rating));
  EXPECT_EQ(rating, 1);
  EXPECT_EQ(events.kinds.back(), 1);

  CFTFVItem* moving = view.rows[3];
  Find(2).artist = L"Aerosmith";
  Touch(Find(2));
  Update();
  EXPECT_EQ(view.removals, 1);
  EXPECT_EQ(view.inserts, inserts + 1);
  // "Aerosmith" falls between "Abba" and "Beatles", so the row goes from index 3 to index 1 by one
  // removal and one insert.
  EXPECT_EQ(view.Shown(), (Titles{L"Dancing Queen", L"Brown Sugar", L"Yesterday", L"So What"}));
  EXPECT_EQ(view.rows[1], moving);  // the same row object, at its new place
  EXPECT_EQ(core->GetItems()[1], moving);
  EXPECT_EQ(ArtistValues(),
            (Titles{L"Alle (4 Künstler)", L"Abba  (1)", L"Aerosmith  (1)", L"Beatles  (1)", L"Davis  (1)"}));
}

TEST_F(FVCoreTest, ARemovedRecordLeavesTheListAndItsValueAndANewOneIsInsertedInOrder) {
  Find(4).removed = true;
  // A removal needs a new time as well, because CollectChanges skips unchanged records before it
  // looks at the removed flag.
  Touch(Find(4));
  library.push_back({5, L"Rock", L"Beatles", L"Abbey Road", L"Something", 2, 500, 0, false});
  Touch(library.back());
  Update();
  // Within an artist by album: "Abbey Road" before "Help".
  EXPECT_EQ(view.Shown(), (Titles{L"Dancing Queen", L"Something", L"Yesterday", L"Brown Sugar"}));
  EXPECT_EQ(core->GetItemCount(), 4);
  EXPECT_EQ(ArtistValues(), (Titles{L"Alle (3 Künstler)", L"Abba  (1)", L"Beatles  (2)", L"Stones  (1)"}));
  // 15000 less the removed 8000 plus the new 500.
  EXPECT_EQ(core->GetShownSizeTotal(), 7500u);
  // Nothing changed since: the next update reads nothing again.
  const int replacements = view.replacements;
  Update();
  EXPECT_EQ(view.replacements, replacements);
  EXPECT_EQ(core->GetItemCount(), 4);
}

TEST_F(FVCoreTest, AnUpdateUnderAFilterSelectionKeepsTheCountsOfTheOtherColumn) {
  CFTFVFilterListbox* genres = lists[0];
  for (int i = 0; i < genres->GetElementCount(); ++i) {
    auto* row = static_cast<CFTFVFilterItem*>(genres->GetItemByIndex(i));
    // Compares the key text, since the shown text also carries the count. The notifying selection
    // starts the filtering that Idle then waits for.
    if (std::wstring(static_cast<LPCWSTR>(row->GetKeyText())) == L"Rock") genres->SelectItemNotify(row, true, false);
  }
  ASSERT_TRUE(Idle());
  EXPECT_EQ(view.Shown(), (Titles{L"Yesterday", L"Brown Sugar"}));
  library.push_back({6, L"Rock", L"Beatles", L"Abbey Road", L"Something", 2, 500, 0, false});
  Touch(library.back());
  library.push_back({7, L"Pop", L"Beatles", L"Help", L"Ticket", 2, 500, 0, false});
  Touch(library.back());
  Update();
  EXPECT_EQ(view.Shown(), (Titles{L"Something", L"Yesterday", L"Brown Sugar"}));
  // Counts follow the genre selection. Beatles has records 1 and 6, while the Pop record 7 is not
  // counted. Artists without a Rock title stay listed with 0 and are left out of the summary's 2.
  EXPECT_EQ(ArtistValues(), (Titles{L"Alle (2 Künstler)", L"Abba  (0)", L"Beatles  (2)", L"Davis  (0)", L"Stones  (1)"}));
}

TEST_F(FVCoreTest, LoudnessAndSimilarityKeepOneOrderForBothDirections) {
  core->SetSortColumn(23, false);
  ASSERT_TRUE(Idle());
  // Fill sets no loudness, so all four rows lack a value here and their order must not flip with
  // the direction. Column 1 below shows the contrast: descending titles do come out reversed.
  const Titles ascending = view.Shown();
  core->SortByColumn(23);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(view.Shown(), ascending);
  core->SetSortColumn(1, true);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(view.Shown(), (Titles{L"Yesterday", L"So What", L"Dancing Queen", L"Brown Sugar"}));
}

TEST_F(FVCoreTest, ABurstOfChangeRequestsIsThrottled) {
  // An update that took 10 ms ended 5 ms ago: deferred by a timer.
  core->SetLastUpdate(GetTickCount() - 15, 10);
  const int before = core->updatesRun;
  core->RequestUpdate();
  EXPECT_NE(core->GetThrottleTimer(), 0u);
  EXPECT_TRUE(core->IsIdle());
  // Idle alone would hold at once, since the deferred update has not started yet; the run counter
  // proves that the timer has fired.
  ASSERT_TRUE(PumpUntil([&] { return core->updatesRun > before && core->IsIdle(); }));
  EXPECT_EQ(core->GetThrottleTimer(), 0u);
  // 100 ms after the last start: at once.
  core->SetLastUpdate(GetTickCount() - 100, 10);
  core->RequestUpdate();
  EXPECT_EQ(core->GetThrottleTimer(), 0u);
  EXPECT_FALSE(core->IsIdle());
  ASSERT_TRUE(Idle());
}

TEST_F(FVCoreTest, TheSimilarityOrderShowsOnlyItsReferenceTitleWhileItIsPrepared) {
  CFVFileItem* yesterday = nullptr;
  for (CFTFVItem* item : core->GetItems())
    if (std::wstring(static_cast<CFVFileItem*>(item)->GetName()) == L"Yesterday") yesterday = static_cast<CFVFileItem*>(item);
  ASSERT_NE(yesterday, nullptr);
  auto* state = new CFVSortingState(39);
  EXPECT_STREQ(static_cast<LPCWSTR>(state->m_strReferenceDescription), L"Es wurde noch kein Titel ausgewählt.");
  state->SetReference(yesterday);
  // Record 1 has title id 1 + 1. The description is built from the item's name and artist.
  EXPECT_EQ(state->m_nReferenceTitleId, 2u);
  EXPECT_STREQ(static_cast<LPCWSTR>(state->m_strReferenceDescription), L"Yesterday / Beatles");
  CFTFVSortingState* clone = state->Clone();
  EXPECT_TRUE(clone->IsEqual(state));
  // Changing the title id alone is enough to make two states of the same column unequal.
  static_cast<CFVSortingState*>(clone)->m_nReferenceTitleId = 3;
  EXPECT_FALSE(clone->IsEqual(state));
  clone->Release();

  core->RunPrepareSort(state, 1);
  EXPECT_EQ(view.begins.back(), 2);
  EXPECT_EQ(view.Shown(), Titles{L"Yesterday"});
  const size_t before = view.begins.size();
  core->RunPrepareSort(state, 0);  // without the extra value nothing happens
  EXPECT_EQ(view.begins.size(), before);
  state->SetReference(nullptr);
  EXPECT_EQ(state->m_nReferenceTitleId, 0u);
  state->Release();
}

TEST_F(FVCoreTest, CopyingAnItemOfAnotherCoreInternsItsTextsHere) {
  CFTFVStringPool elsewhere;
  auto* source = new CFVFileItem();
  source->SetArtist(elsewhere.Intern(L"Someone New"));
  source->SetTitle(elsewhere.Intern(L"Fresh"));
  const short year = 1999;
  source->SetYear(&year);
  auto* copy = new CFVFileItem();
  core->CopyItem(copy, *source);
  // Compares pointers, not texts: the copy must refer to this core's pool, because the other pool
  // ends with the test.
  EXPECT_NE(copy->GetArtist(), source->GetArtist());
  EXPECT_EQ(copy->GetArtist(), core->GetStringPool().Find(L"Someone New"));
  EXPECT_STREQ(copy->GetName(), L"Fresh");
  short out = 0;
  EXPECT_TRUE(copy->GetYear(out));
  EXPECT_EQ(out, 1999);
  copy->Release();
  source->Release();
}

TEST_F(FVCoreTest, DestroyingTheCoreWhileAnUpdateRunsWaitsForItAndFreesItsChanges) {
  // Manual reset and initially closed, so the worker stays inside CollectChanges until the opener
  // sets it.
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  core->collectGate = gate;
  // The pending update contains one change, one new record and one removal, so all three kinds are
  // in progress when the core is destroyed.
  Find(1).rating = 0;
  Touch(Find(1));
  library.push_back({8, L"Pop", L"Cash", L"Live", L"Ring", 1, 10, 0, false});
  Touch(library.back());
  Find(3).removed = true;
  Touch(Find(3));
  core->SetLastUpdate(GetTickCount() - 1000, 1);
  core->RequestUpdate();
  // Ensures that the worker is really inside CollectChanges; otherwise the core could be destroyed
  // before the update began.
  ASSERT_TRUE(PumpUntil([&] { return core->collecting.load(); }));
  LibraryCore* raw = core.get();
  // The flag lives inside the core. The opener can read it during destruction because the
  // destructor waits in StopWorker until the gate opens, and the opener does not touch the core
  // after that.
  std::atomic<bool>* destroying = &raw->destroying;
  std::thread opener([gate, destroying] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!destroying->load() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SetEvent(gate);
  });
  const int replacements = view.replacements;
  // Blocks until the worker has finished, which is why another thread has to open the gate.
  core.reset();
  opener.join();
  // Closed after both users of the handle, the worker and the opener, have ended.
  CloseHandle(gate);
  PumpPending();
  EXPECT_EQ(view.replacements, replacements);  // the completion never came
  EXPECT_EQ(view.core, nullptr);
}

}  // namespace
