// The dump writer and stack walker of the layer's "dbghelp.dll".
//
// The dump is written from inside a crash handler, so memory is read with
// process_vm_readv on our own process: a page that is gone gives an error
// instead of a second fault.

#include "platform/win32/dbghelp/DbgHelp.h"

#include <cxxabi.h>
#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unwind.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileHandle.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::win32::FailWith;

constexpr size_t kStackBytes = 64 * 1024;
constexpr uint64_t kFullMemoryCap = 512ull * 1024 * 1024;
constexpr int kMaxFrames = 128;

// The calling thread's frames as the unwinder sees them: the instruction
// address (a return address, or the exact address in a frame interrupted
// by a signal) and the frame's canonical frame address (the stack pointer
// of its caller), which places the frame on the stack.
struct UnwoundFrame {
  uint64_t ip;
  uint64_t cfa;
};
struct UnwindState {
  UnwoundFrame* frames;
  int count;
  int capacity;
};

_Unwind_Reason_Code CollectFrame(_Unwind_Context* context, void* argument) {
  auto* state = static_cast<UnwindState*>(argument);
  if (state->count >= state->capacity) return _URC_END_OF_STACK;
  int beforeInstruction = 0;
  uint64_t ip = _Unwind_GetIPInfo(context, &beforeInstruction);
  if (!ip) return _URC_END_OF_STACK;
  state->frames[state->count++] = {ip, static_cast<uint64_t>(_Unwind_GetCFA(context))};
  return _URC_NO_REASON;
}

// frames[0] is the function that calls this one.
__attribute__((noinline)) int UnwindOwnStack(UnwoundFrame* frames, int capacity) {
  UnwoundFrame all[kMaxFrames + 1];
  UnwindState state{all, 0, kMaxFrames + 1};
  _Unwind_Backtrace(&CollectFrame, &state);
  int n = 0;
  for (int i = 1; i < state.count && n < capacity; ++i) frames[n++] = all[i];
  return n;
}

// Where on the frames a context lies: the frame holding its instruction
// address exactly (a fault), else the innermost frame above its stack
// pointer. -1 when it is not on this stack.
int FindContextFrame(const UnwoundFrame* frames, int count, uint64_t pc, uint64_t sp) {
  for (int i = 0; i < count; ++i)
    if (frames[i].ip == pc || frames[i].ip == pc + 1) return i;
  if (!sp) return -1;
  int best = -1;
  for (int i = 0; i < count; ++i)
    // In a backtrace callback the unwinder's CFA is the stack pointer of the
    // frame at its call (the CFA of the frame below), so the context's own
    // frame is the innermost one at or above its stack pointer.
    if (frames[i].cfa >= sp && (best < 0 || frames[i].cfa < frames[best].cfa)) best = i;
  // The frame must also hold the address: its return address lies just
  // after a call in the same function, so nearby and above it.
  if (best >= 0 && (frames[best].ip < pc || frames[best].ip - pc > 1 << 20)) return -1;
  return best;
}

bool IsOwnProcess(HANDLE process, DWORD processId) {
  DWORD self = GetCurrentProcessId();
  if (processId && processId != self) return false;
  if (process && process != GetCurrentProcess() && GetProcessId(process) != self) return false;
  return true;
}

// Reads our own memory without risking a fault; returns the bytes read.
size_t ReadOwnMemory(uint64_t address, void* buffer, size_t size) {
  iovec local{buffer, size};
  iovec remote{reinterpret_cast<void*>(address), size};
  ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  if (n >= 0) return static_cast<size_t>(n);
  // Fall back page by page when the whole range can't be read at once.
  size_t done = 0;
  long page = sysconf(_SC_PAGESIZE);
  while (done < size) {
    size_t chunk = std::min<size_t>(size - done, static_cast<size_t>(page - ((address + done) % page)));
    local = {static_cast<char*>(buffer) + done, chunk};
    remote = {reinterpret_cast<void*>(address + done), chunk};
    if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(chunk)) break;
    done += chunk;
  }
  return done;
}

std::string ReadTextFile(const char* path) {
  std::string text;
  FILE* f = std::fopen(path, "r");
  if (!f) return text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

class DumpWriter {
 public:
  explicit DumpWriter(HANDLE file) : m_file(file) {}

  void Text(const std::string& s) {
    m_buffer += s;
    if (m_buffer.size() > 64 * 1024) Flush();
  }
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    Text(line);
  }
  void Bytes(const void* data, size_t size) {
    Flush();
    Write(data, size);
  }
  void HexDump(uint64_t address, const unsigned char* data, size_t size) {
    for (size_t offset = 0; offset < size; offset += 16) {
      char line[128];
      int used = std::snprintf(line, sizeof line, "  %016" PRIx64 ":", address + offset);
      for (size_t i = offset; i < offset + 16 && i < size; ++i)
        used += std::snprintf(line + used, sizeof line - used, " %02x", data[i]);
      std::snprintf(line + used, sizeof line - used, "\n");
      Text(line);
    }
  }
  bool Finish() {
    Flush();
    return m_ok;
  }
  DWORD Error() const { return m_error; }

 private:
  void Flush() {
    if (m_buffer.empty()) return;
    Write(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
  }
  void Write(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (m_ok && size) {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
      DWORD written = 0;
      if (!WriteFile(m_file, p, chunk, &written, nullptr) || written == 0) {
        m_ok = false;
        m_error = GetLastError();
        return;
      }
      p += written;
      size -= written;
    }
  }

  HANDLE m_file;
  std::string m_buffer;
  bool m_ok = true;
  DWORD m_error = 0;
};

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "";
  }
}

void WriteSymbol(DumpWriter& out, int index, void* address) {
  Dl_info info{};
  if (dladdr(address, &info) && info.dli_fname) {
    const char* module = std::strrchr(info.dli_fname, '/');
    module = module ? module + 1 : info.dli_fname;
    uintptr_t offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_fbase);
    std::string symbol;
    if (info.dli_sname) {
      int status = 0;
      char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
      symbol = (status == 0 && demangled) ? demangled : info.dli_sname;
      std::free(demangled);
      uintptr_t symbolOffset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_saddr);
      char plus[32];
      std::snprintf(plus, sizeof plus, "+0x%" PRIxPTR, symbolOffset);
      symbol += plus;
    }
    out.Format("  #%-3d 0x%016" PRIxPTR " %s+0x%" PRIxPTR " %s\n", index, reinterpret_cast<uintptr_t>(address),
               module, offset, symbol.c_str());
  } else {
    out.Format("  #%-3d 0x%016" PRIxPTR " ?\n", index, reinterpret_cast<uintptr_t>(address));
  }
}

// The calling thread's return addresses from the frame the context lies
// in, or all of them when it is not found.
// While the crash thread writes for a faulting thread, the frames are the
// faulting thread's, as its handler saw them.
std::vector<void*> BacktraceFrom(uint64_t pc, uint64_t sp, bool* found) {
  UnwoundFrame frames[kMaxFrames];
  uint64_t ips[kMaxFrames], cfas[kMaxFrames];
  int count = sonvera::win32::FaultingThreadFrames(ips, cfas, kMaxFrames);
  if (count >= 0) {
    for (int i = 0; i < count; ++i) frames[i] = {ips[i], cfas[i]};
  } else {
    count = UnwindOwnStack(frames, kMaxFrames);
  }
  int start = pc ? FindContextFrame(frames, count, pc, sp) : 0;
  *found = start >= 0;
  if (start < 0) start = 0;
  std::vector<void*> result;
  if (*found && frames[start].ip != pc && frames[start].ip != pc + 1) {
    // The context's own address stands for its frame.
    result.push_back(reinterpret_cast<void*>(pc));
    ++start;
  }
  for (int i = start; i < count; ++i) result.push_back(reinterpret_cast<void*>(frames[i].ip));
  return result;
}

struct MapLine {
  uint64_t start = 0, end = 0;
  char perms[5] = {};
  uint64_t offset = 0;
  unsigned long inode = 0;
  std::string path;
  std::string line;
};

std::vector<MapLine> ReadMaps() {
  std::vector<MapLine> maps;
  std::string text = ReadTextFile("/proc/self/maps");
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    MapLine m;
    m.line = text.substr(pos, end - pos);
    char path[4096] = {};
    unsigned devMajor = 0, devMinor = 0;
    if (std::sscanf(m.line.c_str(), "%" SCNx64 "-%" SCNx64 " %4s %" SCNx64 " %x:%x %lu %4095[^\n]", &m.start,
                    &m.end, m.perms, &m.offset, &devMajor, &devMinor, &m.inode, path) >= 7) {
      m.path = path;
      size_t first = m.path.find_first_not_of(' ');
      m.path = first == std::string::npos ? std::string() : m.path.substr(first);
      maps.push_back(m);
    }
    pos = end + 1;
  }
  return maps;
}

void WriteRegisters(DumpWriter& out, const CONTEXT& c) {
  out.Text("Registers:\n");
  out.Format("  rax=%016" PRIx64 " rbx=%016" PRIx64 " rcx=%016" PRIx64 " rdx=%016" PRIx64 "\n", c.Rax, c.Rbx,
             c.Rcx, c.Rdx);
  out.Format("  rsi=%016" PRIx64 " rdi=%016" PRIx64 " rbp=%016" PRIx64 " rsp=%016" PRIx64 "\n", c.Rsi, c.Rdi,
             c.Rbp, c.Rsp);
  out.Format("  r8 =%016" PRIx64 " r9 =%016" PRIx64 " r10=%016" PRIx64 " r11=%016" PRIx64 "\n", c.R8, c.R9,
             c.R10, c.R11);
  out.Format("  r12=%016" PRIx64 " r13=%016" PRIx64 " r14=%016" PRIx64 " r15=%016" PRIx64 "\n", c.R12, c.R13,
             c.R14, c.R15);
  out.Format("  rip=%016" PRIx64 " efl=%08x cs=%04x fs=%04x gs=%04x\n", c.Rip, c.EFlags, c.SegCs, c.SegFs,
             c.SegGs);
}

}  // namespace

BOOL MiniDumpWriteDump(HANDLE process, DWORD processId, HANDLE file, MINIDUMP_TYPE dumpType,
                       PMINIDUMP_EXCEPTION_INFORMATION exceptionParam,
                       PMINIDUMP_USER_STREAM_INFORMATION userStreamParam,
                       PMINIDUMP_CALLBACK_INFORMATION callbackParam) {
  int fd = sonvera::win32::HostDescriptorOfFile(file);
  if (fd < 0) return FailWith(ERROR_INVALID_HANDLE);
  if (!IsOwnProcess(process, processId)) return FailWith(ERROR_NOT_SUPPORTED);
  if (callbackParam && callbackParam->CallbackRoutine) return FailWith(ERROR_NOT_SUPPORTED);
  // Stack and memory may hold anything the user had open: owner only.
  fchmod(fd, 0600);

  DumpWriter out(file);
  DWORD type = static_cast<DWORD>(dumpType);
  out.Text("SONVERA-DUMP 1\n");
  out.Format("DumpType: 0x%08x\n", type);
  std::string exe = ReadTextFile("/proc/self/cmdline");
  exe = exe.c_str();
  char exePath[4096] = {};
  ssize_t exeLen = readlink("/proc/self/exe", exePath, sizeof exePath - 1);
  if (exeLen > 0) exePath[exeLen] = 0;
  out.Format("Process: %u %s\n", GetCurrentProcessId(), exePath);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm utc{};
  gmtime_r(&now.tv_sec, &utc);
  out.Format("Time: %04d-%02d-%02dT%02d:%02d:%02d.%03ldZ\n", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
             utc.tm_hour, utc.tm_min, utc.tm_sec, now.tv_nsec / 1000000);
  DWORD currentThread = GetCurrentThreadId();
  out.Format("Thread: %u\n", currentThread);
  // The thread whose fault the writing thread reports: its record and stack
  // stay while it waits in its handler.
  const DWORD faultingThread = sonvera::win32::FaultingThreadId();

  const EXCEPTION_POINTERS* pointers = nullptr;
  if (exceptionParam) {
    out.Format("ExceptionThread: %u\n", exceptionParam->ThreadId);
    if (exceptionParam->ThreadId == faultingThread || exceptionParam->ThreadId == 0)
      pointers = exceptionParam->ExceptionPointers;
    else
      out.Text("Note: the exception thread is not the writing thread; its record is not read\n");
  }

  uint64_t pc = 0, sp = 0;
  if (pointers && pointers->ExceptionRecord) {
    const EXCEPTION_RECORD& r = *pointers->ExceptionRecord;
    out.Format("Exception: code=0x%08X flags=0x%x address=0x%016" PRIxPTR " parameters=%u", r.ExceptionCode,
               r.ExceptionFlags, reinterpret_cast<uintptr_t>(r.ExceptionAddress), r.NumberParameters);
    for (DWORD i = 0; i < r.NumberParameters && i < EXCEPTION_MAXIMUM_PARAMETERS; ++i)
      out.Format(" 0x%" PRIxPTR, static_cast<uintptr_t>(r.ExceptionInformation[i]));
    out.Text("\n");
    if (int sig = sonvera::win32::SignalOfRecord(&r)) out.Format("Signal: %d %s\n", sig, SignalName(sig));
    const char* typeName = nullptr;
    const char* what = nullptr;
    if (sonvera::win32::DescribeCppException(&r, &typeName, &what))
      out.Format("CppException: %s: %s\n", typeName, what);
  } else {
    out.Text("Exception: none\n");
  }
  if (pointers && pointers->ContextRecord) {
    WriteRegisters(out, *pointers->ContextRecord);
    pc = pointers->ContextRecord->Rip;
    sp = pointers->ContextRecord->Rsp;
  }

  bool found = false;
  std::vector<void*> frames = BacktraceFrom(pc, sp, &found);
  out.Format("Backtrace: %zu frames%s\n", frames.size(),
             pc && !found ? " (of the writing thread; the exception address is not on it)" : "");
  if (pc && !found) WriteSymbol(out, -1, reinterpret_cast<void*>(pc));
  for (size_t i = 0; i < frames.size(); ++i) WriteSymbol(out, static_cast<int>(i), frames[i]);

  std::vector<MapLine> maps = ReadMaps();
  if (!sp) sp = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
  // The stack from the stack pointer up to the end of its mapping.
  uint64_t stackEnd = sp + kStackBytes;
  for (const MapLine& m : maps)
    if (sp >= m.start && sp < m.end) stackEnd = std::min<uint64_t>(m.end, sp + kStackBytes);
  std::vector<unsigned char> stack(static_cast<size_t>(stackEnd - sp));
  size_t stackRead = ReadOwnMemory(sp, stack.data(), stack.size());
  out.Format("Stack: 0x%016" PRIx64 " %zu bytes\n", sp, stackRead);
  out.HexDump(sp, stack.data(), stackRead);

  out.Text("Modules:\n");
  std::string lastPath;
  for (const MapLine& m : maps) {
    if (m.path.empty() || m.path[0] != '/' || m.path == lastPath) continue;
    lastPath = m.path;
    uint64_t end = m.end;
    for (const MapLine& other : maps)
      if (other.path == m.path && other.end > end) end = other.end;
    out.Format("  %016" PRIx64 "-%016" PRIx64 " %s\n", m.start, end, m.path.c_str());
  }
  if (type & MiniDumpWithUnloadedModules) out.Text("UnloadedModules: none recorded\n");

  if (type & MiniDumpWithThreadInfo) {
    out.Text("Threads:\n");
    if (DIR* dir = opendir("/proc/self/task")) {
      while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::string base = std::string("/proc/self/task/") + entry->d_name;
        std::string name = ReadTextFile((base + "/comm").c_str());
        if (!name.empty() && name.back() == '\n') name.pop_back();
        std::string stat = ReadTextFile((base + "/stat").c_str());
        char state = '?';
        size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size()) state = stat[close + 2];
        out.Format("  %s %c %s\n", entry->d_name, state, name.c_str());
      }
      closedir(dir);
    }
  }
  if (type & MiniDumpWithProcessThreadData) {
    out.Text("ProcessStatus:\n");
    out.Text(ReadTextFile("/proc/self/status"));
  }
  if (type & MiniDumpWithHandleData) {
    out.Text("Handles:\n");
    if (DIR* dir = opendir("/proc/self/fd")) {
      while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        char target[4096] = {};
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0) target[n] = 0;
        out.Format("  %s %s\n", entry->d_name, target);
      }
      closedir(dir);
    }
  }
  if (type & MiniDumpWithFullMemoryInfo) {
    out.Text("MemoryMap:\n");
    for (const MapLine& m : maps) out.Format("  %s\n", m.line.c_str());
  }
  if (type & (MiniDumpWithFullMemory | MiniDumpWithPrivateReadWriteMemory)) {
    // Raw bytes of the writable private regions, each after a header line.
    uint64_t total = 0;
    std::vector<unsigned char> chunk(1 << 20);
    for (const MapLine& m : maps) {
      if (m.perms[0] != 'r' || m.perms[1] != 'w' || m.perms[3] != 'p') continue;
      if (m.path == "[vvar]" || m.path == "[vsyscall]") continue;
      uint64_t size = m.end - m.start;
      if (total + size > kFullMemoryCap) {
        out.Format("Memory: 0x%016" PRIx64 " %" PRIu64 " bytes skipped (cap reached)\n", m.start, size);
        continue;
      }
      out.Format("Memory: 0x%016" PRIx64 " %" PRIu64 " bytes\n", m.start, size);
      for (uint64_t at = m.start; at < m.end; at += chunk.size()) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(chunk.size(), m.end - at));
        size_t got = ReadOwnMemory(at, chunk.data(), want);
        if (got < want) std::memset(chunk.data() + got, 0, want - got);  // unreadable: zeros
        out.Bytes(chunk.data(), want);
      }
      out.Text("\n");
      total += size;
    }
  }
  if (userStreamParam) {
    for (ULONG i = 0; i < userStreamParam->UserStreamCount; ++i) {
      const MINIDUMP_USER_STREAM& s = userStreamParam->UserStreamArray[i];
      out.Format("UserStream: type=%u size=%u\n", s.Type, s.BufferSize);
      out.HexDump(0, static_cast<const unsigned char*>(s.Buffer), s.Buffer ? s.BufferSize : 0);
    }
  }
  out.Text("End\n");
  if (!out.Finish()) return FailWith(out.Error() ? out.Error() : ERROR_WRITE_FAULT);
  return TRUE;
}

BOOL StackWalk64(DWORD machineType, HANDLE process, HANDLE thread, LPSTACKFRAME64 frame, PVOID contextRecord,
                 PREAD_PROCESS_MEMORY_ROUTINE64, PFUNCTION_TABLE_ACCESS_ROUTINE64, PGET_MODULE_BASE_ROUTINE64,
                 PTRANSLATE_ADDRESS_ROUTINE64) {
  if (!frame) return FailWith(ERROR_INVALID_PARAMETER);
  if (machineType != IMAGE_FILE_MACHINE_AMD64) return FailWith(ERROR_NOT_SUPPORTED);
  if (!IsOwnProcess(process, 0)) return FailWith(ERROR_NOT_SUPPORTED);
  if (thread && thread != GetCurrentThread() && sonvera::win32::ThreadIdOfHandle(thread) != GetCurrentThreadId())
    return FailWith(ERROR_NOT_SUPPORTED);
  uint64_t pc = frame->AddrPC.Offset;
  const CONTEXT* context = static_cast<const CONTEXT*>(contextRecord);
  if (!pc && context) pc = context->Rip;
  if (!pc) return FailWith(ERROR_INVALID_PARAMETER);
  UnwoundFrame frames[kMaxFrames];
  int count = UnwindOwnStack(frames, kMaxFrames);
  int at;
  if (frame->Reserved[0] == 0) {
    // First call: the frame the caller describes (from its context).
    uint64_t sp = frame->AddrStack.Offset ? frame->AddrStack.Offset : (context ? context->Rsp : 0);
    at = FindContextFrame(frames, count, pc, sp);
    if (at < 0) return FailWith(ERROR_NOT_FOUND);
    frame->Reserved[0] = 1;
    frame->AddrPC.Offset = pc;
  } else {
    // Later calls: the caller of the frame found last time, by its place
    // on the stack (kept in Reserved[1]).
    at = -1;
    for (int i = 0; i < count; ++i)
      if (frames[i].cfa == frame->Reserved[1]) at = i;
    if (at < 0 || at + 1 >= count) return FALSE;
    ++at;
    frame->AddrPC.Offset = frames[at].ip;
  }
  frame->Reserved[1] = frames[at].cfa;
  frame->AddrPC.Mode = AddrModeFlat;
  frame->AddrStack.Offset = frames[at].cfa;
  frame->AddrStack.Mode = AddrModeFlat;
  frame->AddrFrame.Mode = AddrModeFlat;
  frame->AddrReturn.Offset = at + 1 < count ? frames[at + 1].ip : frame->AddrPC.Offset;
  frame->AddrReturn.Mode = AddrModeFlat;
  // The outermost frame reports itself as its own return, so a caller
  // that stops on AddrPC == AddrReturn stops there.
  return TRUE;
}

DWORD64 SymGetModuleBase64(HANDLE, DWORD64 address) {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(address), &info) || !info.dli_fbase) return 0;
  return reinterpret_cast<DWORD64>(info.dli_fbase);
}

PVOID SymFunctionTableAccess64(HANDLE, DWORD64 addressBase) {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(addressBase), &info) || !info.dli_fbase) return nullptr;
  return info.dli_fbase;
}

WORD RtlCaptureStackBackTrace(DWORD framesToSkip, DWORD framesToCapture, PVOID* backTrace, PDWORD backTraceHash) {
  if (!backTrace || framesToCapture == 0) return 0;
  UnwoundFrame frames[kMaxFrames];
  int count = UnwindOwnStack(frames, kMaxFrames);  // frames[0]: this function, frames[1]: its caller
  DWORD hash = 0;
  WORD captured = 0;
  for (int i = 1 + static_cast<int>(framesToSkip); i < count && captured < framesToCapture; ++i) {
    backTrace[captured++] = reinterpret_cast<PVOID>(frames[i].ip);
    hash += static_cast<DWORD>(frames[i].ip);
  }
  if (backTraceHash) *backTraceHash = hash;
  return captured;
}

namespace {

template <class F>
FARPROC Export(F* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// "dbghelp.dll" is found by name like the system's other libraries.
struct RegisterDbgHelp {
  RegisterDbgHelp() {
    static const sonvera::win32::BuiltinExport exports[] = {
        {"MiniDumpWriteDump", Export(&MiniDumpWriteDump)},
        {"StackWalk64", Export(&StackWalk64)},
        {"SymGetModuleBase64", Export(&SymGetModuleBase64)},
        {"SymFunctionTableAccess64", Export(&SymFunctionTableAccess64)},
    };
    sonvera::win32::RegisterBuiltinModule(L"dbghelp.dll", exports, sizeof exports / sizeof exports[0]);
    static const sonvera::win32::BuiltinExport kernel32[] = {
        {"RtlCaptureStackBackTrace", Export(&RtlCaptureStackBackTrace)},
    };
    sonvera::win32::RegisterBuiltinModule(L"kernel32.dll", kernel32, 1);
    // The first walk sets up the unwinder's caches; do it now rather than
    // in a crash handler.
    UnwoundFrame first[2];
    UnwindOwnStack(first, 2);
  }
} g_registerDbgHelp;

}  // namespace
