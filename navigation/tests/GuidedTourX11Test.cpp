// The guided tour on a real X server (the test command starts Xvfb), with
// the tour folder the build lays out beside the test program: the markers
// stand over their windows, the ribbon on the main window's corner, a real
// click on a marker opens its bubble, a click on the page's "Weiter" link
// takes the bubble to the next marker, and the ribbon's close button ends
// the tour. Each stage is saved as a screenshot (ImageMagick's import) and
// its pixels are read back from that file with ImageMagick's convert.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/SettingsPlayer.h"
#include "mainwindow/BlobManager.h"
#include "navigation/shell/BanderoleWnd.h"
#include "navigation/shell/BobbelInfoDlg.h"
#include "navigation/shell/GuidedTour.h"
#include "platform/mfc/WinApp.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/com/ComApi.h"
#include "platform/shdocvw/ShDocVw.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/user/Headless.h"

namespace {

using sonvera::testing::RunTool;

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

bool PumpUntil(const std::function<bool()>& condition, int seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// Pumps for a while so that the server has drawn what was asked.
void Settle(int ms = 400) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  PumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
}

struct Rgb {
  int r = -1, g = -1, b = -1;
};

// The pixels of a screenshot as ImageMagick reads them.
class Shot {
 public:
  explicit Shot(const std::string& name) : m_path(sonvera::testing::ScreenshotPath(name)) {
    Settle();
    m_ok = RunTool({"import", "-window", "root", m_path}).exitCode == 0;
  }
  bool ok() const { return m_ok; }
  Rgb At(int x, int y) const {
    const auto out = RunTool({"convert", m_path, "-crop", "1x1+" + std::to_string(x) + "+" + std::to_string(y),
                              "-depth", "8", "txt:-"});
    Rgb c;
    const size_t open = out.out.rfind('(');
    if (open == std::string::npos) return c;
    std::sscanf(out.out.c_str() + open + 1, "%d,%d,%d", &c.r, &c.g, &c.b);
    return c;
  }

 private:
  std::string m_path;
  bool m_ok = false;
};

bool Near(const Rgb& c, int r, int g, int b, int tolerance = 24) {
  return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}
bool Orange(const Rgb& c) { return c.r > 150 && c.g > 40 && c.g < 170 && c.b < 80 && c.r > c.g + 60; }
std::string Text(const Rgb& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

void Click(int x, int y) {
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
  RunTool({"xdotool", "click", "1"});
}

// A window of one flat colour, so that what lies over it is easy to tell.
class CFlat : public CWnd {
 public:
  explicit CFlat(COLORREF colour) : m_colour(colour) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ERASEBKGND) return 1;
    if (message == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      RECT r;
      GetClientRect(&r);
      HBRUSH brush = ::CreateSolidBrush(m_colour);
      ::FillRect(dc, &r, brush);
      ::DeleteObject(brush);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  COLORREF m_colour;
};

struct Registrar : ITourRegistering {
  std::vector<std::pair<CWnd*, const wchar_t*>> parts;
  void RegisterForTour() override {
    for (auto& [window, name] : parts) CBlobManager::GetInstance()->RegisterWindow(window, name);
  }
};

TEST(NavigationTourX11, BubbleAndRibbonUnderXvfb) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  ASSERT_EQ(0, RunTool({"sh", "-c", "command -v xdotool && command -v import && command -v convert"}).exitCode)
      << "xdotool and ImageMagick are needed";
  static TestApp* app = new TestApp;
  (void)app;
  // The bubble's page view is a COM control, as in the program.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  g_regOVJorvoDialog_AllowAnimation = 0;
  InstallGuidedTour();
  CBanderoleWnd::SetQuestion([](const wchar_t*, UINT) { return IDYES; });

  // The main window (grey) with the navigator (green), the list (white) and
  // the console (dark) as the program has them.
  CFlat main(RGB(120, 120, 120)), tree(RGB(60, 160, 80)), list(RGB(255, 255, 255)), console(RGB(30, 30, 40));
  ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), L"Tour main", WS_POPUP | WS_VISIBLE, 100, 100, 900, 620,
                            nullptr, nullptr));
  ASSERT_TRUE(tree.CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, 10, 10, 250, 480,
                            main.GetSafeHwnd(), nullptr));
  ASSERT_TRUE(list.CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, 270, 10, 620, 480,
                            main.GetSafeHwnd(), nullptr));
  ASSERT_TRUE(console.CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, 10, 500, 880, 110,
                               main.GetSafeHwnd(), nullptr));
  SetTourMainWindow(&main);
  Registrar registrar;
  registrar.parts = {{&tree, L"OpenTree"}, {&list, L"MainView"}, {&console, L"TraCo_General"}};
  CBlobManager* tour = CBlobManager::GetInstance();
  tour->AddListener(&registrar);
  Settle();

  tour->ShowTour(true);
  ASSERT_TRUE(PumpUntil([&] { return !tour->IsFading(); }));
  CBlobWindow* first = tour->FindBlob(L"OpenTree");
  CBlobWindow* second = tour->FindBlob(L"MainView");
  CBlobWindow* third = tour->FindBlob(L"TraCo_General");
  ASSERT_NE(first, nullptr) << "the built tour file names the navigator";
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  CBanderoleWnd* ribbon = CBanderoleWnd::GetRibbon();
  ASSERT_NE(ribbon, nullptr);
  RECT ribbonRect, firstRect, thirdRect;
  ribbon->GetWindowRect(&ribbonRect);
  first->GetWindowRect(&firstRect);
  third->GetWindowRect(&thirdRect);
  EXPECT_EQ(ribbonRect.left, 100 + 900 - 150) << "the ribbon on the top right corner (Banderole_corner=1)";
  EXPECT_EQ(ribbonRect.top, 100);

  {
    // On a loaded machine the first picture may come before the navigator
    // under the markers is painted: it is taken again, the windows' messages
    // handled in between (this process paints them), for about ten seconds
    // at most, until the marker's clear corner shows what lies under it.
    std::unique_ptr<Shot> taken;
    for (int i = 0; i < 25; ++i) {
      taken = std::make_unique<Shot>("tour-blobs-and-ribbon.png");
      if (!taken->ok() || Near(taken->At(firstRect.left, firstRect.bottom - 1), 60, 160, 80)) break;
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
      PumpUntil([&] { return std::chrono::steady_clock::now() >= until; }, 1);
    }
    const Shot& shot = *taken;
    ASSERT_TRUE(shot.ok());
    // The marker's body (the pin's round head) is orange; its picture's
    // clear corner shows the navigator under it.
    const int cx = (firstRect.left + firstRect.right) / 2;
    EXPECT_TRUE(Orange(shot.At(cx, firstRect.top + 20))) << Text(shot.At(cx, firstRect.top + 20));
    EXPECT_TRUE(Near(shot.At(firstRect.left, firstRect.bottom - 1), 60, 160, 80))
        << "the clear corner: " << Text(shot.At(firstRect.left, firstRect.bottom - 1));
    // The top marker of the console hangs below its anchor: the head is low.
    const int tx = (thirdRect.left + thirdRect.right) / 2;
    EXPECT_TRUE(Orange(shot.At(tx, thirdRect.bottom - 4))) << Text(shot.At(tx, thirdRect.bottom - 4));
    // The ribbon's band in its background colour near the window's right
    // edge; outside the band the main window shows.
    const Rgb band = shot.At(ribbonRect.left + 145, ribbonRect.top + 115);
    EXPECT_TRUE(Near(band, 132, 173, 214)) << "band: " << Text(band);
    const Rgb outside = shot.At(ribbonRect.left + 10, ribbonRect.top + 140);
    EXPECT_TRUE(Near(outside, 255, 255, 255, 3)) << "outside the band the list shows: " << Text(outside);
    // The white text runs along the band: some pixels near its middle line
    // are light.
    int light = 0;
    for (int across : {15, 25, 35})
      for (int i = 40; i <= 120; i += 3) {
        const Rgb c = shot.At(ribbonRect.left + i, ribbonRect.top + i - across);
        if (c.r > 220 && c.g > 220 && c.b > 220) ++light;
      }
    EXPECT_GE(light, 2) << "no text on the ribbon";
  }

  // A real click on the navigator's marker opens its bubble.
  Click((firstRect.left + firstRect.right) / 2, firstRect.top + 12);
  CBobbelInfoDlg* bubble = CBobbelInfoDlg::PeekInstance();
  ASSERT_TRUE(PumpUntil([&] {
    bubble = CBobbelInfoDlg::PeekInstance();
    return bubble != nullptr && bubble->IsWindowVisible() && !bubble->IsFading();
  })) << "no bubble after the click";
  EXPECT_EQ(tour->GetSelectedBlob(), first);
  RECT bubbleRect;
  bubble->GetWindowRect(&bubbleRect);
  EXPECT_GE(bubbleRect.top, firstRect.bottom) << "the bubble opens below the marker";
  EXPECT_FALSE(bubble->IsArrowDown());
  RECT weiter{};
  ASSERT_TRUE(PumpUntil([&] {
    ::UpdateWindow(bubble->GetBrowser().GetViewWindow());
    return sonvera::shdocvw::FindLinkInWindow(bubble->GetBrowser().GetViewWindow(), L"cmd.for", weiter);
  })) << "the page's links were not laid out";
  {
    Shot shot("tour-bubble.png");
    ASSERT_TRUE(shot.ok());
    // The page area in "Info_bk_top", the frame in "Banderole_Outside", and
    // dark text in the page's first lines.
    const Rgb page = shot.At(bubbleRect.right - 40, bubbleRect.bottom - 60);
    EXPECT_TRUE(Near(page, 250, 250, 245)) << "page: " << Text(page);
    // The outline's two frames ("Banderole_Outside", "Banderole_Inside").
    const Rgb frame = shot.At((bubbleRect.left + bubbleRect.right) / 2, bubbleRect.bottom - 20);
    EXPECT_TRUE(Near(frame, 40, 70, 120, 30) || Near(frame, 90, 130, 180, 30)) << "frame: " << Text(frame);
    // Outside the speech-balloon region the windows below show, not the
    // bubble's bottom band ("Info_bk_bottom").
    const Rgb beside = shot.At(bubbleRect.right - 5, bubbleRect.bottom - 5);
    EXPECT_FALSE(Near(beside, 214, 226, 242, 10)) << "the region's outside: " << Text(beside);

    int dark = 0;
    for (int x = bubbleRect.left + 30; x < bubbleRect.left + 200; x += 2) {
      const Rgb c = shot.At(x, bubbleRect.top + 22 + 14);
      if (c.r < 90 && c.g < 90 && c.b < 90) ++dark;
    }
    EXPECT_GE(dark, 3) << "no title text in the bubble";
  }

  // "Weiter": the bubble fades out and opens at the list's marker.
  POINT link{(weiter.left + weiter.right) / 2, (weiter.top + weiter.bottom) / 2};
  ::ClientToScreen(bubble->GetBrowser().GetViewWindow(), &link);
  Click(link.x, link.y);
  ASSERT_TRUE(PumpUntil([&] {
    return tour->GetSelectedBlob() == second && bubble->IsWindowVisible() && !bubble->IsFading();
  })) << "the link did not step the tour";
  RECT secondRect, movedRect;
  second->GetWindowRect(&secondRect);
  bubble->GetWindowRect(&movedRect);
  EXPECT_EQ(movedRect.top, secondRect.bottom);
  {
    Shot shot("tour-bubble-next.png");
    ASSERT_TRUE(shot.ok());
    const Rgb page = shot.At(movedRect.right - 40, movedRect.bottom - 60);
    EXPECT_TRUE(Near(page, 250, 250, 245)) << "page: " << Text(page);
  }

  // The ribbon's close button (answered with yes) ends the tour.
  const POINT close = CBanderoleWnd::ClosePosition(1);
  Click(ribbonRect.left + close.x, ribbonRect.top + close.y);
  ASSERT_TRUE(PumpUntil([&] { return !tour->IsTourShown() && !tour->IsFading(); }));
  EXPECT_EQ(CBanderoleWnd::GetRibbon(), nullptr);
  EXPECT_EQ(tour->FindBlob(L"OpenTree"), nullptr);
  PumpUntil([&] { return !bubble->IsWindowVisible(); }, 10);
  {
    Shot shot("tour-ended.png");
    ASSERT_TRUE(shot.ok());
    EXPECT_TRUE(Near(shot.At(ribbonRect.left + 145, ribbonRect.top + 115), 120, 120, 120))
        << "the ribbon is gone: " << Text(shot.At(ribbonRect.left + 145, ribbonRect.top + 115));
    EXPECT_TRUE(Near(shot.At((firstRect.left + firstRect.right) / 2, firstRect.top + 20), 60, 160, 80))
        << "the marker is gone";
  }
  tour->RemoveListener(&registrar);
  SetTourMainWindow(nullptr);
  RemoveGuidedTour();
  main.DestroyWindow();
}

}  // namespace
