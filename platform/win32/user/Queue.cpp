// Per-thread message queues: posting, sending across threads, retrieval in
// the Win32 order, dispatching, waiting, timers and registered messages.

#include <algorithm>
#include <cwctype>
#include <functional>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/kernel/Wait.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/detail/WindowManager.h"

using namespace sonvera::win32;
using namespace sonvera::win32::user;

namespace {

using Guard = std::lock_guard<std::mutex>;
// In milliseconds. SendImpl compares it with the time since lastLookMs, which ProcessSentMessages
// and PeekImpl refresh whenever the owning thread looks at its queue.
constexpr uint64_t kHungMs = 5000;  // SMTO_ABORTIFHUNG: no look at the queue for this long

// A queue condition as a kernel Waitable, so message waits and waits for
// kernel objects are one wait. Checked under the hub, then Lock().
class QueueWaitable : public Waitable {
 public:
  // The condition runs inside IsSignaled with Lock() already held. That mutex is not recursive, so
  // a condition may use only the Locked helpers and plain field reads, and must never take Lock()
  // itself.
  explicit QueueWaitable(std::function<bool()> ready) : ready_(std::move(ready)) {}
  bool IsSignaled(DWORD) override {
    Guard g(WM().Lock());
    return ready_();
  }

 private:
  std::function<bool()> ready_;
};

// The hover tracking of TrackMouseEvent, when it belongs to this thread.
Window* HoverWindowLocked(const Queue& q) {
  // One hover request is shared by the whole window manager, so each queue must first check that
  // the tracked window is its own. A window that no longer exists is not found and counts as no
  // hover.
  Window* w = WM().Find(WM().trackHover);
  return w && w->tid == q.tid ? w : nullptr;
}

// Gives the earliest due time among the queue's timers and its hover request, or UINT64_MAX when
// it has neither. With timers due at 1200 and 1500 and a hover due at 1100, the answer is 1100.
// The caller holds Lock().
uint64_t NextTimerDueLocked(const Queue& q) {
  uint64_t due = UINT64_MAX;
  for (const Timer& t : q.timers) due = std::min(due, t.due);
  if (HoverWindowLocked(q)) due = std::min(due, WM().hoverDue);
  return due;
}

// With no timer at all the due time is UINT64_MAX, which the clock does not reach, so the
// comparison is false without a special case.
bool TimerDueLocked(const Queue& q, uint64_t now) { return NextTimerDueLocked(q) <= now; }

// Waits for `objects` (the queue's condition among them) in slices that end
// when the next timer of the queue is due, since a due timer changes the
// condition without anybody signalling it.
DWORD WaitSliced(std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll, DWORD ms,
                 const std::shared_ptr<Queue>& q) {
  const uint64_t start = NowMs();
  // INFINITE becomes UINT64_MAX, so the min below needs no separate branch for waits without an
  // end.
  const uint64_t deadline = ms == INFINITE ? UINT64_MAX : start + ms;
  for (;;) {
    uint64_t now = NowMs();
    uint64_t due;
    {
      // The due time is read again in every round, because the timers may have been added, killed
      // or rearmed since the last slice.
      Guard g(WM().Lock());
      due = NextTimerDueLocked(*q);
    }
    uint64_t until = std::min(deadline, due);
    // The slice ends at the nearer of deadline and timer. Started at 1000 with ms 500, the
    // deadline is 1500; a timer due at 1200 gives a first slice of 200. A time already past gives
    // 0, which only tests the objects.
    DWORD slice = until == UINT64_MAX ? INFINITE : static_cast<DWORD>(until > now ? until - now : 0);
    DWORD r = WaitForWaitables(objects.data(), objects.size(), waitAll, slice);
    // Anything but a timeout, be it a signalled object or a failure, goes straight to the caller.
    // A timeout may only mean that a slice has ended, so the real deadline is checked next.
    if (r != WAIT_TIMEOUT) return r;
    if (NowMs() >= deadline) return WAIT_TIMEOUT;
    if (slice == 0) {
      // A due timer that the condition does not count (filtered out): do not spin.
      DWORD rest = deadline == UINT64_MAX ? INFINITE : static_cast<DWORD>(deadline - NowMs());
      std::vector<std::shared_ptr<Waitable>> copy = objects;
      // While such a timer stays overdue, every slice would be 0. This waits up to 10 ms instead,
      // or less when the deadline is nearer: with 4 ms left it waits 4.
      r = WaitForWaitables(copy.data(), copy.size(), waitAll, std::min<DWORD>(rest, 10));
      if (r != WAIT_TIMEOUT) return r;
    }
  }
}

// Both limits 0 mean no filter. If min is above max the range wraps round: min 0x200 with max
// 0x100 accepts everything from 0x200 up and everything up to 0x100, but not 0x180.
bool MatchRange(UINT min, UINT max, UINT msg) {
  if (min == 0 && max == 0) return true;
  if (min <= max) return msg >= min && msg <= max;
  return msg >= min || msg <= max;
}

// A null filter accepts everything, -1 accepts only messages without a window, and a real window
// also accepts messages for its descendants. The caller holds Lock(), which the window lookups
// need.
bool MatchHwndLocked(HWND filter, HWND hwnd) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return hwnd == nullptr;
  if (hwnd == filter) return true;
  Window* f = WM().Find(filter);
  Window* w = WM().Find(hwnd);
  return f && w && IsChildLocked(f, w);
}

DWORD InputBits(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Key:
      return QS_KEY;
    case InputEvent::MouseMove:
      return QS_MOUSEMOVE;
    // Every kind other than a key or a mouse move is reported as a button event.
    default:
      return QS_MOUSEBUTTON;
  }
}

// The window that WM_PAINT would be generated for: parents before their
// children, top-levels in z-order.
Window* FindPaintWindow(Window* w, DWORD tid, HWND filter) {
  // Only the children of w are tested, never w itself, so a search from the desktop does not
  // return the desktop. An invisible window is skipped with its whole subtree. Windows of other
  // threads are not returned, but the search still goes down into them, since a child may belong
  // to this thread.
  for (Window* c : w->children) {
    if (!(c->style & WS_VISIBLE)) continue;
    if (c->tid == tid && NeedsPaintLocked(c) && MatchHwndLocked(filter, c->hwnd)) return c;
    if (Window* found = FindPaintWindow(c, tid, filter)) return found;
  }
  return nullptr;
}

// Reports what the queue holds now, whereas q.changed records what has arrived since it was last
// cleared. A pending quit counts as a posted message, and dropped input does not count. The caller
// holds Lock().
DWORD PresentBitsLocked(const Queue& q) {
  DWORD bits = 0;
  if (!q.posted.empty() || q.quit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  if (!q.sent.empty()) bits |= QS_SENDMESSAGE;
  for (const InputEvent& e : q.input)
    if (!e.dropped) bits |= InputBits(e);
  if (FindPaintWindow(WM().Desktop(), q.tid, nullptr)) bits |= QS_PAINT;
  if (TimerDueLocked(q, NowMs())) bits |= QS_TIMER;
  return bits;
}

// Whether PeekMessage with this filter would find anything.
bool HasMessageLocked(const Queue& q, HWND hwnd, UINT min, UINT max, DWORD kinds) {
  // Sent messages count whatever the filter says, because the thread has to wake and run them in
  // PeekImpl even though none of them is returned.
  if (!q.sent.empty()) return true;
  if (kinds & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) {
    for (const MSG& m : q.posted)
      if (MatchHwndLocked(hwnd, m.hwnd) && MatchRange(min, max, m.message)) return true;
    // The quit flag ignores the message range here, just as in PeekImpl. If the two disagreed,
    // GetMessageW would either sleep on a pending quit or keep waking for one it cannot fetch.
    if (q.quit && (!hwnd || hwnd == reinterpret_cast<HWND>(-1))) return true;
  }
  if (kinds & QS_INPUT) {
    for (const InputEvent& e : q.input) {
      if (e.dropped) continue;
      // Not yet converted: the message number is unknown, so it counts.
      if (!e.converted) return true;
      if (MatchHwndLocked(hwnd, e.msg.hwnd) && MatchRange(min, max, e.msg.message)) return true;
    }
  }
  if ((kinds & QS_PAINT) && MatchRange(min, max, WM_PAINT) && FindPaintWindow(WM().Desktop(), q.tid, hwnd))
    return true;
  if ((kinds & QS_TIMER) && MatchRange(min, max, WM_TIMER)) {
    uint64_t now = NowMs();
    for (const Timer& t : q.timers)
      if (t.due <= now && MatchHwndLocked(hwnd, t.hwnd)) return true;
  }
  if (Window* h = HoverWindowLocked(q); h && (kinds & QS_TIMER) && WM().hoverDue <= NowMs() &&
                                        MatchHwndLocked(hwnd, h->hwnd) &&
                                        MatchRange(min, max, WM().trackHoverNonClient ? WM_NCMOUSEHOVER : WM_MOUSEHOVER))
    return true;
  return false;
}

// These messages are refused by PostMessageW, PostThreadMessageW and SendAsync, none of which
// makes the caller wait for the receiver. Many of them carry pointers in lParam that are good only
// while the sender waits.
bool IsSyncOnly(UINT msg) {
  switch (msg) {
    case WM_CREATE:
    case WM_NCCREATE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETMINMAXINFO:
    case WM_NCCALCSIZE:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_STYLECHANGING:
    case WM_STYLECHANGED:
    case WM_COPYDATA:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_HELP:
    case WM_NOTIFY:
      return true;
    default:
      return false;
  }
}

DWORD KindsFromFlags(UINT flags) {
  // The high word of the PeekMessage flags holds the wanted QS_ bits, as the PM_QS_ constants do.
  // Plain PM_REMOVE leaves it 0, which selects every kind.
  DWORD kinds = flags >> 16;
  if (!kinds) kinds = QS_ALLINPUT | QS_ALLPOSTMESSAGE;
  if (kinds & QS_POSTMESSAGE) kinds |= QS_ALLPOSTMESSAGE;
  return kinds;
}

// The caller must hold Lock() and call WakeWaiters after releasing it. Time and cursor position
// are stored at posting, so GetMessageTime and GetMessagePos later describe that moment and not
// the retrieval.
bool PostTo(const std::shared_ptr<Queue>& q, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m{hwnd, msg, wParam, lParam, MessageTime(), WM().cursor};
  q->posted.push_back(m);
  q->changed |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  return true;
}

}  // namespace

namespace sonvera::win32::user {

// The procedure's address is read under Lock(), but the call is made without it, since a window
// procedure may send, post or create windows and all of that takes the same mutex. After the lock
// is released w is not used again, because the window may be destroyed. A window that has gone
// gives 0.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc;
  {
    Guard g(WM().Lock());
    Window* w = WM().Find(hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  PaintHandlingScope painting(hwnd, msg);
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// Runs everything in q->sent, oldest first, until it is empty, including records that arrive
// during the loop. It must be called by the queue's own thread and without Lock(), as it runs
// window procedures and callbacks.
bool ProcessSentMessages(const std::shared_ptr<Queue>& q) {
  bool any = false;
  for (;;) {
    std::shared_ptr<SentRecord> rec;
    {
      Guard g(WM().Lock());
      q->lastLookMs = NowMs();
      if (q->sent.empty()) break;
      rec = q->sent.front();
      q->sent.pop_front();
      // Once started is set, a sender that times out no longer takes the record back; see the end
      // of SendImpl.
      rec->started = true;
      // receiving works as a stack. A procedure that itself sends or peeks comes back into this
      // function, and the inner record goes on top, so back() is the message being handled now and
      // pop_back below removes the right one.
      q->receiving.push_back(rec);
    }
    any = true;
    LRESULT r = 0;
    if (rec->kind == SentRecord::CallbackReply) {
      if (rec->callback) rec->callback(rec->hwnd, rec->msg, rec->callbackData, rec->result);
    } else if (rec->msg == kInternalShowWindow) {
      ShowWindow(rec->hwnd, static_cast<int>(rec->wParam));
    } else {
      r = CallProc(rec->hwnd, rec->msg, rec->wParam, rec->lParam);
    }
    {
      Guard g(WM().Lock());
      q->receiving.pop_back();
      // ReplyMessage may have answered while the procedure was still running. Its result stands
      // then, and the procedure's return value is discarded.
      if (!rec->replied) {
        rec->result = r;
        rec->replied = true;
      }
      // The answer to a callback send travels back as a sent message of its own, so the callback
      // runs on the sender's thread when that thread next handles sent messages. The copy is taken
      // after result is filled in, and its sender is cleared so that it causes no further reply.
      // If the sending queue is no longer alive, the answer is dropped.
      if (rec->kind == SentRecord::Callback && rec->sender && rec->sender->alive) {
        auto reply = std::make_shared<SentRecord>(*rec);
        reply->kind = SentRecord::CallbackReply;
        reply->sender = nullptr;
        rec->sender->sent.push_back(reply);
        rec->sender->changed |= QS_SENDMESSAGE;
      }
      // Releases this record's reference to the sender's queue, which would otherwise live as long
      // as the record.
      rec->sender = nullptr;
    }
    // Called after Lock() is released, as everywhere here: waiters evaluate their conditions under
    // the hub and then take Lock(), so the order must not be reversed.
    WakeWaiters();
  }
  return any;
}

namespace {

// The one send path. `ok` tells failure apart from a result of 0.
LRESULT SendImpl(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, DWORD timeout, bool& ok) {
  ok = true;
  auto me = WM().CurrentQueue();
  std::shared_ptr<Queue> target;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) {
      ok = false;
      return 0;
    }
    // target stays null for a window of the calling thread or one with tid 0, and the procedure is
    // then called directly, with no queue and no timeout.
    if (w->tid != me->tid && w->tid != 0) {
      target = w->queue;
      if (!target || !target->alive) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        ok = false;
        return 0;
      }
      // A queue counts as hung only if it is not waiting for messages, is not in the middle of a
      // sent message and has not been looked at for more than kHungMs. A last look 6000 ms ago
      // fails at once with ERROR_TIMEOUT; one 4000 ms ago lets the send go on.
      if ((flags & SMTO_ABORTIFHUNG) && !target->waitingForMessages && !target->receiving.size() &&
          NowMs() - target->lastLookMs > kHungMs) {
        SetLastError(ERROR_TIMEOUT);
        ok = false;
        return 0;
      }
    }
  }
  if (!target) return CallProc(hwnd, msg, wParam, lParam);

  auto rec = std::make_shared<SentRecord>();
  rec->hwnd = hwnd;
  rec->msg = msg;
  rec->wParam = wParam;
  rec->lParam = lParam;
  rec->sender = me;
  {
    Guard g(WM().Lock());
    // The record is shared: the receiver holds its own reference while running it, so it stays
    // valid even if this function has already timed out and returned.
    target->sent.push_back(rec);
    target->changed |= QS_SENDMESSAGE;
  }
  WakeWaiters();

  const bool block = (flags & SMTO_BLOCK) != 0;
  const uint64_t deadline = timeout == INFINITE ? UINT64_MAX : NowMs() + timeout;
  // The wait ends on the reply or, unless SMTO_BLOCK was given, also when something is sent to
  // this thread. With SMTO_BLOCK incoming sends stay queued until this call returns.
  std::vector<std::shared_ptr<Waitable>> objects{std::make_shared<QueueWaitable>(
      [rec, me, block] { return rec->replied || (!block && !me->sent.empty()); })};
  for (;;) {
    // Messages sent to this thread meanwhile are handled here, so that
    // two threads sending to each other both make progress.
    if (!block) ProcessSentMessages(me);
    {
      Guard g(WM().Lock());
      if (rec->replied) return rec->result;
    }
    uint64_t now = NowMs();
    if (now >= deadline) {
      Guard g(WM().Lock());
      // The reply may have come between the check above and this one, and a result that has
      // arrived is preferred to a timeout.
      if (rec->replied) return rec->result;
      // A message not yet started is withdrawn, so the receiver never sees it. One already started
      // runs to its end, and its result goes unread.
      if (!rec->started) {
        auto& s = target->sent;
        s.erase(std::remove(s.begin(), s.end(), rec), s.end());
      }
      SetLastError(ERROR_TIMEOUT);
      ok = false;
      return 0;
    }
    DWORD slice = deadline == UINT64_MAX ? INFINITE : static_cast<DWORD>(deadline - now);
    WaitForWaitables(objects.data(), objects.size(), false, slice);
  }
}

}  // namespace

LRESULT SendTo(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  bool ok;
  return SendImpl(hwnd, msg, wParam, lParam, SMTO_NORMAL, INFINITE, ok);
}

}  // namespace sonvera::win32::user

namespace {
// Copies the handles so that broadcasts can send without holding Lock(). A window destroyed after
// the copy was made merely fails its own send.
std::vector<HWND> TopLevels() {
  std::vector<HWND> list;
  Guard g(WM().Lock());
  for (Window* w : WM().Desktop()->children) list.push_back(w->hwnd);
  return list;
}
}  // namespace

// A broadcast sends to the top-level windows one after another, waiting for each without a limit,
// and always returns 0.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : TopLevels()) SendTo(h, msg, wParam, lParam);
    return 0;
  }
  return SendTo(hwnd, msg, wParam, lParam);
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            PDWORD_PTR result) {
  bool ok = true;
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : TopLevels()) {
      bool one;
      // The timeout applies to each window separately: three unresponsive windows at 1000 ms can
      // take about 3000 ms. Individual failures are ignored and the call still returns TRUE.
      SendImpl(h, msg, wParam, lParam, flags, timeout, one);
    }
    if (result) *result = 0;
    return TRUE;
  }
  LRESULT r = SendImpl(hwnd, msg, wParam, lParam, flags, timeout, ok);
  // ok is needed because 0 is also a valid result. On failure *result is left untouched.
  if (!ok) return 0;
  if (result) *result = static_cast<DWORD_PTR>(r);
  return TRUE;
}

namespace {
// Common path of SendNotifyMessageW and SendMessageCallbackW. It queues a record for another
// thread and returns without waiting; TRUE then means that the message was queued, not that it was
// handled. A broadcast calls this once per top-level window and returns TRUE whatever the single
// calls gave.
BOOL SendAsync(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, SENDASYNCPROC callback, ULONG_PTR data,
               bool withCallback) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : TopLevels()) SendAsync(h, msg, wParam, lParam, callback, data, withCallback);
    return TRUE;
  }
  if (msg <= 0xFFFF && IsSyncOnly(msg)) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return FALSE;
  }
  auto me = WM().CurrentQueue();
  std::shared_ptr<Queue> target;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return FALSE;
    if (w->tid != me->tid) target = w->queue;
  }
  if (!target) {
    // Same thread: called at once, and so is the callback.
    LRESULT r = msg == kInternalShowWindow ? ShowWindow(hwnd, static_cast<int>(wParam))
                                           : CallProc(hwnd, msg, wParam, lParam);
    if (withCallback && callback) callback(hwnd, msg, data, r);
    return TRUE;
  }
  auto rec = std::make_shared<SentRecord>();
  rec->kind = withCallback ? SentRecord::Callback : SentRecord::Notify;
  rec->hwnd = hwnd;
  rec->msg = msg;
  rec->wParam = wParam;
  rec->lParam = lParam;
  rec->callback = callback;
  rec->callbackData = data;
  // Only a callback needs the way back to this thread. Without a sender, ProcessSentMessages runs
  // the message and makes no reply.
  if (withCallback) rec->sender = me;
  {
    Guard g(WM().Lock());
    // Checked again under this second lock, since the target thread may have ended after the
    // window was looked up.
    if (!target->alive) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    target->sent.push_back(rec);
    target->changed |= QS_SENDMESSAGE;
  }
  WakeWaiters();
  return TRUE;
}
}  // namespace

BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendAsync(hwnd, msg, wParam, lParam, nullptr, 0, false);
}

BOOL SendMessageCallbackW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, SENDASYNCPROC callback,
                          ULONG_PTR data) {
  return SendAsync(hwnd, msg, wParam, lParam, callback, data, true);
}

BOOL InSendMessage() {
  auto q = WM().CurrentQueue();
  Guard g(WM().Lock());
  // Only the innermost message counts, and only if its sender is waiting for the result. Notify
  // and callback messages give FALSE here, while InSendMessageEx tells them apart.
  return !q->receiving.empty() && q->receiving.back()->kind == SentRecord::Send ? TRUE : FALSE;
}

DWORD InSendMessageEx(LPVOID) {
  auto q = WM().CurrentQueue();
  Guard g(WM().Lock());
  if (q->receiving.empty()) return ISMEX_NOSEND;
  const auto& rec = q->receiving.back();
  DWORD r = rec->kind == SentRecord::Send ? ISMEX_SEND : rec->kind == SentRecord::Notify ? ISMEX_NOTIFY : ISMEX_CALLBACK;
  if (rec->replied) r |= ISMEX_REPLIED;
  return r;
}

// Lets the sender go on while the procedure is still running. It works once per message and only
// where a sender waits: a second call, or one during a notify or callback message, returns FALSE.
BOOL ReplyMessage(LRESULT result) {
  auto q = WM().CurrentQueue();
  {
    Guard g(WM().Lock());
    if (q->receiving.empty()) return FALSE;
    auto& rec = q->receiving.back();
    if (rec->replied || rec->kind != SentRecord::Send) return FALSE;
    rec->result = result;
    rec->replied = true;
  }
  WakeWaiters();
  return TRUE;
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (IsSyncOnly(msg)) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return FALSE;
  }
  if (!hwnd) return PostThreadMessageW(WM().CurrentQueue()->tid, msg, wParam, lParam);
  {
    Guard g(WM().Lock());
    if (hwnd == HWND_BROADCAST) {
      // The whole broadcast is queued under a single lock, which is possible because PostTo runs
      // no window code. Windows without a live queue are passed over.
      for (Window* w : WM().Desktop()->children)
        if (w->queue && w->queue->alive) PostTo(w->queue, w->hwnd, msg, wParam, lParam);
    } else {
      Window* w = WM().FindOrFail(hwnd);
      if (!w) return FALSE;
      if (!w->queue || !w->queue->alive) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
      }
      PostTo(w->queue, hwnd, msg, wParam, lParam);
    }
  }
  WakeWaiters();
  return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (IsSyncOnly(msg)) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return FALSE;
  }
  // The result is discarded; the call is there for its effect of giving the calling thread a queue
  // before the lookup, so that a thread can post to itself as its first use of this code.
  if (threadId == KernelThreadId()) WM().CurrentQueue();
  {
    Guard g(WM().Lock());
    auto q = WM().QueueOfThreadLocked(threadId);
    if (!q) {
      // A thread without a queue (it never called a window function) cannot get messages.
      SetLastError(ERROR_INVALID_THREAD_ID);
      return FALSE;
    }
    PostTo(q, nullptr, msg, wParam, lParam);
  }
  WakeWaiters();
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  auto q = WM().CurrentQueue();
  {
    Guard g(WM().Lock());
    // Quit is a flag and not an entry in posted, so messages posted even after this call are still
    // delivered before WM_QUIT. A second call before retrieval just replaces the exit code.
    q->quit = true;
    q->quitCode = exitCode;
    q->changed |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  }
  WakeWaiters();
}

namespace {

enum class Peeked { None, Found, Failed };

// Tries the sources in a fixed order and returns the first match. Lock() is taken and released
// step by step, because sent messages and input conversion run without it. Failed means only that
// hwnd is not a window.
Peeked PeekImpl(const std::shared_ptr<Queue>& q, LPMSG out, HWND hwnd, UINT min, UINT max, UINT flags) {
  const bool remove = (flags & PM_REMOVE) != 0;
  const DWORD kinds = KindsFromFlags(flags);
  if (hwnd && hwnd != reinterpret_cast<HWND>(-1)) {
    Guard g(WM().Lock());
    if (!WM().FindOrFail(hwnd)) return Peeked::Failed;
  }
  // 1. Messages sent from other threads: handled, never returned.
  ProcessSentMessages(q);
  {
    Guard g(WM().Lock());
    // From here on, changed covers only what arrives after this look. A message left in the queue
    // by PM_NOREMOVE therefore does not end a later WaitMessage.
    q->changed = 0;
    q->lastLookMs = NowMs();
    // 2. Posted messages.
    if (kinds & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) {
      for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
        if (!MatchHwndLocked(hwnd, it->hwnd) || !MatchRange(min, max, it->message)) continue;
        *out = *it;
        if (remove) q->posted.erase(it);
        // q->last feeds GetMessagePos and GetMessageTime, and is set for a message that is only
        // peeked at as well.
        q->last = *out;
        return Peeked::Found;
      }
    }
  }
  // 3. Input, turned into messages in order as the thread reaches it.
  if (kinds & QS_INPUT) {
    for (size_t i = 0;; ++i) {
      InputEvent copy;
      {
        Guard g(WM().Lock());
        if (i >= q->input.size()) break;
        InputEvent& e = q->input[i];
        if (e.dropped) continue;
        if (e.converted) {
          if (!MatchHwndLocked(hwnd, e.msg.hwnd) || !MatchRange(min, max, e.msg.message)) continue;
          *out = e.msg;
          q->last = *out;
          if (remove) {
            // Must come before the erase, since e refers to the element inside q->input.
            OnInputRetrievedLocked(*q, e);
            q->input.erase(q->input.begin() + static_cast<std::ptrdiff_t>(i));
          }
          return Peeked::Found;
        }
        copy = e;
      }
      // Works on a copy and without Lock(), so q->input may change in the meantime. That is why
      // the event is looked up again by its seq and not by its index.
      ConvertInput(copy, q);
      {
        Guard g(WM().Lock());
        auto it = std::find_if(q->input.begin(), q->input.end(),
                               [&](const InputEvent& e) { return e.seq == copy.seq; });
        if (it == q->input.end()) {
          // The largest size_t plus the loop's increment wraps to 0, so the scan begins again at
          // the first event.
          i = static_cast<size_t>(-1);  // the queue changed under us: start over
          continue;
        }
        *it = copy;
        it->converted = true;
        // For an event at index 2, i becomes 1 and the increment brings it back to 2. If the event
        // is erased just below, index 2 is then the event that followed it, so none is skipped.
        i = static_cast<size_t>(it - q->input.begin()) - 1;  // look at it again, converted
        if (copy.dropped) {
          q->input.erase(it);
        }
      }
    }
  }
  {
    Guard g(WM().Lock());
    // 4. WM_QUIT, once nothing posted is left; it passes every range filter.
    if (q->quit && (!hwnd || hwnd == reinterpret_cast<HWND>(-1)) && (kinds & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE))) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, MessageTime(), WM().cursor};
      // Without PM_REMOVE the flag stays set and the next look finds WM_QUIT again.
      if (remove) q->quit = false;
      q->last = *out;
      return Peeked::Found;
    }
  }
  // 5. Sent messages that arrived meanwhile.
  ProcessSentMessages(q);
  {
    Guard g(WM().Lock());
    // 6. WM_PAINT, only when nothing else waits.
    if ((kinds & QS_PAINT) && MatchRange(min, max, WM_PAINT)) {
      if (Window* w = FindPaintWindow(WM().Desktop(), q->tid, hwnd)) {
        *out = MSG{w->hwnd, WM_PAINT, 0, 0, MessageTime(), WM().cursor};
        // WM_PAINT is not stored anywhere; it is made up as long as the window needs painting, so
        // one with a nonempty update region keeps coming until the region is emptied. With an
        // empty region the request rests on internalPaint, which is cleared here so that it does
        // not repeat for ever.
        if (w->update.Empty()) w->internalPaint = false;
        q->last = *out;
        return Peeked::Found;
      }
    }
    // 7. WM_TIMER, the last of all.
    if ((kinds & QS_TIMER) && MatchRange(min, max, WM_TIMER)) {
      uint64_t now = NowMs();
      Timer* best = nullptr;
      // Picks the timer that has been due longest, so a short timer cannot starve the others. On a
      // tie the one earlier in the list wins.
      for (Timer& t : q->timers)
        if (t.due <= now && MatchHwndLocked(hwnd, t.hwnd) && (!best || t.due < best->due)) best = &t;
      if (best) {
        *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), static_cast<DWORD>(now),
                   WM().cursor};
        // The next period counts from now, not from the missed due time, so late ticks merge into
        // one. A 100 ms timer due at 1000 and read at 1350 is next due at 1450. A timer only
        // peeked at stays due.
        if (remove) best->due = now + best->elapse;
        q->last = *out;
        return Peeked::Found;
      }
    }
    // WM_MOUSEHOVER comes from the system's hover timer, with the timers.
    if (Window* h = HoverWindowLocked(*q); h && (kinds & QS_TIMER) && WM().hoverDue <= NowMs() &&
                                          MatchHwndLocked(hwnd, h->hwnd)) {
      UINT msg = WM().trackHoverNonClient ? WM_NCMOUSEHOVER : WM_MOUSEHOVER;
      if (MatchRange(min, max, msg)) {
        POINT p = WM().hoverPt;
        if (msg == WM_MOUSEHOVER) {
          // hoverPt is in screen coordinates, and WM_MOUSEHOVER carries client ones. With the
          // pointer at (130, 90) and the client origin at (100, 50), lParam holds (30, 40). The
          // nonclient message keeps the screen position.
          POINT o = ClientOriginOnScreen(h);
          p = POINT{p.x - o.x, p.y - o.y};
        }
        WORD keys = 0;
        const BYTE* k = WM().asyncKeys;
        // The high bit of a key's byte means that it is down now.
        if (k[VK_LBUTTON] & 0x80) keys |= MK_LBUTTON;
        if (k[VK_RBUTTON] & 0x80) keys |= MK_RBUTTON;
        if (k[VK_MBUTTON] & 0x80) keys |= MK_MBUTTON;
        if (k[VK_SHIFT] & 0x80) keys |= MK_SHIFT;
        if (k[VK_CONTROL] & 0x80) keys |= MK_CONTROL;
        *out = MSG{h->hwnd, msg, msg == WM_MOUSEHOVER ? keys : static_cast<WPARAM>(HTCLIENT),
                   MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x)), static_cast<WORD>(static_cast<SHORT>(p.y))),
                   MessageTime(), WM().hoverPt};
        if (remove) WM().trackHover = nullptr;  // one hover per request
        q->last = *out;
        return Peeked::Found;
      }
    }
  }
  return Peeked::None;
}

}  // namespace

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto q = WM().CurrentQueue();
  return PeekImpl(q, msg, hwnd, filterMin, filterMax, removeFlags) == Peeked::Found ? TRUE : FALSE;
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto q = WM().CurrentQueue();
  const DWORD kinds = QS_ALLINPUT | QS_ALLPOSTMESSAGE;
  // The condition applies the caller's filter, so a message that does not match leaves the thread
  // asleep.
  std::vector<std::shared_ptr<Waitable>> objects{std::make_shared<QueueWaitable>(
      [q, hwnd, filterMin, filterMax, kinds] { return HasMessageLocked(*q, hwnd, filterMin, filterMax, kinds); })};
  for (;;) {
    Peeked p = PeekImpl(q, msg, hwnd, filterMin, filterMax, PM_REMOVE);
    if (p == Peeked::Failed) return -1;
    // Tests the message number and not the quit flag, so a WM_QUIT that was posted as an ordinary
    // message ends the caller's loop too.
    if (p == Peeked::Found) return msg->message == WM_QUIT ? FALSE : TRUE;
    {
      Guard g(WM().Lock());
      // While this count is above 0, SendImpl does not take the thread for hung, however long it
      // sleeps.
      ++q->waitingForMessages;
    }
    // The result is not needed. A wake may come from a sent message or from input that does not
    // match, so the loop simply peeks again.
    WaitSliced(objects, false, INFINITE, q);
    {
      Guard g(WM().Lock());
      --q->waitingForMessages;
    }
  }
}

BOOL WaitMessage() {
  auto q = WM().CurrentQueue();
  std::vector<std::shared_ptr<Waitable>> objects{std::make_shared<QueueWaitable>([q] {
    // Tests changed and not the queue's contents, so messages already seen by an earlier peek do
    // not count. Sent messages and due timers are tested directly, the latter because no one sets
    // a bit when a timer falls due.
    return (q->changed & (QS_ALLINPUT | QS_ALLPOSTMESSAGE)) != 0 || !q->sent.empty() || TimerDueLocked(*q, NowMs());
  })};
  {
    Guard g(WM().Lock());
    ++q->waitingForMessages;
  }
  WaitSliced(objects, false, INFINITE, q);
  {
    Guard g(WM().Lock());
    --q->waitingForMessages;
  }
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // lParam holds the TIMERPROC that PeekImpl put there. It is compared with the registered timers
  // and only the stored pointer is called, so a value in a hand-made message is never called from
  // here. Without a match the message goes on to the window procedure like any other.
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a TIMERPROC this thread really registered is called.
    auto q = WM().CurrentQueue();
    TIMERPROC proc = nullptr;
    {
      Guard g(WM().Lock());
      for (const Timer& t : q->timers)
        if (t.hwnd == msg->hwnd && t.id == msg->wParam && reinterpret_cast<LPARAM>(t.proc) == msg->lParam)
          proc = t.proc;
    }
    if (proc) {
      proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(NowMs()));
      return 0;
    }
  }
  if (!msg->hwnd) return 0;
  WNDPROC proc;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(msg->hwnd);
    if (!w) return 0;
    if (w->tid != KernelThreadId()) {
      SetLastError(ERROR_MESSAGE_SYNC_ONLY);
      return 0;
    }
    proc = w->proc;
  }
  PaintHandlingScope painting(msg->hwnd, msg->message);
  return proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

DWORD GetQueueStatus(UINT flags) {
  auto q = WM().CurrentQueue();
  Guard g(WM().Lock());
  DWORD present = PresentBitsLocked(*q) & flags;
  DWORD changed = q->changed & flags;
  // Clears only the bits that were asked for. The low word returned is what was new since the last
  // clearing, the high word what is present now.
  q->changed &= ~flags;
  return MAKELONG(static_cast<WORD>(changed), static_cast<WORD>(present));
}

BOOL GetInputState() {
  auto q = WM().CurrentQueue();
  Guard g(WM().Lock());
  for (const InputEvent& e : q->input)
    if (!e.dropped && e.kind != InputEvent::MouseMove) return TRUE;
  return FALSE;
}

DWORD GetMessagePos() {
  auto q = WM().CurrentQueue();
  Guard g(WM().Lock());
  // Each coordinate keeps its low 16 bits, x in the low word, so positions left of or above the
  // primary monitor stay negative when read back as SHORT: (-5, 10) gives 0x000AFFFB.
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(static_cast<SHORT>(q->last.pt.x)),
                                     static_cast<WORD>(static_cast<SHORT>(q->last.pt.y))));
}

LONG GetMessageTime() {
  auto q = WM().CurrentQueue();
  Guard g(WM().Lock());
  return static_cast<LONG>(q->last.time);
}

LPARAM GetMessageExtraInfo() { return 0; }

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags) {
  // The queue takes one place among the waited objects, so at most MAXIMUM_WAIT_OBJECTS - 1
  // handles are accepted. A count of 0 is allowed and waits for the queue alone.
  if (count >= MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<Waitable>> objects;
  for (DWORD i = 0; i < count; ++i) {
    auto w = LookupHandleAs<Waitable>(handles[i]);
    if (!w) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // The vector holds a reference to each object for the length of the wait. The queue's
    // condition is appended after them, so its index equals count.
    objects.push_back(std::move(w));
  }
  auto q = WM().CurrentQueue();
  const bool available = (flags & MWMO_INPUTAVAILABLE) != 0;
  objects.push_back(std::make_shared<QueueWaitable>([q, wakeMask, available] {
    // With MWMO_INPUTAVAILABLE, anything still in the queue ends the wait; otherwise only what is
    // new since changed was last cleared. Due timers and waiting sends are added in both cases,
    // subject to wakeMask.
    DWORD bits = available ? PresentBitsLocked(*q) : q->changed;
    if (TimerDueLocked(*q, NowMs())) bits |= QS_TIMER;
    if (!q->sent.empty()) bits |= QS_SENDMESSAGE;
    return (bits & wakeMask) != 0;
  }));
  {
    Guard g(WM().Lock());
    ++q->waitingForMessages;
  }
  // With MWMO_WAITALL the queue is one of the objects that must be signalled, so signalled handles
  // alone do not end the wait.
  DWORD r = WaitSliced(objects, (flags & MWMO_WAITALL) != 0, milliseconds, q);
  {
    Guard g(WM().Lock());
    --q->waitingForMessages;
  }
  return r;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
  return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The prefix keeps these names apart from other atom keys, and lower case makes names equal
  // regardless of case: "MyMsg" and "MYMSG" both give "msg:mymsg".
  std::wstring key = L"msg:";
  for (const wchar_t* p = name; *p; ++p) key += static_cast<wchar_t>(std::towlower(*p));
  Guard g(WM().Lock());
  UINT id = WM().NewAtom(key);
  if (!id) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return id;
}

// Formats and messages use the same keys, so one name stands for the same number in both uses.
UINT RegisterClipboardFormatW(LPCWSTR name) { return RegisterWindowMessageW(name); }

// ---------------------------------------------------------------------------
// Timers

namespace sonvera::win32::user {
// The caller holds Lock(). Removing the entries is enough to stop future ticks, since WM_TIMER is
// made from this list at retrieval and not queued beforehand.
void KillTimersOfWindowLocked(Window* w) {
  if (!w->queue) return;
  auto& t = w->queue->timers;
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == w->hwnd; }), t.end());
}
}  // namespace sonvera::win32::user

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  auto me = WM().CurrentQueue();
  // Values outside the limits are adjusted, not refused: an elapse of 0 or 5 becomes
  // USER_TIMER_MINIMUM, which is 10 ms.
  if (elapse < USER_TIMER_MINIMUM) elapse = USER_TIMER_MINIMUM;
  if (elapse > USER_TIMER_MAXIMUM) elapse = USER_TIMER_MAXIMUM;
  UINT_PTR result;
  {
    Guard g(WM().Lock());
    std::shared_ptr<Queue> q = me;
    if (hwnd) {
      Window* w = WM().FindOrFail(hwnd);
      if (!w) return 0;
      // Only the thread that owns the window may set its timers, so the timer lands in the queue
      // that this thread reads.
      if (w->tid != me->tid) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
      }
      q = w->queue;
    }
    uint64_t due = NowMs() + elapse;
    Timer* existing = nullptr;
    for (Timer& t : q->timers)
      if (t.hwnd == hwnd && t.id == id && (hwnd || id)) existing = &t;
    if (existing) {
      existing->elapse = elapse;
      existing->due = due;
      existing->proc = proc;
      result = hwnd ? (id ? id : 1) : id;
    } else {
      Timer t;
      t.hwnd = hwnd;
      if (hwnd) {
        t.id = id;
      } else {
        // Thread timers get ids of their own.
        UINT_PTR nid;
        bool clash;
        do {
          // Ids run from a counter shared by all threads and go back to 1 after 0x7FFF. After such
          // a wrap an old timer of this queue may still hold the number, so the loop goes on until
          // it finds one that is free here.
          nid = WM().nextThreadTimerId++;
          if (WM().nextThreadTimerId > 0x7FFF) WM().nextThreadTimerId = 1;
          clash = std::any_of(q->timers.begin(), q->timers.end(),
                              [&](const Timer& x) { return !x.hwnd && x.id == nid; });
        } while (clash);
        t.id = nid;
      }
      t.elapse = elapse;
      t.due = due;
      t.proc = proc;
      q->timers.push_back(t);
      // Windows answers 1 for a window timer made with id 0.
      result = hwnd ? (id ? id : 1) : t.id;
    }
  }
  WakeWaiters();
  return result;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto me = WM().CurrentQueue();
  Guard g(WM().Lock());
  std::shared_ptr<Queue> q = me;
  if (hwnd) {
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return FALSE;
    q = w->queue;
  }
  auto& t = q->timers;
  // The match is on window and id together, so a thread timer and a window timer with the same id
  // stay separate. If nothing matches, the call fails with ERROR_INVALID_PARAMETER.
  auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
  if (it == t.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t.erase(it);
  return TRUE;
}
