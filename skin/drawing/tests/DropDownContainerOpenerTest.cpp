/*
 * Checks how an opener passes mouse events to its listeners, filtered by mask and guarded against
 * re-entry, and how it answers window questions with and without a window behind it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/Wnd.h"
#include "skin/drawing/DropDownContainerOpener.h"

namespace {

// Logs messages and counts moves. With reenter set, it sends a button up from inside the button
// down.
struct Recorder : IOV_DropDownContainerOpenerListener {
  std::vector<int> events;
  int moves = 0;
  COV_DropDownContainerOpener* reenter = nullptr;
  void OnOpenerMouseEvent(COV_Sender& sender, int message) override {
    events.push_back(message);
    EXPECT_EQ(sender.GetId(), 7u);
    // A container reacting with a new event of the same opener.
    if (reenter != nullptr && message == WM_LBUTTONDOWN) reenter->NotifyMouseEvent(7, WM_LBUTTONUP);
  }
  void OnOpenerMouseMove(COV_Sender&, int unused) override {
    EXPECT_EQ(unused, 0);
    ++moves;
  }
};

TEST(SkinDropDownOpener, MasksAndReentry) {
  COV_DropDownContainerOpener opener;
  Recorder all, movesOnly;
  opener.AddListener(&all, 0);
  // Mask 0, used above, receives both kinds; this mask lets only moves through.
  opener.AddListener(&movesOnly, COV_DropDownContainerOpener::eEventMouseMove);
  all.reenter = &opener;
  opener.NotifyMouseEvent(7, WM_LBUTTONDOWN);
  opener.NotifyMouseEvent(7, COV_DropDownContainerOpener::kAutoRepeatTick);
  opener.NotifyMouseMove(7);
  // The nested WM_LBUTTONUP is missing because it was dropped. The tick arrives, so the block ends
  // with the outer call.
  EXPECT_EQ(all.events, (std::vector<int>{WM_LBUTTONDOWN, COV_DropDownContainerOpener::kAutoRepeatTick}));
  EXPECT_TRUE(movesOnly.events.empty());
  EXPECT_EQ(all.moves, 1);
  EXPECT_EQ(movesOnly.moves, 1);
}

// An opener that is also a window answers for its rectangle and messages.
class OpenerWnd : public CWnd, public COV_DropDownContainerOpener {};

TEST(SkinDropDownOpener, WindowQuestions) {
  COV_DropDownContainerOpener plain;
  RECT r{1, 2, 3, 4};
  plain.GetOpenerRect(&r);  // not a window: untouched
  EXPECT_EQ(r.left, 1);
  plain.SendToOpener(WM_USER, 0);

  OpenerWnd wnd;
  // Top 40 plus height 20 gives the bottom of 60 expected below.
  HWND h = CreateWindowExW(0, L"Static", L"", WS_POPUP, 30, 40, 120, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(wnd.Attach(h));
  wnd.GetOpenerRect(&r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.bottom, 60);
  wnd.GetOpenerRect(nullptr);
  wnd.SendToOpener(WM_SETTEXT, 0);  // lParam 0: a Static takes an empty text
  // The "x" shows that GetWindowTextW really wrote the buffer.
  wchar_t text[8] = L"x";
  GetWindowTextW(h, text, 8);
  EXPECT_STREQ(text, L"");
  // Detach first, so wnd no longer holds the handle when the window is destroyed.
  DestroyWindow(wnd.Detach());
}

}  // namespace
