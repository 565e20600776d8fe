// The playable files list as the player's playlist: deck walks over the
// playable items with and without repeat, the shuffle's draw (uniform by a
// chi-square bound with a fixed seed), the repeat modes, the playing mark,
// and many player threads at once.
#include "views/lists/FilesListboxPlayable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "appgui/JorvoOVTLCView.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/PlaylistEntry.h"
#include "views/lists/FVFileItem.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

using fileslist_test::Record;
using fileslist_test::Song;

class PlayableTest : public fileslist_test::ListFixture<CFilesListboxPlayable> {
 protected:
  // The test's thread is the GUI thread: marking runs there at once, and
  // the player threads' requests are posted to it.
  void SetUp() override {
    // The manager is in place before the base SetUp creates the list, and TearDown releases the
    // list before it takes the manager away, so the list does not live without one.
    manager = new COvAPCManagerGUIThread();
    manager->AddRef();
    ASSERT_TRUE(manager->CreateMessageWindow());
    SetGuiCallManager(manager);
    ListFixture::SetUp();
  }
  void TearDown() override {
    ListFixture::TearDown();
    SetGuiCallManager(nullptr);
    manager->Shutdown();
    manager->Release();
  }
  // Files 0..n-1 with a folder after the first file.
  void AddPlaylist(int n) {
    // AddPlaylist(3) gives the rows song 0, folder, song 1, song 2.
    for (int i = 0; i < n; ++i) {
      Add(Record(Song(i)));
      if (i == 0) Add(Record(L"C:\\Musik\\Ordner\\", CFileInfo::eTypeFolder));
    }
  }
  // Steps over the folder row: song 0 is items[0], song 2 is items[3]. This holds for lists filled
  // by AddPlaylist.
  CMVFileItem* SongItem(int i) { return items[static_cast<size_t>(i == 0 ? 0 : i + 1)]; }
  std::wstring DeckPath(int deck) {
    CPlaylistEntry entry;
    if (list->GetEntry(entry, deck) == 0) return L"";
    return fileslist_test::PathOf(*entry.GetFileInfo(true));
  }
  // The false leaves out the notice, which could otherwise move the playing mark.
  void StartAt(int deck, int song) { list->SetDeckEntry(deck, SongItem(song), false); }

  COvAPCManagerGUIThread* manager = nullptr;
};

TEST_F(PlayableTest, MovesWalkPlayableItemsAndWrapOnlyWhenRepeatingAll) {
  AddPlaylist(4);
  struct Case {
    const char* name;
    // Repeat 0 is off, 1 repeats all, 2 repeats the title. Steps count playable songs, not rows:
    // with four songs and repeat 1, song 2 plus 5 steps is 7, which wraps to song 3, and song 0
    // minus 2 wraps to song 2. Zero steps empty the deck even in repeat 1.
    int repeat, start, steps;
    std::wstring expected;
  } cases[] = {
      {"one on, over the folder", 0, 0, 1, Song(1)},
      {"two on", 0, 1, 2, Song(3)},
      {"back over the folder", 0, 1, -1, Song(0)},
      {"past the end", 0, 3, 1, L""},
      {"before the start", 0, 0, -1, L""},
      {"past the end, repeating all", 1, 3, 1, Song(0)},
      {"far past the end, repeating all", 1, 2, 5, Song(3)},
      {"before the start, repeating all", 1, 0, -2, Song(2)},
      {"past the end, repeating the title", 2, 3, 1, L""},
      {"no steps", 1, 2, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The mode comes first because changing it can fill or clear a deck; StartAt then fixes where
    // the walk begins.
    list->SetRepeatMode(c.repeat);
    StartAt(0, c.start);
    list->Move(0, c.steps);
    EXPECT_EQ(DeckPath(0), c.expected);
    EXPECT_EQ(list->HasEntry(0), !c.expected.empty());
  }
}

TEST_F(PlayableTest, FileViewFolderRowsAreSkippedLikeFolders) {
  Add(Record(Song(0)));
  auto* folderRow = new CFVFileItem();
  // The row is a folder by this flag. It goes to the list without Add, so items[1] will be song 1
  // and not the folder row.
  folderRow->SetFlags(0, CFVFileItem::eIsFolder, 0);
  ASSERT_TRUE(list->AddItem(folderRow));
  Add(Record(Song(1)));
  EXPECT_FALSE(list->IsPlayableItem(folderRow));
  list->SetDeckEntry(0, items[0], false);
  list->Move(0, 1);
  EXPECT_EQ(DeckPath(0), Song(1));
}

TEST_F(PlayableTest, SelectNextTakesTheOtherDecksItemAndRepeatTitleKeepsIt) {
  AddPlaylist(3);
  struct Case {
    const char* name;
    int repeat, other;
    bool shuffle;
    std::wstring expected;
  } cases[] = {
      {"the next one", 0, 0, false, Song(1)},
      {"the last one has no next", 0, 2, false, L""},
      {"repeating all wraps", 1, 2, false, Song(0)},
      {"repeating the title keeps it", 2, 1, false, Song(1)},
      {"repeating the title while shuffling keeps it", 2, 1, true, Song(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the previous case: deck 1 could otherwise still hold the title expected now, and
    // SelectNext has to bring it itself.
    list->SetRepeatMode(0);
    list->SetDeckEntry(1, nullptr, false);
    list->SetShuffle(c.shuffle ? 1 : 0);
    list->SetRepeatMode(c.repeat);
    StartAt(0, c.other);
    // SelectNext(1) goes on from deck 0, and in these cases it returns false when it leaves deck 1
    // empty.
    EXPECT_EQ(list->SelectNext(1), !c.expected.empty());
    EXPECT_EQ(DeckPath(1), c.expected);
  }
}

TEST_F(PlayableTest, ShuffleOnOneItemDrawsNoStepAndLeavesTheDeckEmpty) {
  Add(Record(Song(0)));
  list->SetShuffle(1);
  list->SetRepeatMode(1);
  StartAt(0, 0);
  // One title leaves no other to step to, so the draw is 0, and zero steps empty the deck even
  // when repeating all.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(list->DrawShuffleSteps(), 0);
  EXPECT_FALSE(list->SelectNext(1));
  EXPECT_FALSE(list->HasEntry(1));
}

TEST_F(PlayableTest, ShuffleDrawsEveryOtherTitleEquallyOften) {
  constexpr int kItems = 6, kDraws = 6000;
  for (int i = 0; i < kItems; ++i) Add(Record(Song(i)));
  // The fixed seed gives the same draws in each run, so the bound below cannot fail by chance now
  // and then.
  list->SeedShuffle(20261228u);
  list->SetShuffle(1);
  list->SetRepeatMode(1);
  std::vector<int> counts(kItems, 0);
  for (int i = 0; i < kDraws; ++i) {
    // Deck 0 goes back to the first title each time, so all draws start from the same place.
    list->SetDeckEntry(0, items[0], false);
    ASSERT_TRUE(list->SelectNext(1));
    const std::wstring path = DeckPath(1);
    for (int k = 0; k < kItems; ++k)
      if (path == Song(k)) ++counts[static_cast<size_t>(k)];
  }
  // A step of 1..n never lands where it started.
  EXPECT_EQ(counts[0], 0);
  // 6000 draws over 5 other titles make 1200 each; a title drawn 1260 times adds 60 * 60 / 1200 =
  // 3 to the sum.
  const double expected = static_cast<double>(kDraws) / (kItems - 1);
  double chiSquare = 0;
  for (int k = 1; k < kItems; ++k) {
    const double d = counts[static_cast<size_t>(k)] - expected;
    chiSquare += d * d / expected;
  }
  // 4 degrees of freedom: 18.47 is the bound at p = 0.001.
  EXPECT_LT(chiSquare, 18.47) << "counts " << counts[1] << " " << counts[2] << " " << counts[3] << " " << counts[4]
                              << " " << counts[5];
  for (int i = 0; i < 200; ++i) {
    const int steps = list->DrawShuffleSteps();
    EXPECT_GE(steps, 1);
    EXPECT_LE(steps, kItems - 1);
  }
}

TEST_F(PlayableTest, RepeatModesFillOrClearTheOtherDeck) {
  AddPlaylist(3);
  services.activeDeck = 0;
  StartAt(0, 1);
  // Deck 0 is active with song 1: repeating the title puts the same song on deck 1, repeating all
  // puts song 2 there.
  list->SetRepeatMode(2);
  EXPECT_EQ(DeckPath(1), Song(1));
  list->SetDeckEntry(1, nullptr, false);
  list->SetRepeatMode(1);
  EXPECT_EQ(DeckPath(1), Song(2));
  // Off while the active deck plays the last title: no next one.
  StartAt(0, 2);
  list->SetRepeatMode(0);
  EXPECT_FALSE(list->HasEntry(1));
  EXPECT_EQ(list->GetRepeatMode(), 0);
}

TEST_F(PlayableTest, DeckNumbersOtherThanZeroAndOneChangeNothing) {
  AddPlaylist(2);
  StartAt(0, 0);
  CPlaylistEntry entry;
  for (int deck : {-1, 2}) {
    EXPECT_FALSE(list->HasEntry(deck));
    EXPECT_EQ(list->GetEntry(entry, deck), 0);
    EXPECT_EQ(list->GetDeckItem(deck), nullptr);
    EXPECT_FALSE(list->SelectNext(deck));
    // The results of Move and SetDeckEntry are not looked at; the checks after the loop show that
    // deck 0 kept song 0 and deck 1 stayed empty.
    list->Move(deck, 1);
    list->SetDeckEntry(deck, SongItem(1), true);
  }
  EXPECT_EQ(DeckPath(0), Song(0));
  EXPECT_FALSE(list->HasEntry(1));
}

TEST_F(PlayableTest, TheFocusItemBecomesTheDeckEntryWhenItIsPlayable) {
  AddPlaylist(2);
  list->SetCurrentItem(SongItem(1));
  list->TakeFocusItem(1);
  EXPECT_EQ(DeckPath(1), Song(1));
  // A folder in focus clears the deck; song 1 from the step before does not stay.
  list->SetCurrentItem(items[1]);  // the folder
  list->TakeFocusItem(1);
  EXPECT_FALSE(list->HasEntry(1));
}

TEST_F(PlayableTest, TheStartedDeckIsMarkedAndTheMarkGoesWhenNothingPlays) {
  AddPlaylist(3);
  CJorvoOVTLCView* view = list->GetJorvoView();
  ASSERT_NE(view, nullptr);
  services.activeDeck = 1;
  // Both decks hold a title, but just the start of the active one, deck 1, may set the mark.
  StartAt(0, 0);
  StartAt(1, 2);
  list->OnDeckStarted(0);  // not the active deck
  EXPECT_EQ(view->GetMarkedItem(), nullptr);
  list->OnDeckStarted(1);
  EXPECT_EQ(view->GetMarkedItem(), SongItem(2));
  EXPECT_EQ(list->GetStartedDeck(), 1);
  services.playingPath = Song(2);
  list->OnPlaybackChanged();
  EXPECT_EQ(view->GetMarkedItem(), SongItem(2));
  services.playingPath.clear();
  list->OnPlaybackChanged();
  EXPECT_EQ(view->GetMarkedItem(), nullptr);
  // The third request takes the mark away while a title plays.
  services.playingPath = Song(2);
  list->OnDeckStarted(1);
  ASSERT_EQ(view->GetMarkedItem(), SongItem(2));
  list->ClearPlayingMark();
  EXPECT_EQ(view->GetMarkedItem(), nullptr);
}

TEST_F(PlayableTest, MarkingAskedForOnAPlayerThreadRunsOnTheGuiThread) {
  AddPlaylist(3);
  CJorvoOVTLCView* view = list->GetJorvoView();
  services.activeDeck = 0;
  StartAt(0, 1);
  std::thread player([&] {
    for (int i = 0; i < 50; ++i) list->OnDeckStarted(0);  // ride along with one call
  });
  // The GUI thread handles no messages while it joins, so the posted requests wait until PumpUntil
  // runs them.
  player.join();
  EXPECT_EQ(view->GetMarkedItem(), nullptr);  // nothing ran on the player's thread
  EXPECT_TRUE(skintest::PumpUntil([&] { return view->GetMarkedItem() == SongItem(1); }, 10000));
}

TEST_F(PlayableTest, AnEntrySetWithNoticeMarksTheRowTheActiveDeckPlays) {
  AddPlaylist(3);
  CJorvoOVTLCView* view = list->GetJorvoView();
  services.activeDeck = 0;
  // The path alone is not enough: the mark is set when the player's list id is this list's 2972 as
  // well.
  services.playingPath = Song(1);
  services.playerList = 2950;  // another list plays
  list->SetDeckEntry(0, SongItem(1), true);
  EXPECT_EQ(view->GetMarkedItem(), nullptr);
  services.playerList = 2972;
  list->SetDeckEntry(0, SongItem(1), true);
  EXPECT_EQ(view->GetMarkedItem(), SongItem(1));
  services.playingPath.clear();
  list->SetDeckEntry(0, nullptr, true);
  EXPECT_EQ(view->GetMarkedItem(), nullptr);
}

TEST_F(PlayableTest, SyncFollowsThePlayerOrStartsAtTheFirstPlayableItem) {
  Add(Record(L"C:\\Musik\\Ordner\\", CFileInfo::eTypeFolder));
  for (int i = 0; i < 3; ++i) Add(Record(Song(i)));
  // With nothing playing, the active deck 0 gets the first playable row; the folder at items[0] is
  // passed over.
  list->SyncWithPlayer();
  EXPECT_EQ(DeckPath(0), Song(0));
  services.activeDeck = 1;
  services.playerList = 2972;
  services.playingPath = Song(2);
  list->SyncWithPlayer();
  EXPECT_EQ(DeckPath(1), Song(2));
  // The folder comes first here, so song 2 is items[3].
  EXPECT_EQ(list->GetJorvoView()->GetMarkedItem(), items[3]);
}

TEST_F(PlayableTest, ThePlayerReachesTheListThroughItsInterface) {
  AddPlaylist(3);
  Add(Record(L"C:\\Filme\\Film.avi", 5));
  IPlaylist* playlist = list;
  EXPECT_EQ(playlist->GetListId(), 2972);
  EXPECT_TRUE(playlist->IsKind(CFileInfo::eMediaAudio));
  EXPECT_TRUE(playlist->IsKind(CFileInfo::eMediaVideo));
  EXPECT_FALSE(playlist->IsKind(CFileInfo::eMediaPicture));
  list->SetCurrentItem(SongItem(0));
  // The focus item goes to deck 0, the title after it to deck 1, and a step of one then takes deck
  // 1 on to song 2.
  EXPECT_EQ(playlist->TakeSelection(0), 1);
  EXPECT_EQ(playlist->TakeNextOfOtherDeck(1), 1);
  EXPECT_EQ(DeckPath(1), Song(1));
  EXPECT_EQ(playlist->Step(1, 1), 1);
  EXPECT_EQ(DeckPath(1), Song(2));
  EXPECT_EQ(playlist->HasTitle(1), 1);
  // All rows get a state other than 0, so the check after Reset shows that each one was cleared.
  for (CMVFileItem* item : items) item->SetPlayState(3);
  playlist->Reset();
  for (CMVFileItem* item : items) EXPECT_EQ(item->GetPlayState(), 0);
}

TEST_F(PlayableTest, PlayerThreadsWalkTheDecksAtOnce) {
  AddPlaylist(8);
  list->SetRepeatMode(1);
  StartAt(0, 0);
  StartAt(1, 1);
  std::atomic<bool> bad{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        // Each thread changes decks from one round to the next, so both decks are worked on by
        // several threads.
        const int deck = (t + i) % 2;
        switch (i % 4) {
          case 0: list->SelectNext(deck); break;
          // Steps are -1 or 1: i = 9 gives -1, i = 5 gives 1, and the 0 of i = 1 becomes 1,
          // because a move of zero steps would empty the deck.
          case 1: list->Move(deck, (i % 3) - 1 == 0 ? 1 : (i % 3) - 1); break;
          case 2: list->SetShuffle(i % 2); break;
          default: {
            CPlaylistEntry entry;
            if (list->GetEntry(entry, deck) != 0) {
              const std::wstring path = fileslist_test::PathOf(*entry.GetFileInfo(true));
              if (path.rfind(L"C:\\Musik\\Titel", 0) != 0) bad = true;
            }
          }
        }
      }
    });
  // No messages are handled during the join, so a walk that waited for the GUI thread would hang
  // here.
  for (std::thread& t : threads) t.join();
  skintest::PumpAll();  // the posted scrolls run here
  EXPECT_FALSE(bad.load());
  // Repeating all, every walk finds a title.
  EXPECT_TRUE(list->HasEntry(0));
  EXPECT_TRUE(list->HasEntry(1));
}

TEST_F(PlayableTest, PlayerThreadsWalkWhileTheGuiThreadChangesTheItems) {
  AddPlaylist(6);
  list->SetRepeatMode(1);
  StartAt(0, 0);
  StartAt(1, 1);
  std::atomic<bool> stop{false};
  std::vector<std::thread> players;
  for (int t = 0; t < 3; ++t)
    players.emplace_back([&, t] {
      for (int i = 0; !stop.load(); ++i) {
        const int deck = (t + i) % 2;
        if (i % 3 == 0)
          list->SelectNext(deck);
        else if (i % 3 == 1)
          list->Move(deck, 1);
        else
          list->HasEntry(deck);
      }
    });
  // The GUI thread keeps refilling the list: one new title in, the oldest out.
  std::vector<CMVJorvoItem*> order(items.begin(), items.end());
  for (int n = 0; n < 300; ++n) {
    auto* item = new CMVFileItem(Record(Song(100 + n)));
    item->GetFileInfo()->Release();  // the item holds the record
    ASSERT_TRUE(list->AddItem(item));
    order.push_back(item);
    // The removed row may be the one a deck names at this moment, so the list has to take it from
    // the deck while walks run.
    list->DeleteItemAndObject(order.front());
    order.erase(order.begin());
    skintest::PumpAll();
  }
  stop = true;
  for (std::thread& t : players) t.join();
  skintest::PumpAll();
  // The pointers in items name rows that were deleted in the rounds above.
  items.clear();
  // Six titles stayed, and the decks still name titles of the list.
  int count = 0;
  for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextItem(i)) ++count;
  // AddPlaylist(6) made seven rows with the folder, and each round adds one and removes one, so
  // seven remain.
  EXPECT_EQ(count, 7);
  for (int deck = 0; deck < 2; ++deck)
    if (list->HasEntry(deck)) { EXPECT_TRUE(DeckPath(deck).rfind(L"C:\\Musik\\", 0) == 0) << deck; }
}

}  // namespace
