#include "foundation/CallStack.h"

#include <mutex>

#include "platform/win32/dbghelp/DbgHelp.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace {

typedef BOOL (*StackWalk64Fn)(DWORD, HANDLE, HANDLE, LPSTACKFRAME64, PVOID, PREAD_PROCESS_MEMORY_ROUTINE64,
                              PFUNCTION_TABLE_ACCESS_ROUTINE64, PGET_MODULE_BASE_ROUTINE64,
                              PTRANSLATE_ADDRESS_ROUTINE64);

struct Walker {
  StackWalk64Fn stackWalk = nullptr;
  PGET_MODULE_BASE_ROUTINE64 moduleBase = nullptr;
  PFUNCTION_TABLE_ACCESS_ROUTINE64 functionTable = nullptr;
};

template <class T>
T Bind(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

const Walker& GetWalker() {
  static Walker walker;
  static std::once_flag once;
  std::call_once(once, [] {
    HMODULE dbghelp = LoadLibraryW(L"dbghelp.dll");  // kept for the whole run
    if (!dbghelp) return;
    walker.stackWalk = Bind<StackWalk64Fn>(dbghelp, "StackWalk64");
    walker.moduleBase = Bind<PGET_MODULE_BASE_ROUTINE64>(dbghelp, "SymGetModuleBase64");
    walker.functionTable = Bind<PFUNCTION_TABLE_ACCESS_ROUTINE64>(dbghelp, "SymFunctionTableAccess64");
  });
  return walker;
}

}  // namespace

__attribute__((noinline)) int CaptureCallStack(int frameCount, DWORD64* slots, const CONTEXT* context) {
  const Walker& walker = GetWalker();
  if (!walker.stackWalk || !walker.moduleBase || !walker.functionTable) return 0;
  if (!slots || frameCount <= 0) return 0;
  for (int i = 1; i <= frameCount; ++i) slots[i] = 0;
  CONTEXT own{};
  if (context) {
    own = *context;
  } else {
    // The start frame is the caller's: where it continues after this call
    // and its stack pointer then. The walker finds that frame by its exact
    // return address; a context captured inside this function would have
    // to be matched by nearness, which the code layout can defeat.
    own.ContextFlags = 0x10007;  // CONTEXT_FULL
    own.Rip = reinterpret_cast<DWORD64>(__builtin_return_address(0));
    own.Rsp = reinterpret_cast<DWORD64>(__builtin_frame_address(0)) + 16;
    own.Rbp = *static_cast<DWORD64*>(__builtin_frame_address(0));
  }
  STACKFRAME64 frame{};
  frame.AddrPC.Offset = own.Rip;
  frame.AddrPC.Mode = AddrModeFlat;
  frame.AddrFrame.Offset = own.Rbp;
  frame.AddrFrame.Mode = AddrModeFlat;
  frame.AddrStack.Offset = own.Rsp;
  frame.AddrStack.Mode = AddrModeFlat;
  // The first frame of the walk is the start frame, which no slot gets: the
  // context's own, or without a context the caller's. Slot 1 therefore holds
  // the address one frame up from there, slot n the one n frames up.
  int skip = 1;
  int stored = 0;
  bool walked = false;
  while (stored < frameCount &&
         walker.stackWalk(IMAGE_FILE_MACHINE_AMD64, GetCurrentProcess(), GetCurrentThread(), &frame, &own,
                          nullptr, walker.functionTable, walker.moduleBase, nullptr)) {
    walked = true;
    if (frame.AddrPC.Offset == 0) break;
    if (skip > 0) {
      --skip;
    } else {
      slots[++stored] = frame.AddrPC.Offset;
    }
    if (frame.AddrPC.Offset == frame.AddrReturn.Offset) break;
  }
  return walked ? 1 : 0;
}
