// The filtered file-view core on real threads: the test's thread is the GUI
// thread and pumps its messages; the jobs run on "DBVCoreThread". Filter
// columns are shown in real (headless) filter list boxes.
#include "views/core/FTFVCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "appgui/ActiveKeyboardTarget.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "foundation/ThreadPool.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/Windows.h"
#include "views/core/FTFVCoreBrowseInfo.h"
#include "views/core/FTFVFilter.h"
#include "views/lists/FVFileItem.h"
#include "views/tests/CoreTestSupport.h"

namespace {

using views_test::FakeView;
using views_test::PumpPending;
using views_test::PumpUntil;

// The pointers refer to string literals, so rows can be copied freely. LoadItems turns each row
// into one item and also builds the file name from the title, for example "Something.mp3".
struct Row {
  const wchar_t* genre;
  const wchar_t* artist;
  const wchar_t* album;
  const wchar_t* title;
  short year;
};

// The expected counts in the tests follow from these seven rows: four Rock, two Pop and one
// without a genre; four Beatles titles; five different albums. "Help" stands under both Rock and
// Pop on purpose of several cases, so adding or moving a row means recounting them. TestCore keeps
// a reference to this vector and no copy.
const std::vector<Row> kLibrary = {
    {L"Rock", L"Beatles", L"Abbey Road", L"Come Together", 1969},
    {L"Rock", L"Beatles", L"Abbey Road", L"Something", 1969},
    {L"Rock", L"Beatles", L"Help", L"Yesterday", 1965},
    {L"Rock", L"Stones", L"Sticky Fingers", L"Brown Sugar", 1971},
    {L"Pop", L"Abba", L"Arrival", L"Dancing Queen", 1976},
    {L"Pop", L"Beatles", L"Help", L"Ticket to Ride", 1965},
    {L"", L"Unknown", L"Demo", L"Take One", 2001},
};

// Counts comparator calls. The sorts run on the worker while the test's thread resets and reads
// the number, hence the atomic.
std::atomic<int> g_compares{0};

// Texts are compared by their rank and not character by character. A null text gets the largest
// int, so it lands behind every ranked text in an ascending sort.
int RankOf(const TFTFVString* text) { return text != nullptr ? text->m_nRank : 0x7FFFFFFF; }

// The getter is a template argument, so each instantiation is a plain function whose address
// GetComparator can return. The casts hold because LoadItems puts nothing but CFVFileItem objects
// into the core.
template <TFTFVString* (CFVFileItem::*Get)() const>
bool ByText(CFTFVItem* a, CFTFVItem* b) {
  ++g_compares;
  return RankOf((static_cast<CFVFileItem*>(a)->*Get)()) < RankOf((static_cast<CFVFileItem*>(b)->*Get)());
}

// Both years start at 0, so an item whose getter leaves the variable alone compares as year 0. The
// strict comparison makes equal years equivalent, which lets a stable sort keep their earlier
// order.
bool ByYear(CFTFVItem* a, CFTFVItem* b) {
  ++g_compares;
  short ya = 0;
  short yb = 0;
  static_cast<CFVFileItem*>(a)->GetYear(ya);
  static_cast<CFVFileItem*>(b)->GetYear(yb);
  return ya < yb;
}

// These three adapters have the plain function form that CStringFilterDefinition takes for reading
// an item's value in its column.
TFTFVString* GenreOf(CFTFVItem* item) { return static_cast<CFVFileItem*>(item)->GetGenre(); }
TFTFVString* ArtistOf(CFTFVItem* item) { return static_cast<CFVFileItem*>(item)->GetArtist(); }
TFTFVString* AlbumOf(CFTFVItem* item) { return static_cast<CFVFileItem*>(item)->GetAlbum(); }

// A gate the worker waits at (bounded, so a broken test cannot hang).
struct Gate {
  // A manual-reset event that starts unsignalled: once Open has set it, it stays set, so a thread
  // that gets to the wait late still passes.
  Gate() : event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Gate() { CloseHandle(event); }
  // Sets reached before waiting, so a test that sees it knows the worker stands at the gate. The
  // wait's result is not looked at: after 20 seconds the worker goes on as if the gate had been
  // opened.
  void Pass() {
    if (closed.load()) {
      reached = true;
      WaitForSingleObject(event, 20000);
    }
  }
  // The flag closed is set last. Were it set before the reset, a worker could see a closed gate
  // and still run through the event left signalled by an earlier Open; were reached cleared after
  // it, an arrival in between would be lost.
  void Close() {
    ResetEvent(event);
    reached = false;
    closed = true;
  }
  // Clearing the flag lets later arrivals skip the wait, and setting the event frees a thread that
  // had already read closed as true. Both are needed. The flag reached stays true until the next
  // Close.
  void Open() {
    closed = false;
    SetEvent(event);
  }
  HANDLE event;
  std::atomic<bool> closed{false};
  std::atomic<bool> reached{false};
};

// A core filled from fixed rows that logs each run it makes and can be held inside a run. The
// overrides log or wait first and then hand over to the base class, so the real job logic is what
// the tests exercise.
class TestCore : public CFTFVCore {
 public:
  TestCore(const std::vector<Row>& rows, Gate& load, Gate& refilter)
      : loadGate(load), refilterGate(refilter), m_rows(rows) {
    // The test keeps the three raw pointers after giving up its own references below, so they are
    // valid just as long as the core's registration keeps the definitions alive.
    genre = new CStringFilterDefinition(1, 0, &GenreOf, GetEmptyString(), L"Genre", L"Ohne Genre", L"Alle (%u Genres)");
    artist = new CStringFilterDefinition(2, 0, &ArtistOf, GetEmptyString(), L"Interpret", L"Ohne Interpret",
                                         L"Alle (%u Interpreten)");
    album = new CStringFilterDefinition(3, 0, &AlbumOf, GetEmptyString(), L"Album", L"Ohne Album", L"Alle (%u Alben)");
    AddFilterDefinition(genre);
    AddFilterDefinition(artist);
    AddFilterDefinition(album);
    genre->Release();
    artist->Release();
    album->Release();
  }
  // This body runs before the base class destructor, so the flag tells another thread that
  // destruction has begun while the base class may still have a running job to wait for.
  ~TestCore() override { destroying = true; }

  // Runs on the worker. The thread id is stored before the gate, so it is known even while the
  // load is held; it stays 0 as long as no load has begun.
  void LoadItems(CFTFVSortingState*) override {
    workerThread = GetCurrentThreadId();
    loadGate.Pass();
    for (const Row& row : m_rows) {
      auto* item = new CFVFileItem();
      item->SetGenre(m_stringPool.Intern(row.genre));
      item->SetArtist(m_stringPool.Intern(row.artist));
      item->SetAlbum(m_stringPool.Intern(row.album));
      item->SetTitle(m_stringPool.Intern(row.title));
      // The temporary string lives until the end of the full expression, so its c_str() stays
      // valid during the Intern call.
      item->SetFileName(m_stringPool.Intern((std::wstring(row.title) + L".mp3").c_str()));
      item->SetYear(&row.year);
      auto* record = new CFileInfo();
      item->SetFileInfo(record);
      m_items.push_back(item);
    }
    loadCancelled = m_pRunningJob != nullptr && m_pRunningJob->IsCancelled();
    loadFinished = true;
  }
  // A negative first column marks a full-text run; otherwise the log names the first column to be
  // refiltered, such as "filter0". Logging comes before the gate, so a run that is cancelled while
  // it waits there still appears in the log.
  int Refilter(int first, CFTFVCoreFilter* filter) override {
    Log(first < 0 ? L"fulltext" : L"filter" + std::to_wstring(first));
    refilterGate.Pass();
    return CFTFVCore::Refilter(first, filter);
  }
  // The gate holds just the sorts on the chosen column. With sortGateColumn at 1, a sort by column
  // 4 passes straight through and the following sort by column 1 stops here.
  void ApplySortState(CFTFVSortingState* state) override {
    Log(L"sort" + std::to_wstring(state->m_nColumn));
    if (sortGate != nullptr && state->m_nColumn == sortGateColumn) sortGate->Pass();
    CFTFVCore::ApplySortState(state);
  }
  void AfterRunForTesting() override {
    // Calling an empty std::function throws, and most tests leave the hook unset, hence the check.
    if (afterRun) afterRun();
  }
  // Declaring this overload hides the base class's other AttachFilters overloads. The
  // using-declaration below brings them back, so that tests can still pass a vector of
  // definitions.
  void AttachFilters(CFilterAttachJob* job) override {
    Log(L"attachfilters");
    CFTFVCore::AttachFilters(job);
  }
  // Logged for each attach-view job that runs, so attaching a second view shows up as a second
  // "attachview" entry.
  void LoadOnce(CContentViewAttachJob* job) override {
    Log(L"attachview");
    CFTFVCore::LoadOnce(job);
  }
  using CFTFVCore::AttachFilters;
  // Sort column ids are a different numbering from filter column indexes: sort column 0 is the
  // artist, while filter column 0 is the genre in the usual attach. Without a current order, or
  // for an id not listed here, there is no comparator.
  Comparator GetComparator() override {
    switch (m_pCurrentOrder != nullptr ? m_pCurrentOrder->m_nColumn : -1) {
      case 0: return &ByText<&CFVFileItem::GetArtist>;
      case 1: return &ByText<&CFVFileItem::GetTitle>;
      case 3: return &ByText<&CFVFileItem::GetAlbum>;
      case 4: return &ByYear;
      case 6: return &ByText<&CFVFileItem::GetGenre>;
      default: return nullptr;
    }
  }

  // The worker appends while the test's thread may be reading, so both sides take the mutex.
  void Log(const std::wstring& what) {
    std::lock_guard<std::mutex> hold(logMutex);
    runs.push_back(what);
  }
  // Returns a copy made under the lock, so a test can compare it while the worker goes on logging.
  std::vector<std::wstring> Runs() {
    std::lock_guard<std::mutex> hold(logMutex);
    return runs;
  }
  // The accessors here hand out the core's own pointers without adding a reference. Look at a job
  // through them only while the core is known to hold it, for instance while the worker stands at
  // a gate.
  CAsyncJob* PendingSort() const { return m_pPendingSort; }
  CAsyncJob* PendingFilterChange() const { return m_pPendingFilterChange; }
  CAsyncJob* RunningJob() const { return m_pRunningJob; }
  HANDLE IdleEvent() const { return m_hIdleEvent; }
  // Reports a changed selection without a list box, for tests that queue a filter change before
  // any column has one.
  void SelectFromList(int column) { OnFilterSelectionChanged(column); }

  CFTFVFilterDefinition* genre;
  CFTFVFilterDefinition* artist;
  CFTFVFilterDefinition* album;
  // Outside the core: a run may still wait at one while the core is destroyed.
  Gate& loadGate;
  Gate& refilterGate;
  Gate* sortGate = nullptr;  // passed by sorts on sortGateColumn
  int sortGateColumn = -1;
  std::function<void()> afterRun;  // set before the jobs it watches start
  std::atomic<DWORD> workerThread{0};
  std::atomic<bool> loadFinished{false};
  std::atomic<bool> loadCancelled{false};
  // Static, so that a helper thread can poll it without touching a core that is being destroyed.
  // It outlives each core, which is why SetUp clears it.
  static std::atomic<bool> destroying;

 private:
  const std::vector<Row>& m_rows;
  std::mutex logMutex;
  std::vector<std::wstring> runs;
};
std::atomic<bool> TestCore::destroying{false};

// Records the notifications without a lock; the tests read the results on their own thread. Kind 3
// is expected once per applied sort and kind 4 once per applied filter or search result, which is
// how the tests tell merged jobs from separate ones.
struct Events : IFTFVCoreListener {
  void OnFilterStateChanged(int) override { ++filterStates; }
  void OnCoreEvent(int kind, CFTFVCore*) override { kinds.push_back(kind); }
  int Count(int kind) const { return static_cast<int>(std::count(kinds.begin(), kinds.end(), kind)); }
  std::vector<int> kinds;
  int filterStates = 0;
};

class FTFVCoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Created once and kept for later calls; a failed creation leaves the flag false, so the next
    // call tries again. A window's messages go to the thread that created it, so this has to run
    // on the thread that pumps later.
    static bool made = false;
    if (!made) made = COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
  }
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP, 0, 0, 800, 400, nullptr, nullptr));
    // The flag is static and still true from the core of the test before.
    TestCore::destroying = false;
    core.reset(new TestCore(kLibrary, loadGate, refilterGate));
    core->AddListener(&events);
  }
  void TearDown() override {
    // The core goes first because it was given pointers to the lists, the view and the listener.
    // Messages left over are pumped next, then the lists are released, and the parent window is
    // destroyed last.
    core.reset();
    PumpPending();
    for (CFTFVFilterListbox* list : lists) list->Release();
    lists.clear();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
  }

  // Jobs complete through messages to this thread, so waiting has to pump them; blocking here
  // instead would keep the core from becoming idle.
  bool Idle() { return PumpUntil([&] { return core->IsIdle(); }); }

  // Attaches the view and the three columns, each in its own list box.
  void AttachAll(int columns = 3) {
    core->AttachContentView(&view);
    std::vector<CFTFVFilterDefinition*> shown = {core->genre, core->artist, core->album};
    // Cuts the list to the first columns in the order genre, artist, album. Zero leaves a view
    // without filter columns; a number above three would append null definitions.
    shown.resize(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) {
      auto* list = new CFTFVFilterListbox(i);
      // Create returns 0 on success. The boxes stand side by side, 240 wide in steps of 250:
      // column 1 spans 250 to 490, and the third ends at 740 inside the 800 wide parent. A failed
      // ASSERT leaves just this helper, not the calling test.
      ASSERT_EQ(list->Create(&parent, 200 + i, i * 250, 0, i * 250 + 240, 300), 0);
      lists.push_back(list);
      // The index is the place on the screen and not tied to a definition: whichever definition is
      // attached at place i shows its values in this box.
      core->SetFilterListbox(i, list);
    }
    core->AttachFilters(shown);
    ASSERT_TRUE(Idle());
  }

  // The rows of a filter list box: "text|hidden" (the All entry first).
  std::vector<std::wstring> Values(int column) {
    std::vector<std::wstring> out;
    CFTFVFilterListbox* list = lists[static_cast<size_t>(column)];
    for (int i = 0; i < list->GetElementCount(); ++i) {
      auto* row = static_cast<CFTFVFilterItem*>(list->GetItemByIndex(i));
      if (row == nullptr) break;
      std::wstring text(static_cast<LPCWSTR>(row->GetText()));
      // A value stays in the list when its count falls to 0, so it is marked here instead of being
      // left out. The All entry is exempt, as it stays visible even when nothing matches.
      if (row->IsInList() && row->m_nVisibleCount == 0 && row != list->GetDefinition()->GetAllEntry()) text += L"|hidden";
      out.push_back(text);
    }
    return out;
  }

  // Selects the values by key as the user would (nothing: the All entry).
  void Select(int column, const std::vector<std::wstring>& keys) {
    CFTFVFilterListbox* list = lists[static_cast<size_t>(column)];
    if (keys.empty()) {
      list->SelectItemNotify(list->GetAllRow(), true, false);
      return;
    }
    // The first match replaces the old selection and later ones extend it. Matches are made in
    // list order, whatever the order of the keys, and each sends its own notification. If no key
    // is found, the selection stays as it was.
    bool extend = false;
    for (int i = 0; i < list->GetElementCount(); ++i) {
      auto* row = static_cast<CFTFVFilterItem*>(list->GetItemByIndex(i));
      if (row == nullptr) break;
      const std::wstring key(static_cast<LPCWSTR>(row->GetKeyText()));
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) continue;
      list->SelectItemNotify(row, true, extend);
      extend = true;
    }
  }

  Gate loadGate;
  Gate refilterGate;
  Gate sortGate;
  CWnd parent;
  // Members are destroyed in reverse order, so the gates declared above outlive the core, but the
  // view and the events below would go before it. TearDown therefore resets the core explicitly.
  std::unique_ptr<TestCore> core;
  FakeView view;
  Events events;
  std::vector<CFTFVFilterListbox*> lists;
};

using Titles = std::vector<std::wstring>;

TEST_F(FTFVCoreTest, AttachingLoadsOnTheWorkerAndShowsEverythingOnTheGuiThread) {
  AttachAll();
  // A non-zero id shows that the load ran at all; the next check shows that it ran on some thread
  // other than this one.
  EXPECT_NE(core->workerThread.load(), 0u);
  EXPECT_NE(core->workerThread.load(), GetCurrentThreadId());
  EXPECT_GT(view.calls, 0);
  EXPECT_EQ(view.foreignCalls, 0);
  EXPECT_EQ(view.Shown().size(), kLibrary.size());
  EXPECT_EQ(view.begins.front(), 0);
  EXPECT_EQ(core->GetShownFilterCount(), 3);
  EXPECT_GE(events.filterStates, 1);
  // Values in text order with their counts, the entry for items without a genre last.
  EXPECT_EQ(Values(0), (Titles{L"Alle (3 Genres)", L"Pop  (2)", L"Rock  (4)", L"Ohne Genre  (1)"}));
  EXPECT_EQ(Values(1), (Titles{L"Alle (4 Interpreten)", L"Abba  (1)", L"Beatles  (4)", L"Stones  (1)", L"Unknown  (1)"}));
  CStringArray genres;
  // Returns the real texts only: neither the All entry nor the one for items without a genre is
  // among them, so two remain. A column that is not shown gives false.
  EXPECT_TRUE(core->GetFilterValues(0, genres));
  ASSERT_EQ(genres.GetSize(), 2);
  EXPECT_STREQ(static_cast<LPCWSTR>(genres[0]), L"Pop");
  EXPECT_FALSE(core->GetFilterValues(5, genres));
}

TEST_F(FTFVCoreTest, FilteringByUpToThreeColumnsCountsEachColumnBehindTheOnesBefore) {
  AttachAll();
  // countedColumn is the column whose list is checked after the step. It differs from the changed
  // column where the effect on the columns behind is of interest.
  struct Step {
    int column;
    Titles keys;
    Titles shown;
    int countedColumn;
    Titles counted;
  };
  // The steps build on each other, since selections stay. Rock leaves four titles, of which
  // Beatles has three and Stones one. Adding Beatles leaves two from Abbey Road and one from Help.
  // Choosing Help narrows the view to one title but not the album counts, because a column is
  // counted behind the ones before it and not behind itself. Rock and Pop together then give the
  // artists six items to count.
  const Step steps[] = {
      {0, {L"Rock"}, {L"Come Together", L"Something", L"Yesterday", L"Brown Sugar"}, 1,
       {L"Alle (2 Interpreten)", L"Abba  (0)|hidden", L"Beatles  (3)", L"Stones  (1)", L"Unknown  (0)|hidden"}},
      {1, {L"Beatles"}, {L"Come Together", L"Something", L"Yesterday"}, 2,
       {L"Alle (2 Alben)", L"Abbey Road  (2)", L"Arrival  (0)|hidden", L"Demo  (0)|hidden", L"Help  (1)",
        L"Sticky Fingers  (0)|hidden"}},
      {2, {L"Help"}, {L"Yesterday"}, 2,
       {L"Alle (2 Alben)", L"Abbey Road  (2)", L"Arrival  (0)|hidden", L"Demo  (0)|hidden", L"Help  (1)",
        L"Sticky Fingers  (0)|hidden"}},
      {0, {L"Rock", L"Pop"}, {L"Yesterday", L"Ticket to Ride"}, 1,
       {L"Alle (3 Interpreten)", L"Abba  (1)", L"Beatles  (4)", L"Stones  (1)", L"Unknown  (0)|hidden"}},
      // The All entry of column 0 recounts the artists over every item.
      {0, {}, {L"Yesterday", L"Ticket to Ride"}, 1,
       {L"Alle (4 Interpreten)", L"Abba  (1)", L"Beatles  (4)", L"Stones  (1)", L"Unknown  (1)"}},
  };
  for (const Step& step : steps) {
    events.kinds.clear();
    Select(step.column, step.keys);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(view.Shown(), step.shown) << "column " << step.column;
    EXPECT_EQ(Values(step.countedColumn), step.counted) << "column " << step.column;
    // The step that selects both Rock and Pop notifies twice, yet one result is applied, because
    // the later change takes the place of the earlier one.
    EXPECT_EQ(events.Count(4), 1);
    EXPECT_EQ(core->GetShownVisibleCount(), static_cast<int>(step.shown.size()));
  }
  EXPECT_EQ(view.foreignCalls, 0);
}

// A choice in one column narrows the columns behind it on the screen too:
// their view controls are marked for a repaint of their rows (the values
// that went are hidden, the counts change), not only the list boxes' own
// windows, which are never shown.
TEST_F(FTFVCoreTest, AChoiceRedrawsTheRowsOfTheColumnsBehindIt) {
  // A child of a hidden window gathers no update region, so the parent must be visible for
  // GetUpdateRect to report anything.
  parent.ShowWindow(SW_SHOW);
  AttachAll();
  for (CFTFVFilterListbox* list : lists) ASSERT_NE(list->GetViewHwnd(), nullptr);
  // The condition is never true, so this pumps until its limit runs out and lets the paints of the
  // attach finish.
  PumpUntil([] { return false; }, 100);
  struct Case {
    int column;
    Titles keys;
    std::vector<int> redrawn;
  };
  const Case cases[] = {
      {0, {L"Rock"}, {1, 2}},
      {1, {L"Beatles"}, {2}},
  };
  for (const Case& c : cases) {
    // Empties the update regions, so whatever is found dirty afterwards comes from the selection
    // made next.
    for (CFTFVFilterListbox* list : lists) ::ValidateRect(list->GetViewHwnd(), nullptr);
    Select(c.column, c.keys);
    ASSERT_TRUE(Idle());
    for (int column : c.redrawn) {
      RECT dirty{};
      // GetUpdateRect returns non-zero when the update region is not empty. The last argument is
      // FALSE so that asking does not also erase the background.
      EXPECT_TRUE(::GetUpdateRect(lists[static_cast<size_t>(column)]->GetViewHwnd(), &dirty, FALSE))
          << "column " << column << " keeps its old rows on the screen after a choice in column " << c.column;
    }
  }
}

TEST_F(FTFVCoreTest, AttachingOtherColumnsMovesTheValuesIntoTheListBoxesOfTheirNewPlaces) {
  AttachAll();
  Select(1, {L"Beatles"});
  ASSERT_TRUE(Idle());
  events.filterStates = 0;
  // Album moves from place 2 to place 0, genre from 0 to 1, and artist is dropped together with
  // its Beatles selection.
  core->AttachFilters(std::vector<CFTFVFilterDefinition*>{core->album, core->genre});
  ASSERT_TRUE(Idle());
  EXPECT_EQ(core->GetShownFilterCount(), 2);
  EXPECT_GE(events.filterStates, 1);
  // The attach moves the columns; the counts are those of the next filter
  // run, which no longer knows the artist column.
  core->SetFullText(L"");
  ASSERT_TRUE(Idle());
  // All seven titles are back, since the selection in the dropped artist column no longer filters.
  EXPECT_EQ(view.Shown().size(), kLibrary.size());
  EXPECT_EQ(Values(0), (Titles{L"Alle (5 Alben)", L"Abbey Road  (2)", L"Arrival  (1)", L"Demo  (1)", L"Help  (2)",
                               L"Sticky Fingers  (1)"}));
  EXPECT_EQ(Values(1), (Titles{L"Alle (3 Genres)", L"Pop  (2)", L"Rock  (4)", L"Ohne Genre  (1)"}));
  EXPECT_EQ(lists[2]->GetElementCount(), 0);  // the third list box shows nothing now
  EXPECT_EQ(core->artist->GetColumnIndex(), -1);
  // Filtering goes by the new order: album first, the genres counted behind it.
  Select(0, {L"Help"});
  ASSERT_TRUE(Idle());
  EXPECT_EQ(view.Shown(), (Titles{L"Yesterday", L"Ticket to Ride"}));
  EXPECT_EQ(Values(1), (Titles{L"Alle (2 Genres)", L"Pop  (1)", L"Rock  (1)", L"Ohne Genre  (0)|hidden"}));
  core->ResetFilters();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(core->GetShownFilterCount(), 0);
  EXPECT_EQ(lists[0]->GetElementCount(), 0);
  EXPECT_EQ(core->genre->GetColumnIndex(), -1);
}

TEST_F(FTFVCoreTest, SelectingAValueDeselectsTheAllEntryAndDeselectingTheLastSelectsItAgain) {
  AttachAll(1);
  CFTFVFilterListbox* list = lists[0];
  CFTFVFilterItemAll* all = list->GetAllRow();
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(list->GetFirstSelectedItem(), all);
  Select(0, {L"Pop"});
  EXPECT_EQ(list->GetSelectedCount(), 1);
  EXPECT_NE(list->GetFirstSelectedItem(), all);
  // Takes Pop out of the selection. That would leave nothing selected, so the All entry steps in
  // and the count is 1 and not 0.
  list->SelectItemNotify(list->GetFirstSelectedItem(), false, true);
  EXPECT_EQ(list->GetSelectedCount(), 1);
  EXPECT_EQ(list->GetFirstSelectedItem(), all);
  Select(0, {L"Pop", L"Rock"});
  EXPECT_EQ(list->GetSelectedCount(), 2);
  list->SelectItemNotify(all, true, true);
  EXPECT_EQ(list->GetSelectedCount(), 1);
  EXPECT_EQ(list->GetFirstSelectedItem(), all);
  // The selections above queued filter jobs; let them finish before the list boxes are taken down.
  ASSERT_TRUE(Idle());
}

std::vector<std::pair<UINT, std::wstring>> g_refusals;

// Stands in for the message box, which would block the test until someone answered it. The return
// value 1 is that of IDOK.
int RecordRefusal(const wchar_t* text, UINT id, UINT, int) {
  g_refusals.emplace_back(id, text);
  return 1;
}

TEST_F(FTFVCoreTest, EditActionsInAFilterListAreRefusedAndSelectAllTakesTheAllEntry) {
  AttachAll(1);
  CFTFVFilterListbox* list = lists[0];
  Select(0, {L"Pop", L"Rock"});
  ASSERT_TRUE(Idle());
  g_refusals.clear();
  KeyTargetMessageBox previous = SetKeyTargetMessageBox(&RecordRefusal);
  // Each of the four actions is reported as handled although it is refused, and the two selected
  // values stay selected.
  for (int action = 1; action <= 4; ++action) EXPECT_TRUE(list->OnTargetAction(0, 0, 0, TRUE, action));
  EXPECT_EQ(list->GetSelectedCount(), 2);
  EXPECT_TRUE(list->OnTargetAction(0, 0, 0, TRUE, 6));
  // Restored before the ASSERT below, which could leave the test early and keep the recorder
  // installed for later tests.
  SetKeyTargetMessageBox(previous);
  // Four entries, one for each refused action: action 6 was carried out and so recorded no
  // refusal.
  ASSERT_EQ(g_refusals.size(), 4u);
  EXPECT_EQ(g_refusals[0].first, 64872u);
  EXPECT_EQ(g_refusals[2].first, 64874u);
  for (const auto& refusal : g_refusals) EXPECT_NE(refusal.second.find(L"Filterelement"), std::wstring::npos) << refusal.first;
  EXPECT_EQ(list->GetSelectedCount(), 1);
  EXPECT_EQ(list->GetFirstSelectedItem(), list->GetAllRow());
  ASSERT_TRUE(Idle());
  EXPECT_EQ(view.Shown().size(), kLibrary.size());
}

TEST_F(FTFVCoreTest, FullTextMatchesWordsOfOneTextInAnyOrder) {
  AttachAll();
  struct Case {
    const wchar_t* text;
    Titles shown;
  };
  // Words are matched regardless of case, and all of them must occur in the same text of an item.
  // "ROAD abbey" finds the album Abbey Road, but "beatles help" finds nothing: Yesterday has one
  // word in its artist and the other in its album.
  const Case cases[] = {
      {L"abbey", {L"Come Together", L"Something"}},
      {L"ROAD abbey", {L"Come Together", L"Something"}},
      {L"pop", {L"Dancing Queen", L"Ticket to Ride"}},
      {L"yesterday", {L"Yesterday"}},
      {L"beatles help", {}},
      {L"", {L"Come Together", L"Something", L"Yesterday", L"Brown Sugar", L"Dancing Queen", L"Ticket to Ride",
             L"Take One"}},
  };
  for (const Case& c : cases) {
    core->SetFullText(c.text);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(view.Shown(), c.shown) << "search " << testing::PrintToString(std::wstring(c.text));
  }
  // Nothing matches: every value of every shown column counts 0 and is hidden.
  core->SetFullText(L"zzz");
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(view.Shown().empty());
  for (int column = 0; column < 3; ++column) {
    const Titles values = Values(column);
    // Makes sure there are values to check, as the loop below starts behind the All entry and
    // would otherwise pass without testing anything.
    ASSERT_GT(values.size(), 1u);
    EXPECT_EQ(values[0].substr(0, 6), L"Alle (");
    EXPECT_NE(values[0].find(L"(0 "), std::wstring::npos) << values[0];
    for (size_t i = 1; i < values.size(); ++i) EXPECT_NE(values[i].find(L"|hidden"), std::wstring::npos) << values[i];
  }
}

TEST_F(FTFVCoreTest, SortOrderBothWays) {
  AttachAll(0);
  struct Case {
    int column;
    bool reverse;
    Titles order;
  };
  // Each case sorts the result of the one before, so their order matters. The first sort by year
  // starts from the descending titles, which puts Yesterday before Ticket to Ride (both 1965) and
  // Something before Come Together (both 1969). The sort by artist then starts from the descending
  // years, so the Beatles titles come out as Come Together, Something, Ticket to Ride, Yesterday.
  const Case cases[] = {
      {1, false, {L"Brown Sugar", L"Come Together", L"Dancing Queen", L"Something", L"Take One", L"Ticket to Ride",
                  L"Yesterday"}},
      {1, true, {L"Yesterday", L"Ticket to Ride", L"Take One", L"Something", L"Dancing Queen", L"Come Together",
                 L"Brown Sugar"}},
      // Equal keys keep the order of the sort before (the sort is stable);
      // the other direction of the same column reverses the items.
      {4, false, {L"Yesterday", L"Ticket to Ride", L"Something", L"Come Together", L"Brown Sugar", L"Dancing Queen",
                  L"Take One"}},
      {4, true, {L"Take One", L"Dancing Queen", L"Brown Sugar", L"Come Together", L"Something", L"Ticket to Ride",
                 L"Yesterday"}},
      {0, false, {L"Dancing Queen", L"Come Together", L"Something", L"Ticket to Ride", L"Yesterday", L"Brown Sugar",
                  L"Take One"}},
      // Items without a value (no genre) sort after every text.
      {6, false, {L"Dancing Queen", L"Ticket to Ride", L"Come Together", L"Something", L"Yesterday", L"Brown Sugar",
                  L"Take One"}},
  };
  for (const Case& c : cases) {
    events.kinds.clear();
    EXPECT_TRUE(core->SetSortColumn(c.column, c.reverse));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(view.Shown(), c.order) << "column " << c.column << (c.reverse ? " descending" : " ascending");
    EXPECT_EQ(events.Count(3), 1);
  }
  // This order is already the requested one, so nothing is started and the call returns false.
  EXPECT_FALSE(core->SetSortColumn(6, false));
  EXPECT_EQ(view.foreignCalls, 0);
}

TEST_F(FTFVCoreTest, ClickingTheSortColumnTogglesAndTheOtherDirectionReversesWithoutComparing) {
  AttachAll(0);
  core->SortByColumn(1);
  ASSERT_TRUE(Idle());
  const Titles ascending = view.Shown();
  CFTFVSortingState* state = nullptr;
  // Hands out a reference that the caller must release; the pointer is not to be used after that
  // until the next call has filled it again.
  core->GetRequestedSortState(&state);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->m_nColumn, 1);
  EXPECT_FALSE(state->m_bReverse);
  state->Release();

  // Reset after the first sort has finished, so that anything counted from here on belongs to the
  // second click.
  g_compares = 0;
  core->SortByColumn(1);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(g_compares.load(), 0);
  Titles reversed = ascending;
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(view.Shown(), reversed);

  // Another column starts ascending again, whatever the direction of the one before, and this time
  // the items do have to be compared.
  core->SortByColumn(4);
  ASSERT_TRUE(Idle());
  core->GetRequestedSortState(&state);
  EXPECT_EQ(state->m_nColumn, 4);
  EXPECT_FALSE(state->m_bReverse);
  state->Release();
  EXPECT_GT(g_compares.load(), 0);
}

TEST_F(FTFVCoreTest, AHeaderClickOnTheAttachedListSortsByTheColumnIdOfTheHeaderItem) {
  auto* header = new COvBaseListbox_Jorvo();
  ASSERT_EQ(header->Create(&parent, 250, 0, 0, 400, 300), 0);
  // The ids differ from the positions: item 0 carries id 1 and item 1 carries id 4. A sort that
  // took the clicked position for the column would give the wrong order here.
  for (int id : {1, 4}) {
    HDITEMW column{};
    column.mask = HDI_LPARAM | HDI_WIDTH;
    column.cxy = 100;
    column.lParam = id;
    ASSERT_TRUE(header->GetView()->InsertColumn(header->GetView()->GetHeaderItemCount(), &column));
  }
  // Set before the view is attached, so that the core finds the list box when it attaches.
  view.listbox = header;
  AttachAll(0);
  // Clicks the header item whose application value is the column id.
  auto click = [&](int id) {
    NMHEADERW record{};
    record.iItem = -1;
    for (int i = 0; i < header->GetView()->GetHeaderItemCount(); ++i) {
      HDITEMW item{};
      item.mask = HDI_LPARAM;
      if (header->GetView()->GetHeaderItem(i, &item) && item.lParam == id) record.iItem = i;
    }
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda
    // returns a bool.
    EXPECT_GE(record.iItem, 0) << id;
    header->OnHeaderClick(reinterpret_cast<NMHDR*>(&record));
    return Idle();
  };
  CFTFVSortingState* state = nullptr;
  // The first click on 4 sorts by year ascending and brings Yesterday (1965) to the top; the
  // second reverses this and brings Take One (2001) there. A click on 1 then starts ascending once
  // more.
  ASSERT_TRUE(click(4));
  core->GetRequestedSortState(&state);
  EXPECT_EQ(state->m_nColumn, 4);
  EXPECT_FALSE(state->m_bReverse);
  state->Release();
  EXPECT_EQ(view.Shown().front(), L"Yesterday");
  ASSERT_TRUE(click(4));
  core->GetRequestedSortState(&state);
  EXPECT_TRUE(state->m_bReverse);
  state->Release();
  EXPECT_EQ(view.Shown().front(), L"Take One");
  ASSERT_TRUE(click(1));
  core->GetRequestedSortState(&state);
  EXPECT_EQ(state->m_nColumn, 1);
  EXPECT_FALSE(state->m_bReverse);
  state->Release();
  // The core has to let go of the view before its list box is destroyed. The fixture's own cleanup
  // would come too late, since the list box is deleted here.
  core->DetachContentView();
  view.listbox = nullptr;
  header->DestroyWindow();
  delete header;
}

TEST_F(FTFVCoreTest, TheCurrentRowStaysSelectedAcrossAResort) {
  AttachAll(0);
  CFTFVItem* row = view.rows[2];
  view.current = row;
  // Emptied first, so a row found in it afterwards was selected by the resort.
  view.selected.clear();
  core->SetSortColumn(4, true);
  ASSERT_TRUE(Idle());
  ASSERT_FALSE(view.selected.empty());
  EXPECT_EQ(view.selected.back(), row);
}

TEST_F(FTFVCoreTest, TwoSearchTextsWhileAJobRunsApplyOneResult) {
  // Closed before the attach, so the load is held on the worker and both searches have to queue
  // behind it.
  core->loadGate.Close();
  core->AttachContentView(&view);
  ASSERT_TRUE(PumpUntil([&] { return core->loadGate.reached.load(); }));
  core->SetFullText(L"something");
  core->SetFullText(L"abba");
  EXPECT_EQ(core->PendingFilterChange()->GetKind(), CFTFVCore::CAsyncJob::eFulltext);
  core->loadGate.Open();
  ASSERT_TRUE(Idle());
  // The second text replaced the first in the single waiting slot, so "something" was never run
  // and the one result is that for "abba".
  EXPECT_EQ(events.Count(4), 1);
  EXPECT_EQ(view.Shown(), Titles{L"Dancing Queen"});
  const auto runs = core->Runs();
  EXPECT_EQ(std::count(runs.begin(), runs.end(), L"fulltext"), 1);
}

TEST_F(FTFVCoreTest, TwoFilterSelectionsWhileAFilterJobRunsApplyOneResult) {
  AttachAll();
  // Closed after the attach has finished, so the run that stops at the gate is the search.
  refilterGate.Close();
  core->SetFullText(L"beatles");
  ASSERT_TRUE(PumpUntil([&] { return refilterGate.reached.load(); }));
  // Drops the events of the attach, so the count below covers the search and both selections
  // together.
  events.kinds.clear();
  Select(0, {L"Rock"});
  Select(1, {L"Beatles"});
  // The change of column 0 waits and the running search was cancelled by it;
  // the change of column 1 adds nothing (column 0 recounts column 1 anyway).
  ASSERT_NE(core->PendingFilterChange(), nullptr);
  EXPECT_EQ(static_cast<CFTFVCore::CFilterChange*>(core->PendingFilterChange())->m_nFirstChanged, 0);
  EXPECT_TRUE(core->RunningJob()->IsCancelled());
  refilterGate.Open();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(events.Count(4), 1);
  // Both selections and the search text are in the one result.
  EXPECT_EQ(view.Shown(), (Titles{L"Come Together", L"Something", L"Yesterday"}));
}

TEST_F(FTFVCoreTest, ThreeSortsWhileAJobRunsLeaveTheLastPending) {
  core->loadGate.Close();
  core->AttachContentView(&view);
  ASSERT_TRUE(PumpUntil([&] { return core->loadGate.reached.load(); }));
  core->SetSortColumn(0, false);
  core->SetSortColumn(1, false);
  core->SetSortColumn(4, true);
  ASSERT_NE(core->PendingSort(), nullptr);
  EXPECT_EQ(static_cast<CFTFVCore::CSortJob*>(core->PendingSort())->m_pSortState->m_nColumn, 4);
  core->loadGate.Open();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(events.Count(3), 1);
  EXPECT_EQ(view.Shown().front(), L"Take One");
  const auto runs = core->Runs();
  // The sorts by columns 0 and 1 were each replaced while they waited, so they do not even appear
  // in the log.
  EXPECT_EQ(runs, (std::vector<std::wstring>{L"attachview", L"sort4"}));
}

TEST_F(FTFVCoreTest, FilterChangesCoalesceByTheirFirstColumn) {
  AttachAll();
  using Job = CFTFVCore::CFilterChange;
  core->refilterGate.Close();
  // Gives up the creator's reference once the job is submitted. The returned pointer is safe to
  // follow only for the job at the gate, which the core still holds; a replaced job may already be
  // gone.
  auto submit = [&](int column) {
    auto* job = new Job(core.get(), column, nullptr);
    core->SubmitJob(job);
    job->Release();
    return job;
  };
  Job* running = submit(1);
  ASSERT_TRUE(PumpUntil([&] { return core->refilterGate.reached.load(); }));
  // The change with the smaller first column covers the others, since it recounts everything
  // behind it. With 1 running, 2 waits and leaves it alone; 0 then takes the place of 2 and
  // cancels 1; a further 2 is dropped because 0 is already waiting.
  submit(2);
  ASSERT_NE(core->PendingFilterChange(), nullptr);
  EXPECT_EQ(static_cast<Job*>(core->PendingFilterChange())->m_nFirstChanged, 2);
  EXPECT_FALSE(running->IsCancelled());  // 1 < 2: the running change still counts
  submit(0);
  EXPECT_EQ(static_cast<Job*>(core->PendingFilterChange())->m_nFirstChanged, 0);
  EXPECT_TRUE(running->IsCancelled());
  submit(2);
  EXPECT_EQ(static_cast<Job*>(core->PendingFilterChange())->m_nFirstChanged, 0);
  // A full-text job always takes the slot.
  auto* text = new CFTFVCore::CFulltextJob(core.get(), L"", nullptr, nullptr);
  core->SubmitJob(text);
  text->Release();
  // Just the addresses are compared, as the test has already released its own reference.
  EXPECT_EQ(core->PendingFilterChange(), text);
  core->refilterGate.Open();
  ASSERT_TRUE(Idle());
  const auto runs = core->Runs();
  // "filter1" was logged before it stopped at the gate. That "fulltext" follows directly shows
  // that neither the change of 0 nor that of 2 was ever run.
  EXPECT_EQ(std::vector<std::wstring>(runs.end() - 2, runs.end()), (std::vector<std::wstring>{L"filter1", L"fulltext"}));
}

TEST_F(FTFVCoreTest, PendingJobsStartByPriorityOnePerCompletion) {
  core->loadGate.Close();
  core->AttachContentView(&view);
  ASSERT_TRUE(PumpUntil([&] { return core->loadGate.reached.load(); }));
  // Queued in a different order from the one expected below: the filter change comes first here
  // and runs last, while the filter attach comes last and runs first.
  core->SelectFromList(0);
  core->SetSortColumn(1, false);
  FakeView second;
  core->AttachContentView(&second);
  core->AttachFilters(std::vector<CFTFVFilterDefinition*>{core->genre});
  core->loadGate.Open();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(core->Runs(), (std::vector<std::wstring>{L"attachview", L"attachfilters", L"attachview", L"sort1",
                                                     L"filter0"}));
  EXPECT_EQ(core->GetContentView(), &second);
  EXPECT_TRUE(view.rows.empty());  // detached
  EXPECT_EQ(second.Shown().size(), kLibrary.size());
  // The second view is a local of this test and goes before TearDown resets the core, so it must
  // be detached here.
  core->DetachContentView();
}

TEST_F(FTFVCoreTest, DestroyingTheCoreWhileItsJobRunsWaitsAndDropsTheCompletion) {
  core->loadGate.Close();
  core->AttachContentView(&view);
  ASSERT_TRUE(PumpUntil([&] { return core->loadGate.reached.load(); }));
  Gate* gate = &loadGate;
  // The reset below blocks this thread until the held run has ended, so another thread has to open
  // the gate. It waits until destruction has begun, and opens the gate after 10 seconds in any
  // case.
  std::thread opener([gate] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!TestCore::destroying.load() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gate->Open();
  });
  const int callsBefore = view.calls;
  core.reset();
  // Joined before the checks, since destroying a std::thread that is still joinable ends the
  // program.
  opener.join();
  // The run ended before the core went; its completion never reaches the view.
  const int queued = COvAPCManagerGUIThread::Instance()->GetQueueLength();
  // The completion must be gone from the queue and not just ignored on arrival; the pumping that
  // follows shows that nothing is delivered late.
  EXPECT_EQ(queued, 0);
  PumpPending();
  EXPECT_TRUE(view.rows.empty());
  EXPECT_EQ(std::count(view.begins.begin(), view.begins.end(), 0), 0);
  EXPECT_GE(view.calls, callsBefore);
  EXPECT_EQ(view.core, nullptr);
}

TEST_F(FTFVCoreTest, RevealingAHiddenItemClearsFiltersAndSearchAndSelectsIt) {
  AttachAll();
  // Brown Sugar is a Rock title, so it is hidden twice: by the genre and by the search text.
  // Clearing one of the two would not be enough to reveal it.
  Select(0, {L"Pop"});
  ASSERT_TRUE(Idle());
  core->SetFullText(L"dancing");
  ASSERT_TRUE(Idle());
  CFTFVItem* hidden = nullptr;
  for (CFTFVItem* item : core->GetItems())
    if (std::wstring(static_cast<CFVFileItem*>(item)->GetName()) == L"Brown Sugar") hidden = item;
  ASSERT_NE(hidden, nullptr);
  ASSERT_FALSE(view.IsItemShown(hidden));
  events.filterStates = 0;
  core->RevealItem(hidden);
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(view.IsItemShown(hidden));
  EXPECT_EQ(view.selected.back(), hidden);
  EXPECT_TRUE(core->GetFullText().IsEmpty());
  EXPECT_EQ(lists[0]->GetFirstSelectedItem(), lists[0]->GetAllRow());
  EXPECT_EQ(view.Shown().size(), kLibrary.size());
}

TEST_F(FTFVCoreTest, ABrowseStateRestoredWhileAFilterAttachIsOutstandingAppliesAfterIt) {
  AttachAll();
  Select(0, {L"Rock"});
  ASSERT_TRUE(Idle());
  core->SetFullText(L"abbey");
  core->SetSortColumn(4, true);
  ASSERT_TRUE(Idle());
  auto* info = new CFTFVCoreBrowseInfo(nullptr, 2972, 3, nullptr);
  ASSERT_TRUE(core->StoreBrowseInfo(info));
  EXPECT_EQ(info->GetSelection(0), (std::vector<OvOSAL::OvString>{L"Rock"}));
  EXPECT_STREQ(static_cast<LPCWSTR>(info->GetFullText()), L"abbey");
  ASSERT_NE(info->GetSortState(), nullptr);
  EXPECT_EQ(info->GetSortState()->m_nColumn, 4);

  // Undoes everything that was stored, so the result checked at the end can come only from the
  // restore.
  Select(0, {});
  core->SetFullText(L"");
  core->SetSortColumn(1, false);
  ASSERT_TRUE(Idle());
  ASSERT_EQ(view.Shown().size(), kLibrary.size());

  // A search held at the gate keeps the attach waiting, so the restore is called while the lists
  // have yet to be filled again. Selecting Rock at that point would be too early. The test also
  // gives up its reference to the state before the gate opens.
  core->refilterGate.Close();
  core->SetFullText(L"x");
  ASSERT_TRUE(PumpUntil([&] { return core->refilterGate.reached.load(); }));
  core->AttachFilters(std::vector<CFTFVFilterDefinition*>{core->genre, core->artist, core->album});
  core->RestoreBrowseInfo(info);
  info->Release();
  core->refilterGate.Open();
  ASSERT_TRUE(Idle());
  // The selection was kept until the attach had filled the lists.
  EXPECT_EQ(view.Shown(), (Titles{L"Come Together", L"Something"}));
  const Titles genres = Values(0);
  CFTFVFilterItem* selected = static_cast<CFTFVFilterItem*>(lists[0]->GetFirstSelectedItem());
  ASSERT_NE(selected, nullptr);
  EXPECT_STREQ(static_cast<LPCWSTR>(selected->GetKeyText()), L"Rock");
}

TEST_F(FTFVCoreTest, ABrowseStateSelectsEveryStoredKeyStillThereAndTheAllEntryForAnEmptyList) {
  AttachAll();
  Select(0, {L"Pop", L"Rock"});
  Select(1, {L"Beatles"});
  ASSERT_TRUE(Idle());
  auto* info = new CFTFVCoreBrowseInfo(nullptr, 2972, 3, nullptr);
  ASSERT_TRUE(core->StoreBrowseInfo(info));
  // The keys in list order, without the All entry.
  EXPECT_EQ(info->GetSelection(0), (std::vector<OvOSAL::OvString>{L"Pop", L"Rock"}));
  EXPECT_EQ(info->GetSelection(1), (std::vector<OvOSAL::OvString>{L"Beatles"}));
  EXPECT_TRUE(info->GetSelection(2).empty());

  // A stored order that no longer is the list's, a key that has gone, and
  // an empty list.
  info->GetSelection(0) = {L"Rock", L"Gone", L"Pop"};
  info->GetSelection(1).clear();
  // Moves both selections elsewhere, so the restore has something to change in each column.
  Select(0, {L""});
  Select(1, {L"Abba"});
  ASSERT_TRUE(Idle());
  core->RestoreBrowseInfo(info);
  info->Release();
  ASSERT_TRUE(Idle());
  std::vector<std::wstring> selected;
  for (COV_OVTLCViewItem* row = lists[0]->GetFirstSelectedItem(); row != nullptr;
       row = lists[0]->GetNextSelectedItem(row))
    selected.emplace_back(static_cast<LPCWSTR>(static_cast<CFTFVFilterItem*>(row)->GetKeyText()));
  EXPECT_EQ(selected, (std::vector<std::wstring>{L"Pop", L"Rock"}));
  EXPECT_EQ(lists[1]->GetFirstSelectedItem(), lists[1]->GetAllRow());
  // Nothing follows the All entry, so the old choice of Abba was removed and not merely added to.
  EXPECT_EQ(lists[1]->GetNextSelectedItem(lists[1]->GetAllRow()), nullptr);
}

class Progress : public AsyncWorking::IProgressElement {
 public:
  // The object lives on the test's stack, so the reference calls count nothing and must not delete
  // it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  void SetPercentage(float p) override { values.push_back(p); }
  std::vector<float> values;
};

TEST_F(FTFVCoreTest, CollectingTheVisibleFilesFlushesQueuedFilteringAndReportsProgress) {
  AttachAll();
  core->SetFullText(L"beatles");  // not waited for: collecting applies it first
  CFileInfoArray files;
  Progress progress;
  // The search may still be queued or running here. Four files, one for each Beatles title, show
  // that it was applied before the collecting began; progress is reported once per file and ends
  // at 100.
  core->CollectVisibleFiles(files, &progress);
  EXPECT_EQ(files.GetCount(), 4);
  ASSERT_EQ(progress.values.size(), 4u);
  EXPECT_FLOAT_EQ(progress.values.back(), 100.0f);
  EXPECT_EQ(view.Shown().size(), 4u);
  ASSERT_TRUE(Idle());
}

// The idle event tells a waiter (FlushFilterJobs) that the running job has
// run. When the completion of a run starts the next job while the worker
// is just finishing that run, the worker's signal must not come after the
// next job's reset: the new job would count as run before it ran. The
// worker here waits after its run until the next job was started (with a
// bound, as the completion may have to wait for it), then the next job is
// held in its run and the idle event looked at.
TEST_F(FTFVCoreTest, IdleSignalIsNotGivenForAJobThatHasNotRunYet) {
  core->AttachContentView(&view);
  ASSERT_TRUE(Idle());
  std::atomic<bool> armed{true};
  std::atomic<bool> nextStarted{false};
  core->afterRun = [&] {
    // Only the first run after this point is delayed; exchange disarms the hook, so the second
    // sort ends without waiting.
    if (!armed.exchange(false)) return;
    // Waits until the test's thread has seen the second sort running, but at most 300 rounds,
    // because that sort may itself be unable to start before this run is completely finished.
    for (int i = 0; i < 300 && !nextStarted.load(); ++i) Sleep(1);
  };
  core->sortGate = &sortGate;
  core->sortGateColumn = 1;
  sortGate.Close();
  ASSERT_TRUE(core->SetSortColumn(4, false));  // runs at once
  ASSERT_TRUE(core->SetSortColumn(1, false));  // waits for the first one's completion
  // The condition also does work: while messages are pumped it notices that the second sort has
  // started and so releases the worker from its hook. The cast holds because only sorts are
  // submitted after the core was idle.
  ASSERT_TRUE(PumpUntil([&] {
    auto* running = static_cast<CFTFVCore::CSortJob*>(core->RunningJob());
    if (running != nullptr && running->m_pSortState->m_nColumn == 1) nextStarted = true;
    return sortGate.reached.load();
  }));
  // A timeout of 0 just polls the event; WAIT_TIMEOUT means that it is not signalled.
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(core->IdleEvent(), 0))
      << "idle signalled while the second sort is still in its run";
  sortGate.Open();
  ASSERT_TRUE(Idle());
  // Given up to two seconds, because the worker may still be finishing its run when this thread
  // already finds the core idle.
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(core->IdleEvent(), 2000))
      << "no idle signal after the second sort's run";
  EXPECT_EQ(core->Runs(), (std::vector<std::wstring>{L"attachview", L"sort4", L"sort1"}));
}

}  // namespace
