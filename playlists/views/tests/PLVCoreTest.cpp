// The playlist page's view core and list over a player playlist, headless,
// with the core's worker thread: rows in playlist order with their "Nr."
// texts, the numbers after moves, insertions and removals, the playlist's
// column orders with their position tie-breaks, the recent playlists,
// deleting rows' entries with the focus that follows, moves refused while
// the list is sorted by a column, the current entry's mark and the number
// column's controller.
#include "playlists/views/PLVCore.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <fstream>
#include <string>
#include <vector>

#include "appgui/JorvoOVTLCView.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/PlaylistEntry.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/detail/OrvelFM.h"
#include "playback/SetupPlaylist.h"
#include "playlists/views/PLVFilesListbox.h"
#include "platform/com/Ole.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Clipboard.h"
#include "platform/win32/user/Headless.h"
#include "views/tests/CoreTestSupport.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

using views_test::PumpUntil;

// Answers for an idle player. It is a fixture member because the playlists are built with its
// address and are released in TearDown, before the member goes.
struct Owner final : ISetupPlaylistOwner {
  int GetCrossfadeTime() override { return 0; }
  bool IsDeckPlaying(int) override { return false; }
};

// The name serves as title and as file name. A rating of -1 leaves the rating unset, which is not
// the same as setting zero stars.
struct Title {
  const wchar_t* name;
  int rating;  // -1: none
  int plays;
};

// The core works on its own thread and hands results over through the GUI thread's messages. A
// test therefore has to pump messages until the rows fit; reading them straight after a change may
// still show the old state.
class PLVCoreTest : public fileslist_test::ListFixture<CPLVFilesListbox> {
 protected:
  void SetUp() override {
    // The message window is made once for the whole test process and tried again by the next test
    // if it failed. This local flag hides the member `made`, which holds the playlists.
    static bool made = false;
    if (!made) made = COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
    listId = 2951;
    ::OleInitialize(nullptr);  // as the program does at start: the list is a drop target
    ListFixture::SetUp();
    // A fatal assertion in the base's SetUp returns from that function only, so it has to be asked
    // for here before `list` is used.
    if (HasFatalFailure()) return;
    list->SetViewType(CFVFilesListbox::kDetailsView);
    // Gives the list the two columns the tests rely on: 48 with the "Nr." texts and 1 with the
    // titles. The id travels in lParam, apart from the column's position in the header.
    for (auto [id, width] : {std::pair{48, 40}, std::pair{1, 120}}) {
      HDITEMW column{};
      column.mask = HDI_LPARAM | HDI_WIDTH;
      column.cxy = width;
      column.lParam = id;
      ASSERT_TRUE(list->GetView()->InsertColumn(list->GetView()->GetHeaderItemCount(), &column));
    }
    // The sink is shared by the whole program and the new one holds `this`, so the previous one is
    // kept and put back in TearDown before the fixture goes.
    previousSink = CPLVFilesListbox::InformationSink();
    CPLVFilesListbox::InformationSink() = [this](const std::wstring& text) { messages.push_back(text); };
    // The values are chosen to give ties: Morgen and Mittag share three stars, Abend and Mittag
    // share two plays. The order by title also differs from the playlist's order.
    playlist = MakePlaylist({{L"Morgen", 3, 5}, {L"Abend", -1, 2}, {L"Mittag", 3, 2}});
    core = new CPLVCore();
    core->AddRef();
    // Core and list each hold the playlist by themselves, so both have to be given it; a test that
    // shows another one has to tell both as well.
    core->SetPlaylist(playlist);
    list->SetPlaylist(playlist);
    core->AttachContentView(list);
    // Waits for the first fill, so that a test starts from known rows and its later waits measure
    // only its own changes.
    ASSERT_TRUE(PumpUntil([&] { return core->IsIdle() && Rows() == L"1:Morgen 2:Abend 3:Mittag"; })) << Rows();
  }
  void TearDown() override {
    CPLVFilesListbox::InformationSink() = previousSink;
    // TearDown runs even when SetUp stopped at a fatal failure, so the core and the list may not
    // exist yet.
    if (core != nullptr) {
      core->DetachContentView();
      // The worker has to finish what it began before the playlist is taken away, and again before
      // the core is released.
      PumpUntil([&] { return core->IsIdle(); });
      core->SetPlaylist(nullptr);
      PumpUntil([&] { return core->IsIdle(); });
      core->Release();
    }
    if (list != nullptr) list->SetPlaylist(nullptr);
    // Pairs with the AddReference in MakePlaylist, and comes after the core and the list have let
    // go of their playlists.
    for (CSetupPlaylist* p : made) p->ReleaseReference();
    ListFixture::TearDown();
    ::OleUninitialize();
  }

  CSetupPlaylist* MakePlaylist(const std::vector<Title>& titles) {
    auto* p = new CSetupPlaylist(&owner, 2951);
    p->AddReference();
    made.push_back(p);
    for (const Title& t : titles) Append(p, t);
    return p;
  }
  void Append(CSetupPlaylist* p, const Title& t) {
    // The name is narrowed character by character, so titles given here have to be plain ASCII.
    const std::string host = fileslist_test::Folder() + std::string(t.name, t.name + wcslen(t.name)) + ".mp3";
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before its entry is added.
    std::ofstream(host) << "x";
    CFileInfo record;
    record.SetFileType(CFileInfo::eTypeMp3);
    record.SetPathText(fileslist_test::Mapped(host).c_str());
    record.SetTitle(t.name);
    if (t.rating >= 0) record.GetRating().SetStars(t.rating);
    record.SetPlayCount(t.plays);
    p->InsertFileAt(-1, record);
  }
  // The shown rows in row order as "Nr.:title".
  std::wstring Rows() {
    // Built from what a user would see: the text of the number column and the row's name, leaving
    // out rows that are not shown.
    std::wstring out;
    for (CFTFVItem* row = list->NextItem(nullptr); row != nullptr; row = list->NextItem(row)) {
      if (!list->IsItemShown(row)) continue;
      auto* item = dynamic_cast<CPLVFileItem*>(row);
      // A row of the wrong class gives a readable text instead of a crash, and the failed
      // comparison prints it.
      if (item == nullptr) return L"not a playlist item";
      wchar_t number[16] = {};
      item->GetColumnText(48, number, 16);
      if (!out.empty()) out += L" ";
      out += std::wstring(number) + L":" + item->GetName();
    }
    return out;
  }
  // The playlist's entries' titles in its order.
  std::wstring Entries(CSetupPlaylist* p) {
    std::wstring out;
    for (int i = 0; i < p->GetCount(); ++i) {
      // GetEntryAt hands out a counted entry, so each one is released again in the loop.
      CPlaylistEntry* entry = p->GetEntryAt(i);
      if (!out.empty()) out += L" ";
      out += static_cast<const wchar_t*>(entry->GetFileInfo(true)->GetTitle());
      entry->Release();
    }
    return out;
  }
  // Finds the first row with that name, or null. With the same file in the list twice the second
  // one can't be reached this way.
  CPLVFileItem* Row(const wchar_t* name) {
    for (CFTFVItem* row = list->NextItem(nullptr); row != nullptr; row = list->NextItem(row))
      if (std::wstring(static_cast<CFVFileItem*>(row)->GetName()) == name) return static_cast<CPLVFileItem*>(row);
    return nullptr;
  }
  // Asks for both an idle core and the right rows, because the core can be idle before the
  // expected change has reached the list.
  bool Follows(const std::wstring& rows) {
    return PumpUntil([&] { return core->IsIdle() && Rows() == rows; });
  }
  void SortBy(int column, bool reverse) {
    core->SetSortColumn(column, reverse);
    // The assertion ends only this helper when it fails; the calling test goes on and reports its
    // own rows.
    ASSERT_TRUE(PumpUntil([&] { return core->IsIdle(); }));
  }

  Owner owner;
  std::vector<CSetupPlaylist*> made;
  CSetupPlaylist* playlist = nullptr;
  CPLVCore* core = nullptr;
  std::vector<std::wstring> messages;
  CPLVFilesListbox::MessageSink previousSink;
};

TEST_F(PLVCoreTest, TheNumberColumnShowsEachEntrysPlaceWhateverTheOrder) {
  // Sorted by title the numbers are not in sequence.
  SortBy(1, false);
  // The number is the place in the playlist, not the row: Abend is the second entry and keeps its
  // 2 in the first row.
  EXPECT_TRUE(Follows(L"2:Abend 3:Mittag 1:Morgen")) << Rows();
  // "Nr." descending lists the playlist bottom-up.
  SortBy(48, true);
  EXPECT_TRUE(Follows(L"3:Mittag 2:Abend 1:Morgen")) << Rows();
  SortBy(48, false);
  EXPECT_TRUE(Follows(L"1:Morgen 2:Abend 3:Mittag")) << Rows();
}

TEST_F(PLVCoreTest, ThePlayerFollowsTheOrderTheUserSees) {
  SortBy(1, false);
  EXPECT_TRUE(Follows(L"2:Abend 3:Mittag 1:Morgen")) << Rows();
  // The playlist plays in the view's order; its own numbers stay.
  EXPECT_TRUE(PumpUntil([&] { return Entries(playlist) == L"Abend Mittag Morgen"; })) << Entries(playlist);
  // The playlist itself has taken on the order, not just the view: its entries now run by title
  // and it reports column 1.
  EXPECT_EQ(playlist->GetSortColumn(), 1);
  EXPECT_TRUE(Follows(L"2:Abend 3:Mittag 1:Morgen")) << Rows();
  SortBy(48, false);
  // Returning to column 48 brings back the order from before the sort, so the playlist has to keep
  // the entries' own places while it is sorted.
  EXPECT_TRUE(PumpUntil([&] { return Entries(playlist) == L"Morgen Abend Mittag"; })) << Entries(playlist);
  EXPECT_TRUE(Follows(L"1:Morgen 2:Abend 3:Mittag")) << Rows();
}

TEST_F(PLVCoreTest, TheRowsFollowTheEntriesMovedInsertedAndRemoved) {
  CPLVFileItem* mittag = Row(L"Mittag");
  ASSERT_NE(mittag, nullptr);
  // Sequence numbers stay with an entry when its place changes, so they serve to name the entries
  // in the calls below.
  const LONG mittagId = mittag->GetSequenceNumber();
  // A move: every entry after the new place gets its new number.
  playlist->MoveEntriesTo({mittagId}, Row(L"Morgen")->GetSequenceNumber());
  // The playlist changes at once and is compared directly; the rows follow later and are waited
  // for.
  EXPECT_EQ(Entries(playlist), L"Mittag Morgen Abend");
  EXPECT_TRUE(Follows(L"1:Mittag 2:Morgen 3:Abend")) << Rows();
  // The entry that moved keeps its item.
  EXPECT_EQ(core->FindItem(mittagId), mittag);
  Append(playlist, {L"Nacht", -1, 0});
  EXPECT_TRUE(Follows(L"1:Mittag 2:Morgen 3:Abend 4:Nacht")) << Rows();
  // Only the entries after the removed one move up: Abend goes from 3 to 2 and Nacht from 4 to 3,
  // while Mittag keeps 1 and its item.
  playlist->RemoveEntriesById({Row(L"Morgen")->GetSequenceNumber()}, true);
  EXPECT_TRUE(Follows(L"1:Mittag 2:Abend 3:Nacht")) << Rows();
  EXPECT_EQ(core->FindItem(mittagId), mittag);
  EXPECT_EQ(core->GetItemCount(), 3);
}

TEST_F(PLVCoreTest, ARenamedFileGetsANewItemAndChangedTagsReachTheKeptItem) {
  CPLVFileItem* abend = Row(L"Abend");
  CPLVFileItem* morgen = Row(L"Morgen");
  ASSERT_NE(abend, nullptr);
  const LONG abendId = abend->GetSequenceNumber();
  const std::wstring from = static_cast<const wchar_t*>(abend->GetRecord()->GetPath().ToString());
  // Cuts the four characters of ".mp3" and puts the addition before the ending: Abend.mp3 becomes
  // Abend (neu).mp3.
  const std::wstring to = from.substr(0, from.size() - 4) + L" (neu).mp3";
  // Changes the path in the playlist only; the file on disk keeps its name.
  playlist->UpdatePaths(from.c_str(), to.c_str(), 0);
  ASSERT_TRUE(PumpUntil([&] {
    CPLVFileItem* now = core->FindItem(abendId);
    // The same sequence number has to lead to another object. The old pointer is only compared
    // from here on, not read.
    return core->IsIdle() && now != nullptr && now != abend;
  }));
  CPLVFileItem* renamed = core->FindItem(abendId);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(renamed->GetRecord()->GetPath().ToString())), to);
  // The row still reads Abend because the name shown comes from the title, which the new path
  // leaves alone.
  EXPECT_TRUE(Follows(L"1:Morgen 2:Abend 3:Mittag")) << Rows();
  // An unchanged entry keeps its item.
  EXPECT_EQ(Row(L"Morgen"), morgen);

  // New tags of the same file: the item stays and shows them.
  CPlaylistEntry* entry = playlist->GetEntryAt(0);
  // The record is changed under the entry's lock because the core's worker may read it at the same
  // time.
  entry->Lock();
  entry->GetFileInfo(true)->SetTitle(L"Morgengrauen");
  entry->Unlock();
  entry->Release();
  // Writing into the record tells no view about it, so the test sends the reset by hand to make
  // the core compare its items with the entries.
  core->OnPlaylistReset(playlist);
  EXPECT_TRUE(Follows(L"1:Morgengrauen 2:Abend 3:Mittag")) << Rows();
  EXPECT_EQ(Row(L"Morgengrauen"), morgen);
}

TEST_F(PLVCoreTest, TheSameFileTwiceGivesTwoItems) {
  // Writes the same path again, so only the sequence number can tell the two entries apart. An
  // item looked up by path would merge them.
  Append(playlist, {L"Abend", -1, 2});
  EXPECT_TRUE(Follows(L"1:Morgen 2:Abend 3:Mittag 4:Abend")) << Rows();
  std::vector<LONG> ids;
  for (CFTFVItem* row = list->NextItem(nullptr); row != nullptr; row = list->NextItem(row))
    if (std::wstring(static_cast<CFVFileItem*>(row)->GetName()) == L"Abend")
      ids.push_back(static_cast<CPLVFileItem*>(row)->GetSequenceNumber());
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], ids[1]);
}

TEST_F(PLVCoreTest, RatingAndPlayCountSortWithTheHigherPositionFirstOnTies) {
  // Unrated first; equal ratings in reverse playlist order.
  SortBy(35, false);
  // Abend has no rating and comes first. Morgen and Mittag tie at three stars, and Mittag wins
  // with the higher place, 3 against 1.
  EXPECT_TRUE(Follows(L"2:Abend 3:Mittag 1:Morgen")) << Rows();
  // Descending swaps the comparison as a whole.
  SortBy(35, true);
  // The tie turns round too: Morgen now stands before Mittag. Reversing only the ratings would
  // leave Mittag first.
  EXPECT_TRUE(Follows(L"1:Morgen 3:Mittag 2:Abend")) << Rows();
  // Equal play counts: the higher position first.
  SortBy(22, false);
  // Mittag and Abend both have two plays, so place 3 comes before place 2; Morgen with five plays
  // is last.
  EXPECT_TRUE(Follows(L"3:Mittag 2:Abend 1:Morgen")) << Rows();
}

// Sorted from the page, the player plays the rows in the order they are
// shown, ties included: the list's Next is the row below.
TEST_F(PLVCoreTest, ThePlaylistTakesTheOrderOfTheSortedRows) {
  // The two cases for column 35 matter most, because there the order of the tied rows changes with
  // the direction and the playlist has to follow it.
  const struct {
    int column;
    bool reverse;
    const wchar_t* rows;
  } cases[] = {
      {35, false, L"2:Abend 3:Mittag 1:Morgen"},
      {35, true, L"1:Morgen 3:Mittag 2:Abend"},
      {22, false, L"3:Mittag 2:Abend 1:Morgen"},
      {1, false, L"2:Abend 3:Mittag 1:Morgen"},
      {48, false, L"1:Morgen 2:Abend 3:Mittag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    SortBy(c.column, c.reverse);
    ASSERT_TRUE(Follows(c.rows)) << Rows();
    std::wstring shown;
    for (CFTFVItem* row = list->NextItem(nullptr); row != nullptr; row = list->NextItem(row))
      shown += (shown.empty() ? L"" : L" ") + std::wstring(static_cast<CFVFileItem*>(row)->GetName());
    // Compares the playlist with the rows really shown and not with a fixed list, so a tie settled
    // differently by the two sides would fail.
    EXPECT_EQ(Entries(playlist), shown);
    EXPECT_EQ(playlist->GetSortColumn(), c.column);
  }
}

TEST(PLVCoreOrders, TheColumnComparatorsOfThePlaylist) {
  CFileInfo record;
  record.SetPathText(L"C:\\a.mp3");
  auto item = [&](int position, int rating, std::uint64_t added, std::uint64_t lastPlayed) {
    // Items are built without a core or list, as the comparators need only their values. The first
    // number is place + 100, so mixing up the sequence number and the place can't go unnoticed.
    auto* i = new CPLVFileItem(position + 100, nullptr, position, &record, nullptr);
    if (rating >= 0) {
      const BYTE r = static_cast<BYTE>(rating);
      i->SetRating(&r);
    }
    i->SetAdded(added);
    // Zero stands for "not set": the setter isn't called, and the item stays as one that was never
    // played.
    if (lastPlayed != 0) i->SetLastPlayed(&lastPlayed);
    return i;
  };
  // The values make a and c tie on rating 3 and on added 50, and b and c tie on last played 70.
  // Each tie has to go to the higher place.
  CPLVFileItem* a = item(0, 3, 50, 0);
  CPLVFileItem* b = item(1, -1, 0, 70);
  CPLVFileItem* c = item(2, 3, 50, 70);
  // Says whether x comes before y. Several pairs are tested both ways round, since a comparator
  // that answered true for both would break sorting.
  struct Case {
    int column;
    CPLVFileItem* x;
    CPLVFileItem* y;
    bool less;
  } cases[] = {
      {48, a, b, true},   {48, c, b, false},
      {35, b, a, true},   {35, a, b, false},  {35, c, a, true},  {35, a, c, false},
      {37, b, a, true},   {37, c, a, true},   {37, a, c, false},
      {38, a, b, true},   {38, c, b, true},   {38, b, c, false},
      {22, c, a, true},   {22, a, c, false},
  };
  for (const Case& k : cases) {
    // For 37, b with 0 comes before a with 50, and c before a by place. For 38, the unset a comes
    // first, and c before b by place. For 22 none has a play count, so only the place decides.
    CFTFVCore::Comparator compare = CPLVCore::GetPlaylistComparator(k.column);
    ASSERT_NE(compare, nullptr) << k.column;
    EXPECT_EQ(compare(k.x, k.y), k.less) << "column " << k.column << " positions " << k.x->GetPosition() << ", "
                                         << k.y->GetPosition();
  }
  // The items belong to no list, so the test gives up their references itself.
  for (CPLVFileItem* i : {a, b, c}) i->Release();
}

TEST_F(PLVCoreTest, ShowingSixPlaylistsKeepsTheLastFive) {
  std::vector<CSetupPlaylist*> shown;
  for (int n = 0; n < 6; ++n) shown.push_back(MakePlaylist({{L"Eins", -1, 0}}));
  // Taken before the core sees the playlist, so that any reference still held after it has dropped
  // out would show.
  const LONG before = shown[0]->GetRefCount();
  // With the fixture's own playlist seven have been shown by now, and the two oldest, that one and
  // shown[0], have to drop out.
  for (CSetupPlaylist* p : shown) core->SetPlaylist(p);
  ASSERT_EQ(core->GetRecentPlaylists().size(), 5u);
  EXPECT_EQ(core->GetRecentPlaylists().front(), shown[5]);
  EXPECT_EQ(core->GetRecentPlaylists().back(), shown[1]);
  // The first one was released again (it is no longer shown nor recent).
  EXPECT_EQ(shown[0]->GetRefCount(), before);
  // Showing a recent one again brings it to the front without a copy.
  core->SetPlaylist(shown[2]);
  // Still five: a second copy of shown[2] would have pushed out another playlist.
  EXPECT_EQ(core->GetRecentPlaylists().size(), 5u);
  EXPECT_EQ(core->GetRecentPlaylists().front(), shown[2]);
  // The core already shows this playlist; the list has to be given it as well before its rows can
  // follow.
  list->SetPlaylist(shown[2]);
  EXPECT_TRUE(Follows(L"1:Eins")) << Rows();
}

TEST_F(PLVCoreTest, DeletingRowsRemovesTheirEntriesAndTheFocusFollows) {
  // The deletion takes every selected row, so the selection is emptied first and holds only the
  // one named.
  list->CJorvoBaseListbox::SelectAll(false);
  list->CJorvoBaseListbox::SelectItem(Row(L"Abend"), true, false);
  list->DeleteSelection(false);
  // Read without waiting: the playlist has given up the entry by the time the call returns. Only
  // the rows need the wait that follows.
  EXPECT_EQ(Entries(playlist), L"Morgen Mittag");
  EXPECT_TRUE(Follows(L"1:Morgen 2:Mittag")) << Rows();
  // Looked up again by name after the rows settled; Mittag was the row after the deleted one.
  EXPECT_EQ(list->GetCurrentItem(), Row(L"Mittag"));
  // The last row: the focus goes to the one before it.
  list->CJorvoBaseListbox::SelectAll(false);
  list->CJorvoBaseListbox::SelectItem(Row(L"Mittag"), true, false);
  list->DeleteSelection(false);
  EXPECT_EQ(Entries(playlist), L"Morgen");
  EXPECT_TRUE(Follows(L"1:Morgen")) << Rows();
  EXPECT_EQ(list->GetCurrentItem(), Row(L"Morgen"));
  // The files stay.
  EXPECT_TRUE(std::ifstream(fileslist_test::Folder() + "Abend.mp3").good());
}

TEST_F(PLVCoreTest, MovingByHandIsRefusedWhileSortedByAColumn) {
  SortBy(1, false);
  // The refusal depends on the sort having arrived, so the test waits until the playlist itself
  // has the new order.
  ASSERT_TRUE(PumpUntil([&] { return Entries(playlist) == L"Abend Mittag Morgen"; })) << Entries(playlist);
  list->CJorvoBaseListbox::SelectAll(false);
  list->CJorvoBaseListbox::SelectItem(Row(L"Mittag"), true, false);
  EXPECT_FALSE(list->MoveSelectionBefore(Row(L"Abend")));
  EXPECT_EQ(Entries(playlist), L"Abend Mittag Morgen");
  ASSERT_EQ(messages.size(), 1u);
  // The message has to name the column that is in the way and the one to choose instead.
  EXPECT_NE(messages[0].find(L"\"Name\""), std::wstring::npos) << messages[0];
  EXPECT_NE(messages[0].find(L"\"Nr.\""), std::wstring::npos) << messages[0];
  // In the playlist's own order the entries move before the target.
  SortBy(48, false);
  ASSERT_TRUE(PumpUntil([&] { return Entries(playlist) == L"Morgen Abend Mittag"; })) << Entries(playlist);
  list->CJorvoBaseListbox::SelectAll(false);
  list->CJorvoBaseListbox::SelectItem(Row(L"Mittag"), true, false);
  // The same kind of move as before, now accepted: Mittag goes before the first entry, and no
  // second message appears.
  EXPECT_TRUE(list->MoveSelectionBefore(Row(L"Morgen")));
  EXPECT_EQ(Entries(playlist), L"Mittag Morgen Abend");
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_TRUE(Follows(L"1:Mittag 2:Morgen 3:Abend")) << Rows();
}

TEST_F(PLVCoreTest, ARowDraggedWithTheMouseAboveTheFirstMovesItsEntryThere) {
  namespace hl = sonvera::win32::user::headless;
  auto centre = [&](const wchar_t* name) {
    // EXPECT is used because a lambda that returns a value can't contain a fatal assertion.
    RECT r{};
    EXPECT_TRUE(list->GetView()->GetItemRect(Row(name), &r));
    list->GetView()->ClientToScreenRect(&r);
    // A point in screen coordinates, as the mouse calls need, 20 pixels in from the left edge and
    // at half the row's height.
    return POINT{r.left + 20, (r.top + r.bottom) / 2};
  };
  // Pressed on the third row, moved up in small steps over the first one
  // and released there: the list's own drag, dropped on the list.
  const POINT from = centre(L"Mittag"), to = centre(L"Morgen");
  hl::MouseMove(from.x, from.y);
  hl::MouseButton(VK_LBUTTON, true, from.x, from.y);
  // Several small moves while the button is held, so that the list can tell a drag from a click.
  // The sixth step has the factor 6/6 and ends exactly at the height of the target row.
  for (int step = 1; step <= 6; ++step) hl::MouseMove(from.x, from.y + (to.y - from.y) * step / 6);
  hl::MouseButton(VK_LBUTTON, false, to.x, to.y);
  // The drop is handled while messages are pumped, so the playlist is waited for here, unlike
  // after a direct call.
  EXPECT_TRUE(PumpUntil([&] { return Entries(playlist) == L"Mittag Morgen Abend"; })) << Entries(playlist);
  EXPECT_TRUE(Follows(L"1:Mittag 2:Morgen 3:Abend")) << Rows();
  EXPECT_TRUE(messages.empty());
  // The drag's data carries the dragged entry's file for other targets.
  list->CJorvoBaseListbox::SelectAll(false);
  list->CJorvoBaseListbox::SelectItem(Row(L"Abend"), true, false);
  COvDataObject_Jorvo* data = nullptr;
  // The caller receives the data object and gives it back with ExternalRelease below.
  ASSERT_TRUE(list->GetDragDataObject(&data, 0));
  ASSERT_NE(data, nullptr);
  const std::vector<std::wstring> paths = COvDataObject(data->GetInterface()).GetFilePaths();
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_NE(paths[0].find(L"Abend.mp3"), std::wstring::npos) << paths[0];
  data->ExternalRelease();
}

TEST_F(PLVCoreTest, TheCurrentEntryIsMarkedAndTheFocusPositionIsTheItems) {
  // The value is an index from 0, so 2 is the third entry, Mittag. The test calls the core
  // directly in place of the playlist's notification.
  core->OnCurrentEntryChanged(2);
  ASSERT_NE(core->GetCurrentItem(), nullptr);
  EXPECT_EQ(std::wstring(core->GetCurrentItem()->GetName()), L"Mittag");
  EXPECT_EQ(list->GetJorvoView()->GetMarkedItem(), Row(L"Mittag"));
  core->OnPlayStateChanged(0);
  // The state 0 takes the mark away, although the current entry wasn't changed.
  EXPECT_EQ(list->GetJorvoView()->GetMarkedItem(), nullptr);
  list->SetCurrentItem(Row(L"Abend"));
  // Starts with a value no row has, so the check can't pass unless the position is really written.
  // Abend is second, which is index 1.
  int position = -1;
  EXPECT_TRUE(core->GetFocusPosition(position));
  EXPECT_EQ(position, 1);
}

TEST_F(PLVCoreTest, InsertingRecordsGoesThroughThePlaylist) {
  CFileInfoArray none;
  // An empty array is refused with 3, while the insertion below that succeeds gives 0; a caller
  // can't take nonzero as success.
  EXPECT_EQ(list->InsertFiles(none, 0), 3);
  CFileInfoArray records;
  auto* record = new CFileInfo();
  const std::string host = fileslist_test::Folder() + "Neu.mp3";
  std::ofstream(host) << "x";
  record->SetFileType(CFileInfo::eTypeMp3);
  record->SetPathText(fileslist_test::Mapped(host).c_str());
  record->SetTitle(L"Neu");
  records.Add(record);
  EXPECT_EQ(list->InsertFiles(records, 1), 0);
  // Asks only whether the title is in the playlist and leaves its place open.
  EXPECT_EQ(Entries(playlist).find(L"Neu") != std::wstring::npos, true) << Entries(playlist);
  EXPECT_TRUE(PumpUntil([&] { return core->IsIdle() && core->GetItemCount() == 4; }));
}

TEST_F(PLVCoreTest, MediaFilesDroppedFromElsewhereGoInFrontOfTheTargetEntry) {
  auto file = [](const char* name) {
    const std::string host = fileslist_test::Folder() + name;
    std::ofstream(host) << "x";
    return fileslist_test::Mapped(host);
  };
  auto offer = [](const std::vector<std::wstring>& paths) {
    auto* source = new COleDataSource;
    // CF_HDROP is the format in which Windows passes lists of files, so the source looks like a
    // drag from another program.
    source->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles(paths));
    return source;
  };
  // Nothing a playlist takes: no effect.
  COleDataSource* notes = offer({file("Notizen.txt")});
  // Preset to a copy, so the check for NONE proves that a refusal writes the effect and doesn't
  // just leave it.
  DROPEFFECT effect = DROPEFFECT_COPY;
  EXPECT_EQ(list->GetDropEffect(notes->GetInterface(), POINT{1, 1}, Row(L"Abend"), 0, 0, &effect), E_FAIL);
  EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_NONE));
  notes->ExternalRelease();

  COleDataSource* songs = offer({file("Neu.mp3"), file("Notizen.txt")});
  // One file a playlist takes is enough to accept the whole offer; the text file beside it is
  // dropped only when the data is inserted.
  EXPECT_EQ(list->GetDropEffect(songs->GetInterface(), POINT{1, 1}, Row(L"Abend"), 0, 0, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_LINK));
  list->OnDropData(songs->GetInterface(), POINT{1, 1}, Row(L"Abend"));
  songs->ExternalRelease();
  // Only the song, in front of the entry it was dropped on.
  std::vector<std::wstring> names;
  for (int i = 0; i < playlist->GetCount(); ++i) {
    CPlaylistEntry* entry = playlist->GetEntryAt(i);
    // Compares file names without their endings, because the test gives the new entry no title of
    // its own.
    names.push_back(static_cast<const wchar_t*>(entry->GetFileInfo(true)->GetPath().GetFileName()));
    entry->Release();
  }
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Morgen", L"Neu", L"Abend", L"Mittag"}));
  EXPECT_TRUE(PumpUntil([&] { return core->IsIdle() && core->GetItemCount() == 4; }));
}

// The running program's file-system manager answers its full lookup with
// the library's record of a file it knows (here: a title and a length); the
// plain read from the disk knows neither.
class LibraryManager : public media_detail::COrvelFM {
 public:
  bool GetFileInfoWithLength(const OvOSAL::OvPath& path, CFileInfo& record) override {
    // Reads the file in the plain way first and adds the library's values on top; a file that
    // can't be read is still reported as a failure.
    if (!COrvelFM::GetFileInfo(path, record, 0, 0)) return false;
    record.SetTitle(L"Dritter Weg");
    record.SetStreamLength(100000000);
    return true;
  }
};

TEST_F(PLVCoreTest, AFileDroppedFromElsewhereCarriesTheLibrarysRecord) {
  // The file name differs from the library's title by its "03 - ", so a title made from the name
  // couldn't pass as the library's.
  const std::string host = fileslist_test::Folder() + "03 - Dritter Weg.mp3";
  std::ofstream(host) << "x";
  auto* source = new COleDataSource;
  source->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles({fileslist_test::Mapped(host)}));
  LibraryManager manager;
  // The manager lives on the stack and is installed for the drop only. It has to be taken out
  // again before the test ends, or later lookups would reach a dead object.
  media_detail::COrvelFM::SetInstance(&manager);
  list->OnDropData(source->GetInterface(), POINT{1, 1}, Row(L"Abend"));
  media_detail::COrvelFM::SetInstance(nullptr);
  source->ExternalRelease();
  bool found = false;
  for (int i = 0; i < playlist->GetCount(); ++i) {
    CPlaylistEntry* entry = playlist->GetEntryAt(i);
    const CFileInfo* record = entry->GetFileInfo(true);
    if (std::wstring(static_cast<const wchar_t*>(record->GetPath().GetFileName())) == L"03 - Dritter Weg") {
      // Without this flag the test would pass when no entry matched, since the checks inside would
      // never run.
      found = true;
      EXPECT_STREQ(static_cast<const wchar_t*>(record->GetTitle()), L"Dritter Weg");
      EXPECT_EQ(record->GetStreamLength(), 100000000);
    }
    entry->Release();
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(PumpUntil([&] { return core->IsIdle() && core->GetItemCount() == 4; }));
}

// The number column draws the folder icon for a group row of the tree list
// only; other rows leave the cell to the list's text.
TEST_F(PLVCoreTest, TheNumberColumnDrawsTheFolderIconOfGroupRowsOnly) {
  CPLVNumberColumnCtrl* control = list->GetNumberController();
  ASSERT_NE(control, nullptr);
  HDC dc = ::CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 40;
  // The negative height makes the rows run from the top down, so pixel (x, y) lies at y * 40 + x.
  // At 32 bits a pixel the rows need no padding.
  info.bmiHeader.biHeight = -20;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  // The previous bitmap is selected back at the end, because one that is still selected can't be
  // deleted.
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  const RECT cell{0, 0, 40, 20};
  ::FillRect(dc, &cell, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  CMVPLBTreeItem group(L"Künstler", L"Album");
  EXPECT_FALSE(control->DrawCell(dc, cell, Row(L"Abend"), list));
  // Without the shell's icons there is nothing to draw.
  CPLVNumberColumnCtrl::SetStockIconSource(nullptr);
  // Even a group row answers false without an icon, so the list goes on to show its own text.
  EXPECT_FALSE(control->DrawCell(dc, cell, &group, list));
  // Static so that the lambda can reach it without a capture, and emptied because it would keep
  // its contents if the test ran again.
  static std::vector<int> asked;
  asked.clear();
  CPLVNumberColumnCtrl::SetStockIconSource([](int index) -> HICON {
    asked.push_back(index);
    // Made at the first request and kept, so repeated requests get the same handle.
    static HICON icon = [] {
      BYTE andMask[16 * 16 / 8] = {};
      BYTE xorMask[16 * 16 * 4];
      for (int i = 0; i < 16 * 16; ++i) {
        // Four bytes a pixel in the order blue, green, red, alpha: a solid red that differs from
        // the white background.
        xorMask[4 * i] = 0;
        xorMask[4 * i + 1] = 0;
        xorMask[4 * i + 2] = 0xFF;
        xorMask[4 * i + 3] = 0xFF;
      }
      return ::CreateIcon(nullptr, 16, 16, 1, 32, andMask, xorMask);
    }();
    return icon;
  });
  EXPECT_TRUE(control->DrawCell(dc, cell, &group, list));
  // Asked exactly once and for index 0: the earlier calls, for a file row and without a source,
  // left no trace.
  EXPECT_EQ(asked, (std::vector<int>{0}));
  // Centred in the cell: the middle is the icon's, the left edge stays white.
  const auto* pixels = static_cast<const DWORD*>(bits);
  // A 16-pixel icon centred in the 40 by 20 cell covers x 12 to 27 and y 2 to 17, so (20, 10) is
  // inside and (1, 10) outside. The mask leaves out the alpha byte.
  EXPECT_NE(pixels[10 * 40 + 20] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(pixels[10 * 40 + 1] & 0xFFFFFF, 0xFFFFFFu);
  // The source is shared by all controllers, so it is taken out again for the tests that follow.
  CPLVNumberColumnCtrl::SetStockIconSource(nullptr);
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
}

}  // namespace
