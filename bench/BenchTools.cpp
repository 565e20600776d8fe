/*
 * Times external command-line tools and supplies the small file, option and CPU-clock helpers that
 * benchmarks need around such runs. RunTimed spawns a tool and waits for it, and BestOfRuns
 * repeats that and keeps the shortest time. Failures come back as -1 or an empty result, so
 * callers must test for them before calculating with a figure.
 */
#include "bench/BenchTools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

extern char** environ;

namespace bench {

double RunTimed(const std::vector<std::string>& args) {
  if (args.empty()) return -1;
  std::vector<char*> argv;
  // The pointers borrow the strings' own storage, so args must stay unchanged until the spawn; the
  // list then needs its closing null.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double t = Seconds(Clock::now() - start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

double BestOfRuns(const std::vector<std::string>& args, int runs) {
  // Negative means no time yet, so zero runs also give -1.
  double best = -1;
  for (int r = 0; r < runs; ++r) {
    const double t = RunTimed(args);
    if (t < 0) return -1;
    if (best < 0 || t < best) best = t;
  }
  return best;
}

std::vector<float> ReadFloats(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadAll(path);
  // The division drops an incomplete last float: 10 bytes give 2 values.
  std::vector<float> v(bytes.size() / sizeof(float));
  if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
  return v;
}

int IntOption(int argc, char** argv, const char* name, int fallback) {
  // Steps over name and value together; a repeated name takes its last value, and a final name
  // without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2)
    if (std::strcmp(argv[i], name) == 0) fallback = std::atoi(argv[i + 1]);
  return fallback;
}

std::string MakeTempFolder(const char* name) {
  std::string pattern = std::string("/tmp/") + name + ".XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, so pattern then holds the real path.
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double ProcessCpuSeconds(long pid) {
  clockid_t clock{};
  timespec t{};
  if (clock_getcpuclockid(static_cast<pid_t>(pid), &clock) == 0 && clock_gettime(clock, &t) == 0)
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
  std::FILE* in = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (in == nullptr) return -1;
  char buffer[1024] = {};
  const size_t length = std::fread(buffer, 1, sizeof buffer - 1, in);
  std::fclose(in);
  buffer[length] = 0;
  // The fields after the command's closing parenthesis: state is field 3,
  // utime and stime fields 14 and 15.
  const char* rest = std::strrchr(buffer, ')');
  if (rest == nullptr) return -1;
  unsigned long long utime = 0, stime = 0;
  // Skipping ") " lands on field 3; the eleven starred items pass over fields 3 to 13.
  if (std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return -1;
  // Ticks to seconds: 250 ticks at 100 per second give 2.5.
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace bench
