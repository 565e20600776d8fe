#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/mfc/Wnd.h"
#include "platform/win32/user/WinUser.h"
#include "skin/drawing/LayoutManager.h"
#include "skin/drawing/StringAndIntTable.h"

namespace {

// A top-level window with a 400 x 300 client area and child statics.
class LayoutFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    HWND h = CreateWindowExW(0, L"Static", L"dlg", WS_POPUP | WS_VISIBLE, 50, 40, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(dialog.Attach(h));
    ASSERT_TRUE(manager.SetDialog(&dialog));
  }
  void TearDown() override {
    HWND h = dialog.Detach();
    DestroyWindow(h);
  }
  HWND Child(int x, int y, int cx, int cy) {
    return CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, x, y, cx, cy, dialog.m_hWnd, nullptr,
                           nullptr, nullptr);
  }
  static RECT ClientRectOf(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  void ResizeDialog(int cx, int cy) {
    SetWindowPos(dialog.m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  CWnd dialog;
  COVLayoutManager manager;
};

struct GeometryCase {
  const char* what;
  RECT start;  // child rectangle in the dialog's client area
  int anchors[4];
  int flags;
  int values[4];
  RECT expected;  // after the dialog grows to 500 x 400
};

TEST_F(LayoutFixture, RulesFollowTheDialog) {
  const GeometryCase cases[] = {
      {"stretch between left and right", {10, 10, 390, 30}, {OVGUI_LEFT, 0, OVGUI_RIGHT, 0}, OVGUI_SIZEX,
       {-10, 0, 10, 0}, {10, 10, 490, 30}},
      {"left edge from the right, width kept", {300, 10, 340, 30}, {OVGUI_RIGHT, 0, 0, 0}, 0, {50, 0, 0, 0},
       {450, 10, 490, 30}},
      {"bottom-right corner, size kept", {320, 260, 390, 290}, {0, 0, OVGUI_RIGHT, OVGUI_BOTTOM}, 0,
       {0, 0, 10, 10}, {420, 360, 490, 390}},
      {"quarter width, right edge stays", {100, 10, 200, 30}, {OVGUI_PERCENT_WIDTH, 0, 0, 0}, OVGUI_SIZEX,
       {25, 0, 0, 0}, {75, 10, 200, 30}},
      {"percent left, width kept", {100, 10, 150, 30}, {OVGUI_PERCENT_WIDTH, 0, 0, 0}, 0, {50, 0, 0, 0},
       {250, 10, 300, 30}},
      {"both percentages stretch", {0, 0, 10, 10}, {OVGUI_PERCENT_WIDTH, 0, OVGUI_PERCENT_WIDTH, 0}, OVGUI_SIZEX,
       {10, 0, 90, 0}, {50, 0, 450, 10}},
      // A percentage on one axis blocks the edge anchors of both.
      {"percent blocks top anchor", {100, 10, 150, 30}, {OVGUI_PERCENT_WIDTH, OVGUI_TOP, 0, 0}, 0,
       {50, -100, 0, 0}, {250, 10, 300, 30}},
      {"centred, 5 right of centre", {0, 0, 51, 21}, {0, 0, 0, 0}, OVGUI_CENTER, {5, 0, 0, 0},
       {230, 190, 281, 211}},
      {"both horizontal edges without size flag: right wins", {10, 10, 60, 30}, {OVGUI_LEFT, 0, OVGUI_RIGHT, 0}, 0,
       {-10, 0, 10, 0}, {440, 10, 490, 30}},
  };
  for (const GeometryCase& c : cases) {
    COVLayoutManager m;
    ASSERT_TRUE(m.SetDialog(&dialog));
    ResizeDialog(400, 300);
    HWND child = Child(c.start.left, c.start.top, c.start.right - c.start.left, c.start.bottom - c.start.top);
    ASSERT_TRUE(m.AddAlignment(0, nullptr, child, c.anchors[0], c.anchors[1], c.anchors[2], c.anchors[3], c.flags,
                               c.values[0], c.values[1], c.values[2], c.values[3]))
        << c.what;
    ResizeDialog(500, 400);
    EXPECT_TRUE(m.UpdateLayout(500, 400));
    RECT r = ClientRectOf(child);
    EXPECT_EQ(r.left, c.expected.left) << c.what;
    EXPECT_EQ(r.top, c.expected.top) << c.what;
    EXPECT_EQ(r.right, c.expected.right) << c.what;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
    DestroyWindow(child);
  }
}

TEST_F(LayoutFixture, ReferenceWindowAndChainedRules) {
  HWND list = Child(10, 10, 200, 200);
  HWND button = Child(220, 10, 60, 20);
  // The list stretches with the dialog; the button sits 10 right of it.
  ASSERT_TRUE(manager.AddAlignment(0, nullptr, list, OVGUI_LEFT, OVGUI_TOP, OVGUI_RIGHT, OVGUI_BOTTOM,
                                   OVGUI_SIZEX | OVGUI_SIZEY, -10, -10, 190, 90));
  ASSERT_TRUE(manager.AddAlignment(0, list, button, OVGUI_RIGHT, 0, 0, 0, 0, -10, 0, 0, 0));
  ResizeDialog(600, 500);
  manager.UpdateLayout(600, 500);
  RECT l = ClientRectOf(list), b = ClientRectOf(button);
  EXPECT_EQ(l.right, 410);
  EXPECT_EQ(l.bottom, 410);
  EXPECT_EQ(b.left, 420);  // follows the list moved earlier in the same pass
  EXPECT_EQ(b.right, 480);
}

TEST_F(LayoutFixture, DuplicatesAndInversesAreRefused) {
  HWND a = Child(0, 0, 10, 10);
  HWND b = Child(20, 0, 10, 10);
  ASSERT_TRUE(manager.AddAlignment(0, b, a, OVGUI_LEFT, 0, 0, 0, 0, -10, 0, 0, 0));
  EXPECT_TRUE(manager.AddAlignment(0, b, a, OVGUI_LEFT, 0, 0, 0, 0, -10, 0, 0, 0));
  EXPECT_EQ(manager.GetRules(0).size(), 1u);
  // B following A by the reversed distance is the stored rule's inverse.
  EXPECT_TRUE(manager.AddAlignment(0, a, b, OVGUI_LEFT, 0, 0, 0, 0, 10, 0, 0, 0));
  EXPECT_EQ(manager.GetRules(0).size(), 1u);
  // Another distance is a rule of its own.
  EXPECT_TRUE(manager.AddAlignment(0, a, b, OVGUI_LEFT, 0, 0, 0, 0, 5, 0, 0, 0));
  EXPECT_EQ(manager.GetRules(0).size(), 2u);
}

TEST_F(LayoutFixture, AnchorChecksAndSets) {
  HWND a = Child(0, 0, 10, 10);
  EXPECT_FALSE(manager.AddAlignment(0, nullptr, a, OVGUI_TOP, 0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_FALSE(manager.AddAlignment(0, nullptr, a, 0, 0, OVGUI_BOTTOM, 0, 0, 0, 0, 0, 0));
  EXPECT_FALSE(manager.AddAlignment(0, nullptr, a, 0, OVGUI_LEFT, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_FALSE(manager.AddAlignment(0, nullptr, a, 0, 0, 0, OVGUI_RIGHT, 0, 0, 0, 0, 0));
  EXPECT_EQ(manager.GetRules(0).size(), 0u);
  EXPECT_FALSE(manager.AddAlignment(2, nullptr, a, OVGUI_LEFT, 0, 0, 0, 0, 0, 0, 0, 0));  // beyond the sets
  EXPECT_TRUE(manager.AddAlignment(1, nullptr, a, OVGUI_LEFT, 0, 0, 0, 0, 0, 0, 0, 0));   // appends set 1
  EXPECT_EQ(manager.GetLayoutCount(), 2u);
  EXPECT_FALSE(manager.SelectLayout(2));
  EXPECT_TRUE(manager.SelectLayout(1));
  EXPECT_EQ(manager.GetCurrentLayout(), 1u);
  EXPECT_TRUE(manager.SetDialog(&dialog));
  EXPECT_EQ(manager.GetCurrentLayout(), 0u);
  EXPECT_FALSE(manager.SetDialog(nullptr));
  // No rules in set 0: nothing moves, and the update still answers true.
  RECT before = ClientRectOf(a);
  EXPECT_TRUE(manager.UpdateLayout(0, 0));
  EXPECT_EQ(ClientRectOf(a).left, before.left);
}

TEST_F(LayoutFixture, SwitchingSets) {
  HWND a = Child(10, 10, 50, 20);
  manager.AddAlignment(0, nullptr, a, OVGUI_LEFT, 0, 0, 0, 0, -10, 0, 0, 0);
  manager.AddAlignment(1, nullptr, a, OVGUI_RIGHT, 0, 0, 0, 0, 60, 0, 0, 0);
  ASSERT_TRUE(manager.SelectLayout(1));
  manager.UpdateLayout(400, 300);
  EXPECT_EQ(ClientRectOf(a).left, 340);
  ASSERT_TRUE(manager.SelectLayout(0));
  manager.UpdateLayout(400, 300);
  EXPECT_EQ(ClientRectOf(a).left, 10);
}

TEST_F(LayoutFixture, RulesFromLayoutFileValues) {
  COVStringAndIntTable table;
  COVStringAndIntTable::SetInstance(&table);
  std::map<std::wstring, HWND> names;
  names[L"IDC_LIST"] = Child(10, 10, 100, 100);
  names[L"IDC_OK"] = Child(300, 260, 80, 24);
  auto resolve = [&](const std::wstring& n) -> HWND {
    auto it = names.find(n);
    return it == names.end() ? nullptr : it->second;
  };
  struct TextCase {
    const wchar_t* value;
    bool result;
    size_t rulesAfter;
  };
  const TextCase cases[] = {
      {L"IDC_OK, , 0, 0, OVGUI_RIGHT, OVGUI_BOTTOM, 0, 0, 0, 20, 16", true, 1},
      {L"IDC_LIST,\tUNKNOWN, OVGUI_LEFT, OVGUI_TOP, OVGUI_RIGHT, OVGUI_BOTTOM, OVGUI_SIZEX|OVGUI_SIZEY, -10,-10,10,10",
       true, 2},
      {L"IDC_OK,,OVGUI_TOP,0,0,0,0,0,0,0,0", false, 2},            // a vertical anchor on the left edge
      {L"IDC_OK,,OVGUI_LEFT|OVGUI_RIGHT,0,0,0,0,0,0,0,0", false, 2},  // 3 is not an anchor
      {L"IDC_OK,,OVGUI_LEFT,0,0,0,OVGUI_LEFT,0,0,0,0", false, 2},     // flags without a mover bit
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(manager.AddAlignmentFromText(0, c.value, resolve), c.result) << std::string(c.value, c.value + 20);
    EXPECT_EQ(manager.GetRules(0).size(), c.rulesAfter);
  }
  auto rules = manager.GetRules(0);
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].control, names[L"IDC_OK"]);
  EXPECT_EQ(rules[0].reference, nullptr);
  EXPECT_EQ(rules[0].right, 20);
  EXPECT_EQ(rules[0].bottom, 16);
  EXPECT_EQ(rules[1].reference, nullptr);  // an unknown reference is the dialog
  EXPECT_EQ(rules[1].flags, OVGUI_SIZEX | OVGUI_SIZEY);
  EXPECT_EQ(rules[1].left, -10);
  // Three numbers only: all four values are 0.
  COVLayoutManager other;
  other.SetDialog(&dialog);
  EXPECT_TRUE(other.AddAlignmentFromText(0, L"IDC_OK,,OVGUI_LEFT,0,0,0,0,5,6,7\nIDC_LIST", resolve));
  ASSERT_EQ(other.GetRules(0).size(), 1u);
  EXPECT_EQ(other.GetRules(0)[0].left, 0);
  EXPECT_EQ(other.GetRules(0)[0].top, 0);
  COVStringAndIntTable::SetInstance(nullptr);
}

}  // namespace
