#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../drawing/tests/BitmapTestUtil.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/commctrl/Tab.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/TabCtrl.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/StringAndIntTable.h"

namespace {

using skintest::PumpAll;

namespace hl = sonvera::win32::user::headless;
using sonvera::gdi::testing::ClientPixel;

struct Notice {
  UINT code;
  int selection;  // the control's selection when the notice came
  bool operator==(const Notice& o) const { return code == o.code && selection == o.selection; }
};

class NotifyParent : public CWnd {
 public:
  std::vector<Notice> notices;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) {
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      if (h->code == static_cast<UINT>(TCN_SELCHANGING) || h->code == static_cast<UINT>(TCN_SELCHANGE))
        notices.push_back(Notice{h->code, static_cast<int>(::SendMessageW(h->hwndFrom, TCM_GETCURSEL, 0, 0))});
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class BodyPainter : public COV_TabCtrlListener {
 public:
  RECT body{};
  int calls = 0;
  void OnTabBodyPaint(COV_Sender&, CPaintDC* dc, RECT* r) override {
    ++calls;
    body = *r;
    HBRUSH b = ::CreateSolidBrush(RGB(30, 60, 90));
    ::FillRect(dc->GetSafeHdc(), r, b);
    ::DeleteObject(b);
  }
};

constexpr int kOrgX = 100, kOrgY = 100;
constexpr int kTabId = 780;
constexpr int kTX = 10, kTY = 10, kTW = 300, kTH = 160;
constexpr int kBW = 60, kBH = 20;
const COLORREF kNormal = RGB(180, 180, 40), kPressed = RGB(40, 40, 180);

const UINT kChanging = static_cast<UINT>(TCN_SELCHANGING);
const UINT kChange = static_cast<UINT>(TCN_SELCHANGE);

class SkinTabCtrl : public ::testing::Test {
 protected:
  void SetUp() override {
    COVStringAndIntTable::SetInstance(&table);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, kOrgX, kOrgY, 400, 300,
                                nullptr, nullptr));
    ASSERT_TRUE(tab.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(kTX, kTY, kTX + kTW, kTY + kTH), &parent, kTabId));
    skintest::Make24(normal, kBW, kBH, [](int, int) { return kNormal; });
    skintest::Make24(pressed, kBW, kBH, [](int, int) { return kPressed; });
  }
  void TearDown() override {
    hl::MouseButton(VK_LBUTTON, false, 1000, 1000);
    hl::MouseMove(1000, 1000);
    PumpAll();
    if (tab.GetSafeHwnd()) tab.DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    COVStringAndIntTable::SetInstance(nullptr);
  }
  // A tab button as a sibling of the control at (x, y).
  COV_UniButton* MakeButton(int x, int y, bool visible = true) {
    auto* b = new COV_UniButton;
    COVButtonTemplate t;
    t.options = OVB_OPT_CREATE | OVB_OPT_INIT;
    t.standard = &normal;
    t.pressed = &pressed;
    t.placement = RECT{0, 0, kBW, kBH};
    COVDesignerApplyInfo info;
    info.position = RECT{x, y, x + kBW, y + kBH};
    info.style = WS_CHILD | (visible ? WS_VISIBLE : 0u);
    EXPECT_TRUE(b->InitFromOptions(&parent, 800 + tab.GetTabCount(), &t, &info));
    return b;
  }
  void Skin(int count) {
    tab.SetFlags(OVTC_FLAG_BUTTONS | OVTC_FLAG_SKINNED);
    for (int i = 0; i < count; ++i) ASSERT_EQ(tab.AddTab((L"Tab " + std::to_wstring(i)).c_str(), MakeButton(200, 250 - 22 * i)), i);
    tab.Invalidate();
    tab.UpdateWindow();
    PumpAll();
  }
  void ClickAt(int x, int y) {
    hl::MouseMove(kOrgX + x, kOrgY + y);
    hl::Click(VK_LBUTTON, kOrgX + x, kOrgY + y);
    PumpAll();
  }
  RECT ButtonRect(int index) {
    RECT r{};
    ::GetWindowRect(tab.GetTab(index)->button->GetSafeHwnd(), &r);
    ::MapWindowPoints(nullptr, parent.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  std::vector<int> Checks() {
    std::vector<int> out;
    for (int i = 0; i < tab.GetTabCount(); ++i) out.push_back(tab.GetTab(i)->button ? tab.GetTab(i)->button->GetCheck() : -1);
    return out;
  }

  COVStringAndIntTable table;
  NotifyParent parent;
  COV_TabCtrl tab;
  COV_DIB normal, pressed;
};

// Without the flags the native control selects by click and keys: the
// parent hears TCN_SELCHANGING (old selection) then TCN_SELCHANGE (new).
TEST_F(SkinTabCtrl, PlainTabsSelectByClickAndKeysWithNoticesInOrder) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(tab.AddTab((L"Reiter " + std::to_wstring(i)).c_str(), nullptr), i);
  PumpAll();
  RECT second{};
  ASSERT_TRUE(tab.GetTabRect(1, &second));
  EXPECT_FALSE(::IsRectEmpty(&second));  // not skinned: the native rectangle
  struct Step {
    const char* what;
    std::function<void()> act;
    int selection;
    std::vector<Notice> notices;
  } steps[] = {
      {"click tab 1", [&] { ClickAt(kTX + (second.left + second.right) / 2, kTY + (second.top + second.bottom) / 2); },
       1, {{kChanging, 0}, {kChange, 1}}},
      {"right arrow", [&] { tab.SetFocus(); hl::Key(VK_RIGHT, true); hl::Key(VK_RIGHT, false); PumpAll(); },
       2, {{kChanging, 1}, {kChange, 2}}},
      {"home", [&] { hl::Key(VK_HOME, true); hl::Key(VK_HOME, false); PumpAll(); }, 0, {{kChanging, 2}, {kChange, 0}}},
  };
  for (const Step& s : steps) {
    parent.notices.clear();
    s.act();
    EXPECT_EQ(tab.GetCurSel(), s.selection) << s.what;
    EXPECT_EQ(parent.notices, s.notices) << s.what;
  }
  EXPECT_EQ(tab.FindTabByButton(nullptr), -1);
}

// Skinned: clicks on the control are ignored, a press on a tab's button
// selects the tab (TCN_SELCHANGE only) and the buttons act as radios.
TEST_F(SkinTabCtrl, ButtonsSelectTabsLikeRadios) {
  Skin(3);
  ASSERT_EQ(Checks(), (std::vector<int>{1, 0, 0}));  // the painting checked the current tab
  parent.notices.clear();
  ClickAt(kTX + kTW / 2, kTY + kTH / 2);
  EXPECT_TRUE(parent.notices.empty());
  EXPECT_EQ(tab.GetCurSel(), 0);
  struct Case {
    int index;
    std::vector<int> checks;
  } cases[] = {{2, {0, 0, 1}}, {0, {1, 0, 0}}, {1, {0, 1, 0}}};
  for (const Case& c : cases) {
    parent.notices.clear();
    const RECT r = ButtonRect(c.index);
    ClickAt(r.left + 5, r.top + 5);
    EXPECT_EQ(tab.GetCurSel(), c.index);
    EXPECT_EQ(parent.notices, (std::vector<Notice>{{kChange, c.index}}));
    EXPECT_EQ(Checks(), c.checks);
    EXPECT_EQ(tab.FindTabByButton(tab.GetTab(c.index)->button), c.index);
  }
  // Pixels: the checked button shows its pressed picture, the others their normal one.
  hl::MouseMove(kOrgX + 390, kOrgY + 290);
  PumpAll();
  for (int i = 0; i < 3; ++i) {
    COV_UniButton* b = tab.GetTab(i)->button;
    b->UpdateWindow();
    PumpAll();
    EXPECT_EQ(ClientPixel(b->GetSafeHwnd(), 5, 5), i == 1 ? kPressed : kNormal) << i;
    EXPECT_EQ(ClientPixel(b->GetSafeHwnd(), kBW - 2, kBH - 2), i == 1 ? kPressed : kNormal) << i;
  }
}

// Keys still move the native selection; the next painting checks the
// button of the new current tab.
TEST_F(SkinTabCtrl, KeysMoveTheSelectionAndTheCheckedButtonFollows) {
  Skin(3);
  tab.SetFocus();
  parent.notices.clear();
  hl::Key(VK_RIGHT, true);
  hl::Key(VK_RIGHT, false);
  PumpAll();
  tab.UpdateWindow();
  PumpAll();
  EXPECT_EQ(tab.GetCurSel(), 1);
  EXPECT_EQ(parent.notices, (std::vector<Notice>{{kChanging, 0}, {kChange, 1}}));
  EXPECT_EQ(Checks(), (std::vector<int>{0, 1, 0}));
}

// The painting lays the visible buttons out in a row from the control's
// left edge, skipping hidden ones; the body below tab 0 goes to the listeners.
TEST_F(SkinTabCtrl, PaintingLaysOutButtonsAndPaintsTheBody) {
  BodyPainter painter;
  tab.COV_TabCtrlListenerAccu::AddListener(&painter, 0);
  tab.SetFlags(OVTC_FLAG_BUTTONS | OVTC_FLAG_SKINNED);
  // Tab 0 hidden, 1 visible, 2 hidden, 3 visible, 4 without button.
  const bool visible[] = {false, true, false, true};
  for (int i = 0; i < 4; ++i) tab.AddTab(L"x", MakeButton(150 + 7 * i, 200 + 11 * i, visible[i]));
  tab.AddTab(L"none", nullptr);
  tab.Invalidate();
  tab.UpdateWindow();
  PumpAll();
  const RECT r0 = ButtonRect(0), r1 = ButtonRect(1), r2 = ButtonRect(2), r3 = ButtonRect(3);
  EXPECT_EQ(r0.left, kTX);          // before the first visible: aligned left
  EXPECT_EQ(r0.top, 200);           // vertical position kept
  EXPECT_EQ(r1.left, kTX);          // the first visible one too
  EXPECT_EQ(r1.top, 211);
  EXPECT_EQ(r2.left, 150 + 14);     // hidden after it: untouched
  EXPECT_EQ(r3.left, r1.right);     // next visible follows the previous visible one
  EXPECT_EQ(r3.top, r1.top);
  RECT none{1, 1, 1, 1};
  EXPECT_TRUE(tab.GetTabRect(4, &none));
  EXPECT_TRUE(::IsRectEmpty(&none));
  RECT first{};
  ASSERT_TRUE(tab.GetTabRect(0, &first));
  EXPECT_TRUE(EqualRect(&first, &r0));  // skinned: the button's rectangle
  ASSERT_GE(painter.calls, 1);
  EXPECT_EQ(painter.body.top, kBH);
  EXPECT_EQ(painter.body.bottom, kTH);
  EXPECT_EQ(ClientPixel(tab.m_hWnd, kTW / 2, kBH + 5), RGB(30, 60, 90));
  EXPECT_EQ(ClientPixel(tab.m_hWnd, kTW - 3, kTH - 3), RGB(30, 60, 90));
  // Checking an index beyond the last tab changes nothing.
  const std::vector<int> before = Checks();
  tab.CheckTabButtons(9, true);
  EXPECT_EQ(Checks(), before);
  tab.CheckTabButtons(3, true);
  EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 0, 1, -1}));
}

TEST_F(SkinTabCtrl, DesignerMakesTheClassAndTheControlOwnsItsParts) {
  ASSERT_TRUE(COV_TabCtrl::RegisterWithDesigner());
  CWnd* made = CreateDesignerControl(L"COV_TabCtrl");
  auto* t = dynamic_cast<COV_TabCtrl*>(made);
  ASSERT_NE(t, nullptr);
  COVDesignerApplyInfo info;
  info.createBit = 0x2;
  info.options = 0x2;
  info.position = RECT{5, 5, 205, 105};
  info.style = WS_CHILD | WS_VISIBLE;
  ASSERT_TRUE(t->ApplyDesignerTemplate(&parent, 790, nullptr, info));
  EXPECT_EQ(t->GetDlgCtrlID(), 790);
  // The buttons die with the control.
  COV_UniButton* b = MakeButton(0, 0);
  HWND bw = b->GetSafeHwnd();
  t->SetFlags(OVTC_FLAG_BUTTONS);
  ASSERT_EQ(t->AddTab(L"eins", b), 0);
  delete made;
  EXPECT_FALSE(::IsWindow(bw));
  EXPECT_TRUE(UnregisterControlFactory(L"COV_TabCtrl"));
}

}  // namespace
