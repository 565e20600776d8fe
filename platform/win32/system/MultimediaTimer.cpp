// The multimedia timers of winmm: one timer thread per process calls every
// timer's callback in due order, as Windows does.

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/system/Time.h"

// Events belong to the kernel objects area. The timer only needs to signal
// one, so it refers to SetEvent and PulseEvent weakly: in a program that has
// events they are linked in, and without them an event timer cannot be
// started (timeSetEvent returns 0) instead of firing into nothing.
BOOL SetEvent(HANDLE event) __attribute__((weak));
BOOL PulseEvent(HANDLE event) __attribute__((weak));

namespace sonvera::win32 {

namespace {

constexpr UINT kPeriodMin = 1;
constexpr UINT kPeriodMax = 1000000;

using Clock = std::chrono::steady_clock;

struct MmTimer {
  UINT delay;
  LPTIMECALLBACK callback;
  DWORD_PTR user;
  UINT flags;
  Clock::time_point due;
};

// Lock order: `lock` is never held while a callback runs or an event is signalled.
struct TimerService {
  std::mutex lock;
  std::condition_variable changed;
  std::condition_variable callbackDone;
  std::map<UINT, MmTimer> timers;
  UINT nextId = 1;
  UINT running = 0;  // id whose callback runs now, 0 when none
  bool threadStarted = false;
  std::thread::id threadId;
  std::map<UINT, unsigned> periods;  // timeBeginPeriod counts

  void Run() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      if (timers.empty()) {
        changed.wait(guard);
        continue;
      }
      auto next = timers.begin();
      for (auto it = timers.begin(); it != timers.end(); ++it)
        if (it->second.due < next->second.due) next = it;
      Clock::time_point now = Clock::now();
      if (next->second.due > now) {
        // A copy: the timer may be killed (its node freed) while this waits.
        Clock::time_point due = next->second.due;
        changed.wait_until(guard, due);
        continue;  // the set may have changed meanwhile
      }
      UINT id = next->first;
      MmTimer fired = next->second;
      if (fired.flags & TIME_PERIODIC) {
        // Periods are kept on the original schedule; after a long stall the
        // missed expiries are dropped instead of firing in a burst.
        next->second.due += std::chrono::milliseconds(fired.delay);
        if (next->second.due < now) next->second.due = now + std::chrono::milliseconds(fired.delay);
      } else {
        timers.erase(next);  // a one-shot timer's id is free once it fires
      }
      running = id;
      guard.unlock();
      if (fired.flags & TIME_CALLBACK_EVENT_SET) {
        SetEvent(reinterpret_cast<HANDLE>(fired.callback));
      } else if (fired.flags & TIME_CALLBACK_EVENT_PULSE) {
        PulseEvent(reinterpret_cast<HANDLE>(fired.callback));
      } else {
        fired.callback(id, 0, fired.user, 0, 0);
      }
      guard.lock();
      running = 0;
      callbackDone.notify_all();
    }
  }
};

TimerService& Service() {
  static TimerService* service = new TimerService;  // the timer thread outlives static destruction
  return *service;
}

}  // namespace

}  // namespace sonvera::win32

using namespace sonvera::win32;

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size) {
  if (!caps || size < sizeof(TIMECAPS)) return TIMERR_STRUCT;
  caps->wPeriodMin = kPeriodMin;
  caps->wPeriodMax = kPeriodMax;
  return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period) {
  if (period < kPeriodMin || period > kPeriodMax) return TIMERR_NOCANDO;
  TimerService& s = Service();
  std::lock_guard<std::mutex> guard(s.lock);
  ++s.periods[period];
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
  if (period < kPeriodMin || period > kPeriodMax) return TIMERR_NOCANDO;
  TimerService& s = Service();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.periods.find(period);
  if (it == s.periods.end()) return TIMERR_NOCANDO;
  if (--it->second == 0) s.periods.erase(it);
  return TIMERR_NOERROR;
}

MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  (void)resolution;  // host timers are as precise as the machine allows anyway
  const UINT known = TIME_PERIODIC | TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE | TIME_KILL_SYNCHRONOUS;
  if (delay < kPeriodMin || delay > kPeriodMax || !callback || (flags & ~known) != 0) return 0;
  UINT kind = flags & (TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE);
  if (kind == (TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE)) return 0;
  if (kind == TIME_CALLBACK_EVENT_SET && !SetEvent) return 0;
  if (kind == TIME_CALLBACK_EVENT_PULSE && !PulseEvent) return 0;
  if (kind != 0 && !LookupHandleAs<Waitable>(reinterpret_cast<HANDLE>(callback))) return 0;

  TimerService& s = Service();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.threadStarted) {
    std::thread worker([&s] { s.Run(); });
    s.threadId = worker.get_id();
    worker.detach();
    s.threadStarted = true;
  }
  UINT id = s.nextId;
  while (id == 0 || id == s.running || s.timers.count(id)) ++id;
  s.nextId = id + 1;
  s.timers[id] = MmTimer{delay, callback, user, flags, Clock::now() + std::chrono::milliseconds(delay)};
  s.changed.notify_all();
  return id;
}

MMRESULT timeKillEvent(UINT timerId) {
  if (timerId == 0) return MMSYSERR_INVALPARAM;
  TimerService& s = Service();
  std::unique_lock<std::mutex> guard(s.lock);
  bool known = s.timers.erase(timerId) > 0;
  if (!known && s.running != timerId) return MMSYSERR_INVALPARAM;
  s.changed.notify_all();
  // Wait for a callback in progress unless it is the caller itself.
  if (std::this_thread::get_id() != s.threadId)
    s.callbackDone.wait(guard, [&] { return s.running != timerId; });
  return TIMERR_NOERROR;
}
