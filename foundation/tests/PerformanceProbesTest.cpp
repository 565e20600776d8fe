/*
 * Checks a table of performance probes from two sides: its fixed contents, read in this process,
 * and the probes registered at run time, read in a child process. The child is this same
 * executable started with a gtest filter that picks one case; PERF_CHILD_OUT gives it the path of
 * its result file and also marks it as the child. The parent waits for it to end and then reads
 * the file line by line, so the writes in the child and the reads in the parent must keep the same
 * order.
 */
#include "foundation/PerformanceProbes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "foundation/PerformanceDialog.h"
#include "foundation/PerformanceMeter.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/system/Environment.h"

namespace {

TEST(PerformanceProbes, TableHolds103ProbesIn14Groups) {
  std::map<std::wstring, int> perGroup;
  int totals = 0;
  for (int i = 0; i < ePerf_Count; ++i) {
    const PerformanceProbeDefinition& d = GetPerformanceProbeDefinition(static_cast<EPerformanceProbe>(i));
    // A group seen for the first time starts at 0, so the size of the map is the number of
    // different groups.
    ++perGroup[d.group];
    totals += d.total ? 1 : 0;
  }
  EXPECT_EQ(ePerf_Count, 103);
  EXPECT_EQ(totals, 26);
  EXPECT_EQ(perGroup.size(), 14u);
  EXPECT_EQ(perGroup[L"VideoEngine"], 26);
  EXPECT_EQ(perGroup[L"Explorer"], 16);
  EXPECT_EQ(perGroup[L"UserMode"], 1);
  // The enumerator ends in 2 but the shown name does not, so names alone do not tell probes apart.
  const PerformanceProbeDefinition& second = GetPerformanceProbeDefinition(ePerf_VideoEngine_GetFrame2);
  EXPECT_STREQ(second.name, L"GetFrame");
  EXPECT_EQ(GetPerformanceProbeDefinition(ePerf_VideoEngine_DrawLine).windowSize, 2000);
}

TEST(PerformanceProbesChild, Run) {
  const char* out = std::getenv("PERF_CHILD_OUT");
  // In a normal run the variable is unset and the case skips, so it does not reach the _Exit
  // below, which would end the whole test program.
  if (!out) GTEST_SKIP() << "child side of the probe-table test";
  CPerformanceDialog* monitor = CPerformanceDialog::GetInstance();
  std::ofstream o(out);
  monitor->RebuildList();
  o << monitor->GetDisplayList().size() << "\n";
  std::wstring text;
  PerformanceProbe(ePerf_CoverCache_DrawCover).Format(text);
  o << sonvera::win32::WideToUtf8(text) << "\n";
  PerformanceProbe(ePerf_UserMode_PaintVideo).Format(text);
  o << sonvera::win32::WideToUtf8(text) << "\n";
  monitor->OnCommand(CPerformanceDialog::kCmdMainMetersOnly);
  monitor->RebuildList();
  for (CAsynchPerformanceMeter* probe : monitor->GetDisplayList())
    o << sonvera::win32::WideToUtf8(probe->GetName()) << "\n";
  // _Exit flushes no C++ streams and runs no destructors, so the results reach the file only
  // through this close.
  o.close();
  std::_Exit(0);
}

TEST(PerformanceProbes, RegisteredBeforeMainAndMainMetersShowOnlyPaintVideo) {
  // A fresh process: there every probe of the table is registered.
  std::string out = sonvera::testing::TestRoot() + "/perf-child.txt";
  SetEnvironmentVariableW(L"PERF_CHILD_OUT", sonvera::win32::Utf8ToWide(out).c_str());
  wchar_t self[2048] = {};
  GetModuleFileNameW(nullptr, self, 2048);
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --gtest_filter=PerformanceProbesChild.Run";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The block is a copy of the environment, so the variable has to be set before it is taken; it
  // is removed from this process again once the child has its own.
  LPWCH environment = GetEnvironmentStringsW();
  BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                                environment, nullptr, &startup, &process);
  FreeEnvironmentStringsW(environment);
  SetEnvironmentVariableW(L"PERF_CHILD_OUT", nullptr);
  ASSERT_TRUE(started);
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  std::ifstream in(out);
  std::string all, line;
  std::getline(in, all);
  EXPECT_EQ(all, "103");
  std::getline(in, line);
  EXPECT_EQ(line, "DrawCover           \t[TOT 0000]: no results");
  std::getline(in, line);
  EXPECT_EQ(line, "PaintVideo          \t[FIX 25]: no results");
  std::vector<std::string> names;
  while (std::getline(in, line)) names.push_back(line);
  EXPECT_EQ(names, std::vector<std::string>{"PaintVideo"});
}

}  // namespace
