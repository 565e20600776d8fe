// The system facts against what the system's own tools report, the
// processor-load sampler on statistics files of our own, and the system
// monitor that shows the load.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>

#include "app/SystemInfo.h"
#include "foundation/OvOSVersionInfo.h"
#include "foundation/OvVersion.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/registry/Registry.h"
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

// The first processor's entry of /proc/cpuinfo, as the system reports it.
std::string CpuInfo(const char* key) {
  const std::string script =
      "import sys\n"
      "for line in open('/proc/cpuinfo'):\n"
      "  if not line.strip(): break\n"
      "  k,_,v=line.partition(':')\n"
      "  if k.strip()==sys.argv[1]: print(v.strip()); break\n";
  const auto r = sonvera::testing::RunTool({"python3", "-c", script, key});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string out = r.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(SystemFacts, TheProcessorAsTheSystemDescribesIt) {
  const std::string vendor = CpuInfo("vendor_id");
  EXPECT_EQ(GetProcessorVendor(), vendor.empty() ? L"unknown" : sonvera::win32::Utf8ToWide(vendor));
  std::wstring identifier = L"<unchanged>", name = L"<unchanged>";
  GetProcessorIdentifier(identifier, name);
  const std::string model = CpuInfo("model name");
  if (!model.empty()) {
    EXPECT_EQ(name, sonvera::win32::Utf8ToWide(model));
  }
  EXPECT_FALSE(identifier.empty());
  EXPECT_EQ(identifier.front() != L' ' && identifier.back() != L' ', true);
  const std::string mhz = CpuInfo("cpu MHz");
  if (!mhz.empty()) {
    EXPECT_NEAR(static_cast<double>(GetProcessorMHz()), std::strtod(mhz.c_str(), nullptr), 1000.0);
  }
  const std::wstring architecture = GetOSArchitectureName();
  EXPECT_TRUE(architecture == L"x86" || architecture == L"x64") << std::string(architecture.begin(), architecture.end());
}

class RegistryFacts : public ::testing::Test {
 protected:
  static void SetString(HKEY root, const std::wstring& key, const wchar_t* name, const wchar_t* value) {
    ASSERT_EQ(::RegSetKeyValueW(root, key.c_str(), name, REG_SZ, value,
                                static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  static void SetDword(HKEY root, const std::wstring& key, const wchar_t* name, DWORD value) {
    ASSERT_EQ(::RegSetKeyValueW(root, key.c_str(), name, REG_DWORD, &value, sizeof(value)), ERROR_SUCCESS);
  }
  static void MakeKey(HKEY root, const std::wstring& key) {
    HKEY made = nullptr;
    ASSERT_EQ(::RegCreateKeyW(root, key.c_str(), &made), ERROR_SUCCESS);
    ::RegCloseKey(made);
  }
};

TEST_F(RegistryFacts, BrowserAndDotNetVersions) {
  const std::wstring ie = L"SOFTWARE\\Microsoft\\Internet Explorer\\Version Vector";
  const std::wstring ndp = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP";
  ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, ie.c_str());
  ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, ndp.c_str());
  EXPECT_EQ(GetInternetExplorerVersion(), L"");
  std::list<OvOSAL::OvVersion> none;
  GetDotNetVersions(none);
  EXPECT_TRUE(none.empty());

  SetString(HKEY_LOCAL_MACHINE, ie, L"IE", L"8.0000");
  EXPECT_EQ(GetInternetExplorerVersion(), L"8.0000");
  SetString(HKEY_LOCAL_MACHINE, ndp + L"\\v2.0.50727", L"Version", L"2.0.50727.4927");
  MakeKey(HKEY_LOCAL_MACHINE, ndp + L"\\v4");
  std::list<OvOSAL::OvVersion> versions;
  GetDotNetVersions(versions);
  ASSERT_EQ(versions.size(), 2u);
  std::vector<OvOSAL::OvVersion> list(versions.begin(), versions.end());
  // Either enumeration order: one of each.
  if (list[0].GetVersion(OvOSAL::OvVersion::eMajor) == 4) std::swap(list[0], list[1]);
  EXPECT_TRUE(list[0] == OvOSAL::OvVersion(2, 0, 50727, 4927));
  EXPECT_TRUE(list[1] == OvOSAL::OvVersion(4, 0, 0, 0));
  ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, ie.c_str());
  ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, ndp.c_str());
}

TEST_F(RegistryFacts, TheRecycleBinOfAllDrives) {
  const unsigned long major = OvOSAL::OvOSVersionInfo().GetOSVersion().GetVersion(OvOSAL::OvVersion::eMajor);
  if (major == 4 || major == 5) GTEST_SKIP() << "the per-drive settings are not read on this version";
  const std::wstring volume = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket\\Volume";
  struct Case {
    const char* what;
    std::vector<int> drives;  // NukeOnDelete per drive, -1: no value
    int state;
  } cases[] = {
      {"no key", {}, 1},
      {"all use the bin", {0, 0}, 1},
      {"one deletes at once, one uses the bin", {1, 0}, 2},
      {"all delete at once", {1, 1, -1}, 0},
      {"values missing", {-1}, 1},
  };
  for (const auto& c : cases) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, volume.c_str());
    if (!c.drives.empty()) MakeKey(HKEY_CURRENT_USER, volume);
    for (size_t i = 0; i < c.drives.size(); ++i) {
      const std::wstring drive = volume + L"\\{drive-" + std::to_wstring(i) + L"}";
      MakeKey(HKEY_CURRENT_USER, drive);
      if (c.drives[i] >= 0) SetDword(HKEY_CURRENT_USER, drive, L"NukeOnDelete", static_cast<DWORD>(c.drives[i]));
    }
    EXPECT_EQ(GetRecycleBinState(), c.state) << c.what;
  }
  ::RegDeleteTreeW(HKEY_CURRENT_USER, volume.c_str());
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
