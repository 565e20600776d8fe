/*
 * Checks the indicator for background work: an icon that is animated while activities exist and a
 * tooltip text that names them. An activity looks for the indicator from its window up through the
 * parents, registers with it and leaves again when it is destroyed. The list of activities changes
 * at once, but the icon starts and stops through posted messages and a delay, so the tests pump
 * messages before they look at it. Further tests let activities and indicator end in either order
 * and on different threads, and check the mutex that records its owner.
 */
#include "appgui/BackgroundActivity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "appgui/tests/AppGuiTestSupport.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "foundation/OvPath.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/process/Threads.h"

namespace {

using skintest::PumpAll;
using skintest::PumpUntil;

// A main window as the program has it: it provides the indicator.
class IndicatorHost : public CWnd, public IActivityCtrlFactory {
 public:
  // Gives null once a test has destroyed the indicator; an activity created after that then stays
  // without one.
  CActivityCtrl* GetActivityCtrl() override { return indicator.get(); }
  std::unique_ptr<CActivityCtrl> indicator;
};

// Gives each frame its own colour so that a single pixel tells which one is drawn: frame 0 is
// RGB(50, 20, 200), frame 3 is RGB(200, 20, 80).
COLORREF FrameColour(int frame) { return RGB(50 + 50 * frame, 20, 200 - 40 * frame); }

// The skin file of the indicator: a strip of four 6 x 4 frames.
std::wstring IndicatorSkin() {
  // The static local makes the files once per process, and later calls return the same path.
  static const std::wstring path = [] {
    const std::string folder = appguitest::MakeFolder("activity");
    // Dividing the column by the frame width of 6 picks the frame: columns 0 to 5 belong to frame
    // 0, columns 18 to 23 to frame 3.
    appguitest::WriteBmp(folder + "busy.bmp", 24, 4, [](int x, int) { return FrameColour(x / 6); });
    appguitest::WriteText(folder + "Main.ini",
                          "[BackgroundCtrl]\r\nIconDib=busy.bmp\r\nIconRect=0,0,6,4\r\nPlacement=2,1,8,5\r\n"
                          "IconCount=4\r\nElapse=10\r\n");
    return appguitest::Mapped(folder + "Main.ini");
  }();
  return path;
}

class BackgroundActivityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"main", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                              nullptr));
    ASSERT_TRUE(child.CreateEx(0, AfxRegisterWndClass(0), L"list", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100,
                               host.m_hWnd, nullptr));
    // The indicator comes after its host window because Create needs it as the parent.
    host.indicator = std::make_unique<CActivityCtrl>();
    ASSERT_TRUE(host.indicator->Create(&host, 4711, IndicatorSkin().c_str(), RECT{200, 0, 220, 20}));
    PumpAll();
  }
  void TearDown() override {
    // Taken down before the host, which is its parent window, while the host's pointer can still
    // be cleared in good order.
    host.indicator.reset();
    child.DestroyWindow();
    host.DestroyWindow();
    PumpAll();
  }
  CActivityCtrl& Indicator() { return *host.indicator; }

  IndicatorHost host;
  CWnd child;
};

TEST_F(BackgroundActivityTest, CreateNeedsItsSkinFile) {
  CActivityCtrl other;
  EXPECT_FALSE(other.Create(&host, 4712, L"Z:\\no\\such\\skin.ini", RECT{0, 0, 10, 10}));
  // A failed Create must not leave a window behind.
  EXPECT_EQ(other.m_hWnd, nullptr);
  // The skin file's strip became the icon.
  ASSERT_NE(Indicator().GetIcon().GetIconBitmap(), nullptr);
  EXPECT_EQ(Indicator().GetIcon().GetIconFrameCount(), 4);
  EXPECT_NE(Indicator().GetToolTip(), nullptr);
}

TEST_F(BackgroundActivityTest, TheIconShowsItsFirstFrameAtThePlacement) {
  const HWND icon = Indicator().GetIcon().m_hWnd;
  ASSERT_NE(icon, nullptr);
  PumpAll();
  ::UpdateWindow(icon);
  // The placement 2,1,8,5 excludes its right and bottom edge. So (2, 1) and (7, 4) are the first
  // and last pixel of the 6 x 4 icon, and (1, 1) lies just outside. The mask keeps only the three
  // colour bytes.
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(icon, 2, 1) & 0xFFFFFF, FrameColour(0));
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(icon, 7, 4) & 0xFFFFFF, FrameColour(0));
  EXPECT_NE(sonvera::gdi::testing::ClientPixel(icon, 1, 1) & 0xFFFFFF, FrameColour(0));
  // Running, the frames change; stopped, the first frame shows again.
  {
    CBackgroundActivity work(L"Arbeit", &child);
    ASSERT_TRUE(PumpUntil([&] {
      ::UpdateWindow(icon);
      return (sonvera::gdi::testing::ClientPixel(icon, 2, 1) & 0xFFFFFF) != FrameColour(0);
    }));
  }
  // The activity has ended with the block above, but the icon runs on for a while, so the test has
  // to wait for the stop.
  ASSERT_TRUE(PumpUntil([&] { return !Indicator().IsRunning(); }));
  PumpAll();
  ::UpdateWindow(icon);
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(icon, 2, 1) & 0xFFFFFF, FrameColour(0));
}

TEST_F(BackgroundActivityTest, TheDefaultSkinHasTheIndicatorsSection) {
  std::wstring skin = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  // Adds the separator only if the folder comes without one.
  if (!skin.empty() && skin.back() != L'\\') skin += L'\\';
  skin += L"Skins\\Default\\BgActCtrl.ini";
  CActivityCtrl indicator;
  ASSERT_TRUE(indicator.Create(&host, 4713, skin.c_str(), RECT{0, 0, 20, 20}));
  ASSERT_NE(indicator.GetIcon().GetIconBitmap(), nullptr);
  EXPECT_EQ(indicator.GetIcon().GetIconFrameCount(), 8);
  // Eight frames in a strip 128 wide make 16 pixels for each.
  EXPECT_EQ(indicator.GetIcon().GetIconBitmap()->GetWidth(), 128);
}

TEST_F(BackgroundActivityTest, WithoutActivityTheTextSaysSo) {
  EXPECT_EQ(std::wstring(Indicator().GetText()), L"Keine Hintergrundaktivit\u00e4t");
  EXPECT_FALSE(Indicator().IsRunning());
}

TEST_F(BackgroundActivityTest, ActivitiesOfAChildWindowAreListedInOrder) {
  {
    CBackgroundActivity scan(L"Scannen", &child);
    CBackgroundActivity load(L"Dateiinformationen laden", &host);
    // An activity without a name counts like the others and adds an empty line. The newline stands
    // between entries, so the expected text ends in one only because the third entry is empty.
    CBackgroundActivity unnamed(nullptr, &child);
    EXPECT_EQ(scan.GetIndicator(), &Indicator());
    EXPECT_EQ(Indicator().GetActivityCount(), 3);
    EXPECT_EQ(std::wstring(Indicator().GetText()), L"Scannen\nDateiinformationen laden\n");
    // The count is right at once, whereas the icon starts only when the message loop has run.
    ASSERT_TRUE(PumpUntil([&] { return Indicator().IsRunning(); }));
    EXPECT_TRUE(Indicator().GetIcon().IsTimerRunning());
  }
  EXPECT_EQ(Indicator().GetActivityCount(), 0);
  EXPECT_EQ(std::wstring(Indicator().GetText()), L"Keine Hintergrundaktivit\u00e4t");
}

TEST_F(BackgroundActivityTest, AWindowWithoutIndicatorInItsChainShowsNothing) {
  CWnd lonely;
  ASSERT_TRUE(lonely.CreateEx(0, AfxRegisterWndClass(0), L"lonely", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  {
    CBackgroundActivity work(L"Arbeit", &lonely);
    // The window is a pop-up without a parent, so the search ends there, and the indicator of the
    // unrelated host is not used instead.
    EXPECT_EQ(work.GetIndicator(), nullptr);
    EXPECT_EQ(Indicator().GetActivityCount(), 0);
    PumpAll();
    EXPECT_FALSE(Indicator().IsRunning());
  }
  lonely.DestroyWindow();
}

TEST_F(BackgroundActivityTest, ActivitiesWithinOneSecondKeepTheIconRunning) {
  {
    CBackgroundActivity first(L"eins", &child);
    ASSERT_TRUE(PumpUntil([&] { return Indicator().IsRunning(); }));
  }
  PumpAll();
  // The last activity is gone, but its end only schedules the stop; the icon keeps running
  // meanwhile.
  EXPECT_TRUE(Indicator().IsStopPending());
  EXPECT_TRUE(Indicator().IsRunning());
  {
    CBackgroundActivity second(L"zwei", &child);
    // Lets the start notice of the second activity arrive, which is what cancels the scheduled
    // stop.
    PumpAll();
    // The pending stop is dropped: no stop between the two.
    EXPECT_FALSE(Indicator().IsStopPending());
    EXPECT_TRUE(Indicator().IsRunning());
  }
  PumpAll();
  EXPECT_TRUE(Indicator().IsStopPending());
  // One second after the last, the icon stops on its first frame.
  ASSERT_TRUE(PumpUntil([&] { return !Indicator().IsRunning(); }));
  EXPECT_FALSE(Indicator().IsStopPending());
  EXPECT_FALSE(Indicator().GetIcon().IsTimerRunning());
  EXPECT_EQ(Indicator().GetIcon().GetIconFrame(), 0);
}

TEST_F(BackgroundActivityTest, AnIndicatorDestroyedFirstLeavesItsActivitiesUnregistered) {
  auto a = std::make_unique<CBackgroundActivity>(L"a", &child);
  auto b = std::make_unique<CBackgroundActivity>(L"b", &child);
  // The indicator goes while two activities are registered. It has to clear their pointers,
  // because their destructors below would otherwise call into a destroyed object.
  host.indicator.reset();
  EXPECT_EQ(a->GetIndicator(), nullptr);
  EXPECT_EQ(b->GetIndicator(), nullptr);
  a.reset();
  b.reset();
  CBackgroundActivity late(L"later", &child);
  EXPECT_EQ(late.GetIndicator(), nullptr);
}

// The tooltip text never waits for an activity's lock: a thread that holds
// it (an activity on its way out) does not delay the text nor blank a line.
TEST_F(BackgroundActivityTest, TheTextDoesNotWaitForABusyActivity) {
  CBackgroundActivity busy(L"besch\u00e4ftigt", &child);
  CBackgroundActivity other(L"andere", &child);
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    // The lock has to be held by another thread, as the mutex lets its owner take it again at
    // once.
    busy.GetLock().Lock();
    held = true;
    while (!release) Sleep(1);
    busy.GetLock().Unlock();
  });
  while (!held) Sleep(1);
  const DWORD start = GetTickCount();
  const std::wstring text(Indicator().GetText());
  const DWORD took = GetTickCount() - start;
  // Set only after GetText has returned. If the text waited for the lock, the wait could not end
  // early, and the measured time would show it.
  release = true;
  holder.join();
  EXPECT_EQ(text, L"besch\u00e4ftigt\nandere");
  EXPECT_LT(took, 400u);
}

// An activity leaving on a worker thread while the indicator is destroyed:
// both take the two locks in one order, so both finish.
TEST_F(BackgroundActivityTest, AnActivityLeavingWhileTheIndicatorGoesDoesNotDeadlock) {
  for (int round = 0; round < 20; ++round) {
    // The first round uses the indicator from SetUp; each later one needs a new one because the
    // round before destroyed it.
    if (!host.indicator) {
      host.indicator = std::make_unique<CActivityCtrl>();
      ASSERT_TRUE(host.indicator->Create(&host, 4711, IndicatorSkin().c_str(), RECT{200, 0, 220, 20}));
    }
    // Created on the heap and deleted only after the join, since both threads use it until then.
    auto* activity = new CBackgroundActivity(L"weg", &child);
    ASSERT_EQ(activity->GetIndicator(), &Indicator());
    std::atomic<bool> done{false};
    std::atomic<bool> go{false};
    // Fetched up front, because the destruction of the indicator clears the pointer inside the
    // activity.
    CActivityCtrl* indicator = activity->GetIndicator();
    std::thread leaver([&] {
      // What the activity's destructor does: its own lock, held a moment
      // so that the indicator's destruction meets it half way, then the
      // removal, which takes the indicator's lock.
      activity->GetLock().Lock();
      go = true;
      // Holding the lock for 0, 1 or 2 milliseconds in turn shifts the moment at which the two
      // threads meet.
      Sleep(static_cast<DWORD>(round % 3));
      indicator->RemoveActivity(activity);
      activity->GetLock().Unlock();
      done = true;
    });
    while (!go) Sleep(0);
    // Starts only after the other thread has reported that it holds the activity's lock.
    host.indicator.reset();
    const DWORD start = GetTickCount();
    while (!done && GetTickCount() - start < 10000) Sleep(1);
    ASSERT_TRUE(done.load()) << "round " << round;
    leaver.join();
    EXPECT_EQ(activity->GetIndicator(), nullptr);
    delete activity;
  }
}

// Activities of worker threads reach the indicator's window only through
// posted messages.
TEST_F(BackgroundActivityTest, AnActivityOfAWorkerThreadStartsTheIcon) {
  std::atomic<bool> registered{false}, finish{false};
  std::thread worker([&] {
    CBackgroundActivity scan(L"Scannen", &host);
    registered = scan.GetIndicator() == &Indicator();
    while (!finish) Sleep(1);
  });
  // The worker only posts its message. The window belongs to this thread, so the icon cannot start
  // before this loop pumps.
  ASSERT_TRUE(PumpUntil([&] { return Indicator().IsRunning(); }));
  EXPECT_TRUE(registered.load());
  EXPECT_EQ(std::wstring(Indicator().GetText()), L"Scannen");
  finish = true;
  worker.join();
  EXPECT_EQ(Indicator().GetActivityCount(), 0);
  // The end of the activity is posted as well, so the stop becomes pending only after pumping.
  ASSERT_TRUE(PumpUntil([&] { return Indicator().IsStopPending(); }));
}

TEST(Mutex2, RecordsItsOwnerAndHolds) {
  CMutex2 mutex;
  EXPECT_EQ(mutex.GetOwnerThreadId(), 0u);
  ASSERT_TRUE(mutex.Lock());
  ASSERT_TRUE(mutex.Lock(0));  // the owner may take it again
  EXPECT_EQ(mutex.GetOwnerThreadId(), GetCurrentThreadId());
  EXPECT_EQ(mutex.GetLockCount(), 2);
  // The start value -1 tells a thread that never got to its assignment from a refused call, which
  // gives 0.
  std::atomic<int> otherLocked{-1}, otherUnlocked{-1};
  // A second thread is needed here: the same Lock(0) on this thread would succeed and raise the
  // count to 3.
  std::thread other([&] {
    otherLocked = mutex.Lock(0) ? 1 : 0;
    otherUnlocked = mutex.Unlock() ? 1 : 0;  // not its own: changes nothing
  });
  other.join();
  EXPECT_EQ(otherLocked.load(), 0);
  EXPECT_EQ(otherUnlocked.load(), 0);
  EXPECT_EQ(mutex.GetLockCount(), 2);
  EXPECT_EQ(mutex.GetOwnerThreadId(), GetCurrentThreadId());
  // Two locks need two unlocks. The first only lowers the count to 1 and this thread stays the
  // owner; the second frees the mutex.
  EXPECT_TRUE(mutex.Unlock());
  EXPECT_EQ(mutex.GetLockCount(), 1);
  EXPECT_TRUE(mutex.Unlock());
  EXPECT_EQ(mutex.GetOwnerThreadId(), 0u);
  EXPECT_EQ(mutex.GetLockCount(), 0);
  std::thread taker([&] {
    otherLocked = mutex.Lock(1000) ? 1 : 0;
    // The unlock has to happen in the thread that took the lock, as any other one is turned away.
    mutex.Unlock();
  });
  taker.join();
  EXPECT_EQ(otherLocked.load(), 1);
}

TEST_F(BackgroundActivityTest, TheToolTipShowsInsideAndHidesWhenTheMouseLeaves) {
  CBackgroundActivity work(L"Arbeit", &child);
  PumpAll();
  // Calls the hit test directly with a point inside the 20 x 20 window, so no real mouse is
  // needed.
  Indicator().OnToolHitTest(CPoint(5, 5), nullptr);
  EXPECT_TRUE(Indicator().IsToolTipShown());
  // While the tooltip shows, the indicator holds the mouse capture; that is how it gets to see a
  // move outside its own area.
  EXPECT_EQ(CWnd::GetCapture(), &Indicator());
  // The point (50, 50) lies outside the window, so the move counts as leaving: the tooltip hides
  // and the capture is given back.
  Indicator().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(50, 50));
  EXPECT_FALSE(Indicator().IsToolTipShown());
  EXPECT_NE(CWnd::GetCapture(), &Indicator());
}

}  // namespace
