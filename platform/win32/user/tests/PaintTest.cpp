// What the window manager asks of the drawing layer: the DC requests of
// BeginPaint and GetDC (origin and visible clip), and background erasing.

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win32/base/Errors.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/kernel/Wait.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/user/DcProvider.h"
#include "platform/win32/user/tests/TestWindow.h"

using namespace sonvera::win32::user;
using namespace sonvera::win32::user::testing;

namespace {

// Keeps the requests and counts fills, standing in for the drawing layer.
class RecordingProvider : public DcProvider {
 public:
  struct Request {
    HWND hwnd;
    HWND top;
    bool client;
    POINT origin;
    std::vector<RECT> clip;
  };
  HDC Acquire(const DcRequest& r) override {
    HDC dc = reinterpret_cast<HDC>(next_++);
    requests[dc] = Request{r.hwnd, r.topLevel, r.client, r.origin, std::vector<RECT>(r.clip, r.clip + r.clipCount)};
    last = dc;
    return dc;
  }
  void Release(HDC dc) override { released.push_back(dc); }
  HWND WindowOf(HDC dc) override {
    auto it = requests.find(dc);
    return it == requests.end() ? nullptr : it->second.hwnd;
  }
  int FillRect(HDC, const RECT* r, HBRUSH b) override {
    fills.push_back(*r);
    brushes.push_back(b);
    return 1;
  }
  HBRUSH SysColorBrush(int index) override { return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(0x5000 + index)); }
  bool RegionRects(HRGN rgn, std::vector<RECT>& out) override {
    auto it = regions.find(rgn);
    if (it == regions.end()) return false;
    out = it->second;
    return true;
  }
  bool SetRegionRects(HRGN rgn, const std::vector<RECT>& rects) override {
    auto it = regions.find(rgn);
    if (it == regions.end()) return false;
    it->second = rects;
    return true;
  }
  std::map<HRGN, std::vector<RECT>> regions;

  std::map<HDC, Request> requests;
  std::vector<HDC> released;
  std::vector<RECT> fills;
  std::vector<HBRUSH> brushes;
  HDC last = nullptr;

 private:
  uintptr_t next_ = 0x9000;
};

// Pixel area covered by a clip list (the rectangles are disjoint).
long Area(const std::vector<RECT>& rects) {
  long a = 0;
  for (const RECT& r : rects) a += static_cast<long>(r.right - r.left) * (r.bottom - r.top);
  return a;
}

bool Covers(const std::vector<RECT>& rects, POINT p) {
  for (const RECT& r : rects)
    if (PtInRect(&r, p)) return true;
  return false;
}

class UserPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    Pump();
    SetDcProvider(&provider_);
  }
  void TearDown() override {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
    Pump();
    SetDcProvider(nullptr);
  }
  HWND Make(DWORD style, HWND parent, RECT r, const wchar_t* cls = nullptr) {
    HWND h = CreateWindowExW(0, cls ? cls : RecordingClass(), L"", style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent, nullptr, nullptr, nullptr);
    if (h) made_.push_back(h);
    return h;
  }
  // A popup of the class that notes the order of paints in g_paints.
  HWND MakePaintOrderTop();
  RecordingProvider provider_;
  std::vector<HWND> made_;
};

TEST_F(UserPaint, BeginPaintClipsToUpdateRegionAndChildren) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, nullptr, {100, 100, 500, 400});
  HWND child = Make(WS_CHILD | WS_VISIBLE, top, {10, 10, 60, 60});
  Pump();
  RECT upd{0, 0, 100, 100};
  InvalidateRect(top, &upd, FALSE);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(top, &ps);
  ASSERT_EQ(dc, provider_.last);
  const auto& req = provider_.requests[dc];
  EXPECT_EQ(req.top, top);
  EXPECT_TRUE(req.client);
  // The origin is the client area's place in the top-level's window.
  EXPECT_EQ(req.origin.x, GetSystemMetrics(SM_CXSIZEFRAME));
  EXPECT_EQ(req.origin.y, GetSystemMetrics(SM_CYSIZEFRAME) + GetSystemMetrics(SM_CYCAPTION));
  // The update rectangle minus the child (WS_CLIPCHILDREN).
  EXPECT_EQ(Area(req.clip), 100 * 100 - 50 * 50);
  EXPECT_FALSE(Covers(req.clip, POINT{req.origin.x + 20, req.origin.y + 20}));
  EXPECT_TRUE(Covers(req.clip, POINT{req.origin.x + 80, req.origin.y + 80}));
  EndPaint(top, &ps);
  EXPECT_EQ(provider_.released.back(), dc);
  // Without WS_CLIPCHILDREN the child's part stays in the clip (and the child is invalidated too).
  SetWindowLongW(top, GWL_STYLE, GetWindowLongW(top, GWL_STYLE) & ~WS_CLIPCHILDREN);
  InvalidateRect(top, &upd, FALSE);
  RECT cr;
  EXPECT_TRUE(GetUpdateRect(child, &cr, FALSE));
  dc = BeginPaint(top, &ps);
  EXPECT_EQ(Area(provider_.requests[dc].clip), 100 * 100);
  EndPaint(top, &ps);
}

// A child moved without a change of size is painted anew at its new place
// with its own children (no bits are copied), and its old place goes to the
// parent; a move that leaves it where it was asks nothing.
TEST_F(UserPaint, AChildMovedWithoutResizingIsPaintedAgainAtItsNewPlace) {
  HWND top = Make(WS_POPUP | WS_CLIPCHILDREN | WS_VISIBLE, nullptr, {100, 100, 500, 400});
  HWND child = Make(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, top, {10, 10, 60, 40});
  HWND inner = Make(WS_CHILD | WS_VISIBLE, child, {5, 5, 20, 20});
  Pump();
  RECT r{};
  ASSERT_FALSE(GetUpdateRect(child, &r, FALSE));
  ASSERT_FALSE(GetUpdateRect(top, &r, FALSE));
  ASSERT_TRUE(SetWindowPos(child, nullptr, 200, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
  ASSERT_TRUE(GetUpdateRect(child, &r, FALSE)) << "the moved child keeps its old picture";
  EXPECT_EQ(r.right - r.left, 50);
  EXPECT_EQ(r.bottom - r.top, 30);
  EXPECT_TRUE(GetUpdateRect(inner, &r, FALSE)) << "the moved child's own child keeps its old picture";
  ASSERT_TRUE(GetUpdateRect(top, &r, FALSE));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 10);
  Pump();
  ASSERT_FALSE(GetUpdateRect(child, &r, FALSE));
  ASSERT_TRUE(SetWindowPos(child, nullptr, 200, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
  EXPECT_FALSE(GetUpdateRect(child, &r, FALSE)) << "a move to the same place repaints";
}

// The paint order of a parent and its children while another thread (the
// display connection's, on an expose) invalidates the parent in the middle of
// an UpdateWindow cascade: every child must paint after the parent's last
// paint, or the parent's background covers it for good.
std::vector<HWND> g_paints;
HWND g_exposeParent = nullptr;
LRESULT CALLBACK PaintOrderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    g_paints.push_back(hwnd);
    EndPaint(hwnd, &ps);
    if (g_exposeParent && hwnd == GetWindow(g_exposeParent, GW_CHILD)) {
      HWND parent = g_exposeParent;
      g_exposeParent = nullptr;
      std::thread([parent] { RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME); }).join();
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND UserPaint::MakePaintOrderTop() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PaintOrderProc;
  wc.lpszClassName = L"SonveraPaintOrder";
  RegisterClassW(&wc);
  return Make(WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 300, 300}, L"SonveraPaintOrder");
}

TEST_F(UserPaint, ChildrenPaintAfterAParentInvalidatedDuringTheirCascade) {
  HWND top = MakePaintOrderTop();
  std::vector<HWND> kids;
  for (int i = 0; i < 3; ++i)
    kids.push_back(Make(WS_CHILD | WS_VISIBLE, top, {10 + 60 * i, 10, 60 + 60 * i, 60}, L"SonveraPaintOrder"));
  Pump();
  g_paints.clear();
  g_exposeParent = top;
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
  ASSERT_EQ(g_exposeParent, nullptr) << "the first child never painted";
  auto last = [&](HWND h) {
    auto it = std::find(g_paints.rbegin(), g_paints.rend(), h);
    return it == g_paints.rend() ? -1 : static_cast<int>(g_paints.rend() - it);
  };
  ASSERT_GE(last(top), 0);
  for (HWND k : kids) EXPECT_GT(last(k), last(top)) << "a child was covered by its parent's later paint";
}

// A control that draws its change at once (InvalidateRect and
// UpdateWindow) while its parent, which does not clip its children, has a
// paint pending over it (an expose from the display connection's thread):
// the parent paints first and the control after it, so that the parent's
// background does not cover the control's new state for good.
TEST_F(UserPaint, AChildUpdatedUnderItsParentsPendingPaintPaintsAfterTheParent) {
  HWND top = MakePaintOrderTop();
  HWND changed = Make(WS_CHILD | WS_VISIBLE, top, {10, 10, 60, 60}, L"SonveraPaintOrder");
  HWND other = Make(WS_CHILD | WS_VISIBLE, top, {70, 10, 120, 60}, L"SonveraPaintOrder");
  HWND outside = Make(WS_CHILD | WS_VISIBLE, top, {200, 200, 250, 250}, L"SonveraPaintOrder");
  Pump();
  const RECT exposed{0, 0, 150, 150};
  g_paints.clear();
  std::thread([&] { InvalidateExposedWindow(top); }).join();
  InvalidateRect(changed, nullptr, TRUE);
  UpdateWindow(changed);
  // The exposed parent and its children, the parent first; nothing is left
  // for the message loop.
  const std::vector<HWND> cascade{top, changed, other, outside};
  EXPECT_EQ(g_paints, cascade);
  Pump();
  EXPECT_EQ(g_paints, cascade);
  // The program's own invalidation of the parent, or an expose of a parent
  // that clips its children: the control alone paints now.
  for (bool clipping : {false, true}) {
    SCOPED_TRACE(clipping);
    if (clipping) {
      SetWindowLongW(top, GWL_STYLE, GetWindowLongW(top, GWL_STYLE) | WS_CLIPCHILDREN);
      InvalidateExposedWindow(top);
    } else {
      InvalidateRect(top, &exposed, TRUE);
    }
    g_paints.clear();
    InvalidateRect(changed, nullptr, TRUE);
    UpdateWindow(changed);
    EXPECT_EQ(g_paints, std::vector<HWND>{changed});
    Pump();
  }
}

// A control drawn at once (InvalidateRect and UpdateWindow) while the
// program's own paint of its parent, which does not clip its children, is
// pending: it paints alone now, and again after the parent's paint, which
// would otherwise cover it for good; a sibling that had not painted yet
// paints once, after the parent.
TEST_F(UserPaint, AChildDrawnWhileItsParentsPaintIsPendingPaintsAgainAfterIt) {
  HWND top = MakePaintOrderTop();
  HWND changed = Make(WS_CHILD | WS_VISIBLE, top, {10, 10, 60, 60}, L"SonveraPaintOrder");
  HWND other = Make(WS_CHILD | WS_VISIBLE, top, {70, 10, 120, 60}, L"SonveraPaintOrder");
  HWND outside = Make(WS_CHILD | WS_VISIBLE, top, {200, 200, 250, 250}, L"SonveraPaintOrder");
  Pump();
  const RECT area{0, 0, 150, 150};
  g_paints.clear();
  InvalidateRect(top, &area, TRUE);
  InvalidateRect(changed, nullptr, TRUE);
  UpdateWindow(changed);
  EXPECT_EQ(g_paints, std::vector<HWND>{changed});
  Pump();
  EXPECT_EQ(g_paints, (std::vector<HWND>{changed, top, changed, other}));
  EXPECT_EQ(std::count(g_paints.begin(), g_paints.end(), outside), 0);
  // With a parent that clips its children nothing is covered: no paint again.
  SetWindowLongW(top, GWL_STYLE, GetWindowLongW(top, GWL_STYLE) | WS_CLIPCHILDREN);
  g_paints.clear();
  InvalidateRect(top, &area, TRUE);
  InvalidateRect(changed, nullptr, TRUE);
  UpdateWindow(changed);
  Pump();
  EXPECT_EQ(g_paints, (std::vector<HWND>{changed, top}));
}

// A control whose paint asks its parent to paint again (over it, as it
// wants) is not asked back by that paint: the two paint once each.
LRESULT CALLBACK AsksParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    g_paints.push_back(hwnd);
    EndPaint(hwnd, &ps);
    RedrawWindow(GetParent(hwnd), nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(UserPaint, AChildThatAsksItsParentToPaintIsNotAskedBack) {
  HWND top = MakePaintOrderTop();
  WNDCLASSW wc{};
  wc.lpfnWndProc = AsksParentProc;
  wc.lpszClassName = L"SonveraAsksParent";
  RegisterClassW(&wc);
  HWND asking = Make(WS_CHILD | WS_VISIBLE, top, {10, 10, 60, 60}, L"SonveraAsksParent");
  Pump();
  g_paints.clear();
  InvalidateRect(asking, nullptr, TRUE);
  for (int i = 0; i < 50; ++i) {
    MSG m;
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) break;
    DispatchMessageW(&m);
  }
  EXPECT_EQ(g_paints, (std::vector<HWND>{asking, top}));
}

// The same with a box between them that clips its children (a wizard's
// page box): the box does not cover the control, but the exposed top-level
// above it does, so the top-level paints first and the box, the page and the
// control after it.
TEST_F(UserPaint, AControlInsideAClippingBoxPaintsAfterTheExposedTopLevel) {
  HWND top = MakePaintOrderTop();
  HWND box = Make(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, top, {10, 10, 210, 210}, L"SonveraPaintOrder");
  HWND page = Make(WS_CHILD | WS_VISIBLE, box, {0, 0, 200, 200}, L"SonveraPaintOrder");
  HWND control = Make(WS_CHILD | WS_VISIBLE, page, {10, 10, 110, 30}, L"SonveraPaintOrder");
  Pump();
  g_paints.clear();
  std::thread([&] { InvalidateExposedWindow(top); }).join();
  InvalidateRect(control, nullptr, TRUE);
  UpdateWindow(control);
  const std::vector<HWND> cascade{top, box, page, control};
  EXPECT_EQ(g_paints, cascade);
  Pump();
  EXPECT_EQ(g_paints, cascade) << "a later paint of the top-level covers the control";
}

// A property sheet's page change: the new page shows where the old one
// was, the old one hides, and the new page's first field, given the focus,
// draws itself at once. The sheet and the pages do not clip their children,
// so an erase left for a later paint of the sheet or a page would cover the
// field for good: every background under the field is erased before its
// last paint.
std::vector<std::pair<HWND, UINT>> g_events;
LRESULT CALLBACK EraseOrderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ERASEBKGND) {
    g_events.emplace_back(hwnd, msg);
    return 1;
  }
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    g_events.emplace_back(hwnd, msg);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(UserPaint, AFieldDrawnAtOnceOnAPageShownInAHiddenOnesPlaceIsNotErasedAfterwards) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = EraseOrderProc;
  wc.lpszClassName = L"SonveraEraseOrder";
  RegisterClassW(&wc);
  HWND sheet = Make(WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 400, 300}, L"SonveraEraseOrder");
  HWND oldPage = Make(WS_CHILD | WS_VISIBLE, sheet, {10, 30, 390, 290}, L"SonveraEraseOrder");
  HWND newPage = Make(WS_CHILD, sheet, {10, 30, 390, 290}, L"SonveraEraseOrder");
  HWND field = Make(WS_CHILD | WS_VISIBLE, newPage, {70, 10, 270, 30}, L"SonveraEraseOrder");
  Pump();
  g_events.clear();
  ShowWindow(newPage, SW_SHOW);
  ShowWindow(oldPage, SW_HIDE);
  InvalidateRect(field, nullptr, FALSE);
  UpdateWindow(field);
  Pump();
  auto lastOf = [&](HWND h, UINT msg) {
    int at = -1;
    for (size_t i = 0; i < g_events.size(); ++i)
      if (g_events[i].first == h && g_events[i].second == msg) at = static_cast<int>(i);
    return at;
  };
  const int painted = lastOf(field, WM_PAINT);
  ASSERT_GE(painted, 0) << "the field never painted";
  EXPECT_LT(lastOf(sheet, WM_ERASEBKGND), painted) << "the sheet's erase covers the field";
  EXPECT_LT(lastOf(newPage, WM_ERASEBKGND), painted) << "the page's erase covers the field";
}

TEST_F(UserPaint, SiblingsAboveClipWithClipSiblings) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 300, 300});
  HWND a = Make(WS_CHILD | WS_VISIBLE, top, {0, 0, 100, 100});
  HWND b = Make(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, top, {50, 50, 150, 150});
  (void)a;
  HDC dc = GetDC(b);
  // a is above b in the z-order (created first); its overlap is cut out.
  EXPECT_EQ(Area(provider_.requests[dc].clip), 100 * 100 - 50 * 50);
  EXPECT_EQ(provider_.requests[dc].origin.x, 50);
  EXPECT_EQ(WindowFromDC(dc), b);
  EXPECT_EQ(ReleaseDC(b, dc), 1);
  // The whole-window DC of a hidden window sees nothing.
  ShowWindow(b, SW_HIDE);
  dc = GetWindowDC(b);
  EXPECT_TRUE(provider_.requests[dc].clip.empty());
  EXPECT_FALSE(provider_.requests[dc].client);
  ReleaseDC(b, dc);
}

TEST_F(UserPaint, DefaultEraseFillsWithTheClassBrush) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = RecordingProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"SonveraBrushClass";
  RegisterClassExW(&wc);
  HWND h = Make(WS_POPUP, nullptr, {0, 0, 80, 40}, L"SonveraBrushClass");
  provider_.fills.clear();
  ShowWindow(h, SW_SHOWNA);  // shown: erased at once
  ASSERT_EQ(provider_.fills.size(), 1u);
  EXPECT_EQ(provider_.fills[0].right, 80);
  EXPECT_EQ(provider_.fills[0].bottom, 40);
  // COLOR_BTNFACE + 1 means the system colour's brush.
  EXPECT_EQ(provider_.brushes[0], GetSysColorBrush(COLOR_BTNFACE));
  // Erased, so BeginPaint reports nothing left to erase.
  PAINTSTRUCT ps;
  BeginPaint(h, &ps);
  EXPECT_FALSE(ps.fErase);
  EndPaint(h, &ps);
}

TEST_F(UserPaint, RegionsComeFromTheDrawingLayer) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 200, 200});
  Pump();
  HRGN two = reinterpret_cast<HRGN>(static_cast<uintptr_t>(0x7001));
  HRGN out = reinterpret_cast<HRGN>(static_cast<uintptr_t>(0x7002));
  provider_.regions[two] = {RECT{0, 0, 10, 10}, RECT{50, 50, 60, 70}};
  provider_.regions[out] = {};
  ASSERT_TRUE(InvalidateRgn(h, two, FALSE));
  EXPECT_EQ(GetUpdateRgn(h, out, FALSE), COMPLEXREGION);
  EXPECT_EQ(Area(provider_.regions[out]), 100 + 200);
  RECT keep{50, 50, 60, 70};
  provider_.regions[two] = {RECT{0, 0, 10, 10}};
  ValidateRgn(h, two);
  EXPECT_EQ(GetUpdateRgn(h, out, FALSE), SIMPLEREGION);
  ASSERT_EQ(provider_.regions[out].size(), 1u);
  EXPECT_TRUE(EqualRect(&provider_.regions[out][0], &keep));
  ValidateRgn(h, nullptr);
  EXPECT_EQ(GetUpdateRgn(h, out, FALSE), NULLREGION);
  // Not a region of the drawing layer:
  EXPECT_FALSE(InvalidateRgn(h, reinterpret_cast<HRGN>(static_cast<uintptr_t>(0x7999)), TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetUpdateRgn(h, reinterpret_cast<HRGN>(static_cast<uintptr_t>(0x7999)), FALSE), ERROR);
}

}  // namespace

namespace {

// The voluntary context switches of a thread of this process so far: each
// time it was woken from a wait and went back to sleep counts once.
long VoluntarySwitches(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

// Threads asleep in a wait that nothing ends until they are let go.
class SleepingThreads {
 public:
  explicit SleepingThreads(int count) : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    for (int i = 0; i < count; ++i)
      threads_.emplace_back([this] {
        {
          std::lock_guard<std::mutex> hold(lock_);
          tids_.push_back(static_cast<pid_t>(syscall(SYS_gettid)));
        }
        WaitForSingleObject(event_, INFINITE);
      });
    while (Tids().size() < static_cast<size_t>(count)) Sleep(1);
    Sleep(50);  // each is in its wait now
  }
  ~SleepingThreads() {
    SetEvent(event_);
    for (std::thread& t : threads_) t.join();
    CloseHandle(event_);
  }
  std::vector<pid_t> Tids() {
    std::lock_guard<std::mutex> hold(lock_);
    return tids_;
  }
  long Switches() {
    long sum = 0;
    for (pid_t tid : Tids()) sum += VoluntarySwitches(tid);
    return sum;
  }

 private:
  HANDLE event_;
  std::mutex lock_;
  std::vector<pid_t> tids_;
  std::vector<std::thread> threads_;
};

}  // namespace

// A window that invalidates itself row by row (a list filling), or whose
// children it moves (a layout pass), costs the other threads of the process
// nothing: none of them is woken for paint that only this thread will do.
TEST_F(UserPaint, InvalidatingOnesOwnWindowWakesNoOtherThread) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 200, 400});
  ASSERT_NE(h, nullptr);
  Pump();
  SleepingThreads others(4);
  const long before = others.Switches();
  for (int row = 0; row < 2000; ++row) {
    const RECT r{0, row % 400, 200, row % 400 + 1};
    InvalidateRect(h, &r, FALSE);
  }
  long woken = others.Switches() - before;
  // Without the limit each call woke every waiting thread: 8 000 wakes.
  EXPECT_LT(woken, 40) << woken << " wakes of the sleeping threads";
  // A layout pass: a child moved and sized in its place, time and again.
  HWND child = Make(WS_CHILD | WS_VISIBLE, h, {10, 10, 60, 30});
  ASSERT_NE(child, nullptr);
  Pump();
  const long beforeLayout = others.Switches();
  for (int step = 0; step < 500; ++step) MoveWindow(child, 10 + step % 50, 10, 50 + step % 7, 20, TRUE);
  woken = others.Switches() - beforeLayout;
  EXPECT_LT(woken, 40) << woken << " wakes of the sleeping threads by the child's moves";
  // The paint is still there for this thread.
  MSG m;
  EXPECT_TRUE(PeekMessageW(&m, h, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  Pump();
}

// Paint given to another thread's window still wakes that thread at once,
// whether it waits in GetMessage or in MsgWaitForMultipleObjects for paint;
TEST_F(UserPaint, InvalidatingAnotherThreadsWindowWakesItsThread) {
  for (const bool msgWait : {false, true}) {
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> painted{false};
    std::atomic<DWORD> owner{0};
    std::thread t([&] {
      owner = GetCurrentThreadId();
      HWND w = CreateWindowExW(0, RecordingClass(), L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
      Pump();
      window = w;
      const auto start = std::chrono::steady_clock::now();
      MSG m;
      while (!painted && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        if (msgWait) {
          MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_PAINT | QS_POSTMESSAGE);
          bool let = false;
          while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_PAINT) painted = true;
            let = let || (m.message == WM_NULL && m.hwnd == nullptr);
            DispatchMessageW(&m);
          }
          if (let) break;
        } else if (GetMessageW(&m, nullptr, 0, 0) > 0) {
          if (m.message == WM_PAINT) painted = true;
          if (m.message == WM_NULL && m.hwnd == nullptr) break;
          DispatchMessageW(&m);
        }
      }
      DestroyWindow(w);
      Pump();
    });
    while (window.load() == nullptr) Sleep(1);
    Sleep(50);  // the owner is asleep in its wait
    const auto asked = std::chrono::steady_clock::now();
    const RECT r{0, 0, 10, 10};
    InvalidateRect(window.load(), &r, FALSE);
    // An owner that was not woken is let out of its wait after a second, so
    // that the case fails instead of hanging.
    for (int i = 0; i < 100 && !painted; ++i) Sleep(10);
    if (!painted) PostThreadMessageW(owner, WM_NULL, 0, 0);
    t.join();
    EXPECT_TRUE(painted.load()) << (msgWait ? "MsgWaitForMultipleObjects" : "GetMessage");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1))
        << (msgWait ? "MsgWaitForMultipleObjects" : "GetMessage");
  }
}
