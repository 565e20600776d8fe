// The track block a video window shows: what new settings and a new
// position take over, and the video dialog's animate (1226) and stop (1227)
// messages, which animate a moving track and only repaint a still one.

#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/user/Cursor.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Paint.h"
#include "platform/win32/user/Window.h"
#include "video/AnimateWnd.h"
#include "video/VideoTrackParams.h"
#include "video/dialogs/VideoDlg.h"
#include "foundation/OVThread.h"
#include "platform/win32/kernel/Sync.h"
#include "video/VideoEngine.h"
#include "video/VideoWindowServices.h"

namespace {

class CHolder : public CWnd {
 public:
  BOOL Make() {
    return CreateEx(0, AfxRegisterWndClass(0), L"holder", WS_POPUP | WS_VISIBLE, 10, 10, 200, 120, nullptr, nullptr);
  }
};

// A block whose every 32-bit field holds its own offset plus `base`.
SVideoTrackParams Numbered(int base) {
  SVideoTrackParams params;
  for (int offset = 0; offset < SVideoTrackParams::kBytes; offset += 4) params.Put(offset, offset + base);
  return params;
}

class AnimateWndTrack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(holder.Make());
    ASSERT_TRUE(screen.CreateScreen(&holder, RECT{0, 0, 160, 90}, 1));
    Validate();
  }
  void TearDown() override {
    screen.DestroyWindow();
    holder.DestroyWindow();
  }
  void Validate() {
    ::UpdateWindow(screen.GetSafeHwnd());
    ::ValidateRect(screen.GetSafeHwnd(), nullptr);
  }
  bool Invalid() { return ::GetUpdateRect(screen.GetSafeHwnd(), nullptr, FALSE) != 0; }
  LRESULT Send(UINT message, WPARAM wParam) { return ::SendMessageW(screen.GetSafeHwnd(), message, wParam, 0); }
  int32_t Field(int offset) { return screen.GetTrackParams().Get(offset); }

  CHolder holder;
  CAnimateWnd screen;
};

}  // namespace

TEST_F(AnimateWndTrack, AttachTakesTheWholeBlockAndNewSettingsKeepThePlayWordAndTheRate) {
  const SVideoTrackParams first = Numbered(0);
  screen.Attach(&holder, 2, &first);
  EXPECT_EQ(screen.GetPriority(), 2);
  for (int offset = 0; offset < SVideoTrackParams::kBytes; offset += 4) ASSERT_EQ(Field(offset), offset);
  screen.SetTrackParams(Numbered(100000));
  EXPECT_EQ(Field(CAnimateWnd::kPlayWord0), CAnimateWnd::kPlayWord0) << "kept";
  EXPECT_EQ(Field(CAnimateWnd::kAnimationRate), CAnimateWnd::kAnimationRate) << "kept";
  EXPECT_EQ(Field(SVideoTrackParams::kModeFlags), 100000 + SVideoTrackParams::kModeFlags);
  EXPECT_EQ(Field(SVideoTrackParams::kBytes - 4), 100000 + SVideoTrackParams::kBytes - 4);
  // Attach without a block keeps the one shown.
  screen.Attach(&holder, 1);
  EXPECT_EQ(Field(SVideoTrackParams::kModeFlags), 100000 + SVideoTrackParams::kModeFlags);
}

TEST_F(AnimateWndTrack, ANewPositionTakesOnlyThePositionAndRepaints) {
  screen.SetTrackParams(Numbered(0));
  Validate();
  ASSERT_FALSE(Invalid());
  screen.SetPlaybackPosition(Numbered(500000));
  EXPECT_TRUE(Invalid());
  EXPECT_EQ(Field(SVideoTrackParams::kPositionOverride), 500000 + SVideoTrackParams::kPositionOverride);
  EXPECT_EQ(Field(SVideoTrackParams::kOverridePosition), 500000 + SVideoTrackParams::kOverridePosition);
  EXPECT_EQ(Field(SVideoTrackParams::kFirstFrame), SVideoTrackParams::kFirstFrame);
  EXPECT_EQ(Field(SVideoTrackParams::kModeFlags), SVideoTrackParams::kModeFlags);
}

TEST_F(AnimateWndTrack, TheDialogsAnimateMessageAnimatesAMovingTrackAndRepaintsAStillOne) {
  struct SCase {
    uint32_t modeFlags;
    bool still;
  };
  for (const SCase c : {SCase{0x00, false}, SCase{0x02, false}, SCase{0x01, true}, SCase{0x40, true},
                        SCase{0x41 | 0x100, true}}) {
    SCOPED_TRACE(c.modeFlags);
    SVideoTrackParams params;
    params.SetFlags(c.modeFlags);
    screen.Attach(&holder, 1, &params);
    Validate();
    EXPECT_EQ(Send(CAnimateWnd::kMsgAnimate, 60), 0);
    EXPECT_EQ(Field(CAnimateWnd::kAnimationRate), 60);
    EXPECT_EQ(Field(SVideoTrackParams::kStateFlags) & 1, c.still ? 0 : 1);
    EXPECT_EQ(Invalid(), c.still);
    // Stop: the bit and the rate go, the other state bits stay.
    screen.SetAnimating(true);
    SVideoTrackParams shown = screen.GetTrackParams();
    shown.Put(SVideoTrackParams::kStateFlags, shown.Get(SVideoTrackParams::kStateFlags) | 0x400);
    screen.SetTrackParams(shown);
    EXPECT_EQ(Send(CAnimateWnd::kMsgStopAnimate, 0), 0);
    EXPECT_EQ(Field(SVideoTrackParams::kStateFlags), 0x400);
    EXPECT_EQ(Field(CAnimateWnd::kAnimationRate), 0);
  }
}

TEST_F(AnimateWndTrack, TheMessageNumbersAreTheVideoDialogs) {
  EXPECT_EQ(CAnimateWnd::kMsgAnimate, CVideoDlg::kMsgAnimate);
  EXPECT_EQ(CAnimateWnd::kMsgStopAnimate, CVideoDlg::kMsgStopAnimate);
  screen.SetEffectFlags(0x1234);
  EXPECT_EQ(Field(SVideoTrackParams::kEffectFlags), 0x1234);
}

// ---- the idle cursor ------------------------------------------------------------

namespace {

bool CursorShown() {
  CURSORINFO info{};
  info.cbSize = sizeof info;
  return ::GetCursorInfo(&info) && (info.flags & CURSOR_SHOWING) != 0;
}

// Dispatches the window's messages until `done` holds or `ms` passed.
template <typename F>
bool PumpUntil(F done, int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    if (done()) return true;
    ::Sleep(10);
  }
  return done();
}

class AnimateWndCursor : public AnimateWndTrack {
 protected:
  void SetUp() override {
    AnimateWndTrack::SetUp();
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  }
  POINT Centre() {
    POINT p{80, 45};
    ::ClientToScreen(screen.GetSafeHwnd(), &p);
    return p;
  }
  void TearDown() override {
    screen.ShowCursorNow();
    AnimateWndTrack::TearDown();
  }
};

}  // namespace

TEST_F(AnimateWndCursor, TheCursorResting2500MsOverThePictureHidesWithoutCapturingTheMouse) {
  ASSERT_TRUE(CursorShown());
  ::SetCursorPos(Centre().x, Centre().y);
  ASSERT_EQ(::WindowFromPoint(Centre()), screen.GetSafeHwnd());
  ::SendMessageW(screen.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(80, 45));
  const DWORD start = ::GetTickCount();
  ASSERT_TRUE(PumpUntil([&] { return screen.IsCursorHidden() != 0; }, 4000));
  EXPECT_GE(::GetTickCount() - start, 2400u);
  EXPECT_FALSE(CursorShown());
  EXPECT_NE(::GetCapture(), screen.GetSafeHwnd()) << "a hidden cursor must not take the clicks of other windows";
  // The pointer moves on: the cursor is back within the watch's step.
  ::SetCursorPos(Centre().x + 3, Centre().y);
  ASSERT_TRUE(PumpUntil([&] { return screen.IsCursorHidden() == 0; }, 1000));
  EXPECT_TRUE(CursorShown());
}

TEST_F(AnimateWndCursor, TheCursorStaysOverOtherWindowsAndComesBackWhenThePointerLeaves) {
  // Over the holder, not the picture: nothing is hidden.
  POINT outside{180, 100};
  ::ClientToScreen(holder.GetSafeHwnd(), &outside);
  ::SetCursorPos(outside.x, outside.y);
  screen.HideIdleCursor();
  EXPECT_EQ(screen.IsCursorHidden(), 0);
  EXPECT_TRUE(CursorShown());
  // Hidden over the picture, then the pointer leaves for the holder.
  ::SetCursorPos(Centre().x, Centre().y);
  ::SendMessageW(screen.GetSafeHwnd(), WM_TIMER, CAnimateWnd::kTimerIdleCursor, 0);
  ASSERT_EQ(screen.IsCursorHidden(), 1);
  EXPECT_FALSE(CursorShown());
  ::SetCursorPos(outside.x, outside.y);
  ASSERT_TRUE(PumpUntil([&] { return screen.IsCursorHidden() == 0; }, 1000));
  EXPECT_TRUE(CursorShown());
  // Hidden again; an inactive window and a hidden window show it.
  ::SetCursorPos(Centre().x, Centre().y);
  screen.HideIdleCursor();
  ASSERT_EQ(screen.IsCursorHidden(), 1);
  screen.OnActiveChanged(0);
  EXPECT_TRUE(CursorShown());
  screen.HideIdleCursor();
  ASSERT_FALSE(CursorShown());
  screen.ShowWindow(SW_HIDE);
  EXPECT_TRUE(CursorShown());
  EXPECT_EQ(screen.IsCursorHidden(), 0);
}

// The mouse goes to the window while a button is held: both presses and a
// left double click capture it, both releases give it back; a right
// release while the left button is still down keeps the left drag's capture.
TEST_F(AnimateWndTrack, HeldButtonsCaptureTheMouseAndTheirReleasesGiveItBack) {
  struct Step {
    UINT message;
    WPARAM buttons;
    bool captured;
  };
  const Step steps[] = {{WM_LBUTTONDOWN, MK_LBUTTON, true},
                        {WM_LBUTTONUP, 0, false},
                        {WM_RBUTTONDOWN, MK_RBUTTON, true},
                        {WM_RBUTTONUP, 0, false},
                        {WM_LBUTTONDBLCLK, MK_LBUTTON, true},
                        {WM_LBUTTONUP, 0, false},
                        {WM_RBUTTONDBLCLK, MK_RBUTTON, false},
                        {WM_LBUTTONDOWN, MK_LBUTTON, true},
                        {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, true},
                        {WM_RBUTTONUP, MK_LBUTTON, true},
                        {WM_LBUTTONUP, 0, false}};
  ::ReleaseCapture();
  for (const Step& step : steps) {
    ::SendMessageW(screen.GetSafeHwnd(), step.message, step.buttons, MAKELPARAM(20, 20));
    EXPECT_EQ(::GetCapture() == screen.GetSafeHwnd(), step.captured) << "message " << step.message;
  }
  screen.CaptureMouse();
  EXPECT_EQ(::GetCapture(), screen.GetSafeHwnd());
  screen.ReleaseMouse();
  EXPECT_EQ(::GetCapture(), nullptr);
}

// The arrangement's chunk of a track's video settings: at most the block is
// taken, the rest is zero, and a chunk of the older layout (under 480
// bytes) has its effect entries emptied.
TEST(VideoTrackChunk, TheChunkFillsTheBlockAndOldLayoutsGetEmptyEffectEntries) {
  EXPECT_EQ(video_track::EffectEntryOffset(0), 280);
  EXPECT_EQ(video_track::EffectEntryOffset(7), 280 + 7 * 36);
  EXPECT_EQ(video_track::EffectEntryOffset(8), 568);
  EXPECT_EQ(video_track::EffectEntryOffset(9), 604);
  struct Case {
    size_t length, taken;
    bool entriesEmpty;
  };
  const Case cases[] = {{0, 0, true}, {100, 100, true}, {479, 479, true}, {480, 480, false},
                        {1512, 1512, false}, {2000, 1512, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<uint8_t> chunk(c.length);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(1 + i % 251);
    std::vector<uint8_t> block(video_track::kBlockBytes, 0xEE);
    EXPECT_EQ(ReadVideoTrackChunk(chunk.data(), chunk.size(), block.data()), c.taken);
    for (size_t i = 0; i < block.size(); ++i) {
      const bool inEntry = i >= 280 && i < 640;
      const uint8_t expected =
          i >= c.taken || (inEntry && c.entriesEmpty) ? 0 : static_cast<uint8_t>(1 + i % 251);
      ASSERT_EQ(block[i], expected) << "byte " << i;
    }
  }
}

// ---- the wheel's listeners and the double click's full screen ----------------------

namespace {
struct CZoomCount : IZoomFxListener {
  void OnZoomChanged() override { ++told; }
  int told = 0;
};
int g_fullscreenRequests = 0;
void CountFullscreenRequest() { ++g_fullscreenRequests; }
}  // namespace

// Only what reached the engine counts: no engine, or a disabled window,
// tells no listener and asks for no full screen. The hub joins every window
// made while it is set; a removed listener hears nothing more.
TEST_F(AnimateWndTrack, TheWheelTellsTheZoomListenersAndADoubleClickAsksForFullScreen) {
  CZoomCount hub, extra;
  IZoomFxListener* hubBefore = SetVideoZoomListener(&hub);
  VideoFullscreenRequest requestBefore = SetVideoFullscreenRequest(&CountFullscreenRequest);
  g_fullscreenRequests = 0;
  CAnimateWnd window;
  ASSERT_TRUE(window.CreateScreen(&holder, RECT{0, 0, 80, 40}, 2));
  window.AddZoomListener(&extra);
  window.AddZoomListener(&extra);  // once only
  auto wheelAndDoubleClick = [&] {
    ::SendMessageW(window.GetSafeHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(15, 15));
    ::SendMessageW(window.GetSafeHwnd(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 10));
    ::SendMessageW(window.GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    ::SendMessageW(window.GetSafeHwnd(), WM_RBUTTONDBLCLK, 0, MAKELPARAM(10, 10));
  };
  ASSERT_EQ(GetVideoEngine(), nullptr);
  wheelAndDoubleClick();
  EXPECT_EQ(hub.told + extra.told + g_fullscreenRequests, 0) << "nothing reached an engine";

  HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  COVJorvoThread* thread = COVJorvoThread::Create(&VideoEngineThreadProc, ready, L"VideoEngine", -1);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  CloseHandle(ready);
  const struct {
    bool enabled;
    bool removeExtra;
    int hub, extra, requests;
  } cases[] = {{true, false, 1, 1, 1}, {false, false, 1, 1, 1}, {true, true, 2, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.enabled) + std::to_string(c.removeExtra));
    if (c.enabled) window.EnableTarget(); else window.DisableTarget();
    if (c.removeExtra) window.RemoveZoomListener(&extra);
    wheelAndDoubleClick();
    EXPECT_EQ(hub.told, c.hub);
    EXPECT_EQ(extra.told, c.extra);
    EXPECT_EQ(g_fullscreenRequests, c.requests) << "only the left double click asks";
  }
  PostThreadMessageW(GetVideoEngineThreadId(), WM_QUIT, 0, 0);
  SetVideoEngineStop();
  EXPECT_EQ(WaitForSingleObject(*thread, 10000), WAIT_OBJECT_0);
  delete thread;
  window.DestroyWindow();
  SetVideoFullscreenRequest(requestBefore);
  SetVideoZoomListener(hubBefore);
}
