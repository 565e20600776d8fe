/*
 * Checks how a skin control stores its attributes and tells listeners about changes, and how it
 * redraws and scales itself. The notification tests attach a recording listener, call setters
 * directly or through the property objects, then compare the complete list of reported codes, so
 * an extra notification fails as surely as a missing one. The redraw test counts messages in a
 * real window, through globals because a window procedure has no test object at hand. The DPI
 * tests change a framework-wide setting that their fixture puts back. Two short tests at the end
 * cover colour conversion and the lap timer.
 */
#include "skin/drawing/ControlBase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/mfc/Wnd.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Paint.h"
#include "platform/win32/user/Window.h"
#include "skin/drawing/HighPerformanceTimer.h"
#include "skin/drawing/SkinServices.h"

namespace {

// Stores code and sender before it runs onChange, so a notification raised from inside the
// callback would be listed behind the one that caused it.
struct Recorder : COVPropertyChangedListener {
  void OnPropertyChanged(COV_Sender& sender, int code) override {
    codes.push_back(code);
    senders.push_back(sender.GetSender());
    if (onChange) onChange(code);
  }
  std::vector<int> codes;
  std::vector<void*> senders;
  std::function<void(int)> onChange;
};

struct PropertyWatcher : IPropertyListener {
  void OnPropertyDeleted() override { ++deleted; }
  int deleted = 0;
};

// A control whose position lives "elsewhere": the property must reach the override.
struct MovedControl : COV_ControlBase {
  // The added 1000 tells the two directions apart: setting x = 3 stores 3, and only a read that
  // reaches this override gives 1003.
  PointI GetPosition() const override { return PointI(stored.x + 1000, stored.y); }
  void SetPosition(int x, int y) override { stored = PointI(x, y); }
  PointI stored;
};

// The value -1 marks an id or aux value as unset, which the id tests below build on. The initial
// state of 1 is what makes SetState(1) a change to the same value in the next test.
TEST(ControlBase, DefaultsOfTheAttributeRecord) {
  COV_ControlBase c;
  EXPECT_EQ(c.GetId(), -1);
  EXPECT_EQ(c.GetAuxValue(), -1);
  EXPECT_EQ(c.IsCreated(), 0);
  EXPECT_EQ(c.GetIntAttribute(), 1);
  EXPECT_EQ(c.GetState(), 1u);
  EXPECT_EQ(c.GetVisibility(), OV_VISIBLE);
  EXPECT_EQ(c.GetDpiAdaptation(), 0);
  EXPECT_EQ(c.LookColor.Get(), RGBAColor<short>(255, 0, 0, 255));
  EXPECT_EQ(c.LookColor2.Get(), RGBAColor<short>(0, 0, 0, 255));
  EXPECT_EQ(c.LookAlpha.Get(), 255);
  EXPECT_TRUE(c.LookFlag.Get());
  EXPECT_EQ(c.Created.Access(), conceptual::PROPERTY_READ);
  EXPECT_EQ(c.Text.Access(), conceptual::PROPERTY_READWRITE);
}

// Each notifying setter reports its own code once, with this control as sender.
TEST(ControlBase, SettersReportTheirCodes) {
  struct Case {
    const char* what;
    std::function<void(COV_ControlBase&)> set;
    // The full expected sequence; an empty list means the setter must stay silent.
    std::vector<int> codes;
  };
  const std::vector<Case> cases = {
      {"text", [](COV_ControlBase& c) { c.SetText(CString(L"x")); }, {OVPC_TEXT}},
      {"flags", [](COV_ControlBase& c) { c.SetFlags(3); }, {OVPC_FLAGS}},
      {"extended", [](COV_ControlBase& c) { c.SetExtendedFlags(3); }, {OVPC_EXTENDEDFLAGS}},
      {"style", [](COV_ControlBase& c) { c.SetStyle(3); }, {OVPC_STYLE}},
      {"state changed", [](COV_ControlBase& c) { c.SetState(0x40); }, {OVPC_STATE}},
      {"state unchanged", [](COV_ControlBase& c) { c.SetState(1); }, {}},
      {"position", [](COV_ControlBase& c) { c.SetPosition(1, 2); }, {OVPC_POSITION}},
      {"size", [](COV_ControlBase& c) { c.SetSize(1, 2); }, {OVPC_SIZE}},
      {"rect", [](COV_ControlBase& c) { c.SetRect(1, 2, 3, 4); }, {OVPC_RECT}},
      {"visibility", [](COV_ControlBase& c) { c.SetVisibility(OV_HIDDEN); }, {OVPC_VISIBILITY}},
      {"id", [](COV_ControlBase& c) { c.SetId(4); }, {}},
      {"aux", [](COV_ControlBase& c) { c.SetAuxValue(4); }, {}},
      {"int attribute", [](COV_ControlBase& c) { c.SetIntAttribute(4); }, {}},
      {"dpi adaptation", [](COV_ControlBase& c) { c.SetDpiAdaptation(1); }, {}},
      {"through a property", [](COV_ControlBase& c) { c.Style.Set(9); }, {OVPC_STYLE}},
      {"look setter does nothing", [](COV_ControlBase& c) { c.LookInt.Set(9); }, {}},
  };
  // Every case gets a new control, so it starts from the defaults and no earlier setter can
  // influence the codes it reports.
  for (const Case& k : cases) {
    COV_ControlBase c;
    Recorder r;
    c.AddListener(&r);
    k.set(c);
    EXPECT_EQ(r.codes, k.codes) << k.what;
    // Compared as plain addresses: the sender has to hand out the address of the COV_ControlBase
    // object itself, since void* allows no adjustment between base classes.
    for (void* s : r.senders) EXPECT_EQ(s, static_cast<void*>(&c)) << k.what;
  }
}

TEST(ControlBase, ValuesRoundTripThroughProperties) {
  COV_ControlBase c;
  c.Rect.Set(COVRectInt(1, 2, 30, 40));
  EXPECT_EQ(c.GetRect(), COVRectInt(1, 2, 30, 40));
  c.Text.Set(CString(L"caption"));
  EXPECT_EQ(c.GetText(), CString(L"caption"));
  c.SetSize(7, 8);
  EXPECT_EQ(c.Size.Get(), COVSize<int>(7, 8));
  EXPECT_EQ(c.LookText.Get(), CString());  // no storage in the base
}

TEST(ControlBase, PropertiesReachTheOverridesOfTheDerivedControl) {
  MovedControl c;
  c.Position.Set(COVPoint<int>(3, 4));
  EXPECT_EQ(c.stored, COVPoint<int>(3, 4));
  EXPECT_EQ(c.Position.Get(), COVPoint<int>(1003, 4));
}

// The first id, 5, replaces the unset -1 in the aux value; the second, 7, finds 5 there and leaves
// it. Writing -1 explicitly counts as unset again, so the id 12 set through the property is copied
// too.
TEST(ControlBase, IdFillsTheAuxValueOnlyWhileItIsUnset) {
  COV_ControlBase c;
  c.SetId(5);
  EXPECT_EQ(c.GetAuxValue(), 5);
  c.SetId(7);
  EXPECT_EQ(c.GetId(), 7);
  EXPECT_EQ(c.GetAuxValue(), 5);

  COV_ControlBase d;
  d.SetAuxValue(-1);
  d.Id.Set(12);
  EXPECT_EQ(d.GetAuxValue(), 12);
  d.MarkCreated();
  EXPECT_EQ(d.IsCreated(), 1);
  EXPECT_EQ(d.Created.Get(), 1);
}

TEST(ControlBase, MarkCreatedCopiesTheIdIntoAnUnsetAuxValue) {
  COV_ControlBase c;
  c.SetId(9);
  c.SetAuxValue(-1);  // cleared after the id was set
  c.MarkCreated();
  EXPECT_EQ(c.GetAuxValue(), 9);
}

// While the OVPC_TEXT notification is running, the nested SetFlags must change the value and send
// nothing. This keeps a listener that alters the control from starting notifications within
// notifications.
TEST(ControlBase, ChangeFromInsideANotificationIsStoredButNotAnnounced) {
  COV_ControlBase c;
  Recorder r;
  r.onChange = [&](int code) {
    if (code == OVPC_TEXT) c.SetFlags(0x77);
  };
  c.AddListener(&r);
  c.SetText(CString(L"a"));
  EXPECT_EQ(r.codes, std::vector<int>{OVPC_TEXT});
  EXPECT_EQ(c.GetFlags(), 0x77u);
  c.SetFlags(1);  // after the fan-out the bit is free again
  EXPECT_EQ(r.codes, (std::vector<int>{OVPC_TEXT, OVPC_FLAGS}));
}

// A mask of 0 does not filter, so that listener hears the style change, while the one registered
// with 0x2 is passed over.
TEST(ControlBase, MaskedListenerGetsNothingWithoutTheEventBit) {
  COV_ControlBase c;
  Recorder masked, all;
  c.AddListener(&masked, 0x2);
  c.AddListener(&all, 0);
  c.SetStyle(1);
  EXPECT_TRUE(masked.codes.empty());
  EXPECT_EQ(all.codes, std::vector<int>{OVPC_STYLE});
}

TEST(ControlBase, DestroyedPropertyTellsEachListenerOnce) {
  // Declared outside the inner scope because the properties call their listeners while the control
  // is being destroyed; the watchers have to outlive it.
  PropertyWatcher a, b;
  {
    COV_ControlBase c;
    c.Text.AddListener(&a);
    c.Text.AddListener(&a);  // no duplicates
    c.Size.AddListener(&b);
    c.Text.AddListener(&b);
  }
  EXPECT_EQ(a.deleted, 1);
  EXPECT_EQ(b.deleted, 2);  // once per property it registered with
}

// A skinned control that is also a window: Redraw repaints it at once.
int g_paints = 0;
int g_erases = 0;
// BeginPaint and EndPaint validate the update region; without them Windows would keep sending
// WM_PAINT. BeginPaint is also what sends WM_ERASEBKGND when the background is marked for erasing,
// and returning 1 there reports it as erased.
LRESULT CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    ++g_paints;
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_ERASEBKGND) {
    ++g_erases;
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The window handle sits in the CWnd part, while the test calls Redraw through the COV_ControlBase
// part, so Redraw has to get from one base to the other.
struct WindowedControl : CWnd, COV_ControlBase {};

TEST(ControlBase, RedrawRepaintsTheControlsWindowAtOnce) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = CountingProc;
  wc.lpszClassName = L"SkinControlBaseRedraw";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, L"SkinControlBaseRedraw", L"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  // Gets the first paint of the new window out of the way, so that it cannot be counted for Redraw
  // later.
  UpdateWindow(hwnd);
  WindowedControl control;
  COV_ControlBase& base = control;
  base.Redraw();  // no window yet: nothing happens
  control.m_hWnd = hwnd;
  g_paints = g_erases = 0;
  base.Redraw();
  EXPECT_EQ(g_paints, 1);
  EXPECT_EQ(g_erases, 1);
  // The handle was lent by plain assignment. It is taken back before the window goes, so the
  // control's destructor finds no handle.
  control.m_hWnd = nullptr;
  DestroyWindow(hwnd);

  COV_ControlBase plain;  // not a window: a no-op
  plain.Redraw();
}

class DpiTest : public ::testing::Test {
 protected:
  // The DPI setting outlives a test; 96 is the unscaled value the other tests expect.
  void TearDown() override { SetFrameworkDpi(96, 96); }
};

TEST_F(DpiTest, AdaptToDpiScalesPositionAndSize) {
  struct Case {
    int dpiX, dpiY, adaptation;
    unsigned flags;
    COVPoint<int> pos;
    COVSize<int> size;
    COVPoint<int> wantPos;
    COVSize<int> wantSize;
  };
  // At 144 DPI the factor is 144/96 = 1.5, so (10, 20) becomes (15, 30) and 100 x 30 becomes 150 x
  // 45. Flag 1 keeps the height at 30, a width of 0 leaves the whole size alone, and adaptation 0
  // switches scaling off.
  const Case cases[] = {
      {144, 144, 1, 0, {10, 20}, {100, 30}, {15, 30}, {150, 45}},
      {144, 144, 1, 1, {10, 20}, {100, 30}, {15, 30}, {150, 30}},
      {144, 144, 1, 0, {10, 20}, {0, 30}, {15, 30}, {0, 30}},
      {144, 144, 0, 0, {10, 20}, {100, 30}, {10, 20}, {100, 30}},
      {96, 96, 1, 0, {10, 20}, {100, 30}, {10, 20}, {100, 30}},
      {120, 96, 1, 0, {3, 3}, {5, 5}, {4, 3}, {6, 5}},  // MulDiv rounds 3.75 and 6.25
      {144, 144, 1, 0, {-3, 0}, {1, 1}, {-5, 0}, {2, 2}},  // away from zero: -4.5, 1.5
  };
  for (const Case& k : cases) {
    SetFrameworkDpi(k.dpiX, k.dpiY);
    COV_ControlBase c;
    c.SetDpiAdaptation(k.adaptation);
    c.SetPosition(k.pos.x, k.pos.y);
    c.SetSize(k.size.cx, k.size.cy);
    // Scales the values stored at this moment, so position and size have to be set first.
    c.AdaptToDpi(k.flags);
    EXPECT_EQ(c.GetPosition(), k.wantPos) << k.dpiX << " " << k.flags;
    EXPECT_EQ(c.GetSize(), k.wantSize) << k.dpiX << " " << k.flags;
  }
}

// Channels are signed and limited to -255..255, so 300 becomes 255 and -300 becomes -255. A
// COLORREF carries no alpha; converting from one gives 255, opaque.
TEST(RGBAColor, ClampsAndConverts) {
  RGBAColor<short> c(300, -300, 12, 255);
  EXPECT_EQ(c.red, 255);
  EXPECT_EQ(c.green, -255);
  EXPECT_EQ(RGBAColor<short>::FromColorRef(0x00302010).ToColorRef(), 0x00302010u);
  EXPECT_EQ(RGBAColor<short>::FromColorRef(0x00302010).alpha, 255);
}

TEST(LapTimer, LapMeasuresTheTimeBetweenCalls) {
  COVHighPerformanceTimer timer;
  std::this_thread::sleep_for(std::chrono::milliseconds(120));  // before the first lap: not counted later
  const long double first = timer.Lap();
  // Laps are in seconds. The lower limits lie slightly below the sleeps, 0.11 for 120 ms and 0.049
  // for 50 ms, to leave room for clock resolution.
  EXPECT_GE(first, 0.11L);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const long double second = timer.Lap();
  EXPECT_GE(second, 0.049L);
  EXPECT_LT(second, 0.1L + 2.0L);  // generous: the machine may be loaded
  EXPECT_LT(second, first + 2.0L);
  timer.Restart();
  EXPECT_LT(timer.Lap(), 0.05L + 2.0L);
}

}  // namespace
