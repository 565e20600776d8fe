/*
 * Drives COVMemoryRCDrawingManager with fake drawers that have a position and a one-colour picture
 * but no window. Mouse records go in through DispatchMouse and show up as entries in a shared log,
 * painting goes into a COVControlRC whose pixels are read back, and update, query and background
 * calls travel from drawer to manager to a recording listener. The manager is local to each test
 * and dies before the fixture's log and drawers, so it has to unhook itself from them. Steps
 * inside a test build on each other, because the hot and the captured drawer carry over from one
 * record to the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "skin/controls/ControlRC.h"
#include "skin/controls/MemoryRCDrawer.h"
#include "skin/drawing/ControlBase.h"
#include "skin/drawing/MemoryRCDrawingManager.h"

namespace {

// One delivery, noted by the drawer that received it. Defaulted equality lets a test compare whole
// vectors, so the order and number of deliveries are checked too.
struct Event {
  std::string drawer;
  int kind;
  bool operator==(const Event&) const = default;
};
// Lets gtest print a failed comparison as "A:kind" instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Event& e) { return os << e.drawer << ":" << e.kind; }

// A windowless drawer: a control base with a picture of one colour.
class FakeDrawer : public COV_ControlBase, public IOVMemoryRCDrawer, public COVMemoryRCDrawerListenerAccu {
 public:
  // The log is borrowed and must outlive the drawer. The picture is rendered once here so it has
  // pixels before the first paint, then the counter goes back to 0 so that tests count only the
  // renders that follow.
  FakeDrawer(std::string name, std::vector<Event>* log, RECT bounds, uint32_t colour, bool alpha = false)
      : m_name(std::move(name)), m_log(log), m_colour(colour) {
    COV_ControlBase::SetPosition(bounds.left, bounds.top);
    COV_ControlBase::SetSize(bounds.right - bounds.left, bounds.bottom - bounds.top);
    rc.Size.Set(COVSize<int>(bounds.right - bounds.left, bounds.bottom - bounds.top));
    rc.SetAlphaMode(alpha);
    Render(0);
    renders = 0;
  }
  // The destruction has to be reported while the listeners are still registered. With RemoveAll
  // first, the manager would not hear of it and would keep a pointer to a dead drawer.
  ~FakeDrawer() override {
    FireDrawerDestroyed(this);
    COVMemoryRCDrawerListenerAccu::RemoveAll();
  }
  // Counts the call even if no DC is available; only the pixel fill depends on the DC.
  void Render(int) override {
    ++renders;
    rc.BeginDraw(nullptr);
    if (rc.GetDC() != nullptr) {
      const auto s = rc.GetSize();
      for (int i = 0; i < s.cx * s.cy; ++i) rc.GetBits()[i] = m_colour;
    }
    rc.EndDraw();
  }
  bool QueryHandler(OVDrawerQuery& q) override { return FireDrawerQuery(this, q); }
  // Passing false does nothing. Passing true reports the bounds as they are now, so a test moves
  // the drawer first and then calls this.
  void RequestUpdate(bool b) override {
    if (b) FireDrawerUpdate(this, Bounds());
  }
  bool IsUpdateRequested() override { return false; }
  // Copies the kind at the moment of delivery. The manager may change the same record afterwards,
  // so the log and the caller's record can differ.
  void OnRoutedMouse(OVRoutedMouse& m, bool) override { m_log->push_back(Event{m_name, m.kind}); }
  // Left and top edges are inside, right and bottom are outside: a drawer from x 40 to 100 is hit
  // at 40 and 99 but not at 100.
  bool HitTest(POINT pt) override {
    const RECT b = Bounds();
    return pt.x >= b.left && pt.x < b.right && pt.y >= b.top && pt.y < b.bottom;
  }
  IOVMemoryRC* GetMemoryRC() override { return &rc; }
  void RouteMouse(OVRoutedMouse& m) override { FireDrawerMouse(this, m); }
  void DrawBackground(CDC* dc) override { FireDrawerDrawBackground(this, dc, Bounds()); }
  COVMemoryRCDrawerListenerAccu* GetDrawerListenerAccu() override { return this; }
  unsigned char GetLookAlpha() const override { return m_alpha; }
  void SetLookAlpha(unsigned char a) override { m_alpha = a; }
  // Computed from position and size on every call, so a move shows at once: a 50 by 50 drawer
  // moved to (30, 5) gives {30, 5, 80, 55}.
  RECT Bounds() const {
    const auto p = GetPosition();
    const auto s = GetSize();
    return RECT{p.x, p.y, p.x + s.cx, p.y + s.cy};
  }

  COVControlRC rc;
  int renders = 0;

 private:
  std::string m_name;
  std::vector<Event>* m_log;
  uint32_t m_colour;
  unsigned char m_alpha = 255;
};

// Stands in for the manager's owner. It keeps the rectangles in order of arrival, and a test sets
// answer and windowless beforehand to choose the reply to a query.
class ManagerListener : public IOVMemoryRCDrawingManagerListener {
 public:
  void OnManagerUpdate(COV_Sender&, const RECT& r) override { updates.push_back(r); }
  void OnManagerDrawBackground(COV_Sender&, CDC*, const RECT& r) override { backgrounds.push_back(r); }
  bool OnManagerQuery(COV_Sender&, OVDrawerQuery& q) override {
    ++queries;
    q.windowless = windowless;
    return answer;
  }
  std::vector<RECT> updates, backgrounds;
  int queries = 0;
  bool answer = true;
  int windowless = 1;
};

// RECT is a plain C struct without an equality operator, hence the comparison field by field.
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Fills the parent coordinates, which is where the tests put the point for DispatchMouse; x and y
// keep their defaults. Button is 0 for a move and 1 for the other kinds, a leave included.
OVRoutedMouse At(int kind, int x, int y) {
  OVRoutedMouse m;
  m.kind = kind;
  m.parentX = x;
  m.parentY = y;
  m.button = kind == OVRM_MOVE ? 0 : 1;
  return m;
}

class SkinDrawingManagerTest : public ::testing::Test {
 protected:
  // Declared before the drawers because they hold its address; members are destroyed in reverse
  // order, so the log goes last.
  std::vector<Event> log;
  // A and B overlap in x 40..49.
  FakeDrawer a{"A", &log, RECT{0, 0, 50, 50}, 0xFFFF0000u};
  FakeDrawer b{"B", &log, RECT{40, 0, 100, 50}, 0xFF00FF00u};
};

TEST_F(SkinDrawingManagerTest, AddAndRemoveKeepOneEntryPerDrawer) {
  COVMemoryRCDrawingManager m;
  EXPECT_TRUE(m.AddDrawer(&a));
  // A duplicate, a null pointer and a drawer that is not listed are all refused with false and
  // leave the list as it was.
  EXPECT_FALSE(m.AddDrawer(&a));
  EXPECT_FALSE(m.AddDrawer(nullptr));
  EXPECT_EQ(m.GetDrawerCount(), 1u);
  EXPECT_FALSE(a.GetDrawerListenerAccu()->IsEmpty());  // the manager listens to the drawer
  EXPECT_FALSE(m.RemoveDrawer(&b));
  EXPECT_FALSE(m.RemoveDrawer(nullptr));
  EXPECT_TRUE(m.RemoveDrawer(&a));
  EXPECT_EQ(m.GetDrawerCount(), 0u);
  EXPECT_TRUE(a.GetDrawerListenerAccu()->IsEmpty());
  // Starts with non-zero values so that the zeros checked below can only come from ClearRect.
  RECT r{1, 2, 3, 4};
  m.ClearRect(&r);
  EXPECT_TRUE(Same(r, RECT{0, 0, 0, 0}));
}

// When the mouse goes from A to B, B gets the move first and A the leave second. Both use the same
// record, so the caller finds OVRM_LEAVE in it afterwards. With no old hot drawer to tell, as in
// the last step, the record stays a move.
TEST_F(SkinDrawingManagerTest, MovesGoToTheControlUnderTheMouseAndLeavesToTheOneLeft) {
  COVMemoryRCDrawingManager m;
  m.AddDrawer(&a);
  m.AddDrawer(&b);
  struct Step {
    int x, y;
    std::vector<Event> events;
    int kindAfter;  // the caller's record after routing
    FakeDrawer* hot;
  } steps[] = {
      {10, 10, {{"A", OVRM_MOVE}}, OVRM_MOVE, &a},
      {20, 10, {{"A", OVRM_MOVE}}, OVRM_MOVE, &a},
      {70, 10, {{"B", OVRM_MOVE}, {"A", OVRM_LEAVE}}, OVRM_LEAVE, &b},
      {45, 10, {{"B", OVRM_MOVE}}, OVRM_MOVE, &b},  // the later one in the list is on top
      {200, 200, {{"B", OVRM_LEAVE}}, OVRM_LEAVE, nullptr},
      {300, 300, {}, OVRM_MOVE, nullptr},
  };
  // One manager serves all steps: the leave expected at (70, 10) exists only because the step
  // before left A hot.
  for (const Step& s : steps) {
    log.clear();
    OVRoutedMouse mouse = At(OVRM_MOVE, s.x, s.y);
    m.DispatchMouse(mouse);
    EXPECT_EQ(log, s.events) << s.x << "," << s.y;
    EXPECT_EQ(mouse.kind, s.kindAfter) << s.x << "," << s.y;
    EXPECT_EQ(m.GetHotDrawer(), static_cast<IOVMemoryRCDrawer*>(s.hot)) << s.x << "," << s.y;
  }
}

TEST_F(SkinDrawingManagerTest, OtherKindsLeaveTheHotDrawerAloneAndALeaveMovesIt) {
  COVMemoryRCDrawingManager m;
  m.AddDrawer(&a);
  m.AddDrawer(&b);
  // Makes A hot before the table starts, so that the first two steps can show that a press or
  // double click over B does not change that.
  OVRoutedMouse onA = At(OVRM_MOVE, 10, 10);
  m.DispatchMouse(onA);
  // A leave record is delivered to the drawer under the point, not to the one that was hot. At
  // (70, 10) B gets it and becomes hot while A hears nothing; at (300, 300) nobody gets it and the
  // hot drawer is cleared.
  struct Step {
    int kind, x, y;
    std::vector<Event> events;
    FakeDrawer* hot;
  } steps[] = {
      {OVRM_BUTTONDOWN, 70, 10, {{"B", OVRM_BUTTONDOWN}}, &a},  // A is not told, stays hot
      {OVRM_DBLCLK, 70, 10, {{"B", OVRM_DBLCLK}}, &a},
      {OVRM_LEAVE, 70, 10, {{"B", OVRM_LEAVE}}, &b},  // a leave record moves the hot drawer
      {OVRM_LEAVE, 300, 300, {}, nullptr},
  };
  for (const Step& s : steps) {
    log.clear();
    OVRoutedMouse mouse = At(s.kind, s.x, s.y);
    m.DispatchMouse(mouse);
    EXPECT_EQ(log, s.events) << s.kind;
    EXPECT_EQ(mouse.kind, s.kind);
    EXPECT_EQ(m.GetHotDrawer(), static_cast<IOVMemoryRCDrawer*>(s.hot)) << s.kind;
  }
}

TEST_F(SkinDrawingManagerTest, ReverseOrderPutsTheFirstDrawerOnTop) {
  // The constructor flag turns the search order round. Both managers hold A and B in the same
  // order, so at x 45, where the two overlap, only the flag decides who is hit.
  COVMemoryRCDrawingManager forward(false), reverse(true);
  for (auto* m : {&forward, &reverse}) {
    m->AddDrawer(&a);
    m->AddDrawer(&b);
  }
  EXPECT_EQ(forward.DrawerAtPoint(POINT{45, 5}), static_cast<IOVMemoryRCDrawer*>(&b));
  EXPECT_EQ(reverse.DrawerAtPoint(POINT{45, 5}), static_cast<IOVMemoryRCDrawer*>(&a));
  EXPECT_EQ(forward.DrawerAtPoint(POINT{100, 5}), nullptr);  // right edge is outside
}

TEST_F(SkinDrawingManagerTest, ButtonUpOutsideGoesToTheCapturedDrawer) {
  COVMemoryRCDrawingManager m;
  m.AddDrawer(&a);
  m.AddDrawer(&b);
  OVRoutedMouse down = At(OVRM_BUTTONDOWN, 10, 10);
  EXPECT_EQ(m.DispatchMouse(down), static_cast<IOVMemoryRCDrawer*>(&a));
  EXPECT_EQ(m.GetCapturedDrawer(), static_cast<IOVMemoryRCDrawer*>(&a));
  log.clear();
  OVRoutedMouse up = At(OVRM_BUTTONUP, 500, 500);
  // The result names the drawer under the point, not the receiver: it is null here although A,
  // captured by the press, gets the button up.
  EXPECT_EQ(m.DispatchMouse(up), nullptr);
  EXPECT_EQ(log, (std::vector<Event>{{"A", OVRM_BUTTONUP}}));
  EXPECT_EQ(m.GetCapturedDrawer(), nullptr);

  // Released over B: B gets it, A stays captured until the next press.
  OVRoutedMouse down2 = At(OVRM_BUTTONDOWN, 10, 10);
  m.DispatchMouse(down2);
  log.clear();
  OVRoutedMouse up2 = At(OVRM_BUTTONUP, 80, 10);
  m.DispatchMouse(up2);
  EXPECT_EQ(log, (std::vector<Event>{{"B", OVRM_BUTTONUP}}));
  EXPECT_EQ(m.GetCapturedDrawer(), static_cast<IOVMemoryRCDrawer*>(&a));
  // A press over nothing clears the capture.
  OVRoutedMouse down3 = At(OVRM_BUTTONDOWN, 500, 500);
  m.DispatchMouse(down3);
  EXPECT_EQ(m.GetCapturedDrawer(), nullptr);
}

// The press reaches the manager through the drawer's own listener call instead of DispatchMouse.
// It is still delivered to A, once, but does not set the captured drawer.
TEST_F(SkinDrawingManagerTest, RoutedFromADrawerThePressRecordsNoCapture) {
  COVMemoryRCDrawingManager m;
  m.AddDrawer(&a);
  OVRoutedMouse down;
  down.kind = OVRM_BUTTONDOWN;
  down.x = 5;
  down.y = 5;
  a.RouteMouse(down);  // what a windowed drawer does with its own WM_LBUTTONDOWN
  EXPECT_EQ(log, (std::vector<Event>{{"A", OVRM_BUTTONDOWN}}));
  EXPECT_EQ(m.GetCapturedDrawer(), nullptr);
}

TEST_F(SkinDrawingManagerTest, HiddenIsNeitherHitNorPaintedDisabledIsPaintedNotHit) {
  COVMemoryRCDrawingManager m;
  m.AddDrawer(&a);
  m.AddDrawer(&b);
  COVControlRC target;
  target.Size.Set(COVSize<int>(100, 50));
  // Hit testing and painting are checked at the same overlap point, since they treat a disabled
  // drawer differently: B's green is still painted over A while the hit falls through to A.
  struct Case {
    const char* what;
    EVisibility bVisibility;
    int bEnabled;
    IOVMemoryRCDrawer* hitAt45;
    uint32_t pixelAt45;
  } cases[] = {
      {"both", OV_VISIBLE, 1, &b, 0xFF00FF00u},
      {"B hidden", OV_HIDDEN, 1, &a, 0xFFFF0000u},
      {"B disabled", OV_VISIBLE, 0, &a, 0xFF00FF00u},
  };
  for (const Case& c : cases) {
    b.COV_ControlBase::SetVisibility(c.bVisibility);
    b.COV_ControlBase::SetIntAttribute(c.bEnabled);
    EXPECT_EQ(m.DrawerAtPoint(POINT{45, 5}), c.hitAt45) << c.what;
    ASSERT_NE(target.GetDC(), nullptr);
    // Blue belongs to neither drawer, so leftovers of the previous case cannot pass for a fresh
    // paint.
    for (int i = 0; i < 100 * 50; ++i) target.GetBits()[i] = 0xFF0000FFu;
    EXPECT_TRUE(m.PaintDrawers(&target, RECT{0, 0, 100, 50}, 0));
    // Rows are 100 pixels wide, so 5 * 100 + 45 is the pixel at (45, 5), the point used for the
    // hit test. The next check reads (10, 5), which only A covers.
    EXPECT_EQ(target.GetBits()[5 * 100 + 45], c.pixelAt45) << c.what;
    EXPECT_EQ(target.GetBits()[5 * 100 + 10], 0xFFFF0000u) << c.what;
  }
}

TEST_F(SkinDrawingManagerTest, PaintingBlendsAlphaDrawersWithTheirConstantAlpha) {
  std::vector<Event> own;
  FakeDrawer glass{"G", &own, RECT{10, 0, 20, 10}, 0x80800000u, /*alpha=*/true};  // half red, premultiplied
  COVMemoryRCDrawingManager m;
  m.AddDrawer(&glass);
  COVControlRC target;
  target.Size.Set(COVSize<int>(30, 10));
  // Worked values over opaque blue: the source has alpha 128 and premultiplied red 128, so red
  // becomes 0x80 and blue 255 - 128 = 127 = 0x7F. With constant alpha 128 the source is scaled
  // first, 128 * 128 / 255 = 64 = 0x40, which leaves blue at 255 - 64 = 191 = 0xBF.
  struct Case {
    unsigned char constantAlpha;
    RECT paint;
    uint32_t want;
  } cases[] = {
      {255, RECT{0, 0, 30, 10}, 0xFF80007Fu},
      {128, RECT{0, 0, 30, 10}, 0xFF4000BFu},
      {255, RECT{19, 9, 30, 10}, 0xFF80007Fu},  // touching one pixel paints the whole control
      {255, RECT{20, 0, 30, 10}, 0xFF0000FFu},  // outside: not painted
  };
  for (const Case& c : cases) {
    glass.LookAlpha.Set(c.constantAlpha);
    ASSERT_NE(target.GetDC(), nullptr);
    for (int i = 0; i < 300; ++i) target.GetBits()[i] = 0xFF0000FFu;
    m.PaintDrawers(&target, c.paint, 0);
    // Pixel 15 is (15, 0), inside the drawer but outside the third case's paint rectangle, which
    // proves that the drawer is not clipped to that rectangle. Pixel 5 lies left of the drawer and
    // must keep the background.
    EXPECT_EQ(target.GetBits()[15], c.want) << int(c.constantAlpha);
    EXPECT_EQ(target.GetBits()[5], 0xFF0000FFu);
  }
}

TEST_F(SkinDrawingManagerTest, UpdatesRenderAndAskForTheUnionOfOldAndNewBounds) {
  COVMemoryRCDrawingManager m;
  ManagerListener listener;
  m.AddListener(&listener, 0);
  m.AddDrawer(&a);
  a.RequestUpdate(true);  // stored bounds still 0: only the new ones
  ASSERT_EQ(listener.updates.size(), 1u);
  EXPECT_TRUE(Same(listener.updates[0], RECT{0, 0, 50, 50}));
  EXPECT_EQ(a.renders, 1);
  EXPECT_TRUE(m.IsUpdatePending());
  a.COV_ControlBase::SetPosition(30, 5);
  a.RequestUpdate(true);
  ASSERT_EQ(listener.updates.size(), 2u);
  // The union of the old {0, 0, 50, 50} and the new {30, 5, 80, 55}, so the place the drawer left
  // is redrawn as well. The stored bounds then become the new ones alone.
  EXPECT_TRUE(Same(listener.updates[1], RECT{0, 0, 80, 55}));
  RECT stored{};
  ASSERT_TRUE(m.GetStoredBounds(&a, &stored));
  EXPECT_TRUE(Same(stored, RECT{30, 5, 80, 55}));
  COVControlRC target;
  // The rectangle does not touch A at its new place; the paint call by itself ends the pending
  // state.
  m.PaintDrawers(&target, RECT{0, 0, 1, 1}, 0);
  EXPECT_FALSE(m.IsUpdatePending());

  // A drawer the manager does not list: rendered, and an empty redraw.
  m.OnDrawerUpdate(&b, b.Bounds());
  EXPECT_EQ(b.renders, 1);
  ASSERT_EQ(listener.updates.size(), 3u);
  EXPECT_TRUE(Same(listener.updates[2], RECT{0, 0, 0, 0}));

  // Rect changes are only stored; shows ask for the bounds.
  a.FireDrawerRectChanged(&a, RECT{1, 2, 3, 4});
  ASSERT_TRUE(m.GetStoredBounds(&a, &stored));
  EXPECT_TRUE(Same(stored, RECT{1, 2, 3, 4}));
  EXPECT_EQ(listener.updates.size(), 3u);
  a.FireDrawerShow(&a, false);
  ASSERT_EQ(listener.updates.size(), 4u);
  // The show request uses the drawer's live bounds, not the {1, 2, 3, 4} stored just before.
  EXPECT_TRUE(Same(listener.updates[3], RECT{30, 5, 80, 55}));
  // The listener was declared after the manager and is destroyed first, so it has to be taken out
  // before the scope ends.
  m.RemoveListener(&listener);
}

TEST_F(SkinDrawingManagerTest, QueriesAndBackgroundsReachTheManagersListener) {
  COVMemoryRCDrawingManager m;
  ManagerListener listener;
  m.AddListener(&listener, 0);
  m.AddDrawer(&a);
  OVDrawerQuery q;
  EXPECT_TRUE(a.QueryHandler(q));
  EXPECT_EQ(q.windowless, 1);
  // The listener's refusal must come back through the manager as the drawer's own result.
  listener.answer = false;
  EXPECT_FALSE(a.QueryHandler(q));
  a.DrawBackground(nullptr);
  ASSERT_EQ(listener.backgrounds.size(), 1u);
  EXPECT_TRUE(Same(listener.backgrounds[0], RECT{0, 0, 50, 50}));
  m.RemoveListener(&listener);
}

TEST_F(SkinDrawingManagerTest, RemovingOrDestroyingClearsHotAndCapture) {
  COVMemoryRCDrawingManager m;
  // Placed clear of A and B so that it alone is hit at (205, 5), and held by pointer so that it
  // can be destroyed while the manager lives.
  auto c = std::make_unique<FakeDrawer>("C", &log, RECT{200, 0, 210, 10}, 0xFF000000u);
  m.AddDrawer(&a);
  m.AddDrawer(c.get());
  OVRoutedMouse move = At(OVRM_MOVE, 205, 5);
  m.DispatchMouse(move);
  OVRoutedMouse down = At(OVRM_BUTTONDOWN, 205, 5);
  m.DispatchMouse(down);
  EXPECT_EQ(m.GetHotDrawer(), static_cast<IOVMemoryRCDrawer*>(c.get()));
  EXPECT_EQ(m.GetCapturedDrawer(), static_cast<IOVMemoryRCDrawer*>(c.get()));
  c.reset();  // reports its destruction
  EXPECT_EQ(m.GetDrawerCount(), 1u);
  EXPECT_EQ(m.GetHotDrawer(), nullptr);
  EXPECT_EQ(m.GetCapturedDrawer(), nullptr);
  // Makes A hot again, so that the removal below has something to clear.
  OVRoutedMouse onA = At(OVRM_MOVE, 5, 5);
  m.DispatchMouse(onA);
  EXPECT_TRUE(m.RemoveDrawer(&a));
  EXPECT_EQ(m.GetHotDrawer(), nullptr);
}

TEST_F(SkinDrawingManagerTest, DestroyedManagerLeavesItsDrawers) {
  {
    COVMemoryRCDrawingManager m;
    m.AddDrawer(&a);
    m.AddDrawer(&b);
  }
  EXPECT_TRUE(a.GetDrawerListenerAccu()->IsEmpty());
  EXPECT_TRUE(b.GetDrawerListenerAccu()->IsEmpty());
  a.RequestUpdate(true);  // nobody listens any more
}

}  // namespace
