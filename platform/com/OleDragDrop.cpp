// OLE drag and drop: registration of targets, the DoDragDrop loop, and
// drops from other programs routed to registered targets.

#include <map>
#include <memory>
#include <mutex>

#include "platform/com/Ole.h"
#include "platform/win32/user/DragDrop.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"
#include "platform/win32/user/WinUser.h"

namespace {

using sonvera::win32::user::ExternalDragData;
using sonvera::win32::user::ExternalDropHandler;

// A hidden window per thread that runs calls for that thread (targets of
// drops coming from another program's drag are called on their own thread).
const UINT kRunCall = WM_USER + 0x4F1;
const wchar_t kRelayClass[] = L"SonveraOleRelay";
const wchar_t kTrackerClass[] = L"SonveraOleDragTracker";

// Lets one window message carry a lambda of whatever type: the sender wraps it in CallOf and
// RelayProc knows just Run.
struct Call {
  virtual ~Call() = default;
  virtual void Run() = 0;
};
template <typename F>
struct CallOf : Call {
  explicit CallOf(F f) : f_(std::move(f)) {}
  void Run() override { f_(); }
  F f_;
};

// A window procedure runs on the thread that created the window, and that is what moves the call
// over to the target's thread.
LRESULT CALLBACK RelayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kRunCall) {
    reinterpret_cast<Call*>(lParam)->Run();
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Both OleInitialize and DoDragDrop come through here, so a drag can start whichever ran first;
// call_once keeps the classes from being registered twice.
void RegisterClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RelayProc;
    wc.lpszClassName = kRelayClass;
    RegisterClassExW(&wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kTrackerClass;
    RegisterClassExW(&wc);
  });
}

// Counts the successful OleInitialize calls of this thread. RegisterDragDrop refuses to work while
// it is zero.
thread_local int t_oleInits = 0;
// Created by the thread's first RegisterDragDrop and shared by its later ones. It is per thread
// because a window can be destroyed only by the thread that made it.
thread_local HWND t_relay = nullptr;

// The registry's entry owns one reference to `target`. Copying the struct does not add one, so
// TargetAt calls AddRef itself.
struct Registration {
  IDropTarget* target = nullptr;
  HWND relay = nullptr;  // the registering thread's
};

// Guards the registry below, which threads share.
std::mutex g_lock;
std::map<HWND, Registration>& Registry() {
  static auto* m = new std::map<HWND, Registration>;
  return *m;
}

// The registered target at a screen point: the window there or its nearest
// registered ancestor. The target comes back with a reference.
HWND TargetAt(POINT pt, Registration* out) {
  std::lock_guard<std::mutex> g(g_lock);
  auto& reg = Registry();
  for (auto it = reg.begin(); it != reg.end();) {  // windows destroyed without RevokeDragDrop
    if (!IsWindow(it->first)) {
      it->second.target->Release();
      it = reg.erase(it);
    } else {
      ++it;
    }
  }
  // A child without a target of its own falls back to its parent, so registering a top-level
  // window covers the children in it.
  for (HWND h = WindowFromPoint(pt); h; h = GetParent(h)) {
    auto it = reg.find(h);
    if (it != reg.end()) {
      *out = it->second;
      // Taken under the lock, so a RevokeDragDrop on another thread can't free the target before
      // the caller uses it.
      out->target->AddRef();
      return h;
    }
  }
  return nullptr;
}

// Mouse messages carry the buttons, Shift and Control in wParam but not Alt, so Alt is read from
// the keyboard state. A negative GetKeyState means the key is down.
DWORD MouseKeyState(WPARAM wParam) {
  DWORD keys = static_cast<DWORD>(wParam) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL);
  if (GetKeyState(VK_MENU) < 0) keys |= MK_ALT;
  return keys;
}

// Used where no mouse message gives the state: at the start of a drag and for the modifiers after
// a key press.
DWORD CurrentKeyState() {
  DWORD keys = 0;
  if (GetKeyState(VK_LBUTTON) < 0) keys |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) keys |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) < 0) keys |= MK_MBUTTON;
  if (GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
  if (GetKeyState(VK_MENU) < 0) keys |= MK_ALT;
  return keys;
}

POINTL ToPointl(POINT p) { return POINTL{p.x, p.y}; }

// Follows the pointer over the registered targets for one drag.
class Tracker {
 public:
  // Neither pointer gets a reference, so both must outlive the tracker. At most one place is
  // current at a time: a registered target, another program (external_), or nothing.
  Tracker(IDataObject* data, DWORD ok, sonvera::win32::user::ExternalDragSource* outside)
      : data_(data), ok_(ok), outside_(outside) {}
  ~Tracker() { Release(); }

  // Enter, over or leave-and-enter for the pointer at pt; the effect the
  // target wants (limited to the allowed ones).
  DWORD Move(POINT pt, DWORD keys) {
    // Filled in only when TargetAt returns a window.
    Registration r;
    HWND h = TargetAt(pt, &r);
    // A window of this process that is not registered also gives a null `h`, but WindowFromPoint
    // then finds it and the pointer doesn't count as outside.
    if (!h && outside_ && !WindowFromPoint(pt)) {
      // Over another program: the backend carries the drag there.
      if (window_) Leave();
      external_ = true;
      effect_ = outside_->Over(pt, keys) & ok_;
      return effect_;
    }
    // Back over this process: the other program is told once, before any target here is entered.
    if (external_) {
      outside_->Leave();
      external_ = false;
      effect_ = DROPEFFECT_NONE;
    }
    if (h != window_) {
      // The old target hears DragLeave before the new one hears DragEnter. With no old target this
      // does nothing.
      Leave();
      if (h) {
        window_ = h;
        target_ = r.target;  // the reference TargetAt took
        // The effect goes in as everything allowed and comes back as what the target picked.
        effect_ = ok_;
        if (FAILED(target_->DragEnter(data_, keys, ToPointl(pt), &effect_))) effect_ = DROPEFFECT_NONE;
      } else {
        effect_ = DROPEFFECT_NONE;
      }
    } else {
      // TargetAt took a reference again, but target_ already holds one for this window, so the
      // extra one is dropped.
      if (h) r.target->Release();
      if (target_) {
        effect_ = ok_;
        if (FAILED(target_->DragOver(keys, ToPointl(pt), &effect_))) effect_ = DROPEFFECT_NONE;
      }
    }
    // The scroll flag survives although the source never allowed it, because it only tells the
    // source that the target is scrolling. If copy and move are allowed and the target answers
    // link plus scroll, just scroll remains.
    effect_ &= ok_ | DROPEFFECT_SCROLL;
    return effect_;
  }

  void Leave() {
    if (external_) {
      outside_->Leave();
      external_ = false;
    }
    // Release follows, so the target gets one DragLeave, and a repeated Leave has no one left to
    // tell.
    if (target_) target_->DragLeave();
    Release();
  }

  // Drop on the current target; the effect it performed (NONE: it refused).
  DWORD Drop(POINT pt, DWORD keys) {
    if (external_) {
      // Cleared first, so that no Leave can follow the drop.
      external_ = false;
      return outside_->Drop() & ok_;
    }
    if (!target_) return DROPEFFECT_NONE;
    // While hovering the target agreed to nothing allowed, so it gets DragLeave in place of Drop.
    // A target always hears one of the two as its last call.
    if (!(effect_ & ok_)) {
      Leave();
      return DROPEFFECT_NONE;
    }
    DWORD effect = effect_ & ok_;
    // The target may change the effect once more during Drop, hence the second mask on return.
    if (FAILED(target_->Drop(data_, keys, ToPointl(pt), &effect))) effect = DROPEFFECT_NONE;
    Release();
    return effect & ok_;
  }

  DWORD Effect() const { return effect_ & ~DROPEFFECT_SCROLL; }

 private:
  void Release() {
    if (target_) target_->Release();
    target_ = nullptr;
    // Forgetting the window too makes the next Move enter its target afresh, even if it is the
    // same one.
    window_ = nullptr;
  }
  IDataObject* data_;
  DWORD ok_;
  HWND window_ = nullptr;
  IDropTarget* target_ = nullptr;
  DWORD effect_ = DROPEFFECT_NONE;
  sonvera::win32::user::ExternalDragSource* outside_;
  bool external_ = false;
};

// What a data object holds that other programs can take: files and text.
ExternalDragData OutsideDataOf(IDataObject* data) {
  ExternalDragData out;
  FORMATETC f = sonvera::com::HGlobalFormat(CF_HDROP);
  STGMEDIUM m{};
  if (data->GetData(&f, &m) == S_OK) {
    if (m.tymed == TYMED_HGLOBAL) out.files = sonvera::win32::user::DropFilesPaths(m.hGlobal);
    // An object may offer a file list with nothing in it, and that doesn't count as files.
    out.hasFiles = !out.files.empty();
    ReleaseStgMedium(&m);
  }
  f = sonvera::com::HGlobalFormat(CF_UNICODETEXT);
  if (data->GetData(&f, &m) == S_OK) {
    if (m.tymed == TYMED_HGLOBAL && m.hGlobal) {
      const auto* w = static_cast<const wchar_t*>(GlobalLock(m.hGlobal));
      // The block need not end in a zero, so its size limits the search. A 24-byte block holding
      // "hello" has room for 24 / 4 = 6 characters, and wcsnlen stops at 5.
      if (w) out.text.assign(w, wcsnlen(w, GlobalSize(m.hGlobal) / sizeof(wchar_t)));
      GlobalUnlock(m.hGlobal);
      out.hasText = true;
    }
    ReleaseStgMedium(&m);
  }
  return out;
}

// Drops from other programs: registered targets first (called on their
// own thread), windows that accept files otherwise.
class OleExternalHandler : public ExternalDropHandler {
 public:
  DWORD Enter(const ExternalDragData& data, POINT pt, DWORD keys, DWORD allowed) override {
    // Drops whatever an unfinished earlier drag left behind, before data_ is overwritten.
    Reset();
    data_ = MakeData(data);
    drag_ = data;
    return Track(pt, keys, allowed);
  }
  DWORD Over(POINT pt, DWORD keys, DWORD allowed) override { return Track(pt, keys, allowed); }
  void Leave() override { Reset(); }
  DWORD Drop(const ExternalDragData& data, POINT pt, DWORD keys, DWORD allowed) override {
    // IDropTarget expects DragEnter before Drop, so Track enters the target first. The left button
    // is added because a drag normally has it held down.
    if (!data_) {  // a drop without a drag over us first
      data_ = MakeData(data);
      drag_ = data;
      Track(pt, keys | MK_LBUTTON, allowed);
    }
    // Stays NONE if the target's thread can't be reached, so the other program isn't told that a
    // drop took place.
    DWORD effect = DROPEFFECT_NONE;
    if (target_) {
      IDropTarget* t = target_;
      DWORD want = effect_;
      IDataObject* d = data_;
      OnThread(relay_, [&] {
        if (!(want & allowed)) {
          t->DragLeave();
          return;
        }
        effect = want & allowed;
        if (FAILED(t->Drop(d, keys, ToPointl(pt), &effect))) effect = DROPEFFECT_NONE;
      });
      // The reference is dropped and the target forgotten here; otherwise the Reset below would
      // send it a DragLeave after its Drop.
      t->Release();
      target_ = nullptr;
      window_ = nullptr;
    } else if (inDefault_) {
      effect = sonvera::win32::user::DefaultExternalDropHandler().Drop(data, pt, keys, allowed);
      // For the same reason as above: the default handler must not hear Leave after Drop.
      inDefault_ = false;
    }
    Reset();
    return effect & allowed;
  }

 private:
  template <typename F>
  static void OnThread(HWND relay, F f) {
    // The message carries the address of this object as a Call*. The cast to the base has to come
    // before the cast to LPARAM, since RelayProc turns the number straight back into a Call*.
    CallOf<F> call(std::move(f));
    DWORD_PTR result = 0;
    if (relay && IsWindow(relay))
      SendMessageTimeoutW(relay, kRunCall, 0, reinterpret_cast<LPARAM>(static_cast<Call*>(&call)), SMTO_NORMAL, 10000,
                          &result);
  }

  // Rebuilds a data object from the other program's files and text. The caller owns the reference;
  // Reset releases it.
  static IDataObject* MakeData(const ExternalDragData& data) {
    IDataObject* obj = nullptr;
    sonvera::com::CreateDataCache(&obj);
    auto put = [&](CLIPFORMAT cf, HGLOBAL h) {
      if (!h) return;
      FORMATETC f = sonvera::com::HGlobalFormat(cf);
      STGMEDIUM m{};
      m.tymed = TYMED_HGLOBAL;
      m.hGlobal = h;
      // TRUE hands the block over to the cache, so it is not freed here.
      obj->SetData(&f, &m, TRUE);
    };
    if (data.hasFiles) put(CF_HDROP, sonvera::win32::user::MakeDropFiles(data.files));
    if (data.hasText) {
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (data.text.size() + 1) * sizeof(wchar_t));
      std::wmemcpy(static_cast<wchar_t*>(GlobalLock(h)), data.text.c_str(), data.text.size() + 1);
      GlobalUnlock(h);
      put(CF_UNICODETEXT, h);
    }
    return obj;
  }

  DWORD Track(POINT pt, DWORD keys, DWORD allowed) {
    Registration r;
    HWND h = TargetAt(pt, &r);
    // The window alone isn't enough. On the first call over a place without a target both `h` and
    // window_ are null, yet the default handler still has to hear Enter; entered_ is false then
    // and forces it.
    if (!entered_ || h != window_) {
      // Clears entered_ too, so the flag must be set after this call.
      LeaveCurrent();
      entered_ = true;
      if (h) {
        window_ = h;
        target_ = r.target;
        relay_ = r.relay;
        DWORD effect = allowed;
        IDropTarget* t = target_;
        IDataObject* d = data_;
        OnThread(relay_, [&] {
          if (FAILED(t->DragEnter(d, keys, ToPointl(pt), &effect))) effect = DROPEFFECT_NONE;
        });
        effect_ = effect & allowed;
        return effect_;
      }
      inDefault_ = true;
      return effect_ = sonvera::win32::user::DefaultExternalDropHandler().Enter(drag_, pt, keys, allowed);
    }
    if (h) {
      // The surplus reference from TargetAt, as target_ already holds one for this window.
      r.target->Release();
      DWORD effect = allowed;
      IDropTarget* t = target_;
      OnThread(relay_, [&] {
        if (FAILED(t->DragOver(keys, ToPointl(pt), &effect))) effect = DROPEFFECT_NONE;
      });
      return effect_ = effect & allowed;
    }
    return effect_ = sonvera::win32::user::DefaultExternalDropHandler().Over(pt, keys, allowed);
  }

  // Tells whoever is current that the drag has gone and forgets it, but keeps data_, because the
  // drag may just be moving on to another window.
  void LeaveCurrent() {
    if (target_) {
      IDropTarget* t = target_;
      OnThread(relay_, [&] { t->DragLeave(); });
      t->Release();
    } else if (inDefault_) {
      sonvera::win32::user::DefaultExternalDropHandler().Leave();
    }
    target_ = nullptr;
    window_ = nullptr;
    relay_ = nullptr;
    inDefault_ = false;
    entered_ = false;
    effect_ = DROPEFFECT_NONE;
  }

  // Ends the whole drag. The target is told first, while the data object it was given is still
  // alive.
  void Reset() {
    LeaveCurrent();
    if (data_) data_->Release();
    data_ = nullptr;
    drag_ = ExternalDragData{};
  }

  IDataObject* data_ = nullptr;
  // The same content in the form the default handler takes; targets get data_ instead.
  ExternalDragData drag_;
  HWND window_ = nullptr;
  IDropTarget* target_ = nullptr;
  HWND relay_ = nullptr;
  bool inDefault_ = false;
  bool entered_ = false;  // Enter reached a target (or the default handler)
  DWORD effect_ = DROPEFFECT_NONE;
};

}  // namespace

HRESULT OleInitialize(LPVOID reserved) {
  if (reserved) return E_INVALIDARG;
  // A repeated call on a thread answers S_FALSE, which is a success, so it is counted and needs
  // its own OleUninitialize.
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) return hr;
  ++t_oleInits;
  RegisterClasses();
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::user::SetExternalDropHandler(new OleExternalHandler); });
  return hr;
}

void OleUninitialize() {
  // Surplus calls are ignored, so CoUninitialize runs no more often than CoInitializeEx succeeded
  // here.
  if (t_oleInits <= 0) return;
  if (--t_oleInits == 0 && t_relay) {
    DestroyWindow(t_relay);
    t_relay = nullptr;
  }
  CoUninitialize();
}

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target) {
  if (!target) return E_INVALIDARG;
  if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
  if (t_oleInits <= 0) return E_OUTOFMEMORY;  // what Windows answers without OleInitialize
  if (!t_relay || !IsWindow(t_relay))
    t_relay = CreateWindowExW(0, kRelayClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  std::lock_guard<std::mutex> g(g_lock);
  auto& reg = Registry();
  auto it = reg.find(hwnd);
  if (it != reg.end()) {
    if (IsWindow(hwnd)) return DRAGDROP_E_ALREADYREGISTERED;
    it->second.target->Release();
    reg.erase(it);
  }
  // The registry's reference. It is given back by RevokeDragDrop, or by TargetAt once the window
  // is gone.
  target->AddRef();
  reg[hwnd] = Registration{target, t_relay};
  return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd) {
  if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
  IDropTarget* t = nullptr;
  {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = Registry().find(hwnd);
    if (it == Registry().end()) return DRAGDROP_E_NOTREGISTERED;
    t = it->second.target;
    Registry().erase(it);
  }
  // Done after the lock is let go: the last Release may run the target's destructor, and if that
  // called back in here, the lock, which is not recursive, would hang.
  t->Release();
  return S_OK;
}

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect) {
  if (!data || !source || !effect) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  RegisterClasses();
  // The loop's own window holds the capture, so every mouse message of the
  // drag comes here whichever window is under the pointer.
  HWND tracker = CreateWindowExW(WS_EX_TOOLWINDOW, kTrackerClass, L"", WS_POPUP, -32000, -32000, 1, 1, nullptr,
                                 nullptr, nullptr, nullptr);
  SetCapture(tracker);
  sonvera::win32::user::ExternalDragSource* outside = sonvera::win32::user::CurrentExternalDragSource();
  if (outside) {
    ExternalDragData offered = OutsideDataOf(data);
    if (offered.hasFiles || offered.hasText)
      outside->Begin(offered, okEffects);
    else
      outside = nullptr;  // nothing another program could take
  }
  Tracker track(data, okEffects, outside);
  // No mouse message has come yet, so the buttons held at the start are read from the keyboard
  // state.
  DWORD keys = CurrentKeyState();
  POINT pt{};
  GetCursorPos(&pt);
  // The target under the pointer is entered before the source is first asked, so a drop without
  // any movement still has somewhere to go.
  source->GiveFeedback(track.Move(pt, keys));
  BOOL escape = FALSE;
  HRESULT result = DRAGDROP_S_CANCEL;
  // The source is asked after each input message, before the target hears
  // of it: a released button is a drop where the pointer last was.
  bool moved = false;
  for (;;) {
    HRESULT hr = source->QueryContinueDrag(escape, keys);
    if (hr == DRAGDROP_S_DROP) {
      *effect = track.Drop(pt, keys);
      // The source wanted a drop, but if the target refused or did nothing, the caller sees a
      // cancelled drag.
      result = *effect ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
      break;
    }
    if (hr != S_OK) {
      track.Leave();
      // A failure from the source goes back to the caller unchanged; other answers count as a
      // cancel.
      result = FAILED(hr) ? hr : DRAGDROP_S_CANCEL;
      break;
    }
    if (moved) source->GiveFeedback(track.Move(pt, keys));
    moved = false;
    MSG msg;
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // Zero means WM_QUIT, which this loop has now used up. It is posted again so that the
      // program's own message loop ends too.
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      track.Leave();
      result = DRAGDROP_S_CANCEL;
      break;
    }
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.message != WM_MOUSEWHEEL &&
        msg.message != WM_MOUSEHWHEEL) {
      // The message's own screen position is used, since lParam is relative to the tracker window.
      pt = msg.pt;
      keys = MouseKeyState(msg.wParam);
      moved = true;
    } else if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_SYSKEYDOWN ||
               msg.message == WM_SYSKEYUP) {
      if (msg.wParam == VK_ESCAPE && (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)) escape = TRUE;
      // Buttons stay as the last mouse message gave them and the modifiers are read anew. With the
      // left button held (1), pressing Control (8) gives 9; that differs from `keys`, so the
      // target hears DragOver without any movement. Key repeats give 9 again and are not passed
      // on.
      DWORD next = (keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) | (CurrentKeyState() & (MK_SHIFT | MK_CONTROL | MK_ALT));
      moved = next != keys;
      keys = next;
    } else {
      // Timers, painting and the rest still have to reach their windows, or the program would
      // freeze for the length of the drag.
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  if (outside) outside->End();
  // Another window may have taken the capture meanwhile, and then it is not ours to release.
  if (GetCapture() == tracker) ReleaseCapture();
  DestroyWindow(tracker);
  return result;
}
