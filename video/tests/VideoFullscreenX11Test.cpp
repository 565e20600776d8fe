// The full-screen video window on a real X server (the test command starts
// Xvfb): opened from the monitor's "Bildschirmfüllend" it covers the whole
// screen with the engine's frame, scaled, and is the target that draws;
// Escape, pressed through XTest, gives the screen back to the monitor.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/win32/user/Messages.h"
#include "video/AnimateWnd.h"
#include "video/ExclusiveFullscreen.h"
#include "video/PackedPicture.h"
#include "video/VideoComposition.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"
#include "video/VideoFullscreenWnd.h"
#include "video/VideoImageScaler.h"
#include "video/VideoMonitorDlg.h"
#include "video/VideoTargets.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

constexpr int kW = 64, kH = 48;

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

bool PumpUntil(const std::function<bool()>& condition, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

struct SPicture {
  BITMAPINFOHEADER* header = nullptr;
  SPicture() { CreatePackedPicture(&header, kW, kH, 24); }
  ~SPicture() { ReleasePackedPicture(header); }
  SPicture(const SPicture&) = delete;
  SPicture& operator=(const SPicture&) = delete;
  BYTE* At(int x, int y) const {
    const int row = static_cast<int>(PackedPictureStride(kW, 24));
    return PackedPicturePixels(header) + static_cast<size_t>(kH - 1 - y) * row + x * 3;
  }
  // 0xRRGGBB of (x, y) from the top.
  long Rgb(int x, int y) const {
    const BYTE* p = At(x, y);
    return (static_cast<long>(p[2]) << 16) | (p[1] << 8) | p[0];
  }
};

// Four quarters of clearly different colours, so the picture's place and
// orientation on the screen show; smooth inside each quarter.
void FillQuarters(SPicture& p) {
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      BYTE* px = p.At(x, y);
      const bool right = x >= kW / 2, bottom = y >= kH / 2;
      px[2] = static_cast<BYTE>(right ? 230 : 20);    // red
      px[1] = static_cast<BYTE>(bottom ? 210 : 40);   // green
      px[0] = static_cast<BYTE>(60 + (x % 32) * 2);   // blue, a slow ramp
    }
  }
}

class CPictureDeck : public IVideoArrangement {
 public:
  explicit CPictureDeck(SPicture* picture) : m_picture(picture) {
    slot.flags1 = kVideoSlotAviFile;
    slot.flags2 = kVideoSlotActive;
  }
  int GetSlotKind(int n) override { return n == 0 ? kVideoKind : 0; }
  int GetSlotUsed(int n) override { return n == 0 ? 1 : 0; }
  SVideoSlot* GetVideoSlot(int n) override { return n == 0 ? &slot : nullptr; }
  int64_t GetPlayPositionSamples() override { return 0; }
  int GetPlayState() override { return 1; }
  std::wstring GetFilePath() override { return L"/videos/clip.avi"; }
  int GetAviStreamLength(const SVideoSlot*) override { return 100; }
  const BITMAPINFOHEADER* GetAviFrame(const SVideoSlot*, int) override { return m_picture->header; }
  SVideoSlot slot;

 private:
  SPicture* m_picture;
};

class CDeckHost : public IVideoEngineHost {
 public:
  int GetProfileInt(const wchar_t*, const wchar_t*, int def) override { return def; }
  void WriteProfileInt(const wchar_t*, const wchar_t*, int) override {}
  int GetFixedRatioMode() override { return 0; }
  void SetFixedRatioMode(int) override {}
  void SetEngine(CVideoEngine*) override {}
  HWND GetMainWindow() override { return nullptr; }
  int IsPlaybackHeld() override { return 0; }
  int HasActivePlaySlot() override { return 1; }
  int AlwaysShowVisualizer() override { return 0; }
  IVideoArrangement* GetDeckArrangement(int deck) override { return deck == 0 ? this->deck : nullptr; }
  IVideoArrangement* deck = nullptr;
};

class CMainHolder : public CWnd {
 public:
  BOOL Make() {
    return CreateEx(0, AfxRegisterWndClass(0), L"main", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr);
  }
};

bool Near(long got, long want, int tolerance) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

// One composition by the target manager, then the paints it asks for.
void RenderAndPaint(CVideoEngine* engine) {
  engine->RequestRedraw();
  CVideoTargetManager::GetInstance()->Render(engine);
  PumpUntil([] { return CAnimateWnd::IsFramePending() == 0; }, 5);
}


// The screen position of the middle of source pixel (x, y) in a picture
// area at `origin` of `scale` screen pixels a source pixel.
POINT ScreenOf(POINT origin, int scale, int x, int y) {
  return POINT{origin.x + x * scale + scale / 2, origin.y + y * scale + scale / 2};
}

// Source pixels well inside each quarter and next to the corners.
const POINT kProbes[] = {{1, 1}, {kW - 2, 1}, {1, kH - 2}, {kW - 2, kH - 2}, {10, 12}, {50, 30}, {20, 40}};

TEST(VideoFullscreenX11, TheMonitorsFullScreenCoversTheScreenWithTheFrameAndEscapeGivesItBack) {
  const int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
  ASSERT_EQ(sw, 640) << "the test's screen";
  ASSERT_EQ(sh, 480);
  SPicture picture;
  FillQuarters(picture);
  CPictureDeck deck(&picture);
  CDeckHost host;
  host.deck = &deck;
  SetVideoEngineHost(&host);
  auto engine = std::make_unique<CVideoEngine>();
  CAnimateWnd::ClearFramePending();
  CMainHolder main;
  ASSERT_TRUE(main.Make());
  SetVideoMonitorMaximumSize(320, 240);
  SetVideoMonitorLastMode(kViewSource);
  // The small picture fills the screen rather than showing centred at its
  // own size.
  const int enlarge = GetEnlargeSmallPictures();
  SetEnlargeSmallPictures(1);
  {
    CVideoMonitorDlg monitor(&main);
    monitor.ShowMonitor();
    ASSERT_TRUE(monitor.IsWindowVisible());
    CVideoTargetManager* targets = CVideoTargetManager::GetInstance();
    ASSERT_NE(targets, nullptr);
    HWND monitorScreen = monitor.GetScreen().GetSafeHwnd();
    EXPECT_EQ(targets->GetPrimaryWindow(), monitorScreen) << "before: the monitor draws";

    monitor.SendMessage(WM_COMMAND, CVideoMonitorDlg::kCmdFullscreen, 0);
    CVideoFullscreenWnd& full = monitor.GetFullscreen();
    ASSERT_TRUE(full.IsOpen());
    HWND fullWindow = full.GetSafeHwnd();
    ASSERT_NE(fullWindow, nullptr);
    EXPECT_TRUE(::IsWindowVisible(fullWindow));
    RECT covered{};
    ::GetWindowRect(fullWindow, &covered);
    EXPECT_EQ(covered.left, 0);
    EXPECT_EQ(covered.top, 0);
    EXPECT_EQ(covered.right, sw);
    EXPECT_EQ(covered.bottom, sh);
    EXPECT_EQ(::GetWindowLongW(fullWindow, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0) << "borderless";

    // The target list while it shows: the full-screen window draws, the
    // monitor's screen takes copies.
    EXPECT_EQ(targets->GetPrimaryWindow(), fullWindow);
    EXPECT_EQ(full.GetPriority(), 1);
    EXPECT_EQ(monitor.GetScreen().GetPriority(), 0);
    EXPECT_EQ(monitor.GetScreen().IsActive(), 1) << "the monitor stays a target";

    RenderAndPaint(engine.get());
    const int scale = sw / kW;  // 10: the picture's aspect ratio is the screen's
    const POINT first = ScreenOf({0, 0}, scale, 10, 12);
    ASSERT_TRUE(PumpUntil([&] { return Near(sonvera::testing::ScreenPixel(first.x, first.y), picture.Rgb(10, 12), 8); }))
        << std::hex << sonvera::testing::ScreenPixel(first.x, first.y) << " want " << picture.Rgb(10, 12);
    const std::string shot = sonvera::testing::ScreenshotPath("video-fullscreen.png");
    const auto grabbed = sonvera::testing::RunTool({"import", "-window", "root", shot});
    EXPECT_TRUE(grabbed.started && grabbed.exitCode == 0) << grabbed.err;
    for (const POINT p : kProbes) {
      const POINT s = ScreenOf({0, 0}, scale, p.x, p.y);
      EXPECT_TRUE(Near(sonvera::testing::ScreenPixel(s.x, s.y), picture.Rgb(p.x, p.y), 8))
          << p.x << "," << p.y << " on the screen at " << s.x << "," << s.y << ": " << std::hex
          << sonvera::testing::ScreenPixel(s.x, s.y) << " want " << picture.Rgb(p.x, p.y);
    }
    // ImageMagick reads the same from the whole screen's picture: the
    // bottom-right corner is the picture's bottom-right quarter.
    const auto corner = sonvera::testing::RunTool(
        {"convert", shot, "-format", "%[fx:int(255*p{635,475}.r)],%[fx:int(255*p{635,475}.g)]", "info:"});
    EXPECT_EQ(corner.out, "230,210") << corner.err;
    BYTE copy[3] = {};
    EXPECT_TRUE(monitor.GetScreen().GetDisplayPixel(10, 10, copy)) << "the monitor got the frame as a copy";

    // Escape, as a person presses it, ends full screen.
    ASSERT_TRUE(sonvera::testing::XPressKey("Escape"));
    ASSERT_TRUE(PumpUntil([&] { return !full.IsOpen(); })) << "Escape reached the full-screen window";
    EXPECT_FALSE(::IsWindowVisible(fullWindow));
    EXPECT_TRUE(monitor.IsWindowVisible());
    EXPECT_EQ(monitor.GetScreen().GetPriority(), 1);
    EXPECT_EQ(targets->GetPrimaryWindow(), monitorScreen) << "after: the monitor draws again";

    RenderAndPaint(engine.get());
    POINT origin{0, 0};
    ::ClientToScreen(monitorScreen, &origin);
    const int monitorScale = 320 / kW;
    const POINT m = ScreenOf(origin, monitorScale, 50, 30);
    EXPECT_TRUE(PumpUntil([&] { return Near(sonvera::testing::ScreenPixel(m.x, m.y), picture.Rgb(50, 30), 8); }))
        << "the monitor shows the frame again: " << std::hex << sonvera::testing::ScreenPixel(m.x, m.y);
    EXPECT_FALSE(Near(sonvera::testing::ScreenPixel(635, 475), picture.Rgb(kW - 2, kH - 2), 8))
        << "the screen's corner no longer shows the full-screen frame";
    const auto after = sonvera::testing::RunTool(
        {"import", "-window", "root", sonvera::testing::ScreenshotPath("video-fullscreen-after-escape.png")});
    EXPECT_TRUE(after.started && after.exitCode == 0);

    // Hiding the monitor (its entry, the video key) ends full screen too.
    monitor.SendMessage(WM_COMMAND, CVideoMonitorDlg::kCmdFullscreen, 0);
    ASSERT_TRUE(full.IsOpen());
    monitor.HideMonitor();
    EXPECT_FALSE(full.IsOpen());
    EXPECT_EQ(full.GetScreenMode(nullptr), 0) << "a closed full-screen window has no screen mode";
    EXPECT_FALSE(::IsWindowVisible(fullWindow)) << "no full-screen window left without its monitor";
    EXPECT_EQ(monitor.GetScreen().GetPriority(), 1);
  }
  engine.reset();
  SetVideoEngineHost(nullptr);
  SetEnlargeSmallPictures(enlarge);
  SetVideoMonitorMaximumSize(320, 240);
  SetVideoMonitorLastMode(kViewSource);
}

// A deck's direct video in the monitor: full screen takes it over, and on
// Escape the monitor's screen asks for it again by itself, with no frame of
// the engine to make it paint.
class CDirectVideoStub : public IAnimateWndDirectVideoHost {
 public:
  int IsEngineOutput() override { return 0; }
  int IsAnyPlayerActive() override { return 1; }
  int AttachDirectVideo(HWND window, DWORD, RECT* client, RECT* picture) override {
    last = window;
    ::GetClientRect(window, client);
    *picture = *client;
    ::InflateRect(picture, -4, -4);
    return 1;
  }
  HWND last = nullptr;
};

TEST(VideoFullscreenX11, EscapeMovesADirectVideoBackIntoTheMonitorWithoutANewFrame) {
  CDeckHost host;
  SetVideoEngineHost(&host);
  CDirectVideoStub video;
  SetAnimateWndDirectVideoHost(&video);
  CAnimateWnd::ClearFramePending();
  CMainHolder main;
  ASSERT_TRUE(main.Make());
  {
    CVideoMonitorDlg monitor(&main);
    monitor.ShowMonitor();
    ASSERT_TRUE(monitor.IsWindowVisible());
    HWND monitorScreen = monitor.GetScreen().GetSafeHwnd();
    ASSERT_TRUE(PumpUntil([&] { return video.last == monitorScreen; }, 5)) << "the monitor's paint took the video";

    monitor.SendMessage(WM_COMMAND, CVideoMonitorDlg::kCmdFullscreen, 0);
    CVideoFullscreenWnd& full = monitor.GetFullscreen();
    ASSERT_TRUE(full.IsOpen());
    HWND fullWindow = full.GetSafeHwnd();
    ASSERT_TRUE(PumpUntil([&] { return video.last == fullWindow; }, 5)) << "full screen took the video";

    ASSERT_TRUE(sonvera::testing::XPressKey("Escape"));
    ASSERT_TRUE(PumpUntil([&] { return !full.IsOpen(); })) << "Escape reached the full-screen window";
    EXPECT_TRUE(PumpUntil([&] { return video.last == monitorScreen; }, 5))
        << "the video stayed with the hidden full-screen window";
  }
  SetAnimateWndDirectVideoHost(nullptr);
  SetVideoEngineHost(nullptr);
}

// A mode of its own chosen in the full-screen options: the full-screen
// window's frames go through the exclusive surface in that mode, whose
// window covers the display with the picture scaled; keys pressed on it
// reach the full-screen window. Keeping the display's resolution draws
// straight into the full-screen window.
TEST(VideoFullscreenX11, AChosenModeShowsTheFramesThroughTheExclusiveSurfaceOverTheDisplay) {
  const int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
  ASSERT_EQ(sw, 640) << "the test's screen";
  SPicture picture;
  FillQuarters(picture);
  CPictureDeck deck(&picture);
  CDeckHost host;
  host.deck = &deck;
  SetVideoEngineHost(&host);
  auto engine = std::make_unique<CVideoEngine>();
  CAnimateWnd::ClearFramePending();
  CMainHolder main;
  ASSERT_TRUE(main.Make());
  SetVideoMonitorMaximumSize(320, 240);
  SetVideoMonitorLastMode(kViewSource);
  const int enlarge = GetEnlargeSmallPictures();
  SetEnlargeSmallPictures(1);
  const SFullscreenPreset video = GetFullscreenPreset(0), photoShow = GetFullscreenPreset(1);
  struct SCase {
    SFullscreenPreset preset;
    bool exclusive;
    int bits;
  };
  const SCase cases[] = {{SFullscreenPreset{320, 240, 16, 0, L""}, true, 16},
                         {SFullscreenPreset{160, 120, 32, 0, L""}, true, 32},
                         {SFullscreenPreset{320, 240, 16, 1, L""}, false, 0}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.preset.width) + "x" + std::to_string(c.preset.height) + " desktop " +
                 std::to_string(c.preset.desktop));
    SetFullscreenPresets(c.preset, photoShow);
    CVideoMonitorDlg monitor(&main);
    monitor.ShowMonitor();
    monitor.SendMessage(WM_COMMAND, CVideoMonitorDlg::kCmdFullscreen, 0);
    CVideoFullscreenWnd& full = monitor.GetFullscreen();
    ASSERT_TRUE(full.IsOpen());
    CExclSurface* surface = full.GetExclusiveOutput();
    // The screen mode the windows report to the picture code.
    int mode = -1;
    ASSERT_NE(full.GetScreenMode(&mode), 0);
    EXPECT_EQ(mode, c.exclusive ? CAnimateWnd::kScreenExclusive : CAnimateWnd::kScreenFull);
    mode = -1;
    EXPECT_EQ(monitor.GetScreen().GetScreenMode(&mode), 0) << "the monitor's own screen is a plain window";
    EXPECT_EQ(mode, -1);
    if (!c.exclusive) {
      EXPECT_EQ(surface, nullptr) << "the display's resolution kept: the window draws itself";
      EXPECT_EQ(CTzDirectDraw::ExclusiveUsers(), 0);
      monitor.HideMonitor();
      continue;
    }
    ASSERT_NE(surface, nullptr) << "no exclusive output for a mode of its own";
    EXPECT_EQ(surface->ModeWidth(), c.preset.width);
    EXPECT_EQ(surface->ModeHeight(), c.preset.height);
    EXPECT_EQ(surface->ModeBits(), c.bits);
    EXPECT_EQ(CTzDirectDraw::ExclusiveUsers(), 1);
    HWND device = surface->DeviceWindow();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(::IsWindowVisible(device));
    RECT covered{};
    ::GetWindowRect(device, &covered);
    EXPECT_EQ(covered.left, 0);
    EXPECT_EQ(covered.top, 0);
    EXPECT_EQ(covered.right, sw) << "the exclusive output covers the display";
    EXPECT_EQ(covered.bottom, sh);
    EXPECT_EQ(CVideoTargetManager::GetInstance()->GetPrimaryWindow(), full.GetSafeHwnd());

    RenderAndPaint(engine.get());
    // The engine composed in the mode's size, the surface holds that frame
    // in the mode's depth.
    const int bytes = c.bits / 8;
    EXPECT_EQ(surface->SurfaceBytes().size(),
              static_cast<size_t>((c.preset.width * bytes + 3) & ~3) * static_cast<size_t>(c.preset.height));
    const int scale = sw / kW;
    const int tolerance = c.bits == 16 ? 10 : 8;
    const POINT first = ScreenOf({0, 0}, scale, 10, 12);
    ASSERT_TRUE(PumpUntil([&] {
      return Near(sonvera::testing::ScreenPixel(first.x, first.y), picture.Rgb(10, 12), tolerance);
    })) << std::hex << sonvera::testing::ScreenPixel(first.x, first.y) << " want " << picture.Rgb(10, 12);
    for (const POINT p : kProbes) {
      const POINT at = ScreenOf({0, 0}, scale, p.x, p.y);
      EXPECT_TRUE(Near(sonvera::testing::ScreenPixel(at.x, at.y), picture.Rgb(p.x, p.y), tolerance))
          << p.x << "," << p.y << " on the screen at " << at.x << "," << at.y << ": " << std::hex
          << sonvera::testing::ScreenPixel(at.x, at.y) << " want " << picture.Rgb(p.x, p.y);
    }
    if (c.bits == 16) {
      const auto shot = sonvera::testing::RunTool(
          {"import", "-window", "root", sonvera::testing::ScreenshotPath("video-fullscreen-exclusive.png")});
      EXPECT_TRUE(shot.started && shot.exitCode == 0) << shot.err;
    }

    // Escape pressed on the exclusive output ends full screen.
    ASSERT_TRUE(sonvera::testing::XPressKey("Escape"));
    ASSERT_TRUE(PumpUntil([&] { return !full.IsOpen(); })) << "Escape did not reach the full-screen window";
    EXPECT_EQ(full.GetExclusiveOutput(), nullptr);
    EXPECT_FALSE(::IsWindow(device)) << "the exclusive output's window stayed";
    EXPECT_EQ(CTzDirectDraw::ExclusiveUsers(), 0);
    EXPECT_EQ(monitor.GetScreen().GetPriority(), 1);
    monitor.HideMonitor();
  }
  SetFullscreenPresets(video, photoShow);
  engine.reset();
  SetVideoEngineHost(nullptr);
  SetEnlargeSmallPictures(enlarge);
}

}  // namespace
