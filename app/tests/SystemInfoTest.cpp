// The system facts against what the system's own tools report, the
// processor-load sampler on statistics files of our own, and the system
// monitor that shows the load.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>

#include "app/SystemInfo.h"
#include "app/tests/AppDialogsSupport.h"

using namespace appdlg_test;
using sonvera::controls::tests::raw::TextOf;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

long ToolNumber(const std::vector<std::string>& argv) {
  const auto r = sonvera::testing::RunTool(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return std::strtol(r.out.c_str(), nullptr, 10);
}

TEST(SystemFacts, NominalMemorySizes) {
  const uint32_t cases[][2] = {{222, 222},   {223, 256},   {260, 256},   {261, 261},   {380, 384},
                               {1000, 1024}, {1030, 1024}, {1500, 1536}, {2000, 2048}, {3000, 3072},
                               {3500, 4096}, {4100, 4096}, {4101, 4101}, {8191, 8191}};
  for (const auto& c : cases) EXPECT_EQ(NominalMemoryMB(c[0]), c[1]) << c[0];
}

TEST(SystemFacts, ProcessorsAndMemoryAsTheSystemReportsThem) {
  EXPECT_EQ(static_cast<long>(GetProcessorCount()), ToolNumber({"getconf", "_NPROCESSORS_ONLN"}));
  const auto total = sonvera::testing::RunTool(
      {"python3", "-c",
       "import re;print(int(re.search(r'MemTotal:\\s+(\\d+)',open('/proc/meminfo').read()).group(1))//1024)"});
  ASSERT_EQ(total.exitCode, 0) << total.err;
  const long measured = std::strtol(total.out.c_str(), nullptr, 10);
  EXPECT_LE(std::labs(static_cast<long>(GetPhysicalMemoryMB(false)) - measured), 1);
  EXPECT_EQ(GetPhysicalMemoryMB(true), NominalMemoryMB(GetPhysicalMemoryMB(false)));
  EXPECT_FALSE(GetProcessorVendor().empty());
}

TEST(SystemFacts, TheFirstProcessorOfCpuInfo) {
  const std::string text =
      "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\n"
      "model name\t:   Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz  \nstepping\t: 10\ncpu MHz\t\t: 3191.998\n\n"
      "processor\t: 1\nvendor_id\t: Other\ncpu MHz\t\t: 800.000\n";
  const CpuInfoFacts facts = ParseCpuInfo(text);
  EXPECT_EQ(facts.vendor, L"GenuineIntel");
  EXPECT_EQ(facts.name, L"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
  EXPECT_EQ(facts.identifier, L"Family 6 Model 158 Stepping 10");
  EXPECT_EQ(facts.mhz, 3192u);
  const CpuInfoFacts none = ParseCpuInfo("processor : 0\n");
  EXPECT_EQ(none.mhz, 0u);
  EXPECT_TRUE(none.vendor.empty());
  EXPECT_TRUE(none.identifier.empty());
}

void WriteStat(const std::string& file, const std::string& cpu) {
  std::ofstream(file) << "cpu  " << cpu << "\ncpu0 " << cpu << "\nintr 1 2 3\n";
}

TEST(CpuUsage, TheLoadOfEachIntervalFromTheStatistics) {
  const std::string stat = HostPath("stat");
  WriteStat(stat, "100 0 100 800 0 0 0 0 0 0");
  CCpuUsage usage(stat);
  ASSERT_TRUE(usage.IsValid());
  struct Step {
    const char* cpu;  // null: the file is gone
    double load;
  } steps[] = {
      {"150 0 150 900 0 0 0 0 0 0", 50.0},     // 100 busy of 200
      {"150 0 150 1000 0 0 0 0 0 0", 0.0},     // idle throughout
      {"151 0 150 2999 0 0 0 0 0 0", 0.0},     // 0.05 % counts as idle
      {"251 0 150 3099 100 0 0 0 0 0", 33.3},  // waiting for input is idle time
      {nullptr, 33.3},                         // a failed sample keeps the last load
  };
  for (const auto& s : steps) {
    if (s.cpu != nullptr) WriteStat(stat, s.cpu);
    else std::filesystem::remove(stat);
    EXPECT_NEAR(usage.GetLoad(), s.load, 0.05) << (s.cpu ? s.cpu : "gone");
  }
  CCpuUsage missing(HostPath("no-stat"));
  EXPECT_FALSE(missing.IsValid());
  EXPECT_EQ(missing.GetLoad(), -1.0);
  CCpuUsage system;
  EXPECT_TRUE(system.IsValid());
  const double load = system.GetLoad();
  EXPECT_GE(load, 0.0);
  EXPECT_LE(load, 100.0);
  system.Close();
  EXPECT_EQ(system.GetLoad(), -1.0);
}

class SystemMonitorTest : public DialogTest {};

TEST_F(SystemMonitorTest, ShowsTheLoadFiveTimesASecond) {
  const std::string stat = HostPath("monitor-stat");
  WriteStat(stat, "100 0 100 800 0 0 0 0 0 0");
  CCpuUsage usage(stat);
  CSystemMonitorDlg dialog(nullptr, usage);
  std::wstring first, later;
  std::vector<std::function<void(HWND)>> steps;
  steps.push_back([&](HWND d) {
    first = TextOf(::GetDlgItem(d, CSystemMonitorDlg::IDC_CPU_VALUE));
    WriteStat(stat, "175 0 100 825 0 0 0 0 0 0");
  });
  for (int i = 0; i < 10000; ++i)
    steps.push_back([&](HWND d) {
      if (!later.empty()) return;
      const std::wstring text = TextOf(::GetDlgItem(d, CSystemMonitorDlg::IDC_CPU_VALUE));
      if (text != L"---") {
        later = text;
        ClickItem(d, IDOK);
      } else {
        ::Sleep(1);
      }
    });
  main.Script(steps);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(first, L"---");
  EXPECT_EQ(later, L"75.0%");
}

}  // namespace
