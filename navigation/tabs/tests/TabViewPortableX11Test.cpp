// The portable page on a real X server with the default skin, opened from
// the navigator's player node of a fake player whose storage is a folder:
// saved as pictures for a person to look at (the page, and the whole
// screen taken with ImageMagick's import), and judged with ImageMagick:
// the list's rows are drawn in its upper part, its lower part is one flat
// background, and the status line shows text; a real double click
// (xdotool) on a folder row opens the folder; real keys go up, delete and
// rename rows on the player.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>
#include <atomic>
#include <utility>
#include <vector>

#include "appgui/SkinImages.h"
#include "navigation/navigator/DeviceNodes.h"
#include "navigation/navigator/FolderNodes.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/tests/FolderPortableDevice.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabViewPortable.h"
#include "navigation/tests/TabViewTestSupport.h"
#include "platform/com/Ole.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/Menu.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/treelist/TreeListView.h"
#include "views/lists/ExplorerListbox.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

class X11App : public CWinApp {
 public:
  X11App() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

void Pump() {
  MSG m;
  for (int i = 0; i < 500 && ::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

bool PumpUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// The number of colours ImageMagick counts in a part of a picture.
int ColoursIn(const std::string& png, int x, int y, int w, int h) {
  const auto run = sonvera::testing::RunTool(
      {"convert", png, "-crop", std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
                                    std::to_string(y),
       "+repage", "-format", "%k", "info:"});
  return run.exitCode == 0 ? std::atoi(run.out.c_str()) : -1;
}

// The share of a screen picture's part that ImageMagick finds darker than
// 35 % grey, and the share lighter than 65 %.
std::pair<double, double> DarkAndLightShares(const std::string& png, const RECT& r) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  return {sonvera::testing::GreyShare(png, 35, true, r.left, r.top, w, h),
          sonvera::testing::GreyShare(png, 65, false, r.left, r.top, w, h)};
}

// A top-level window that measures and draws the skinned menus it owns, as
// the program's main window (a skinned dialog) does.
class MenuFrame : public CWnd {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_MEASUREITEM && wParam == 0 &&
        COV_Menu::RouteMeasureItem(this, reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)))
      return TRUE;
    if (message == WM_DRAWITEM && wParam == 0 && COV_Menu::RouteDrawItem(this, reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)))
      return TRUE;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The row menu as the page opens it, seen from a timer inside its loop:
// its window's place and a screen picture with it; then it is closed.
struct OpenRowMenu {
  POINT at{};
  RECT place{};
  std::string picture;
  bool seen = false;
};
OpenRowMenu g_rowMenu;

TEST(PortableX11, ThePortablePageShowsAPlayersFolder) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static X11App* app = new X11App;
  (void)app;
  ::OleInitialize(nullptr);
  RegisterSkinnedControlsWithDesigner();
  COVGUIUtils utils;
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  const std::string skin = tabview_test::MakeSkin();
  // The page's layout of the default skin, with the list ground it names.
  tabview_test::CopyDefaultDialogFiles(skin, {"TabViewPortable.ini", "ListGround.bmp"});
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin).c_str());

  navtest::PostedCalls gui;
  SetGuiThreadCalls(&gui);
  navtest::FolderPortableManager manager;
  SetPortableDeviceManager(&manager);
  CNavigatorTreeDeviceToplevelNode::Register();
  RegisterFolderNodes();

  const std::filesystem::path storage = sonvera::testing::TestRoot() + "/portable-x11/player";
  std::filesystem::remove_all(storage);
  std::filesystem::create_directories(storage / "Alben");
  std::filesystem::create_directories(storage / "Podcasts");
  for (const char* name : {"Abendlied.mp3", "Morgenrot.mp3", "Zugabe.ogg"}) {
    std::ofstream out(storage / name);
    out << std::string(4096, 'x');
  }
  auto device = std::make_unique<navtest::FolderPortableDevice>(storage, L"WPD: Walkman", L"usb\\walkman",
                                                                CPortableIdentity{1, 2, 3});
  device->capacity = 2ull * 1024 * 1024 * 1024;

  MenuFrame frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 960, 520,
                             nullptr, nullptr));
  CNavigatorTree tree;
  ASSERT_TRUE(tree.CreateFromLayout(&frame, 6776, RECT{0, 0, 260, 480}, nullptr, nullptr));
  auto* section = new CNavigatorTreeDeviceToplevelNode(&tree);
  ASSERT_TRUE(tree.AddSection(CNavigatorTree::eSectionDevices, section));
  tree.ExpandNode(section, true);
  manager.Report({device.get()});
  CNavigatorTreePortableNode* player = section->FindPortableNode(nullptr, CPortableIdentity{1, 2, 3});
  ASSERT_NE(player, nullptr);

  std::unique_ptr<CTabContainer> container = CreateTabContainer(&frame, 6777, RECT{262, 0, 940, 480}, nullptr, nullptr);
  ASSERT_NE(container, nullptr);
  container->SetPageFactory(ETabPage::ePortable, [](IBrowseHistoryListener* owner, CTabContainer* c) {
    return std::unique_ptr<CTabView>(new CTabViewPortable(owner, c));
  });
  tree.AddListener(container.get());
  ASSERT_TRUE(tree.SelectNode(player));
  auto* page = dynamic_cast<CTabViewPortable*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  CPortableListbox* list = page->GetPortableListbox();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetRowNames().size(), 5u);
  ::RedrawWindow(frame.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();

  const std::string png = sonvera::testing::ScreenshotPath("portable-page.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(page->GetSafeHwnd(), png));
  // "Neuer Ordner", "Aufwärts" and "Einstellungen" are the skin's buttons:
  // dark faces with light letters.
  for (UINT id : {static_cast<UINT>(CTabViewPortable::IDC_BTN_NEW_FOLDER), static_cast<UINT>(CTabViewPortable::IDC_PARENT_FOLDER),
                  static_cast<UINT>(CTabViewPortable::IDC_PORTABLE_SETTINGS)}) {
    HWND button = ::GetDlgItem(page->GetSafeHwnd(), static_cast<int>(id));
    ASSERT_NE(button, nullptr) << id;
    const tabview_test::FaceShares face = tabview_test::Face(page->GetSafeHwnd(), button);
    EXPECT_GT(face.dark, 0.5) << id << ": dark " << face.dark << " light " << face.light;
    EXPECT_GT(face.light, 0.01) << id << ": dark " << face.dark << " light " << face.light;
  }
  // The picture is the frame's whole surface.
  RECT pageRect{}, listRect{};
  ::GetWindowRect(frame.GetSafeHwnd(), &pageRect);
  ::GetWindowRect(list->GetSafeHwnd(), &listRect);
  const int lx = listRect.left - pageRect.left, ly = listRect.top - pageRect.top;
  const int lw = listRect.right - listRect.left, lh = listRect.bottom - listRect.top;
  ASSERT_GT(lh, 200);
  // The rows below the header: text in several colours.
  EXPECT_GT(ColoursIn(png, lx + 4, ly + 22, lw - 30, 80), 2);
  // Below them the list is one background.
  EXPECT_EQ(ColoursIn(png, lx + 4, ly + lh / 2 + 40, lw - 30, lh / 2 - 60), 1);
  // The status line below the list carries its text.
  EXPECT_GT(ColoursIn(png, lx + 4, ly + lh + 3, 300, 14), 1);
  EXPECT_NE(std::wstring(static_cast<const wchar_t*>(page->GetStatusText())).find(L"3 Titel"), std::wstring::npos);

  // The whole screen as the X server shows it, navigator and page.
  const std::string screen = sonvera::testing::ScreenshotPath("portable-page-screen.png");
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  const auto shot = sonvera::testing::RunTool({"import", "-display", display, "-window", "root", screen});
  EXPECT_EQ(shot.exitCode, 0) << shot.err;
  EXPECT_GT(ColoursIn(screen, 20, 20, 900, 480), 8);

  // A real double click on the first row ("Alben") opens that folder.
  COV_OVTLCViewItem* first = list->GetChildItem(nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(first->GetText())), L"Alben");
  RECT row{};
  ASSERT_TRUE(list->GetView()->GetItemRect(first, &row));
  POINT at{row.left + 20, (row.top + row.bottom) / 2};
  ::ClientToScreen(list->GetView()->GetControlHwnd(), &at);
  const auto click = sonvera::testing::RunTool({"xdotool", "mousemove", "--sync", std::to_string(at.x),
                                                std::to_string(at.y), "click", "--repeat", "2", "--delay", "80", "1"});
  EXPECT_EQ(click.exitCode, 0) << click.err;
  EXPECT_TRUE(PumpUntil([&] { return list->GetCurrentFolder() == L"\\Alben"; }))
      << static_cast<LPCWSTR>(list->GetCurrentFolder());
  EXPECT_TRUE(list->GetRowNames().empty());  // an empty folder on the player
  EXPECT_NE(std::wstring(static_cast<const wchar_t*>(page->GetStatusText())).find(L"\\Alben  /  0 Titel"),
            std::wstring::npos);

  // Real keys in the list: Backspace goes back to the root; a clicked row
  // goes with Delete once the question is answered, another one gets a new
  // name with F2, and the page shows the player's folder as it now is.
  auto key = [](const char* name) {
    const auto run = sonvera::testing::RunTool({"xdotool", "key", "--delay", "60", name});
    EXPECT_EQ(run.exitCode, 0) << run.err;
  };
  auto clickRow = [&](const wchar_t* name) {
    for (COV_OVTLCViewItem* c = list->GetChildItem(nullptr); c != nullptr; c = list->GetNextSiblingItem(c)) {
      if (c->GetText() != name) continue;
      RECT r{};
      if (!list->GetView()->GetItemRect(c, &r)) return false;
      POINT p{r.left + 20, (r.top + r.bottom) / 2};
      ::ClientToScreen(list->GetView()->GetControlHwnd(), &p);
      return sonvera::testing::RunTool({"xdotool", "mousemove", "--sync", std::to_string(p.x), std::to_string(p.y),
                                        "click", "1"})
                 .exitCode == 0;
    }
    return false;
  };
  auto pumpAll = [&](const std::function<bool()>& condition) {
    return PumpUntil([&] {
      gui.RunPosted();
      return condition();
    });
  };
  key("BackSpace");
  EXPECT_TRUE(pumpAll([&] { return list->GetCurrentFolder() == L"\\"; }))
      << static_cast<LPCWSTR>(list->GetCurrentFolder());
  ASSERT_TRUE(pumpAll([&] { return list->GetRowNames().size() == 5u; }));
  auto savedQuestion = CPortableListbox::AskQuestion();
  auto savedName = CPortableListbox::AskName();
  std::vector<std::wstring> questions;
  CPortableListbox::AskQuestion() = [&](const wchar_t* text) {
    questions.push_back(text);
    return true;
  };
  CPortableListbox::AskName() = [](const wchar_t*, CString& name) {
    name = L"Abendrot";
    return true;
  };
  ASSERT_TRUE(clickRow(L"Zugabe.ogg"));
  Pump();
  key("Delete");
  EXPECT_TRUE(pumpAll([&] { return !std::filesystem::exists(storage / "Zugabe.ogg"); }));
  EXPECT_EQ(questions, std::vector<std::wstring>{L"Wollen Sie die markierten Dateien wirklich löschen?"});
  ASSERT_TRUE(clickRow(L"Morgenrot.mp3"));
  Pump();
  key("F2");
  EXPECT_TRUE(pumpAll([&] { return std::filesystem::exists(storage / "Abendrot.mp3"); }));
  EXPECT_FALSE(std::filesystem::exists(storage / "Morgenrot.mp3"));
  EXPECT_EQ(std::filesystem::file_size(storage / "Abendrot.mp3"), 4096u);
  EXPECT_TRUE(pumpAll([&] {
    return list->GetRowNames() == std::vector<CString>{L"Alben", L"Podcasts", L"Abendlied.mp3", L"Abendrot.mp3"};
  }));
  CPortableListbox::AskQuestion() = savedQuestion;
  CPortableListbox::AskName() = savedName;
  ::RedrawWindow(frame.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
  const std::string after = sonvera::testing::ScreenshotPath("portable-page-after-keys.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(page->GetSafeHwnd(), after));
  // Four rows of text now, the fifth row's place is background.
  EXPECT_GT(ColoursIn(after, lx + 4, ly + 22, lw - 30, 60), 2);

  // The row menu ("Importieren in Musiksammlung", "Kopieren nach...", ...)
  // is the skin's: a dark menu with light letters, as the other lists'
  // item menus; the system's menu is light grey.
  ASSERT_TRUE(clickRow(L"Abendlied.mp3"));
  Pump();
  {
    COV_OVTLCViewItem* row = list->GetChildItem(nullptr);
    while (row != nullptr && row->GetText() != L"Abendlied.mp3") row = list->GetNextSiblingItem(row);
    ASSERT_NE(row, nullptr);
    RECT r{};
    ASSERT_TRUE(list->GetView()->GetItemRect(row, &r));
    g_rowMenu = OpenRowMenu{};
    g_rowMenu.at = POINT{r.left + 40, (r.top + r.bottom) / 2};
    ::ClientToScreen(list->GetView()->GetControlHwnd(), &g_rowMenu.at);
    g_rowMenu.picture = sonvera::testing::ScreenshotPath("portable-row-menu.png");
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 400, [](HWND, UINT, UINT_PTR id, DWORD) {
      OpenRowMenu& m = g_rowMenu;
      HWND popup = ::WindowFromPoint(POINT{m.at.x + 20, m.at.y + 10});
      wchar_t name[16] = {};
      if (m.seen || popup == nullptr || ::GetClassNameW(popup, name, 16) == 0 || std::wstring(name) != L"#32768") return;
      m.seen = true;
      ::KillTimer(nullptr, id);
      ::GetWindowRect(popup, &m.place);
      sonvera::testing::RunTool({"import", "-window", "root", m.picture});
      ::EndMenu();
    });
    const UINT_PTR guard = ::SetTimer(nullptr, 0, 15000, [](HWND, UINT, UINT_PTR, DWORD) { ::EndMenu(); });
    EXPECT_TRUE(list->OnContextMenu(g_rowMenu.at));
    Pump();
    ::KillTimer(nullptr, timer);
    ::KillTimer(nullptr, guard);
    ASSERT_TRUE(g_rowMenu.seen) << "no menu opened";
    const auto [dark, light] = DarkAndLightShares(g_rowMenu.picture, g_rowMenu.place);
    EXPECT_GT(dark, 0.6) << "dark " << dark << " light " << light;
    EXPECT_GT(light, 0.01) << "dark " << dark << " light " << light;
    EXPECT_LT(light, 0.4) << "dark " << dark << " light " << light;
    // Ten entries and two separators: a menu as tall as the skin's rows.
    EXPECT_GT(g_rowMenu.place.bottom - g_rowMenu.place.top, 120);
  }

  list->Release();
  tree.RemoveListener(container.get());
  container.reset();
  tree.DeleteAllItems();
  tree.DestroyWindow();
  frame.DestroyWindow();
  gui.RunPosted();
  SetPortableDeviceManager(nullptr);
  SetGuiThreadCalls(nullptr);
  SetCurrentSkinFolder(nullptr);
  CSkinImageListMgr::SetErrorReporter(nullptr);
  device.reset();
  std::filesystem::remove_all(skin);
}

// A real mouse drag (xdotool: press on a row, move in small steps as a hand
// does, release) of a player's file row onto the explorer's list of a
// local folder beside the page: the file is copied there off the player,
// byte for byte, and stays on the player.
TEST(PortableX11, ARowDraggedOntoTheExplorersFolderIsCopiedThere) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static X11App* app = new X11App;
  (void)app;
  ::OleInitialize(nullptr);
  RegisterSkinnedControlsWithDesigner();
  COVGUIUtils utils;
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  const std::string skin = tabview_test::MakeSkin();
  tabview_test::CopyDefaultDialogFiles(skin, {"TabViewPortable.ini", "ListGround.bmp"});
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin).c_str());

  navtest::PostedCalls gui;
  SetGuiThreadCalls(&gui);
  navtest::FolderPortableManager manager;
  SetPortableDeviceManager(&manager);
  CNavigatorTreeDeviceToplevelNode::Register();
  RegisterFolderNodes();

  const std::filesystem::path base = sonvera::testing::TestRoot() + "/portable-x11-drag";
  std::filesystem::remove_all(base);
  const std::filesystem::path storage = base / "player", local = base / "local";
  std::filesystem::create_directories(storage / "Alben");
  std::filesystem::create_directories(local);
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>((i * 131 + i / 7) & 0xFF);
  std::ofstream(storage / "Morgenrot.mp3", std::ios::binary) << bytes;
  std::ofstream(storage / "Abendlied.mp3", std::ios::binary) << "abend";
  auto device = std::make_unique<navtest::FolderPortableDevice>(storage, L"WPD: Walkman", L"usb\\walkman",
                                                                CPortableIdentity{1, 2, 4});
  device->capacity = 2ull * 1024 * 1024 * 1024;

  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 1320, 520,
                             nullptr, nullptr));
  CNavigatorTree tree;
  ASSERT_TRUE(tree.CreateFromLayout(&frame, 6776, RECT{0, 0, 260, 480}, nullptr, nullptr));
  auto* section = new CNavigatorTreeDeviceToplevelNode(&tree);
  ASSERT_TRUE(tree.AddSection(CNavigatorTree::eSectionDevices, section));
  tree.ExpandNode(section, true);
  manager.Report({device.get()});
  CNavigatorTreePortableNode* player = section->FindPortableNode(nullptr, CPortableIdentity{1, 2, 4});
  ASSERT_NE(player, nullptr);
  std::unique_ptr<CTabContainer> container = CreateTabContainer(&frame, 6777, RECT{262, 0, 940, 480}, nullptr, nullptr);
  ASSERT_NE(container, nullptr);
  container->SetPageFactory(ETabPage::ePortable, [](IBrowseHistoryListener* owner, CTabContainer* c) {
    return std::unique_ptr<CTabView>(new CTabViewPortable(owner, c));
  });
  tree.AddListener(container.get());
  ASSERT_TRUE(tree.SelectNode(player));
  auto* page = dynamic_cast<CTabViewPortable*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  CPortableListbox* list = page->GetPortableListbox();
  ASSERT_NE(list, nullptr);
  // The local folder in the explorer's list beside the page.
  auto* explorer = new CExplorerListBox;
  explorer->AddRef();
  ASSERT_EQ(explorer->Create(&frame, CExplorerListBox::kListId, 950, 0, 1290, 480), 0);
  explorer->MoveWindow(950, 0, 340, 480, TRUE);
  std::wstring folder = sonvera::win32::HostToMappedPath(local.string());
  if (folder.back() != L'\\') folder += L'\\';
  ASSERT_TRUE(explorer->ChangeDirectory(folder.c_str(), 0, nullptr));
  ::RedrawWindow(frame.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  auto pumpAll = [&](const std::function<bool()>& condition) {
    return PumpUntil([&] {
      gui.RunPosted();
      return condition();
    });
  };
  ASSERT_TRUE(pumpAll([&] { return list->GetRowNames().size() == 3u; }));

  COV_OVTLCViewItem* row = nullptr;
  for (COV_OVTLCViewItem* c = list->GetChildItem(nullptr); c != nullptr; c = list->GetNextSiblingItem(c))
    if (c->GetText() == L"Morgenrot.mp3") row = c;
  ASSERT_NE(row, nullptr);
  RECT r{};
  ASSERT_TRUE(list->GetView()->GetItemRect(row, &r));
  POINT from{r.left + 30, (r.top + r.bottom) / 2};
  ::ClientToScreen(list->GetView()->GetControlHwnd(), &from);
  RECT target{};
  ::GetWindowRect(explorer->GetView()->GetControlHwnd(), &target);
  const POINT to{(target.left + target.right) / 2, (target.top + target.bottom) / 2};
  // The hand moves on its own thread; this one runs the program's messages
  // (the drag's own loop among them).
  std::atomic<bool> released{false};
  std::thread hand([&] {
    auto tool = [](std::vector<std::string> args) { sonvera::testing::RunTool(args); };
    tool({"xdotool", "mousemove", "--sync", std::to_string(from.x), std::to_string(from.y)});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tool({"xdotool", "mousedown", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 1; i <= 16; ++i) {
      tool({"xdotool", "mousemove", "--sync", std::to_string(from.x + (to.x - from.x) * i / 16),
            std::to_string(from.y + (to.y - from.y) * i / 16)});
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    tool({"xdotool", "mouseup", "1"});
    released = true;
  });
  const bool copied = pumpAll([&] {
    std::error_code e;
    return released.load() && std::filesystem::exists(local / "Morgenrot.mp3") &&
           std::filesystem::file_size(local / "Morgenrot.mp3", e) == bytes.size();
  });
  hand.join();
  EXPECT_TRUE(copied);
  std::ifstream in(local / "Morgenrot.mp3", std::ios::binary);
  const std::string landed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(landed == bytes) << landed.size() << " bytes";
  EXPECT_FALSE(std::filesystem::exists(local / "Abendlied.mp3"));  // only the dragged row
  EXPECT_EQ(std::filesystem::file_size(storage / "Morgenrot.mp3"), bytes.size());  // still on the player
  // The explorer lists the new file.
  EXPECT_TRUE(pumpAll([&] {
    for (COV_OVTLCViewItem* c = explorer->GetChildItem(nullptr); c != nullptr; c = explorer->GetNextSiblingItem(c))
      if (c->GetText().Find(L"Morgenrot") >= 0) return true;
    explorer->ChangeDirectory(folder.c_str(), 0, nullptr);
    return false;
  }));
  ::RedrawWindow(frame.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
  const std::string screen = sonvera::testing::ScreenshotPath("portable-drag-to-explorer.png");
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(sonvera::testing::RunTool({"import", "-display", display, "-window", "root", screen}).exitCode, 0);

  explorer->DestroyWindow();
  explorer->Release();
  list->Release();
  tree.RemoveListener(container.get());
  container.reset();
  tree.DeleteAllItems();
  tree.DestroyWindow();
  frame.DestroyWindow();
  gui.RunPosted();
  SetPortableDeviceManager(nullptr);
  SetGuiThreadCalls(nullptr);
  SetCurrentSkinFolder(nullptr);
  CSkinImageListMgr::SetErrorReporter(nullptr);
  device.reset();
  std::filesystem::remove_all(skin);
  std::filesystem::remove_all(base);
}

}  // namespace
