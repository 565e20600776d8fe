// The host's end signals as a posted message: each case runs in a process
// of its own (a death test re-runs this program), because the handlers are
// process-wide and would outlive the case.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/win32/user/HostEndSignals.h"
#include "platform/win32/user/tests/TestWindow.h"

using namespace sonvera::win32;
using namespace sonvera::win32::user::testing;

namespace {

constexpr UINT kEndMessage = WM_APP + 5;

HWND MessageWindow() {
  return CreateWindowExW(0, RecordingClass(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

// Exit code 0 once the window got the end message for `number` (within
// 10 s), 2 when another message for it came, 3 when none came.
[[noreturn]] void ExitWithWhatTheWindowGot(HWND window, int number) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int got = 0;
  while (std::chrono::steady_clock::now() < until) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.hwnd == window && msg.message == kEndMessage) {
        ++got;
        if (msg.wParam != static_cast<WPARAM>(number) || HostEndSignal() != number) _exit(2);
      }
    }
    // One message per request: a second would have come with the first.
    if (got == 1) {
      MSG more;
      _exit(PeekMessageW(&more, window, kEndMessage, kEndMessage, PM_NOREMOVE) ? 2 : 0);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
  _exit(3);
}

[[noreturn]] void FirstSignalIsPosted(int number) {
  if (!InstallHostEndSignals()) _exit(4);
  HWND window = MessageWindow();
  SetHostEndTarget(window, kEndMessage);
  raise(number);
  ExitWithWhatTheWindowGot(window, number);
}

[[noreturn]] void SignalBeforeATargetWaitsForOne() {
  if (!InstallHostEndSignals()) _exit(4);
  raise(SIGTERM);
  HWND window = MessageWindow();
  SetHostEndTarget(window, kEndMessage);
  ExitWithWhatTheWindowGot(window, SIGTERM);
}

[[noreturn]] void TwoSignals(int first, int second) {
  if (!InstallHostEndSignals()) _exit(4);
  SetHostEndTarget(MessageWindow(), kEndMessage);
  raise(first);
  raise(second);
  _exit(5);  // still here: the second did not end the process
}

[[noreturn]] void SignalAfterRemove(int number) {
  if (!InstallHostEndSignals()) _exit(4);
  SetHostEndTarget(MessageWindow(), kEndMessage);
  RemoveHostEndSignals();
  raise(number);
  _exit(5);
}

// The layer's own request (a lost display): refused without the handlers;
// with them posted once as its number, however often it is asked.
[[noreturn]] void RequestIsPostedOnce() {
  if (RequestHostEnd(SIGHUP)) _exit(9);
  if (!InstallHostEndSignals()) _exit(4);
  HWND window = MessageWindow();
  SetHostEndTarget(window, kEndMessage);
  if (!RequestHostEnd(SIGHUP) || !RequestHostEnd(SIGHUP)) _exit(6);
  ExitWithWhatTheWindowGot(window, SIGHUP);
}

// The session's SIGTERM that follows a lost display is not taken as a
// person asking twice: it does not end the process at once.
[[noreturn]] void SignalAfterTheLayersRequest() {
  if (!InstallHostEndSignals()) _exit(4);
  SetHostEndTarget(MessageWindow(), kEndMessage);
  if (!RequestHostEnd(SIGHUP)) _exit(6);
  raise(SIGTERM);
  _exit(5);  // still here
}

// A child made by fork alone ends on SIGTERM as any process does.
[[noreturn]] void ForkedChildHasTheDefaultAction() {
  if (!InstallHostEndSignals()) _exit(4);
  const pid_t child = fork();
  if (child < 0) _exit(6);
  if (child == 0) {
    raise(SIGTERM);
    _exit(7);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  _exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM ? 0 : 8);
}

class UserHostEndSignals : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

}  // namespace

TEST_F(UserHostEndSignals, TheFirstSignalIsPostedToTheTargetOnce) {
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(number);
    EXPECT_EXIT(FirstSignalIsPosted(number), ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(UserHostEndSignals, ASignalBeforeAnyTargetIsPostedOnceOneIsNamed) {
  EXPECT_EXIT(SignalBeforeATargetWaitsForOne(), ::testing::ExitedWithCode(0), "");
}

TEST_F(UserHostEndSignals, ASecondSignalEndsTheProcessWith128PlusItsNumber) {
  const struct {
    int first, second, code;
  } cases[] = {{SIGTERM, SIGTERM, 143}, {SIGTERM, SIGINT, 130}, {SIGINT, SIGHUP, 129}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    EXPECT_EXIT(TwoSignals(c.first, c.second), ::testing::ExitedWithCode(c.code), "");
  }
}

TEST_F(UserHostEndSignals, AfterRemoveASignalEndsTheProcessAtOnce) {
  EXPECT_EXIT(SignalAfterRemove(SIGHUP), ::testing::ExitedWithCode(129), "");
  EXPECT_EXIT(SignalAfterRemove(SIGTERM), ::testing::ExitedWithCode(143), "");
}

TEST_F(UserHostEndSignals, AForkedChildEndsOnSigtermAsAnyProcess) {
  EXPECT_EXIT(ForkedChildHasTheDefaultAction(), ::testing::ExitedWithCode(0), "");
}

TEST_F(UserHostEndSignals, TheLayersOwnRequestIsPostedOnceAndASignalAfterItIsStillTheFirst) {
  EXPECT_EXIT(RequestIsPostedOnce(), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(SignalAfterTheLayersRequest(), ::testing::ExitedWithCode(5), "");
}
