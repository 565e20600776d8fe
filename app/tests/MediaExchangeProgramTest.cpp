// The program as another program of the user meets it under Xvfb: with the
// installation's receiver use cases, the running program listens on its
// hand-over socket; a peer written in python packs a block for
// "SongAddToCollection" with a sox-made file and learns S_OK; the file is
// in the library (isql-fb) once the program ended. A use case the program
// does not receive is answered E_NOTIMPL.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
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
namespace fs = std::filesystem;

HANDLE Start(const std::string& home) {
  return apptest::StartProgram(
      apptest::ProgramEnvironment(home, "MediaExchangeProgramTest" + std::to_string(GetCurrentProcessId())));
}

// Packs its own block and prints the answer word as a signed number.
const char kPeer[] = R"(
import os, socket, struct, sys
path, use_case = sys.argv[1], int(sys.argv[2])
names = b''.join(n.encode('utf-16-le') + b'\0\0' for n in sys.argv[3:])
block = struct.pack('<iIII', use_case, 16, 0, len(names)) + names
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(30)
# Through the folder's handle: a socket path may be longer than an address holds.
folder, name = os.path.split(path)
s.connect('/proc/self/fd/%d/%s' % (os.open(folder, os.O_PATH), name))
try:
    s.sendall(struct.pack('<I', len(block)) + block)
except OSError:
    pass  # a refusing server answers at once and closes: its answer is still read
data = b''
while len(data) < 4:
    try:
        chunk = s.recv(4 - len(data))
    except OSError:
        break
    if not chunk:
        break
    data += chunk
print(struct.unpack('<i', data)[0] if len(data) == 4 else 'none')
)";

std::string Peer(const std::string& socket, int useCase, const std::vector<std::string>& names) {
  std::vector<std::string> argv{"python3", "-c", kPeer, socket, std::to_string(useCase)};
  argv.insert(argv.end(), names.begin(), names.end());
  const auto r = RunTool(argv);
  std::string out = r.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return r.exitCode == 0 ? out : "failed: " + r.err;
}

// The installation's configuration beside the user's settings, as UTF-16
// with its byte-order mark.
bool WriteInstallation(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.put(static_cast<char>(0xFF));
  out.put(static_cast<char>(0xFE));
  for (char c : text) {
    out.put(c);
    out.put(0);
  }
  return static_cast<bool>(out);
}

}  // namespace

TEST(MediaExchangeProgram, AHandedOverFileReachesTheLibrary) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"python3", "sox", "isql-fb"}));
  const std::string home = apptest::FreshHome("program-exchange");
  // The first start makes the library and the installation's configuration file.
  ASSERT_EQ(0u, apptest::RunAndClose(Start(home), home));
  std::string installation;
  for (const auto& entry : fs::recursive_directory_iterator(home))
    if (entry.path().filename() == "Installation.ini") installation = entry.path().string();
  ASSERT_FALSE(installation.empty()) << "no Installation.ini below " << home;
  ASSERT_TRUE(WriteInstallation(installation,
                                "[install]\r\nregkey=SonveraTest\r\n[UseCases]\r\nReceiver=SongAddToCollection, "
                                "PhotoAddToCollection\r\n"));
  const std::string file = home + "/Uebergeben Lied.wav";
  ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", file, "synth", "0.5", "sine", "440"})
                   .exitCode);
  ASSERT_EQ(0, apptest::LibraryRows(home, {"Uebergeben Lied.wav"}));

  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  const std::string socket = home + "/.config/sonvera/MediaExchange.socket";
  for (int i = 0; i < 300 && !fs::exists(socket); ++i) Sleep(100);
  ASSERT_TRUE(fs::exists(socket)) << "the program does not listen at " << socket;
  EXPECT_EQ(Peer(socket, 1, {file}), "0");
  EXPECT_EQ(Peer(socket, 4, {file}), std::to_string(static_cast<int32_t>(0x80004001u))) << "not a receiver use case";
  // The scan engine reads the file in the background.
  Sleep(3000);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
  EXPECT_FALSE(fs::exists(socket)) << "the socket outlived the program";

  // A read the end interrupted continues at the next start.
  int rows = apptest::LibraryRows(home, {"Uebergeben Lied.wav"});
  for (int run = 0; run < 2 && rows != 1; ++run) {
    ASSERT_EQ(0u, apptest::RunAndClose(Start(home), home));
    rows = apptest::LibraryRows(home, {"Uebergeben Lied.wav"});
  }
  EXPECT_EQ(1, rows);
}
