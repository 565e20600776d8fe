/*
 * Checks how a control that draws into its own buffer behaves alone and under a parent that
 * composes it. Open creates the parent and a Swatch and calls MarkCreated, which looks for a
 * drawing handler in the parent and fixes the drawing mode. From then on Swatch offers painting
 * and mouse messages to the handler first and deals with them itself when refused, and its
 * counters show which way they went. The composing tests create the drawing manager before the
 * control so that the attachment finds it. DrawerListener records the reports that a drawer sends
 * out.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/MemoryRCDrawer.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/DarkenWndProvider.h"

namespace {

using skintest::PumpAll;

namespace hl = sonvera::win32::user::headless;

using Drawer = COVMemoryRCDrawer<COV_SimpleControl>;

// A drawer control of one colour that follows the painting and mouse protocol.
class Swatch : public Drawer {
 public:
  // Alpha, red, green, blue from the top byte down, so a pixel on screen reads back as RGB(0x33,
  // 0x66, 0x99).
  uint32_t colour = 0xFF336699u;
  int renders = 0;
  // Counts the paints that no handler took over.
  int ownPaints = 0;
  // Messages the control had to handle itself; those that came back through the handler land in
  // routed. A mouse move is expected in one of the two, not both.
  std::vector<UINT> ownMouse;
  std::vector<OVRoutedMouse> routed;

  // Can be called outside WM_PAINT, so it uses a client DC. The picture goes into the control's
  // buffer, not directly to the window.
  void Render(int) override {
    ++renders;
    GetClientRect(&m_rcClient);
    CClientDC dc(this);
    Draw(&dc);
  }
  void OnRoutedMouse(OVRoutedMouse& m, bool) override { routed.push_back(m); }
  void MarkCreated() override {
    Drawer::MarkCreated();
    // The permanent map yields the real C++ object, which the cast needs to find the interface. A
    // plain CWnd gives null, and attaching null simply fails, leaving the control on its own.
    CWnd* parent = CWnd::FromHandlePermanent(::GetParent(m_hWnd));
    AttachToDrawingHandler(dynamic_cast<IOVMemoryRCDrawingHandler*>(parent));
    // The size comes before the first Render, since Draw fills as many pixels as the buffer's size
    // says.
    m_rc.Size.Set(COVSize<int>(GetSize().cx, GetSize().cy));
    if (m_rc.IsBuffered()) Render(0);
  }

 protected:
  void Draw(CDC* dc) {
    m_rc.BeginDraw(dc);
    if (m_rc.GetDC() != nullptr && m_rc.GetBits() != nullptr) {
      const auto s = m_rc.GetSize();
      // One 32-bit value per pixel with no gaps between rows, so a single index covers the 40 x 30
      // = 1200 pixels.
      for (int i = 0; i < s.cx * s.cy; ++i) m_rc.GetBits()[i] = colour;
    }
    m_rc.EndDraw();
  }
  afx_msg void OnPaint() {
    // Constructed even when the handler does the painting: it validates the update region, and
    // without it WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (PaintThroughHandler(&dc)) return;
    ++ownPaints;
    Draw(&dc);
    RECT client{};
    GetClientRect(&client);
    m_rc.BlitWith(&dc, client, OVRC_BLIT_COPY, 255);
  }
  afx_msg void OnMouseMove(UINT flags, CPoint pt) {
    // Nonzero means the handler took the message, and the control then leaves it alone.
    if (RouteMouseMessage(OVRM_MOVE, flags, POINT{pt.x, pt.y}, 0)) return;
    ownMouse.push_back(WM_MOUSEMOVE);
  }
  afx_msg void OnLButtonDown(UINT flags, CPoint pt) {
    if (RouteMouseMessage(OVRM_BUTTONDOWN, flags, POINT{pt.x, pt.y}, 1)) return;
    ownMouse.push_back(WM_LBUTTONDOWN);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Swatch, Drawer)
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

// A dialog that composes its controls (or not) through the drawing handler.
class ComposingDialog : public CWnd, public COVMemoryRCDrawingHandler {
 public:
  bool blitting = true;
  int windowless = 0;
  std::vector<RECT> invalidated, backgrounds;
  // Asked when a control wants to know whether it is composed. The return value says yes or no,
  // and q.windowless decides the drawing mode.
  bool IsControlBlitting(OVDrawerQuery& q) override {
    q.windowless = windowless;
    q.reserved = 0;
    return blitting;
  }
  void InvalidateArea(const RECT& r) override { invalidated.push_back(r); }
  void InvalidateAll() override {}
  // Records the rectangle without drawing, so tests can see whether a background was requested.
  void DrawArea(CDC*, const RECT& r) override { backgrounds.push_back(r); }
};

// Listens to a drawer directly and answers its queries.
class DrawerListener : public IOVMemoryRCDrawerListener {
 public:
  // With false the drawer finds nobody who answers and sends no reports.
  bool answer = true;
  IOVMemoryRCDrawer* reenter = nullptr;
  std::vector<RECT> rects, updates;
  std::vector<bool> shows;
  int destroyed = 0;
  bool OnDrawerQuery(IOVMemoryRCDrawer*, OVDrawerQuery&) override { return answer; }
  void OnDrawerRectChanged(IOVMemoryRCDrawer*, const RECT& r) override { rects.push_back(r); }
  void OnDrawerUpdate(IOVMemoryRCDrawer*, const RECT& r) override {
    updates.push_back(r);
    // Asks for another update while one is being reported, to provoke a recursion.
    if (reenter != nullptr) reenter->RequestUpdate(true);
  }
  void OnDrawerShow(IOVMemoryRCDrawer*, bool shown) override { shows.push_back(shown); }
  void OnDrawerDestroyed(IOVMemoryRCDrawer*) override { ++destroyed; }
  void OnDrawerDrawBackground(IOVMemoryRCDrawer*, CDC*, const RECT&) override {}
  void OnDrawerMouse(IOVMemoryRCDrawer*, OVRoutedMouse&) override {}
};

// The simulated mouse works in screen coordinates, while the tests think in those of the control.
POINT ScreenOf(CWnd& wnd, int x, int y) {
  POINT p{x, y};
  wnd.ClientToScreen(&p);
  return p;
}

// A template, so that a plain CWnd and a ComposingDialog are set up in the same way. A composing
// dialog needs its drawing manager before this call.
template <class Parent>
void Open(Parent& parent, Swatch& swatch, DWORD parentStyle = 0) {
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"dialog", WS_POPUP | WS_VISIBLE | parentStyle, 100, 100,
                              200, 100, nullptr, nullptr));
  // The control covers (20, 10) to (60, 40) of the parent, 40 x 30 pixels. A static control
  // without SS_NOTIFY would let the mouse through to its parent.
  ASSERT_TRUE(swatch.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(20, 10, 60, 40), &parent, 7));
  swatch.MarkCreated();
}

TEST(SkinMemoryRCDrawer, UnderAPlainWindowTheControlPaintsAndHandlesItself) {
  CWnd parent;
  Swatch swatch;
  Open(parent, swatch);
  EXPECT_EQ(swatch.GetDrawingMode(), OVDRAW_OWNWINDOW);
  OVDrawerQuery q;
  EXPECT_FALSE(swatch.QueryHandler(q));
  swatch.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  PumpAll();
  EXPECT_GT(swatch.ownPaints, 0);
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(swatch.m_hWnd, 5, 5), RGB(0x33, 0x66, 0x99));
  // (70, 50) lies outside the control, so its colour must not appear there.
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(parent.m_hWnd, 70, 50) == RGB(0x33, 0x66, 0x99), false);
  sonvera::gdi::testing::SaveWindowPng(parent.m_hWnd, sonvera::testing::ScreenshotPath("skin-render-swatch.png"));
  const POINT p = ScreenOf(swatch, 4, 4);
  hl::MouseMove(p.x, p.y);
  PumpAll();
  EXPECT_EQ(swatch.ownMouse, (std::vector<UINT>{WM_MOUSEMOVE}));
  EXPECT_TRUE(swatch.routed.empty());
}

TEST(SkinMemoryRCDrawer, AComposingDialogTakesPaintingAndMouse) {
  struct Case {
    DWORD parentStyle;
    size_t backgrounds;
  } cases[] = {{WS_CLIPCHILDREN, 1}, {0, 0}};
  // With WS_CLIPCHILDREN the parent does not paint beneath its children, so the manager asks it
  // for the background under the control. Without that style no such request is expected.
  for (const Case& c : cases) {
    ComposingDialog dialog;
    ASSERT_TRUE(dialog.CreateDrawingManager(false));
    Swatch swatch;
    Open(dialog, swatch, c.parentStyle);
    EXPECT_EQ(swatch.GetDrawingMode(), OVDRAW_OWNWINDOW);  // composed, but with its window
    EXPECT_EQ(dialog.GetDrawingManager()->GetDrawerCount(), 1u);
    OVDrawerQuery q;
    EXPECT_TRUE(swatch.QueryHandler(q));

    dialog.backgrounds.clear();
    swatch.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    PumpAll();
    EXPECT_EQ(swatch.ownPaints, 0);
    ASSERT_EQ(dialog.backgrounds.size(), c.backgrounds);
    if (c.backgrounds != 0) {
      // The background is requested in the dialog's coordinates, where the control starts at x =
      // 20.
      EXPECT_EQ(dialog.backgrounds[0].left, 20);
    }

    const POINT p = ScreenOf(swatch, 4, 5);
    hl::MouseMove(p.x, p.y);
    PumpAll();
    EXPECT_TRUE(swatch.ownMouse.empty());
    ASSERT_EQ(swatch.routed.size(), 1u);
    EXPECT_EQ(swatch.routed[0].kind, OVRM_MOVE);
    EXPECT_EQ(swatch.routed[0].x, 4);
    // 20 + 4 = 24, and 10 + 5 = 15 for y: the routed message carries the point in both coordinate
    // systems.
    EXPECT_EQ(swatch.routed[0].parentX, 24);
    EXPECT_EQ(swatch.routed[0].parentY, 15);
    EXPECT_EQ(dialog.GetCurrentDrawer(), static_cast<IOVMemoryRCDrawer*>(&swatch));

    // A repaint request makes the manager render the control and invalidate its bounds.
    dialog.invalidated.clear();
    const int renders = swatch.renders;
    EXPECT_TRUE(swatch.RequestUpdateThroughHandler());
    EXPECT_EQ(swatch.renders, renders + 1);
    ASSERT_EQ(dialog.invalidated.size(), 1u);
    EXPECT_EQ(dialog.invalidated[0].right, 60);
    EXPECT_EQ(dialog.invalidated[0].bottom, 40);
    // Takes the mouse off the control, because the next case opens its windows at the same place
    // and moves to the same point.
    hl::MouseMove(1000, 1000);
    PumpAll();
  }
}

TEST(SkinMemoryRCDrawer, WindowlessControlsAnswerFromTheStoredAttributes) {
  ComposingDialog dialog;
  // Set before Open, since the mode is decided while the control attaches.
  dialog.windowless = 1;
  ASSERT_TRUE(dialog.CreateDrawingManager(false));
  Swatch swatch;
  Open(dialog, swatch);
  EXPECT_EQ(swatch.GetDrawingMode(), OVDRAW_WINDOWLESS);
  ::ShowWindow(swatch.m_hWnd, SW_HIDE);  // the window does not count
  ::EnableWindow(swatch.m_hWnd, FALSE);
  // The qualified call writes the stored attribute without touching the window, which is hidden
  // and disabled at this point. The getters must return the stored values all the same.
  swatch.COV_ControlBase::SetVisibility(OV_VISIBLE);
  swatch.COV_ControlBase::SetIntAttribute(1);
  EXPECT_EQ(swatch.GetVisibility(), OV_VISIBLE);
  EXPECT_EQ(swatch.GetIntAttribute(), 1);
  swatch.COV_ControlBase::SetVisibility(OV_HIDDEN);
  EXPECT_EQ(swatch.GetVisibility(), OV_HIDDEN);

  // Decided once: a later attachment keeps the mode.
  dialog.windowless = 0;
  swatch.AttachToDrawingHandler(&dialog);
  EXPECT_EQ(swatch.GetDrawingMode(), OVDRAW_WINDOWLESS);
  EXPECT_FALSE(swatch.AttachToDrawingHandler(nullptr));
}

TEST(SkinMemoryRCDrawer, ModeOneAnswersFromTheWindow) {
  CWnd parent;
  Swatch swatch;
  Open(parent, swatch);
  // The stored value says visible while the window is hidden; in this mode the window wins.
  swatch.COV_ControlBase::SetVisibility(OV_VISIBLE);
  ::ShowWindow(swatch.m_hWnd, SW_HIDE);
  EXPECT_EQ(swatch.GetVisibility(), OV_HIDDEN);
  ::ShowWindow(swatch.m_hWnd, SW_SHOW);
  ::EnableWindow(swatch.m_hWnd, FALSE);
  EXPECT_EQ(swatch.GetIntAttribute(), 0);
}

TEST(SkinMemoryRCDrawer, HitTestEdgesStateBitsAndTheVisibilityMask) {
  CWnd parent;
  Swatch swatch;
  Open(parent, swatch);  // bounds 20,10 .. 60,40
  // Points are in the parent's client coordinates, and the right and bottom edges are outside:
  // (59, 39) hits, (60, 20) does not. Bit 0x01 is needed for any hit. Together with 0x08 or 0x10
  // it hits everywhere, even at (500, 500), but 0x08 alone hits nothing.
  struct Case {
    unsigned state;
    POINT pt;
    bool hit;
  } cases[] = {
      {0x01, {20, 10}, true},    {0x01, {59, 39}, true},   {0x01, {60, 20}, false}, {0x01, {30, 40}, false},
      {0x01, {19, 20}, false},   {0x00, {30, 20}, false},  {0x01 | 0x08, {500, 500}, true},
      {0x01 | 0x10, {-50, 3}, true}, {0x08, {30, 20}, false},
  };
  for (const Case& c : cases) {
    swatch.COV_ControlBase::SetState(c.state);
    EXPECT_EQ(swatch.HitTest(c.pt), c.hit) << std::hex << c.state << std::dec << " " << c.pt.x << "," << c.pt.y;
  }
  // In alpha mode only the visible pixels are hits.
  swatch.COV_ControlBase::SetState(0x01);
  COVControlRC& rc = swatch.GetControlRC();
  rc.BeginDraw(nullptr);
  ASSERT_NE(rc.GetDC(), nullptr);
  // Makes the whole buffer transparent, so that the one pixel set next is the only one that can be
  // hit.
  rc.ClearAlpha();
  rc.GetBits()[5 * 40 + 3] = 0xFF000000u;  // control pixel (3, 5)
  rc.EndDraw();
  // (23, 15) less the origin (20, 10) is pixel (3, 5), the opaque one. Its right neighbour is
  // still transparent.
  EXPECT_TRUE(swatch.HitTest(POINT{23, 15}));
  EXPECT_FALSE(swatch.HitTest(POINT{24, 15}));
}

TEST(SkinMemoryRCDrawer, UpdateRequestedFromInsideItsOwnUpdateIsDropped) {
  CWnd parent;
  Swatch swatch;
  Open(parent, swatch);
  EXPECT_TRUE(swatch.IsUpdateRequested());  // a new drawer
  DrawerListener listener;
  listener.reenter = &swatch;
  swatch.Drawer::Accu::AddListener(&listener, 0);
  swatch.RequestUpdate(true);
  // One report, although the listener asked again from inside it. The nested request must not stay
  // pending either.
  ASSERT_EQ(listener.updates.size(), 1u);
  EXPECT_EQ(listener.updates[0].left, 20);
  EXPECT_EQ(listener.updates[0].bottom, 40);
  EXPECT_FALSE(swatch.IsUpdateRequested());
  // With false an update goes out only if one is pending, and none is.
  swatch.RequestUpdate(false);
  EXPECT_EQ(listener.updates.size(), 1u);
  EXPECT_FALSE(swatch.IsUpdateRequested());
  // The listener is declared after the control and so dies first; left registered, it would be
  // called by the control's destruction.
  swatch.Drawer::Accu::RemoveListener(&listener);
}

TEST(SkinMemoryRCDrawer, ShowAndPositionMessagesReachTheListener) {
  CWnd parent;
  Swatch swatch;
  Open(parent, swatch);
  DrawerListener listener;
  swatch.Drawer::Accu::AddListener(&listener, 0);

  swatch.ShowWindow(SW_HIDE);
  swatch.ShowWindow(SW_SHOW);
  swatch.SendMessage(WM_SHOWWINDOW, 2, 0);  // not 1: reported as not shown
  EXPECT_EQ(listener.shows, (std::vector<bool>{false, true, false}));

  // The report carries the rectangle before the change (in the parent's
  // client coordinates); a move and resize in one call reports nothing.
  struct Case {
    // Not a true rectangle: left and top are the new position, right and bottom the new width and
    // height, as SetWindowPos takes them.
    RECT to;
    UINT flags;
    size_t reports;
    RECT before;
  } cases[] = {
      {{25, 12, 0, 0}, SWP_NOSIZE | SWP_NOZORDER, 1, {20, 10, 60, 40}},
      {{0, 0, 30, 20}, SWP_NOMOVE | SWP_NOZORDER, 1, {25, 12, 65, 42}},
      {{5, 6, 33, 22}, SWP_NOZORDER, 0, {}},
  };
  // The cases build on each other. The first moves the control to (25, 12), so the second reports
  // 25, 12, 65, 42: the new place with the old size of 40 x 30.
  for (const Case& c : cases) {
    listener.rects.clear();
    swatch.SetWindowPos(nullptr, c.to.left, c.to.top, c.to.right, c.to.bottom, c.flags);
    ASSERT_EQ(listener.rects.size(), c.reports) << c.flags;
    if (c.reports != 0) {
      EXPECT_EQ(listener.rects[0].left, c.before.left) << c.flags;
      EXPECT_EQ(listener.rects[0].top, c.before.top) << c.flags;
      EXPECT_EQ(listener.rects[0].right, c.before.right) << c.flags;
      EXPECT_EQ(listener.rects[0].bottom, c.before.bottom) << c.flags;
    }
  }
  // Without an answering listener nothing is reported.
  listener.answer = false;
  listener.shows.clear();
  swatch.ShowWindow(SW_HIDE);
  EXPECT_TRUE(listener.shows.empty());
  swatch.Drawer::Accu::RemoveListener(&listener);
}

TEST(SkinMemoryRCDrawer, DestructionIsReportedAndTheManagerDropsTheDrawer) {
  ComposingDialog dialog;
  ASSERT_TRUE(dialog.CreateDrawingManager(false));
  ASSERT_TRUE(dialog.CreateEx(0, AfxRegisterWndClass(0), L"dialog", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                              nullptr));
  DrawerListener listener;
  {
    // The inner scope destroys the control while dialog and listener are still alive to notice it.
    // For the same reason the listener need not be removed.
    Swatch swatch;
    ASSERT_TRUE(swatch.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &dialog, 3));
    swatch.MarkCreated();
    // A mask other than 0 limits the listener to the events named in it.
    swatch.Drawer::Accu::AddListener(&listener, OVDRAWER_EV_DESTROYED);
    EXPECT_EQ(dialog.GetDrawingManager()->GetDrawerCount(), 1u);
    swatch.RequestUpdate(true);  // masked out for this listener
    EXPECT_TRUE(listener.updates.empty());
  }
  EXPECT_EQ(listener.destroyed, 1);
  // The manager must have let go of the control, or it would hold a pointer to a destroyed object.
  EXPECT_EQ(dialog.GetDrawingManager()->GetDrawerCount(), 0u);
}

}  // namespace
