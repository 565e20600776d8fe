// The program itself, as a person starts it: each run in a home folder of
// its own, cold (nothing there yet) and warm, also killed in the middle of
// its start-up. Run under Xvfb, so its windows reach a real X server.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/AppTestSupport.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

// A process whose environment points Firebird at a folder below `root`:
// a private server of a program run there.
bool ServerRunsBelow(const std::string& root) {
  const std::string wanted = "FIREBIRD=" + root;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream in(entry.path() / "environ", std::ios::binary);
    std::string variable;
    while (std::getline(in, variable, '\0'))
      if (variable.rfind(wanted, 0) == 0) return true;
  }
  return false;
}

std::string ReadUtf16(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string out;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const unsigned c = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out.push_back(c < 128 ? static_cast<char>(c) : '?');
  }
  return out;
}

class Program : public ::testing::Test {
 protected:
  std::string Home(const std::string& name) {
    const std::string home = sonvera::testing::TestRoot() + "/program-" + name;
    fs::create_directories(home);
    return home;
  }
  // The program's environment: its home, the search path, the display.
  std::wstring Environment(const std::string& home) {
    std::wstring block;
    auto add = [&](const std::string& entry) {
      block += sonvera::win32::Utf8ToWide(entry);
      block.push_back(L'\0');
    };
    add("HOME=" + home);
    add("PATH=/usr/bin:/bin:/usr/sbin:/sbin");
    // A first start would wait for a person to answer its wizard.
    add("SONVERA_NO_FIRST_START_WIZARD=1");
    const std::wstring display = apptest::Env(L"DISPLAY");
    if (!display.empty()) add("DISPLAY=" + sonvera::win32::WideToUtf8(display));
    block.push_back(L'\0');
    return block;
  }
  HANDLE Start(const std::string& home, const std::string& args = "") {
    std::wstring program = sonvera::win32::HostToMappedPath(SONVERA_PROGRAM_PATH);
    std::wstring command = L"\"" + program + L"\"" + (args.empty() ? L"" : L" " + sonvera::win32::Utf8ToWide(args));
    std::wstring environment = Environment(home);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        environment.data(), nullptr, &startup, &info))
      return nullptr;
    CloseHandle(info.hThread);
    return info.hProcess;
  }
  DWORD Finish(HANDLE process, DWORD milliseconds = 120000) {
    if (WaitForSingleObject(process, milliseconds) != WAIT_OBJECT_0) {
      TerminateProcess(process, 99);
      WaitForSingleObject(process, 10000);
    }
    DWORD code = 999;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
  }
  DWORD Run(const std::string& home, const std::string& args = "") {
    HANDLE process = Start(home, args);
    return process != nullptr ? Finish(process) : 1000;
  }
  std::string StartupLog(const std::string& home) {
    for (const auto& entry : fs::recursive_directory_iterator(home))
      if (entry.path().filename() == "Application.log") return ReadUtf16(entry.path().string());
    return {};
  }
};

TEST_F(Program, ColdAndWarmStartsRunEveryStageAndEndWithoutAServer) {
  const std::string home = Home("cold");
  for (const char* start : {"cold", "warm"}) {
    SCOPED_TRACE(start);
    EXPECT_EQ(Run(home), 0u);
    const std::string log = StartupLog(home);
    for (const char* line : {"Load shortcuts and default values", "Validate and load skin elements",
                             "Register autostart services", "Load skin bitmaps", "The main window: not available"})
      EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("The start-up ends"), std::string::npos) << log;
    EXPECT_FALSE(ServerRunsBelow(home));
  }
  // The library the cold start created is a complete Firebird database.
  std::string database;
  for (const auto& entry : fs::recursive_directory_iterator(home))
    if (entry.path().filename() == "orvel.fdb") database = entry.path().string();
  ASSERT_FALSE(database.empty());
  const std::string script = home + "/count.sql";
  std::ofstream(script) << "select 'T=' || count(*) from rdb$relations where rdb$system_flag = 0;\n";
  auto isql = RunTool({"isql-fb", "-q", "-user", "SYSDBA", "-i", script, database});
  EXPECT_NE(isql.out.find("T=30"), std::string::npos) << isql.out << isql.err;
}

TEST_F(Program, OneShotSwitchesEndAtOnceWithoutTheLibrary) {
  const std::string home = Home("oneshot");
  EXPECT_EQ(Run(home, "-silent"), 0u);
  EXPECT_EQ(Run(home, "-debug"), 0u);
  bool debugIni = false, database = false;
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    debugIni |= entry.path().filename() == "debug.ini";
    database |= entry.path().filename() == "orvel.fdb";
  }
  EXPECT_TRUE(debugIni);
  EXPECT_FALSE(database);
  EXPECT_FALSE(ServerRunsBelow(home));
}

TEST_F(Program, KilledDuringItsStartUpLeavesNothingThatStopsTheNextStart) {
  for (DWORD delay : {30u, 150u, 400u, 900u}) {
    SCOPED_TRACE(delay);
    const std::string home = Home("killed-" + std::to_string(delay));
    HANDLE process = Start(home);
    ASSERT_NE(process, nullptr);
    Sleep(delay);
    TerminateProcess(process, 9);
    Finish(process);
    // The next start reaches its end (stopping a server the killed one left)
    // with its whole start-up, and leaves no server behind.
    EXPECT_EQ(Run(home), 0u);
    const std::string log = StartupLog(home);
    EXPECT_NE(log.find("The main window: not available"), std::string::npos) << log;
    // A server the killed start had begun may take its stop time to end
    // after the service reported it stopped; it must be gone within it.
    bool gone = false;
    for (int i = 0; i < 150 && !gone; ++i) {
      gone = !ServerRunsBelow(home);
      if (!gone) Sleep(100);
    }
    EXPECT_TRUE(gone);
  }
}

}  // namespace
