// Pans from touch contacts delivered through the headless window layer:
// phases and deltas, the start distance, taps as clicks, switching the pan
// off, and the window's procedure given back.

#include <gtest/gtest.h>

#include <vector>

#include "platform/outside/OVGesture/OVGesture.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/user/WinUser.h"

using namespace sonvera::win32::user;

namespace {

// One recorded OnPan call. The field order matters, because the expected rows in the tests are
// written as {phase, dy, dx}, vertical before horizontal.
struct Pan {
  int phase, dy, dx;
};

// A client that lives inside the fixture, so Release just counts down and deletes nothing. The
// gesture takes no reference of its own, which means the object has to outlive the registration.
class RecordingCallback final : public IOVGestureCallback {
 public:
  HRESULT QueryInterface(const void*, void**) override { return E_NOTIMPL; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  // The values are copied out because the pointer leads to the gesture's own delta, which later
  // contacts overwrite.
  void OnPan(int, int, const OVGesturePanDelta* d, int phase) override { pans.push_back({phase, d->dy, d->dx}); }
  void OnGestureReserved1(int, int, int, int, int, int) override {}
  void OnGestureReserved2(int, int, int, int, int, int) override {}
  void OnGestureReserved3(int) override {}
  void OnGestureReserved4(int) override {}
  void OnGestureReserved5(int, int) override {}
  std::vector<Pan> pans;
  ULONG refs = 1;
};

// Messages that reached the window's own procedure. What the gesture consumes stays out of this
// list, so a zero count shows that it was swallowed on the way.
std::vector<UINT> g_messages;
LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  g_messages.push_back(m);
  return DefWindowProcW(h, m, w, l);
}

void Pump() {
  MSG msg;
  // A null window takes messages for every window of this thread, and the loop ends once the queue
  // is empty.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

size_t Count(UINT m) {
  size_t n = 0;
  for (UINT x : g_messages) n += x == m;
  return n;
}

class OVGestureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A window class name can be registered once per process while SetUp runs for each test, hence
    // the static flag.
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = L"OVGestureTestWindow";
      RegisterClassExW(&wc);
      registered = true;
    }
    hwnd = CreateWindowExW(0, L"OVGestureTestWindow", L"g", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                           nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    Pump();
    // Creation messages are dropped so that the counts cover the test's own input.
    g_messages.clear();
  }
  void TearDown() override {
    // The gesture goes before the window and before the callback member it points to. A test that
    // releases the gesture itself must null the pointer, or this would release it twice.
    if (gesture) gesture->Release();
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    Pump();
  }
  // The set-up a client makes.
  void Make() {
    IOVGestureManager* manager = nullptr;
    // A failing ASSERT in this helper leaves Make but not the calling test.
    ASSERT_TRUE(OvGestureCreateManager(&manager));
    int state = 0;
    ASSERT_TRUE(manager->Initialize(&state));
    EXPECT_EQ(state, 1);
    ASSERT_EQ(manager->CreateGesture(hwnd, &gesture, 1), S_OK);
    EXPECT_EQ(gesture->SetContacts(1, 0), S_OK);
    EXPECT_EQ(gesture->SetPanOptions(1, 0, 0), S_OK);
    EXPECT_EQ(gesture->EnableGesture(OVGESTURE_PAN, TRUE), S_OK);
    IOVGestureRegistration* reg = nullptr;
    EXPECT_EQ(gesture->RegisterCallback(0, &callback, -1, &reg), S_OK);
    ASSERT_NE(reg, nullptr);
    // Dropping the registration object leaves the callback registered; the pans recorded later
    // depend on that.
    reg->Release();
    // The gesture keeps no link to its manager, so it goes on working after this.
    manager->Release();
  }
  // Window coordinates to screen coordinates: the window stands at (100, 100), so At(50, 200) is
  // (150, 300).
  POINT At(int x, int y) { return POINT{100 + x, 100 + y}; }
  HWND hwnd = nullptr;
  IOVGesture* gesture = nullptr;
  RecordingCallback callback;
};

TEST_F(OVGestureTest, DragPansWithPhasesAndDeltas) {
  Make();
  const int drag = GetSystemMetrics(SM_CYDRAG);
  DeliverTouch(1, TouchPhase::Begin, At(50, 200));
  // The distance equals the drag limit exactly, and the gesture compares with <=, so this move
  // reports nothing.
  DeliverTouch(1, TouchPhase::Update, At(50, 200 - drag));  // not yet beyond the start distance
  DeliverTouch(1, TouchPhase::Update, At(50, 190 - drag));  // the pan begins here
  DeliverTouch(1, TouchPhase::Update, At(53, 170 - drag));
  DeliverTouch(1, TouchPhase::Update, At(60, 120 - drag));
  DeliverTouch(1, TouchPhase::End, At(60, 120 - drag));
  Pump();
  ASSERT_EQ(callback.pans.size(), 4u);
  // The pan's origin is (50, 190 - drag). The next move gives dy = 170 - 190 = -20 and dx = 53 -
  // 50 = 3, the one after dy = 120 - 190 = -70 and dx = 60 - 53 = 7. The lift keeps dy and sets dx
  // to 0.
  const Pan want[] = {{0, 0, 0}, {1, -20, 3}, {1, -70, 7}, {2, -70, 0}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(callback.pans[i].phase, want[i].phase);
    EXPECT_EQ(callback.pans[i].dy, want[i].dy);
    EXPECT_EQ(callback.pans[i].dx, want[i].dx);
  }
  // The contacts were the gesture's: no mouse, no record left open.
  EXPECT_EQ(Count(WM_LBUTTONDOWN), 0u);
  EXPECT_EQ(Count(WM_TOUCH), 0u);
  EXPECT_EQ(OpenTouchInputHandleCount(), 0u);
}

TEST_F(OVGestureTest, SecondFingerDoesNotPanAndATapClicks) {
  Make();
  DeliverTouch(1, TouchPhase::Begin, At(50, 50));
  DeliverTouch(2, TouchPhase::Begin, At(150, 150));
  // A move of 100 pixels would start a pan for the tracked contact, but contact 1 holds the
  // tracking and this id is dropped.
  DeliverTouch(2, TouchPhase::Update, At(150, 250));
  DeliverTouch(2, TouchPhase::End, At(150, 250));
  // The lift is one pixel off, yet no move was reported before it, so the contact still counts as
  // a tap.
  DeliverTouch(1, TouchPhase::End, At(51, 50));
  Pump();
  EXPECT_TRUE(callback.pans.empty());
  EXPECT_EQ(Count(WM_LBUTTONDOWN), 1u);
  EXPECT_EQ(Count(WM_LBUTTONUP), 1u);
}

TEST_F(OVGestureTest, SwitchedOffTheContactIsTheMouseAndAPanInProgressEnds) {
  Make();
  DeliverTouch(1, TouchPhase::Begin, At(50, 50));
  DeliverTouch(1, TouchPhase::Update, At(50, 150));
  Pump();
  ASSERT_EQ(callback.pans.size(), 1u);
  EXPECT_EQ(gesture->EnableGesture(OVGESTURE_PAN, FALSE), S_OK);
  EXPECT_FALSE(gesture->IsGestureEnabled(OVGESTURE_PAN));
  // The end phase is fired inside EnableGesture itself, so no Pump is needed before this check.
  ASSERT_EQ(callback.pans.size(), 2u);
  EXPECT_EQ(callback.pans[1].phase, 2);
  // Contact 1 lifts after its pan was already ended; it must add neither a callback nor a click.
  // The single button press counted below belongs to contact 4.
  DeliverTouch(1, TouchPhase::End, At(50, 150));
  DeliverTouch(4, TouchPhase::Begin, At(70, 70));
  DeliverTouch(4, TouchPhase::Update, At(70, 170));
  DeliverTouch(4, TouchPhase::End, At(70, 170));
  Pump();
  EXPECT_EQ(callback.pans.size(), 2u);
  EXPECT_EQ(Count(WM_LBUTTONDOWN), 1u);
  EXPECT_EQ(Count(WM_LBUTTONUP), 1u);
}

TEST_F(OVGestureTest, RefusesWhatItCannotDo) {
  IOVGestureManager* manager = nullptr;
  ASSERT_TRUE(OvGestureCreateManager(&manager));
  IOVGesture* g = nullptr;
  EXPECT_EQ(manager->CreateGesture(hwnd, &g, 1), E_FAIL);  // not initialised
  int state = 0;
  manager->Initialize(&state);
  EXPECT_EQ(manager->CreateGesture(nullptr, &g, 1), E_INVALIDARG);
  EXPECT_EQ(manager->CreateGesture(hwnd, &g, 2), E_INVALIDARG);
  // Each refused call also nulls the out pointer.
  EXPECT_EQ(g, nullptr);
  ASSERT_EQ(manager->CreateGesture(hwnd, &g, 1), S_OK);
  IOVGesture* again = nullptr;
  EXPECT_EQ(manager->CreateGesture(hwnd, &again, 1), E_FAIL);  // one per window
  EXPECT_EQ(g->SetContacts(2, 0), E_INVALIDARG);
  EXPECT_EQ(g->SetPanOptions(1, 1, 0), E_NOTIMPL);
  EXPECT_EQ(g->EnableGesture(1, TRUE), E_INVALIDARG);
  EXPECT_EQ(g->RegisterCallback(0, nullptr, -1, nullptr), E_INVALIDARG);
  EXPECT_EQ(g->UnregisterCallback(&callback), E_INVALIDARG);
  // This gesture is a local, which TearDown does not know about.
  g->Release();
  manager->Release();
}

TEST_F(OVGestureTest, ReleaseGivesTheWindowBackAndUnregisters) {
  const LONG_PTR proc = GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
  Make();
  EXPECT_NE(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), proc);
  EXPECT_TRUE(IsTouchWindow(hwnd, nullptr));
  // The last reference goes here, which restores the procedure and takes the window out of the
  // table. Without the latter the second Make would fail, as a window can have one gesture.
  gesture->Release();
  gesture = nullptr;
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), proc);
  EXPECT_FALSE(IsTouchWindow(hwnd, nullptr));
  // The window's destruction before the object's release leaves it inert.
  Make();
  // WM_NCDESTROY passes through the gesture's procedure, which detaches the object and clears its
  // window handle. The object itself stays allocated until TearDown releases it.
  DestroyWindow(hwnd);
  EXPECT_EQ(gesture->EnableGesture(OVGESTURE_PAN, TRUE), E_FAIL);
  EXPECT_EQ(gesture->GetWindow(), nullptr);
}

WNDPROC g_over = nullptr;
size_t g_overCalls = 0;
// Counts the call and hands it down to the procedure it replaced, here the gesture's.
LRESULT CALLBACK OverProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  ++g_overCalls;
  return CallWindowProcW(g_over, h, m, w, l);
}

TEST_F(OVGestureTest, SwitchedOffOrReleasedUnderAnotherSubclassTheChainStaysWhole) {
  Make();
  // Someone subclasses the window over the gesture's procedure.
  g_over = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OverProc)));
  // The topmost procedure is now OverProc, so the gesture must not write the old one back: that
  // would cut OverProc out of the chain.
  EXPECT_EQ(gesture->EnableGesture(OVGESTURE_PAN, FALSE), S_OK);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(OverProc));
  // OverProc still calls the gesture's procedure after this. With the object gone, that procedure
  // looks up the one it had replaced and forwards to it.
  gesture->Release();
  gesture = nullptr;
  g_messages.clear();
  g_overCalls = 0;
  SendMessageW(hwnd, WM_USER + 5, 0, 0);
  EXPECT_EQ(g_overCalls, 1u);
  EXPECT_EQ(Count(WM_USER + 5), 1u);  // through the released gesture's place to the window's own
}

TEST_F(OVGestureTest, WithThePanOffTheWindowKeepsItsOwnProcedure) {
  const LONG_PTR own = GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
  Make();
  EXPECT_NE(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), own);
  EXPECT_EQ(gesture->EnableGesture(OVGESTURE_PAN, FALSE), S_OK);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), own);
  // Callbacks survive switching off, so the pan works again without a second RegisterCallback.
  EXPECT_EQ(gesture->EnableGesture(OVGESTURE_PAN, TRUE), S_OK);
  DeliverTouch(1, TouchPhase::Begin, At(50, 50));
  // This single move is used up by the begin phase, so no move phase is reported before the end.
  DeliverTouch(1, TouchPhase::Update, At(50, 150));
  DeliverTouch(1, TouchPhase::End, At(50, 150));
  Pump();
  // The move past the start distance begins the pan; the lift ends it.
  ASSERT_EQ(callback.pans.size(), 2u);
  EXPECT_EQ(callback.pans[0].phase, 0);
  EXPECT_EQ(callback.pans[1].phase, 2);
}

}  // namespace
