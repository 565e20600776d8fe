#pragma once
// Starting the built program from the program tests: its environment
// (home, instance area, search path, display) and a bounded end.
// SONVERA_PROGRAM_PATH is the program's host path (a compile definition of
// the test program).

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/tests/AppTestSupport.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"

namespace apptest {

// The program's environment block: its home; an instance area of its own
// when `area` is not empty (other instances of the program on this machine,
// of other users of the same account, are not the test's); the search path;
// `extra`; no first-start wizard and no tip of the day (they would wait for
// a person) unless `asAPersonStarts`; the display and its cookie (the X
// server of xvfb-run admits only clients with it).
inline std::wstring ProgramEnvironment(const std::string& home, const std::string& area,
                                       const std::vector<std::string>& extra = {}, bool asAPersonStarts = false) {
  std::wstring block;
  auto add = [&](const std::string& entry) {
    block += sonvera::win32::Utf8ToWide(entry);
    block.push_back(L'\0');
  };
  add("HOME=" + home);
  if (!area.empty()) add("SONVERA_INSTANCE_AREA=" + area);
  add("PATH=/usr/bin:/bin:/usr/sbin:/sbin");
  for (const std::string& entry : extra) add(entry);
  if (!asAPersonStarts) add("SONVERA_NO_FIRST_START_WIZARD=1");
  const std::wstring display = Env(L"DISPLAY");
  if (!display.empty()) add("DISPLAY=" + sonvera::win32::WideToUtf8(display));
  const std::wstring cookie = Env(L"XAUTHORITY");
  if (!cookie.empty()) add("XAUTHORITY=" + sonvera::win32::WideToUtf8(cookie));
  block.push_back(L'\0');
  return block;
}

// The value of a "name = value" line of the server's credential or
// configuration file at `path` ("" when there is none).
inline std::string ServerFileValue(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(name, 0) != 0) continue;
    std::string value = line.substr(name.size());
    value.erase(0, value.find_first_not_of(" ="));
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    return value;
  }
  return {};
}

// The processes of a program run's home: its private Firebird server (its
// FIREBIRD variable names a folder below the home) and the service's monitor
// (a copy of the program with that HOME, which ends with the server).
struct HomeProcesses {
  std::vector<std::string> servers, programs;
};
inline HomeProcesses ProcessesOfHome(const std::string& home) {
  HomeProcesses found;
  std::error_code ec;
  const std::string program = std::filesystem::weakly_canonical(SONVERA_PROGRAM_PATH, ec).string();
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit)) continue;
    std::ifstream in(entry.path() / "environ", std::ios::binary);
    std::string variable;
    bool server = false, ofHome = false;
    while (std::getline(in, variable, '\0')) {
      server |= variable.rfind("FIREBIRD=" + home + "/", 0) == 0;
      ofHome |= variable == "HOME=" + home;
    }
    std::error_code linkError;
    const std::string exe = std::filesystem::read_symlink(entry.path() / "exe", linkError).string();
    if (server) found.servers.push_back(pid);
    else if (ofHome && !linkError && exe == program) found.programs.push_back(pid);
  }
  return found;
}

// Stops what a run that did not end by itself (killed, or ended by a test's
// deadline) left of the home: its private server as the service manager
// stops it (SIGTERM, SIGKILL after 20 s), after which its monitor ends; a
// monitor that stays is killed. Only for a home whose programs have ended.
inline void StopLeftServer(const std::string& home) {
  using sonvera::testing::RunTool;
  HomeProcesses left = ProcessesOfHome(home);
  if (left.servers.empty() && left.programs.empty()) return;
  for (const std::string& pid : left.servers) RunTool({"kill", "-TERM", pid});
  for (int i = 0; i < 250 && !ProcessesOfHome(home).servers.empty(); ++i) Sleep(100);
  for (const std::string& pid : ProcessesOfHome(home).servers) RunTool({"kill", "-KILL", pid});
  for (int i = 0; i < 100 && !ProcessesOfHome(home).programs.empty(); ++i) Sleep(100);
  for (const std::string& pid : ProcessesOfHome(home).programs) RunTool({"kill", "-KILL", pid});
}

// The homes of the programs a test program started, by process handle, and
// at the test program's end whatever they left running: a run that an
// assertion gave up on is ended, and the servers of all these homes are
// stopped.
struct StartedPrograms {
  std::map<HANDLE, std::string> homes;
  std::vector<std::string> allHomes;
  ~StartedPrograms() {
    for (auto& [process, home] : homes)
      if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
        TerminateProcess(process, 99);
        WaitForSingleObject(process, 10000);
      }
    for (const std::string& home : allHomes) StopLeftServer(home);
  }
};
inline StartedPrograms& Started() {
  static StartedPrograms started;
  return started;
}
// True while a run of the home that this test program started still runs
// (it owns the home's server then).
inline bool HomeStillRuns(const std::string& home) {
  for (const auto& [process, ofHome] : Started().homes)
    if (ofHome == home && WaitForSingleObject(process, 0) != WAIT_OBJECT_0) return true;
  return false;
}
inline std::string HomeOfEnvironment(const std::wstring& environment) {
  for (size_t at = 0; at < environment.size() && environment[at] != L'\0';) {
    const size_t end = environment.find(L'\0', at);
    const std::wstring entry = environment.substr(at, end - at);
    if (entry.rfind(L"HOME=", 0) == 0) return sonvera::win32::WideToUtf8(entry.substr(5));
    if (end == std::wstring::npos) break;
    at = end + 1;
  }
  return {};
}

// Starts the program with the arguments in that environment; its process
// handle, or null. With `output` (a host path) its standard output and
// error, where the program's log goes, are written into that file.
inline HANDLE StartProgram(std::wstring environment, const std::string& args = "", const std::string& output = "") {
  std::wstring program = sonvera::win32::HostToMappedPath(SONVERA_PROGRAM_PATH);
  std::wstring command = L"\"" + program + L"\"" + (args.empty() ? L"" : L" " + sonvera::win32::Utf8ToWide(args));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  HANDLE file = INVALID_HANDLE_VALUE;
  if (!output.empty()) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    file = CreateFileW(sonvera::win32::HostToMappedPath(output).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = file;
  }
  PROCESS_INFORMATION info{};
  const BOOL started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, file != INVALID_HANDLE_VALUE,
                                      CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup, &info);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!started) return nullptr;
  CloseHandle(info.hThread);
  const std::string home = HomeOfEnvironment(environment);
  if (!home.empty()) {
    Started().homes[info.hProcess] = home;
    auto& homes = Started().allHomes;
    if (std::find(homes.begin(), homes.end(), home) == homes.end()) homes.push_back(home);
  }
  return info.hProcess;
}

// The exit code of an ended run; its handle is closed and, when it was
// ended from outside (`stopLeft`), the server it left is stopped.
inline DWORD ReleaseProgram(HANDLE process, bool stopLeft) {
  DWORD code = 999;
  GetExitCodeProcess(process, &code);
  std::string home;
  if (auto it = Started().homes.find(process); it != Started().homes.end()) {
    home = it->second;
    Started().homes.erase(it);
  }
  CloseHandle(process);
  if (stopLeft && !home.empty() && !HomeStillRuns(home)) StopLeftServer(home);
  return code;
}

// What a run that did not end in time was showing and doing, kept for a
// person to look at: a picture of the screen (ImageMagick's import), the
// window tree (xwininfo) and the stacks of its threads (gdb). The files are
// named after the run's home, "<home>-stuck-<pid>.png", "-windows.txt" and
// "-threads.txt", in the screenshot folder: the test root with the homes
// goes when the test program ends. The paths of those that were written;
// none without a home.
inline std::vector<std::string> RecordStuckRun(HANDLE process) {
  using sonvera::testing::RunTool;
  std::vector<std::string> written;
  auto it = Started().homes.find(process);
  if (it == Started().homes.end()) return written;
  std::string home = it->second;
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  const std::string pid = std::to_string(GetProcessId(process));
  const std::string stem =
      sonvera::testing::ScreenshotPath(std::filesystem::path(home).filename().string() + "-stuck-" + pid);
  auto keep = [&](const std::string& path, const sonvera::testing::ToolResult& tool, bool output) {
    if (output && tool.started && !tool.out.empty()) std::ofstream(path, std::ios::binary) << tool.out << tool.err;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0) written.push_back(path);
  };
  keep(stem + ".png", RunTool({"import", "-window", "root", stem + ".png"}), false);
  keep(stem + "-windows.txt", RunTool({"xwininfo", "-root", "-tree"}), true);
  keep(stem + "-threads.txt",
       RunTool({"timeout", "60", "gdb", "-p", pid, "-batch", "-nx", "-ex", "thread apply all bt"}), true);
  std::fprintf(stderr, "The run of %s (process %s) did not end in time; what it showed and did:\n", home.c_str(),
               pid.c_str());
  for (const std::string& path : written) std::fprintf(stderr, "  %s\n", path.c_str());
  return written;
}

// Waits for the process to end (recorded and terminated after the time)
// and closes its handle; its exit code, 999 when none could be read.
// A run ended here leaves its private server and the service's monitor:
// they are stopped as well.
inline DWORD FinishProgram(HANDLE process, DWORD milliseconds = 120000) {
  bool ended = false;
  if (WaitForSingleObject(process, milliseconds) != WAIT_OBJECT_0) {
    RecordStuckRun(process);
    TerminateProcess(process, 99);
    WaitForSingleObject(process, 10000);
    ended = true;
  }
  return ReleaseProgram(process, ended);
}

// Kills the run (as a crash or the system would) and stops what it left,
// so that nothing of it outlives the test; its exit code.
inline DWORD KillProgram(HANDLE process) {
  TerminateProcess(process, 9);
  WaitForSingleObject(process, 10000);
  return ReleaseProgram(process, true);
}

}  // namespace apptest
