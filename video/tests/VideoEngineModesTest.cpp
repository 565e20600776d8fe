/*
 * Feeds a video engine mouse events, mode switches and overlay draws, then checks the mode, the
 * flags, the pixels and the posted messages that result. The mode tests build a bare engine and
 * read the rubber band from its current mode. The caption tests run in a fixture that installs a
 * host and a caption renderer before it creates the engine, and takes them away after the engine
 * is gone. There a drawn frame gives the caption its place, and later double clicks are tested
 * against that place.
 */
#include "video/VideoEngineModes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/user/Messages.h"
#include "video/PixelRoutines.h"
#include "video/VideoComposition.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"

namespace {

// Asking for the mode that is already current returns 0, whereas a switch that takes place returns
// 1.
TEST(VideoEngineModes, TheNormalModeIsCurrentAtTheStart) {
  CVideoEngine engine;
  ASSERT_NE(engine.GetCurrentMode(), nullptr);
  EXPECT_EQ(engine.GetCurrentMode()->GetModeId(), 1);
  EXPECT_EQ(engine.SwitchMode(1), 0) << "already current";
}

TEST(VideoEngineModes, ARightClickEndsTheBypassAndInTheNormalModeDoesNothing) {
  CVideoEngine engine;
  engine.OnRButtonUp(0, 10, 10);
  EXPECT_EQ(engine.GetCurrentMode()->GetModeId(), 1);
  EXPECT_EQ(engine.GetChangeWord(), 0);

  ASSERT_EQ(engine.SwitchMode(8), 1);
  EXPECT_EQ(engine.GetCurrentMode()->GetModeId(), 8);
  EXPECT_EQ(engine.IsEffectsBypassed(), 1);
  EXPECT_EQ(engine.GetCurrentMode()->GetOverlayText(), L"[Echtzeiteffekte AUS]");
  // Uses up any redraw the switch to mode 8 asked for, so the 1 expected further down must come
  // from the right click.
  engine.TakeRedrawRequest();

  engine.OnRButtonUp(0, 10, 10);
  EXPECT_EQ(engine.GetCurrentMode()->GetModeId(), 1);
  EXPECT_EQ(engine.IsEffectsBypassed(), 0);
  // The click's flag 1 and the left bypass's picture settings (2).
  EXPECT_EQ(engine.GetChangeWord(), 3);
  EXPECT_EQ(engine.TakeRedrawRequest(), 1);
  int state6 = 0;
  ASSERT_EQ(engine.GetStateInt(6, &state6), 1);
  EXPECT_EQ(state6, 1);
}

// A mode that asks for a mode no one registered: the failed switch drops
// the request, so the next events do not leave the current mode again.
TEST(VideoEngineModes, AFailedSwitchClearsItsRequest) {
  CVideoEngine engine;
  CVideoEngineState* normal = engine.GetCurrentMode();
  normal->RequestMode(4, 1);
  engine.OnMouseMove(0, 5, 5);
  EXPECT_EQ(engine.GetCurrentMode(), normal);
  EXPECT_EQ(normal->IsChangeRequested(), 0);
  EXPECT_EQ(normal->TakeRedispatch(), 0);
}

// Control-drag draws the band by inverting its outline in the frame; the
// release removes it from the next frame.
TEST(VideoEngineModes, ControlDragInvertsTheBandsOutlineUntilReleased) {
  CVideoEngine engine;
  // Ratio mode 0 lets the band follow the mouse exactly, so its corners are the two drag points
  // (2,1) and (6,4).
  engine.SetFixedRatioMode(0);
  const int w = 20, h = 10;
  engine.SetOutputSize(w, h);
  engine.OnLButtonDown(kVideoMouseLeft | kVideoMouseControl, 2, 1);
  engine.OnMouseMove(kVideoMouseLeft | kVideoMouseControl, 6, 4);
  auto* normal = dynamic_cast<CVE_NormalMode*>(engine.GetCurrentMode());
  ASSERT_NE(normal, nullptr);
  EXPECT_EQ(normal->GetCursor(), kVideoCursorRubberBand);
  // The fill of 100 makes inversion visible: 255 - 100 = 155.
  std::vector<BYTE> frame(static_cast<size_t>(Row24(w)) * h, 100);
  normal->Draw(frame.data(), w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Both corners belong to the outline: column 6 and row 4 are inverted too, not left out as a
      // RECT's right and bottom usually are.
      const bool edge = (x >= 2 && x <= 6 && (y == 1 || y == 4)) || (y >= 1 && y <= 4 && (x == 2 || x == 6));
      // Frame rows are stored bottom-up while mouse y counts from the top. With h = 10 and 60
      // bytes per row, the pixel (2,1) lies in stored row 8, at byte 8 * 60 + 2 * 3 = 486.
      const BYTE* p = frame.data() + (h - 1 - y) * Row24(w) + x * 3;
      ASSERT_EQ(p[0], edge ? 155 : 100) << x << "," << y;
      ASSERT_EQ(p[2], edge ? 155 : 100) << x << "," << y;
    }
  engine.OnLButtonUp(0, 6, 4);
  // Draw inverts in place, so the first buffer still holds the old outline; a fresh one shows what
  // this call alone does.
  std::vector<BYTE> next(frame.size(), 100);
  normal->Draw(next.data(), w, h);
  for (BYTE b : next) ASSERT_EQ(b, 100);
}

// With a fixed 4:3 ratio the band keeps 4:3 and stays inside the frame.
TEST(VideoEngineModes, AFixedRatioKeepsTheBandAtItsRatioInsideTheFrame) {
  CVideoEngine engine;
  engine.SetFixedRatioMode(4);
  engine.SetOutputSize(400, 300);
  struct SCase {
    int sx, sy, cx, cy;
  };
  // The drags are too tall, too wide, up and to the left, and towards the edges. In the fourth, a
  // height of 289 would need a width of about 385, but only 200 pixels remain to the right of x =
  // 200.
  const SCase cases[] = {{10, 10, 90, 200}, {10, 10, 300, 20}, {390, 290, 200, 100}, {200, 10, 399, 299},
                         {100, 100, 20, 280}};
  for (const SCase& c : cases) {
    engine.OnLButtonDown(kVideoMouseLeft | kVideoMouseControl, c.sx, c.sy);
    engine.OnMouseMove(kVideoMouseLeft | kVideoMouseControl, c.cx, c.cy);
    auto* normal = dynamic_cast<CVE_NormalMode*>(engine.GetCurrentMode());
    RECT band{};
    ASSERT_EQ(normal->GetRubberBand(&band), 1);
    const int bw = band.right - band.left, bh = band.bottom - band.top;
    // The tolerance allows for whole-pixel rounding: one pixel of width shifts the ratio by 1 /
    // bh, which is about 0.017 at a height of 60.
    EXPECT_NEAR(static_cast<double>(bw) / bh, 4.0 / 3.0, 0.02) << c.sx << "," << c.sy << " " << c.cx << "," << c.cy;
    EXPECT_GE(band.left, 0);
    EXPECT_GE(band.top, 0);
    EXPECT_LE(band.right, 400);
    EXPECT_LE(band.bottom, 300);
    // Ends this drag so that the next case starts a new band from its own point.
    engine.OnLButtonUp(0, c.cx, c.cy);
  }
}

// Before the first frame the output is 0 x 0, and a window squeezed to one
// pixel gives a 4:3 ratio height of 0: the band must not divide by either.
TEST(VideoEngineModes, ABandOverATinyOrNoFrameDividesByNothing) {
  for (int side : {0, 1}) {
    SCOPED_TRACE(side);
    CVideoEngine engine;
    engine.SetFixedRatioMode(4);
    engine.SetOutputSize(side, side);
    engine.OnLButtonDown(kVideoMouseLeft | kVideoMouseControl, 3, 3);
    engine.OnMouseMove(kVideoMouseLeft | kVideoMouseControl, 9, 30);
    auto* normal = dynamic_cast<CVE_NormalMode*>(engine.GetCurrentMode());
    RECT band{};
    EXPECT_EQ(normal->GetRubberBand(&band), 1);
    // With no usable ratio the band's far corner is simply the mouse position, even though it lies
    // outside the frame.
    EXPECT_EQ(band.right, 9);
    EXPECT_EQ(band.bottom, 30);
  }
}

}  // namespace

// ---- the slide show's caption ----------------------------------------------

namespace {

// Answers one profile setting from a field and gives the caller's default for the others, so a
// test can turn the caption on or off while the engine is alive.
class CCaptionHost : public IVideoEngineHost {
 public:
  // Wrapping the arguments in std::wstring compares their characters; == on the raw pointers would
  // compare addresses.
  int GetProfileInt(const wchar_t* section, const wchar_t* key, int def) override {
    if (std::wstring(section) == L"VideoEngine" && std::wstring(key) == L"BitmapCommentToScreen") return comment;
    return def;
  }
  void WriteProfileInt(const wchar_t*, const wchar_t*, int) override {}
  int GetFixedRatioMode() override { return 0; }
  void SetFixedRatioMode(int) override {}
  void SetEngine(CVideoEngine*) override {}
  HWND GetMainWindow() override { return nullptr; }
  int IsPlaybackHeld() override { return 0; }
  int HasActivePlaySlot() override { return 0; }
  int AlwaysShowVisualizer() override { return 0; }
  HWND GetVideoMonitorWindow() override { return monitor; }
  int comment = 1;
  HWND monitor = nullptr;
};

// The generator's stand-in: the caption takes the band 40..100 x 60..80 and
// leaves its text's first letter in the frame's first byte.
std::vector<std::wstring> g_captions;
// Installed as a plain function pointer, it has no object to keep results in, hence the global
// list of texts.
int PlaceCaption(const std::wstring& text, const BYTE*, BYTE* frame, int, int, RECT* placed) {
  g_captions.push_back(text);
  frame[0] = static_cast<BYTE>(text[0]);
  *placed = RECT{40, 60, 100, 80};
  return 0;
}

// A real window is needed because posted messages are read back from its queue. Without WS_VISIBLE
// it stays hidden.
class CMonitorStandIn : public CWnd {
 public:
  BOOL Make() { return CreateEx(0, AfxRegisterWndClass(0), L"monitor", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
};

class VideoEngineCaption : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(monitor.Make());
    host.monitor = monitor.GetSafeHwnd();
    SetVideoEngineHost(&host);
    // The previous renderer is kept so that TearDown can put it back for other tests.
    m_renderer = SetVideoCaptionRenderer(&PlaceCaption);
    g_captions.clear();
    engine = std::make_unique<CVideoEngine>();
    // Source type 5 is the slide show, one of the conditions for a caption.
    engine->SetSourceType(5);
    ASSERT_EQ(engine->SetInfoText(L"Urlaub am Meer"), 1);
  }
  void TearDown() override {
    // The engine goes first, while its host and renderer are still installed; the host pointer is
    // then cleared before the fixture's host is destroyed.
    engine.reset();
    SetVideoCaptionRenderer(m_renderer);
    SetVideoEngineHost(nullptr);
    monitor.DestroyWindow();
  }
  // One frame's overlay.
  void Frame() {
    // Zeroing the buffer each time means a nonzero first byte can only come from this frame's
    // drawing.
    frame.assign(static_cast<size_t>(kStride) * kHeight, 0);
    engine->DrawOverlay(frame.data(), kWidth, kHeight);
  }
  // Peeks without waiting, filtered to this window and this one message. PM_REMOVE takes the
  // message out, so a hit cannot be counted again by the next click.
  bool DoubleClickPosted(int x, int y) {
    engine->OnDoubleClick(0, x, y);
    MSG message{};
    return ::PeekMessageW(&message, monitor.GetSafeHwnd(), CVideoEngine::kMsgCaptionDoubleClick,
                          CVideoEngine::kMsgCaptionDoubleClick, PM_REMOVE) != 0;
  }

  static constexpr int kWidth = 160, kHeight = 120, kStride = 480;
  CCaptionHost host;
  CMonitorStandIn monitor;
  std::unique_ptr<CVideoEngine> engine;
  std::vector<BYTE> frame;
  VideoCaptionRenderer m_renderer = nullptr;
};

}  // namespace

TEST_F(VideoEngineCaption, ADoubleClickOnTheDrawnCaptionPostsTheScreensMessage) {
  EXPECT_FALSE(DoubleClickPosted(50, 70)) << "before a frame drew it, the caption is nowhere";
  Frame();
  ASSERT_EQ(g_captions.size(), 1u);
  EXPECT_EQ(g_captions[0], L"Urlaub am Meer");
  EXPECT_EQ(frame[0], 'U');
  struct SPoint {
    int x, y;
    bool on;
  };
  // The placed rectangle counts as hit up to and including its right and bottom edges: (100,80) is
  // on it, while 101 and 81 are one pixel outside.
  for (const SPoint p : {SPoint{50, 70, true}, SPoint{40, 60, true}, SPoint{100, 80, true}, SPoint{39, 70, false},
                         SPoint{101, 70, false}, SPoint{50, 59, false}, SPoint{50, 81, false}}) {
    SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
    EXPECT_EQ(static_cast<CVE_NormalMode*>(engine->GetCurrentMode())->HitCaption(p.x, p.y), p.on ? 1 : 0);
    EXPECT_EQ(DoubleClickPosted(p.x, p.y), p.on);
  }
}

TEST_F(VideoEngineCaption, NoCaptionIsDrawnOrHitWithoutTheSettingTheTextOrTheSlideShow) {
  struct SCase {
    const char* name;
    int comment;
    int sourceType;
    const wchar_t* text;
  };
  // Each case breaks just one of the three conditions and leaves the other two met.
  for (const SCase c : {SCase{"setting off", 0, 5, L"Urlaub"}, SCase{"another source", 1, 3, L"Urlaub"},
                        SCase{"no text", 1, 5, L""}}) {
    SCOPED_TRACE(c.name);
    // A caption drawn first, then the condition goes: the old place no
    // longer counts.
    host.comment = 1;
    // Restores the conditions the previous case broke; the assertion below then proves that there
    // is a place to forget.
    engine->SetSourceType(5);
    engine->SetInfoText(L"Urlaub");
    Frame();
    ASSERT_TRUE(DoubleClickPosted(50, 70));
    g_captions.clear();
    host.comment = c.comment;
    engine->SetSourceType(c.sourceType);
    engine->SetInfoText(c.text);
    Frame();
    EXPECT_TRUE(g_captions.empty());
    EXPECT_EQ(frame[0], 0);
    EXPECT_FALSE(DoubleClickPosted(50, 70));
  }
}
