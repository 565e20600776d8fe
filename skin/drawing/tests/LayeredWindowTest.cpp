#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/gdi/Layered.h"
#include "platform/win32/gdi/Regions.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Paint.h"
#include "skin/drawing/LayeredWindow.h"

namespace {

void PumpAll() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// A plain top-level window to own layered windows or lend them a region.
std::unique_ptr<CWnd> MakeTopLevel(int x, int y, int cx, int cy) {
  auto wnd = std::make_unique<CWnd>();
  EXPECT_TRUE(wnd->CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_POPUP | WS_VISIBLE, x, y, cx, cy, nullptr,
                            nullptr));
  return wnd;
}

class FillListener : public IOV_LayeredWindowListener {
 public:
  explicit FillListener(COLORREF colour) : m_colour(colour) {}
  void OnLayeredWindowPaint(CDC* dc, const RECT& client) override {
    calls.push_back(client);
    dc->FillSolidRect(&client, m_colour);
  }
  std::vector<RECT> calls;

 private:
  COLORREF m_colour;
};

TEST(SkinLayeredWindow, CreatesOneByOneLayeredToolPopup) {
  COV_LayeredWindow wnd(nullptr);
  ASSERT_NE(wnd.m_hWnd, nullptr);
  EXPECT_EQ(wnd.GetStyle() & (WS_POPUP | WS_VISIBLE | WS_CHILD), static_cast<DWORD>(WS_POPUP | WS_VISIBLE));
  EXPECT_EQ(wnd.GetExStyle() & 0x80080u, 0x80080u);
  CString title;
  wnd.GetWindowText(title);
  EXPECT_STREQ(title.GetString(), L"OVLayeredWindow");
  RECT r{};
  wnd.GetWindowRect(&r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 1);
  EXPECT_EQ(r.bottom, 1);
  EXPECT_TRUE(wnd.LayeringAvailable.Get());
  EXPECT_NE(wnd.GetSetAttributesEntry(), nullptr);
  EXPECT_NE(wnd.GetUpdateEntry(), nullptr);
}

TEST(SkinLayeredWindow, BaseAlphaAndValueIgnoreWrites) {
  COV_LayeredWindow wnd(nullptr);
  wnd.Alpha.Set(12);
  EXPECT_EQ(wnd.Alpha.Get(), 255);
  wnd.Value.Set(0x1234u);
  EXPECT_EQ(wnd.Value.Get(), 0u);
}

TEST(SkinLayeredWindow, User32IsHeldWhileAnyLayeredWindowLives) {
  ASSERT_EQ(COV_LayeredWindow::GetLayeredWindowCount(), 0);
  auto first = std::make_unique<COV_LayeredWindow>(nullptr);
  HMODULE held = COV_LayeredWindow::GetUser32Module();
  ASSERT_NE(held, nullptr);
  auto second = std::make_unique<COV_LayeredWindow>(nullptr);
  EXPECT_EQ(COV_LayeredWindow::GetUser32Module(), held);
  EXPECT_EQ(COV_LayeredWindow::GetLayeredWindowCount(), 2);
  first.reset();
  EXPECT_EQ(COV_LayeredWindow::GetLayeredWindowCount(), 1);
  EXPECT_EQ(COV_LayeredWindow::GetUser32Module(), held);
  second.reset();
  EXPECT_EQ(COV_LayeredWindow::GetLayeredWindowCount(), 0);
  EXPECT_EQ(COV_LayeredWindow::GetUser32Module(), nullptr);
}

TEST(SkinLayeredWindow, PositionAndSizeMoveTheWindowNotTheStoredValues) {
  auto owner = MakeTopLevel(100, 100, 200, 150);
  COV_LayeredWindow wnd(owner.get());
  wnd.Position.Set(COVPoint<int>(40, 30));
  wnd.Size.Set(COVSize<int>(64, 48));
  RECT r{};
  wnd.GetWindowRect(&r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right - r.left, 64);
  EXPECT_EQ(r.bottom - r.top, 48);
  EXPECT_EQ(wnd.Position.Get(), COVPoint<int>(0, 0));
  EXPECT_EQ(wnd.Size.Get(), COVSize<int>(0, 0));
  // Right behind its owner in the z-order.
  EXPECT_EQ(::GetWindow(owner->m_hWnd, GW_HWNDNEXT), wnd.m_hWnd);
}

TEST(SkinLayeredWindow, WithoutOwnerAPositionChangeRaisesItToTheTop) {
  COV_LayeredWindow wnd(nullptr);
  auto later = MakeTopLevel(300, 300, 50, 50);  // made later: above the layered window
  ASSERT_NE(::GetWindow(wnd.m_hWnd, GW_HWNDFIRST), wnd.m_hWnd);
  wnd.Position.Set(COVPoint<int>(5, 5));
  EXPECT_EQ(::GetWindow(wnd.m_hWnd, GW_HWNDFIRST), wnd.m_hWnd);
}

TEST(SkinLayeredWindow, ConstantAlphaThroughTheLookedUpEntry) {
  COV_LayeredWindow wnd(nullptr);
  ASSERT_NE(wnd.GetSetAttributesEntry(), nullptr);
  struct Case {
    BYTE alpha;
  } cases[] = {{0}, {77}, {255}};
  for (const Case& c : cases) {
    EXPECT_TRUE(wnd.GetSetAttributesEntry()(wnd.m_hWnd, 0, c.alpha, LWA_ALPHA));
    BYTE alpha = 1;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(wnd.m_hWnd, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, c.alpha);
    EXPECT_EQ(flags & LWA_ALPHA, LWA_ALPHA);
  }
}

TEST(SkinLayeredWindow, PaintGoesToEveryListenerInOrderWithTheClientRect) {
  COV_LayeredWindow wnd(nullptr);
  wnd.Size.Set(COVSize<int>(20, 10));
  FillListener red(RGB(255, 0, 0)), blue(RGB(0, 0, 255));
  wnd.AddListener(&red);
  wnd.AddListener(&blue);
  wnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  PumpAll();
  ASSERT_FALSE(red.calls.empty());
  ASSERT_EQ(red.calls.size(), blue.calls.size());
  EXPECT_EQ(red.calls.back().right, 20);
  EXPECT_EQ(red.calls.back().bottom, 10);
  // The later listener painted over the first one.
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(wnd.m_hWnd, 5, 5), RGB(0, 0, 255));
  wnd.RemoveListener(&red);
  wnd.RemoveListener(&blue);
}

TEST(SkinLayeredWindow, CopyWindowRegionTakesOverTheSourceShape) {
  auto source = MakeTopLevel(0, 0, 100, 100);
  COV_LayeredWindow wnd(nullptr);
  wnd.Size.Set(COVSize<int>(100, 100));
  // Without a region on the source nothing changes.
  wnd.CopyWindowRegion(source.get());
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(wnd.m_hWnd, probe), ERROR);
  ASSERT_NE(SetWindowRgn(source->m_hWnd, CreateRectRgn(10, 10, 30, 40), FALSE), 0);
  wnd.CopyWindowRegion(source.get());
  ASSERT_NE(GetWindowRgn(wnd.m_hWnd, probe), ERROR);
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{10, 10, true}, {29, 39, true}, {30, 39, false}, {9, 20, false}, {20, 40, false}};
  for (const Case& c : cases) EXPECT_EQ(PtInRegion(probe, c.x, c.y) != 0, c.inside) << c.x << "," << c.y;
  // A source that lost its window leaves the copied region in place.
  source->DestroyWindow();
  wnd.CopyWindowRegion(source.get());
  EXPECT_NE(GetWindowRgn(wnd.m_hWnd, probe), ERROR);
  EXPECT_TRUE(PtInRegion(probe, 15, 15));
  DeleteObject(probe);
}

}  // namespace
