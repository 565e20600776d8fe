/*
 * Exercises the dump writer, the stack walker and the back trace capture against the running test
 * process itself. The dump tests write to a real file through a mapped path, then close it and
 * search its text for the expected sections. The walking tests start from a context or call site
 * in live code, so the expected values come from the process and not from fixed addresses.
 */
#include "platform/win32/dbghelp/DbgHelp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace {

// Keeps both names of one file: CreateFileW needs the mapped path, while stat and ifstream need
// the host path. A failed open leaves INVALID_HANDLE_VALUE in the handle, which the destructor
// skips.
struct DumpFile {
  std::string host;
  std::wstring mapped;
  HANDLE handle = INVALID_HANDLE_VALUE;
  explicit DumpFile(const char* name) {
    host = sonvera::testing::TestRoot() + "/" + name;
    mapped = sonvera::win32::HostToMappedPath(host);
    // CREATE_ALWAYS empties a file left by an earlier run, so old text can't satisfy a search.
    handle = CreateFileW(mapped.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~DumpFile() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  // Closes the handle before reading and marks it invalid so that the destructor doesn't close it
  // again. Call it once, after the last use of the handle.
  std::string Text() {
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    std::ifstream in(host, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST(DbgHelpModule, BoundByNameLikeTheSystemLibrary) {
  HMODULE module = LoadLibraryW(L"Dbghelp.dll");
  ASSERT_NE(module, nullptr) << GetLastError();
  for (const char* name : {"MiniDumpWriteDump", "StackWalk64", "SymGetModuleBase64", "SymFunctionTableAccess64"})
    EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  // A name the module doesn't export must give null and set the error, so a caller can probe for
  // optional functions.
  EXPECT_EQ(GetProcAddress(module, "SymInitialize"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_NE(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "RtlCaptureStackBackTrace"), nullptr);
  FreeLibrary(module);
}

TEST(DbgHelpMiniDump, WritesRecordRegistersStackAndModulesOwnerOnly) {
  DumpFile dump("normal.dmp");
  ASSERT_NE(dump.handle, INVALID_HANDLE_VALUE);
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record.NumberParameters = 2;
  // For an access violation the first parameter is the kind of access (1 is a write) and the
  // second the address touched, here 0x10. The dump prints them as "parameters=2 0x1 0x10".
  record.ExceptionInformation[0] = 1;
  record.ExceptionInformation[1] = 0x10;
  CONTEXT context{};
  // A context taken here points into this test's live frame, so the backtrace can find it on the
  // current stack.
  RtlCaptureContext(&context);
  record.ExceptionAddress = reinterpret_cast<PVOID>(context.Rip);
  EXCEPTION_POINTERS pointers{&record, &context};
  MINIDUMP_EXCEPTION_INFORMATION info{GetCurrentThreadId(), &pointers, FALSE};
  ASSERT_TRUE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), dump.handle, MiniDumpNormal, &info,
                                nullptr, nullptr))
      << GetLastError();
  struct stat st {};
  ASSERT_EQ(stat(dump.host.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string text = dump.Text();
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(text.rfind("SONVERA-DUMP 1\nDumpType: 0x00000000\n", 0), 0u) << text.substr(0, 200);
  EXPECT_NE(text.find("Exception: code=0xC0000005 flags=0x1"), std::string::npos);
  EXPECT_NE(text.find("parameters=2 0x1 0x10\n"), std::string::npos);
  EXPECT_NE(text.find("Registers:\n  rax="), std::string::npos);
  EXPECT_NE(text.find("Backtrace: "), std::string::npos);
  EXPECT_EQ(text.find("not on it"), std::string::npos) << "the captured context lies on this thread's stack";
  EXPECT_NE(text.find("Stack: 0x"), std::string::npos);
  EXPECT_NE(text.find("libc.so"), std::string::npos) << "module list";
  EXPECT_NE(text.find("platform_win32_dbghelp_tests"), std::string::npos);
  // Optional parts only with their dump type.
  EXPECT_EQ(text.find("Threads:"), std::string::npos);
  EXPECT_EQ(text.find("Memory: 0x"), std::string::npos);
  // The closing line shows that the writer got through to its last section.
  EXPECT_EQ(text.substr(text.size() - 4), "End\n");
}

TEST(DbgHelpMiniDump, DumpTypeAddsThreadsHandlesAndMemory) {
  DumpFile dump("full.dmp");
  auto type = static_cast<MINIDUMP_TYPE>(MiniDumpWithThreadInfo | MiniDumpWithHandleData |
                                         MiniDumpWithFullMemoryInfo | MiniDumpWithPrivateReadWriteMemory);
  ASSERT_TRUE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), dump.handle, type, nullptr, nullptr,
                                nullptr));
  std::string text = dump.Text();
  EXPECT_NE(text.find("Exception: none"), std::string::npos);
  EXPECT_NE(text.find("Threads:\n  "), std::string::npos);
  EXPECT_NE(text.find("Handles:\n"), std::string::npos);
  EXPECT_NE(text.find("MemoryMap:\n"), std::string::npos);
  EXPECT_NE(text.find("Memory: 0x"), std::string::npos);
}

TEST(DbgHelpMiniDump, RefusesOtherProcessesCallbacksAndBadHandles) {
  DumpFile dump("refused.dmp");
  // Clears the error so that the code checked next must come from the refused call.
  SetLastError(0);
  EXPECT_FALSE(MiniDumpWriteDump(nullptr, 1, dump.handle, MiniDumpNormal, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // Process and file are valid here, which leaves the callback as the only ground for refusal.
  MINIDUMP_CALLBACK_INFORMATION callback{reinterpret_cast<PVOID>(&MiniDumpWriteDump), nullptr};
  EXPECT_FALSE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), dump.handle, MiniDumpNormal, nullptr,
                                 nullptr, &callback));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_FALSE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), nullptr, MiniDumpNormal, nullptr,
                                 nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Counts the frames from its own context up to the end of the stack and reports the module base of
// the first. Staying out of line gives it a frame of its own to start from.
__attribute__((noinline)) int WalkFromHere(DWORD64* modules, int* frames) {
  CONTEXT context{};
  RtlCaptureContext(&context);
  STACKFRAME64 frame{};
  frame.AddrPC.Offset = context.Rip;
  frame.AddrPC.Mode = AddrModeFlat;
  *frames = 0;
  *modules = 0;
  while (StackWalk64(IMAGE_FILE_MACHINE_AMD64, GetCurrentProcess(), GetCurrentThread(), &frame, &context, nullptr,
                     SymFunctionTableAccess64, SymGetModuleBase64, nullptr)) {
    if (*frames == 0) *modules = SymGetModuleBase64(GetCurrentProcess(), frame.AddrPC.Offset);
    ++*frames;
    // Stops a walk that no longer advances or runs away. The count is raised first, so a runaway
    // walk ends at 201 and fails the caller's check for fewer than 200.
    if (frame.AddrPC.Offset == frame.AddrReturn.Offset || *frames > 200) break;
  }
  return *frames;
}

TEST(DbgHelpStackWalk, WalksTheCallingThreadToItsEnd) {
  DWORD64 module = 0;
  int frames = 0;
  WalkFromHere(&module, &frames);
  EXPECT_GE(frames, 3);  // this function, the test body, gtest ...
  EXPECT_LT(frames, 200);
  // A null name gives the base of the main executable, which holds the code the walk starts in.
  EXPECT_EQ(module, reinterpret_cast<DWORD64>(GetModuleHandleW(nullptr)));
  EXPECT_EQ(SymGetModuleBase64(GetCurrentProcess(), 0), 0u);
  EXPECT_EQ(SymFunctionTableAccess64(GetCurrentProcess(), 0), nullptr);

  STACKFRAME64 bogus{};
  bogus.AddrPC.Offset = 0x1234;
  EXPECT_FALSE(StackWalk64(IMAGE_FILE_MACHINE_AMD64, GetCurrentProcess(), GetCurrentThread(), &bogus, nullptr,
                           nullptr, nullptr, nullptr, nullptr));
  // The address is as bad as before, so the error code is what shows that the machine type was
  // refused.
  EXPECT_FALSE(StackWalk64(IMAGE_FILE_MACHINE_I386, GetCurrentProcess(), GetCurrentThread(), &bogus, nullptr,
                           nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(DbgHelpBackTrace, CapturesCallerFirstAndHonoursSkip) {
  PVOID frames[16] = {};
  DWORD hash = 0;
  WORD n = RtlCaptureStackBackTrace(0, 16, frames, &hash);
  // Two frames are needed because frames[1] is compared below.
  ASSERT_GE(n, 2);
  DWORD sum = 0;
  // Each address is cut to its low 32 bits and the sum wraps, so 0x7F0000000010 adds 0x10.
  for (WORD i = 0; i < n; ++i) sum += static_cast<DWORD>(reinterpret_cast<uintptr_t>(frames[i]));
  EXPECT_EQ(hash, sum);
  PVOID skipped[16] = {};
  WORD m = RtlCaptureStackBackTrace(1, 16, skipped, nullptr);
  ASSERT_GE(m, 1);
  // The two captures return to different places in this test, so their first frames differ. The
  // frame above, the caller of the test body, is the same in both, and skipping one frame brings
  // it to index 0.
  EXPECT_EQ(skipped[0], frames[1]);
  EXPECT_EQ(RtlCaptureStackBackTrace(0, 0, frames, nullptr), 0);
}

}  // namespace
