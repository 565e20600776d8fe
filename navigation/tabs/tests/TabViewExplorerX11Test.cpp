// The explorer page on a real X server, saved as a picture for a person to
// look at: in the details form a file with a title shows the title in its
// "Name" cell, and the focused row shows nothing else there - the row's own
// label (the file name) is not drawn over the title. After a click the list
// takes the window's keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "appgui/BrowseHistoryList.h"
#include "appgui/JorvoDialog.h"
#include "appgui/KeyToCommandMap.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/SkinImages.h"
#include "config/IniFile.h"
#include "mainwindow/ShortcutsMainWindow.h"
#include "images/CoverCache.h"
#include "media/FileInfo.h"
#include "media/OvID3v2Core.h"
#include "navigation/navigator/ExplorerNodes.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/ExplorerTilePictures.h"
#include "navigation/tabs/TabViewExplorer.h"
#include "navigation/tests/TabViewTestSupport.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/treelist/TreeListView.h"
#include "views/lists/ExplorerTiles.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);
using sonvera::testing::RunTool;
namespace fs = std::filesystem;

void Pump() {
  MSG m;
  for (int i = 0; i < 500 && ::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

// The program's message loop: each window from the target up to the top
// looks at a message (the pages' dialog manager takes the arrows and Tab)
// before it is dispatched.
void PumpAsProgram() {
  MSG m;
  for (int i = 0; i < 500 && ::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (CWnd::WalkPreTranslateTree(nullptr, &m)) continue;
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

class History : public IBrowseHistoryListener {
 public:
  History() { list.SetMaxCount(20); }
  void Browse(CBrowseFileInfo*) override {}
  CBrowseHistoryList* GetHistory() override { return &list; }
  CBrowseHistoryList list;
};

// The program's dialog host as far as keys go: the main window's keyboard
// handler with its built-in shortcuts.
struct KeysHost final : IJorvoDialogHost {
  KeysHost() {
    COVIniFile none;
    keys.GetKeyToCommandMap()->Load(none, L"Global", true, false);
  }
  void ShowHelpTopic(CCRMHelp&, DWORD, UINT) override {}
  void CloseSplash() override {}
  bool GetSkinIntValues(const wchar_t*, const wchar_t*, std::vector<int>&) override { return false; }
  CKeyboardHandlerBase* GetMainKeyboardHandler() override { return &keys; }
  CMainWindowKeyboardHandler keys;
};

// The x of the rightmost pixel in [left, right) of the row's text band
// that differs from the colour at the band's right end; left - 1 when the
// band holds no such pixel.
int InkEnd(HWND window, const RECT& row, int left, int right) {
  const int top = row.top + 2, bottom = row.bottom - 2;
  const COLORREF background = sonvera::gdi::testing::WindowPixel(window, right - 1, (top + bottom) / 2);
  int end = left - 1;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (sonvera::gdi::testing::WindowPixel(window, x, y) != background && x > end) end = x;
  return end;
}

TEST(TabViewExplorerX11, TheFocusedRowShowsOnlyTheTitleInItsNameCell) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  ::OleInitialize(nullptr);
  static fileslist_test::IniFactory factory;
  OvConfigurationManager::SetFactory(&factory);
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  RegisterExplorerSection();
  KeysHost host;
  IJorvoDialogHost* previous = GetJorvoDialogHost();
  SetJorvoDialogHost(&host);

  const std::string root = fileslist_test::Folder() + "explorer-page-x11/";
  fs::remove_all(root);
  fs::create_directories(root);
  const char* names[] = {"01 Erster Schein.mp3", "02 Erster Schein.mp3"};
  for (const char* name : names) std::ofstream(root + name) << "x";
  std::wstring folder = fileslist_test::Mapped(root);
  if (folder.back() != L'\\') folder += L'\\';
  CExplorerListBox::SetStartFolder(folder.c_str());

  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Explorer", WS_POPUP | WS_VISIBLE, 20, 20, 1000, 500,
                              nullptr, nullptr));
  CNavigatorTree tree;
  ASSERT_TRUE(tree.CreateFromLayout(&parent, 6776, RECT{0, 0, 200, 480}, nullptr, nullptr));
  tree.BuildSections();
  tree.ExpandSections(true);
  CNavigatorTreeExplorerToplevelNode* section = nullptr;
  for (COV_OVTLCViewItem* c = tree.GetChildItem(nullptr); c != nullptr; c = tree.GetNextSiblingItem(c))
    if (auto* s = dynamic_cast<CNavigatorTreeExplorerToplevelNode*>(c)) section = s;
  ASSERT_NE(section, nullptr);
  History history;
  std::unique_ptr<CTabContainer> container = CreateTabContainer(&parent, 1617, RECT{210, 0, 990, 480}, &history, nullptr);
  ASSERT_NE(container, nullptr);
  container->SetPageFactory(ETabPage::eExplorer, [](IBrowseHistoryListener* owner, CTabContainer* c) {
    return std::unique_ptr<CTabView>(new CTabViewExplorer(owner, c));
  });
  tree.AddListener(container.get());
  ASSERT_TRUE(tree.SelectNode(section->GetExplorerNode()));
  auto* page = dynamic_cast<CTabViewExplorer*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  page->SetViewMode(CTabViewExplorer::eViewDetails);
  CExplorerListBox* list = page->GetExplorerList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetCurrentPathText())), folder);

  // Both files carry the same title: the list shows it in their "Name"
  // cells (their own labels are the file names).
  list->DeleteAllItems();
  COV_OVTLCViewItem* rows[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    CFileInfo* record = fileslist_test::Record(folder + sonvera::win32::Utf8ToWide(names[i]));
    record->SetTitle(L"Erster Schein");
    rows[i] = list->AddItem(record, nullptr, false);
    record->Release();
    ASSERT_NE(rows[i], nullptr);
  }
  // Both selected; the first one is the focused row of the focused list.
  list->CJorvoBaseListbox::SelectItem(rows[0], true, false);
  list->CJorvoBaseListbox::SelectItem(rows[1], true, true);
  list->SetCurrentItem(rows[0]);
  list->SetHasFocus(1);
  ::RedrawWindow(parent.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(page->GetSafeHwnd(),
                                                   sonvera::testing::ScreenshotPath("explorer-page-focused-row.png")));

  // The "Name" column's place in the rows.
  COV_OVTLCView* view = list->GetView();
  // (The list's own first columns stand before it, hidden at width 0.)
  RECT nameHeader{};
  for (int h = 0; h < view->GetHeaderItemCount(); ++h) {
    HDITEMW hd{};
    hd.mask = HDI_LPARAM;
    RECT r{};
    if (view->GetHeaderItem(h, &hd) && hd.lParam == 1 && view->GetHeaderItemRect(h, &r) && r.right - r.left > 0)
      nameHeader = r;
  }
  ASSERT_GT(nameHeader.right - nameHeader.left, 200);
  HWND control = list->GetViewHwnd();
  ASSERT_NE(control, nullptr);
  int ends[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    RECT row{};
    ASSERT_TRUE(view->GetItemRect(rows[i], &row));
    ends[i] = InkEnd(control, row, row.left + nameHeader.left, row.left + nameHeader.right - 4);
    EXPECT_GT(ends[i], row.left + nameHeader.left + 20) << "no title drawn in row " << i;
  }
  // The focused row's text ends where the other row's (the same title)
  // does: no file name reaches out behind the title.
  EXPECT_LE(ends[0], ends[1] + 1) << "the focused row draws a second text over its title";

  // The list is a keyboard target of the window: after a click on the
  // second row, Up moves the focus and the selection to the first.
  host.keys.SetTargetWindow(&parent);
  host.keys.SetCommandWindow(&parent);
  RECT second{};
  ASSERT_TRUE(view->GetItemRect(rows[1], &second));
  const LPARAM at = MAKELPARAM(second.left + 20, (second.top + second.bottom) / 2);
  ::SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageW(control, WM_LBUTTONUP, 0, at);
  Pump();
  EXPECT_EQ(host.keys.GetActiveTarget(), static_cast<CActiveKeyboardTarget*>(list));
  ASSERT_EQ(list->GetCurrentItem(), rows[1]);
  page->SendMessage(WM_KEYDOWN, VK_UP, MAKELPARAM(1, 0x148));
  page->SendMessage(WM_KEYUP, VK_UP, MAKELPARAM(1, 0xC148));
  EXPECT_EQ(list->GetCurrentItem(), rows[0]);
  EXPECT_EQ(list->GetSelectedCount(), 1);
  EXPECT_TRUE(view->IsItemSelected(rows[0]));

  tree.RemoveListener(container.get());
  container->DestroyWindow();
  container.reset();
  tree.DeleteAllItems();
  if (tree.GetSafeHwnd()) tree.DestroyWindow();
  parent.DestroyWindow();
  SetJorvoDialogHost(previous);
  CSkinImageListMgr::SetErrorReporter(nullptr);
}

// The share of the pixels of `r` (window client pixels of `window`) whose
// luma is above `luma`.
double LighterThan(HWND window, const RECT& r, int luma) {
  long lighter = 0, all = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF c = sonvera::gdi::testing::WindowPixel(window, x, y);
      ++all;
      if ((299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c)) / 1000 > luma) ++lighter;
    }
  return all > 0 ? static_cast<double>(lighter) / all : 0;
}

RECT RectIn(HWND window, HWND control) {
  RECT r{};
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// A real click by xdotool at the middle of a control.
void ClickOn(HWND control) {
  RECT r{};
  ::GetWindowRect(control, &r);
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  RunTool({"xdotool", "mousemove", std::to_string(x + 40), std::to_string(y + 40)});
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
  RunTool({"xdotool", "click", "1"});
}

// With the default skin's layout, as in the program, the bar's "Liste",
// "Cover" and "Details" are the skin's radio buttons: a dark ground with
// light letters and the skin's dark ring (a system radio's is white). A
// real click on one sets its form and moves the mark; so do the arrow keys.
TEST(TabViewExplorerX11, TheViewRadiosAreTheSkinsAndAClickSetsTheirForm) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  const auto probe = RunTool({"xdotool", "--version"});
  ASSERT_TRUE(probe.started && probe.exitCode == 0) << "xdotool is missing (scripts/install-deps)";
  ::OleInitialize(nullptr);
  static fileslist_test::IniFactory factory;
  OvConfigurationManager::SetFactory(&factory);
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  RegisterExplorerSection();
  RegisterSkinnedControlsWithDesigner();
  COVGUIUtils utils;  // the skin's drawing services, as the program has them
  const std::string skin = tabview_test::MakeSkin();
  tabview_test::CopyDefaultDialogFiles(skin, {"TabViewExplorer.ini", "ListGround.bmp"});
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin).c_str());
  const std::string root = fileslist_test::Folder() + "explorer-page-radios-x11/";
  fs::remove_all(root);
  fs::create_directories(root);
  std::ofstream(root + "01 Eins.mp3") << "x";
  std::wstring folder = fileslist_test::Mapped(root);
  if (folder.back() != L'\\') folder += L'\\';
  CExplorerListBox::SetStartFolder(folder.c_str());

  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Explorer", WS_POPUP | WS_VISIBLE, 20, 20, 1000, 500,
                              nullptr, nullptr));
  CNavigatorTree tree;
  ASSERT_TRUE(tree.CreateFromLayout(&parent, 6776, RECT{0, 0, 200, 480}, nullptr, nullptr));
  tree.BuildSections();
  tree.ExpandSections(true);
  CNavigatorTreeExplorerToplevelNode* section = nullptr;
  for (COV_OVTLCViewItem* c = tree.GetChildItem(nullptr); c != nullptr; c = tree.GetNextSiblingItem(c))
    if (auto* s = dynamic_cast<CNavigatorTreeExplorerToplevelNode*>(c)) section = s;
  ASSERT_NE(section, nullptr);
  History history;
  std::unique_ptr<CTabContainer> container = CreateTabContainer(&parent, 1617, RECT{210, 0, 990, 480}, &history, nullptr);
  ASSERT_NE(container, nullptr);
  container->SetPageFactory(ETabPage::eExplorer, [](IBrowseHistoryListener* owner, CTabContainer* c) {
    return std::unique_ptr<CTabView>(new CTabViewExplorer(owner, c));
  });
  tree.AddListener(container.get());
  ASSERT_TRUE(tree.SelectNode(section->GetExplorerNode()));
  auto* page = dynamic_cast<CTabViewExplorer*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  page->SetViewMode(CTabViewExplorer::eViewList);
  HWND window = page->GetSafeHwnd();
  auto item = [&](UINT id) { return ::GetDlgItem(window, static_cast<int>(id)); };
  const UINT ids[] = {CTabViewExplorer::IDC_BTN_VIEWLIST, CTabViewExplorer::IDC_BTN_VIEWCOVER,
                      CTabViewExplorer::IDC_BTN_VIEWDETAILS};
  auto redraw = [&] {
    ::RedrawWindow(parent.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
  };
  redraw();
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(window, sonvera::testing::ScreenshotPath("explorer-page-radios.png")));
  for (UINT id : ids) {
    HWND control = item(id);
    ASSERT_NE(control, nullptr) << id;
    const RECT r = RectIn(window, control);
    EXPECT_LT(LighterThan(window, r, 90), 0.4) << "control " << id << ": mostly dark";
    EXPECT_GT(LighterThan(window, r, 170), 0.01) << "control " << id << ": light letters";
    const RECT mark{r.left, r.top, r.left + 16, std::min(r.bottom, r.top + 16)};
    EXPECT_LT(LighterThan(window, mark, 170), 0.15) << "control " << id << ": the mark is the skin's";
  }
  EXPECT_EQ(::SendMessageW(item(ids[0]), BM_GETCHECK, 0, 0), BST_CHECKED);
  ClickOn(item(CTabViewExplorer::IDC_BTN_VIEWDETAILS));
  for (int i = 0; i < 100 && page->GetViewMode() != CTabViewExplorer::eViewDetails; ++i) {
    Pump();
    ::Sleep(20);
  }
  EXPECT_EQ(page->GetViewMode(), CTabViewExplorer::eViewDetails);
  EXPECT_EQ(::SendMessageW(item(CTabViewExplorer::IDC_BTN_VIEWDETAILS), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(::SendMessageW(item(ids[0]), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  redraw();
  EXPECT_TRUE(
      sonvera::gdi::testing::SaveWindowPng(window, sonvera::testing::ScreenshotPath("explorer-page-radios-details.png")));

  // Real arrow keys on the clicked radio, through the program's message
  // loop and its keyboard host: each moves the focus within the group, and
  // the radio it lands on is checked and sets its form.
  KeysHost host;
  IJorvoDialogHost* previous = GetJorvoDialogHost();
  SetJorvoDialogHost(&host);
  host.keys.SetTargetWindow(&parent);
  host.keys.SetCommandWindow(&parent);
  // The list is the window's active keyboard target, as it is in the
  // program: the arrows on a focused radio stay the page's all the same.
  host.keys.SetActiveTarget(page->GetExplorerList());
  ASSERT_EQ(host.keys.GetActiveTarget(), static_cast<CActiveKeyboardTarget*>(page->GetExplorerList()));
  // The click above gave the checked radio the focus, as a click gives it
  // to a plain one.
  for (int i = 0; i < 50 && ::GetFocus() != item(CTabViewExplorer::IDC_BTN_VIEWDETAILS); ++i) {
    PumpAsProgram();
    ::Sleep(20);
  }
  ASSERT_EQ(::GetFocus(), item(CTabViewExplorer::IDC_BTN_VIEWDETAILS));
  struct Step {
    const char* key;
    int mode;
  };
  const Step steps[] = {{"Left", CTabViewExplorer::eViewCover},
                        {"Up", CTabViewExplorer::eViewList},
                        {"Right", CTabViewExplorer::eViewCover},
                        {"Down", CTabViewExplorer::eViewDetails},
                        {"Right", CTabViewExplorer::eViewList}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    RunTool({"xdotool", "key", step.key});
    const HWND lands = item(ids[step.mode]);
    for (int i = 0; i < 150 && (page->GetViewMode() != step.mode || ::GetFocus() != lands); ++i) {
      PumpAsProgram();
      ::Sleep(20);
    }
    EXPECT_EQ(::GetFocus(), lands);
    EXPECT_EQ(page->GetViewMode(), step.mode);
    for (UINT id : ids)
      EXPECT_EQ(::SendMessageW(item(id), BM_GETCHECK, 0, 0), id == ids[step.mode] ? BST_CHECKED : BST_UNCHECKED) << id;
  }
  redraw();
  EXPECT_TRUE(
      sonvera::gdi::testing::SaveWindowPng(window, sonvera::testing::ScreenshotPath("explorer-page-radios-arrows.png")));
  SetJorvoDialogHost(previous);

  tree.RemoveListener(container.get());
  container->DestroyWindow();
  container.reset();
  tree.DeleteAllItems();
  if (tree.GetSafeHwnd()) tree.DestroyWindow();
  parent.DestroyWindow();
  CSkinImageListMgr::SetErrorReporter(nullptr);
  SetCurrentSkinFolder(nullptr);
  fs::remove_all(skin);
  fs::remove_all(root);
}

// The share of the pixels of `r` (client pixels of `window`) within 60 of
// the colour on every channel.
double ShareOf(HWND window, const RECT& r, COLORREF colour) {
  long near = 0, all = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF c = sonvera::gdi::testing::WindowPixel(window, x, y);
      ++all;
      if (std::abs(GetRValue(c) - GetRValue(colour)) <= 60 && std::abs(GetGValue(c) - GetGValue(colour)) <= 60 &&
          std::abs(GetBValue(c) - GetBValue(colour)) <= 60)
        ++near;
    }
  return all > 0 ? static_cast<double>(near) / all : 0;
}

void Make(const std::vector<std::string>& argv) {
  const auto r = RunTool(argv);
  ASSERT_TRUE(r.started && r.exitCode == 0) << argv[0] << ": " << r.err;
}

// The folder of the cover form's tests: a red JPEG, a green PNG, an MP3
// whose tag holds a blue cover, a short yellow film and a sub-folder with a
// magenta folder picture.
void MakeCoverFolder(const std::string& root) {
  fs::remove_all(root);
  fs::create_directories(root + "e Ordner");
  Make({"convert", "-size", "200x150", "xc:rgb(220,20,20)", "-quality", "95", root + "a Rot.jpg"});
  Make({"convert", "-size", "120x160", "xc:rgb(20,200,30)", root + "b Gruen.png"});
  Make({"convert", "-size", "90x90", "xc:rgb(20,40,230)", root + "blue.png.tmp.png"});
  Make({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", root + "tone.wav", "synth", "0.5", "sine", "440"});
  Make({"lame", "--quiet", "-b", "128", root + "tone.wav", root + "c Blau.mp3"});
  Make({"/usr/bin/python3", "-c",
        "import sys\n"
        "from mutagen.id3 import ID3, APIC\n"
        "tags = ID3()\n"
        "tags.add(APIC(encoding=3, mime='image/png', type=3, desc='', data=open(sys.argv[2], 'rb').read()))\n"
        "tags.save(sys.argv[1], v2_version=3)\n",
        root + "c Blau.mp3", root + "blue.png.tmp.png"});
  fs::remove(root + "tone.wav");
  fs::remove(root + "blue.png.tmp.png");
  Make({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0xE6E614:s=160x120:r=25:d=2", "-c:v", "mpeg4",
        "-q:v", "2", root + "d Gelb.avi"});
  Make({"convert", "-size", "80x80", "xc:rgb(220,30,220)", root + "e Ordner/folder.jpg"});
}

struct Tile {
  const char* name;  // the row's file name
  COLORREF colour;
};
const Tile kTiles[] = {{"a Rot.jpg", RGB(220, 20, 20)},
                       {"b Gruen.png", RGB(20, 200, 30)},
                       {"c Blau.mp3", RGB(20, 40, 230)},
                       {"d Gelb.avi", RGB(230, 230, 20)},
                       {"e Ordner", RGB(220, 30, 220)}};

// The program's tile source behind a gate the test opens: until then no
// tile is loaded, so the first paint shows what the GUI thread draws alone.
class GatedTiles : public IExplorerTileSource {
 public:
  bool LoadTile(const std::wstring& path, EExplorerTileKind kind, int side, std::vector<BYTE>& dib,
                std::wstring& identity) override {
    std::unique_lock<std::mutex> hold(lock);
    wake.wait(hold, [this] { return open; });
    hold.unlock();
    return pictures.LoadTile(path, kind, side, dib, identity);
  }
  void Open() {
    std::lock_guard<std::mutex> hold(lock);
    open = true;
    wake.notify_all();
  }
  ~GatedTiles() override { Open(); }
  CExplorerTilePictures pictures;
  std::mutex lock;
  std::condition_variable wake;
  bool open = false;
};

COV_OVTLCViewItem* RowNamed(CExplorerListBox* list, const std::string& name) {
  const std::wstring wanted = sonvera::win32::Utf8ToWide(name);
  for (COV_OVTLCViewItem* c = list->GetChildItem(nullptr); c != nullptr; c = list->GetNextSiblingItem(c)) {
    auto* item = dynamic_cast<CMVJorvoItem*>(c);
    CFileInfo* record = item != nullptr ? item->CMVJorvoItem::GetFileInfo() : nullptr;
    if (record == nullptr) continue;
    std::wstring path(static_cast<const wchar_t*>(record->GetPath().ToString()));
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    const std::size_t slash = path.find_last_of(L"\\/");
    if (path.substr(slash == std::wstring::npos ? 0 : slash + 1) == wanted) return c;
  }
  return nullptr;
}

// The cover form, reached by a real click on "Cover" with the default
// skin's layout: every row carries a tile at its left with its picture -
// the JPEG's red, the PNG's green, the MP3's blue tag cover, the film's
// yellow frame and the folder's magenta picture - loaded in the background
// (the first paint has placeholders). A click on a tile selects its row,
// Down moves on, a double click on the folder's tile opens the folder; back
// in the list form no tile is drawn and the pictures are not listed.
TEST(TabViewExplorerX11, TheCoverFormShowsEachFilesPictureInItsTile) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  ::OleInitialize(nullptr);
  static fileslist_test::IniFactory factory;
  OvConfigurationManager::SetFactory(&factory);
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  RegisterExplorerSection();
  RegisterSkinnedControlsWithDesigner();
  COVGUIUtils utils;
  // The program's keyboard host: the list is one of its targets.
  KeysHost host;
  IJorvoDialogHost* previous = GetJorvoDialogHost();
  SetJorvoDialogHost(&host);
  const std::string skin = tabview_test::MakeSkin();
  tabview_test::CopyDefaultDialogFiles(skin, {"TabViewExplorer.ini", "ListGround.bmp"});
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin).c_str());
  const std::string root = fileslist_test::Folder() + "explorer-cover-form-x11/";
  ASSERT_NO_FATAL_FAILURE(MakeCoverFolder(root));
  // The tag pictures come through the program's tag library.
  COvID3v2Core tags(sonvera::win32::HostToMappedPath(std::string(SONVERA_TEST_PROGRAM_DIR) + "/OvID3v2.dll").c_str());
  ASSERT_TRUE(tags.IsAvailable());
  CCoverCache::SetId3Core(&tags);
  std::wstring folder = fileslist_test::Mapped(root);
  if (folder.back() != L'\\') folder += L'\\';
  CExplorerListBox::SetStartFolder(folder.c_str());

  // Made before the windows: the list's loader thread ends before it goes.
  GatedTiles gated;
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Explorer", WS_POPUP | WS_VISIBLE, 20, 20, 1000, 560,
                              nullptr, nullptr));
  CNavigatorTree tree;
  ASSERT_TRUE(tree.CreateFromLayout(&parent, 6776, RECT{0, 0, 200, 540}, nullptr, nullptr));
  tree.BuildSections();
  tree.ExpandSections(true);
  CNavigatorTreeExplorerToplevelNode* section = nullptr;
  for (COV_OVTLCViewItem* c = tree.GetChildItem(nullptr); c != nullptr; c = tree.GetNextSiblingItem(c))
    if (auto* s = dynamic_cast<CNavigatorTreeExplorerToplevelNode*>(c)) section = s;
  ASSERT_NE(section, nullptr);
  History history;
  std::unique_ptr<CTabContainer> container = CreateTabContainer(&parent, 1617, RECT{210, 0, 990, 540}, &history, nullptr);
  ASSERT_NE(container, nullptr);
  container->SetPageFactory(ETabPage::eExplorer, [](IBrowseHistoryListener* owner, CTabContainer* c) {
    return std::unique_ptr<CTabView>(new CTabViewExplorer(owner, c));
  });
  tree.AddListener(container.get());
  ASSERT_TRUE(tree.SelectNode(section->GetExplorerNode()));
  auto* page = dynamic_cast<CTabViewExplorer*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  page->SetViewMode(CTabViewExplorer::eViewList);
  CExplorerListBox* list = page->GetExplorerList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetCurrentPathText())), folder);
  IExplorerTileSource* installed = SetExplorerTileSource(&gated);
  ASSERT_NE(installed, nullptr) << "the page installs no tile source";
  HWND window = page->GetSafeHwnd();
  auto redraw = [&] {
    ::RedrawWindow(parent.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
  };
  redraw();
  // The list form lists the media files as before: no pictures.
  for (const Tile& tile : kTiles) {
    const bool picture = tile.name[0] == 'a' || tile.name[0] == 'b';
    EXPECT_EQ(RowNamed(list, tile.name) != nullptr, !picture) << tile.name;
  }

  ClickOn(::GetDlgItem(window, static_cast<int>(CTabViewExplorer::IDC_BTN_VIEWCOVER)));
  for (int i = 0; i < 100 && page->GetViewMode() != CTabViewExplorer::eViewCover; ++i) {
    Pump();
    ::Sleep(20);
  }
  ASSERT_EQ(page->GetViewMode(), CTabViewExplorer::eViewCover);
  redraw();
  for (const Tile& tile : kTiles) ASSERT_NE(RowNamed(list, tile.name), nullptr) << tile.name << " is not listed";
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(window, sonvera::testing::ScreenshotPath("explorer-cover-form-first.png")));
  // The first paint asks for the tiles and draws placeholders: the GUI
  // thread does not wait for a picture.
  for (const Tile& tile : kTiles)
    EXPECT_LT(ShareOf(list->GetViewHwnd(), list->GetTileRect(RowNamed(list, tile.name)), tile.colour), 0.05)
        << tile.name << " was drawn before its load";
  gated.Open();
  // The tiles come from the loader's thread; the window is told.
  EXPECT_TRUE(list->GetTileLoader().WaitIdle(20000));
  for (int i = 0; i < 20; ++i) {
    Pump();
    ::Sleep(20);
  }
  redraw();
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(window, sonvera::testing::ScreenshotPath("explorer-cover-form.png")));
  HWND control = list->GetViewHwnd();
  ASSERT_NE(control, nullptr);
  for (const Tile& tile : kTiles) {
    SCOPED_TRACE(tile.name);
    COV_OVTLCViewItem* row = RowNamed(list, tile.name);
    ASSERT_NE(row, nullptr);
    const RECT r = list->GetTileRect(row);
    EXPECT_EQ(r.right - r.left, explorer_tiles::kTileSide);
    EXPECT_EQ(r.bottom - r.top, explorer_tiles::kTileSide);
    EXPECT_GT(ShareOf(control, r, tile.colour), 0.5) << "the tile does not show the file's picture";
    // The row's other colours stay out of the tile's neighbours.
    for (const Tile& other : kTiles)
      if (other.colour != tile.colour) {
        EXPECT_LT(ShareOf(control, r, other.colour), 0.05) << other.name;
      }
  }

  // A real click on the green tile selects its row; Down moves to the next.
  host.keys.SetTargetWindow(&parent);
  host.keys.SetCommandWindow(&parent);
  auto screenPoint = [&](COV_OVTLCViewItem* row) {
    const RECT r = list->GetTileRect(row);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(control, &p);
    return p;
  };
  const POINT green = screenPoint(RowNamed(list, "b Gruen.png"));
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(green.x), std::to_string(green.y)});
  RunTool({"xdotool", "click", "1"});
  for (int i = 0; i < 100 && list->GetCurrentItem() != RowNamed(list, "b Gruen.png"); ++i) {
    PumpAsProgram();
    ::Sleep(20);
  }
  EXPECT_EQ(list->GetCurrentItem(), RowNamed(list, "b Gruen.png"));
  EXPECT_EQ(host.keys.GetActiveTarget(), static_cast<CActiveKeyboardTarget*>(list));
  page->SendMessage(WM_KEYDOWN, VK_DOWN, MAKELPARAM(1, 0x150));
  page->SendMessage(WM_KEYUP, VK_DOWN, MAKELPARAM(1, 0xC150));
  Pump();
  EXPECT_EQ(list->GetCurrentItem(), RowNamed(list, "c Blau.mp3"));
  EXPECT_EQ(list->GetSelectedCount(), 1);

  // A double click on the folder's tile opens the folder.
  const POINT inFolder = screenPoint(RowNamed(list, "e Ordner"));
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(inFolder.x), std::to_string(inFolder.y)});
  RunTool({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
  const std::wstring sub = folder + L"e Ordner\\";
  for (int i = 0; i < 150 && std::wstring(static_cast<const wchar_t*>(list->GetCurrentPathText())) != sub; ++i) {
    PumpAsProgram();
    ::Sleep(20);
  }
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetCurrentPathText())), sub);
  EXPECT_TRUE(list->GetTileLoader().WaitIdle(20000));
  for (int i = 0; i < 20; ++i) {
    Pump();
    ::Sleep(20);
  }
  redraw();
  EXPECT_TRUE(
      sonvera::gdi::testing::SaveWindowPng(window, sonvera::testing::ScreenshotPath("explorer-cover-form-folder.png")));
  // The folder's own picture file shows itself.
  if (COV_OVTLCViewItem* picture = RowNamed(list, "folder.jpg"))
    EXPECT_GT(ShareOf(control, list->GetTileRect(picture), RGB(220, 30, 220)), 0.5);
  else
    ADD_FAILURE() << "folder.jpg is not listed in the opened folder";

  // The list form draws rows without tiles, as before.
  page->SetViewMode(CTabViewExplorer::eViewList);
  redraw();
  EXPECT_EQ(RowNamed(list, "folder.jpg"), nullptr) << "the list form lists a picture";
  ASSERT_NO_FATAL_FAILURE(Make({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", root + "e Ordner/tone.wav", "synth",
                                "0.3", "sine", "440"}));
  list->RefreshKeepingSelection();
  COV_OVTLCViewItem* first = RowNamed(list, "tone.wav");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(list->GetTileRect(first).right, 0);
  RECT row{};
  ASSERT_TRUE(list->GetView()->GetItemRect(first, &row));
  EXPECT_LT(row.bottom - row.top, explorer_tiles::kTileSide);
  EXPECT_LT(ShareOf(control, row, RGB(220, 30, 220)), 0.05) << "the list form shows a picture";

  tree.RemoveListener(container.get());
  container->DestroyWindow();
  container.reset();
  tree.DeleteAllItems();
  if (tree.GetSafeHwnd()) tree.DestroyWindow();
  parent.DestroyWindow();
  gated.Open();
  SetExplorerTileSource(installed);
  SetJorvoDialogHost(previous);
  CSkinImageListMgr::SetErrorReporter(nullptr);
  SetCurrentSkinFolder(nullptr);
  CCoverCache::DestroyInstance();
  CCoverCache::SetId3Core(nullptr);
  fs::remove_all(skin);
  fs::remove_all(root);
}

// The colour of the middle pixel of a packed 24-bit DIB.
COLORREF MiddleOf(const std::vector<BYTE>& dib) {
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
  const std::size_t stride = (static_cast<std::size_t>(h->biWidth) * 3 + 3) & ~static_cast<std::size_t>(3);
  const BYTE* p = dib.data() + sizeof(BITMAPINFOHEADER) + stride * static_cast<std::size_t>(h->biHeight / 2) +
                  static_cast<std::size_t>(h->biWidth / 2) * 3;
  return RGB(p[2], p[1], p[0]);
}

bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= 40 && std::abs(GetGValue(a) - GetGValue(b)) <= 40 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 40;
}

// The program's tile source, file by file: each kind's picture fitted into
// the tile (its colour in the middle, its aspect kept), an album track's
// identity its picture's, and nothing for what has no picture.
TEST(ExplorerTilePictures, EachKindGivesItsPictureFittedIntoTheTile) {
  ::OleInitialize(nullptr);
  static fileslist_test::IniFactory factory;
  OvConfigurationManager::SetFactory(&factory);
  const std::string root = fileslist_test::Folder() + "explorer-tile-pictures/";
  ASSERT_NO_FATAL_FAILURE(MakeCoverFolder(root));
  fs::create_directories(root + "leer");
  std::ofstream(root + "kaputt.avi") << "kein Film";
  ASSERT_NO_FATAL_FAILURE(Make({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", root + "tone.wav", "synth", "0.3",
                                "sine", "440"}));
  ASSERT_NO_FATAL_FAILURE(Make({"lame", "--quiet", "-b", "128", root + "tone.wav", root + "leer/ohne Cover.mp3"}));
  COvID3v2Core tags(sonvera::win32::HostToMappedPath(std::string(SONVERA_TEST_PROGRAM_DIR) + "/OvID3v2.dll").c_str());
  ASSERT_TRUE(tags.IsAvailable());
  CCoverCache::SetId3Core(&tags);
  std::wstring folder = fileslist_test::Mapped(root);
  if (folder.back() != L'\\') folder += L'\\';
  CExplorerTilePictures source;
  struct Case {
    const char* name;
    EExplorerTileKind kind;
    COLORREF colour;
    int width, height;  // 0: no picture
    bool identity;
  } cases[] = {
      {"a Rot.jpg", EExplorerTileKind::ePicture, RGB(220, 20, 20), 64, 48, false},
      {"b Gruen.png", EExplorerTileKind::ePicture, RGB(20, 200, 30), 48, 64, false},
      {"c Blau.mp3", EExplorerTileKind::eAudio, RGB(20, 40, 230), 64, 64, true},
      {"d Gelb.avi", EExplorerTileKind::eVideo, RGB(230, 230, 20), 64, 48, false},
      {"e Ordner\\", EExplorerTileKind::eFolder, RGB(220, 30, 220), 64, 64, false},
      // (beside the pictures above it would take one as its folder's)
      {"leer\\ohne Cover.mp3", EExplorerTileKind::eAudio, 0, 0, 0, false},
      {"kaputt.avi", EExplorerTileKind::eVideo, 0, 0, 0, false},
      {"leer\\", EExplorerTileKind::eFolder, 0, 0, 0, false},
      {"fehlt.jpg", EExplorerTileKind::ePicture, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> dib;
    std::wstring identity;
    const bool loaded = source.LoadTile(folder + sonvera::win32::Utf8ToWide(c.name), c.kind, 64, dib, identity);
    ASSERT_EQ(loaded, c.width > 0);
    EXPECT_EQ(!identity.empty(), c.identity);
    if (!loaded) continue;
    ASSERT_GE(dib.size(), sizeof(BITMAPINFOHEADER));
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    EXPECT_EQ(h->biBitCount, 24);
    EXPECT_NEAR(h->biWidth, c.width, 1);
    EXPECT_NEAR(h->biHeight, c.height, 1);
    EXPECT_TRUE(Near(MiddleOf(dib), c.colour)) << std::hex << MiddleOf(dib);
  }
  // A folder's picture: the front or cover picture among several.
  std::ofstream(root + "e Ordner/b.jpg") << "x";
  std::ofstream(root + "e Ordner/z Front.png") << "x";
  EXPECT_EQ(CExplorerTilePictures::FolderPictureOf(folder + L"e Ordner"), folder + L"e Ordner\\z Front.png");
  EXPECT_EQ(CExplorerTilePictures::FolderPictureOf(folder + L"leer\\"), L"");
  CCoverCache::DestroyInstance();
  CCoverCache::SetId3Core(nullptr);
  fs::remove_all(root);
}

}  // namespace
