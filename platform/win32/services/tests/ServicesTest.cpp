// Service lifecycle against real processes. The service program is this test
// binary itself: started with SONVERA_SERVICES_CHILD in its environment it
// never reaches the test runner and acts as a small service instead.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/services/Services.h"
#include "platform/win32/services/detail/ServiceProcess.h"

// Drives the service functions (create, start, control, configure, enumerate, delete) against live
// processes and checks the states, error codes and files they leave. The same executable plays
// three roles, chosen by environment variables during static initialisation: test runner, small
// service, or second process reading the shared service table. Tests and service processes
// communicate through marker files, so a test usually waits for a marker before it signals or
// stops the service. The fixture keeps the manager handle, the created services and a per-test
// marker prefix, and stops and deletes the services afterwards. Timing goes through polling
// helpers with a deadline, because process start and exit are asynchronous.
extern char** environ;

namespace {

// ---- the service program -------------------------------------------------

volatile sig_atomic_t g_stop = 0;
// Setting a sig_atomic_t flag is all the handler does, which keeps it async-signal-safe; the files
// are written later from the normal flow in RunChild.
void OnTerm(int) { g_stop = 1; }

// Writes to a temporary name and renames it into place. Tests poll for the final name and read it
// at once, so the file must not become visible while it is still half written.
void WriteFile(const std::string& path, const std::string& text) {
  std::string tmp = path + ".tmp";
  {
    // The inner scope closes the stream, and so flushes it, before the rename publishes the file.
    std::ofstream out(tmp, std::ios::binary);
    out << text;
  }
  std::rename(tmp.c_str(), path.c_str());
}

// RunChild runs before main and has no argv, so the arguments are read from procfs, where each one
// ends with a NUL.
std::string ReadCmdline() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Modes: "sleeper" waits for SIGTERM, then writes <marker>.stopped and exits
// with $SONVERA_SERVICES_EXIT; "stubborn" ignores SIGTERM. Both write their
// arguments (NUL-separated, without argv[0]) to <marker>.args and their
// environment to <marker>.env once they run, and a line to stdout.
[[noreturn]] void RunChild(const char* mode) {
  const char* markerValue = std::getenv("SONVERA_SERVICES_MARKER");
  std::string marker = markerValue ? markerValue : "/dev/null";
  // SIGTERM stays blocked but while the child waits in sigsuspend, so a stop
  // that comes between the flag's check and the wait is not lost.
  sigset_t term, others;
  // Blocking comes before the handler is installed and before any marker is written. Once a test
  // sees <marker>.args, a SIGTERM it sends is therefore either ignored (stubborn) or held pending
  // until sigsuspend restores the earlier mask.
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, &others);
  if (std::strcmp(mode, "stubborn") == 0) {
    // An ignored SIGTERM leaves g_stop at 0, so the wait loop does not end and the process has to
    // be killed.
    signal(SIGTERM, SIG_IGN);
  } else {
    struct sigaction sa {};
    sa.sa_handler = OnTerm;
    sigaction(SIGTERM, &sa, nullptr);
  }
  std::string cmdline = ReadCmdline();
  // Cuts off argv[0]: "prog\0first arg\0plain\0" leaves "first arg\0plain\0". With no arguments
  // the NUL is the last character and the result is an empty string.
  size_t first = cmdline.find('\0');
  WriteFile(marker + ".args", first == std::string::npos ? "" : cmdline.substr(first + 1));
  std::string env;
  for (char** e = environ; *e; ++e) env += std::string(*e) + "\n";
  WriteFile(marker + ".env", env);
  std::printf("service %s is running\n", mode);
  // Output to a file is fully buffered, and _exit does not flush stdio, so without this flush the
  // line would not reach the service's log.
  std::fflush(stdout);
  while (!g_stop) sigsuspend(&others);
  // Only a handled SIGTERM leads here, so this file proves an orderly stop as opposed to a kill.
  WriteFile(marker + ".stopped", "stopped\n");
  const char* code = std::getenv("SONVERA_SERVICES_EXIT");
  _exit(code ? std::atoi(code) : 0);
}

// The second process of TableIsOwnerOnlyAndSharedWithAnotherProcess: opens
// the same service table (SONVERA_ALL_USERS_DIR) and exits 0 when it sees
// the service running with the expected process id.
[[noreturn]] void RunPeer(const char* name) {
  // Each step that can fail has its own exit code, 10 to 14, which the parent test prints, so a
  // failure shows how far the second process got.
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!manager) _exit(10);
  SC_HANDLE s = OpenServiceW(manager, sonvera::win32::Utf8ToWide(name).c_str(), SERVICE_QUERY_STATUS);
  if (!s) _exit(11);
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  if (!QueryServiceStatusEx(s, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status), sizeof status, &needed))
    _exit(12);
  if (status.dwCurrentState != SERVICE_RUNNING) _exit(13);
  const char* pid = std::getenv("SONVERA_SERVICES_PEER_PID");
  if (!pid || status.dwProcessId != static_cast<DWORD>(std::atol(pid))) _exit(14);
  _exit(0);
}

// The initialiser runs before main, so a process started with one of these variables takes its
// role and ends there, without reaching the test runner. Both functions are noreturn; false is
// therefore only stored in an ordinary test run. The child variable is looked at first and wins if
// both are set.
const bool g_childMode = [] {
  if (const char* mode = std::getenv("SONVERA_SERVICES_CHILD")) RunChild(mode);
  if (const char* name = std::getenv("SONVERA_SERVICES_PEER_NAME")) RunPeer(name);
  return false;
}();

// ---- helpers ---------------------------------------------------------------

using namespace std::chrono_literals;
using sonvera::win32::HostToMappedPath;
using sonvera::win32::Utf8ToWide;
using sonvera::win32::WideToUtf8;

// Resolves the procfs link to the real file and converts it to the mapped form, since the service
// functions take Windows-style paths.
std::wstring SelfMapped() {
  return HostToMappedPath(std::filesystem::canonical("/proc/self/exe").string());
}

// Builds stem-pid-counter, for example "life-4242-1". The pid separates programs that share a
// service table, and the counter separates names made from the same stem, such as the two "enum"
// services.
std::wstring UniqueName(const char* stem) {
  static int counter = 0;
  return Utf8ToWide(std::string(stem) + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
}

// Polls every 20 ms on a steady clock, so changes to the system time do not stretch or cut the
// wait. The last check after the deadline catches a condition that came true during the final
// sleep.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// query the result stays zeroed, and state 0 equals none of the SERVICE_ states, so a caller's
// state check fails too.
SERVICE_STATUS_PROCESS Status(SC_HANDLE service) {
  SERVICE_STATUS_PROCESS s{};
  DWORD needed = 0;
  EXPECT_TRUE(QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&s), sizeof s, &needed))
      << GetLastError();
  return s;
}

bool WaitForState(SC_HANDLE service, DWORD state, std::chrono::milliseconds limit = 20s) {
  return WaitFor([&] { return Status(service).dwCurrentState == state; }, limit);
}

// A NUL ends an item rather than separating two, so empty arguments survive and no extra one
// appears at the end: "two\0\0" gives "two" at 0 to 3, then "" at 4, and stops at start 5. Text
// without a final NUL still yields its last item.
std::vector<std::string> SplitNul(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// A file that cannot be opened reads as an empty string, which is why callers wait for the marker
// to exist first.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Owns each handle in services_ until TearDown. A test that closes one itself must also take it
// out of the list, or TearDown would use a closed handle.
class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_ = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager_, nullptr) << GetLastError();
    // One marker per test: tests of one program run in one process too.
    static int run = 0;
    // The counter gives a repeated run of the same test a new prefix, so markers left by the
    // earlier run cannot satisfy its waits.
    marker_ = sonvera::testing::TestRoot() + "/marker-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + std::to_string(++run);
  }
  void TearDown() override {
    // The stop's result is ignored because many services are already stopped by now. Waiting for
    // the stopped state comes before deletion, as deleting a running service only marks it.
    for (SC_HANDLE s : services_) {
      SERVICE_STATUS status;
      ControlService(s, SERVICE_CONTROL_STOP, &status);
      WaitForState(s, SERVICE_STOPPED, 30s);
      DeleteService(s);
      CloseServiceHandle(s);
    }
    // TearDown also runs when the assertion in SetUp failed, and then there is no manager handle
    // to close.
    if (manager_) CloseServiceHandle(manager_);
  }

  // Creates a service running this binary in `mode`, with extra binary-path
  // arguments appended to the quoted program.
  SC_HANDLE Make(const std::wstring& name, const char* mode, const std::wstring& binaryArgs = L"",
                 DWORD startType = SERVICE_DEMAND_START) {
    // The program is quoted so that spaces in its path do not split it; the extra arguments follow
    // outside the quotes, giving a command line like "<program>" "first arg" plain.
    std::wstring binary = L"\"" + SelfMapped() + L"\"" + (binaryArgs.empty() ? L"" : L" " + binaryArgs);
    SC_HANDLE s = CreateServiceW(manager_, name.c_str(), (name + L" display").c_str(), SERVICE_ALL_ACCESS,
                                 SERVICE_WIN32_OWN_PROCESS, startType, SERVICE_ERROR_NORMAL, binary.c_str(), nullptr,
                                 nullptr, nullptr, nullptr, L"");
    EXPECT_NE(s, nullptr) << GetLastError();
    if (!s) return nullptr;
    // Registered before the environment is set, so TearDown removes the service even if a later
    // step fails.
    services_.push_back(s);
    // These variables make the started binary act as a service. Without SONVERA_SERVICES_CHILD,
    // starting it would run the test suite again.
    EXPECT_TRUE(sonvera::win32::SetServiceEnvironment(
        s, {L"SONVERA_SERVICES_CHILD=" + Utf8ToWide(mode), L"SONVERA_SERVICES_MARKER=" + Utf8ToWide(marker_)}));
    return s;
  }

  SC_HANDLE manager_ = nullptr;
  std::vector<SC_HANDLE> services_;
  std::string marker_;
};

TEST_F(Services, LifecycleWithArgumentsAndExitCodes) {
  std::wstring name = UniqueName("life");
  SC_HANDLE s = Make(name, "sleeper", L"\"first arg\" plain");
  ASSERT_NE(s, nullptr);

  SERVICE_STATUS_PROCESS before = Status(s);
  EXPECT_EQ(before.dwCurrentState, SERVICE_STOPPED);
  // A service that has not run yet reports this code, which tells it apart from one that ran and
  // ended with 0.
  EXPECT_EQ(before.dwWin32ExitCode, ERROR_SERVICE_NEVER_STARTED);
  EXPECT_EQ(before.dwProcessId, 0u);

  LPCWSTR args[] = {L"two words", L"quote\"inside", L""};
  ASSERT_TRUE(StartServiceW(s, 3, args)) << GetLastError();
  SERVICE_STATUS_PROCESS running = Status(s);
  // Checked without waiting: StartServiceW is expected to return with the service already running
  // and its process id known.
  EXPECT_EQ(running.dwCurrentState, SERVICE_RUNNING);
  EXPECT_EQ(running.dwControlsAccepted, SERVICE_ACCEPT_STOP);
  ASSERT_GT(running.dwProcessId, 0u);
  EXPECT_TRUE(std::filesystem::exists("/proc/" + std::to_string(running.dwProcessId)));

  // Stopping before the child has set up its signals would let SIGTERM kill it by default action,
  // with no .stopped file and an aborted status. The .args file appears only after that setup.
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(marker_ + ".args"); }));
  std::vector<std::string> argv = SplitNul(Slurp(marker_ + ".args"));
  // The arguments stored in the binary path come first, then those given to StartServiceW. The
  // space, the embedded quote and the empty string check that nothing is split, altered or dropped
  // on the way.
  EXPECT_EQ(argv, (std::vector<std::string>{"first arg", "plain", "two words", "quote\"inside", ""}));

  // The service runs detached: its own session, not our child.
  pid_t pid = static_cast<pid_t>(running.dwProcessId);
  EXPECT_NE(getsid(pid), getsid(0));
  // For a live child, WNOHANG would return 0; -1 means the process is not a child of this one.
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);

  SERVICE_STATUS again{};
  EXPECT_FALSE(StartServiceW(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);

  SERVICE_STATUS stop{};
  ASSERT_TRUE(ControlService(s, SERVICE_CONTROL_STOP, &stop)) << GetLastError();
  // The child may already have exited when the status is taken, so both answers are right here.
  EXPECT_TRUE(stop.dwCurrentState == SERVICE_STOP_PENDING || stop.dwCurrentState == SERVICE_STOPPED);
  ASSERT_TRUE(WaitForState(s, SERVICE_STOPPED));
  SERVICE_STATUS_PROCESS stopped = Status(s);
  EXPECT_EQ(stopped.dwWin32ExitCode, static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(stopped.dwProcessId, 0u);
  EXPECT_TRUE(std::filesystem::exists(marker_ + ".stopped"));

  EXPECT_FALSE(ControlService(s, SERVICE_CONTROL_STOP, &again));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
  // The refused call still fills in the status. The struct was zeroed before, and SERVICE_STOPPED
  // is not 0, so the value must come from the call.
  EXPECT_EQ(again.dwCurrentState, SERVICE_STOPPED);

  // A second run that exits with a code of its own after the stop request.
  std::filesystem::remove(marker_ + ".args");
  ASSERT_TRUE(sonvera::win32::SetServiceEnvironment(
      s, {L"SONVERA_SERVICES_CHILD=sleeper", L"SONVERA_SERVICES_MARKER=" + Utf8ToWide(marker_),
          L"SONVERA_SERVICES_EXIT=3"}));
  ASSERT_TRUE(StartServiceW(s, 0, nullptr)) << GetLastError();
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(marker_ + ".args"); }));
  ASSERT_TRUE(ControlService(s, SERVICE_CONTROL_STOP, &stop));
  ASSERT_TRUE(WaitForState(s, SERVICE_STOPPED));
  stopped = Status(s);
  // A non-zero exit code is not returned as a Win32 error. The general field holds
  // ERROR_SERVICE_SPECIFIC_ERROR and the process's own 3 goes into the service-specific field.
  EXPECT_EQ(stopped.dwWin32ExitCode, ERROR_SERVICE_SPECIFIC_ERROR);
  EXPECT_EQ(stopped.dwServiceSpecificExitCode, 3u);

  // Its output went to the service's log file.
  std::wstring log;
  ASSERT_TRUE(sonvera::win32::GetServiceLogFile(s, log));
  std::string hostLog;
  // The log path comes back in mapped form and has to be turned into a host path before ifstream
  // can open it.
  ASSERT_TRUE(sonvera::win32::MapToHostPath(log, sonvera::win32::MapPurpose::Existing, hostLog));
  std::string text = Slurp(hostLog);
  EXPECT_NE(text.find("service sleeper is running"), std::string::npos) << text;
}

TEST_F(Services, DiedProcessReportsAborted) {
  SC_HANDLE s = Make(UniqueName("died"), "sleeper");
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(StartServiceW(s, 0, nullptr)) << GetLastError();
  DWORD pid = Status(s).dwProcessId;
  ASSERT_GT(pid, 0u);
  // SIGKILL cannot be caught, so the process ends without a stop request and without an exit code
  // of its own; this is the crash case.
  ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGKILL), 0);
  ASSERT_TRUE(WaitForState(s, SERVICE_STOPPED));
  EXPECT_EQ(Status(s).dwWin32ExitCode, ERROR_PROCESS_ABORTED);
  // It can be started again.
  ASSERT_TRUE(StartServiceW(s, 0, nullptr)) << GetLastError();
  EXPECT_EQ(Status(s).dwCurrentState, SERVICE_RUNNING);
  // A different process id shows that the state belongs to a new process and is not the old
  // record.
  EXPECT_NE(Status(s).dwProcessId, pid);
}

// A starter that dies between launching a service and recording it (the
// program killed in the middle of its start-up) would leave a service that
// no later start knows of or can stop; its monitor ends it instead.
TEST_F(Services, AServiceItsStarterNeverRecordedEnds) {
  namespace detail = sonvera::win32::detail;
  // readlink does not add a terminating NUL. The zeroed buffer and the size less one guarantee
  // that one remains.
  char self[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  // Calls the launch layer directly, below the service functions, so no service entry is made and
  // the test can decide itself whether the launch gets confirmed. The tag keeps the files of the
  // two launches apart, and waiting for .args ensures that the child is past its signal setup.
  auto launch = [&](const std::string& tag, detail::LaunchResult& launched) {
    detail::LaunchSpec spec;
    spec.program = self;
    spec.argv = {self};
    spec.env = {"PATH=/usr/bin:/bin", "SONVERA_SERVICES_CHILD=sleeper", "SONVERA_SERVICES_MARKER=" + marker_ + tag};
    spec.workDir = sonvera::testing::TestRoot();
    spec.logPath = marker_ + tag + ".log";
    spec.exitPath = marker_ + tag + ".exit";
    EXPECT_EQ(detail::Launch(spec, launched), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(marker_ + tag + ".args"); }));
    return spec.exitPath;
  };
  // Signal 0 delivers nothing and only tests whether the process exists. A killed process that its
  // parent has not yet reaped still counts as existing, so false means it has been collected as
  // well.
  auto alive = [](int pid) { return kill(pid, 0) == 0; };

  detail::LaunchResult unrecorded;
  const std::string exitPath = launch("-unrecorded", unrecorded);
  const int pid = unrecorded.process.pid;
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(alive(pid));
  // Passing false plays the starter that did not record its service; the process is then expected
  // to be ended with SIGKILL.
  detail::ConfirmLaunch(unrecorded, false);
  EXPECT_TRUE(WaitFor([&] { return !alive(pid); }));
  int status = 0;
  // Polled separately, because the exit record need not be there at the moment the process
  // disappears. The status is in waitpid form, hence the WIF macros below.
  ASSERT_TRUE(WaitFor([&] { return detail::ReadExitRecord(exitPath, pid, &status); }));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

  // A recorded one lives on until it is stopped.
  detail::LaunchResult recorded;
  launch("-recorded", recorded);
  const int kept = recorded.process.pid;
  detail::ConfirmLaunch(recorded, true);
  // Survival cannot be polled for, so the test gives a mistaken kill some time to happen before it
  // looks.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(alive(kept));
  // This process has no entry in services_, so TearDown would not stop it; the test ends it here
  // and waits for the sign of an orderly stop.
  kill(kept, SIGTERM);
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(marker_ + "-recorded.stopped"); }));
}

TEST_F(Services, StopTimeoutEndsAProcessThatIgnoresSigterm) {
  SC_HANDLE s = Make(UniqueName("stubborn"), "stubborn");
  ASSERT_NE(s, nullptr);
  // The timeout has to run out within the 20 seconds allowed for reaching the stopped state below.
  ASSERT_TRUE(sonvera::win32::SetServiceStopTimeout(s, 300));
  ASSERT_TRUE(StartServiceW(s, 0, nullptr)) << GetLastError();
  // Until the child has set SIGTERM to ignored, a stop request would simply end it and the timeout
  // would not be exercised.
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(marker_ + ".args"); }));
  SERVICE_STATUS stop{};
  ASSERT_TRUE(ControlService(s, SERVICE_CONTROL_STOP, &stop));
  // Unlike in the lifecycle test, only the pending state is right here, since the process does not
  // react to SIGTERM. While the stop is pending, a second one is refused.
  EXPECT_EQ(stop.dwCurrentState, SERVICE_STOP_PENDING);
  SERVICE_STATUS second{};
  EXPECT_FALSE(ControlService(s, SERVICE_CONTROL_STOP, &second));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
  ASSERT_TRUE(WaitForState(s, SERVICE_STOPPED, 20s));
  // A process killed after the timeout counts as aborted even though a stop had been requested,
  // just like one that died by itself.
  EXPECT_EQ(Status(s).dwWin32ExitCode, ERROR_PROCESS_ABORTED);
}

TEST_F(Services, DeleteWhileRunningIsMarkedUntilStopped) {
  std::wstring name = UniqueName("del");
  SC_HANDLE s = Make(name, "sleeper");
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(StartServiceW(s, 0, nullptr)) << GetLastError();
  ASSERT_TRUE(DeleteService(s)) << GetLastError();
  EXPECT_FALSE(DeleteService(s));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
  // The name stays taken while the deletion is pending, and the error says so: an ordinary
  // duplicate gives ERROR_SERVICE_EXISTS instead.
  SC_HANDLE dup = CreateServiceW(manager_, name.c_str(), nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                 SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, L"x.exe", nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
  EXPECT_EQ(dup, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
  EXPECT_FALSE(ChangeServiceConfigW(s, SERVICE_NO_CHANGE, SERVICE_DISABLED, SERVICE_NO_CHANGE, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
  // Still there, still running, until it stops.
  SC_HANDLE other = OpenServiceW(manager_, name.c_str(), SERVICE_QUERY_STATUS);
  ASSERT_NE(other, nullptr) << GetLastError();
  EXPECT_EQ(Status(other).dwCurrentState, SERVICE_RUNNING);
  CloseServiceHandle(other);
  SERVICE_STATUS stop{};
  ASSERT_TRUE(ControlService(s, SERVICE_CONTROL_STOP, &stop));
  ASSERT_TRUE(WaitForState(s, SERVICE_STOPPED));
  std::string folder = sonvera::win32::HostAllUsersDir() + "/services";
  // The marked service is expected to vanish once it is stopped and its handles are closed. The
  // list is cleared because the handle is closed here and TearDown must not touch it again.
  CloseServiceHandle(s);
  services_.clear();
  EXPECT_EQ(OpenServiceW(manager_, name.c_str(), SERVICE_QUERY_STATUS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  // The folder must not be empty; otherwise the loop below would pass without having looked at a
  // single file.
  EXPECT_EQ(std::filesystem::directory_iterator(folder) == std::filesystem::directory_iterator(), false);
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find("del-"), std::string::npos) << entry.path();
}

TEST_F(Services, ErrorsAsWindowsReportsThem) {
  std::wstring name = UniqueName("err");
  SC_HANDLE s = Make(name, "sleeper");
  ASSERT_NE(s, nullptr);

  EXPECT_EQ(OpenServiceW(manager_, L"NoSuchService-xyz", SERVICE_QUERY_STATUS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);

  // Service names are compared without regard to case, so the upper-case spelling counts as the
  // same service.
  std::wstring upper = name;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  EXPECT_EQ(CreateServiceW(manager_, upper.c_str(), nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                           SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, L"x.exe", nullptr, nullptr, nullptr, nullptr,
                           nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_EXISTS);

  // Each row has one unacceptable property (name, type, start type or binary path) and the error
  // it must produce.
  struct Case {
    const wchar_t* name;
    DWORD type;
    DWORD start;
    const wchar_t* binary;
    DWORD error;
  };
  const Case cases[] = {
      {L"bad\\name", SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, L"x.exe", ERROR_INVALID_NAME},
      {L"", SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, L"x.exe", ERROR_INVALID_NAME},
      {L"driver-x", SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, L"x.sys", ERROR_NOT_SUPPORTED},
      {L"nobinary-x", SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, L"", ERROR_INVALID_PARAMETER},
      {L"badstart-x", SERVICE_WIN32_OWN_PROCESS, 9, L"x.exe", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Clears the previous row's error. The first two rows expect the same code, so a call that
    // failed without setting one could otherwise pass.
    SetLastError(0);
    EXPECT_EQ(CreateServiceW(manager_, c.name, nullptr, SERVICE_ALL_ACCESS, c.type, c.start, SERVICE_ERROR_NORMAL,
                             c.binary, nullptr, nullptr, nullptr, nullptr, nullptr),
              nullptr)
        << WideToUtf8(c.name);
    EXPECT_EQ(GetLastError(), c.error) << WideToUtf8(c.name);
  }

  SERVICE_STATUS status{};
  EXPECT_FALSE(ControlService(s, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
  EXPECT_FALSE(ControlService(s, SERVICE_CONTROL_INTERROGATE, &status));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);

  // A handle opened for querying only may not start or stop.
  SC_HANDLE query = OpenServiceW(manager_, name.c_str(), SERVICE_QUERY_STATUS);
  ASSERT_NE(query, nullptr);
  EXPECT_FALSE(StartServiceW(query, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteService(query));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseServiceHandle(query);
  EXPECT_FALSE(CloseServiceHandle(query));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A made-up value must be recognised as no handle and answered with an error, without being
  // followed as a pointer.
  EXPECT_FALSE(QueryServiceStatus(reinterpret_cast<SC_HANDLE>(0x1234), &status));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A manager handle is not a service handle.
  EXPECT_FALSE(StartServiceW(manager_, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  EXPECT_EQ(OpenSCManagerW(nullptr, L"NoSuchDatabase", SC_MANAGER_CONNECT), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DATABASE_DOES_NOT_EXIST);

  // Disabled services do not start; a missing program fails with the
  // errors the database engine's repair keys on.
  ASSERT_TRUE(ChangeServiceConfigW(s, SERVICE_NO_CHANGE, SERVICE_DISABLED, SERVICE_NO_CHANGE, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(StartServiceW(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DISABLED);
  // One path lacks only the file, the other its folder as well; the two starts must report these
  // cases with different errors.
  std::wstring missingFile = HostToMappedPath(sonvera::testing::TestRoot()) + L"\\missing.exe";
  std::wstring missingDir = HostToMappedPath(sonvera::testing::TestRoot()) + L"\\nodir\\missing.exe";
  // Sets the start type back along with the path, since a disabled service would fail for that
  // reason before the missing program matters.
  ASSERT_TRUE(ChangeServiceConfigW(s, SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE,
                                   (L"\"" + missingFile + L"\"").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr));
  EXPECT_FALSE(StartServiceW(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(ChangeServiceConfigW(s, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, missingDir.c_str(),
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(StartServiceW(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Status(s).dwCurrentState, SERVICE_STOPPED);
}

TEST_F(Services, ConfigurationRoundTripAndBufferSizing) {
  std::wstring name = UniqueName("cfg");
  SC_HANDLE s = Make(name, "sleeper");
  ASSERT_NE(s, nullptr);
  DWORD needed = 0;
  EXPECT_FALSE(QueryServiceConfigW(s, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_GT(needed, sizeof(QUERY_SERVICE_CONFIGW));
  // One byte too few must fail just like no buffer at all, and still report the full size needed.
  std::vector<BYTE> small(needed - 1);
  DWORD again = 0;
  EXPECT_FALSE(QueryServiceConfigW(s, reinterpret_cast<LPQUERY_SERVICE_CONFIGW>(small.data()),
                                   static_cast<DWORD>(small.size()), &again));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(again, needed);
  std::vector<BYTE> buffer(needed);
  auto* config = reinterpret_cast<LPQUERY_SERVICE_CONFIGW>(buffer.data());
  ASSERT_TRUE(QueryServiceConfigW(s, config, needed, &needed)) << GetLastError();
  EXPECT_EQ(config->dwServiceType, SERVICE_WIN32_OWN_PROCESS);
  EXPECT_EQ(config->dwStartType, SERVICE_DEMAND_START);
  EXPECT_EQ(config->dwErrorControl, SERVICE_ERROR_NORMAL);
  EXPECT_EQ(std::wstring(config->lpBinaryPathName), L"\"" + SelfMapped() + L"\"");
  EXPECT_EQ(std::wstring(config->lpDisplayName), name + L" display");
  EXPECT_EQ(std::wstring(config->lpServiceStartName), L"LocalSystem");
  // Having no dependencies is reported as an empty list, a single NUL, and not as a null pointer.
  EXPECT_EQ(config->lpDependencies[0], L'\0');

  // SERVICE_NO_CHANGE and null pointers leave a setting as it is. The dependency list ends with
  // two NULs: one is written in the literal, the other is the literal's own terminator.
  ASSERT_TRUE(ChangeServiceConfigW(s, SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_NO_CHANGE,
                                   L"\"C:\\Server\\bin\\fbserver.exe\"", nullptr, nullptr, L"depA\0depB\0", nullptr,
                                   L"", L"New Display"));
  EXPECT_FALSE(QueryServiceConfigW(s, nullptr, 0, &needed));
  // The strings in the result point into this buffer, and resizing may move it, so config is taken
  // anew and filled by a second query.
  buffer.resize(needed);
  config = reinterpret_cast<LPQUERY_SERVICE_CONFIGW>(buffer.data());
  ASSERT_TRUE(QueryServiceConfigW(s, config, needed, &needed)) << GetLastError();
  EXPECT_EQ(config->dwStartType, SERVICE_AUTO_START);
  EXPECT_EQ(std::wstring(config->lpBinaryPathName), L"\"C:\\Server\\bin\\fbserver.exe\"");
  EXPECT_EQ(std::wstring(config->lpDisplayName), L"New Display");
  EXPECT_EQ(std::wstring(config->lpDependencies), L"depA");
  // "depA" and its NUL take indexes 0 to 4, so "depB" starts at 5, its NUL is at 9 and the list's
  // final NUL at 10.
  EXPECT_EQ(std::wstring(config->lpDependencies + 5), L"depB");
  EXPECT_EQ(config->lpDependencies[10], L'\0');

  SERVICE_DESCRIPTIONW description{const_cast<LPWSTR>(L"Special build to run beside other versions")};
  ASSERT_TRUE(ChangeServiceConfig2W(s, SERVICE_CONFIG_DESCRIPTION, &description));
  DWORD need2 = 0;
  EXPECT_FALSE(QueryServiceConfig2W(s, SERVICE_CONFIG_DESCRIPTION, nullptr, 0, &need2));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> d(need2);
  ASSERT_TRUE(QueryServiceConfig2W(s, SERVICE_CONFIG_DESCRIPTION, d.data(), need2, &need2));
  EXPECT_EQ(std::wstring(reinterpret_cast<LPSERVICE_DESCRIPTIONW>(d.data())->lpDescription),
            L"Special build to run beside other versions");

  // A dependency that does not exist stops the start.
  EXPECT_FALSE(StartServiceW(s, 0, nullptr));
  // This is the code for a dependency that is not there; one that exists but cannot start gives
  // ERROR_SERVICE_DEPENDENCY_FAIL.
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DEPENDENCY_DELETED);

  // Names and display names resolve both ways.
  WCHAR text[300];
  DWORD length = 300;
  ASSERT_TRUE(GetServiceKeyNameW(manager_, L"new display", text, &length));
  EXPECT_EQ(std::wstring(text), name);
  // The length is both input and output: the previous call replaced the capacity, so it is set
  // again before reuse.
  length = 300;
  ASSERT_TRUE(GetServiceDisplayNameW(manager_, name.c_str(), text, &length));
  EXPECT_EQ(std::wstring(text), L"New Display");
}

TEST_F(Services, EnvironmentIsTheServicesOwn) {
  SC_HANDLE s = Make(UniqueName("env"), "sleeper");
  ASSERT_NE(s, nullptr);
  // Entries must have the form NAME=value; an empty name and a missing equals sign are both
  // refused.
  EXPECT_FALSE(sonvera::win32::SetServiceEnvironment(s, {L"=novalue"}));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(sonvera::win32::SetServiceEnvironment(s, {L"NOEQUALS"}));
  ASSERT_TRUE(sonvera::win32::SetServiceEnvironment(
      s, {L"SONVERA_SERVICES_CHILD=sleeper", L"SONVERA_SERVICES_MARKER=" + Utf8ToWide(marker_),
          L"FIREBIRD=/srv/fb root", L"FIREBIRD_LOCK=/srv/fb/lock", L"PATH=/opt/custom/bin"}));
  std::vector<std::wstring> stored;
  ASSERT_TRUE(sonvera::win32::GetServiceEnvironment(s, stored));
  EXPECT_EQ(stored.size(), 5u);
  ASSERT_TRUE(StartServiceW(s, 0, nullptr)) << GetLastError();
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(marker_ + ".env"); }));
  // The leading newline lets the first entry match too, so each search is tied to the start of a
  // line and "\nPATH=" cannot match inside a longer name.
  std::string env = "\n" + Slurp(marker_ + ".env");
  EXPECT_NE(env.find("\nFIREBIRD=/srv/fb root\n"), std::string::npos);
  EXPECT_NE(env.find("\nFIREBIRD_LOCK=/srv/fb/lock\n"), std::string::npos);
  EXPECT_NE(env.find("\nPATH=/opt/custom/bin\n"), std::string::npos);
  // HOME is not among the five entries set above, so starting the service has to supply it.
  EXPECT_NE(env.find("\nHOME="), std::string::npos);
  // Nothing of the caller's environment leaks in.
  EXPECT_EQ(env.find("\nXDG_DATA_HOME="), std::string::npos);
  EXPECT_EQ(env.find("\nSONVERA_TEST_ROOT="), std::string::npos);
}

TEST_F(Services, TableIsOwnerOnlyAndSharedWithAnotherProcess) {
  std::wstring name = UniqueName("shared");
  SC_HANDLE s = Make(name, "sleeper");
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(StartServiceW(s, 0, nullptr)) << GetLastError();
  DWORD pid = Status(s).dwProcessId;

  struct stat st;
  std::string dir = sonvera::win32::HostAllUsersDir() + "/services";
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: only the owner may enter the
  // folder or read and write the table.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((dir + "/services.tab").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Another process of ours opens the same table and sees the service run.
  std::string self = std::filesystem::canonical("/proc/self/exe").string();
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  // Points the second process at the same table; the other two variables choose its role and tell
  // it which process id to expect.
  envStrings.push_back("SONVERA_ALL_USERS_DIR=" + sonvera::win32::HostAllUsersDir());
  envStrings.push_back("SONVERA_SERVICES_PEER_NAME=" + WideToUtf8(name));
  envStrings.push_back("SONVERA_SERVICES_PEER_PID=" + std::to_string(pid));
  std::vector<char*> envp;
  // envp borrows pointers into envStrings, so it is filled only after the last push_back; a later
  // one could move the strings and leave the pointers dangling.
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {self.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the second process did not see the service running (code "
                                    << WEXITSTATUS(status) << ")";
}

TEST_F(Services, DependenciesStartFirstAndHoldTheirStop) {
  std::wstring base = UniqueName("base"), top = UniqueName("top");
  SC_HANDLE b = Make(base, "sleeper");
  SC_HANDLE t = Make(top, "sleeper");
  ASSERT_TRUE(b && t);
  // The NULs are appended as characters because a list ends with an empty string: "base\0\0".
  // Adding a literal "\0\0" would append nothing.
  std::wstring deps = base + L'\0' + L'\0';
  ASSERT_TRUE(ChangeServiceConfigW(t, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr, nullptr,
                                   nullptr, deps.c_str(), nullptr, nullptr, nullptr));
  ASSERT_TRUE(StartServiceW(t, 0, nullptr)) << GetLastError();
  // Only the dependent service was started, so its dependency can be running only because that
  // start brought it up.
  EXPECT_EQ(Status(b).dwCurrentState, SERVICE_RUNNING);
  EXPECT_EQ(Status(t).dwCurrentState, SERVICE_RUNNING);
  SERVICE_STATUS status{};
  // A service cannot be stopped while a running one depends on it, so the dependent has to stop
  // first.
  EXPECT_FALSE(ControlService(b, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), ERROR_DEPENDENT_SERVICES_RUNNING);
  ASSERT_TRUE(ControlService(t, SERVICE_CONTROL_STOP, &status));
  ASSERT_TRUE(WaitForState(t, SERVICE_STOPPED));
  EXPECT_TRUE(ControlService(b, SERVICE_CONTROL_STOP, &status)) << GetLastError();
  ASSERT_TRUE(WaitForState(b, SERVICE_STOPPED));
  // A disabled dependency fails the start of its dependent.
  ASSERT_TRUE(ChangeServiceConfigW(b, SERVICE_NO_CHANGE, SERVICE_DISABLED, SERVICE_NO_CHANGE, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(StartServiceW(t, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DEPENDENCY_FAIL);
  EXPECT_EQ(Status(t).dwCurrentState, SERVICE_STOPPED);
}

TEST_F(Services, EnumerationListsServicesByState) {
  std::wstring a = UniqueName("enum"), b = UniqueName("enum");
  SC_HANDLE sa = Make(a, "sleeper");
  SC_HANDLE sb = Make(b, "sleeper");
  ASSERT_TRUE(sa && sb);
  ASSERT_TRUE(StartServiceW(sa, 0, nullptr)) << GetLastError();
  // The first call only asks for the size, and its failure is expected. Name comparisons further
  // down compare text, because a and b are std::wstring, not pointers.
  auto names = [&](DWORD state) {
    DWORD needed = 0, count = 0, resume = 0;
    EnumServicesStatusExW(manager_, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, state, nullptr, 0, &needed, &count, &resume,
                          nullptr);
    // The spare bytes keep the buffer from being empty when no size is reported.
    std::vector<BYTE> buffer(needed + 16);
    // The resume value is in and out; zero makes the second call list from the beginning.
    resume = 0;
    EXPECT_TRUE(EnumServicesStatusExW(manager_, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, state, buffer.data(),
                                      static_cast<DWORD>(buffer.size()), &needed, &count, &resume, nullptr))
        << GetLastError();
    std::vector<std::wstring> out;
    auto* entries = reinterpret_cast<LPENUM_SERVICE_STATUS_PROCESSW>(buffer.data());
    // Only this test's services; others of the same program may be listed.
    for (DWORD i = 0; i < count; ++i)
      if (entries[i].lpServiceName == a || entries[i].lpServiceName == b) out.emplace_back(entries[i].lpServiceName);
    return out;
  };
  EXPECT_EQ(names(SERVICE_ACTIVE), std::vector<std::wstring>{a});
  EXPECT_EQ(names(SERVICE_INACTIVE), std::vector<std::wstring>{b});
  EXPECT_EQ(names(SERVICE_STATE_ALL).size(), 2u);
  DWORD needed = 0, count = 0, resume = 0;
  EXPECT_FALSE(EnumServicesStatusExW(manager_, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL, nullptr, 0,
                                     &needed, &count, &resume, nullptr));
  // Enumeration signals a short buffer with ERROR_MORE_DATA, where the configuration queries use
  // ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  EXPECT_GT(needed, 0u);
}

TEST_F(Services, ServiceDaclIsStoredAndReturned) {
  SC_HANDLE s = Make(UniqueName("dacl"), "sleeper");
  ASSERT_NE(s, nullptr);
  BYTE aclBuffer[256];
  PACL acl = reinterpret_cast<PACL>(aclBuffer);
  ASSERT_TRUE(InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION));
  BYTE everyone[SECURITY_MAX_SID_SIZE], admins[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof everyone;
  ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size));
  // The size was overwritten with the length of the first SID, so the capacity is set again for
  // the second.
  size = sizeof admins;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size));
  ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                    GENERIC_READ | GENERIC_EXECUTE, everyone));
  ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, SERVICE_ALL_ACCESS,
                                    admins));
  SECURITY_DESCRIPTOR sd;
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  // The descriptor only points to the ACL, so aclBuffer must stay alive until the service has
  // taken the descriptor.
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE));
  ASSERT_TRUE(SetServiceObjectSecurity(s, DACL_SECURITY_INFORMATION, &sd)) << GetLastError();
  DWORD needed = 0;
  EXPECT_FALSE(QueryServiceObjectSecurity(s, DACL_SECURITY_INFORMATION, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> back(needed);
  ASSERT_TRUE(QueryServiceObjectSecurity(s, DACL_SECURITY_INFORMATION, back.data(), needed, &needed));
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(back.data(), &present, &dacl, &defaulted));
  ASSERT_TRUE(present);
  ASSERT_EQ(dacl->AceCount, 2);
  void* ace = nullptr;
  // Entries keep the order in which they were added, so index 1 is the administrators' entry; its
  // mask and SID must come back unchanged.
  ASSERT_TRUE(GetAce(dacl, 1, &ace));
  EXPECT_EQ(static_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask, SERVICE_ALL_ACCESS);
  // SidStart is the first part of a SID stored in place at the end of the entry, so its address
  // serves as the SID pointer.
  EXPECT_TRUE(EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, admins));
}

TEST(ServicesAccess, ForeignAccountCannotOpenTheDatabase) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  // Make sure the folder exists, then look at it as "nobody".
  SC_HANDLE m = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_NE(m, nullptr);
  CloseServiceHandle(m);
  // Switching the account cannot be undone in this process, so a forked child does it and the
  // tests that follow keep their rights.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: after setuid the process is no longer root and may not change it. Exit
    // code 2 marks a failed switch, 1 a wrong answer from the open.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    SC_HANDLE other = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    // _exit keeps the forked copy from running the test program's exit handlers or flushing its
    // inherited output a second time.
    _exit(other == nullptr && GetLastError() == ERROR_ACCESS_DENIED ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
