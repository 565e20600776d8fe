// The logging set-up is checked in copies of this test program placed in
// private folders, each with or without a configuration file beside it;
// every copy runs once as a child that logs and ends.

#include "foundation/OvLog4CPlus.h"

#include <gtest/gtest.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/loggingmacros.h>

#include <cstdlib>
#include <string>

#include "foundation/detail/ConfigFolders.h"
#include "foundation/detail/IniText.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/system/Environment.h"

namespace {

using OvOSAL::detail::CreateFolderTree;
using OvOSAL::detail::FileExists;
using OvOSAL::detail::ReadWholeFile;

std::string Read(const std::wstring& path) {
  std::string bytes;
  ReadWholeFile(path, bytes);
  return bytes;
}

// ASSERT_NE leaves only this helper when the file cannot be created; the calling test goes on and
// fails at its own checks. GENERIC_WRITE with CREATE_ALWAYS replaces older content, and closing
// the handle before returning lets the child open the file.
void Write(const std::wstring& path, const std::string& text) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(f);
}

// The appender is given its file by host path, so the mapped form has to be turned back first. The
// Create purpose is used because the log does not exist yet when the configuration is written.
std::string Host(const std::wstring& mapped) {
  std::string host;
  sonvera::win32::MapToHostPath(mapped, sonvera::win32::MapPurpose::Create, host);
  return host;
}

// A configuration with a real file appender.
std::string FileConfig(const std::wstring& logFile) {
  // The root logs from TRACE up, so the set-up's own trace message lands in the file too. The
  // pattern puts level, logger name and message on one line, as in "ERROR
  // Webradio.Timeshift.Mp3.ReadTimeShiftData an error", which is the text the parent looks for.
  return "log4cplus.rootLogger=TRACE, F\n"
         "log4cplus.appender.F=log4cplus::FileAppender\n"
         "log4cplus.appender.F.File=" + Host(logFile) + "\n"
         "log4cplus.appender.F.layout=log4cplus::PatternLayout\n"
         "log4cplus.appender.F.layout.ConversionPattern=%p %c %m%n\n";
}

// In an ordinary run the variable is unset and this test skips itself. Only a copy started by
// RunCopy goes on to log, and its exit code 0 tells the parent that it got to the end.
TEST(OvLog4CPlusChild, Run) {
  if (!std::getenv("LOG4CPLUS_CHILD")) GTEST_SKIP() << "child side of the logging tests";
  log4cplus::Logger logger = ovlog4cplus::OvLog4CPlus::GetLogger("Webradio.Timeshift.Mp3.ReadTimeShiftData");
  LOG4CPLUS_INFO(logger, "hello from the child");
  LOG4CPLUS_ERROR(logger, "an error");
  // Shutdown closes the appenders and must come before _Exit, which runs no destructors or exit
  // handlers and need not flush open streams. Leaving through _Exit also means the child never
  // returns to the test runner.
  log4cplus::Logger::shutdown();
  std::_Exit(0);
}

// The three paths are mapped Windows forms, ready for the Win32 calls; one that goes into a
// configuration has to pass through Host first.
struct Copy {
  std::wstring folder;
  std::wstring program;
  std::wstring output;  // the child's standard output
};

// Copies this program into its own folder.
Copy MakeCopy(const std::string& name) {
  // Nothing makes the folder name unique, so each test passes a name of its own; a shared one
  // would let one test's configuration decide another's result.
  Copy c;
  c.folder = sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot()) + L"\\" +
             sonvera::win32::Utf8ToWide(name);
  EXPECT_TRUE(CreateFolderTree(c.folder));
  wchar_t self[2048] = {};
  GetModuleFileNameW(nullptr, self, 2048);
  // The copy has no extension, so the configuration belonging to it is "logprog.log.cfg".
  c.program = c.folder + L"\\logprog";
  EXPECT_TRUE(CopyFileW(self, c.program.c_str(), FALSE)) << GetLastError();
  c.output = c.folder + L"\\stdout.txt";
  return c;
}

// Runs the copy to its end and returns its exit code, or 0xFFFFFFFF if it did not start. The
// current folder is separate from the program's folder so that a test can tell which of the two is
// searched for a configuration.
DWORD RunCopy(const Copy& c, const std::wstring& currentFolder) {
  HANDLE out = CreateFileW(c.output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION process{};
  // The quotes keep a program path with spaces together as one argument. The text sits in a local
  // string because CreateProcessW wants a writable command line, and the filter keeps the child
  // from running the parent tests again.
  std::wstring commandLine = L"\"" + c.program + L"\" --gtest_filter=OvLog4CPlusChild.Run";
  // The variable is set just long enough to be captured in the environment block. It is removed
  // again below, otherwise OvLog4CPlusChild.Run would take this process for a child and end it.
  SetEnvironmentVariableW(L"LOG4CPLUS_CHILD", L"1");
  LPWCH environment = GetEnvironmentStringsW();
  // The block holds wide characters, which CreateProcessW has to be told through
  // CREATE_UNICODE_ENVIRONMENT. It is freed only after the call has used it.
  BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                environment, currentFolder.c_str(), &startup, &process);
  FreeEnvironmentStringsW(environment);
  SetEnvironmentVariableW(L"LOG4CPLUS_CHILD", nullptr);
  CloseHandle(out);
  EXPECT_TRUE(started) << GetLastError();
  if (!started) return 0xFFFFFFFF;
  // A child still running after 60 seconds fails here, and the exit code read next is then
  // STILL_ACTIVE (259), so the caller's comparison with 0 fails as well.
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return code;
}

TEST(OvLog4CPlusSetUp, ConfigurationBesideTheProgramIsUsed) {
  Copy c = MakeCopy("with-config");
  std::wstring log = c.folder + L"\\out.log";
  Write(c.folder + L"\\logprog.log.cfg", FileConfig(log));
  ASSERT_EQ(RunCopy(c, c.folder), 0u);
  std::string text = Read(log);
  // The set-up reports the configuration it used through a logger of its own. The message breaks
  // after "using ", so the path is expected at the start of the next line.
  EXPECT_NE(text.find("TRACE ovlog4cplus log4cplus: Logging configured using \n" +
                      sonvera::win32::WideToUtf8(c.folder) + "\\logprog.log.cfg\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("INFO Webradio.Timeshift.Mp3.ReadTimeShiftData hello from the child\n"), std::string::npos);
  EXPECT_NE(text.find("ERROR Webradio.Timeshift.Mp3.ReadTimeShiftData an error\n"), std::string::npos);
}

// Current folder and program folder differ here. Both file names that might be picked up are
// planted in the current folder, and each would write injected.log, so the absence of that file
// shows that neither was used.
TEST(OvLog4CPlusSetUp, WithoutConfigurationNothingIsLoggedAnywhere) {
  Copy c = MakeCopy("no-config");
  // A configuration in the current folder must not be taken.
  std::wstring current = c.folder + L"\\current";
  ASSERT_TRUE(CreateFolderTree(current));
  std::wstring injected = current + L"\\injected.log";
  Write(current + L"\\log4cplus.cfg", FileConfig(injected));
  Write(current + L"\\logprog.log.cfg", FileConfig(injected));
  ASSERT_EQ(RunCopy(c, current), 0u);
  EXPECT_FALSE(FileExists(injected));
  std::string console = Read(c.output);
  EXPECT_EQ(console.find("hello from the child"), std::string::npos) << console;
  EXPECT_EQ(console.find("an error"), std::string::npos) << console;
}

// A check for mere existence of the name would accept this folder; the child must end normally and
// stay as silent as with no configuration.
TEST(OvLog4CPlusSetUp, ConfigurationNameThatIsAFolderCountsAsMissing) {
  Copy c = MakeCopy("folder-config");
  ASSERT_TRUE(CreateFolderTree(c.folder + L"\\logprog.log.cfg"));
  ASSERT_EQ(RunCopy(c, c.folder), 0u);
  std::string console = Read(c.output);
  EXPECT_EQ(console.find("hello from the child"), std::string::npos) << console;
}

// The suffix is added to the full program name and replaces nothing: a program "logprog" gives
// "logprog.log.cfg" in the same folder.
TEST(OvLog4CPlusSetUp, ConfigurationFileIsNamedAfterTheProgram) {
  wchar_t self[2048] = {};
  GetModuleFileNameW(nullptr, self, 2048);
  EXPECT_EQ(ovlog4cplus::OvLog4CPlus::ConfigurationFile(), std::wstring(self) + L".log.cfg");
}

TEST(OvLog4CPlusSetUp, EmptyConfiguratorSwitchesTheRootOff) {
  // A hierarchy of its own keeps configure() from switching off logging for the rest of this test
  // program.
  log4cplus::Hierarchy hierarchy;
  ovlog4cplus::EmptyConfigurator configurator(hierarchy);
  // The keys carry no "log4cplus." prefix here, unlike the lines of a configuration file.
  EXPECT_EQ(configurator.getProperties().getProperty(LOG4CPLUS_TEXT("rootLogger")), "OFF, STDOUT");
  EXPECT_EQ(configurator.getProperties().getProperty(LOG4CPLUS_TEXT("appender.STDOUT")),
            "log4cplus::ConsoleAppender");
  configurator.configure();
  EXPECT_EQ(hierarchy.getRoot().getLogLevel(), log4cplus::OFF_LOG_LEVEL);
  // A logger without a level of its own takes the root's. OFF lies above FATAL, so even fatal
  // messages are refused.
  EXPECT_FALSE(hierarchy.getInstance("any").isEnabledFor(log4cplus::FATAL_LOG_LEVEL));
}

}  // namespace
