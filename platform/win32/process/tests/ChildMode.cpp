// The child side of the cross-process tests: the test program started as
// "<program> --process-child <mode> <arguments…>" does one small thing and
// ends before GoogleTest runs. Plain libc only: this runs during static
// initialisation.

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::vector<std::string> OwnArguments() {
  std::vector<std::string> argv;
  FILE* f = std::fopen("/proc/self/cmdline", "rb");
  if (!f) return argv;
  std::string raw;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) raw.append(buffer, n);
  std::fclose(f);
  for (size_t start = 0; start < raw.size();) {
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    argv.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return argv;
}

void WriteEntries(const std::string& path, const std::vector<std::string>& entries) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) _exit(120);
  for (const std::string& e : entries) std::fwrite(e.c_str(), 1, e.size() + 1, f);
  std::fclose(f);
}

int RunChild(const std::vector<std::string>& argv) {
  const std::string& mode = argv[2];
  auto arg = [&](size_t i) -> std::string { return i < argv.size() ? argv[i] : std::string(); };
  if (mode == "args") {
    WriteEntries(arg(3), std::vector<std::string>(argv.begin() + 4, argv.end()));
    return 0;
  }
  if (mode == "exit") return std::atoi(arg(3).c_str());
  if (mode == "sleep") {
    for (int i = 0; i < 600; ++i) usleep(100000);  // bounded: never outlives a test run for long
    return 0;
  }
  if (mode == "cwd") {
    char buffer[4096];
    WriteEntries(arg(3), {getcwd(buffer, sizeof buffer) ? buffer : ""});
    return 0;
  }
  if (mode == "env") {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) entries.push_back(*e);
    WriteEntries(arg(3), entries);
    return 0;
  }
  if (mode == "touch") {
    WriteEntries(arg(3), {"touched"});
    return 0;
  }
  if (mode == "signal") {
    int number = std::atoi(arg(3).c_str());
    signal(number, SIG_DFL);
    raise(number);
    return 0;
  }
  if (mode == "print") {
    std::string text = arg(3);
    ssize_t ignored = write(1, text.data(), text.size());
    (void)ignored;
    return 0;
  }
  if (mode == "fds") {
    std::vector<std::string> entries;
    if (DIR* dir = opendir("/proc/self/fd")) {
      int own = dirfd(dir);
      while (dirent* d = readdir(dir))
        if (d->d_name[0] != '.' && std::atoi(d->d_name) != own) entries.push_back(d->d_name);
      closedir(dir);
    }
    WriteEntries(arg(3), entries);
    return 0;
  }
  return 121;
}

struct ChildModeSwitch {
  ChildModeSwitch() {
    std::vector<std::string> argv = OwnArguments();
    if (argv.size() >= 3 && argv[1] == "--process-child") _exit(RunChild(argv));
  }
} g_childModeSwitch;

}  // namespace
