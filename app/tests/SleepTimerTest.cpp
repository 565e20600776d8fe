// The sleep timer: when it is active and due, what its configuration
// dialog shows for each stored state and stores from the user's choice, and
// the countdown that ends in "systemctl poweroff" (a recording script on
// PATH stands in for systemctl) or, cancelled, leaves the timer off.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/SleepTimer.h"
#include "app/tests/AppDialogsSupport.h"
#include "config/SettingsPlayer.h"
#include "platform/win32/commctrl/DateTime.h"

using namespace appdlg_test;
using sonvera::controls::tests::raw::TextOf;

namespace {

// The initializer is there for its side effect: it runs during static initialization, before any
// test. The last argument of setenv, 0, keeps a value already set in the environment, so a caller
// can still choose another one.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// The time the manager sees in the fixture's tests. They move it by hand, so ten seconds pass
// without waiting.
__time64_t g_now = 0;
__time64_t FakeClock() { return g_now; }

// 28 December 2026, 10:00:00 local time.
__time64_t Morning() { return CTime(2026, 12, 28, 10, 0, 0).GetTime(); }

// Counts the calls only, which lets the tests tell a change that is announced once from one that
// is announced twice or not at all.
class CountingListener : public ISleepTimerNotification {
 public:
  void OnSleepTimerChanged() override { ++calls; }
  int calls = 0;
};

// Gives each case a fixed clock, a timer that is off, and a manager with one listener. The
// settings, the clock and PATH are global to the process, so whatever a case changes must be put
// back here.
class SleepTimerTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    g_now = Morning();
    CSleepTimerManager::SetClock(&FakeClock);
    // Both settings are globals that outlive a test, so a timer armed by an earlier case is
    // switched off before the manager is used.
    g_regSleepTimer_LastMode = 0;
    g_regSleepTimer_ConfiguredTimeOfShutdown = 0;
    manager = CSleepTimerManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    manager->AddListener(&listener);
  }
  void TearDown() override {
    // The listener is a member of the fixture and dies with it, so it must leave the manager
    // first.
    manager->RemoveListener(&listener);
    manager->OnApplicationClosing();  // a fresh manager (last check 0) per case
    CSleepTimerManager::SetClock(nullptr);
    // savedPath is filled only by FakeSystemctl; when it is empty the case did not touch PATH.
    if (!savedPath.empty()) setenv("PATH", savedPath.c_str(), 1);
    DialogTest::TearDown();
  }
  // A systemctl on PATH that records its arguments and answers `exitCode`.
  std::string FakeSystemctl(int exitCode) {
    const std::string folder = HostPath("bin");
    std::filesystem::create_directories(folder);
    record = folder + "/systemctl.args";
    // A record left by an earlier case would look like a run in this one; with it gone, Recorded
    // can report that nothing was run.
    std::filesystem::remove(record);
    const std::string script = folder + "/systemctl";
    // The script writes one argument per line, so "poweroff\n" means exactly one argument. Its
    // exit code lets a test play a power-off that succeeds (0) or is refused (1).
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record << "'\nexit " << exitCode << "\n";
    ::chmod(script.c_str(), 0755);
    savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    // The folder goes in front of the old PATH so that this script is found before the system's
    // own systemctl. Without that order a passing countdown could switch off the machine that runs
    // the tests.
    setenv("PATH", (folder + ":" + savedPath).c_str(), 1);
    return record;
  }
  static std::string Recorded(const std::string& file) {
    std::ifstream in(file);
    // A missing file gets its own text, which keeps "not run" apart from a run without arguments.
    if (!in) return "<not run>";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  CSleepTimerManager* manager = nullptr;
  CountingListener listener;
  std::string record;
  std::string savedPath;
};

// With the end at +10 the check at +9 is too early, the one at +10 fires, and the one at +11 stays
// silent because the end was already reported.
TEST_F(SleepTimerTest, ActiveWhileArmedAndDueOnceOnTheFirstCheckAtOrAfterTheEnd) {
  EXPECT_FALSE(manager->IsActive());
  EXPECT_FALSE(manager->IsDue(0));
  g_regSleepTimer_LastMode = 2;
  g_regSleepTimer_ConfiguredTimeOfShutdown = g_now + 10;
  EXPECT_TRUE(manager->IsActive());
  EXPECT_FALSE(manager->IsDue(0));
  g_now += 9;
  EXPECT_FALSE(manager->IsDue(0));
  g_now += 1;
  EXPECT_TRUE(manager->IsActive());  // the end time itself still counts
  EXPECT_TRUE(manager->IsDue(0));
  g_now += 1;
  EXPECT_FALSE(manager->IsActive());
  EXPECT_FALSE(manager->IsDue(0));  // once only

  // Mode 0 never fires, even with an end time.
  g_regSleepTimer_LastMode = 0;
  g_regSleepTimer_ConfiguredTimeOfShutdown = g_now + 5;
  EXPECT_FALSE(manager->IsActive());
  g_now += 10;
  EXPECT_FALSE(manager->IsDue(0));
}

// Active and due are separate questions: an end one hour back is no longer active but still due,
// as the new manager has made no check since then. The first check uses it up.
TEST_F(SleepTimerTest, AnEndTimePassedWhileTheProgramWasClosedFiresAtTheFirstCheck) {
  g_regSleepTimer_LastMode = 1;
  g_regSleepTimer_ConfiguredTimeOfShutdown = g_now - 3600;
  EXPECT_FALSE(manager->IsActive());
  EXPECT_TRUE(manager->IsDue(0));
  EXPECT_FALSE(manager->IsDue(0));
}

// Radio and stored mode are numbered differently: mode 1 (a date and time) is radio 2, and mode 2
// (a duration) is radio 1. Where a value does not apply the dialog offers two hours, here 12:00 on
// the same day. Thirty hours do not fit the duration field and show as 23:59:59, and an end one
// second in the past shows as off in either mode.
TEST(SleepTimerDialog, ShowsTheStoredStateOrItsDefaults) {
  const __time64_t now = Morning();
  struct Case {
    const char* what;
    __time64_t end;
    int mode;
    int radio;
    int hours, minutes, seconds;  // the duration shown
    __time64_t dateAndTime;       // the date and time of day shown
  } cases[] = {
      {"off", 0, 0, 0, 2, 0, 0, now + 7200},
      {"at a time", now + 86400 * 3 + 61, 1, 2, 2, 0, 0, now + 86400 * 3 + 61},
      {"after a duration", now + 3 * 3600 + 25 * 60 + 7, 2, 1, 3, 25, 7, now + 7200},
      {"a duration beyond a day", now + 30 * 3600, 2, 1, 23, 59, 59, now + 7200},
      {"passed", now - 1, 1, 0, 2, 0, 0, now + 7200},
      {"passed, duration", now - 1, 2, 0, 2, 0, 0, now + 7200},
  };
  for (const auto& c : cases) {
    CSleepTimerConfigurationDlg dialog(nullptr);
    dialog.InitFromSettings(c.end, c.mode, now);
    EXPECT_EQ(dialog.GetRadio(), c.radio) << c.what;
    EXPECT_EQ(dialog.GetDuration().GetHour(), c.hours) << c.what;
    EXPECT_EQ(dialog.GetDuration().GetMinute(), c.minutes) << c.what;
    EXPECT_EQ(dialog.GetDuration().GetSecond(), c.seconds) << c.what;
    // Compared by day, month, hour and minute only. For "at a time" that is 31 December, 10:01;
    // the extra second is not looked at.
    const CTime expected(c.dateAndTime);
    EXPECT_EQ(dialog.GetDate().GetDay(), expected.GetDay()) << c.what;
    EXPECT_EQ(dialog.GetDate().GetMonth(), expected.GetMonth()) << c.what;
    EXPECT_EQ(dialog.GetTimeOfDay().GetHour(), expected.GetHour()) << c.what;
    EXPECT_EQ(dialog.GetTimeOfDay().GetMinute(), expected.GetMinute()) << c.what;
  }
}

// The way back from the dialog to the settings. Radio 0 must clear the end time as well as the
// mode, and both outputs start at -1 so that one left unwritten is noticed.
TEST(SleepTimerDialog, TheChoiceGivesModeAndEndTime) {
  const __time64_t now = Morning();
  CSleepTimerConfigurationDlg dialog(nullptr);
  int mode = -1;
  __time64_t end = -1;
  dialog.SetRadio(0);
  dialog.GetResult(now, mode, end);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(end, 0);
  dialog.SetRadio(1);
  dialog.SetDuration(1, 2, 3);
  dialog.GetResult(now, mode, end);
  EXPECT_EQ(mode, 2);
  // 1 hour, 2 minutes and 3 seconds are 3600 + 120 + 3 = 3723 seconds, counted from the time
  // passed in.
  EXPECT_EQ(end, now + 3723);
  dialog.SetRadio(2);
  // The day comes from the first value and the time of day from the second; 1 January 1980 is just
  // a filler that must not reach the result.
  dialog.SetDateAndTime(CTime(2027, 3, 1, 0, 0, 0), CTime(1980, 1, 1, 22, 15, 30));
  dialog.GetResult(now, mode, end);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(end, CTime(2027, 3, 1, 22, 15, 30).GetTime());
}

// Sets a date or time field as a whole. The message takes a complete SYSTEMTIME, so callers give a
// valid filler date for a time field and zeros for the time of a date field.
void SetPicker(HWND dialog, int id, WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME st{};
  st.wYear = year;
  st.wMonth = month;
  st.wDay = day;
  st.wHour = hour;
  st.wMinute = minute;
  st.wSecond = second;
  ::SendDlgItemMessageW(dialog, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}
bool Enabled(HWND dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE; }

// Runs the dialog four times in a row on the same manager, each time starting from what the run
// before or the test itself stored: ten seconds confirmed, a cancel, a fixed date, and off.
TEST_F(SleepTimerTest, ConfiguringTenSecondsArmsTheTimerAndTheDialogEnablesByChoice) {
  using D = CSleepTimerConfigurationDlg;
  std::vector<std::vector<bool>> enabled;  // duration, date, time of day
  // Used as a step of its own after each click, so it reads the fields once the dialog has handled
  // the choice. The name hides the fixture's string member inside this test.
  auto record = [&](HWND d) {
    enabled.push_back({Enabled(d, D::IDC_DURATION_START), Enabled(d, D::IDC_SHUTDOWN_DATE),
                       Enabled(d, D::IDC_TIME_START)});
  };
  main.Script({record,
               [&](HWND d) { ClickItem(d, D::IDC_SHUTDOWN_AT); }, record,
               [&](HWND d) { ClickItem(d, D::IDC_SHUTDOWN_IN); }, record,
               [&](HWND d) {
                 SetPicker(d, D::IDC_DURATION_START, 1980, 1, 1, 0, 0, 10);
                 ClickItem(d, IDOK);
               }});
  EXPECT_EQ(ConfigureSleepTimer(&main), IDOK);
  EXPECT_FALSE(main.Exhausted());
  // One row per look: with the timer off all three fields are disabled, a fixed time enables date
  // and time of day, and a duration enables only its own field.
  EXPECT_EQ(enabled, (std::vector<std::vector<bool>>{{false, false, false}, {false, true, true}, {true, false, false}}));
  EXPECT_EQ(static_cast<int>(g_regSleepTimer_LastMode), 2);
  EXPECT_EQ(static_cast<LONGLONG>(g_regSleepTimer_ConfiguredTimeOfShutdown), g_now + 10);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_TRUE(manager->IsActive());
  EXPECT_FALSE(manager->IsDue(0));
  g_now += 10;
  EXPECT_TRUE(manager->IsDue(0));

  // Opened again while armed the duration shows the time left; a cancel
  // changes nothing and still tells the listeners.
  g_regSleepTimer_ConfiguredTimeOfShutdown = g_now + 95;
  SYSTEMTIME shown{};
  int radioIn = -1;
  main.Script({[&](HWND d) {
    ::SendDlgItemMessageW(d, D::IDC_DURATION_START, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown));
    radioIn = ::IsDlgButtonChecked(d, D::IDC_SHUTDOWN_IN);
    ClickItem(d, IDCANCEL);
  }});
  EXPECT_EQ(ConfigureSleepTimer(&main), IDCANCEL);
  EXPECT_EQ(radioIn, BST_CHECKED);
  // The 95 seconds left appear as 0:01:35 and are added up again here to compare them as one
  // number.
  EXPECT_EQ(shown.wHour * 3600 + shown.wMinute * 60 + shown.wSecond, 95);
  EXPECT_EQ(static_cast<LONGLONG>(g_regSleepTimer_ConfiguredTimeOfShutdown), g_now + 95);
  EXPECT_EQ(listener.calls, 2);

  // "Am:" with a date and a time of day; then "Deaktiviert".
  main.Script({[&](HWND d) { ClickItem(d, D::IDC_SHUTDOWN_AT); },
               [&](HWND d) {
                 SetPicker(d, D::IDC_SHUTDOWN_DATE, 2027, 1, 2, 0, 0, 0);
                 SetPicker(d, D::IDC_TIME_START, 1980, 1, 1, 6, 30, 0);
                 ClickItem(d, IDOK);
               }});
  EXPECT_EQ(ConfigureSleepTimer(&main), IDOK);
  EXPECT_EQ(static_cast<int>(g_regSleepTimer_LastMode), 1);
  EXPECT_EQ(static_cast<LONGLONG>(g_regSleepTimer_ConfiguredTimeOfShutdown), CTime(2027, 1, 2, 6, 30, 0).GetTime());
  main.Script({[&](HWND d) { ClickItem(d, D::IDC_NO_SHUTDOWN); }, [&](HWND d) { ClickItem(d, IDOK); }});
  EXPECT_EQ(ConfigureSleepTimer(&main), IDOK);
  EXPECT_EQ(static_cast<int>(g_regSleepTimer_LastMode), 0);
  // Choosing off wipes the date stored just before, so no old end time stays behind with mode 0.
  EXPECT_EQ(static_cast<LONGLONG>(g_regSleepTimer_ConfiguredTimeOfShutdown), 0);
  // One call for each of the four dialogs, the cancelled one included.
  EXPECT_EQ(listener.calls, 4);
}

// Steps that wait (bounded) for the countdown to end the dialog by itself.
std::vector<std::function<void(HWND)>> Waiting(std::vector<std::wstring>& texts) {
  std::vector<std::function<void(HWND)>> steps;
  // Each step sleeps a millisecond, so a countdown that never ends uses up the steps after some
  // twenty seconds or more and does not hang the test.
  for (int i = 0; i < 20000; ++i)
    steps.push_back([&texts](HWND d) {
      const std::wstring text = TextOf(::GetDlgItem(d, IDOK));
      // The button is read far more often than it changes; storing only a new text leaves one
      // entry per second shown.
      if (texts.empty() || texts.back() != text) texts.push_back(text);
      ::Sleep(1);
    });
  return steps;
}

// The end equals the current time, so the timer is due at the first check. The countdown is cut to
// two seconds because the dialog runs in real time, whatever the fake clock says.
TEST_F(SleepTimerTest, TheCountdownEndsInThePowerOffAndTheTimerIsOff) {
  const std::string args = FakeSystemctl(0);
  g_regSleepTimer_LastMode = 2;
  g_regSleepTimer_ConfiguredTimeOfShutdown = g_now;
  manager->SetCountdownSeconds(2);
  std::vector<std::wstring> texts;
  main.Script(Waiting(texts));
  ASSERT_TRUE(RunSleepTimerIfDue());
  EXPECT_FALSE(main.Exhausted());
  // At 0 the dialog ends on the same tick.
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"Ok (2 Sekunden)", L"Ok (1 Sekunden)"}));
  EXPECT_EQ(Recorded(args), "poweroff\n");
  EXPECT_EQ(static_cast<int>(g_regSleepTimer_LastMode), 0);
  EXPECT_EQ(static_cast<LONGLONG>(g_regSleepTimer_ConfiguredTimeOfShutdown), 0);
  // A power-off that went through tells the listeners nothing, unlike the refused and the
  // cancelled ones below.
  EXPECT_EQ(listener.calls, 0);
}

// Execute is called directly and does not ask whether the timer is due. The end lies 60 seconds
// ahead, so the timer would still count as active afterwards if the failed attempt had not
// switched it off.
TEST_F(SleepTimerTest, OkPowersOffAtOnceAndARefusedPowerOffLeavesTheTimerOff) {
  const std::string args = FakeSystemctl(1);
  g_regSleepTimer_LastMode = 1;
  g_regSleepTimer_ConfiguredTimeOfShutdown = g_now + 60;
  main.Script({[&](HWND d) { ClickItem(d, IDOK); }});
  // False although the command was run: the script answered with exit code 1.
  EXPECT_FALSE(manager->Execute());
  EXPECT_EQ(Recorded(args), "poweroff\n");
  EXPECT_FALSE(manager->IsActive());
  EXPECT_EQ(listener.calls, 1);
}

// Cancelling drops the whole timer, not just this countdown: the end is still 60 seconds away, yet
// the mode goes to 0 and the listener hears of it once.
TEST_F(SleepTimerTest, ACancelledCountdownRunsNothingAndLeavesTheTimerOff) {
  const std::string args = FakeSystemctl(0);
  g_regSleepTimer_LastMode = 2;
  g_regSleepTimer_ConfiguredTimeOfShutdown = g_now + 60;
  std::wstring first;
  main.Script({[&](HWND d) {
    first = TextOf(::GetDlgItem(d, IDOK));
    ClickItem(d, IDCANCEL);
  }});
  EXPECT_FALSE(manager->Execute());
  EXPECT_FALSE(main.Exhausted());
  // No countdown length is set in this case, so the button shows the default of 30 seconds.
  EXPECT_EQ(first, L"Ok (30 Sekunden)");
  EXPECT_EQ(Recorded(args), "<not run>");
  EXPECT_FALSE(manager->IsActive());
  EXPECT_EQ(static_cast<int>(g_regSleepTimer_LastMode), 0);
  EXPECT_EQ(listener.calls, 1);
}

}  // namespace
