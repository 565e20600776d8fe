// The video window's paint while a deck plays direct video: the top
// target hands its window to the deck's video and fills only the borders
// around the picture; a deck that is busy brings a new paint and the
// background meanwhile; other windows, or no player playing, show the
// background; with the engine's output the window paints as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "appgui/JorvoDialog.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Messages.h"
#include "video/AnimateWnd.h"
#include "video/VideoTargets.h"

namespace {

const int g_headless = setenv("SONVERA_HEADLESS", "1", 1);

using sonvera::gdi::testing::ClientPixel;

class CFakeDirectVideoHost final : public IAnimateWndDirectVideoHost {
 public:
  int IsEngineOutput() override { return engineOutput; }
  int IsAnyPlayerActive() override { return active; }
  int AttachDirectVideo(HWND window, DWORD waitMs, RECT* client, RECT* picture) override {
    ++calls;
    attachedTo = window;
    waited = waitMs;
    if (answer == 1) {
      *client = this->client;
      *picture = this->picture;
    }
    return answer;
  }
  int engineOutput = 0, active = 1, answer = 1, calls = 0;
  HWND attachedTo = nullptr;
  DWORD waited = 0;
  RECT client{0, 0, 160, 90}, picture{20, 0, 140, 90};
};

class CHolder : public CWnd {
 public:
  BOOL Make(int width, int height) {
    return CreateEx(0, AfxRegisterWndClass(0), L"holder", WS_POPUP | WS_VISIBLE, 10, 10, width, height, nullptr,
                    nullptr);
  }
};

constexpr COLORREF kBackground = RGB(10, 20, 30), kPicture = RGB(200, 40, 40);

// Paints the picture's place as the video would, then has the window paint.
void PaintOver(CAnimateWnd& screen, const RECT& picture) {
  HDC dc = ::GetDC(screen.GetSafeHwnd());
  HBRUSH red = ::CreateSolidBrush(kPicture);
  ::FillRect(dc, &picture, red);
  ::DeleteObject(red);
  ::ReleaseDC(screen.GetSafeHwnd(), dc);
  ::InvalidateRect(screen.GetSafeHwnd(), nullptr, FALSE);
  ::UpdateWindow(screen.GetSafeHwnd());
}

class AnimateWndDirectVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(holder.Make(300, 200));
    ASSERT_TRUE(screen.CreateScreen(&holder, RECT{0, 0, 160, 90}, 1));
    screen.SetBackgroundColor(kBackground);
    SetAnimateWndDirectVideoHost(&host);
  }
  void TearDown() override {
    SetAnimateWndDirectVideoHost(nullptr);
    screen.DestroyWindow();
    holder.DestroyWindow();
  }
  CFakeDirectVideoHost host;
  CHolder holder;
  CAnimateWnd screen;
};

}  // namespace

TEST_F(AnimateWndDirectVideo, TheTopTargetFillsOnlyTheBordersAroundTheVideo) {
  PaintOver(screen, host.picture);
  EXPECT_EQ(host.calls, 1);
  EXPECT_EQ(host.attachedTo, screen.GetSafeHwnd());
  EXPECT_EQ(host.waited, 500u);
  // The bands left and right in the background, the picture untouched.
  EXPECT_EQ(ClientPixel(screen.GetSafeHwnd(), 5, 45), kBackground);
  EXPECT_EQ(ClientPixel(screen.GetSafeHwnd(), 155, 45), kBackground);
  EXPECT_EQ(ClientPixel(screen.GetSafeHwnd(), 80, 45), kPicture);
  EXPECT_EQ(ClientPixel(screen.GetSafeHwnd(), 21, 2), kPicture);
  // Bands above and below for a wide picture.
  host.picture = RECT{0, 10, 160, 80};
  PaintOver(screen, host.picture);
  EXPECT_EQ(ClientPixel(screen.GetSafeHwnd(), 80, 5), kBackground);
  EXPECT_EQ(ClientPixel(screen.GetSafeHwnd(), 80, 85), kBackground);
  EXPECT_EQ(ClientPixel(screen.GetSafeHwnd(), 80, 45), kPicture);
}

TEST_F(AnimateWndDirectVideo, ABusyDeckBringsANewPaintAndTheBackgroundMeanwhile) {
  host.answer = 0;
  PaintOver(screen, host.picture);
  EXPECT_EQ(host.calls, 1);
  EXPECT_EQ(ClientPixel(screen.GetSafeHwnd(), 80, 45), kBackground);
  MSG message;
  EXPECT_TRUE(::PeekMessageW(&message, screen.GetSafeHwnd(), WM_PAINT, WM_PAINT, PM_NOREMOVE))
      << "the window asks for another paint";
  // The next one, with the deck free again, shows the video.
  host.answer = 1;
  PaintOver(screen, host.picture);
  EXPECT_GE(host.calls, 2);
  EXPECT_EQ(ClientPixel(screen.GetSafeHwnd(), 80, 45), kPicture);
}

TEST_F(AnimateWndDirectVideo, OtherWindowsAndIdleDecksShowTheBackground) {
  struct Case {
    const char* what;
    int active;
    int secondPriority;  // a second window above this one (0: none)
    int answer;
  } cases[] = {{"no deck plays", 0, 0, 1}, {"another window is the top target", 1, 5, 1}, {"no direct video", 1, 0, -1}};
  for (const Case& c : cases) {
    host.active = c.active;
    host.answer = c.answer;
    host.calls = 0;
    CAnimateWnd other;
    if (c.secondPriority != 0) {
      ASSERT_TRUE(other.CreateScreen(&holder, RECT{170, 0, 290, 90}, 2));
      other.SetPriority(c.secondPriority);
    }
    PaintOver(screen, host.picture);
    EXPECT_EQ(ClientPixel(screen.GetSafeHwnd(), 80, 45), kBackground) << c.what;
    EXPECT_EQ(ClientPixel(screen.GetSafeHwnd(), 5, 45), kBackground) << c.what;
    if (c.active == 0 || c.secondPriority != 0) {
      EXPECT_EQ(host.calls, 0) << c.what;
    }
    if (other.GetSafeHwnd() != nullptr) other.DestroyWindow();
  }
}

TEST_F(AnimateWndDirectVideo, WithTheEnginesOutputTheHostIsNotAsked) {
  host.engineOutput = 1;
  PaintOver(screen, host.picture);
  EXPECT_EQ(host.calls, 0);
  // No frame yet: the background over the whole window.
  EXPECT_EQ(ClientPixel(screen.GetSafeHwnd(), 80, 45), kBackground);
}

TEST(AnimateWndBackground, TheSkinsVideoBackgroundColourCountsOnlyWithoutAZeroPart) {
  const std::wstring before(static_cast<const wchar_t*>(GetSkinSubPath(nullptr)));
  int n = 0;
  struct Case {
    const char* value;  // null: no such key
    bool has;
    COLORREF colour;
  } cases[] = {{"40,50,60", true, RGB(40, 50, 60)}, {"255,0,0", false, 0}, {"0,0,0", false, 0},
               {"1,2", false, 0},                   {nullptr, false, 0},  {"300,20,20", false, 0}};
  for (const Case& c : cases) {
    // A skin folder of its own for each case.
    const std::string folder =
        sonvera::testing::TestRoot() + "/animate-skin-" + std::to_string(getpid()) + "-" + std::to_string(n++) + "/";
    std::filesystem::create_directories(folder);
    SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(folder).c_str());
    std::ofstream ini(folder + "Surface.ini", std::ios::trunc);
    ini << "[Other]\nBackgroundColor=9,9,9\n";
    if (c.value != nullptr) ini << "[Video]\nBackgroundColor=" << c.value << "\n";
    ini.close();
    CAnimateWnd screen;
    COLORREF colour = 12345;
    EXPECT_EQ(screen.GetBackgroundColor(&colour), c.has) << (c.value ? c.value : "none");
    if (c.has) {
      EXPECT_EQ(colour, c.colour);
    }
  }
  SetCurrentSkinFolder(before.c_str());
}
