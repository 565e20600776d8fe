// The clipboard and drops between this program and other X clients, under
// Xvfb (the test command starts it): xclip reads what we copy and copies
// what we read, a second copy of this program reads our private format,
// and a small XDND source of the test's own drops a file list on a window.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Clipboard.h"
#include "platform/win32/user/tests/TestWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// These tests drive the program's Win32 clipboard and drop calls against real X clients on the
// same display. A helper group starts child processes with piped stdin and stdout, reads them
// under a deadline and ends them. Another polls the CLIPBOARD owner, so a test reads only after
// the other client has taken the selection. Copy tests set data here and compare what xclip
// prints, while read tests let a child own the selection and use the Win32 calls. The drop test
// runs its source on a second thread while the main thread pumps window messages.
extern char** environ;

namespace t = sonvera::win32::user::testing;
using Clock = std::chrono::steady_clock;

namespace {

// Runs during static initialisation, so the variable is set before main starts any test. Spawned
// children inherit it too, since Spawn copies environ.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

// A pid of -1 means nothing was started, and a descriptor of -1 means it is already closed or was
// never opened. Stop relies on both.
struct Child {
  pid_t pid = -1;
  int in = -1, out = -1;
};

// Starts a program with an argument vector, its stdin and stdout on pipes.
Child Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
  int inPipe[2], outPipe[2];
  Child c;
  if (pipe(inPipe) || pipe(outPipe)) return c;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  // The child must not keep the parent's ends: holding the write end of its own stdin, it would
  // never see end of file there.
  posix_spawn_file_actions_addclose(&fa, inPipe[1]);
  posix_spawn_file_actions_addclose(&fa, outPipe[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // All strings are stored before any pointer is taken, because a growing vector moves its strings
  // and would leave earlier pointers dangling.
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) envStore.push_back(*e);
  for (const std::string& e : extraEnv) envStore.push_back(e);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (posix_spawnp(&c.pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  // The parent drops the child's ends. If it kept the write end of the output pipe, ReadOut would
  // never get the 0 that marks the end.
  close(inPipe[0]);
  close(outPipe[1]);
  c.in = inPipe[1];
  c.out = outPipe[0];
  return c;
}

// A pipe write may take only part of the data, so the loop goes on from where the last one
// stopped. An error ends it quietly and the test then fails on the missing data.
void WriteAll(int fd, const std::string& s) {
  size_t at = 0;
  while (at < s.size()) {
    ssize_t n = write(fd, s.data() + at, s.size() - at);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
}

// Reads the child's output until it ends (or `until` text appears), within 15 s.
std::string ReadOut(Child& c, const char* until = nullptr) {
  std::string out;
  // Without non-blocking reads a silent child would hold read() forever and the deadline would
  // never be checked.
  fcntl(c.out, F_SETFL, O_NONBLOCK);
  auto end = Clock::now() + std::chrono::seconds(15);
  char buf[65536];
  while (Clock::now() < end) {
    ssize_t n = read(c.out, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      // The search covers everything gathered so far, so text split across two reads is still
      // found.
      if (until && out.find(until) != std::string::npos) break;
      continue;
    }
    if (n == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return out;
}

// Closing stdin first lets a child that waits for end of file leave by itself. It then gets about
// 2 s (200 polls of 10 ms) before SIGTERM.
void Stop(Child& c) {
  if (c.in >= 0) close(c.in);
  if (c.out >= 0) close(c.out);
  if (c.pid > 0) {
    int status;
    for (int i = 0; i < 200 && waitpid(c.pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // If the loop above already reaped the child, this call returns -1 rather than 0, so no signal
    // goes to a pid that is gone.
    if (waitpid(c.pid, &status, WNOHANG) == 0) {
      kill(c.pid, SIGTERM);
      waitpid(c.pid, &status, 0);
    }
  }
  c = Child{};
}

std::string XclipOut(const char* target = nullptr) {
  std::vector<std::string> args{"xclip", "-selection", "clipboard", "-o"};
  if (target) args.insert(args.end(), {"-t", target});
  Child c = Spawn(args);
  close(c.in);
  // Marks the descriptor as closed so that Stop doesn't close the same number again.
  c.in = -1;
  std::string out = ReadOut(c);
  Stop(c);
  return out;
}

// xclip serving `data` as `target` until it loses the selection.
Child XclipIn(const std::string& data, const char* target) {
  // With -quiet xclip stays in the foreground, so the pid in Child is the process that owns the
  // selection and Stop can wait for it.
  Child c = Spawn({"xclip", "-quiet", "-selection", "clipboard", "-i", "-t", target});
  WriteAll(c.in, data);
  // xclip reads its input to the end before it takes the selection, so this close is what lets it
  // go on.
  close(c.in);
  c.in = -1;
  return c;
}

// The clipboard's owner window now (ours or another client's).
::Window ClipboardOwner() {
  // Window ids are valid across the whole server, so an id read over this short-lived connection
  // can be compared with one read over another.
  Display* d = XOpenDisplay(nullptr);
  ::Window o = XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False));
  XCloseDisplay(d);
  return o;
}

// Waits until the clipboard's owner is no longer `before`.
bool WaitOwnerChange(::Window before) {
  for (int i = 0; i < 1000; ++i) {
    ::Window o = ClipboardOwner();
    // No owner at all doesn't count as a change, since there would be nothing to read yet. Callers
    // must take `before` ahead of starting the new owner, or a fast one is missed.
    if (o != None && o != before) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string HostTmp() {
  const char* tmp = std::getenv("TMPDIR");
  // A relative TMPDIR is ignored, because the file URIs built from this need an absolute path.
  return tmp && *tmp == '/' ? std::string(tmp) : std::string("/tmp");
}

TEST(UserClipboardX11, XclipReadsOurTextAndFileLists) {
  ASSERT_TRUE(sonvera::win32::user::SetClipboardText(nullptr, L"hello w\u00F6rld\r\nline2"));
  // The CRLF goes out as a bare LF, and U+00F6 as the two UTF-8 bytes C3 B6.
  EXPECT_EQ(XclipOut(), "hello w\xC3\xB6rld\nline2");
  std::string targets = XclipOut("TARGETS");
  EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;

  std::string dir = HostTmp();
  std::wstring mapped = sonvera::win32::HostToMappedPath(dir + "/song one.mp3");
  ASSERT_TRUE(sonvera::win32::user::SetClipboardFiles(nullptr, {mapped}));
  EXPECT_EQ(XclipOut("text/uri-list"), "file://" + dir + "/song%20one.mp3\r\n");
  EXPECT_EQ(XclipOut("x-special/gnome-copied-files"), "copy\nfile://" + dir + "/song%20one.mp3");
  targets = XclipOut("TARGETS");
  EXPECT_NE(targets.find("text/uri-list"), std::string::npos) << targets;
  // Copying files replaces the earlier text, so the text target must be gone as well.
  EXPECT_EQ(targets.find("UTF8_STRING"), std::string::npos) << targets;
}

TEST(UserClipboardX11, BigTextGoesInIncrementsBothWays) {
  std::wstring big;
  for (int i = 0; i < 300000; ++i) big += static_cast<wchar_t>(L'a' + i % 26);
  ASSERT_TRUE(sonvera::win32::user::SetClipboardText(nullptr, big));
  std::string got = XclipOut();
  ASSERT_EQ(got.size(), big.size());
  EXPECT_EQ(got.substr(299990), "cdefghijkl");  // 299990 % 26 == 2

  // 5 MiB of one letter with a single odd one: the size shows lost or repeated data, and the
  // position of Y shows a shift before it.
  std::string mine(5 << 20, 'x');
  mine[12345] = 'Y';
  ::Window ours = ClipboardOwner();
  Child c = XclipIn(mine, "UTF8_STRING");
  ASSERT_TRUE(WaitOwnerChange(ours));
  std::wstring read = sonvera::win32::user::ClipboardText(nullptr);
  EXPECT_EQ(read.size(), mine.size());
  EXPECT_EQ(read.find(L'Y'), 12345u);
  sonvera::win32::user::SetClipboardText(nullptr, L"back");  // xclip exits when it loses the selection
  Stop(c);
}

TEST(UserClipboardX11, WeReadWhatXclipCopies) {
  ::Window before = ClipboardOwner();
  Child c = XclipIn("von xclip \xE2\x82\xAC\nzwei", "UTF8_STRING");
  ASSERT_TRUE(WaitOwnerChange(before));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
  // The reverse of copying: LF comes back as CRLF, and the bytes E2 82 AC as U+20AC.
  EXPECT_EQ(sonvera::win32::user::ClipboardText(nullptr), L"von xclip \u20AC\r\nzwei");
  sonvera::win32::user::SetClipboardText(nullptr, L"back");
  Stop(c);

  // Taken afresh, because setting "back" made this program the owner again.
  before = ClipboardOwner();
  // The entries end in a bare LF here, not CRLF, and the last one must not produce an empty third
  // file.
  c = XclipIn("file:///tmp/a%20b.mp3\nfile:///etc/hosts\n", "text/uri-list");
  ASSERT_TRUE(WaitOwnerChange(before));
  ASSERT_TRUE(IsClipboardFormatAvailable(CF_HDROP));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_HDROP);
  ASSERT_NE(h, nullptr);
  HDROP drop = static_cast<HDROP>(h);
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  ASSERT_EQ(DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
  WCHAR buf[260];
  DragQueryFileW(drop, 0, buf, 260);
  EXPECT_STREQ(buf, sonvera::win32::HostToMappedPath("/tmp/a b.mp3").c_str());
  DragQueryFileW(drop, 1, buf, 260);
  EXPECT_STREQ(buf, L"Z:\\etc\\hosts");
  // The handle belongs to the clipboard, so it is used only while the clipboard is open and isn't
  // freed here.
  CloseClipboard();
  sonvera::win32::user::SetClipboardText(nullptr, L"back");
  Stop(c);
}

// Another program's private target in its own spelling: format names are
// matched without regard to case, and the data is asked for as offered.
TEST(UserClipboardX11, PrivateTargetOfAnotherClientIsReadInItsOwnSpelling) {
  ::Window before = ClipboardOwner();
  // The length is given because the data starts with a zero byte, which would otherwise end the
  // string at once. The 8 bytes are 00, 01, the five letters and FF.
  Child c = XclipIn(std::string("\x00\x01Mixed\xFF", 8), "application/x-sonvera-Mixed CASE Record");
  ASSERT_TRUE(WaitOwnerChange(before));
  const UINT f = RegisterClipboardFormatW(L"mixed case record");
  ASSERT_TRUE(IsClipboardFormatAvailable(f));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(f);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(GlobalSize(h), 8u);
  EXPECT_EQ(std::memcmp(GlobalLock(h), "\x00\x01Mixed\xFF", 8), 0);
  GlobalUnlock(h);
  CloseClipboard();
  sonvera::win32::user::SetClipboardText(nullptr, L"back");
  Stop(c);
}

// The second copy: copies a private format and keeps the clipboard until
// its stdin closes.
void HoldPrivateFormat() {
  UINT f = RegisterClipboardFormatW(L"Sonvera Test Record");
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 6);
  std::memcpy(GlobalLock(h), "\x00\x01rec\xFF", 6);
  GlobalUnlock(h);
  // After a successful call the system owns the memory, so it is not freed here.
  SetClipboardData(f, h);
  CloseClipboard();
  // Sent only once the clipboard is closed, so the parent can open it and find the data in place.
  // The flush is needed because stdout is a pipe and would hold the line back.
  std::printf("ready\n");
  std::fflush(stdout);
  // Staying alive keeps the selection owned; the read returns 0 when the parent's Stop closes the
  // pipe.
  char c;
  while (read(0, &c, 1) > 0) {
  }
}

TEST(UserClipboardX11, PrivateFormatsTravelBetweenCopies) {
  // The same test plays both roles. The variable sends the child into the holder, which also keeps
  // it from starting a child of its own.
  if (std::getenv("SONVERA_CLIP_CHILD")) return HoldPrivateFormat();
  Child c = Spawn({"/proc/self/exe", "--gtest_filter=UserClipboardX11.PrivateFormatsTravelBetweenCopies"},
                  {"SONVERA_CLIP_CHILD=1"});
  ASSERT_GT(c.pid, 0);
  ASSERT_NE(ReadOut(c, "ready").find("ready"), std::string::npos);
  UINT f = RegisterClipboardFormatW(L"sonvera test record");
  EXPECT_TRUE(IsClipboardFormatAvailable(f));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(f);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(GlobalSize(h), 6u);
  EXPECT_EQ(std::memcmp(GlobalLock(h), "\x00\x01rec\xFF", 6), 0);
  GlobalUnlock(h);
  // The child offered only its private format, so text from earlier tests must not show through.
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
  CloseClipboard();
  Stop(c);
}

::Window FindByName(Display* d, ::Window w, const std::string& name) {
  char* n = nullptr;
  // Xlib allocates the name, so it is freed before either outcome. A window is checked before its
  // children, and the first match ends the search.
  if (XFetchName(d, w, &n) && n) {
    bool match = name == n;
    XFree(n);
    if (match) return w;
  }
  ::Window root, parent, *kids = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &kids, &count)) return 0;
  ::Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = FindByName(d, kids[i], name);
  if (kids) XFree(kids);
  return found;
}

// A minimal XDND source: enter, position, answer the data request, drop.
struct XdndSource {
  // Written by the thread that runs Run and read by the test only after joining it, so no lock is
  // needed.
  bool accepted = false, finished = false, finishedAccepted = false;
  Atom finishedAction = None;
  std::string error;

  void Run(const std::string& title, int x, int y, const std::string& uris) {
    Display* d = XOpenDisplay(nullptr);
    ::Window root = DefaultRootWindow(d);
    ::Window src = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    auto A = [&](const char* n) { return XInternAtom(d, n, False); };
    Atom uriList = A("text/uri-list"), selection = A("XdndSelection"), copy = A("XdndActionCopy");
    ::Window target = 0;
    // The window may not have reached the server yet, so the search repeats for about 5 s.
    for (int i = 0; i < 500 && !target; ++i) {
      target = FindByName(d, root, title);
      if (!target) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!target) {
      error = "no target window";
      return;
    }
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, target, A("XdndAware"), 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data);
    // Xlib returns 32-bit property items as an array of long, even where long has 64 bits, hence
    // the cast. A mismatch is recorded but the exchange goes on.
    if (!data || count != 1 || *reinterpret_cast<long*>(data) < 5) error = "not XdndAware 5";
    if (data) XFree(data);
    // The source must own this selection before the target asks for the data, or the request would
    // go nowhere.
    XSetSelectionOwner(d, selection, src, CurrentTime);
    auto send = [&](const char* msg, long l1, long l2, long l3, long l4) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = target;
      e.xclient.message_type = A(msg);
      e.xclient.format = 32;
      e.xclient.data.l[0] = static_cast<long>(src);
      e.xclient.data.l[1] = l1;
      e.xclient.data.l[2] = l2;
      e.xclient.data.l[3] = l3;
      e.xclient.data.l[4] = l4;
      XSendEvent(d, target, False, NoEventMask, &e);
      XFlush(d);
    };
    // The protocol version sits in the top byte, so 5 becomes 0x05000000. Bit 0 stays clear, which
    // says that the types are all listed in the message itself.
    send("XdndEnter", 5L << 24, static_cast<long>(uriList), 0, 0);
    // Root coordinates packed into one value, x in the high 16 bits: 250 and 220 give 250 * 65536
    // + 220 = 16384220.
    send("XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime, static_cast<long>(copy));
    bool dropped = false;
    auto end = Clock::now() + std::chrono::seconds(15);
    while (!finished && Clock::now() < end) {
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionRequest) {
          XSelectionRequestEvent& r = e.xselectionrequest;
          XEvent n{};
          n.xselection.type = SelectionNotify;
          n.xselection.requestor = r.requestor;
          n.xselection.selection = r.selection;
          n.xselection.target = r.target;
          n.xselection.time = r.time;
          // None tells the requestor that the conversion was refused; it is replaced only when the
          // URI list was asked for.
          n.xselection.property = None;
          if (r.target == uriList) {
            // The data must be in the property before the notify goes out, since the requestor
            // reads it on that event.
            XChangeProperty(d, r.requestor, r.property, uriList, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
            n.xselection.property = r.property;
          }
          XSendEvent(d, r.requestor, False, NoEventMask, &n);
          XFlush(d);
        } else if (e.type == ClientMessage && e.xclient.message_type == A("XdndStatus")) {
          // Bit 0 of this field is the target's consent to a drop at the last position.
          if (e.xclient.data.l[1] & 1) accepted = true;
          // Keep moving until the target accepts, then drop.
          if (accepted && !dropped) {
            dropped = true;
            send("XdndDrop", 0, CurrentTime, 0, 0);
          } else if (!accepted) {
            // Sent only in answer to a status, so the target's replies set the pace.
            send("XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime, static_cast<long>(copy));
          }
        } else if (e.type == ClientMessage && e.xclient.message_type == A("XdndFinished")) {
          finished = true;
          finishedAccepted = e.xclient.data.l[1] & 1;
          finishedAction = static_cast<Atom>(e.xclient.data.l[2]);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (finishedAction == copy) finishedAction = 1;  // reported as "copy" to the test
    XDestroyWindow(d, src);
    XCloseDisplay(d);
  }
};

TEST(UserClipboardX11, XdndFileDropArrivesAsWmDropFiles) {
  // The process id makes the title unique, so FindByName can't pick a window of another run on the
  // same display.
  std::wstring title = L"sonvera-xdnd-" + std::to_wstring(getpid());
  HWND w = CreateWindowExW(0, t::RecordingClass(), title.c_str(), WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                           nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  DragAcceptFiles(w, TRUE);
  t::ClearLog();
  XdndSource source;
  std::string narrowTitle(title.begin(), title.end());
  // The source blocks while it waits for replies, and those come only while this thread pumps
  // messages, so it needs its own thread.
  std::thread client([&] { source.Run(narrowTitle, 250, 220, "file:///tmp/dropped%20file.ogg\r\nfile:///usr/share\r\n"); });
  HDROP drop = nullptr;
  // Long enough for the source's window search of about 5 s plus its 15 s exchange.
  auto end = Clock::now() + std::chrono::seconds(20);
  while (!drop && Clock::now() < end) {
    t::Pump();
    std::lock_guard<std::mutex> g(t::LogLock());
    for (const t::Recorded& r : t::Log())
      if (r.hwnd == w && r.msg == WM_DROPFILES) drop = reinterpret_cast<HDROP>(r.wParam);
    if (!drop) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  // Joined before the first check that can return early, because destroying a running std::thread
  // ends the program.
  client.join();
  EXPECT_EQ(source.error, "");
  EXPECT_TRUE(source.accepted);
  EXPECT_TRUE(source.finished);
  EXPECT_TRUE(source.finishedAccepted);
  EXPECT_EQ(source.finishedAction, 1u);
  ASSERT_NE(drop, nullptr);
  ASSERT_EQ(DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
  WCHAR buf[260];
  DragQueryFileW(drop, 0, buf, 260);
  EXPECT_STREQ(buf, sonvera::win32::HostToMappedPath("/tmp/dropped file.ogg").c_str());
  DragQueryFileW(drop, 1, buf, 260);
  EXPECT_STREQ(buf, sonvera::win32::HostToMappedPath("/usr/share").c_str());
  POINT pt{};
  EXPECT_TRUE(DragQueryPoint(drop, &pt));
  // The point is relative to the client area: the drop at 250, 220 on a borderless popup placed at
  // 100, 100 gives 150, 120.
  EXPECT_EQ(pt.x, 150);
  EXPECT_EQ(pt.y, 120);
  // Unlike a clipboard handle, one received with WM_DROPFILES is the receiver's to release.
  DragFinish(drop);
  DestroyWindow(w);
}

}  // namespace
