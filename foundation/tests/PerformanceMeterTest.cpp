/*
 * Tests the timing statistics, the probes that feed them and the monitor that lists the probes. A
 * probe measures from Start to Stop and hands the time to its statistics object, whose text the
 * monitor shows in rows. The monitor is a single shared instance with replaceable sources for its
 * window and the CPU usage, and it keeps its settings in an ini file. The fixture therefore resets
 * that shared state around each of its tests.
 */
#include "foundation/PerformanceMeter.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/PerformanceDialog.h"
#include "foundation/detail/ConfigFolders.h"
#include "foundation/detail/IniText.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"

namespace {

// Add takes the measured time and the elapsed time, both in milliseconds. While the window fills
// it returns the number of samples, and on completing it returns the share. Here 2 + 4 + 6 = 12 ms
// of work in 30 ms gives 40 percent, and 3 calls in 30 ms give 100 per second.
TEST(CStatFix, WindowOfThreeGivesTheExpectedResults) {
  CStatFix fix(3);
  std::wstring text;
  fix.Format(text);
  EXPECT_EQ(text, L"[FIX 3]: no results");
  EXPECT_EQ(fix.Add(2, 10), 1);
  EXPECT_EQ(fix.Add(4, 10), 2);
  EXPECT_FALSE(fix.HasResults());
  EXPECT_EQ(fix.Add(6, 10), 40);  // the share
  ASSERT_TRUE(fix.HasResults());
  EXPECT_FLOAT_EQ(fix.Average(), 4);
  EXPECT_FLOAT_EQ(fix.Minimum(), 2);
  EXPECT_FLOAT_EQ(fix.Maximum(), 6);
  EXPECT_FLOAT_EQ(fix.CallsPerSecond(), 100);
  EXPECT_EQ(fix.RealTimeShare(), 40);
  fix.Format(text);
  EXPECT_EQ(text, L"[FIX 3]: 100.0000 Cps\t :   4.0000 ms (  2.0000 ms,  6.0000 ms)  40% realtime");
  // The results stay until the next window completes.
  fix.Add(100, 100);
  // The sample of 100 opens a new window, so it must not show in the average until two more have
  // arrived.
  EXPECT_FLOAT_EQ(fix.Average(), 4);
}

// A window of 1 has results after its first sample, with a share of 1 / 2 = 50 percent. A window
// of 25 must stay without results through sample 24.
TEST(CStatFix, WindowSizeDecidesWhenResultsComeFirst) {
  CStatFix one(1);
  one.Add(1, 2);
  EXPECT_TRUE(one.HasResults());
  EXPECT_EQ(one.RealTimeShare(), 50);
  CStatFix twentyFive(25);
  for (int i = 1; i < 25; ++i) {
    twentyFive.Add(1, 2);
    ASSERT_FALSE(twentyFive.HasResults()) << i;
  }
  twentyFive.Add(1, 2);
  EXPECT_TRUE(twentyFive.HasResults());
}

// There is no window here: results exist from the first sample on and cover the whole run, (5 + 1
// + 3) / 3 = 3. The text has no rate or share, and the elapsed time passed is 0.
TEST(CStatTotal, CountsAllSamples) {
  CStatTotal total;
  std::wstring text;
  total.Format(text);
  EXPECT_EQ(text, L"[TOT 0000]: no results");
  total.Add(5, 0);
  total.Add(1, 0);
  total.Add(3, 0);
  EXPECT_EQ(total.Count(), 3);
  total.Format(text);
  EXPECT_EQ(text, L"[TOT 0003]:   3.0000 ms (  1.0000 ms,  5.0000 ms)");
}

// Stop uses up the preceding Start. Without one it returns -1 and adds no sample, so a stray or
// doubled Stop cannot distort the statistics.
TEST(CPerformanceMeter, StopWithoutStartChangesNothing) {
  auto* total = new CStatTotal;
  CPerformanceMeter meter(total);
  EXPECT_EQ(meter.Stop(), -1.0f);
  EXPECT_EQ(total->Count(), 0);
  meter.Start();
  float ms = meter.Stop();
  EXPECT_GE(ms, 0.0f);
  EXPECT_EQ(total->Count(), 1);
  EXPECT_EQ(meter.Stop(), -1.0f);
  EXPECT_EQ(total->Count(), 1);
}

// The name column is 20 characters wide and followed by a tab: "Draw" gets 16 spaces, and the 25
// letters are cut after T. Without a statistics argument the probe uses a CStatFix of the given
// window size. Format also clears the started mark, so it is a report with a side effect and not a
// plain read.
TEST(CAsynchPerformanceMeter, ReportPadsOrCutsTheNameAndClearsStarted) {
  CAsynchPerformanceMeter shortName(L"Draw", 1, L"UTGroup");
  CAsynchPerformanceMeter longName(L"ABCDEFGHIJKLMNOPQRSTUVWXY", 1, L"UTGroup", new CStatTotal);
  shortName.Start();
  shortName.Stop();
  EXPECT_TRUE(shortName.WasStartedSinceReport());
  std::wstring text;
  shortName.Format(text);
  EXPECT_EQ(text.substr(0, 21), L"Draw                \t");
  EXPECT_EQ(text.substr(21, 9), L"[FIX 1]: ");
  EXPECT_FALSE(shortName.WasStartedSinceReport());
  longName.Format(text);
  EXPECT_EQ(text, L"ABCDEFGHIJKLMNOPQRST\t[TOT 0000]: no results");
  longName.Detach();
  longName.Format(text);
  EXPECT_EQ(text, L"                    \t[ no statistical evaluation unit]");
  longName.Start();
  EXPECT_GE(longName.Stop(), 0.0f);  // stops no longer feed statistics, and do not fail
}

// The first Start records its thread, and a Start from another thread replaces the id with 0 for
// good, even if the first thread starts the probe again. The join directly after creation keeps
// the two uses from overlapping.
TEST(CAsynchPerformanceMeter, StartsFromTwoThreadsMakeThreadZero) {
  CAsynchPerformanceMeter probe(L"Shared", 5, L"UTGroup");
  probe.Start();
  probe.Stop();
  EXPECT_NE(probe.GetThreadId(), 0u);
  std::thread([&] {
    probe.Start();
    probe.Stop();
  }).join();
  EXPECT_EQ(probe.GetThreadId(), 0u);
  probe.Start();
  EXPECT_EQ(probe.GetThreadId(), 0u);
  probe.Stop();
}

// The sample is added when the scope object is destroyed, hence the extra braces before the count
// is checked. The probe is not marked as started.
TEST(CPerformanceMeterScope, TimesTheBlockWithoutBookkeeping) {
  auto* total = new CStatTotal;
  CAsynchPerformanceMeter probe(L"Scoped", 1, L"UTGroup", total);
  { CPerformanceMeterScope scope(&probe); }
  EXPECT_EQ(total->Count(), 1);
  EXPECT_FALSE(probe.WasStartedSinceReport());
}

// ---- the monitor ----------------------------------------------------------------

// The window layer's side, as a test double recording what it was asked.
struct RecordingWindow : IPerformanceMonitorWindow {
  bool visible = false;
  std::wstring title;
  RECT rect{10, 20, 110, 120};
  // The height holds 40 rows of 18 pixels, which is the row count the timer test expects.
  int clientHeight = 18 * 40;
  std::vector<Row> rows;
  bool scrollVisible = false;
  bool IsVisible() const override { return visible; }
  void ShowNoActivate() override { visible = true; }
  void Hide() override { visible = false; }
  void SetTitle(const std::wstring& t) override { title = t; }
  RECT GetWindowRect() const override { return rect; }
  void MoveWindow(const RECT& r) override { rect = r; }
  int GetClientHeight() const override { return clientHeight; }
  void SetRows(const std::vector<Row>& r) override { rows = r; }
  void SetScrollBar(bool v, int, int, int) override { scrollVisible = v; }
};
// Points to the window most recently made by the factory, and stays null until a monitor creates
// one.
RecordingWindow* g_window = nullptr;

struct PerformanceMonitor : ::testing::Test {
  // The probes are members of the fixture, so they outlive TearDown. The monitor is destroyed
  // there first, while the probes it detaches still exist.
  std::vector<std::unique_ptr<CAsynchPerformanceMeter>> probes;
  void SetUp() override {
    CPerformanceDialog::DestroyInstance();  // a fresh monitor for each test
    CPerformanceDialog::SetWindowFactory([](CPerformanceDialog*) -> IPerformanceMonitorWindow* {
      g_window = new RecordingWindow;
      return g_window;
    });
    CPerformanceDialog::SetCpuUsageSource([] { return 12.34; });
    // Deleting the settings file has to follow DestroyInstance, because destroying a monitor
    // writes its settings and would create the file again.
    DeleteFileW(OvOSAL::detail::CommonProgramIni().c_str());
  }
  void TearDown() override {
    CPerformanceDialog::DestroyInstance();
    CPerformanceDialog::SetWindowFactory(nullptr);
    CPerformanceDialog::SetCpuUsageSource(nullptr);
    g_window = nullptr;
  }
  // The returned pointer stays valid when the vector grows, since the probes themselves live on
  // the heap. The monitor finds them without being handed them.
  CAsynchPerformanceMeter* Add(const wchar_t* name, const wchar_t* group) {
    probes.push_back(std::make_unique<CAsynchPerformanceMeter>(name, 1, group));
    return probes.back().get();
  }
  // Keeps the part before the tab, which is the padded name, as the measured times differ from run
  // to run. Headings have no tab: find returns npos and substr then takes the whole text.
  static std::vector<std::wstring> Texts(const std::vector<IPerformanceMonitorWindow::Row>& rows) {
    std::vector<std::wstring> out;
    for (const auto& r : rows) out.push_back(r.text.substr(0, r.text.find(L'\t')));
    return out;
  }
};

// Asking for more rows than there are lines yields empty rows at the end. Grouping adds a heading
// per group, so three probes in two groups make 5 lines.
TEST_F(PerformanceMonitor, SortsByNameGroupOrThreadWithHeadings) {
  Add(L"b", L"Video");
  CAsynchPerformanceMeter* a = Add(L"A", L"GUI");
  a->Start();
  a->Stop();
  CAsynchPerformanceMeter* shared = Add(L"c", L"Video");
  shared->Start();
  shared->Stop();
  std::thread([&] {
    shared->Start();
    shared->Stop();
  }).join();
  CPerformanceDialog* monitor = CPerformanceDialog::GetInstance();
  monitor->RebuildList();
  EXPECT_EQ(Texts(monitor->RefreshRows(4)),
            (std::vector<std::wstring>{L"A                   ", L"b                   ", L"c                   ", L""}));
  monitor->OnCommand(CPerformanceDialog::kCmdSortByGroup);
  EXPECT_EQ(monitor->GetLineCount(), 5);
  EXPECT_EQ(Texts(monitor->RefreshRows(5)),
            (std::vector<std::wstring>{L" ----------------- GUI  ----------------- ", L"A                   ",
                                       L" ----------------- Video  ----------------- ", L"b                   ",
                                       L"c                   "}));
  // Sorting by thread clears the group sort; the probe of two threads is "multiple".
  monitor->OnCommand(CPerformanceDialog::kCmdSortByThread);
  EXPECT_EQ(monitor->GetFlags() & (CPerformanceDialog::kSortByGroup | CPerformanceDialog::kSortByThread),
            CPerformanceDialog::kSortByThread);
  wchar_t own[64];
  swprintf(own, 64, L" -------- Thread %8.8x ----------", static_cast<unsigned>(a->GetThreadId()));
  // Thread id 0 (never started, or started from two threads) sorts first.
  EXPECT_EQ(Texts(monitor->RefreshRows(6)),
            (std::vector<std::wstring>{L" -------- Thread multiple ----------", L"b                   ",
                                       L"c                   ", own, L"A                   ", L""}));
  EXPECT_TRUE(monitor->IsChecked(CPerformanceDialog::kCmdSortByThread));
  monitor->OnCommand(CPerformanceDialog::kCmdSortByGroup);
  EXPECT_FALSE(monitor->GetFlags() & CPerformanceDialog::kSortByThread);
}

// The first filter keeps PaintVideo and drops Blit, and sending the same command again switches it
// off. The second filter hides a group through the id its menu item carries.
TEST_F(PerformanceMonitor, MainMetersOnlyAndHiddenGroupsFilter) {
  Add(L"PaintVideo", L"UserMode");
  Add(L"Blit", L"VideoEngine");
  CPerformanceDialog* monitor = CPerformanceDialog::GetInstance();
  ASSERT_TRUE(monitor->Create());
  monitor->OnCommand(CPerformanceDialog::kCmdMainMetersOnly);
  monitor->RebuildList();
  ASSERT_EQ(monitor->GetDisplayList().size(), 1u);
  EXPECT_EQ(monitor->GetDisplayList()[0]->GetName(), L"PaintVideo");
  monitor->OnCommand(CPerformanceDialog::kCmdMainMetersOnly);
  // The group menu lists the groups in the order met; toggling hides one.
  std::vector<CPerformanceDialog::MenuItem> menu = monitor->GroupMenu();
  ASSERT_EQ(menu.size(), 5u);
  EXPECT_EQ(menu[1].text, L"VideoEngine");
  EXPECT_TRUE(menu[1].checked);
  EXPECT_EQ(menu[4].id, CPerformanceDialog::kCmdSelectNone);
  monitor->OnCommand(menu[1].id);
  ASSERT_EQ(monitor->GetDisplayList().size(), 1u);
  EXPECT_EQ(monitor->GetDisplayList()[0]->GetName(), L"PaintVideo");
  // The settings keep the flags and the hidden group only.
  monitor->StoreSettings();
  OvOSAL::detail::IniText ini;
  ASSERT_TRUE(ini.Load(OvOSAL::detail::CommonProgramIni()));
  // The default of -1 tells a missing key from a stored value. A hidden group is stored as 0,
  // while a visible one gets no key at all.
  EXPECT_EQ(ini.GetInt(L"PerformanceMeter", L"Flags", -1), 2);
  EXPECT_EQ(ini.GetInt(L"PerformanceMeter", L"VideoEngine_Allowed", -1), 0);
  EXPECT_FALSE(ini.HasKey(L"PerformanceMeter", L"UserMode_Allowed"));
  monitor->OnCommand(CPerformanceDialog::kCmdSelectAll);
  EXPECT_EQ(monitor->GetDisplayList().size(), 2u);
}

TEST_F(PerformanceMonitor, WindowTakesItsSettingsAndTogglesWithoutActivating) {
  OvOSAL::detail::IniText ini;
  // The stored flags ask for both sort orders at once. Loading them has to drop 0x4 and keep 0x8,
  // since the monitor sorts by one criterion at a time.
  ini.SetInt(L"PerformanceMeter", L"Flags", 0x2 | 0x4 | 0x8);
  ini.SetString(L"PerformanceMeter", L"DlgPos", L"1,2,301,402");
  ini.SetInt(L"PerformanceMeter", L"GUI_Allowed", 0);
  ASSERT_TRUE(ini.Save(OvOSAL::detail::CommonProgramIni()));
  Add(L"DrawLine", L"GUI");
  Add(L"Blit", L"VideoEngine");
  CPerformanceDialog* monitor = CPerformanceDialog::GetInstance();
  // The settings must be on disk by now, because the first toggle creates the window and applies
  // the flags, position and hidden groups.
  monitor->ToggleVisible();
  ASSERT_NE(g_window, nullptr);
  EXPECT_TRUE(g_window->visible);
  EXPECT_EQ(monitor->GetFlags(), 0x2u | 0x8u) << "sorting by thread wins over sorting by group";
  EXPECT_EQ(g_window->rect.right, 301);
  EXPECT_EQ(monitor->GetDisplayList().size(), 1u) << "GUI is hidden";
  monitor->OnTimer();
  EXPECT_EQ(g_window->title, L"Performance: CPU Usage 12.3%");
  // One probe is listed, yet 40 rows arrive: 720 / 18 = 40, so the rest of the client area is
  // filled with empty rows.
  EXPECT_EQ(g_window->rows.size(), 40u);
  monitor->ToggleVisible();
  EXPECT_FALSE(g_window->visible);
  // Destroying the monitor stores the flags and the position and detaches the probes.
  g_window->rect = RECT{5, 6, 605, 606};
  // Destroying reads the rectangle back from the window, so the values just set there must appear
  // in the file. The flags are stored as loaded, without the dropped sort order: 0x2 | 0x8 = 0xA.
  CPerformanceDialog::DestroyInstance();
  EXPECT_EQ(probes[0]->GetName(), L"");
  OvOSAL::detail::IniText stored;
  ASSERT_TRUE(stored.Load(OvOSAL::detail::CommonProgramIni()));
  EXPECT_EQ(stored.GetString(L"PerformanceMeter", L"DlgPos", L""), L"5,6,605,606");
  EXPECT_EQ(stored.GetInt(L"PerformanceMeter", L"Flags", 0), 0xA);
}

// A null factory means that Create reports false, and toggling must cope with having no window.
TEST_F(PerformanceMonitor, WithoutWindowLayerThereIsNoWindow) {
  CPerformanceDialog::SetWindowFactory(nullptr);
  CPerformanceDialog* monitor = CPerformanceDialog::GetInstance();
  EXPECT_FALSE(monitor->Create());
  monitor->ToggleVisible();  // nothing to show, nothing breaks
  EXPECT_EQ(g_window, nullptr);
}

// Two dumps go to the same file. Searching for the head from position 1 skips the one at the
// start, so a match proves that a second dump follows.
TEST_F(PerformanceMonitor, DumpAppendsTimeStampAndCpuUsage) {
  std::wstring file = sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/profil.log");
  CPerformanceDialog* monitor = CPerformanceDialog::GetInstance();
  monitor->DumpToFile(file.c_str());
  monitor->DumpToFile(file.c_str());
  std::string text;
  ASSERT_TRUE(OvOSAL::detail::ReadWholeFile(file, text));
  const std::string head = "Dumping current state of PerformanceCounter to File \t\t";
  ASSERT_EQ(text.rfind(head, 0), 0u);
  EXPECT_EQ(text.find(head, 1) != std::string::npos, true) << "appended, not replaced";
  EXPECT_NE(text.find("Performance: CPU Usage 12.3% \t\t Dump finished\n\n\n"), std::string::npos);
  // "dd.mm.yyyy hh:mm:ss" after the head.
  std::string stamp = text.substr(head.size(), 19);
  // The stamp is 19 characters long, 10 for the date, a space and 8 for the time. Only the
  // separators are checked, as the digits depend on the clock.
  EXPECT_EQ(stamp[2], '.');
  EXPECT_EQ(stamp[5], '.');
  EXPECT_EQ(stamp[10], ' ');
  EXPECT_EQ(stamp[13], ':');
}

}  // namespace
