// Two users of one machine at once under Xvfb: each runs the program with a
// home of its own, both share the all-users folder (SONVERA_ALL_USERS_DIR),
// and so the library and its private server. Both show the library's
// titles; titles one of them imports show in the other's list; the start
// and the end of one leave the other's watch triggers (isql-fb on
// RDB$TRIGGERS through the running server); the first to end leaves the
// server running for the other, the second stops it; no second server is
// ever started over the server folder (counted by the FIREBIRD variable of
// the processes' environments). The second to start is asked for the
// similarity session the first one holds (one per library) and cancels,
// which leaves his window working. The same with the server killed while both
// are attached: one of them starts it again, and both go on with it (each
// imports titles on the new server, and each one's titles show in the
// other's list).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/AppTestSupport.h"
#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;
namespace fs = std::filesystem;

constexpr int kRowX = 300;
constexpr int kTitles = 3;

struct Machine {
  std::string root, allUsers;
};

struct User {
  const Machine* machine = nullptr;
  std::string home, area;
  HANDLE process = nullptr;
  XTopLevel window;
};

HANDLE Start(const User& user, const std::string& args = "") {
  return apptest::StartProgram(apptest::ProgramEnvironment(user.home, user.area,
                                                           {"SONVERA_ALL_USERS_DIR=" + user.machine->allUsers,
                                                            "SONVERA_AUDIO=null"}),
                               args);
}

// The shared server folder's value `name` of its firebird.conf or its
// credential file.
std::string ServerValue(const Machine& machine, const std::string& file, const std::string& name) {
  return apptest::ServerFileValue(machine.allUsers + "/ORVEL/Firebird/" + file, name);
}

std::string LibraryFile(const Machine& machine) {
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(machine.allUsers, ec))
    if (entry.path().filename() == "orvel.fdb") return entry.path().string();
  return {};
}

// The watch triggers of the library, as isql-fb lists them through the
// running server as its SYSDBA; "?" when it could not ask.
// {"?"} when it could not ask; `why` then says what was missing or what
// isql-fb answered.
std::set<std::string> WatchTriggers(const Machine& machine, std::string* why = nullptr) {
  const std::string port = ServerValue(machine, "firebird.conf", "RemoteServicePort");
  const std::string password = ServerValue(machine, "Credentials.ini", "Returnvalue");
  const std::string file = LibraryFile(machine);
  if (port.empty() || password.empty() || file.empty()) {
    if (why != nullptr)
      *why = std::string("no ") + (port.empty() ? "server port" : password.empty() ? "password" : "library file");
    return {"?"};
  }
  const auto isql = RunTool({"isql-fb", "-q", "-user", "SYSDBA", "-password", password,
                             "127.0.0.1/" + port + ":" + file},
                            "SET HEADING OFF;\nSELECT 'T=' || TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE "
                            "RDB$TRIGGER_NAME STARTING WITH 'DYN_SEL_';\n");
  if (isql.exitCode != 0) {
    if (why != nullptr) *why = "isql-fb exit " + std::to_string(isql.exitCode) + ": " + isql.err + isql.out;
    return {"?"};
  }
  std::set<std::string> names;
  std::istringstream lines(isql.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("T=");
    if (at == std::string::npos) continue;
    std::string name = line.substr(at + 2);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.pop_back();
    names.insert(name);
  }
  return names;
}

// The library's file rows whose names are LIKE the pattern, as isql-fb
// counts them through the running server; -1 when it could not ask.
int Rows(const Machine& machine, const std::string& pattern) {
  const std::string port = ServerValue(machine, "firebird.conf", "RemoteServicePort");
  const std::string password = ServerValue(machine, "Credentials.ini", "Returnvalue");
  const std::string file = LibraryFile(machine);
  if (port.empty() || password.empty() || file.empty()) return -1;
  const auto isql = RunTool({"isql-fb", "-q", "-user", "SYSDBA", "-password", password,
                             "127.0.0.1/" + port + ":" + file},
                            "SET HEADING OFF;\nSELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON "
                            "N.C_FilenameID = F.C_RefFilenameID WHERE N.C_Filename LIKE '" + pattern + "';\n");
  const size_t at = isql.out.find("N=");
  return isql.exitCode == 0 && at != std::string::npos ? std::atoi(isql.out.c_str() + at + 2) : -1;
}

bool Includes(const std::set<std::string>& all, const std::set<std::string>& part) {
  return std::includes(all.begin(), all.end(), part.begin(), part.end());
}

std::string Text(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return "{" + text + "}";
}

// The server processes over the shared folder, sampled all the time: every
// one that was ever seen. (The set-up of a server folder runs isql-fb over
// it too, which is no server.)
class ServerWatch {
 public:
  explicit ServerWatch(const std::string& root) : root_(root), thread_([this] { Run(); }) {}
  ~ServerWatch() {
    stop_ = true;
    thread_.join();
  }
  std::set<std::string> Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  std::vector<std::string> Now() {
    std::vector<std::string> servers;
    for (const std::string& pid : apptest::ProcessesOfHome(root_).servers) {
      std::error_code ec;
      if (fs::read_symlink("/proc/" + pid + "/exe", ec).filename() == "firebird") servers.push_back(pid);
    }
    return servers;
  }

 private:
  void Run() {
    while (!stop_) {
      for (const std::string& pid : Now()) {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.insert(pid);
      }
      Sleep(100);
    }
  }
  std::string root_;
  std::mutex mutex_;
  std::set<std::string> seen_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// How often the shared start-up log holds the line.
int LogLines(const Machine& machine, const std::string& line) {
  int count = 0;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(machine.allUsers, ec))
    if (entry.path().filename() == "Application.log") {
      const std::string text = apptest::ReadUtf16(entry.path().string());
      for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    }
  return count;
}

// The second user's program asks for the similarity technology (its views
// do at their start) while the first one's holds the library's analysis
// session: it asks "Der Zugriff auf die Lirum-Datenbank ist derzeit nicht
// möglich..." with "Wiederholen" and "Abbrechen", and its window goes on
// working meanwhile. The user cancels (the session stays with the other
// program for this run); true once the box was shown and went.
bool CancelTheSimilarityQuestion() {
  XTopLevel box;
  if (!apptest::WaitForMessageBox(true, &box, 60)) return false;
  apptest::Shot("shared-library-question.png");
  for (int i = 0; i < 5 && apptest::FindMessageBox(nullptr); ++i) {
    RunTool({"xdotool", "windowactivate", "--sync", std::to_string(box.id)});
    RunTool({"xdotool", "key", "Escape"});
    if (apptest::WaitForMessageBox(false, nullptr, 3)) return true;
  }
  return !apptest::FindMessageBox(nullptr);
}

// Starts the user's program and waits for its main window (one that is not
// `besides`) and its start-up's "Show Dialog".
// With `asked`, the similarity question may come before the window shows
// (the window waits for the answer): it is cancelled then and *asked set.
void StartAndShow(User& user, unsigned long besides, bool* asked = nullptr) {
  user.process = Start(user);
  ASSERT_NE(user.process, nullptr);
  bool found = false;
  for (int i = 0; i < 900 && !found; ++i) {
    for (const XTopLevel& window : sonvera::testing::XTopLevels())
      if (window.viewable && window.name == "sonvera" && window.width >= 700 && window.id != besides) {
        user.window = window;
        found = true;
      }
    if (!found && asked != nullptr && !*asked && apptest::FindMessageBox(nullptr))
      *asked = CancelTheSimilarityQuestion();
    if (!found) Sleep(100);
  }
  ASSERT_TRUE(found) << user.home << ": no main window";
  // The second window moves aside, so that each list is looked at where
  // only its own window can show it.
  if (besides != 0) {
    RunTool({"xdotool", "windowmove", "--sync", std::to_string(user.window.id), "20", "20"});
    for (const XTopLevel& window : sonvera::testing::XTopLevels())
      if (window.id == user.window.id) user.window = window;
  }
  // Each start writes the shared start-up log anew.
  for (int i = 0; i < 600 && LogLines(*user.machine, "Show Dialog") < 1; ++i) Sleep(100);
  ASSERT_GE(LogLines(*user.machine, "Show Dialog"), 1);
}

// Whether the user's "Alle Titel" list shows its row `rows` (the last of
// the titles; the window raised above the other's first).
bool ListsTheTitles(const User& user, int tries, int rows = kTitles) {
  RunTool({"xdotool", "windowraise", std::to_string(user.window.id)});
  Sleep(300);
  const int lastRowY = user.window.y + apptest::kFirstRowY + (rows - 1) * apptest::kRowHeight - 6;
  return apptest::WaitForText(user.window.x + kRowX - 50, lastRowY, 60, 12, tries);
}

void Close(User& user, const std::string& what) {
  ASSERT_TRUE(sonvera::testing::XRequestClose(user.window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(user.process)) << what;
  user.process = nullptr;
}

struct Scene {
  Machine machine;
  User a, b;
  std::string titles;
  explicit Scene(const std::string& name) {
    machine.root = apptest::FreshHome(name);
    machine.allUsers = machine.root + "/all-users";
    fs::create_directories(machine.allUsers);
    const std::string id = std::to_string(GetCurrentProcessId());
    a.machine = b.machine = &machine;
    a.home = machine.root + "/anna";
    a.area = "SharedLibraryA" + id;
    b.home = machine.root + "/bernd";
    b.area = "SharedLibraryB" + id;
    fs::create_directories(a.home);
    fs::create_directories(b.home);
    titles = a.home + "/Titel";
    fs::create_directories(titles);
  }
  // Whatever a failed test left: the programs, then the shared server.
  ~Scene() {
    for (User* user : {&a, &b})
      if (user->process) apptest::KillProgram(user->process);
    apptest::StopLeftServer(machine.root);
  }
  void MakeTitles() {
    const std::string tone = machine.root + "/ton.wav";
    ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "2", "sine", "440"})
                     .exitCode);
    for (int i = 1; i <= kTitles; ++i) fs::copy_file(tone, titles + "/lied" + std::to_string(i) + ".wav");
  }
};

}  // namespace

TEST(SharedLibraryProgram, TwoUsersShareTheLibraryAndItsServer) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "isql-fb", "import"}));
  Scene scene("program-shared-library");
  ServerWatch servers(scene.machine.root);
  ASSERT_NO_FATAL_FAILURE(scene.MakeTitles());

  // Anna starts first: the server is started for her.
  ASSERT_NO_FATAL_FAILURE(StartAndShow(scene.a, 0));
  std::string why;
  std::set<std::string> anna = WatchTriggers(scene.machine, &why);
  // The list starts watching once it was read.
  // A "?" is an isql-fb that could not ask yet (a busy machine): ask again.
  for (int i = 0; i < 60 && (anna.empty() || anna.count("?") != 0); ++i) {
    Sleep(500);
    anna = WatchTriggers(scene.machine, &why);
  }
  ASSERT_FALSE(anna.empty()) << "Anna's list watches nothing";
  ASSERT_EQ(anna.count("?"), 0u) << "isql-fb could not read the triggers: " << why;

  // Bernd starts while Anna runs: he attaches to her server and keeps her triggers.
  bool asked = false;
  ASSERT_NO_FATAL_FAILURE(StartAndShow(scene.b, scene.a.window.id, &asked));
  EXPECT_TRUE(asked || CancelTheSimilarityQuestion()) << "Bernd was not asked for the session Anna holds, or the box stayed";
  std::set<std::string> both = WatchTriggers(scene.machine);
  for (int i = 0; i < 60 && (both.count("?") != 0 || both.size() <= anna.size()); ++i) {
    Sleep(500);
    both = WatchTriggers(scene.machine);
  }
  EXPECT_TRUE(Includes(both, anna)) << "Bernd's start dropped Anna's triggers: " << Text(anna) << " now "
                                    << Text(both);
  std::set<std::string> bernd;
  std::set_difference(both.begin(), both.end(), anna.begin(), anna.end(), std::inserter(bernd, bernd.end()));
  EXPECT_FALSE(bernd.empty()) << "Bernd's list watches nothing";
  EXPECT_EQ(servers.Now().size(), 1u);

  // Anna imports titles: both lists show them.
  ASSERT_NO_FATAL_FAILURE(apptest::ImportThroughThePage(Start(scene.a, "-mediascan"), scene.titles));
  const bool annaLists = ListsTheTitles(scene.a, 240);
  apptest::Shot("shared-library-anna.png");
  EXPECT_TRUE(annaLists) << "Anna's list does not show the titles; see shared-library-anna.png";
  const bool berndLists = ListsTheTitles(scene.b, 60);
  apptest::Shot("shared-library-bernd.png");
  EXPECT_TRUE(berndLists) << "Anna's titles do not show in Bernd's list; see shared-library-bernd.png";

  // Anna ends first: the server stays for Bernd, with his triggers.
  const std::vector<std::string> server = servers.Now();
  ASSERT_EQ(server.size(), 1u);
  ASSERT_NO_FATAL_FAILURE(Close(scene.a, "Anna's end"));
  Sleep(1000);
  EXPECT_EQ(servers.Now(), server) << "Anna's end stopped the server Bernd uses";
  both = WatchTriggers(scene.machine);
  EXPECT_TRUE(Includes(both, bernd)) << "Anna's end dropped Bernd's triggers: " << Text(bernd) << " now "
                                     << Text(both);
  // Bernd's library still answers: a start of Anna again lists the titles.
  ASSERT_NO_FATAL_FAILURE(StartAndShow(scene.a, scene.b.window.id));
  EXPECT_TRUE(ListsTheTitles(scene.a, 120)) << "Anna's second start does not list the titles";
  ASSERT_NO_FATAL_FAILURE(Close(scene.a, "Anna's second end"));
  EXPECT_TRUE(Includes(WatchTriggers(scene.machine), bernd)) << "Anna's second start or end dropped Bernd's triggers";

  // Bernd ends last: he stops the server.
  ASSERT_NO_FATAL_FAILURE(Close(scene.b, "Bernd's end"));
  for (int i = 0; i < 300 && !servers.Now().empty(); ++i) Sleep(100);
  EXPECT_TRUE(servers.Now().empty()) << "the last instance left the server running";
  EXPECT_EQ(servers.Seen().size(), 1u) << "a second server was started over the server folder";
}

TEST(SharedLibraryProgram, AKilledServerIsStartedAgainOnceForBoth) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "isql-fb", "import"}));
  Scene scene("program-shared-library-kill");
  ServerWatch servers(scene.machine.root);
  ASSERT_NO_FATAL_FAILURE(scene.MakeTitles());
  ASSERT_NO_FATAL_FAILURE(StartAndShow(scene.a, 0));
  bool asked = false;
  ASSERT_NO_FATAL_FAILURE(StartAndShow(scene.b, scene.a.window.id, &asked));
  EXPECT_TRUE(asked || CancelTheSimilarityQuestion()) << "Bernd was not asked for the session Anna holds, or the box stayed";
  const std::vector<std::string> first = servers.Now();
  ASSERT_EQ(first.size(), 1u);

  ASSERT_EQ(0, RunTool({"kill", "-KILL", first[0]}).exitCode);
  for (int i = 0; i < 100 && !servers.Now().empty(); ++i) Sleep(100);

  // Anna's import needs the server (she or Bernd starts it again), and so
  // does Bernd's import of his own titles afterwards: each attaches again,
  // and each list watches the library again on the new server.
  ASSERT_NO_FATAL_FAILURE(apptest::ImportThroughThePage(Start(scene.a, "-mediascan"), scene.titles));
  const bool annaLists = ListsTheTitles(scene.a, 240);
  apptest::Shot("shared-library-kill-anna.png");
  EXPECT_TRUE(annaLists) << "Anna's list does not show the titles after the restart";
  // Bernd's program learns of the lost server at its next dispatch tick,
  // attaches again, renews its watch and reads its list anew: on a busy
  // machine that takes as long as Anna's own list may.
  const bool berndListsAnnas = ListsTheTitles(scene.b, 240);
  apptest::Shot("shared-library-kill-bernd.png");
  EXPECT_TRUE(berndListsAnnas)
      << "Anna's titles after the restart do not show in Bernd's list; see shared-library-kill-bernd.png";
  const std::string berndsTitles = scene.b.home + "/Titel";
  fs::create_directories(berndsTitles);
  for (int i = 1; i <= kTitles; ++i)
    fs::copy_file(scene.titles + "/lied1.wav", berndsTitles + "/bernd" + std::to_string(i) + ".wav");
  ASSERT_NO_FATAL_FAILURE(apptest::ImportThroughThePage(Start(scene.b, "-mediascan"), berndsTitles));
  int bernds = -1;
  for (int i = 0; i < 120 && bernds != kTitles; ++i) {
    bernds = Rows(scene.machine, "bernd%.wav");
    if (bernds != kTitles) Sleep(500);
  }
  EXPECT_EQ(bernds, kTitles) << "Bernd's import did not reach the library after the restart";
  EXPECT_EQ(Rows(scene.machine, "lied%.wav"), kTitles);
  // Bernd's scan shows in Anna's list within the event delay: her watch
  // was renewed on the new server.
  const bool annaListsBernds = ListsTheTitles(scene.a, 20, 2 * kTitles);
  apptest::Shot("shared-library-kill-anna-bernds.png");
  EXPECT_TRUE(annaListsBernds)
      << "Bernd's titles after the restart do not show in Anna's list; see shared-library-kill-anna-bernds.png";

  const std::vector<std::string> again = servers.Now();
  EXPECT_EQ(again.size(), 1u);
  EXPECT_EQ(servers.Seen().size(), 2u) << "the killed server was not started again exactly once";
  ASSERT_NO_FATAL_FAILURE(Close(scene.a, "Anna's end after the restart"));
  ASSERT_NO_FATAL_FAILURE(Close(scene.b, "Bernd's end after the restart"));
  for (int i = 0; i < 300 && !servers.Now().empty(); ++i) Sleep(100);
  EXPECT_TRUE(servers.Now().empty()) << "the last instance left the server running";
  EXPECT_EQ(servers.Seen().size(), 2u);
}
