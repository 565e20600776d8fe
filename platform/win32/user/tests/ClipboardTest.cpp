// The clipboard in one process: opening rules, synthesised text, delayed
// rendering, listeners, dropped-file blocks, and the conversions the X
// selection uses (driven here through a bridge of the test's own).

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/win32/base/Errors.h"
#include "platform/win32/user/Clipboard.h"
#include "platform/win32/user/DragDrop.h"
#include "platform/win32/user/detail/Selection.h"
#include "platform/win32/user/tests/TestWindow.h"

using namespace sonvera::win32::user;
namespace t = sonvera::win32::user::testing;

namespace {

// Drives the clipboard through its Win32 calls and checks what comes back, byte for byte where the
// encoding matters. The helpers wrap bytes and wide text in movable global blocks, the form
// SetClipboardData takes over and GetClipboardData hands back. What windows are told is read from
// the test log: recording windows write to it, the tests pump where needed and then count. The
// fixture empties the clipboard around each test, so the tests don't depend on their order. For
// another program's content, a fake bridge takes the place of the X selection.
HGLOBAL Block(const void* p, size_t n) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(h), p, n);
  GlobalUnlock(h);
  return h;
}
// The size counts the terminator, which readers of text formats rely on: L"x" makes a block of two
// wchar_t.
HGLOBAL WideBlock(const std::wstring& s) { return Block(s.c_str(), (s.size() + 1) * sizeof(wchar_t)); }
// Takes the whole block by its size, embedded zeros and terminator included. Text comparisons
// therefore cut the result with c_str(), while binary formats compare it as it is.
std::string Bytes(HANDLE h) {
  std::string s(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
  GlobalUnlock(h);
  return s;
}
// Reads up to the first zero, so the block must hold terminated text.
std::wstring Wide(HANDLE h) { return std::wstring(static_cast<const wchar_t*>(GlobalLock(h))); }

HWND MakeWindow() {
  return CreateWindowExW(0, t::RecordingClass(), L"clip", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                         nullptr, nullptr);
}

// Leaves the clipboard empty and closed between tests.
class UserClipboard : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    // A test's bridge is a local of its body and is gone by now, so it has to be unhooked before
    // Reset touches the clipboard again.
    SetSelectionBridge(nullptr);
    Reset();
  }
  static void Reset() {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    // Cleared last, so that messages recorded while emptying don't count in the next test.
    t::ClearLog();
  }
};

TEST_F(UserClipboard, OneOpenerAtATimeAndCallsNeedTheClipboardOpen) {
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, WideBlock(L"x")), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
  HWND w = MakeWindow();
  ASSERT_TRUE(OpenClipboard(w));
  EXPECT_EQ(GetOpenClipboardWindow(), w);
  DWORD other = 0;
  BOOL otherOpened = TRUE;
  // A second thread is needed to be a rival opener. The last error is kept per thread, so it is
  // read inside the lambda; join() makes both results ready to read.
  std::thread([&] {
    otherOpened = OpenClipboard(nullptr);
    other = GetLastError();
  }).join();
  EXPECT_FALSE(otherOpened);
  EXPECT_EQ(other, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(EmptyClipboard());
  // Ownership comes from EmptyClipboard, not from opening: it goes to the window the clipboard was
  // opened with.
  EXPECT_EQ(GetClipboardOwner(), w);
  EXPECT_TRUE(CloseClipboard());
  // Closes again within the thread, so the clipboard isn't left open by a thread that has ended.
  std::thread([&] { otherOpened = OpenClipboard(nullptr) && CloseClipboard(); }).join();
  EXPECT_TRUE(otherOpened);
  EXPECT_FALSE(OpenClipboard(reinterpret_cast<HWND>(0x7777)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  DestroyWindow(w);
}

TEST_F(UserClipboard, TextFormatsAreMadeFromEachOther) {
  // Only one of each bytes/wide pair is used, chosen by whether the format beside it is
  // CF_UNICODETEXT; the other stays empty.
  struct Case {
    UINT set;
    std::string setBytes;  // narrow formats
    std::wstring setWide;  // CF_UNICODETEXT
    UINT get;
    std::string wantBytes;
    std::wstring wantWide;
  };
  const Case cases[] = {
      {CF_UNICODETEXT, "", L"Gr\u00FC\u00DFe \u20AC", CF_TEXT, "Gr\xFC\xDF" "e \x80", L""},
      {CF_UNICODETEXT, "", L"Gr\u00FC\u00DFe", CF_OEMTEXT, "Gr\x81\xE1" "e", L""},
      {CF_TEXT, "Gr\xFC\xDF \x80", L"", CF_UNICODETEXT, "", L"Gr\u00FC\u00DF \u20AC"},
      {CF_OEMTEXT, "\x81\xE1", L"", CF_UNICODETEXT, "", L"\u00FC\u00DF"},
      {CF_TEXT, "\xFC", L"", CF_OEMTEXT, "\x81", L""},
  };
  for (const Case& c : cases) {
    // Names the failing pair in one number: CF_UNICODETEXT (13) to CF_TEXT (1) shows as 1301.
    SCOPED_TRACE(c.set * 100 + c.get);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (c.set == CF_UNICODETEXT)
      SetClipboardData(c.set, WideBlock(c.setWide));
    else
      SetClipboardData(c.set, Block(c.setBytes.c_str(), c.setBytes.size() + 1));
    // A format that can be made from the one set counts as available before anyone has asked for
    // its data.
    EXPECT_TRUE(IsClipboardFormatAvailable(c.get));
    HANDLE h = GetClipboardData(c.get);
    ASSERT_NE(h, nullptr);
    if (c.get == CF_UNICODETEXT)
      EXPECT_EQ(Wide(h), c.wantWide);
    else
      EXPECT_EQ(std::string(Bytes(h).c_str()), c.wantBytes);
    EXPECT_TRUE(CloseClipboard());
  }
}

TEST_F(UserClipboard, FormatsEnumerateInTheOrderSetThenSynthesised) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_HDROP, MakeDropFiles({L"C:\\a.mp3"}));
  SetClipboardData(CF_UNICODETEXT, WideBlock(L"a"));
  std::vector<UINT> seen;
  // Each answer is the argument for the next call, and 0 ends the walk. 0 could also mean failure,
  // which is why the last error is checked below.
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) seen.push_back(f);
  EXPECT_EQ(seen, (std::vector<UINT>{CF_HDROP, CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT}));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(CountClipboardFormats(), 4);
  UINT wanted[] = {CF_DIB, CF_TEXT, CF_HDROP};
  // The caller's order decides: CF_DIB is absent, so CF_TEXT wins over CF_HDROP although it is
  // only synthesised. With no match on a clipboard that has content the answer is -1.
  EXPECT_EQ(GetPriorityClipboardFormat(wanted, 3), static_cast<int>(CF_TEXT));
  UINT none[] = {CF_DIB};
  EXPECT_EQ(GetPriorityClipboardFormat(none, 1), -1);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_TRUE(CloseClipboard());
}

// An owner that renders promised formats on demand.
std::wstring g_rendered = L"rendered text";
LRESULT CALLBACK RenderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The reader holds the clipboard open while this message is handled, so the owner sets the data
  // without opening it. The block is always wide text, which fits because CF_UNICODETEXT is the
  // only format promised with this class.
  if (msg == WM_RENDERFORMAT) SetClipboardData(static_cast<UINT>(wParam), WideBlock(g_rendered));
  return t::RecordingProc(hwnd, msg, wParam, lParam);
}

HWND MakeRenderer() {
  // A class name can be registered only once in the process, so later calls skip it.
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RenderProc;
    wc.lpszClassName = L"SonveraTestRenderer";
    RegisterClassExW(&wc);
    registered = true;
  }
  return CreateWindowExW(0, L"SonveraTestRenderer", L"r", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                         nullptr);
}

// Sees only what the window has already received; posted messages need a Pump() first.
int Count(HWND w, UINT msg) {
  int n = 0;
  for (UINT m : t::Messages(w))
    if (m == msg) ++n;
  return n;
}

TEST_F(UserClipboard, PromisedFormatsAreRenderedOnceByTheOwner) {
  HWND owner = MakeRenderer();
  ASSERT_TRUE(OpenClipboard(owner));
  // Makes the window the owner, and so the one asked to render the promise below.
  EmptyClipboard();
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, nullptr), nullptr);  // a promise returns null
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(Count(owner, WM_RENDERFORMAT), 0);
  // A promise is enough for the synthesised formats to be offered too, still without rendering.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  // Another thread reads: the owner's thread renders while it pumps.
  std::string got;
  std::thread reader([&] {
    if (OpenClipboard(nullptr)) {
      // Asking for CF_TEXT makes the owner render the promised CF_UNICODETEXT, from which the
      // narrow text is made. The second read finds it rendered; its 13 characters give the "|13".
      if (HANDLE h = GetClipboardData(CF_TEXT)) got = Bytes(h).c_str();
      if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) got += "|" + std::to_string(Wide(h).size());
      CloseClipboard();
    }
  });
  // Rendering needs this thread to handle messages, so it can't simply join. 500 rounds of at most
  // 10 ms bound the wait to about five seconds.
  for (int i = 0; i < 500 && got.empty(); ++i) {
    t::Pump();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  reader.join();
  EXPECT_EQ(got, "rendered text|13");
  EXPECT_EQ(Count(owner, WM_RENDERFORMAT), 1);
  // The next owner's EmptyClipboard tells this one its content is gone.
  HWND next = MakeWindow();
  ASSERT_TRUE(OpenClipboard(next));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(Count(owner, WM_DESTROYCLIPBOARD), 1);
  EXPECT_EQ(GetClipboardOwner(), next);
  DestroyWindow(owner);
  DestroyWindow(next);
}

// An owner that renders everything when it goes away.
LRESULT CALLBACK RenderAllProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Here, unlike for WM_RENDERFORMAT, nobody has the clipboard open, so the owner opens it itself.
  // It must not call EmptyClipboard, which would throw away what the clipboard still holds.
  if (msg == WM_RENDERALLFORMATS && OpenClipboard(hwnd)) {
    SetClipboardData(CF_UNICODETEXT, WideBlock(L"all rendered"));
    CloseClipboard();
  }
  return t::RecordingProc(hwnd, msg, wParam, lParam);
}

TEST_F(UserClipboard, AnOwnerGoingAwayRendersItsPromises) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = RenderAllProc;
  wc.lpszClassName = L"SonveraTestRenderAll";
  RegisterClassExW(&wc);
  HWND owner = CreateWindowExW(0, L"SonveraTestRenderAll", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
  // RenderAllProc never supplies this format, so its promise is still open when the owner goes.
  UINT never = RegisterClipboardFormatW(L"Sonvera Never Rendered");
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, nullptr);
  SetClipboardData(never, nullptr);
  CloseClipboard();
  // Called directly, so the message can be counted while the window still exists.
  ClipboardOwnerDestroying(owner);
  EXPECT_EQ(Count(owner, WM_RENDERALLFORMATS), 1);
  DestroyWindow(owner);
  // Rendered data outlives its owner: the text is still there after the window is destroyed.
  EXPECT_EQ(ClipboardText(nullptr), L"all rendered");
  EXPECT_FALSE(IsClipboardFormatAvailable(never));  // its promise went with the owner
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  // Without promises nothing is sent.
  HWND plain = MakeWindow();
  // This stores real text instead of a promise, so there is nothing left to render.
  SetClipboardText(plain, L"x");
  ClipboardOwnerDestroying(plain);
  EXPECT_EQ(Count(plain, WM_RENDERALLFORMATS), 0);
  DestroyWindow(plain);
}

TEST_F(UserClipboard, ListenersHearOfChangesAndTheSequenceCounts) {
  HWND w = MakeWindow();
  ASSERT_TRUE(AddClipboardFormatListener(w));
  DWORD before = GetClipboardSequenceNumber();
  // Opening and closing alone must neither notify listeners nor move the sequence number.
  ASSERT_TRUE(OpenClipboard(nullptr));
  CloseClipboard();  // no change
  t::Pump();
  EXPECT_EQ(Count(w, WM_CLIPBOARDUPDATE), 0);
  EXPECT_EQ(GetClipboardSequenceNumber(), before);
  EXPECT_TRUE(SetClipboardText(nullptr, L"x"));
  // WM_CLIPBOARDUPDATE is posted, so it is logged only once the queue is pumped.
  t::Pump();
  EXPECT_EQ(Count(w, WM_CLIPBOARDUPDATE), 1);
  EXPECT_GT(GetClipboardSequenceNumber(), before);
  EXPECT_TRUE(RemoveClipboardFormatListener(w));
  EXPECT_FALSE(RemoveClipboardFormatListener(w));
  SetClipboardText(nullptr, L"y");
  t::Pump();
  // Still the one from before: the second change came after the window was removed.
  EXPECT_EQ(Count(w, WM_CLIPBOARDUPDATE), 1);
  DestroyWindow(w);
}

TEST_F(UserClipboard, RegisteredFormatsHaveNames) {
  UINT f = RegisterClipboardFormatW(L"Sonvera Clip Names");
  // Registered formats get numbers from 0xC000 up, clear of the predefined ones.
  ASSERT_GE(f, 0xC000u);
  WCHAR name[64];
  EXPECT_EQ(GetClipboardFormatNameW(f, name, 64), 18);
  // The name comes back in lower case, whatever the case it was registered with. The result is its
  // length without the terminator, 18 here.
  EXPECT_STREQ(name, L"sonvera clip names");
  // Room for 8 means 7 characters and the terminator, so the name is cut after "sonvera".
  EXPECT_EQ(GetClipboardFormatNameW(f, name, 8), 7);
  EXPECT_STREQ(name, L"sonvera");
  EXPECT_EQ(GetClipboardFormatNameW(CF_TEXT, name, 64), 0);  // predefined formats have none
}

TEST_F(UserClipboard, DropFileBlocksAnswerDragQueries) {
  HGLOBAL h = MakeDropFiles({L"C:\\Music\\one.mp3", L"Z:\\tmp\\zwei \u00FC.ogg"}, POINT{12, 34});
  HDROP d = reinterpret_cast<HDROP>(h);
  // Index 0xFFFFFFFF asks for the number of files. With a real index and no buffer, as in the next
  // call, the answer is the length without the terminator.
  EXPECT_EQ(DragQueryFileW(d, 0xFFFFFFFFu, nullptr, 0), 2u);
  EXPECT_EQ(DragQueryFileW(d, 1, nullptr, 0), 17u);
  WCHAR buf[64];
  EXPECT_EQ(DragQueryFileW(d, 0, buf, 64), 16u);
  EXPECT_STREQ(buf, L"C:\\Music\\one.mp3");
  EXPECT_EQ(DragQueryFileW(d, 0, buf, 4), 3u);  // truncated, terminated
  EXPECT_STREQ(buf, L"C:\\");
  // Two files have indexes 0 and 1, so 2 is the first one past the end.
  EXPECT_EQ(DragQueryFileW(d, 2, buf, 64), 0u);
  POINT pt{};
  EXPECT_TRUE(DragQueryPoint(d, &pt));
  EXPECT_EQ(pt.x, 12);
  EXPECT_EQ(pt.y, 34);
  const auto* df = static_cast<const DROPFILES*>(GlobalLock(h));
  // pFiles is the offset of the path list from the start of the block; the list follows the header
  // directly.
  EXPECT_EQ(df->pFiles, sizeof(DROPFILES));
  EXPECT_TRUE(df->fWide);
  GlobalUnlock(h);
  // Frees the block, so neither h nor d may be used after it.
  DragFinish(d);
  EXPECT_EQ(DragQueryFileW(nullptr, 0xFFFFFFFFu, nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A block whose offset points outside it lists nothing.
  DROPFILES bad{};
  bad.pFiles = 400;
  bad.fWide = TRUE;
  HGLOBAL b = Block(&bad, sizeof bad);
  EXPECT_EQ(DragQueryFileW(reinterpret_cast<HDROP>(b), 0xFFFFFFFFu, nullptr, 0), 0u);
  GlobalFree(b);
}

TEST_F(UserClipboard, FileListsBecomeUriListsAndBack) {
  EXPECT_EQ(PathsToUriList({L"Z:\\tmp\\a b#%.txt", L"Z:\\tmp\\\u00FC"}),
            "file:///tmp/a%20b%23%25.txt\r\nfile:///tmp/%C3%BC\r\n");
  struct Case {
    const char* list;
    std::vector<std::wstring> want;
  };
  // Comment lines, other hosts and other schemes yield no path, while localhost counts as this
  // machine. A bad escape costs only its own line. An escaped zero is refused, since no path can
  // contain one. Bare LF and a last line without an ending are accepted.
  const Case cases[] = {
      {"file:///tmp/a%20b.txt\r\nfile:///tmp/c\r\n", {L"Z:\\tmp\\a b.txt", L"Z:\\tmp\\c"}},
      {"# a comment\nfile://localhost/tmp/x\n", {L"Z:\\tmp\\x"}},
      {"file://otherhost/tmp/x\nhttp://example.org/y\n", {}},
      {"file:///tmp/bad%zz\nfile:///tmp/%C3%BC", {L"Z:\\tmp\\\u00FC"}},
      {"file:///tmp/nul%00\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(UriListToPaths(c.list), c.want);
  }
}

TEST_F(UserClipboard, ContentIsOfferedAsSelectionTargets) {
  UINT priv = RegisterClipboardFormatW(L"Sonvera Test Private");
  UINT pref = RegisterClipboardFormatW(L"Preferred DropEffect");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, WideBlock(L"line1\r\nl\u00E4ne2 \u20AC"));
  SetClipboardData(CF_HDROP, MakeDropFiles({L"Z:\\tmp\\f 1"}));
  // 2 is DROPEFFECT_MOVE, the mark of cut files; it is what makes the x-special/gnome-copied-files
  // target start with "cut".
  DWORD move = 2;
  SetClipboardData(pref, Block(&move, 4));
  SetClipboardData(priv, Block("\x01\x00\x02", 3));
  CloseClipboard();
  std::vector<std::string> targets = ExportTargets();
  for (const char* want : {"UTF8_STRING", "STRING", "text/uri-list", "x-special/gnome-copied-files",
                           "application/x-sonvera-sonvera test private"})
    EXPECT_NE(std::find(targets.begin(), targets.end(), want), targets.end()) << want;
  EXPECT_EQ(std::find(targets.begin(), targets.end(), "image/bmp"), targets.end());
  struct Case {
    const char* target;
    std::string want;
  };
  // Line ends become bare LF. STRING is Latin-1, which has no euro sign, so that becomes "?".
  // Private data keeps its exact length, so the expected string is built with a size: its embedded
  // zero would otherwise end it.
  const Case cases[] = {
      {"UTF8_STRING", "line1\nl\xC3\xA4ne2 \xE2\x82\xAC"},
      {"STRING", "line1\nl\xE4ne2 ?"},
      {"text/uri-list", "file:///tmp/f%201\r\n"},
      {"x-special/gnome-copied-files", "cut\nfile:///tmp/f%201"},
      {"application/x-sonvera-sonvera test private", std::string("\x01\x00\x02", 3)},
  };
  for (const Case& c : cases) {
    std::string bytes;
    EXPECT_TRUE(ExportTarget(c.target, bytes)) << c.target;
    EXPECT_EQ(bytes, c.want) << c.target;
  }
  std::string bytes;
  EXPECT_FALSE(ExportTarget("image/bmp", bytes));
  EXPECT_FALSE(ExportTarget("application/x-sonvera-not set", bytes));
}

TEST_F(UserClipboard, DibsTravelAsBmpFiles) {
  // A 2x1 24-bit DIB: header, then one row padded to 8 bytes.
  std::string dib(40 + 8, '\0');
  uint32_t v40 = 40, w = 2, h = 1;
  uint16_t planes = 1, bits = 24;
  std::memcpy(&dib[0], &v40, 4);
  std::memcpy(&dib[4], &w, 4);
  std::memcpy(&dib[8], &h, 4);
  std::memcpy(&dib[12], &planes, 2);
  std::memcpy(&dib[14], &bits, 2);
  // One byte that isn't zero in the pixels, so that lost or shifted pixel data shows in the
  // comparison.
  dib[40] = '\x11';
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_DIB, Block(dib.data(), dib.size()));
  CloseClipboard();
  std::string bmp;
  ASSERT_TRUE(ExportTarget("image/bmp", bmp));
  // A BMP file is the DIB behind a 14-byte file header.
  ASSERT_EQ(bmp.size(), 14 + dib.size());
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  uint32_t size, offset;
  std::memcpy(&size, &bmp[2], 4);
  std::memcpy(&offset, &bmp[10], 4);
  EXPECT_EQ(size, bmp.size());
  // 14 bytes of file header and 40 of DIB header; a 24-bit image has no palette in between.
  EXPECT_EQ(offset, 54u);
  EXPECT_EQ(bmp.substr(14), dib);
}

// Another program's clipboard, as a bridge sees it.
class FakeBridge : public SelectionBridge {
 public:
  std::map<std::string, std::string> offered;
  int claims = 0;
  int reads = 0;
  bool ours = false;
  // Leaves `offered` in place, so a test can hand the selection back to the other program just by
  // clearing `ours`.
  void Claim() override {
    ++claims;
    ours = true;
  }
  bool ForeignOwner() override { return !ours && !offered.empty(); }
  std::vector<std::string> ForeignTargets() override {
    std::vector<std::string> out;
    for (auto& [k, v] : offered) out.push_back(k);
    return out;
  }
  bool ReadForeign(const std::string& target, std::string& bytes) override {
    // Failed reads count too, so an unchanged number proves the bridge wasn't asked at all.
    ++reads;
    auto it = offered.find(target);
    if (it == offered.end()) return false;
    bytes = it->second;
    return true;
  }
};

TEST_F(UserClipboard, AnotherProgramsSelectionReadsAsFormats) {
  FakeBridge bridge;
  // The private target's name ends in the format's name in lower case, which is how it finds the
  // format registered below. The BMP has 14 bytes of file header before its 40 bytes of content.
  bridge.offered = {{"UTF8_STRING", "a\nb \xE2\x82\xAC"},
                    {"text/uri-list", "file:///tmp/x%20y\r\nfile:///etc/hosts\r\n"},
                    {"application/x-sonvera-sonvera foreign", std::string("\0\1", 2)},
                    {"image/bmp", "BM" + std::string(12, '\0') + std::string(40, '\x07')}};
  SetSelectionBridge(&bridge);
  UINT priv = RegisterClipboardFormatW(L"Sonvera Foreign");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_HDROP));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(priv));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE text = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(Wide(text), L"a\r\nb \u20AC");
  // The same handle, not just equal text: a second read while the clipboard stays open must not
  // fetch the data again.
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), text);  // read once per opening
  HANDLE ansi = GetClipboardData(CF_TEXT);
  ASSERT_NE(ansi, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(ansi)), "a\r\nb \x80");
  GlobalUnlock(ansi);
  HANDLE files = GetClipboardData(CF_HDROP);
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(DropFilesPaths(static_cast<HGLOBAL>(files)), (std::vector<std::wstring>{L"Z:\\tmp\\x y", L"Z:\\etc\\hosts"}));
  HANDLE p = GetClipboardData(priv);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Bytes(p), std::string("\0\1", 2));
  HANDLE dib = GetClipboardData(CF_DIB);  // the file header is gone
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(Bytes(dib), std::string(40, '\x07'));
  // The content belongs to another program, so no window of this one owns it.
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  CloseClipboard();
  // Reading alone must never take the selection away from the other program.
  EXPECT_EQ(bridge.claims, 0);
  // Copying takes the selection; the program's own data is read locally.
  int reads = bridge.reads;
  EXPECT_TRUE(SetClipboardText(nullptr, L"mine"));
  EXPECT_EQ(bridge.claims, 1);
  EXPECT_EQ(ClipboardText(nullptr), L"mine");
  EXPECT_EQ(bridge.reads, reads);
  // Another program taking the selection gives the content back to it,
  // even before the backend's notice arrives.
  bridge.ours = false;
  EXPECT_EQ(ClipboardText(nullptr), L"a\r\nb \u20AC");
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  SelectionLost();  // the late notice changes nothing
  EXPECT_EQ(ClipboardText(nullptr), L"a\r\nb \u20AC");
}

TEST_F(UserClipboard, FilesDroppedFromOutsideArriveAsWmDropFiles) {
  // Covers 100 to 300 on both axes, so (150, 160) lies on the window and (10, 10) does not.
  HWND w = CreateWindowExW(0, t::RecordingClass(), L"drop", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr,
                           nullptr, nullptr, nullptr);
  ExternalDropHandler& h = CurrentExternalDropHandler();
  ExternalDragData data;
  data.hasFiles = true;
  data.files = {L"Z:\\tmp\\a.mp3"};
  POINT at{150, 160};
  // The last argument is the effects the source allows (1 copy, 2 move), and the answer is the one
  // chosen, 0 for none.
  EXPECT_EQ(h.Enter(data, at, MK_LBUTTON, 1), 0u);  // no window accepts files yet
  h.Leave();
  DragAcceptFiles(w, TRUE);
  EXPECT_EQ(FileDropWindowAt(at), w);
  // With both copy and move allowed, a file drop chooses copy.
  EXPECT_EQ(h.Enter(data, at, MK_LBUTTON, 1 | 2), 1u);
  EXPECT_EQ(h.Over(POINT{10, 10}, MK_LBUTTON, 1), 0u);  // off the window
  // The last Over was off the window, so the drop has to go by its own point. No button is passed,
  // since releasing it is what drops.
  EXPECT_EQ(h.Drop(data, at, 0, 1), 1u);
  t::Pump();
  HDROP drop = nullptr;
  {
    // Held only for the search through the log; the drop is examined after it is released.
    std::lock_guard<std::mutex> g(t::LogLock());
    for (const t::Recorded& r : t::Log())
      if (r.hwnd == w && r.msg == WM_DROPFILES) drop = reinterpret_cast<HDROP>(r.wParam);
  }
  ASSERT_NE(drop, nullptr);
  WCHAR buf[64];
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0), 1u);
  DragQueryFileW(drop, 0, buf, 64);
  EXPECT_STREQ(buf, L"Z:\\tmp\\a.mp3");
  POINT pt{};
  DragQueryPoint(drop, &pt);
  POINT client = at;
  ScreenToClient(w, &client);
  // The message carries the point in the window's client coordinates, while the handler was given
  // screen coordinates.
  EXPECT_EQ(pt.x, client.x);
  EXPECT_EQ(pt.y, client.y);
  // Whoever receives WM_DROPFILES frees its block, here the test itself.
  DragFinish(drop);
  DragAcceptFiles(w, FALSE);
  EXPECT_EQ(FileDropWindowAt(at), nullptr);
  DestroyWindow(w);
}

}  // namespace
