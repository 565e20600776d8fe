// The clipboard reader against another X client under Xvfb (the test
// command starts it): xclip offers playlist-entry records and a bitmap the
// way another program would, and the reader takes what it can use.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "appgui/ClipboardManager.h"
#include "appgui/detail/PlaylistEntryRecord.h"
#include "media/FileInfo.h"
#include "platform/win32/user/Clipboard.h"

// posix_spawnp takes the environment as an argument; passing this one lets xclip find the same
// display as the test.
extern char** environ;

namespace {

// Runs during static initialization, before any test touches the clipboard. The last argument
// replaces a value that is already in the environment.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using Bytes = std::vector<BYTE>;

// xclip serving `data` as `target` on the CLIPBOARD selection until it
// loses the selection; stopped by its process id.
class XclipServer {
 public:
  // Feeds the data to xclip through a pipe on its standard input. Returning from here does not
  // mean that xclip owns the selection yet, which is why the tests call WaitForFormat next.
  XclipServer(const Bytes& data, const std::string& target) {
    int in[2];
    if (pipe(in) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    // The child must not keep the pipe's write end, or it would wait forever for the end of its
    // own input.
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args{"xclip", "-quiet", "-selection", "clipboard", "-i", "-t", target};
    std::vector<char*> argv;
    // The pointers refer into the strings of args, so args must not change between here and the
    // spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&m_pid, "xclip", &fa, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    size_t at = 0;
    while (at < data.size()) {
      // A pipe takes only as much as it has room for, so write may accept part of the block and
      // the loop goes on from there.
      const ssize_t n = write(in[1], data.data() + at, data.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    // Closing the write end is what tells xclip that the data is complete.
    close(in[1]);
  }
  ~XclipServer() {
    // Nothing was started in this case. The check also keeps -1 away from kill and waitpid, where
    // it would stand for many processes instead of one.
    if (m_pid <= 0) return;
    // Taking the selection back ends xclip; a bounded wait, then by pid.
    sonvera::win32::user::SetClipboardText(nullptr, L"done");
    int status;
    // Waits up to 300 times 10 ms, about 3 seconds. waitpid gives 0 while xclip runs. If this loop
    // has already collected it, the next waitpid gives -1, so the SIGTERM branch is skipped.
    for (int i = 0; i < 300 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(m_pid, &status, WNOHANG) == 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, &status, 0);
    }
  }
  bool Started() const { return m_pid > 0; }

 private:
  pid_t m_pid = -1;
};

// xclip takes the selection in its own time, so the format is polled for up to 10 seconds. The
// steady clock keeps the limit independent of changes to the system time.
bool WaitForFormat(UINT format) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (IsClipboardFormatAvailable(format)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

Bytes Record(const wchar_t* path, const wchar_t* title) {
  appgui_detail::PlaylistEntryRecord r;
  r.path = path;
  r.title = title;
  r.trackNumber = 3;
  Bytes b;
  EXPECT_TRUE(appgui_detail::WritePlaylistEntryRecord(r, &b));
  return b;
}

const std::string kEntryTarget = "application/x-sonvera-jorvo PLAYLISTENTRY";

TEST(AppGuiClipboardX11, RecordsOfferedByAnotherClientAreRead) {
  Bytes block;
  for (const Bytes& r : {Record(L"C:\\Musik\\eins.mp3", L"Eins \u00e4"), Record(L"C:\\x.mp3", L"spoiled"),
                         Record(L"Z:\\home\\drei.ogg", L"Drei")})
    block.insert(block.end(), r.begin(), r.end());
  // The middle record claims a path longer than its area.
  const size_t second = appgui_detail::kPlaylistEntryRecordSize;
  // The path length at offset 8 has its lowest byte first, so these two bytes make it 0xFFFF =
  // 65535, far above the 1024 units of the path area.
  block[second + 8] = 0xFF, block[second + 9] = 0xFF;
  block.insert(block.end(), 100, 0x5A);
  XclipServer xclip(block, kEntryTarget);
  ASSERT_TRUE(xclip.Started());
  ASSERT_TRUE(WaitForFormat(GetPlaylistEntryClipboardFormat()));

  EXPECT_TRUE(CanPaste(2950));
  EXPECT_FALSE(CanPaste(2962));
  CClipboardManager manager;
  manager.ReadClipboard(nullptr);
  // Three whole records minus the spoiled one leave two; the 100 trailing bytes make no item. The
  // third record therefore appears at index 1.
  ASSERT_EQ(manager.GetCount(), 2);
  EXPECT_STREQ(static_cast<const wchar_t*>(manager.GetItem(0)->GetFileInfo()->GetPath()), L"C:\\Musik\\eins.mp3");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(manager.GetItem(0)->GetFileInfo()->GetTitle())), L"Eins \u00e4");
  EXPECT_STREQ(static_cast<const wchar_t*>(manager.GetItem(1)->GetFileInfo()->GetPath()), L"Z:\\home\\drei.ogg");
  EXPECT_EQ(manager.GetItem(2), nullptr);
}

// The file's 58 bytes are a 14-byte file header, a 40-byte info header and one row, whose 3 pixel
// bytes are padded to 4.
TEST(AppGuiClipboardX11, ABitmapOfAnotherClientCanBePastedIntoFileViewsOnly) {
  // A 1 x 1 24-bit BMP file.
  Bytes bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,
               0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x20, 0x30, 0};
  XclipServer xclip(bmp, "image/bmp");
  ASSERT_TRUE(xclip.Started());
  // xclip offers image/bmp while the test waits for CF_DIB, so this also covers the mapping
  // between the two.
  ASSERT_TRUE(WaitForFormat(CF_DIB));
  EXPECT_TRUE(CanPaste(2950));
  EXPECT_TRUE(CanPaste(2974));
  EXPECT_FALSE(CanPaste(2962));
  CClipboardManager manager;
  manager.ReadClipboard(nullptr);
  // A bitmap enables pasting but yields no items, because ReadClipboard builds items from
  // playlist-entry records only.
  EXPECT_EQ(manager.GetCount(), 0);
}

TEST(AppGuiClipboardX11, AStationOfAnotherClientOnlySuitsTheRadioView) {
  // Three arbitrary bytes are enough, since CanPaste looks at the format and not at the station
  // data.
  XclipServer xclip(Bytes{1, 2, 3}, "application/x-sonvera-jorvo WebRadio");
  ASSERT_TRUE(xclip.Started());
  ASSERT_TRUE(WaitForFormat(GetWebRadioClipboardFormat()));
  EXPECT_TRUE(CanPaste(2962));
  EXPECT_FALSE(CanPaste(2950));
}

}  // namespace
