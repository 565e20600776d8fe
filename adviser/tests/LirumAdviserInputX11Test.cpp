// How the adviser strip moves and answers the pointer, on a real X server
// (the test command starts Xvfb) with the program's default skin: the
// arrows scroll it block by block in the skin's steps, a held arrow goes on
// until it is released, wheel notches add blocks or stop the scroll, a
// touch pan drags it and lets it settle on a block, the play overlay fades
// in over a cover and stays while the pointer rests there, and the blocks
// under the pointer take its clicks.
#include <gtest/gtest.h>

#include <chrono>
#include <cwchar>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "adviser/LirumAdviserCtrl.h"
#include "adviser/tests/AdviserX11Support.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/Touch.h"
#include "platform/mfc/AfxOle.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/user/Clipboard.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

constexpr int kLeft = 40, kTop = 40, kWidth = 1100, kHeight = 100;

using advisertest::Pump;
using advisertest::PumpFor;
using advisertest::RecordedActions;

// Serves the messages until `done` holds (true) or 10 seconds passed.
bool PumpUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class AdviserInputX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_useDisplay;
    ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
    control = std::make_unique<CLirumAdviserCtrl>();
    ASSERT_NO_FATAL_FAILURE(advisertest::CreateStrip(host, *control, kLeft, kTop, kWidth, kHeight));
    CLirumAdviserCtrl::SetActions(&actions);
    // Away from the strip.
    sonvera::testing::XMoveTo(kLeft + kWidth / 2, kTop + kHeight + 80);
    PumpFor(100);
  }
  void TearDown() override {
    CLirumAdviserCtrl::SetActions(nullptr);
    if (control && control->GetSafeHwnd() != nullptr) control->DestroyWindow();
    control.reset();
    if (host.GetSafeHwnd() != nullptr) host.DestroyWindow();
    Pump();
  }

  // The strip afresh with `count` songs "Song 1" … (artist "Artist n").
  void Songs(int count) {
    control->Reset(CLirumAdviserCtrl::eNoSong);
    const int generation = control->GetGeneration();
    for (int i = 0; i < count; ++i) {
      auto* record = new CFileInfo();
      record->AddRef();
      const std::wstring title = L"Song " + std::to_wstring(i + 1);
      record->SetPathText((L"/music/" + title + L".mp3").c_str());
      record->SetTitle(title.c_str());
      record->SetArtist((L"Artist " + std::to_wstring(i + 1)).c_str());
      record->SetGenre(L"Jazz");
      auto* response = new CLirumAdviserCtrl::CResponse(record, 100 + i, 0.9f - 0.1f * i);
      response->command.kind = 1;
      response->last = i == count - 1;
      response->AddRef();
      ::PostMessageW(control->GetSafeHwnd(), CLirumAdviserCtrl::WM_ADVISER_RESPONSE,
                     reinterpret_cast<WPARAM>(response), generation);
      record->Release();
    }
    ASSERT_TRUE(PumpUntil([&] { return static_cast<int>(control->GetBlocks().size()) == count; }));
    PumpFor(100);  // painted: the lines are measured
  }
  bool Settled() { return PumpUntil([&] { return !control->IsAnimating() && !control->IsHeldScrolling(); }); }
  int ArrowWidth() const {
    const RECT r = control->GetSprite(CLirumAdviserCtrl::eRArrowStd);
    return r.right - r.left;
  }
  POINT RightArrow() const { return POINT{kLeft + kWidth - ArrowWidth() / 2, kTop + kHeight / 2}; }
  POINT LeftArrow() const { return POINT{kLeft + ArrowWidth() / 2, kTop + kHeight / 2}; }
  void Wheel(int button) { sonvera::testing::XButton(button, true) && sonvera::testing::XButton(button, false); }

  CWnd host;
  std::unique_ptr<CLirumAdviserCtrl> control;
  RecordedActions actions;
};

// A click on the right arrow moves the strip by exactly one block in
// ScrollTime / ScrollTick steps of Length / steps pixels (the default
// skin: 400 / 20 steps of 13 pixels, 260 in all), never in one jump; the
// left arrow then leads back to the start, where it is disabled again.
TEST_F(AdviserInputX11, AClickOnAnArrowScrollsOneBlockInTheSkinsSteps) {
  Songs(6);
  const int length = control->GetBlockLength();
  const int step = control->GetStepSize();
  ASSERT_EQ(260, length);
  ASSERT_EQ(13, step);
  EXPECT_FALSE(control->IsLeftArrowEnabled());
  EXPECT_TRUE(control->IsRightArrowEnabled());
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "right arrow" : "left arrow");
    const POINT arrow = right ? RightArrow() : LeftArrow();
    ASSERT_TRUE(sonvera::testing::XMoveTo(arrow.x, arrow.y));
    ASSERT_TRUE(PumpUntil([&] { return (right ? control->GetRightArrowState() : control->GetLeftArrowState()) == 1; }))
        << "the arrow does not show the pointer over it";
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(sonvera::testing::XLeftButton(true) && sonvera::testing::XLeftButton(false));
    std::set<int> seen;
    ASSERT_TRUE(PumpUntil([&] {
      seen.insert(control->GetScrollOffset());
      return control->GetScrollOffset() == (right ? -length : 0) && !control->IsAnimating();
    }));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    for (const int offset : seen) {
      EXPECT_EQ(0, offset % step) << offset << " is not a whole number of steps";
      EXPECT_TRUE(offset <= 0 && offset >= -length) << offset;
    }
    EXPECT_GE(seen.size(), 10u) << "the strip jumped instead of scrolling";
    // 20 steps, the first at the press: 19 ticks of 20 ms at least.
    EXPECT_GE(took.count(), 19 * 20) << "faster than the skin's ScrollTime";
    PumpFor(500);  // no held scrolling after a click
    EXPECT_EQ(right ? -length : 0, control->GetScrollOffset());
    EXPECT_EQ(right, control->IsLeftArrowEnabled());
  }
}

// The strip's pixels move while it scrolls: once a scroll has settled, the
// screen shows what a fresh paint of the whole strip shows.
TEST_F(AdviserInputX11, AScrolledStripLooksAsIfPaintedAfresh) {
  Songs(6);
  auto rows = [&] {
    std::vector<long> pixels;
    for (const int y : {8, 30, 52, 74, 92})
      for (int x = 0; x < kWidth; ++x) pixels.push_back(sonvera::testing::ScreenPixel(kLeft + x, kTop + y));
    return pixels;
  };
  for (const bool right : {true, true, false}) {
    SCOPED_TRACE(right ? "right arrow" : "left arrow");
    const POINT arrow = right ? RightArrow() : LeftArrow();
    const int before = control->GetScrollOffset();
    ASSERT_TRUE(sonvera::testing::XMoveTo(arrow.x, arrow.y));
    ASSERT_TRUE(PumpUntil([&] { return (right ? control->GetRightArrowState() : control->GetLeftArrowState()) == 1; }));
    ASSERT_TRUE(sonvera::testing::XLeftButton(true) && sonvera::testing::XLeftButton(false));
    ASSERT_TRUE(PumpUntil([&] { return control->GetScrollOffset() != before && !control->IsAnimating(); }));
    // The pointer stays on the arrow: both pictures show it over it.
    PumpFor(150);
    const std::vector<long> scrolled = rows();
    control->Invalidate(FALSE);
    control->UpdateWindow();
    PumpFor(150);
    const std::vector<long> fresh = rows();
    ASSERT_EQ(scrolled.size(), fresh.size());
    size_t differing = 0;
    std::string where;
    for (size_t i = 0; i < fresh.size(); ++i) {
      if (scrolled[i] == fresh[i]) continue;
      ++differing;
      if (differing <= 8) where += " " + std::to_string(i % kWidth) + "/" + std::to_string(i / kWidth);
    }
    EXPECT_EQ(differing, 0u) << "pixels left behind by the scroll at" << where;
  }
}

// Holding an arrow scrolls one block, waits ViewScrollFirstDelay and goes
// on until the button is released; the strip stops on a block boundary.
// Held to the end, the right arrow becomes disabled on the last block.
TEST_F(AdviserInputX11, AHeldArrowScrollsOnUntilReleasedAndStopsOnABlock) {
  Songs(8);
  const int length = control->GetBlockLength();
  const POINT arrow = RightArrow();
  ASSERT_TRUE(sonvera::testing::XMoveTo(arrow.x, arrow.y));
  ASSERT_TRUE(PumpUntil([&] { return control->GetRightArrowState() == 1; }));
  ASSERT_TRUE(sonvera::testing::XLeftButton(true));
  const auto pressed = std::chrono::steady_clock::now();
  // One block animated, the first delay, then on and on.
  EXPECT_TRUE(PumpUntil([&] { return control->IsHeldScrolling() && control->GetScrollOffset() < -length; }))
      << "held, the arrow does not scroll on";
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed).count(),
            19 * 20 + 300)
      << "held scrolling began before the first block and ViewScrollFirstDelay";
  ASSERT_TRUE(sonvera::testing::XLeftButton(false));
  ASSERT_TRUE(Settled());
  const int offset = control->GetScrollOffset();
  EXPECT_EQ(0, offset % length) << "stopped between two blocks";
  EXPECT_LE(offset, -2 * length) << "released during held scrolling, the strip did not go on to the next block";
  EXPECT_GT(offset, -7 * length);
  PumpFor(600);
  EXPECT_EQ(offset, control->GetScrollOffset()) << "the strip went on after the release";

  // Held long enough the strip reaches its last block and stops there.
  ASSERT_TRUE(sonvera::testing::XMoveTo(arrow.x - 2, arrow.y));
  ASSERT_TRUE(PumpUntil([&] { return control->GetRightArrowState() == 1; }));
  ASSERT_TRUE(sonvera::testing::XLeftButton(true));
  ASSERT_TRUE(PumpUntil([&] { return !control->IsRightArrowEnabled(); })) << "the end was never reached";
  ASSERT_TRUE(sonvera::testing::XLeftButton(false));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(-7 * length, control->GetScrollOffset());
  EXPECT_EQ(7, control->GetFirstVisibleIndex());
  // The strip may stand before the release is handled.
  PumpUntil([&] { return !control->IsCaptured(); });
  EXPECT_FALSE(control->IsCaptured()) << "a disabled arrow keeps the mouse";
}

// Each wheel notch toward the end scrolls one block; notches during the
// scroll add blocks; a notch back during a scroll stops it after the
// current block; a notch toward the start at the start does nothing.
TEST_F(AdviserInputX11, WheelNotchesAddBlocksAndATurnBackStopsAfterTheCurrentOne) {
  struct Case {
    const char* what;
    std::vector<int> buttons;  // 5 toward the end, 4 toward the start, 60 ms apart
    int blocks;                // where the strip stops, in blocks from the start
  } const cases[] = {
      {"one notch", {5}, 1},
      {"three notches", {5, 5, 5}, 3},
      {"a notch back during the scroll", {5, 5, 5, 4}, 1},
      {"toward the start at the start", {4}, 0},
      {"past the last block", {5, 5, 5, 5, 5, 5, 5, 5}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Songs(6);
    control->SetFocus();
    ASSERT_TRUE(sonvera::testing::XMoveTo(kLeft + kWidth / 2, kTop + 70));
    PumpFor(100);
    for (const int button : c.buttons) {
      Wheel(button);
      PumpFor(60);
    }
    ASSERT_TRUE(Settled());
    PumpFor(300);
    EXPECT_EQ(-c.blocks * control->GetBlockLength(), control->GetScrollOffset());
    EXPECT_FALSE(control->IsHeldScrolling());
  }
}

// The strip's scroll steps stay inside its bounds, and the arrows follow
// the position: called directly, a step toward the start at the start and
// toward the end at the last block change nothing.
TEST_F(AdviserInputX11, ScrollStepsStayWithinTheStrip) {
  Songs(3);
  const int length = control->GetBlockLength();
  control->ScrollLeftStep(false);
  EXPECT_EQ(0, control->GetScrollOffset());
  EXPECT_FALSE(control->IsLeftArrowEnabled());
  for (int i = 0; i < 200; ++i) control->ScrollRightStep(false);
  EXPECT_EQ(-2 * length, control->GetScrollOffset()) << "the last block is the furthest the strip goes";
  EXPECT_FALSE(control->IsRightArrowEnabled());
  EXPECT_TRUE(control->IsLeftArrowEnabled());
  for (int i = 0; i < 200; ++i) control->ScrollLeftStep(false);
  EXPECT_EQ(0, control->GetScrollOffset());
  EXPECT_TRUE(control->IsRightArrowEnabled());
}

// The blocks walked for a point: only the block under it takes the
// event, at the place the scroll gives it; a point between the last block
// and the strip's end reaches none.
TEST_F(AdviserInputX11, OnlyTheBlockUnderThePointTakesTheClick) {
  Songs(3);
  const int length = control->GetBlockLength();
  const RECT strip = control->GetStripRect();
  const auto& layout = control->GetBlockLayout();
  const RECT love = control->GetSprite(CLirumAdviserCtrl::eLoveSong);
  struct Case {
    int scrolledBlocks;
    int block;  // on the screen, from the strip's start
    enum { kTitle, kArtist, kFavourite, kPlay, kPastTheEnd } where;
    std::vector<std::wstring> shown, artists, toggled, played;
    bool explorer = false;  // the adviser stands under the file explorer
    std::vector<std::wstring> inExplorer = {};
  } const cases[] = {
      {0, 0, Case::kTitle, {L"Song 1"}, {}, {}, {}},
      {0, 1, Case::kArtist, {}, {L"Artist 2"}, {}, {}},
      {1, 0, Case::kTitle, {L"Song 2"}, {}, {}, {}},
      {1, 1, Case::kFavourite, {}, {}, {L"Song 3"}, {}},
      {2, 0, Case::kPlay, {}, {}, {}, {L"Song 3"}},
      {2, 1, Case::kPastTheEnd, {}, {}, {}, {}},
      {1, 0, Case::kTitle, {}, {}, {}, {}, true, {L"Song 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scrolled " << c.scrolledBlocks << ", block " << c.block);
    actions = RecordedActions();
    actions.explorer = c.explorer;
    while (control->GetScrollOffset() < 0) control->ScrollLeftStep(false);
    while (control->GetScrollOffset() > -c.scrolledBlocks * length) control->ScrollRightStep(false);
    ASSERT_EQ(-c.scrolledBlocks * length, control->GetScrollOffset());
    PumpFor(50);
    const int text = strip.left + c.block * length + layout.xStartText;
    POINT point{text + 6, layout.yTitle + 6};
    if (c.where == Case::kArtist) point = POINT{text + 6, layout.yArtist + 6};
    if (c.where == Case::kFavourite)
      point = POINT{text + layout.loveX + (love.right - love.left) / 2, layout.loveY + (love.bottom - love.top) / 2};
    if (c.where == Case::kPlay) point = POINT{strip.left + c.block * length + 30, kHeight / 2};  // the cover
    EXPECT_EQ(3, control->HitTestBlocks(MK_LBUTTON, point, strip, {CLirumAdviserCtrl::CBlock::eButtonDown}));
    EXPECT_EQ(c.shown, actions.shown);
    EXPECT_EQ(c.artists, actions.artists);
    EXPECT_EQ(c.toggled, actions.toggled);
    EXPECT_EQ(c.played, actions.played);
    EXPECT_EQ(c.inExplorer, actions.inExplorer);
  }
}

// A pan follows the finger's horizontal moves, never before the start and
// at most to 10 pixels of the last block, whose overshoot it answers; its
// end lets the strip settle on the block boundary before it.
TEST_F(AdviserInputX11, APanDragsTheStripAndItSettlesOnABlock) {
  Songs(4);
  const int length = control->GetBlockLength();
  struct Move {
    int dx, phase;
    int offset, overshoot;
  } const moves[] = {
      {0, 0, 0, 0},                                        // begins
      {40, 1, 0, 0},                                       // not before the start
      {-300, 1, -300, 0},                                  // follows the finger
      {-500, 1, -800, 0},                                  // into the last block
      {-300, 1, 10 - 4 * length, (10 - 4 * length) + 1100},  // past it: held 10 pixels in
  };
  for (const Move& m : moves) {
    EXPECT_EQ(m.overshoot, control->OnPanGesture(m.dx, m.phase)) << m.dx;
    EXPECT_EQ(m.offset, control->GetScrollOffset()) << m.dx;
  }
  EXPECT_FALSE(control->IsRightArrowEnabled());
  control->OnPanGesture(length * 4 - 10 - 300, 1);  // back to -300
  ASSERT_EQ(-300, control->GetScrollOffset());
  control->OnPanGesture(0, 2);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(-length, control->GetScrollOffset()) << "the strip did not settle on the block before it";

  // A real finger on the window through the gesture source: moving left
  // by 200 pixels beyond the drag distance pans the strip by about that,
  // and lifting it lets the strip settle on a block.
  ASSERT_TRUE(control->HasTouchPan()) << "the control registered no pan";
  using sonvera::win32::user::DeliverTouch;
  using sonvera::win32::user::TouchPhase;
  const int drag = ::GetSystemMetrics(SM_CXDRAG);
  auto at = [&](int x) {
    POINT p{x, 50};
    ::ClientToScreen(control->GetSafeHwnd(), &p);
    return p;
  };
  DeliverTouch(31, TouchPhase::Begin, at(700));
  DeliverTouch(31, TouchPhase::Update, at(699 - drag));
  DeliverTouch(31, TouchPhase::Update, at(499 - drag));
  PumpFor(100);
  EXPECT_LE(control->GetScrollOffset(), -length - 190);
  EXPECT_GE(control->GetScrollOffset(), -length - 210 - drag);
  DeliverTouch(31, TouchPhase::End, at(499 - drag));
  PumpFor(200);  // the lift reaches the window
  ASSERT_TRUE(Settled());
  EXPECT_EQ(-length, control->GetScrollOffset()) << "after the pan the strip stands between two blocks";
}

// The pointer over a block's cover fades the play overlay in; it stays
// while the pointer rests there and fades out once the pointer leaves.
TEST_F(AdviserInputX11, ThePlayOverlayFadesInOverTheCoverAndStaysUntilThePointerLeaves) {
  Songs(2);
  const RECT strip = control->GetStripRect();
  const int side = kHeight - 6;
  const POINT centre{strip.left + 3 + side / 2, 3 + side / 2};
  const RECT overlay = control->GetSprite(CLirumAdviserCtrl::ePlayMOStd);
  ASSERT_GT(overlay.right - overlay.left, 4);
  // The pixels of the overlay's square on the screen.
  auto square = [&] {
    std::vector<long> pixels;
    for (int y = -8; y <= 8; y += 4)
      for (int x = -8; x <= 8; x += 4)
        pixels.push_back(sonvera::testing::ScreenPixel(kLeft + centre.x + x, kTop + centre.y + y));
    return pixels;
  };
  const std::vector<long> bare = square();
  ASSERT_TRUE(sonvera::testing::XMoveTo(kLeft + centre.x, kTop + centre.y));
  PumpFor(1500);
  // The screen shows the overlay once its paint reached the X server.
  PumpUntil([&] { return bare != square(); });
  EXPECT_NE(bare, square()) << "no overlay over the cover";
  EXPECT_EQ(255, control->GetBlocks()[0].overlayAlpha) << "the overlay did not stay at full strength";
  EXPECT_EQ(sonvera::testing::RunTool({"import", "-window", "root", "-crop", "700x100+40+40",
                                       sonvera::testing::ScreenshotPath("adviser-overlay-x11.png")})
                .exitCode,
            0);
  ASSERT_TRUE(sonvera::testing::XMoveTo(kLeft + kWidth / 2, kTop + kHeight + 80));
  PumpFor(1500);
  PumpUntil([&] { return bare == square(); });
  EXPECT_EQ(bare, square()) << "the overlay stays after the pointer left";
  EXPECT_EQ(-1, control->GetBlocks()[0].overlayAlpha);
}

// A drop target that takes files (CF_HDROP) and keeps their names.
class FileTarget : public COleDropTarget {
 public:
  std::vector<std::wstring> files;
  DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint) override { return Effect(data); }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD, CPoint) override { return Effect(data); }
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint) override {
    HGLOBAL memory = data->GetGlobalData(CF_HDROP);
    if (memory == nullptr) return FALSE;
    const auto* bytes = static_cast<const BYTE*>(::GlobalLock(memory));
    const auto* header = reinterpret_cast<const DROPFILES*>(bytes);
    if (header->fWide) {
      for (const wchar_t* name = reinterpret_cast<const wchar_t*>(bytes + header->pFiles); *name != 0;
           name += std::wcslen(name) + 1)
        files.push_back(name);
    }
    ::GlobalUnlock(memory);
    ::GlobalFree(memory);
    return TRUE;
  }

 private:
  static DROPEFFECT Effect(COleDataObject* data) {
    return data->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  }
};

// Pressed on a block where no area acts (its genre line) and moved with
// the button held, the block's song is dragged out as a file: a window
// that takes files gets its path.
TEST_F(AdviserInputX11, ABlockDraggedWithTheButtonHeldGivesItsSongAsAFile) {
  Songs(2);
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), L"Ziel", WS_POPUP | WS_VISIBLE, kLeft, kTop + kHeight + 40,
                              300, 100, nullptr, nullptr));
  ASSERT_TRUE(AfxOleInit());  // as the program does at its start
  FileTarget target;
  ASSERT_TRUE(target.Register(&window));
  PumpFor(100);
  const RECT strip = control->GetStripRect();
  const auto& layout = control->GetBlockLayout();
  const POINT start{kLeft + strip.left + control->GetBlockLength() + layout.xStartText + 8, kTop + layout.yGenre + 6};
  ASSERT_TRUE(sonvera::testing::XMoveTo(start.x, start.y));
  PumpFor(100);
  ASSERT_TRUE(sonvera::testing::XLeftButton(true));
  PumpFor(100);
  std::thread user([&] {
    sonvera::testing::XMoveTo(start.x + 12, start.y + 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sonvera::testing::XMoveTo(kLeft + 150, kTop + kHeight + 80);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sonvera::testing::XMoveTo(kLeft + 160, kTop + kHeight + 90);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sonvera::testing::XLeftButton(false);
  });
  const bool dropped = PumpUntil([&] { return !target.files.empty(); });
  user.join();
  PumpFor(200);
  ASSERT_TRUE(dropped) << "nothing was dropped";
  EXPECT_EQ(std::vector<std::wstring>{L"/music/Song 2.mp3"}, target.files);
  EXPECT_TRUE(actions.shown.empty() && actions.played.empty()) << "the drag also clicked";
  target.Revoke();
  window.DestroyWindow();
}

}  // namespace
