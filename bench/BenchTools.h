// What the benchmark programs share: running a command-line tool timed, and
// reading a file whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs a tool (looked up on PATH) with its output to /dev/null; the wall
// time in seconds, or -1 when it could not start or did not exit with 0.
double RunTimed(const std::vector<std::string>& args);

// The best (shortest) of `runs` timed runs of a tool; -1 when a run failed.
double BestOfRuns(const std::vector<std::string>& args, int runs);

// CPU seconds (user and system) a process has used so far, its threads that
// ended included: from the process's CPU clock to the nanosecond (/proc's
// ticks of 10 ms would be a large part of a short run's work), else from
// /proc/<pid>/stat; -1 when unknown.
double ProcessCpuSeconds(long pid);

// The bytes of a file; empty when it cannot be read.
std::vector<uint8_t> ReadAll(const std::string& path);

// A file of native 32-bit floats (sox's raw floating-point output).
std::vector<float> ReadFloats(const std::string& path);

// The value of "--name N" among the arguments (pairs after the program's
// name), else `fallback`.
int IntOption(int argc, char** argv, const char* name, int fallback);

// A new folder "/tmp/<name>.XXXXXX"; empty when it could not be made.
std::string MakeTempFolder(const char* name);

}  // namespace bench
