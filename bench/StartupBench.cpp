// Start-up of the program to its first window (the splash), to its main
// window and, once that is closed as a window manager closes it, to its end;
// cold (a new home: folders, settings and the library are made) and warm,
// beside a bare program of the platform layer that shows one window, all on
// one private Xvfb server and timed by its map notifications. The painted
// main window is read against a bare skinned window (one window of the
// default skin's main-window layout, no library and no server) timed to its
// painted picture the same way.
//
//   bench_startup [runs] [other program...]
//
// Other programs (a copy of an earlier build beside the program, so that
// it finds the same skin) are timed in the same runs, one after the other,
// for a comparison on an equally loaded machine.
//
// The program's warm start is timed with an empty library and with a
// library of SONVERA_BENCH_TITLES titles (4000 unless set; 0 leaves it
// out), to the start-up log's "Show Dialog"; the library is filled once
// before the runs through "Import" (xdotool types the folder of
// generated WAV files, four to an album folder; isql-fb counts the rows
// through the running server). Every close is timed from the request to
// the end of the program and to the end of the last process of its home:
// the private server and the service's monitor. The warm starts are also
// timed to the painted main window: the last change of its picture before
// it stays the same for a second (the lists filled, the library's first page
// shown).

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

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/testing/Tool.h"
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

HANDLE Spawn(const std::string& program, const std::string& home, const std::string& display,
             const std::string& args = "") {
  const std::wstring path = sonvera::win32::HostToMappedPath(program);
  std::wstring command = L"\"" + path + L"\"" + (args.empty() ? L"" : L" " + sonvera::win32::Utf8ToWide(args));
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
  // To the start-up log's "Show Dialog".
  double toShown = -1;
  // To the last change of the main window's picture before it stayed the
  // same for kSettledMs: the window painted with its lists filled.
  double toPainted = -1;
};

constexpr double kSettledMs = 1000;

// A hash of the window's pixels as the X server holds them; 0 when they
// cannot be read.
unsigned long long WindowPictureHash(Display* display, unsigned long window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) return 0;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  unsigned long long hash = 1469598103934665603ull;
  const size_t bytes = static_cast<size_t>(image->bytes_per_line) * image->height;
  for (size_t i = 0; i < bytes; ++i) hash = (hash ^ static_cast<unsigned char>(image->data[i])) * 1099511628211ull;
  XDestroyImage(image);
  return hash == 0 ? 1 : hash;
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Watches the main window's picture from the moment it shows until it has
// not changed for kSettledMs (at most `limitMs`); the time of its last
// change, in ms from `start`, or -1.
double TimeToSettledPicture(unsigned long window, Clock::time_point start, double limitMs) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return -1;
  XErrorHandler old = XSetErrorHandler(&IgnoreXError);
  unsigned long long last = 0;
  Clock::time_point changed = Clock::now();
  double result = -1;
  while (Ms(start, Clock::now()) < limitMs) {
    const unsigned long long hash = WindowPictureHash(display, window);
    const Clock::time_point now = Clock::now();
    if (hash != last) {
      last = hash;
      changed = now;
    } else if (hash != 0 && Ms(changed, now) >= kSettledMs) {
      result = Ms(start, changed);
      break;
    }
    Sleep(10);
  }
  XSetErrorHandler(old);
  XCloseDisplay(display);
  return result;
}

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

// The start-up log is written anew by each start; the one of the run
// before goes first, so that its "Show Dialog" is not taken for this one's.
void RemoveStartupLog(const std::string& home) {
  std::error_code ec;
  std::vector<fs::path> logs;
  for (auto it = fs::recursive_directory_iterator(home, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->path().filename() == "Application.log") logs.push_back(it->path());
  for (const fs::path& log : logs) fs::remove(log, ec);
}

// A value of the home's server folder: `name` of its firebird.conf or of
// its credential file.
std::string ServerValue(const std::string& home, const std::string& file, const std::string& name) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(home, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->path().filename() != file) continue;
    std::ifstream in(it->path());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(name, 0) != 0) continue;
      std::string value = line.substr(name.size());
      value.erase(0, value.find_first_not_of(" ="));
      while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
      return value;
    }
  }
  return {};
}

// The library's file rows as isql-fb counts them through the running
// server; -1 when it could not ask.
int LibraryRows(const std::string& home) {
  const std::string port = ServerValue(home, "firebird.conf", "RemoteServicePort");
  const std::string password = ServerValue(home, "Credentials.ini", "Returnvalue");
  std::string file;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(home, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->path().filename() == "orvel.fdb") file = it->path().string();
  if (port.empty() || password.empty() || file.empty()) return -1;
  const auto isql = sonvera::testing::RunTool(
      {"isql-fb", "-q", "-user", "SYSDBA", "-password", password, "127.0.0.1/" + port + ":" + file},
      "SET HEADING OFF;\nSELECT 'N=' || COUNT(*) FROM T_Files;\n");
  const size_t at = isql.out.find("N=");
  return isql.exitCode == 0 && at != std::string::npos ? std::atoi(isql.out.c_str() + at + 2) : -1;
}

// `titles` copies of one short WAV file (sox) below `folder`, four to an
// album folder, four albums to an artist.
bool MakeTree(const std::string& folder, int titles) {
  const std::string one = folder + ".wav";
  if (sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", one, "synth", "0.2", "sine", "440"})
          .exitCode != 0)
    return false;
  std::error_code ec;
  for (int i = 0; i < titles; ++i) {
    char album[64], title[64];
    std::snprintf(album, sizeof album, "Artist %03d/Album %d", i / 16, i / 4 % 4);
    std::snprintf(title, sizeof title, "%02d Title %05d.wav", i % 4 + 1, i);
    const fs::path dir = fs::path(folder) / album;
    fs::create_directories(dir, ec);
    if (!fs::copy_file(one, dir / title, fs::copy_options::overwrite_existing, ec)) return false;
  }
  return true;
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
  RemoveStartupLog(home);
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
    while (Ms(start, Clock::now()) < 90000 && WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
      if (StartupLog(home).find("Show Dialog") != std::string::npos) {
        t.toShown = Ms(start, Clock::now());
        break;
      }
      Sleep(10);
    }
    if (t.toShown >= 0) t.toPainted = TimeToSettledPicture(main, start, t.toShown + 20000);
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

// The skinned reference (bench_bare_skinned_window): from its start to its
// painted window, read back from X as the main window's picture is; the
// window is then closed as a window manager closes it. -1 when it did not
// show.
double TimeSkinnedWindow(const std::string& program, const std::string& home, const std::string& display) {
  const auto start = Clock::now();
  HANDLE process = Spawn(program, home, display);
  if (process == nullptr) return -1;
  unsigned long window = 0;
  while (window == 0 && Ms(start, Clock::now()) < 30000 && WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
    for (const auto& w : sonvera::testing::XTopLevels())
      if (w.viewable && w.name == "bare skinned" && w.width >= 700 && w.height >= 500) window = w.id;
    if (window == 0) Sleep(5);
  }
  const double painted = window != 0 ? TimeToSettledPicture(window, start, 30000) : -1;
  if (window != 0) sonvera::testing::XRequestClose(window);
  if (WaitForSingleObject(process, 30000) != WAIT_OBJECT_0) TerminateProcess(process, 1);
  CloseHandle(process);
  return painted;
}

// A library of `titles` titles for `home`: a first start makes it, a
// second one reads `tree` through "Import" until the running
// server counts the titles, and is closed. The seconds it took, or -1.
double FillLibrary(sonvera::testing::XMapWatch& watch, const std::string& program, const std::string& home,
                   const std::string& tree, int titles, const std::string& display) {
  using sonvera::testing::RunTool;
  if (TimeOne(watch, program, home, display).toEnd < 0) return -1;
  RemoveStartupLog(home);
  HANDLE process = Spawn(program, home, display);
  if (process == nullptr) return -1;
  const auto start = Clock::now();
  unsigned long main = 0;
  while (Ms(start, Clock::now()) < 90000 &&
         ((main = FindMainWindow()) == 0 || StartupLog(home).find("Show Dialog") == std::string::npos))
    Sleep(50);
  int rows = -1;
  Clock::time_point scanStart = Clock::now();
  if (main != 0) {
    Sleep(500);
    // A second start hands "Musik importieren..." to the running program.
    if (HANDLE second = Spawn(program, home, display, "-mediascan")) {
      WaitForSingleObject(second, 60000);
      CloseHandle(second);
    }
    unsigned long page = 0;
    for (int i = 0; i < 300 && page == 0; ++i) {
      for (const auto& window : sonvera::testing::XTopLevels())
        if (window.viewable && window.name == "Import") page = window.id;
      if (page == 0) Sleep(100);
    }
    if (page != 0) {
      RunTool({"xdotool", "windowactivate", "--sync", std::to_string(page)});
      RunTool({"xdotool", "type", "--delay", "20", sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(tree))});
      RunTool({"xdotool", "key", "Return"});
      scanStart = Clock::now();
      for (int i = 0; i < 1200 && rows < titles; ++i) {
        Sleep(500);
        rows = LibraryRows(home);
      }
    }
  }
  const double seconds = Ms(scanStart, Clock::now()) / 1000;
  if (main != 0) sonvera::testing::XRequestClose(main);
  if (WaitForSingleObject(process, 120000) != WAIT_OBJECT_0) TerminateProcess(process, 1);
  CloseHandle(process);
  for (int i = 0; i < 600 && ProcessesOfHome(home) > 0; ++i) Sleep(100);
  if (rows < titles) {
    std::fprintf(stderr, "bench_startup: the library of %s holds %d of %d titles\n", home.c_str(), rows, titles);
    return -1;
  }
  return seconds;
}

double Largest(const std::vector<double>& v) {
  double largest = -1;
  for (double x : v) largest = std::max(largest, x);
  return largest;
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
  const std::string skinned = (self.parent_path() / "bench_bare_skinned_window").string();
  const std::string program = SONVERA_PROGRAM_PATH;
  const std::string root = (fs::temp_directory_path() / ("sonvera-bench-startup-" + std::to_string(GetCurrentProcessId()))).string();
  fs::create_directories(root);
  fs::create_directories(root + "/skinned");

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
  // The library with titles, filled once for all runs.
  const char* titlesSetting = std::getenv("SONVERA_BENCH_TITLES");
  int titles = titlesSetting != nullptr ? std::max(0, std::atoi(titlesSetting)) : 4000;
  const std::string libraryHome = root + "/library";
  if (titles > 0) {
    fs::create_directories(libraryHome);
    // Without the library the runs go on without its timings.
    const double seconds = MakeTree(root + "/tree", titles)
                               ? FillLibrary(*watch, program, libraryHome, root + "/tree", titles, display)
                               : -1;
    if (seconds >= 0)
      std::printf("library of %d titles read in %.1f s (%.0f files/s)\n", titles, seconds, titles / seconds);
    else
      std::fprintf(stderr, "bench_startup: no library of %d titles (sox, xdotool, isql-fb)\n", titles);
    if (seconds < 0) titles = 0;
  }
  std::vector<std::string> programs = {program};
  for (int i = 2; i < argc; ++i) programs.push_back(fs::absolute(argv[i]).string());
  struct Series {
    std::vector<double> coldWindow, coldMain, coldEnd, warmWindow, warmMain, warmEnd, warmClose, warmCloseLast,
        coldCloseLast, warmShown, warmPainted, libraryShown, libraryPainted, libraryClose, libraryCloseLast;
  };
  std::vector<double> bareWindow, skinnedWindow;
  std::vector<Series> series(programs.size());
  for (int r = 0; r < runs; ++r) {
    bareWindow.push_back(TimeOne(*watch, bare, root + "/bare", display).toWindow);
    skinnedWindow.push_back(TimeSkinnedWindow(skinned, root + "/skinned", display));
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
      s.warmShown.push_back(warm.toShown);
      s.warmPainted.push_back(warm.toPainted);
    }
    // The library's start, by each program in turn.
    for (size_t p = 0; titles > 0 && p < programs.size(); ++p) {
      const Timing library = TimeOne(*watch, programs[p], libraryHome, display);
      Series& s = series[p];
      s.libraryShown.push_back(library.toShown);
      s.libraryPainted.push_back(library.toPainted);
      s.libraryClose.push_back(library.closeToProgramEnd);
      s.libraryCloseLast.push_back(library.closeToLastEnd);
    }
  }
  const double bareMs = Median(bareWindow);
  std::printf("start-up to the first window and to the end, median of %d runs (ms)\n", runs);
  std::printf("  bare platform program, first window   %8.1f\n", bareMs);
  const double skinnedMs = Median(skinnedWindow);
  std::printf("  bare skinned window, painted          %8.1f\n", skinnedMs);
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
    std::printf("  sonvera warm, close to the last process ended %6.1f (longest %.1f)   (goal <= 1500)\n",
                Median(s.warmCloseLast), Largest(s.warmCloseLast));
    std::printf("  sonvera cold, close to the last process ended %6.1f (longest %.1f)   (goal <= 1500)\n",
                Median(s.coldCloseLast), Largest(s.coldCloseLast));
    std::printf("  sonvera warm, to \"Show Dialog\", empty library %6.1f\n", Median(s.warmShown));
    std::printf("  sonvera warm, main window painted, empty library %6.1f   %.2fx bare, %.2fx bare skinned (goal <= 2x)\n",
                Median(s.warmPainted), Median(s.warmPainted) / bareMs, Median(s.warmPainted) / skinnedMs);
  }
  for (size_t p = 0; titles > 0 && p < programs.size(); ++p) {
    const Series& s = series[p];
    if (programs.size() > 1) std::printf(" %s\n", programs[p].c_str());
    const double empty = Median(s.warmShown), full = Median(s.libraryShown);
    std::printf("  sonvera warm, to \"Show Dialog\", %d titles %8.1f   %.2fx empty (goal <= 1.2x)\n", titles, full,
                full / empty);
    const double emptyPainted = Median(s.warmPainted), fullPainted = Median(s.libraryPainted);
    std::printf("  sonvera warm, main window painted, %d titles %8.1f   %.2fx empty (goal <= 1.2x)\n", titles,
                fullPainted, fullPainted / emptyPainted);
    std::printf("  sonvera warm, %d titles, close to the program's end %6.1f\n", titles, Median(s.libraryClose));
    std::printf("  sonvera warm, %d titles, close to the last process ended %6.1f (longest %.1f)   (goal <= 1500)\n",
                titles, Median(s.libraryCloseLast), Largest(s.libraryCloseLast));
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
