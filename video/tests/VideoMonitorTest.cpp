// The windows that show the engine's pictures: a frame composed into a
// target window is what its paint puts on the screen, pixel for pixel; the
// next frame waits for that paint; a copy reaches a second window; the
// video monitor's sizes and its close.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Messages.h"
#include "video/AnimateWnd.h"
#include "video/PackedPicture.h"
#include "video/VideoComposition.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"
#include "video/VideoMonitorDlg.h"
#include "visuals/pictures/IplBinding.h"
#include "video/tests/BareMonitorSkin.h"

namespace {

using sonvera::gdi::testing::ClientPixel;

// The stride rather than width * 3, because DIB rows are padded to a multiple of four bytes. At
// the fixture's 64 pixels both are 192.
int Row(int width) { return static_cast<int>(PackedPictureStride(width, 24)); }

// Owns one packed 24-bit picture: the constructor allocates it, the destructor releases it.
// Copying is deleted because two owners would release the same block twice.
struct SPicture {
  BITMAPINFOHEADER* header = nullptr;
  SPicture(int width, int height) { CreatePackedPicture(&header, width, height, 24); }
  ~SPicture() { ReleasePackedPicture(header); }
  SPicture(const SPicture&) = delete;
  SPicture& operator=(const SPicture&) = delete;
  // Blue, green, red of (x, y), y from the top.
  BYTE* At(int x, int y) const {
    // Rows lie bottom-up in memory, so y is turned round first. In a 64 x 48 picture (5, 6) is
    // memory row 48 - 1 - 6 = 41, which starts at byte 41 * 192 = 7872, and the pixel's blue is at
    // 7887.
    return PackedPicturePixels(header) + static_cast<size_t>(header->biHeight - 1 - y) * Row(header->biWidth) + x * 3;
  }
};

// Every pixel its own colour, so a shift, a flip or a swapped channel shows;
// linear in x and y, so a halving averages to about the pixel's own value.
void FillPattern(SPicture& p) {
  for (int y = 0; y < p.header->biHeight; ++y) {
    for (int x = 0; x < p.header->biWidth; ++x) {
      BYTE* px = p.At(x, y);
      // At 64 x 48 no channel wraps: blue runs from 10 to 199, green from 20 to 255, red from 200
      // down to 90. One more row would push green to 260, which a BYTE cuts to 4, and the pattern
      // would no longer be linear.
      px[0] = static_cast<BYTE>(x * 3 + 10);
      px[1] = static_cast<BYTE>(y * 5 + 20);
      px[2] = static_cast<BYTE>(200 - x - y);
    }
  }
}

// An arrangement with a single video slot, number 0, that shows the picture it is given. It only
// borrows the picture, which must outlive it.
class CPictureDeck : public IVideoArrangement {
 public:
  explicit CPictureDeck(SPicture* picture) : m_picture(picture) {
    slot.flags1 = kVideoSlotAviFile;
    slot.flags2 = kVideoSlotActive;
  }
  int GetSlotKind(int n) override { return n == 0 ? kVideoKind : 0; }
  int GetSlotUsed(int n) override { return n == 0 ? 1 : 0; }
  SVideoSlot* GetVideoSlot(int n) override { return n == 0 ? &slot : nullptr; }
  // The position stands still, so successive frames differ only when a test changes the picture
  // itself.
  int64_t GetPlayPositionSamples() override { return 0; }
  int GetPlayState() override { return 1; }
  std::wstring GetFilePath() override { return L"C:\\Videos\\clip.avi"; }
  int GetAviStreamLength(const SVideoSlot*) override { return 100; }
  // Hands out the live picture whatever frame number is asked for. A test that writes through
  // SPicture::At therefore changes what the next composed frame is made from.
  const BITMAPINFOHEADER* GetAviFrame(const SVideoSlot*, int) override { return m_picture->header; }

  SVideoSlot slot;

 private:
  SPicture* m_picture;
};

class CDeckHost : public IVideoEngineHost {
 public:
  // Answers with the caller's default, and the write below is dropped, so the engine runs on its
  // defaults and a test leaves no setting behind.
  int GetProfileInt(const wchar_t*, const wchar_t*, int def) override { return def; }
  void WriteProfileInt(const wchar_t*, const wchar_t*, int) override {}
  int GetFixedRatioMode() override { return 0; }
  void SetFixedRatioMode(int) override {}
  void SetEngine(CVideoEngine*) override {}
  HWND GetMainWindow() override { return nullptr; }
  int IsPlaybackHeld() override { return 0; }
  int HasActivePlaySlot() override { return 1; }
  int AlwaysShowVisualizer() override { return 0; }
  // The parameter hides the member of the same name, so this-> is needed to reach the pointer.
  // Decks other than 0 have no arrangement.
  IVideoArrangement* GetDeckArrangement(int deck) override { return deck == 0 ? this->deck : nullptr; }
  IVideoArrangement* deck = nullptr;
};

// A top-level window holding the screens of a test.
class CHolder : public CWnd {
 public:
  // A popup without border or caption, so its client area is the full width and height asked for.
  // It is created visible because child windows of a hidden parent are not painted.
  BOOL Make(int width, int height) {
    return CreateEx(0, AfxRegisterWndClass(0), L"holder", WS_POPUP | WS_VISIBLE, 10, 10, width, height, nullptr,
                    nullptr);
  }
};

// The declaration order matters: deck keeps a pointer to picture, so picture is built before it
// and destroyed after it. The engine comes last and reaches the deck through the registered host.
class VideoMonitor : public ::testing::Test {
 protected:
  static constexpr int kW = 64, kH = 48;
  void SetUp() override {
    FillPattern(picture);
    host.deck = &deck;
    SetVideoEngineHost(&host);
    // Created only after the host is registered and has its deck, so the engine finds both from
    // the start.
    engine = std::make_unique<CVideoEngine>();
    // The pending flag is static and so shared by all the screens of the process. Left set by an
    // earlier test, it would make the first RenderFrame here return 0.
    CAnimateWnd::ClearFramePending();
  }
  void TearDown() override {
    // The engine goes first, while the host is still registered, so nothing it does on its way out
    // meets a missing host.
    engine.reset();
    SetVideoEngineHost(nullptr);
    CAnimateWnd::ClearFramePending();
  }

  SPicture picture{kW, kH};
  CPictureDeck deck{&picture};
  CDeckHost host;
  std::unique_ptr<CVideoEngine> engine;
};

// The picture stores blue, green, red, while RGB takes red first, so the bytes are read backwards.
// The pattern's (0, 0) holds 10, 20, 200 and becomes RGB(200, 20, 10).
COLORREF Expected(const SPicture& p, int x, int y) {
  const BYTE* px = p.At(x, y);
  return RGB(px[2], px[1], px[0]);
}

TEST_F(VideoMonitor, AComposedFrameIsPaintedPixelForPixelAndTheNextWaitsForThePaint) {
  CHolder holder;
  ASSERT_TRUE(holder.Make(kW + 20, kH + 20));
  CAnimateWnd screen;
  // The screen sits 10 pixels inside the holder. ClientPixel is asked in the screen's own
  // coordinates, so this offset must not appear in the comparisons below.
  ASSERT_TRUE(screen.CreateScreen(&holder, RECT{10, 10, 10 + kW, 10 + kH}, 1179));
  ASSERT_EQ(screen.IsReady(), 1) << "the size message made the buffers";
  ASSERT_EQ(screen.IsActive(), 1);

  ASSERT_EQ(screen.RenderFrame(engine.get()), 1);
  EXPECT_EQ(CAnimateWnd::IsFramePending(), 1);
  EXPECT_EQ(screen.RenderFrame(engine.get()), 0) << "a second frame before the paint";
  ::UpdateWindow(screen.GetSafeHwnd());
  // UpdateWindow sends WM_PAINT straight to the window procedure, so the paint is over when it
  // returns and no message loop is needed.
  EXPECT_EQ(CAnimateWnd::IsFramePending(), 0) << "the paint lets the next frame come";
  // The four corners expose a shift, a flip or a wrong size. The inner point lies on no axis of
  // symmetry: (17, 29) must be blue 61, green 165, red 154.
  for (const POINT p : {POINT{0, 0}, POINT{kW - 1, 0}, POINT{0, kH - 1}, POINT{kW - 1, kH - 1}, POINT{17, 29}}) {
    EXPECT_EQ(ClientPixel(screen.GetSafeHwnd(), p.x, p.y), Expected(picture, p.x, p.y)) << p.x << "," << p.y;
  }
  // The next picture shows with the next frame.
  picture.At(5, 6)[2] = 7;
  picture.At(5, 6)[1] = 8;
  picture.At(5, 6)[0] = 9;
  // The deck's position has not moved, so the changed pixel is announced to the engine by hand
  // before the next frame is asked for.
  engine->RequestRedraw();
  ASSERT_EQ(screen.RenderFrame(engine.get()), 1);
  ::UpdateWindow(screen.GetSafeHwnd());
  EXPECT_EQ(ClientPixel(screen.GetSafeHwnd(), 5, 6), RGB(7, 8, 9));
}

// Every painted frame is told to the frame-painted listeners, once; a
// paint of the background (no frame) is not, nor does a listener taken off
// the list hear more.
TEST_F(VideoMonitor, EachPaintedFrameIsToldOnce) {
  struct SCounter : IFramePaintedListener {
    int frames = 0;
    void OnFramePainted() override { ++frames; }
  } counter, other;
  // Both leave the list also when an assertion ends the test early.
  struct SOff {
    IFramePaintedListener* a;
    IFramePaintedListener* b;
    // An ASSERT leaves the test by a return, which still runs destructors. off is declared after
    // the counters and is destroyed before them, so the list is not left with a pointer to a dead
    // listener. Listeners the test has already removed are removed a second time here.
    ~SOff() {
      RemoveFramePaintedListener(a);
      RemoveFramePaintedListener(b);
    }
  } off{&counter, &other};
  // Entered twice on purpose: the count of 1 after the first painted frame shows that a repeated
  // entry is not told twice.
  AddFramePaintedListener(&counter);
  AddFramePaintedListener(&counter);
  AddFramePaintedListener(&other);
  AddFramePaintedListener(nullptr);
  CHolder holder;
  ASSERT_TRUE(holder.Make(kW, kH));
  CAnimateWnd screen;
  ASSERT_TRUE(screen.CreateScreen(&holder, RECT{0, 0, kW, kH}, 1179));
  ::UpdateWindow(screen.GetSafeHwnd());
  EXPECT_EQ(counter.frames, 0) << "no frame yet: the background";
  ASSERT_EQ(screen.RenderFrame(engine.get()), 1);
  ::UpdateWindow(screen.GetSafeHwnd());
  EXPECT_EQ(counter.frames, 1);
  EXPECT_EQ(other.frames, 1);
  // From here on only counter is listed, so the second frame must raise it to 2 and leave other at
  // 1.
  RemoveFramePaintedListener(&other);
  engine->RequestRedraw();
  ASSERT_EQ(screen.RenderFrame(engine.get()), 1);
  ::UpdateWindow(screen.GetSafeHwnd());
  EXPECT_EQ(counter.frames, 2);
  EXPECT_EQ(other.frames, 1);
  RemoveFramePaintedListener(&counter);
  // With both counters off the list the call still returns 1, and counter stays at 2.
  EXPECT_EQ(NotifyFramePainted(), 1);
  EXPECT_EQ(counter.frames, 2);
}

TEST_F(VideoMonitor, AFrameThatNoPaintShowsDoesNotHoldBackTheNext) {
  CHolder holder;
  ASSERT_TRUE(holder.Make(kW, kH));
  CAnimateWnd screen;
  ASSERT_TRUE(screen.CreateScreen(&holder, RECT{0, 0, kW, kH}, 1179));
  // Hiding the holder hides its child too, so no WM_PAINT will come for the screen. A flag left
  // set here would block every later frame, since the paint is what clears it.
  holder.ShowWindow(SW_HIDE);
  ASSERT_EQ(screen.RenderFrame(engine.get()), 1);
  EXPECT_EQ(CAnimateWnd::IsFramePending(), 0) << "a hidden window is never painted";
}

TEST_F(VideoMonitor, ASecondWindowGetsTheFrameScaledToItsSizeButOnlyTheFirstDrawsIt) {
  CHolder holder;
  ASSERT_TRUE(holder.Make(2 * kW, kH));
  CAnimateWnd first, second;
  ASSERT_TRUE(first.CreateScreen(&holder, RECT{0, 0, kW, kH}, 1));
  // The second screen is 32 x 24, half the picture in both directions, and starts 10 pixels to the
  // right of the first.
  ASSERT_TRUE(second.CreateScreen(&holder, RECT{kW + 10, 0, kW + 10 + kW / 2, kH / 2}, 2));
  // Priority 0 keeps the second window from being the one the frame is composed for; it can then
  // get the picture only as a copy.
  second.SetPriority(0);
  CVideoTargetManager::GetInstance()->Render(engine.get());
  BYTE bgr[3] = {};
  ASSERT_TRUE(second.GetDisplayPixel(20 / 2, 30 / 2, bgr)) << "the copy reached the second window";
  const BYTE* want = picture.At(20, 30);
  // A halved pixel is about the mean of four. Around (20, 30) blue is 70 and 73, mean 71.5 against
  // 70; green 172.5 against 170; red 149 against 150. All lie within 6, while swapped blue and red
  // would be 80 apart.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(bgr[c], want[c], 6) << "channel " << c;
  ::UpdateWindow(holder.GetSafeHwnd());
  ::UpdateWindow(first.GetSafeHwnd());
  ::UpdateWindow(second.GetSafeHwnd());
  EXPECT_EQ(ClientPixel(first.GetSafeHwnd(), 20, 30), Expected(picture, 20, 30));
  // The copy is in this window's buffer, as read above, yet its paint leaves the pixel black.
  EXPECT_EQ(ClientPixel(second.GetSafeHwnd(), 10, 15), RGB(0, 0, 0)) << "a window of priority 0 shows no frame";
}

TEST(VideoMonitorSize, TheSourceSizeByTheViewModeFittedIntoTheBound) {
  struct SCase {
    const char* name;
    int sourceW, sourceH, mode, maxW, maxH;
    LONG w, h;
  };
  // The smaller of the two ratios decides, so the shape is kept: 720 x 576 into 640 x 480 allows
  // 0.889 by width and 0.833 by height, which gives 600 x 480. The maximum box ignores the source
  // and takes the bound as it is.
  const SCase cases[] = {
      {"an upright-ish source takes the bound's height", 720, 576, kViewSource, 640, 480, 600, 480},
      {"a wide source takes the bound's width", 1280, 720, kViewSource, 640, 480, 640, 360},
      {"half", 640, 480, kViewHalf, 1024, 768, 320, 240},
      {"double within the bound", 320, 240, kViewDouble, 640, 480, 640, 480},
      {"double beyond the bound", 320, 240, kViewDouble, 320, 240, 320, 240},
      {"the maximum box", 100, 100, kViewMaximumBox, 800, 600, 800, 600},
      {"a source that fits stays", 300, 200, kViewSource, 640, 480, 300, 200},
  };
  for (const SCase& c : cases) {
    CVideoMonitorDlg::SSizeInputs in;
    in.sourceWidth = c.sourceW;
    in.sourceHeight = c.sourceH;
    in.mode = c.mode;
    in.maximumWidth = c.maxW;
    in.maximumHeight = c.maxH;
    const SIZE size = CVideoMonitorDlg::ComputeScreenSize(in);
    EXPECT_EQ(size.cx, c.w) << c.name;
    EXPECT_EQ(size.cy, c.h) << c.name;
  }
  CVideoMonitorDlg::SSizeInputs custom;
  custom.sourceWidth = 320;
  custom.sourceHeight = 240;
  custom.mode = kViewCustom;
  custom.customWidth = 500;
  custom.customHeight = 300;
  // The maximum is set below the custom size on purpose, to show that it does not cut it.
  custom.maximumWidth = 320;
  custom.maximumHeight = 240;
  const SIZE size = CVideoMonitorDlg::ComputeScreenSize(custom);
  EXPECT_EQ(size.cx, 500) << "the custom size is its own bound";
  EXPECT_EQ(size.cy, 300);
  // Back in source mode the size would be 320 x 240, exactly the bound. The interior width of 400
  // lifts it past that bound, so the interior is the stronger limit.
  custom.mode = kViewSource;
  custom.interiorWidth = 400;
  custom.interiorHeight = 250;
  EXPECT_EQ(CVideoMonitorDlg::ComputeScreenSize(custom).cx, 400) << "at least the interior";
}

TEST(VideoMonitorSize, TheViewMenuListsOnlyTheMaximaTheScreenHoldsAndChecksTheCurrentOnes) {
  // With 800 as the first argument the 768 entry is listed and the 800 entry is not, so a maximum
  // equal to that width is already left out.
  const auto rows = CVideoMonitorDlg::BuildViewSizeMenu(800, 720, 576, 600, 480, kViewSource, 640, false);
  // Returns a pointer into rows, valid as long as rows lives, or null when the command has no row.
  auto find = [&](UINT command) -> const SVideoMonitorMenuRow* {
    for (const auto& row : rows)
      if (row.command == command) return &row;
    return nullptr;
  };
  ASSERT_NE(find(CVideoMonitorDlg::kCmdMax320), nullptr);
  ASSERT_NE(find(CVideoMonitorDlg::kCmdMax640), nullptr);
  ASSERT_NE(find(CVideoMonitorDlg::kCmdMax768), nullptr);
  EXPECT_EQ(find(CVideoMonitorDlg::kCmdMax800), nullptr);
  EXPECT_EQ(find(CVideoMonitorDlg::kCmdMax1024), nullptr);
  // Two separate choices are checked in the one menu: the view mode, here the source size, and the
  // maximum, here 640.
  EXPECT_TRUE(find(CVideoMonitorDlg::kCmdSource)->checked);
  EXPECT_FALSE(find(CVideoMonitorDlg::kCmdHalf)->checked);
  EXPECT_TRUE(find(CVideoMonitorDlg::kCmdMax640)->checked);
  EXPECT_FALSE(find(CVideoMonitorDlg::kCmdMax320)->checked);
  // The first row is a label with the source's size, so it is disabled.
  EXPECT_EQ(rows.front().text, L"Original: [ 720 x 576 ]");
  EXPECT_FALSE(rows.front().enabled);
}

// A client rectangle starts at 0, 0, so right and bottom are its width and height.
RECT ClientOf(CWnd& window) {
  RECT r{};
  window.GetClientRect(&r);
  return r;
}

TEST(VideoMonitorWindow, ViewCommandsResizeThePictureAreaAndACloseOnlyHidesTheWindow) {
  SBareMonitorSkin bare;
  CHolder main;
  ASSERT_TRUE(main.Make(400, 300));
  // The maximum and the last mode are kept outside the dialog, so they are set before it is
  // created and put back at the end for later tests.
  SetVideoMonitorMaximumSize(320, 240);
  SetVideoMonitorLastMode(kViewSource);
  CVideoMonitorDlg monitor(&main);
  monitor.ShowMonitor();
  ASSERT_NE(monitor.GetSafeHwnd(), nullptr);
  ASSERT_TRUE(monitor.IsWindowVisible());
  EXPECT_EQ(GetVideoMonitorHandle(), monitor.GetSafeHwnd());
  struct SStep {
    UINT command;
    LONG w, h;
  };
  // Without an engine the source has no size: every mode but the box and
  // the work area gives the smallest picture area.
  const SStep steps[] = {{CVideoMonitorDlg::kCmdMax640, 320, 240},
                         {CVideoMonitorDlg::kCmdMaximumBox, 640, 480},
                         {CVideoMonitorDlg::kCmdMax320, 320, 240},
                         {CVideoMonitorDlg::kCmdMax800, 800, 600},
                         {CVideoMonitorDlg::kCmdHalf, 320, 240}};
  // The order of the steps matters, as each builds on the one before. The box takes the 640 set
  // just before it; the next two commands change the maximum while the box mode stays, giving 320
  // x 240 and 800 x 600; half then leaves the box and falls back to the smallest area.
  for (const SStep& s : steps) {
    // Sent, not posted, so the window has its new size when the call returns and can be measured
    // at once.
    monitor.SendMessage(WM_COMMAND, s.command, 0);
    const RECT client = ClientOf(monitor);
    EXPECT_EQ(client.right, s.w) << "after " << s.command;
    EXPECT_EQ(client.bottom, s.h) << "after " << s.command;
    const RECT screen = ClientOf(monitor.GetScreen());
    EXPECT_EQ(screen.right, s.w) << "the screen fills the window after " << s.command;
    EXPECT_EQ(screen.bottom, s.h);
  }
  EXPECT_EQ(GetVideoMonitorLastMode(), kViewHalf);

  MSG drained{};
  // Takes out any shown message already waiting from ShowMonitor, so that the one read after the
  // close can only come from the close.
  while (::PeekMessageW(&drained, main.GetSafeHwnd(), kMsgVideoMonitorShown, kMsgVideoMonitorShown, PM_REMOVE)) {
  }
  monitor.SendMessage(WM_CLOSE, 0, 0);
  EXPECT_NE(monitor.GetSafeHwnd(), nullptr) << "a close keeps the window";
  EXPECT_FALSE(monitor.IsWindowVisible());
  MSG told{};
  ASSERT_TRUE(::PeekMessageW(&told, main.GetSafeHwnd(), kMsgVideoMonitorShown, kMsgVideoMonitorShown, PM_REMOVE))
      << "the main window hears that the monitor went";
  EXPECT_EQ(told.wParam, 0u);
  monitor.ShowMonitor();
  EXPECT_TRUE(monitor.IsWindowVisible()) << "shown again";
  SetVideoMonitorMaximumSize(320, 240);
  SetVideoMonitorLastMode(kViewSource);
}

}  // namespace

namespace {

TEST(VideoMonitorWindow, ItOpensWhereItWasLastHiddenAndKeepsThePlaceRelativeToTheScreenMiddle) {
  SBareMonitorSkin bare;
  // The record holds places relative to the middle of a maximized window, so these halves turn its
  // values into screen coordinates and back.
  const int halfW = GetSystemMetrics(SM_CXMAXIMIZED) / 2, halfH = GetSystemMetrics(SM_CYMAXIMIZED) / 2;
  // Ensures that the recorded left of -100 and top of -50 land more than 100 pixels inside the
  // screen's edges, where nothing has to be moved.
  ASSERT_GT(halfW, 200);
  ASSERT_GT(halfH, 150);
  CHolder main;
  ASSERT_TRUE(main.Make(400, 300));
  SetVideoMonitorMaximumSize(320, 240);
  SetVideoMonitorLastMode(kViewSource);
  CWindowPosAndState record;
  record.rect = RECT{-100, -50, 220, 190};
  {
    CVideoMonitorDlg monitor(&main);
    monitor.SetPlacementRecord(&record);
    monitor.ShowMonitor();
    RECT window{};
    monitor.GetWindowRect(&window);
    EXPECT_EQ(window.left, halfW - 100);
    EXPECT_EQ(window.top, halfH - 50);
    monitor.SetWindowPos(nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    monitor.HideMonitor();
    EXPECT_EQ(record.rect.left, 30 - halfW) << "a hide keeps the place";
    EXPECT_EQ(record.rect.top, 40 - halfH);
    monitor.ShowMonitor();
    // Moved without a hide afterwards, so only the destructor at the end of this block can store
    // the new place.
    monitor.SetWindowPos(nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  EXPECT_EQ(record.rect.left, 50 - halfW) << "the end keeps the place";
  EXPECT_EQ(record.rect.right - record.rect.left, 320);
  // A place beyond the area's right and bottom edges is moved back in (and
  // onto the screen, which may be a little smaller than that area).
  record.rect = RECT{2 * halfW, 2 * halfH, 2 * halfW + 320, 2 * halfH + 240};
  // Relative to the middle, this left edge stands for 3 * halfW on the screen, well past the
  // area's right edge at 2 * halfW.
  CVideoMonitorDlg again(&main);
  again.SetPlacementRecord(&record);
  again.ShowMonitor();
  RECT window{};
  again.GetWindowRect(&window);
  EXPECT_EQ(window.right, std::min(2 * halfW, GetSystemMetrics(SM_CXSCREEN)));
  EXPECT_EQ(window.bottom, std::min(2 * halfH, GetSystemMetrics(SM_CYSCREEN)));
}

}  // namespace

TEST_F(VideoMonitor, TheShownMonitorsPictureIsCopiedAsItsScreenShowsIt) {
  SBareMonitorSkin bare;
  CHolder main;
  ASSERT_TRUE(main.Make(400, 300));
  SetVideoMonitorMaximumSize(320, 240);
  SetVideoMonitorLastMode(kViewSource);
  std::vector<BYTE> dib;
  EXPECT_FALSE(CopyVideoMonitorPicture(&dib)) << "no monitor yet";
  {
    CVideoMonitorDlg monitor(&main);
    monitor.ShowMonitor();
    ASSERT_TRUE(monitor.IsWindowVisible());
    CAnimateDlgWnd& screen = monitor.GetScreen();
    // Showing the monitor may have left a frame pending, and RenderFrame returns 0 while one is.
    CAnimateWnd::ClearFramePending();
    ASSERT_EQ(screen.RenderFrame(engine.get()), 1);
    ::UpdateWindow(screen.GetSafeHwnd());
    ASSERT_TRUE(CopyVideoMonitorPicture(&dib));
    ASSERT_GE(dib.size(), sizeof(BITMAPINFOHEADER));
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    const RECT client = ClientOf(screen);
    ASSERT_EQ(header->biWidth, client.right);
    ASSERT_EQ(header->biHeight, client.bottom) << "bottom-up, the screen's height";
    EXPECT_EQ(header->biBitCount, 24);
    // Rounds the row up to a multiple of four bytes: 5 pixels are 15 bytes and take 16, while 320
    // pixels are 960 and need no padding.
    const int row = (header->biWidth * 3 + 3) & ~3;
    ASSERT_EQ(dib.size(), sizeof(BITMAPINFOHEADER) + static_cast<size_t>(row) * header->biHeight);
    // Pixel for pixel what the screen shows: corners, middle, an odd spot.
    const POINT points[] = {{0, 0}, {client.right - 1, 0}, {0, client.bottom - 1}, {client.right - 1, client.bottom - 1},
                            {client.right / 2, client.bottom / 2}, {37, 211}};
    for (const POINT& p : points) {
      // The pixels follow the header directly, without a colour table, and the bottom row comes
      // first.
      const BYTE* px = dib.data() + sizeof(BITMAPINFOHEADER) + static_cast<size_t>(header->biHeight - 1 - p.y) * row +
                       p.x * 3;
      EXPECT_EQ(RGB(px[2], px[1], px[0]), ClientPixel(screen.GetSafeHwnd(), p.x, p.y)) << p.x << "," << p.y;
    }
    // The picture's own colours, not a blank: the clip's pattern sits in
    // the middle (a small picture keeps its size unless enlarged).
    EXPECT_NE(ClientPixel(screen.GetSafeHwnd(), client.right / 2, client.bottom / 2), RGB(0, 0, 0));
    // Hidden, the monitor shows nothing to copy.
    monitor.HideMonitor();
    EXPECT_FALSE(CopyVideoMonitorPicture(&dib));
    EXPECT_FALSE(CopyVideoMonitorPicture(nullptr));
  }
  EXPECT_FALSE(CopyVideoMonitorPicture(&dib)) << "the monitor is gone";
  SetVideoMonitorMaximumSize(320, 240);
  SetVideoMonitorLastMode(kViewSource);
}
