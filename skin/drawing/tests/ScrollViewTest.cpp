/*
 * Drives a scroll view with real windows: a host window holds the view, the view holds a viewport
 * and two bars, and a dialog placed in the viewport is the content that scrolls. The fixture
 * writes the layout to ini files, loads it and keeps pointers to the two bars. A test then changes
 * the content's size, the bar position, the wheel or the view's size, empties the message queue,
 * and compares the content's place in the viewport with the numbers in the bars. The content's top
 * edge is expected at minus the vertical position throughout.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/OvPath.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/ScrollView.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/StringAndIntTable.h"
#include "skin/drawing/tests/BeautyDialogFixture.h"

namespace {

// Returns once the queue is empty instead of waiting for more. Tests call it before reading
// positions, so that posted follow-up messages have had their effect.
void PumpAll() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// The scroll view's layout: a skinned vertical bar and a plain horizontal
// one at the edges, the viewport in the rest, one alignment set per
// combination of visible bars.
const char kLayout[] =
    "[dialog]\n"
    "name = ScrollView\n"
    "position = 0, 0, 200, 150\n"
    "controlTemplateFile = Controls.ini\n"
    "dialogControlTemplateFile = ScrollViewBars.ini\n"
    "[VBar]\n"
    "create = create\n"
    "type = COV_ScrollBar\n"
    "position = 184, 0, 200, 134\n"
    "template = DefaultScrollBarV\n"
    "style = WS_CHILD | WS_VISIBLE\n"
    "[HBar]\n"
    "create = create\n"
    "type = COV_ScrollBar\n"
    "position = 0, 134, 184, 150\n"
    "template = PlainScrollBarH\n"
    "style = WS_CHILD | WS_VISIBLE\n"
    "[Port]\n"
    "create = create\n"
    "type = unknown\n"
    "position = 0, 0, 184, 134\n"
    "[ALIGNMENT1]\n"
    "a = Port, , OVGUI_LEFT, OVGUI_TOP, OVGUI_RIGHT, OVGUI_BOTTOM, OVGUI_SIZEX | OVGUI_SIZEY, 0, 0, 0, 0\n"
    "[ALIGNMENT2]\n"
    "a = Port, , OVGUI_LEFT, OVGUI_TOP, OVGUI_RIGHT, OVGUI_BOTTOM, OVGUI_SIZEX | OVGUI_SIZEY, 0, 0, 16, 16\n"
    "b = VBar, , OVGUI_RIGHT, OVGUI_TOP, OVGUI_RIGHT, OVGUI_BOTTOM, OVGUI_SIZEX | OVGUI_SIZEY, 16, 0, 0, 16\n"
    "c = HBar, , OVGUI_LEFT, OVGUI_BOTTOM, OVGUI_RIGHT, OVGUI_BOTTOM, OVGUI_SIZEX | OVGUI_SIZEY, 0, 16, 16, 0\n"
    "[ALIGNMENT3]\n"
    "a = Port, , OVGUI_LEFT, OVGUI_TOP, OVGUI_RIGHT, OVGUI_BOTTOM, OVGUI_SIZEX | OVGUI_SIZEY, 0, 0, 16, 0\n"
    "b = VBar, , OVGUI_RIGHT, OVGUI_TOP, OVGUI_RIGHT, OVGUI_BOTTOM, OVGUI_SIZEX | OVGUI_SIZEY, 16, 0, 0, 0\n"
    "[ALIGNMENT4]\n"
    "a = Port, , OVGUI_LEFT, OVGUI_TOP, OVGUI_RIGHT, OVGUI_BOTTOM, OVGUI_SIZEX | OVGUI_SIZEY, 0, 0, 0, 16\n"
    "c = HBar, , OVGUI_LEFT, OVGUI_BOTTOM, OVGUI_RIGHT, OVGUI_BOTTOM, OVGUI_SIZEX | OVGUI_SIZEY, 0, 16, 0, 0\n";

// Defines the template named by the HBar section. DefaultScrollBarV, named by VBar, isn't defined
// here and has to be found through the search directory added in SetUp.
const char kBars[] =
    "[PlainScrollBarH]\n"
    "controlClass = COV_ScrollBar\n"
    "options = OVSB_OPT_CREATE | OVSB_OPT_MOVEWINDOW | OVSB_OPT_INIT\n"
    "flags = OVSB_FLAG_HORIZONTAL\n";

std::wstring WriteLayout() {
  // Gives each call its own folder, so no test reads an ini file written for an earlier one.
  static int counter = 0;
  const std::string folder = sonvera::testing::TestRoot() + "/scrollview" + std::to_string(counter++);
  ::CreateDirectoryW(sonvera::win32::HostToMappedPath(folder).c_str(), nullptr);
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the path is returned. The bars file must keep the name and folder the layout expects, as the
  // layout names it without a path.
  std::ofstream(folder + "/ScrollView.ini") << kLayout;
  std::ofstream(folder + "/ScrollViewBars.ini") << kBars;
  return sonvera::win32::HostToMappedPath(folder + "/ScrollView.ini");
}

// Returns the rectangle of a window in the client coordinates of another. GetWindowRect gives
// screen coordinates, and the two corners are then mapped from the screen, which the null source
// window stands for.
RECT In(HWND window, HWND in) {
  RECT r{};
  ::GetWindowRect(window, &r);
  ::MapWindowPoints(nullptr, in, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class SkinScrollView : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table must be in place before LoadLayout, because the layout spells its styles and
    // options as names. The bar class is registered before that too, since the layout creates bars
    // by type name.
    COVStringAndIntTable::SetInstance(&table);
    ASSERT_TRUE(COV_ScrollBar::RegisterWithDesigner());
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr,
                              nullptr));
    view = std::make_unique<COV_ScrollView>(&host);
    ASSERT_NE(view->GetSafeHwnd(), nullptr);
    // Has to come before LoadLayout, which looks up the templates.
    view->SearchDirectories().push_back(dlgtest::TemplateFolder());
    // Same size as the layout's own dialog, 200 by 150, so the edges in the tests follow from the
    // 16-pixel bars alone.
    view->MoveWindow(0, 0, 200, 150, TRUE);
    const std::wstring path = WriteLayout();
    COVScrollViewLayout layout{path.c_str(), nullptr};
    ASSERT_TRUE(view->LoadLayout(&layout));
    ASSERT_NE(view->GetViewport().GetSafeHwnd(), nullptr);
    vbar = view->GetViewport().m_pVBar;
    hbar = view->GetViewport().m_pHBar;
    ASSERT_NE(vbar, nullptr);
    ASSERT_NE(hbar, nullptr);
    ASSERT_TRUE(vbar->IsSkinned());
    ASSERT_NE(view->GetViewLayoutManager(), nullptr);
  }
  void TearDown() override {
    // The view goes first, while the content dialogs it shows still exist, then the dialogs, then
    // the host. The string table is withdrawn last, before the member it points to is destroyed.
    view.reset();
    contents.clear();
    // TearDown also runs when an assertion in SetUp failed, so the host may have no window yet.
    if (host.GetSafeHwnd()) host.DestroyWindow();
    ReleaseUnusedTemplateFiles();
    ClearSharedIniReaders();
    COVStringAndIntTable::SetInstance(nullptr);
  }
  // A skinned dialog of cx x cy pixels as content.
  COV_BeautyDialog* Content(int cx, int cy) {
    contents.push_back(std::make_unique<COV_BeautyDialog>());
    COV_BeautyDialog* d = contents.back().get();
    templates.push_back(dlgtest::DialogTemplate(WS_CHILD | WS_VISIBLE, 20, 20));
    // The host is only the first parent; SetContent moves the dialog into the viewport. EXPECT is
    // used because ASSERT can't appear in a function that returns a value.
    EXPECT_TRUE(d->CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(templates.back().data()), &host));
    d->MoveWindow(0, 0, cx, cy, TRUE);
    return d;
  }
  // Attaches the content and then resizes it, keeping its current place in the viewport. The
  // resize is the step that matters: callers create the dialog at 50 by 50, and the final size has
  // to arrive as a change. A failed assertion here leaves this helper but not the calling test.
  void Show(COV_BeautyDialog* content, int cx, int cy) {
    ASSERT_TRUE(view->SetContent(content));
    // The content's size notice brings the bars and the layout up to date.
    content->MoveWindow(In(content->m_hWnd, Port()).left, In(content->m_hWnd, Port()).top, cx, cy, TRUE);
    PumpAll();
  }
  HWND Port() { return view->GetViewport().GetSafeHwnd(); }
  RECT PortInView() { return In(Port(), view->m_hWnd); }
  SCROLLINFO Info(COV_ScrollBar* bar) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    // The qualified call skips any override in COV_ScrollBar and asks the plain CScrollBar, so the
    // tests see the numbers held by the underlying control.
    bar->CScrollBar::GetScrollInfo(&si, SIF_ALL);
    return si;
  }

  COVStringAndIntTable table;
  CWnd host;
  std::unique_ptr<COV_ScrollView> view;
  std::vector<std::unique_ptr<COV_BeautyDialog>> contents;
  std::vector<std::vector<BYTE>> templates;
  // Borrowed from the viewport and never deleted here; not to be used after the view is reset.
  COV_ScrollBar* vbar = nullptr;
  COV_ScrollBar* hbar = nullptr;
};

TEST_F(SkinScrollView, WindowAndViewportAsCreated) {
  wchar_t text[64] = {};
  ::GetWindowTextW(view->m_hWnd, text, 64);
  EXPECT_STREQ(text, L"OV ScrollView Control");
  const LONG style = ::GetWindowLongW(view->m_hWnd, GWL_STYLE);
  EXPECT_EQ(style & (WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS),
            static_cast<LONG>(WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS));
  EXPECT_GE(::GetDlgCtrlID(view->m_hWnd), 101);
  EXPECT_EQ(::GetParent(Port()), view->m_hWnd);
  EXPECT_EQ(view->GetViewExStyle(), 0u);  // the host has no WS_EX_CONTROLPARENT
}

TEST_F(SkinScrollView, BadInputFails) {
  EXPECT_FALSE(view->LoadLayout(nullptr));
  COVScrollViewLayout noPath{nullptr, nullptr};
  EXPECT_FALSE(view->LoadLayout(&noPath));
  EXPECT_FALSE(view->SetContent(nullptr));
  EXPECT_EQ(view->GetContent(), nullptr);
}

TEST_F(SkinScrollView, BarsAndLayoutSetFollowTheContentSize) {
  struct Case {
    const char* what;
    int cx, cy;
    unsigned set;
    bool h, v;
    // A visible bar takes 16 pixels: 200 - 16 = 184 in width, 150 - 16 = 134 in height. Content of
    // 150 by 400 still fits the narrowed 184, so the vertical bar doesn't bring the horizontal one
    // with it.
    RECT port;  // in the scroll view
  } cases[] = {
      {"smaller both ways", 100, 80, OVSV_SET_NONE, false, false, {0, 0, 200, 150}},
      {"taller only", 150, 400, OVSV_SET_VERTICAL, false, true, {0, 0, 184, 150}},
      {"wider only", 500, 100, OVSV_SET_HORIZONTAL, true, false, {0, 0, 200, 134}},
      {"larger both ways", 500, 400, OVSV_SET_BOTH, true, true, {0, 0, 184, 134}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new dialog for each case; the earlier ones stay alive in the fixture until TearDown.
    Show(Content(50, 50), c.cx, c.cy);
    EXPECT_EQ(view->GetViewLayoutManager()->GetCurrentLayout(), c.set);
    EXPECT_EQ(vbar->IsVisible() != FALSE, c.v);
    EXPECT_EQ(::IsWindowVisible(hbar->m_hWnd) != FALSE, c.h);
    const RECT port = PortInView();
    EXPECT_EQ(port.right, c.port.right);
    EXPECT_EQ(port.bottom, c.port.bottom);
    if (c.v) {
      const SCROLLINFO si = Info(vbar);
      // The bar's maximum is the full content length and its page the visible length, both in
      // pixels, so one scroll unit is one pixel.
      EXPECT_EQ(si.nMax, c.cy);
      EXPECT_EQ(static_cast<int>(si.nPage), port.bottom - port.top);
    }
    if (c.h) {
      const SCROLLINFO si = Info(hbar);
      EXPECT_EQ(si.nMax, c.cx);
      EXPECT_EQ(static_cast<int>(si.nPage), port.right - port.left);
    }
    // With both bars hidden, nothing could scroll the content back, so it must sit at the origin
    // with both positions at zero, whatever the previous case left.
    if (!c.h && !c.v) {
      const RECT r = In(view->GetContent()->m_hWnd, Port());
      EXPECT_EQ(r.left, 0);
      EXPECT_EQ(r.top, 0);
      EXPECT_EQ(view->GetVerticalPosition(), 0);
      EXPECT_EQ(view->GetHorizontalPosition(), 0);
    }
  }
}

TEST_F(SkinScrollView, SkinnedBarScrollsTheContentAndANewContentKeepsThePosition) {
  COV_BeautyDialog* first = Content(50, 50);
  Show(first, 150, 400);
  ASSERT_TRUE(vbar->IsVisible());
  // Moves the bar, not the content; the content has to follow by itself.
  vbar->SetScrollPos(120, TRUE);
  PumpAll();
  EXPECT_EQ(view->GetVerticalPosition(), 120);
  RECT r = In(first->m_hWnd, Port());
  EXPECT_EQ(r.top, -120);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.bottom - r.top, 400);  // the size stays
  // The bar's own arrow steps on from there.
  vbar->GetButton(false)->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  // Ends the press begun by the line before, so the button isn't left held down while the queue is
  // emptied.
  vbar->GetButton(false)->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  PumpAll();
  EXPECT_GT(view->GetVerticalPosition(), 120);
  EXPECT_EQ(In(first->m_hWnd, Port()).top, -view->GetVerticalPosition());

  // Back to a known position, as the arrow's step size isn't fixed by this test. The second dialog
  // is also 400 high, so 120 stays a valid position for it.
  vbar->SetScrollPos(120, TRUE);
  PumpAll();
  COV_BeautyDialog* second = Content(150, 400);
  ASSERT_TRUE(view->SetContent(second));
  r = In(second->m_hWnd, Port());
  EXPECT_EQ(r.top, -120);
  EXPECT_EQ(::GetParent(second->m_hWnd), Port());
}

TEST_F(SkinScrollView, WheelScrollsThroughTheBar) {
  COV_BeautyDialog* content = Content(50, 50);
  Show(content, 150, 400);
  struct Step {
    const char* where;
    HWND target;
    short delta;
  } steps[] = {{"on the scroll view", view->m_hWnd, -WHEEL_DELTA},
               {"on the content", content->m_hWnd, -WHEEL_DELTA},
               {"back up on the scroll view", view->m_hWnd, WHEEL_DELTA}};
  // The last step goes up again, which has room to move because the two before it went down.
  int previous = view->GetVerticalPosition();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.where);
    // Wheel messages carry screen coordinates, so the point is taken from the target's screen
    // rectangle. The delta travels in the high word; the cast to WORD keeps its sign bits, -120
    // becoming 0xFF88.
    RECT screen{};
    ::GetWindowRect(s.target, &screen);
    ::SendMessageW(s.target, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(s.delta)),
                   MAKELPARAM(screen.left + 5, screen.top + 5));
    PumpAll();
    const int now = view->GetVerticalPosition();
    if (s.delta < 0) EXPECT_GT(now, previous);
    else EXPECT_LT(now, previous);
    EXPECT_EQ(In(content->m_hWnd, Port()).top, -now);
    EXPECT_EQ(Info(vbar).nPos, now);
    previous = now;
  }
}

TEST_F(SkinScrollView, GrowingWhileScrolledToTheEndPullsTheContentDown) {
  COV_BeautyDialog* content = Content(50, 50);
  Show(content, 150, 400);
  const int portHeight = PortInView().bottom;
  // The end position: with no horizontal bar the viewport is 150 high, so 400 - 150 = 250 puts the
  // content's bottom edge on the viewport's.
  vbar->SetScrollPos(400 - portHeight, TRUE);
  PumpAll();
  ASSERT_EQ(In(content->m_hWnd, Port()).bottom, portHeight);
  view->MoveWindow(0, 0, 200, 200, TRUE);
  PumpAll();
  const RECT port = PortInView();
  EXPECT_EQ(port.bottom, 200);
  const RECT r = In(content->m_hWnd, Port());
  // Had the position stayed at 250, the content would end at 400 - 250 = 150 and leave 50 pixels
  // bare. The position must drop to 400 - 200 = 200.
  EXPECT_EQ(r.bottom, 200);  // no empty band below the content
  EXPECT_EQ(r.top, 200 - 400);
  EXPECT_EQ(Info(vbar).nPage, 200u);
  EXPECT_EQ(Info(vbar).nPos, 200);
}

TEST_F(SkinScrollView, ContentCannotLeaveAGapAtTopOrPastItsEnd) {
  COV_BeautyDialog* content = Content(50, 50);
  Show(content, 150, 400);
  const int portHeight = PortInView().bottom;
  struct Case {
    // Top edges asked for and granted. The lowest allowed top is 150 - 400 = -250, where the
    // content's end meets the viewport's.
    int y, expected;
  } cases[] = {{30, 0}, {-50, -50}, {-10000, portHeight - 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    // Moves the dialog directly, without the bars, so the limits must hold for moves the view
    // didn't start.
    content->SetWindowPos(nullptr, 25, c.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    PumpAll();
    const RECT r = In(content->m_hWnd, Port());
    EXPECT_EQ(r.top, c.expected);
    EXPECT_EQ(r.left, 0);  // x = 25 would open a gap at the left
  }
}

}  // namespace
