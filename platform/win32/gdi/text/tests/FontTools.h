#pragma once
// Test helpers: fontconfig's command-line tools as an independent judge of
// what the engine resolves, and LOGFONTW construction.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cwchar>
#include <string>
#include <vector>

#include "platform/win32/gdi/LogFont.h"

extern char** environ;

namespace sonvera::gdi::text::testing {

// Runs a program (argument vector, no shell) and answers its standard
// output; empty when it could not run.
inline std::string RunTool(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) {
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::vector<char*> argv;
  for (const std::string& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  if (rc == 0) {
    char buf[4096];
    ssize_t got;
    while ((got = read(fds[0], buf, sizeof buf)) > 0) {
      out.append(buf, static_cast<size_t>(got));
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  close(fds[0]);
  return out;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) {
      nl = text.size();
    }
    if (nl > pos) {
      out.push_back(text.substr(pos, nl - pos));
    }
    pos = nl + 1;
  }
  return out;
}

inline LOGFONTW MakeLogFont(const wchar_t* face, LONG height, LONG weight = 400, bool italic = false) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic ? 1 : 0;
  lf.lfCharSet = 1;  // DEFAULT_CHARSET
  std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

}  // namespace sonvera::gdi::text::testing
