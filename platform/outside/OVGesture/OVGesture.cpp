// The gesture manager over the window layer's touch input: each gesture
// object takes its window's procedure over (and gives it back when
// released), reads the WM_TOUCH records and calls its callbacks.

#include "platform/outside/OVGesture/OVGesture.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/user/Backend.h"
#include "platform/win32/user/WinUser.h"

namespace {

class Gesture;

// Windows served by a gesture object (GUI threads only; the lock guards the
// table for windows of several threads).
std::mutex g_lock;
std::map<HWND, Gesture*>& Served() {
  static auto* m = new std::map<HWND, Gesture*>;
  return *m;
}

// Windows whose gesture went while another procedure was set over ours:
// the procedure ours replaced.
std::map<HWND, WNDPROC>& PassedOn() {
  static auto* m = new std::map<HWND, WNDPROC>;
  return *m;
}

Gesture* GestureOf(HWND hwnd) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = Served().find(hwnd);
  return it == Served().end() ? nullptr : it->second;
}

class Registration final : public IOVGestureRegistration {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

LRESULT CALLBACK GestureProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

class Gesture final : public IOVGesture {
 public:
  explicit Gesture(HWND hwnd) : hwnd_(hwnd) {
    std::lock_guard<std::mutex> g(g_lock);
    Served()[hwnd] = this;
  }

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) {
      Detach();
      delete this;
    }
    return n;
  }

  HRESULT SetContacts(int count, int flags) override { return count == 1 && flags == 0 ? S_OK : E_INVALIDARG; }
  HRESULT SetPanOptions(int axes, int inertia, int reserved) override {
    if (axes != 1 || reserved != 0) return E_INVALIDARG;
    return inertia == 0 ? S_OK : E_NOTIMPL;
  }

  HRESULT EnableGesture(int kind, BOOL enable) override {
    if (kind != OVGESTURE_PAN) return E_INVALIDARG;
    if (hwnd_ == nullptr) return E_FAIL;
    const bool on = enable != FALSE;
    if (on == enabled_) return S_OK;
    if (on ? !RegisterTouchWindow(hwnd_, 0) : !UnregisterTouchWindow(hwnd_)) return E_FAIL;
    enabled_ = on;
    // The window's procedure is ours only while the pan is on: a window
    // without it pays nothing per message.
    if (on)
      Hook();
    else {
      EndContact(nullptr);
      Unhook();
    }
    return S_OK;
  }
  BOOL IsGestureEnabled(int kind) override { return kind == OVGESTURE_PAN && enabled_; }

  HRESULT RegisterCallback(int order, IOVGestureCallback* callback, int, IOVGestureRegistration** out) override {
    if (out) *out = nullptr;
    if (callback == nullptr) return E_INVALIDARG;
    if (std::find_if(callbacks_.begin(), callbacks_.end(), [&](auto& e) { return e.second == callback; }) ==
        callbacks_.end()) {
      auto at = std::upper_bound(callbacks_.begin(), callbacks_.end(), order,
                                 [](int o, const auto& e) { return o < e.first; });
      callbacks_.insert(at, {order, callback});
    }
    if (out) *out = new Registration;
    return S_OK;
  }
  HRESULT UnregisterCallback(IOVGestureCallback* callback) override {
    auto it = std::find_if(callbacks_.begin(), callbacks_.end(), [&](auto& e) { return e.second == callback; });
    if (it == callbacks_.end()) return E_INVALIDARG;
    callbacks_.erase(it);
    return S_OK;
  }
  HWND GetWindow() override { return hwnd_; }

  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WNDPROC previous = previous_;
    if (msg == WM_TOUCH && enabled_) {
      const UINT count = LOWORD(wp);
      std::vector<TOUCHINPUT> inputs(count);
      HTOUCHINPUT h = reinterpret_cast<HTOUCHINPUT>(lp);
      if (count > 0 && GetTouchInputInfo(h, count, inputs.data(), sizeof(TOUCHINPUT))) {
        CloseTouchInputHandle(h);
        for (const TOUCHINPUT& in : inputs) Contact(in);
        return 0;
      }
    }
    if (msg == WM_NCDESTROY) Detach(true);
    return previous != nullptr ? CallWindowProcW(previous, hwnd, msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
  }

 private:
  ~Gesture() override = default;

  void Hook() {
    if (previous_ != nullptr || hwnd_ == nullptr) return;
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GestureProc)));
  }

  // The procedure goes back when it is still ours; a window subclassed
  // again since keeps us in its chain (passing everything on).
  void Unhook() {
    if (previous_ == nullptr || hwnd_ == nullptr || !IsWindow(hwnd_)) return;
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd_, GWLP_WNDPROC)) != GestureProc) return;
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    previous_ = nullptr;
  }

  // The window goes (or the object): its procedure is given back when it
  // is still ours.
  void Detach(bool windowGoing = false) {
    if (hwnd_ == nullptr) return;
    HWND hwnd = hwnd_;
    if (IsWindow(hwnd)) {
      Unhook();
      if (enabled_) UnregisterTouchWindow(hwnd);
    }
    {
      std::lock_guard<std::mutex> g(g_lock);
      Served().erase(hwnd);
      // Still in a chain: the procedure passes on to the one we replaced.
      if (previous_ != nullptr && !windowGoing && IsWindow(hwnd)) PassedOn()[hwnd] = previous_;
    }
    previous_ = nullptr;
    enabled_ = false;
    hwnd_ = nullptr;
    callbacks_.clear();
  }

  void Fire(int phase) {
    // A callback may unregister itself (or others) meanwhile.
    auto copy = callbacks_;
    for (auto& [order, cb] : copy) {
      (void)order;
      if (std::find(callbacks_.begin(), callbacks_.end(), std::make_pair(order, cb)) == callbacks_.end()) continue;
      cb->OnPan(0, 0, &delta_, phase);
    }
  }

  void Contact(const TOUCHINPUT& in) {
    const POINT at{TOUCH_COORD_TO_PIXEL(in.x), TOUCH_COORD_TO_PIXEL(in.y)};
    if (in.dwFlags & TOUCHEVENTF_DOWN) {
      if (tracking_) return;  // one finger pans
      tracking_ = true;
      panning_ = false;
      id_ = in.dwID;
      down_ = last_ = at;
      return;
    }
    if (!tracking_ || in.dwID != id_) return;
    if (in.dwFlags & TOUCHEVENTF_MOVE) {
      if (!panning_) {
        if (std::abs(at.x - down_.x) <= GetSystemMetrics(SM_CXDRAG) &&
            std::abs(at.y - down_.y) <= GetSystemMetrics(SM_CYDRAG))
          return;
        panning_ = true;
        origin_ = last_ = at;
        delta_ = OVGesturePanDelta{};
        Fire(OVGESTURE_PHASE_BEGIN);
        return;
      }
      delta_.dy = at.y - origin_.y;
      delta_.dx = at.x - last_.x;
      last_ = at;
      Fire(OVGESTURE_PHASE_MOVE);
      return;
    }
    if (in.dwFlags & TOUCHEVENTF_UP) EndContact(&at);
  }

  // The contact lifted (at its last point), or the pan was switched off.
  void EndContact(const POINT* at) {
    if (!tracking_) return;
    tracking_ = false;
    if (panning_) {
      panning_ = false;
      delta_.dx = 0;
      Fire(OVGESTURE_PHASE_END);
      return;
    }
    if (at == nullptr) return;
    // A tap: the click a mouse would have made where the finger went down.
    using namespace sonvera::win32::user;
    DeliverMouseMove(down_);
    DeliverMouseButton(VK_LBUTTON, true, down_);
    DeliverMouseButton(VK_LBUTTON, false, down_);
  }

  std::atomic<ULONG> refs_{1};
  HWND hwnd_;
  WNDPROC previous_ = nullptr;
  bool enabled_ = false;
  std::vector<std::pair<int, IOVGestureCallback*>> callbacks_;
  bool tracking_ = false;
  bool panning_ = false;
  DWORD id_ = 0;
  POINT down_{}, origin_{}, last_{};
  OVGesturePanDelta delta_{};
};

LRESULT CALLBACK GestureProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (Gesture* g = GestureOf(hwnd)) return g->Handle(hwnd, msg, wp, lp);
  WNDPROC next = nullptr;
  {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = PassedOn().find(hwnd);
    if (it != PassedOn().end()) {
      next = it->second;
      if (msg == WM_NCDESTROY) PassedOn().erase(it);
    }
  }
  return next != nullptr ? CallWindowProcW(next, hwnd, msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}

class Manager final : public IOVGestureManager {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  BOOL Initialize(int* state) override {
    ready_ = true;
    if (state) *state = 1;
    return TRUE;
  }
  HRESULT CreateGesture(HWND hwnd, IOVGesture** gesture, int flags) override {
    if (gesture == nullptr) return E_POINTER;
    *gesture = nullptr;
    if (!ready_) return E_FAIL;
    if (flags != 1 || !IsWindow(hwnd)) return E_INVALIDARG;
    // One gesture object per window.
    if (GestureOf(hwnd) != nullptr) return E_FAIL;
    *gesture = new Gesture(hwnd);
    return S_OK;
  }

 private:
  ~Manager() override = default;
  std::atomic<ULONG> refs_{1};
  bool ready_ = false;
};

}  // namespace

bool OvGestureCreateManager(IOVGestureManager** manager) {
  if (manager == nullptr) return false;
  *manager = new Manager;
  return true;
}
