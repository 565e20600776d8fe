// The navigator tree container: its two pane slots, the device pane, drive
// nodes, and the splitter made from the default skin's layout whose state
// goes to the user's program ini (read back with python3's configparser).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "navigation/navigator/NavigatorContainerDlg.h"
#include "navigation/navigator/NavigatorTreeContainer.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"
#include "platform/testing/Tool.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace navtest;

namespace {

// Each case names a user ini of its own: the ini cache keeps what it read
// of a file for a while, so cases never share one.
OvOSAL::OvPath& UserIniPath() {
  static OvOSAL::OvPath path(WinFile("user.ini").c_str());
  return path;
}
class UserIniManager : public OvConfigurationManager {
 public:
  const OvOSAL::OvPath& GetUserProgramIni() override { return UserIniPath(); }
};
class Factory : public OvConfigurationManagerFactory {
 public:
  OvConfigurationManager* GetConfigurationManager() override {
    static UserIniManager* manager = new UserIniManager;
    return manager;
  }
};

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};
TestApp& App() {
  static TestApp* app = new TestApp;
  return *app;
}

class NavigatorContainer : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ::OleInitialize(nullptr);
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 600, nullptr,
                              nullptr));
  }
  void TearDown() override {
    FlushIniCache(true);  // what the case changed reaches its file
    CNavigatorTree::DriveNodeAdder() = nullptr;
    if (host.GetSafeHwnd()) host.DestroyWindow();
  }
  COVGUIUtils utils;
  CWnd host;
};

}  // namespace

TEST_F(NavigatorContainer, PaneSlotsDevicePaneAndDriveNodes) {
  CNavigatorTree first, second;
  ASSERT_TRUE(first.CreateFromLayout(&host, 1, RECT{0, 0, 200, 200}, nullptr, nullptr));
  ASSERT_TRUE(second.CreateFromLayout(&host, 2, RECT{0, 200, 200, 400}, nullptr, nullptr));
  CNavigatorTreeContainer container(&host);
  EXPECT_TRUE(container.SetPane(0, &first));
  EXPECT_FALSE(container.SetPane(2, &second));
  EXPECT_FALSE(container.SetPane(-1, &second));
  EXPECT_EQ(container.GetPane(0), &first);
  EXPECT_EQ(container.GetPane(1), nullptr);
  EXPECT_EQ(container.GetPane(7), nullptr);

  std::vector<CNavigatorTreeTopLevelNode*> asked;
  CNavigatorTree::DriveNodeAdder() = [&](CNavigatorTreeTopLevelNode* devices, const wchar_t*) {
    asked.push_back(devices);
    return true;
  };
  // Without pane 1 the answer is 0, though pane 0 was asked.
  auto* devices0 = new CNavigatorTreeSectionNode(&first, L"Geräte");
  ASSERT_TRUE(first.AddSection(CNavigatorTree::eSectionDevices, devices0));
  EXPECT_EQ(container.AddDriveNode(L"E:\\"), 0);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(container.GetDevicePane(1), &first);
  EXPECT_EQ(container.GetDevicePane(0), nullptr);

  ASSERT_TRUE(container.SetPane(1, &second));
  // Pane 1 has no device section: it answers false.
  EXPECT_EQ(container.AddDriveNode(L"E:\\"), 0);
  auto* devices1 = new CNavigatorTreeSectionNode(&second, L"Geräte");
  ASSERT_TRUE(second.AddSection(CNavigatorTree::eSectionDevices, devices1));
  EXPECT_EQ(container.AddDriveNode(L"F:\\"), 1);
  EXPECT_EQ(asked.back(), devices1);
  first.DeleteAllItems();
  EXPECT_EQ(container.GetDevicePane(1), &second);
  second.DeleteAllItems();
  first.DestroyWindow();
  second.DestroyWindow();
}

TEST_F(NavigatorContainer, TheLayoutMakesTheSplitterWhosePositionIsKeptInTheUserIni) {
  // The user ini as the program has it before the navigator ever stored a
  // position (no other case of this program reads it first).
  const std::string userIni = HostFile("user.ini");
  std::ofstream(userIni) << "[Other]\nKey=1\n";
  auto readBack = [&] {
    FlushIniCache(false);
    const auto read = sonvera::testing::RunTool(
        {"python3", "-c",
         "import configparser,sys\n"
         "c=configparser.ConfigParser(strict=False)\n"
         "c.read_string(open(sys.argv[1],encoding='utf-8-sig',errors='replace').read())\n"
         "print(c['TabViewNaviSplitter']['HiddenView'], c['TabViewNaviSplitter']['Type'])\n",
         userIni});
    EXPECT_TRUE(read.started);
    EXPECT_EQ(read.exitCode, 0) << read.err;
    return read.out;
  };
  {
    CNavigatorTreeContainer container(&host);
    ASSERT_TRUE(container.Create(CNavigatorTreeContainer::IDD, &host));
    CWnd* splitter = container.GetSplitterWindow();
    ASSERT_NE(splitter, nullptr);
    ASSERT_NE(splitter->GetSafeHwnd(), nullptr);
    EXPECT_EQ(::GetDlgCtrlID(splitter->GetSafeHwnd()), CNavigatorTreeContainer::IDC_NAVI_SPLITTER);
    EXPECT_EQ(::GetParent(splitter->GetSafeHwnd()), container.GetSafeHwnd());
    EXPECT_TRUE(container.GetSplitter().IsVertical());        // one tree above the other
    EXPECT_EQ(container.GetSplitter().GetHiddenPane(), -1);   // the first start: the splitter's own default
    // Only pane 0: the splitter shows one pane; the user closes the second.
    CNavigatorTree tree;
    ASSERT_TRUE(tree.CreateFromLayout(&container, 6776, RECT{0, 0, 200, 300}, nullptr, nullptr));
    container.SetPane(0, &tree);
    container.GetSplitter().SetHiddenPane(1);
    container.DestroyWindow();
    tree.DestroyWindow();
  }
  EXPECT_EQ(readBack(), "1 1\n");
  {
    // The next start takes the stored state.
    CNavigatorTreeContainer container(&host);
    ASSERT_TRUE(container.Create(CNavigatorTreeContainer::IDD, &host));
    EXPECT_EQ(container.GetSplitter().GetHiddenPane(), 1);
    container.GetSplitter().SetHiddenPane(-1);
    container.DestroyWindow();
  }
  EXPECT_EQ(readBack(), "-1 1\n");
}

namespace {
struct ContentListener : INavigatorContentViewListener {
  void ShowCoverChanged(bool state) override { covers.push_back(state); }
  void ImportCdClicked() override { ++imports; }
  void NavigatorToggled(int which) override { toggles.push_back(which); }
  std::vector<bool> covers;
  int imports = 0;
  std::vector<int> toggles;
};
struct Tour : INavigatorGuidedTour {
  bool IsTourShown() override { return shown; }
  void ShowTour(bool show) override { shown = show; }
  void CountTourSwitch(bool closing) override { (closing ? closed : opened)++; }
  bool shown = false;
  int opened = 0, closed = 0;
};
}  // namespace

TEST_F(NavigatorContainer, TheStripTurnsClicksIntoEventsAndSwitchesTheTour) {
  Tour tour;
  INavigatorGuidedTour* old = SetNavigatorGuidedTour(&tour);
  CNavigatorContainerDlg strip(L"Dialogs\\NavigatorContainerAndCoverPreview.ini", &host);
  ContentListener listener;
  strip.AddListener(&listener);
  ASSERT_TRUE(strip.Create(CNavigatorContainerDlg::IDD, &host));
  HWND dlg = strip.GetSafeHwnd();
  auto shown = [&](int id) { return (::GetWindowLongW(::GetDlgItem(dlg, id), GWL_STYLE) & WS_VISIBLE) != 0; };
  for (UINT id : {6996u, 6988u, 6974u, 7203u, 6849u}) EXPECT_NE(::GetDlgItem(dlg, id), nullptr) << id;
  EXPECT_FALSE(shown(7203));  // hidden until the host shows it
  EXPECT_TRUE(shown(6974));
  wchar_t text[64] = {};
  ::GetWindowTextW(::GetDlgItem(dlg, 6996), text, 64);
  EXPECT_STREQ(text, L"CD importieren");
  EXPECT_NE(std::wstring(static_cast<LPCWSTR>(CNavigatorContainerDlg::ImportTooltip())).find(L"MP3-Format"),
            std::wstring::npos);

  // Clicks: the cover box sends its new state, each time.
  ::SendMessageW(::GetDlgItem(dlg, 6849), BM_CLICK, 0, 0);
  ::SendMessageW(::GetDlgItem(dlg, 6849), BM_CLICK, 0, 0);
  ::SendMessageW(::GetDlgItem(dlg, 6988), BM_CLICK, 0, 0);
  ::SendMessageW(::GetDlgItem(dlg, 6974), BM_CLICK, 0, 0);
  EXPECT_EQ(listener.covers, (std::vector<bool>{true, false}));
  EXPECT_EQ(listener.imports, 1);
  EXPECT_EQ(listener.toggles, (std::vector<int>{1}));
  // Setting the cover box from outside raises nothing.
  strip.SetShowCover(true);
  EXPECT_TRUE(strip.GetShowCover());
  EXPECT_EQ(listener.covers.size(), 2u);

  // The tour switch: opened (counted as opened), then closed from the menu.
  strip.ShowNavigatorControls(true);
  EXPECT_TRUE(shown(7203));
  ::SendMessageW(::GetDlgItem(dlg, 7203), BM_CLICK, 0, 0);
  EXPECT_TRUE(tour.shown);
  EXPECT_EQ(tour.opened, 1);
  EXPECT_EQ(::SendMessageW(::GetDlgItem(dlg, 7203), BM_GETCHECK, 0, 0), BST_CHECKED);
  ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(CNavigatorContainerDlg::ID_CLOSE_TOUR, 0), 0);
  EXPECT_FALSE(tour.shown);
  EXPECT_EQ(tour.closed, 1);
  EXPECT_EQ(::SendMessageW(::GetDlgItem(dlg, 7203), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // A change the tour manager reports reaches the box.
  tour.shown = true;
  strip.OnTourChanged();
  EXPECT_EQ(::SendMessageW(::GetDlgItem(dlg, 7203), BM_GETCHECK, 0, 0), BST_CHECKED);
  strip.ShowNavigatorControls(false);
  EXPECT_FALSE(shown(6974));
  EXPECT_FALSE(shown(7203));
  strip.RemoveListener(&listener);
  strip.DestroyWindow();
  SetNavigatorGuidedTour(old);
}
