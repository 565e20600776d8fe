/*
 * Starts, opens, watches and ends Linux processes behind the Win32 process calls. CreateProcessW
 * turns its arguments into a SpawnRequest, SpawnProcess starts the child by posix_spawn or by fork
 * and exec, and AdoptChild wraps the id in a ProcessObject that handles refer to. One background
 * thread notices when a process ends and stores code and times in its object with MarkEnded, from
 * where GetExitCodeProcess and GetProcessTimes read them. The state of an ended process is guarded
 * by WaitHubMutex, the suspend gate by the object's own gateLock_, and the table of known
 * processes by its registry lock. A child stays unreaped until it has been adopted, so that its id
 * cannot pass to another process in between.
 */
#include "platform/win32/process/Processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/pidfd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "platform/win32/base/Errors.h"
#include "platform/win32/system/Environment.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileHandle.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/CommandLine.h"
#include "platform/win32/process/detail/Ansi.h"
#include "platform/win32/process/detail/ProcFs.h"
#include "platform/win32/process/detail/ProcessObjects.h"
#include "platform/win32/process/detail/ProgramSearch.h"
#include "platform/win32/process/detail/ThreadObjects.h"


namespace sonvera::win32::detail {

namespace {

// Windows statuses for the ways a Linux process can be ended by a signal.
constexpr DWORD kStatusAccessViolation = 0xC0000005u;
constexpr DWORD kStatusIllegalInstruction = 0xC000001Du;
constexpr DWORD kStatusIntegerDivideByZero = 0xC0000094u;
constexpr DWORD kStatusControlCExit = 0xC000013Au;

// Gives the exit code reported for a process that a signal ended. A SIGKILL sent by somebody else
// falls to the default and reads as 1; one sent through Terminate is sorted out earlier, in
// CodeFromWaitStatus.
DWORD CodeForSignal(int signal) {
  switch (signal) {
    case SIGSEGV:
    case SIGBUS: return kStatusAccessViolation;
    case SIGILL: return kStatusIllegalInstruction;
    case SIGFPE: return kStatusIntegerDivideByZero;
    case SIGINT: return kStatusControlCExit;
    case SIGABRT: return 3;  // what abort() leaves on Windows
    default: return 1;
  }
}

// Processes with an object, by id (children and opened ones share one object).
struct ProcessRegistry {
  std::mutex lock;
  // The pointers are weak, so the table keeps no process object alive; FindProcess removes an
  // expired entry when it comes across it.
  std::unordered_map<int, std::weak_ptr<ProcessObject>> byPid;
};

ProcessRegistry& Registry() {
  static ProcessRegistry* registry = new ProcessRegistry;  // lives until exit
  return *registry;
}

void RegisterProcess(const std::shared_ptr<ProcessObject>& process) {
  ProcessRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  // Assignment replaces an older entry for the same id, which is what a reused id needs.
  r.byPid[process->pid()] = process;
}

// Returns the shared object for an id, or null when the caller has to make a new one. Ended()
// takes WaitHubMutex while the registry lock is held, so code that already holds WaitHubMutex must
// not call this.
std::shared_ptr<ProcessObject> FindProcess(int pid) {
  ProcessRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.byPid.find(pid);
  if (it == r.byPid.end()) return nullptr;
  auto found = it->second.lock();
  // An ended process stays what its id names while handles to it exist, as
  // on Windows, unless the kernel has given the id to a later process.
  if (found && found->Ended()) {
    // The start time tells two processes with the same id apart. If /proc shows nothing for the
    // id, it has not been reused and the ended object is still the right answer.
    auto stat = ReadProcessStat(pid);
    if (stat && stat->startTicks != found->startTicks()) found.reset();
  }
  if (!found) r.byPid.erase(it);
  return found;
}

std::shared_ptr<ProcessObject> SelfProcess() {
  // The object for this process has no pidfd and is never given to the watcher, so it stays in the
  // running state. It is created on first use and kept for good.
  static auto* self = new std::shared_ptr<ProcessObject>(std::make_shared<ProcessObject>(
      ProcessObject::Kind::Self, getpid(), -1, ReadProcessStat(getpid()) ? ReadProcessStat(getpid())->startTicks : 0));
  return *self;
}

// One thread that sees every watched process end: it polls their pidfds and
// reaps children with wait4 (which also gives their times).
class Watcher {
 public:
  static Watcher& Get() {
    static Watcher* watcher = new Watcher;  // lives until exit
    return *watcher;
  }

  // Takes over fd, which the watcher thread closes once the entry is finished. The thread is
  // started with the first entry, under the lock, so that two callers cannot start two.
  void Add(const std::shared_ptr<ProcessObject>& process, int fd) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      Entry entry;
      entry.fd = fd;
      entry.pid = process->pid();
      entry.child = process->kind() == ProcessObject::Kind::Child;
      // The strong reference keeps a child's object alive even when every handle to it is closed,
      // so the child is still reaped. Other processes are held weakly and simply dropped when
      // nobody needs them.
      if (entry.child)
        entry.strong = process;
      entry.weak = process;
      entries_.push_back(std::move(entry));
      if (!started_) {
        started_ = true;
        std::thread([this] { Run(); }).detach();
      }
    }
    uint64_t one = 1;
    // Wakes the thread out of poll, so that the next round includes the new descriptor instead of
    // waiting for the timeout.
    ssize_t ignored = write(wake_, &one, sizeof one);
    (void)ignored;
  }

 private:
  struct Entry {
    int fd = -1;  // the watcher's own pidfd, -1 when the process is polled
    int pid = 0;
    bool child = false;
    std::shared_ptr<ProcessObject> strong;  // children: kept until reaped
    std::weak_ptr<ProcessObject> weak;
  };

  Watcher() { wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

  // Looks at one entry; true when its process has ended and was handled.
  bool Check(Entry& entry, bool readable) {
    // For a child this is never null, because the entry's strong reference holds the object.
    std::shared_ptr<ProcessObject> process = entry.weak.lock();
    if (entry.child) {
      int status = 0;
      rusage usage{};
      // WNOHANG matters because the watcher's lock is held here: a blocking wait would stop Add
      // and the handling of the other processes. A result of 0 means the child is still running.
      pid_t got = wait4(entry.pid, &status, WNOHANG, &usage);
      if (got == 0) return false;
      if (got < 0 && errno == EINTR) return false;
      if (got == entry.pid && process) {
        // Converts seconds and microseconds to units of 100 ns: 1 s and 500000 us give 10000000 +
        // 5000000 = 15000000.
        auto hundred = [](const timeval& t) {
          return static_cast<uint64_t>(t.tv_sec) * 10000000ull + static_cast<uint64_t>(t.tv_usec) * 10ull;
        };
        process->MarkEnded(true, process->CodeFromWaitStatus(status), hundred(usage.ru_stime),
                           hundred(usage.ru_utime));
      } else if (process) {
        // Someone else reaped it (a SIGCHLD handler set to ignore, say).
        process->MarkEnded(false, 0, 0, 0);
      }
      return true;
    }
    if (!process) return true;  // nobody holds it any more
    // A pidfd becomes readable when its process ends, so an unreadable one settles the matter
    // without a look at /proc.
    if (!readable && entry.fd >= 0) return false;
    auto stat = ReadProcessStat(entry.pid);
    // Without a pidfd the state in /proc decides: an entry that is neither zombie nor dead is
    // still running and is looked at again next round.
    if (entry.fd < 0 && stat && stat->state != 'Z' && stat->state != 'X') return false;
    // A zombie still shows its wait status until its parent reaps it.
    if (stat && stat->state == 'Z')
      process->MarkEnded(true, process->CodeFromWaitStatus(stat->exitCode), TicksToHundredNanos(stat->stimeTicks),
                         TicksToHundredNanos(stat->utimeTicks));
    else
      process->MarkEnded(false, 0, 0, 0);
    return true;
  }

  // Each round copies the descriptors under the lock, polls without it and then handles what
  // ended. Slot 0 of fds is the wake descriptor, so entry i belongs to slot i + 1. That stays true
  // between the two locked parts because Add only appends and only this thread erases.
  void Run() {
    std::vector<pollfd> fds;
    for (;;) {
      bool anyPolled = false;
      fds.clear();
      fds.push_back(pollfd{wake_, POLLIN, 0});
      {
        std::lock_guard<std::mutex> guard(lock_);
        for (const Entry& e : entries_) {
          fds.push_back(pollfd{e.fd, POLLIN, 0});  // a negative fd is skipped by poll
          if (e.fd < 0) anyPolled = true;
        }
      }
      // Processes without a pidfd need the short 100 ms round. The 1000 ms timeout still lets the
      // loop find entries whose object has gone, since that makes no descriptor readable.
      int rc = poll(fds.data(), fds.size(), anyPolled ? 100 : 1000);
      // Keeps a lasting poll error from turning the loop into a busy one. The revents fields were
      // set to 0 above, so no stale event is read after a failure.
      if (rc < 0 && errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (fds[0].revents & POLLIN) {
        uint64_t value;
        // Reading resets the eventfd counter; otherwise poll would return at once in every later
        // round.
        ssize_t ignored = read(wake_, &value, sizeof value);
        (void)ignored;
      }
      std::vector<Entry> done;
      {
        std::lock_guard<std::mutex> guard(lock_);
        // Entries added since the poll have no slot in `fds`; they are looked at next round.
        size_t polled = fds.size() - 1;
        for (size_t i = 0; i < entries_.size();) {
          bool readable = i < polled && (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR));
          bool look = readable || entries_[i].fd < 0 || entries_[i].weak.expired();
          if (look && Check(entries_[i], readable)) {
            done.push_back(std::move(entries_[i]));
            entries_.erase(entries_.begin() + static_cast<long>(i));
            if (i < polled) {
              // Both lists must shrink together to keep entry i at slot i + 1. With entries A, B,
              // C and B finished, C moves to index 1 and its slot from 3 to 2.
              fds.erase(fds.begin() + static_cast<long>(i) + 1);
              --polled;
            }
            continue;
          }
          ++i;
        }
      }
      for (Entry& e : done)
        if (e.fd >= 0) close(e.fd);
      // `done` releases the children's objects outside the lock.
    }
  }

  std::mutex lock_;
  std::vector<Entry> entries_;
  bool started_ = false;
  int wake_ = -1;
};

// Answers -1 when the kernel gives no pidfd. The callers accept that: the process is then watched
// by polling and signalled by its id.
int OpenPidfd(int pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// Moves a descriptor to 3 or above, so it never collides with the standard ones.
int HighDescriptor(int fd) {
  if (fd < 0 || fd >= 3) return fd;
  // Asks for the lowest free descriptor from 3 up, so 1 may become 5 when 3 and 4 are in use. The
  // old one is closed in either case, and -1 comes back if no copy could be made.
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

// Sent as raw bytes through a pipe from the forked child to its creator. It is far smaller than
// PIPE_BUF, so it arrives whole or not at all.
struct ChildFailure {
  int stage;  // 1: folder, 2: program
  int error;
};

// Lets the process object stand in for the child's first thread, whose thread id on Linux equals
// the process id. Waiting, exit code, suspend and resume all go to the process, which this object
// also keeps alive.
class ChildMainThread : public ThreadBase {
 public:
  explicit ChildMainThread(std::shared_ptr<ProcessObject> process) : process_(std::move(process)) {}
  DWORD ThreadId() const override { return static_cast<DWORD>(process_->pid()); }
  DWORD ProcessId() const override { return static_cast<DWORD>(process_->pid()); }
  bool IsSignaled(DWORD tid) override { return process_->IsSignaled(tid); }
  bool IsCrossProcess() const override { return process_->IsCrossProcess(); }
  ExitState ExitCode(DWORD& code) override {
    switch (process_->ExitCode(code)) {
      case ProcessObject::ExitState::Running: return ExitState::Running;
      case ProcessObject::ExitState::Ended: return ExitState::Ended;
      default: return ExitState::Unknown;
    }
  }
  DWORD Resume() override { return process_->Resume(); }
  DWORD Suspend() override { return process_->Suspend(); }

 private:
  std::shared_ptr<ProcessObject> process_;
};

// The first matching flag wins. With NORMAL_PRIORITY_CLASS or no class at all, given is false, so
// the child keeps the inherited nice value and can take the posix_spawn path.
int NiceForPriorityClass(DWORD flags, bool& given) {
  given = true;
  if (flags & IDLE_PRIORITY_CLASS) return 19;
  if (flags & BELOW_NORMAL_PRIORITY_CLASS) return 5;
  if (flags & ABOVE_NORMAL_PRIORITY_CLASS) return -5;
  if (flags & HIGH_PRIORITY_CLASS) return -10;
  if (flags & REALTIME_PRIORITY_CLASS) return -20;
  given = false;
  return 0;
}

// Tests the flags in the same order as NiceForPriorityClass, so the class remembered for a child
// matches the nice value asked for when several flags are set.
DWORD PriorityClassOf(DWORD flags) {
  for (DWORD c : {IDLE_PRIORITY_CLASS, BELOW_NORMAL_PRIORITY_CLASS, ABOVE_NORMAL_PRIORITY_CLASS,
                  HIGH_PRIORITY_CLASS, REALTIME_PRIORITY_CLASS})
    if (flags & c) return c;
  return NORMAL_PRIORITY_CLASS;
}

// The entries of a Windows environment block. Entries starting with '='
// (Windows keeps per-drive folders there) mean nothing to a Linux program.
std::vector<std::string> EnvironmentFromBlock(const void* block, bool wide) {
  std::vector<std::string> entries;
  if (wide) {
    // The block is a row of terminated strings closed by an empty one: "A=1", "=C:=C:\\x", "B=2"
    // and the empty string give the entries A=1 and B=2. A block that starts with the empty string
    // gives none.
    for (auto* p = static_cast<const wchar_t*>(block); *p; p += std::wcslen(p) + 1)
      if (*p != L'=') entries.push_back(WideToUtf8(p));
  } else {
    for (auto* p = static_cast<const char*>(block); *p; p += std::strlen(p) + 1)
      if (*p != '=') entries.push_back(WideToUtf8(AnsiToWide(p)));
  }
  return entries;
}

}  // namespace

ProcessObject::ProcessObject(Kind kind, int pid, int pidfd, uint64_t startTicks)
    : kind_(kind), pid_(pid), pidfd_(pidfd), startTicks_(startTicks) {}

ProcessObject::~ProcessObject() {
  // The watcher works with a duplicate of this descriptor, so closing it here does not disturb a
  // poll in progress.
  if (pidfd_ >= 0) close(pidfd_);
  if (resumeFd_ >= 0) close(resumeFd_);
}

// Comparing the start time as well as the id keeps a later process with the same id from passing
// for this one. A zombie counts as gone, since it has already ended.
bool ProcessObject::StillThere() const {
  auto stat = ReadProcessStat(pid_);
  return stat && stat->startTicks == startTicks_ && stat->state != 'Z' && stat->state != 'X';
}

bool ProcessObject::IsSignaled(DWORD) {
  if (ended_) return true;
  // A process without a pidfd is checked in /proc directly, so a wait need not depend on the
  // watcher's next round having marked it.
  return polled_ && kind_ == Kind::Other && !StillThere();
}

bool ProcessObject::Ended() {
  std::lock_guard<std::mutex> guard(WaitHubMutex());
  return ended_;
}

// Writes code only for Ended. Unknown means the process is over but its status could not be
// obtained, for instance because someone else reaped it.
ProcessObject::ExitState ProcessObject::ExitCode(DWORD& code) {
  std::lock_guard<std::mutex> guard(WaitHubMutex());
  if (!ended_) return ExitState::Running;
  if (!codeKnown_) return ExitState::Unknown;
  code = exitCode_;
  return ExitState::Ended;
}

// Only the first call counts; later ones leave the recorded result alone. The exit time is the
// moment the end was noticed, not one reported by the kernel.
void ProcessObject::MarkEnded(bool known, DWORD code, uint64_t kernel100ns, uint64_t user100ns) {
  FILETIME now = NowAsFileTime();
  {
    std::lock_guard<std::mutex> guard(WaitHubMutex());
    if (ended_) return;
    ended_ = true;
    codeKnown_ = known;
    exitCode_ = code;
    exitTime_ = now;
    kernel_ = kernel100ns;
    user_ = user100ns;
  }
  // Called after the lock is released and the whole result is stored, so a woken waiter finds the
  // code and times in place.
  NotifyWaiters();
}

DWORD ProcessObject::CodeFromWaitStatus(int status) const {
  if (WIFEXITED(status)) return static_cast<DWORD>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    // A Linux exit status carries only 8 bits, so the full code given to Terminate is kept in the
    // object and returned here: a process ended with code 1000 reports 1000, not 232.
    if (WTERMSIG(status) == SIGKILL && terminated_) return terminateCode_;
    return CodeForSignal(WTERMSIG(status));
  }
  return 1;
}

bool ProcessObject::Terminate(UINT code) {
  if (kind_ == Kind::Self) {
    std::fflush(nullptr);
    // Ends the process without atexit handlers or static destructors, which is why the stdio
    // buffers are flushed first. Only the low 8 bits survive: 256 becomes 0.
    _exit(static_cast<int>(code & 0xFF));
  }
  if (Ended()) return FailWith(ERROR_ACCESS_DENIED);
  // Code and flag are set before the signal goes out, because the watcher may reap the child and
  // ask for its code before this call returns.
  terminateCode_ = code;
  terminated_ = true;
  // A pidfd names exactly this process, while a bare id could meanwhile belong to another one;
  // kill is only the fallback when there is no pidfd.
  int rc = pidfd_ >= 0 ? static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0))
                       : kill(pid_, SIGKILL);
  if (rc != 0) {
    terminated_ = false;
    return FailWith(ERROR_ACCESS_DENIED);  // not ours to end, or gone already
  }
  return true;
}

// After the end the times come from the object, because the /proc entry disappears once the
// process is reaped. While it runs they are read fresh, and the exit time is zero.
bool ProcessObject::Times(FILETIME& creation, FILETIME& exit, FILETIME& kernel, FILETIME& user) {
  creation = StartTicksToFileTime(startTicks_);
  {
    std::lock_guard<std::mutex> guard(WaitHubMutex());
    if (ended_) {
      exit = exitTime_;
      kernel = DurationToFileTime(kernel_);
      user = DurationToFileTime(user_);
      return true;
    }
  }
  auto stat = ReadProcessStat(pid_);
  if (!stat) return FailWith(ERROR_ACCESS_DENIED);
  exit = FILETIME{0, 0};
  kernel = DurationToFileTime(TicksToHundredNanos(stat->stimeTicks));
  user = DurationToFileTime(TicksToHundredNanos(stat->utimeTicks));
  return true;
}

// Takes ownership of the pipe's write end. An open gate means the program has not been started
// yet, and the count of 1 stands for the suspension it was created with.
void ProcessObject::SetResumeGate(int fd) {
  std::lock_guard<std::mutex> guard(gateLock_);
  resumeFd_ = fd;
  suspendCount_ = 1;
}

// Returns the count before the call, as ResumeThread does. After one extra Suspend the count is 2:
// the first Resume returns 2 and leaves the child waiting, the second returns 1 and opens the
// gate. Without a gate it returns 0.
DWORD ProcessObject::Resume() {
  std::lock_guard<std::mutex> guard(gateLock_);
  if (resumeFd_ < 0) return 0;
  DWORD previous = suspendCount_;
  if (suspendCount_ > 0) --suspendCount_;
  if (suspendCount_ == 0) {
    // A child that ended while suspended closed its end of the gate: the
    // write fails with EPIPE, and its SIGPIPE (blocked on this thread for
    // the write, taken back if it came) must not end the caller.
    sigset_t pipeSet, before;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &before);
    char go = 1;
    const ssize_t written = write(resumeFd_, &go, 1);
    if (written < 0 && errno == EPIPE && !sigismember(&before, SIGPIPE)) {
      // The zero timeout takes a pending SIGPIPE without waiting. This has to happen before the
      // old mask is restored, or the signal would be delivered at that point.
      const timespec none{};
      sigtimedwait(&pipeSet, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(resumeFd_);
    resumeFd_ = -1;
  }
  return previous;
}

// Only raises the count of a child still waiting at its gate. Once the gate is closed the program
// is running, and the call fails with -1.
DWORD ProcessObject::Suspend() {
  std::lock_guard<std::mutex> guard(gateLock_);
  if (resumeFd_ >= 0) return suspendCount_++;
  SetLastError(ERROR_NOT_SUPPORTED);
  return static_cast<DWORD>(-1);
}

std::shared_ptr<ProcessObject> ProcessFromHandle(HANDLE handle) {
  if (handle == CurrentProcessPseudoHandle()) return SelfProcess();
  std::shared_ptr<KernelObject> object = LookupHandle(handle);
  if (!object) return nullptr;
  auto process = std::dynamic_pointer_cast<ProcessObject>(object);
  if (!process) SetLastError(ERROR_INVALID_HANDLE);
  return process;
}

void WatchProcess(const std::shared_ptr<ProcessObject>& process, int pidfd) {
  // The duplicate gives the watcher a descriptor with its own lifetime, since the object may be
  // destroyed first.
  int own = pidfd >= 0 ? fcntl(pidfd, F_DUPFD_CLOEXEC, 3) : -1;
  // Children are left out of polled_ because the watcher tries wait4 on them in each round, which
  // also works without a pidfd.
  if (own < 0) process->polled_ = process->kind() == ProcessObject::Kind::Other;
  Watcher::Get().Add(process, own);
}

namespace {

// The pidfd and the start time must be read before WatchProcess, which may reap the child at once
// and so free its id. The gate is also set before the object becomes visible to other threads.
std::shared_ptr<ProcessObject> AdoptChild(pid_t pid, int gateWrite) {
  int pidfd = OpenPidfd(pid);
  auto stat = ReadProcessStat(pid);
  auto process = std::make_shared<ProcessObject>(ProcessObject::Kind::Child, pid, pidfd, stat ? stat->startTicks : 0);
  if (gateWrite >= 0) process->SetResumeGate(gateWrite);
  RegisterProcess(process);
  WatchProcess(process, pidfd);
  return process;
}

DWORD ErrorOfExec(int error) {
  switch (error) {
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EAGAIN:
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ErrorFromErrno(error);
  }
}

// The common case goes through posix_spawn, which does not copy this
// (possibly large) process's page tables the way fork does.
std::shared_ptr<ProcessObject> SpawnDirect(const SpawnRequest& request, char* const* argv, char* const* env) {
  int stdFds[3];
  for (int i = 0; i < 3; ++i)
    stdFds[i] = request.stdFds[i] >= 0 ? fcntl(request.stdFds[i], F_DUPFD_CLOEXEC, 3) : -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int i = 0; i < 3; ++i)
    if (stdFds[i] >= 0) posix_spawn_file_actions_adddup2(&actions, stdFds[i], i);
  if (!request.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, request.folder.c_str());
  // Nothing of this process is inherited but the standard streams.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // Blocked and ignored signals survive exec, so both are reset to give the program a normal
  // start.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (request.newProcessGroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  posix_spawnattr_setflags(&attributes, flags);
  pid_t pid = 0;
  // Reports failure through its return value, not errno, and that includes a failed exec. In that
  // case there is no child left to reap.
  int rc = posix_spawn(&pid, request.program.c_str(), &actions, &attributes, argv, env);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  for (int fd : stdFds)
    if (fd >= 0) close(fd);
  if (rc != 0) {
    // The folder was checked before, so a failure is the program's.
    FailWith(ErrorOfExec(rc));
    return nullptr;
  }
  return AdoptChild(pid, -1);
}

}  // namespace

// Returns the child's object, or null with the last error set. The argv and envp arrays only point
// into the strings of request and inherited, so those must stay unchanged until the child has
// started.
std::shared_ptr<ProcessObject> SpawnProcess(const SpawnRequest& request) {
  // Everything the child needs is prepared before fork: after it, in a
  // process with threads, only async-signal-safe calls are allowed.
  std::vector<char*> argv;
  for (const std::string& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Without a block of its own the child gets the program's environment as
  // it is now, SetEnvironmentVariableW changes included, as on Windows.
  std::vector<std::string> inherited;
  const std::vector<std::string>* entries = request.environment;
  if (!entries) {
    // The list is declared outside this block because entries, and through it envp, keeps pointing
    // into it.
    inherited = EnvironmentForChildProcess();
    entries = &inherited;
  }
  std::vector<char*> envp;
  for (const std::string& e : *entries) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  char** env = envp.data();
  if (!request.suspended && !request.setNice) return SpawnDirect(request, argv.data(), env);
  // A suspended child waits on a pipe between fork and exec, and a nice
  // value is set in the child: those need fork.
  const char* program = request.program.c_str();
  const char* folder = request.folder.empty() ? nullptr : request.folder.c_str();

  // Tells the creator whether exec worked. Both ends are close-on-exec, so a successful exec
  // closes the child's end and the creator reads end of file; a failure arrives as a ChildFailure.
  int failurePipe[2];
  if (pipe2(failurePipe, O_CLOEXEC) != 0) {
    FailWithErrno();
    return nullptr;
  }
  // The ends must lie above 2, or the child's dup2 calls for the standard streams would overwrite
  // them.
  failurePipe[0] = HighDescriptor(failurePipe[0]);
  failurePipe[1] = HighDescriptor(failurePipe[1]);
  int gatePipe[2] = {-1, -1};
  if (request.suspended) {
    if (pipe2(gatePipe, O_CLOEXEC) != 0) {
      FailWithErrno();
      close(failurePipe[0]);
      close(failurePipe[1]);
      return nullptr;
    }
    gatePipe[0] = HighDescriptor(gatePipe[0]);
    gatePipe[1] = HighDescriptor(gatePipe[1]);
  }
  int stdFds[3];
  for (int i = 0; i < 3; ++i)
    stdFds[i] = request.stdFds[i] >= 0 ? fcntl(request.stdFds[i], F_DUPFD_CLOEXEC, 3) : -1;
  long openMax = sysconf(_SC_OPEN_MAX);
  // Bounds the fallback loop that closes descriptors one by one; an unknown or very large limit is
  // taken as 65536.
  int closeLimit = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) : 65536;
  int failWrite = failurePipe[1];
  int gateRead = gatePipe[0];
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);

  pid_t pid = fork();
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Signals ignored by this process would stay ignored after exec. SIGKILL and SIGSTOP are
    // skipped because their action cannot be changed.
    for (int s = 1; s < NSIG; ++s)
      if (s != SIGKILL && s != SIGSTOP) sigaction(s, &defaults, nullptr);
    if (request.newProcessGroup) setpgid(0, 0);
    if (gateRead >= 0) {
      char go = 0;
      ssize_t n;
      // The child stops here until Resume writes a byte, so folder, priority and program take
      // effect only after that.
      while ((n = read(gateRead, &go, 1)) < 0 && errno == EINTR) {
      }
      if (n != 1) _exit(1);  // the creator went away without resuming
    }
    for (int i = 0; i < 3; ++i)
      if (stdFds[i] >= 0) dup2(stdFds[i], i);
    ChildFailure failure{0, 0};
    if (folder && chdir(folder) != 0) {
      failure = {1, errno};
    } else {
      // The result is not looked at: a negative nice value usually needs a privilege, and without
      // it the program starts at the inherited priority.
      if (request.setNice) setpriority(PRIO_PROCESS, 0, request.nice);
      // Nothing of this process is inherited but the standard streams.
      if (close_range(3, static_cast<unsigned>(failWrite - 1), 0) != 0 ||
          close_range(static_cast<unsigned>(failWrite + 1), ~0u, 0) != 0) {
        for (int fd = 3; fd < closeLimit; ++fd)
          if (fd != failWrite) close(fd);
      }
      execve(program, argv.data(), env);
      failure = {2, errno};
    }
    ssize_t ignored = write(failWrite, &failure, sizeof failure);
    (void)ignored;
    // exit() would flush stdio buffers copied from the creator and so write their contents twice.
    _exit(127);
  }
  // Saved first, because the close calls below may change errno.
  int forkError = errno;
  // The creator's copy of the write end must be closed, or the read below would never see end of
  // file after a successful exec.
  close(failurePipe[1]);
  if (gatePipe[0] >= 0) close(gatePipe[0]);
  for (int fd : stdFds)
    if (fd >= 0) close(fd);
  if (pid < 0) {
    close(failurePipe[0]);
    if (gatePipe[1] >= 0) close(gatePipe[1]);
    FailWith(forkError == EAGAIN || forkError == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ErrorFromErrno(forkError));
    return nullptr;
  }
  // A child that is not suspended soon reaches exec, so its result can be awaited. A suspended one
  // gets there only after Resume, which needs the object returned from here; waiting would never
  // end.
  if (!request.suspended) {
    ChildFailure failure{0, 0};
    ssize_t n;
    while ((n = read(failurePipe[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    close(failurePipe[0]);
    if (n == static_cast<ssize_t>(sizeof failure)) {
      int status;
      // The failed child has no ProcessObject and is not watched, so it is reaped here.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      if (failure.stage == 1) {
        FailWith(ERROR_DIRECTORY);
      } else {
        FailWith(ErrorOfExec(failure.error));
      }
      return nullptr;
    }
  } else {
    // The program was checked before; a failure now shows as exit code 127.
    close(failurePipe[0]);
  }
  // The gate's write end passes to the object, which closes it on Resume or when it is destroyed.
  return AdoptChild(pid, request.suspended ? gatePipe[1] : -1);
}

}  // namespace sonvera::win32::detail

using namespace sonvera::win32;
using namespace sonvera::win32::detail;

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation) {
  (void)processAttributes;
  (void)threadAttributes;
  if (!startupInfo || !processInformation) return FailWith(ERROR_INVALID_PARAMETER);
  bool haveApplication = applicationName && *applicationName;
  bool haveCommandLine = commandLine && *commandLine;
  if (!haveApplication && !haveCommandLine) return FailWith(ERROR_INVALID_PARAMETER);

  std::vector<std::wstring> argv;
  if (haveCommandLine) argv = SplitCommandLine(commandLine);
  // The application name decides which program runs; the first word of the command line is used
  // only without one.
  std::wstring programName = haveApplication ? std::wstring(applicationName) : argv[0];
  if (argv.empty()) argv.push_back(programName);

  SpawnRequest request;
  if (!FindProgram(programName, request.program)) return FALSE;
  // The program's host path replaces the first word as argv[0], and the rest follows unchanged.
  // The command line tool.exe "a b" c gives the host path, then a b, then c.
  request.argv.push_back(request.program);
  for (size_t i = 1; i < argv.size(); ++i) request.argv.push_back(WideToUtf8(argv[i]));

  // Must live until SpawnProcess returns, since the request only points to it. An empty block
  // still sets the pointer, so the child gets an empty environment and not the inherited one.
  std::vector<std::string> env;
  if (environment) {
    env = EnvironmentFromBlock(environment, (creationFlags & CREATE_UNICODE_ENVIRONMENT) != 0);
    request.environment = &env;
  }
  if (currentDirectory && *currentDirectory) {
    if (!MapToHostPath(currentDirectory, MapPurpose::Existing, request.folder)) return FailWith(ERROR_DIRECTORY);
    struct stat st;
    // Checking the folder now lets the spawn code treat a later posix_spawn failure as the
    // program's.
    if (stat(request.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return FailWith(ERROR_DIRECTORY);
  }

  int nullFd = -1;
  if ((startupInfo->dwFlags & STARTF_USESTDHANDLES) && inheritHandles) {
    HANDLE handles[3] = {startupInfo->hStdInput, startupInfo->hStdOutput, startupInfo->hStdError};
    for (int i = 0; i < 3; ++i) {
      int fd = -1;
      if (handles[i] && handles[i] != INVALID_HANDLE_VALUE) fd = HostDescriptorOfFile(handles[i]);
      // A missing handle, or one without a host descriptor, becomes /dev/null, so the child does
      // not get this process's stream instead. It is opened at most once and shared by the streams
      // that need it.
      if (fd < 0) {
        if (nullFd < 0) nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
        fd = nullFd;
      }
      request.stdFds[i] = fd;
    }
  }
  request.suspended = (creationFlags & CREATE_SUSPENDED) != 0;
  request.newProcessGroup = (creationFlags & CREATE_NEW_PROCESS_GROUP) != 0;
  request.nice = NiceForPriorityClass(creationFlags, request.setNice);

  std::shared_ptr<ProcessObject> process = SpawnProcess(request);
  // Read before close, which could disturb it. The descriptor can be closed now because the spawn
  // code made its own copies.
  DWORD error = GetLastError();
  if (nullFd >= 0) close(nullFd);
  if (!process) return FailWith(error);
  process->priorityClass = PriorityClassOf(creationFlags);

  processInformation->hProcess = RegisterHandle(process);
  // The two handles lead to different objects but to the same process, so closing one leaves the
  // other usable.
  processInformation->hThread = RegisterHandle(std::make_shared<ChildMainThread>(process));
  processInformation->dwProcessId = static_cast<DWORD>(process->pid());
  processInformation->dwThreadId = static_cast<DWORD>(process->pid());
  return TRUE;
}

// While the process runs the call succeeds with STILL_ACTIVE. If the end is known but the code is
// not, it fails and leaves exitCode as it was.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  if (!exitCode) return FailWith(ERROR_INVALID_PARAMETER);
  auto object = ProcessFromHandle(process);
  if (!object) return FALSE;
  DWORD code = 0;
  switch (object->ExitCode(code)) {
    case ProcessObject::ExitState::Running: *exitCode = STILL_ACTIVE; return TRUE;
    case ProcessObject::ExitState::Ended: *exitCode = code; return TRUE;
    case ProcessObject::ExitState::Unknown: break;
  }
  return FailWith(ERROR_ACCESS_DENIED);
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  auto object = ProcessFromHandle(process);
  if (!object) return FALSE;
  return object->Terminate(exitCode) ? TRUE : FALSE;
}

// Looks for an existing object before making one, so a child opened by id shares the exit code and
// suspend state of the handle CreateProcessW gave out.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId) {
  (void)desiredAccess;
  (void)inheritHandle;
  int pid = static_cast<int>(processId);
  if (pid <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (pid == getpid()) return RegisterHandle(SelfProcess());
  if (auto known = FindProcess(pid)) return RegisterHandle(known);
  auto stat = ReadProcessStat(pid);
  // A thread id is no process id, although /proc shows threads by id too.
  if (!stat || ThreadGroupOf(pid) != pid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int pidfd = OpenPidfd(pid);
  auto object = std::make_shared<ProcessObject>(ProcessObject::Kind::Other, pid, pidfd, stat->startTicks);
  // A zombie has ended already, so its result is taken from /proc at once and the watcher is not
  // needed.
  if (stat->state == 'Z')
    object->MarkEnded(true, object->CodeFromWaitStatus(stat->exitCode), TicksToHundredNanos(stat->stimeTicks),
                      TicksToHundredNanos(stat->utimeTicks));
  else
    WatchProcess(object, pidfd);
  RegisterProcess(object);
  return RegisterHandle(object);
}

HANDLE GetCurrentProcess() { return CurrentProcessPseudoHandle(); }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

DWORD GetProcessId(HANDLE process) {
  auto object = ProcessFromHandle(process);
  return object ? static_cast<DWORD>(object->pid()) : 0;
}

// Shares the rule of Terminate for this process: buffers are flushed, no exit handlers run, and a
// code of 0x1FF arrives as 255.
void ExitProcess(UINT exitCode) {
  std::fflush(nullptr);
  _exit(static_cast<int>(exitCode & 0xFF));
}

BOOL GetProcessTimes(HANDLE process, LPFILETIME creationTime, LPFILETIME exitTime, LPFILETIME kernelTime,
                     LPFILETIME userTime) {
  if (!creationTime || !exitTime || !kernelTime || !userTime) return FailWith(ERROR_INVALID_PARAMETER);
  auto object = ProcessFromHandle(process);
  if (!object) return FALSE;
  return object->Times(*creationTime, *exitTime, *kernelTime, *userTime) ? TRUE : FALSE;
}

DWORD GetPriorityClass(HANDLE process) {
  auto object = ProcessFromHandle(process);
  return object ? object->priorityClass.load() : 0;
}

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass) {
  auto object = ProcessFromHandle(process);
  if (!object) return FALSE;
  // Accepts exactly one class; a combination of flags matches no case and fails. The value is
  // stored for GetPriorityClass.
  switch (priorityClass) {
    case IDLE_PRIORITY_CLASS:
    case BELOW_NORMAL_PRIORITY_CLASS:
    case NORMAL_PRIORITY_CLASS:
    case ABOVE_NORMAL_PRIORITY_CLASS:
    case HIGH_PRIORITY_CLASS:
    case REALTIME_PRIORITY_CLASS: break;
    default: return FailWith(ERROR_INVALID_PARAMETER);
  }
  object->priorityClass = priorityClass;
  return TRUE;
}

BOOL QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR exeName, PDWORD size) {
  (void)flags;
  if (!exeName || !size) return FailWith(ERROR_INVALID_PARAMETER);
  auto object = ProcessFromHandle(process);
  if (!object) return FALSE;
  char buffer[4096];
  // The link text comes back without a NUL, so the length n is what bounds the path.
  ssize_t n = readlink(("/proc/" + std::to_string(object->pid()) + "/exe").c_str(), buffer, sizeof buffer - 1);
  if (n <= 0) return FailWith(ERROR_ACCESS_DENIED);
  std::wstring path = HostToMappedPath(std::string_view(buffer, static_cast<size_t>(n)));
  // Sizes count characters: a path of 10 needs room for 11 with its NUL, and on success size is
  // set to 10. When the buffer is too small, size is left unchanged.
  if (path.size() + 1 > *size) return FailWith(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(exeName, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  *size = static_cast<DWORD>(path.size());
  return TRUE;
}

void GetStartupInfoW(LPSTARTUPINFOW startupInfo) {
  if (!startupInfo) return;
  // Apart from cb, the caller receives zeros: no flags and no standard handles are reported.
  std::memset(startupInfo, 0, sizeof *startupInfo);
  startupInfo->cb = sizeof *startupInfo;
}
