// The program itself, as a person starts it: each run in a home folder of
// its own, cold (nothing there yet) and warm, also killed in the middle of
// its start-up. Run under Xvfb, so its windows reach a real X server: the
// skinned main window opens, keeps the skin's minimum size and its layout
// when a tool resizes it, and the close button of a window manager ends the
// program with everything it keeps in the user's files.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/AppTestSupport.h"
#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/ScreenPicture.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/testing/XWindows.h"
#include "platform/wininet/tests/LoopbackServer.h"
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

using apptest::ChooseNode;
using apptest::FindListArea;
using apptest::IsSelectionBlue;
using apptest::ListArea;
using apptest::NavigatorStateFile;
using apptest::ReadUtf16;
using apptest::RoughFrequency;
using apptest::SoundSpan;
using apptest::TextRows;
using apptest::WaitForListRows;
using apptest::WaitForTopLevel;

// The program's main window on the X server: a viewable top-level named
// "sonvera" at least as large as the skin's minimum (the splash and message
// boxes are smaller).
bool FindMainWindow(sonvera::testing::XTopLevel* found) {
  for (const auto& window : sonvera::testing::XTopLevels())
    if (window.viewable && window.name == "sonvera" && window.width >= 700 && window.height >= 500) {
      if (found != nullptr) *found = window;
      return true;
    }
  return false;
}

// Titles these tests put into a library have no files. When the library is
// connected as the main window is made, the restored main list's first title
// goes into each deck; the file-system manager finds it nowhere and shows
// the missing-file window ("Titel nicht gefunden": search, remove, cancel)
// before or just after the main window shows, or, when the check ran off
// the interface thread, a box with only OK. A person cancels the window
// (Escape, else a click on "Abbrechen") and answers the box by Return or
// else by a click on its button. Only a box of that size (one line of
// text, one button; lower than `maxHeight`) is answered; with `shot`, the
// screen's picture of the first window or box answered is kept.
void AnswerMissingFileReport(int maxHeight = 120, const std::string& shot = "") {
  for (const auto& window : sonvera::testing::XTopLevels())
    if (window.viewable && window.name == "Titel nicht gefunden") {
      if (!shot.empty()) apptest::Shot(shot);
      RunTool({"xdotool", "windowfocus", "--sync", std::to_string(window.id)});
      RunTool({"xdotool", "key", "Escape"});
      Sleep(1000);
      for (const auto& still : sonvera::testing::XTopLevels())
        if (still.id == window.id && still.viewable)
          apptest::Click(window.x + window.width - 63, window.y + window.height - 28);
      return;
    }
  for (const auto& box : sonvera::testing::XTopLevels())
    if (box.viewable && box.name == "sonvera" && box.width < 700 && box.height < maxHeight) {
      if (!shot.empty()) apptest::Shot(shot);
      RunTool({"xdotool", "windowactivate", "--sync", std::to_string(box.id)});
      RunTool({"xdotool", "key", "Return"});
      Sleep(1000);
      for (const auto& still : sonvera::testing::XTopLevels())
        if (still.id == box.id && still.viewable) apptest::Click(box.x + box.width / 2, box.y + box.height - 25);
    }
}

// The reports that come within `seconds`.
void AnswerMissingFileReports(int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    AnswerMissingFileReport();
    Sleep(100);
  }
}

bool WaitForMainWindow(sonvera::testing::XTopLevel* found, int seconds = 90) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (FindMainWindow(found)) {
      AnswerMissingFileReports(3);
      return FindMainWindow(found);
    }
    Sleep(100);
  }
  return false;
}

// The window's size once it reached (w, h); false after 10 s.
bool WaitForSize(unsigned long id, int w, int h, sonvera::testing::XTopLevel* now) {
  for (int i = 0; i < 100; ++i) {
    for (const auto& window : sonvera::testing::XTopLevels())
      if (window.id == id) {
        *now = window;
        if (window.width == w && window.height == h) return true;
      }
    Sleep(100);
  }
  return false;
}

class RisingToneStation;

class Program : public ::testing::Test {
 protected:
  // Defined with the web-radio cases below.
  void PrepareTimeShiftStation(const std::string& home, const std::string& output, RisingToneStation& station,
                               const char* guid);
  // The program started after PrepareTimeShiftStation, its station
  // double-clicked on the "Alle Sender" page and heard for a while.
  struct HeardStation {
    HANDLE process = nullptr;
    sonvera::testing::XTopLevel window;
    int64_t first = -1, last = -1, frames = 0;
  };
  void PlayTheStationFor(const std::string& home, const std::string& output, const std::string& png, int seconds,
                         HeardStation* heard);
  // Off: the programs find each other as a person's would, by their
  // configuration folders alone.
  bool m_ownArea = true;
  // The main window stays until it is closed: without a display nobody can
  // close it from outside.
  static bool HasDisplay() { return apptest::HasDisplay(); }
  std::string Home(const std::string& name) {
    const std::string home = sonvera::testing::TestRoot() + "/program-" + name;
    fs::create_directories(home);
    return home;
  }
  // The program's environment: its home, its own instance area unless
  // m_ownArea is off, the search path, the extra entries, the display.
  std::wstring Environment(const std::string& home) {
    return apptest::ProgramEnvironment(
        home, m_ownArea ? "ProgramTest" + std::to_string(GetCurrentProcessId()) : std::string(), m_extraEnvironment);
  }
  HANDLE Start(const std::string& home, const std::string& args = "") {
    return apptest::StartProgram(Environment(home), args);
  }
  DWORD Finish(HANDLE process, DWORD milliseconds = 120000) { return apptest::FinishProgram(process, milliseconds); }
  DWORD Run(const std::string& home, const std::string& args = "") {
    HANDLE process = Start(home, args);
    return process != nullptr ? Finish(process) : 1000;
  }
  // A run to the main window, closed as a window manager's close button
  // closes it; the program's exit code (1001 when no window came).
  DWORD RunAndClose(const std::string& home) {
    HANDLE process = Start(home);
    if (process == nullptr) return 1000;
    sonvera::testing::XTopLevel window;
    const bool shown = WaitForMainWindow(&window);
    // The window is up before its set-up is done; a person closes it once
    // it shows its content.
    if (shown) WaitForLogLine(home, "Show Dialog");
    if (shown) sonvera::testing::XRequestClose(window.id);
    if (WaitForSingleObject(process, 120000) != WAIT_OBJECT_0) {
      // Still running two minutes after the close request: what it shows
      // (a question in the way?) and how far its start-up came, before the
      // process is ended.
      RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("run-and-close-stuck.png")});
      std::string windows;
      for (const auto& top : sonvera::testing::XTopLevels())
        if (top.viewable)
          windows += "  \"" + top.name + "\" " + std::to_string(top.width) + "x" + std::to_string(top.height) + "\n";
      ADD_FAILURE() << "the program did not end after the close request; shown windows:\n"
                    << windows << "start-up log:\n" << StartupLog(home);
    }
    const DWORD code = Finish(process, 1000);
    m_lastExitCode = code;
    return shown ? code : 1001;
  }
  // The folder's files read into the library through "Musik importieren..."
  // of a running program (a second start with "-mediascan" opens the scan
  // page, the folder is typed into it), which is then closed.
  void ImportIntoLibrary(const std::string& home, const std::string& folder) {
    HANDLE process = Start(home);
    ASSERT_NE(process, nullptr);
    sonvera::testing::XTopLevel window;
    ASSERT_TRUE(WaitForMainWindow(&window));
    ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
    EXPECT_EQ(Run(home, "-mediascan"), 0u);
    unsigned long page = 0;
    for (int i = 0; i < 300 && page == 0; ++i) {
      for (const auto& top : sonvera::testing::XTopLevels())
        if (top.viewable && top.name == "Import") page = top.id;
      if (page == 0) Sleep(100);
    }
    ASSERT_NE(page, 0u) << "the scan page did not open";
    RunTool({"xdotool", "windowactivate", "--sync", std::to_string(page)});
    RunTool({"xdotool", "type", "--delay", "20", sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(folder))});
    RunTool({"xdotool", "key", "Return"});
    EXPECT_TRUE(WaitForTopLevel("Import", false)) << "Start did not end the page";
    Sleep(3000);  // the engine reads the file in the background
    ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
    EXPECT_EQ(Finish(process), 0u);
    EXPECT_TRUE(ServerGone(home));
  }
  // A running program whose sound device is the WAV file "output.wav" of
  // its home, its main window shown, to which a second start handed a
  // two-channel 440 Hz sox tone of `seconds` ("ton.wav") to play.
  struct Playing {
    HANDLE process = nullptr;
    sonvera::testing::XTopLevel window;
    std::string output;
  };
  void StartPlayingATone(const std::string& home, int seconds, Playing* playing) {
    playing->output = home + "/output.wav";
    const std::string tone = home + "/ton.wav";
    ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", std::to_string(seconds),
                       "sine", "440", "vol", "0.5"})
                  .exitCode,
              0);
    m_extraEnvironment = {"SONVERA_AUDIO=file:" + playing->output};
    playing->process = Start(home);
    ASSERT_NE(playing->process, nullptr);
    ASSERT_TRUE(WaitForMainWindow(&playing->window));
    ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
    // The second start hands the file over and ends.
    EXPECT_EQ(Run(home, tone), 0u);
  }
  // The exit code of the last RunAndClose's process, also when no window came.
  DWORD m_lastExitCode = 0;
  // Further variables of the program's environment ("NAME=value").
  std::vector<std::string> m_extraEnvironment;
  // True once the start-up log has the line (at most 30 s).
  bool WaitForLogLine(const std::string& home, const std::string& line) {
    for (int i = 0; i < 300; ++i) {
      if (StartupLog(home).find(line) != std::string::npos) return true;
      Sleep(100);
    }
    return false;
  }
  // A private server of the run is gone within its stop time: the service
  // manager's 20 s (it kills a server that has not ended by then), with a
  // margin for a loaded machine.
  bool ServerGone(const std::string& home) {
    for (int i = 0; i < 300; ++i) {
      if (!ServerRunsBelow(home)) return true;
      Sleep(100);
    }
    return false;
  }
  std::string StartupLog(const std::string& home) {
    for (const auto& entry : fs::recursive_directory_iterator(home))
      if (entry.path().filename() == "Application.log") return ReadUtf16(entry.path().string());
    return {};
  }
};

TEST_F(Program, ColdAndWarmStartsRunEveryStageAndEndWithoutAServer) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const std::string home = Home("cold");
  for (const char* start : {"cold", "warm"}) {
    SCOPED_TRACE(start);
    EXPECT_EQ(RunAndClose(home), 0u);
    const std::string log = StartupLog(home);
    for (const char* line : {"Load shortcuts and default values", "Validate and load skin elements",
                             "Register autostart services", "Load skin bitmaps", "Load graphical user interface",
                             "Show Dialog"})
      EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("The start-up ends"), std::string::npos) << log;
    EXPECT_EQ(log.find("The main window: not available"), std::string::npos) << log;
    EXPECT_TRUE(ServerGone(home));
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

// The program alone in a folder without its skin says so in its message box
// at once, and OK ends it: the splash, started before the skin's stage with
// no layout to show, never gets ready, and the start-up's wait for it ends
// once its window is there (it waited its full 5 s before the box).
TEST_F(Program, WithoutItsSkinTheMessageComesAtOnceAndOkEndsTheProgram) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const std::string home = Home("noskin");
  const std::string folder = home + "/programfolder";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string copy = folder + "/sonvera";
  fs::copy_file(SONVERA_PROGRAM_PATH, copy);
  const std::wstring program = sonvera::win32::HostToMappedPath(copy);
  std::wstring command = L"\"" + program + L"\"";
  std::wstring environment = Environment(home);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                             environment.data(), nullptr, &startup, &info));
  CloseHandle(info.hThread);
  sonvera::testing::XTopLevel box;
  const bool shown = apptest::WaitForMessageBox(true, &box, 30);
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  if (!shown) {
    TerminateProcess(info.hProcess, 99);
    WaitForSingleObject(info.hProcess, 10000);
    CloseHandle(info.hProcess);
    FAIL() << "no message box";
  }
  EXPECT_LT(waited, 4000) << "the missing-skin message came after " << waited << " ms";
  apptest::Shot("missing-skin");
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(box.id)});
  RunTool({"xdotool", "key", "Return"});
  EXPECT_EQ(Finish(info.hProcess), 1u);
  EXPECT_FALSE(ServerRunsBelow(home));
}

TEST_F(Program, KilledDuringItsStartUpLeavesNothingThatStopsTheNextStart) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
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
    EXPECT_EQ(RunAndClose(home), 0u) << "exit code " << m_lastExitCode;
    const std::string log = StartupLog(home);
    EXPECT_NE(log.find("Show Dialog"), std::string::npos) << "start-up log:\n" << log;
    // A server the killed start had begun may take its stop time to end
    // after the service reported it stopped; it must be gone within it.
    EXPECT_TRUE(ServerGone(home));
  }
}

// The per-user program ini of a run: the file below its home that holds the
// main window's state.
std::string UserProgramIni(const std::string& home) {
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".ini") continue;
    std::string bytes;
    std::ifstream in(entry.path(), std::ios::binary);
    bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string narrow;
    for (char c : bytes)
      if (c != 0) narrow.push_back(c);
    if (narrow.find("[MainSplitter]") != std::string::npos) return entry.path().string();
  }
  return {};
}

TEST_F(Program, TheMainWindowOpensKeepsItsLimitsAndClosesWithItsState) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const std::string home = Home("mainwindow");
  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  if (!WaitForMainWindow(&window)) {
    std::string seen;
    for (const auto& w : sonvera::testing::XTopLevels())
      seen += "'" + w.name + "' " + std::to_string(w.width) + "x" + std::to_string(w.height) +
              (w.viewable ? " viewable\n" : "\n");
    Finish(process, 1000);
    FAIL() << "no main window; the screen has:\n" << seen << StartupLog(home);
  }
  // The skin's layout opens at its size, its region the whole window (the
  // notch of [REGION] has no depth in the default skin).
  EXPECT_EQ(window.width, 1000);
  EXPECT_EQ(window.height, 680);
  EXPECT_TRUE(WaitForLogLine(home, "Show Dialog"));
  // Until its first picture reaches the server the window is transparent.
  for (int i = 0; i < 100 && sonvera::testing::ScreenPixel(window.x + 3, window.y + window.height - 2) == 0; ++i)
    Sleep(50);
  // The cover preview's pane fills the bottom of the navigator half.
  const int coverX = window.x + 40, coverY = window.y + window.height - 60;
  bool coverShown = false;
  for (int i = 0; i < 100 && !coverShown; ++i) {
    coverShown = sonvera::testing::ScreenPixel(coverX, coverY) == 0x262B36;
    if (!coverShown) Sleep(50);
  }
  EXPECT_TRUE(coverShown) << std::hex << sonvera::testing::ScreenPixel(coverX, coverY);
  const std::string shot = sonvera::testing::TestRoot() + "/mainwindow-program.png";
  auto import = RunTool({"import", "-window", "root", shot});
  EXPECT_EQ(import.exitCode, 0) << import.err;
  RunTool({"cp", shot, sonvera::testing::ScreenshotPath("mainwindow-program.png")});
  // The bottom frame below the content half is the window's, the same as
  // its corner below the navigator: no part is cut away to the screen.
  EXPECT_NE(sonvera::testing::ScreenPixel(window.x + 3, window.y + window.height - 2), 0);
  EXPECT_EQ(sonvera::testing::ScreenPixel(window.x + window.width / 2, window.y + window.height - 2),
            sonvera::testing::ScreenPixel(window.x + 40, window.y + window.height - 2));

  const std::string id = std::to_string(window.id);
  // The transport console's strip at the bottom right: its own drawing, not
  // the panel of an empty pane.
  const long consoleCorner = sonvera::testing::ScreenPixel(window.x + window.width - 40, window.y + window.height - 40);
  EXPECT_NE(consoleCorner, 0x262B36);
  sonvera::testing::XTopLevel now;
  if (!RunTool({"xdotool", "--version"}).started || RunTool({"xdotool", "--version"}).exitCode != 0) {
    ADD_FAILURE() << "xdotool is missing (scripts/install-deps)";
  } else {
    // Never below the skin's [WINDOWS] MinDlgSize.
    RunTool({"xdotool", "windowsize", id, "500", "300"});
    EXPECT_TRUE(WaitForSize(window.id, 760, 520, &now)) << now.width << "x" << now.height;
    // Larger: the layout follows; the transport console keeps its strip at
    // the bottom right.
    RunTool({"xdotool", "windowsize", id, "1100", "740"});
    EXPECT_TRUE(WaitForSize(window.id, 1100, 740, &now)) << now.width << "x" << now.height;
    bool consoleFollowed = false;
    for (int i = 0; i < 100 && !consoleFollowed; ++i) {
      consoleFollowed =
          sonvera::testing::ScreenPixel(now.x + now.width - 40, now.y + now.height - 40) == consoleCorner;
      if (!consoleFollowed) Sleep(100);
    }
    EXPECT_TRUE(consoleFollowed) << std::hex
                                 << sonvera::testing::ScreenPixel(now.x + now.width - 40, now.y + now.height - 40);
    RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("mainwindow-program-resized.png")});
  }

  // The close button of a window manager ends the program.
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));

  // What the window keeps, as Python's configparser reads it.
  const std::string ini = UserProgramIni(home);
  ASSERT_FALSE(ini.empty());
  const std::string script =
      "import configparser, sys\n"
      "raw = open(sys.argv[1], 'rb').read()\n"
      "text = raw.decode('utf-16') if raw[:2] in (b'\\xff\\xfe', b'\\xfe\\xff') else raw.decode('cp1252')\n"
      "c = configparser.ConfigParser(strict=False, interpolation=None)\n"
      "c.optionxform = str\n"
      "c.read_string(text)\n"
      "print(round(float(c['MainSplitter']['HFirst'])), c['MainSplitter']['HiddenView'],\n"
      "      round(float(c['MainSplitterSecond']['HFirst'])), c['MainSplitterSecond']['HiddenView'],\n"
      "      round(float(c['TabViewCoverSplitter']['VFirst'])))\n"
      "r = [int(v) for v in c['Windows']['MainDialog'].split(',')]\n"
      "print(r[2] - r[0], r[3] - r[1], c['Windows']['MainDialogState'])\n";
  auto python = RunTool({"python3", "-c", script, ini});
  ASSERT_EQ(python.exitCode, 0) << python.err << "\n" << ini;
  int mainFirst = 0, mainHidden = 0, secondFirst = 0, secondHidden = 0, coverFirst = 0, w = 0, h = 0, state = -1;
  ASSERT_EQ(std::sscanf(python.out.c_str(), "%d %d %d %d %d %d %d %d", &mainFirst, &mainHidden, &secondFirst,
                        &secondHidden, &coverFirst, &w, &h, &state),
            8)
      << python.out;
  // The navigator half keeps its share of the wider window and shows. A
  // first start shows the first tab container alone: the second splitter
  // keeps its second pane hidden.
  EXPECT_GE(mainFirst, 160);
  EXPECT_LT(mainFirst, 1100 / 2);
  EXPECT_EQ(mainHidden, -1);
  EXPECT_GE(secondFirst, 200);
  EXPECT_EQ(secondHidden, 1);
  EXPECT_GE(coverFirst, 120);
  // The window's last size and its normal state.
  EXPECT_EQ(w, 1100);
  EXPECT_EQ(h, 740);
  EXPECT_EQ(state, 0);
}

}  // namespace

// Two people's programs (two homes, so two configuration folders) run side
// by side: the second is no second instance of the first and asks nothing.
TEST_F(Program, ProgramsOfTwoHomesRunSideBySide) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  m_ownArea = false;
  const std::string first = Home("side-a"), second = Home("side-b");
  HANDLE a = Start(first);
  ASSERT_NE(a, nullptr);
  sonvera::testing::XTopLevel windowA;
  ASSERT_TRUE(WaitForMainWindow(&windowA));
  ASSERT_TRUE(WaitForLogLine(first, "Show Dialog"));
  HANDLE b = Start(second);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(WaitForLogLine(second, "Show Dialog")) << StartupLog(second);
  std::vector<unsigned long> mains;
  for (int i = 0; i < 100 && mains.size() < 2; ++i) {
    mains.clear();
    for (const auto& window : sonvera::testing::XTopLevels())
      if (window.viewable && window.name == "sonvera" && window.width >= 700 && window.height >= 500)
        mains.push_back(window.id);
    Sleep(100);
  }
  EXPECT_EQ(mains.size(), 2u);
  for (unsigned long id : mains) sonvera::testing::XRequestClose(id);
  EXPECT_EQ(Finish(a), 0u);
  EXPECT_EQ(Finish(b), 0u);
}

// As a person drives it: the menu bar's "Datei" opens the file menu, the
// arrow keys pick "Optionen" (the options sheet appears) and "Beenden" (the
// program ends with 0); the options key of shortcuts.ini opens the sheet too.
// (The skinned items are drawn by the program, and the bar tracks its menus
// without notifications, so mnemonics do not reach them.)
TEST_F(Program, MenuItemsAndShortcutKeysReachTheirCommands) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_TRUE(RunTool({"xdotool", "--version"}).exitCode == 0) << "xdotool is missing (scripts/install-deps)";
  const std::string home = Home("menus");
  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(WaitForMainWindow(&window));
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
  const std::string id = std::to_string(window.id);
  // "Datei" is the first button of the menu bar in the caption band.
  auto openFileMenu = [&] {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + 48), std::to_string(window.y + 15)});
    RunTool({"xdotool", "click", "1"});
    Sleep(300);
  };
  openFileMenu();
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("mainwindow-file-menu.png")});
  // From the bottom: "Beenden", "Cover und Liste drucken", "Internet", "Optionen".
  RunTool({"xdotool", "key", "Up", "Up", "Up", "Up", "Return"});
  EXPECT_TRUE(WaitForTopLevel("Optionen", true)) << "the options sheet did not appear from the menu";
  RunTool({"xdotool", "key", "Escape"});
  EXPECT_TRUE(WaitForTopLevel("Optionen", false));

  // The options key of the "Global" set (scan code 0x2c, the key right of
  // the left Shift on this server's layout).
  RunTool({"xdotool", "windowactivate", "--sync", id});
  RunTool({"xdotool", "key", "--window", id, "z"});
  EXPECT_TRUE(WaitForTopLevel("Optionen", true)) << "the options shortcut opened nothing";
  RunTool({"xdotool", "key", "Escape"});
  EXPECT_TRUE(WaitForTopLevel("Optionen", false));

  openFileMenu();
  RunTool({"xdotool", "key", "Up", "Return"});
  EXPECT_EQ(Finish(process, 60000), 0u);
  EXPECT_TRUE(ServerGone(home));
}

namespace {

// Where the navigator's rows are probed for their highlight band, from the
// window's left edge.
constexpr int kRowBandColumn = 224;

// The selected row of the navigator (its highlight band in a column right
// of the row texts): top and height on the screen; false while none shows.
bool FindSelectedRow(const sonvera::testing::XTopLevel& window, int* top, int* height) {
  // Right of the chosen row's text, left of the tree's scroll bar (the
  // tree scrolls once its rows outgrow it).
  const int x = window.x + kRowBandColumn;
  int first = -1;
  for (int y = window.y + 20; y < window.y + 360; ++y) {
    if (IsSelectionBlue(sonvera::testing::ScreenPixel(x, y))) {
      if (first < 0) first = y;
      continue;
    }
    // A band still being painted, or a line of that colour, is no row.
    if (first >= 0 && y - first >= 12) {
      *top = first;
      *height = y - first;
      return true;
    }
    first = -1;
  }
  return false;
}

bool WaitForSelectedRow(const sonvera::testing::XTopLevel& window, int wantedTop, int* top, int* height) {
  // A row caught while the tree is still being painted can show a part of
  // its height: a place counts once two looks 100 ms apart agree on it.
  int lastTop = -1, lastHeight = -1;
  for (int i = 0; i < 100; ++i) {
    if (FindSelectedRow(window, top, height) && (wantedTop < 0 || *top == wantedTop)) {
      if (*top == lastTop && *height == lastHeight) return true;
      lastTop = *top;
      lastHeight = *height;
    } else {
      lastTop = lastHeight = -1;
    }
    Sleep(100);
  }
  return false;
}

}  // namespace

// The navigator of the main window: its sections with "Alle Titel" chosen
// at the first start, the transport console drawn beside it, clicks that
// open "Meine Aufnahmen" and choose a view in it, and the navigator's state
// file written at close (well formed for xmllint), whose choice the next
// start shows.
// The timed jobs' file: the first run leaves "JobList.xml" in the user's
// configuration folder as a document xmllint reads; jobs of a kind this
// program cannot read (type 5: no kind of that number is registered) survive
// the next run as they were.
TEST_F(Program, TheJobListIsKeptInTheUsersFolder) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const std::string home = Home("joblist");
  ASSERT_EQ(RunAndClose(home), 0u) << StartupLog(home);
  std::string file;
  for (const auto& entry : fs::recursive_directory_iterator(home))
    if (entry.is_regular_file() && entry.path().filename() == "JobList.xml") file = entry.path().string();
  ASSERT_FALSE(file.empty()) << "no JobList.xml below " << home;
  const auto count = RunTool({"xmllint", "--xpath", "concat(/document/@versionMajor,'/',count(/document/jobs))", file});
  ASSERT_EQ(count.exitCode, 0) << count.err;
  EXPECT_EQ(count.out.substr(0, 3), "1/1");

  const std::string stored =
      "<?xml version=\"1.0\"?>\n<document versionMajor=\"1\" versionMinor=\"0\"><jobs><Job JobType=\"5\" ID=\"7\" "
      "Name=\"Abendshow\"/></jobs></document>\n";
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << stored; }
  ASSERT_EQ(RunAndClose(home), 0u) << StartupLog(home);
  std::ifstream in(file, std::ios::binary);
  const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, stored);
}

TEST_F(Program, TheNavigatorShowsItsSectionsAndKeepsItsChoice) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_TRUE(RunTool({"xdotool", "--version"}).exitCode == 0) << "xdotool is missing (scripts/install-deps)";
  const std::string home = Home("navigator");
  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(WaitForMainWindow(&window));
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));

  // "Alle Titel", the second row under "Meine Musik", is chosen.
  int top = 0, row = 0;
  ASSERT_TRUE(WaitForSelectedRow(window, -1, &top, &row)) << "no chosen row in the navigator";
  EXPECT_GE(row, 12);
  EXPECT_LE(row, 24);
  // Above it the section's header row, drawn on the tree's background.
  const long header = sonvera::testing::ScreenPixel(window.x + kRowBandColumn, top - row / 2);
  EXPECT_FALSE(IsSelectionBlue(header));
  EXPECT_NE(header, 0x262B36);
  const int firstOffset = top - window.y;  // the row's place in the window

  // The console's strip (bottom of the content half) is the console's
  // drawing: most of it is not the placeholder's panel colour.
  int panel = 0, samples = 0;
  for (int y = window.y + window.height - 90; y < window.y + window.height - 15; y += 5)
    for (int x = window.x + window.width / 2; x < window.x + window.width - 20; x += 10, ++samples)
      if (sonvera::testing::ScreenPixel(x, y) == 0x262B36) ++panel;
  EXPECT_LT(panel * 2, samples) << panel << " of " << samples << " console samples are the empty panel";
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("navigator-program.png")});

  // "Meine Aufnahmen" (the next row) opens on a click and is not chosen;
  // its first child "Webradio-Aufnahmen" (two rows below "Alle Titel") is
  // chosen on a click.
  auto click = [&](int y) {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + 80), std::to_string(y)});
    RunTool({"xdotool", "click", "1"});
  };
  click(top + row + row / 2);
  int now = 0, nowRow = 0;
  click(top + 2 * row + row / 2);
  // The row under the pointer is drawn lighter: the pointer goes away.
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + 600), std::to_string(window.y + 400)});
  EXPECT_TRUE(WaitForSelectedRow(window, top + 2 * row, &now, &nowRow))
      << "the chosen row is at " << now << ", not " << top + 2 * row << "; the row's pixel is " << std::hex
      << sonvera::testing::ScreenPixel(window.x + kRowBandColumn, top + 2 * row + row / 2) << std::dec << " (window at "
      << window.x << "," << window.y << ")";
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("navigator-program-clicked.png")});

  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));

  const std::string state = NavigatorStateFile(home);
  ASSERT_FALSE(state.empty()) << "no NavigatorTree2.xml below " << home;
  auto lint = RunTool({"xmllint", "--noout", "--nonet", state});
  ASSERT_TRUE(lint.started) << "xmllint is missing";
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  auto chosen = RunTool({"xmllint", "--xpath", "string(//DBNodeWebradioRecorded/@Select)", state});
  EXPECT_EQ(chosen.out.substr(0, 1), "1") << chosen.out << chosen.err;
  auto opened = RunTool({"xmllint", "--xpath", "string(//DBNodes/DBNodeRecorded/@Expand)", state});
  EXPECT_EQ(opened.out.substr(0, 1), "1") << opened.out << opened.err;

  // Another choice in the file, "Andere Aufnahmen" under the opened "Meine
  // Aufnahmen" (the third row below "Alle Titel"): the next start shows it.
  std::string text;
  {
    std::ifstream in(state, std::ios::binary);
    text.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  auto replace = [&](const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in\n" << text;
    text.replace(at, from.size(), to);
  };
  replace("<DBNodeWebradioRecorded Expand=\"0\" Select=\"1\"", "<DBNodeWebradioRecorded Expand=\"0\" Select=\"0\"");
  replace("<DBNodeOtherRecorded Expand=\"0\" Select=\"0\"", "<DBNodeOtherRecorded Expand=\"0\" Select=\"1\"");
  std::ofstream(state, std::ios::binary | std::ios::trunc) << text;

  // The next start shows that choice.
  process = Start(home);
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(WaitForMainWindow(&window));
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
  EXPECT_TRUE(WaitForSelectedRow(window, window.y + firstOffset + 3 * row, &now, &nowRow))
      << "the restored choice is at " << now - window.y << " in the window, not " << firstOffset + 3 * row;
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("navigator-program-restored.png")});
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));
}

namespace {

using sonvera::testing::ScreenPicture;

}  // namespace

namespace {

// Runs `sql` with isql-fb on the library of a home whose run ended (its
// server gone) through the program's own server folder; the output must
// hold `expect`.
void RunLibraryScript(const std::string& home, const std::string& name, const std::string& sql,
                      const std::string& expect) {
  std::string database, serverFolder;
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    if (entry.path().filename() == "orvel.fdb") database = entry.path().string();
    if (entry.path().filename() == "firebird.conf") serverFolder = entry.path().parent_path().string();
  }
  ASSERT_FALSE(database.empty());
  ASSERT_FALSE(serverFolder.empty());
  const std::string script = home + "/" + name;
  std::ofstream(script) << sql;
  const auto isql = RunTool({"isql-fb", "-q", "-user", "SYSDBA", "-i", script, database}, "",
                            {"FIREBIRD=" + serverFolder});
  ASSERT_EQ(isql.exitCode, 0) << isql.out << isql.err;
  ASSERT_NE(isql.out.find(expect), std::string::npos) << isql.out << isql.err;
}

// Puts kTitles audio titles ("Titel Nummer 1"...) into the library of a
// home whose first run ended (its server gone), through isql-fb; the
// first run gave the library's extensions their media-type flags (the
// library views select titles by them): the rows need nothing else.
// `artist` is the SQL text of title :i's artist name.
void InsertTitles(const std::string& home, int kTitles, const std::string& artist = "'Kuenstler ' || :i") {
  RunLibraryScript(home, "titles.sql",
                   std::string() + "SET TERM ^ ;\n"
                           "EXECUTE BLOCK AS\n"
                           "  DECLARE dir INTEGER;\n"
                           "  DECLARE fn INTEGER;\n"
                           "  DECLARE ext INTEGER;\n"
                           "  DECLARE art INTEGER;\n"
                           "  DECLARE i INTEGER = 1;\n"
                           "BEGIN\n"
                           "  EXECUTE PROCEDURE SP_GET_DIRID('\\Musik\\', 0, 'Musik', 4711, 'NTFS', 1, 'X:', NULL)\n"
                           "    RETURNING_VALUES :dir;\n"
                           "  EXECUTE PROCEDURE SP_GET_EXTENSIONID('mp3') RETURNING_VALUES :ext;\n"
                           "  WHILE (:i <= " + std::to_string(kTitles) + ") DO\n"
                           "  BEGIN\n"
                           "    EXECUTE PROCEDURE SP_GET_FILENAMEID('Lied ' || :i || '.mp3') RETURNING_VALUES :fn;\n"
                           "    SELECT result FROM SP_GET_ARTISTID(" + artist + ") INTO :art;\n"
                           "    INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_RefExtensionID,\n"
                           "                         C_LastWriteTime, C_Filesize, C_FileFlags, C_Title, C_RefArtistID)\n"
                           "      VALUES (GEN_ID(G_PrimFileID, 1), :fn, :dir, :ext, 128835000000000000, 1000000 + :i, 0,\n"
                           "              'Titel Nummer ' || :i, :art);\n"
                           "    i = :i + 1;\n"
                           "  END\n"
                           "END^\n"
                           "SET TERM ; ^\n"
                           "COMMIT;\n"
                           "SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Extension E ON E.C_ExtensionID = "
                           "F.C_RefExtensionID WHERE E.C_MediatypeFlags = 1 AND F.C_FileFlags = 0;\n",
                   "N=" + std::to_string(kTitles));
}

}  // namespace

// The library page of "Alle Titel" shows the library's titles: a first
// start makes the library, titles are put into it with isql-fb (on the
// program's own server folder, whose functions its triggers use), and the
// next start lists one text row per title isql-fb counts, with the status
// line below (`build/screenshots/library-program.png`). A click on "Meine
// Laufwerke" then shows the music folder's entries
// (`build/screenshots/explorer-program.png`).
TEST_F(Program, TheLibraryPageShowsTheTitlesOfTheLibraryAndMyDrivesTheMusicFolder) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const std::string home = Home("library");
  ASSERT_EQ(RunAndClose(home), 0u) << StartupLog(home);
  ASSERT_TRUE(ServerGone(home));
  constexpr int kTitles = 7;
  ASSERT_NO_FATAL_FAILURE(InsertTitles(home, kTitles));

  // The user's music folder, where "Meine Laufwerke" starts: a folder, two
  // media files and a text file the explorer does not list.
  fs::create_directories(home + "/Music/Alben");
  for (const char* name : {"eins.mp3", "zwei.ogg", "notiz.txt"}) std::ofstream(home + "/Music/" + name) << "x";

  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(WaitForMainWindow(&window));
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
  // The page takes the library once the program opened it; its core reads
  // the rows on its own thread.
  const std::string png = sonvera::testing::ScreenshotPath("library-program.png");
  ScreenPicture picture;
  ListArea list;
  int rows = -1;
  for (int i = 0; i < 120 && rows != kTitles; ++i) {
    if (i > 0) Sleep(500);
    if (!picture.Take(png) || !FindListArea(picture, window, &list)) continue;
    rows = TextRows(picture, list);
  }
  EXPECT_EQ(rows, kTitles) << "the list at " << list.left << "," << list.top << " to " << list.right << ","
                           << list.bottom << "; see " << png;
  // The status line below the list has its text ("7 Titel").
  EXPECT_TRUE(apptest::RegionShowsText(picture, list.left, list.bottom + 1, list.left + 80, list.bottom + 40))
      << "no status text below the list; see " << png;

  // "Meine Laufwerke", the row below "Mein Computer" (three rows below the
  // chosen "Alle Titel"), opens the explorer page on the music folder: one
  // row for each of its folders (the program keeps its playlists in one)
  // and media files, as find lists them.
  const auto found = RunTool({"find", home + "/Music", "-mindepth", "1", "-maxdepth", "1", "(", "-type", "d", "-o",
                              "-iname", "*.mp3", "-o", "-iname", "*.ogg", ")"});
  const int entries = static_cast<int>(std::count(found.out.begin(), found.out.end(), '\n'));
  ASSERT_GE(entries, 3) << found.out;
  int top = 0, row = 0;
  ASSERT_TRUE(WaitForSelectedRow(window, -1, &top, &row)) << "no chosen row in the navigator";
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + 80), std::to_string(top + 3 * row + row / 2)});
  RunTool({"xdotool", "click", "1"});
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + 600), std::to_string(window.y + 400)});
  const std::string explorerPng = sonvera::testing::ScreenshotPath("explorer-program.png");
  int chosen = 0, chosenRow = 0;
  EXPECT_TRUE(WaitForSelectedRow(window, top + 3 * row, &chosen, &chosenRow)) << "the chosen row is at " << chosen;
  rows = -1;
  for (int i = 0; i < 60 && rows != entries; ++i) {
    if (i > 0) Sleep(500);
    if (!picture.Take(explorerPng) || !FindListArea(picture, window, &list)) continue;
    rows = TextRows(picture, list);
  }
  EXPECT_EQ(rows, entries) << found.out << "see " << explorerPng;
  // Left of the list the desktop tree stands on the music folder: a chosen
  // row with the folder's name on it, rows of text above and below, on the
  // tree's own ground. The rows are read left of the tree's vertical bar
  // (16 pixels, right of them), which a tree longer than its pane shows.
  constexpr int kTreeRight = 8 + 16 + 4;
  const long treeGround =
      apptest::CommonestColour(picture, list.left - 130, list.top, list.left - kTreeRight, list.bottom);
  int treeChosen = -1, treeRows = 0;
  bool inTreeRow = false;
  for (int y = list.top; y < list.bottom; ++y) {
    bool chosenHere = false, ink = false;
    for (int x = list.left - 130; x < list.left - kTreeRight; ++x) {
      chosenHere = chosenHere || apptest::IsChosenRow(treeGround, picture.At(x, y));
      ink = ink || apptest::IsListInk(treeGround, picture.At(x, y));
    }
    if (chosenHere && treeChosen < 0) treeChosen = y;
    if (ink && !inTreeRow) ++treeRows;
    inTreeRow = ink;
  }
  EXPECT_GE(treeChosen, 0) << "no chosen row in the desktop tree left of the list; see " << explorerPng;
  EXPECT_GE(treeRows, 3) << "the desktop tree shows no folders; see " << explorerPng;

  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));
}

// A dynamic list of "Playlisten" chosen in the navigator brings the
// library's titles onto the playlist page: after a first start the library
// gets its titles through isql-fb and the navigator's state file chooses
// "Zuletzt hinzugefügte Titel" (a node of tree 1); the next start shows
// one text row per title in the second tab container, right of the first
// (`build/screenshots/dynamic-playlist-program.png`), and the choice is
// kept at close in tree 1's state file.
TEST_F(Program, ADynamicListChosenInTheNavigatorShowsTheLibraryTitlesOnThePlaylistPage) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const std::string home = Home("dynamic-playlist");
  ASSERT_EQ(RunAndClose(home), 0u) << StartupLog(home);
  ASSERT_TRUE(ServerGone(home));
  constexpr int kTitles = 5;
  ASSERT_NO_FATAL_FAILURE(InsertTitles(home, kTitles));

  // The dynamic list's element (its key is its text with "-" for blanks).
  ASSERT_NO_FATAL_FAILURE(ChooseNode(home, "<Zuletzt-hinzugef"));
  const std::string state = NavigatorStateFile(home, 1);

  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  // The titles above have no files. When the library is already connected
  // as the main window is made, the restored list's first title goes into
  // each deck and the program shows its file missing (the missing-file
  // window, or a box), before or after the main window shows; it waits for
  // a person, who cancels it, also while the list is looked at
  // (`build/screenshots/dynamic-playlist-missing.png`).
  auto answerMissingFile = [] { AnswerMissingFileReport(300, "dynamic-playlist-missing.png"); };
  sonvera::testing::XTopLevel window;
  bool shown = false;
  for (int i = 0; i < 900 && !(shown = FindMainWindow(&window)); ++i) {
    answerMissingFile();
    Sleep(100);
  }
  ASSERT_TRUE(shown) << "no main window; start-up log:\n" << StartupLog(home);
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
  const std::string png = sonvera::testing::ScreenshotPath("dynamic-playlist-program.png");
  ListArea area;
  const int rows = WaitForListRows(window, png, kTitles, &area, true, answerMissingFile);
  EXPECT_EQ(rows, kTitles) << "the list at " << area.left << "," << area.top << " to " << area.right << ","
                           << area.bottom << "; see " << png;
  // Not the first container's library list: the second one's, right of it.
  EXPECT_GT(area.left, window.x + window.width / 2) << "see " << png;
  answerMissingFile();
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  // A report that came after the window showed still waits for its answer.
  for (int i = 0; i < 120 && WaitForSingleObject(process, 1000) != WAIT_OBJECT_0; ++i) answerMissingFile();
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));
  auto chosen = RunTool({"xmllint", "--xpath", "count(//Playlists/*[starts-with(name(), 'Zuletzt-hinzugef') and @Select='1'])", state});
  EXPECT_EQ(chosen.out.substr(0, 1), "1") << chosen.out << chosen.err;
}

namespace {

// A message box of the program: a viewable top-level with the program's
// name, smaller than the main window.
bool FindMessageBox(sonvera::testing::XTopLevel* found) {
  for (const auto& window : sonvera::testing::XTopLevels())
    if (window.viewable && window.name == "sonvera" && window.width < 700 && window.height < 500) {
      if (found != nullptr) *found = window;
      return true;
    }
  return false;
}

bool WaitForMessageBox(bool present, sonvera::testing::XTopLevel* found = nullptr, int seconds = 30) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (FindMessageBox(found) == present) return true;
    Sleep(100);
  }
  return false;
}

size_t PlaylistFileCount(const std::string& home) {
  size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(home))
    if (entry.is_regular_file() && entry.path().extension() == ".ovpl") ++count;
  return count;
}

}  // namespace

// "Automatische Playliste erzeugen..." of a library title's context menu
// in the running program reaches the similarity playlist generator: the
// library of two titles is small, so the generator first asks whether to
// search the drives for more (the question is declined), and as the
// program has no similarity technology it then tells that it found too
// few titles (`build/screenshots/plgen-*.png`). No playlist file is
// written, and the program goes on and ends with 0.
// "Panorama" on the library page of the running program opens the 3D
// collection view in the list's place: no message box comes, the list's
// area shows the view's dark scene with one square per title (the four
// artists' names lie apart on the X axis), the status line below keeps
// the page's title count, a click on a song selects it in the view (the
// list's own window, left shown over the view, once took the click), and
// "Liste" brings the library's titles back
// (`build/screenshots/panorama-program*.png`).
TEST_F(Program, PanoramaOnTheLibraryPageOpensTheThreeDViewAndListBringsTheTitlesBack) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_EQ(RunTool({"xdotool", "--version"}).exitCode, 0) << "xdotool is missing (scripts/install-deps)";
  const std::string home = Home("panorama");
  ASSERT_EQ(RunAndClose(home), 0u) << StartupLog(home);
  ASSERT_TRUE(ServerGone(home));
  constexpr int kTitles = 4;
  ASSERT_NO_FATAL_FAILURE(InsertTitles(
      home, kTitles, "CASE :i WHEN 1 THEN 'Heino' WHEN 2 THEN 'Madonna' WHEN 3 THEN 'Peter Maffay' ELSE 'Sting' END"));

  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(WaitForMainWindow(&window));
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
  const std::string png = sonvera::testing::ScreenshotPath("panorama-program.png");
  ScreenPicture picture;
  ListArea list;
  int rows = -1;
  for (int i = 0; i < 120 && rows != kTitles; ++i) {
    if (i > 0) Sleep(500);
    if (!picture.Take(png) || !FindListArea(picture, window, &list)) continue;
    rows = TextRows(picture, list);
  }
  ASSERT_EQ(rows, kTitles) << "see " << png;
  ASSERT_FALSE(WaitForMessageBox(true, nullptr, 1)) << "a box before the click";
  // The list with the status line below it ("4 Titel" and the titles' size).
  const ScreenPicture listed = picture;

  // The bar above the list: the search field, "x", "Liste", "Cover",
  // "Filter", "Panorama" and "Touch" in a row above the list. The search
  // field is the first light run of 100 pixels or more. Over the rows it
  // spans, the skin's buttons, radios and check box are dark with light
  // captions: after the field, runs of columns holding light pixels with
  // gaps of fewer than 6 columns are one caption each (the "x" first, then
  // the five captions). The field is the first field, "Liste" the second,
  // "Panorama" the fifth.
  auto isLight = [](long c) {
    return c >= 0 && ((c >> 16) & 0xFF) > 180 && ((c >> 8) & 0xFF) > 180 && (c & 0xFF) > 180;
  };
  const int right = window.x + window.width - 8;
  int fieldTop = -1, fieldBottom = -1;
  for (int row = list.top - 70; row < list.top; ++row) {
    int run = 0, longest = 0;
    for (int column = list.left - 2; column <= right; ++column) {
      run = isLight(picture.At(column, row)) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    if (longest >= 100) {
      if (fieldTop < 0) fieldTop = row;
      fieldBottom = row;
    } else if (fieldTop >= 0) {
      break;
    }
  }
  std::vector<std::pair<int, int>> fields;
  int barY = -1;
  if (fieldTop >= 0) {
    constexpr int kCaptionGap = 6;
    int start = -1, last = -1;
    bool skippedClear = false;
    auto close = [&] {
      if (fields.empty() || skippedClear)
        fields.emplace_back(start, last + 1);
      else
        skippedClear = true;  // the "x" button's letter
      start = -1;
    };
    for (int column = list.left - 2; column <= right + kCaptionGap + 1; ++column) {
      bool light = false;
      for (int row = fieldTop; column <= right && row <= fieldBottom && !light; ++row)
        light = isLight(picture.At(column, row));
      if (light) {
        if (start < 0) start = column;
        last = column;
      } else if (start >= 0 && (fields.empty() || column - last >= kCaptionGap)) {
        close();
      }
    }
    if (fields.size() == 6) barY = (fieldTop + fieldBottom) / 2;
  }
  std::string found;
  for (const auto& [from, to] : fields) found += " " + std::to_string(from) + "-" + std::to_string(to);
  ASSERT_GT(barY, 0) << "no bar of six fields above the list (rows " << fieldTop << " to " << fieldBottom
                     << ", fields" << found << "); see " << png;
  auto click = [&](int field) {
    const int x = (fields[static_cast<size_t>(field)].first + fields[static_cast<size_t>(field)].second) / 2;
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(barY)});
    RunTool({"xdotool", "click", "1"});
  };
  click(4);
  // Before its first use the view greets: "Panorama jetzt starten" (the
  // right one of its two buttons at the bottom) goes on without the
  // analysis.
  {
    sonvera::testing::XTopLevel greeting;
    ASSERT_TRUE(WaitForTopLevel("Willkommen zum Panorama", true, 15, 0, &greeting)) << "the 3D view did not greet";
    Sleep(500);
    apptest::Click(greeting.x + greeting.width - 87, greeting.y + greeting.height - 25);
    EXPECT_TRUE(WaitForTopLevel("Willkommen zum Panorama", false, 10)) << "the greeting stays";
  }

  // The 3D view's dark scene (0x05081A) fills the list's place; the axis
  // label strips lie over its bottom and right edges, this many pixels across,
  // and the legend over its top left corner, 8 pixels in, 220 x 58.
  constexpr int kAxisStrip = 22;
  constexpr int kLegendRight = 8 + 220, kLegendBottom = 8 + 58;
  // The minimap lies over its bottom right corner, 8 pixels off the strips,
  // 184 x 112 with its zoom buttons; the legend's choices over its bottom
  // left corner, 8 pixels off the X strip, 220 x 142.
  constexpr int kMinimapWidth = 8 + 184, kMinimapHeight = 8 + 112;
  constexpr int kChoicesRight = 8 + 220, kChoicesHeight = 8 + 142;
  const std::string shown = sonvera::testing::ScreenshotPath("panorama-program-view.png");
  const int probeX = list.left + (list.right - list.left) / 2, probeY = list.top + (list.bottom - list.top) / 2;
  auto isScene = [](long c) {
    return c >= 0 && ((c >> 16) & 0xFF) <= 8 && ((c >> 8) & 0xFF) <= 11 && (c & 0xFF) >= 23 && (c & 0xFF) <= 29;
  };
  bool scene = false;
  for (int i = 0; i < 40 && !scene; ++i) {
    if (i > 0) Sleep(250);
    if (!picture.Take(shown)) continue;
    scene = isScene(picture.At(probeX, probeY)) && isScene(picture.At(list.left + 12, list.top + 12 + kLegendBottom)) &&
            isScene(picture.At(list.left + 12, list.bottom - 4 - kAxisStrip));
  }
  EXPECT_TRUE(scene) << "no 3D scene where the list was; see " << shown;
  EXPECT_FALSE(WaitForMessageBox(true, nullptr, 1)) << "the 3D view reported an error";
  // The scene's bounds: along a row below the legend, up a column left of
  // the Y strip (above the minimap) and down a column at the left (from
  // below the legend's choices; the songs sit further in).
  const int rowY = list.top + 12 + kLegendBottom, rightX = list.right - 12 - kAxisStrip, leftX = list.left + 12;
  int sceneLeft = leftX, sceneRight = leftX, sceneTop = rowY, sceneBottom = list.bottom - 4 - kAxisStrip;
  while (isScene(picture.At(sceneLeft - 1, rowY))) --sceneLeft;
  while (isScene(picture.At(sceneRight + 1, rowY))) ++sceneRight;
  while (isScene(picture.At(rightX, sceneTop - 1))) --sceneTop;
  while (isScene(picture.At(leftX, sceneBottom + 1))) ++sceneBottom;
  // One square per title: ImageMagick's connected components of what is not
  // the scene's ground, inside the view (a few pixels off its edges).
  // The squares' centres on the screen, as the last count found them.
  std::vector<std::pair<int, int>> centres;
  auto squares = [&](const std::string& file) {
    const std::string crop = std::to_string(sceneRight - sceneLeft - 16) + "x" +
                             std::to_string(sceneBottom - sceneTop - 16) + "+" + std::to_string(sceneLeft + 8) +
                             "+" + std::to_string(sceneTop + 8);
    // The legend's and the minimap's corners are left out.
    const std::string legend = "rectangle 0,0 " + std::to_string(kLegendRight - 8 + 2) + "," +
                               std::to_string(kLegendBottom - 8 + 2);
    const int cropWidth = sceneRight - sceneLeft - 16, cropHeight = sceneBottom - sceneTop - 16;
    const std::string minimap = "rectangle " + std::to_string(cropWidth - kMinimapWidth + 8 - 4) + "," +
                                std::to_string(cropHeight - kMinimapHeight + 8 - 4) + " " +
                                std::to_string(cropWidth) + "," + std::to_string(cropHeight);
    const std::string choices = "rectangle 0," + std::to_string(cropHeight - kChoicesHeight + 8 - 4) + " " +
                                std::to_string(kChoicesRight - 8 + 2) + "," + std::to_string(cropHeight);
    const auto found = RunTool({"convert", file, "-crop", crop, "+repage", "-fuzz", "3%", "-fill", "black", "-opaque",
                                "#05081A", "-fill", "white", "+opaque", "black", "-fill", "black", "-draw", legend, "-draw", minimap, "-draw", choices, "-define",
                                "connected-components:verbose=true", "-connected-components", "8", "null:"});
    int count = 0;
    centres.clear();
    std::istringstream lines(found.out);
    for (std::string line; std::getline(lines, line);) {
      // "  1: 18x18+275+160 283.5,168.5 324 srgb(255,255,255)"
      std::istringstream fields(line);
      std::string id, box, centre, colour;
      long area = 0;
      if ((fields >> id >> box >> centre >> area >> colour) && colour.find("255,255,255") != std::string::npos &&
          area >= 40) {
        ++count;
        const size_t comma = centre.find(',');
        if (comma != std::string::npos)
          centres.emplace_back(sceneLeft + 8 + static_cast<int>(std::stod(centre.substr(0, comma))),
                               sceneTop + 8 + static_cast<int>(std::stod(centre.substr(comma + 1))));
      }
    }
    return count;
  };
  int blobs = 0;
  for (int i = 0; i < 20 && blobs != kTitles; ++i) {
    if (i > 0) {
      Sleep(250);
      picture.Take(shown);
    }
    blobs = squares(shown);
  }
  EXPECT_EQ(blobs, kTitles) << "separate song squares in " << sceneLeft << "," << sceneTop << " to " << sceneRight
                            << "," << sceneBottom << "; see " << shown;
  // The legend names the colour axis in the scene's top left corner, over
  // the list's place.
  EXPECT_TRUE(apptest::RegionShowsText(picture, sceneLeft + 8, sceneTop + 8, sceneLeft + kLegendRight,
                                       sceneTop + kLegendBottom))
      << "no legend in the scene's corner; see " << shown;
  // The minimap shows the frame of the visible part in white, over the
  // list's place.
  int framePixels = 0;
  for (int y = sceneBottom + 1 - kMinimapHeight; y <= sceneBottom - 8; ++y)
    for (int x = sceneRight + 1 - kMinimapWidth; x <= sceneRight - 8; ++x) {
      const long c = picture.At(x, y);
      if (c >= 0 && ((c >> 16) & 0xFF) > 240 && ((c >> 8) & 0xFF) > 240 && (c & 0xFF) > 240) ++framePixels;
    }
  EXPECT_GT(framePixels, 300) << "no minimap frame in the scene's corner; see " << shown;
  // The X axis strip names the artist axis of the default preset along the
  // scene's bottom, where the list showed its empty ground.
  EXPECT_TRUE(apptest::RegionShowsText(picture, sceneLeft, sceneBottom + 1, sceneRight, sceneBottom + 1 + kAxisStrip))
      << "no X axis labels below the scene; see " << shown;
  int stripChanged = 0;
  for (int y = sceneBottom + 1; y < sceneBottom + 1 + kAxisStrip; ++y)
    for (int x = sceneLeft; x < sceneRight; ++x)
      if (sonvera::testing::ColourDistance(listed.At(x, y), picture.At(x, y)) > 60) ++stripChanged;
  EXPECT_GT(stripChanged, 50) << "the X axis strip is not over the list's place; see " << shown;
  // The status line below still shows the page's titles, as it did below
  // the list (and below the X axis strip, which ends the scene's column).
  const int statusTop = sceneBottom + 2 + kAxisStrip, statusBottom = statusTop + 18, statusRight = sceneLeft + 160;
  EXPECT_TRUE(apptest::RegionShowsText(listed, sceneLeft, statusTop, statusRight, statusBottom))
      << "no status text below the list; see " << png;
  int differing = 0;
  for (int y = statusTop; y < statusBottom; ++y)
    for (int x = sceneLeft; x < statusRight; ++x)
      if (sonvera::testing::ColourDistance(listed.At(x, y), picture.At(x, y)) > 60) ++differing;
  EXPECT_EQ(differing, 0) << "the status line changed with the 3D view; see " << png << " and " << shown;

  // A click on a song reaches the 3D view, not the list it replaced: the
  // song is selected and its panel shows beside it, so the picture round
  // the square changes.
  ASSERT_FALSE(centres.empty()) << "see " << shown;
  {
    const int songX = centres[0].first, songY = centres[0].second;
    const ScreenPicture before = picture;
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(songX), std::to_string(songY)});
    RunTool({"xdotool", "click", "1"});
    const std::string clicked = sonvera::testing::ScreenshotPath("panorama-program-clicked.png");
    int changed = 0;
    for (int i = 0; i < 20 && changed < 200; ++i) {
      Sleep(250);
      if (!picture.Take(clicked)) continue;
      changed = 0;
      for (int y = std::max(sceneTop, songY - 80); y <= std::min(sceneBottom, songY + 80); ++y)
        for (int x = std::max(sceneLeft, songX - 120); x <= std::min(sceneRight, songX + 120); ++x)
          if (sonvera::testing::ColourDistance(before.At(x, y), picture.At(x, y)) > 60) ++changed;
    }
    EXPECT_GE(changed, 200) << "a click on the song at " << songX << "," << songY
                            << " changed nothing in the 3D view; see " << shown << " and " << clicked;
    // The arrow keys move the camera: the chosen song leaves its place.
    const ScreenPicture chosen = picture;
    RunTool({"xdotool", "key", "--delay", "60", "Left", "Left", "Left", "Left", "Left"});
    const std::string moved = sonvera::testing::ScreenshotPath("panorama-program-keys.png");
    changed = 0;
    for (int i = 0; i < 20 && changed < 100; ++i) {
      Sleep(250);
      if (!picture.Take(moved)) continue;
      changed = 0;
      for (int y = std::max(sceneTop, songY - 20); y <= std::min(sceneBottom, songY + 20); ++y)
        for (int x = std::max(sceneLeft, songX - 60); x <= std::min(sceneRight, songX + 60); ++x)
          if (sonvera::testing::ColourDistance(chosen.At(x, y), picture.At(x, y)) > 60) ++changed;
    }
    EXPECT_GE(changed, 100) << "the arrow keys did not move the 3D view; see " << clicked << " and " << moved;
  }
  // The legend's song-size fader, dragged by the mouse from its left end
  // past its right end, makes every square six times as large: the share
  // of the scene's ground round the first song that changes grows.
  {
    const int panelLeft = sceneLeft + 8, panelTop = sceneBottom + 1 - kChoicesHeight;
    const int faderY = panelTop + 80, songX = centres[0].first, songY = centres[0].second;
    const ScreenPicture before = picture;
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(panelLeft + 8), std::to_string(faderY)});
    RunTool({"xdotool", "mousedown", "1"});
    for (int x = panelLeft + 20; x <= panelLeft + 140; x += 20) {
      RunTool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(faderY)});
      Sleep(30);
    }
    RunTool({"xdotool", "mouseup", "1"});
    const std::string grown = sonvera::testing::ScreenshotPath("panorama-program-song-size.png");
    int changed = 0;
    for (int i = 0; i < 20 && changed < 2000; ++i) {
      Sleep(250);
      if (!picture.Take(grown)) continue;
      changed = 0;
      for (int y = songY - 30; y <= songY + 30; ++y)
        for (int x = songX - 30; x <= songX + 30; ++x)
          if (sonvera::testing::ColourDistance(before.At(x, y), picture.At(x, y)) > 60) ++changed;
    }
    // About 14 x 14 pixels before; 61 x 61 of the song's colour around it after.
    EXPECT_GE(changed, 2000) << "the song-size fader did not grow the squares; see " << grown;
  }
  // "Liste" shows the titles again.
  click(1);
  const std::string after = sonvera::testing::ScreenshotPath("panorama-program-after.png");
  rows = -1;
  for (int i = 0; i < 40 && rows != kTitles; ++i) {
    if (i > 0) Sleep(250);
    if (!picture.Take(after) || !FindListArea(picture, window, &list)) continue;
    rows = TextRows(picture, list);
  }
  EXPECT_EQ(rows, kTitles) << "see " << after;
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));
}

TEST_F(Program, TheGenerateCommandOfAFileListReachesTheGeneratorWhichSaysItFoundTooFewTitles) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_EQ(RunTool({"xdotool", "--version"}).exitCode, 0) << "xdotool is missing (scripts/install-deps)";
  const std::string home = Home("plgen");
  fs::remove_all(home);
  fs::create_directories(home);
  const std::string folder = home + "/Einlesen";
  fs::create_directories(folder);
  constexpr int kTitles = 2;
  for (int i = 1; i <= kTitles; ++i)
    ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", folder + "/Ton " + std::to_string(i) + ".wav",
                       "synth", "1", "sine", std::to_string(300 * i)})
                  .exitCode,
              0);
  ASSERT_EQ(RunAndClose(home), 0u) << StartupLog(home);  // makes the library
  ImportIntoLibrary(home, folder);
  ASSERT_FALSE(HasFatalFailure());
  const size_t playlistsBefore = PlaylistFileCount(home);

  // The next start lists the titles (a scan the end interrupted goes on at
  // the start after).
  const std::string png = sonvera::testing::ScreenshotPath("plgen-library.png");
  HANDLE process = nullptr;
  sonvera::testing::XTopLevel window;
  ScreenPicture picture;
  ListArea list;
  int rows = -1;
  for (int run = 0; run < 2 && rows != kTitles; ++run) {
    if (process != nullptr) {
      sonvera::testing::XRequestClose(window.id);
      EXPECT_EQ(Finish(process), 0u);
      EXPECT_TRUE(ServerGone(home));
    }
    process = Start(home);
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(WaitForMainWindow(&window));
    ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
    for (int i = 0; i < 60 && rows != kTitles; ++i) {
      if (i > 0) Sleep(500);
      if (!picture.Take(png) || !FindListArea(picture, window, &list)) continue;
      rows = TextRows(picture, list);
    }
  }
  ASSERT_EQ(rows, kTitles) << "see " << png;

  // The first row chosen, then its context menu.
  const int rowX = list.left + 60, rowY = list.top + 8;
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(rowX), std::to_string(rowY)});
  RunTool({"xdotool", "click", "1"});
  Sleep(300);
  RunTool({"xdotool", "click", "3"});
  Sleep(800);
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("plgen-context-menu.png")});
  // Down to "Playliste" (the twelfth item), into its sub-menu, whose first
  // item is "Automatische Playliste erzeugen...".
  for (int i = 0; i < 12; ++i) RunTool({"xdotool", "key", "Down"});
  RunTool({"xdotool", "key", "Right"});
  Sleep(300);
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("plgen-submenu.png")});
  RunTool({"xdotool", "key", "Return"});
  // The question (62104, six lines and "Ja"/"Nein"); Escape declines it.
  sonvera::testing::XTopLevel question, told;
  ASSERT_TRUE(WaitForMessageBox(true, &question)) << "the command brought no question";
  Sleep(300);  // painted for the picture
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("plgen-question.png")});
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(question.id)});
  RunTool({"xdotool", "key", "Escape"});
  // Then the generator ran and says it found too few titles (64622, two
  // lines and "OK": a smaller box).
  bool gone = false;
  for (int i = 0; i < 300 && !gone; ++i) {
    gone = true;
    for (const auto& top : sonvera::testing::XTopLevels()) gone &= !(top.viewable && top.id == question.id);
    if (!gone) Sleep(100);
  }
  EXPECT_TRUE(gone) << "Escape did not end the question";
  // The generator's mood dialog; its default button starts the run.
  sonvera::testing::XTopLevel moods;
  ASSERT_TRUE(WaitForTopLevel("Playliste automatisch erstellen", true, 30, 0, &moods)) << "no mood dialog";
  Sleep(300);
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("plgen-moods.png")});
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(moods.id)});
  RunTool({"xdotool", "key", "Return"});
  EXPECT_TRUE(WaitForTopLevel("Playliste automatisch erstellen", false)) << "Return did not end the mood dialog";
  ASSERT_TRUE(WaitForMessageBox(true, &told)) << "the generator told nothing";
  EXPECT_LT(told.height, question.height);
  Sleep(300);
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("plgen-too-few-titles.png")});
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(told.id)});
  RunTool({"xdotool", "key", "Return"});
  EXPECT_TRUE(WaitForMessageBox(false)) << "a box stayed open";
  // The program goes on: its main window is still there.
  EXPECT_TRUE(FindMainWindow(nullptr));

  // Once more, the question answered "Ja" (its default button): the import
  // dialog opens on its folder page, and the command does not run.
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(rowX), std::to_string(rowY)});
  RunTool({"xdotool", "click", "1"});
  Sleep(300);
  RunTool({"xdotool", "click", "3"});
  Sleep(800);
  for (int i = 0; i < 12; ++i) RunTool({"xdotool", "key", "Down"});
  RunTool({"xdotool", "key", "Right"});
  Sleep(300);
  RunTool({"xdotool", "key", "Return"});
  ASSERT_TRUE(WaitForMessageBox(true, &question)) << "the second command brought no question";
  Sleep(300);
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(question.id)});
  RunTool({"xdotool", "key", "Return"});
  sonvera::testing::XTopLevel import;
  ASSERT_TRUE(WaitForTopLevel("Import", true, 30, 0, &import)) << "\"Ja\" did not open the import dialog";
  Sleep(500);
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("plgen-import-dialog.png")});
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(import.id)});
  RunTool({"xdotool", "key", "Escape"});
  EXPECT_TRUE(WaitForTopLevel("Import", false, 30)) << "Escape did not close the import dialog";
  EXPECT_FALSE(WaitForTopLevel("Playliste automatisch erstellen", true, 3)) << "the command ran after the import";

  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));
  EXPECT_EQ(PlaylistFileCount(home), playlistsBefore);
}

namespace {

// Waits (bounded) until the device's file holds a sound and a second of what
// follows it.
void WaitForSoundAndASecondAfter(const std::string& output) {
  int64_t first = -1, last = -1, frames = 0;
  for (int i = 0; i < 240; ++i) {
    Sleep(250);
    if (!fs::exists(output)) continue;
    SoundSpan(output, &first, &last, &frames);
    if (first >= 0 && frames - last > 44100) return;
  }
}

}  // namespace

// A file handed to the running program plays: a second start with a
// two-second sox tone passes it to the first, whose player loads it into a
// deck and plays it through the engine on the WAV-file sound device; the
// device's file then holds the tone, non-silent for its two seconds at its
// pitch (sox reads the file).
TEST_F(Program, AFileHandedToTheRunningProgramPlaysThroughTheSoundDevice) {  // keeps time
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const std::string home = Home("play");
  Playing playing;
  ASSERT_NO_FATAL_FAILURE(StartPlayingATone(home, 2, &playing));
  const std::string& output = playing.output;
  HANDLE process = playing.process;
  const sonvera::testing::XTopLevel& window = playing.window;

  // The device writes what it plays as it plays: wait until the tone and a
  // second of what follows it are in the file.
  WaitForSoundAndASecondAfter(output);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));
  ASSERT_TRUE(fs::exists(output)) << "the sound device was never opened";
  int64_t first = -1, last = -1, frames = 0;
  SoundSpan(output, &first, &last, &frames);
  ASSERT_GE(first, 0) << "the output stayed silent";
  EXPECT_NEAR(double(last - first + 1), 2.0 * 44100, 441);
  const double frequency = RoughFrequency(output, first, 88200);
  ASSERT_GE(frequency, 0) << "sox gave no frequency";
  EXPECT_NEAR(frequency, 440, 15);
}

// A title of the library is chosen with the pointer, as a person does it:
// a two-second sox tone read in through "Musik importieren..." (a second
// start with "-mediascan" opens the scan page, the folder is typed into
// it) is the one row of "Alle Titel" at the next start; a click on the row
// chooses it (its band turns to the selection's colour), and a double
// click hands it to the player, which opens the WAV-file sound device for
// it (`build/screenshots/library-row-chosen.png`).
TEST_F(Program, AClickChoosesALibraryTitleAndADoubleClickHandsItToThePlayer) {  // keeps time
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_EQ(RunTool({"xdotool", "--version"}).exitCode, 0) << "xdotool is missing (scripts/install-deps)";
  const std::string home = Home("playclick");
  fs::remove_all(home);
  fs::create_directories(home);
  const std::string output = home + "/output.wav";
  const std::string folder = home + "/Einlesen";
  fs::create_directories(folder);
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", folder + "/Der Ton.wav", "synth", "2", "sine",
                     "440", "vol", "0.5"})
                .exitCode,
            0);
  m_extraEnvironment = {"SONVERA_AUDIO=file:" + output};
  ASSERT_EQ(RunAndClose(home), 0u) << StartupLog(home);  // makes the library

  ImportIntoLibrary(home, folder);
  ASSERT_FALSE(HasFatalFailure());

  // The next start lists the title (a scan the end interrupted goes on at
  // the start after).
  const std::string png = sonvera::testing::ScreenshotPath("library-row-chosen.png");
  HANDLE process = nullptr;
  sonvera::testing::XTopLevel window;
  ScreenPicture picture;
  ListArea list;
  int rows = -1;
  for (int run = 0; run < 2 && rows != 1; ++run) {
    if (process != nullptr) {
      sonvera::testing::XRequestClose(window.id);
      EXPECT_EQ(Finish(process), 0u);
      EXPECT_TRUE(ServerGone(home));
    }
    process = Start(home);
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(WaitForMainWindow(&window));
    ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
    for (int i = 0; i < 60 && rows != 1; ++i) {
      if (i > 0) Sleep(500);
      if (!picture.Take(png) || !FindListArea(picture, window, &list)) continue;
      rows = TextRows(picture, list);
    }
  }
  ASSERT_EQ(rows, 1) << "see " << png;

  // The first row's middle: rows are 17 pixels high below the header.
  const int rowX = list.left + 60, rowY = list.top + 8;
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(rowX), std::to_string(rowY)});
  RunTool({"xdotool", "click", "1"});
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + window.width - 20),
           std::to_string(window.y + window.height - 20)});
  bool chosen = false;
  for (int i = 0; i < 50 && !chosen; ++i) {
    if (i > 0) Sleep(200);
    chosen = picture.Take(png) && apptest::IsChosenRow(list, picture.At(list.left + 200, rowY));
  }
  EXPECT_TRUE(chosen) << "the clicked row is not chosen; see " << png;

  RunTool({"xdotool", "mousemove", "--sync", std::to_string(rowX), std::to_string(rowY)});
  RunTool({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
  // The device writes what it plays as it plays: wait until the tone and a
  // second of what follows it are in the file.
  WaitForSoundAndASecondAfter(output);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));
  ASSERT_TRUE(fs::exists(output)) << "the double click played nothing: the sound device was never opened";
  int64_t first = -1, last = -1, frames = 0;
  SoundSpan(output, &first, &last, &frames);
  ASSERT_GE(first, 0) << "the double click opened the sound device, but the output stayed silent";
  EXPECT_NEAR(double(last - first + 1), 2.0 * 44100, 441);
}

TEST_F(Program, TheTransportConsoleFollowsAFileThatPlays) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const std::string home = Home("console");
  Playing playing;
  ASSERT_NO_FATAL_FAILURE(StartPlayingATone(home, 6, &playing));
  const std::string& output = playing.output;
  HANDLE process = playing.process;
  const sonvera::testing::XTopLevel& window = playing.window;
  // Sound has reached the device: the title plays.
  auto sounding = [&] {
    const auto raw = RunTool({"sox", output, "-t", "raw", "-e", "signed", "-b", "16", "-", "remix", "1"});
    for (size_t i = 0; i + 1 < raw.out.size(); i += 2) {
      int16_t v = 0;
      std::memcpy(&v, raw.out.data() + i, 2);
      if (v > 200 || v < -200) return true;
    }
    return false;
  };
  bool heard = false;
  for (int i = 0; i < 240 && !heard; ++i) {
    Sleep(250);
    heard = fs::exists(output) && sounding();
  }
  ASSERT_TRUE(heard) << "the output stayed silent";
  // Two pictures of the window two seconds apart while the title plays:
  // the console's time runs (it stands still while the console hears
  // nothing of the player).
  Sleep(1000);
  const std::string early = home + "/console-early.png", later = home + "/console-later.png";
  ASSERT_EQ(RunTool({"import", "-window", std::to_string(window.id), early}).exitCode, 0);
  Sleep(2000);
  ASSERT_EQ(RunTool({"import", "-window", std::to_string(window.id), later}).exitCode, 0);
  RunTool({"cp", later, sonvera::testing::ScreenshotPath("console-program-playing.png")});
  // The number of pixels that differ in the console strip along the
  // window's bottom (ImageMagick prints it on stderr).
  auto differing = [](const std::string& a, const std::string& b) {
    for (const std::string* shot : {&a, &b})
      EXPECT_EQ(RunTool({"convert", *shot, "-gravity", "South", "-crop", "x115+0+0", "+repage", *shot + ".strip.png"})
                    .exitCode,
                0);
    const auto r = RunTool({"compare", "-metric", "AE", a + ".strip.png", b + ".strip.png", "null:"});
    return r.err.empty() ? -1.0 : std::atof(r.err.c_str());
  };
  EXPECT_GT(differing(early, later), 0.0) << "the console's time stood still";
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));
}

namespace {

// Puts two web-radio recordings (one with two regions), a region of a
// scanned song and the scanned song itself into the library of a home
// whose first run ended, through isql-fb. A file with regions carries file
// flag 0x100000; its regions lie in a directory of type 2 named after the
// file's full path.
void InsertRecordings(const std::string& home) {
  RunLibraryScript(home, "recordings.sql",
                   std::string() + "SET TERM ^ ;\n"
                           "CREATE PROCEDURE TEST_PUT (inDir VARCHAR(400), inType INTEGER, inName VARCHAR(200),\n"
                           "  inTitle VARCHAR(200), inSource INTEGER, inFlags INTEGER) AS\n"
                           "  DECLARE dir INTEGER;\n"
                           "  DECLARE fn INTEGER;\n"
                           "  DECLARE ext INTEGER;\n"
                           "  DECLARE src INTEGER;\n"
                           "BEGIN\n"
                           "  EXECUTE PROCEDURE SP_GET_DIRID(:inDir, :inType, 'Musik', 4711, 'NTFS', 1, 'X:', NULL)\n"
                           "    RETURNING_VALUES :dir;\n"
                           "  EXECUTE PROCEDURE SP_GET_EXTENSIONID('mp3') RETURNING_VALUES :ext;\n"
                           "  EXECUTE PROCEDURE SP_GET_FILENAMEID(:inName) RETURNING_VALUES :fn;\n"
                           "  SELECT result FROM SP_GET_SOURCEID(:inSource, 'Test') INTO :src;\n"
                           "  INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_RefExtensionID,\n"
                           "                       C_LastWriteTime, C_Filesize, C_FileFlags, C_Title, C_RefSourceID)\n"
                           "    VALUES (GEN_ID(G_PrimFileID, 1), :fn, :dir, :ext, 128835000000000000, 1000, :inFlags,\n"
                           "            :inTitle, :src);\n"
                           "END^\n"
                           "SET TERM ; ^\n"
                           "COMMIT;\n"
                           "EXECUTE PROCEDURE TEST_PUT('\\Aufnahmen\\', 0, 'Sendung.mp3', 'Sendung mit Teilen', 104, 1048576);\n"
                           "EXECUTE PROCEDURE TEST_PUT('\\Aufnahmen\\Sendung.mp3\\', 2, 'Teil 1.mp3', 'Erster Teil', 104, 0);\n"
                           "EXECUTE PROCEDURE TEST_PUT('\\Aufnahmen\\Sendung.mp3\\', 2, 'Teil 2.mp3', 'Zweiter Teil', 104, 0);\n"
                           "EXECUTE PROCEDURE TEST_PUT('\\Aufnahmen\\', 0, 'Ganz.mp3', 'Sendung ohne Teile', 104, 0);\n"
                           "EXECUTE PROCEDURE TEST_PUT('\\Lieder\\', 0, 'Lied.mp3', 'Gescanntes Lied', 103, 1048576);\n"
                           "EXECUTE PROCEDURE TEST_PUT('\\Lieder\\Lied.mp3\\', 2, 'Waise.mp3', 'Waise', 104, 0);\n"
                           "DROP PROCEDURE TEST_PUT;\n"
                           "COMMIT;\n"
                           "SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_SourceDesc S ON S.C_SourceID = F.C_RefSourceID "
                           "WHERE S.C_SourceType = 104;\n",
                   "N=5");
}

}  // namespace

// "Webradio-Aufnahmen" chosen in the navigator shows the recordings page
// over the regions view: the two web-radio recordings, the two regions
// below their file (opened), neither the scanned song nor the region of it
// (`build/screenshots/recordings-program.png`).
TEST_F(Program, TheRecordingsPageShowsTheRecordingsWithTheirRegionsBelowThem) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const std::string home = Home("recordings");
  ASSERT_EQ(RunAndClose(home), 0u) << StartupLog(home);
  ASSERT_TRUE(ServerGone(home));
  ASSERT_NO_FATAL_FAILURE(InsertRecordings(home));

  ASSERT_NO_FATAL_FAILURE(ChooseNode(home, "<DBNodeWebradioRecorded"));

  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(WaitForMainWindow(&window));
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
  const std::string png = sonvera::testing::ScreenshotPath("recordings-program.png");
  ListArea list;
  const int rows = WaitForListRows(window, png, 4, &list);
  ScreenPicture picture;
  EXPECT_EQ(rows, 4) << "see " << png;
  // Nothing more comes (the scanned song and its region stay out).
  Sleep(1500);
  ASSERT_TRUE(picture.Take(png));
  ASSERT_TRUE(FindListArea(picture, window, &list));
  EXPECT_EQ(TextRows(picture, list), 4) << "see " << png;
  // The regions' rows start further right than the files' rows: the first
  // ink of each row.
  std::vector<int> starts;
  bool inRow = false;
  int start = -1;
  for (int y = list.top; y < list.bottom; ++y) {
    int first = -1;
    for (int x = list.left + 2; x < list.left + 160 && first < 0; ++x)
      if (apptest::IsListInk(list, picture.At(x, y))) first = x;
    if (first >= 0 && (start < 0 || first < start)) start = first;
    if (first < 0 && inRow) {
      starts.push_back(start);
      start = -1;
    }
    inRow = first >= 0;
  }
  ASSERT_EQ(starts.size(), 4u) << "see " << png;
  const int fileStart = std::min(starts[0], starts[1]);
  int indented = 0;
  for (int s : starts) indented += s > fileStart + 6 ? 1 : 0;
  EXPECT_EQ(indented, 2) << "two rows below a file; see " << png;
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));
}

namespace {

// The bytes of a station's MP3 (lame, 128 kbit/s) of a sox sine of
// `seconds` at `pitch` (a frequency or a sweep "from-to"), at half level;
// empty when a tool failed.
std::string StationMp3(const std::string& home, const std::string& seconds, const std::string& pitch) {
  const std::string wav = home + "/station.wav", mp3 = home + "/station.mp3";
  if (RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", seconds, "sine", pitch, "vol", "0.5"})
              .exitCode != 0 ||
      RunTool({"lame", "--quiet", "-b", "128", wav, mp3}).exitCode != 0)
    return std::string();
  std::ifstream in(mp3, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A station stream's metadata block with the title: its length in 16-byte
// units, then "StreamTitle='...';" padded with zeros.
std::string IcyTitleBlock(const std::string& title) {
  std::string block = "StreamTitle='" + title + "';";
  block.resize((block.size() + 15) / 16 * 16, '\0');
  return std::string(1, char(block.size() / 16)) + block;
}

// A loopback ICY station "Loopback FM": the reply with the metadata
// interval, then the body (the sound with a title block after each
// `metaint` bytes, `IcyBody`) at once (`piece` 0) or in pieces of `piece`
// bytes a second, at about a station's pace. The connection stays open
// until `End` (at once: at most about nine seconds more); `Release` lets a
// held connection go.
class IcyStation {
 public:
  using Server = sonvera::inet::testing::LoopbackServer;
  IcyStation(std::string body, size_t metaint, size_t piece = 0)
      : m_head("ICY 200 OK\r\nicy-name:Loopback FM\r\nicy-metaint:" + std::to_string(metaint) + "\r\n\r\n"),
        m_body(std::move(body)),
        m_piece(piece),
        m_server([this](Server& s, int fd, const Server::Request&) { Serve(s, fd); }) {}
  ~IcyStation() { m_ended = true; }
  std::string Url(const std::string& path) { return m_server.Url(path); }
  void End() { m_ended = true; }
  void Release() { m_server.Release(); }

  // The sound with a title block after each `metaint` bytes: block n
  // names `title(n)`.
  template <typename Title>
  static std::string IcyBody(const std::string& audio, size_t metaint, Title title) {
    std::string body;
    for (size_t at = 0, n = 0; at < audio.size(); at += metaint, ++n) body += audio.substr(at, metaint) + title(n);
    return body;
  }

 private:
  void Serve(Server& s, int fd) {
    if (m_piece == 0) {
      Server::Send(fd, m_head + m_body);
      for (int i = 0; i < 9 && !s.Hold(1); ++i) {  // the connection stays open until the test ends
      }
      return;
    }
    for (size_t at = 0; at < m_body.size() && !m_ended; at += m_piece) {
      Server::Send(fd, (at == 0 ? m_head : std::string()) + m_body.substr(at, m_piece));
      for (int i = 0; i < 10 && !m_ended; ++i) Sleep(100);
    }
    if (!m_ended) s.Hold(1);
  }
  const std::string m_head, m_body;
  const size_t m_piece;
  std::atomic<bool> m_ended{false};
  Server m_server;
};

// A loopback station that sends a tone rising 20 Hz a second from 200 Hz
// (40 s) with its title, at about the pace of a station and a little faster
// at the start; it stops sending when it goes, whatever failed before.
class RisingToneStation {
 public:
  using Server = sonvera::inet::testing::LoopbackServer;
  explicit RisingToneStation(const std::string& home)
      : m_audio(StationMp3(home, "40", "200-1000")),
        m_server([this](Server&, int fd, const Server::Request&) { Serve(fd); }) {}
  ~RisingToneStation() { m_done = true; }
  size_t Bytes() const { return m_audio.size(); }
  std::string Url(const std::string& path) { return m_server.Url(path); }
  // Ends the stream: the connection closes once the deck let it go.
  void Stop() {
    m_done = true;
    m_server.Release();
  }

 private:
  void Serve(int fd) {
    const size_t metaint = 16000;
    Server::Send(fd, "ICY 200 OK\r\nicy-name:Loopback FM\r\nicy-br:128\r\nicy-metaint:" + std::to_string(metaint) +
                         "\r\n\r\n");
    const std::string block = IcyTitleBlock("Loopback - Anstieg");
    for (size_t sent = 0; !m_done && sent + metaint <= m_audio.size(); sent += metaint) {
      Server::Send(fd, m_audio.substr(sent, metaint) + block);
      Sleep(sent < 96000 ? 300 : 950);
    }
    while (!m_done) Sleep(100);
  }
  const std::string m_audio;
  std::atomic<bool> m_done{false};
  Server m_server;
};

}  // namespace

// A first start and end of the program in `home` with the WAV-file sound
// device at `output`, then the rising-tone station as the one station of
// the station list (its row named by `guid`), the web radio chosen in the
// navigator and the time shift switched on for the next start.
void Program::PrepareTimeShiftStation(const std::string& home, const std::string& output, RisingToneStation& station,
                                      const char* guid) {
  m_extraEnvironment = {"SONVERA_AUDIO=file:" + output};
  ASSERT_EQ(RunAndClose(home), 0u) << StartupLog(home);
  ASSERT_TRUE(ServerGone(home));
  const std::string state = NavigatorStateFile(home);
  ASSERT_FALSE(state.empty());
  std::ofstream(fs::path(state).parent_path() / "WebradioStations.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document versionMajor=\"1\" versionMinor=\"2\">\n"
         "<Station guid=\"" << guid << "\" name=\"Loopback FM\" address=\""
      << station.Url("/live") << "\" kind=\"1\"/>\n</document>\n";
  ASSERT_NO_FATAL_FAILURE(ChooseNode(home, "<WebradioNode "));
  const std::string ini = apptest::UserProgramIniOf(home);
  ASSERT_FALSE(ini.empty());
  ASSERT_TRUE(apptest::SetIniValues(ini, {"WebRadio", "TimeShift", "1"}));
}

void Program::PlayTheStationFor(const std::string& home, const std::string& output, const std::string& png,
                                int seconds, HeardStation* heard) {
  heard->process = Start(home);
  ASSERT_NE(heard->process, nullptr);
  ASSERT_TRUE(WaitForMainWindow(&heard->window));
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
  const sonvera::testing::XTopLevel& window = heard->window;
  ListArea list;
  ASSERT_EQ(WaitForListRows(window, png, 2, &list), 2) << "see " << png;
  const int rowX = list.left + 60, rowY = list.top + 8 + 17;
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(rowX), std::to_string(rowY)});
  RunTool({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + window.width - 20),
           std::to_string(window.y + window.height - 20)});
  for (int i = 0; i < seconds * 10 + 40 && !(heard->first >= 0 && heard->last - heard->first > seconds * 44100); ++i) {
    Sleep(250);
    if (fs::exists(output)) SoundSpan(output, &heard->first, &heard->last, &heard->frames);
  }
  ASSERT_GE(heard->first, 0) << "the station was not heard";
}

// A station of the station list plays while it sends: a loopback station
// sends an MP3 of a 440 Hz tone with its titles and keeps the connection
// open (a station has no end); a double click on its row on the "Alle
// Sender" page plays it through the WAV-file sound device, whose file holds
// the tone at its pitch a few seconds later, long before the station would
// end; the console shows the stream's title beside the station's name
// (`build/screenshots/webradio-station-playing.png`).
TEST_F(Program, AStationDoubleClickedInTheStationListPlaysWhileItSends) {  // keeps time
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_EQ(RunTool({"xdotool", "--version"}).exitCode, 0) << "xdotool is missing (scripts/install-deps)";
  const std::string home = Home("webradio-play");
  fs::remove_all(home);
  fs::create_directories(home);
  const std::string output = home + "/output.wav";
  std::string audio = StationMp3(home, "20", "440");
  ASSERT_GT(audio.size(), 100000u);
  const size_t metaint = 16000;
  IcyStation station(IcyStation::IcyBody(audio, metaint, [](size_t) { return IcyTitleBlock("Loopback - Ton"); }),
                     metaint);

  m_extraEnvironment = {"SONVERA_AUDIO=file:" + output};
  ASSERT_EQ(RunAndClose(home), 0u) << StartupLog(home);
  ASSERT_TRUE(ServerGone(home));
  const std::string state = NavigatorStateFile(home);
  ASSERT_FALSE(state.empty());
  std::ofstream(fs::path(state).parent_path() / "WebradioStations.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document versionMajor=\"1\" versionMinor=\"2\">\n"
         "<Station guid=\"{20000000-0000-0000-0000-000000000011}\" name=\"Loopback FM\" address=\""
      << station.Url("/live") << "\" kind=\"1\"/>\n</document>\n";
  ASSERT_NO_FATAL_FAILURE(ChooseNode(home, "<WebradioNode "));

  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(WaitForMainWindow(&window));
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
  const std::string png = sonvera::testing::ScreenshotPath("webradio-station-playing.png");
  ListArea list;
  const int rows = WaitForListRows(window, png, 2, &list);
  ASSERT_EQ(rows, 2) << "the favourites folder and the station; see " << png;
  // The station's row, below the favourites folder: rows are 17 pixels high.
  const int rowX = list.left + 60, rowY = list.top + 8 + 17;
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(rowX), std::to_string(rowY)});
  RunTool({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
  const auto clicked = std::chrono::steady_clock::now();
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + window.width - 20),
           std::to_string(window.y + window.height - 20)});
  // Three seconds of the tone within fifteen seconds of the double click,
  // while the station still sends.
  int64_t first = -1, last = -1, frames = 0;
  for (int i = 0; i < 60 && !(first >= 0 && last - first > 3 * 44100); ++i) {
    Sleep(250);
    if (fs::exists(output)) SoundSpan(output, &first, &last, &frames);
  }
  const auto waited = std::chrono::steady_clock::now() - clicked;
  RunTool({"import", "-window", "root", png});
  // The console's title strip shows the stream's title beside the station:
  // "Station: Loopback FM Titel: Loopback - Ton", far wider than the
  // station's name alone. Its text is light on the strip's dark ground.
  ScreenPicture console;
  int rightmost = -1;
  const int stripLeft = window.x + 517, stripRight = window.x + 815, stripY = window.y + 581;
  if (console.Take(png))
    for (int y = stripY - 7; y <= stripY + 7; ++y)
      for (int x = stripLeft; x < stripRight; ++x) {
        const long pixel = console.At(x, y);
        if (((pixel >> 16) & 0xFF) > 170 && ((pixel >> 8) & 0xFF) > 170 && (pixel & 0xFF) > 170)
          rightmost = std::max(rightmost, x);
      }
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));
  station.Release();
  ASSERT_GE(first, 0) << "the station was not heard; see " << png;
  EXPECT_GT(last - first, 3 * 44100) << "see " << png;
  EXPECT_LT(waited, std::chrono::seconds(16));
  const double frequency = RoughFrequency(output, first + 4410, 44100);
  EXPECT_NEAR(frequency, 440, 15);
  EXPECT_GT(rightmost - stripLeft, 180) << "the console shows no stream title; see " << png;
}

// With the web-radio option "TimeShift" on, a playing station paused with
// the console's "Play" button goes on being received: its time-shift file
// grows while the deck stands, and after the second press the deck plays on from where it
// paused. The station sends a tone rising 20 Hz a second at about the pace
// of a station, so the pitch tells where in the stream the deck is: right
// after the pause it is the pitch from right before it, not the live one
// (`build/screenshots/webradio-timeshift-paused.png`).
TEST_F(Program, APausedStationGoesOnFromItsTimeShiftWhereItPaused) {  // keeps time
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_EQ(RunTool({"xdotool", "--version"}).exitCode, 0) << "xdotool is missing (scripts/install-deps)";
  const std::string home = Home("webradio-timeshift");
  fs::remove_all(home);
  fs::create_directories(home);
  const std::string output = home + "/output.wav";
  RisingToneStation station(home);
  ASSERT_GT(station.Bytes(), 600000u);
  ASSERT_NO_FATAL_FAILURE(
      PrepareTimeShiftStation(home, output, station, "{20000000-0000-0000-0000-000000000012}"));

  // Four seconds of sound, then the pause.
  const std::string png = sonvera::testing::ScreenshotPath("webradio-timeshift-paused.png");
  HeardStation heard;
  ASSERT_NO_FATAL_FAILURE(PlayTheStationFor(home, output, png, 4, &heard));
  const HANDLE process = heard.process;
  const sonvera::testing::XTopLevel window = heard.window;
  const int64_t first = heard.first;
  // The time shift's file, "Loopback FM_<stamp>.mp3" in the temporary folder.
  auto timeShiftFile = [&]() -> std::string {
    for (const std::string& folder : {fs::temp_directory_path().string(), home})
      for (const auto& e : fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied))
        if (e.is_regular_file() && e.path().filename().string().rfind("Loopback FM_", 0) == 0 &&
            e.path().extension() == ".mp3")
          return e.path().string();
    return {};
  };
  // The console's "Play" button pauses the playing deck and resumes it.
  auto pressPlay = [&] {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + 311), std::to_string(window.y + 581)});
    RunTool({"xdotool", "click", "1"});
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + window.width - 20),
             std::to_string(window.y + window.height - 20)});
  };
  pressPlay();
  Sleep(1500);
  const std::string file = timeShiftFile();
  const uintmax_t atPause = file.empty() ? 0 : fs::file_size(file);
  Sleep(4000);
  const uintmax_t later = file.empty() ? 0 : fs::file_size(file);
  RunTool({"import", "-window", "root", png});
  pressPlay();
  Sleep(4000);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));
  station.Stop();
  ASSERT_FALSE(file.empty()) << "no time-shift file while the station played";
  EXPECT_GT(later, atPause + 3 * 16000) << "the stream was not received while the deck paused";

  // The output: sound, the pause's silence, sound again.
  const auto raw = RunTool({"sox", output, "-t", "raw", "-e", "signed", "-b", "16", "-", "remix", "1"});
  std::vector<int16_t> mono(raw.out.size() / 2);
  std::memcpy(mono.data(), raw.out.data(), mono.size() * 2);
  int64_t silence = -1, resumed = -1, run = 0;
  for (int64_t i = first; i < int64_t(mono.size()) && resumed < 0; ++i) {
    if (std::abs(int(mono[size_t(i)])) < 200) {
      ++run;
    } else {
      if (run > 3 * 44100) {
        silence = i - run;
        resumed = i;
      }
      run = 0;
    }
  }
  ASSERT_GT(resumed, 0) << "no pause of three seconds in the output";
  ASSERT_GT(int64_t(mono.size()) - resumed, 2 * 44100) << "the deck did not play on";
  // The pitch a little before the pause and a little after it: the stream
  // between them is the short stretch the deck's ramps took, not the
  // seconds the deck stood.
  const double before = RoughFrequency(output, silence - 44100 / 2 - 4410, 44100 / 4);
  const double after = RoughFrequency(output, resumed + 4410, 44100 / 4);
  ASSERT_GT(before, 0);
  ASSERT_GT(after, 0);
  const double pausedSeconds = double(resumed - silence) / 44100.0;
  EXPECT_GT(pausedSeconds, 4.0);
  EXPECT_NEAR(after - before, 20.0 * 0.75, 20.0 * 1.5) << before << " Hz, then " << after
                                                        << " Hz; a jump to the live sound would be about "
                                                        << 20.0 * pausedSeconds << " Hz";
}

// With the web-radio option "TimeShift" on, the console's position fader of
// a playing station moves within its time shift: the station sends a tone
// rising 20 Hz a second from 200 Hz at about the pace of a station; after
// fourteen seconds of it the fader's thumb, in its right half, is dragged by the
// pointer to the fader's left end, and the deck plays the stream from the
// time shift's start again (the pitch falls back to about 200 Hz), and the
// thumb, which follows the time shift's read position, stays near the left
// end (`build/screenshots/webradio-timeshift-seek-before.png`, `...-after.png`).
TEST_F(Program, ThePositionFaderOfAStationMovesWithinItsTimeShift) {  // keeps time
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_EQ(RunTool({"xdotool", "--version"}).exitCode, 0) << "xdotool is missing (scripts/install-deps)";
  const std::string home = Home("webradio-timeshift-seek");
  fs::remove_all(home);
  fs::create_directories(home);
  const std::string output = home + "/output.wav";
  RisingToneStation station(home);
  ASSERT_GT(station.Bytes(), 600000u);
  ASSERT_NO_FATAL_FAILURE(
      PrepareTimeShiftStation(home, output, station, "{20000000-0000-0000-0000-000000000013}"));

  const std::string before = sonvera::testing::ScreenshotPath("webradio-timeshift-seek-before.png");
  const std::string after = sonvera::testing::ScreenshotPath("webradio-timeshift-seek-after.png");
  // Fourteen seconds of sound: the time shift holds them.
  HeardStation heard;
  ASSERT_NO_FATAL_FAILURE(PlayTheStationFor(home, output, before, 14, &heard));
  const HANDLE process = heard.process;
  const sonvera::testing::XTopLevel window = heard.window;
  int64_t first = heard.first, last = heard.last;
  // The position fader's row below the title strip; its thumb is the
  // skin's blue (79,138,205) on the dark track, grey (83,90,105) while the
  // pointer holds it.
  const int faderY = window.y + 610, trackLeft = window.x + 505, trackRight = window.x + 845;
  auto thumbIn = [&](const std::string& png, int red, int green, int blue, int tolerance) {
    ScreenPicture picture;
    int left = -1, right = -1;
    if (RunTool({"import", "-window", "root", png}).exitCode == 0 && picture.Take(png))
      for (int x = trackLeft; x <= trackRight; ++x) {
        const long pixel = picture.At(x, faderY);
        const long r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        if (std::abs(int(r) - red) < tolerance && std::abs(int(g) - green) < tolerance &&
            std::abs(int(b) - blue) < tolerance) {
          if (left < 0) left = x;
          right = x;
        }
      }
    return left < 0 ? -1 : (left + right) / 2;
  };
  auto thumbOf = [&](const std::string& png) { return thumbIn(png, 79, 138, 205, 30); };
  auto heldThumbOf = [&](const std::string& png) { return thumbIn(png, 83, 90, 105, 12); };
  const int thumb = thumbOf(before);
  // Drag the thumb to the fader's left end (beyond it: the fader stops at 0).
  // The thumb is ten pixels wide and walks on with the play position, so a
  // press where a screenshot showed it may land beside it on a busy machine
  // (the program paints and handles the press later): the thumb held at the
  // left end in its held look, seen on the screen, tells that the press
  // took it; else the button goes up and the thumb is looked for again.
  const std::string held = sonvera::testing::ScreenshotPath("webradio-timeshift-seek-held.png");
  int64_t released = -1;
  for (int attempt = 0, at = thumb; attempt < 3 && at > 0 && released < 0; ++attempt, at = thumbOf(held)) {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(at), std::to_string(faderY)});
    RunTool({"xdotool", "mousedown", "1"});
    for (int x = at - 20; x > trackLeft - 40; x -= 20) {
      RunTool({"xdotool", "mousemove", "--sync", std::to_string(std::max(x, trackLeft - 30)), std::to_string(faderY)});
      Sleep(30);
    }
    bool taken = false;
    for (int i = 0; i < 20 && !taken; ++i) {
      const int now = heldThumbOf(held);
      taken = now > 0 && now < trackLeft + 30;
      if (!taken) Sleep(200);
    }
    if (taken) SoundSpan(output, &first, &last, &released);
    RunTool({"xdotool", "mouseup", "1"});
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + window.width - 20),
             std::to_string(window.y + window.height - 20)});
  }
  Sleep(6000);
  const int thumbAfter = thumbOf(after);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));
  station.Stop();
  ASSERT_GT(thumb, 0) << "no thumb on the position fader; see " << before;
  EXPECT_GT(thumb, window.x + 517 + (831 - 517) / 2) << "the thumb is not in the fader's right half; see " << before;
  ASSERT_GT(released, 44100) << "no press took the thumb to the left end; see " << held;
  // The pitch right before the drag, then the lowest pitch in the seconds
  // after the release: back near the time shift's start.
  const double live = RoughFrequency(output, released - 44100, 44100 / 4);
  double lowest = 10000;
  int64_t lowestAt = -1;
  for (int64_t at = released; at + 44100 / 4 < released + 5 * 44100; at += 44100 / 4) {
    const double f = RoughFrequency(output, at, 44100 / 4);
    if (f > 0 && f < lowest) {
      lowest = f;
      lowestAt = at;
    }
  }
  EXPECT_GT(live, 300) << "seconds in, the tone should have risen; see " << before;
  EXPECT_LT(lowest, 260) << "after the drag the deck did not play the time shift's start again (" << live
                         << " Hz before); see " << after;
  EXPECT_LT(lowest, live - 80);
  EXPECT_GT(lowestAt, 0);
  // The thumb followed the play position back towards the left end.
  EXPECT_GT(thumbAfter, 0) << "see " << after;
  EXPECT_LT(thumbAfter, thumb - 60) << "see " << after;
}

// A recording job of the job queue records a station through the window:
// the job list's file holds a job for a loopback station that sends a
// 440 Hz tone without end, its title changing every 48000 bytes (three
// seconds); on the "Geplante Timer-Aufnahmen" page the job's row is chosen,
// "Start" starts it and "Stopp" stops it ten seconds after its first file. The recording
// folder then holds one file per title heard, named "Artist - Title.mp3"
// (the time shift's title split; its own file is gone); mutagen reads each
// tag, every file between two changes lasts its three seconds (ffprobe
// counting its frames), and each file's trailer (xmllint) holds
// "Region-Anfang" and its title where its sound begins (`build/screenshots/webradio-job-recording.png`).
TEST_F(Program, ARecordingJobStartedOnItsPageRecordsOneFilePerTitle) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_EQ(RunTool({"xdotool", "--version"}).exitCode, 0) << "xdotool is missing (scripts/install-deps)";
  const std::string home = Home("webradio-job");
  fs::remove_all(home);
  fs::create_directories(home);
  std::string audio = StationMp3(home, "30", "440");
  const size_t metaint = 16000, span = 48000;
  audio.resize(audio.size() / span * span);
  ASSERT_GT(audio.size(), 300000u);
  std::atomic<bool> done{false};
  sonvera::inet::testing::LoopbackServer station([&](sonvera::inet::testing::LoopbackServer&, int fd,
                                                     const sonvera::inet::testing::LoopbackServer::Request&) {
    sonvera::inet::testing::LoopbackServer::Send(
        fd, "ICY 200 OK\r\nicy-name:Loopback FM\r\nicy-metaint:" + std::to_string(metaint) + "\r\n\r\n");
    // About real time, the audio over and over; titles "Lied Nummer - 1",
    // "Lied Nummer - 2" ... (long enough to name their files)
    for (size_t sent = 0; !done && sent < 120 * 16000; sent += metaint) {
      sonvera::inet::testing::LoopbackServer::Send(
          fd, audio.substr(sent % audio.size(), metaint) +
                  IcyTitleBlock("Lied Nummer - " + std::to_string((sent + metaint) / span + 1)));
      Sleep(sent < 64000 ? 100 : 900);
    }
  });

  ASSERT_EQ(RunAndClose(home), 0u) << StartupLog(home);
  ASSERT_TRUE(ServerGone(home));
  const std::string jobs = apptest::FileBelow(home, "JobList.xml");
  ASSERT_FALSE(jobs.empty()) << "the first run wrote no job list";
  std::ofstream(jobs, std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document versionMajor=\"1\" versionMinor=\"0\"><jobs>"
         "<Job JobType=\"0\" ID=\"2\" Name=\"Loopback FM\" Repeat=\"0\" UseTimer=\"0\">"
         "<Station name=\"Loopback FM\" address=\""
      << station.Url("/live")
      << "\" kind=\"1\"/><WebRadioOption IDTagCut=\"1\"/></Job></jobs></document>\n";
  ASSERT_NO_FATAL_FAILURE(ChooseNode(home, "<WebradioJobsNode "));

  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(WaitForMainWindow(&window));
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
  const std::string png = sonvera::testing::ScreenshotPath("webradio-job-recording.png");
  // The job's row comes chosen: a band of the selection's blue across the
  // list, right above the white the list's place is found by.
  ListArea list;
  ScreenPicture picture;
  int rowY = -1;
  for (int i = 0; i < 100 && rowY < 0; ++i) {
    if (i > 0) Sleep(200);
    if (picture.Take(png) && FindListArea(picture, window, &list) &&
        IsSelectionBlue(picture.At(list.left + 200, list.top - 9)))
      rowY = list.top - 9;
  }
  ASSERT_GE(rowY, 0) << "no job row on the page; see " << png;
  auto click = [](int x, int y) {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
    RunTool({"xdotool", "click", "1"});
  };
  // The row, then the page's "Start" and "Stopp" buttons above the list.
  click(list.left + 60, rowY);
  Sleep(500);
  click(list.left + 147, rowY - 44);
  // The job queue's worker starts the job at its next step (its first
  // steps come some time after the program's start): the first file shows
  // then; ten seconds more are recorded.
  auto recorded = [&] {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(home, ec))
      if (entry.is_regular_file() && entry.path().parent_path().filename() == "Webradio-Aufnahmen")
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // The first title's file (the time shift's own file is there from the
  // start).
  auto titleFiles = [&] {
    size_t n = 0;
    for (const std::string& name : recorded())
      if (name.find("Lied Nummer - ") != std::string::npos) ++n;
    return n;
  };
  for (int i = 0; i < 240 && titleFiles() == 0; ++i) Sleep(250);
  Sleep(10000);
  RunTool({"import", "-window", "root", png});
  click(list.left + 348, rowY - 44);
  Sleep(1000);
  done = true;
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));

  const std::vector<std::string> files = recorded();
  ASSERT_GE(files.size(), 3u) << "the job recorded " << files.size() << " files; see " << png << "; the job list:\n"
                              << apptest::ReadWhole(jobs);
  const std::string folder = fs::path(apptest::FileBelow(home, files[0])).parent_path().string() + "/";
  // The titles' numbers follow each other.
  std::vector<int> numbers;
  for (const std::string& name : files) {
    ASSERT_EQ(name.rfind("Lied Nummer - ", 0), 0u) << name;
    ASSERT_EQ(name.substr(name.size() - 4), ".mp3") << name;
    numbers.push_back(std::atoi(name.substr(14, name.size() - 18).c_str()));
  }
  std::sort(numbers.begin(), numbers.end());
  for (size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1);
  for (size_t i = 0; i < numbers.size(); ++i) {
    const std::string number = std::to_string(numbers[i]);
    const std::string path = folder + "Lied Nummer - " + number + ".mp3";
    SCOPED_TRACE(path);
    const auto tags = RunTool({"/usr/bin/python3", "-c",
                               "import sys, mutagen.id3 as m; t = m.ID3(sys.argv[1]); "
                               "print(t['TPE1'].text[0] + '|' + t['TIT2'].text[0] + '|' + t['TALB'].text[0])",
                               path});
    EXPECT_EQ(tags.out.substr(0, tags.out.find('\n')), "Lied Nummer|" + number + "|Webradio - Lied Nummer")
        << tags.err;
    // The trailer: the last "ID3" tag before the 14-byte marker, its PRIV
    // frame's text up to the zero.
    const std::string bytes = apptest::ReadWhole(path);
    ASSERT_GT(bytes.size(), 34u);
    const size_t lead = 10 + ((size_t(bytes[6] & 0x7F) << 21) | (size_t(bytes[7] & 0x7F) << 14) |
                              (size_t(bytes[8] & 0x7F) << 7) | size_t(bytes[9] & 0x7F));
    EXPECT_EQ(bytes.compare(bytes.size() - 14, 14, std::string("ZuzovUrurEvar\0", 14)), 0);
    const size_t xmlAt = bytes.rfind("<WebRadioMetaInfoList");
    ASSERT_NE(xmlAt, std::string::npos);
    std::ofstream(path + ".xml", std::ios::binary) << bytes.substr(xmlAt, bytes.find('\0', xmlAt) - xmlAt);
    const auto lint = RunTool({"xmllint", "--xpath",
                               "concat(count(//WebRadioMetaInfo), '|', //WebRadioMetaInfo[1]/@Title, '|', "
                               "//WebRadioMetaInfo[1]/@FilePos, '|', //WebRadioMetaInfo[2]/@Title, '|', "
                               "//WebRadioMetaInfo[2]/@FilePos)",
                               path + ".xml"});
    EXPECT_EQ(lint.out.substr(0, lint.out.find_last_not_of('\n') + 1),
              "2|Region-Anfang|" + std::to_string(lead) + "|" + number + "|" + std::to_string(lead))
        << lint.err;
    fs::remove(path + ".xml");
    // The first and the last file are cut by the start and the stop; each
    // one between lasts its three seconds, within a frame.
    if (i == 0 || i + 1 == numbers.size()) continue;
    const auto probe = RunTool({"ffprobe", "-v", "error", "-count_packets", "-select_streams", "a:0", "-show_entries",
                                "stream=nb_read_packets", "-of", "default=nw=1:nk=1", path});
    // Within a frame at either cut: the piece of a frame a cut leaves
    // counts as one.
    EXPECT_NEAR(std::atof(probe.out.c_str()) * 1152.0 / 44100.0, 3.0, 2 * 1152.0 / 44100.0 + 1e-6) << probe.err;
  }
}

// "Alle Sender" chosen in the navigator of the running program shows the
// stations page with the station list the user's configuration folder holds
// ("WebradioStations.xml"): one text row for the favourites folder and one
// for each of the three stations (`build/screenshots/webradio-stations-program.png`).
// The program ends with 0 and the navigator keeps the node chosen.
TEST_F(Program, AllStationsChosenInTheNavigatorShowsTheStationListOnItsPage) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const std::string home = Home("webradio-stations");
  ASSERT_EQ(RunAndClose(home), 0u) << StartupLog(home);
  ASSERT_TRUE(ServerGone(home));
  const std::string state = NavigatorStateFile(home);
  ASSERT_FALSE(state.empty());
  std::ofstream(fs::path(state).parent_path() / "WebradioStations.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document versionMajor=\"1\" versionMinor=\"2\">\n"
         "<Station guid=\"{20000000-0000-0000-0000-000000000001}\" name=\"Klassik Welle\" address=\"http://127.0.0.1:9/k\" kind=\"1\"/>\n"
         "<Station guid=\"{20000000-0000-0000-0000-000000000002}\" name=\"Jazz Funk\" address=\"http://127.0.0.1:9/j\" kind=\"2\"/>\n"
         "<Station guid=\"{20000000-0000-0000-0000-000000000003}\" name=\"Nachtradio\" address=\"http://127.0.0.1:9/n\" kind=\"1\"/>\n"
         "</document>\n";
  ASSERT_NO_FATAL_FAILURE(ChooseNode(home, "<WebradioNode "));

  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(WaitForMainWindow(&window));
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
  const std::string png = sonvera::testing::ScreenshotPath("webradio-stations-program.png");
  ListArea area;
  const int rows = WaitForListRows(window, png, 4, &area);
  EXPECT_EQ(rows, 4) << "the list at " << area.left << "," << area.top << " to " << area.right << "," << area.bottom
                     << "; see " << png;
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));
  auto chosen = RunTool({"xmllint", "--xpath", "count(//WebradioNode[@Select='1'])", state});
  EXPECT_EQ(chosen.out.substr(0, 1), "1") << chosen.out << chosen.err;
}

// The station browser's filter kept in "WebRadioOptions.xml" (the formats:
// MP3 only; inactive stations left out) applies on "Alle Sender": of four
// stations, an Ogg one and an inactive one are not listed, so the list
// holds the favourites folder and the two active MP3 stations
// (`build/screenshots/webradio-stations-filtered-program.png`).
TEST_F(Program, AllStationsListsOnlyTheStationsTheFilterLetsThrough) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const std::string home = Home("webradio-stations-filtered");
  ASSERT_EQ(RunAndClose(home), 0u) << StartupLog(home);
  ASSERT_TRUE(ServerGone(home));
  const std::string state = NavigatorStateFile(home);
  ASSERT_FALSE(state.empty());
  const fs::path config = fs::path(state).parent_path();
  std::ofstream(config / "WebradioStations.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document versionMajor=\"1\" versionMinor=\"2\">\n"
         "<Station guid=\"{20000000-0000-0000-0000-000000000001}\" name=\"Klassik Welle\" address=\"http://127.0.0.1:9/k\" kind=\"1\"/>\n"
         "<Station guid=\"{20000000-0000-0000-0000-000000000002}\" name=\"Jazz Funk\" address=\"http://127.0.0.1:9/j\" kind=\"2\"/>\n"
         "<Station guid=\"{20000000-0000-0000-0000-000000000003}\" name=\"Nachtradio\" address=\"http://127.0.0.1:9/n\" kind=\"1\"/>\n"
         "<Station guid=\"{20000000-0000-0000-0000-000000000004}\" name=\"Stumm\" address=\"http://127.0.0.1:9/s\" kind=\"1\" inactive=\"1\"/>\n"
         "</document>\n";
  // The user's own files (the job list's folder) keep the web-radio options.
  const std::string jobs = apptest::FileBelow(home, "JobList.xml");
  ASSERT_FALSE(jobs.empty()) << "the first run left no JobList.xml";
  const fs::path optionsFile = fs::path(jobs).parent_path() / "WebRadioOptions.xml";
  std::ofstream(optionsFile, std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document><WebRadioOption DeadStations=\"0\">"
         "<RadioFormatList><Element value=\"1\"/></RadioFormatList></WebRadioOption></document>\n";
  ASSERT_NO_FATAL_FAILURE(ChooseNode(home, "<WebradioNode "));

  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(WaitForMainWindow(&window));
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
  const std::string png = sonvera::testing::ScreenshotPath("webradio-stations-filtered-program.png");
  ListArea area;
  const int rows = WaitForListRows(window, png, 3, &area);
  EXPECT_EQ(rows, 3) << "the list at " << area.left << "," << area.top << " to " << area.right << "," << area.bottom
                     << "; see " << png;
  // Nothing more comes.
  ::Sleep(1500);
  EXPECT_EQ(WaitForListRows(window, png, 3, &area), 3) << "see " << png;
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));
}

// With "Auch inaktive Sender anzeigen" kept in the options the inactive
// station is listed too, its text drawn in grey (200, 200, 200), a colour no
// other row of the list has
// (`build/screenshots/webradio-stations-inactive-program.png`).
TEST_F(Program, AllStationsListsAnInactiveStationInGreyWhenWanted) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const std::string home = Home("webradio-stations-inactive");
  ASSERT_EQ(RunAndClose(home), 0u) << StartupLog(home);
  ASSERT_TRUE(ServerGone(home));
  const std::string state = NavigatorStateFile(home);
  ASSERT_FALSE(state.empty());
  std::ofstream(fs::path(state).parent_path() / "WebradioStations.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document versionMajor=\"1\" versionMinor=\"2\">\n"
         "<Station guid=\"{20000000-0000-0000-0000-000000000001}\" name=\"Klassik Welle\" address=\"http://127.0.0.1:9/k\" kind=\"1\"/>\n"
         "<Station guid=\"{20000000-0000-0000-0000-000000000004}\" name=\"Stumm\" address=\"http://127.0.0.1:9/s\" kind=\"1\" inactive=\"1\"/>\n"
         "</document>\n";
  const std::string jobs = apptest::FileBelow(home, "JobList.xml");
  ASSERT_FALSE(jobs.empty()) << "the first run left no JobList.xml";
  std::ofstream(fs::path(jobs).parent_path() / "WebRadioOptions.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document><WebRadioOption DeadStations=\"1\"/></document>\n";
  ASSERT_NO_FATAL_FAILURE(ChooseNode(home, "<WebradioNode "));

  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(WaitForMainWindow(&window));
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
  const std::string png = sonvera::testing::ScreenshotPath("webradio-stations-inactive-program.png");
  ListArea area;
  const int rows = WaitForListRows(window, png, 3, &area);
  EXPECT_EQ(rows, 3) << "see " << png;
  sonvera::testing::ScreenPicture picture;
  ASSERT_TRUE(picture.Take(png));
  // The grey text lies in one band of rows: the inactive station's, over
  // the row's whole width (its type and rate stand right of the middle).
  int grey = 0, top = area.bottom, bottom = area.top;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < window.x + window.width - 8; ++x)
      if (picture.At(x, y) == 0xC8C8C8) {
        ++grey;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_GT(grey, 20) << "no grey text in the list; see " << png;
  EXPECT_LT(bottom - top, 20) << "grey text over more than one row; see " << png;
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));
}

// The console's "Rec" on the "Alle Sender" page records the chosen station
// by hand through "Webradioaufnahme": a loopback station sends a tone with
// its title and keeps the connection open; its row is chosen, "Rec" opens
// the dialog, "Aufnahme" records for a few seconds and "Stop" ends it;
// "Abbrechen" closes the dialog. The recording folder ("Webradio-Aufnahmen"
// in the home's music folder) then holds the recording, an MP3 that ffprobe
// reads as a second and more of sound
// (`build/screenshots/webradio-manual-recording-program.png`).
TEST_F(Program, TheConsolesRecRecordsTheChosenStationThroughTheManualRecordingDialog) {  // keeps time
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_EQ(RunTool({"xdotool", "--version"}).exitCode, 0) << "xdotool is missing (scripts/install-deps)";
  const std::string home = Home("webradio-manual");
  fs::remove_all(home);
  fs::create_directories(home);
  std::string audio = StationMp3(home, "20", "440");
  ASSERT_GT(audio.size(), 100000u);
  const size_t metaint = 16000;
  // About a station's pace: a second of sound (16000 bytes at 128 kbit/s
  // and its title block) every second, the connection open until the test
  // ends.
  IcyStation station(IcyStation::IcyBody(audio, metaint, [](size_t) { return IcyTitleBlock("Loopback - Ton"); }),
                     metaint, 16017);
  ASSERT_EQ(RunAndClose(home), 0u) << StartupLog(home);
  ASSERT_TRUE(ServerGone(home));
  const std::string state = NavigatorStateFile(home);
  ASSERT_FALSE(state.empty());
  std::ofstream(fs::path(state).parent_path() / "WebradioStations.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document versionMajor=\"1\" versionMinor=\"2\">\n"
         "<Station guid=\"{20000000-0000-0000-0000-000000000021}\" name=\"Loopback FM\" address=\""
      << station.Url("/live") << "\" kind=\"1\"/>\n</document>\n";
  ASSERT_NO_FATAL_FAILURE(ChooseNode(home, "<WebradioNode "));

  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(WaitForMainWindow(&window));
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
  const std::string png = sonvera::testing::ScreenshotPath("webradio-manual-recording-program.png");
  ListArea list;
  const int rows = WaitForListRows(window, png, 2, &list);
  ASSERT_EQ(rows, 2) << "the favourites folder and the station; see " << png;
  // The station's row, below the favourites folder, then "Rec".
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(list.left + 60), std::to_string(list.top + 8 + 17)});
  RunTool({"xdotool", "click", "1"});
  Sleep(500);
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + 281), std::to_string(window.y + 641)});
  RunTool({"xdotool", "click", "1"});
  sonvera::testing::XTopLevel dialog;
  const bool opened = WaitForTopLevel("Webradioaufnahme", true, 15, 0, &dialog);
  RunTool({"import", "-window", "root", png});
  ASSERT_TRUE(opened) << "\"Rec\" opened no \"Webradioaufnahme\"; see " << png;
  Sleep(500);
  // "Aufnahme", a few seconds of the station, "Stop", then "Abbrechen".
  auto clickIn = [&](int x, int y) {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(dialog.x + x), std::to_string(dialog.y + y)});
    RunTool({"xdotool", "click", "1"});
  };
  clickIn(80, 76);
  Sleep(4000);
  RunTool({"import", "-window", "root", png});
  clickIn(196, 76);
  Sleep(800);
  clickIn(465, 319);
  EXPECT_TRUE(WaitForTopLevel("Webradioaufnahme", false, 15)) << "\"Abbrechen\" did not close the dialog";
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));
  station.End();
  station.Release();
  std::vector<std::string> recordings;
  std::string files;
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    if (entry.is_regular_file()) files += entry.path().string() + "\n";
    if (entry.is_regular_file() && entry.path().extension() == ".mp3" &&
        entry.path().parent_path().filename() == "Webradio-Aufnahmen")
      recordings.push_back(entry.path().string());
  }
  ASSERT_EQ(recordings.size(), 1u) << "see " << png << "; the home's files:\n" << files;
  const auto duration = RunTool(
      {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", recordings[0]});
  EXPECT_GT(std::atof(duration.out.c_str()), 1.0) << duration.err << "; see " << png;
}

// The song scan's results show while the scan runs: the station lists
// hold the genre "Pop Rock" with a loopback station that sends its titles
// eight times faster than a station's pace and keeps the connection open;
// on the "Brimset" page the genre's tile is chosen and "Brimset starten"
// pressed; the results' pane shows its waiting overlay, and the overlay
// gives way to the list as soon as the first song (76 seconds, the library
// takes none shorter than 70), cut off by the next one, is in the library
// (code 103, the genre), long before the scan is stopped
// (`build/screenshots/brimset-results-program.png`).
TEST_F(Program, TheSongScansFirstSongShowsWhileTheScanRuns) {  // keeps time
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_EQ(RunTool({"xdotool", "--version"}).exitCode, 0) << "xdotool is missing (scripts/install-deps)";
  const std::string home = Home("brimset-results");
  fs::remove_all(home);
  fs::create_directories(home);
  std::string audio = StationMp3(home, "90", "440");
  ASSERT_GT(audio.size(), 1000000u);
  // A second of sound is 16000 bytes at 128 kbit/s: the first song's title
  // follows the first 76 of them, the second's the next four. The station
  // sends eight seconds of sound (with their title blocks) a second.
  const size_t metaint = 16000;
  IcyStation station(IcyStation::IcyBody(audio, metaint,
                                         [](size_t n) {
                                           return IcyTitleBlock(n < 76   ? "Anna Adler - Erster Song"
                                                                : n < 80 ? "Bert - Zwei"
                                                                         : "Carl - Drei");
                                         }),
                     metaint, 8 * metaint);
  ASSERT_EQ(RunAndClose(home), 0u) << StartupLog(home);
  ASSERT_TRUE(ServerGone(home));
  const std::string state = NavigatorStateFile(home);
  ASSERT_FALSE(state.empty());
  std::ofstream(fs::path(state).parent_path() / "WebradioStations.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document versionMajor=\"1\" versionMinor=\"2\">\n"
         "<Brimset><Folder guid=\"{10000000-0000-0000-0000-000000000031}\" name=\"Pop Rock\">"
         "<Station guid=\"{20000000-0000-0000-0000-000000000031}\" name=\"Loopback FM\" address=\""
      << station.Url("/live") << "\" kind=\"1\"/></Folder></Brimset>\n</document>\n";
  ASSERT_NO_FATAL_FAILURE(ChooseNode(home, "<WebradioBrimsetNode"));

  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(WaitForMainWindow(&window));
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
  Sleep(1500);
  const std::string png = sonvera::testing::ScreenshotPath("brimset-results-program.png");
  auto click = [&](int x, int y) {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + x), std::to_string(window.y + y)});
    RunTool({"xdotool", "click", "1"});
    Sleep(500);
  };
  // The genre's tile, then "Brimset starten" below the list.
  click(330, 128);
  click(350, 484);
  // A point of the results' pane: the overlay's ground while it waits.
  const int paneX = window.x + 750, paneY = window.y + 150;
  auto overlayShown = [&]() {
    RunTool({"import", "-window", "root", png});
    ScreenPicture screen;
    return screen.Take(png) && screen.At(paneX, paneY) == 0x1E222A;  // RGB(30, 34, 42)
  };
  bool waited = false;
  for (int i = 0; i < 20 && !waited; ++i) {
    waited = overlayShown();
    if (!waited) Sleep(250);
  }
  EXPECT_TRUE(waited) << "the results' pane shows no waiting overlay after the start; see " << png;
  // The job list's worker starts the scan's job (its first step comes 30
  // seconds after the program's start); the first song ends 76 seconds of
  // sound (under ten seconds) into the stream: the library takes it at the
  // job list's next tick, the list shows it.
  bool shown = false;
  const auto started = std::chrono::steady_clock::now();
  while (!shown && std::chrono::steady_clock::now() - started < std::chrono::seconds(60)) {
    Sleep(500);
    shown = !overlayShown();
  }
  EXPECT_TRUE(shown) << "the first song did not show while the scan ran; see " << png;
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(ServerGone(home));
  station.End();
  station.Release();
  // The first song's file is named "Artist - Title", tagged so and as
  // long as the song (ffprobe); the short second title ("Bert - Zwei",
  // four seconds) would be named after the station and the day.
  const std::string name = "Anna Adler - Erster Song.mp3";
  std::string path;
  for (const auto& entry : fs::recursive_directory_iterator(home))
    if (entry.is_regular_file() && entry.path().filename() == name) path = entry.path().string();
  ASSERT_FALSE(path.empty()) << "no \"" << name << "\" in the home";
  const auto tags = RunTool({"/usr/bin/python3", "-c",
                             "import sys, mutagen.id3 as m; t = m.ID3(sys.argv[1]); "
                             "print(t['TPE1'].text[0] + ' - ' + t['TIT2'].text[0])",
                             path});
  EXPECT_EQ(tags.out.substr(0, tags.out.find('\n')), "Anna Adler - Erster Song") << tags.err;
  const auto duration =
      RunTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", path});
  EXPECT_GE(std::atof(duration.out.c_str()), 70.0) << duration.err;
  EXPECT_LT(std::atof(duration.out.c_str()), 78.0) << duration.err;
}
