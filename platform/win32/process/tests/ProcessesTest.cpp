/*
 * Runs the Win32 process calls against real child processes on a POSIX host and checks exit codes,
 * error codes, handles and what the child received. Most tests build a command line with
 * ChildCommandLine, pass it to Start and read the outcome from a Started, whose destructor closes
 * the handles. The child is this same test program, told by "--process-child" which small task to
 * do. A child that has something to report writes it to a file in the test folder, so a test waits
 * with ExitCodeAfterEnd before it reads that file.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/system/Environment.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/CommandLine.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/tests/ChildProcess.h"
#include "platform/win32/process/tests/WaitHelpers.h"

using namespace std::chrono_literals;
using namespace sonvera::win32;
using sonvera::testing::ChildCommandLine;
using sonvera::testing::ReadEntries;
using sonvera::testing::WaitSignaled;

// POSIX leaves this declaration to the program. The posix_spawn call below needs it to pass on the
// host environment.
extern char** environ;

namespace {

// The Windows form of the test folder, with a trailing backslash.
std::wstring WindowsTempFolder();

// Creates the folder on each call, so a test can write to the path at once. The named file is
// neither created nor cleared, so a file from an earlier run may still be there.
std::string TempPath(const std::string& name) {
  std::string folder = sonvera::testing::TestRoot() + "/process";
  std::filesystem::create_directories(folder);
  return folder + "/" + name;
}

std::wstring WindowsTempFolder() {
  std::string folder = TempPath("x");
  // The path ends in "/x"; dropping those two characters leaves the folder itself, which is mapped
  // before the backslash is added.
  return HostToMappedPath(folder.substr(0, folder.size() - 2)) + L"\\";
}

// Owns the handles of one started process. The info starts zeroed, so after a failed start the
// destructor has nothing to close. Start fills it by reference, because a copy would close the
// same handles twice.
struct Started {
  PROCESS_INFORMATION info{};
  bool ok = false;
  DWORD error = 0;
  ~Started() {
    if (info.hProcess) CloseHandle(info.hProcess);
    if (info.hThread) CloseHandle(info.hThread);
  }
};

// The command line is taken by value because CreateProcessW wants a buffer it may write to. An
// empty string is passed on as null.
void Start(Started& s, std::wstring commandLine, DWORD flags = 0, LPVOID environment = nullptr,
           LPCWSTR folder = nullptr, LPCWSTR application = nullptr, STARTUPINFOW* startup = nullptr,
           BOOL inherit = FALSE) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  // Cleared so that the error read below belongs to this call. It means something only when ok is
  // false.
  SetLastError(0);
  s.ok = CreateProcessW(application, commandLine.empty() ? nullptr : commandLine.data(), nullptr, nullptr, inherit,
                        flags, environment, folder, startup ? startup : &si, &s.info);
  s.error = GetLastError();
}

// Waits first, because a running process would report STILL_ACTIVE instead of its own code. If the
// code cannot be read, 0xDEAD stays and the caller's comparison fails too.
DWORD ExitCodeAfterEnd(HANDLE process) {
  EXPECT_TRUE(WaitSignaled(process, 30s));
  DWORD code = 0xDEAD;
  EXPECT_TRUE(GetExitCodeProcess(process, &code));
  return code;
}

}  // namespace

TEST(ProcessCreate, ArgumentsArriveIntact) {
  std::string out = TempPath("args");
  // The first entry tells the child where to write and is not part of its record, so the expected
  // list starts at index 1. The rest are the hard cases for quoting: an empty argument, an inner
  // quote, a tab, and a trailing backslash that would escape the closing quote if it were not
  // doubled.
  std::vector<std::wstring> arguments = {
      Utf8ToWide(out), L"plain", L"with space", L"", L"quote\"in", L"C:\\dir with space\\", L"back\\\\slash",
      L"Gr\u00FC\u00DFe", L"a\tb",
  };
  Started s;
  Start(s, ChildCommandLine("args", arguments));
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_NE(s.info.dwProcessId, 0u);
  // On Linux the first thread of a process has the process id as its own id, so both ids agree
  // here.
  EXPECT_EQ(s.info.dwThreadId, s.info.dwProcessId);
  EXPECT_EQ(ExitCodeAfterEnd(s.info.hProcess), 0u);
  std::vector<std::string> expected;
  for (size_t i = 1; i < arguments.size(); ++i) expected.push_back(WideToUtf8(arguments[i]));
  EXPECT_EQ(ReadEntries(out), expected);
}

TEST(ProcessCreate, HandWrittenCommandLineIsSplitByTheWindowsRules) {
  std::string out = TempPath("hand");
  // Written the way a Windows caller writes it: "\"%s\" %s".
  std::wstring line = L"\"" + sonvera::testing::SelfWindowsPath() + L"\" --process-child args \"" +
                      Utf8ToWide(out) + L"\" a\\\\\"b c\" \"say \\\"hi\\\"\" x\\y";
  Started s;
  Start(s, line);
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(ExitCodeAfterEnd(s.info.hProcess), 0u);
  // Two backslashes before a quote give one backslash, and the quote then opens a quoted part, so
  // a\\"b c" arrives as a\b c. A backslash before a quote gives a plain quote, and one before any
  // other character stays as it is, as in x\y.
  EXPECT_EQ(ReadEntries(out), (std::vector<std::string>{"a\\b c", "say \"hi\"", "x\\y"}));
}

TEST(ProcessCreate, ExitCodesComeBack) {
  // 255 is the largest code that fits in the eight bits a POSIX exit status keeps.
  for (int code : {0, 1, 42, 255}) {
    Started s;
    Start(s, ChildCommandLine("exit", {std::to_wstring(code)}));
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(ExitCodeAfterEnd(s.info.hProcess), static_cast<DWORD>(code));
    // The primary thread ends with the process and reports the same code.
    EXPECT_TRUE(WaitSignaled(s.info.hThread, 30s));
    DWORD threadCode = 0;
    EXPECT_TRUE(GetExitCodeThread(s.info.hThread, &threadCode));
    EXPECT_EQ(threadCode, static_cast<DWORD>(code));
  }
}

TEST(ProcessCreate, SignalsBecomeWindowsStatuses) {
  // A child killed by a signal has no exit code of its own, so one is chosen from the signal: a
  // bad memory access gives the Windows access violation status, and SIGABRT gives 3, the code of
  // abort() in the Windows C runtime.
  struct Case {
    int signal;
    DWORD code;
  } cases[] = {{SIGSEGV, 0xC0000005u}, {SIGABRT, 3u}, {SIGTERM, 1u}};
  for (const Case& c : cases) {
    Started s;
    Start(s, ChildCommandLine("signal", {std::to_wstring(c.signal)}));
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(ExitCodeAfterEnd(s.info.hProcess), c.code) << "signal " << c.signal;
  }
}

TEST(ProcessCreate, StillActiveThenTerminatedWithTheGivenCode) {
  Started s;
  Start(s, ChildCommandLine("sleep"));
  ASSERT_TRUE(s.ok) << s.error;
  DWORD code = 0;
  // Reading the code of a running process succeeds; STILL_ACTIVE is the answer, not an error.
  ASSERT_TRUE(GetExitCodeProcess(s.info.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_FALSE(WaitSignaled(s.info.hProcess, 0ms));
  EXPECT_TRUE(TerminateProcess(s.info.hProcess, 77));
  EXPECT_EQ(ExitCodeAfterEnd(s.info.hProcess), 77u);
  // The handle is still valid, but the process has already ended, so a second termination is
  // refused and the code stays 77.
  SetLastError(0);
  EXPECT_FALSE(TerminateProcess(s.info.hProcess, 1));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  FILETIME created, exited, kernel, user;
  ASSERT_TRUE(GetProcessTimes(s.info.hProcess, &created, &exited, &kernel, &user));
  // FILETIME counts steps of 100 ns from the year 1601, and its high half grows by one about every
  // seven minutes. A present-day exit time therefore never has zero there.
  EXPECT_NE(exited.dwHighDateTime, 0u);
}

TEST(ProcessCreate, SuspendedChildRunsOnlyAfterResume) {
  std::string out = TempPath("touched");
  // A file left by an earlier run would make the check before the resume fail.
  std::filesystem::remove(out);
  Started s;
  Start(s, ChildCommandLine("touch", {Utf8ToWide(out)}), CREATE_SUSPENDED);
  ASSERT_TRUE(s.ok) << s.error;
  // Gives a child that was not really held back the time to create the file, so the next check can
  // notice it.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(std::filesystem::exists(out));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(s.info.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // Each call returns the count from before the call. The child starts at 1, the suspend returns 1
  // and makes it 2, the first resume returns 2, and the second returns 1 and brings it to 0, which
  // lets the child run.
  EXPECT_EQ(SuspendThread(s.info.hThread), 1u);
  EXPECT_EQ(ResumeThread(s.info.hThread), 2u);
  EXPECT_EQ(ResumeThread(s.info.hThread), 1u);
  EXPECT_EQ(ExitCodeAfterEnd(s.info.hProcess), 0u);
  EXPECT_TRUE(std::filesystem::exists(out));
}

TEST(ProcessCreate, SuspendedChildCanBeTerminated) {
  Started s;
  Start(s, ChildCommandLine("sleep"), CREATE_SUSPENDED);
  ASSERT_TRUE(s.ok) << s.error;
  // The child was never resumed, so the termination must take effect while it is still held at its
  // start, and must still deliver the given code.
  EXPECT_TRUE(TerminateProcess(s.info.hProcess, 9));
  EXPECT_EQ(ExitCodeAfterEnd(s.info.hProcess), 9u);
}

// The resume of a child that ended while it was suspended (its end of the
// start gate is gone) is a call that does nothing, not a broken pipe that
// ends the caller.
TEST(ProcessCreate, AResumeAfterTheSuspendedChildEndedLeavesTheCallerRunning) {
  Started s;
  Start(s, ChildCommandLine("sleep"), CREATE_SUSPENDED);
  ASSERT_TRUE(s.ok) << s.error;
  ASSERT_TRUE(TerminateProcess(s.info.hProcess, 9));
  // Waiting for the end makes sure that the resume below meets a child that is gone instead of
  // racing with its end.
  ASSERT_EQ(ExitCodeAfterEnd(s.info.hProcess), 9u);
  ResumeThread(s.info.hThread);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(s.info.hProcess, &code));
  EXPECT_EQ(code, 9u) << "the ended child stays ended";
}

TEST(ProcessCreate, CurrentFolderIsMapped) {
  // The space in the name checks that the folder is passed on whole and not split like a command
  // line.
  std::string folder = TempPath("work folder");
  std::filesystem::create_directories(folder);
  std::string out = TempPath("cwd");
  std::wstring windowsFolder = HostToMappedPath(folder);
  Started s;
  Start(s, ChildCommandLine("cwd", {Utf8ToWide(out)}), 0, nullptr, windowsFolder.c_str());
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(ExitCodeAfterEnd(s.info.hProcess), 0u);
  // The expected path has its symbolic links resolved, as a working folder read back from the
  // system has none.
  EXPECT_EQ(ReadEntries(out), std::vector<std::string>{std::filesystem::canonical(folder).string()});

  Started missing;
  // The program itself exists, so the failure can only come from the folder, and ERROR_DIRECTORY
  // tells the caller so.
  std::wstring nowhere = windowsFolder + L"\\missing";
  Start(missing, ChildCommandLine("exit", {L"0"}), 0, nullptr, nowhere.c_str());
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, ERROR_DIRECTORY);
}

TEST(ProcessCreate, EnvironmentBlockReplacesTheEnvironment) {
  std::string out = TempPath("env");
  struct Case {
    bool wide;
  } cases[] = {{true}, {false}};
  for (const Case& c : cases) {
    Started s;
    if (c.wide) {
      // Each entry ends with a null and an empty entry ends the block. The entry that starts with
      // "=" is the Windows form for the current folder of a drive; the expected list below leaves
      // it out.
      const wchar_t block[] = L"ALPHA=1\0=C:=C:\\x\0GREETING=Gr\u00FC\u00DFe\0\0";
      Start(s, ChildCommandLine("env", {Utf8ToWide(out)}), CREATE_UNICODE_ENVIRONMENT, const_cast<wchar_t*>(block));
    } else {
      // Without CREATE_UNICODE_ENVIRONMENT the block is read as narrow text. The literal is split
      // before the "e" because a hex escape would otherwise take that letter as one more digit.
      const char block[] = "ALPHA=1\0GREETING=Gr\xFC\xDF" "e\0\0";  // Windows-1252
      Start(s, ChildCommandLine("env", {Utf8ToWide(out)}), 0, const_cast<char*>(block));
    }
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(ExitCodeAfterEnd(s.info.hProcess), 0u);
    // Both forms must arrive as the same UTF-8: the single bytes FC and DF become C3 BC and C3 9F.
    // The list is compared whole, so a variable of the parent that slipped in would fail the test.
    EXPECT_EQ(ReadEntries(out), (std::vector<std::string>{"ALPHA=1", "GREETING=Gr\xC3\xBC\xC3\x9F" "e"}));
  }
}

TEST(ProcessCreate, WithoutABlockTheChildSeesTheProgramsEnvironment) {
  std::string out = TempPath("env-inherited");
  ASSERT_TRUE(SetEnvironmentVariableW(L"SONVERA_CHILD_SEES", L"ja"));
  Started s;
  Start(s, ChildCommandLine("env", {Utf8ToWide(out)}));
  // Removed before the first assertion, so a failed start does not leave the variable behind for
  // later tests. The child was given its environment when it was created.
  SetEnvironmentVariableW(L"SONVERA_CHILD_SEES", nullptr);
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(ExitCodeAfterEnd(s.info.hProcess), 0u);
  std::vector<std::string> entries = ReadEntries(out);
  EXPECT_NE(std::find(entries.begin(), entries.end(), "SONVERA_CHILD_SEES=ja"), entries.end());
  // The host's own variables come along too.
  EXPECT_NE(std::find_if(entries.begin(), entries.end(), [](const std::string& e) { return e.rfind("PATH=", 0) == 0; }),
            entries.end());
}

TEST(ProcessCreate, ChildInheritsNoDescriptorsButTheStandardOnes) {
  int leaked = open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  // A descriptor below 3 would pass the check at the end even if the child had inherited it.
  ASSERT_GE(leaked, 3);
  std::string out = TempPath("fds");
  Started s;
  Start(s, ChildCommandLine("fds", {Utf8ToWide(out)}));
  // Has to stay open until the child is started, since only then could it be inherited.
  close(leaked);
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(ExitCodeAfterEnd(s.info.hProcess), 0u);
  // The child lists its open descriptors, and each must be 0, 1 or 2.
  for (const std::string& fd : ReadEntries(out)) EXPECT_LT(std::atoi(fd.c_str()), 3) << "descriptor " << fd;
}

TEST(ProcessCreate, StandardHandlesFromFileHandles) {
  std::string out = TempPath("stdout.txt");
  std::wstring windowsOut = WindowsTempFolder() + L"stdout.txt";
  // CREATE_ALWAYS empties the file, so text from an earlier run cannot satisfy the comparison.
  HANDLE file = CreateFileW(windowsOut.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  // The handle in hStdOutput counts only with this flag. The input and error handles stay null in
  // this case.
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = file;
  Started s;
  Start(s, ChildCommandLine("print", {L"from the child"}), CREATE_NO_WINDOW, nullptr, nullptr, nullptr, &si, TRUE);
  // Closed while the child may still be running: the child must write through its own copy, not
  // depend on the caller's handle.
  CloseHandle(file);
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(ExitCodeAfterEnd(s.info.hProcess), 0u);
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "from the child");
}

TEST(ProcessCreate, ProgramLookup) {
  // A bare name is found in the program's own folder, with or without ".exe".
  std::wstring self = sonvera::testing::SelfWindowsPath();
  // Keeps what follows the last backslash, so the name alone says nothing about the folder.
  std::wstring bare = self.substr(self.rfind(L'\\') + 1);
  for (std::wstring name : {bare, bare + L".exe"}) {
    Started s;
    Start(s, name + L" --process-child exit 5");
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(ExitCodeAfterEnd(s.info.hProcess), 5u);
  }
  // ... and then in PATH: the system's own programs.
  for (auto [name, code] : {std::pair{L"true", 0u}, std::pair{L"false", 1u}}) {
    Started s;
    Start(s, name);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(ExitCodeAfterEnd(s.info.hProcess), code);
  }
  // The application name wins over the command line's first token.
  Started app;
  // No program called whatever.exe has to exist, because the first token is then only the child's
  // own name for itself. The arguments after it still apply, hence the code 6.
  Start(app, L"whatever.exe --process-child exit 6", 0, nullptr, nullptr, self.c_str());
  ASSERT_TRUE(app.ok) << app.error;
  EXPECT_EQ(ExitCodeAfterEnd(app.info.hProcess), 6u);
}

TEST(ProcessCreate, FailuresGiveWindowsErrors) {
  std::string plain = TempPath("not-a-program.txt");
  { std::ofstream(plain) << "text"; }
  // This file starts like a program but may not be executed, while text-exec may be executed but
  // does not start like one. That keeps the permission error apart from the format error. The
  // plain text file lacks both and gives ERROR_ACCESS_DENIED, so the permission is judged first.
  std::string noExec = TempPath("no-exec");
  { std::ofstream(noExec) << "\x7F" "ELF"; }
  std::string textExec = TempPath("text-exec");
  { std::ofstream(textExec) << "no magic"; }
  std::filesystem::permissions(textExec, std::filesystem::perms::owner_all);
  std::wstring folder = WindowsTempFolder();
  // A missing file in an existing folder and a missing folder give different errors, so a caller
  // can tell the two apart.
  struct Case {
    std::wstring program;
    DWORD error;
  } cases[] = {
      {L"surely-no-such-program-here", ERROR_FILE_NOT_FOUND},
      {folder + L"missing.exe", ERROR_FILE_NOT_FOUND},
      {folder + L"no folder\\x.exe", ERROR_PATH_NOT_FOUND},
      {folder + L"not-a-program.txt", ERROR_ACCESS_DENIED},
      {folder + L"no-exec", ERROR_ACCESS_DENIED},
      {folder + L"text-exec", ERROR_BAD_EXE_FORMAT},
      {folder.substr(0, folder.size() - 1), ERROR_ACCESS_DENIED},  // a folder
  };
  for (const Case& c : cases) {
    Started s;
    // Without the quotes a path such as "no folder\x.exe" would be cut at its space and a
    // different name would be looked up.
    Start(s, QuoteArgument(c.program) + L" x");
    EXPECT_FALSE(s.ok) << WideToUtf8(c.program);
    EXPECT_EQ(s.error, c.error) << WideToUtf8(c.program);
  }
  PROCESS_INFORMATION pi{};
  STARTUPINFOW si{};
  SetLastError(0);
  // With neither an application name nor a command line there is no program to look for.
  EXPECT_FALSE(CreateProcessW(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ProcessOpen, OpenedChildSharesItsEnd) {
  Started s;
  Start(s, ChildCommandLine("exit", {L"12"}));
  ASSERT_TRUE(s.ok) << s.error;
  // The child may already have ended at this point. Its id can still be opened because s holds a
  // handle to it.
  HANDLE opened = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, s.info.dwProcessId);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(GetProcessId(opened), s.info.dwProcessId);
  // The end and the code are read through the second handle, which has to see the same process
  // state as the first.
  EXPECT_EQ(ExitCodeAfterEnd(opened), 12u);
  CloseHandle(opened);
}

TEST(ProcessOpen, ProcessStartedElsewhereIsWaitable) {
  // Started without this layer: not known as a child, watched through its pidfd.
  std::string self = HostProgramPath();
  // The argument array takes pointers to non-const text and must end with a null pointer.
  char* argv[] = {self.data(), const_cast<char*>("--process-child"), const_cast<char*>("exit"),
                  const_cast<char*>("21"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ), 0);
  HANDLE opened = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(WaitSignaled(opened, 30s));
  // It stays a zombie until reaped here, so its code can still be read.
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(opened, &code));
  EXPECT_EQ(code, 21u);
  int status = 0;
  // This succeeds only if the zombie is still there: had the wait or the code query above reaped
  // it, waitpid would fail.
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  CloseHandle(opened);
}

TEST(ProcessOpen, CurrentProcessAndBadIds) {
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
  EXPECT_EQ(GetProcessId(GetCurrentProcess()), static_cast<DWORD>(getpid()));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  HANDLE self = OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId());
  ASSERT_NE(self, nullptr);
  EXPECT_FALSE(WaitSignaled(self, 0ms));
  WCHAR image[MAX_PATH];
  // Goes in as the room in the buffer and comes back as the length without the terminator, which
  // is why it can size the string below.
  DWORD size = MAX_PATH;
  ASSERT_TRUE(QueryFullProcessImageNameW(self, 0, image, &size));
  EXPECT_EQ(std::wstring(image, size), sonvera::testing::SelfWindowsPath());
  // Three characters cannot hold the path, so the call must fail instead of cutting the text
  // short.
  size = 3;
  SetLastError(0);
  EXPECT_FALSE(QueryFullProcessImageNameW(self, 0, image, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  CloseHandle(self);

  // Zero never names a process that can be opened, and the other value lies far above the largest
  // process id Linux gives out.
  for (DWORD bad : {0u, 0x7FFFFFF0u}) {
    SetLastError(0);
    EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, bad), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  SetLastError(0);
  // A value that no call has returned as a handle must be refused, not followed as a pointer.
  EXPECT_FALSE(GetExitCodeProcess(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7ffff000)), &code));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(ProcessOpen, PriorityClassIsKept) {
  Started s;
  Start(s, ChildCommandLine("sleep"), BELOW_NORMAL_PRIORITY_CLASS);
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(GetPriorityClass(s.info.hProcess), static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS));
  // Lowering the priority is always allowed: the child runs with nice 5 (or
  // more, when this process already was nicer).
  std::ifstream stat("/proc/" + std::to_string(s.info.dwProcessId) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The second field is the program name in parentheses and may itself hold spaces or parentheses.
  // Reading therefore starts two characters after the last ")", which is the beginning of the
  // third field.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  // Reads fields 3 to 19 and leaves the last one, the nice value, in the string. The bound is
  // tested before the read, so field 20 is not taken.
  for (int i = 3; i <= 19 && fields >> field; ++i) {
  }
  EXPECT_GE(std::stol(field), 5);
  // Raising a priority normally needs a privilege on Linux, so only the class read back is checked
  // here, not a new nice value.
  EXPECT_TRUE(SetPriorityClass(s.info.hProcess, HIGH_PRIORITY_CLASS));
  EXPECT_EQ(GetPriorityClass(s.info.hProcess), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
  SetLastError(0);
  EXPECT_FALSE(SetPriorityClass(s.info.hProcess, 0x12345));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Closing the handles does not end a process, so the sleeping child is ended explicitly, and the
  // wait sees it gone before the test returns.
  TerminateProcess(s.info.hProcess, 0);
  ExitCodeAfterEnd(s.info.hProcess);
}

namespace {
// Written by the test and read by the worker thread at the same time, hence atomic.
std::atomic<bool> g_releaseWorker{false};
DWORD BlockedWorker(LPVOID) {
  while (!g_releaseWorker) std::this_thread::sleep_for(1ms);
  return 5;
}
}  // namespace

TEST(ProcessWait, ThreadsAndProcessesInOneWait) {
  // Reset first, because a repeated run in the same process would find it still set and the worker
  // would end at once.
  g_releaseWorker = false;
  HANDLE thread = CreateThread(nullptr, 0, BlockedWorker, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  Started s;
  Start(s, ChildCommandLine("exit", {L"3"}));
  ASSERT_TRUE(s.ok) << s.error;
  HANDLE both[2] = {thread, s.info.hProcess};
  // The process ends by itself; the thread waits to be released.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 30000), WAIT_OBJECT_0 + 1);
  // The process stays signaled, but waiting for both cannot succeed while the worker is blocked,
  // so the 50 ms run out.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 50), static_cast<DWORD>(WAIT_TIMEOUT));
  // A duplicated handle names the same thread.
  HANDLE copy = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  g_releaseWorker = true;
  // Mixes the copied handle of a local thread with the primary thread of the child, so one wait
  // has to cover both kinds.
  HANDLE withCopy[2] = {copy, s.info.hThread};
  EXPECT_EQ(WaitForMultipleObjects(2, withCopy, TRUE, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(copy, &code));
  EXPECT_EQ(code, 5u);
  CloseHandle(copy);
  CloseHandle(thread);
}

TEST(ProcessOpen, EndedChildCanStillBeOpenedWhileAHandleLives) {
  Started s;
  Start(s, ChildCommandLine("exit", {L"4"}));
  ASSERT_TRUE(s.ok) << s.error;
  ASSERT_EQ(ExitCodeAfterEnd(s.info.hProcess), 4u);
  // The child has ended and has been waited for, yet its id can still be opened while the handle
  // in s keeps it known. The new handle then gives the same code.
  HANDLE opened = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, s.info.dwProcessId);
  ASSERT_NE(opened, nullptr) << GetLastError();
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(opened, &code));
  EXPECT_EQ(code, 4u);
  CloseHandle(opened);
}

TEST(ProcessOpen, ThreadOfAnotherProcessByItsId) {
  Started s;
  Start(s, ChildCommandLine("sleep"));
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(GetThreadId(s.info.hThread), s.info.dwThreadId);
  // This handle comes from the id alone and not from the one CreateProcessW returned, so it has to
  // find the child's thread by itself.
  HANDLE thread = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, s.info.dwThreadId);
  ASSERT_NE(thread, nullptr) << GetLastError();
  EXPECT_FALSE(WaitSignaled(thread, 0ms));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // Nothing ends the thread directly: the end of the process must signal the thread handle as
  // well.
  ASSERT_TRUE(TerminateProcess(s.info.hProcess, 2));
  EXPECT_TRUE(WaitSignaled(thread, 30s));
  CloseHandle(thread);
}
