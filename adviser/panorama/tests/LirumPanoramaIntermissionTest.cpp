// The intermission panel's texts, animation and layout around the middle,
// and the navigation panel's switches.
#include <gtest/gtest.h>

#include "adviser/panorama/LirumPanoramaIntermissionDlg.h"
#include "adviser/panorama/LirumPanoramaVisualizationDlg.h"
#include "config/SettingsPanorama.h"
#include "platform/mfc/AfxWin.h"
#include "skin/drawing/GUIUtils.h"

namespace {

// A control without a window yields a marker text, so a comparison fails with a readable value
// instead of asking a missing window for its text.
std::wstring TextOf(COV_Static& label) {
  if (label.GetSafeHwnd() == nullptr) return L"<no window>";
  CString text;
  label.GetWindowText(text);
  return std::wstring(static_cast<LPCWSTR>(text));
}

// GetWindowRect answers in screen coordinates; mapping from nullptr, the screen, treats the RECT
// as two points and turns both corners into the parent's client coordinates, so places can be
// compared with a client width.
RECT PlaceIn(HWND child, HWND parent) {
  RECT r{};
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST(LirumPanoramaIntermission, TheLeftEdgeCentresInItsRoom) {
  const struct {
    // The left edge is half of what the width leaves of the room, rounded down: 61 - 20 = 41 gives
    // 20, and 101 - 100 = 1 gives 0. A room of zero or less gives -1 instead of a position.
    int room, width, left;
  } cases[] = {{600, 100, 250}, {101, 100, 0}, {61, 20, 20}, {0, 10, -1}, {-40, 10, -1}, {7, 2, 2}};
  for (const auto& c : cases) EXPECT_EQ(CLirumPanoramaIntermissionDlg::LeftFor(c.room, c.width), c.left) << c.room;
}

class PanoramaPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host must itself be visible, because IsWindowVisible is true only when the ancestors are
    // visible too. A failed assertion here keeps the test body from running.
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"Panels", WS_POPUP | WS_VISIBLE, 0, 0, 800, 300, nullptr,
                              nullptr));
  }
  void TearDown() override {
    // TearDown runs even after SetUp failed, so the window may not exist. The dialogs are locals
    // of the test bodies and are gone before their host is destroyed.
    if (host.GetSafeHwnd() != nullptr) host.DestroyWindow();
  }
  COVGUIUtils utils;
  CWnd host;
};

TEST_F(PanoramaPanels, TheIntermissionShowsItsTextsAroundTheMiddleAndTurns) {
  CLirumPanoramaIntermissionDlg dialog;
  ASSERT_TRUE(dialog.Create(CLirumPanoramaIntermissionDlg::IDD, &host));
  ASSERT_NE(dialog.GetFirstText().GetSafeHwnd(), nullptr);
  ASSERT_NE(dialog.GetSecondText().GetSafeHwnd(), nullptr);
  ASSERT_NE(dialog.GetAnimation().GetSafeHwnd(), nullptr);
  EXPECT_FALSE(dialog.IsAnimating());
  dialog.StartIntermission();
  EXPECT_EQ(TextOf(dialog.GetFirstText()), L"Starte");
  EXPECT_EQ(TextOf(dialog.GetSecondText()), L"panorama...");
  EXPECT_TRUE(dialog.IsAnimating());

  // Laid out for a wide client: the first text ends 30 pixels left of the
  // middle, the second begins 26.5 pixels left of it (truncated), the
  // animation is centred; each keeps its top and size.
  const RECT firstBefore = PlaceIn(dialog.GetFirstText().GetSafeHwnd(), dialog.GetSafeHwnd());
  const RECT secondBefore = PlaceIn(dialog.GetSecondText().GetSafeHwnd(), dialog.GetSafeHwnd());
  const RECT animationBefore = PlaceIn(dialog.GetAnimation().GetSafeHwnd(), dialog.GetSafeHwnd());
  // An even and an odd width: with 641 the middle falls on half a pixel, which brings the
  // truncation into play.
  for (int cx : {800, 641}) {
    dialog.LayOutFor(cx);
    const RECT first = PlaceIn(dialog.GetFirstText().GetSafeHwnd(), dialog.GetSafeHwnd());
    const RECT second = PlaceIn(dialog.GetSecondText().GetSafeHwnd(), dialog.GetSafeHwnd());
    const RECT animation = PlaceIn(dialog.GetAnimation().GetSafeHwnd(), dialog.GetSafeHwnd());
    const int w1 = firstBefore.right - firstBefore.left, w2 = secondBefore.right - secondBefore.left,
              wa = animationBefore.right - animationBefore.left;
    // Works out to cx / 2 - 30 - w1. With cx = 800 and w1 = 100 it is 320 - 50 = 270, so the right
    // edge lies at 370, 30 left of the middle.
    EXPECT_EQ(first.left, static_cast<int>((cx - w1 - 60) / 2.0 - w1 / 2.0)) << cx;
    EXPECT_NEAR(first.right, cx / 2.0 - 30, 1) << cx;
    // The text's own width cancels out: for 800 the left edge is 373.5, cut to 373, whatever w2
    // is.
    EXPECT_EQ(second.left, static_cast<int>((cx + w2 - 53) / 2.0 - w2 / 2.0)) << cx;
    EXPECT_NEAR(second.left, cx / 2.0 - 26.5, 1) << cx;
    EXPECT_EQ(animation.left, static_cast<int>(cx / 2.0 - wa / 2.0)) << cx;
    EXPECT_EQ(first.top, firstBefore.top);
    EXPECT_EQ(first.right - first.left, w1);
    EXPECT_EQ(second.bottom - second.top, secondBefore.bottom - secondBefore.top);
    EXPECT_EQ(animation.top, animationBefore.top);
  }
  // A window narrower than the first text plus 60 pixels leaves that text
  // where it was.
  const RECT placed = PlaceIn(dialog.GetFirstText().GetSafeHwnd(), dialog.GetSafeHwnd());
  // This width makes cx - w1 - 60 exactly zero, so the limit itself already counts as too narrow,
  // and the place from the 641 round must remain.
  dialog.LayOutFor(placed.right - placed.left + 60);
  EXPECT_EQ(PlaceIn(dialog.GetFirstText().GetSafeHwnd(), dialog.GetSafeHwnd()).left, placed.left);

  // The animation steps with its timer; stopping ends it; a second start
  // sets the same texts again and starts it from the beginning.
  const int step = dialog.GetAnimationStep();
  // Timer messages arrive only while this thread pumps its queue. The wait ends after two steps,
  // or after 100 rounds of 20 ms, about two seconds, so a standing animation fails the test rather
  // than hanging it.
  for (int i = 0; i < 100 && dialog.GetAnimationStep() < step + 2; ++i) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    Sleep(20);
  }
  EXPECT_GE(dialog.GetAnimationStep(), step + 2) << "the animation turns";
  dialog.StopIntermission();
  EXPECT_FALSE(dialog.IsAnimating());
  const int stopped = dialog.GetAnimationStep();
  // Pumping goes on for about 400 ms, since without it a timer still running could not advance the
  // step and the check would prove nothing.
  for (int i = 0; i < 20; ++i) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    Sleep(20);
  }
  EXPECT_EQ(dialog.GetAnimationStep(), stopped) << "stopped";
  // A different text is put in first, so the texts checked below must come from the new start and
  // not be left over from the earlier one.
  dialog.GetFirstText().SetText(CString(L"anders"), true);
  dialog.StartIntermission();
  // Starting while already running must be harmless. No messages are pumped before the checks, so
  // the step is still 0.
  dialog.StartIntermission();
  EXPECT_TRUE(dialog.IsAnimating());
  EXPECT_EQ(dialog.GetAnimationStep(), 0);
  EXPECT_EQ(TextOf(dialog.GetFirstText()), L"Starte");
  EXPECT_EQ(TextOf(dialog.GetSecondText()), L"panorama...");
}

TEST_F(PanoramaPanels, TheNavigationPanelStartsWithItsSelectionSwitchOnAndGoesWithTheLegend) {
  g_regLirumPanorama_NavigationDlg = 1;
  CLirumPanoramaVisualizationDlg dialog;
  ASSERT_TRUE(dialog.Create(&host));
  dialog.SetContainer(&host);
  dialog.ClearWelcomePending();  // the welcome text is judged on its own
  dialog.Show(true);
  CLirumPanoramaNavigationDlg& navigation = dialog.GetNavigationPanel();
  ASSERT_NE(navigation.GetSafeHwnd(), nullptr);
  EXPECT_TRUE(IsWindowVisible(navigation.GetSafeHwnd()));
  CWnd* selection = navigation.GetDlgItem(CLirumPanoramaNavigationDlg::kSelectionId);
  ASSERT_NE(selection, nullptr);
  // The check state is independent of visibility: the switch is on although it cannot be seen.
  EXPECT_EQ(selection->SendMessage(BM_GETCHECK, 0, 0), BST_CHECKED);
  // The panel was found visible above, so a false here comes from the switch being hidden itself,
  // not from a hidden parent.
  EXPECT_FALSE(IsWindowVisible(selection->GetSafeHwnd())) << "hidden, as in the template";
  for (UINT id : {CLirumPanoramaNavigationDlg::kSmallId, CLirumPanoramaNavigationDlg::kMediumId,
                  CLirumPanoramaNavigationDlg::kLargeId}) {
    CWnd* size = navigation.GetDlgItem(id);
    ASSERT_NE(size, nullptr) << id;
    EXPECT_EQ(size->SendMessage(BM_GETCHECK, 0, 0), BST_UNCHECKED) << id;
    EXPECT_FALSE(IsWindowVisible(size->GetSafeHwnd())) << id;
  }
  // Left of the toggles in the top right corner.
  const RECT panel = PlaceIn(navigation.GetSafeHwnd(), dialog.GetSafeHwnd());
  const RECT toggle = PlaceIn(dialog.GetNavigationToggle().GetSafeHwnd(), dialog.GetSafeHwnd());
  // Both rectangles are in the dialog's coordinates. Equal values are allowed, as a RECT's right
  // edge lies just outside it, so the panel may touch the toggle without overlapping.
  EXPECT_LE(panel.right, toggle.left);
  EXPECT_EQ(panel.top, toggle.top);
  // The navigation toggle hides and shows it with the legend.
  dialog.OnToggle(&dialog.GetNavigationToggle(), false, false);
  EXPECT_FALSE(IsWindowVisible(navigation.GetSafeHwnd()));
  EXPECT_FALSE(IsWindowVisible(dialog.GetLegend().GetSafeHwnd()));
  EXPECT_FALSE(IsWindowVisible(dialog.GetLegend().GetChoices().GetSafeHwnd()));
  // The handler is called directly, without a click; its second argument carries the new state,
  // false hiding the panels and true bringing them back.
  dialog.OnToggle(&dialog.GetNavigationToggle(), true, false);
  EXPECT_TRUE(IsWindowVisible(navigation.GetSafeHwnd()));
  EXPECT_TRUE(IsWindowVisible(dialog.GetLegend().GetChoices().GetSafeHwnd()));
}

}  // namespace
