// The touch handler: a press from touch input (the pen-and-touch signature
// in the message's extra information) counts and gives state 3, a mouse
// press state 1; a touch release reaches state 4 after the release delay, a
// stopped timer never writes; and the input manager keeps a touch's
// interaction mode until then.

#include "adviser/panorama/LirumPanoramaTouchHandler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "adviser/panorama/LirumPanoramaInputManager.h"
#include "adviser/panorama/LirumPanoramaMovement.h"
#include "config/CRMCounterTable.h"
#include "platform/win32/user/Input.h"

namespace {

bool WaitFor(const CLirumPanoramaTouchHandler& h, int state, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (h.GetState() == state) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return h.GetState() == state;
}

TEST(LirumPanoramaTouch, ThePenAndTouchSignatureTellsTouchFromMouse) {
  struct Case {
    LPARAM extra;
    bool touch;
  } cases[] = {{0, false},
               {static_cast<LPARAM>(0xFF515700u), true},
               {static_cast<LPARAM>(0xFF515780u), true},  // the low byte is free
               {static_cast<LPARAM>(0xFF515600u), false},
               {static_cast<LPARAM>(0x00515700u), false},
               {static_cast<LPARAM>(0xFF5157FFu), true}};
  for (const Case& c : cases) EXPECT_EQ(CLirumPanoramaTouchHandler::IsTouchMessage(c.extra), c.touch) << c.extra;
}

TEST(LirumPanoramaTouch, PressesSetTheStateAndOnlyATouchCounts) {
  auto* h = new CLirumPanoramaTouchHandler();
  h->AddRef();
  EXPECT_EQ(h->GetState(), CLirumPanoramaTouchHandler::eInitial);
  const int before = g_crmVISION_Touch_Pan;
  h->OnPressFrom(0);
  EXPECT_EQ(h->GetState(), CLirumPanoramaTouchHandler::eMouse);
  EXPECT_EQ(static_cast<int>(g_crmVISION_Touch_Pan), before) << "a mouse press counts nothing";
  h->OnPressFrom(static_cast<LPARAM>(0xFF515700u));
  EXPECT_EQ(h->GetState(), CLirumPanoramaTouchHandler::eTouch);
  EXPECT_EQ(static_cast<int>(g_crmVISION_Touch_Pan), before + 1);
  // The message being handled: none here, so a mouse press.
  h->OnPress();
  EXPECT_EQ(h->GetState(), CLirumPanoramaTouchHandler::eMouse);
  // A mouse release starts no timer.
  h->OnReleaseFrom(0);
  EXPECT_EQ(h->GetTimerId(), 0u);
  EXPECT_EQ(h->GetState(), CLirumPanoramaTouchHandler::eMouse);
  EXPECT_EQ(h->Release(), 0);
}

TEST(LirumPanoramaTouch, ATouchReleaseReachesStateFourAfterTheDelay) {
  auto* h = new CLirumPanoramaTouchHandler();
  h->AddRef();
  h->SetReleaseDelay(150);
  const auto start = std::chrono::steady_clock::now();
  h->OnReleaseFrom(static_cast<LPARAM>(0xFF515700u));
  EXPECT_EQ(h->GetState(), CLirumPanoramaTouchHandler::eTouch);
  EXPECT_NE(h->GetTimerId(), 0u);
  ASSERT_TRUE(WaitFor(*h, CLirumPanoramaTouchHandler::eReleased, 5000));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140)) << "not before the delay";
  EXPECT_EQ(h->GetTimerId(), 0u) << "the fired timer gave its id back";
  // A second release restarts; a handler released while its timer waits
  // stops it (the timer must not write into a deleted handler).
  h->SetReleaseDelay(60000);
  h->StartReleaseTimer();
  const UINT first = h->GetTimerId();
  h->StartReleaseTimer();
  EXPECT_NE(h->GetTimerId(), 0u);
  EXPECT_NE(h->GetTimerId(), first) << "a new timer in place of the first";
  EXPECT_EQ(h->GetState(), CLirumPanoramaTouchHandler::eTouch);
  EXPECT_EQ(h->Release(), 0);
}

// A timer that fires almost at once, maybe before its start has stored its id,
// still releases and gives its id back; a handler released while such a
// timer fires waits for it.
TEST(LirumPanoramaTouch, ATimerFiringAtOnceStillReleasesAndTheHandlerOutlivesIt) {
  for (int round = 0; round < 200; ++round) {
    auto* h = new CLirumPanoramaTouchHandler();
    h->AddRef();
    h->SetReleaseDelay(1);  // the shortest delay a timer takes
    h->StartReleaseTimer();
    ASSERT_TRUE(WaitFor(*h, CLirumPanoramaTouchHandler::eReleased, 5000)) << "round " << round;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (h->GetTimerId() != 0 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    EXPECT_EQ(h->GetTimerId(), 0u) << "a fired timer left an id, round " << round;
    // Released at once after another start: the timer may be firing now.
    h->StartReleaseTimer();
    EXPECT_EQ(h->Release(), 0);
  }
}

TEST(LirumPanoramaTouch, ATouchKeepsTheInteractionModeUntilItsDelayHasRun) {
  CLirumPanoramaMovement movement;
  CLirumPanoramaInputManager input(&movement, nullptr);
  EXPECT_FALSE(input.Attach(nullptr, false));
  EXPECT_EQ(input.GetTouchHandler(), nullptr) << "no gesture library: no handler";
  auto* h = new CLirumPanoramaTouchHandler();
  input.SetTouchHandler(h);
  h->SetReleaseDelay(100);
  // A mouse drag: the release ends the interaction.
  input.OnLButtonDown(MK_LBUTTON, 10, 10);
  EXPECT_EQ(h->GetState(), CLirumPanoramaTouchHandler::eMouse);
  input.OnMouseMove(MK_LBUTTON, 30, 10);
  EXPECT_TRUE(input.IsInteractionActive());
  input.OnLButtonUp(0, 30, 10);
  EXPECT_FALSE(input.IsInteractionActive());
  // A touch drag (state 3 as a touch press leaves it): the release keeps it,
  // a move after the delay ends it.
  input.OnLButtonDown(MK_LBUTTON, 10, 10);
  h->SetState(CLirumPanoramaTouchHandler::eTouch);
  input.OnMouseMove(MK_LBUTTON, 30, 10);
  ASSERT_TRUE(input.IsInteractionActive());
  input.OnLButtonUp(0, 30, 10);
  EXPECT_TRUE(input.IsInteractionActive()) << "the touch's interaction outlasts it";
  input.OnMouseMove(0, 31, 10);
  EXPECT_TRUE(input.IsInteractionActive()) << "state 3: not yet";
  h->StartReleaseTimer();
  ASSERT_TRUE(WaitFor(*h, CLirumPanoramaTouchHandler::eReleased, 5000));
  input.OnMouseMove(0, 32, 10);
  EXPECT_FALSE(input.IsInteractionActive());
  EXPECT_EQ(h->GetState(), CLirumPanoramaTouchHandler::eHandled);
  input.SetTouchHandler(nullptr);
}

}  // namespace
