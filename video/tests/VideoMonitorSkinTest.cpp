// The video monitor's look from a skin: a skin folder written here with a
// "VIDEOMONITOR" section and a background picture ImageMagick draws in
// bands of plain colours. The window is the picture area with the frame
// around it, the screen lies at "Interior", the painted frame keeps its
// corners and stretches its edges, and the visual's name is drawn in its
// field in the field's colour.

#include <gtest/gtest.h>

#include <string>

#include "appgui/JorvoDialog.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/user/Messages.h"
#include "video/VideoEngine.h"
#include "video/VideoMonitorDlg.h"
#include "video/VideoMonitorSkin.h"

namespace {

using sonvera::gdi::testing::ClientPixel;
using sonvera::testing::RunTool;

class CHolder : public CWnd {
 public:
  BOOL Make(int width, int height) {
    return CreateEx(0, AfxRegisterWndClass(0), L"holder", WS_POPUP | WS_VISIBLE, 10, 10, width, height, nullptr,
                    nullptr);
  }
};

// A 340 x 280 picture: the top band (30 rows) red with its right corner
// white, the sides blue, the bottom band (10 rows) green; the screen's place
// 10,30,330,270.
std::wstring MakeSkin(bool withSection) {
  const std::string folder = sonvera::testing::TestRoot() + "/monitor-skin-" + (withSection ? "a" : "b");
  RunTool({"mkdir", "-p", folder});
  const auto r = RunTool({"convert", "-size", "340x280", "xc:rgb(0,0,200)", "-fill", "rgb(200,0,0)", "-draw",
                          "rectangle 0,0 339,29", "-fill", "white", "-draw", "rectangle 330,0 339,29", "-fill",
                          "rgb(0,160,0)", "-draw", "rectangle 0,270 339,279", "-quality", "97",
                          folder + "/videobg1.jpg"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string ini = "[VIDEOMONITOR]\r\n";
  if (withSection) {
    ini += "Interior=10,30,330,270\r\nPresetInfo=10,4,330,26\r\nPresetInfoHeight=18\r\nPresetInfoColor=255,255,0\r\n";
    ini += "Exit=331,2,339,10\r\nPresetUp=12,4,28,26\r\nPresetUpPos=40,27,56,29\r\n";
  }
  RunTool({"sh", "-c", "printf '" + ini + "' > '" + folder + "/Surface.ini'"});
  return sonvera::win32::HostToMappedPath(folder) + L"\\";
}

bool Near(COLORREF c, int r, int g, int b, int tolerance = 24) {
  return std::abs(int(GetRValue(c)) - r) <= tolerance && std::abs(int(GetGValue(c)) - g) <= tolerance &&
         std::abs(int(GetBValue(c)) - b) <= tolerance;
}

std::string Rgb(COLORREF c) {
  return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
}

struct SSkinFolder {
  explicit SSkinFolder(const std::wstring& folder) : before(static_cast<const wchar_t*>(GetSkinSubPath(nullptr))) {
    SetCurrentSkinFolder(folder.c_str());
  }
  ~SSkinFolder() { SetCurrentSkinFolder(before.c_str()); }
  std::wstring before;
};

}  // namespace

TEST(VideoMonitorSkin, TheFrameOfThePictureSurroundsTheScreenAtEverySize) {
  SSkinFolder skin(MakeSkin(true));
  CHolder main;
  ASSERT_TRUE(main.Make(400, 300));
  SetVideoMonitorMaximumSize(320, 240);
  SetVideoMonitorLastMode(kViewSource);
  CVideoMonitorDlg monitor(&main);
  monitor.ShowMonitor();
  ASSERT_NE(monitor.GetSafeHwnd(), nullptr);
  ASSERT_TRUE(monitor.GetSkin().valid);
  const struct {
    UINT command;
    int w, h;  // the screen's size
  } steps[] = {{CVideoMonitorDlg::kCmdMax320, 320, 240}, {CVideoMonitorDlg::kCmdMaximumBox, 320, 240},
               {CVideoMonitorDlg::kCmdMax640, 640, 480}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.command);
    monitor.SendMessage(WM_COMMAND, s.command, 0);
    monitor.UpdateWindow();
    RECT client{};
    monitor.GetClientRect(&client);
    ASSERT_EQ(client.right, s.w + 20);
    ASSERT_EQ(client.bottom, s.h + 40);
    RECT screen{};
    ::GetWindowRect(monitor.GetScreen().GetSafeHwnd(), &screen);
    POINT origin{screen.left, screen.top};
    ::ScreenToClient(monitor.GetSafeHwnd(), &origin);
    EXPECT_EQ(origin.x, 10);
    EXPECT_EQ(origin.y, 30);
    EXPECT_EQ(screen.right - screen.left, s.w);
    EXPECT_EQ(screen.bottom - screen.top, s.h);
    const HWND h = monitor.GetSafeHwnd();
    const int W = client.right, H = client.bottom;
    // The corners keep their size; the edges stretch along the screen.
    const struct {
      int x, y, r, g, b;
      const char* what;
    } points[] = {{3, 28, 200, 0, 0, "top left"},          {W / 2, 28, 200, 0, 0, "top edge"},
                  {W - 4, 28, 255, 255, 255, "top right"}, {W - 12, 28, 200, 0, 0, "top edge at the corner"},
                  {4, H / 2, 0, 0, 200, "left edge"},      {W - 4, H / 2, 0, 0, 200, "right edge"},
                  {4, H - 4, 0, 160, 0, "bottom left"},    {W / 2, H - 4, 0, 160, 0, "bottom edge"}};
    for (const auto& p : points) {
      const COLORREF c = ClientPixel(h, p.x, p.y);
      EXPECT_TRUE(Near(c, p.r, p.g, p.b)) << p.what << " (" << p.x << "," << p.y << ") is " << Rgb(c);
    }
    // The visual's name ("-" without an engine) in yellow inside its field,
    // none outside it.
    int inside = 0, outside = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < W; ++x) {
        const COLORREF c = ClientPixel(h, x, y);
        if (GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) < 90) {
          const bool in = x >= 10 && x < W - 10 && y >= 4 && y < 26;
          (in ? inside : outside)++;
        }
      }
    EXPECT_GT(inside, 3);
    EXPECT_EQ(outside, 0);
  }
  SetVideoMonitorMaximumSize(320, 240);
  SetVideoMonitorLastMode(kViewSource);
}

TEST(VideoMonitorSkin, WithoutTheSectionTheWindowIsTheBarePicture) {
  SSkinFolder skin(MakeSkin(false));
  CHolder main;
  ASSERT_TRUE(main.Make(400, 300));
  SetVideoMonitorMaximumSize(320, 240);
  SetVideoMonitorLastMode(kViewSource);
  CVideoMonitorDlg monitor(&main);
  monitor.ShowMonitor();
  ASSERT_NE(monitor.GetSafeHwnd(), nullptr);
  EXPECT_FALSE(monitor.GetSkin().valid);
  RECT client{};
  monitor.GetClientRect(&client);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 240);
}

TEST(VideoMonitorSkin, ThePresetFieldNamesTheVisual) {
  EXPECT_EQ(CVideoMonitorDlg::PresetInfoText(CVideoEngine::kVisualFile, 1, L"C:\\V\\03_Fire.vis"), L"Automatic");
  EXPECT_EQ(CVideoMonitorDlg::PresetInfoText(CVideoEngine::kVisualFile, 0, L"C:\\V\\03_Fire.vis"), L"Fire");
  EXPECT_EQ(CVideoMonitorDlg::PresetInfoText(CVideoEngine::kVisualAnalyzer, 0, L""), L"ANALYZER");
  EXPECT_EQ(CVideoMonitorDlg::PresetInfoText(CVideoEngine::kVisualPowerOut, 0, L""), L"POWER OUT");
  EXPECT_EQ(CVideoMonitorDlg::PresetInfoText(CVideoEngine::kVisualNone, 0, L""), L"-");
}

TEST(VideoMonitorSkin, PlacesInThePictureFollowTheirEdges) {
  SVideoMonitorSkin skin;
  ReadVideoMonitorSkin(&skin, MakeSkin(true));
  ASSERT_TRUE(skin.valid);
  EXPECT_EQ(skin.Left(), 10);
  EXPECT_EQ(skin.Top(), 30);
  EXPECT_EQ(skin.Right(), 10);
  EXPECT_EQ(skin.Bottom(), 10);
  EXPECT_EQ(skin.presetInfoHeight, 18);
  EXPECT_EQ(skin.presetInfoColour, RGB(255, 255, 0));
  // In a window of 660 x 520: the left part stays, the right part keeps its
  // distance to the right edge, a place along the interior stretches.
  const RECT placed = skin.Place(RECT{10, 4, 330, 26}, 660, 520);
  EXPECT_EQ(placed.left, 10);
  EXPECT_EQ(placed.right, 650);
  EXPECT_EQ(placed.top, 4);
  EXPECT_EQ(placed.bottom, 26);
  const RECT low = skin.Place(RECT{170, 272, 335, 278}, 660, 520);
  EXPECT_EQ(low.left, 10 + 160 * 640 / 320);
  EXPECT_EQ(low.top, 512);
  EXPECT_EQ(low.right, 655);
  EXPECT_EQ(low.bottom, 518);
}

TEST(VideoMonitorSkin, TheSkinsButtonsKeepTheirPlacesAndExitHidesTheMonitor) {
  SSkinFolder skin(MakeSkin(true));
  CHolder main;
  ASSERT_TRUE(main.Make(400, 300));
  SetVideoMonitorMaximumSize(320, 240);
  SetVideoMonitorLastMode(kViewSource);
  CVideoMonitorDlg monitor(&main);
  monitor.ShowMonitor();
  ASSERT_NE(monitor.GetSafeHwnd(), nullptr);
  monitor.SendMessage(WM_COMMAND, CVideoMonitorDlg::kCmdMax640, 0);
  monitor.SendMessage(WM_COMMAND, CVideoMonitorDlg::kCmdMaximumBox, 0);
  RECT client{};
  monitor.GetClientRect(&client);
  ASSERT_EQ(client.right, 660);
  auto placeOf = [&](UINT id) {
    HWND button = ::GetDlgItem(monitor.GetSafeHwnd(), int(id));
    RECT r{-1, -1, -1, -1};
    if (button == nullptr) return r;
    ::GetWindowRect(button, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ::ScreenToClient(monitor.GetSafeHwnd(), &a);
    ::ScreenToClient(monitor.GetSafeHwnd(), &b);
    return RECT{a.x, a.y, b.x, b.y};
  };
  // "Exit" in the top right corner stays at the right edge.
  const RECT exit = placeOf(CVideoMonitorDlg::kCmdExit);
  EXPECT_EQ(exit.left, 651);
  EXPECT_EQ(exit.top, 2);
  EXPECT_EQ(exit.right, 659);
  EXPECT_EQ(exit.bottom, 10);
  // "PresetUp" is placed by its Pos, along the stretched top edge.
  const RECT up = placeOf(CVideoMonitorDlg::kCmdPresetUp);
  EXPECT_EQ(up.left, 10 + 30 * 2);
  EXPECT_EQ(up.right, 10 + 46 * 2);
  EXPECT_EQ(up.top, 27);
  // Keys the section does not name make no button.
  EXPECT_EQ(::GetDlgItem(monitor.GetSafeHwnd(), int(CVideoMonitorDlg::kCmdPresetDown)), nullptr);
  // A press alone does nothing; the click hides the monitor.
  HWND button = ::GetDlgItem(monitor.GetSafeHwnd(), int(CVideoMonitorDlg::kCmdExit));
  ASSERT_NE(button, nullptr);
  ::SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  EXPECT_TRUE(monitor.IsWindowVisible());
  ::SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  MSG m{};
  for (int i = 0; i < 20 && monitor.IsWindowVisible(); ++i) {
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    }
    Sleep(20);
  }
  EXPECT_FALSE(monitor.IsWindowVisible()) << "Exit hides the monitor";
  SetVideoMonitorMaximumSize(320, 240);
  SetVideoMonitorLastMode(kViewSource);
}
