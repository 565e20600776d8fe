// The attach-and-panorama manager: one core handed between pages' lists and
// the 3D view, always attached to exactly one content view, with each
// page's playlist knowing the list that shows its titles.
#include "views/core/FVCombinedCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "appgui/ActiveKeyboardTarget.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "database/DBAccessMap.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/Windows.h"
#include "views/core/DBVCoreKavrel.h"
#include "views/core/FTFVCore.h"
#include "views/core/OVDBChangeListenerAccu.h"
#include "views/lists/FVFileItem.h"
#include "views/tests/CoreTestSupport.h"

namespace {

using views_test::FakeView;
using views_test::PumpPending;
using views_test::PumpUntil;

// A core without a database: it fills itself with three fixed titles, so a view that holds it
// shows exactly three rows. LoadItems releases nothing; the reference each item gets from new goes
// with it into m_items.
class ThreeTitles : public CFTFVCore {
 public:
  void LoadItems(CFTFVSortingState*) override {
    for (const wchar_t* title : {L"Eins", L"Zwei", L"Drei"}) {
      auto* item = new CFVFileItem();
      item->SetTitle(m_stringPool.Intern(title));
      // The file name follows from the title, so "Eins" gets "Eins.mp3". Both strings come from
      // the core's own pool.
      item->SetFileName(m_stringPool.Intern((std::wstring(title) + L".mp3").c_str()));
      item->SetFileInfo(new CFileInfo());
      m_items.push_back(item);
    }
  }
};

// A page's list as the manager sees it: a content view, an id and a visible flag. GetContentView
// always gives the same address, so tests can compare view pointers to tell where a playlist was
// sent.
struct FakeList : IFVManagedList {
  explicit FakeList(int id) : id(id) {}
  IFTFVContentView* GetContentView() override { return &view; }
  int GetListId() const override { return id; }
  void ShowList(bool show) override { shown = show; }
  CActiveKeyboardTarget* GetKeyboardTarget() override { return keys; }
  FakeView view;
  CActiveKeyboardTarget* keys = nullptr;
  int id;
  bool shown = true;
};

// Keeps each AttachList call in order. The last entry is the list the playlist now knows, and an
// unchanged entry count proves that a call told it nothing.
struct FakePlaylist : IFVPlaylist {
  void OnContentChanged() override {}
  void SetCurrentItem(CFTFVItem* item) override { current = item; }
  void AttachList(IFTFVContentView* view, int listId) override { attached.emplace_back(view, listId); }
  ISetupPlaylist* GetPlaylist() override { return nullptr; }
  std::vector<std::pair<IFTFVContentView*, int>> attached;
  CFTFVItem* current = nullptr;
};

// A 3D view whose state the test sets.
struct FakePanorama : IPanoramaView {
  // The single = is meant: the result is stored and returned, so IsCreated agrees with what the
  // caller was told.
  bool Create(CWnd*) override {
    ++creates;
    return created = creatable;
  }
  bool IsCreated() const override { return created; }
  int GetState() const override { return state; }
  // Counts the call but leaves the state alone. A test plays the slow start itself: it sets state
  // and then reports through notify, so the time between request and answer can be looked at.
  void Start() override { ++starts; }
  // Keeps the two pointers the manager registers. Tests call notify to send state reports the way
  // a real view would.
  void AddListeners(ISongSelectionFTFV* s, IPanoramaNotify* n) override {
    selection = s;
    notify = n;
  }
  void RemoveListeners(ISongSelectionFTFV*, IPanoramaNotify*) override {
    selection = nullptr;
    notify = nullptr;
    ++removals;
  }
  IFTFVContentView* GetContentView() override { return &view; }
  CActiveKeyboardTarget* GetKeyboardTarget() override { return keys; }
  void Show(bool show) override { shown = show; }
  void SetContainer(CWnd* c) override { container = c; }
  void LayOut() override {}

  FakeView view;
  CActiveKeyboardTarget* keys = nullptr;
  int state = eNotStarted;
  bool creatable = true;
  bool created = false;
  bool shown = false;
  int creates = 0;
  int starts = 0;
  int removals = 0;
  ISongSelectionFTFV* selection = nullptr;
  IPanoramaNotify* notify = nullptr;
  CWnd* container = nullptr;
};

// Records what the manager asks of the main window instead of doing it, so a test can check both
// that a message came and that none did.
struct RecordingHost : IFVCombinedCoreHost {
  void PostToMainWindow(UINT message, WPARAM w, LPARAM l) override { posts.push_back({message, w, l}); }
  void ShowMessage(UINT id) override { messages.push_back(id); }
  void RefreshTourBubbles(int flag) override { tours.push_back(flag); }
  struct Post {
    UINT message;
    WPARAM w;
    LPARAM l;
  };
  std::vector<Post> posts;
  std::vector<UINT> messages;
  std::vector<int> tours;
};

// Keeps each activation as a pair, so a test sees which view was activated and for which playlist.
struct Activations : IFVListActivationListener {
  void OnListActivated(IFTFVContentView* list, IFVPlaylist* playlist) override { seen.emplace_back(list, playlist); }
  std::vector<std::pair<IFTFVContentView*, IFVPlaylist*>> seen;
};

// Sets up one manager, one core and two pages, each page with a list and a playlist. Members are
// destroyed in reverse order, which would take the lists before the core and manager that point to
// them; TearDown therefore ends those two first.
class FVCombinedCoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The flag outlives the suite and is set from the result, so the window is made once per
    // process and a failed attempt is repeated by the next suite that runs this.
    static bool made = false;
    if (!made) made = COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
  }
  void SetUp() override {
    auto view = std::make_unique<FakePanorama>();
    // The plain pointer is taken before the move, since view is empty afterwards. It is good only
    // as long as the manager that was given the view lives.
    panorama = view.get();
    manager = std::make_unique<CFVAttachAndPanoramaManager>(&host, std::move(view));
    core = std::make_unique<ThreeTitles>();
  }
  void TearDown() override {
    // The core lets go of its view before the manager goes, because that view may be the fake 3D
    // view the manager was given. The last pump handles messages still queued from either of them.
    if (core) core->DetachContentView();
    manager.reset();
    core.reset();
    PumpPending();
  }
  // Handing over a core only starts the work, so tests wait here before they look at rows or
  // holders. It watches this core alone; a test with a second core must wait for that one itself.
  bool Idle() { return PumpUntil([&] { return core->IsIdle(); }); }
  // Which of the views the core fills now ("" when none, "several" when more than one).
  std::string Holder() {
    // Every view is checked rather than stopping at the first match, so a core left behind in its
    // old view shows up as "several". A view filled by a different core does not count.
    std::vector<std::string> holders;
    if (listA.view.core == core.get()) holders.push_back("A");
    if (listB.view.core == core.get()) holders.push_back("B");
    if (panorama->view.core == core.get()) holders.push_back("3D");
    if (holders.size() > 1) return "several";
    return holders.empty() ? "" : holders.front();
  }
  std::pair<IFTFVContentView*, int> Last(const FakePlaylist& p) {
    // A playlist that was told nothing gives a null view and id 0, which matches no real list;
    // back() on an empty vector would be undefined.
    return p.attached.empty() ? std::pair<IFTFVContentView*, int>{nullptr, 0} : p.attached.back();
  }

  RecordingHost host;
  FakePanorama* panorama = nullptr;
  std::unique_ptr<CFVAttachAndPanoramaManager> manager;
  std::unique_ptr<ThreeTitles> core;
  // The ids differ so that a test can tell from the id alone which page's list a playlist was
  // given.
  FakeList listA{2972};
  FakeList listB{2951};
  FakePlaylist playlistA;
  FakePlaylist playlistB;
};

// Follows one core along A, 3D, B, 3D and back to B. Each step relies on the state the step before
// left, so the order of the blocks matters.
TEST_F(FVCombinedCoreTest, OneCoreHandedBetweenListsAndThe3DViewFillsExactlyOneView) {
  // False here, where the core comes from no view. The later ShowInList that takes it out of the
  // 3D view gives true.
  EXPECT_FALSE(manager->ShowInList(core.get(), &listA, &playlistA));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Holder(), "A");
  EXPECT_EQ(listA.view.Shown().size(), 3u);
  EXPECT_EQ(Last(playlistA), (std::pair<IFTFVContentView*, int>{&listA.view, 2972}));

  // The 3D view starts on first use and answers later.
  EXPECT_FALSE(manager->ShowInPanorama(core.get(), nullptr, &listA, &playlistA));
  EXPECT_EQ(panorama->starts, 1);
  // An assertion, because the test calls through notify next and a null pointer there would end
  // the whole run.
  ASSERT_EQ(panorama->notify, manager.get());
  ASSERT_TRUE(Idle());
  // While the view is still starting, the core stays in the list, so the page is not empty in the
  // meantime.
  EXPECT_EQ(Holder(), "A");
  panorama->state = IPanoramaView::eReady;
  // The state must be set before the report, since the manager can ask GetState while handling it.
  // The waiting request is then carried out without a second ShowInPanorama.
  panorama->notify->OnPanoramaStateChanged(1);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Holder(), "3D");
  EXPECT_TRUE(manager->IsPanoramaShown());
  EXPECT_TRUE(panorama->shown);
  // The playlist now points to the 3D view's content view instead of the list's. For page A the id
  // stays 2972, so only the pointer shows the change.
  EXPECT_EQ(Last(playlistA), (std::pair<IFTFVContentView*, int>{&panorama->view, 2972}));
  EXPECT_EQ(panorama->view.Shown().size(), 3u);

  // Shown there already: nothing happens.
  const size_t told = playlistA.attached.size();
  // True means the core is in the 3D view. The count taken before shows that the playlist was not
  // attached again.
  EXPECT_TRUE(manager->ShowInPanorama(core.get(), nullptr, &listA, &playlistA));
  EXPECT_EQ(playlistA.attached.size(), told);

  // The other page takes the core into its own list.
  EXPECT_TRUE(manager->ShowInList(core.get(), &listB, &playlistB));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Holder(), "B");
  // Once a list has the core, the manager no longer has a core for the 3D view.
  EXPECT_EQ(manager->GetManagedCore(), nullptr);
  EXPECT_FALSE(panorama->shown);
  EXPECT_EQ(Last(playlistB), (std::pair<IFTFVContentView*, int>{&listB.view, 2951}));
  // The core went straight to B; page A's list was not filled again on the way.
  EXPECT_TRUE(listA.view.rows.empty());

  // And into the 3D view, which is ready now: its list is hidden.
  EXPECT_TRUE(manager->ShowInPanorama(core.get(), nullptr, &listB, &playlistB));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Holder(), "3D");
  EXPECT_FALSE(listB.shown);
  // The 3D view goes with id 2972 whichever page asked: list B's own id is 2951, yet playlist B is
  // given 2972 here.
  EXPECT_EQ(Last(playlistB), (std::pair<IFTFVContentView*, int>{&panorama->view, 2972}));

  // The 3D view gives the core back.
  manager->OnPanoramaReleased();
  ASSERT_TRUE(Idle());
  // The core returns to the list of the page that last sent it to the 3D view, which is B, and not
  // to A where it began.
  EXPECT_EQ(Holder(), "B");
  EXPECT_FALSE(manager->IsPanoramaShown());
  EXPECT_EQ(Last(playlistB), (std::pair<IFTFVContentView*, int>{&listB.view, 2951}));
  EXPECT_TRUE(host.messages.empty());
}

// Takes no key; the test needs only its address, to see which target is active.
struct KeyTarget : CActiveKeyboardTarget {
  bool OnTargetAction(UINT, UINT, UINT, BOOL, int) override { return false; }
};

// The keys follow the core: the 3D view, which no window lists among its
// keyboard targets, takes them from the list while it shows and hands them
// back when the list shows again.
TEST_F(FVCombinedCoreTest, TheKeysGoToThe3DViewWhileItShowsAndBackToTheList) {
  // Only the list's target is added by hand. The view's target must get into the aggregator
  // through the hand-over itself.
  CActiveKeyTragetAggregator keys;
  KeyTarget listKeys, viewKeys;
  keys.AddTarget(&listKeys, 20);
  keys.SetActiveTarget(&listKeys);
  listA.keys = &listKeys;
  panorama->keys = &viewKeys;
  // Ready from the start, so ShowInPanorama can finish at once and no state report has to be
  // played.
  panorama->state = IPanoramaView::eReady;
  manager->ShowInList(core.get(), &listA, &playlistA);
  ASSERT_TRUE(Idle());
  manager->ShowInPanorama(core.get(), nullptr, &listA, &playlistA);
  ASSERT_TRUE(Idle());
  ASSERT_EQ(Holder(), "3D");
  EXPECT_EQ(keys.GetActiveTarget(), &viewKeys);
  EXPECT_TRUE(viewKeys.IsActiveTarget());
  // The test added one target, so the second is the view's, added when the core moved.
  EXPECT_EQ(keys.GetTargetCount(), 2);
  // The page's list again ("Liste").
  manager->ShowInList(core.get(), &listA, &playlistA);
  ASSERT_TRUE(Idle());
  ASSERT_EQ(Holder(), "A");
  EXPECT_EQ(keys.GetActiveTarget(), &listKeys);
  // Both targets are locals and are gone before TearDown ends the manager, so the fakes must not
  // hand out their addresses any longer.
  listA.keys = nullptr;
  panorama->keys = nullptr;
}

// The 3D view holds one core at a time. A second core can enter only after the first is back in
// its own list, with that list visible and its playlist pointing there again.
TEST_F(FVCombinedCoreTest, ThePanoramaOfAnotherCoreGoesBackToItsListFirst) {
  panorama->state = IPanoramaView::eReady;
  ThreeTitles other;
  ASSERT_TRUE(manager->ShowInPanorama(&other, nullptr, &listB, &playlistB));
  // Idle() watches the fixture's core, so the local one needs its own wait, here and after the
  // second hand-over.
  ASSERT_TRUE(PumpUntil([&] { return other.IsIdle(); }));
  EXPECT_EQ(panorama->view.core, &other);
  ASSERT_TRUE(manager->ShowInPanorama(core.get(), nullptr, &listA, &playlistA));
  ASSERT_TRUE(Idle());
  ASSERT_TRUE(PumpUntil([&] { return other.IsIdle(); }));
  EXPECT_EQ(panorama->view.core, core.get());
  EXPECT_EQ(listB.view.core, &other);
  EXPECT_TRUE(listB.shown);
  EXPECT_EQ(Last(playlistB), (std::pair<IFTFVContentView*, int>{&listB.view, 2951}));
  // This core is a local while list B belongs to the fixture, so it must leave the view before it
  // is destroyed.
  other.DetachContentView();
}

TEST_F(FVCombinedCoreTest, AViewThatFailsToStartShowsTheErrorOnceAndKeepsTheList) {
  manager->ShowInList(core.get(), &listA, &playlistA);
  ASSERT_TRUE(Idle());
  // The request is still open at this point: the view was started but has not answered. The
  // failure below is the answer to it.
  EXPECT_FALSE(manager->ShowInPanorama(core.get(), nullptr, &listA, &playlistA));
  panorama->state = IPanoramaView::eFailed;
  // The argument decides about the message: 0 brings it up, while the report with 1 at the end of
  // the test adds none.
  panorama->notify->OnPanoramaStateChanged(0);
  EXPECT_EQ(host.messages, (std::vector<UINT>{59068}));
  EXPECT_FALSE(manager->IsPanoramaAvailable());
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Holder(), "A");
  EXPECT_TRUE(listA.shown);
  // A state report without the error flag shows nothing.
  panorama->notify->OnPanoramaStateChanged(1);
  EXPECT_EQ(host.messages.size(), 1u);
}

// Unlike a failure during the start, the core has already left its list, so the manager must move
// it back, show the list, hide the view and redirect the playlist.
TEST_F(FVCombinedCoreTest, AViewThatFailsWhileShowingGivesTheCoreBackToTheList) {
  panorama->state = IPanoramaView::eReady;
  ASSERT_TRUE(manager->ShowInPanorama(core.get(), nullptr, &listA, &playlistA));
  ASSERT_TRUE(Idle());
  ASSERT_EQ(Holder(), "3D");
  panorama->state = IPanoramaView::eFailed;
  manager->OnPanoramaStateChanged(0);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Holder(), "A");
  EXPECT_TRUE(listA.shown);
  EXPECT_FALSE(panorama->shown);
  EXPECT_EQ(Last(playlistA), (std::pair<IFTFVContentView*, int>{&listA.view, 2972}));
  EXPECT_EQ(host.messages, (std::vector<UINT>{59068}));
}

TEST_F(FVCombinedCoreTest, WithoutThe3DViewTheCoreStaysInItsList) {
  // The program's own 3D view is not there: it reports that it failed.
  manager = std::make_unique<CFVAttachAndPanoramaManager>(&host);
  // Assigning the new manager destroyed the one that was given the fake view, so panorama must not
  // be used from here on. That is why this test reads listA.view.core and does not call Holder().
  manager->ShowInList(core.get(), &listA, &playlistA);
  ASSERT_TRUE(Idle());
  EXPECT_FALSE(manager->ShowInPanorama(core.get(), nullptr, &listA, &playlistA));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(listA.view.core, core.get());
  EXPECT_TRUE(listA.shown);
  EXPECT_FALSE(manager->IsPanoramaShown());
  // Asking again gives the same answer; the first refusal leaves no request behind that would make
  // the second one succeed.
  EXPECT_FALSE(manager->ShowInPanorama(core.get(), nullptr, &listA, &playlistA));
}

TEST_F(FVCombinedCoreTest, SelectionsInThe3DViewReachThePlaylistTheListenersAndTheMainWindow) {
  Activations activations;
  manager->AddListener(&activations);
  panorama->state = IPanoramaView::eReady;
  ASSERT_TRUE(manager->ShowInPanorama(core.get(), nullptr, &listA, &playlistA));
  ASSERT_TRUE(Idle());
  // An empty selection is dropped entirely: no listener is called and nothing is posted.
  manager->OnSongSelectionChanged({});
  EXPECT_TRUE(activations.seen.empty());
  EXPECT_TRUE(host.posts.empty());
  CFTFVItem* first = core->GetItems().front();
  // One selection takes three ways: the playlist's current item, the activation listeners, and a
  // message posted to the main window.
  manager->OnSongSelectionChanged({first});
  EXPECT_EQ(playlistA.current, first);
  ASSERT_EQ(activations.seen.size(), 1u);
  // The list reported as activated is the 3D view's content view, together with the playlist of
  // the page that sent the core there.
  EXPECT_EQ(activations.seen[0].first, &panorama->view);
  EXPECT_EQ(activations.seen[0].second, &playlistA);
  ASSERT_EQ(host.posts.size(), 1u);
  EXPECT_EQ(host.posts[0].message, 1259u);
  EXPECT_EQ(host.posts[0].w, 1u);
  EXPECT_EQ(host.posts[0].l, -1);
}

TEST_F(FVCombinedCoreTest, SortByAlbumSortsOnceThenResorts) {
  manager->ShowInList(core.get(), &listA, &playlistA);
  panorama->state = IPanoramaView::eReady;
  ASSERT_TRUE(manager->ShowInPanorama(core.get(), nullptr, &listA, &playlistA));
  ASSERT_TRUE(Idle());
  // Starts from another column in reverse order, so the checks for column 3 and for forward order
  // both need SortByAlbum to have changed something.
  core->SetSortColumn(1, true);
  ASSERT_TRUE(Idle());
  manager->SortByAlbum();
  ASSERT_TRUE(Idle());
  CFTFVSortingState* state = nullptr;
  // The state comes with a reference for the caller, so each of the two calls is paired with a
  // Release.
  core->GetRequestedSortState(&state);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->m_nColumn, 3);
  EXPECT_FALSE(state->m_bReverse);
  state->Release();
  manager->SortByAlbum();  // already by album: sorted again, same order
  ASSERT_TRUE(Idle());
  core->GetRequestedSortState(&state);
  EXPECT_EQ(state->m_nColumn, 3);
  state->Release();
  // A plain core has no similarity: the menu command is not taken.
  EXPECT_EQ(manager->OnContentViewCommand(CFVAttachAndPanoramaManager::kCmdSortBySimilarity, nullptr), 0);
  // The similarity provider is the managed core if it can do that sort; ThreeTitles cannot, so
  // there is none even though a core is shown.
  EXPECT_EQ(manager->GetSimilarityProvider(), nullptr);
}

// The view is never ready here. The checks cover what holds as soon as a core has been asked for,
// before it is shown.
TEST(FVCombinedCore, OwnsTheSharedLibraryCore) {
  auto view = std::make_unique<FakePanorama>();
  FakePanorama* panorama = view.get();
  RecordingHost host;
  {
    // The inner block ends the combined core while host still exists; the pump after it handles
    // what its end left in the queue.
    CFVCombinedCore combined(&host, std::move(view));
    ASSERT_NE(combined.GetLibraryCore(), nullptr);
    EXPECT_EQ(combined.GetPlaylistCore(), nullptr);
    FakeList list(2972);
    FakePlaylist playlist;
    EXPECT_FALSE(combined.ShowInPanorama(combined.GetLibraryCore(), nullptr, &list, &playlist));
    // The request was answered with false, yet the core already counts as managed, and the
    // similarity provider follows from that.
    EXPECT_EQ(combined.GetManagedCore(), combined.GetLibraryCore());
    EXPECT_EQ(combined.GetSimilarityProvider(), combined.GetLibraryCore());
    EXPECT_EQ(combined.OnContentViewCommand(1, nullptr), 0);
    // The combined core registers itself with the view, so state reports reach it directly.
    EXPECT_EQ(panorama->notify, &combined);
  }
  PumpPending();
}

// The 3D view's similar songs end: the similarity-sorted core it shows
// forgets its reference (and so its order shows no relation any more).
TEST(FVCombinedCore, TheEndOfTheViewsSimilarSongsClearsTheCoresReference) {
  auto view = std::make_unique<FakePanorama>();
  RecordingHost host;
  {
    CFVCombinedCore combined(&host, std::move(view));
    CDBVCoreKavrelSort* library = combined.GetLibraryCore();
    combined.HideSongRelations();  // no core shown: nothing happens
    // Any value other than 0 will do. Reading it back first proves that the 0 at the end comes
    // from HideSongRelations.
    library->SetColumnReference(77);
    EXPECT_EQ(library->GetColumnReference(), 77u);
    FakeList list(2972);
    FakePlaylist playlist;
    combined.ShowInPanorama(library, nullptr, &list, &playlist);
    // HideSongRelations acts on the managed core, so without it the last check would prove
    // nothing. GTEST_SKIP also leaves the test body at once.
    if (combined.GetManagedCore() != library) GTEST_SKIP() << "the core was not taken";
    combined.HideSongRelations();
    EXPECT_EQ(library->GetColumnReference(), 0u);
  }
  PumpPending();
}

// Making the main window's combined core (and so the shared library core)
// opens no library and makes no change relay on the calling thread: both
// wait for the library core's first fill on its worker.
TEST(FVCombinedCore, MakingItOpensNoLibraryOnTheCallingThread) {
  // The relay and the library are shared by the whole process and survive a test case.
  // PeekInstance and the false given to GetInstance let the test look without making either.
  ASSERT_EQ(COVDBChangeListenerAccu::PeekInstance(), nullptr) << "an earlier case made the relay";
  ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
  ASSERT_FALSE(ovdba::CDBAccessMap::GetInstance(map, false)) << "an earlier case opened the library";
  RecordingHost host;
  {
    CFVCombinedCore combined(&host, std::make_unique<FakePanorama>());
    ASSERT_NE(combined.GetLibraryCore(), nullptr);
    EXPECT_EQ(combined.GetLibraryCore()->GetRelay(), nullptr);
    // Runs whatever the constructor may have posted, so an opening that was only put off to the
    // message loop would be noticed too.
    PumpPending();
    EXPECT_EQ(COVDBChangeListenerAccu::PeekInstance(), nullptr);
    EXPECT_FALSE(ovdba::CDBAccessMap::GetInstance(map, false));
  }
  PumpPending();
  EXPECT_EQ(COVDBChangeListenerAccu::PeekInstance(), nullptr);
}

}  // namespace
