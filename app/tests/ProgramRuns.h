#pragma once
// What the program tests that import into the library share: the program's
// windows on the X server, its start-up log, a run to the shown main window,
// and the library's rows as isql-fb counts them once its server ended.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"

namespace apptest {

namespace fs = std::filesystem;

// Windows need an X server: the tests skip without one.
inline bool HasDisplay() { return !Env(L"DISPLAY").empty(); }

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

// What isql-fb prints as "N=<number>" for the query on the program's
// database once its server ended; -1 when it could not be asked.
inline int CountByIsql(const std::string& home, const std::string& query) {
  std::string database, serverFolder;
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    if (entry.path().filename() == "orvel.fdb") database = entry.path().string();
    if (entry.path().filename() == "firebird.conf") serverFolder = entry.path().parent_path().string();
  }
  if (database.empty() || serverFolder.empty()) return -1;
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

}  // namespace apptest
