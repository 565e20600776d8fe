// The reporter run as the crash guard runs it: one argument, the record.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

// POSIX leaves this declaration to the program. RunReporter hands it to the child, which so runs
// with the test's own environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Writes the low byte first whatever the host's byte order, to match Read16 in the reporter.
void Put16(std::vector<unsigned char>& r, size_t at, unsigned v) {
  r[at] = v & 0xFF;
  r[at + 1] = (v >> 8) & 0xFF;
}
void Put32(std::vector<unsigned char>& r, size_t at, unsigned long v) {
  for (int i = 0; i < 4; ++i) r[at + i] = (v >> (8 * i)) & 0xFF;
}
// Writes no terminator. The text ends at the zeros Record() filled the buffer with, so it must be
// shorter than its field.
void PutText(std::vector<unsigned char>& r, size_t at, const std::u16string& s) {
  for (size_t i = 0; i < s.size(); ++i) Put16(r, at + 2 * i, s[i]);
}

// Builds a record the reporter accepts: 6200 bytes, the magic at 0, version 1 at 10, and the
// fields at the offsets its main() reads. The refusal cases start from this record and spoil one
// thing each.
std::vector<unsigned char> Record() {
  std::vector<unsigned char> r(6200, 0);
  std::memcpy(r.data(), "OvErrJorvo", 10);
  Put16(r, 10, 1);
  // The order is that of the Win32 SYSTEMTIME: the third value, 1, is the weekday at offset 16,
  // which the reporter passes over. The day is the 21 after it.
  const unsigned time[8] = {2026, 12, 1, 21, 15, 4, 5, 6};
  for (int i = 0; i < 8; ++i) Put16(r, 12 + 2 * i, time[i]);
  Put32(r, 28, 4242);
  Put32(r, 32, 0xC0000005);
  Put32(r, 36, 0x0407);
  // Each version word holds two numbers, the first in the upper 16 bits. The reporter prints the
  // word at 44 before the one at 40, which gives 1.2.3.4.
  Put32(r, 40, (3u << 16) | 4u);
  Put32(r, 44, (1u << 16) | 2u);
  Put32(r, 48, 0xDEADBEEF);
  PutText(r, 52, u"Sonvera Pr\u00fcfung");
  PutText(r, 2100, u"Orvel");
  PutText(r, 4148, u"Main");
  return r;
}

struct Outcome {
  // The raw wait status, to be read with WIFEXITED and WEXITSTATUS. If the spawn fails it stays
  // -1, which WIFEXITED does not take for a normal exit.
  int status = -1;
  std::string out;
};

Outcome RunReporter(const std::vector<std::string>& args) {
  std::string outFile = sonvera::testing::TestRoot() + "/overr-out.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output goes to the file; error messages stay on the test's own stderr. O_TRUNC
  // drops the output of the run before.
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> all{OVERR_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of all, so all must not change from here until the spawn. The
  // list has to end with a null pointer.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  Outcome run;
  pid_t pid;
  // Waiting for the child also means that its output file is complete before it is read below.
  if (posix_spawn(&pid, OVERR_PROGRAM, &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &run.status, 0);
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(outFile);
  std::stringstream s;
  s << in.rdbuf();
  run.out = s.str();
  return run;
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(OvErrReporter, RecordsTheReportInTheUsersFolderAndSaysWhere) {
  fs::path dir = fs::path(sonvera::testing::TestRoot()) / "tmp" / "_OvErrSf";
  fs::create_directories(dir);
  std::vector<unsigned char> record = Record();
  // The temporary stream closes at the end of the statement, so the bytes are on file before the
  // reporter starts.
  std::ofstream(dir / "fou1A_4242.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
  std::ofstream(dir / "fou1A_4242.dmp") << "SONVERA-DUMP 1\n";
  std::ofstream(dir / "fou1A_4242.log") << "[CrashDesc]\n";
  // The crash guard passes the program's (Windows) form of the path.
  std::string mapped = sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath((dir / "fou1A_4242.dat").string()));
  Outcome run = RunReporter({mapped});
  ASSERT_TRUE(WIFEXITED(run.status));
  ASSERT_EQ(WEXITSTATUS(run.status), 0) << run.out;
  // The folder name is the record's time down to the second, without the milliseconds, followed by
  // the record's file name without its extension.
  fs::path reports = fs::path(sonvera::win32::HostDataDir()) / "crash-reports" / "2026-12-21_15-04-05_fou1A_4242";
  EXPECT_NE(run.out.find(reports.string()), std::string::npos) << run.out;
  EXPECT_EQ(Slurp(reports / "fou1A_4242.dmp"), "SONVERA-DUMP 1\n");
  EXPECT_EQ(Slurp(reports / "fou1A_4242.dat").size(), 6200u);
  EXPECT_TRUE(fs::exists(reports / "fou1A_4242.log"));
  std::string summary = Slurp(reports / "Report.txt");
  EXPECT_NE(summary.find("Time: 2026-12-21 15:04:05.006 UTC"), std::string::npos) << summary;
  // The literal is split because a hex escape takes every hex digit that follows, and the f of
  // "fung" is one.
  EXPECT_NE(summary.find("Program: Sonvera Pr\xc3\xbc" "fung\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Thread: 4242 (Main)"), std::string::npos);
  EXPECT_NE(summary.find("Exception: 0xC0000005 at 0xDEADBEEF"), std::string::npos);
  EXPECT_NE(summary.find("Version: 1.2.3.4"), std::string::npos);
  // The reporter sets mode 0700, so group and others must have no rights at all.
  EXPECT_EQ(fs::status(reports).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(OvErrReporter, RefusesWhatIsNoRecord) {
  // No report an earlier case of this program recorded.
  fs::remove_all(fs::path(sonvera::win32::HostDataDir()) / "crash-reports");
  fs::path dir = fs::path(sonvera::testing::TestRoot());
  std::vector<unsigned char> shortRecord = Record();
  // One byte short with the magic and version intact, so only the size check can refuse it.
  shortRecord.resize(6199);
  std::ofstream(dir / "short.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(shortRecord.data()), static_cast<std::streamsize>(shortRecord.size()));
  std::vector<unsigned char> wrongMagic = Record();
  // Here the size is right and only the first magic byte is wrong.
  wrongMagic[0] = 'X';
  std::ofstream(dir / "magic.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(wrongMagic.data()), static_cast<std::streamsize>(wrongMagic.size()));
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{}, 1},
      {{"a", "b"}, 1},
      {{(dir / "short.dat").string()}, 2},
      {{(dir / "magic.dat").string()}, 2},
      {{(dir / "missing.dat").string()}, 2},
  };
  for (const Case& c : cases) {
    Outcome run = RunReporter(c.args);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), c.code) << (c.args.empty() ? "" : c.args[0]);
  }
  // The reporter checks the record before it creates a folder, so a refusal must not leave even an
  // empty one.
  EXPECT_FALSE(fs::exists(fs::path(sonvera::win32::HostDataDir()) / "crash-reports"));
}

}  // namespace
