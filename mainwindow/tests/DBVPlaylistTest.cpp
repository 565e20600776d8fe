// The library view's playlist object over a list of library titles: the
// shuffle never repeats a played file id until the played ids are reset,
// it counts only library titles and skips hidden rows, repeat mode 2 keeps
// both decks on their titles, and the sequential order follows the shown
// rows.
#include "mainwindow/DBVPlaylist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "views/core/DBVCore.h"
#include "views/lists/FVFileItem.h"
#include "views/tests/CoreTestSupport.h"

namespace {

class RowsView : public views_test::FakeView {
 public:
  CFTFVItem* NextItem(CFTFVItem* item) override {
    if (rows.empty()) return nullptr;
    if (item == nullptr) return rows.front();
    auto at = std::find(rows.begin(), rows.end(), item);
    return at == rows.end() || at + 1 == rows.end() ? nullptr : *(at + 1);
  }
  void MarkItem(CFTFVItem* item) override { marked.push_back(item); }
  std::vector<CFTFVItem*> marked;
};

int IdOf(CMVJorvoItem* item) {
  int id = 0;
  auto* file = dynamic_cast<CFVFileItem*>(item);
  return file != nullptr && file->GetId(id) ? id : 0;
}

class DBVPlaylistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int id = 1; id <= 10; ++id) {
      auto* item = new CDBVFileItem(id, nullptr);
      item->SetFlags(item->GetFlags1(), item->GetFlags2(),
                     static_cast<BYTE>(item->GetFlags3() | CFVFileItem::eExistenceTested));
      view.rows.push_back(item);
    }
    playlist = new CDBVPlaylist();
    playlist->SeedShuffle(7);
    playlist->AttachList(&view, 2972);
  }
  void TearDown() override {
    playlist->Release();
    for (CFTFVItem* item : view.rows) static_cast<CFVFileItem*>(item)->Release();
  }
  // The player takes the next title on deck 0 and starts it.
  int PlayNext() {
    playlist->UpdateFromGUI(0);
    playlist->Step(0, 1);
    playlist->UpdateFromGUI(0);
    CMVJorvoItem* current = playlist->GetSlotItem(0);
    if (current == nullptr) return 0;
    playlist->OnTitleStarted(0);
    return IdOf(current);
  }

  RowsView view;
  CDBVPlaylist* playlist = nullptr;
};

TEST_F(DBVPlaylistTest, ShuffleNeverRepeatsAPlayedFileIdUntilTheIdsAreReset) {
  // A hidden row and a plain (non-library) row never come up.
  view.hidden.insert(view.rows[9]);
  auto* plain = new CFVFileItem();
  plain->SetFileId(77);
  view.rows.push_back(plain);  // released with the rows
  playlist->SetShuffle(1);
  std::set<int> seen;
  for (int n = 0; n < 9; ++n) {
    const int id = PlayNext();
    ASSERT_NE(id, 0) << "round " << n;
    EXPECT_TRUE(seen.insert(id).second) << "file id " << id << " played twice";
    EXPECT_TRUE(playlist->IsFileIdPlayed(id));
  }
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Everything shown was played: without repeat nothing comes next.
  playlist->UpdateFromGUI(0);
  EXPECT_EQ(playlist->GetSlotItem(2), nullptr);
  EXPECT_EQ(playlist->GetSlotItem(3), nullptr);
  // After the reset the titles come again.
  playlist->Reset();
  EXPECT_EQ(playlist->GetPlayedIdCount(), 0u);
  playlist->UpdateFromGUI(0);
  EXPECT_NE(playlist->GetSlotItem(2), nullptr);
}

TEST_F(DBVPlaylistTest, WithRepeatAllTheShuffleStartsAgainWhenEverythingWasPlayed) {
  playlist->SetShuffle(1);
  playlist->SetRepeatMode(1);
  // Play on until the played ids start again: until then no id came twice,
  // and every title but the one the other deck holds came once.
  std::vector<int> firstRound;
  size_t before = 0;
  bool restarted = false;
  for (int n = 0; n < 25 && !restarted; ++n) {
    const int id = PlayNext();
    ASSERT_NE(id, 0) << "round " << n;
    const size_t count = playlist->GetPlayedIdCount();
    if (count <= before) restarted = true;
    else firstRound.push_back(id);
    before = count;
  }
  ASSERT_TRUE(restarted);
  const std::set<int> distinct(firstRound.begin(), firstRound.end());
  EXPECT_EQ(distinct.size(), firstRound.size());
  EXPECT_GE(firstRound.size(), 9u);
}

TEST_F(DBVPlaylistTest, RepeatModeTwoKeepsBothDecksOnTheirTitles) {
  view.current = view.rows[3];
  playlist->UpdateFromGUI(0);
  playlist->TakeSelection(0);
  view.current = view.rows[6];
  playlist->UpdateFromGUI(0);
  playlist->TakeSelection(1);
  playlist->SetRepeatMode(2);
  playlist->UpdateFromGUI(0);
  for (int deck = 0; deck < 2; ++deck) {
    CMVJorvoItem* current = playlist->GetSlotItem(deck);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(playlist->GetSlotItem(2 + deck), current) << deck;
    EXPECT_EQ(playlist->GetSlotItem(4 + deck), current) << deck;
  }
  EXPECT_EQ(IdOf(playlist->GetSlotItem(0)), 4);
  EXPECT_EQ(IdOf(playlist->GetSlotItem(1)), 7);
}

TEST_F(DBVPlaylistTest, InOrderTheNeighboursAreTheShownRowsAroundTheTitle) {
  view.hidden.insert(view.rows[4]);
  view.current = view.rows[3];
  playlist->UpdateFromGUI(0);
  playlist->TakeSelection(0);
  playlist->UpdateFromGUI(0);
  EXPECT_EQ(IdOf(playlist->GetSlotItem(2)), 6);  // row 5 (id 5) is hidden
  EXPECT_EQ(IdOf(playlist->GetSlotItem(4)), 3);
  // At the end of the list: nothing next, unless everything repeats.
  view.current = view.rows[9];
  playlist->UpdateFromGUI(0);
  playlist->TakeSelection(0);
  playlist->UpdateFromGUI(0);
  EXPECT_EQ(playlist->GetSlotItem(2), nullptr);
  playlist->SetRepeatMode(1);
  playlist->UpdateFromGUI(0);
  EXPECT_EQ(IdOf(playlist->GetSlotItem(2)), 1);
}

}  // namespace
