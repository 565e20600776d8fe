// The online section in a headless navigator: its nodes as the browser
// status reports pages, history and favourites, the page kind a container
// sees, state keys in the state file (judged by xmllint), renames and the
// start page's settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "config/RegistrySettings.h"
#include "appgui/ConfirmationDlg.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "config/CRMCounterTable.h"
#include "navigation/navigator/OnlineNodes.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"
#include "platform/mfc/Menu.h"
#include "platform/testing/Tool.h"
#include "skin/treelist/LabelDlg.h"
#include "platform/win32/base/Text.h"

using namespace navtest;

namespace {

// Stands for the tab container: asks the selected node for its page kind.
struct FakeContainer : INavigatorTree {
  void SelectionChanging(CNavigatorTree*, CNavigatorTreeNode*, CNavigatorTreeNode*, bool&) override {}
  void SelectionChanged(CNavigatorTree*, CNavigatorTreeNode*, CNavigatorTreeNode* n) override {
    auto* page = dynamic_cast<ITabPageNode*>(n);
    shown.push_back(page != nullptr && page->GetTabPageNode() == ETabPageNode::eOnline ? n : nullptr);
  }
  void Expanding(CNavigatorTree*, CNavigatorTreeNode*, bool&) override {}
  void Expanded(CNavigatorTree*, CNavigatorTreeNode*) override {}
  void Collapsing(CNavigatorTree*, CNavigatorTreeNode*, bool&) override {}
  void Collapsed(CNavigatorTree*, CNavigatorTreeNode*) override {}
  void LeftButtonDown(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void RightButtonDown(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void LeftButtonUp(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void RightButtonUp(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void DoubleClick(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void NodeNotify(CNavigatorTree*, CNavigatorTreeNode*, int) override {}
  std::vector<CNavigatorTreeNode*> shown;  // the online nodes the page was asked to show
};

std::vector<std::wstring> g_opened;

// The menus run by the nodes: their items (id, text, grayed) and the answer given.
struct MenuItem {
  UINT id;
  std::wstring text;
  bool grayed;
  bool operator==(const MenuItem& o) const { return id == o.id && text == o.text && grayed == o.grayed; }
};
std::vector<std::vector<MenuItem>> g_menus;
UINT g_menuAnswer = 0;
UINT RecordMenu(CMenu& menu, CNavigatorTree*, POINT) {
  std::vector<MenuItem> items;
  for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
    const UINT id = menu.GetMenuItemID(static_cast<int>(i));
    CString text;
    menu.GetMenuString(id, text, MF_BYCOMMAND);
    items.push_back({id, static_cast<LPCWSTR>(text), (menu.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0});
  }
  g_menus.push_back(items);
  return g_menuAnswer;
}
void RecordOpen(const wchar_t* url) { g_opened.push_back(url); }

CWebBrowserLink Link(const wchar_t* url, const wchar_t* title = L"") {
  CWebBrowserLink link;
  link.SetURL(url);
  link.SetTitle(title);
  return link;
}

void ResetSingletons() {
  if (CWebBrowserStatus* s = CWebBrowserStatus::PeekInstance()) s->OnApplicationClosing();
  if (CNavigatorTreeOnlineHomePage* h = CNavigatorTreeOnlineHomePage::PeekInstance()) h->OnApplicationClosing();
}

void SetSetting(const wchar_t* key, const wchar_t* value) {
  CRegString setting(L"ONLINE", key, L"", CJorvoDRBase::ePerUser);
  setting.Load();  // a loaded setting also stores its default
  setting = value;
  setting.Store();
}

class OnlineSection : public ::testing::Test {
 protected:
  void SetUp() override {
    ::OleInitialize(nullptr);
    calls = new COvAPCManagerGUIThread();
    calls->AddRef();
    ASSERT_TRUE(calls->CreateMessageWindow());
    SetGuiCallManager(calls);
    ResetSingletons();
    SetSetting(L"HOME_NAME", L"Lirum Start");
    SetSetting(L"HOME_URL", L"https://start.example/");
    g_opened.clear();
    CNavigatorTreeOnlineToplevelNode::OpenUrlHandler() = &RecordOpen;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 600, nullptr,
                                nullptr));
    ASSERT_TRUE(tree.CreateFromLayout(&parent, 6776, RECT{0, 0, 260, 560}, nullptr, nullptr));
    tree.AddListener(&container);
    RegisterOnlineSection();
    tree.BuildSections();
    section = dynamic_cast<CNavigatorTreeOnlineToplevelNode*>(tree.GetSection(CNavigatorTree::eSectionOnline));
    ASSERT_NE(section, nullptr);
    tree.ExpandNode(section, true);
  }
  void TearDown() override {
    tree.RemoveListener(&container);
    tree.DeleteAllItems();
    if (tree.GetSafeHwnd()) tree.DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    CNavigatorTree::SetSectionFactory(CNavigatorTree::eSectionOnline, nullptr);
    CNavigatorTreeOnlineToplevelNode::OpenUrlHandler() = nullptr;
    ResetSingletons();
    PumpCalls();
    SetGuiCallManager(nullptr);
    calls->Shutdown();
    calls->Release();
  }
  void PumpCalls() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  std::vector<std::wstring> ChildTexts(CNavigatorTreeNode* parentNode) {
    std::vector<std::wstring> out;
    for (COV_OVTLCViewItem* c = tree.GetChildItem(parentNode); c != nullptr; c = tree.GetNextSiblingItem(c))
      out.push_back(static_cast<LPCWSTR>(c->GetText()));
    return out;
  }
  CWebBrowserStatus* Status() { return CWebBrowserStatus::GetInstance(); }
  // The tree's running in-place editor, or null.
  COV_LabelDlg* RunningEdit() {
    COV_LabelDlg* found = nullptr;
    ::EnumChildWindows(
        parent.GetSafeHwnd(),
        [](HWND window, LPARAM out) -> BOOL {
          if (auto* dlg = dynamic_cast<COV_LabelDlg*>(CWnd::FromHandlePermanent(window))) {
            *reinterpret_cast<COV_LabelDlg**>(out) = dlg;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  }
  // Types the text into the running editor and commits (or cancels) it, as
  // Return (Escape) does.
  void FinishEdit(const wchar_t* text, bool cancel = false) {
    COV_LabelDlg* edit = RunningEdit();
    ASSERT_NE(edit, nullptr) << "no edit is running";
    if (text != nullptr) edit->Edit().SetWindowText(text);
    edit->EndEdit(cancel);
    PumpCalls();
    EXPECT_EQ(RunningEdit(), nullptr);
  }

  COvAPCManagerGUIThread* calls = nullptr;
  CWnd parent;
  CNavigatorTree tree;
  FakeContainer container;
  CNavigatorTreeOnlineToplevelNode* section = nullptr;
};

using Names = std::vector<std::wstring>;

}  // namespace

TEST_F(OnlineSection, TheFactoryBuildsTheSectionWithStartPageAndFavourites) {
  EXPECT_EQ(section->GetText(), L"Musik online entdecken");
  CString key;
  section->GetStateKey(key);
  EXPECT_EQ(key, L"Web");
  EXPECT_EQ(ChildTexts(section), (Names{L"Lirum Start", L"Favoriten"}));
  CNavigatorTreeOnlineNodeLirum* home = section->GetHomeNode();
  EXPECT_EQ(home->GetURL(), L"https://start.example/");
  EXPECT_TRUE(home->HasTabView());
  EXPECT_FALSE(home->HasChildren());
  EXPECT_TRUE(section->GetFavoritesNode()->HasChildren());
  EXPECT_FALSE(section->GetFavoritesNode()->HasTabView());
  EXPECT_EQ(section->GetCurrentPageNode(), nullptr);
  EXPECT_EQ(section->GetHistoryNode(), nullptr);

  // The page is asked to show the start page; the folders are never selected.
  ASSERT_TRUE(tree.SelectNode(home));
  ASSERT_EQ(container.shown.size(), 1u);
  EXPECT_EQ(container.shown[0], home);
  EXPECT_FALSE(tree.SelectNode(section->GetFavoritesNode()));
  EXPECT_FALSE(tree.SelectNode(section));
  EXPECT_EQ(tree.GetSelectedNode(), home);
}

TEST_F(OnlineSection, PagesShownBuildTheCurrentPageAndTheHistoryInOrder) {
  ASSERT_TRUE(Status()->SetCurrentLink(Link(L"https://a.example/", L"Seite A")));
  CNavigatorTreeOnlineNode* current = section->GetCurrentPageNode();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->GetURL(), L"https://a.example/");
  EXPECT_EQ(current->GetText(), L"Seite A");
  EXPECT_EQ(section->GetHistoryNode(), nullptr);  // nothing before the first page
  EXPECT_FALSE(Status()->SetCurrentLink(Link(L"https://a.example/", L"Seite A")));  // the same page again

  ASSERT_TRUE(Status()->SetCurrentLink(Link(L"https://b.example/")));
  ASSERT_TRUE(Status()->SetCurrentLink(Link(L"https://c.example/", L"C")));
  ASSERT_NE(section->GetHistoryNode(), nullptr);
  EXPECT_EQ(ChildTexts(section), (Names{L"Lirum Start", L"C", L"Verlauf", L"Favoriten"}));
  EXPECT_EQ(ChildTexts(section->GetHistoryNode()), (Names{L"Seite A", L"https://b.example/"}));
  // A hostile page is no page: nothing changes.
  EXPECT_FALSE(Status()->SetCurrentLink(Link(L"javascript:alert(1)", L"x")));
  EXPECT_EQ(current->GetURL(), L"https://c.example/");

  ASSERT_TRUE(tree.SelectNode(current));
  ASSERT_FALSE(container.shown.empty());
  EXPECT_EQ(container.shown.back(), current);

  // A reload that leaves the history empty removes its node.
  Status()->ClearHistory();
  EXPECT_EQ(section->GetHistoryNode(), nullptr);
  EXPECT_EQ(ChildTexts(section), (Names{L"Lirum Start", L"C", L"Favoriten"}));
}

TEST_F(OnlineSection, FavouritesFollowTheStatusAndAreSavedWithNumberedKeys) {
  ASSERT_TRUE(Status()->AddFavorite(Link(L"https://one.example/", L"Eins")));
  ASSERT_TRUE(Status()->AddFavorite(Link(L"https://two.example/")));  // no title: the address shows
  ASSERT_TRUE(Status()->AddFavorite(Link(L"https://three.example/", L"Drei")));
  EXPECT_FALSE(Status()->AddFavorite(Link(L"file:///etc/passwd", L"Datei")));
  EXPECT_FALSE(Status()->AddFavorite(Link(L"data:text/html,x", L"Daten")));
  CNavigatorTreeOnlineFavoritesNode* favourites = section->GetFavoritesNode();
  EXPECT_EQ(ChildTexts(favourites), (Names{L"Eins", L"https://two.example/", L"Drei"}));
  EXPECT_TRUE(tree.IsNodeExpanded(favourites));

  // Deleting from the menu goes through the status; the node leaves with its report.
  auto* second = dynamic_cast<CNavigatorTreeOnlineNode*>(tree.GetNextSiblingItem(tree.GetChildItem(favourites)));
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->OnMenuCommand(32764));
  EXPECT_EQ(Status()->GetFavorites().Links().size(), 2u);
  EXPECT_EQ(ChildTexts(favourites), (Names{L"Eins", L"Drei"}));
  EXPECT_EQ(favourites->PendingCount(), 1u);  // not deleted inside the event
  PumpCalls();
  EXPECT_EQ(favourites->PendingCount(), 0u);  // deleted on the GUI thread afterwards

  const std::string host = HostFile("online-state.xml");
  ASSERT_TRUE(tree.SaveState(WinFile("online-state.xml").c_str()));
  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", "--nonet", host});
  ASSERT_TRUE(lint.started) << "xmllint is missing";
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  const auto names = sonvera::testing::RunTool(
      {"xmllint", "--nonet", "--xpath", "concat(name(//Web/Favorites/*[1]),',',name(//Web/Favorites/*[2]),',',"
                                        "count(//Web/OnlineHome))", host});
  EXPECT_EQ(names.out.substr(0, names.out.find_last_not_of('\n') + 1), "Favorites_01,Favorites_02,1");
}

TEST_F(OnlineSection, RenamesCleanNamesAndTheAddressEditTakesOnlyWebAddresses) {
  ASSERT_TRUE(Status()->AddFavorite(Link(L"https://one.example/", L"Eins")));
  auto* node = dynamic_cast<CNavigatorTreeOnlineNode*>(tree.GetChildItem(section->GetFavoritesNode()));
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->OnMenuCommand(32765));
  EXPECT_FALSE(node->IsUrlEdit());
  FinishEdit(L"../Neu/er Name");
  EXPECT_EQ(node->GetText(), L"..Neuer Name");
  EXPECT_EQ(Status()->GetFavorites().Links()[0].GetTitle(), L"..Neuer Name");
  node->Rename(L"..", 0);  // no name: the old one stays
  EXPECT_EQ(node->GetText(), L"..Neuer Name");

  // The edits end as the tree ends them.
  ASSERT_TRUE(node->OnMenuCommand(32766));
  EXPECT_TRUE(node->IsUrlEdit());
  EXPECT_EQ(node->GetText(), L"https://one.example/");
  ASSERT_NE(RunningEdit(), nullptr);
  EXPECT_EQ(RunningEdit()->GetText(), L"https://one.example/");
  FinishEdit(L"javascript:alert(document.cookie)");
  EXPECT_FALSE(node->IsUrlEdit());
  EXPECT_EQ(node->GetURL(), L"https://one.example/");
  EXPECT_EQ(node->GetText(), L"..Neuer Name");
  ASSERT_TRUE(node->OnMenuCommand(32766));
  FinishEdit(L"https://neu.example/");
  EXPECT_EQ(node->GetURL(), L"https://neu.example/");
  EXPECT_EQ(Status()->GetFavorites().Links()[0].GetURL(), L"https://neu.example/");
  EXPECT_EQ(node->GetText(), L"..Neuer Name");
  ASSERT_TRUE(node->OnMenuCommand(32766));
  FinishEdit(L"https://verworfen.example/", true);  // a cancelled edit shows the title again
  EXPECT_FALSE(node->IsUrlEdit());
  EXPECT_EQ(node->GetText(), L"..Neuer Name");
  EXPECT_EQ(node->GetURL(), L"https://neu.example/");

  // The start page and the current page keep their texts and have no menu commands.
  ASSERT_TRUE(Status()->SetCurrentLink(Link(L"https://a.example/", L"A")));
  CNavigatorTreeOnlineNode* current = section->GetCurrentPageNode();
  current->Rename(L"Anders", 0);
  EXPECT_EQ(current->GetText(), L"A");
  EXPECT_FALSE(current->OnMenuCommand(32764));
  EXPECT_FALSE(section->GetHomeNode()->OnMenuCommand(32765));
}

TEST_F(OnlineSection, AnAddressWithoutNodeIsOpenedByTheMainWindowAndTheSelectionStays) {
  ASSERT_TRUE(Status()->AddFavorite(Link(L"https://One.Example/Page", L"Eins")));
  ASSERT_TRUE(tree.SelectNode(section->GetHomeNode()));
  EXPECT_TRUE(section->SelectForURL(L"https://one.example/page"));
  EXPECT_TRUE(section->SelectForURL(L"HTTPS://START.EXAMPLE/"));
  EXPECT_TRUE(g_opened.empty());
  EXPECT_FALSE(section->SelectForURL(L"https://elsewhere.example/"));
  EXPECT_EQ(g_opened, (std::vector<std::wstring>{L"https://elsewhere.example/"}));
  EXPECT_FALSE(section->SelectForURL(L"javascript:alert(1)"));  // never handed on
  EXPECT_EQ(g_opened.size(), 1u);
  EXPECT_EQ(tree.GetSelectedNode(), section->GetHomeNode());
}

TEST_F(OnlineSection, AddingTheCurrentPageAndReloadingFavouritesFromAFile) {
  EXPECT_FALSE(section->AddCurrentPageToFavourites());  // no current page yet
  ASSERT_TRUE(Status()->SetCurrentLink(Link(L"https://now.example/", L"Jetzt")));
  ASSERT_TRUE(section->AddCurrentPageToFavourites());
  EXPECT_TRUE(Status()->IsFavourite(Link(L"HTTPS://NOW.EXAMPLE/")));
  EXPECT_EQ(ChildTexts(section->GetFavoritesNode()), (Names{L"Jetzt"}));

  const std::wstring path = WinFile("favourites.xml");
  ASSERT_TRUE(Status()->SaveFavourites(path.c_str()));
  ASSERT_TRUE(Status()->AddFavorite(Link(L"https://later.example/", L"Später")));
  ASSERT_TRUE(Status()->LoadFavourites(path.c_str()));
  EXPECT_EQ(ChildTexts(section->GetFavoritesNode()), (Names{L"Jetzt"}));

  // A damaged file changes nothing.
  { std::ofstream(HostFile("favourites.xml"), std::ios::binary) << "<document><WebLinkList><WebLink"; }
  EXPECT_FALSE(Status()->LoadFavourites(path.c_str()));
  EXPECT_EQ(ChildTexts(section->GetFavoritesNode()), (Names{L"Jetzt"}));
  EXPECT_EQ(Status()->GetFavorites().Links().size(), 1u);
}

TEST_F(OnlineSection, TheStartPageTakesOnlyWebAddressesAndCleanNames) {
  CNavigatorTreeOnlineNodeLirum* home = section->GetHomeNode();
  EXPECT_FALSE(home->ChangeHomePage(L"Lokal", L"file:///etc/passwd"));
  EXPECT_FALSE(home->ChangeHomePage(L"Leer", L""));
  EXPECT_EQ(home->GetURL(), L"https://start.example/");
  ASSERT_TRUE(home->ChangeHomePage(L"Neue/Start\\Seite", L"https://home.example/"));
  EXPECT_EQ(home->GetText(), L"NeueStartSeite");
  EXPECT_EQ(home->GetURL(), L"https://home.example/");
  CRegString stored(L"ONLINE", L"HOME_NAME", L"", CJorvoDRBase::ePerUser);
  stored.Load();
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(stored)), L"NeueStartSeite");
}

namespace {

// What the timer does to the bookmark dialog once it runs: the fields it
// showed, then the typed values and the button that ends it.
struct BookmarkScript {
  std::wstring name, address;
  UINT button = IDOK;
  std::wstring shownName, shownAddress;
  bool seen = false;
};
BookmarkScript* g_bookmark = nullptr;

BOOL CALLBACK FindBookmark(HWND window, LPARAM out) {
  if (auto* dlg = dynamic_cast<CBookmarkDlg*>(CWnd::FromHandlePermanent(window))) {
    *reinterpret_cast<CBookmarkDlg**>(out) = dlg;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK DriveBookmark(HWND owner, UINT, UINT_PTR id, DWORD) {
  CBookmarkDlg* dialog = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), &FindBookmark, reinterpret_cast<LPARAM>(&dialog));
  if (dialog == nullptr || g_bookmark == nullptr || !::IsWindowVisible(dialog->GetSafeHwnd())) return;
  ::KillTimer(owner, id);
  g_bookmark->seen = true;
  CString name, address;
  dialog->GetNameField().GetText(name);
  dialog->GetAddressField().GetText(address);
  g_bookmark->shownName = static_cast<const wchar_t*>(name);
  g_bookmark->shownAddress = static_cast<const wchar_t*>(address);
  dialog->GetNameField().SetText(g_bookmark->name.c_str());
  dialog->GetAddressField().SetText(g_bookmark->address.c_str());
  ::PostMessageW(dialog->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(g_bookmark->button, BN_CLICKED), 0);
}

}  // namespace

TEST_F(OnlineSection, TheStartPagesMenuChangesItThroughTheBookmarkDialog) {
  CNavigatorTreeOnlineNodeLirum* home = section->GetHomeNode();
  CNavigatorTreeOnlineNode::MenuRunner tracking = CNavigatorTreeOnlineNode::ContextMenuRunner();
  CNavigatorTreeOnlineNode::ContextMenuRunner() = [](CMenu&, CNavigatorTree*, POINT) -> UINT { return 32797; };
  struct Case {
    const wchar_t* name;
    const wchar_t* address;
    UINT button;
    const wchar_t* wantName;
    const wchar_t* wantAddress;
  } cases[] = {
      // Taken, the name cleaned of separators.
      {L"Meine/Seite", L"https://neu.example/", IDOK, L"MeineSeite", L"https://neu.example/"},
      // An empty address, another scheme or Cancel change nothing.
      {L"Leer", L"", IDOK, L"MeineSeite", L"https://neu.example/"},
      {L"Skript", L"javascript:alert(1)", IDOK, L"MeineSeite", L"https://neu.example/"},
      {L"Abgebrochen", L"https://anders.example/", IDCANCEL, L"MeineSeite", L"https://neu.example/"},
  };
  std::wstring expectedShownName = L"Lirum Start", expectedShownAddress = L"https://start.example/";
  const int opened = g_crmONLINE_Homepage_Change_Open.GetValue();
  for (const Case& c : cases) {
    BookmarkScript script{c.name, c.address, c.button, {}, {}};
    g_bookmark = &script;
    ASSERT_NE(::SetTimer(parent.GetSafeHwnd(), 0x5B0, 30, &DriveBookmark), 0u);
    home->ShowContextMenu(&tree, POINT{10, 10});
    g_bookmark = nullptr;
    ASSERT_TRUE(script.seen) << "the dialog did not open";
    // The dialog showed the start page as it stood.
    EXPECT_EQ(script.shownName, expectedShownName);
    EXPECT_EQ(script.shownAddress, expectedShownAddress);
    EXPECT_EQ(std::wstring(home->GetText()), c.wantName);
    EXPECT_EQ(std::wstring(home->GetURL()), c.wantAddress);
    CRegString stored(L"ONLINE", L"HOME_URL", L"", CJorvoDRBase::ePerUser);
    stored.Load();
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(stored)), c.wantAddress);
    expectedShownName = c.wantName;
    expectedShownAddress = c.wantAddress;
  }
  EXPECT_EQ(g_crmONLINE_Homepage_Change_Open.GetValue(), opened + 4);
  CNavigatorTreeOnlineNode::ContextMenuRunner() = tracking;
}

TEST(OnlineHomePage, WithoutANameTheStartPageIsCalledStartseite) {
  ResetSingletons();
  SetSetting(L"HOME_NAME", L"");
  SetSetting(L"HOME_URL", L"");
  CNavigatorTreeOnlineHomePage* home = CNavigatorTreeOnlineHomePage::GetInstance();
  EXPECT_EQ(home->GetName(), L"Startseite");
  EXPECT_EQ(home->GetURL(), CNavigatorTreeOnlineHomePage::DefaultStartPage());
  ResetSingletons();
}

TEST_F(OnlineSection, OnlyFavouritesAndTheStartPageHaveMenusAndTheirCommandsAct) {
  const CNavigatorTreeOnlineNode::MenuRunner tracking = CNavigatorTreeOnlineNode::ContextMenuRunner();
  CNavigatorTreeOnlineNode::ContextMenuRunner() = &RecordMenu;
  g_menus.clear();
  ASSERT_TRUE(Status()->AddFavorite(Link(L"https://one.example/", L"Eins")));
  ASSERT_TRUE(Status()->SetCurrentLink(Link(L"https://a.example/", L"A")));
  ASSERT_TRUE(Status()->SetCurrentLink(Link(L"https://b.example/", L"B")));
  auto* favourite = dynamic_cast<CNavigatorTreeOnlineNode*>(tree.GetChildItem(section->GetFavoritesNode()));
  auto* visited = dynamic_cast<CNavigatorTreeNode*>(tree.GetChildItem(section->GetHistoryNode()));
  ASSERT_NE(favourite, nullptr);
  ASSERT_NE(visited, nullptr);

  section->GetCurrentPageNode()->ShowContextMenu(&tree, POINT{10, 10});
  visited->ShowContextMenu(&tree, POINT{10, 10});
  section->GetFavoritesNode()->ShowContextMenu(&tree, POINT{10, 10});
  section->GetHistoryNode()->ShowContextMenu(&tree, POINT{10, 10});
  EXPECT_TRUE(g_menus.empty());

  g_menuAnswer = 0;  // the menu closed without a choice
  favourite->ShowContextMenu(&tree, POINT{10, 10});
  ASSERT_EQ(g_menus.size(), 1u);
  EXPECT_EQ(g_menus[0], (std::vector<MenuItem>{{32764, L"Löschen", false}, {32765, L"Umbenennen", false},
                                               {32766, L"Bearbeiten", false}}));
  EXPECT_EQ(Status()->GetFavorites().Links().size(), 1u);
  g_menuAnswer = 32764;
  favourite->ShowContextMenu(&tree, POINT{10, 10});
  EXPECT_TRUE(Status()->GetFavorites().Links().empty());
  EXPECT_EQ(tree.GetChildItem(section->GetFavoritesNode()), nullptr);
  PumpCalls();

  g_menuAnswer = 32796;
  section->GetHomeNode()->ShowContextMenu(&tree, POINT{10, 10});
  ASSERT_EQ(g_menus.size(), 3u);
  EXPECT_EQ(g_menus[2], (std::vector<MenuItem>{{32796, L"Startseite anzeigen", false},
                                               {32797, L"Startseite ändern", false}}));
  EXPECT_EQ(tree.GetSelectedNode(), section->GetHomeNode());
  CNavigatorTreeOnlineNode::ContextMenuRunner() = tracking;
}

namespace {
CString HostileConfig(const wchar_t*, const wchar_t* key) {
  return std::wstring(key) == L"HomePage_URL" ? CString(L"javascript:alert(1)") : CString(L"../Mein/Radio");
}
CString GoodConfig(const wchar_t* section, const wchar_t* key) {
  if (std::wstring(section) != L"WEB") return CString();
  return std::wstring(key) == L"HomePage_URL" ? CString(L"https://config.example/") : CString();
}
}  // namespace

TEST(OnlineHomePage, EmptySettingsAreTakenFromTheConfigurationOnlyWhenSound) {
  ResetSingletons();
  SetSetting(L"HOME_NAME", L"");
  SetSetting(L"HOME_URL", L"");
  CNavigatorTreeOnlineHomePage::ConfigStringReader() = &HostileConfig;
  CNavigatorTreeOnlineHomePage* home = CNavigatorTreeOnlineHomePage::GetInstance();
  EXPECT_EQ(home->GetName(), L"..MeinRadio");
  EXPECT_EQ(home->GetURL(), CNavigatorTreeOnlineHomePage::DefaultStartPage());
  ResetSingletons();
  SetSetting(L"HOME_NAME", L"");
  CNavigatorTreeOnlineHomePage::ConfigStringReader() = &GoodConfig;
  home = CNavigatorTreeOnlineHomePage::GetInstance();
  EXPECT_EQ(home->GetName(), L"Startseite");
  EXPECT_EQ(home->GetURL(), L"https://config.example/");
  CNavigatorTreeOnlineHomePage::ConfigStringReader() = nullptr;
  ResetSingletons();
}

TEST_F(OnlineSection, ASelectedFavouriteComesBackByItsNumberedKey) {
  ASSERT_TRUE(Status()->AddFavorite(Link(L"https://one.example/", L"Eins")));
  ASSERT_TRUE(Status()->AddFavorite(Link(L"https://two.example/", L"Zwei")));
  ASSERT_TRUE(Status()->AddFavorite(Link(L"https://three.example/", L"Drei")));
  auto* second = dynamic_cast<CNavigatorTreeNode*>(tree.GetNextSiblingItem(tree.GetChildItem(section->GetFavoritesNode())));
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(tree.SelectNode(second));
  const std::wstring path = WinFile("online-select.xml");
  ASSERT_TRUE(tree.SaveState(path.c_str()));

  // The next start builds the section from the same favourites.
  CNavigatorTree other;
  ASSERT_TRUE(other.CreateFromLayout(&parent, 6777, RECT{0, 0, 260, 560}, nullptr, nullptr));
  other.BuildSections();
  auto* again = dynamic_cast<CNavigatorTreeOnlineToplevelNode*>(other.GetSection(CNavigatorTree::eSectionOnline));
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(other.LoadState(path.c_str()));
  CNavigatorTreeNode* selected = other.GetSelectedNode();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->GetText(), L"Zwei");
  EXPECT_TRUE(other.IsNodeExpanded(again->GetFavoritesNode()));
  other.DeleteAllItems();
  other.DestroyWindow();
}

TEST(OnlineHomePage, AStoredAddressThatIsNoWebAddressIsNotOpened) {
  ResetSingletons();
  SetSetting(L"HOME_NAME", L"Hand");
  SetSetting(L"HOME_URL", L"file:///etc/passwd");
  const CString before = CNavigatorTreeOnlineHomePage::DefaultStartPage();
  CNavigatorTreeOnlineHomePage::DefaultStartPage() = L"https://default.example/";
  EXPECT_EQ(CNavigatorTreeOnlineHomePage::GetInstance()->GetURL(), L"https://default.example/");
  CNavigatorTreeOnlineHomePage::DefaultStartPage() = before;
  SetSetting(L"HOME_URL", L"");
  ResetSingletons();
}

// ---- favourites, history and the browser options file ---------------------------------------------

namespace {

// Every report of the status, as text, in the order given; a report that
// names a status other than the one instance is logged as such.
struct StatusLog : IWebBrowserStatus {
  void OnFavoriteAdded(CWebBrowserStatus* s, const CWebBrowserLink& l) override { Add(s, L"+fav ", l); }
  void OnFavoriteRemoved(CWebBrowserStatus* s, const CWebBrowserLink& l) override { Add(s, L"-fav ", l); }
  void OnFavoriteChanged(CWebBrowserStatus* s, const CWebBrowserLink& l) override { Add(s, L"~fav ", l); }
  void OnFavoritesLoaded(CWebBrowserStatus* s) override {
    events.push_back(s == CWebBrowserStatus::PeekInstance() ? L"favourites loaded" : L"another status");
  }
  void OnCurrentLinkChanged(CWebBrowserStatus* s, const CWebBrowserLink& l) override { Add(s, L"=current ", l); }
  void OnHistoryAdded(const CWebBrowserLink& l) override { Add(CWebBrowserStatus::PeekInstance(), L"+hist ", l); }
  void OnHistoryRemoved(const CWebBrowserLink& l) override { Add(CWebBrowserStatus::PeekInstance(), L"-hist ", l); }
  void OnHistoryLoaded() override { events.push_back(L"history loaded"); }
  void Add(CWebBrowserStatus* s, const wchar_t* what, const CWebBrowserLink& l) {
    if (s != CWebBrowserStatus::PeekInstance() || s == nullptr)
      events.push_back(L"another status");
    else
      events.push_back(what + std::wstring(static_cast<LPCWSTR>(l.GetURL())));
  }
  std::vector<std::wstring> events;
};

CGuid FixedGuid(int n) {
  CGuid guid;
  wchar_t text[64];
  std::swprintf(text, 64, L"0f8fad5b-d9cb-469f-a165-%012d", n);
  EXPECT_TRUE(guid.FromString(text));
  return guid;
}

std::wstring Host(int n) { return L"https://host" + std::to_wstring(n) + L".example/"; }

std::map<std::wstring, std::wstring> g_profile;
CString ReadProfile(const wchar_t* section, const wchar_t* key) {
  const auto it = g_profile.find(std::wstring(section) + L"/" + key);
  return it == g_profile.end() ? CString() : CString(it->second.c_str());
}

void SetFavListProcessed(int value) {
  CRegBOOL processed(L"WebBrowserOptions", L"FavListProcessed", 0, CJorvoDRBase::ePerUser);
  processed.Load();  // a loaded setting also stores its default
  processed = value;
  processed.Store();
}
int FavListProcessed() {
  CRegBOOL processed(L"WebBrowserOptions", L"FavListProcessed", 0, CJorvoDRBase::ePerUser);
  processed.Load();
  return processed;
}

std::string Xpath(const std::string& file, const std::string& expression) {
  const auto run = sonvera::testing::RunTool({"xmllint", "--nonet", "--xpath", expression, file});
  EXPECT_TRUE(run.started) << "xmllint is missing";
  return run.out.substr(0, run.out.find_last_not_of('\n') + 1);
}

std::vector<std::wstring> Urls(const CWebBrowserLinkList& list) {
  std::vector<std::wstring> out;
  for (const CWebBrowserLink& l : list.Links()) out.push_back(static_cast<LPCWSTR>(l.GetURL()));
  return out;
}

}  // namespace

TEST_F(OnlineSection, FavouritesAndHistoryFollowTheirRulesAsACaseTable) {
  // op: 'F' add a favourite, 'R' remove a favourite, 'H' add to the
  // history; guid 0 is a link made from scratch, n a fixed identity.
  struct Step {
    char op;
    std::wstring url;
    int guid;
    bool result;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::wstring> favourites, history, events;
  };
  std::vector<Step> elevenHosts;
  for (int i = 1; i <= 11; ++i) elevenHosts.push_back({'H', Host(i), 0, true});
  std::vector<std::wstring> lastTen, elevenEvents;
  for (int i = 2; i <= 11; ++i) lastTen.push_back(Host(i));
  for (int i = 1; i <= 10; ++i) elevenEvents.push_back(L"+hist " + Host(i));
  elevenEvents.push_back(L"-hist " + Host(1));  // the oldest goes before the new one comes
  elevenEvents.push_back(L"+hist " + Host(11));
  const std::vector<Case> cases = {
      {"a favourite's address is added once (case ignored)",
       {{'F', L"https://a.example/x", 0, true}, {'F', L"HTTPS://A.EXAMPLE/x", 0, false}},
       {L"https://a.example/x"}, {}, {L"+fav https://a.example/x"}},
      {"a favourite's identity is added once",
       {{'F', L"https://a.example/", 1, true}, {'F', L"https://b.example/", 1, false}},
       {L"https://a.example/"}, {}, {L"+fav https://a.example/"}},
      {"no address or no web address enters neither list",
       {{'F', L"", 0, false}, {'H', L"", 0, false}, {'F', L"ftp://a.example/", 0, false},
        {'H', L"javascript:alert(1)", 0, false}, {'H', L"file:///etc/passwd", 0, false}},
       {}, {}, {}},
      {"removing goes by identity, not by an equal address",
       {{'F', L"https://a.example/", 1, true}, {'R', L"https://a.example/", 2, false},
        {'R', L"https://other.example/", 1, true}},
       {}, {}, {L"+fav https://a.example/", L"-fav https://a.example/"}},
      {"the history keeps one entry per host",
       {{'H', L"https://a.example/1", 0, true}, {'H', L"https://a.example/2", 0, false},
        {'H', L"http://user@A.Example:8080/3", 0, false}, {'H', L"https://b.example/", 0, true},
        {'H', L"https://www.a.example/", 0, true}},
       {}, {L"https://a.example/1", L"https://b.example/", L"https://www.a.example/"},
       {L"+hist https://a.example/1", L"+hist https://b.example/", L"+hist https://www.a.example/"}},
      {"an identity in the history is not added again",
       {{'H', L"https://a.example/", 3, true}, {'H', L"https://b.example/", 3, false}},
       {}, {L"https://a.example/"}, {L"+hist https://a.example/"}},
      {"the eleventh host drops the oldest first", elevenHosts, {}, lastTen, elevenEvents},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSingletons();
    PumpCalls();
    StatusLog log;
    Status()->AddListener(&log);
    for (const Step& s : c.steps) {
      CWebBrowserLink link = Link(s.url.c_str(), L"T");
      if (s.guid != 0) link.SetGuid(FixedGuid(s.guid));
      const bool done = s.op == 'F'   ? Status()->AddFavorite(link)
                        : s.op == 'R' ? Status()->RemoveFavorite(link)
                                      : Status()->AddToHistory(link);
      EXPECT_EQ(done, s.result) << s.op << " " << sonvera::win32::WideToUtf8(s.url);
    }
    EXPECT_EQ(Urls(Status()->GetFavorites()), c.favourites);
    EXPECT_EQ(Urls(Status()->GetHistory()), c.history);
    EXPECT_EQ(log.events, c.events);
    Status()->RemoveListener(&log);
  }
}

TEST_F(OnlineSection, IsHostInFavoritesComparesTheHostOnly) {
  ASSERT_TRUE(Status()->AddFavorite(Link(L"https://user@Www.Example.org:8443/a?b#c", L"A")));
  ASSERT_TRUE(Status()->AddFavorite(Link(L"http://[::1]:8080/x", L"B")));
  const struct {
    const wchar_t* url;
    bool in;
  } cases[] = {
      {L"http://www.example.org/other", true},   {L"HTTPS://WWW.EXAMPLE.ORG", true},
      {L"https://www.example.org./", true},      {L"https://example.org/", false},
      {L"https://www.example.org.evil.test/", false}, {L"https://evil.test/?www.example.org", false},
      {L"https://x@evil.test/www.example.org", false}, {L"http://[::1]/", true},
      {L"", false},                              {L"file:///www.example.org", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Status()->IsHostInFavorites(Link(c.url)), c.in) << sonvera::win32::WideToUtf8(c.url);
}

TEST_F(OnlineSection, TheOptionsFileKeepsFavouritesAndHistoryAcrossARestart) {
  SetFavListProcessed(1);
  ASSERT_TRUE(Status()->AddFavorite(Link(L"https://fav.example/a?x=1&y=2", L"Lieblings \"Seite\"")));
  ASSERT_TRUE(Status()->AddFavorite(Link(L"https://zwei.example/", L"Zwei")));
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(Status()->AddToHistory(Link(Host(i).c_str(), L"H")));
  const std::string host = HostFile("WebBrowserOptions.xml");
  ASSERT_TRUE(Status()->Save(WinFile("WebBrowserOptions.xml").c_str()));

  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", "--nonet", host});
  ASSERT_TRUE(lint.started) << "xmllint is missing";
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  EXPECT_EQ(Xpath(host, "concat(/document/@versionMajor,'.',/document/@versionMinor)"), "1.0");
  EXPECT_EQ(Xpath(host, "count(/document/WebBrowserStatus/WebLinkList/WebLink)"), "2");
  EXPECT_EQ(Xpath(host, "count(/document/WebBrowserHistory/WebLinkList/WebLink)"), "3");
  EXPECT_EQ(Xpath(host, "string(/document/WebBrowserStatus/WebLinkList/WebLink[1]/@URL)"),
            "https://fav.example/a?x=1&y=2");
  EXPECT_EQ(Xpath(host, "string(/document/WebBrowserStatus/WebLinkList/WebLink[1]/@Titel)"), "Lieblings \"Seite\"");
  EXPECT_EQ(Xpath(host, "string(/document/WebBrowserHistory/WebLinkList/WebLink[3]/@URL)"),
            "https://host3.example/");
  const std::string guid = Xpath(host, "string(/document/WebBrowserStatus/WebLinkList/WebLink[2]/@Guid)");
  EXPECT_EQ(guid.size(), 36u) << guid;

  // The next run: a new status reads the file; the navigator's nodes follow.
  ResetSingletons();
  PumpCalls();
  StatusLog log;
  Status()->AddListener(&log);
  ASSERT_TRUE(Status()->Load(WinFile("WebBrowserOptions.xml").c_str()));
  EXPECT_EQ(log.events, (std::vector<std::wstring>{L"favourites loaded", L"history loaded"}));
  EXPECT_EQ(Urls(Status()->GetFavorites()),
            (std::vector<std::wstring>{L"https://fav.example/a?x=1&y=2", L"https://zwei.example/"}));
  EXPECT_EQ(Urls(Status()->GetHistory()), (std::vector<std::wstring>{Host(1), Host(2), Host(3)}));
  EXPECT_EQ(sonvera::win32::WideToUtf8(static_cast<LPCWSTR>(Status()->GetFavorites().Links()[1].GetGuid().ToString())),
            guid);
  EXPECT_EQ(ChildTexts(section->GetFavoritesNode()), (Names{L"Lieblings \"Seite\"", L"Zwei"}));
  ASSERT_NE(section->GetHistoryNode(), nullptr);
  EXPECT_EQ(ChildTexts(section->GetHistoryNode()), (Names{L"H", L"H", L"H"}));
  // The rules hold for what was read: the host is in the history already.
  EXPECT_FALSE(Status()->AddToHistory(Link(L"https://host2.example/other")));
  EXPECT_FALSE(Status()->AddFavorite(Link(L"https://zwei.example/")));
  Status()->RemoveListener(&log);
}

TEST_F(OnlineSection, AMissingDamagedOrOversizedOptionsFileGivesEmptyListsAndIsKept) {
  SetFavListProcessed(1);
  const std::string host = HostFile("WebBrowserOptions.xml");
  const std::wstring path = WinFile("WebBrowserOptions.xml");
  const std::string damaged = "<document versionMajor=\"1\"><WebBrowserStatus><WebLinkList><WebLink URL=\"https://x";
  std::string oversized = "<document><WebBrowserStatus><WebLinkList>";
  while (oversized.size() <= 8u * 1024 * 1024) oversized += "<WebLink URL=\"https://big.example/\" Titel=\"B\"/>";
  oversized += "</WebLinkList></WebBrowserStatus></document>";
  const std::string doctype = "<?xml version=\"1.0\"?><!DOCTYPE document [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                              "<document><WebBrowserStatus><WebLinkList><WebLink URL=\"https://e.example/\" Titel=\"&e;\"/>"
                              "</WebLinkList></WebBrowserStatus></document>";
  const struct {
    const char* name;
    const std::string* text;  // null: no file
  } cases[] = {{"missing", nullptr}, {"damaged", &damaged}, {"oversized", &oversized}, {"document type", &doctype}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(host.c_str());
    std::remove((host + ".damaged").c_str());
    if (c.text != nullptr) std::ofstream(host, std::ios::binary) << *c.text;
    ResetSingletons();
    PumpCalls();
    ASSERT_TRUE(Status()->AddFavorite(Link(L"https://before.example/")));  // replaced by what the file gives
    StatusLog log;
    Status()->AddListener(&log);
    EXPECT_FALSE(Status()->Load(path.c_str()));
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"favourites loaded", L"history loaded"}));
    EXPECT_TRUE(Status()->GetFavorites().Links().empty());
    EXPECT_TRUE(Status()->GetHistory().Links().empty());
    EXPECT_TRUE(ChildTexts(section->GetFavoritesNode()).empty());
    if (c.text != nullptr) {
      // The user's file is kept aside whole: the save at the close cannot overwrite it.
      std::ifstream kept(host + ".damaged", std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
      EXPECT_EQ(bytes.size(), c.text->size());
      EXPECT_TRUE(bytes == *c.text);
    }
    Status()->RemoveListener(&log);
  }

  // Links that are no web addresses are left out of a sound file.
  std::ofstream(host, std::ios::binary | std::ios::trunc)
      << "<document versionMajor=\"1\" versionMinor=\"0\"><WebBrowserStatus><WebLinkList>"
         "<WebLink URL=\"javascript:alert(1)\" Titel=\"S\"/><WebLink URL=\"https://ok.example/\" Titel=\"OK\"/>"
         "</WebLinkList></WebBrowserStatus><WebBrowserHistory><WebLinkList><WebLink URL=\"file:///etc/passwd\"/>"
         "</WebLinkList></WebBrowserHistory></document>";
  ResetSingletons();
  PumpCalls();
  EXPECT_TRUE(Status()->Load(path.c_str()));
  EXPECT_EQ(Urls(Status()->GetFavorites()), (std::vector<std::wstring>{L"https://ok.example/"}));
  EXPECT_TRUE(Status()->GetHistory().Links().empty());
}

TEST_F(OnlineSection, TheOldSettingsFavouritesAreTakenOverOnce) {
  SetFavListProcessed(0);
  g_profile = {{L"WEB/FavName_03", L"Drei"},         {L"WEB/FavLink_03", L"https://drei.example/"},
               {L"WEB/FavName_05", L"Ohne Adresse"}, {L"WEB/FavLink_06", L"https://ohne-name.example/"},
               {L"WEB/FavName_07", L"Datei"},        {L"WEB/FavLink_07", L"file:///etc/passwd"},
               {L"WEB/FavName_10", L"Schon da"},     {L"WEB/FavLink_10", L"https://file.example/"},
               {L"WEB/FavName_11", L"Elf"},          {L"WEB/FavLink_11", L"https://elf.example/"}};
  CWebBrowserStatus::SetLegacyProfileReader(&ReadProfile);
  const std::string host = HostFile("WebBrowserOptions.xml");
  std::ofstream(host, std::ios::binary | std::ios::trunc)
      << "<document versionMajor=\"1\" versionMinor=\"0\"><WebBrowserStatus><WebLinkList>"
         "<WebLink URL=\"https://file.example/\" Titel=\"Aus der Datei\"/></WebLinkList></WebBrowserStatus></document>";
  const std::wstring path = WinFile("WebBrowserOptions.xml");
  ASSERT_TRUE(Status()->Load(path.c_str()));
  EXPECT_EQ(Urls(Status()->GetFavorites()),
            (std::vector<std::wstring>{L"https://file.example/", L"https://drei.example/"}));
  EXPECT_EQ(ChildTexts(section->GetFavoritesNode()), (Names{L"Aus der Datei", L"Drei"}));
  EXPECT_EQ(FavListProcessed(), 0);  // taken over only once the file holds them
  ASSERT_TRUE(Status()->Save(path.c_str()));
  EXPECT_EQ(FavListProcessed(), 1);
  EXPECT_EQ(Xpath(host, "count(//WebBrowserStatus/WebLinkList/WebLink[@URL='https://drei.example/'])"), "1");

  // The user deletes it; the old settings are not read again.
  ASSERT_TRUE(Status()->RemoveFavorite(Status()->GetFavorites().Links()[1]));
  ASSERT_TRUE(Status()->Save(path.c_str()));
  ResetSingletons();
  PumpCalls();
  ASSERT_TRUE(Status()->Load(path.c_str()));
  EXPECT_EQ(Urls(Status()->GetFavorites()), (std::vector<std::wstring>{L"https://file.example/"}));
  CWebBrowserStatus::SetLegacyProfileReader(nullptr);
}
