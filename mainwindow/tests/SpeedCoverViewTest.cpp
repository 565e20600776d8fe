// The cover tip: its size and place as case tables, and the request, hand-
// over and poll over a fake library and cover cache with the real worker
// thread, the frame of the skin's "JorvoTipWnd.ini", and the ways it hides.
#include "mainwindow/SpeedCoverView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "appgui/JorvoDialog.h"
#include "appgui/tests/AppGuiTestSupport.h"
#include "config/SettingsPlayer.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/RaradaDoDlg.h"
#include "mainwindow/tests/MainWindowTestApp.h"
#include "platform/mfc/AfxWin.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/GUIUtils.h"

namespace {

// The comma expression runs setenv while this constant is initialised, ahead of the tests, and
// then yields 0. The last argument of setenv is 0, so a SONVERA_HEADLESS already set in the
// environment keeps its value.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// RECT is a plain struct without operator==, so the edges are compared one by one. Text gives the
// same four edges for the failure messages.
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The rows fix how the limits combine. The lower limit and the text raise each side on its own, so
// 20 x 30 becomes 50 x 50 and loses its shape. The upper limit scales both sides together: 1280 /
// 3 gives 426, and a cover of 1000 x 200 becomes 426 wide and 200 * 426 / 1000 = 85 high.
TEST(SpeedCoverSize, AtLeastFiftyGrownToTheTextAndAThirdOfTheScreenAtMost) {
  struct Case {
    SIZE cover, text, screen, expected;
  } cases[] = {
      {{600, 600}, {0, 0}, {1280, 1024}, {341, 341}},  // a third of the height
      {{20, 30}, {0, 0}, {1280, 1024}, {50, 50}},
      {{0, 0}, {0, 0}, {1280, 1024}, {50, 50}},         // no cover
      {{300, 100}, {0, 0}, {1280, 1024}, {300, 100}},
      {{100, 100}, {200, 30}, {1280, 1024}, {200, 100}},  // wider text
      {{100, 100}, {80, 160}, {1280, 1024}, {100, 160}},  // taller text
      {{1000, 200}, {0, 0}, {1280, 1024}, {426, 85}},     // a third of the width, aspect kept
      {{400, 400}, {0, 0}, {1200, 1200}, {400, 400}},     // exactly a third stays
  };
  for (const Case& c : cases) {
    const SIZE got = CSpeedCoverView::TipSize(c.cover, c.text, c.screen);
    EXPECT_EQ(got.cx, c.expected.cx) << c.cover.cx << "x" << c.cover.cy;
    EXPECT_EQ(got.cy, c.expected.cy) << c.cover.cx << "x" << c.cover.cy;
  }
}

// The inner size is the cover's area, and the frame is added on each side of it. To the right,
// 1200 + 16 + 200 would pass 1280, so the right edge goes to 1200 - 16 = 1184 instead. In the last
// row the cover's bottom sits at the point, 900, and the frame of 5 reaches below it to 905.
TEST(SpeedCoverPlace, RightOfTheMouseElseLeftAndNeverBelowTheScreen) {
  const RECT screen{0, 0, 1280, 1024};
  struct Case {
    POINT point;
    SIZE inner;
    int frame;
    RECT expected;
  } cases[] = {
      {{100, 100}, {200, 200}, 0, {116, 100, 316, 300}},
      {{100, 100}, {200, 200}, 10, {116, 90, 336, 310}},    // 16 plus the frame, the frame around
      {{1200, 100}, {200, 200}, 0, {984, 100, 1184, 300}},  // to the left
      {{1200, 100}, {200, 200}, 10, {964, 90, 1184, 310}},
      {{100, 1000}, {200, 200}, 0, {116, 800, 316, 1000}},  // the bottom at the point
      {{1130, 900}, {150, 150}, 5, {954, 745, 1114, 905}},  // both
  };
  for (const Case& c : cases) {
    // The gap of 16 pixels to either side keeps the point outside the rectangle, even where the
    // tip is moved up. A tip under the mouse would get the mouse messages that hide it.
    const RECT got = CSpeedCoverView::TipRect(c.point, c.inner, c.frame, screen);
    EXPECT_TRUE(Same(got, c.expected)) << Text(got) << " instead of " << Text(c.expected);
    // the mouse point itself is never under the tip
    EXPECT_FALSE(::PtInRect(&got, c.point)) << Text(got);
  }
}

// The library and the cover cache: records and covers by item, covers that
// are still fetched, calls counted.
class FakeSource : public ISpeedCoverSource {
 public:
  // The defaults describe an item that has a record and a cached red cover of 120 x 80. The
  // expected rectangles in the tests below are worked out from that size.
  struct Item {
    bool record = true;
    ECover state = eCoverFound;
    SIZE size{120, 80};
    COLORREF colour = RGB(200, 30, 30);
  };
  std::map<int, Item> items;
  std::map<int, int> lookUps, defaults;
  std::mutex lock;

  bool ReadRecord(int itemId, CSpeedCoverRecord& record) override {
    std::lock_guard<std::mutex> hold(lock);
    record.name = L"Titel " + OvOSAL::OvString(std::to_wstring(itemId).c_str());
    record.date = L"01.02.2026 10:00:00";
    record.size = L"3,2 MB";
    record.length = L"3:25";
    // The map's operator[] creates a missing item with the defaults, so an id that a test never
    // set up still has a record and a cover.
    return items[itemId].record;
  }
  ECover LookUpCover(int itemId, std::shared_ptr<COV_DIB>& cover) override {
    std::lock_guard<std::mutex> hold(lock);
    ++lookUps[itemId];
    const Item& item = items[itemId];
    // In the two states without a found cover the caller still gets a picture, a grey one of 60 x
    // 60. An item without a cover can thus show something without a call of GetDefaultCover.
    cover = Picture(item.state == eCoverFound ? item.size : SIZE{60, 60},
                    item.state == eCoverFound ? item.colour : RGB(90, 90, 90));
    return item.state;
  }
  void GetDefaultCover(std::shared_ptr<COV_DIB>& cover) override {
    std::lock_guard<std::mutex> hold(lock);
    // The default picture belongs to no item, so its calls are counted under the single key -1.
    ++defaults[-1];
    cover = Picture(SIZE{60, 60}, RGB(90, 90, 90));
  }
  static std::shared_ptr<COV_DIB> Picture(SIZE size, COLORREF colour) {
    auto dib = std::make_shared<COV_DIB>();
    dib->Create(size.cx, size.cy, 24, 0);
    dib->FillRect(RECT{0, 0, size.cx, size.cy}, colour);
    return dib;
  }
};

// Returns true once Poll reports that nothing is left to do, which does not mean that a tip is
// showing: a missing record ends the same way. It returns false when a hand-over is refused or ten
// seconds have passed.
bool PollUntilDone(CSpeedCoverView& tip, HWND list, int* polls = nullptr) {
  // As the list's timer 1995 would: hand over, then poll until done.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int count = 0;
  while (std::chrono::steady_clock::now() < end) {
    // The state is eRequested on the first round, and again after a poll that found the cover
    // still on its way. Checking it in each round makes the repeated hand-overs happen without
    // further code in the tests.
    if (tip.GetState() == CSpeedCoverView::eRequested && !tip.HandOver()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ++count;
    // Poll returns true while it wants to be called again. The pause before it gives the worker
    // thread time to answer.
    if (!tip.Poll(list)) {
      if (polls != nullptr) *polls = count;
      return true;
    }
  }
  return false;
}

class SpeedCoverViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mwtest::App("covertip");
    // A skin without "JorvoTipWnd.ini": the tip goes without a frame (the
    // default skin has one); the frame's own test sets its skin.
    const std::string plain = appguitest::MakeFolder("covertip-plain-skin");
    std::filesystem::create_directories(plain + "OVGUI");
    SetCurrentSkinFolder(appguitest::Mapped(plain).c_str());
    SetSpeedCoverSource(&source);
    g_regcommon_SpeedCoverTip = TRUE;
    g_regcommon_TextInSpeedCoverTip = FALSE;
    // Without animation the tip is at full alpha as soon as it shows, so tests can check it right
    // after polling. The fade test turns this on again for itself.
    g_regOVJorvoDialog_AllowAnimation = FALSE;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                               nullptr));
    // The list covers 10,10 to 410,310 on the screen, as its owner sits at 0,0. The cursor
    // position set below, 200,150, is therefore inside it.
    ASSERT_TRUE(list.CreateEx(0, AfxRegisterWndClass(0), L"list", WS_CHILD | WS_VISIBLE, 10, 10, 400, 300,
                              owner.m_hWnd, nullptr));
    tip = std::make_unique<CSpeedCoverView>();
    // The mouse rests on the list, as when a list asks for the tip (the
    // tip tracks it leaving the list).
    ::SetCursorPos(200, 150);
  }
  void TearDown() override {
    // The tip goes first, while its source and the list window still exist. The source is a member
    // of this fixture, so the global pointer to it must be cleared before the fixture is
    // destroyed.
    tip.reset();
    list.DestroyWindow();
    owner.DestroyWindow();
    SetSpeedCoverSource(nullptr);
    SetCurrentSkinFolder(nullptr);
    g_regOVJorvoDialog_AllowAnimation = TRUE;
    mwtest::Pump();
  }
  RECT TipRect() {
    RECT r{};
    tip->GetWindowRect(&r);
    return r;
  }
  FakeSource source;
  CWnd owner, list;
  std::unique_ptr<CSpeedCoverView> tip;
};

TEST_F(SpeedCoverViewTest, ACachedCoverShowsBesideTheMouseAtItsSize) {
  source.items[7] = FakeSource::Item{};
  tip->Request(7, POINT{200, 150});
  EXPECT_EQ(tip->GetState(), CSpeedCoverView::eRequested);
  // The countdown limits how often a cover that is still being fetched is asked for. It starts
  // anew with a request.
  EXPECT_EQ(tip->GetCountdown(), 10);
  ASSERT_TRUE(PollUntilDone(*tip, list.m_hWnd));
  EXPECT_EQ(tip->GetState(), CSpeedCoverView::eIdle);
  ASSERT_TRUE(tip->IsTipVisible());
  EXPECT_EQ(tip->GetShownItem(), 7);
  // Left is 200 + 16 = 216 and top is the mouse's 150. The cover's 120 x 80 then gives 336 and
  // 230, with no frame in this skin.
  EXPECT_TRUE(Same(TipRect(), (RECT{216, 150, 336, 230}))) << Text(TipRect());
  EXPECT_EQ(tip->GetAlpha(), 255);
  EXPECT_TRUE((::GetWindowLongW(tip->m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0);
  // The tip is neither a child of the list nor owned by it. As a child it would be clipped to the
  // list's area.
  EXPECT_EQ(::GetParent(tip->m_hWnd) == list.m_hWnd, false);
  // The call does two things: it tells whether the given item is the one on show, and it hides the
  // tip if it is another.
  EXPECT_TRUE(tip->HideUnlessShowing(7));
  EXPECT_TRUE(tip->IsTipVisible());
  EXPECT_FALSE(tip->HideUnlessShowing(8));
  EXPECT_FALSE(tip->IsTipVisible());
}

TEST_F(SpeedCoverViewTest, ACoverThatFollowsIsAskedForAgainUntilTheCountdownEnds) {
  source.items[3].state = ISpeedCoverSource::eCoverFollows;
  tip->Request(3, POINT{50, 50});
  int polls = 0;
  ASSERT_TRUE(PollUntilDone(*tip, list.m_hWnd, &polls));
  // every poll of a cover still on its way hands the request over again
  EXPECT_GE(source.lookUps[3], 9);
  EXPECT_LE(source.lookUps[3], 10);
  EXPECT_EQ(tip->GetState(), CSpeedCoverView::eIdle);
  // Running out of time is not the same as having no cover. If the item were remembered as such,
  // later requests would skip the look-up even after the cover had arrived.
  EXPECT_FALSE(tip->IsKnownWithoutCover(3));

  // once the cache has it, the next poll shows it
  source.items[4].state = ISpeedCoverSource::eCoverFollows;
  tip->Request(4, POINT{50, 50});
  ASSERT_TRUE(tip->HandOver());
  bool again = true;
  // The loop is written out here instead of using PollUntilDone, because the item has to change
  // between two hand-overs. It gives up after 500 rounds of 10 ms.
  for (int i = 0; i < 500 && again; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    again = tip->Poll(list.m_hWnd);
    if (tip->GetState() == CSpeedCoverView::eRequested) {
      {
        // The state changes under the lock and before the next hand-over, so the second look-up is
        // sure to find the cover. In the other order the worker could still read the old state,
        // and the count of exactly 2 would fail.
        std::lock_guard<std::mutex> hold(source.lock);
        source.items[4].state = ISpeedCoverSource::eCoverFound;
      }
      ASSERT_TRUE(tip->HandOver());
    }
  }
  EXPECT_FALSE(again);
  EXPECT_EQ(source.lookUps[4], 2);
  EXPECT_TRUE(tip->IsTipVisible());
  EXPECT_EQ(tip->GetShownItem(), 4);
}

TEST_F(SpeedCoverViewTest, AnItemWithoutCoverIsRememberedUntilTheLibraryChanges) {
  source.items[5].state = ISpeedCoverSource::eNoCover;
  tip->Request(5, POINT{50, 50});
  ASSERT_TRUE(PollUntilDone(*tip, list.m_hWnd));
  EXPECT_TRUE(tip->IsKnownWithoutCover(5));
  EXPECT_TRUE(tip->IsTipVisible());  // with the default picture
  EXPECT_EQ(source.lookUps[5], 1);

  tip->Request(5, POINT{60, 60});
  ASSERT_TRUE(PollUntilDone(*tip, list.m_hWnd));
  EXPECT_EQ(source.lookUps[5], 1);  // only the default picture was asked for
  // One call in total: the first request took its picture from the look-up itself, and only the
  // second, for an item already known, went to GetDefaultCover.
  EXPECT_EQ(source.defaults[-1], 1);

  // Forgetting the items makes the next request a full look-up again, which raises the count from
  // 1 to 2.
  tip->ForgetItemsWithoutCover();
  EXPECT_FALSE(tip->IsKnownWithoutCover(5));
  tip->Request(5, POINT{60, 60});
  ASSERT_TRUE(PollUntilDone(*tip, list.m_hWnd));
  EXPECT_EQ(source.lookUps[5], 2);
}

TEST_F(SpeedCoverViewTest, SwitchedOffOrWithoutRecordNothingShows) {
  source.items[9] = FakeSource::Item{};
  // The cover would be found, but without a record the tip stays hidden. The polling still ends
  // normally.
  source.items[9].record = false;
  tip->Request(9, POINT{50, 50});
  ASSERT_TRUE(PollUntilDone(*tip, list.m_hWnd));
  EXPECT_FALSE(tip->IsTipVisible());

  source.items[10] = FakeSource::Item{};
  tip->Request(10, POINT{50, 50});
  ASSERT_TRUE(tip->HandOver());
  // The setting changes after the hand-over, when the worker already has the request. Checking it
  // only in Request would let this tip appear, so it must count at the poll too.
  g_regcommon_SpeedCoverTip = FALSE;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(tip->Poll(list.m_hWnd));
  EXPECT_EQ(tip->GetState(), CSpeedCoverView::eIdle);
  EXPECT_FALSE(tip->IsTipVisible());
}

TEST_F(SpeedCoverViewTest, TheMouseOverTheTipAButtonOrLeavingTheListHidesIt) {
  source.items[1] = FakeSource::Item{};
  const UINT ways[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEWHEEL};
  for (UINT message : ways) {
    // The message of the previous round has hidden the tip and reset the shown item to -1, so each
    // round needs a new request.
    tip->Request(1, POINT{50, 50});
    ASSERT_TRUE(PollUntilDone(*tip, list.m_hWnd));
    ASSERT_TRUE(tip->IsTipVisible());
    tip->SendMessage(message, 0, MAKELPARAM(5, 5));
    EXPECT_FALSE(tip->IsTipVisible()) << message;
    EXPECT_EQ(tip->GetShownItem(), -1);
  }
  // the list's side: the mouse leaving it, and a pending request goes too
  tip->Request(1, POINT{50, 50});
  ASSERT_TRUE(PollUntilDone(*tip, list.m_hWnd));
  ASSERT_TRUE(tip->IsTipVisible());
  tip->Request(2, POINT{80, 80});
  // The message goes to the list, a plain CWnd that does nothing with it for the tip. The tip has
  // to notice it through the window handle it got in Poll. Item 1 is on show and item 2 only
  // requested at this point, and both must go.
  list.SendMessage(WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(tip->IsTipVisible());
  EXPECT_EQ(tip->GetState(), CSpeedCoverView::eIdle);
}

TEST_F(SpeedCoverViewTest, TheSkinsFrameSurroundsTheCoverAndABadFrameShowsNothingOnce) {
  const std::string skin = appguitest::MakeFolder("covertip-skin");
  std::filesystem::create_directories(skin + "OVGUI");
  // 70 x 70: a frame 10 pixels wide
  appguitest::WriteBmp(skin + "OVGUI/frame.bmp", 70, 70, [](int, int) { return RGB(10, 200, 10); });
  appguitest::WriteText(skin + "OVGUI/JorvoTipWnd.ini",
                        "[COVER_SPEED_VIEW]\r\nColorFrame=0,0,0,200\r\nColorText=255,255,255\r\nImage=frame.bmp\r\n");
  SetCurrentSkinFolder(appguitest::Mapped(skin).c_str());
  source.items[7] = FakeSource::Item{};
  tip->Request(7, POINT{200, 150});
  ASSERT_TRUE(PollUntilDone(*tip, list.m_hWnd));
  EXPECT_EQ(tip->GetFrameWidth(), 10);
  // The frame lies around the cover and leaves the cover's left and top distances as the placing
  // rule sets them: top is 150 - 10 = 140, width 120 + 20 = 140 and height 80 + 20 = 100.
  EXPECT_TRUE(Same(TipRect(), (RECT{216, 140, 356, 240}))) << Text(TipRect());

  // a frame picture that is not square: that request shows nothing
  const std::string bad = appguitest::MakeFolder("covertip-badskin");
  std::filesystem::create_directories(bad + "OVGUI");
  appguitest::WriteBmp(bad + "OVGUI/frame.bmp", 70, 60, [](int, int) { return RGB(10, 200, 10); });
  appguitest::WriteText(bad + "OVGUI/JorvoTipWnd.ini", "[COVER_SPEED_VIEW]\r\nImage=frame.bmp\r\n");
  SetCurrentSkinFolder(appguitest::Mapped(bad).c_str());
  // Without this reset the assignment below would build the new tip while the old one still
  // exists.
  tip.reset();
  tip = std::make_unique<CSpeedCoverView>();
  tip->Request(7, POINT{200, 150});
  ASSERT_TRUE(PollUntilDone(*tip, list.m_hWnd));
  EXPECT_FALSE(tip->IsTipVisible());
  // The same tip is asked a second time. The bad frame costs one request only; after that the tip
  // shows without a frame, at width 0.
  tip->Request(7, POINT{200, 150});
  ASSERT_TRUE(PollUntilDone(*tip, list.m_hWnd));
  EXPECT_TRUE(tip->IsTipVisible());
  EXPECT_EQ(tip->GetFrameWidth(), 0);
}

TEST_F(SpeedCoverViewTest, WithAnimationTheTipFadesIn) {
  g_regOVJorvoDialog_AllowAnimation = TRUE;
  source.items[7] = FakeSource::Item{};
  tip->Request(7, POINT{200, 150});
  ASSERT_TRUE(PollUntilDone(*tip, list.m_hWnd));
  // PollUntilDone does not pump messages, so the fade has not moved yet and the tip is still fully
  // transparent.
  EXPECT_EQ(tip->GetAlpha(), 0);
  int last = 0;
  bool rising = true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The fade advances while messages are pumped. The time limit turns a fade that stops halfway
  // into a failed check below instead of an endless loop.
  while (tip->GetAlpha() < 255 && std::chrono::steady_clock::now() < end) {
    mwtest::Pump();
    // Equal values are fine, since a round may pass without a step. Only a falling alpha counts as
    // an error.
    if (tip->GetAlpha() < last) rising = false;
    last = tip->GetAlpha();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(tip->GetAlpha(), 255);
  EXPECT_TRUE(tip->IsTipVisible());
  EXPECT_TRUE(rising);
}

TEST_F(SpeedCoverViewTest, WithTheTextOnTheTipGrowsToTheFacts) {
  source.items[11] = FakeSource::Item{};
  source.items[11].size = SIZE{20, 20};
  tip->Request(11, POINT{200, 150});
  ASSERT_TRUE(PollUntilDone(*tip, list.m_hWnd));
  const RECT plain = TipRect();
  // The cover of 20 x 20 is raised to the lower limit of 50, which gives the text a small tip to
  // outgrow.
  EXPECT_EQ(plain.right - plain.left, 50);  // the smallest tip
  EXPECT_EQ(plain.bottom - plain.top, 50);

  g_regcommon_TextInSpeedCoverTip = TRUE;
  // The tip still shows this same item without text. Hiding it first makes the second request
  // start from nothing on show.
  tip->Hide();
  tip->Request(11, POINT{200, 150});
  ASSERT_TRUE(PollUntilDone(*tip, list.m_hWnd));
  const RECT withText = TipRect();
  // four lines of facts: wider and taller than the bare cover
  EXPECT_GT(withText.right - withText.left, 100) << Text(withText);
  EXPECT_GT(withText.bottom - withText.top, 50) << Text(withText);
  g_regcommon_TextInSpeedCoverTip = FALSE;
}

TEST_F(SpeedCoverViewTest, AFileChangeOfTheMainWindowDropsTheTipsCover) {
  RegisterSkinnedControlsWithDesigner();
  // Declared before the window, so that it is destroyed after it, also when a failed ASSERT leaves
  // the test early.
  COVGUIUtils utils;
  auto window = std::make_unique<CJorvoGUI_Sonvera>();
  ASSERT_TRUE(window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
  mwtest::Pump();
  // The main window works with the shared tip, not with the fixture's own one, so the request has
  // to go to this instance.
  CSpeedCoverView* shared = CSpeedCoverView::GetInstance();
  ASSERT_NE(shared, nullptr);
  source.items[7] = FakeSource::Item{};
  shared->Request(7, POINT{200, 150});
  ASSERT_TRUE(PollUntilDone(*shared, list.m_hWnd));
  EXPECT_TRUE(shared->HoldsCover());
  // The source knows no paths, so nothing ties these two files to item 7: a file change drops the
  // held cover whichever file it names. The check follows without pumping messages, so the drop
  // must happen within the call.
  CRaradaDoDlg::SendFileChange(L"C:\\Musik\\a.mp3", L"C:\\Musik\\b.mp3", 0);
  EXPECT_FALSE(shared->HoldsCover());
  // The shared tip is not the fixture's, so TearDown does not remove it. It is hidden here, before
  // the main window goes.
  shared->Hide();
  window->DestroyWindow();
  window.reset();
  mwtest::Pump();
}

}  // namespace
