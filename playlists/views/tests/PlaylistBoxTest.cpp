// The playlist list over a player playlist of three titles, headless: the
// rows follow the playlist (insertions, removals, moves, sorts) and keep
// their objects across a reset, the delete key and a drag inside the list
// edit the playlist, the playing mark follows the playlist's notices, and
// a double click hands the playlist to the player with the clicked row.
#include "playlists/views/PlaylistBox.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "appgui/ActiveKeyboardTarget.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/PlaylistEntry.h"
#include "conversion/ConversionManager.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "playback/SetupPlaylist.h"
#include "skin/controls/Menu.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "views/ContentView.h"
#include "views/lists/FilesListboxController.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

struct Owner final : ISetupPlaylistOwner {
  int GetCrossfadeTime() override { return 0; }
  bool IsDeckPlaying(int) override { return false; }
};

class PlaylistBoxTest : public fileslist_test::ListFixture<CPlaylistBox> {
 protected:
  void SetUp() override {
    listId = CPlaylistBox::kMainPlaylistId;
    ListFixture::SetUp();
    playlist = new CSetupPlaylist(&owner, CPlaylistBox::kMainPlaylistId);
    playlist->AddReference();
    for (const wchar_t* name : {L"Anfang", L"Mitte", L"Ende"}) Append(name);
    list->SetPlaylist(playlist);
    previousRequest = CPlaylistBox::PlayFocusedRequest();
    previousSink = CPlaylistBox::InformationSink();
    CPlaylistBox::InformationSink() = [this](const std::wstring& text) { messages.push_back(text); };
  }
  void TearDown() override {
    CPlaylistBox::PlayFocusedRequest() = previousRequest;
    CPlaylistBox::InformationSink() = previousSink;
    list->SetPlaylist(nullptr);
    playlist->ReleaseReference();
    ListFixture::TearDown();
  }
  // A title whose file is there (the player checks before it plays).
  void Append(const wchar_t* name) {
    const std::string host = fileslist_test::Folder() + std::string(name, name + wcslen(name)) + ".mp3";
    std::ofstream(host) << "x";
    CFileInfo record;
    record.SetFileType(CFileInfo::eTypeMp3);
    record.SetPathText(fileslist_test::Mapped(host).c_str());
    playlist->InsertFileAt(-1, record);
  }
  static std::wstring NameOf(CFileInfo* record) {
    return record != nullptr ? static_cast<const wchar_t*>(record->GetPath().GetFileName()) : L"?";
  }
  // The rows' file names with their "Nr." texts, in row order.
  std::wstring Rows() {
    std::wstring out;
    for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextItem(i)) {
      auto* item = dynamic_cast<CMVPlaylistItem*>(i);
      if (item == nullptr) return L"not a playlist row";
      wchar_t number[16] = {};
      item->GetColumnText(CPlaylistBox::kNumberColumn, number, 16);
      if (!out.empty()) out += L" ";
      out += std::wstring(number) + L":" + NameOf(item->CMVJorvoItem::GetFileInfo());
    }
    return out;
  }
  // The playlist's entries' file names in its order.
  std::wstring Entries() {
    std::wstring out;
    for (int i = 0; i < playlist->GetCount(); ++i) {
      CPlaylistEntry* e = playlist->GetEntryAt(i);
      if (!out.empty()) out += L" ";
      out += NameOf(e->GetFileInfo(true));
      e->Release();
    }
    return out;
  }
  COV_OVTLCViewItem* Row(int n) {
    COV_OVTLCViewItem* i = list->GetChildItem(nullptr);
    while (i != nullptr && n-- > 0) i = list->GetNextItem(i);
    return i;
  }
  void SelectRows(std::initializer_list<int> rows) {
    list->CJorvoBaseListbox::SelectAll(false);
    for (int r : rows) list->CJorvoBaseListbox::SelectItem(Row(r), true, true);
  }

  Owner owner;
  CSetupPlaylist* playlist = nullptr;
  CPlaylistBox::PlayRequest previousRequest;
  CPlaylistBox::MessageSink previousSink;
  std::vector<std::wstring> messages;
};

TEST_F(PlaylistBoxTest, ShowsTheEntriesInPlaylistOrderWithTheirNumbers) {
  EXPECT_EQ(Rows(), L"1:Anfang 2:Mitte 3:Ende");
  // The rows carry their entries' sequence numbers.
  for (int i = 0; i < 3; ++i) {
    auto* item = dynamic_cast<CMVPlaylistItem*>(Row(i));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetPosition(), playlist->GetEntryId(i));
  }
  // An entry added to the playlist later appears at its place.
  CFileInfo record;
  record.SetFileType(CFileInfo::eTypeMp3);
  record.SetPathText(L"C:\\Musik\\Neu.mp3");
  playlist->InsertFileAt(1, record);
  EXPECT_EQ(Rows(), L"1:Anfang 2:Neu 3:Mitte 4:Ende");
}

TEST_F(PlaylistBoxTest, ADragInsideTheListMovesTheEntriesBeforeTheTargetAndKeepsTheRowObjects) {
  COV_OVTLCViewItem* ende = Row(2);
  COV_OVTLCViewItem* anfang = Row(0);
  SelectRows({2});
  ASSERT_TRUE(list->MoveSelectionBefore(dynamic_cast<CMVPlaylistItem*>(anfang)));
  EXPECT_EQ(Entries(), L"Ende Anfang Mitte");
  EXPECT_EQ(Rows(), L"1:Ende 2:Anfang 3:Mitte");
  EXPECT_EQ(Row(0), ende);
  EXPECT_EQ(Row(1), anfang);
  // To the end without a target.
  SelectRows({0});
  ASSERT_TRUE(list->MoveSelectionBefore(nullptr));
  EXPECT_EQ(Entries(), L"Anfang Mitte Ende");
  EXPECT_EQ(Rows(), L"1:Anfang 2:Mitte 3:Ende");
  EXPECT_TRUE(messages.empty());
}

TEST_F(PlaylistBoxTest, ASortByAColumnSortsThePlaylistAndRefusesHandSorting) {
  // Sorted by name descending: the playlist itself follows, the numbers
  // stay those of the playlist's own order.
  list->SetSortColumn(CSetupPlaylist::eSortName, true);
  EXPECT_EQ(Entries(), L"Mitte Ende Anfang");
  EXPECT_EQ(Rows(), L"2:Mitte 3:Ende 1:Anfang");
  SelectRows({2});
  EXPECT_FALSE(list->MoveSelectionBefore(dynamic_cast<CMVPlaylistItem*>(Row(0))));
  EXPECT_EQ(Entries(), L"Mitte Ende Anfang");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            L"Die Playliste ist nach der Spalte \"Name\" sortiert. Klicken Sie zuerst auf die Spalte \"Nr.\", um die "
            L"Liste wieder per Hand zu sortieren.");
  // Back to the number column: the own order again, and moving works.
  list->SetSortColumn(CPlaylistBox::kNumberColumn, false);
  EXPECT_EQ(Entries(), L"Anfang Mitte Ende");
  EXPECT_TRUE(list->IsSortedByPlaylistOrder());
}

TEST_F(PlaylistBoxTest, TheDeleteKeyRemovesTheSelectedEntriesAndSelectsTheNextRow) {
  SelectRows({0, 1});
  // The keyboard's delete action, as the key handler hands it over.
  EXPECT_TRUE(list->OnTargetAction(VK_DELETE, 1, 0, TRUE, CActiveKeyboardTarget::eDelete));
  EXPECT_EQ(Entries(), L"Ende");
  EXPECT_EQ(Rows(), L"1:Ende");
  EXPECT_EQ(list->GetFirstSelectedItem(), Row(0));
  // The files themselves are not touched: nothing went to the host.
  EXPECT_TRUE(services.changes.empty());
}

TEST_F(PlaylistBoxTest, ACutTakesTheEntriesOutOfThePlaylistACopyKeepsThem) {
  SelectRows({1});
  ASSERT_EQ(list->CopyToClipboard(false), 1);
  EXPECT_EQ(Entries(), L"Anfang Mitte Ende");
  SelectRows({1});
  ASSERT_EQ(list->CopyToClipboard(true), 1);
  EXPECT_EQ(Entries(), L"Anfang Ende");
  EXPECT_EQ(Rows(), L"1:Anfang 2:Ende");
}

TEST_F(PlaylistBoxTest, RemovalsOfThePlaylistTakeTheirRowsAndAnEmptiedListHasNone) {
  playlist->RemoveEntryAt(1, true);
  EXPECT_EQ(Rows(), L"1:Anfang 2:Ende");
  playlist->Clear();
  EXPECT_EQ(Rows(), L"");
  EXPECT_EQ(list->GetChildItem(nullptr), nullptr);
}

TEST_F(PlaylistBoxTest, ARemovalNoticeWithSelectNextTellsTheMainWindowEvenForAnUnknownEntry) {
  list->OnEntryRemoved(987654, 0, 1);
  EXPECT_EQ(Rows(), L"1:Anfang 2:Mitte 3:Ende");
  ASSERT_EQ(services.mainWindowCommands.size(), 1u);
  EXPECT_EQ(services.mainWindowCommands[0], static_cast<UINT>(MAKEWPARAM(2951, 1)));
  // A known entry's row goes and the row before it is selected.
  const LONG id = playlist->GetEntryId(2);
  list->CJorvoBaseListbox::SelectAll(false);
  list->OnEntryRemoved(static_cast<int>(id), 2, 1);
  EXPECT_EQ(Rows(), L"1:Anfang 2:Mitte");
  EXPECT_EQ(list->GetFirstSelectedItem(), Row(1));
  EXPECT_EQ(services.mainWindowCommands.size(), 2u);
}

TEST_F(PlaylistBoxTest, WithoutAPlaylistNothingIsRemovedAndTheRowsAreTheLists) {
  list->SetPlaylist(nullptr);
  EXPECT_EQ(list->GetChildItem(nullptr), nullptr);
  EXPECT_EQ(list->RemoveSelectedEntries(), 0);
  EXPECT_EQ(playlist->GetCount(), 3);
  // The playlist's changes no longer reach the list.
  Append(L"Danach");
  EXPECT_EQ(list->GetChildItem(nullptr), nullptr);
}

TEST_F(PlaylistBoxTest, ThePlayingMarkFollowsThePlaylistsNotices) {
  EXPECT_EQ(list->GetPlayingItem(), nullptr);
  playlist->SetCurrentIndex(1, 0);
  playlist->OnTitleStarted(0);
  EXPECT_EQ(list->GetPlayingItem(), Row(1));
  // The mark stays on its entry when rows move.
  SelectRows({1});
  list->MoveSelectionBefore(dynamic_cast<CMVPlaylistItem*>(Row(0)));
  EXPECT_EQ(Entries(), L"Mitte Anfang Ende");
  playlist->SetCurrentIndex(0, 0);
  playlist->OnTitleStarted(0);
  ASSERT_NE(list->GetPlayingItem(), nullptr);
  EXPECT_EQ(NameOf(list->GetPlayingItem()->CMVJorvoItem::GetFileInfo()), L"Mitte");
  // Stopped: no row is marked.
  playlist->OnStopped();
  EXPECT_EQ(list->GetPlayingItem(), nullptr);
}

// The main controller as the list reaches it: what it was asked, in order.
class RecordingController : public IFilesListboxController {
 public:
  std::vector<std::wstring> calls;
  std::vector<ISetupPlaylist*> playlists;
  IPlaylist* played = nullptr;
  void ActivatePlaylist(int) override {}
  void PostFileChange(const wchar_t*, const wchar_t*, DWORD) override {}
  void SendCommandToMainWindow(UINT) override {}
  int GetActiveDeck() override { return -1; }
  int GetPlayerPlaylistId() override { return -1; }
  bool IsDeckPlaying(int, const CFileInfo&) override { return false; }
  bool IsNothingPlaying() override { return true; }
  bool GetPlayingFile(CFileInfo&) override { return false; }
  bool PlayFocusedTitle(IPlaylist* list, int deck) override {
    calls.push_back(L"play " + std::to_wstring(deck));
    played = list;
    return true;
  }
  void SavePlaylistAsNew(ISetupPlaylist* playlist) override { Record(L"save", playlist); }
  void NewPlaylist(ISetupPlaylist* playlist) override { Record(L"new", playlist); }
  void ImportPlaylists() override { Record(L"import", nullptr); }
  void ExportPlaylistAsM3U(ISetupPlaylist* playlist) override { Record(L"m3u", playlist); }

 private:
  void Record(const wchar_t* call, ISetupPlaylist* playlist) {
    calls.push_back(call);
    playlists.push_back(playlist);
  }
};

TEST_F(PlaylistBoxTest, ThePlaylistCommandsAndThePlayRequestGoToTheInstalledController) {
  // Nobody installed: the commands are taken and do nothing, nothing plays.
  IFilesListboxController* before = SetFilesListboxController(nullptr);
  EXPECT_EQ(list->OnCommand(CPlaylistBox::kCommandSavePlaylistAs), 1);
  EXPECT_EQ(list->OnCommand(CPlaylistBox::kCommandMakeM3U), 1);
  EXPECT_FALSE(previousRequest(playlist, 1));

  RecordingController controller;
  SetFilesListboxController(&controller);
  for (UINT id : {CPlaylistBox::kCommandSavePlaylistAs, CPlaylistBox::kCommandNewPlaylist,
                  CPlaylistBox::kCommandImportPlaylist, CPlaylistBox::kCommandMakeM3U})
    EXPECT_EQ(list->OnCommand(id), 1) << id;
  // The default play request of a double click.
  EXPECT_TRUE(previousRequest(playlist, 1));
  SetFilesListboxController(before);

  ISetupPlaylist* shown = list->GetPlaylist();
  EXPECT_EQ(controller.calls, (std::vector<std::wstring>{L"save", L"new", L"import", L"m3u", L"play 1"}));
  EXPECT_EQ(controller.playlists, (std::vector<ISetupPlaylist*>{shown, shown, nullptr, shown}));
  EXPECT_EQ(controller.played, static_cast<IPlaylist*>(playlist));
}

TEST_F(PlaylistBoxTest, ADoubleClickHandsThePlaylistToThePlayerWithTheClickedRow) {
  IPlaylist* handed = nullptr;
  int deckIndex = -2;
  CPlaylistBox::PlayFocusedRequest() = [&](IPlaylist* l, int deck) {
    handed = l;
    // The player takes the focused row from the playlist, which asks its views.
    if (!l->TakeSelection(deck)) return false;
    deckIndex = playlist->GetDeckIndex(deck);
    return true;
  };
  list->OnItemDblClick(Row(2), POINT{5, 5});
  EXPECT_EQ(handed, static_cast<IPlaylist*>(playlist));
  EXPECT_EQ(deckIndex, 2);
  CPlaylistEntry entry;
  ASSERT_EQ(playlist->GetEntry(entry, 0), 1);
  EXPECT_EQ(NameOf(entry.GetFileInfo(true)), L"Ende");
}

TEST_F(PlaylistBoxTest, AnotherPlaylistReplacesTheRowsAndTheOldOneIsLeft) {
  auto* other = new CSetupPlaylist(&owner, 2970);
  other->AddReference();
  CFileInfo record;
  record.SetFileType(CFileInfo::eTypeMp3);
  record.SetPathText(L"C:\\Musik\\Andere.mp3");
  other->InsertFileAt(-1, record);
  list->SetPlaylist(other);
  EXPECT_EQ(Rows(), L"1:Andere");
  EXPECT_EQ(other->GetRefCount(), 2);
  EXPECT_EQ(playlist->GetRefCount(), 1);
  // The old playlist's changes no longer reach the list.
  Append(L"Spaeter");
  EXPECT_EQ(Rows(), L"1:Andere");
  list->SetPlaylist(playlist);
  EXPECT_EQ(other->GetRefCount(), 1);
  EXPECT_EQ(Rows(), L"1:Anfang 2:Mitte 3:Ende 4:Spaeter");
  other->ReleaseReference();
}

// The player works on its own threads: the playlist's notices reach the
// list on the GUI thread, in the order raised.
TEST_F(PlaylistBoxTest, NoticesOfAPlayerThreadReachTheListOnTheGuiThreadInOrder) {
  auto* manager = new COvAPCManagerGUIThread();
  manager->AddRef();
  ASSERT_TRUE(manager->CreateMessageWindow());
  SetGuiCallManager(manager);
  std::thread player([&] {
    playlist->SetCurrentIndex(2, 0);
    playlist->OnTitleStarted(0);
    CFileInfo record;
    record.SetFileType(CFileInfo::eTypeMp3);
    record.SetPathText(L"C:\\Musik\\Zugabe.mp3");
    playlist->InsertFileAt(0, record);
    playlist->RemoveEntryAt(2, true);
  });
  player.join();
  // Nothing ran on the player's thread.
  EXPECT_EQ(list->GetPlayingItem(), nullptr);
  EXPECT_EQ(Rows(), L"1:Anfang 2:Mitte 3:Ende");
  EXPECT_TRUE(skintest::PumpUntil([&] { return Rows() == L"1:Zugabe 2:Anfang 3:Ende"; }, 10000)) << Rows();
  ASSERT_NE(list->GetPlayingItem(), nullptr);
  EXPECT_EQ(NameOf(list->GetPlayingItem()->CMVJorvoItem::GetFileInfo()), L"Ende");
  SetGuiCallManager(nullptr);
  manager->Shutdown();
  manager->Release();
}

}  // namespace

namespace {

// The context menu's top level as "text id" lines and "text >" for pop-ups
// (their items indented below them).
void DumpMenu(COV_Menu* menu, std::vector<std::wstring>& out, const std::wstring& indent = L"") {
  HMENU h = menu->GetSafeHmenu();
  for (int i = 0; i < ::GetMenuItemCount(h); ++i) {
    CString text;
    menu->GetItemText(static_cast<UINT>(i), text, MF_BYPOSITION);
    if (COV_Menu* sub = content_view_menu::SubMenuAt(menu, i)) {
      out.push_back(indent + static_cast<const wchar_t*>(text) + L" >");
      DumpMenu(sub, out, indent + L"  ");
      continue;
    }
    out.push_back(indent + static_cast<const wchar_t*>(text) + L" " + std::to_wstring(::GetMenuItemID(h, i)));
  }
}

std::vector<std::wstring> BuildMenu(CPlaylistBox* list) {
  COV_Menu menu;
  std::vector<COV_Menu> holders(CContentView::kSubMenuHolderCount);
  list->BuildContextMenu(&menu, holders.data(), 0, 0, 1);
  std::vector<std::wstring> lines;
  DumpMenu(&menu, lines);
  return lines;
}

bool Mentions(const std::vector<std::wstring>& lines, const std::wstring& what) {
  for (const std::wstring& line : lines)
    if (line.find(what) != std::wstring::npos) return true;
  return false;
}

}  // namespace

TEST_F(PlaylistBoxTest, WithAPlaylistTheMenuStartsWithThePlaylistPopupInsteadOfNeu) {
  list->CJorvoBaseListbox::SelectItem(list->GetChildItem(nullptr), true, false);
  const std::vector<std::wstring> lines = BuildMenu(list);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], L"Playliste >");
  EXPECT_EQ(lines[1], L"  Neue Playliste... 35235");
  EXPECT_EQ(lines[2], L"  Playliste importieren ... 32800");
  EXPECT_EQ(lines[3], L"  M3U-Playliste erzeugen... 32801");
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[4], L"  Playliste konvertieren... 34093");
  EXPECT_FALSE(Mentions(lines, L" 32645"));
  // The list runs the pop-up's commands itself; the convert command hands
  // its own playlist to the conversion side.
  EXPECT_EQ(list->OnCommand(CPlaylistBox::kCommandMakeM3U), 1);
  static ISetupPlaylist* converted = nullptr;
  conversion::SetPlaylistConverter([](ISetupPlaylist& playlist) {
    converted = &playlist;
    return 1;
  });
  EXPECT_EQ(list->OnCommand(CPlaylistBox::kCommandConvertPlaylist), 1);
  conversion::SetPlaylistConverter(nullptr);
  EXPECT_EQ(converted, static_cast<ISetupPlaylist*>(list->GetPlaylist()));

  // Without a playlist the file list's menu stays as it is.
  list->SetPlaylist(nullptr);
  const std::vector<std::wstring> plain = BuildMenu(list);
  ASSERT_FALSE(plain.empty());
  EXPECT_NE(plain[0], L"Playliste >");
  EXPECT_FALSE(Mentions(plain, L" 35235"));
  EXPECT_FALSE(Mentions(plain, L" 32801"));
}

// Titles added in runs of thousands (at the end, then in the middle, then
// one at the front) and one removed without renumbering: every row stands
// where its entry stands, with its entry's number, and the selected and
// focused row stay the same row.
TEST_F(PlaylistBoxTest, RunsOfThousandsOfTitlesKeepEveryRowInOrderWithItsNumber) {
  auto records = [](const wchar_t* prefix, int n) {
    auto files = std::make_unique<CFileInfoArray>();
    for (int i = 0; i < n; ++i) {
      auto* r = new CFileInfo;
      r->SetFileType(CFileInfo::eTypeMp3);
      r->SetPathText((L"C:\\Musik\\" + std::wstring(prefix) + std::to_wstring(i) + L".mp3").c_str());
      files->Add(r);
    }
    return files;
  };
  COV_OVTLCViewItem* mitte = Row(1);
  list->CJorvoBaseListbox::SelectAll(false);
  list->CJorvoBaseListbox::SelectItem(mitte, true, false);
  list->SetCurrentItem(mitte);

  ASSERT_TRUE(playlist->InsertFiles(-1, *records(L"T", 2000), 0));
  ASSERT_TRUE(playlist->InsertFiles(1000, *records(L"M", 300), 0));
  ASSERT_TRUE(playlist->InsertFiles(0, *records(L"F", 1), 0));
  ASSERT_EQ(playlist->RemoveEntryAt(3, false), 2303);  // "Ende"

  std::vector<std::wstring> expected = {L"F0", L"Anfang", L"Mitte"};
  for (int i = 0; i < 2000; ++i) {
    if (i == 997)
      for (int m = 0; m < 300; ++m) expected.push_back(L"M" + std::to_wstring(m));
    expected.push_back(L"T" + std::to_wstring(i));
  }
  ASSERT_EQ(playlist->GetCount(), static_cast<int>(expected.size()));
  // Each row: the entry at its place, and that entry's number; the
  // numbers run on from 1 with the removed entry's number left out.
  int n = 0;
  for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextItem(i), ++n) {
    ASSERT_LT(n, static_cast<int>(expected.size()));
    auto* item = dynamic_cast<CMVPlaylistItem*>(i);
    ASSERT_NE(item, nullptr) << "row " << n;
    wchar_t text[16] = {};
    item->GetColumnText(CPlaylistBox::kNumberColumn, text, 16);
    ASSERT_EQ(NameOf(item->CMVJorvoItem::GetFileInfo()), expected[size_t(n)]) << "row " << n;
    ASSERT_EQ(item->GetPosition(), playlist->GetEntryId(n)) << "row " << n;
    ASSERT_EQ(std::wstring(text), std::to_wstring(n < 3 ? n + 1 : n + 2)) << "row " << n;
  }
  EXPECT_EQ(n, static_cast<int>(expected.size()));
  EXPECT_EQ(list->GetFirstSelectedItem(), mitte);
  EXPECT_EQ(list->GetNextSelectedItem(mitte), static_cast<COV_OVTLCViewItem*>(nullptr));
  EXPECT_EQ(list->GetCurrentItem(), mitte);
}
