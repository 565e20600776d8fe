// The device section on a real X server (the test command starts Xvfb): a
// player that comes while the section has its no-device mark is announced
// with a tip beside the "Portable Geräte" row. ImageMagick's import reads
// the screen where the tip goes before, while and after it shows; a
// screenshot is saved for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "appgui/SkinImages.h"
#include "navigation/navigator/DeviceNodes.h"
#include "navigation/navigator/DriveNodes.h"
#include "navigation/navigator/NavigatorTree.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/ToolTip.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

constexpr COLORREF kBackground = RGB(20, 30, 90);

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// How often each colour (0xRRGGBB) occurs in a screen rectangle, as
// ImageMagick's import reads the X server; empty when import fails.
std::map<long, int> ScreenColours(const RECT& r) {
  char crop[96];
  std::snprintf(crop, sizeof crop, "%ldx%ld+%ld+%ld", long{r.right - r.left}, long{r.bottom - r.top}, long{r.left},
                long{r.top});
  const auto result = sonvera::testing::RunTool({"import", "-window", "root", "-crop", crop, "-depth", "8", "txt:-"});
  std::map<long, int> colours;
  if (result.exitCode != 0) return colours;
  std::istringstream lines(result.out);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    const auto hash = line.find('#');
    if (hash != std::string::npos) ++colours[std::strtol(line.substr(hash + 1, 6).c_str(), nullptr, 16)];
  }
  return colours;
}

long Dominant(const std::map<long, int>& colours) {
  long best = -1;
  int count = 0;
  for (const auto& [colour, n] : colours)
    if (n > count) best = colour, count = n;
  return best;
}

int Count(const std::map<long, int>& colours, long colour) {
  const auto it = colours.find(colour);
  return it != colours.end() ? it->second : 0;
}

long Rgb(COLORREF c) { return (long(GetRValue(c)) << 16) | (long(GetGValue(c)) << 8) | long(GetBValue(c)); }

class Player : public IPortableDevice {
 public:
  void AddRef() override {}
  void Release() override {}
  CString GetName() override { return L"Stick"; }
  CString GetDeviceId() override { return L"usb#stick"; }
  CPortableIdentity GetIdentity() override { return {4, 5, 6}; }
  bool CreateDirectory(const wchar_t*, const wchar_t*) override { return false; }
  void ShowPath(const wchar_t*) override {}
};

class Players : public IPortableDeviceManager {
 public:
  void AddListener(IPortableManagerListener* l) override { listener = l; }
  void RemoveListener(IPortableManagerListener* l) override {
    if (listener == l) listener = nullptr;
  }
  void EnumerateDevices(std::vector<IPortableDevice*>& out) override {
    for (IPortableDevice* d : devices) out.push_back(d);
  }
  void SearchForDevices() override {}
  std::vector<IPortableDevice*> devices;
  IPortableManagerListener* listener = nullptr;
};

}  // namespace

TEST(DeviceSectionX11, APlayerAfterNoneIsAnnouncedBesideThePlayersRow) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  const auto probe = sonvera::testing::RunTool({"import", "-version"});
  ASSERT_TRUE(probe.started && probe.exitCode == 0) << "ImageMagick is missing (scripts/install-deps)";
  ::OleInitialize(nullptr);
  // No skin is loaded here: the player row's busy icons are not drawn.
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  Players players;
  SetPortableDeviceManager(&players);
  CNavigatorTreeDeviceToplevelNode::Register();
  CNavigatorTreeKelmoNode::BurnList() = []() -> ISetupPlaylist* { return nullptr; };
  CNavigatorTreeDeviceToplevelNode::NavigatorShown() = [] { return true; };
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"Sonvera devices", WS_POPUP | WS_VISIBLE, 200, 100, 300, 400,
                            nullptr, nullptr));
  {
    CNavigatorTree tree;
    ASSERT_TRUE(tree.CreateFromLayout(&host, 6776, RECT{0, 0, 280, 380}, nullptr, nullptr));
    COV_OVTLCView* view = tree.GetView();
    view->SetColor(OVTLCV_COL_BKG, kBackground);
    view->SetColor(OVTLCV_COL_TEXT, RGB(255, 255, 255));
    auto* section = new CNavigatorTreeDeviceToplevelNode(&tree);
    ASSERT_TRUE(tree.AddSection(CNavigatorTree::eSectionDevices, section));
    tree.ExpandNode(section, true);
    ASSERT_NE(players.listener, nullptr);
    ::UpdateWindow(host.GetSafeHwnd());
    Pump();

    // The mark is set (no player was known); the player comes.
    section->SetNoDeviceMark(true);
    Player stick;
    players.devices = {&stick};
    players.listener->DevicesChanged();
    ::UpdateWindow(host.GetSafeHwnd());
    COV_ToolTip* tip = section->GetAnnouncementTip();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->IsWindowVisible());
    EXPECT_FALSE(section->HasNoDeviceMark());
    RECT at{};
    tip->GetWindowRect(&at);
    ASSERT_GT(at.right - at.left, 20);
    ASSERT_GT(at.bottom - at.top, 8);
    // Beside the row: moved up and to the left of it.
    RECT row{};
    ASSERT_TRUE(view->GetItemRect(section->GetPortablesNode(), &row));
    ASSERT_TRUE(view->ClientToScreenRect(&row));
    EXPECT_NEAR(at.left, row.left - 38, 2);
    EXPECT_NEAR(at.top, row.top - 2, 2);

    // On the server: the tip's rectangle is not the tree's background any
    // more but one colour of its own with text in another.
    std::map<long, int> shown;
    ASSERT_TRUE(PumpUntil(
        [&] {
          shown = ScreenColours(at);
          return !shown.empty() && Dominant(shown) != Rgb(kBackground) && shown.size() >= 2;
        },
        std::chrono::milliseconds(2000)));
    const long tipColour = Dominant(shown);
    const int area = (at.right - at.left) * (at.bottom - at.top);
    EXPECT_GT(Count(shown, tipColour), area / 2);
    EXPECT_LT(Count(shown, Rgb(kBackground)), area / 10);
    sonvera::testing::RunTool(
        {"import", "-window", "root", sonvera::testing::ScreenshotPath("device-announcement-x11.png")});

    // After its display time the tip goes: the tree shows there again.
    ASSERT_TRUE(PumpUntil([&] { return !tip->IsWindowVisible(); }, std::chrono::milliseconds(6000)));
    ::UpdateWindow(host.GetSafeHwnd());
    std::map<long, int> after;
    EXPECT_TRUE(PumpUntil(
        [&] {
          after = ScreenColours(at);
          return Count(after, tipColour) < area / 10;
        },
        std::chrono::milliseconds(2000)))
        << std::hex << Dominant(after);

    tree.DeleteAllItems();
    tree.DestroyWindow();
  }
  host.DestroyWindow();
  CNavigatorTreeDeviceToplevelNode::NavigatorShown() = nullptr;
  CNavigatorTreeKelmoNode::BurnList() = nullptr;
  SetPortableDeviceManager(nullptr);
  CSkinImageListMgr::SetErrorReporter(nullptr);
}
