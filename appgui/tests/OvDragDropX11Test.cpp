// Drag data on the X clipboard under Xvfb (the test command starts it):
// xclip reads the file list we copy as text/uri-list, and a list xclip
// offers arrives as file paths of another program.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "appgui/OvDragDrop.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Clipboard.h"
#include "platform/win32/user/Window.h"

// After the layer: fcntl.h defines LOCK_WRITE, a name of the COM stream enum.
#include <fcntl.h>

// Each test pairs the drag-and-drop classes with a separate xclip process, joined to this one by
// two pipes. Spawn starts the process, XclipOut drains its output, and Reap waits for its end.
// XclipOut and Reap keep calling Pump between their polls, because this thread owns the copied
// data and has to answer xclip's requests while it waits for the result. The display setting must
// be in place before a test body runs.
extern char** environ;

namespace {

// Runs as a static initializer, ahead of main, and replaces a value inherited from the
// environment.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using Clock = std::chrono::steady_clock;

// Empties the queue and returns without waiting, so callers repeat it with short sleeps.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

pid_t Spawn(const std::vector<std::string>& args, int* in, int* out) {
  int inPipe[2], outPipe[2];
  if (pipe(inPipe) || pipe(outPipe)) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  // The child drops the parent's pipe ends. If it kept the write end of its own stdin, it would
  // never see end of input.
  posix_spawn_file_actions_addclose(&fa, inPipe[1]);
  posix_spawn_file_actions_addclose(&fa, outPipe[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp searches PATH and returns an error number rather than -1, so a failure is turned
  // into the -1 that callers test for.
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(inPipe[0]);
  // With the parent's copy closed, reading the output reports its end once the child exits.
  close(outPipe[1]);
  *in = inPipe[1];
  *out = outPipe[0];
  return pid;
}

// Polls for about 3 seconds (300 times 10 ms), then terminates the child. If the loop already
// collected it, the second waitpid returns -1, not 0, and no signal is sent.
void Reap(pid_t pid) {
  int status;
  for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
  }
}

// What xclip reads from the clipboard as `target`; our messages are pumped
// meanwhile, as the formats are rendered on this thread.
std::string XclipOut(const char* target) {
  int in, out;
  const pid_t pid = Spawn({"xclip", "-selection", "clipboard", "-o", "-t", target}, &in, &out);
  EXPECT_GT(pid, 0);
  if (pid <= 0) return {};
  close(in);
  // A blocking read would stop the pumping that xclip's answer depends on. With nothing to read
  // yet, read gives -1 and the loop sleeps; 0 means end of output.
  fcntl(out, F_SETFL, O_NONBLOCK);
  std::string text;
  const auto end = Clock::now() + std::chrono::seconds(15);
  char buf[4096];
  while (Clock::now() < end) {
    Pump();
    const ssize_t n = read(out, buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  close(out);
  Reap(pid);
  return text;
}

// An unset, empty or relative TMPDIR falls back to /tmp, since the file URIs need an absolute
// path.
std::string HostTmp() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp == '/' ? std::string(tmp) : std::string("/tmp");
}

class FakeList : public COvDataSourceProvider {};
struct Song {
  int id;
};

class OvDragDropX11 : public ::testing::Test {
 protected:
  void SetUp() override { ::OleInitialize(nullptr); }
};

TEST_F(OvDragDropX11, XclipReadsTheFileListWeCopy) {
  const std::string dir = HostTmp();
  // Neither file is created; only the path text is compared.
  const std::wstring one = sonvera::win32::HostToMappedPath(dir + "/song one.mp3");
  const std::wstring two = sonvera::win32::HostToMappedPath(dir + "/zwei.ogg");
  auto* list = new FakeList;
  auto* source = new COvDataSource(list, L"Liste");
  // The element without a path is missing from the URI list but still counts among the three
  // records read back.
  source->AddObjectElement(new Song{1}, L"kein Pfad", -1);
  source->AddFileElement(new Song{2}, one, -1);
  source->AddFileElement(new Song{3}, two, -1);
  source->CopyToClipboard();
  source->ExternalRelease();

  EXPECT_EQ(XclipOut("text/uri-list"), "file://" + dir + "/song%20one.mp3\r\nfile://" + dir + "/zwei.ogg\r\n");
  const std::string targets = XclipOut("TARGETS");
  EXPECT_NE(targets.find("text/uri-list"), std::string::npos) << targets;

  // Our own reading of the same clipboard still sees our records.
  COvDataObject reader;
  ASSERT_TRUE(reader.ReadClipboard());
  EXPECT_TRUE(reader.IsFromThisProcess());
  ASSERT_EQ(reader.GetElements().size(), 3u);
  EXPECT_EQ(reader.GetElements()[2]->GetValueAs<Song>()->id, 3);
  reader.Reset();

  // The list takes its data along when it goes.
  delete list;
  EXPECT_EQ(GetCurrentClipboardSource(), nullptr);
  EXPECT_EQ(XclipOut("text/uri-list"), "");
}

TEST_F(OvDragDropX11, AFileListOfAnotherClientArrivesAsPaths) {
  const std::string dir = HostTmp();
  int in, out;
  const pid_t pid = Spawn({"xclip", "-quiet", "-selection", "clipboard", "-i", "-t", "text/uri-list"}, &in, &out);
  ASSERT_GT(pid, 0);
  const std::string list = "file://" + dir + "/fremd%20a.mp3\r\nfile://" + dir + "/b.ogg\r\n";
  ASSERT_EQ(write(in, list.data(), list.size()), static_cast<ssize_t>(list.size()));
  // xclip reads its input to the end before it offers the selection, hence the wait that follows.
  close(in);
  close(out);
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < end && !IsClipboardFormatAvailable(CF_HDROP))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  COvDataObject reader;
  ASSERT_TRUE(reader.ReadClipboard());
  EXPECT_FALSE(reader.IsFromThisProcess());
  EXPECT_TRUE(reader.GetElements().empty());
  // The escape is decoded on the way in: fremd%20a.mp3 arrives as "fremd a.mp3".
  EXPECT_EQ(reader.GetFilePaths(), (std::vector<std::wstring>{sonvera::win32::HostToMappedPath(dir + "/fremd a.mp3"),
                                                              sonvera::win32::HostToMappedPath(dir + "/b.ogg")}));
  reader.Reset();
  // Taking the selection back ends xclip.
  sonvera::win32::user::SetClipboardText(nullptr, L"done");
  Reap(pid);
}

}  // namespace
