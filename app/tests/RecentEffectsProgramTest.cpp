// The effect settings of the last run in the running program under Xvfb:
// closing the program writes "Recent.afx" into the user's configuration
// folder (python reads it as a RIFF "AUFX" form), and the next start loads
// it into the play engine: equaliser positions put into the file by python
// are what the program writes back when it closes again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/process/Processes.h"

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

// Python's view of the file: the ten equaliser positions of its "FXEQ"
// chunk and the member count of its main chain ("FXST"), or with `set`
// ("band=value,...") those positions written into the file first.
const char* kRiff = R"(
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
assert data[:4] == b'RIFF' and data[8:12] == b'AUFX', 'not an AUFX form'
assert struct.unpack('<I', data[4:8])[0] == len(data) - 8, 'RIFF size'
chunks = {}
pos = 12
while pos + 8 <= len(data):
    cid = bytes(data[pos:pos+4]); size = struct.unpack('<I', data[pos+4:pos+8])[0]
    chunks.setdefault(cid, pos + 8); pos += 8 + size + (size & 1)
eq = chunks[b'FXEQ']; n = struct.unpack('<I', data[eq:eq+4])[0]
assert n == 10, 'equaliser bands'
if len(sys.argv) > 2:
    for item in sys.argv[2].split(','):
        band, value = item.split('=')
        struct.pack_into('<I', data, eq + 4 + 4 * int(band), int(value))
    open(path, 'wb').write(data)
st = chunks[b'FXST']
print(' '.join(str(v) for v in struct.unpack('<10I', data[eq+4:eq+44])), struct.unpack('<I', data[st:st+4])[0])
)";

std::string Riff(const std::string& path, const std::string& set = {}) {
  std::vector<std::string> args{"python3", "-c", kRiff, path};
  if (!set.empty()) args.push_back(set);
  const auto result = RunTool(args);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result.out.substr(0, result.out.find('\n'));
}

DWORD RunAndCloseIn(const std::string& home) {
  return apptest::RunAndClose(
      apptest::StartProgram(apptest::ProgramEnvironment(
          home, "RecentEffectsProgramTest" + std::to_string(GetCurrentProcessId()), {"SONVERA_AUDIO=null"})),
      home);
}

}  // namespace

TEST(RecentEffectsProgram, TheEffectSettingsOfTheLastRunComeBack) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const std::string home = apptest::FreshHome("program-recentfx");

  // A first run leaves the engine's settings behind: every band in the
  // middle, a main chain with members.
  ASSERT_EQ(RunAndCloseIn(home), 0u);
  const std::string file = apptest::FileBelow(home, "Recent.afx");
  ASSERT_FALSE(file.empty()) << "no Recent.afx below " << home;
  const std::string first = Riff(file);
  ASSERT_EQ(first.substr(0, 30), "63 63 63 63 63 63 63 63 63 63 ");
  EXPECT_GT(std::stoi(first.substr(30)), 0) << "the main chain has no members";

  // Bands 3 and 9 moved in the file, and the file made old: the next run
  // loads them into its engine and writes them back when it closes.
  const std::string moved = Riff(file, "3=100,9=10");
  EXPECT_EQ(moved.substr(0, moved.rfind(' ')), "63 63 63 100 63 63 63 63 63 10");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(file, old);
  ASSERT_EQ(RunAndCloseIn(home), 0u);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_GT(fs::last_write_time(file), old + std::chrono::hours(1)) << "the closing program did not write the file";
  const std::string second = Riff(file);
  EXPECT_EQ(second.substr(0, second.rfind(' ')), "63 63 63 100 63 63 63 63 63 10");
}
