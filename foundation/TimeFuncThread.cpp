/*
 * Runs a time-critical thread that calls the installed sink about every 25 ms with the
 * milliseconds elapsed since the previous tick. Start creates a counted CShared record, hands it
 * to TimeFuncThreadProc and waits for the start event; Stop clears the record's running flag and
 * waits for the thread to end. The sink and the clock source are process-wide: the sink is read
 * afresh at each tick, the source once per Start. Time comes from the performance counter, or from
 * the millisecond clock when the counter cannot be used.
 */
#include "foundation/TimeFuncThread.h"

#include "foundation/OVThread.h"
#include "foundation/PortionedTodo.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/system/Time.h"

namespace {
std::atomic<IPlayerClockTick*> g_sink{nullptr};
// Ticks between taking the sink and returning from it (all clock threads).
std::atomic<int> g_ticking{0};
std::atomic<IPlayerClockSource*> g_source{nullptr};
std::atomic<DWORD> g_startBound{0};
std::atomic<DWORD> g_stopBound{0};

constexpr DWORD kStartBound = 1000;
constexpr DWORD kStopBound = 30000;
constexpr DWORD kStopFeedbackDelay = 5000;

typedef HANDLE (*CreateWaitableTimerWProc)(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR);
typedef BOOL (*SetWaitableTimerProc)(HANDLE, const LARGE_INTEGER*, LONG, PTIMERAPCROUTINE, LPVOID, BOOL);

// The system's clock. The waitable timer is bound by name, as a program
// that also runs where kernel32 lacks it would.
class CSystemClockSource : public IPlayerClockSource {
 public:
  BOOL QueryFrequency(LARGE_INTEGER* frequency) override { return QueryPerformanceFrequency(frequency); }
  BOOL QueryCounter(LARGE_INTEGER* counter) override { return QueryPerformanceCounter(counter); }
  DWORD TimeGetTime() override { return timeGetTime(); }
  void Sleep(DWORD milliseconds) override { ::Sleep(milliseconds); }
  HANDLE OpenStepTimer() override {
    HMODULE kernel = LoadLibraryW(L"kernel32.dll");
    if (kernel == nullptr) return nullptr;
    auto create = reinterpret_cast<CreateWaitableTimerWProc>(GetProcAddress(kernel, "CreateWaitableTimerW"));
    m_set = reinterpret_cast<SetWaitableTimerProc>(GetProcAddress(kernel, "SetWaitableTimer"));
    HANDLE timer = (create != nullptr && m_set != nullptr) ? create(nullptr, FALSE, nullptr) : nullptr;
    // On failure the library reference is dropped here; on success it is kept until
    // CloseStepTimer, since m_set points into the library.
    if (timer == nullptr) {
      FreeLibrary(kernel);
      return nullptr;
    }
    m_kernel = kernel;
    return timer;
  }
  bool WaitStep(HANDLE timer, LONGLONG dueTime) override {
    LARGE_INTEGER due;
    due.QuadPart = dueTime;
    if (!m_set(timer, &due, 0, nullptr, nullptr, FALSE)) return false;
    WaitForSingleObject(timer, 1);
    return true;
  }
  void CloseStepTimer(HANDLE timer) override {
    CloseHandle(timer);
    if (m_kernel != nullptr) FreeLibrary(m_kernel);
    m_kernel = nullptr;
  }

 private:
  // One clock thread at a time uses the system source's timer binding.
  SetWaitableTimerProc m_set = nullptr;
  HMODULE m_kernel = nullptr;
};

CSystemClockSource g_systemSource;

DWORD Bound(const std::atomic<DWORD>& configured, DWORD standard) {
  const DWORD value = configured.load();
  // 0 means not configured, so a bound of 0 ms cannot be set.
  return value != 0 ? value : standard;
}
}  // namespace

// The start record, shared by the owner and the clock thread: the running
// flag and the start event live here until both have let go.
struct CTimeFuncThread::CShared {
  // One reference for the owner and one for the thread. Whichever lets go last closes the event,
  // so a thread that outlives its CTimeFuncThread still reads a valid flag.
  std::atomic<LONG> refs{2};
  std::atomic<LONG> running{1};
  HANDLE startEvent = nullptr;
  IPlayerClockSource* source = nullptr;
  void Release() {
    if (--refs == 0) {
      if (startEvent != nullptr) CloseHandle(startEvent);
      delete this;
    }
  }
};

IPlayerClockTick* SetPlayerClockTickSink(IPlayerClockTick* sink) { return g_sink.exchange(sink); }

IPlayerClockTick* DetachPlayerClockTickSink(DWORD milliseconds, bool* drained) {
  // A tick counts itself before it reads the sink: once the sink is null
  // and the count is 0, no tick is in it and none will enter it.
  IPlayerClockTick* previous = g_sink.exchange(nullptr);
  // The unsigned difference stays right when the tick count wraps. A call made from inside a tick
  // waits the full time, because that tick is itself counted in g_ticking.
  const DWORD start = GetTickCount();
  while (g_ticking.load() != 0 && GetTickCount() - start < milliseconds) Sleep(1);
  if (drained != nullptr) *drained = g_ticking.load() == 0;
  return previous;
}
IPlayerClockSource* GetSystemPlayerClockSource() { return &g_systemSource; }

void CTimeFuncThread::SetClockSource(IPlayerClockSource* source) { g_source = source; }

void CTimeFuncThread::SetWaitBoundsForTesting(DWORD startMilliseconds, DWORD stopMilliseconds) {
  g_startBound = startMilliseconds;
  g_stopBound = stopMilliseconds;
}

CTimeFuncThread::CTimeFuncThread() : m_nRunning(1), m_pThread(nullptr), m_pShared(nullptr) {}

CTimeFuncThread::~CTimeFuncThread() {
  Stop();
  if (m_pShared != nullptr) m_pShared->Release();
}

BOOL CTimeFuncThread::Start() {
  if (m_pThread != nullptr) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  m_nRunning = 1;
  auto* shared = new CShared();
  shared->startEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (shared->startEvent == nullptr) {
    const DWORD error = GetLastError();
    // No thread holds the second reference yet, so the count is cut to the owner's and this
    // Release destroys the record. The error is saved first because the clean-up may change it.
    shared->refs = 1;
    shared->Release();
    SetLastError(error);
    return FALSE;
  }
  IPlayerClockSource* source = g_source.load();
  shared->source = source != nullptr ? source : &g_systemSource;
  m_pThread = COVJorvoThread::Create(&TimeFuncThreadProc, shared, L"TimeFuncThread", THREAD_PRIORITY_TIME_CRITICAL);
  if (m_pThread == nullptr) {
    const DWORD error = GetLastError();
    shared->refs = 1;
    shared->Release();
    SetLastError(error != 0 ? error : ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // Stop leaves the record in place, so the one of an earlier run is let go here.
  if (m_pShared != nullptr) m_pShared->Release();
  // Stored before the wait below, as Stop reaches the running flag through it when the start times
  // out.
  m_pShared = shared;
  if (WaitForSingleObject(shared->startEvent, Bound(g_startBound, kStartBound)) != WAIT_OBJECT_0) {
    Stop();
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
  return TRUE;
}

BOOL CTimeFuncThread::Stop() {
  if (m_pThread == nullptr) return FALSE;
  m_nRunning = 0;
  // The thread polls this flag in the record, not m_nRunning, and sees it only between periods, so
  // it may still finish a tick and its sleep.
  if (m_pShared != nullptr) m_pShared->running = 0;
  CWaitDlgForWaitableObject wait(m_pThread->m_hThread, Bound(g_stopBound, kStopBound), kStopFeedbackDelay, 50,
                                 LoadWaitTitle(L" (timefunc audio-thread)"));
  wait.Run();
  // After a time-out m_pThread stays set: Start then refuses with ERROR_ALREADY_EXISTS, and
  // another Stop waits again.
  if (wait.IsDone()) {
    delete m_pThread;
    m_pThread = nullptr;
  }
  return TRUE;
}

UINT TimeFuncThreadProc(LPVOID startRecord) {
  auto* shared = static_cast<CTimeFuncThread::CShared*>(startRecord);
  std::atomic<LONG>& running = shared->running;
  IPlayerClockSource* source = shared->source;

  LARGE_INTEGER frequency{};
  // Below 1000 counts per second ticksPerMs would be 0 and the elapsed time would be divided by
  // it.
  const bool counterMode = source->QueryFrequency(&frequency) && frequency.QuadPart >= 1000;
  HANDLE timer = source->OpenStepTimer();
  // Signalled once the timer has been tried and before the first tick, so Start can return before
  // the sink has been called.
  if (shared->startEvent != nullptr) SetEvent(shared->startEvent);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);

  auto tick = [](double elapsed) {
    // The count must rise before the sink is read. In the other order, DetachPlayerClockTickSink
    // could see 0 while this thread still holds the old sink and is about to call it.
    g_ticking.fetch_add(1);
    if (IPlayerClockTick* sink = g_sink.load()) sink->OnPlayerClockTick(elapsed);
    g_ticking.fetch_sub(1);
  };

  if (counterMode) {
    // Stop may have cleared the flag already, after a start that timed out; then the sink is not
    // called at all.
    if (running.load() != 0) {
      const LONGLONG ticksPerMs = frequency.QuadPart / 1000;
      const LONGLONG period = 25 * ticksPerMs;
      // The wait ends an eighth of a period early, leaving room for a last step that overshoots.
      // At 10,000,000 counts per second ticksPerMs is 10000, period 250000 and margin 31250, so
      // stepping stops 218750 counts (21.875 ms) after the tick began.
      const LONGLONG margin = period / 8;
      LARGE_INTEGER last, now, check;
      source->QueryCounter(&last);
      do {
        source->QueryCounter(&now);
        tick(static_cast<double>(now.QuadPart - last.QuadPart) / static_cast<double>(ticksPerMs));
        source->QueryCounter(&check);
        last = now;
        // Counted from this tick's start, so time spent in the sink shortens the wait. A sink that
        // takes longer than the period gets its next tick at once, with the whole delay in the
        // elapsed value; missed ticks are not repeated.
        const LONGLONG target = now.QuadPart + period;
        while (check.QuadPart < target - margin) {
          // Without a timer, or when setting it fails, the step falls back to a 1 ms sleep, so the
          // loop does not spin.
          if (timer == nullptr || !source->WaitStep(timer, ticksPerMs * -10000)) source->Sleep(1);
          source->QueryCounter(&check);
        }
      } while (running.load() != 0);
    }
  } else if (running.load() != 0) {
    DWORD previous = source->TimeGetTime();
    do {
      const DWORD now = source->TimeGetTime();
      // The subtraction is done in 32 bits before the conversion: from 0xFFFFFFF0 to 0x00000010
      // gives 32 ms, not a negative number.
      tick(static_cast<double>(static_cast<DWORD>(now - previous)));
      const DWORD t = source->TimeGetTime();
      previous = now;
      // t + 25 would wrap: skip this period's sleep (the next difference is
      // still right, taken modulo 2^32).
      if (t < 0xFFFFFFE7u) source->Sleep(25);
    } while (running.load() != 0);
  }

  if (timer != nullptr) source->CloseStepTimer(timer);
  // The last use of the record: `running` refers into it and must not be read afterwards.
  shared->Release();
  return 0;
}
