/*
 * Drives COV_DateTimeCtrl with a simulated mouse and checks the result through window styles,
 * painted pixels and the notifications its parent receives. Most tests fill a template record and
 * a placement, pass both to ApplyTemplate, then pump the message queue before they look at
 * anything that depends on painting or input. The template's flags ask for a skinned drop-down
 * button or spin part, and a listener may claim such a part, which keeps the template from being
 * applied to it. The records point at bitmaps and part templates owned by the fixture, so those
 * must outlive the controls that use them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "../../drawing/tests/BitmapTestUtil.h"
#include "foundation/OvPath.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/commctrl/DateTime.h"
#include "platform/win32/commctrl/UpDown.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/DateTime.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/StringAndIntTable.h"

namespace {

using skintest::PumpAll;
using skintest::TemplateFolder;

namespace hl = sonvera::win32::user::headless;

using sonvera::gdi::testing::WindowPixel;

// The parent records the picker's notifications in order.
class NotifyParent : public CWnd {
 public:
  std::vector<UINT> codes;
  SYSTEMTIME changed{};

 protected:
  // Only the three picker codes are logged, so other notifications, such as focus changes, cannot
  // upset the tests that compare the whole list.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) {
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      if (h->code == static_cast<UINT>(DTN_DROPDOWN) || h->code == static_cast<UINT>(DTN_CLOSEUP) ||
          h->code == static_cast<UINT>(DTN_DATETIMECHANGE))
        codes.push_back(h->code);
      // Only this code carries an NMDATETIMECHANGE, so lParam is read as one only here. The time
      // is copied because the structure belongs to the sender and need not last beyond the
      // message.
      if (h->code == static_cast<UINT>(DTN_DATETIMECHANGE)) changed = reinterpret_cast<NMDATETIMECHANGE*>(lParam)->st;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The picker with a log of the presses it receives.
class LoggingDateTime : public COV_DateTimeCtrl {
 public:
  std::vector<POINT> presses;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The press is logged before the base class handles it. The casts to short keep the sign of
    // coordinates left of or above the client area.
    if (message == WM_LBUTTONDOWN)
      presses.push_back(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    return COV_DateTimeCtrl::WindowProc(message, wParam, lParam);
  }
};

// Logs which part hooks the picker calls, and in what order. A hook that returns true claims its
// part, and the picker then leaves its own template off it.
class PartListener : public COV_DateTimeCtrlListener {
 public:
  bool claimSpin = false, claimButton = false;
  std::vector<std::string> calls;
  COV_SpinButtonCtrl* spin = nullptr;
  bool OnCreateDropDownButton(COV_Sender&, COV_UniButton* b, const COVButtonTemplate*) override {
    calls.push_back("button");
    // Read during the call, to show that the button already has its window when the listener is
    // asked.
    claimedButtonHasWindow = b->GetSafeHwnd() != nullptr;
    return claimButton;
  }
  bool OnCreateSpin(COV_Sender&, COV_SpinButtonCtrl* s, const COVSpinButtonTemplate*) override {
    calls.push_back("spin");
    spin = s;
    return claimSpin;
  }
  bool claimedButtonHasWindow = false;
};

constexpr int kOrgX = 100, kOrgY = 100;
constexpr int kId = 760;
constexpr int kX = 20, kY = 30, kW = 140, kH = 24;
const COLORREF kButtonColor = RGB(10, 120, 200);

class SkinDateTime : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table is a fixture member, so TearDown has to clear this global pointer before the table
    // is destroyed.
    COVStringAndIntTable::SetInstance(&table);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, kOrgX, kOrgY, 400, 300,
                                nullptr, nullptr));
    skintest::Make24(buttonDib, 40, 40, [](int, int) { return kButtonColor; });
    button.options = OVB_OPT_INIT;
    // One bitmap serves both states, so the button keeps the same colour when it is pressed.
    button.standard = button.pressed = &buttonDib;
    button.placement = RECT{0, 0, 40, 40};
    spinTemplate.options = OVSP_OPT_INIT;
    // A flag other than zero lets the spin test tell from GetSpinFlags whether this template was
    // applied.
    spinTemplate.flags = OVSP_FLAG_OWNERDRAWN;
  }
  void TearDown() override {
    // The simulated mouse outlives a single test. Releasing the button and moving to (1000, 1000),
    // well outside the parent, which ends at (500, 400), keeps its state from leaking into the
    // next one.
    hl::MouseButton(VK_LBUTTON, false, 1000, 1000);
    hl::MouseMove(1000, 1000);
    PumpAll();
    // The window goes while the string table is still installed, since destroying it can still run
    // message handlers.
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    COVStringAndIntTable::SetInstance(nullptr);
  }
  COVDateTimePlacement Placement(DWORD style = WS_CHILD | WS_VISIBLE) {
    COVDateTimePlacement p;
    p.parent = &parent;
    p.id = kId;
    p.style = style;
    p.rect = RECT{kX, kY, kX + kW, kY + kH};
    return p;
  }
  COVDateTimeTemplate Record(unsigned flags) {
    COVDateTimeTemplate r;
    r.options = OVDTC_OPTION_CREATE | OVDTC_OPTION_MOVEWINDOW | OVDTC_OPTION_INIT;
    r.flags = flags;
    // The record stores the addresses of fixture members, not copies, so changing button or
    // spinTemplate later also changes what this record describes.
    r.dropdown.record = &button;
    r.spin.record = &spinTemplate;
    return r;
  }

  COVStringAndIntTable table;
  NotifyParent parent;
  COV_DIB buttonDib;
  COVButtonTemplate button;
  COVSpinButtonTemplate spinTemplate;
};

TEST_F(SkinDateTime, DropDownButtonCoversTheNativeArrow) {
  COV_DateTimeCtrl dt;
  const COVDateTimeTemplate r = Record(OVDTC_FLAG_CUSTOMDROPDOWN);
  ASSERT_TRUE(dt.ApplyTemplate(&r, Placement()));
  COV_UniButton& b = dt.GetDropDownButton();
  ASSERT_NE(b.GetSafeHwnd(), nullptr);
  EXPECT_EQ(b.GetDlgCtrlID(), COV_DateTimeCtrl::kDropDownButtonId);
  EXPECT_EQ(::GetParent(b.GetSafeHwnd()), dt.GetSafeHwnd());
  RECT client{}, expected{}, own{};
  dt.GetClientRect(&client);
  dt.GetDropDownButtonRect(&expected);
  // The button takes the strip at the right edge of the client area where the native arrow sits,
  // one vertical scroll bar wide.
  EXPECT_EQ(expected.left, client.right - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(expected.right, client.right);
  ::GetWindowRect(b.GetSafeHwnd(), &own);
  ::MapWindowPoints(nullptr, dt.GetSafeHwnd(), reinterpret_cast<POINT*>(&own), 2);
  EXPECT_TRUE(EqualRect(&own, &expected));
  // Without this style the picker's own painting could run over the button.
  EXPECT_NE(dt.GetStyle() & WS_CLIPCHILDREN, 0u);
  EXPECT_TRUE(b.IsInitialised());
  // The picker paints first and the button after it, so the pixel read below shows what remains on
  // top.
  dt.UpdateWindow();
  b.UpdateWindow();
  PumpAll();
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(b.GetSafeHwnd(), 3, 3), kButtonColor);
  // The control's enabled state carries over to the button.
  dt.EnableWindow(FALSE);
  EXPECT_FALSE(b.IsWindowEnabled());
  dt.EnableWindow(TRUE);
  EXPECT_TRUE(b.IsWindowEnabled());
}

TEST_F(SkinDateTime, DisabledControlMakesItsButtonDisabled) {
  COV_DateTimeCtrl dt;
  COVDateTimeTemplate r = Record(0);
  ASSERT_TRUE(dt.ApplyTemplate(&r, Placement(WS_CHILD | WS_VISIBLE | WS_DISABLED)));
  // The picker was disabled before the button existed, so no later enable change will be passed
  // on; the button has to take over the state when it is created.
  ASSERT_TRUE(dt.CreateDropDownButton(&button));
  ASSERT_NE(dt.GetDropDownButton().GetSafeHwnd(), nullptr);
  EXPECT_NE(static_cast<DWORD>(::GetWindowLongW(dt.GetDropDownButton().GetSafeHwnd(), GWL_STYLE)) & WS_DISABLED, 0u);
}

// A click on the skinned button opens the native calendar: the press
// reaches the picker at the same place; a day clicked in the calendar is
// taken (change, then close-up).
TEST_F(SkinDateTime, SkinnedButtonOpensTheCalendarAndADayIsPicked) {
  LoggingDateTime dt;
  const COVDateTimeTemplate r = Record(OVDTC_FLAG_CUSTOMDROPDOWN);
  ASSERT_TRUE(dt.ApplyTemplate(&r, Placement()));
  // The third field is the day of the week, left at 0, so this is 10 March 2026.
  SYSTEMTIME start{2026, 3, 0, 10, 12, 0, 0, 0};
  ASSERT_TRUE(dt.SetTime(&start));
  PumpAll();
  RECT br{};
  dt.GetDropDownButtonRect(&br);
  POINT at{br.left + 3, 4};
  ::ClientToScreen(dt.GetSafeHwnd(), &at);
  hl::MouseMove(at.x, at.y);
  hl::MouseButton(VK_LBUTTON, true, at.x, at.y);
  PumpAll();
  hl::MouseButton(VK_LBUTTON, false, at.x, at.y);
  PumpAll();
  ASSERT_FALSE(dt.presses.empty());
  RECT client{};
  dt.GetClientRect(&client);
  // The press arrives in the picker's coordinates, not the button's: 3 pixels into the button
  // becomes the button's left edge plus 3.
  EXPECT_EQ(dt.presses.front().x, client.right - GetSystemMetrics(SM_CXVSCROLL) + 3);
  EXPECT_EQ(dt.presses.front().y, 4);
  // Press and release on the button only open the calendar; there is no change or close-up yet.
  ASSERT_EQ(parent.codes, std::vector<UINT>{static_cast<UINT>(DTN_DROPDOWN)});
  HWND cal = reinterpret_cast<HWND>(dt.SendMessage(DTM_GETMONTHCAL, 0, 0));
  ASSERT_NE(cal, nullptr);
  // Find day 21 of the shown month by the calendar's own hit test.
  RECT cc{};
  ::GetClientRect(cal, &cc);
  POINT day{-1, -1};
  // The break leaves only the inner loop, so the outer condition on day.x ends the search. Steps
  // of 2 pixels are finer than a day cell.
  for (int y = 0; y < cc.bottom && day.x < 0; y += 2)
    for (int x = 0; x < cc.right; x += 2) {
      MCHITTESTINFO hit{};
      hit.cbSize = sizeof(hit);
      hit.pt = POINT{x, y};
      ::SendMessageW(cal, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      // Days of the neighbouring months shown in the grid report other hit codes, so the exact
      // comparison skips them.
      if (hit.uHit == MCHT_CALENDARDATE && hit.st.wDay == 21 && hit.st.wMonth == 3) {
        day = POINT{x, y};
        break;
      }
    }
  ASSERT_GE(day.x, 0);
  ::ClientToScreen(cal, &day);
  hl::MouseMove(day.x, day.y);
  hl::Click(VK_LBUTTON, day.x, day.y);
  PumpAll();
  const std::vector<UINT> expected = {static_cast<UINT>(DTN_DROPDOWN), static_cast<UINT>(DTN_DATETIMECHANGE),
                                      static_cast<UINT>(DTN_CLOSEUP)};
  // The whole log is compared, so the order counts and a second change notification would fail as
  // well.
  EXPECT_EQ(parent.codes, expected);
  EXPECT_EQ(parent.changed.wDay, 21);
  SYSTEMTIME now{};
  // The date is read back from the control too, since the notification alone would not prove that
  // it was stored.
  ASSERT_EQ(dt.GetTime(&now), static_cast<DWORD>(GDT_VALID));
  EXPECT_EQ(now.wYear, 2026);
  EXPECT_EQ(now.wMonth, 3);
  EXPECT_EQ(now.wDay, 21);
  // The message returns null while no calendar is open, so this confirms that it has closed.
  EXPECT_EQ(dt.SendMessage(DTM_GETMONTHCAL, 0, 0), 0);
}

TEST_F(SkinDateTime, SpinPartIsSubclassedAndTemplatedUnlessAListenerClaimsIt) {
  struct Case {
    bool claim;
    unsigned expectedFlags;
  } cases[] = {{false, OVSP_FLAG_OWNERDRAWN}, {true, 0u}};
  for (const Case& c : cases) {
    COV_DateTimeCtrl dt;
    PartListener l;
    l.claimSpin = c.claim;
    dt.COV_DateTimeCtrlListenerAccu::AddListener(&l, 0);
    const COVDateTimeTemplate r = Record(OVDTC_FLAG_CUSTOMSPIN);
    // DTS_UPDOWN makes the native picker create an up-down child, which is the window the spin
    // part subclasses.
    ASSERT_TRUE(dt.ApplyTemplate(&r, Placement(WS_CHILD | WS_VISIBLE | DTS_UPDOWN)));
    EXPECT_EQ(l.calls, std::vector<std::string>{"spin"});
    EXPECT_EQ(l.spin, &dt.GetSpin());
    HWND native = ::GetWindow(dt.GetSafeHwnd(), GW_CHILD);
    ASSERT_NE(native, nullptr);
    // Claiming does not stop the subclassing: the spin is attached to the native child in both
    // cases, and only its flags differ.
    EXPECT_EQ(dt.GetSpin().GetSafeHwnd(), native) << c.claim;
    EXPECT_EQ(dt.GetSpin().GetSpinFlags(), c.expectedFlags) << c.claim;
    // The native up-down still steps the field.
    SYSTEMTIME before{}, after{};
    dt.GetTime(&before);
    RECT up = dt.GetSpin().GetUpRect();
    POINT p{up.left + 2, up.top + 2};
    ::ClientToScreen(native, &p);
    hl::MouseMove(p.x, p.y);
    hl::Click(VK_LBUTTON, p.x, p.y);
    PumpAll();
    dt.GetTime(&after);
    // Which field the arrow steps depends on the selected one, so a change in year, month or day
    // is enough.
    EXPECT_NE(std::make_tuple(before.wYear, before.wMonth, before.wDay),
              std::make_tuple(after.wYear, after.wMonth, after.wDay))
        << c.claim;
    // The listener was declared after dt and is destroyed before it, so the window is torn down
    // here while the listener still exists.
    dt.DestroyWindow();
  }
  // Without DTS_UPDOWN there is no child to subclass.
  COV_DateTimeCtrl plain;
  const COVDateTimeTemplate r = Record(0);
  ASSERT_TRUE(plain.ApplyTemplate(&r, Placement()));
  EXPECT_FALSE(plain.CreateSpin(&spinTemplate));
}

TEST_F(SkinDateTime, ListenerCanClaimTheDropDownButton) {
  COV_DateTimeCtrl dt;
  PartListener l;
  l.claimButton = true;
  dt.COV_DateTimeCtrlListenerAccu::AddListener(&l, 0);
  const COVDateTimeTemplate r = Record(OVDTC_FLAG_CUSTOMDROPDOWN);
  ASSERT_TRUE(dt.ApplyTemplate(&r, Placement()));
  // The full list also shows that the hook ran exactly once and that no spin was announced.
  EXPECT_EQ(l.calls, std::vector<std::string>{"button"});
  EXPECT_TRUE(l.claimedButtonHasWindow);
  EXPECT_FALSE(dt.GetDropDownButton().IsInitialised());  // the template was not applied
}

// Margins (2, 2, 2, 2): the client area shrinks by them and the band is
// painted from the background bitmap's edges.
TEST_F(SkinDateTime, NonClientBandComesFromTheBitmapEdges) {
  const COLORREF edge = RGB(200, 30, 40), inner = RGB(20, 200, 90);
  COV_DIB back;
  // A 20 x 16 picture with a frame 2 pixels wide: columns 0, 1, 18 and 19 and rows 0, 1, 14 and 15
  // have the edge colour.
  skintest::Make24(back, 20, 16, [&](int x, int y) {
    return (x < 2 || y < 2 || x >= 18 || y >= 14) ? edge : inner;
  });
  COV_DateTimeCtrl dt;
  COVDateTimeTemplate r = Record(0);
  r.options |= OVDTC_OPTION_NONCLIENTEDGE | OVDTC_OPTION_BACKGROUND;
  r.nonClientEdge = RECT{2, 2, 2, 2};
  r.background = &back;
  // The borders match the margins, so the frame fills the band at its own thickness and only the
  // middle is stretched. A border narrower than the margin would let the inner colour into the
  // band.
  r.backgroundOptions.borders = RECT{2, 2, 2, 2};
  r.backgroundOptions.center = OVDIB_IMG_STRETCH;
  COVDateTimePlacement p = Placement();
  p.exStyle = WS_EX_CLIENTEDGE;
  ASSERT_TRUE(dt.ApplyTemplate(&r, p));
  EXPECT_EQ(dt.GetExStyle() & WS_EX_CLIENTEDGE, 0u);  // the margins replace the native edge
  RECT client{}, window{};
  dt.GetClientRect(&client);
  dt.GetWindowRect(&window);
  // Two pixels go on each side, so width and height both shrink by 4.
  EXPECT_EQ(client.right, (window.right - window.left) - 4);
  EXPECT_EQ(client.bottom, (window.bottom - window.top) - 4);
  ::RedrawWindow(dt.GetSafeHwnd(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  PumpAll();
  // Points are in window coordinates and touch all four sides: with a 140 x 24 window, (139, 23)
  // is the bottom-right corner and (138, 5) the inner column of the right side.
  const POINT band[] = {{0, 0}, {1, 10}, {kW / 2, 1}, {kW - 1, kH - 1}, {kW - 2, 5}, {30, kH - 2}};
  for (POINT q : band) EXPECT_EQ(WindowPixel(dt.GetSafeHwnd(), q.x, q.y), edge) << q.x << "," << q.y;
  // The stored margins answer back; the same margins again change nothing.
  const RECT old = dt.SetNonClientMargins(RECT{2, 2, 2, 2});
  EXPECT_EQ(old.left, 2);
  EXPECT_EQ(old.bottom, 2);
}

TEST_F(SkinDateTime, BackgroundAndFontSetters) {
  COV_DateTimeCtrl dt;
  const COVDateTimeTemplate r = Record(0);
  ASSERT_TRUE(dt.ApplyTemplate(&r, Placement()));
  tagsOVGUIGenericOptions o;
  EXPECT_FALSE(dt.SetBackground(nullptr, o));
  EXPECT_TRUE(dt.GetBackgroundBitmap().IsEmpty());
  CPaintDC* none = nullptr;
  (void)none;
  EXPECT_FALSE(dt.DrawBackground(nullptr, RECT{0, 0, 10, 10}, RECT{}));
  COV_DIB back;
  skintest::Make24(back, 30, 20, [](int x, int) { return x < 10 ? RGB(1, 1, 1) : RGB(2, 2, 2); });
  // The source rectangle selects columns 10 to 29, so the stored bitmap is 20 wide and its pixel
  // (0, 0) is column 10 of the original, the first with colour (2, 2, 2).
  o.source = RECT{10, 0, 30, 20};
  ASSERT_TRUE(dt.SetBackground(&back, o));
  EXPECT_EQ(dt.GetBackgroundBitmap().GetWidth(), 20);
  EXPECT_EQ(dt.GetBackgroundBitmap().GetPixel(POINT{0, 0}), RGB(2, 2, 2));
  // Fonts: the control uses its own; a new one replaces and frees the old.
  LOGFONTW lf{};
  lf.lfHeight = -13;
  wcscpy(lf.lfFaceName, L"Arial");
  dt.SetFont(&lf, FALSE);
  HFONT first = dt.GetOwnFont();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(reinterpret_cast<HFONT>(dt.SendMessage(WM_GETFONT, 0, 0)), first);
  lf.lfHeight = -16;
  dt.SetFont(&lf, TRUE);
  HFONT second = dt.GetOwnFont();
  EXPECT_EQ(reinterpret_cast<HFONT>(dt.SendMessage(WM_GETFONT, 0, 0)), second);
  // GetObjectType gives 0 for a handle that no longer names a GDI object.
  EXPECT_EQ(::GetObjectType(first), 0u);  // deleted
  // A null LOGFONT leaves the current font in place instead of removing it.
  dt.SetFont(nullptr, FALSE);
  EXPECT_EQ(dt.GetOwnFont(), second);
}

TEST_F(SkinDateTime, ApplyTemplateFailures) {
  COV_DateTimeCtrl dt;
  EXPECT_FALSE(dt.ApplyTemplate(nullptr, Placement()));
  COVDateTimeTemplate r = Record(0);
  COVDateTimePlacement noParent = Placement();
  noParent.parent = nullptr;
  EXPECT_FALSE(dt.ApplyTemplate(&r, noParent));
  // Subclassing needs an existing child with the given id. The parent has none numbered 4321, so
  // the call fails before a window is attached.
  r.options = OVDTC_OPTION_SUBCLASS | OVDTC_OPTION_INIT;
  r.flags = OVDTC_FLAG_CUSTOMDROPDOWN;
  COVDateTimePlacement missing = Placement();
  missing.id = 4321;
  EXPECT_FALSE(dt.ApplyTemplate(&r, missing));
  EXPECT_EQ(dt.GetSafeHwnd(), nullptr);
  // The record asks for OVDTC_FLAG_CUSTOMDROPDOWN, so flags still at 0 show that the failure came
  // before the template was taken over.
  EXPECT_EQ(dt.GetFlags(), 0u);  // Init did not run
}

TEST_F(SkinDateTime, DefaultSkinTemplateAndDesigner) {
  const std::string dir = sonvera::win32::HostProgramDir() + "/Skins/Default/OVGUI/Templates/";
  COVTemplateFilePtr file;
  ASSERT_TRUE(GetTemplateFileCache(&file, TemplateFolder().c_str(), L"DateTime.ini", true, {}));
  const auto* cached = file->FindRecord<COVDateTimeTemplate>(L"DefaultDateTime");
  ASSERT_NE(cached, nullptr);
  ASSERT_NE(cached->background, nullptr);
  ASSERT_TRUE(COV_DateTimeCtrl::RegisterWithDesigner());
  CWnd* made = CreateDesignerControl(L"COV_DateTimeCtrl");
  auto* dt = dynamic_cast<COV_DateTimeCtrl*>(made);
  ASSERT_NE(dt, nullptr);
  // The work is done on a copy, so the record in the shared template cache is not the one passed
  // on. The copy still points at the cached bitmaps, so file must stay held until the control is
  // gone.
  COVDateTimeTemplate record = *cached;
  COVDesignerApplyInfo info;
  // These three fields tell the general designer code which option bits mean create, subclass and
  // move for this template type; options then picks creating and moving.
  info.createBit = OVDTC_OPTION_CREATE;
  info.subclassBit = OVDTC_OPTION_SUBCLASS;
  info.moveBit = OVDTC_OPTION_MOVEWINDOW;
  info.options = OVDTC_OPTION_CREATE | OVDTC_OPTION_MOVEWINDOW;
  info.position = RECT{kX, kY, kX + kW, kY + kH};
  info.style = WS_CHILD | WS_VISIBLE;
  ASSERT_TRUE(dt->ApplyDesignerTemplate(&parent, kId, &record, info));
  EXPECT_EQ(dt->GetNonClientMargins().left, 2);
  EXPECT_NE(dt->GetOwnFont(), nullptr);
  EXPECT_FALSE(dt->GetBackgroundBitmap().IsEmpty());
  RECT client{};
  dt->GetClientRect(&client);
  // The template's margins are 2 on the left and right, so 140 - 4 = 136 remains.
  EXPECT_EQ(client.right, kW - 4);
  // The band shows the bitmap's top-left corner.
  ::RedrawWindow(dt->GetSafeHwnd(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  PumpAll();
  EXPECT_EQ(WindowPixel(dt->GetSafeHwnd(), 0, 0), cached->background->GetPixel(POINT{0, 0}));
  // The drop-down button shows the arrow cell of the combo box strip from
  // its top-left corner, with the arrow mark in it.
  COV_UniButton& b = dt->GetDropDownButton();
  ASSERT_NE(b.GetSafeHwnd(), nullptr);
  ASSERT_TRUE(b.IsInitialised());
  COV_DIB strip;
  const std::string bitmaps = sonvera::win32::HostProgramDir() + "/Skins/Default/OVGUI/Templates/Bitmaps/";
  ASSERT_TRUE(strip.LoadBMP(skintest::Mapped(bitmaps + "ComboBox.bmp").c_str()));
  b.UpdateWindow();
  PumpAll();
  RECT br{};
  b.GetClientRect(&br);
  // The arrow cell begins at column 82 of the strip, so button pixel (1, 1) is strip pixel (83,
  // 1), and column 2 below is strip column 84.
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(b.GetSafeHwnd(), 1, 1), strip.GetPixel(POINT{83, 1}));
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(b.GetSafeHwnd(), 2, br.bottom - 1),
            strip.GetPixel(POINT{84, br.bottom - 1}));
  const COLORREF mark = strip.GetPixel(POINT{91, 10});  // the arrow's middle row
  bool marked = false;
  // The search covers the whole button and looks only for the colour, so the mark may sit anywhere
  // in it.
  for (int y = 0; y < br.bottom && !marked; ++y)
    for (int x = 0; x < br.right && !marked; ++x)
      marked = sonvera::gdi::testing::ClientPixel(b.GetSafeHwnd(), x, y) == mark;
  EXPECT_TRUE(marked);
  // The window is destroyed before the object that handles its messages. The test owns that
  // object, which the designer factory returned as a plain CWnd pointer.
  dt->DestroyWindow();
  delete made;
  EXPECT_TRUE(UnregisterControlFactory(L"COV_DateTimeCtrl"));
  // Dropping this reference first lets the next call treat the file as unused. From here on cached
  // no longer has anything holding its record.
  file.reset();
  ReleaseUnusedTemplateFiles();
  ClearSharedIniReaders();
}

}  // namespace
