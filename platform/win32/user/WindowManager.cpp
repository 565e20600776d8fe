// The window manager object: the HWND table, classes, queues, the lock,
// and the geometry every other part reads.

#include "platform/win32/user/detail/WindowManager.h"

#include <algorithm>
#include <cwctype>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Wait.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/user/Backend.h"
#include "platform/win32/user/SystemMetrics.h"

namespace sonvera::win32::user {

namespace {
// HWND values are (generation << 16) | slot, like Windows' 16-bit index
// plus uniqueness bits, so a handle that outlived its window never names
// a newer one that took the same slot (until the generation wraps).
constexpr size_t kMaxSlots = 0xFFFF;

// Slot 5 with generation 2 gives 0x00020005. The slot must fit in 16 bits, or it would run into
// the generation.
HWND MakeHandle(size_t slot, WORD generation) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>((static_cast<uint32_t>(generation) << 16) | slot));
}

// Builds the key form of class names; whatever adds to or searches `classes` must use it, or names
// differing in case would miss each other.
std::wstring Lower(const std::wstring& s) {
  std::wstring out = s;
  for (auto& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}
}  // namespace

WindowManager& WindowManager::Get() {
  // Never destroyed: threads may still touch it while the process exits.
  static WindowManager* wm = new WindowManager;
  return *wm;
}

// Builds the two roots of the window tree, the desktop and the parent of message-only windows. The
// raw pointers desktop_ and messageRoot_ stay valid because the table owns both records. The
// desktop is inserted first and so gets slot 1, handle 0x00010001.
WindowManager::WindowManager() {
  slots_.resize(1);  // slot 0 is never used: HWND 0 is "no window"
  generations_.resize(1);
  auto desktop = std::make_shared<Window>();
  desktop->isDesktop = true;
  desktop->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  desktop->proc = DefWindowProcW;
  auto cls = std::make_shared<WindowClass>();
  cls->name = L"#32769";
  cls->system = true;
  cls->proc = DefWindowProcW;
  desktop->cls = cls;
  desktop_ = desktop.get();
  Insert(desktop);
  auto root = std::make_shared<Window>();
  root->isMessageRoot = true;
  root->style = WS_POPUP | WS_CLIPCHILDREN;
  root->proc = DefWindowProcW;
  auto msgCls = std::make_shared<WindowClass>();
  msgCls->name = L"Message";
  msgCls->system = true;
  msgCls->proc = DefWindowProcW;
  root->cls = msgCls;
  messageRoot_ = root.get();
  Insert(root);
  RECT screen = CurrentBackend().ScreenRect();
  desktop_->rcWindow = desktop_->rcClient = screen;
  classes[Lower(msgCls->name)] = msgCls;
  msgCls->atom = static_cast<ATOM>(NewAtom(L"class:message"));
}

// Reuses the most recently freed slot before growing the table. Returns null when the table is
// full, leaving w->hwnd as it was; the highest slot handed out is 0xFFFE.
HWND WindowManager::Insert(std::shared_ptr<Window> w) {
  size_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    if (slots_.size() >= kMaxSlots) return nullptr;
    slot = slots_.size();
    slots_.emplace_back();
    generations_.push_back(1);
  }
  w->hwnd = MakeHandle(slot, generations_[slot]);
  slots_[slot] = std::move(w);
  return slots_[slot]->hwnd;
}

void WindowManager::Remove(Window* w) {
  uintptr_t v = reinterpret_cast<uintptr_t>(w->hwnd);
  size_t slot = v & 0xFFFF;
  if (slot >= slots_.size() || slots_[slot].get() != w) return;
  // Advancing the generation makes old handles to this slot fail in Find. It runs from 1 to 0x7FFF
  // and back to 1, so no handle has generation 0 or exceeds 32 bits.
  generations_[slot] = static_cast<WORD>(generations_[slot] == 0x7FFF ? 1 : generations_[slot] + 1);
  slots_[slot].reset();  // the last Hold() keeps the record alive
  free_.push_back(slot);
}

// Returns a raw pointer that is good only while the lock is held; code that goes on without the
// lock needs Hold to keep the record alive.
Window* WindowManager::Find(HWND hwnd) {
  uintptr_t v = reinterpret_cast<uintptr_t>(hwnd);
  if (v == 0 || v > 0xFFFFFFFFu) return nullptr;
  size_t slot = v & 0xFFFF;
  if (slot >= slots_.size() || !slots_[slot]) return nullptr;
  Window* w = slots_[slot].get();
  // The slot alone is not enough: after reuse it may hold 0x00020005 while the caller still has
  // 0x00010005, and only the full comparison rejects that.
  if (w->hwnd != hwnd || w->destroyed) return nullptr;
  return w;
}

Window* WindowManager::FindOrFail(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Gives null once the window has left the table, so the reference has to be taken before Remove.
// It reads w->hwnd, so `w` must still be a live record.
std::shared_ptr<Window> WindowManager::Hold(Window* w) {
  if (!w) return nullptr;
  size_t slot = reinterpret_cast<uintptr_t>(w->hwnd) & 0xFFFF;
  if (slot < slots_.size() && slots_[slot].get() == w) return slots_[slot];
  return nullptr;
}

std::vector<Window*> WindowManager::WindowsOfThread(DWORD tid) {
  std::vector<Window*> out;
  for (auto& s : slots_)
    if (s && !s->destroyed && s->tid == tid && !s->isDesktop && !s->isMessageRoot) out.push_back(s.get());
  return out;
}

std::shared_ptr<WindowClass> WindowManager::FindClass(LPCWSTR name) {
  if (!name) return nullptr;
  // A small integer in place of a pointer is an atom and must not be read as text. The map is
  // keyed by name, so atoms need a scan.
  if (IS_INTRESOURCE(name)) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    for (auto& [key, cls] : classes)
      if (cls->atom == atom) return cls;
    return nullptr;
  }
  auto it = classes.find(Lower(name));
  return it == classes.end() ? nullptr : it->second;
}

// Returns the same number for the same key. New numbers come from the map's size, 0xC000 for the
// first, so erasing an entry could hand out a number twice. After 16384 keys the range ends at
// 0xFFFF and new ones get 0.
UINT WindowManager::NewAtom(const std::wstring& key) {
  auto it = atoms.find(key);
  if (it != atoms.end()) return it->second;
  UINT next = 0xC000 + static_cast<UINT>(atoms.size());
  if (next > 0xFFFF) return 0;
  atoms[key] = next;
  return next;
}

namespace {
// Ends the thread's window-manager life when the thread exits: its windows
// go away without messages (nobody is left to handle them) and whoever
// waits on a message it was sent gets 0.
struct ThreadQueueHolder {
  std::shared_ptr<Queue> queue;
  ~ThreadQueueHolder() {
    if (queue) WM().ThreadExit(queue);
  }
};
thread_local ThreadQueueHolder t_queue;
}  // namespace

// Creates the thread's queue on first use. That first call takes lock_, which is not recursive, so
// the caller must not already hold it.
std::shared_ptr<Queue> WindowManager::CurrentQueue() {
  if (t_queue.queue) return t_queue.queue;
  auto q = std::make_shared<Queue>();
  q->tid = KernelThreadId();
  {
    std::lock_guard<std::mutex> guard(lock_);
    queues_[q->tid] = q;
  }
  t_queue.queue = q;
  return q;
}

std::shared_ptr<Queue> WindowManager::QueueOfThreadLocked(DWORD tid) {
  auto it = queues_.find(tid);
  if (it == queues_.end() || !it->second->alive) return nullptr;
  return it->second;
}

// Runs from the thread-local holder's destructor. State changes happen under lock_, and the
// waiters are woken after it is released, so the wait hub's mutex is never taken here with lock_
// held.
void WindowManager::ThreadExit(const std::shared_ptr<Queue>& q) {
  std::vector<std::shared_ptr<SentRecord>> orphans;
  {
    std::lock_guard<std::mutex> guard(lock_);
    q->alive = false;
    auto it = queues_.find(q->tid);
    // A thread ID can be reused, so the entry is erased only if it still belongs to this queue.
    if (it != queues_.end() && it->second == q) queues_.erase(it);
    std::vector<Window*> mine = WindowsOfThread(q->tid);
    // Children before parents, so unlinking never leaves a dangling child.
    std::sort(mine.begin(), mine.end(), [](Window* a, Window* b) {
      int da = 0, db = 0;
      for (Window* p = a->parent; p; p = p->parent) ++da;
      for (Window* p = b->parent; p; p = p->parent) ++db;
      return da > db;
    });
    for (Window* w : mine) {
      if (w->destroyed) continue;
      // Children left at this point belong to other threads, since this thread's own deeper
      // windows went first. They stay in the table without a parent and count as invisible.
      for (Window* c : w->children) c->parent = nullptr;
      if (w->parent) {
        auto& sib = w->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
        // Only children of the desktop have a window in the backend; message-only windows and
        // inner children do not.
        if (w->parent == desktop_) CurrentBackend().DestroyTopLevel(w->hwnd);
      }
      if (active == w->hwnd) active = nullptr;
      if (focus == w->hwnd) focus = nullptr;
      if (capture == w->hwnd) capture = nullptr;
      if (w->cls) --w->cls->windows;
      w->destroyed = true;
      // Must come last: without another holder this frees the record, and `w` is then dangling.
      Remove(w);
    }
    for (auto& rec : q->sent) orphans.push_back(rec);
    q->sent.clear();
    q->posted.clear();
    q->input.clear();
    q->timers.clear();
    for (auto& rec : orphans) rec->replied = true;
  }
  WakeWaiters();
}

void WakeWaiters() {
  // Taking the hub orders this wake after any waiter's check of its state.
  { std::lock_guard<std::mutex> hub(WaitHubMutex()); }
  NotifyWaiters();
}

uint64_t NowMs() { return CurrentBackend().NowMs(); }
// Keeps the low 32 bits, so the value wraps after about 49.7 days; compare times by unsigned
// difference.
DWORD MessageTime() { return static_cast<DWORD>(NowMs()); }

// Each rcClient is relative to the parent's client area, so the offsets add up: a child at (10,20)
// in a top-level whose client starts at (100,130) gives (110,150).
POINT ClientOriginOnScreen(const Window* w) {
  POINT p{0, 0};
  for (const Window* x = w; x && !x->isDesktop && !x->isMessageRoot; x = x->parent) {
    p.x += x->rcClient.left;
    p.y += x->rcClient.top;
  }
  return p;
}

RECT WindowRectOnScreen(const Window* w) {
  POINT o = w->parent ? ClientOriginOnScreen(w->parent) : POINT{0, 0};
  RECT r = w->rcWindow;
  r.left += o.x;
  r.right += o.x;
  r.top += o.y;
  r.bottom += o.y;
  return r;
}

// The whole chain up to the desktop must have WS_VISIBLE; a shown child of a hidden parent is not
// visible.
bool IsVisibleLocked(const Window* w) {
  for (const Window* x = w; x; x = x->parent) {
    if (x->isDesktop) return true;
    if (!(x->style & WS_VISIBLE)) return false;
  }
  return false;  // unlinked or message-only
}

// The parent is compared before its style is checked, so a direct parent always counts. The walk
// stops at the first ancestor without WS_CHILD: the desktop is the parent of a top-level, but not
// of a button inside it.
bool IsChildLocked(const Window* parent, const Window* w) {
  if (!parent || !w) return false;
  for (const Window* x = w->parent; x; x = x->parent) {
    if (x == parent) return true;
    if (!(x->style & WS_CHILD)) break;
  }
  return false;
}

bool IsTopLevel(const Window* w) { return w->parent && (w->parent->isDesktop || w->parent->isMessageRoot); }

// A chain that reaches neither root ends at its highest ancestor, so an unlinked window returns
// itself.
Window* TopLevelOf(Window* w) {
  while (w && w->parent && !IsTopLevel(w)) w = w->parent;
  return w;
}

namespace {
bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
// Inside the window's rectangle and, with SetWindowRgn, inside its region.
bool InWindow(const Window* w, POINT p) {
  if (!InRect(w->rcWindow, p)) return false;
  return !w->hasWindowRgn || w->windowRgn.Contains(POINT{p.x - w->rcWindow.left, p.y - w->rcWindow.top});
}
}  // namespace

// The first match wins at each level, so `children` must be ordered front to back. The caller
// holds the lock. A disabled top-level is still found; skipDisabled applies only to children.
Window* WindowFromPointLocked(POINT screen, bool skipDisabled) {
  Window* desk = WM().Desktop();
  Window* found = nullptr;
  for (Window* top : desk->children) {
    if (!(top->style & WS_VISIBLE)) continue;
    // Layered windows that are also transparent let the mouse through to
    // what lies below them.
    if ((top->exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT)) continue;
    if (InWindow(top, screen)) {
      found = top;
      break;
    }
  }
  if (!found) return nullptr;
  // Down through the children: hidden ones are skipped; a disabled child
  // leaves the point with its parent.
  for (;;) {
    if (found->style & WS_MINIMIZE) return found;
    POINT origin = ClientOriginOnScreen(found);
    POINT local{screen.x - origin.x, screen.y - origin.y};
    RECT client{0, 0, found->rcClient.right - found->rcClient.left, found->rcClient.bottom - found->rcClient.top};
    // The point is on the frame or caption, which belongs to the window itself, not to a child.
    if (!InRect(client, local)) return found;
    Window* next = nullptr;
    for (Window* c : found->children) {
      if (!(c->style & WS_VISIBLE)) continue;
      if (!InWindow(c, local)) continue;
      // Stops here instead of trying siblings below: the disabled child still covers them.
      if (skipDisabled && (c->style & WS_DISABLED)) return found;
      next = c;
      break;
    }
    if (!next) return found;
    found = next;
  }
}

}  // namespace sonvera::win32::user

using namespace sonvera::win32;
using namespace sonvera::win32::user;

BOOL IsWindow(HWND hwnd) {
  std::lock_guard<std::mutex> guard(WM().Lock());
  return WM().Find(hwnd) != nullptr;
}

// Leaves *processId untouched on failure. The table holds only this process's windows, so the
// current process ID is the answer for each of them.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  DWORD tid;
  {
    std::lock_guard<std::mutex> guard(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return 0;
    tid = w->tid;
  }
  if (processId) *processId = GetCurrentProcessId();
  return tid;
}
