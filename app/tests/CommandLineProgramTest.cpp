// The switch "cfgentry" of the running program under Xvfb: started from a
// folder of its own, the program writes the entry it names into the
// installation configuration with its section, key and value as given (no
// part of them taken for a path of that folder), on a start with no other
// instance and when handed to a running one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"

namespace {

namespace fs = std::filesystem;

std::string FindFile(const std::string& home, const std::string& name) {
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(home, ec))
    if (entry.path().filename() == name) return entry.path().string();
  return {};
}

// Runs the program with the Windows command line `args` in the host folder
// `folder`; its process handle, or null.
HANDLE StartIn(std::wstring environment, const std::string& folder, const std::string& args) {
  std::wstring program = sonvera::win32::HostToMappedPath(SONVERA_PROGRAM_PATH);
  std::wstring command = L"\"" + program + L"\" " + sonvera::win32::Utf8ToWide(args);
  const std::wstring current = sonvera::win32::HostToMappedPath(folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                      environment.data(), current.c_str(), &startup, &info))
    return nullptr;
  CloseHandle(info.hThread);
  return info.hProcess;
}

// The sections of the installation configuration below `home`, one a line.
std::string Sections(const std::string& home) {
  const std::string ini = FindFile(home, "Installation.ini");
  if (ini.empty()) return "(no installation configuration)";
  return sonvera::testing::RunTool({"python3", "-c",
                                    "import configparser,sys\n"
                                    "raw=open(sys.argv[1],'rb').read()\n"
                                    "t=raw.decode('utf-16') if raw[:2] in (b'\\xff\\xfe',b'\\xfe\\xff') else "
                                    "raw.decode('cp1252')\n"
                                    "c=configparser.ConfigParser(strict=False,interpolation=None)\n"
                                    "c.optionxform=str\nc.read_string(t)\nprint('\\n'.join(c.sections()))",
                                    ini})
      .out;
}

// The entry's value once some installation configuration below `home`
// holds it (30 s at most); "<none>" or "<missing>" when it did not come.
std::string WaitForEntry(const std::string& home, const std::string& section, const std::string& key) {
  std::string value;
  for (int i = 0; i < 300; ++i) {
    value = apptest::IniValueBelow(home, section, key);
    if (value != "<none>" && value != "<missing>") break;
    Sleep(100);
  }
  return value;
}

}  // namespace

TEST(CommandLineProgram, AConfigEntryIsWrittenAsGivenWithoutAnotherInstance) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"python3"}));
  const std::string home = apptest::FreshHome("program-cfgentry-alone");
  const std::string folder = home + "/x";
  fs::create_directories(folder);
  const std::wstring environment =
      apptest::ProgramEnvironment(home, "CfgEntryAlone" + std::to_string(GetCurrentProcessId()));
  HANDLE process = StartIn(environment, folder, "-cfgentry Sec \"Key B\" \"C:\\Wert mit Blank\\\\\"");
  ASSERT_NE(process, nullptr);
  // The entry written, the program ends without a window.
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
  EXPECT_EQ(WaitForEntry(home, "Sec", "Key B"), "C:\\Wert mit Blank\\") << Sections(home);
  EXPECT_EQ(Sections(home).find(":\\"), std::string::npos) << "a section named after a path:\n" << Sections(home);
  EXPECT_TRUE(apptest::ProcessesOfHome(home).servers.empty());
}

TEST(CommandLineProgram, AConfigEntryHandedToTheRunningInstanceIsWrittenAsGiven) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"python3"}));
  const std::string home = apptest::FreshHome("program-cfgentry-handover");
  const std::string folder = home + "/x";
  fs::create_directories(folder);
  const std::wstring environment =
      apptest::ProgramEnvironment(home, "CfgEntryHandOver" + std::to_string(GetCurrentProcessId()));
  HANDLE running = apptest::StartProgram(environment);
  sonvera::testing::XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(running, home, &window));

  HANDLE second = StartIn(environment, folder, "-cfgentry Weiter Schluessel \"ein \\\"Wert\\\"\"");
  ASSERT_NE(second, nullptr);
  // The second process hands the entry over and ends.
  EXPECT_EQ(WaitForSingleObject(second, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(second);
  EXPECT_EQ(WaitForEntry(home, "Weiter", "Schluessel"), "ein \"Wert\"") << Sections(home);
  EXPECT_EQ(Sections(home).find(":\\"), std::string::npos) << "a section named after a path:\n" << Sections(home);

  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(apptest::FinishProgram(running), 0u);
}
