// Start-up of the program to its first window (the splash), to its main
// window and, once that is closed as a window manager closes it, to its end;
// cold (a new home: folders, settings and the library are made) and warm,
// beside a bare program of the platform layer that shows one window, all on
// one private Xvfb server and timed by its map notifications.
//
//   bench_startup [runs] [other program...]
//
// Other programs (a copy of an earlier build beside the program, so that
// it finds the same skin) are timed in the same runs, one after the other,
// for a comparison on an equally loaded machine.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/XMapWatch.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

HANDLE Spawn(const std::string& program, const std::string& home, const std::string& display) {
  const std::wstring path = sonvera::win32::HostToMappedPath(program);
  std::wstring command = L"\"" + path + L"\"";
  std::wstring environment;
  // A first start would wait for a person to answer its wizard.
  for (const std::string& e : {"HOME=" + home, std::string("PATH=/usr/bin:/bin:/usr/sbin:/sbin"), "DISPLAY=" + display,
                               std::string("SONVERA_NO_FIRST_START_WIZARD=1")}) {
    environment += sonvera::win32::Utf8ToWide(e);
    environment.push_back(L'\0');
  }
  environment.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                      environment.data(), nullptr, &startup, &info))
    return nullptr;
  CloseHandle(info.hThread);
  return info.hProcess;
}

struct Timing {
  double toWindow = -1;
  double toMain = -1;
  double toEnd = -1;
  // From the close request: the program's own end, and the end of the last
  // process of its home (its private server and the service's monitor).
  double closeToProgramEnd = -1;
  double closeToLastEnd = -1;
};

// The start-up log of the home (UTF-16) as plain ASCII; empty while missing.
std::string StartupLog(const std::string& home) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(home, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->path().filename() == "Application.log") {
      std::ifstream in(it->path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::string text;
      for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const unsigned c = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        text.push_back(c < 128 ? static_cast<char>(c) : '?');
      }
      return text;
    }
  return {};
}

// The number of processes of the home: the program and the copies of it
// with that HOME (the service's monitor), and the private server (its
// FIREBIRD variable names a folder below the home).
int ProcessesOfHome(const std::string& home) {
  int count = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit)) continue;
    std::ifstream in(entry.path() / "environ", std::ios::binary);
    std::string variable;
    bool ofHome = false;
    while (!ofHome && std::getline(in, variable, '\0'))
      ofHome = variable.rfind("FIREBIRD=" + home + "/", 0) == 0 || variable == "HOME=" + home;
    count += ofHome ? 1 : 0;
  }
  return count;
}

// The program's main window: a viewable top-level named "sonvera" at least
// as large as the skin's minimum (the splash is smaller).
unsigned long FindMainWindow() {
  for (const auto& window : sonvera::testing::XTopLevels())
    if (window.viewable && window.name == "sonvera" && window.width >= 700 && window.height >= 500) return window.id;
  return 0;
}

Timing TimeOne(sonvera::testing::XMapWatch& watch, const std::string& program, const std::string& home,
               const std::string& display) {
  Timing t;
  watch.Drain();
  const auto start = Clock::now();
  HANDLE process = Spawn(program, home, display);
  if (process == nullptr) return t;
  if (watch.WaitForMap(60000)) t.toWindow = Ms(start, Clock::now());
  // A program that ends by itself (the bare one) has no main window to close.
  unsigned long main = 0;
  while (Ms(start, Clock::now()) < 90000 && WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
    if ((main = FindMainWindow()) != 0) break;
    Sleep(5);
  }
  Clock::time_point closed{};
  if (main != 0) {
    t.toMain = Ms(start, Clock::now());
    // The close as a person gives it: once the start is done.
    while (Ms(start, Clock::now()) < 90000 && WaitForSingleObject(process, 0) != WAIT_OBJECT_0 &&
           StartupLog(home).find("Show Dialog") == std::string::npos)
      Sleep(10);
    Sleep(500);
    closed = Clock::now();
    sonvera::testing::XRequestClose(main);
  }
  if (WaitForSingleObject(process, 120000) == WAIT_OBJECT_0) {
    t.toEnd = Ms(start, Clock::now());
    if (main != 0) t.closeToProgramEnd = Ms(closed, Clock::now());
  }
  CloseHandle(process);
  if (main != 0 && t.toEnd >= 0) {
    while (Ms(closed, Clock::now()) < 60000 && ProcessesOfHome(home) > 0) Sleep(5);
    if (ProcessesOfHome(home) == 0) t.closeToLastEnd = Ms(closed, Clock::now());
  }
  return t;
}

double Median(std::vector<double> v) {
  v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path self = fs::canonical("/proc/self/exe");
  const std::string bare = (self.parent_path() / "bench_bare_window").string();
  const std::string program = SONVERA_PROGRAM_PATH;
  const std::string root = (fs::temp_directory_path() / ("sonvera-bench-startup-" + std::to_string(GetCurrentProcessId()))).string();
  fs::create_directories(root);

  // A private X server for the whole run.
  // SONVERA_BENCH_DISPLAY (":N") names the display number to take.
  const char* chosen = std::getenv("SONVERA_BENCH_DISPLAY");
  const std::string display = chosen != nullptr && *chosen == ':' ? std::string(chosen)
                                                                  : ":" + std::to_string(70 + GetCurrentProcessId() % 200);
  const std::wstring xvfb = L"Z:\\usr\\bin\\Xvfb";
  std::wstring xcommand = L"Xvfb " + sonvera::win32::Utf8ToWide(display) + L" -screen 0 1280x1024x24 -nolisten tcp";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION server{};
  if (!CreateProcessW(xvfb.c_str(), xcommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &server)) {
    std::fprintf(stderr, "bench_startup: Xvfb did not start\n");
    return 1;
  }
  std::unique_ptr<sonvera::testing::XMapWatch> watch;
  for (int i = 0; i < 100 && !(watch && watch->IsOpen()); ++i) {
    Sleep(50);
    watch = std::make_unique<sonvera::testing::XMapWatch>(display);
  }
  if (!watch->IsOpen()) {
    std::fprintf(stderr, "bench_startup: no X server at %s\n", display.c_str());
    TerminateProcess(server.hProcess, 1);
    return 1;
  }

  // The window list is asked of the bench's own display.
  setenv("DISPLAY", display.c_str(), 1);
  std::vector<std::string> programs = {program};
  for (int i = 2; i < argc; ++i) programs.push_back(fs::absolute(argv[i]).string());
  struct Series {
    std::vector<double> coldWindow, coldMain, coldEnd, warmWindow, warmMain, warmEnd, warmClose, warmCloseLast,
        coldCloseLast;
  };
  std::vector<double> bareWindow;
  std::vector<Series> series(programs.size());
  for (int r = 0; r < runs; ++r) {
    bareWindow.push_back(TimeOne(*watch, bare, root + "/bare", display).toWindow);
    for (size_t p = 0; p < programs.size(); ++p) {
      const std::string home = root + "/run" + std::to_string(r) + "-" + std::to_string(p);
      fs::create_directories(home);
      Timing cold = TimeOne(*watch, programs[p], home, display);
      Timing warm = TimeOne(*watch, programs[p], home, display);
      Series& s = series[p];
      s.coldWindow.push_back(cold.toWindow);
      s.coldMain.push_back(cold.toMain);
      s.coldEnd.push_back(cold.toEnd);
      s.warmWindow.push_back(warm.toWindow);
      s.warmMain.push_back(warm.toMain);
      s.warmEnd.push_back(warm.toEnd);
      s.warmClose.push_back(warm.closeToProgramEnd);
      s.warmCloseLast.push_back(warm.closeToLastEnd);
      s.coldCloseLast.push_back(cold.closeToLastEnd);
    }
  }
  const double bareMs = Median(bareWindow);
  std::printf("start-up to the first window and to the end, median of %d runs (ms)\n", runs);
  std::printf("  bare platform program, first window   %8.1f\n", bareMs);
  for (size_t p = 0; p < programs.size(); ++p) {
    const Series& s = series[p];
    const double warmMs = Median(s.warmWindow), coldMs = Median(s.coldWindow);
    if (programs.size() > 1) std::printf(" %s\n", programs[p].c_str());
    std::printf("  sonvera warm, first window (splash)   %8.1f   %.2fx bare (goal <= 4x)\n", warmMs, warmMs / bareMs);
    std::printf("  sonvera cold, first window (splash)   %8.1f   %.2fx warm (goal <= 1.5x)\n", coldMs, coldMs / warmMs);
    std::printf("  sonvera warm, main window             %8.1f\n", Median(s.warmMain));
    std::printf("  sonvera cold, main window (library made) %5.1f\n", Median(s.coldMain));
    std::printf("  sonvera warm, closed to its end        %8.1f\n", Median(s.warmEnd));
    std::printf("  sonvera cold, closed to its end        %8.1f\n", Median(s.coldEnd));
    std::printf("  sonvera warm, close to the program's end %6.1f\n", Median(s.warmClose));
    std::printf("  sonvera warm, close to the last process ended %6.1f   (goal <= 1500)\n", Median(s.warmCloseLast));
    std::printf("  sonvera cold, close to the last process ended %6.1f   (goal <= 1500)\n", Median(s.coldCloseLast));
  }
  watch.reset();  // before its server goes
  TerminateProcess(server.hProcess, 0);
  WaitForSingleObject(server.hProcess, 5000);
  CloseHandle(server.hProcess);
  CloseHandle(server.hThread);
  // SONVERA_BENCH_KEEP=1 keeps the homes (their logs) for a look.
  std::error_code ec;
  if (std::getenv("SONVERA_BENCH_KEEP") == nullptr) fs::remove_all(root, ec);
  else std::printf("homes kept in %s\n", root.c_str());
  return 0;
}
