/*
 * Checks how child windows register with a clipping parent and how the parent's painting then
 * spares their area. Registration links both sides: the child knows its parent and the parent
 * lists the child. Before painting, the parent asks its listed children to cut themselves out of
 * the device context, so a later fill cannot reach them. The link has to be undone when either
 * side is destroyed, whichever goes first.
 */
#include "appgui/ClippingChildWnd.h"

#include <gtest/gtest.h>

#include <memory>

#include "appgui/tests/AppGuiTestSupport.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

class ParentWnd : public CWnd, public CChildClippingParent {};

class ChildWnd : public CWnd, public CClippingChildWnd {
 public:
  void ExcludeFromClip(CDC* dc, CWnd* parentWindow) override {
    ++excludeCalls;
    ExcludeWindowFromClip(this, dc, parentWindow);
  }
  // Tells a child that was asked and excluded nothing from one that was not asked at all.
  int excludeCalls = 0;
};

// The window lies at (100, 50) on the screen, so mixing up screen and client coordinates would
// move the cut-out area. Its 120 x 80 size matches the canvas.
bool MakeTop(CWnd& w) {
  return w.CreateEx(0, AfxRegisterWndClass(0), L"top", WS_POPUP | WS_VISIBLE, 100, 50, 120, 80, nullptr, nullptr);
}
bool MakeChild(CWnd& w, CWnd& parent, int x, int y, int cx, int cy, bool visible = true) {
  return w.CreateEx(0, AfxRegisterWndClass(0), L"child", WS_CHILD | (visible ? WS_VISIBLE : 0), x, y, cx, cy,
                    parent.m_hWnd, nullptr);
}

// Fills the parent's whole client area red through the clipping its
// children leave, on a white canvas.
void PaintParent(ParentWnd& parent, skintest::Canvas& canvas) {
  CDC* dc = CDC::FromHandle(canvas.dc());
  // This has to come before FillRect, since clipping affects only later drawing.
  parent.ExcludeChildren(dc, &parent);
  CBrush red(RGB(255, 0, 0));
  RECT all{0, 0, 120, 80};
  dc->FillRect(&all, &red);
}

TEST(ClippingChildWnd, TheParentPaintsAroundAVisibleChild) {
  ParentWnd parent;
  ASSERT_TRUE(MakeTop(parent));
  ChildWnd child;
  ASSERT_TRUE(MakeChild(child, parent, 20, 10, 30, 40));
  child.SetClippingParent(&parent);
  ASSERT_EQ(child.GetClippingParent(), &parent);
  skintest::Canvas canvas(120, 80);
  PaintParent(parent, canvas);
  EXPECT_EQ(child.excludeCalls, 1);
  // The child covers x from 20 to 49 and y from 10 to 49; its right and bottom edges, 50 and 50,
  // are already outside. The points lie just inside and just outside these borders.
  EXPECT_EQ(canvas.At(19, 20), RGB(255, 0, 0));
  EXPECT_EQ(canvas.At(20, 10), RGB(255, 255, 255));
  EXPECT_EQ(canvas.At(49, 49), RGB(255, 255, 255));
  EXPECT_EQ(canvas.At(50, 20), RGB(255, 0, 0));
  EXPECT_EQ(canvas.At(30, 50), RGB(255, 0, 0));
  parent.DestroyWindow();
}

TEST(ClippingChildWnd, AHiddenChildLeavesTheContextUnchanged) {
  ParentWnd parent;
  ASSERT_TRUE(MakeTop(parent));
  ChildWnd child;
  ASSERT_TRUE(MakeChild(child, parent, 20, 10, 30, 40, /*visible=*/false));
  child.SetClippingParent(&parent);
  skintest::Canvas canvas(120, 80);
  PaintParent(parent, canvas);
  // The hidden child is still asked; it is the exclusion itself that leaves the context alone for
  // an invisible window.
  EXPECT_EQ(child.excludeCalls, 1);
  EXPECT_EQ(canvas.At(30, 30), RGB(255, 0, 0));
  parent.DestroyWindow();
}

TEST(ClippingChildWnd, AWindowThatIsNoClippingParentTakesNoChild) {
  CWnd plain;
  ASSERT_TRUE(MakeTop(plain));
  ChildWnd child;
  ASSERT_TRUE(MakeChild(child, plain, 0, 0, 10, 10));
  // The argument may be any CWnd. One that is not also a CChildClippingParent leaves the child
  // without a parent, just as nullptr does.
  child.SetClippingParent(&plain);
  EXPECT_EQ(child.GetClippingParent(), nullptr);
  child.SetClippingParent(nullptr);
  EXPECT_EQ(child.GetClippingParent(), nullptr);
  plain.DestroyWindow();
}

TEST(ClippingChildWnd, ASecondParentTakesTheChildFromTheFirst) {
  ParentWnd first, second;
  ASSERT_TRUE(MakeTop(first));
  ASSERT_TRUE(MakeTop(second));
  ChildWnd a, b;
  ASSERT_TRUE(MakeChild(a, first, 0, 0, 10, 10));
  ASSERT_TRUE(MakeChild(b, first, 10, 0, 10, 10));
  a.SetClippingParent(&first);
  b.SetClippingParent(&first);
  EXPECT_EQ(first.GetChildCount(), 2);
  // A child has one clipping parent at a time. The window hierarchy plays no part: a stays a Win32
  // child of first while it is registered with second.
  a.SetClippingParent(&second);
  EXPECT_EQ(a.GetClippingParent(), &second);
  EXPECT_FALSE(first.HasChild(&a));
  EXPECT_TRUE(first.HasChild(&b));
  EXPECT_TRUE(second.HasChild(&a));
  // Registering twice with the same parent keeps one entry.
  a.SetClippingParent(&second);
  EXPECT_EQ(second.GetChildCount(), 1);
  first.DestroyWindow();
  second.DestroyWindow();
}

TEST(ClippingChildWnd, ADestroyedParentLeavesItsChildrenWithoutParent) {
  auto parent = std::make_unique<ParentWnd>();
  ASSERT_TRUE(MakeTop(*parent));
  auto a = std::make_unique<ChildWnd>();
  auto b = std::make_unique<ChildWnd>();
  ASSERT_TRUE(MakeChild(*a, *parent, 0, 0, 10, 10));
  ASSERT_TRUE(MakeChild(*b, *parent, 10, 0, 10, 10));
  a->SetClippingParent(parent.get());
  b->SetClippingParent(parent.get());
  // The parent goes while both children are still listed, so it has to clear their pointers;
  // otherwise they would keep the address of a destroyed object.
  parent.reset();
  EXPECT_EQ(a->GetClippingParent(), nullptr);
  EXPECT_EQ(b->GetClippingParent(), nullptr);
  a.reset();  // must not touch the parent
  b.reset();
  // A child destroyed first leaves the parent's list.
  ParentWnd other;
  ASSERT_TRUE(MakeTop(other));
  auto c = std::make_unique<ChildWnd>();
  ASSERT_TRUE(MakeChild(*c, other, 0, 0, 10, 10));
  c->SetClippingParent(&other);
  c.reset();
  // An entry left behind would make the next ExcludeChildren call a destroyed child.
  EXPECT_EQ(other.GetChildCount(), 0);
  other.DestroyWindow();
}

}  // namespace
