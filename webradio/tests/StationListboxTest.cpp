// The station list box's editing: cut, copy and paste of stations and
// folders through the clipboard (the clipboard's text judged by xmllint),
// deleting with the neighbour that takes the selection, the neighbour
// stations the station dialog steps through, going to paths and entries,
// the folders-only list and the context menu's entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "appgui/OvDropTarget.h"
#include "appgui/SkinImages.h"
#include "platform/mfc/Menu.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/user/Clipboard.h"
#include "webradio/StationManager.h"
#include "webradio/StationListbox.h"
#include "webradio/WebRadioExplorerListbox.h"
#include "webradio/WebradioServices.h"

namespace {

const char* const kList = R"(<document versionMajor="2" versionMinor="5">
  <Folder guid="{10000000-0000-0000-0000-000000000001}" name="Rock">
    <Folder guid="{10000000-0000-0000-0000-000000000002}" name="Klassik-Rock">
      <Station guid="{20000000-0000-0000-0000-000000000004}" name="Radio 1975" address="http://r.example/75" kind="1"/>
      <Station guid="{20000000-0000-0000-0000-000000000005}" name="Radio 1977" address="http://r.example/77" kind="1"/>
    </Folder>
    <Station guid="{20000000-0000-0000-0000-000000000001}" name="Rock Antenne" address="http://rock.example/s" kind="1" bitrate="128"/>
  </Folder>
  <Folder guid="{10000000-0000-0000-0000-000000000003}" name="Pop"/>
  <Folder guid="{10000000-0000-0000-0000-000000000006}" name="AC/DC"/>
  <Station guid="{20000000-0000-0000-0000-000000000002}" name="Klassik Welle" address="http://k.example/ogg" kind="2"/>
  <Station guid="{20000000-0000-0000-0000-000000000003}" name="Jazz Drei" address="http://j.example/3" kind="1" web="https://j.example"/>
  <Station guid="{20000000-0000-0000-0000-000000000006}" name="Zebra" address="http://z.example/" kind="1"/>
</document>)";

GUID G(const wchar_t* text) {
  GUID g{};
  EXPECT_TRUE(CStationManager::TextToGuid(text, &g)) << "bad test GUID";
  return g;
}

const GUID kRock = G(L"{10000000-0000-0000-0000-000000000001}");
const GUID kClassicRock = G(L"{10000000-0000-0000-0000-000000000002}");
const GUID kPop = G(L"{10000000-0000-0000-0000-000000000003}");
const GUID kAcdc = G(L"{10000000-0000-0000-0000-000000000006}");
const GUID kAntenne = G(L"{20000000-0000-0000-0000-000000000001}");
const GUID kWelle = G(L"{20000000-0000-0000-0000-000000000002}");
const GUID kJazz = G(L"{20000000-0000-0000-0000-000000000003}");
const GUID kZebra = G(L"{20000000-0000-0000-0000-000000000006}");
const GUID k1977 = G(L"{20000000-0000-0000-0000-000000000005}");

bool Same(const GUID& a, const GUID& b) { return CStationManager::GuidToText(a) == CStationManager::GuidToText(b); }

std::vector<std::wstring> Names(const std::vector<CRadioDef>& entries) {
  std::vector<std::wstring> names;
  for (const CRadioDef& e : entries) names.push_back(e.name);
  return names;
}

std::vector<std::wstring> Messages;
int RecordMessage(const wchar_t* text, UINT) {
  Messages.push_back(text != nullptr ? text : L"");
  return IDOK;
}

// The clipboard's text in the list's format ("" without).
std::string ClipboardXml() {
  std::string xml;
  if (!::OpenClipboard(nullptr)) return xml;
  if (HANDLE data = ::GetClipboardData(CWebRadioExplorerListbox::ClipboardFormat())) {
    if (const char* bytes = static_cast<const char*>(::GlobalLock(data))) {
      xml.assign(bytes, strnlen(bytes, ::GlobalSize(data)));
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return xml;
}

std::string XPath(const std::string& xml, const std::string& expression) {
  const auto run = sonvera::testing::RunTool({"xmllint", "--nonet", "--xpath", expression, "-"}, xml);
  return run.out.substr(0, run.out.find_last_not_of('\n') + 1);
}

// The list's window: it keeps the commands the list sends it.
class Host : public CWnd {
 public:
  std::vector<UINT> commands;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class StationListboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    CStationManager::DestroyInstance();
    manager = CStationManager::GetInstance();
    ASSERT_TRUE(manager->LoadStationListXml(kList, false));
    CWebRadioExplorerListbox::ClearClipboardFolder();
    if (::OpenClipboard(nullptr)) {
      ::EmptyClipboard();
      ::CloseClipboard();
    }
    Messages.clear();
    SetWebradioMessageHandler(&RecordMessage);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr));
    list = new CStationListbox();
    list->AddRef();
    ASSERT_EQ(list->Create(&parent, CWebRadioExplorerListbox::kListId, 0, 0, 780, 580), 0);
  }
  void TearDown() override {
    CWebRadioExplorerListbox::SetMenuRunner(nullptr);
    if (list != nullptr) {
      if (list->GetSafeHwnd() != nullptr) list->DestroyWindow();
      list->Release();
    }
    if (parent.GetSafeHwnd() != nullptr) parent.DestroyWindow();
    SetWebradioMessageHandler(nullptr);
    CWebRadioExplorerListbox::ClearClipboardFolder();
    CStationManager::DestroyInstance();
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  std::vector<std::wstring> Rows() {
    std::vector<std::wstring> rows;
    for (COV_OVTLCViewItem* c = list->GetChildItem(nullptr); c != nullptr; c = list->GetNextSiblingItem(c))
      rows.push_back(static_cast<LPCWSTR>(c->GetText()));
    return rows;
  }
  std::vector<std::wstring> Selected() {
    std::vector<std::wstring> names;
    for (CWebRadioExplorerListboxItem* row : list->GetSelectedEntries()) names.push_back(row->GetDefinition().name);
    return names;
  }
  std::wstring Focused() {
    CWebRadioExplorerListboxItem* row = list->GetFocusedEntry();
    return row != nullptr ? row->GetTitle() : L"<none>";
  }
  void Select(std::initializer_list<GUID> guids) {
    list->SelectAll(false);
    bool first = true;
    for (const GUID& g : guids) {
      CWebRadioExplorerListboxItem* row = list->FindRowOf(g);
      ASSERT_NE(row, nullptr);
      if (first) list->SetCurrentItem(row);
      first = false;
      list->SelectItem(row, true, true);
    }
  }
  CRadioDef Entry(const GUID& folder, const std::wstring& name) {
    for (const CRadioDef& e : manager->GetEntries(folder))
      if (e.name == name) return e;
    ADD_FAILURE() << "no entry named so";
    return {};
  }

  CStationManager* manager = nullptr;
  Host parent;
  CWebRadioExplorerListbox* list = nullptr;
};

// A copy puts the selected station and folder, the folder with everything
// in it, on the clipboard as a station list; the tree keeps them.
TEST_F(StationListboxTest, ACopyPutsTheSelectionWithItsContentsOnTheClipboardAsAStationList) {
  Select({kRock, kWelle});
  ASSERT_TRUE(list->CutOrCopy(CWebRadioExplorerListbox::ClipboardFormat(), false));
  const std::string xml = ClipboardXml();
  ASSERT_FALSE(xml.empty());
  EXPECT_EQ(XPath(xml, "count(/document/Folder[@name='Rock']/Folder[@name='Klassik-Rock']/Station)"), "2");
  EXPECT_EQ(XPath(xml, "string(/document/Folder[@name='Rock']/Station/@address)"), "http://rock.example/s");
  EXPECT_EQ(XPath(xml, "string(/document/Station[@name='Klassik Welle']/@kind)"), "2");
  EXPECT_EQ(XPath(xml, "count(//Station[@name='Jazz Drei'])"), "0");
  EXPECT_EQ(Names(CWebRadioExplorerListbox::GetClipboardFolder()).size(), 6u);
  CRadioDef still;
  EXPECT_TRUE(manager->FindEntry(k1977, &still));
  EXPECT_TRUE(manager->FindEntry(kWelle, &still));
  EXPECT_TRUE(Messages.empty());
}

// Pasting into another folder copies the folder with its contents and the
// station (a copy linked to the station); the same paste again adds
// nothing, as every entry has its namesake there; the clipboard keeps
// its content for a paste elsewhere.
TEST_F(StationListboxTest, PasteIntoAFolderKeepsTheEntriesAndASecondPasteAddsNothing) {
  Select({kRock, kWelle});
  ASSERT_TRUE(list->CutOrCopy(CWebRadioExplorerListbox::ClipboardFormat(), false));
  list->ShowFolder(kPop);
  EXPECT_EQ(list->Paste(), 2);
  EXPECT_EQ(Names(manager->GetEntries(kPop)), (std::vector<std::wstring>{L"Rock", L"Klassik Welle"}));
  const CRadioDef rock = Entry(kPop, L"Rock");
  EXPECT_FALSE(Same(rock.guid, kRock));
  EXPECT_EQ(Names(manager->GetEntries(rock.guid)), (std::vector<std::wstring>{L"Klassik-Rock", L"Rock Antenne"}));
  const CRadioDef classic = Entry(rock.guid, L"Klassik-Rock");
  EXPECT_EQ(Names(manager->GetEntries(classic.guid)), (std::vector<std::wstring>{L"Radio 1975", L"Radio 1977"}));
  EXPECT_EQ(Entry(rock.guid, L"Rock Antenne").bitRate, 128);
  const CRadioDef welle = Entry(kPop, L"Klassik Welle");
  EXPECT_FALSE(Same(welle.guid, kWelle));
  EXPECT_TRUE(Same(welle.link, kWelle));
  EXPECT_EQ(welle.address, "http://k.example/ogg");
  // The originals stay where they were.
  EXPECT_EQ(Names(manager->GetEntries(kClassicRock)), (std::vector<std::wstring>{L"Radio 1975", L"Radio 1977"}));
  // The pasted rows are selected.
  EXPECT_EQ(Selected(), (std::vector<std::wstring>{L"Rock", L"Klassik Welle"}));

  EXPECT_EQ(list->Paste(), 0);
  EXPECT_EQ(manager->GetEntries(kPop).size(), 2u);
  list->ShowFolder(kAcdc);
  EXPECT_EQ(list->Paste(), 2);
  EXPECT_EQ(Names(manager->GetEntries(kAcdc)), (std::vector<std::wstring>{L"Rock", L"Klassik Welle"}));
}

// A namesake is a title without regard to case at the same rate (a rate
// in bit/s read as kbit/s); another rate is no namesake.
TEST_F(StationListboxTest, APasteLeavesOutOnlyNamesakesAtTheSameRate) {
  struct Case {
    const char* what;
    std::wstring name;
    int rate;
    bool pasted;
  } cases[] = {
      {"same name, other case, same rate", L"rock antenne", 128, false},
      {"rate in bit/s", L"Rock Antenne", 128000, false},
      {"other rate", L"Rock Antenne", 64, true},
      {"other name", L"Rock Antenne 2", 128, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(manager->LoadStationListXml(kList, false));
    CRadioDef station;
    station.guid = CStationManager::NewGuid();
    station.parent = kPop;
    station.name = c.name;
    station.bitRate = c.rate;
    station.address = "http://other.example/";
    ASSERT_TRUE(manager->AddEntry(station));
    list->ShowFolder(kPop);
    Select({station.guid});
    ASSERT_TRUE(list->CutOrCopy(CWebRadioExplorerListbox::ClipboardFormat(), false));
    list->ShowFolder(kRock);
    EXPECT_EQ(list->Paste(), c.pasted ? 1 : 0) << c.what;
    EXPECT_EQ(manager->GetEntries(kRock).size(), c.pasted ? 3u : 2u) << c.what;
  }
}

// A cut takes the station and the folder out of the tree; pasted, they
// come back as themselves (their identifiers) in the folder shown.
TEST_F(StationListboxTest, ACutMovesTheEntriesAndThePasteBringsThemBackAsThemselves) {
  list->ShowFolder(kRock);
  Select({kClassicRock, kAntenne});
  ASSERT_TRUE(list->CutOrCopy(CWebRadioExplorerListbox::ClipboardFormat(), true));
  EXPECT_TRUE(manager->GetEntries(kRock).empty());
  // Only the way up is left.
  EXPECT_EQ(Rows(), std::vector<std::wstring>{L".."});
  CRadioDef gone;
  EXPECT_FALSE(manager->FindEntry(k1977, &gone));
  EXPECT_EQ(XPath(ClipboardXml(), "count(//Station)"), "3");
  list->ShowFolder(kPop);
  EXPECT_EQ(list->Paste(), 2);
  CRadioDef back;
  ASSERT_TRUE(manager->FindEntry(kClassicRock, &back));
  EXPECT_TRUE(Same(back.parent, kPop));
  ASSERT_TRUE(manager->FindEntry(k1977, &back));
  EXPECT_TRUE(Same(back.parent, kClassicRock));
  ASSERT_TRUE(manager->FindEntry(kAntenne, &back));
  EXPECT_TRUE(Same(back.parent, kPop));
  EXPECT_TRUE(CStationManager::IsNullGuid(back.link));
}

// The favourites folder has no parent to leave: a cut of it with a station
// moves the station only.
TEST_F(StationListboxTest, ACutOfTheFavouritesFolderMovesNothingOfIt) {
  Select({CStationManager::FavouritesFolder(), kZebra});
  ASSERT_TRUE(list->CutOrCopy(CWebRadioExplorerListbox::ClipboardFormat(), true));
  EXPECT_EQ(Names(CWebRadioExplorerListbox::GetClipboardFolder()), (std::vector<std::wstring>{L"Zebra"}));
  CRadioDef entry;
  EXPECT_TRUE(manager->FindEntry(CStationManager::FavouritesFolder(), &entry));
  EXPECT_FALSE(manager->FindEntry(kZebra, &entry));
}

// A station list another copy of the program put on the clipboard is
// pasted; when other data replaced ours the clipboard folder is pasted.
TEST_F(StationListboxTest, PasteTakesTheClipboardsStationListElseTheClipboardFolder) {
  const std::string other = R"(<document versionMajor="1" versionMinor="1">
  <Station guid="{30000000-0000-0000-0000-000000000001}" name="Fremd FM" address="http://f.example/" kind="1"/>
</document>)";
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ASSERT_TRUE(::EmptyClipboard());
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, other.size() + 1);
  std::memcpy(::GlobalLock(memory), other.c_str(), other.size() + 1);
  ::GlobalUnlock(memory);
  ASSERT_NE(::SetClipboardData(CWebRadioExplorerListbox::ClipboardFormat(), memory), nullptr);
  ::CloseClipboard();
  list->ShowFolder(kPop);
  EXPECT_EQ(list->Paste(), 1);
  EXPECT_EQ(Names(manager->GetEntries(kPop)), (std::vector<std::wstring>{L"Fremd FM"}));
  EXPECT_EQ(Entry(kPop, L"Fremd FM").address, "http://f.example/");

  list->ShowTopLevel();
  Select({kJazz});
  ASSERT_TRUE(list->CutOrCopy(CWebRadioExplorerListbox::ClipboardFormat(), false));
  ASSERT_TRUE(sonvera::win32::user::SetClipboardText(nullptr, L"irgendein Text"));
  list->ShowFolder(kAcdc);
  EXPECT_EQ(list->Paste(), 1);
  EXPECT_EQ(Names(manager->GetEntries(kAcdc)), (std::vector<std::wstring>{L"Jazz Drei"}));
}

// A clipboard another window holds open: the copy says so and stops, and
// the tree keeps a station that was to be cut.
TEST_F(StationListboxTest, AClipboardThatCannotBeOpenedStopsTheCutWithItsMessage) {
  // The clipboard is held open by another thread.
  std::atomic<bool> open{false}, release{false};
  std::thread holder([&] {
    open = ::OpenClipboard(nullptr) != FALSE;
    while (open && !release) ::Sleep(5);
    if (open) ::CloseClipboard();
  });
  for (int i = 0; i < 400 && !open; ++i) ::Sleep(5);
  ASSERT_TRUE(open.load());
  Select({kZebra});
  EXPECT_FALSE(list->CutOrCopy(CWebRadioExplorerListbox::ClipboardFormat(), true));
  release = true;
  holder.join();
  EXPECT_EQ(Messages, (std::vector<std::wstring>{L"Cannot open the Clipboard"}));
  CRadioDef kept;
  EXPECT_TRUE(manager->FindEntry(kZebra, &kept));
}

// Deleting a folder takes everything in it out of the tree; the selection
// goes to a neighbour chosen before the deletion.
TEST_F(StationListboxTest, DeletingAFolderTakesItsContentsAndSelectsTheNeighbour) {
  Select({kRock});
  EXPECT_EQ(list->DeleteSelected(true), 1);
  for (const GUID& g : {kRock, kClassicRock, k1977, kAntenne}) {
    CRadioDef entry;
    EXPECT_FALSE(manager->FindEntry(g, &entry)) << CStationManager::GuidToText(g).c_str();
  }
  const std::vector<std::wstring> rows = Rows();
  EXPECT_EQ(std::count(rows.begin(), rows.end(), L"Rock"), 0);
  // The first station after the deleted folder.
  EXPECT_EQ(Selected(), (std::vector<std::wstring>{L"Klassik Welle"}));
}

TEST_F(StationListboxTest, TheNeighbourAfterADeleteAsACaseTable) {
  struct Case {
    const char* what;
    std::vector<GUID> selected;
    const wchar_t* chosen;  // null: nothing selected
  } cases[] = {
      {"a station in the middle: the next station", {kJazz}, L"Zebra"},
      {"the last station: the nearest before", {kZebra}, L"Jazz Drei"},
      {"a folder: the first station after it", {kPop}, L"Klassik Welle"},
      {"a folder and every station: the first folder after it", {kPop, kWelle, kJazz, kZebra}, L"AC/DC"},
      {"every station: no folder after them, nothing", {kWelle, kJazz, kZebra}, nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(manager->LoadStationListXml(kList, false));
    list->ShowTopLevel();
    list->SelectAll(false);
    for (const GUID& g : c.selected) list->SelectItem(list->FindRowOf(g), true, true);
    EXPECT_EQ(list->DeleteSelected(true), static_cast<int>(c.selected.size())) << c.what;
    if (c.chosen == nullptr)
      EXPECT_TRUE(Selected().empty()) << c.what;
    else
      EXPECT_EQ(Selected(), std::vector<std::wstring>{c.chosen}) << c.what;
  }
}

// The favourites folder selected with a station: the station goes, the
// folder stays; a delete from the list alone leaves the tree as it is.
TEST_F(StationListboxTest, DeleteKeepsTheFavouritesFolderAndFromTheListAloneKeepsTheTree) {
  Select({CStationManager::FavouritesFolder(), kZebra});
  EXPECT_EQ(list->DeleteSelected(true), 1);
  CRadioDef entry;
  EXPECT_TRUE(manager->FindEntry(CStationManager::FavouritesFolder(), &entry));
  EXPECT_FALSE(manager->FindEntry(kZebra, &entry));
  EXPECT_EQ(Rows().front(), L"Favoriten");

  Select({kJazz});
  EXPECT_EQ(list->DeleteSelected(false), 1);
  const std::vector<std::wstring> rows = Rows();
  EXPECT_EQ(std::count(rows.begin(), rows.end(), L"Jazz Drei"), 0);
  EXPECT_TRUE(manager->FindEntry(kJazz, &entry));
}

// The station dialog's "<<" and ">>": the selection moves one row and the
// new row's entry is given; at either end nothing is given and the
// selection stays.
TEST_F(StationListboxTest, TheNeighbourStationMovesTheSelectionAndStopsAtTheEnds) {
  list->ShowFolder(kClassicRock);
  const std::vector<std::wstring> rows = Rows();
  ASSERT_EQ(rows, (std::vector<std::wstring>{L"..", L"Radio 1975", L"Radio 1977"}));
  IWebRadioStationDlg* dialogSide = list;
  Select({G(L"{20000000-0000-0000-0000-000000000004}")});
  CRadioDef station;
  EXPECT_FALSE(dialogSide->GetNeighbourStation(false, &station));
  EXPECT_TRUE(station.name.empty());
  EXPECT_EQ(Focused(), L"Radio 1975");
  ASSERT_TRUE(dialogSide->GetNeighbourStation(true, &station));
  EXPECT_EQ(station.name, L"Radio 1977");
  EXPECT_EQ(Focused(), L"Radio 1977");
  EXPECT_EQ(Selected(), (std::vector<std::wstring>{L"Radio 1977"}));
  CRadioDef none;
  EXPECT_FALSE(dialogSide->GetNeighbourStation(true, &none));
  EXPECT_EQ(Focused(), L"Radio 1977");
  ASSERT_TRUE(dialogSide->GetNeighbourStation(false, &station));
  EXPECT_EQ(station.name, L"Radio 1975");
}

// Paths: an entry's path finds it again (a name with "/" quoted), shown in
// its folder and selected; a favourite's path goes below the favourites;
// a path that names nothing leaves the list as it is.
TEST_F(StationListboxTest, PathsFindTheirEntriesInTheirFolders) {
  EXPECT_EQ(CWebRadioExplorerListbox::GetPath(k1977), L"/Rock/Klassik-Rock/Radio 1977");
  EXPECT_EQ(CWebRadioExplorerListbox::GetPath(kAcdc), L"/\"AC/DC\"");
  ASSERT_TRUE(list->GoToPath(L"/Rock/Klassik-Rock/Radio 1977"));
  EXPECT_TRUE(Same(list->GetCurrentFolder(), kClassicRock));
  EXPECT_EQ(Selected(), (std::vector<std::wstring>{L"Radio 1977"}));
  ASSERT_TRUE(list->GoToPath(CWebRadioExplorerListbox::GetPath(kAcdc)));
  EXPECT_TRUE(CStationManager::IsNullGuid(list->GetCurrentFolder()));
  EXPECT_EQ(Selected(), (std::vector<std::wstring>{L"AC/DC"}));

  CRadioDef favourite;
  favourite.guid = CStationManager::NewGuid();
  favourite.parent = CStationManager::FavouritesFolder();
  favourite.name = L"Radio 1977";
  favourite.link = k1977;
  ASSERT_TRUE(manager->AddEntry(favourite));
  const std::wstring path = CWebRadioExplorerListbox::GetPath(favourite.guid);
  EXPECT_EQ(path, L"/Favoriten/Radio 1977");
  ASSERT_TRUE(list->GoToPath(path));
  EXPECT_TRUE(Same(list->GetCurrentFolder(), CStationManager::FavouritesFolder()));
  EXPECT_TRUE(Same(list->GetFocusedEntry()->GetDefinition().guid, favourite.guid));

  const std::vector<std::wstring> before = Rows();
  for (const wchar_t* missing : {L"/Rock/Nirgends", L"", L"/Rock/Rock Antenne/Radio 1975", L"/Klassik-Rock"})
    EXPECT_FALSE(list->GoToPath(missing)) << missing;
  EXPECT_EQ(Rows(), before);
  EXPECT_TRUE(Same(list->GetCurrentFolder(), CStationManager::FavouritesFolder()));
}

// Going to a station shows its folder with its row selected; going to a
// folder shows the folder; to a folder and item, the item in the folder.
TEST_F(StationListboxTest, GoingToStationsAndFolders) {
  ASSERT_TRUE(list->GoToStation(kAntenne));
  EXPECT_TRUE(Same(list->GetCurrentFolder(), kRock));
  EXPECT_EQ(Selected(), (std::vector<std::wstring>{L"Rock Antenne"}));
  ASSERT_TRUE(list->GoToStation(kClassicRock));
  EXPECT_TRUE(Same(list->GetCurrentFolder(), kClassicRock));
  ASSERT_TRUE(list->GoToFolder(kClassicRock, k1977));
  EXPECT_EQ(Selected(), (std::vector<std::wstring>{L"Radio 1977"}));
  EXPECT_FALSE(list->GoToStation(CStationManager::NewGuid()));
  EXPECT_TRUE(Same(list->GetCurrentFolder(), kClassicRock));
  // An unknown folder: the root, where the station is not.
  EXPECT_FALSE(list->GoToFolder(CStationManager::NewGuid(), k1977));
  EXPECT_TRUE(CStationManager::IsNullGuid(list->GetCurrentFolder()));
}

TEST_F(StationListboxTest, AFolderChoiceListsFoldersOnly) {
  list->SetFoldersOnly(true);
  list->ShowTopLevel();
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Favoriten", L"Rock", L"Pop", L"AC/DC"}));
  list->ShowFolder(kRock);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"..", L"Klassik-Rock"}));
  list->SetFoldersOnly(false);
  list->Refresh();
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"..", L"Klassik-Rock", L"Rock Antenne"}));
}

// The context menu's entries for what was clicked.
std::vector<UINT> MenuIds(CMenu& menu, std::vector<UINT>* grey = nullptr) {
  std::vector<UINT> ids;
  for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
    const UINT id = menu.GetMenuItemID(static_cast<int>(i));
    if (id == 0) continue;
    ids.push_back(id);
    if (grey != nullptr && (menu.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED)) grey->push_back(id);
  }
  return ids;
}

bool Has(const std::vector<UINT>& ids, UINT id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

TEST_F(StationListboxTest, TheContextMenuFitsTheClickedRow) {
  struct Case {
    const char* what;
    GUID folder;
    GUID clicked;  // null: no row
    std::vector<UINT> present, absent, grey;
  } cases[] = {
      {"a station with a website", GUID{}, kJazz, {35194, 35203, 32606, 32614, 35196, 35197, 57634, 57635}, {}, {57637}},
      {"a station without one", GUID{}, kZebra, {32606}, {}, {32606}},
      {"a folder", GUID{}, kRock, {35196, 35203}, {32606, 32614}, {}},
      {"the favourites folder", GUID{}, CStationManager::FavouritesFolder(), {35194}, {35196, 35197, 35203}, {}},
      {"no row", kClassicRock, GUID{}, {35195, 35197}, {35196}, {35194, 32606, 32614, 57634, 57635}},
  };
  for (const Case& c : cases) {
    list->ShowFolder(c.folder);
    list->SelectAll(false);
    CWebRadioExplorerListboxItem* row = nullptr;
    if (!CStationManager::IsNullGuid(c.clicked)) {
      row = list->FindRowOf(c.clicked);
      ASSERT_NE(row, nullptr) << c.what;
      list->SelectItem(row, true, false);
    }
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    list->BuildContextMenu(menu, row);
    std::vector<UINT> grey;
    const std::vector<UINT> ids = MenuIds(menu, &grey);
    for (UINT id : c.present) EXPECT_TRUE(Has(ids, id)) << c.what << " " << id;
    for (UINT id : c.absent) EXPECT_FALSE(Has(ids, id)) << c.what << " " << id;
    for (UINT id : c.grey) EXPECT_TRUE(Has(grey, id)) << c.what << " grey " << id;
    if (row != nullptr) {
      for (UINT id : {35194u, 57634u, 57635u}) EXPECT_FALSE(Has(grey, id)) << c.what << " " << id;
    }
  }
}

// "Kopieren" and "Einfügen" chosen in the menu, and the keyboard's copy
// and paste, copy the station into the folder shown.
UINT g_choice = 0;
UINT Choose(CMenu& menu, CWnd*, POINT) {
  return (menu.GetMenuState(g_choice, MF_BYCOMMAND) & MF_GRAYED) ? 0 : g_choice;
}

TEST_F(StationListboxTest, TheMenusAndTheKeysCopyAndPasteReachTheClipboard) {
  CWebRadioExplorerListbox::SetMenuRunner(&Choose);
  Select({kZebra});
  g_choice = CWebRadioExplorerListbox::kCmdCopy;
  ASSERT_TRUE(list->OnContextMenu(POINT{20, 20}));
  EXPECT_EQ(XPath(ClipboardXml(), "string(//Station/@name)"), "Zebra");
  list->ShowFolder(kPop);
  g_choice = CWebRadioExplorerListbox::kCmdPaste;
  ASSERT_TRUE(list->OnContextMenu(POINT{20, 20}));
  EXPECT_EQ(Names(manager->GetEntries(kPop)), (std::vector<std::wstring>{L"Zebra"}));

  list->ShowTopLevel();
  Select({kJazz});
  EXPECT_TRUE(list->OnTargetAction(0, 1, 0, TRUE, CActiveKeyboardTarget::eCut));
  CRadioDef entry;
  EXPECT_FALSE(manager->FindEntry(kJazz, &entry));
  list->ShowFolder(kAcdc);
  EXPECT_TRUE(list->OnTargetAction(0, 1, 0, TRUE, CActiveKeyboardTarget::ePaste));
  ASSERT_TRUE(manager->FindEntry(kJazz, &entry));
  EXPECT_TRUE(Same(entry.parent, kAcdc));
  // The delete key leaves it to the main window's "Löschen...", which asks.
  parent.commands.clear();
  EXPECT_TRUE(list->OnTargetAction(0, 1, 0, TRUE, CActiveKeyboardTarget::eDelete));
  EXPECT_EQ(parent.commands, std::vector<UINT>{CWebRadioExplorerListbox::kCmdDelete});
  EXPECT_TRUE(manager->FindEntry(kJazz, &entry));
}

// A favourite made of a favourite stands for the same station, not for
// the link it was made from.
TEST_F(StationListboxTest, AFavouriteOfALinkLinksTheStationItself) {
  Select({kZebra});
  ASSERT_TRUE(list->AddToFavourites());
  const std::vector<CRadioDef> first = manager->GetEntries(CStationManager::FavouritesFolder());
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(Same(first[0].link, kZebra));
  list->ShowFolder(CStationManager::FavouritesFolder());
  Select({first[0].guid});
  ASSERT_TRUE(list->AddToFavourites());
  const std::vector<CRadioDef> both = manager->GetEntries(CStationManager::FavouritesFolder());
  ASSERT_EQ(both.size(), 2u);
  EXPECT_TRUE(Same(both[1].link, kZebra)) << "linked to " << CStationManager::GuidToText(both[1].link).c_str();
}

// Sorting by a column: ascending the favourites and the folders come
// first, then the column's texts; descending turns it all round.
TEST_F(StationListboxTest, SortingKeepsTheFavouritesAndTheFoldersTogether) {
  auto order = [&](int kind, bool reverse) {
    std::vector<CWebRadioExplorerListboxItem*> rows;
    for (COV_OVTLCViewItem* c = list->GetChildItem(nullptr); c != nullptr; c = list->GetNextSiblingItem(c))
      rows.push_back(dynamic_cast<CWebRadioExplorerListboxItem*>(c));
    std::stable_sort(rows.begin(), rows.end(), [&](CWebRadioExplorerListboxItem* a, CWebRadioExplorerListboxItem* b) {
      return list->CompareItems(a, b, kind, reverse) < 0;
    });
    std::vector<std::wstring> names;
    for (CWebRadioExplorerListboxItem* row : rows) names.push_back(row->GetDefinition().name);
    return names;
  };
  const int name = CWebRadioExplorerListboxItem::eColName;
  const int format = CWebRadioExplorerListboxItem::eColFormat;
  EXPECT_EQ(order(name, false), (std::vector<std::wstring>{L"Favoriten", L"AC/DC", L"Pop", L"Rock", L"Jazz Drei",
                                                           L"Klassik Welle", L"Zebra"}));
  EXPECT_EQ(order(name, true), (std::vector<std::wstring>{L"Zebra", L"Klassik Welle", L"Jazz Drei", L"Rock", L"Pop",
                                                          L"AC/DC", L"Favoriten"}));
  // By format: the two MP3 stations (by name), then the OGG one.
  EXPECT_EQ(order(format, false), (std::vector<std::wstring>{L"Favoriten", L"AC/DC", L"Pop", L"Rock", L"Jazz Drei",
                                                             L"Zebra", L"Klassik Welle"}));
}

// The list's own stations dragged onto one of its folder rows move into
// the folder; a drop onto a station row is refused.
TEST_F(StationListboxTest, StationsDraggedOntoAFolderRowMoveIntoIt) {
  Select({kJazz, kZebra, kPop});
  COvDataObject_Jorvo* drag = nullptr;
  ASSERT_TRUE(list->GetDragDataObject(&drag, 0));
  ASSERT_NE(drag, nullptr);
  IDataObject* data = drag->GetInterface();
  ASSERT_NE(data, nullptr);
  DROPEFFECT effect = DROPEFFECT_COPY;
  EXPECT_TRUE(FAILED(list->GetDropEffect(data, POINT{}, list->FindRowOf(kWelle), 0, 0, &effect)));
  EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_NONE));
  EXPECT_TRUE(SUCCEEDED(list->GetDropEffect(data, POINT{}, list->FindRowOf(kRock), 0, 0, &effect)));
  EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_MOVE));
  EXPECT_EQ(list->OnDropData(data, POINT{}, list->FindRowOf(kRock)), 2);
  drag->ExternalRelease();
  const std::vector<std::wstring> rock = Names(manager->GetEntries(kRock));
  EXPECT_EQ(rock, (std::vector<std::wstring>{L"Klassik-Rock", L"Rock Antenne", L"Jazz Drei", L"Zebra"}));
  CRadioDef pop;
  ASSERT_TRUE(manager->FindEntry(kPop, &pop));
  EXPECT_TRUE(CStationManager::IsNullGuid(pop.parent)) << "the folder stays where it was";
  const std::vector<std::wstring> rows = Rows();
  EXPECT_EQ(std::count(rows.begin(), rows.end(), L"Zebra"), 0);
}

// Every folder but the top level leads up through its ".." row: first when
// sorted ascending, last descending; never deleted, copied or stepped onto
// by the station dialog; the menu on it offers no "Löschen..."; stations
// dropped onto it move up into the folder's parent.
TEST_F(StationListboxTest, AFoldersDotDotRowLeadsUpAndIsNeverItsContent) {
  list->ShowTopLevel();
  EXPECT_EQ(list->GetParentLinkRow(), nullptr);
  list->ShowFolder(kRock);
  CWebRadioExplorerListboxItem* up = list->GetParentLinkRow();
  ASSERT_NE(up, nullptr);
  EXPECT_TRUE(up->IsParentLink());
  EXPECT_TRUE(up->IsFolder());
  EXPECT_EQ(list->FindRowByTitle(L".."), up);
  EXPECT_EQ(list->FindRowOf(kRock), nullptr) << "the folder shown is no row of its own";
  wchar_t tip[128] = {};
  ASSERT_TRUE(up->GetToolTipText(tip, 128));
  EXPECT_STREQ(tip, L"Ordner: ..");

  auto order = [&](bool reverse) {
    std::vector<CWebRadioExplorerListboxItem*> rows;
    for (COV_OVTLCViewItem* c = list->GetChildItem(nullptr); c != nullptr; c = list->GetNextSiblingItem(c))
      rows.push_back(dynamic_cast<CWebRadioExplorerListboxItem*>(c));
    std::stable_sort(rows.begin(), rows.end(), [&](CWebRadioExplorerListboxItem* a, CWebRadioExplorerListboxItem* b) {
      return list->CompareItems(a, b, CWebRadioExplorerListboxItem::eColName, reverse) < 0;
    });
    std::vector<std::wstring> titles;
    for (CWebRadioExplorerListboxItem* row : rows) titles.push_back(row->GetTitle());
    return titles;
  };
  // A folder whose title sorts before ".." still comes after it.
  CRadioDef archive;
  archive.kind = CRadioDef::eKindFolder;
  archive.format = L"Folder";
  archive.name = L"(Archiv)";
  archive.guid = CStationManager::NewGuid();
  archive.parent = kRock;
  ASSERT_TRUE(manager->AddEntry(archive));
  list->ShowFolder(kRock);
  EXPECT_EQ(order(false), (std::vector<std::wstring>{L"..", L"(Archiv)", L"Klassik-Rock", L"Rock Antenne"}));
  EXPECT_EQ(order(true), (std::vector<std::wstring>{L"Rock Antenne", L"Klassik-Rock", L"(Archiv)", L".."}));
  manager->DeleteEntries({archive.guid});
  list->ShowFolder(kRock);
  up = list->GetParentLinkRow();
  ASSERT_NE(up, nullptr);

  // The menu on the ".." row: no "Löschen...", nothing to send or visit.
  {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    list->BuildContextMenu(menu, up);
    const std::vector<UINT> ids = MenuIds(menu);
    for (UINT id : {35196u, 32606u, 32614u}) EXPECT_FALSE(Has(ids, id)) << id;
  }
  // Copying the ".." row with a station copies the station alone.
  Select({kAntenne});
  list->SelectItem(list->GetParentLinkRow(), true, true);
  ASSERT_EQ(list->GetSelectedEntries().size(), 2u);
  ASSERT_TRUE(list->CutOrCopy(CWebRadioExplorerListbox::ClipboardFormat(), false));
  EXPECT_EQ(XPath(ClipboardXml(), "count(//Station)"), "1");
  EXPECT_EQ(XPath(ClipboardXml(), "count(//Folder[@name='Rock'])"), "0");
  // Deleting with it selected deletes the station only.
  EXPECT_EQ(list->DeleteSelected(true), 1);
  CRadioDef entry;
  EXPECT_TRUE(manager->FindEntry(kRock, &entry));
  EXPECT_FALSE(manager->FindEntry(kAntenne, &entry));
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"..", L"Klassik-Rock"}));

  // The station dialog's "<<" stops below the ".." row.
  list->ShowFolder(kClassicRock);
  Select({G(L"{20000000-0000-0000-0000-000000000004}")});
  IWebRadioStationDlg* dialogSide = list;
  CRadioDef station;
  EXPECT_FALSE(dialogSide->GetNeighbourStation(false, &station));
  EXPECT_TRUE(station.name.empty());
  EXPECT_EQ(Focused(), L"Radio 1975");

  // A station dragged onto the ".." row moves into the parent ("Rock").
  Select({k1977});
  COvDataObject_Jorvo* drag = nullptr;
  ASSERT_TRUE(list->GetDragDataObject(&drag, 0));
  IDataObject* data = drag->GetInterface();
  DROPEFFECT effect = DROPEFFECT_NONE;
  EXPECT_TRUE(SUCCEEDED(list->GetDropEffect(data, POINT{}, list->GetParentLinkRow(), 0, 0, &effect)));
  EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_MOVE));
  EXPECT_EQ(list->OnDropData(data, POINT{}, list->GetParentLinkRow()), 1);
  drag->ExternalRelease();
  ASSERT_TRUE(manager->FindEntry(k1977, &entry));
  EXPECT_TRUE(Same(entry.parent, kRock));
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"..", L"Radio 1975"}));

  // Opening it goes up with the folder it came from chosen; from a top
  // folder to the top level.
  list->OpenRow(list->GetParentLinkRow());
  EXPECT_TRUE(Same(list->GetCurrentFolder(), kRock));
  EXPECT_EQ(Focused(), L"Klassik-Rock");
  list->OpenRow(list->GetParentLinkRow());
  EXPECT_TRUE(CStationManager::IsNullGuid(list->GetCurrentFolder()));
  EXPECT_EQ(Focused(), L"Rock");
  EXPECT_EQ(list->GetParentLinkRow(), nullptr);
  // The favourites lead up to the top level too, but nothing is dropped
  // out of them there.
  list->ShowFolder(CStationManager::FavouritesFolder());
  ASSERT_NE(list->GetParentLinkRow(), nullptr);
  list->OpenRow(list->GetParentLinkRow());
  EXPECT_TRUE(CStationManager::IsNullGuid(list->GetCurrentFolder()));
  EXPECT_EQ(Focused(), L"Favoriten");
}

TEST_F(StationListboxTest, ARowsToolTipNamesTheStationOrTheFolder) {
  wchar_t text[64] = {};
  ASSERT_TRUE(list->FindRowOf(kZebra)->GetToolTipText(text, 64));
  EXPECT_EQ(std::wstring(text), L"Sender: Zebra");
  ASSERT_TRUE(list->FindRowOf(kRock)->GetToolTipText(text, 64));
  EXPECT_EQ(std::wstring(text), L"Ordner: Rock");
  // A short buffer cuts the text.
  wchar_t shortBuffer[6] = {};
  list->FindRowOf(kRock)->GetToolTipText(shortBuffer, 6);
  EXPECT_EQ(std::wstring(shortBuffer), L"Ordne");
}

}  // namespace

// The icon columns follow the text columns; each row gives its sort key
// (the meta information "1"/"0", the reliability "%05i", the website, the
// pin "1"/"0"); folders give none.
TEST_F(StationListboxTest, TheIconColumnsFollowTheTextColumnsWithTheirSortKeys) {
  using Item = CWebRadioExplorerListboxItem;
  std::vector<int> kinds;
  for (int at = 0; at < list->GetView()->GetHeaderItemCount(); ++at) {
    HDITEMW column{};
    column.mask = HDI_LPARAM;
    ASSERT_TRUE(list->GetView()->GetHeaderItem(at, &column));
    // The list's own columns, after the view's hidden ones.
    if (!kinds.empty() || static_cast<int>(column.lParam) == Item::eColName) kinds.push_back(static_cast<int>(column.lParam));
  }
  EXPECT_EQ(kinds, (std::vector<int>{Item::eColName, Item::eColAddress, Item::eColGenre, Item::eColFormat,
                                     Item::eColRate, Item::eColMeta, Item::eColReliability, Item::eColWebsite,
                                     Item::eColPin}));
  CRadioDef jazz;
  ASSERT_TRUE(manager->FindEntry(kJazz, &jazz));
  jazz.hasIdTags = true;
  jazz.reliability = 87;
  jazz.pinFlag = 1;
  ASSERT_TRUE(manager->ReplaceEntry(jazz));
  list->Refresh();
  const struct {
    GUID row;
    int kind;
    const wchar_t* key;
  } cases[] = {
      {kJazz, Item::eColMeta, L"1"},         {kZebra, Item::eColMeta, L"0"},
      {kJazz, Item::eColReliability, L"00087"}, {kZebra, Item::eColReliability, L"00000"},
      {kJazz, Item::eColWebsite, L"https://j.example"}, {kZebra, Item::eColWebsite, L""},
      {kJazz, Item::eColPin, L"1"},          {kZebra, Item::eColPin, L"0"},
      {kRock, Item::eColPin, L""},           {kRock, Item::eColReliability, L""},
  };
  for (const auto& c : cases) {
    CWebRadioExplorerListboxItem* row = list->FindRowOf(c.row);
    ASSERT_NE(row, nullptr);
    wchar_t key[64] = {L'?'};
    row->GetSortKey(c.kind, key, 64);
    EXPECT_EQ(std::wstring(key), c.key) << c.kind << " " << std::string(row->GetDefinition().name.begin(),
                                                                          row->GetDefinition().name.end());
  }
}

// The text columns: a station tells its title, address, genre, format
// name and rate (a rate above 1000 read as bit/s), sorted by the rate's
// zero-padded kbit/s; a folder and the ".." row tell only their title.
TEST_F(StationListboxTest, TheTextColumnsTellTheStationAndAFolderOnlyItsTitle) {
  using Item = CWebRadioExplorerListboxItem;
  CRadioDef jazz;
  ASSERT_TRUE(manager->FindEntry(kJazz, &jazz));
  jazz.genre = L"Jazz";
  jazz.bitRate = 48000;
  ASSERT_TRUE(manager->ReplaceEntry(jazz));
  CRadioDef welle;
  ASSERT_TRUE(manager->FindEntry(kWelle, &welle));
  welle.bitRate = 128;
  ASSERT_TRUE(manager->ReplaceEntry(welle));
  list->Refresh();
  const struct {
    GUID row;
    int kind;
    const wchar_t* text;
    const wchar_t* key;
  } cases[] = {
      {kJazz, Item::eColName, L"Jazz Drei", L"Jazz Drei"},
      {kJazz, Item::eColAddress, L"http://j.example/3", L"http://j.example/3"},
      {kJazz, Item::eColGenre, L"Jazz", L"Jazz"},
      {kJazz, Item::eColFormat, L"MP3", L"MP3"},
      {kJazz, Item::eColRate, L"48 kBit", L"00048"},
      {kWelle, Item::eColFormat, L"OGG", L"OGG"},
      {kWelle, Item::eColRate, L"128 kBit", L"00128"},
      {kWelle, Item::eColGenre, L"", L""},
      {kRock, Item::eColName, L"Rock", L"Rock"},
      {kRock, Item::eColAddress, L"", L""},
      {kRock, Item::eColFormat, L"", L""},
      {kRock, Item::eColRate, L"", L""},
  };
  for (const auto& c : cases) {
    CWebRadioExplorerListboxItem* row = list->FindRowOf(c.row);
    ASSERT_NE(row, nullptr);
    wchar_t text[64] = {L'?'};
    wchar_t key[64] = {L'?'};
    row->GetColumnText(c.kind, text, 64);
    row->GetSortKey(c.kind, key, 64);
    const std::string name(row->GetDefinition().name.begin(), row->GetDefinition().name.end());
    EXPECT_EQ(std::wstring(text), c.text) << name << " " << c.kind;
    EXPECT_EQ(std::wstring(key), c.key) << name << " " << c.kind;
  }
  // Sorting by the rate: the folders first, then 0, 48 and 128 kbit/s.
  std::vector<CWebRadioExplorerListboxItem*> rows;
  for (COV_OVTLCViewItem* c = list->GetChildItem(nullptr); c != nullptr; c = list->GetNextSiblingItem(c))
    rows.push_back(dynamic_cast<CWebRadioExplorerListboxItem*>(c));
  std::stable_sort(rows.begin(), rows.end(), [&](CWebRadioExplorerListboxItem* a, CWebRadioExplorerListboxItem* b) {
    return list->CompareItems(a, b, Item::eColRate, false) < 0;
  });
  std::vector<std::wstring> stations;
  for (CWebRadioExplorerListboxItem* row : rows)
    if (!row->IsFolder()) stations.push_back(row->GetDefinition().name);
  EXPECT_EQ(stations, (std::vector<std::wstring>{L"Zebra", L"Jazz Drei", L"Klassik Welle"}));
}

// A pin click turns a station's pin: the station stands first among the
// stations in either direction of the title sort (two pinned ones by title
// whatever the direction), the list file keeps the flag, a second click
// takes it back; a folder has no pin.
TEST_F(StationListboxTest, APinnedStationStandsFirstAndTheListFileKeepsIt) {
  auto order = [&](bool reverse) {
    std::vector<CWebRadioExplorerListboxItem*> rows;
    for (COV_OVTLCViewItem* c = list->GetChildItem(nullptr); c != nullptr; c = list->GetNextSiblingItem(c))
      rows.push_back(dynamic_cast<CWebRadioExplorerListboxItem*>(c));
    std::stable_sort(rows.begin(), rows.end(), [&](CWebRadioExplorerListboxItem* a, CWebRadioExplorerListboxItem* b) {
      return list->CompareItems(a, b, CWebRadioExplorerListboxItem::eColName, reverse) < 0;
    });
    std::vector<std::wstring> names;
    for (CWebRadioExplorerListboxItem* row : rows) names.push_back(row->GetDefinition().name);
    return names;
  };
  EXPECT_FALSE(list->TogglePin(list->FindRowOf(kRock)));
  ASSERT_TRUE(list->TogglePin(list->FindRowOf(kZebra)));
  EXPECT_EQ(order(false), (std::vector<std::wstring>{L"Favoriten", L"AC/DC", L"Pop", L"Rock", L"Zebra", L"Jazz Drei",
                                                     L"Klassik Welle"}));
  EXPECT_EQ(order(true), (std::vector<std::wstring>{L"Klassik Welle", L"Jazz Drei", L"Zebra", L"Rock", L"Pop",
                                                    L"AC/DC", L"Favoriten"}));
  ASSERT_TRUE(list->TogglePin(list->FindRowOf(kJazz)));
  EXPECT_EQ(order(false)[4], L"Jazz Drei");
  EXPECT_EQ(order(true)[0], L"Klassik Welle");
  EXPECT_EQ(order(true)[1], L"Jazz Drei") << "two pinned rows keep their title order in both directions";
  const std::string file = sonvera::testing::TestRoot() + "/pinned-stations.xml";
  ASSERT_TRUE(manager->SaveStationList(sonvera::win32::HostToMappedPath(file), false));
  const auto pinned = sonvera::testing::RunTool(
      {"xmllint", "--nonet", "--xpath", "//Station[@PinFlag='1']/@name", file});
  EXPECT_EQ(pinned.out, " name=\"Jazz Drei\"\n name=\"Zebra\"\n");
  CStationManager again;
  ASSERT_TRUE(again.LoadStationList(sonvera::win32::HostToMappedPath(file), false));
  CRadioDef zebra;
  ASSERT_TRUE(again.FindEntry(kZebra, &zebra));
  EXPECT_EQ(zebra.pinFlag, 1);
  ASSERT_TRUE(list->TogglePin(list->FindRowOf(kZebra)));
  ASSERT_TRUE(manager->FindEntry(kZebra, &zebra));
  EXPECT_EQ(zebra.pinFlag, 0);
  EXPECT_EQ(manager->GetXml().find("PinFlag=\"1\" "), std::string::npos);
}

// Entries below the list's lowest level are left out (the favourites
// stay); the level is kept in the list file.
TEST_F(StationListboxTest, EntriesBelowTheMinimumLevelAreNotListed) {
  for (const auto& [guid, level] : std::vector<std::pair<GUID, int>>{{kZebra, 3}, {kPop, 2}, {kJazz, -1}}) {
    CRadioDef entry;
    ASSERT_TRUE(manager->FindEntry(guid, &entry));
    entry.level = level;
    ASSERT_TRUE(manager->ReplaceEntry(entry));
  }
  list->Refresh();
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Favoriten", L"Rock", L"Pop", L"AC/DC", L"Klassik Welle", L"Zebra"}));
  list->SetMinimumLevel(2);
  list->Refresh();
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Favoriten", L"Pop", L"Zebra"}));
  const std::string xml = manager->GetXml();
  EXPECT_EQ(XPath(xml, "string(//Station[@name='Zebra']/@Level)"), "3");
  EXPECT_EQ(XPath(xml, "string(//Folder[@name='Pop']/@Level)"), "2");
  EXPECT_EQ(XPath(xml, "string(//Station[@name='Jazz Drei']/@Level)"), "-1");
  CStationManager again;
  ASSERT_TRUE(again.LoadStationListXml(xml, false));
  CRadioDef jazz;
  ASSERT_TRUE(again.FindEntry(kJazz, &jazz));
  EXPECT_EQ(jazz.level, -1);
}
