// OLE drag and drop with other X clients, under Xvfb (the test command
// starts it): a drag out of a window of ours, driven by XTest, drops a file
// list on an XDND target of the test's own; an XDND source of the test's
// own drops a file list on a window registered with RegisterDragDrop.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/Ole.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/user/WinUser.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using Clock = std::chrono::steady_clock;

namespace {

// Selects the real display before main runs, whatever the environment said, so that the windows
// below exist on the X server and other clients can see them.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// The title matters to the drop test, whose client finds the window by it. Each window is 200 by
// 200, so one placed at 100,100 contains the point 150,150.
HWND Top(const wchar_t* title, int x, int y) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = L"SonveraOleX11Test";
    RegisterClassExW(&wc);
    registered = true;
  }
  return CreateWindowExW(0, L"SonveraOleX11Test", title, WS_POPUP | WS_VISIBLE, x, y, 200, 200, nullptr, nullptr,
                         nullptr, nullptr);
}

// Pumps until pred holds or 15 s pass.
bool PumpUntil(const std::function<bool()>& pred, const std::function<void(const MSG&)>& seen = nullptr) {
  auto end = Clock::now() + std::chrono::seconds(15);
  while (Clock::now() < end) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (seen) seen(m);
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    if (pred()) return true;
    // The 10 ms limit matters when the predicate depends on another thread: it is checked again
    // even if no message arrives.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return false;
}

// An XDND target window of another client: accepts copies of
// text/uri-list and reads the list on the drop.
struct XdndTarget {
  // These two are shared while the client thread runs, hence atomic. The plain members below are
  // written by that thread and may be read only after it has been joined.
  std::atomic<bool> ready{false}, stop{false};
  bool sawEnter = false, sawPosition = false, dropped = false;
  std::vector<std::string> types;
  std::string received;

  // Runs on a thread of its own with its own connection, so to the X server it is a separate
  // client. It handles events until stop is set and then destroys its window.
  void Run(int x, int y) {
    Display* d = XOpenDisplay(nullptr);
    auto A = [&](const char* n) { return XInternAtom(d, n, False); };
    ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, 200, 200, 0, 0, 0xFFFFFF);
    // Xlib takes format 32 property data as an array of long, even where long has 64 bits, so the
    // version must not be an int.
    long version = 5;
    XChangeProperty(d, w, A("XdndAware"), XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&version), 1);
    XMapWindow(d, w);
    // Waits until the server has processed the requests above. Only then may ready be set, because
    // the test starts its drag on the strength of it.
    XSync(d, False);
    ready = true;
    ::Window source = 0;
    Atom prop = A("SONVERA_TEST_DROP");
    // Sends a client message to the drag source, with this window in l[0] as XDND requires. Note
    // the parameter order: l2 comes last because only XdndFinished needs it. Fields not set here
    // stay zero.
    auto reply = [&](const char* msg, long l1, long l4, long l2 = 0) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = source;
      e.xclient.message_type = A(msg);
      e.xclient.format = 32;
      e.xclient.data.l[0] = static_cast<long>(w);
      e.xclient.data.l[1] = l1;
      e.xclient.data.l[2] = l2;
      e.xclient.data.l[4] = l4;
      XSendEvent(d, source, False, NoEventMask, &e);
      XFlush(d);
    };
    while (!stop) {
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ClientMessage && e.xclient.message_type == A("XdndEnter")) {
          sawEnter = true;
          source = static_cast<::Window>(e.xclient.data.l[0]);
          Atom type;
          int format;
          unsigned long count = 0, after;
          unsigned char* data = nullptr;
          // Bit 0 of l[1] says that the source has more than three types, which do not fit into
          // the message, so they are read from its XdndTypeList property. The drag in this file
          // offers four and takes this path.
          if ((e.xclient.data.l[1] & 1) &&
              XGetWindowProperty(d, source, A("XdndTypeList"), 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                                 &data) == Success && data) {
            for (unsigned long i = 0; i < count; ++i) {
              char* n = XGetAtomName(d, reinterpret_cast<Atom*>(data)[i]);
              types.push_back(n);
              XFree(n);
            }
            XFree(data);
          }
        } else if (e.type == ClientMessage && e.xclient.message_type == A("XdndPosition")) {
          sawPosition = true;
          // Bit 0 accepts the drop and bit 1 asks for further position messages, together 3. The
          // last value names copy as the one action this target performs.
          reply("XdndStatus", 1 | 2, static_cast<long>(A("XdndActionCopy")));
        } else if (e.type == ClientMessage && e.xclient.message_type == A("XdndDrop")) {
          // The drop message carries a timestamp but no data. The list has to be requested with
          // that time, and it arrives later as a SelectionNotify event.
          XConvertSelection(d, A("XdndSelection"), A("text/uri-list"), prop, w,
                            static_cast<Time>(e.xclient.data.l[2]));
          XFlush(d);
        } else if (e.type == SelectionNotify && e.xselection.property == prop) {
          Atom type;
          int format;
          unsigned long count = 0, after;
          unsigned char* data = nullptr;
          // The True deletes the property once it has been read. The length limit counts units of
          // four bytes, so 1 << 20 allows 4 MiB; for the byte data expected here, count is the
          // length in bytes.
          XGetWindowProperty(d, w, prop, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after, &data);
          if (data) {
            received.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
          }
          dropped = true;
          // Tells the source that the data has been taken and that it was copied. It goes out
          // after the read, since the source may give up the selection once it has this message.
          reply("XdndFinished", 1, 0, static_cast<long>(A("XdndActionCopy")));
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    XDestroyWindow(d, w);
    XCloseDisplay(d);
  }
};

// Answers questions of the drag loop by moving the real pointer with XTest,
// one step per question, then as the default source does.
class XTestSource : public IDropSource {
 public:
  // Borrowed from the test, which opens and closes it; it must be set before the drag starts.
  Display* d = nullptr;
  std::vector<std::function<void()>> steps;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // Runs inside DoDragDrop. The pointer events it creates go through the X server and come back as
  // ordinary input, so a released button shows up in keys at a later question.
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
    if (next_ < steps.size()) {
      // The answer to the last position needs a moment to come back.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      steps[next_++]();
      // XTest requests wait in the client's buffer; without the flush the server might not see the
      // step while the drag loop waits for it.
      XFlush(d);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  size_t next_ = 0;
};

HGLOBAL Text(const std::wstring& s) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (s.size() + 1) * sizeof(wchar_t));
  std::wmemcpy(static_cast<wchar_t*>(GlobalLock(h)), s.c_str(), s.size() + 1);
  GlobalUnlock(h);
  return h;
}

// As the TRUE hands the block over to the data object, the caller must not free it.
void Put(IDataObject* d, CLIPFORMAT cf, HGLOBAL h) {
  FORMATETC f = sonvera::com::HGlobalFormat(cf);
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = h;
  d->SetData(&f, &m, TRUE);
}

TEST(OleX11, DragOutToAnotherClientsXdndTarget) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  HWND ours = Top(L"sonvera-drag-out", 100, 100);
  XdndTarget target;
  std::thread client([&] { target.Run(600, 100); });
  while (!target.ready) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  // A plain bool is enough: the callback that sets it runs on this same thread, inside PumpUntil.
  bool down = false;
  // Let the window appear, then press the button on it (an implicit grab:
  // the motion outside comes to us).
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(ours); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The -1 stands for the screen the pointer is on. The point lies 50 pixels inside the window, so
  // the press that follows lands on it.
  XTestFakeMotionEvent(d, -1, 150, 150, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XFlush(d);
  // The drag may start only after the press has arrived as a message. Otherwise XTestSource could
  // be asked without MK_LBUTTON and answer with a drop at once.
  ASSERT_TRUE(PumpUntil([&] { return down; }, [&](const MSG& m) {
    if (m.message == WM_LBUTTONDOWN) down = true;
  }));
  IDataObject* data = nullptr;
  sonvera::com::CreateDataCache(&data);
  // The space in the name tests the escaping: the target must receive it as %20, in a line that
  // ends with CR and LF.
  std::string host = "/tmp/out file.mp3";
  Put(data, CF_HDROP, sonvera::win32::user::MakeDropFiles({sonvera::win32::HostToMappedPath(host)}));
  Put(data, CF_UNICODETEXT, Text(L"some text"));
  XTestSource source;
  source.d = d;
  // The first move jumps into the target, which spans x 600 to 799, and two small moves follow
  // inside it. They give the exchange of position and status time to finish before the button is
  // released.
  source.steps = {[&] { XTestFakeMotionEvent(d, -1, 650, 150, CurrentTime); },
                  [&] { XTestFakeMotionEvent(d, -1, 660, 160, CurrentTime); },
                  [&] { XTestFakeMotionEvent(d, -1, 662, 160, CurrentTime); },
                  [&] { XTestFakeButtonEvent(d, 1, False, CurrentTime); }};
  DWORD effect = 0;
  HRESULT hr = DoDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
  EXPECT_EQ(hr, DRAGDROP_S_DROP);
  // The source allowed copy and move, but the target accepts copy only, so copy is what remains.
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  // The client thread has to end before its plain members are read below.
  target.stop = true;
  client.join();
  EXPECT_TRUE(target.sawEnter);
  EXPECT_TRUE(target.sawPosition);
  EXPECT_TRUE(target.dropped);
  EXPECT_EQ(target.received, "file:///tmp/out%20file.mp3\r\n");
  // The order is part of the check: the file list comes before the text types, in the order of the
  // two Put calls, and the one Unicode text is offered under three names.
  EXPECT_EQ(target.types, (std::vector<std::string>{"text/uri-list", "UTF8_STRING", "text/plain;charset=utf-8",
                                                    "text/plain"}));
  data->Release();
  XCloseDisplay(d);
  DestroyWindow(ours);
  OleUninitialize();
}

::Window FindByName(Display* d, ::Window w, const std::string& name) {
  char* n = nullptr;
  if (XFetchName(d, w, &n) && n) {
    // The result is kept in a bool because the name has to be freed on both paths.
    bool match = name == n;
    XFree(n);
    if (match) return w;
  }
  ::Window root, parent, *kids = nullptr;
  unsigned count = 0;
  // A zero status means the window could not be queried, and the search treats it as having no
  // match.
  if (!XQueryTree(d, w, &root, &parent, &kids, &count)) return 0;
  ::Window found = 0;
  // Searches depth first and stops at the first match. The whole tree is walked because a window
  // manager may put a top-level window inside a frame of its own.
  for (unsigned i = 0; i < count && !found; ++i) found = FindByName(d, kids[i], name);
  if (kids) XFree(kids);
  return found;
}

// A target that keeps what was dropped on it.
class KeepTarget : public IDropTarget {
 public:
  std::vector<std::string> calls;
  std::vector<std::wstring> files;
  DWORD threadOfDrop = 0;
  // The start value 0xFFFF keeps a drop that never came apart from a drop reported without keys.
  DWORD keysAtEnter = 0, keysAtDrop = 0xFFFF;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants and keep nothing alive: the object sits on the test's stack, so its
  // registration must be revoked before the test returns.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD keys, POINTL, DWORD* e) override {
    keysAtEnter = keys;
    calls.push_back("enter");
    *e &= DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* e) override {
    calls.push_back("over");
    *e &= DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    calls.push_back("leave");
    return S_OK;
  }
  // Copies the paths out while it holds the medium and then releases it, so files stays valid
  // after the data object is gone. If there is no CF_HDROP, the list stays empty and the test's
  // comparison fails.
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* d, DWORD keys, POINTL, DWORD* e) override {
    calls.push_back("drop");
    keysAtDrop = keys;
    threadOfDrop = GetCurrentThreadId();
    FORMATETC f = sonvera::com::HGlobalFormat(CF_HDROP);
    STGMEDIUM m{};
    if (d->GetData(&f, &m) == S_OK) {
      files = sonvera::win32::user::DropFilesPaths(m.hGlobal);
      ReleaseStgMedium(&m);
    }
    *e &= DROPEFFECT_COPY;
    return S_OK;
  }
};

TEST(OleX11, XdndDropFromAnotherClientReachesARegisteredTarget) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  HWND ours = Top(L"sonvera-ole-drop-in", 100, 400);
  KeepTarget target;
  ASSERT_EQ(RegisterDragDrop(ours, &target), S_OK);
  // Atomic because PumpUntil reads it while the client thread runs. The plain finishedOk is
  // written before it and read after the join.
  std::atomic<bool> finished{false};
  bool finishedOk = false;
  std::thread client([&] {
    Display* d = XOpenDisplay(nullptr);
    auto A = [&](const char* n) { return XInternAtom(d, n, False); };
    ::Window root = DefaultRootWindow(d), src = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0), to = 0;
    // The window may not be on the server yet when the thread starts, so the search is repeated
    // for about 5 s, 500 times 10 ms.
    for (int i = 0; i < 500 && !to; ++i) {
      to = FindByName(d, root, "sonvera-ole-drop-in");
      if (!to) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The source must own the selection before it announces the drag, because the receiving side
    // gets the data by converting XdndSelection.
    XSetSelectionOwner(d, A("XdndSelection"), src, CurrentTime);
    auto send = [&](const char* msg, long l1, long l2, long l4) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = to;
      e.xclient.message_type = A(msg);
      e.xclient.format = 32;
      e.xclient.data.l[0] = static_cast<long>(src);
      e.xclient.data.l[1] = l1;
      e.xclient.data.l[2] = l2;
      e.xclient.data.l[4] = l4;
      XSendEvent(d, to, False, NoEventMask, &e);
      XFlush(d);
    };
    std::string uris = "file:///srv/m%C3%BCsik/a.flac\r\n";
    // The top byte of l[1] holds protocol version 5. Bit 0 is clear, so the types are in the
    // message itself, here a single one in l[2].
    send("XdndEnter", 5L << 24, static_cast<long>(A("text/uri-list")), 0);
    // The position is packed as x in the upper and y in the lower 16 bits, in root coordinates.
    // 150,450 lies inside the window, which spans 100 to 299 and 400 to 599.
    send("XdndPosition", 0, (150L << 16) | 450, static_cast<long>(A("XdndActionCopy")));
    bool dropped = false;
    auto end = Clock::now() + std::chrono::seconds(15);
    while (!finished && Clock::now() < end) {
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionRequest) {
          XSelectionRequestEvent& r = e.xselectionrequest;
          // The data goes into a property on the requestor's window first, and the SelectionNotify
          // follows. In the other order the receiver could look for a property that is not there
          // yet.
          XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
          XEvent n{};
          n.xselection.type = SelectionNotify;
          n.xselection.requestor = r.requestor;
          n.xselection.selection = r.selection;
          n.xselection.target = r.target;
          n.xselection.property = r.property;
          n.xselection.time = r.time;
          XSendEvent(d, r.requestor, False, NoEventMask, &n);
          XFlush(d);
        } else if (e.type == ClientMessage && e.xclient.message_type == A("XdndStatus")) {
          // Bit 0 says whether the target would take the drop. The flag makes sure that XdndDrop
          // is sent once, even if several status messages arrive.
          if ((e.xclient.data.l[1] & 1) && !dropped) {
            dropped = true;
            send("XdndDrop", 0, CurrentTime, 0);
          } else if (!dropped) {
            // While the answer is still a refusal, the same position is sent again, which asks the
            // target once more.
            send("XdndPosition", 0, (150L << 16) | 450, static_cast<long>(A("XdndActionCopy")));
          }
        } else if (e.type == ClientMessage && e.xclient.message_type == A("XdndFinished")) {
          finishedOk = e.xclient.data.l[1] & 1;
          finished = true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Closing the connection also destroys the source window, so this must wait until the exchange
    // is finished or the time is up.
    XCloseDisplay(d);
  });
  // The target's methods run on this thread, so it has to keep pumping while the client waits for
  // its answers.
  EXPECT_TRUE(PumpUntil([&] { return finished.load(); }));
  client.join();
  EXPECT_TRUE(finishedOk);
  // Stops the test here if no call came, since front and back need a non-empty vector. The number
  // of "over" calls between the two is left open because it depends on timing.
  ASSERT_FALSE(target.calls.empty());
  EXPECT_EQ(target.calls.front(), "enter");
  EXPECT_EQ(target.calls.back(), "drop");
  EXPECT_EQ(target.threadOfDrop, GetCurrentThreadId());  // called on the registering thread
  // The source asked for a copy: told as Ctrl held, the button down while dragging.
  EXPECT_EQ(target.keysAtEnter, MK_LBUTTON | MK_CONTROL);
  EXPECT_EQ(target.keysAtDrop, MK_CONTROL);
  // The escapes %C3%BC in the URI are the UTF-8 bytes of one letter. The expected path is built
  // from the same bytes, so the check covers both the decoding and the path mapping.
  EXPECT_EQ(target.files, (std::vector<std::wstring>{sonvera::win32::HostToMappedPath("/srv/m\xC3\xBCsik/a.flac")}));
  RevokeDragDrop(ours);
  DestroyWindow(ours);
  OleUninitialize();
}

}  // namespace
