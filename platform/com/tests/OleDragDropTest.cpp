// OLE data transfer in one process (headless): data objects, a drag between
// two windows driven by injected mouse and key input, the OLE clipboard,
// and drops from another program routed to registered targets.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/Ole.h"
#include "platform/win32/user/DragDrop.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/WinUser.h"

namespace hl = sonvera::win32::user::headless;
using sonvera::com::HGlobalFormat;

namespace {

// Runs while statics are initialized, before main, so the variable is set before a test creates
// its first window. The last argument 1 overwrites a value inherited from the environment.
const int g_headless = setenv("SONVERA_HEADLESS", "1", 1);

// Empties this thread's queue and returns at once when nothing is left. It does not wait, so it
// suits messages that are already queued, not ones another thread will post later.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Returns a block that the caller owns until Put hands it on. The size and the copy both count one
// character more than the string, 5 for "eins", because GetText reads up to the terminating null.
HGLOBAL Text(const std::wstring& s) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (s.size() + 1) * sizeof(wchar_t));
  std::wmemcpy(static_cast<wchar_t*>(GlobalLock(h)), s.c_str(), s.size() + 1);
  GlobalUnlock(h);
  return h;
}

// The TRUE passes ownership of the block to the data object, so a caller must not free or reuse h
// after a successful call. A failed ASSERT_EQ leaves only this helper; the calling test runs on.
void Put(IDataObject* d, CLIPFORMAT cf, HGLOBAL h) {
  FORMATETC f = HGlobalFormat(cf);
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = h;
  ASSERT_EQ(d->SetData(&f, &m, TRUE), S_OK);
}

std::wstring GetText(IDataObject* d) {
  FORMATETC f = HGlobalFormat(CF_UNICODETEXT);
  STGMEDIUM m{};
  if (d->GetData(&f, &m) != S_OK) return L"<none>";
  std::wstring s(static_cast<const wchar_t*>(GlobalLock(m.hGlobal)));
  GlobalUnlock(m.hGlobal);
  ReleaseStgMedium(&m);
  return s;
}

// Reads the count without changing it: an object held by the test alone goes from 1 to 2 and back,
// and Release returns 1.
ULONG Refs(IUnknown* u) {
  u->AddRef();
  return u->Release();
}

// Puts an OleInitialize and OleUninitialize pair around each test, on the thread that runs it.
// SUCCEEDED also lets S_FALSE pass, which reports a thread that was initialized before. The
// aliases further down reuse this class under other suite names.
class OleFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
  void TearDown() override { OleUninitialize(); }
};

using OleData = OleFixture;

TEST_F(OleData, CacheHandsOutCopiesAndChecksTheFormat) {
  IDataObject* d = nullptr;
  ASSERT_EQ(sonvera::com::CreateDataCache(&d), S_OK);
  Put(d, CF_UNICODETEXT, Text(L"eins"));
  Put(d, CF_HDROP, sonvera::win32::user::MakeDropFiles({L"C:\\a"}));
  Put(d, CF_UNICODETEXT, Text(L"zwei"));  // replaces, keeps its place
  EXPECT_EQ(GetText(d), L"zwei");
  FORMATETC f = HGlobalFormat(CF_UNICODETEXT);
  STGMEDIUM a{}, b{};
  ASSERT_EQ(d->GetData(&f, &a), S_OK);
  ASSERT_EQ(d->GetData(&f, &b), S_OK);
  EXPECT_NE(a.hGlobal, b.hGlobal);  // each caller frees its own
  ReleaseStgMedium(&a);
  ReleaseStgMedium(&b);
  // Releasing is expected to clear the handle in the medium too, not just to free the block.
  EXPECT_EQ(a.hGlobal, nullptr);
  struct Case {
    FORMATETC f;
    HRESULT want;
  };
  // The last three rows ask for the stored text format with one field changed each, so the error
  // code shows which field was rejected: the medium type, then index 0 instead of -1, then the
  // aspect. CF_DIB was never put in, so it fails on the format itself.
  const Case cases[] = {
      {HGlobalFormat(CF_HDROP), S_OK},
      {HGlobalFormat(CF_DIB), DV_E_FORMATETC},
      {FORMATETC{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM}, DV_E_TYMED},
      {FORMATETC{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, 0, TYMED_HGLOBAL}, DV_E_LINDEX},
      {FORMATETC{CF_UNICODETEXT, nullptr, DVASPECT_ICON, -1, TYMED_HGLOBAL}, DV_E_DVASPECT},
  };
  for (const Case& c : cases) {
    // QueryGetData takes a pointer to a non-const FORMATETC, so the const row is copied first.
    FORMATETC q = c.f;
    EXPECT_EQ(d->QueryGetData(&q), c.want) << q.cfFormat;
  }
  IEnumFORMATETC* e = nullptr;
  ASSERT_EQ(d->EnumFormatEtc(DATADIR_GET, &e), S_OK);
  FORMATETC got[3];
  ULONG n = 0;
  // Three calls of Put left two entries, because the second text replaced the first. Asking for 3
  // therefore yields 2 and S_FALSE, with the text still in front of the file list.
  EXPECT_EQ(e->Next(3, got, &n), S_FALSE);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(got[0].cfFormat, CF_UNICODETEXT);
  EXPECT_EQ(got[1].cfFormat, CF_HDROP);
  EXPECT_EQ(got[1].tymed, static_cast<DWORD>(TYMED_HGLOBAL));
  // The enumerator now stands at its end, so even a request for one entry comes back short.
  EXPECT_EQ(e->Next(1, got, &n), S_FALSE);
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Skip(1), S_OK);
  // After Reset and Skip(1) the next entry is the second one, CF_HDROP. The count pointer may be
  // null here because a single element is requested.
  EXPECT_EQ(e->Next(1, got, nullptr), S_OK);
  EXPECT_EQ(got[0].cfFormat, CF_HDROP);
  e->Release();
  EXPECT_EQ(d->EnumFormatEtc(DATADIR_SET, &e), E_NOTIMPL);
  // A count of zero shows that neither the enumerator nor the media handed out above still hold
  // the object.
  EXPECT_EQ(d->Release(), 0u);
}

// A target that records its calls and wants MOVE, or COPY with Ctrl
// (or refuses everything).
class Target : public IDropTarget {
 public:
  explicit Target(std::string name, bool refuse = false) : name_(std::move(name)), refuse_(refuse) {}
  // Must be set before the target receives a call: Note and DragLeave write through it without a
  // null check.
  std::vector<std::string>* log = nullptr;
  std::wstring droppedText;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IDropTarget) {
      *out = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Counting starts at 1 for the test's own reference, so a registered target shows 2 and a
  // revoked one 1 again.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the test's stack
  // Choose narrows *effect before Note runs, so the log holds the answer given to the drag loop
  // and not the effects that were offered.
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* d, DWORD keys, POINTL pt, DWORD* effect) override {
    data_ = d;
    Note("enter", keys, pt, Choose(keys, effect));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD* effect) override {
    Note("over", keys, pt, Choose(keys, effect));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    log->push_back(name_ + ":leave");
    return S_OK;
  }
  // Unlike DragEnter and DragOver this does not call Choose. The effect is logged as it arrives,
  // which lets the tests check what the caller passes to a drop.
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* d, DWORD keys, POINTL pt, DWORD* effect) override {
    droppedText = GetText(d);
    Note("drop", keys, pt, *effect);
    return S_OK;
  }
  ULONG refs() const { return refs_; }

 private:
  // On entry *effect holds the allowed effects, and the answer is their overlap with the wish.
  // With copy and move allowed (3) and Ctrl held, 3 & 1 gives 1. With only copy allowed and no
  // Ctrl, 1 & 2 gives 0, so no drop is possible.
  DWORD Choose(DWORD keys, DWORD* effect) {
    DWORD want = refuse_ ? DROPEFFECT_NONE : (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    *effect &= want;
    return *effect;
  }
  // Builds the entries the tests compare literally, such as "B:over+ctrl@410,100=1": name, call,
  // Ctrl mark, position and effect as a number. A change of this format breaks the expected logs
  // in both drag tests.
  void Note(const char* what, DWORD keys, POINTL pt, DWORD effect) {
    std::string s = name_ + ":" + what + (keys & MK_CONTROL ? "+ctrl" : "") + "@" + std::to_string(pt.x) + "," +
                    std::to_string(pt.y) + "=" + std::to_string(effect);
    log->push_back(s);
  }
  std::string name_;
  bool refuse_;
  std::atomic<ULONG> refs_{1};
  IDataObject* data_ = nullptr;
};

// A source that plays a script of input, one step each time it is asked,
// and answers as the default source does: Escape cancels, releasing the
// left button drops.
class ScriptedSource : public IDropSource {
 public:
  std::vector<std::function<void()>> steps;
  std::vector<DWORD> feedback;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants because the object lives on the test's stack and is never freed by
  // Release.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // The tests on escape and the button come before the next step, so the result of a step is seen
  // at a later question. The step that releases the button still returns S_OK; the drop is
  // answered once keys arrives without MK_LBUTTON. After an escape, the rest of the script stays
  // unplayed.
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
    if (next_ < steps.size()) steps[next_++]();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
    feedback.push_back(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }

 private:
  size_t next_ = 0;
};

// The window class is registered on the first call only, as a second registration under the same
// name would fail. WS_POPUP gives a window without a frame, so the given rectangle is also its
// client area.
HWND Top(int x, int y, int w, int h) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"SonveraOleTestWindow";
    RegisterClassExW(&wc);
    registered = true;
  }
  return CreateWindowExW(0, L"SonveraOleTestWindow", L"", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                         nullptr, nullptr);
}

using OleDrag = OleFixture;

TEST_F(OleDrag, RegistrationErrors) {
  Target t("t");
  std::vector<std::string> log;
  t.log = &log;
  HWND w = Top(0, 0, 50, 50);
  EXPECT_EQ(RegisterDragDrop(reinterpret_cast<HWND>(0x4321), &t), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(RegisterDragDrop(w, nullptr), E_INVALIDARG);
  EXPECT_EQ(RevokeDragDrop(w), DRAGDROP_E_NOTREGISTERED);
  EXPECT_EQ(RegisterDragDrop(w, &t), S_OK);
  // Registration takes a reference of its own, which RevokeDragDrop gives back below.
  EXPECT_EQ(t.refs(), 2u);
  EXPECT_EQ(RegisterDragDrop(w, &t), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(RevokeDragDrop(w), S_OK);
  EXPECT_EQ(t.refs(), 1u);
  HRESULT other = S_OK;
  // The window was revoked just before, so the error comes from the uninitialized thread and not
  // from an existing registration. The join makes it valid to read the result afterwards.
  std::thread([&] { other = RegisterDragDrop(w, &t); }).join();  // a thread without OleInitialize
  EXPECT_EQ(other, E_OUTOFMEMORY);
  DWORD effect = 7;
  EXPECT_EQ(DoDragDrop(nullptr, nullptr, DROPEFFECT_COPY, &effect), E_INVALIDARG);
  DestroyWindow(w);
}

struct DragCase {
  const char* name;
  // Mask of the effects the source allows; it is passed to DoDragDrop and limits what Choose can
  // return.
  DWORD ok;
  bool refuse;
  std::vector<std::function<void()>> script;  // one input per question to the source
  HRESULT wantResult;
  DWORD wantEffect;
  std::vector<std::string> wantLog;
};

TEST_F(OleDrag, DragBetweenWindowsCallsTheTargetsInOrder) {
  // Source window left, targets B and C right; the drag starts with the
  // left button down in the source.
  HWND a = Top(0, 0, 200, 200);
  // The windows leave gaps: B spans x 300 to 499 and C 600 to 799, while the source ends at 199. A
  // release at x = 250 thus falls on no window, which the last case relies on.
  HWND b = Top(300, 0, 200, 200);
  HWND c = Top(600, 0, 200, 200);
  // Gives the injected Ctrl and Escape keys a focus window to go to.
  SetActiveWindow(a);
  SetFocus(a);
  // In the first case the move to 50,50 stays over the source window, which has no target, so
  // nothing is logged. The move to 400,100 enters B with 2 (move), pressing Ctrl turns it into 1
  // (copy), and letting go brings 2 back for the drop. Where the agreed effect is 0, the release
  // leads to DragLeave and a cancelled result instead of Drop.
  const DragCase cases[] = {
      {"move, then copy with ctrl, dropped as move", DROPEFFECT_COPY | DROPEFFECT_MOVE, false,
       {[] { hl::MouseMove(50, 50); }, [] { hl::MouseMove(400, 100); }, [] { hl::MouseMove(410, 100); }, [] { hl::Key(VK_CONTROL, true); }, [] { hl::Key(VK_CONTROL, false); }, [] { hl::MouseButton(VK_LBUTTON, false, 410, 100); }},
       DRAGDROP_S_DROP, DROPEFFECT_MOVE,
       {"B:enter@400,100=2", "B:over@410,100=2", "B:over+ctrl@410,100=1", "B:over@410,100=2",
        "B:drop@410,100=2"}},
      {"ctrl held at the drop copies", DROPEFFECT_COPY | DROPEFFECT_MOVE, false,
       {[] { hl::MouseMove(400, 100); }, [] { hl::Key(VK_CONTROL, true); }, [] { hl::MouseButton(VK_LBUTTON, false, 400, 100); }},
       DRAGDROP_S_DROP, DROPEFFECT_COPY, {"B:enter@400,100=2", "B:over+ctrl@400,100=1", "B:drop+ctrl@400,100=1"}},
      {"from one target to the next", DROPEFFECT_MOVE, false,
       {[] { hl::MouseMove(400, 100); }, [] { hl::MouseMove(700, 100); }, [] { hl::MouseButton(VK_LBUTTON, false, 700, 100); }},
       DRAGDROP_S_DROP, DROPEFFECT_MOVE, {"B:enter@400,100=2", "B:leave", "C:enter@700,100=2", "C:drop@700,100=2"}},
      {"escape cancels", DROPEFFECT_MOVE, false,
       {[] { hl::MouseMove(400, 100); }, [] { hl::Key(VK_ESCAPE, true); }, [] { hl::Key(VK_ESCAPE, false); }, [] { hl::MouseButton(VK_LBUTTON, false, 400, 100); }},
       DRAGDROP_S_CANCEL, DROPEFFECT_NONE, {"B:enter@400,100=2", "B:leave"}},
      {"an effect the source does not allow is no drop", DROPEFFECT_COPY, false,
       {[] { hl::MouseMove(400, 100); }, [] { hl::MouseButton(VK_LBUTTON, false, 400, 100); }},
       DRAGDROP_S_CANCEL, DROPEFFECT_NONE, {"B:enter@400,100=0", "B:leave"}},
      {"a refusing target gets no drop", DROPEFFECT_COPY | DROPEFFECT_MOVE, true,
       {[] { hl::MouseMove(400, 100); }, [] { hl::MouseButton(VK_LBUTTON, false, 400, 100); }},
       DRAGDROP_S_CANCEL, DROPEFFECT_NONE, {"B:enter@400,100=0", "B:leave"}},
      {"released over no target", DROPEFFECT_MOVE, false,
       {[] { hl::MouseMove(400, 100); }, [] { hl::MouseMove(250, 100); }, [] { hl::MouseButton(VK_LBUTTON, false, 250, 100); }},
       DRAGDROP_S_CANCEL, DROPEFFECT_NONE, {"B:enter@400,100=2", "B:leave"}},
  };
  for (const DragCase& dc : cases) {
    SCOPED_TRACE(dc.name);
    std::vector<std::string> log;
    Target tb("B", dc.refuse), tc("C", dc.refuse);
    tb.log = tc.log = &log;
    ASSERT_EQ(RegisterDragDrop(b, &tb), S_OK);
    ASSERT_EQ(RegisterDragDrop(c, &tc), S_OK);
    IDataObject* data = nullptr;
    sonvera::com::CreateDataCache(&data);
    Put(data, CF_UNICODETEXT, Text(L"dragged"));
    hl::MouseMove(100, 100);
    // The button has to be down before DoDragDrop starts, since ScriptedSource answers with a drop
    // as soon as it is asked without MK_LBUTTON. Pump then clears the messages of the press out of
    // the queue.
    hl::MouseButton(VK_LBUTTON, true, 100, 100);
    Pump();
    ScriptedSource source;
    source.steps = dc.script;
    // Starts with a value no case expects, so the check also proves that DoDragDrop writes the
    // effect when the drag is cancelled.
    DWORD effect = 0xFF;
    HRESULT hr = DoDragDrop(data, &source, dc.ok, &effect);
    EXPECT_EQ(hr, dc.wantResult);
    EXPECT_EQ(effect, dc.wantEffect);
    EXPECT_EQ(log, dc.wantLog);
    if (dc.wantResult == DRAGDROP_S_DROP) {
      // The first letter of the last log entry names the window that took the drop:
      // "C:drop@700,100=2" selects tc.
      EXPECT_EQ((dc.wantLog.back()[0] == 'B' ? tb : tc).droppedText, L"dragged");
    }
    EXPECT_FALSE(source.feedback.empty());
    EXPECT_EQ(GetCapture(), nullptr);
    hl::Key(VK_CONTROL, false);  // a case may end with Ctrl held
    Pump();
    // Both targets end with this round of the loop, so their registrations must go first. It also
    // frees the windows for the next case.
    RevokeDragDrop(b);
    RevokeDragDrop(c);
    EXPECT_EQ(tb.refs(), 1u);  // the loop let every reference go
    // Zero means that the drag loop and the targets kept no reference to the data.
    EXPECT_EQ(data->Release(), 0u);
  }
  DestroyWindow(a);
  DestroyWindow(b);
  DestroyWindow(c);
}

TEST_F(OleDrag, DropsFromAnotherProgramReachRegisteredTargetsOnTheirThread) {
  HWND b = Top(300, 0, 200, 200);
  HWND files = Top(600, 0, 200, 200);
  // This window takes files through WM_DROPFILES and has no IDropTarget, so the second half of the
  // test covers the other way of delivery.
  DragAcceptFiles(files, TRUE);
  std::vector<std::string> log;
  Target tb("B");
  tb.log = &log;
  ASSERT_EQ(RegisterDragDrop(b, &tb), S_OK);
  sonvera::win32::user::ExternalDragData drag;
  // The drag offers text and files at once: the registered target reads the text, the other window
  // gets the path.
  drag.hasText = true;
  drag.text = L"von au\u00DFen";
  drag.hasFiles = true;
  drag.files = {L"Z:\\tmp\\x.mp3"};
  // The backend's event thread calls the handler; this thread pumps.
  std::atomic<bool> done{false};
  // These are plain variables written by the backend thread, so they may be read only after the
  // join. The 9 matches no expected effect and would reveal a call that never returned a result.
  DWORD overB = 9, dropped = 9, overFiles = 9, droppedFiles = 9;
  std::thread backend([&] {
    auto& h = sonvera::win32::user::CurrentExternalDropHandler();
    h.Enter(drag, POINT{400, 50}, MK_LBUTTON, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    overB = h.Over(POINT{410, 50}, MK_LBUTTON, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    // The key state is 0 because the button is already up when a drop arrives.
    dropped = h.Drop(drag, POINT{410, 50}, 0, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    h.Enter(drag, POINT{700, 50}, MK_LBUTTON, DROPEFFECT_COPY);
    overFiles = h.Over(POINT{710, 50}, MK_LBUTTON, DROPEFFECT_COPY);
    droppedFiles = h.Drop(drag, POINT{710, 50}, 0, DROPEFFECT_COPY);
    done = true;
  });
  HDROP hdrop = nullptr;
  // Both conditions are needed, as WM_DROPFILES may be taken from the queue after the handler's
  // last call has returned. With waits of at most 5 ms, 2000 rounds limit the idle time to about
  // 10 s.
  for (int i = 0; i < 2000 && !(done && hdrop); ++i) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      // The handle travels in wParam. It is kept here so that the path can be read after the loop,
      // and DragFinish then frees it.
      if (m.message == WM_DROPFILES && m.hwnd == files) hdrop = reinterpret_cast<HDROP>(m.wParam);
      DispatchMessageW(&m);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  backend.join();
  EXPECT_EQ(log, (std::vector<std::string>{"B:enter@400,50=2", "B:over@410,50=2", "B:drop@410,50=2"}));
  EXPECT_EQ(overB, DROPEFFECT_MOVE);
  EXPECT_EQ(dropped, DROPEFFECT_MOVE);
  EXPECT_EQ(tb.droppedText, L"von au\u00DFen");
  EXPECT_EQ(overFiles, DROPEFFECT_COPY);
  EXPECT_EQ(droppedFiles, DROPEFFECT_COPY);
  ASSERT_NE(hdrop, nullptr);
  WCHAR path[64];
  DragQueryFileW(hdrop, 0, path, 64);
  EXPECT_STREQ(path, L"Z:\\tmp\\x.mp3");
  DragFinish(hdrop);
  RevokeDragDrop(b);
  DestroyWindow(b);
  DestroyWindow(files);
}

using OleClipboard = OleFixture;

TEST_F(OleClipboard, FormatsAreRenderedFromTheObjectUntilItIsFlushed) {
  IDataObject* d = nullptr;
  sonvera::com::CreateDataCache(&d);
  // Registered formats have ids from 0xC000 to 0xFFFF, so the casts to the 16-bit CLIPFORMAT lose
  // nothing.
  UINT priv = RegisterClipboardFormatW(L"Sonvera Ole Private");
  Put(d, CF_UNICODETEXT, Text(L"ole text"));
  // Exactly three bytes without a terminator, so this block must be compared by length and not as
  // a string.
  HGLOBAL p = GlobalAlloc(GMEM_MOVEABLE, 3);
  std::memcpy(GlobalLock(p), "abc", 3);
  GlobalUnlock(p);
  Put(d, static_cast<CLIPFORMAT>(priv), p);
  ASSERT_EQ(OleSetClipboard(d), S_OK);
  EXPECT_EQ(OleIsCurrentClipboard(d), S_OK);
  EXPECT_GT(Refs(d), 1u);  // the clipboard keeps it
  EXPECT_TRUE(IsClipboardFormatAvailable(priv));
  // CF_TEXT was never put into the object; the clipboard offers it as a conversion of the Unicode
  // text.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  // Fetched before the flush and used again after it, to show that the same clipboard object works
  // in both states.
  IDataObject* clip = nullptr;
  ASSERT_EQ(OleGetClipboard(&clip), S_OK);
  EXPECT_EQ(GetText(clip), L"ole text");
  FORMATETC f = HGlobalFormat(static_cast<CLIPFORMAT>(priv));
  EXPECT_EQ(clip->QueryGetData(&f), S_OK);
  FORMATETC dib = HGlobalFormat(CF_DIB);
  EXPECT_EQ(clip->QueryGetData(&dib), DV_E_FORMATETC);
  ASSERT_EQ(OleFlushClipboard(), S_OK);
  // Flushing leaves the data on the clipboard and drops the reference to the object, so the test's
  // own is the last.
  EXPECT_EQ(Refs(d), 1u);
  EXPECT_EQ(OleIsCurrentClipboard(d), S_FALSE);
  STGMEDIUM m{};
  ASSERT_EQ(clip->GetData(&f, &m), S_OK);  // still there after the flush
  EXPECT_EQ(std::memcmp(GlobalLock(m.hGlobal), "abc", 3), 0);
  GlobalUnlock(m.hGlobal);
  ReleaseStgMedium(&m);
  clip->Release();

  // Set again, then someone else copies: the object is let go.
  ASSERT_EQ(OleSetClipboard(d), S_OK);
  EXPECT_GT(Refs(d), 1u);
  EXPECT_TRUE(sonvera::win32::user::SetClipboardText(nullptr, L"other"));
  // The messages caused by the change of owner have to be handled before the count is checked.
  Pump();
  EXPECT_EQ(Refs(d), 1u);
  // A null object empties the clipboard, so the text set just above is gone as well.
  EXPECT_EQ(OleSetClipboard(nullptr), S_OK);
  EXPECT_EQ(CountClipboardFormats(), 0);
  EXPECT_EQ(d->Release(), 0u);
}

}  // namespace
