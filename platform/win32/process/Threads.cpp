#include "platform/win32/process/Threads.h"
#include "platform/win32/process/Processes.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <unordered_map>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/process/detail/Ansi.h"
#include "platform/win32/process/detail/ProcFs.h"
#include "platform/win32/process/detail/ThreadObjects.h"

namespace sonvera::win32::detail {

namespace {

// The calling thread's id, cached; a forked child starts with a fresh cache
// since its one thread has a new id.
thread_local DWORD t_threadId = 0;

void ResetThreadIdCache() { t_threadId = 0; }

DWORD CallingThreadId() {
  if (t_threadId == 0) {
    static std::once_flag atfork;
    std::call_once(atfork, [] { pthread_atfork(nullptr, nullptr, ResetThreadIdCache); });
    t_threadId = static_cast<DWORD>(gettid());
  }
  return t_threadId;
}

// The nice value that stands for a Windows thread priority.
int NiceForPriority(int priority) {
  switch (priority) {
    case THREAD_PRIORITY_IDLE: return 19;
    case THREAD_PRIORITY_LOWEST: return 10;
    case THREAD_PRIORITY_BELOW_NORMAL: return 5;
    case THREAD_PRIORITY_ABOVE_NORMAL: return -5;
    case THREAD_PRIORITY_HIGHEST: return -10;
    case THREAD_PRIORITY_TIME_CRITICAL: return -15;
    default: return 0;
  }
}

bool IsThreadPriority(int priority) {
  return (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
         priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL;
}

// Threads of this process that have an object, by id. Entries of ended
// threads are removed when they end (ids are reused by the kernel).
struct Registry {
  std::mutex lock;
  std::unordered_map<DWORD, std::weak_ptr<ThreadBase>> byId;
};

Registry& Threads() {
  static Registry* registry = new Registry;  // lives until exit
  return *registry;
}

std::shared_ptr<ThreadBase> FindRegistered(DWORD tid) {
  Registry& r = Threads();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.byId.find(tid);
  if (it == r.byId.end()) return nullptr;
  return it->second.lock();
}

void Unregister(DWORD tid, const ThreadBase* object) {
  Registry& r = Threads();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.byId.find(tid);
  if (it == r.byId.end()) return;
  std::shared_ptr<ThreadBase> current = it->second.lock();
  if (!current || current.get() == object) r.byId.erase(it);
}

// Times of a thread that ended, kept since /proc forgets it.
struct EndTimes {
  FILETIME exit{};
  uint64_t kernel = 0;
  uint64_t user = 0;
};

EndTimes CaptureOwnEndTimes() {
  EndTimes t;
  t.exit = NowAsFileTime();
  if (auto stat = ReadProcStat("/proc/thread-self/stat")) {
    t.kernel = TicksToHundredNanos(stat->stimeTicks);
    t.user = TicksToHundredNanos(stat->utimeTicks);
  }
  return t;
}

// The hand-over between CreateThread and the new thread: the thread reports
// its id, then waits until it is published and its suspend count is 0.
struct StartGate {
  std::mutex lock;
  std::condition_variable changed;
  DWORD tid = 0;
  DWORD suspendCount = 0;
  bool published = false;
  bool running = false;    // the body was released (count reached 0)
  bool abandoned = false;  // every handle of a never-resumed thread is gone
};

class LocalThread;

// One per thread that has an object: ends the object when the thread ends
// (after its stack has unwound, also through ExitThread).
struct CurrentHolder {
  std::shared_ptr<ThreadBase> thread;
  std::function<void()> onEnd;
  ~CurrentHolder() {
    if (onEnd) onEnd();
  }
};
thread_local CurrentHolder t_current;

class LocalThread : public ThreadBase {
 public:
  explicit LocalThread(std::shared_ptr<StartGate> gate) : gate_(std::move(gate)) {}
  ~LocalThread() override {
    std::lock_guard<std::mutex> guard(gate_->lock);
    gate_->abandoned = true;
    gate_->changed.notify_all();
  }

  DWORD ThreadId() const override { return tid_; }
  DWORD ProcessId() const override { return static_cast<DWORD>(getpid()); }
  bool IsSignaled(DWORD) override { return ended_; }

  ExitState ExitCode(DWORD& code) override {
    std::lock_guard<std::mutex> guard(WaitHubMutex());
    if (!ended_) return ExitState::Running;
    code = exitCode_;
    return ExitState::Ended;
  }

  DWORD Resume() override {
    std::lock_guard<std::mutex> guard(gate_->lock);
    if (gate_->running) return 0;
    DWORD previous = gate_->suspendCount;
    if (gate_->suspendCount > 0) --gate_->suspendCount;
    if (gate_->suspendCount == 0) {
      // From here the thread holds its own object for as long as it runs.
      handOver_ = self_.lock();
      gate_->running = true;
      gate_->changed.notify_all();
    }
    return previous;
  }

  DWORD Suspend() override {
    std::lock_guard<std::mutex> guard(gate_->lock);
    if (!gate_->running && gate_->suspendCount < 127) return gate_->suspendCount++;
    if (!gate_->running) {
      SetLastError(ERROR_SIGNAL_REFUSED);  // MAXIMUM_SUSPEND_COUNT reached
      return static_cast<DWORD>(-1);
    }
    return ThreadBase::Suspend();
  }

  bool Times(FILETIME& creation, FILETIME& exit, FILETIME& kernel, FILETIME& user) override {
    {
      std::lock_guard<std::mutex> guard(WaitHubMutex());
      if (ended_) {
        creation = creation_;
        exit = end_.exit;
        kernel = DurationToFileTime(end_.kernel);
        user = DurationToFileTime(end_.user);
        return true;
      }
    }
    if (!ThreadBase::Times(creation, exit, kernel, user)) return false;
    creation = creation_;
    return true;
  }

  void Finish(DWORD code) {
    EndTimes times = CaptureOwnEndTimes();
    {
      std::lock_guard<std::mutex> guard(WaitHubMutex());
      ended_ = true;
      exitCode_ = code;
      end_ = times;
    }
    NotifyWaiters();
    Unregister(tid_, this);
  }

  std::weak_ptr<LocalThread> self_;
  std::shared_ptr<StartGate> gate_;
  std::shared_ptr<LocalThread> handOver_;  // guarded by gate_->lock
  DWORD tid_ = 0;
  FILETIME creation_{};
  std::atomic<DWORD> pendingExit_{0};

 protected:
  bool ApplySystemName(const std::string& shortName) override {
    if (CallingThreadId() == tid_) {
      int rc = pthread_setname_np(pthread_self(), shortName.c_str());
      if (rc != 0) return FailWith(ErrorFromErrno(rc));
      return true;
    }
    return ThreadBase::ApplySystemName(shortName);
  }

 private:
  bool ended_ = false;  // guarded by WaitHubMutex()
  DWORD exitCode_ = 0;
  EndTimes end_;
};

// A thread this layer did not start: one of this process (the main thread,
// threads of std::thread or of a library) or of another process. Its end
// is seen by looking at /proc, or, when the object was made on the thread
// itself, when the thread ends.
class ForeignThread : public ThreadBase {
 public:
  ForeignThread(DWORD pid, DWORD tid, uint64_t startTicks) : pid_(pid), tid_(tid), startTicks_(startTicks) {}

  DWORD ThreadId() const override { return tid_; }
  DWORD ProcessId() const override { return pid_; }
  bool IsCrossProcess() const override { return true; }

  bool IsSignaled(DWORD) override { return ended_ || !StillThere(); }

  ExitState ExitCode(DWORD& code) override {
    std::lock_guard<std::mutex> guard(WaitHubMutex());
    if (ended_) {
      code = exitCode_;
      return ExitState::Ended;
    }
    // Once a thread is gone the kernel keeps no exit code for it.
    return StillThere() ? ExitState::Running : ExitState::Unknown;
  }

  void Finish(DWORD code) {
    {
      std::lock_guard<std::mutex> guard(WaitHubMutex());
      ended_ = true;
      exitCode_ = code;
    }
    NotifyWaiters();
    Unregister(tid_, this);
  }

  std::atomic<DWORD> pendingExit_{0};

 private:
  // The same thread is still there: an id can be reused, the start time tells.
  bool StillThere() const {
    auto stat = ReadTaskStat(static_cast<int>(pid_), static_cast<int>(tid_));
    return stat && stat->startTicks == startTicks_ && stat->state != 'Z' && stat->state != 'X';
  }

  DWORD pid_;
  DWORD tid_;
  uint64_t startTicks_;
  bool ended_ = false;  // guarded by WaitHubMutex()
  DWORD exitCode_ = 0;
};

std::shared_ptr<ForeignThread> MakeForeign(DWORD pid, DWORD tid) {
  auto stat = ReadTaskStat(static_cast<int>(pid), static_cast<int>(tid));
  if (!stat) return nullptr;
  return std::make_shared<ForeignThread>(pid, tid, stat->startTicks);
}

// The object for a thread id of this process: the registered one, or a new
// foreign one that is registered for later lookups.
std::shared_ptr<ThreadBase> OwnProcessThread(DWORD tid) {
  if (auto found = FindRegistered(tid)) return found;
  auto made = MakeForeign(static_cast<DWORD>(getpid()), tid);
  if (!made) return nullptr;
  Registry& r = Threads();
  std::lock_guard<std::mutex> guard(r.lock);
  auto& slot = r.byId[tid];
  if (auto existing = slot.lock()) return existing;
  slot = made;
  return made;
}

struct StartBlock {
  std::shared_ptr<LocalThread> strong;  // set when the thread starts running at once
  std::weak_ptr<LocalThread> weak;
  std::shared_ptr<StartGate> gate;
  LPTHREAD_START_ROUTINE start;
  LPVOID parameter;
};

void* ThreadTrampoline(void* argument) {
  std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(argument));
  StartGate& gate = *block->gate;
  std::shared_ptr<LocalThread> self;
  {
    std::unique_lock<std::mutex> lock(gate.lock);
    gate.tid = CallingThreadId();
    gate.changed.notify_all();
    gate.changed.wait(lock, [&] { return gate.abandoned || (gate.published && gate.running); });
    if (gate.running) {
      self = block->strong;
      if (!self) {
        if (auto object = block->weak.lock()) {
          self = object;
          object->handOver_.reset();
        }
      }
    }
  }
  block->strong.reset();
  // Every handle of a thread that was never resumed is gone: nobody can
  // resume it any more, so its body never runs.
  if (!self) return nullptr;

  LocalThread* raw = self.get();
  t_current.thread = self;
  t_current.onEnd = [raw] { raw->Finish(raw->pendingExit_.load()); };
  LPTHREAD_START_ROUTINE start = block->start;
  LPVOID parameter = block->parameter;
  block.reset();
  self.reset();
  DWORD code = start(parameter);
  raw->pendingExit_ = code;
  return nullptr;
}

}  // namespace

DWORD ThreadBase::Resume() { return 0; }

DWORD ThreadBase::Suspend() {
  SetLastError(ERROR_NOT_SUPPORTED);
  return static_cast<DWORD>(-1);
}

bool ThreadBase::Times(FILETIME& creation, FILETIME& exit, FILETIME& kernel, FILETIME& user) {
  auto stat = ReadTaskStat(static_cast<int>(ProcessId()), static_cast<int>(ThreadId()));
  if (!stat) return FailWith(ERROR_ACCESS_DENIED);
  creation = StartTicksToFileTime(stat->startTicks);
  exit = FILETIME{0, 0};
  kernel = DurationToFileTime(TicksToHundredNanos(stat->stimeTicks));
  user = DurationToFileTime(TicksToHundredNanos(stat->utimeTicks));
  return true;
}

int ThreadBase::Priority() {
  std::lock_guard<std::mutex> guard(lock_);
  return priority_;
}

bool ThreadBase::SetPriority(int priority) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    priority_ = priority;
  }
  // The nice value follows where allowed; an unprivileged process cannot
  // lower it again, which leaves the kept value the only effect.
  if (DWORD tid = ThreadId()) setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceForPriority(priority));
  return true;
}

std::wstring ThreadBase::Name() {
  std::lock_guard<std::mutex> guard(lock_);
  return name_;
}

bool ThreadBase::SetName(const std::wstring& name) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    name_ = name;
  }
  return ApplySystemName(SystemThreadName(name));
}

bool ThreadBase::ApplySystemName(const std::string& shortName) {
  std::string path = "/proc/" + std::to_string(ProcessId()) + "/task/" + std::to_string(ThreadId()) + "/comm";
  FILE* file = std::fopen(path.c_str(), "we");
  if (!file) return FailWithErrno();
  bool ok = std::fputs(shortName.c_str(), file) >= 0;
  ok = (std::fclose(file) == 0) && ok;
  if (!ok) return FailWithErrno();
  return true;
}

std::string SystemThreadName(const std::wstring& name) {
  std::string utf8 = WideToUtf8(name);
  if (utf8.size() <= 15) return utf8;
  size_t cut = 15;
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;  // keep characters whole
  return utf8.substr(0, cut);
}

std::shared_ptr<ThreadBase> CurrentThreadObject() {
  if (t_current.thread) return t_current.thread;
  std::shared_ptr<ThreadBase> object = OwnProcessThread(CallingThreadId());
  if (!object) return nullptr;
  t_current.thread = object;
  if (auto foreign = std::dynamic_pointer_cast<ForeignThread>(object)) {
    ForeignThread* raw = foreign.get();
    t_current.onEnd = [raw] { raw->Finish(raw->pendingExit_.load()); };
  }
  return object;
}

namespace {

// Real objects for the pseudo handles, for DuplicateHandle.
std::shared_ptr<KernelObject> ResolvePseudoHandle(HANDLE pseudo) {
  if (pseudo == CurrentThreadPseudoHandle()) return CurrentThreadObject();
  if (pseudo == CurrentProcessPseudoHandle()) {
    HANDLE self = OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId());
    if (!self) return nullptr;
    std::shared_ptr<KernelObject> object = LookupHandle(self);
    CloseHandle(self);
    return object;
  }
  return nullptr;
}

const bool g_pseudoResolverSet = (SetPseudoHandleResolver(&ResolvePseudoHandle), true);

}  // namespace

std::shared_ptr<ThreadBase> ThreadFromHandle(HANDLE handle) {
  if (handle == CurrentThreadPseudoHandle()) return CurrentThreadObject();
  std::shared_ptr<KernelObject> object = LookupHandle(handle);
  if (!object) return nullptr;
  auto thread = std::dynamic_pointer_cast<ThreadBase>(object);
  if (!thread) SetLastError(ERROR_INVALID_HANDLE);
  return thread;
}

std::shared_ptr<ThreadBase> ThreadById(DWORD tid) {
  if (tid == 0) return nullptr;
  if (auto found = FindRegistered(tid)) return found;
  int pid = ThreadGroupOf(static_cast<int>(tid));
  if (pid == 0) return nullptr;
  if (pid == getpid()) return OwnProcessThread(tid);
  return MakeForeign(static_cast<DWORD>(pid), tid);
}

}  // namespace sonvera::win32::detail

using namespace sonvera::win32;
using namespace sonvera::win32::detail;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId) {
  (void)attributes;
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool suspended = (creationFlags & CREATE_SUSPENDED) != 0;
  auto gate = std::make_shared<StartGate>();
  gate->suspendCount = suspended ? 1 : 0;
  gate->running = !suspended;
  auto thread = std::make_shared<LocalThread>(gate);
  thread->self_ = thread;
  thread->creation_ = NowAsFileTime();

  auto* block = new StartBlock{suspended ? nullptr : thread, thread, gate, start, parameter};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stackSize > 0) {
    long page = sysconf(_SC_PAGESIZE);
    SIZE_T size = std::max<SIZE_T>(stackSize, static_cast<SIZE_T>(PTHREAD_STACK_MIN));
    size = (size + page - 1) / page * page;
    pthread_attr_setstacksize(&attr, size);
  }
  pthread_t id;
  int rc = pthread_create(&id, &attr, ThreadTrampoline, block);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete block;
    SetLastError(rc == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ErrorFromErrno(rc));
    return nullptr;
  }
  DWORD tid;
  {
    std::unique_lock<std::mutex> lock(gate->lock);
    gate->changed.wait(lock, [&] { return gate->tid != 0; });
    tid = gate->tid;
  }
  thread->tid_ = tid;
  {
    Registry& r = Threads();
    std::lock_guard<std::mutex> guard(r.lock);
    r.byId[tid] = thread;
  }
  HANDLE handle = RegisterHandle(thread);
  {
    std::lock_guard<std::mutex> guard(gate->lock);
    gate->published = true;
    gate->changed.notify_all();
  }
  if (threadId) *threadId = tid;
  return handle;
}

uintptr_t _beginthreadex(void* security, unsigned stackSize, _beginthreadex_proc_type start, void* parameter,
                         unsigned initFlag, unsigned* threadAddress) {
  if (!start) {
    errno = EINVAL;
    return 0;
  }
  // The routine has the same shape as a thread start routine: one pointer
  // in, a 32-bit code out.
  DWORD tid = 0;
  HANDLE handle = CreateThread(static_cast<LPSECURITY_ATTRIBUTES>(security), stackSize,
                               reinterpret_cast<LPTHREAD_START_ROUTINE>(start), parameter, initFlag, &tid);
  if (!handle) {
    errno = EAGAIN;
    return 0;
  }
  if (threadAddress) *threadAddress = tid;
  return reinterpret_cast<uintptr_t>(handle);
}

void _endthreadex(unsigned exitCode) { ExitThread(exitCode); }

void ExitThread(DWORD exitCode) {
  std::shared_ptr<ThreadBase> self = CurrentThreadObject();
  if (auto* local = dynamic_cast<LocalThread*>(self.get())) local->pendingExit_ = exitCode;
  if (auto* foreign = dynamic_cast<ForeignThread*>(self.get())) foreign->pendingExit_ = exitCode;
  self.reset();
  pthread_exit(nullptr);
}

DWORD ResumeThread(HANDLE thread) {
  auto object = ThreadFromHandle(thread);
  if (!object) return static_cast<DWORD>(-1);
  return object->Resume();
}

DWORD SuspendThread(HANDLE thread) {
  auto object = ThreadFromHandle(thread);
  if (!object) return static_cast<DWORD>(-1);
  return object->Suspend();
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  if (!exitCode) return FailWith(ERROR_INVALID_PARAMETER);
  auto object = ThreadFromHandle(thread);
  if (!object) return FALSE;
  DWORD code = 0;
  switch (object->ExitCode(code)) {
    case ThreadBase::ExitState::Running: *exitCode = STILL_ACTIVE; return TRUE;
    case ThreadBase::ExitState::Ended: *exitCode = code; return TRUE;
    case ThreadBase::ExitState::Unknown: break;
  }
  return FailWith(ERROR_ACCESS_DENIED);
}

BOOL TerminateThread(HANDLE thread, DWORD exitCode) {
  auto object = ThreadFromHandle(thread);
  if (!object) return FALSE;
  if (object->ProcessId() == static_cast<DWORD>(getpid()) && object->ThreadId() == GetCurrentThreadId()) {
    object.reset();
    ExitThread(exitCode);
  }
  return FailWith(ERROR_NOT_SUPPORTED);
}

HANDLE GetCurrentThread() { return CurrentThreadPseudoHandle(); }

DWORD GetCurrentThreadId() { return CallingThreadId(); }

DWORD GetThreadId(HANDLE thread) {
  auto object = ThreadFromHandle(thread);
  return object ? object->ThreadId() : 0;
}

HANDLE OpenThread(DWORD desiredAccess, BOOL inheritHandle, DWORD threadId) {
  (void)desiredAccess;
  (void)inheritHandle;
  auto object = ThreadById(threadId);
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return RegisterHandle(object);
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  auto object = ThreadFromHandle(thread);
  if (!object) return FALSE;
  if (!IsThreadPriority(priority)) return FailWith(ERROR_INVALID_PARAMETER);
  return object->SetPriority(priority) ? TRUE : FALSE;
}

int GetThreadPriority(HANDLE thread) {
  auto object = ThreadFromHandle(thread);
  if (!object) return THREAD_PRIORITY_ERROR_RETURN;
  return object->Priority();
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  if (milliseconds == INFINITE) {
    for (;;) pause();
  }
  timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

DWORD SleepEx(DWORD milliseconds, BOOL alertable) {
  (void)alertable;
  Sleep(milliseconds);
  return 0;
}

BOOL SwitchToThread() {
  sched_yield();
  return TRUE;
}

HRESULT SetThreadDescription(HANDLE thread, PCWSTR description) {
  if (!description) return E_INVALIDARG;
  auto object = ThreadFromHandle(thread);
  if (!object) return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
  if (!object->SetName(description)) return HRESULT_FROM_WIN32(GetLastError());
  return S_OK;
}

HRESULT GetThreadDescription(HANDLE thread, PWSTR* description) {
  if (!description) return E_INVALIDARG;
  *description = nullptr;
  auto object = ThreadFromHandle(thread);
  if (!object) return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
  std::wstring name = object->Name();
  auto* text = static_cast<PWSTR>(LocalAlloc(LPTR, (name.size() + 1) * sizeof(WCHAR)));
  if (!text) return E_OUTOFMEMORY;
  std::memcpy(text, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  *description = text;
  return S_OK;
}

BOOL GetThreadTimes(HANDLE thread, LPFILETIME creationTime, LPFILETIME exitTime, LPFILETIME kernelTime,
                    LPFILETIME userTime) {
  if (!creationTime || !exitTime || !kernelTime || !userTime) return FailWith(ERROR_INVALID_PARAMETER);
  auto object = ThreadFromHandle(thread);
  if (!object) return FALSE;
  return object->Times(*creationTime, *exitTime, *kernelTime, *userTime) ? TRUE : FALSE;
}

namespace sonvera::win32 {

bool SetThreadNameAnsi(DWORD threadId, const char* name) {
  if (!name) return FailWith(ERROR_INVALID_PARAMETER);
  std::shared_ptr<ThreadBase> object;
  if (threadId == static_cast<DWORD>(-1) || threadId == GetCurrentThreadId()) {
    object = CurrentThreadObject();
  } else {
    object = ThreadById(threadId);
    if (object && object->ProcessId() != static_cast<DWORD>(getpid())) object.reset();
  }
  if (!object) return FailWith(ERROR_INVALID_PARAMETER);
  return object->SetName(detail::AnsiToWide(name));
}

bool HandleThreadNameException(DWORD argumentCount, const ULONG_PTR* arguments) {
  if (!arguments || argumentCount * sizeof(ULONG_PTR) < sizeof(THREADNAME_INFO)) return false;
  THREADNAME_INFO info;
  std::memcpy(&info, arguments, sizeof info);
  if (info.dwType != 0x1000 || !info.szName) return false;
  return SetThreadNameAnsi(info.dwThreadID, info.szName);
}

DWORD ThreadIdOfHandle(HANDLE thread) {
  auto object = ThreadFromHandle(thread);
  return object ? object->ThreadId() : 0;
}

}  // namespace sonvera::win32
