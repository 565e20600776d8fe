// "Musik importieren..." in the running program under Xvfb on a folder of
// hostile entries: names with $(...), back-quotes and a newline, a long
// name, a name that is not UTF-8, a link to its own folder (a loop) and one
// to a folder outside, a FIFO named like a sound file, a file and a folder
// nobody may read. The program stays up, takes the ordinary files into the
// library (isql-fb), runs no command a name spells, walks no linked folder,
// and leaves the tree as it was (names, kinds, modes, sizes and times).
// Run as the user nobody (setpriv), the program leaves out the file and the
// folder of mode 000.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/AppTestSupport.h"
#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

HANDLE Start(const std::string& home, const std::string& args = "") {
  return apptest::StartProgram(
      apptest::ProgramEnvironment(home, "HostileImportProgramTest" + std::to_string(GetCurrentProcessId())), args);
}

// Every entry below `folder`, links not followed: its kind, mode, size and
// last change (to the nanosecond), one line each, sorted by path.
void ListTree(const std::string& folder, std::map<std::string, std::string>& out) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
      out[path] = "gone";
      continue;
    }
    std::ostringstream line;
    line << std::oct << info.st_mode << std::dec << " " << info.st_size << " " << info.st_mtim.tv_sec << "."
         << info.st_mtim.tv_nsec << " " << info.st_ctim.tv_sec << "." << info.st_ctim.tv_nsec;
    if (S_ISLNK(info.st_mode)) {
      char target[4096] = {};
      const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
      line << " -> " << std::string(target, n > 0 ? size_t(n) : 0);
    }
    out[path] = line.str();
    if (S_ISDIR(info.st_mode)) {
      // A folder nobody may enter is listed by root only.
      ListTree(path, out);
    }
  }
}

std::map<std::string, std::string> Tree(const std::string& folder) {
  std::map<std::string, std::string> tree;
  ListTree(folder, tree);
  return tree;
}

// Starts the program as the user nobody (setpriv): a mode of 000 keeps
// that user out, as it keeps out anyone but root.
HANDLE StartAsNobody(const std::string& home, const std::string& args = "") {
  std::wstring environment =
      apptest::ProgramEnvironment(home, "HostileImportProgramTest" + std::to_string(GetCurrentProcessId()));
  const std::wstring setpriv = sonvera::win32::HostToMappedPath("/usr/bin/setpriv");
  std::wstring command = L"\"" + setpriv + L"\" --reuid=65534 --regid=65534 --clear-groups " +
                         sonvera::win32::Utf8ToWide(SONVERA_PROGRAM_PATH) +
                         (args.empty() ? L"" : L" " + sonvera::win32::Utf8ToWide(args));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(setpriv.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                      environment.data(), nullptr, &startup, &info))
    return nullptr;
  CloseHandle(info.hThread);
  apptest::Started().homes[info.hProcess] = home;
  auto& homes = apptest::Started().allHomes;
  if (std::find(homes.begin(), homes.end(), home) == homes.end()) homes.push_back(home);
  return info.hProcess;
}

bool MakeTone(const std::string& path) {
  return RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", path, "synth", "0.3", "sine", "440"}).exitCode ==
         0;
}

}  // namespace

TEST(HostileImportProgram, MusikImportierenOnAHostileFolderTakesTheOrdinaryFilesAndChangesNothing) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "isql-fb"}));
  const std::string home = apptest::FreshHome("program-hostileimport");
  ASSERT_EQ(0u, apptest::RunAndClose(Start(home), home));

  const std::string folder = home + "/Feindlich";
  const std::string outside = home + "/Draussen";
  fs::create_directories(folder + "/Unterordner");
  fs::create_directories(folder + "/zu");
  fs::create_directories(outside);
  // Names a shell would run: from the program's home (cd without a folder)
  // they would leave a marker there.
  const std::vector<std::string> ordinary = {
      "gut.wav", "$(cd;touch dollar-ran).wav", "`cd;touch backquote-ran`.wav", "a;b&c d 'e'.wav",
      std::string(240, 'l') + ".wav", "Unterordner/tiefer.wav"};
  for (const std::string& name : ordinary) ASSERT_TRUE(MakeTone(folder + "/" + name)) << name;
  ASSERT_TRUE(MakeTone(folder + "/zeile\numbruch.wav"));
  ASSERT_TRUE(MakeTone(folder + "/kaputt\xff\xfe.wav"));
  ASSERT_TRUE(MakeTone(folder + "/gesperrt.wav"));
  ASSERT_TRUE(MakeTone(folder + "/zu/drinnen.wav"));
  ASSERT_TRUE(MakeTone(outside + "/aussen.wav"));
  fs::create_directory_symlink(".", folder + "/schleife");
  fs::create_directory_symlink("../Feindlich", folder + "/Unterordner/zurueck");
  fs::create_directory_symlink(outside, folder + "/verlinkt");
  ASSERT_EQ(0, mkfifo((folder + "/rohr.wav").c_str(), 0644));
  ASSERT_EQ(0, chmod((folder + "/gesperrt.wav").c_str(), 0));
  ASSERT_EQ(0, chmod((folder + "/zu").c_str(), 0));
  // Every time of the tree settles before it is listed.
  Sleep(1100);
  const std::map<std::string, std::string> before = Tree(folder);
  ASSERT_GT(before.size(), 14u);

  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  EXPECT_EQ(0u, apptest::FinishProgram(Start(home, "-mediascan"), 60000));
  sonvera::testing::XTopLevel frame;
  ASSERT_TRUE(apptest::WaitForTopLevel("Import", true, 30, 0, &frame)) << "the scan page did not open";
  const std::string typed = sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(folder));
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(frame.id)});
  RunTool({"xdotool", "type", "--delay", "20", typed});
  RunTool({"xdotool", "key", "Return"});
  EXPECT_TRUE(apptest::WaitForTopLevel("Import", false, 30)) << "Start did not end the page";
  // The engine reads the files in the background.
  Sleep(8000);
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("hostile-import.png")});
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(process, 0)) << "the program ended during the scan";
  EXPECT_TRUE(apptest::WaitForTopLevel("sonvera", true, 5, 0)) << "the main window went during the scan";
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process, 120000));

  std::vector<std::string> names;
  for (const std::string& name : ordinary) names.push_back(fs::path(name).filename().string());
  // SQL's own quote doubled.
  for (std::string& name : names)
    for (size_t at = name.find('\''); at != std::string::npos; at = name.find('\'', at + 2)) name.insert(at, "'");
  // A walk the end interrupted continues at the next start.
  int rows = apptest::LibraryRows(home, names);
  for (int run = 0; run < 2 && rows != static_cast<int>(names.size()); ++run) {
    ASSERT_EQ(0u, apptest::RunAndClose(Start(home), home));
    rows = apptest::LibraryRows(home, names);
  }
  EXPECT_EQ(static_cast<int>(names.size()), rows) << "see build/screenshots/hostile-import.png";
  // Nothing through the links: the outside file, and the folder's own files
  // once each (the loop would list them again below "schleife").
  EXPECT_EQ(0, apptest::LibraryRows(home, {"aussen.wav", "rohr.wav"}));
  EXPECT_EQ(0, apptest::CountByIsql(home, "SELECT 'N=' || COUNT(*) FROM T_Directory WHERE C_Directory LIKE "
                                          "'%\\schleife\\%' OR C_Directory LIKE '%\\verlinkt\\%' OR C_Directory "
                                          "LIKE '%\\zurueck\\%';\n"));
  EXPECT_EQ(1, apptest::LibraryRows(home, {"gut.wav"}));
  // A file and a folder nobody may read are left out unless the program
  // runs as root, who may read them.
  const int locked = apptest::LibraryRows(home, {"gesperrt.wav", "drinnen.wav"});
  if (geteuid() == 0)
    EXPECT_LE(locked, 2);
  else
    EXPECT_EQ(0, locked);

  // No command ran: no marker in the program's home or its working folder.
  for (const char* marker : {"dollar-ran", "backquote-ran"}) {
    EXPECT_FALSE(fs::exists(home + "/" + marker)) << marker;
    EXPECT_FALSE(fs::exists(fs::current_path() / marker)) << marker;
    EXPECT_FALSE(fs::exists(folder + "/" + marker)) << marker;
  }
  // The tree is as it was.
  const std::map<std::string, std::string> after = Tree(folder);
  EXPECT_EQ(before.size(), after.size());
  for (const auto& [path, line] : before) {
    auto it = after.find(path);
    if (it == after.end())
      ADD_FAILURE() << "gone: " << path;
    else
      EXPECT_EQ(line, it->second) << path;
  }
  for (const auto& [path, line] : after)
    if (before.count(path) == 0) ADD_FAILURE() << "new: " << path;
  chmod((folder + "/zu").c_str(), 0755);
  chmod((folder + "/gesperrt.wav").c_str(), 0644);
}

// The same scan run by a user who is not root: the file and the folder of
// mode 000 are not taken (and nothing else is lost), and the tree stays as
// it was.
TEST(HostileImportProgram, MusikImportierenAsAUserWhoIsNotRootLeavesOutWhatItMayNotRead) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "isql-fb", "setpriv"}));
  if (geteuid() != 0) GTEST_SKIP() << "only root can start the program as another user";
  const std::string home = apptest::FreshHome("program-hostileimport-nobody");
  // The user nobody reaches the home through the test's own root, which
  // only this test's process uses; the folders above it must let anyone
  // pass already.
  const fs::path root = sonvera::testing::TestRoot();
  for (fs::path up = root.parent_path(); up != up.root_path(); up = up.parent_path()) {
    struct stat info {};
    if (stat(up.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
      GTEST_SKIP() << "the user nobody cannot pass " << up;
  }
  struct stat rootInfo {};
  ASSERT_EQ(0, stat(root.c_str(), &rootInfo));
  ASSERT_EQ(0, chmod(root.c_str(), rootInfo.st_mode | S_IXOTH));
  const std::string folder = home + "/Gesperrt";
  fs::create_directories(folder + "/zu");
  for (const char* name : {"offen.wav", "gesperrt.wav", "zu/drinnen.wav"})
    ASSERT_TRUE(MakeTone(folder + "/" + name)) << name;
  ASSERT_EQ(0, RunTool({"chown", "-R", "65534:65534", home}).exitCode);
  ASSERT_EQ(0, chmod((folder + "/gesperrt.wav").c_str(), 0));
  ASSERT_EQ(0, chmod((folder + "/zu").c_str(), 0));
  ASSERT_EQ(0u, apptest::RunAndClose(StartAsNobody(home), home));
  Sleep(1100);
  const std::map<std::string, std::string> before = Tree(folder);

  HANDLE process = StartAsNobody(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  EXPECT_EQ(0u, apptest::FinishProgram(StartAsNobody(home, "-mediascan"), 60000));
  sonvera::testing::XTopLevel frame;
  ASSERT_TRUE(apptest::WaitForTopLevel("Import", true, 30, 0, &frame)) << "the scan page did not open";
  const std::string typed = sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(folder));
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(frame.id)});
  RunTool({"xdotool", "type", "--delay", "20", typed});
  RunTool({"xdotool", "key", "Return"});
  EXPECT_TRUE(apptest::WaitForTopLevel("Import", false, 30)) << "Start did not end the page";
  Sleep(6000);
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("hostile-import-nobody.png")});
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(process, 0)) << "the program ended during the scan";
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process, 120000));

  int rows = apptest::LibraryRows(home, {"offen.wav"});
  for (int run = 0; run < 2 && rows != 1; ++run) {
    ASSERT_EQ(0u, apptest::RunAndClose(StartAsNobody(home), home));
    rows = apptest::LibraryRows(home, {"offen.wav"});
  }
  EXPECT_EQ(1, rows) << "see build/screenshots/hostile-import-nobody.png";
  EXPECT_EQ(0, apptest::LibraryRows(home, {"gesperrt.wav", "drinnen.wav"}));
  EXPECT_EQ(before, Tree(folder));
  chmod((folder + "/zu").c_str(), 0755);
  chmod((folder + "/gesperrt.wav").c_str(), 0644);
  chmod(root.c_str(), rootInfo.st_mode);
}
