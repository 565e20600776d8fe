// The playlist page headless in a tab container with the default skin: its
// history entries compared as a table, the status line over the page's
// core, the search over the playlist's titles, the burn of a copy without
// unavailable entries (and the refusal without burner), the empty-state
// panel's rules, and the history stepping back to a playlist file through
// the player's playlist loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appgui/BrowseHistoryList.h"
#include "appgui/EmbeddedEmptyDlg.h"
#include "appgui/OvDropTarget.h"
#include "mainwindow/JorvoMain.h"
#include "app/PlaylistFilesConnection.h"
#include "platform/win32/user/Clipboard.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/SkinImages.h"
#include "config/CRMCounterTable.h"
#include "media/FileInfo.h"
#include "media/PlaylistSource.h"
#include "navigation/navigator/DynamicPlaylistNodes.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/DynamicPlaylists.h"
#include "navigation/navigator/PlaylistFileNodes.h"
#include "navigation/navigator/PlaylistNodes.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabViewPlaylistDB.h"
#include "navigation/tests/TabViewTestSupport.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/PlaylistFolder.h"
#include "playback/SetupPlaylist.h"
#include "playlists/views/PLVCore.h"
#include "playlists/views/PLVFilesListbox.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/treelist/TreeListViewTemplate.h"
#include "views/core/FTFVCoreBrowseInfo.h"

namespace {

namespace fs = std::filesystem;

class App : public CWinApp {
 public:
  App() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

struct Owner final : ISetupPlaylistOwner {
  int GetCrossfadeTime() override { return 0; }
  bool IsDeckPlaying(int) override { return false; }
};

void Pump() {
  MSG m;
  for (int i = 0; i < 1000 && ::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

template <class Done>
bool PumpUntil(Done done, DWORD ms = 20000) {
  const DWORD start = ::GetTickCount();
  while (!done()) {
    if (::GetTickCount() - start > ms) return false;
    Pump();
    ::Sleep(5);
  }
  return true;
}

class History : public IBrowseHistoryListener {
 public:
  History() { list.SetMaxCount(20); }
  void Browse(CBrowseFileInfo*) override {}
  CBrowseHistoryList* GetHistory() override { return &list; }
  CBrowseHistoryList list;
};

// The player's playlist loader: playlists by file path, an empty list for
// every dynamic query.
class Loader : public IPlaylistLoader {
 public:
  explicit Loader(Owner& owner) : m_owner(owner) {}
  ISetupPlaylist* LoadFromItem(const CFileInfo& record) override {
    ++fileLoads;
    auto it = byPath.find(std::wstring(record.GetPath().ToString()));
    if (it == byPath.end()) return nullptr;
    it->second->AddReference();
    return it->second;
  }
  ISetupPlaylist* LoadDynamic(IDynamicPlaylistSource*) override {
    auto* empty = new CSetupPlaylist(&m_owner, CTabViewPlaylistDB::kListId);
    empty->AddReference();
    return empty;
  }
  std::map<std::wstring, CSetupPlaylist*> byPath;
  int fileLoads = 0;

 private:
  Owner& m_owner;
};

bool IsShown(CWnd* window) { return (::GetWindowLongW(window->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE) != 0; }

// 100-ns units of a length in milliseconds.
LONGLONG Ms(LONGLONG ms) { return ms * 10000; }

class PlaylistDBPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static App* app = new App;
    (void)app;
    COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
    RegisterSkinnedControlsWithDesigner();
  }
  void SetUp() override {
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    skin = tabview_test::MakeSkin();
    SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin).c_str());
    folder = fs::path(sonvera::testing::TestRoot()) / ("plpagedb-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    SetPlaylistLoader(&loader);
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Main", WS_OVERLAPPEDWINDOW, 0, 0, 1000, 700, nullptr,
                               nullptr));
    container = CreateTabContainer(&frame, 6777, RECT{0, 0, 900, 600}, &history, nullptr);
    ASSERT_NE(container, nullptr);
    container->SetPageFactory(ETabPage::ePlaylist, [](IBrowseHistoryListener* o, CTabContainer* p) {
      return std::unique_ptr<CTabView>(new CTabViewPlaylistDB(o, p));
    });
    container->SelectionChanged(&tree, nullptr, &mainNode);
    page = dynamic_cast<CTabViewPlaylistDB*>(container->GetActiveView());
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    SetPlaylistBurner(nullptr);
    SetPlaylistBurnMessage(nullptr);
    container.reset();
    if (frame.GetSafeHwnd()) frame.DestroyWindow();
    SetPlaylistLoader(nullptr);
    for (CSetupPlaylist* p : made) p->ReleaseReference();
    SetCurrentSkinFolder(nullptr);
    CSkinImageListMgr::SetErrorReporter(nullptr);
    fs::remove_all(skin);
    fs::remove_all(folder);
  }

  CSetupPlaylist* NewPlaylist(const wchar_t* name) {
    auto* playlist = new CSetupPlaylist(&owner, CTabViewPlaylistDB::kListId);
    playlist->AddReference();
    playlist->SetTitle(name);
    made.push_back(playlist);
    return playlist;
  }
  // A playlist read from a file of the test (an empty PLS list) under `dir`.
  CSetupPlaylist* FilePlaylist(const fs::path& dir, const std::string& file) {
    fs::create_directories(dir);
    const fs::path path = dir / file;
    std::ofstream(path) << "[playlist]\nNumberOfEntries=0\nVersion=2\n";
    CSetupPlaylist* playlist = NewPlaylist(L"");
    playlist->LoadPath(sonvera::win32::HostToMappedPath(path.string()).c_str(), 0, nullptr, nullptr);
    loader.byPath[std::wstring(playlist->GetPath().ToString())] = playlist;
    return playlist;
  }
  void AddTitle(CSetupPlaylist* playlist, const wchar_t* name, LONGLONG ms, ULONGLONG bytes, bool available = true) {
    CFileInfo record;
    record.SetFileType(CFileInfo::eTypeMp3);
    record.SetPathText((std::wstring(L"C:\\Musik\\") + name + L".mp3").c_str());
    record.SetTitle(name);
    record.SetStreamLength(Ms(ms));
    record.SetFileSize(bytes);
    record.SetExists(available);
    playlist->InsertFileAt(-1, record);
  }
  std::vector<std::wstring> Titles() {
    std::vector<std::wstring> out;
    CFVFilesListbox* list = page->GetFilesListbox();
    for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextItem(i))
      if (auto* item = dynamic_cast<CPLVFileItem*>(i))
        if (list->IsItemShown(item)) out.push_back(item->GetName());
    return out;
  }
  bool Settled(size_t rows) {
    return PumpUntil([&] { return Titles().size() == rows && page->GetPlaylistCore()->IsIdle(); });
  }
  std::wstring Status() { return static_cast<const wchar_t*>(page->GetStatusText()); }

  std::string skin;
  fs::path folder;
  Owner owner;
  Loader loader{owner};
  History history;
  CWnd frame;
  CNavigatorTree tree;
  CNavigatorTreeMainPlaylistNode mainNode;
  std::unique_ptr<CTabContainer> container;
  CTabViewPlaylistDB* page = nullptr;
  std::vector<CSetupPlaylist*> made;
};

}  // namespace

// ---- history entries ----

TEST(PlaylistBrowseEntry, WhichEntriesNameTheSamePlaylist) {
  CDynamicListboxFilter* favourites = new CFavouriteSongs();
  CDynamicListboxFilter* played = new CLastPlayedSongs();
  favourites->AddRef();
  played->AddRef();
  auto entry = [&](CDynamicListboxFilter* filter, const wchar_t* path) {
    auto* e = new CBFITabViewPlaylist(nullptr, 2951, nullptr);
    if (filter != nullptr) e->SetFilter(filter);
    if (path != nullptr) e->SetPath(OvOSAL::OvPath(path));
    return e;
  };
  struct Case {
    CDynamicListboxFilter* filterA;
    const wchar_t* pathA;
    CDynamicListboxFilter* filterB;
    const wchar_t* pathB;
    bool same;
  } cases[] = {
      {favourites, nullptr, favourites, nullptr, true},
      {favourites, nullptr, played, nullptr, false},
      {favourites, nullptr, nullptr, L"C:\\Listen\\a.ovpl", false},
      {nullptr, L"C:\\Listen\\a.ovpl", favourites, nullptr, false},
      {nullptr, L"C:\\Listen\\a.ovpl", nullptr, L"c:\\listen\\A.OVPL", true},
      {nullptr, L"C:\\Listen\\a.ovpl", nullptr, L"C:\\Listen\\b.ovpl", false},
      // A filter with the same path still differs from one without filter.
      {favourites, L"C:\\Listen\\a.ovpl", nullptr, L"C:\\Listen\\a.ovpl", false},
      {nullptr, nullptr, nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    CBFITabViewPlaylist* a = entry(c.filterA, c.pathA);
    CBFITabViewPlaylist* b = entry(c.filterB, c.pathB);
    EXPECT_EQ(a->IsSame(b), c.same) << (c.pathA ? "path" : "filter") << " / " << (c.pathB ? "path" : "filter");
    EXPECT_EQ(b->IsSameAs(a), c.same);
    EXPECT_FALSE(a->IsSame(nullptr));
    a->Release();
    b->Release();
  }
  // The display name follows the filter's name or the path.
  CBFITabViewPlaylist* named = entry(favourites, nullptr);
  EXPECT_EQ(std::wstring(named->GetText()), L"Lieblingstitel");
  named->SetPath(OvOSAL::OvPath(L"C:\\Listen\\Sommer.ovpl"));
  EXPECT_EQ(std::wstring(named->GetText()), L"C:\\Listen\\Sommer.ovpl");
  EXPECT_EQ(named->GetListId(), 2951);
  EXPECT_EQ(named->GetKind(), 2951);
  // An entry of another page is never the same.
  auto* other = new CFTFVCoreBrowseInfo(nullptr, 2951, 0, nullptr);
  EXPECT_FALSE(named->IsSame(other));
  other->Release();
  named->Release();
  favourites->Release();
  played->Release();
}

// ---- the page ----

TEST_F(PlaylistDBPage, TheStatusLineNamesThePlaylistAndCountsWhatTheCoreShows) {
  EXPECT_EQ(page->GetListId(), 2951);
  EXPECT_NE(page->GetListbox(2951), nullptr);
  EXPECT_EQ(page->GetListbox(2972), nullptr);
  CSetupPlaylist* evening = NewPlaylist(L"Abendmusik");
  page->SetPlaylist(evening);
  ASSERT_TRUE(Settled(0));
  // Empty: the count only.
  EXPECT_EQ(Status(), L"Abendmusik  /  0 Titel");
  AddTitle(evening, L"Nocturne", 4 * 60 * 1000, 5000000);
  AddTitle(evening, L"Serenade", 6 * 60 * 1000, 7000000);
  ASSERT_TRUE(Settled(2));
  ASSERT_TRUE(PumpUntil([&] { return Status() != L"Abendmusik  /  0 Titel"; }));
  EXPECT_EQ(Status(), L"Abendmusik  /  " +
                          std::wstring(CTabView::FormatStatusText(2, 12000000, 10 * 60 * 1000)));
  EXPECT_EQ(page->GetPlaylist(2951), static_cast<IPlaylist*>(evening));
  EXPECT_EQ(page->GetPlaylist(2970), nullptr);
}

TEST_F(PlaylistDBPage, TheListsActivationTellsTheListenersTheListAndThePlaylist) {
  struct Listener : ITabView {
    void OnSplitterCheckClicked(bool) override {}
    void OnListActivated(CJorvoBaseListbox* l, IPlaylist* p) override {
      list = l;
      playlist = p;
      ++calls;
    }
    void OnTouchViewRequested(int, int) override {}
    CJorvoBaseListbox* list = nullptr;
    IPlaylist* playlist = nullptr;
    int calls = 0;
  } listener;
  CSetupPlaylist* shown = NewPlaylist(L"Aktiv");
  page->SetPlaylist(shown);
  page->AddListener(static_cast<ITabView*>(&listener));
  // As the list sends it to its parent (the files area passes it on).
  CWnd* area = page->GetDlgItem(CTabViewVisualization::IDC_FILES_AREA);
  ASSERT_NE(area, nullptr);
  area->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewPlaylistDB::kListId, 1), 0);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(listener.list, static_cast<CJorvoBaseListbox*>(page->GetFilesListbox()));
  EXPECT_EQ(listener.playlist, static_cast<IPlaylist*>(shown));
  // Another code of the list is no activation.
  area->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewPlaylistDB::kListId, 2), 0);
  EXPECT_EQ(listener.calls, 1);
  page->RemoveListener(static_cast<ITabView*>(&listener));
}

TEST_F(PlaylistDBPage, TheSearchNarrowsThePlaylistsRows) {
  CSetupPlaylist* list = NewPlaylist(L"Tag");
  for (const wchar_t* name : {L"Morgenrot", L"Mittagshitze", L"Abendstille"}) AddTitle(list, name, 1000, 100);
  page->SetPlaylist(list);
  ASSERT_TRUE(Settled(3));
  page->SearchFor(L"Abend");
  ASSERT_TRUE(Settled(1)) << Titles().size();
  EXPECT_EQ(Titles(), std::vector<std::wstring>{L"Abendstille"});
  page->SearchFor(L"");
  ASSERT_TRUE(Settled(3));
}

TEST_F(PlaylistDBPage, BurningHandsOnACopyWithoutTheUnavailableEntries) {
  CSetupPlaylist* list = NewPlaylist(L"Party");
  AddTitle(list, L"Eins", 1000, 10);
  AddTitle(list, L"Zwei", 1000, 10, false);
  AddTitle(list, L"Drei", 1000, 10);
  AddTitle(list, L"Vier", 1000, 10, false);
  page->SetPlaylist(list);
  ASSERT_TRUE(Settled(4));
  std::vector<std::wstring> burned;
  int kind = 0, calls = 0;
  bool ask = false;
  CSetupPlaylist* copy = nullptr;
  std::wstring name;
  SetPlaylistBurner([&](CSetupPlaylist& c, int sourceKind, bool askForMode) {
    ++calls;
    copy = &c;
    name = static_cast<const wchar_t*>(c.GetName());
    kind = sourceKind;
    ask = askForMode;
    for (int i = 0; i < c.GetCount(); ++i) burned.push_back(std::wstring(c.GetEntryFileInfo(i)->GetTitle()));
  });
  const int before = g_crmEXPORT_BurnCD_Audio_Playlist.GetValue();
  // The page's button.
  CWnd* button = page->GetDlgItem(CTabViewPlaylistDB::IDC_BURN);
  ASSERT_NE(button, nullptr);
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewPlaylistDB::IDC_BURN, BN_CLICKED),
                    reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(burned, (std::vector<std::wstring>{L"Eins", L"Drei"}));
  EXPECT_EQ(name, L"Party") << "the disc's title";
  EXPECT_EQ(kind, 12);
  EXPECT_TRUE(ask);
  EXPECT_NE(copy, list);
  // The page's playlist keeps every entry.
  EXPECT_EQ(list->GetCount(), 4);
  EXPECT_EQ(Titles().size(), 4u);
  EXPECT_EQ(g_crmEXPORT_BurnCD_Audio_Playlist.GetValue(), before + 1);

  // Without a burner the page says so and burns nothing.
  SetPlaylistBurner(nullptr);
  std::vector<std::wstring> messages;
  SetPlaylistBurnMessage([&](const std::wstring& text) { messages.push_back(text); });
  page->OnBurn();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(messages, std::vector<std::wstring>{CTabViewPlaylistDB::kNoBurnerText});
}

TEST_F(PlaylistDBPage, TheEmptyStatePanelFollowsThePlaylistKind) {
  CWnd* area = page->GetDlgItem(CTabViewVisualization::IDC_FILES_AREA);
  ASSERT_NE(area, nullptr);
  // An empty playlist file outside the auto-playlist folder: the
  // my-playlists panel covers the list.
  CSetupPlaylist* mine = FilePlaylist(folder / "Eigene", "Leer.pls");
  page->SetPlaylist(mine);
  EXPECT_EQ(page->GetEmptyPanelKind(), CEmbeddedEmptyDlg::kMyPlaylists);
  EXPECT_TRUE(page->IsPanelShown());
  EXPECT_FALSE(IsShown(area));
  // The first entry brings the list back.
  AddTitle(mine, L"Erster", 1000, 10);
  ASSERT_TRUE(Settled(1));
  EXPECT_EQ(page->GetEmptyPanelKind(), 0);
  EXPECT_FALSE(page->IsPanelShown());
  EXPECT_TRUE(IsShown(area));

  // An empty generated playlist (inside the auto-playlist folder of the
  // playlist folder): no panel.
  const OvOSAL::OvPath previousFolder = GetPlaylistFolder();
  SetPlaylistFolder(OvOSAL::OvPath(sonvera::win32::HostToMappedPath((folder / "Listen").string() + "/").c_str()));
  CSetupPlaylist* generated = FilePlaylist(folder / "Listen" / "Lirum", "Auto.pls");
  ASSERT_TRUE(IsInAutoPlaylistFolder(std::wstring(generated->GetPath().ToString())));
  page->SetPlaylist(generated);
  EXPECT_EQ(page->GetEmptyPanelKind(), 0);
  EXPECT_FALSE(page->IsPanelShown());
  EXPECT_TRUE(IsShown(area));
  // The same file name beside that folder is one of the user's own.
  CSetupPlaylist* own = FilePlaylist(folder / "Listen", "Auto.pls");
  page->SetPlaylist(own);
  EXPECT_EQ(page->GetEmptyPanelKind(), CEmbeddedEmptyDlg::kMyPlaylists);
  SetPlaylistFolder(previousFolder);

  // Dynamic lists: an empty "Lieblingstitel" shows its panel, an empty
  // "Zuletzt gespielte Titel" none.
  CNavigatorTreeDynamicPLNode favourites(new CFavouriteSongs());
  CNavigatorTreeDynamicPLNode played(new CLastPlayedSongs());
  page->ShowNode(&favourites);
  EXPECT_EQ(page->GetShownFilter(), favourites.GetFilter());
  EXPECT_EQ(page->GetEmptyPanelKind(), CEmbeddedEmptyDlg::kFavouriteSongs);
  EXPECT_TRUE(page->IsPanelShown());
  page->ShowNode(&played);
  EXPECT_EQ(page->GetEmptyPanelKind(), 0);
  EXPECT_FALSE(page->IsPanelShown());
  EXPECT_TRUE(IsShown(area));
}

TEST_F(PlaylistDBPage, TheHistoryHoldsOneEntryPerPlaylistAndStepsBackToIt) {
  CSetupPlaylist* first = FilePlaylist(folder, "Erste.pls");
  AddTitle(first, L"Alpha", 1000, 10);
  CSetupPlaylist* second = FilePlaylist(folder, "Zweite.pls");
  AddTitle(second, L"Beta", 1000, 10);
  AddTitle(second, L"Gamma", 1000, 10);
  const int start = history.list.GetCount();
  page->SetPlaylist(first);
  page->Browse(nullptr, true);
  page->Browse(nullptr, true);  // the same playlist again: no second entry
  ASSERT_EQ(history.list.GetCount(), start + 1);
  page->SetPlaylist(second);
  page->Browse(nullptr, true);
  ASSERT_EQ(history.list.GetCount(), start + 2);
  auto* back = dynamic_cast<CBFITabViewPlaylist*>(history.list.GetAt(start));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetOwner(), page);
  EXPECT_EQ(std::wstring(back->GetPath().ToString()), std::wstring(first->GetPath().ToString()));
  ASSERT_TRUE(Settled(2));
  // Stepping back loads the first playlist's file again and shows it.
  const int loads = loader.fileLoads;
  page->RestoreBrowseInfo(back);
  EXPECT_EQ(loader.fileLoads, loads + 1);
  EXPECT_EQ(page->GetOwnPlaylist(), first);
  ASSERT_TRUE(Settled(1));
  EXPECT_EQ(Titles(), std::vector<std::wstring>{L"Alpha"});
}

// The playlist's rows in the default skin's look: the page reads its list's
// tree-list template from its layout file, as the navigator does (the
// program connects the skin's reader at start, as here); without it the
// list stayed white on the dark skin.
TEST_F(PlaylistDBPage, TheListsRowsTakeTheDefaultSkinsLookFromThePagesLayout) {
  // The skin's utilities (their name table reads the templates), as the
  // program has them.
  COVGUIUtils utils;
  auto& applier = COvBaseListbox_Jorvo::ViewTemplateApplier();
  const auto before = applier;
  applier = [](COV_OVTLCView* view, COVIniFile* ini, const wchar_t* name) {
    return ApplySkinViewTemplate(view, ini, name);
  };
  // The program's own default skin, with its page layouts.
  const fs::path program = fs::read_symlink("/proc/self/exe").parent_path();
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath((program / "Skins" / "Default").string()).c_str());
  auto other = CreateTabContainer(&frame, 6778, RECT{0, 0, 900, 600}, &history, nullptr);
  ASSERT_NE(other, nullptr);
  other->SetPageFactory(ETabPage::ePlaylist, [](IBrowseHistoryListener* o, CTabContainer* p) {
    return std::unique_ptr<CTabView>(new CTabViewPlaylistDB(o, p));
  });
  other->SelectionChanged(&tree, nullptr, &mainNode);
  auto* skinned = dynamic_cast<CTabViewPlaylistDB*>(other->GetActiveView());
  ASSERT_NE(skinned, nullptr);
  CJorvoBaseListbox* list = skinned->GetListbox(CTabViewPlaylistDB::kListId);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->GetView(), nullptr);
  EXPECT_EQ(list->GetView()->GetColor(OVTLCV_COL_BKG) & 0xFFFFFF, RGB(22, 24, 30));
  EXPECT_EQ(list->GetView()->GetColor(OVTLCV_COL_TEXT) & 0xFFFFFF, RGB(220, 224, 232));
  other.reset();
  applier = before;
}

// The status line below the playlist in the default skin's colours: the
// page answers its static's colour request with the text and ground of the
// status line's section of its layout; without it the line stayed light.
TEST_F(PlaylistDBPage, TheStatusLineTakesTheDefaultSkinsColoursFromThePagesLayout) {
  const fs::path program = fs::read_symlink("/proc/self/exe").parent_path();
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath((program / "Skins" / "Default").string()).c_str());
  auto other = CreateTabContainer(&frame, 6779, RECT{0, 0, 900, 600}, &history, nullptr);
  ASSERT_NE(other, nullptr);
  other->SetPageFactory(ETabPage::ePlaylist, [](IBrowseHistoryListener* o, CTabContainer* p) {
    return std::unique_ptr<CTabView>(new CTabViewPlaylistDB(o, p));
  });
  other->SelectionChanged(&tree, nullptr, &mainNode);
  auto* page = dynamic_cast<CTabViewPlaylistDB*>(other->GetActiveView());
  ASSERT_NE(page, nullptr);
  HWND status = ::GetDlgItem(page->GetSafeHwnd(), 6998);
  ASSERT_NE(status, nullptr);
  HDC dc = ::CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  ::SetTextColor(dc, RGB(1, 2, 3));
  ::SetBkColor(dc, RGB(4, 5, 6));
  const auto brush = reinterpret_cast<HBRUSH>(
      ::SendMessageW(page->GetSafeHwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(status)));
  EXPECT_EQ(::GetTextColor(dc) & 0xFFFFFF, RGB(220, 224, 232));
  EXPECT_EQ(::GetBkColor(dc) & 0xFFFFFF, RGB(30, 34, 42));
  LOGBRUSH fill{};
  ASSERT_NE(brush, nullptr);
  ASSERT_EQ(::GetObjectW(brush, sizeof fill, &fill), static_cast<int>(sizeof fill));
  EXPECT_EQ(fill.lbColor & 0xFFFFFF, RGB(30, 34, 42));
  ::DeleteDC(dc);
  other.reset();
}

// ---- the search bar in a narrow container ----

TEST(PlaylistPageSearchBar, TheBarsWidthsFitThePageAsATable) {
  constexpr int kHeight = 22;
  int natural = 0;
  for (int w : CTabViewVisualization::kBarButtonWidths) natural += w;
  struct Case {
    int page;
    bool natural;  // the buttons keep their own widths
  };
  const Case cases[] = {{1200, true}, {900, true}, {420, true}, {400, false}, {300, false}, {120, false}, {40, false},
                        {0, false}, {-5, false}};
  for (const Case& c : cases) {
    const auto widths = CTabViewVisualization::FitSearchBar(c.page, kHeight);
    // The bar as the page lays it out: margin, field, gap, clear button,
    // gap, then each button and its gap, then the margin.
    int end = 6 + widths.search + 2 + kHeight + 8;
    int buttons = 0;
    for (int w : widths.buttons) {
      EXPECT_GE(w, 0) << c.page;
      end += w + 4;
      buttons += w;
    }
    end += 6;
    EXPECT_GE(widths.search, 0) << c.page;
    EXPECT_LE(widths.search, 240) << c.page;
    if (c.page >= 6 + 2 + kHeight + 8 + 5 * 4 + 6) { EXPECT_LE(end, c.page) << c.page; }
    EXPECT_EQ(buttons == natural, c.natural) << c.page;
    if (c.natural) { EXPECT_GE(widths.search, 60) << c.page; }
  }
  // Wide pages give the field its greatest width, a page just wide enough
  // its least.
  EXPECT_EQ(CTabViewVisualization::FitSearchBar(1200, kHeight).search, 240);
  EXPECT_EQ(CTabViewVisualization::FitSearchBar(6 + 2 + kHeight + 8 + 20 + 6 + natural + 60, kHeight).search, 60);
}

// In a narrow page the buttons are not squeezed below their captions: each
// shows at its own width or is left out, from the end of the bar.
TEST(PlaylistPageSearchBar, AButtonShowsAtItsOwnWidthOrNotAtAll) {
  constexpr int kHeight = 22;
  struct Case {
    int page;
    size_t shown;  // the buttons shown, from the first
  };
  const Case cases[] = {{1200, 5}, {420, 5}, {400, 4}, {330, 3}, {292, 3}, {250, 2}, {120, 0}, {0, 0}};
  for (const Case& c : cases) {
    const auto widths = CTabViewVisualization::FitSearchBar(c.page, kHeight);
    for (size_t i = 0; i < CTabViewVisualization::kBarButtons; ++i)
      EXPECT_EQ(widths.buttons[i], i < c.shown ? CTabViewVisualization::kBarButtonWidths[i] : 0)
          << "page " << c.page << ", button " << i;
  }
}

TEST_F(PlaylistDBPage, InANarrowContainerTheBarAndTheBurnButtonStayInsideThePage) {
  for (const int width : {900, 330, 250}) {
    container->MoveWindow(0, 0, width, 500);
    PumpUntil([] { return false; }, 50);
    RECT client{};
    page->GetClientRect(&client);
    ASSERT_GT(client.right, 0) << width;
    ASSERT_LE(client.right, width) << width;
    int previousRight = 0;
    for (const UINT id : std::initializer_list<UINT>{CTabViewFV::IDC_SEARCH_PATH, CTabViewFV::IDC_BTN_CLEAR_SEARCH, CTabViewFV::IDC_BTN_VIEWLIST,
                          CTabViewFV::IDC_BTN_VIEWCOVER, CTabViewFV::IDC_BTN_FILTER,
                          CTabViewVisualization::IDC_BTN_VIEWVISION, CTabViewVisualization::IDC_BTN_VIEWTOUCH,
                          CTabViewPlaylistDB::IDC_BURN}) {
      HWND control = ::GetDlgItem(page->GetSafeHwnd(), static_cast<int>(id));
      ASSERT_NE(control, nullptr) << id;
      // A button the bar has no room for is left out (see the bar's table
      // test); the field, its clear button, "Liste" and "Cover" always fit here.
      const bool shown = (::GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
      if (id == CTabViewFV::IDC_BTN_FILTER || id == CTabViewVisualization::IDC_BTN_VIEWVISION ||
          id == CTabViewVisualization::IDC_BTN_VIEWTOUCH) {
        if (!shown) continue;
      } else {
        EXPECT_TRUE(shown) << width << " " << id;
      }
      RECT r{};
      ::GetWindowRect(control, &r);
      ::MapWindowPoints(nullptr, page->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
      EXPECT_GE(r.left, 0) << width << " " << id;
      EXPECT_LE(r.right, client.right) << width << " " << id;
      EXPECT_GT(r.right - r.left, 0) << width << " " << id;
      // The bar's controls one after the other, none over the next.
      if (id != CTabViewPlaylistDB::IDC_BURN) {
        EXPECT_GE(r.left, previousRight) << width << " " << id;
        previousRight = r.right;
      }
    }
  }
}

// ---- drops on the empty-state panel ----

// Offers files as a data object of the player (own) or of another program
// to the page's empty-state panel: a drag over it, then a drop.
struct PanelDrop {
  HRESULT over = E_FAIL, drop = E_FAIL;
  DROPEFFECT overEffect = DROPEFFECT_NONE;
};
PanelDrop DropOnPanel(CEmbeddedEmptyDlg& panel, const std::vector<std::wstring>& paths, bool own) {
  COleDataSource* offer = own ? new COvDataObject_Jorvo : new COleDataSource;
  offer->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles(paths));
  PanelDrop result;
  result.over = panel.OnDropTargetDragOver(offer->GetInterface(), 0, POINT{5, 5}, &result.overEffect);
  DROPEFFECT effect = DROPEFFECT_LINK;
  result.drop = panel.OnDropTargetDrop(offer->GetInterface(), &effect, POINT{5, 5});
  offer->ExternalRelease();
  return result;
}

TEST_F(PlaylistDBPage, FilesDroppedOnTheEmptyPanelGoIntoTheShownPlaylist) {
  CSetupPlaylist* mine = FilePlaylist(folder / "Eigene", "Leer.pls");
  page->SetPlaylist(mine);
  ASSERT_TRUE(page->IsPanelShown());
  CEmbeddedEmptyDlg* panel = page->GetEmptyPanel();
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(panel->GetDropHandler(), nullptr);
  fs::create_directories(folder / "Musik");
  std::vector<std::wstring> paths;
  for (const char* name : {"Eins.mp3", "Zwei.mp3", "Notiz.txt"}) {
    std::ofstream(folder / "Musik" / name) << "x";
    paths.push_back(sonvera::win32::HostToMappedPath((folder / "Musik" / name).string()));
  }
  // Another program's data: neither offered nor taken.
  const PanelDrop foreign = DropOnPanel(*panel, paths, false);
  EXPECT_EQ(foreign.over, E_FAIL);
  EXPECT_EQ(foreign.drop, E_FAIL);
  EXPECT_EQ(mine->GetCount(), 0);
  // Only a text file: refused, nothing added.
  const PanelDrop text = DropOnPanel(*panel, {paths[2]}, true);
  EXPECT_EQ(text.over, E_FAIL);
  EXPECT_EQ(text.drop, E_FAIL);
  EXPECT_EQ(mine->GetCount(), 0);
  EXPECT_TRUE(page->IsPanelShown());
  // The player's own data: the two media files are linked in, in order,
  // and the list comes back in place of the panel.
  const PanelDrop taken = DropOnPanel(*panel, paths, true);
  EXPECT_EQ(taken.over, S_OK);
  EXPECT_EQ(taken.overEffect, static_cast<DROPEFFECT>(DROPEFFECT_LINK));
  EXPECT_EQ(taken.drop, S_OK);
  ASSERT_EQ(mine->GetCount(), 2);
  ASSERT_TRUE(PumpUntil([&] { return !page->IsPanelShown() && Titles().size() == 2; }));
  EXPECT_TRUE(IsShown(page->GetDlgItem(CTabViewVisualization::IDC_FILES_AREA)));
}

TEST_F(PlaylistDBPage, AShownPlaylistBecomesTheMainPlaylist) {
  CJorvoMain* main = CJorvoMain::GetInstance();
  main->ConnectPlaylistFiles(InstallPlaylistFiles(nullptr));
  ISetupPlaylist* before = main->GetMainPlaylist();
  if (before != nullptr) before->AddRef();
  CSetupPlaylist* first = FilePlaylist(folder, "Erste.pls");
  AddTitle(first, L"Alpha", 1000, 10);
  CSetupPlaylist* second = FilePlaylist(folder, "Zweite.pls");
  page->SetPlaylist(first);
  EXPECT_EQ(main->GetMainPlaylist(), static_cast<ISetupPlaylist*>(first));
  page->SetPlaylist(second);
  EXPECT_EQ(main->GetMainPlaylist(), static_cast<ISetupPlaylist*>(second));
  // The page's blank stand-in (no playlist given) leaves the main playlist.
  page->SetPlaylist(nullptr);
  EXPECT_EQ(main->GetMainPlaylist(), static_cast<ISetupPlaylist*>(second));
  EXPECT_NE(page->GetOwnPlaylist(), second);
  // The main playlist of the process again (a blank one when there was
  // none), so that none of the test's playlists stays there.
  CSetupPlaylist* blank = nullptr;
  if (before == nullptr) {
    blank = new CSetupPlaylist(nullptr, CTabViewPlaylistDB::kListId);
    blank->AddReference();
  }
  main->SetMainPlaylist(before != nullptr ? before : blank);
  if (before != nullptr) before->Release();
  if (blank != nullptr) blank->ReleaseReference();
  main->ConnectPlaylistFiles(nullptr);
}
