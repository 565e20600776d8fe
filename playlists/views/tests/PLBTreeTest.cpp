// The playlist tree over a player playlist, headless: entries grouped by
// album under labelled group rows in label order, the list's walks in
// playlist order across groups, a group that loses its last entry going,
// and the plain list with the tree mode off.
#include "playlists/views/PLBTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appgui/MVJorvoItem.h"
#include "appgui/PlaylistEntry.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "playback/SetupPlaylist.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

// Stands in for the player: no crossfade and no deck playing. CSetupPlaylist is built with its
// address, so it is a fixture member and outlives the playlist, which TearDown lets go of first.
struct Owner final : ISetupPlaylistOwner {
  int GetCrossfadeTime() override { return 0; }
  bool IsDeckPlaying(int) override { return false; }
};

// A null artist or album leaves that tag unset; that is how a test gets an entry under the
// "unbekannt" labels.
struct Song {
  const wchar_t* name;
  const wchar_t* artist;
  const wchar_t* album;
};

class PLBTreeTest : public fileslist_test::ListFixture<CPLBTree> {
 protected:
  void SetUp() override {
    ListFixture::SetUp();
    playlist = new CSetupPlaylist(&owner, 2951);
    // The fixture's own reference. The list takes another one in SetPlaylist, so the playlist
    // outlives the list's change to null in TearDown.
    playlist->AddReference();
  }
  void TearDown() override {
    // The list lets go of the playlist while both still exist; only then does the fixture give up
    // its reference.
    list->SetPlaylist(nullptr);
    playlist->ReleaseReference();
    ListFixture::TearDown();
  }
  // The paths are invented and no file is written: grouping here needs only the tags. Position -1
  // puts the entry at the end.
  void Append(const Song& s) {
    CFileInfo record;
    record.SetFileType(CFileInfo::eTypeMp3);
    record.SetPathText((std::wstring(L"C:\\Musik\\") + s.name + L".mp3").c_str());
    record.SetTitle(s.name);
    if (s.artist != nullptr) record.SetArtist(s.artist);
    if (s.album != nullptr) record.SetAlbum(s.album);
    playlist->InsertFileAt(-1, record);
  }
  static std::wstring Name(COV_OVTLCViewItem* i) {
    auto* item = dynamic_cast<CMVJorvoItem*>(i);
    // The qualified call runs CMVJorvoItem's version whatever the row's class overrides. A row
    // that is no CMVJorvoItem, or has no record, reads as "?", so a stray row shows up in the
    // compared text.
    CFileInfo* r = item != nullptr ? item->CMVJorvoItem::GetFileInfo() : nullptr;
    return r != nullptr ? std::wstring(static_cast<const wchar_t*>(r->GetTitle())) : L"?";
  }
  // "label: title title | label: title" in display order.
  std::wstring Tree() {
    std::wstring out;
    // Goes through the groups in the order GetGroups gives them, so a comparison with this text
    // checks the label order as well as each group's rows.
    for (CMVPLBTreeItem* group : list->GetGroups()) {
      if (!out.empty()) out += L" | ";
      out += static_cast<const wchar_t*>(group->GetText());
      out += L":";
      // Calling CPlaylistBox's GetChildItem by name passes over the tree's own version and gives
      // the group's real child rows. Walk calls it unqualified and gets the entries in playlist
      // order instead.
      for (COV_OVTLCViewItem* c = list->CPlaylistBox::GetChildItem(group); c != nullptr; c = list->GetNextSiblingItem(c))
        out += L" " + Name(c);
    }
    return out;
  }
  // The titles along the list's own walk.
  std::wstring Walk() {
    std::wstring out;
    // GetNextItem has to leave one group for another here. A group row met on the way would add a
    // "?" or an empty place and fail the comparison.
    for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextItem(i))
      out += (out.empty() ? L"" : L" ") + Name(i);
    return out;
  }

  Owner owner;
  CSetupPlaylist* playlist = nullptr;
};

TEST_F(PLBTreeTest, EntriesGoToTheirAlbumsGroupsInLabelOrderAndTheWalkKeepsPlaylistOrder) {
  Append({L"t1", L"Zora", L"Zeit"});
  Append({L"t2", L"Anna", L"Abend"});
  Append({L"t3", L"Zora", L"Zeit"});
  Append({L"t4", nullptr, nullptr});
  list->SetPlaylist(playlist);
  // The label order ignores case: "unbekannter" comes before "Zora", although a small u has a
  // higher character code than a capital Z.
  EXPECT_EQ(Tree(), L"Anna - Abend: t2 | unbekannter Künstler - unbekanntes Album: t4 | Zora - Zeit: t1 t3");
  EXPECT_EQ(Walk(), L"t1 t2 t3 t4");
  // Next of the last entry of one group is the next entry in playlist order.
  COV_OVTLCViewItem* t2 = list->GetItemByIndex(1);
  EXPECT_EQ(Name(t2), L"t2");
  // t2 is alone in the first group while t1 and t3 are both in the last one, so Next and Prev each
  // have to cross to another group.
  EXPECT_EQ(Name(list->GetNextItem(t2)), L"t3");
  EXPECT_EQ(Name(list->GetPrevItem(t2)), L"t1");
  // Item and index have to convert both ways; t4 has index 3 though its group is shown second.
  EXPECT_EQ(list->GetItemIndex(list->GetItemByIndex(3)), 3);
}

TEST_F(PLBTreeTest, AnAlbumOfTwoArtistsShowsTheAlbumAloneAndMovesToItsPlace) {
  Append({L"t1", L"Zora", L"Abend"});
  Append({L"t2", L"Berta", L"Nacht"});
  list->SetPlaylist(playlist);
  EXPECT_EQ(Tree(), L"Berta - Nacht: t2 | Zora - Abend: t1");
  // Added while the list already shows the playlist, so the existing group has to change its label
  // and its place; it is not built afresh by SetPlaylist.
  Append({L"t3", L"Anna", L"Abend"});
  // "Abend" alone now sorts before "Berta - Nacht".
  EXPECT_EQ(Tree(), L"Abend: t1 t3 | Berta - Nacht: t2");
  EXPECT_EQ(Walk(), L"t1 t2 t3");
}

TEST_F(PLBTreeTest, AGroupGoesWithItsLastEntry) {
  Append({L"t1", L"Anna", L"Abend"});
  Append({L"t2", L"Berta", L"Nacht"});
  list->SetPlaylist(playlist);
  // Entry 0 is t1, the only one under "Anna - Abend", so its group row has to go too.
  playlist->RemoveEntryAt(0, true);
  EXPECT_EQ(Tree(), L"Berta - Nacht: t2");
  EXPECT_EQ(Walk(), L"t2");
}

TEST_F(PLBTreeTest, ADragMovesEntriesInPlaylistOrderAcrossGroups) {
  Append({L"t1", L"Anna", L"Abend"});
  Append({L"t2", L"Berta", L"Nacht"});
  Append({L"t3", L"Anna", L"Abend"});
  list->SetPlaylist(playlist);
  // MoveSelectionBefore takes whatever is selected, so the selection is emptied before t3 alone is
  // chosen.
  list->CJorvoBaseListbox::SelectAll(false);
  list->CJorvoBaseListbox::SelectItem(list->GetItemByIndex(2), true, true);
  // If the cast gave null, the move would go to the end and leave t1 t2 t3, which the walk below
  // would catch.
  ASSERT_TRUE(list->MoveSelectionBefore(dynamic_cast<CMVPlaylistItem*>(list->GetItemByIndex(0))));
  EXPECT_EQ(Walk(), L"t3 t1 t2");
  // A move changes no tags, so the groups stay the same; only the rows inside "Anna - Abend"
  // change places.
  EXPECT_EQ(Tree(), L"Anna - Abend: t3 t1 | Berta - Nacht: t2");
}

TEST_F(PLBTreeTest, WithTheTreeModeOffTheListIsThePlainPlaylist) {
  Append({L"t1", L"Zora", L"Zeit"});
  Append({L"t2", L"Anna", L"Abend"});
  list->SetPlaylist(playlist);
  list->SetTreeMode(false);
  // Without the tree mode no group rows may remain, and switching it on again has to build them
  // from the same playlist.
  EXPECT_TRUE(list->GetGroups().empty());
  EXPECT_EQ(Walk(), L"t1 t2");
  list->SetTreeMode(true);
  EXPECT_EQ(Tree(), L"Anna - Abend: t2 | Zora - Zeit: t1");
}

// Grouped by album, titles added in runs (at the end, then in the middle)
// walk in playlist order with their numbers and places, and each group's
// rows keep the playlist's order.
TEST_F(PLBTreeTest, RunsOfTitlesInTheTreeWalkInPlaylistOrderWithTheirNumbers) {
  // The playlist is still empty when the list takes it, so both runs below reach the list as
  // insertions into a shown playlist.
  list->SetPlaylist(playlist);
  auto records = [](const wchar_t* prefix, int n) {
    auto files = std::make_unique<CFileInfoArray>();
    for (int i = 0; i < n; ++i) {
      auto* r = new CFileInfo;
      const std::wstring name = prefix + std::to_wstring(i);
      r->SetFileType(CFileInfo::eTypeMp3);
      r->SetPathText((L"C:\\Musik\\" + name + L".mp3").c_str());
      r->SetTitle(name.c_str());
      r->SetArtist(L"Anna");
      // One artist and i % 7 give the seven groups "Album 0" to "Album 6". The M titles fall into
      // the same groups as the T titles.
      r->SetAlbum((L"Album " + std::to_wstring(i % 7)).c_str());
      files->Add(r);
    }
    return files;
  };
  // The temporary array lives until the end of the full statement, so it is still there during the
  // whole insertion.
  ASSERT_TRUE(playlist->InsertFiles(-1, *records(L"T", 600), 0));
  // Place 250 lies between T249 and T250, so the old entries from 250 on move up by 100.
  ASSERT_TRUE(playlist->InsertFiles(250, *records(L"M", 100), 0));
  std::vector<std::wstring> expected;
  for (int i = 0; i < 600; ++i) {
    if (i == 250)
      for (int m = 0; m < 100; ++m) expected.push_back(L"M" + std::to_wstring(m));
    expected.push_back(L"T" + std::to_wstring(i));
  }
  int n = 0;
  for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextItem(i), ++n) {
    // Stops before expected is read past its end, should the walk give more rows than there are
    // entries.
    ASSERT_LT(n, static_cast<int>(expected.size()));
    auto* item = dynamic_cast<CMVPlaylistItem*>(i);
    ASSERT_NE(item, nullptr) << "row " << n;
    ASSERT_EQ(Name(i), expected[size_t(n)]) << "row " << n;
    ASSERT_EQ(list->GetItemIndex(i), n);
    ASSERT_EQ(list->GetItemByIndex(n), i);
    wchar_t text[16] = {};
    item->GetColumnText(CPlaylistBox::kNumberColumn, text, 16);
    // The "Nr." text counts from 1 and the index from 0: M0 has index 250 and shows 251, T250 has
    // index 350 and shows 351.
    ASSERT_EQ(std::wstring(text), std::to_wstring(n + 1)) << "row " << n;
  }
  // Catches a walk that ends too early, which the checks inside the loop can't notice.
  EXPECT_EQ(n, 700);
  const std::vector<CMVPLBTreeItem*> groups = list->GetGroups();
  ASSERT_EQ(groups.size(), 7u);
  for (CMVPLBTreeItem* group : groups) {
    int last = -1;
    for (COV_OVTLCViewItem* c = list->CPlaylistBox::GetChildItem(group); c != nullptr; c = list->GetNextSiblingItem(c)) {
      // Indexes have to rise strictly within a group. In "Album 0" T245 (245) is followed by M0
      // (250), and M98 (348) by T252 (352), so appending the second run behind the first would
      // fail here.
      EXPECT_GT(list->GetItemIndex(c), last) << static_cast<const wchar_t*>(group->GetText());
      last = list->GetItemIndex(c);
    }
  }
}

}  // namespace
