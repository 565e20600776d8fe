// The online section's menus on a real X server: a right click on the page
// shown in the online page's browser and on the navigator's favourite and
// start-page rows opens the skin's menu (dark, light letters; the system's
// menu is light grey), tesseract reads its rows from a screenshot, and the
// row taken by keys does its work.
#include <gtest/gtest.h>

#include "appgui/SkinImages.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "appgui/BrowseHistoryList.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/OnlineNodes.h"
#include "navigation/tabs/TabViewOnline.h"
#include "platform/com/ComApi.h"
#include "platform/com/Ole.h"
#include "platform/mfc/WinApp.h"
#include "platform/testing/Ocr.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/user/Headless.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "navigation/tabs/tests/SkinnedMenuFrame.h"
#include "skin/treelist/TreeListView.h"

namespace {

using sonvera::testing::RunTool;

// Runs the menus with two threads. The test thread pumps messages and so also runs the menu's
// modal loop, while a helper thread, which an open menu cannot block, takes the screenshot and
// types the keys. A timer callback, dispatched inside the menu's loop, announces the menu through
// g_menuSeen. RightClickMenu ties these together and returns a MenuLook, whose brightness and text
// are checked before the test looks for the row's effect in the favourites or the tree. The
// variable here overwrites the headless switch with 0 during static initialisation, ahead of the
// test bodies.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);
// The title list's picture lists are not needed here: missing ones stay
// empty without a message box.
[[maybe_unused]] const int g_quietSkinImages = (CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {}), 0);

// Adopts the constructing thread as the application's thread, so it has to be built on the thread
// that goes on to create the windows.
class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

using navtest::MenuFrame;

// Drains the whole queue before each look at the condition, so the condition sees the effect of
// everything already posted. The time limit is checked between dispatches: a modal menu opened by
// DispatchMessageW holds this function until the menu closes, however long that takes.
bool PumpUntil(const std::function<bool()>& condition, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A last look after the deadline; with 0 seconds the loop may not run at all and this alone
  // decides.
  return condition();
}

// Waits with the messages still being handled, where a plain sleep would freeze the windows. The
// wait has to stay below PumpUntil's default of 20 seconds.
void Settle(int ms = 400) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  PumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
}

// The open menu's place, taken by a timer inside the menu's loop; a helper
// thread waits for it, takes the screenshot and then types the keys.
RECT g_menuPlace{};
// Atomic because the helper thread polls it. g_menuPlace needs no such care: it is written and
// read on the test's thread.
std::atomic<bool> g_menuSeen{false};

// The menu's own loop dispatches timer messages too, so this runs while PumpUntil is stuck inside
// the menu. "#32768" is the window class of the system's popup menus.
void CALLBACK FindMenu(HWND, UINT, UINT_PTR, DWORD) {
  // The first find stands; later ticks must not replace the rectangle that belongs to the
  // screenshot.
  if (g_menuSeen) return;
  HWND popup = ::FindWindowW(L"#32768", nullptr);
  if (popup == nullptr || !::IsWindowVisible(popup)) return;
  RECT r{};
  ::GetWindowRect(popup, &r);
  // A popup lower than 10 pixels is not accepted yet; the flag stays false and the next tick, 50
  // ms later, looks again.
  if (r.bottom - r.top < 10) return;
  g_menuPlace = r;
  g_menuSeen = true;
}

// What one right click brought. The place is in screen coordinates and the shot shows the whole
// root window, so the one indexes the other directly. If no menu was seen, the place is all zero
// and this click took no picture.
struct MenuLook {
  bool seen = false;
  RECT place{};
  std::string shot;
};

// Clicks the right button at `at`, waits for a menu, photographs it and
// types `keys` (xdotool key names) into it; the menu runs modally on this
// thread, so the keys come from another.
MenuLook RightClickMenu(POINT at, const std::string& shotName, const std::vector<std::string>& keys) {
  MenuLook look;
  look.shot = sonvera::testing::ScreenshotPath(shotName);
  // Cleared before the timer starts, or the menu of an earlier call would count as this one's.
  g_menuSeen = false;
  g_menuPlace = RECT{};
  // Without a window the timer gets a fresh id, which KillTimer needs below.
  const UINT_PTR finder = ::SetTimer(nullptr, 0, 50, &FindMenu);
  std::atomic<bool> done{false};
  // Started ahead of the click, since the test thread is soon caught in the menu. If no menu shows
  // within 15 seconds it types nothing, so the keys do not land in some other window, and it still
  // sets the done flag.
  std::thread driver([&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!g_menuSeen && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (g_menuSeen) {
      // The rows are drawn once the window shows; give them a moment.
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      // The picture comes before the keys, because Return closes the menu.
      RunTool({"import", "-window", "root", look.shot});
      for (const std::string& key : keys) RunTool({"xdotool", "key", key});
    }
    done = true;
  });
  // Button 3 is the right one, and --sync lets the pointer arrive before the click. The window
  // handles the click in the pump that follows.
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(at.x), std::to_string(at.y), "click", "3"});
  // The 25 seconds outlast the helper's 15, so a menu that never opens ends in seen == false.
  PumpUntil([&] { return done.load(); }, 25);
  driver.join();
  // Handles what the closing menu left in the queue before the timer goes.
  Settle(300);
  ::KillTimer(nullptr, finder);
  look.seen = g_menuSeen;
  look.place = g_menuPlace;
  return look;
}

// Turns edges into a corner and a size: 40, 50, 240, 170 becomes 40, 50, 200 wide and 120 high.
double LighterThan(const std::string& shot, const RECT& r, int percent) {
  return sonvera::testing::GreyShare(shot, percent, false, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The skin's menu: mostly dark, with light letters but no light ground.
void ExpectSkinnedLook(const MenuLook& look) {
  // Greys between 35 and 65 percent count for neither share. With 75% of the pixels below 35 and
  // 8% above 65 the menu passes (0.75 and 0.08); with 90% above 65 the dark share is at most 0.10
  // and the light one too high, so it fails twice.
  const double light = LighterThan(look.shot, look.place, 65);
  const double darkOrMid = 1.0 - LighterThan(look.shot, look.place, 35);
  EXPECT_GT(darkOrMid, 0.6) << "a dark ground; light share " << light;
  EXPECT_GT(light, 0.01) << "light letters";
  EXPECT_LT(light, 0.4) << "not the system's light menu";
}

std::string MenuText(const MenuLook& look) {
  // Reads just the menu's rectangle, so words of the page behind it cannot satisfy a check. A
  // failed read is recorded and the text is returned all the same.
  const sonvera::testing::OcrText read =
      sonvera::testing::ReadPictureText(look.shot, look.place.left, look.place.top,
                                        look.place.right - look.place.left, look.place.bottom - look.place.top);
  EXPECT_TRUE(read.ok) << read.error;
  return read.text;
}

// A missing display or tool is a failure here, not a skip. The && chain gives a non-zero exit code
// as soon as one tool is absent.
void NeedTools() {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  ASSERT_EQ(0, RunTool({"sh", "-c", "command -v xdotool && command -v import && command -v convert && "
                                    "command -v tesseract"})
                   .exitCode)
      << "xdotool, ImageMagick and tesseract are needed";
}

// Installed as the page's connection test, so the loopback page does not depend on a real
// connection.
bool Connected() { return true; }

class Owner : public IBrowseHistoryListener {
 public:
  void Browse(CBrowseFileInfo*) override {}
  CBrowseHistoryList* GetHistory() override { return &history; }
  CBrowseHistoryList history;
};

using sonvera::inet::testing::LoopbackServer;

// Answers any path with the same page, naming the path in its text. The length is counted in bytes
// of the finished body.
void Site(LoopbackServer&, int fd, const LoopbackServer::Request& r) {
  const std::string body = "<html><head><title>Menuseite</title></head><body><p>Seite " + r.Path() +
                           "</p><p>Noch eine Zeile</p></body></html>";
  LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

TEST(OnlineMenusX11, ARightClickOnThePageOpensTheSkinsMenuWhoseFirstRowKeepsThePage) {
  (void)g_useDisplay;
  NeedTools();
  static TestApp* app = new TestApp;
  (void)app;
  auto* calls = new COvAPCManagerGUIThread();
  calls->AddRef();
  ASSERT_TRUE(calls->CreateMessageWindow());
  SetGuiCallManager(calls);
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  CTabViewOnline::InternetConnectionTest() = &Connected;
  LoopbackServer site{&Site};
  const std::wstring address = sonvera::win32::Utf8ToWide(site.Url("/menu"));
  {
    MenuFrame frame;
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Online", WS_POPUP | WS_VISIBLE, 40, 40, 900, 640, nullptr,
                               nullptr));
    // Declared before the page, which holds its address, so that it outlives the page even when an
    // ASSERT leaves the block early.
    Owner owner;
    auto page = std::make_unique<CTabViewOnline>(&owner, &frame);
    ASSERT_TRUE(page->CreatePage(&frame));
    page->MoveWindow(0, 0, 900, 640);
    page->ShowWindow(SW_SHOW);
    page->Navigate(address.c_str());
    // Not loading is no proof by itself, as it may also hold before the navigation starts; the
    // address has to match as well.
    ASSERT_TRUE(PumpUntil([&] {
      return !page->GetBrowserDlg().IsLoading() &&
             std::wstring(static_cast<const wchar_t*>(page->GetBrowserDlg().GetLocationURL())) == address;
    })) << "the page did not load";
    Settle();

    // The status object is shared by the process, so the test compares with this count and not
    // with a fixed number.
    const size_t favourites = CWebBrowserStatus::GetInstance()->GetFavorites().Links().size();
    RECT browser{};
    ::GetWindowRect(page->GetBrowserDlg().GetSafeHwnd(), &browser);
    ASSERT_GT(browser.bottom - browser.top, 60) << "the browser pane has no room";
    const POINT inside{browser.left + 200, (browser.top + browser.bottom) / 2};
    // Down marks the first row and Return takes it.
    const MenuLook look = RightClickMenu(inside, "online-page-menu.png", {"Down", "Return"});
    ASSERT_TRUE(look.seen) << "no menu opened on the right click";
    // It opens where the click was.
    EXPECT_LE(std::abs(look.place.left - inside.x), 4);
    EXPECT_LE(std::abs(look.place.top - inside.y), 4);
    ExpectSkinnedLook(look);
    const std::string text = MenuText(look);
    EXPECT_TRUE(sonvera::testing::TextShows(text, "Neu laden")) << text;
    EXPECT_TRUE(sonvera::testing::TextShows(text, "Favoriten hinzuf", 2)) << text;
    // The first row made the shown page a favourite.
    ASSERT_TRUE(PumpUntil([&] {
      return CWebBrowserStatus::GetInstance()->GetFavorites().Links().size() == favourites + 1;
    })) << "the first row added no favourite";
    EXPECT_EQ(std::wstring(CWebBrowserStatus::GetInstance()->GetFavorites().Links().back().GetURL()), address);

    // The page goes before its parent frame, and both before the call manager and COM are shut
    // down below.
    page->DestroyWindow();
    page.reset();
    frame.DestroyWindow();
  }
  CTabViewOnline::InternetConnectionTest() = nullptr;
  Settle(100);
  SetGuiCallManager(nullptr);
  calls->Shutdown();
  calls->Release();
  CoUninitialize();
}

CWebBrowserLink Link(const wchar_t* url, const wchar_t* title) {
  CWebBrowserLink link;
  link.SetURL(url);
  link.SetTitle(title);
  return link;
}

TEST(OnlineMenusX11, TheFavouriteAndStartPageRowsOpenTheSkinsMenusAndTheirRowsAct) {
  (void)g_useDisplay;
  NeedTools();
  static TestApp* app = new TestApp;
  (void)app;
  ::OleInitialize(nullptr);
  auto* calls = new COvAPCManagerGUIThread();
  calls->AddRef();
  ASSERT_TRUE(calls->CreateMessageWindow());
  SetGuiCallManager(calls);
  // An empty handler keeps a chosen row from opening a real address.
  CNavigatorTreeOnlineToplevelNode::OpenUrlHandler() = [](const wchar_t*) {};
  {
    MenuFrame frame;
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Navigator", WS_POPUP | WS_VISIBLE, 40, 40, 320, 600,
                               nullptr, nullptr));
    CNavigatorTree tree;
    ASSERT_TRUE(tree.CreateFromLayout(&frame, 6776, RECT{0, 0, 300, 580}, nullptr, nullptr));
    // Has to come before BuildSections, which makes the online section from what is registered by
    // then.
    RegisterOnlineSection();
    tree.BuildSections();
    auto* section = dynamic_cast<CNavigatorTreeOnlineToplevelNode*>(tree.GetSection(CNavigatorTree::eSectionOnline));
    ASSERT_NE(section, nullptr);
    tree.ExpandNode(section, true);
    CWebBrowserStatus* status = CWebBrowserStatus::GetInstance();
    ASSERT_TRUE(status->AddFavorite(Link(L"https://menu.example/", L"Menufavorit")));
    tree.ExpandNode(section->GetFavoritesNode(), true);
    Settle();
    auto* favourite = dynamic_cast<CNavigatorTreeOnlineNode*>(tree.GetChildItem(section->GetFavoritesNode()));
    ASSERT_NE(favourite, nullptr);
    COV_OVTLCView* view = tree.GetView();
    // Row rectangles are in the view's coordinates while xdotool clicks on the screen. A row from
    // 40 to 60 at left 0 gives the view point 60, 50, which is then converted.
    auto rowPoint = [&](COV_OVTLCViewItem* item) {
      RECT r{};
      EXPECT_TRUE(view->GetItemRect(item, &r));
      POINT p{r.left + 60, (r.top + r.bottom) / 2};
      view->ClientToScreen(&p);
      return p;
    };

    // The favourite's menu: its first row, "Löschen", removes it.
    const size_t before = status->GetFavorites().Links().size();
    const MenuLook favouriteMenu = RightClickMenu(rowPoint(favourite), "online-favourite-menu.png", {"Down", "Return"});
    ASSERT_TRUE(favouriteMenu.seen) << "no menu opened on the favourite";
    ExpectSkinnedLook(favouriteMenu);
    const std::string favouriteText = MenuText(favouriteMenu);
    EXPECT_TRUE(sonvera::testing::TextShows(favouriteText, "Umbenennen")) << favouriteText;
    EXPECT_TRUE(sonvera::testing::TextShows(favouriteText, "Bearbeiten")) << favouriteText;
    // Adding one on the left avoids subtracting from an unsigned count.
    ASSERT_TRUE(PumpUntil([&] { return status->GetFavorites().Links().size() + 1 == before; }))
        << "\"Löschen\" removed no favourite";

    // The start page's menu: its first row shows the start page.
    CNavigatorTreeOnlineNodeLirum* home = section->GetHomeNode();
    ASSERT_NE(home, nullptr);
    // The start page must not be selected yet, or the last check would pass without the menu's
    // doing.
    ASSERT_NE(tree.GetSelectedNode(), home);
    const MenuLook homeMenu = RightClickMenu(rowPoint(home), "online-startpage-menu.png", {"Down", "Return"});
    ASSERT_TRUE(homeMenu.seen) << "no menu opened on the start page";
    ExpectSkinnedLook(homeMenu);
    const std::string homeText = MenuText(homeMenu);
    EXPECT_TRUE(sonvera::testing::TextShows(homeText, "Startseite anzeigen")) << homeText;
    EXPECT_TRUE(sonvera::testing::TextShows(homeText, "Startseite \u00e4ndern", 2)) << homeText;
    EXPECT_TRUE(PumpUntil([&] { return tree.GetSelectedNode() == home; })) << "the start page was not shown";

    tree.DeleteAllItems();
    tree.DestroyWindow();
    frame.DestroyWindow();
  }
  // The section factory and the handler are static and outlast the test, so they are reset here.
  CNavigatorTree::SetSectionFactory(CNavigatorTree::eSectionOnline, nullptr);
  CNavigatorTreeOnlineToplevelNode::OpenUrlHandler() = nullptr;
  if (CWebBrowserStatus* s = CWebBrowserStatus::PeekInstance()) s->OnApplicationClosing();
  Settle(100);
  SetGuiCallManager(nullptr);
  calls->Shutdown();
  calls->Release();
}

}  // namespace
