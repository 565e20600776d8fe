#pragma once
// What the program tests that import into the library share: the program's
// windows on the X server, its start-up log, a run to the shown main window,
// and the library's rows as isql-fb counts them once its server ended.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "platform/testing/ScreenPicture.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"

namespace apptest {

namespace fs = std::filesystem;

// Windows need an X server: the tests skip without one.
inline bool HasDisplay() { return !Env(L"DISPLAY").empty(); }

// The part of the screen a window covers as a picture (ImageMagick's import
// of the root window cut to the window): <name>-screen.png and <name>.png
// among the screenshots; returns the path of the cut one.
inline std::string WindowPicture(const sonvera::testing::XTopLevel& window, const std::string& name) {
  using sonvera::testing::RunTool;
  const std::string full = sonvera::testing::ScreenshotPath(name + "-screen.png");
  const std::string part = sonvera::testing::ScreenshotPath(name + ".png");
  RunTool({"import", "-window", "root", full});
  RunTool({"convert", full, "-crop",
           std::to_string(window.width) + "x" + std::to_string(window.height) + "+" + std::to_string(window.x) + "+" +
               std::to_string(window.y),
           "+repage", part});
  return part;
}

// The untitled top-levels besides the main window: the pop-up menus.
inline std::vector<sonvera::testing::XTopLevel> Popups(unsigned long main) {
  std::vector<sonvera::testing::XTopLevel> popups;
  for (const auto& window : sonvera::testing::XTopLevels())
    if (window.viewable && window.id != main && window.name.empty() && window.width > 40 && window.height > 10)
      popups.push_back(window);
  return popups;
}

// The titled top-level windows shown besides the main window `main`. Pop-up
// menus are untitled top-levels too: on a loaded machine a menu may still be
// open when the first look is taken, and it must not pass for a question.
inline std::vector<sonvera::testing::XTopLevel> OtherTitledWindows(unsigned long main) {
  std::vector<sonvera::testing::XTopLevel> others;
  for (const auto& window : sonvera::testing::XTopLevels())
    if (window.viewable && window.id != main && !window.name.empty() && window.width > 50 && window.height > 30)
      others.push_back(window);
  return others;
}

// The titled windows besides the main window `main` once they have stayed
// for four looks half a second apart (windows of the start-up, the splash,
// come and go before a question); empty after two minutes.
inline std::vector<sonvera::testing::XTopLevel> WaitForQuestion(unsigned long main) {
  std::vector<sonvera::testing::XTopLevel> asked;
  int seen = 0;
  for (int i = 0; i < 240 && seen < 4; ++i) {
    Sleep(500);
    asked = OtherTitledWindows(main);
    seen = asked.empty() ? 0 : seen + 1;
  }
  return asked;
}

// Answers the question shown besides the main window `main` with
// its default button (Return, pressed again now and then while it stays,
// into the question brought to the front again); true once no titled window
// besides the main window is left on two looks in a row (a loaded machine
// may show a window between its unmapping and mapping again), 12 s at most.
inline bool AnswerWithReturn(unsigned long main) {
  int goneLooks = 0;
  for (int i = 0; i < 60; ++i) {
    const std::vector<sonvera::testing::XTopLevel> shown = OtherTitledWindows(main);
    if (i % 5 == 0 && !shown.empty()) {
      sonvera::testing::RunTool({"xdotool", "windowactivate", "--sync", std::to_string(shown.front().id)});
      sonvera::testing::RunTool({"xdotool", "key", "Return"});
    }
    Sleep(200);
    goneLooks = OtherTitledWindows(main).empty() ? goneLooks + 1 : 0;
    if (goneLooks >= 2) return true;
  }
  return false;
}

inline bool FindTopLevel(const std::string& name, int minWidth, sonvera::testing::XTopLevel* found) {
  for (const auto& window : sonvera::testing::XTopLevels())
    if (window.viewable && window.name == name && window.width >= minWidth) {
      if (found != nullptr) *found = window;
      return true;
    }
  return false;
}

inline bool WaitForTopLevel(const std::string& name, bool present, int seconds = 30, int minWidth = 0,
                            sonvera::testing::XTopLevel* found = nullptr) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (FindTopLevel(name, minWidth, found) == present) return true;
    Sleep(100);
  }
  return false;
}

inline std::string ReadUtf16(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string out;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const unsigned c = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out.push_back(c < 128 ? static_cast<char>(c) : '?');
  }
  return out;
}

inline bool WaitForLogLine(const std::string& home, const std::string& line) {
  for (int i = 0; i < 300; ++i) {
    for (const auto& entry : fs::recursive_directory_iterator(home))
      if (entry.path().filename() == "Application.log" &&
          ReadUtf16(entry.path().string()).find(line) != std::string::npos)
        return true;
    Sleep(100);
  }
  return false;
}

// The shown main window of the started run `process` of `home`, once the
// start-up logged "Show Dialog"; a run whose window does not come is ended.
inline void WaitForShownMainWindow(HANDLE process, const std::string& home, sonvera::testing::XTopLevel* window) {
  ASSERT_NE(process, nullptr);
  const bool shown = WaitForTopLevel("sonvera", true, 90, 700, window);
  if (!shown) FinishProgram(process, 1000);
  ASSERT_TRUE(shown);
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
}

// A message box of the program: a viewable top-level with the program's
// name, smaller than the main window.
inline bool FindMessageBox(sonvera::testing::XTopLevel* found) {
  for (const auto& window : sonvera::testing::XTopLevels())
    if (window.viewable && window.name == "sonvera" && window.width < 700 && window.height < 500) {
      if (found != nullptr) *found = window;
      return true;
    }
  return false;
}

inline bool WaitForMessageBox(bool present, sonvera::testing::XTopLevel* found = nullptr, int seconds = 20) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (FindMessageBox(found) == present) return true;
    Sleep(100);
  }
  return false;
}

// A run (the started process) to the shown main window, closed as a window
// manager closes it; its exit code, 1000/1001 when it did not start or show.
inline DWORD RunAndClose(HANDLE process, const std::string& home) {
  if (process == nullptr) return 1000;
  sonvera::testing::XTopLevel window;
  const bool shown = WaitForTopLevel("sonvera", true, 90, 700, &window);
  if (shown && WaitForLogLine(home, "Show Dialog")) sonvera::testing::XRequestClose(window.id);
  const DWORD code = FinishProgram(process);
  return shown ? code : 1001;
}

// The program's library file and its server's folder below `home`; false
// when either is not there.
inline bool FindLibraryAndServer(const std::string& home, std::string& database, std::string& serverFolder) {
  database.clear();
  serverFolder.clear();
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    if (entry.path().filename() == "orvel.fdb") database = entry.path().string();
    if (entry.path().filename() == "firebird.conf") serverFolder = entry.path().parent_path().string();
  }
  return !database.empty() && !serverFolder.empty();
}

// What isql-fb prints as "N=<number>" for the query asked through the
// running program's server (its port and SYSDBA password from the server
// folder below `home`); -1 when it could not be asked.
inline int CountThroughServer(const std::string& home, const std::string& query) {
  std::string database, serverFolder;
  if (!FindLibraryAndServer(home, database, serverFolder)) return -1;
  const std::string port = ServerFileValue(serverFolder + "/firebird.conf", "RemoteServicePort");
  const std::string password = ServerFileValue(serverFolder + "/Credentials.ini", "Returnvalue");
  if (port.empty() || password.empty()) return -1;
  const auto isql = sonvera::testing::RunTool(
      {"isql-fb", "-q", "-user", "SYSDBA", "-password", password, "127.0.0.1/" + port + ":" + database}, query);
  const size_t at = isql.out.find("N=");
  return isql.exitCode == 0 && at != std::string::npos ? std::atoi(isql.out.c_str() + at + 2) : -1;
}

// What isql-fb prints as "N=<number>" for the query on the program's
// database once its server ended; -1 when it could not be asked.
inline int CountByIsql(const std::string& home, const std::string& query) {
  std::string database, serverFolder;
  if (!FindLibraryAndServer(home, database, serverFolder)) return -1;
  const std::string script = home + "/rows.sql";
  std::ofstream(script) << query;
  // The server of a run may take its stop time to end.
  for (int attempt = 0; attempt < 60; ++attempt) {
    const auto isql = sonvera::testing::RunTool({"isql-fb", "-q", "-user", "SYSDBA", "-i", script, database}, "",
                              {"FIREBIRD=" + serverFolder});
    const size_t at = isql.out.find("N=");
    if (isql.exitCode == 0 && at != std::string::npos) return std::atoi(isql.out.c_str() + at + 2);
    Sleep(500);
  }
  return -1;
}

// The rows of the library whose file names are given.
inline int LibraryRows(const std::string& home, const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "'" : ",'") + name + "'";
  return CountByIsql(home, "SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = "
                           "F.C_RefFilenameID WHERE N.C_Filename IN (" + list + ");\n");
}

// The pointer to (x, y) of the screen and a click of the button there.
inline void Click(int x, int y, int button = 1) {
  sonvera::testing::RunTool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
  Sleep(150);
  sonvera::testing::RunTool({"xdotool", "click", std::to_string(button)});
}

// A picture of the whole screen into the screenshot folder.
inline void Shot(const std::string& name) {
  sonvera::testing::RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath(name)});
}

// Whether a grey picture (binary PGM, as ImageMagick writes "pgm:-") shows
// text: strokes of ink on the ground, the ground being what most pixels are
// (white in a list, dark on a chosen row). Lines are no text: a pixel row or
// column that is ink over four fifths of its length is a border, a grid line
// or a header's edge and counts as ground. What is left is text when at least
// three pixel rows cross two strokes or more (a line left over crosses one).
inline bool PgmShowsText(const std::string& pgm) {
  // The header: "P5", width, height, the largest value, one blank, the bytes.
  size_t at = 0;
  auto field = [&]() -> long {
    while (at < pgm.size() && (std::isspace(static_cast<unsigned char>(pgm[at])) || pgm[at] == '#')) {
      if (pgm[at] == '#')
        while (at < pgm.size() && pgm[at] != '\n') ++at;
      else
        ++at;
    }
    long value = 0;
    bool any = false;
    while (at < pgm.size() && std::isdigit(static_cast<unsigned char>(pgm[at]))) {
      value = value * 10 + (pgm[at++] - '0');
      any = true;
      if (value > 100000) return -1;
    }
    return any ? value : -1;
  };
  if (pgm.compare(0, 2, "P5") != 0) return false;
  at = 2;
  const long width = field(), height = field(), largest = field();
  if (width <= 0 || height <= 0 || largest <= 0 || largest > 255 || at >= pgm.size()) return false;
  ++at;
  if (pgm.size() - at < size_t(width) * size_t(height)) return false;
  std::vector<std::vector<bool>> ink(static_cast<size_t>(height), std::vector<bool>(static_cast<size_t>(width)));
  size_t dark = 0;
  for (long y = 0; y < height; ++y)
    for (long x = 0; x < width; ++x) {
      const bool isDark = static_cast<unsigned char>(pgm[at + size_t(y * width + x)]) * 2 < unsigned(largest);
      ink[size_t(y)][size_t(x)] = isDark;
      dark += isDark;
    }
  if (dark * 2 > size_t(width) * size_t(height))  // a dark ground: its light pixels are the ink
    for (auto& row : ink) row.flip();
  std::vector<bool> lineRow(static_cast<size_t>(height)), lineColumn(static_cast<size_t>(width));
  for (long y = 0; y < height; ++y) {
    long n = 0;
    for (long x = 0; x < width; ++x) n += ink[size_t(y)][size_t(x)];
    lineRow[size_t(y)] = n * 5 >= width * 4;
  }
  for (long x = 0; x < width; ++x) {
    long n = 0;
    for (long y = 0; y < height; ++y) n += ink[size_t(y)][size_t(x)];
    lineColumn[size_t(x)] = n * 5 >= height * 4;
  }
  int textRows = 0;
  for (long y = 0; y < height; ++y) {
    if (lineRow[size_t(y)]) continue;
    int strokes = 0;
    bool inStroke = false;
    for (long x = 0; x < width; ++x) {
      const bool on = ink[size_t(y)][size_t(x)] && !lineColumn[size_t(x)];
      if (on && !inStroke) ++strokes;
      inStroke = on;
    }
    if (strokes >= 2) ++textRows;
  }
  return textRows >= 3;
}

// Whether the screen shows text in the rectangle (a row's text; the borders
// about it do not count).
inline bool HasText(int x, int y, int width, int height) {
  const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
                           std::to_string(y);
  const auto shown = sonvera::testing::RunTool(
      {"sh", "-c", "import -window root -crop " + crop + " png:- | convert png:- -colorspace gray -depth 8 pgm:-"});
  return shown.exitCode == 0 && PgmShowsText(shown.out);
}

// Whether the rectangle comes to show text, looked at every half second
// `tries` times (a list still being read).
inline bool WaitForText(int x, int y, int width, int height, int tries) {
  for (int i = 0; i < tries; ++i) {
    if (HasText(x, y, width, height)) return true;
    Sleep(500);
  }
  return false;
}

// Fails the test when one of the tools is not on the PATH.
inline void RequireTools(std::initializer_list<const char*> tools) {
  for (const char* tool : tools)
    ASSERT_EQ(0, sonvera::testing::RunTool({"sh", "-c", std::string("command -v ") + tool}).exitCode)
        << tool << " is missing";
}

// An empty home folder `name` under the test root.
inline std::string FreshHome(const std::string& name) {
  const std::string home = sonvera::testing::TestRoot() + "/" + name;
  fs::remove_all(home);
  fs::create_directories(home);
  return home;
}

// Where the main window's lists are in the default skin, from the window's
// top left corner: the first row of a page's list, a row's height,
// "Meine Laufwerke" in the navigator, and the explorer page's file list
// while the first tab container stands alone.
constexpr int kFirstRowY = 89, kRowHeight = 17;
constexpr int kMyDrivesX = 80, kMyDrivesY = 108;
constexpr int kExplorerRowX = 530;

// A run of the program in `home` that plays into the null sound device,
// in an instance area of its own named after the test program `name`.
inline HANDLE StartWithoutSound(const std::string& home, const std::string& name, const std::string& args = "") {
  return StartProgram(ProgramEnvironment(home, name + std::to_string(GetCurrentProcessId()), {"SONVERA_AUDIO=null"}),
                      args);
}

// "Meine Laufwerke" opens the explorer page on the music folder (the
// folder "Playlisten" first, then the files); true once its second row
// shows text, with that row's point in *rowX, *rowY.
inline bool ExplorerShowsItsSecondRow(const sonvera::testing::XTopLevel& window, int* rowX, int* rowY) {
  Click(window.x + kMyDrivesX, window.y + kMyDrivesY);
  *rowX = window.x + kExplorerRowX;
  *rowY = window.y + kFirstRowY + kRowHeight;
  return WaitForText(*rowX - 20, *rowY - 6, 60, 12, 60);
}


// The shown main window of the started run (see WaitForShownMainWindow)
// with the explorer page on the music folder (see
// ExplorerShowsItsSecondRow); the screen's picture `shot` is taken once the
// list was looked at.
inline void ShowExplorerOnMusic(HANDLE process, const std::string& home, const std::string& shot,
                                sonvera::testing::XTopLevel* window, int* rowX, int* rowY) {
  ASSERT_NO_FATAL_FAILURE(WaitForShownMainWindow(process, home, window));
  const bool listed = ExplorerShowsItsSecondRow(*window, rowX, rowY);
  Shot(shot);
  ASSERT_TRUE(listed) << "the explorer did not list the file; see " << shot;
}

// The music folder of `home` the explorer page opens in, with the folder
// "Playlisten" the program keeps there (its row comes first), and a
// two-second tone `home`/ton.wav (sox) to make titles of.
inline void MakeMusicFolderAndTone(const std::string& home) {
  fs::create_directories(home + "/Music/Playlisten");
  ASSERT_EQ(0, sonvera::testing::RunTool(
                   {"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", home + "/ton.wav", "synth", "2", "sine", "440"})
                   .exitCode);
}

// An MP3 of the WAV file (lame, 128 kBit, an ID3v2 tag only) with lame's
// tag options ("--tt", "Titel", ...).
inline void LameMp3(const std::string& wav, const std::string& mp3, const std::vector<std::string>& tagOptions) {
  std::vector<std::string> args = {"lame", "--quiet", "-b", "128", "--id3v2-only"};
  args.insert(args.end(), tagOptions.begin(), tagOptions.end());
  args.push_back(wav);
  args.push_back(mp3);
  ASSERT_EQ(0, sonvera::testing::RunTool(args).exitCode);
}

// A click into the edit field at (x, y) of the screen, its text chosen and
// typed over.
inline void TypeIntoField(int x, int y, const std::string& text) {
  Click(x, y);
  sonvera::testing::RunTool({"xdotool", "key", "End", "shift+Home"});
  sonvera::testing::RunTool({"xdotool", "type", "--delay", "30", text});
  Sleep(300);
}

// Imports `folder` into the library of the shown main window through
// "Musik importieren...": `mediaScan` is a second start of the program
// with "-mediascan", which hands the request over and ends; the page
// takes the typed folder and ends with Return.
inline void ImportThroughThePage(HANDLE mediaScan, const std::string& folder) {
  EXPECT_EQ(0u, FinishProgram(mediaScan, 60000));
  sonvera::testing::XTopLevel scan;
  ASSERT_TRUE(WaitForTopLevel("Import", true, 30, 0, &scan));
  sonvera::testing::RunTool({"xdotool", "mousemove", "--sync", std::to_string(scan.x + scan.width / 2),
                             std::to_string(scan.y + scan.height / 2)});
  const std::string typed = sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(folder));
  sonvera::testing::RunTool({"xdotool", "type", "--delay", "20", typed});
  sonvera::testing::RunTool({"xdotool", "key", "Return"});
  // On a busy machine the keys can come before the page's field takes
  // them: a page still shown a minute later gets its folder typed over the
  // field's text once more, as a person would.
  if (!WaitForTopLevel("Import", false, 60)) {
    sonvera::testing::RunTool({"xdotool", "mousemove", "--sync", std::to_string(scan.x + scan.width / 2),
                               std::to_string(scan.y + scan.height / 2)});
    sonvera::testing::RunTool({"xdotool", "key", "End", "shift+Home"});
    sonvera::testing::RunTool({"xdotool", "type", "--delay", "20", typed});
    sonvera::testing::RunTool({"xdotool", "key", "Return"});
  }
  ASSERT_TRUE(WaitForTopLevel("Import", false, 30)) << "Start did not end the page";
}

// A right click on a list row at (x, y) and a click on the item menu's
// entry (dx, dy) from there, until the dialog `title` shows (the list may
// still be being read): tried five times, a screenshot `shotPrefix`-N.png
// of each miss.
inline bool OpenFromItemMenu(int x, int y, int dx, int dy, const std::string& title, const std::string& shotPrefix,
                             sonvera::testing::XTopLevel* dialog) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    Click(x, y, 3);
    Sleep(700 * (attempt + 1));
    Click(x + dx, y + dy);
    if (WaitForTopLevel(title, true, 10, 0, dialog)) {
      Sleep(500);
      return true;
    }
    Shot(shotPrefix + "-" + std::to_string(attempt) + ".png");
    sonvera::testing::RunTool({"xdotool", "key", "Escape"});
  }
  return false;
}

// Whether mutagen's listing of the file comes to contain the text (within
// 30 s: the program writes the tags after its dialog closed).
inline bool MutagenShows(const std::string& file, const std::string& text) {
  for (int i = 0; i < 300; ++i) {
    const auto shown = sonvera::testing::RunTool({"mutagen-inspect", file});
    if (shown.exitCode == 0 && shown.out.find(text) != std::string::npos) return true;
    Sleep(100);
  }
  return false;
}

// The first file named `name` below `home`; empty when there is none.
inline std::string FileBelow(const std::string& home, const std::string& name) {
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(home, ec))
    if (entry.is_regular_file() && entry.path().filename() == name) return entry.path().string();
  return {};
}

// The navigator's state files of a run, below its home: tree 0's
// ("NavigatorTree.xml": library, explorer, web radio, online) or tree 1's
// ("NavigatorTree2.xml": devices, playlists); empty before a run wrote it.
inline std::string NavigatorStateFile(const std::string& home, int tree = 0) {
  return FileBelow(home, tree == 0 ? "NavigatorTree.xml" : "NavigatorTree2.xml");
}

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The state file of the tree that holds an element starting with
// `element`, and that tree; empty (and -1) when neither does.
inline std::string NavigatorStateFileWith(const std::string& home, const std::string& element, int* tree = nullptr) {
  for (int t = 0; t < 2; ++t) {
    const std::string file = NavigatorStateFile(home, t);
    if (!file.empty() && ReadWhole(file).find(element) != std::string::npos) {
      if (tree != nullptr) *tree = t;
      return file;
    }
  }
  if (tree != nullptr) *tree = -1;
  return {};
}

// The per-user program ini of a run: the file below its home that holds
// the main window's splitters.
inline std::string UserProgramIniOf(const std::string& home) {
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".ini") continue;
    std::string narrow;
    for (char c : ReadWhole(entry.path().string()))
      if (c != 0) narrow.push_back(c);
    if (narrow.find("[MainSplitter]") != std::string::npos) return entry.path().string();
  }
  return {};
}

// Changes the value of one key of a section in the per-user program ini of
// `home`, in the encoding the file has (UTF-16 with its mark, or the narrow
// code page); only that line changes. A missing key fails.
inline void SetUserIniValue(const std::string& home, const std::string& section, const std::string& key,
                            const std::string& value) {
  const std::string ini = UserProgramIniOf(home);
  ASSERT_FALSE(ini.empty()) << "no program ini with the splitters below " << home;
  const std::string script =
      "import re, sys\n"
      "path, section, key, value = sys.argv[1:5]\n"
      "raw = open(path, 'rb').read()\n"
      "wide = raw[:2] in (b'\\xff\\xfe', b'\\xfe\\xff')\n"
      "text = raw.decode('utf-16') if wide else raw.decode('cp1252')\n"
      "m = re.search(r'(?ms)^\\[' + re.escape(section) + r'\\][^\\n]*\\n(.*?)(?=^\\[|\\Z)', text)\n"
      "if not m: sys.exit('no section ' + section)\n"
      "pattern = r'(?m)^(\\s*' + re.escape(key) + r'\\s*=)[^\\r\\n]*'\n"
      "block, n = re.subn(pattern, lambda k: k.group(1) + value, m.group(1))\n"
      "if n != 1: sys.exit('no key ' + key + ' in ' + section)\n"
      "text = text[:m.start(1)] + block + text[m.end(1):]\n"
      "open(path, 'wb').write(text.encode('utf-16') if wide else text.encode('cp1252'))\n";
  const auto python = sonvera::testing::RunTool({"python3", "-c", script, ini, section, key, value});
  ASSERT_EQ(python.exitCode, 0) << python.err;
}

// Makes the second tab container show (or stay hidden) at the next start:
// the second splitter's kept state hides no pane (or its second).
inline void SetSecondTabContainerShown(const std::string& home, bool shown) {
  SetUserIniValue(home, "MainSplitterSecond", "HiddenView", shown ? "-1" : "1");
}

// Makes the navigator state of `home` choose, at the next start, the node
// whose element starts with `element` and no other node of its tree. A node
// of tree 1 opens in the second tab container, which is made to show.
inline void ChooseNode(const std::string& home, const std::string& element) {
  int tree = -1;
  const std::string state = NavigatorStateFileWith(home, element, &tree);
  ASSERT_FALSE(state.empty()) << "no element " << element << " in the navigator state files below " << home << ":\n"
                              << ReadWhole(NavigatorStateFile(home, 0)) << "\n"
                              << ReadWhole(NavigatorStateFile(home, 1));
  std::string text = ReadWhole(state);
  for (size_t at = text.find("Select=\"1\""); at != std::string::npos; at = text.find("Select=\"1\"", at))
    text.replace(at, 10, "Select=\"0\"");
  const size_t node = text.find(element);
  ASSERT_NE(node, std::string::npos) << "no element " << element << " in\n" << text;
  const size_t select = text.find("Select=\"0\"", node);
  ASSERT_NE(select, std::string::npos);
  ASSERT_LT(select, text.find('>', node));
  text.replace(select, 10, "Select=\"1\"");
  std::ofstream(state, std::ios::binary | std::ios::trunc) << text;
  if (tree == 1) SetSecondTabContainerShown(home, true);
}

// Sets entries (section, key, value, ...) of an ini the program reads, in
// UTF-16 as it writes them, through python's configparser; false when
// python failed.
inline bool SetIniValues(const std::string& path, const std::vector<std::string>& sectionKeyValue) {
  std::vector<std::string> args = {"python3", "-c",
                                   "import configparser, os, sys\n"
                                   "path = sys.argv[1]\n"
                                   "c = configparser.ConfigParser(strict=False, interpolation=None)\n"
                                   "c.optionxform = str\n"
                                   "if os.path.exists(path):\n"
                                   "    raw = open(path, 'rb').read()\n"
                                   "    c.read_string(raw.decode('utf-16') if raw[:2] in (b'\\xff\\xfe', b'\\xfe\\xff')"
                                   " else raw.decode('cp1252'))\n"
                                   "v = sys.argv[2:]\n"
                                   "for i in range(0, len(v), 3):\n"
                                   "    if not c.has_section(v[i]): c.add_section(v[i])\n"
                                   "    c[v[i]][v[i + 1]] = v[i + 2]\n"
                                   "import io\n"
                                   "out = io.StringIO()\n"
                                   "c.write(out, space_around_delimiters=False)\n"
                                   "open(path, 'wb').write(out.getvalue().replace('\\n', '\\r\\n').encode('utf-16'))\n",
                                   path};
  args.insert(args.end(), sectionKeyValue.begin(), sectionKeyValue.end());
  return sonvera::testing::RunTool(args).exitCode == 0;
}

// The keys of a section of an ini as configparser reads them, one a line.
inline std::string SectionKeys(const std::string& path, const std::string& section) {
  return sonvera::testing::RunTool({"python3", "-c",
                                    "import configparser, sys\n"
                                    "raw = open(sys.argv[1], 'rb').read()\n"
                                    "c = configparser.ConfigParser(strict=False, interpolation=None)\n"
                                    "c.optionxform = str\n"
                                    "c.read_string(raw.decode('utf-16') if raw[:2] in (b'\\xff\\xfe', b'\\xfe\\xff') else "
                                    "raw.decode('cp1252'))\n"
                                    "print('\\n'.join(c[sys.argv[2]].keys()) if c.has_section(sys.argv[2]) else '')\n",
                                    path, section})
      .out;
}

// The value of [section] key in the first ini file below `folder` that has
// it, as configparser reads it (UTF-16 or the narrow code page);
// "<missing>" when files have the section without the key, "<none>" when
// none has the section.
inline std::string IniValueBelow(const std::string& folder, const std::string& section, const std::string& key) {
  const std::string script =
      "import configparser, os, sys\n"
      "folder, section, key = sys.argv[1:4]\n"
      "seen = False\n"
      "for root, dirs, files in os.walk(folder):\n"
      "  for name in sorted(files):\n"
      "    if not name.lower().endswith('.ini'): continue\n"
      "    raw = open(os.path.join(root, name), 'rb').read()\n"
      "    text = raw.decode('utf-16') if raw[:2] in (b'\\xff\\xfe', b'\\xfe\\xff') else raw.decode('cp1252')\n"
      "    c = configparser.ConfigParser(strict=False, interpolation=None)\n"
      "    c.optionxform = str\n"
      "    try: c.read_string(text)\n"
      "    except Exception: continue\n"
      "    if c.has_section(section):\n"
      "      seen = True\n"
      "      if c.has_option(section, key): print(c[section][key]); sys.exit(0)\n"
      "print('<missing>' if seen else '<none>')\n";
  auto run = sonvera::testing::RunTool({"python3", "-c", script, folder, section, key});
  std::string out = run.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The first and last frame of the WAV-file device's output that are not
// silence (-1 for none) and the file's length in frames, as sox reads it.
inline void SoundSpan(const std::string& output, int64_t* first, int64_t* last, int64_t* frames) {
  const auto raw =
      sonvera::testing::RunTool({"sox", output, "-t", "raw", "-e", "signed", "-b", "16", "-", "remix", "1"});
  *first = *last = -1;
  *frames = static_cast<int64_t>(raw.out.size() / 2);
  for (int64_t i = 0; i < *frames; ++i) {
    int16_t v = 0;
    std::memcpy(&v, raw.out.data() + i * 2, 2);
    if (v > 200 || v < -200) {
      if (*first < 0) *first = i;
      *last = i;
    }
  }
}

// sox's rough frequency of `count` frames of the output from frame `first`;
// -1 when sox gives none.
inline double RoughFrequency(const std::string& output, int64_t first, int64_t count = 44100) {
  const auto stat = sonvera::testing::RunTool({"sox", output, "-n", "remix", "1", "trim", std::to_string(first) + "s",
                                               std::to_string(count) + "s", "stat"});
  const size_t at = stat.err.find("Rough   frequency:");
  if (at == std::string::npos) return -1;
  return std::stod(stat.err.substr(at + 18));
}

// The selection colour, also in its lighter shade under the pointer or
// with the focus (51,153,255 and 163,209,255 on the default skin), and the
// selected rows of the lists a page's layout gives the dark look
// (40,100,180).
inline bool IsSelectionBlue(long pixel) {
  if ((pixel & 0xFFFFFF) == 0x2864B4) return true;
  const long r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return b >= 0xC0 && r <= 0xB0 && r < g && g < b;
}

// A list of the main window: where it lies on the screen and its ground,
// the colour of its empty part (white on a light skin, the skin's own on a
// dark one).
struct ListArea {
  int left = 0, right = 0, top = 0, bottom = 0;
  long ground = 0xFFFFFF;
};
// The runs of one colour of at least `least` pixels on the screen line y
// from x0 to x1 (inclusive), left to right: [left, right) and the colour.
struct ColourRun {
  int left = 0, right = 0;
  long colour = -1;
};
inline std::vector<ColourRun> ColourRuns(const sonvera::testing::ScreenPicture& picture, int y, int x0, int x1,
                                         int least) {
  std::vector<ColourRun> runs;
  int start = x0;
  for (int x = x0 + 1; x <= x1 + 1; ++x) {
    if (x <= x1 && picture.At(x, y) == picture.At(start, y)) continue;
    // A run that reaches the line's end counts up to it, as one cut there.
    const int end = x > x1 ? x1 : x;
    if (end - start >= least && picture.At(start, y) >= 0) runs.push_back({start, end, picture.At(start, y)});
    start = x;
  }
  return runs;
}
// Whether the line y of [x0, x1) is a bar across the list rather than a
// row: 40 pixels on end of one colour that is neither the list's ground nor
// a chosen row's blue (text never runs so long in one colour).
inline bool IsBarLine(const sonvera::testing::ScreenPicture& picture, int x0, int x1, int y, long ground) {
  int start = x0;
  for (int x = x0 + 1; x <= x1; ++x) {
    const long colour = picture.At(start, y);
    if (x < x1 && picture.At(x, y) == colour) continue;
    if (x - start >= 40 && colour >= 0 && colour != ground) {
      const long r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
      if (!(b > r + 60 && b > g)) return true;
    }
    start = x;
  }
  return false;
}

// A list's ground where the window's middle line crosses its content half
// (its middle half): the widest run of one colour there, or with
// `rightmost` the last run of at least 150 pixels up to the window's right
// edge (the list of the second tab container); the list reaches up and down
// from that line as far as its ground does at the run's right part. A run
// that is no list's ground (a chosen row's band the line crosses) reaches
// less than 100 pixels so: the next one counts.
inline bool FindListArea(const sonvera::testing::ScreenPicture& picture, const sonvera::testing::XTopLevel& window,
                         ListArea* area, bool rightmost = false) {
  const int middle = window.y + window.height / 2;
  const int last = rightmost ? window.x + window.width - 8 : window.x + window.width * 3 / 4;
  const int least = rightmost ? 150 : 200;
  std::vector<ColourRun> runs = ColourRuns(picture, middle, window.x + window.width / 4, last, least);
  if (rightmost)
    std::reverse(runs.begin(), runs.end());
  else
    std::stable_sort(runs.begin(), runs.end(), [](const ColourRun& a, const ColourRun& b) {
      return a.right - a.left > b.right - b.left;
    });
  for (const ColourRun& run : runs) {
    const long ground = run.colour;
    const int edge = run.right - 4;
    int top = middle, bottom = middle;
    if (rightmost) {
      // A narrow list's last column reaches its right edge: the rows' text
      // there is passed on the way up to the header, then the header's
      // lower border is left out again.
      // A light edge of a letter stops the walk at one column, so the walk
      // goes up at three (the left, the middle and that edge) and the
      // highest top counts.
      for (const int x : {run.left + 4, (run.left + run.right) / 2, edge}) {
        auto inList = [&](int y) {
          const long pixel = picture.At(x, y);
          return pixel == ground || sonvera::testing::StandsOff(pixel, ground);
        };
        int columnTop = middle;
        while (inList(columnTop - 1)) --columnTop;
        while (columnTop < middle && picture.At(x, columnTop) != ground) ++columnTop;
        top = std::min(top, columnTop);
      }
    } else {
      while (picture.At(edge, top - 1) == ground) --top;
    }
    while (picture.At(edge, bottom + 1) == ground) ++bottom;
    // A horizontal scroll bar that ends short of the walked column lies
    // inside that span: the list's rows end above it.
    for (int y = std::max(top, middle); y < bottom; ++y)
      if (IsBarLine(picture, run.left + 4, std::min(run.left + 160, run.right - 8), y, ground)) {
        bottom = y - 1;
        break;
      }
    if (bottom - top > 100) {
      *area = ListArea{run.left, run.right, top, bottom, ground};
      return true;
    }
  }
  return false;
}

// The list's place once two looks `apartMs` apart agree on it, taking a
// screen picture into `png` each time (up to about 30 s): a page lays out
// its bar and list after it shows, and a place read before that puts a
// click on the bar's buttons.
inline bool FindSteadyListArea(const sonvera::testing::XTopLevel& window, const std::string& png, ListArea* area,
                               int apartMs = 300) {
  sonvera::testing::ScreenPicture picture;
  ListArea before;
  bool looked = false;
  for (int i = 0; i < 30000 / apartMs; ++i) {
    if (i > 0) Sleep(static_cast<DWORD>(apartMs));
    ListArea now;
    if (!picture.Take(png) || !FindListArea(picture, window, &now)) {
      looked = false;
      continue;
    }
    if (looked && now.left == before.left && now.top == before.top && now.right == before.right) {
      *area = now;
      return true;
    }
    before = now;
    looked = true;
  }
  return false;
}

// Whether the list's pixel is ink: text, or a chosen row's band (its text
// is drawn on it in the ground's colour or near it).
inline bool IsListInk(long ground, long pixel) { return sonvera::testing::StandsOff(pixel, ground); }
inline bool IsListInk(const ListArea& area, long pixel) { return IsListInk(area.ground, pixel); }

// A chosen row's band on a list of that ground: blue (the skin's
// selection, or its lighter shade under the pointer) standing off it.
inline bool IsChosenRow(long ground, long pixel) {
  const long r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return sonvera::testing::StandsOff(pixel, ground) && b > r + 60 && b > g;
}
inline bool IsChosenRow(const ListArea& area, long pixel) { return IsChosenRow(area.ground, pixel); }

// The rows of the list's first column: bands of lines with ink.
inline int TextRows(const sonvera::testing::ScreenPicture& picture, const ListArea& area) {
  int rows = 0;
  bool inRow = false;
  for (int y = area.top; y < area.bottom; ++y) {
    bool ink = false;
    for (int x = area.left + 2; x < area.left + 160 && !ink; ++x) ink = IsListInk(area, picture.At(x, y));
    if (ink && !inRow) ++rows;
    inRow = ink;
  }
  return rows;
}

// The commonest colour of the rectangle [x0, x1) x [y0, y1): the ground of
// what is drawn there (-1 for none).
inline long CommonestColour(const sonvera::testing::ScreenPicture& picture, int x0, int y0, int x1, int y1) {
  std::map<long, int> counts;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) ++counts[picture.At(x, y)];
  long best = -1;
  int most = 0;
  for (const auto& [colour, count] : counts)
    if (colour >= 0 && count > most) {
      best = colour;
      most = count;
    }
  return best;
}

// Whether the rectangle [x0, x1) x [y0, y1) of the picture shows text, on
// a light ground or a dark one (PgmShowsText on its grey levels): a status
// line's text, not its border.
inline bool RegionShowsText(const sonvera::testing::ScreenPicture& picture, int x0, int y0, int x1, int y1) {
  if (x1 <= x0 || y1 <= y0) return false;
  std::string pgm = "P5\n" + std::to_string(x1 - x0) + " " + std::to_string(y1 - y0) + "\n255\n";
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const long p = std::max(picture.At(x, y), 0L);
      pgm.push_back(static_cast<char>(((p >> 16 & 0xFF) * 3 + (p >> 8 & 0xFF) * 6 + (p & 0xFF)) / 10));
    }
  return PgmShowsText(pgm);
}

// The number of text rows the list of the main window `window` shows once
// it shows `want` (or after a minute), on the screenshot `png`; `area` gets
// where the list was found.
// `before`, when given, runs ahead of every look (a window that stands over
// the list is answered first).
inline int WaitForListRows(const sonvera::testing::XTopLevel& window, const std::string& png, int want, ListArea* area,
                           bool rightmost = false, const std::function<void()>& before = {}) {
  sonvera::testing::ScreenPicture picture;
  int rows = -1;
  for (int i = 0; i < 120 && rows != want; ++i) {
    if (i > 0) Sleep(500);
    if (before) before();
    if (!picture.Take(png) || !FindListArea(picture, window, area, rightmost)) continue;
    rows = TextRows(picture, *area);
  }
  return rows;
}

}  // namespace apptest
