/*
 * Tests the tool help snapshots of processes, modules and threads, and EnumProcesses. Each
 * snapshot is a fixed list, walked with a First call and then Next calls until one returns FALSE,
 * after which its handle is closed. The helpers collect such walks into vectors, and the tests
 * look there for things they know to exist: this program, a child started from the same program, a
 * loaded library and a worker thread. Whatever a test looks for has to stay alive until the
 * snapshot has been taken.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/ToolHelp.h"
#include "platform/win32/process/tests/ChildProcess.h"
#include "platform/win32/process/tests/WaitHelpers.h"

using namespace std::chrono_literals;
using namespace sonvera::win32;

namespace {

// dwSize must be set before the first call, which refuses a record that is too small. The last
// error is read before CloseHandle can change it: ERROR_NO_MORE_FILES tells a finished walk from
// one that broke off.
std::vector<PROCESSENTRY32W> Processes() {
  std::vector<PROCESSENTRY32W> all;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  EXPECT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry)) all.push_back(entry);
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  CloseHandle(snapshot);
  return all;
}

// A pid of 0 means the calling process. When the snapshot fails, the failure is recorded and the
// list comes back empty, so callers check its size before they index it.
std::vector<MODULEENTRY32W> ModulesOf(DWORD pid) {
  std::vector<MODULEENTRY32W> all;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
  EXPECT_NE(snapshot, INVALID_HANDLE_VALUE) << GetLastError();
  if (snapshot == INVALID_HANDLE_VALUE) return all;
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL ok = Module32FirstW(snapshot, &entry); ok; ok = Module32NextW(snapshot, &entry)) all.push_back(entry);
  CloseHandle(snapshot);
  return all;
}

// The result points into the vector passed in, so that vector must outlive it and stay unchanged.
// Null means that the pid is not listed.
const PROCESSENTRY32W* FindProcess(const std::vector<PROCESSENTRY32W>& all, DWORD pid) {
  for (const auto& p : all)
    if (p.th32ProcessID == pid) return &p;
  return nullptr;
}

std::wstring ProgramFileName() {
  std::wstring self = sonvera::testing::SelfWindowsPath();
  // Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole string is
  // returned.
  return self.substr(self.rfind(L'\\') + 1);
}

}  // namespace

TEST(ProcessToolHelp, ProcessSnapshotShowsThisProcessAndItsChild) {
  PROCESS_INFORMATION child{};
  STARTUPINFOW si{};
  si.cb = sizeof si;
  std::wstring line = sonvera::testing::ChildCommandLine("sleep");
  // CreateProcessW may write to its command line, so it gets the buffer of a local string and not
  // a literal.
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &child));
  std::vector<PROCESSENTRY32W> all = Processes();
  const PROCESSENTRY32W* self = FindProcess(all, GetCurrentProcessId());
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(std::wstring(self->szExeFile), ProgramFileName());
  EXPECT_EQ(self->th32ParentProcessID, static_cast<DWORD>(getppid()));
  EXPECT_GE(self->cntThreads, 1u);
  EXPECT_EQ(self->dwSize, sizeof(PROCESSENTRY32W));
  const PROCESSENTRY32W* started = FindProcess(all, child.dwProcessId);
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(started->th32ParentProcessID, GetCurrentProcessId());
  // The child runs the same executable as the test, so both entries carry the same file name and
  // only the pid tells them apart.
  EXPECT_EQ(std::wstring(started->szExeFile), ProgramFileName());

  // Its modules: the same program first.
  std::vector<MODULEENTRY32W> modules = ModulesOf(child.dwProcessId);
  ASSERT_FALSE(modules.empty());
  EXPECT_EQ(std::wstring(modules[0].szExePath), sonvera::testing::SelfWindowsPath());
  EXPECT_EQ(modules[0].th32ProcessID, child.dwProcessId);

  // The child is ended here instead of being left to finish. TerminateProcess only starts that, so
  // the wait confirms it before the handles are closed.
  TerminateProcess(child.hProcess, 0);
  EXPECT_TRUE(sonvera::testing::WaitSignaled(child.hProcess, 30s));
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
}

TEST(ProcessToolHelp, ModuleSnapshotMatchesTheModuleHandles) {
  HMODULE library = LoadLibraryW(L"process_versioned.dll");
  ASSERT_NE(library, nullptr);
  std::vector<MODULEENTRY32W> modules = ModulesOf(0);
  ASSERT_GE(modules.size(), 2u);
  EXPECT_EQ(modules[0].hModule, GetModuleHandleW(nullptr));
  // A module handle is the module's base address, so both fields must hold the same value.
  EXPECT_EQ(modules[0].modBaseAddr, reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr)));
  EXPECT_EQ(std::wstring(modules[0].szModule), ProgramFileName());
  EXPECT_GT(modules[0].modBaseSize, 0u);
  // Both conditions must hold for the same entry; a matching handle under another name does not
  // count.
  auto has = [&](HMODULE module, const wchar_t* name) {
    return std::any_of(modules.begin(), modules.end(), [&](const MODULEENTRY32W& m) {
      return m.hModule == module && std::wstring(m.szModule) == name;
    });
  };
  // Loaded under its Windows name, the library is listed under the name of the file on disk.
  EXPECT_TRUE(has(library, L"libprocess_versioned.so"));
  EXPECT_TRUE(has(GetModuleHandleW(L"libc.so.6"), L"libc.so.6"));
  // Mapped data that is no image (the locale archive, fonts) is not a module.
  for (const auto& m : modules) EXPECT_EQ(std::memcmp(m.modBaseAddr, "\x7F" "ELF", 4), 0) << WideToUtf8(m.szModule);
  // Unloaded only now, because the loop above reads memory at each module's base address.
  FreeLibrary(library);
}

TEST(ProcessToolHelp, ThreadSnapshotListsThreadsWithTheirProcess) {
  std::atomic<DWORD> tid{0};
  std::atomic<bool> release{false};
  std::thread worker([&] {
    tid = GetCurrentThreadId();
    while (!release) std::this_thread::sleep_for(1ms);
  });
  while (tid == 0) std::this_thread::sleep_for(1ms);
  // A thread snapshot covers the threads of the whole system whatever pid is passed, hence the
  // filter on the owner in the loop.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  bool foundMain = false, foundWorker = false;
  for (BOOL ok = Thread32First(snapshot, &entry); ok; ok = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
    foundMain |= entry.th32ThreadID == GetCurrentThreadId();
    foundWorker |= entry.th32ThreadID == tid;
  }
  CloseHandle(snapshot);
  // The worker had to live until the snapshot was taken. It is released and joined before the
  // checks, which then cannot leave it running.
  release = true;
  worker.join();
  EXPECT_TRUE(foundMain);
  EXPECT_TRUE(foundWorker);
}

TEST(ProcessToolHelp, Errors) {
  SetLastError(0);
  // No flag means nothing to list, which is an error and not an empty snapshot.
  EXPECT_EQ(CreateToolhelp32Snapshot(0, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0x7FFFFFF0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32W entry{};
  entry.dwSize = 8;  // too small
  SetLastError(0);
  EXPECT_FALSE(Process32FirstW(snapshot, &entry));
  EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);
  // A process snapshot holds no modules.
  MODULEENTRY32W module{};
  module.dwSize = sizeof module;
  SetLastError(0);
  // Asking for the wrong kind of entry reads as an empty list, not as a bad handle.
  EXPECT_FALSE(Module32FirstW(snapshot, &module));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  CloseHandle(snapshot);
  SetLastError(0);
  // The entry's dwSize was set to 8 above, yet the closed handle is what gets reported, so the
  // handle is checked before the size.
  EXPECT_FALSE(Process32NextW(snapshot, &entry));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(ProcessToolHelp, EnumProcessesFillsWhatFits) {
  std::vector<DWORD> ids(65536);
  DWORD bytes = 0;
  ASSERT_TRUE(EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes));
  // The call reports bytes, not entries: 400 bytes are 100 ids. The rest of the vector is cut off
  // so that unused zeros are not searched.
  ids.resize(bytes / sizeof(DWORD));
  EXPECT_NE(std::find(ids.begin(), ids.end(), GetCurrentProcessId()), ids.end());
  DWORD two[2];
  // Room for two ids is 8 bytes. A list that does not fit is no error, so a completely filled
  // buffer is the only hint that there may be more.
  ASSERT_TRUE(EnumProcesses(two, sizeof two, &bytes));
  EXPECT_EQ(bytes, sizeof two);  // full: the caller asks again with more room
}
