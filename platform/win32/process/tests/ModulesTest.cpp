#include <gtest/gtest.h>

#include <gnu/libc-version.h>
#include <unistd.h>

#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Modules.h"

using namespace sonvera::win32;

namespace {

// Outside the program's folder: reachable by full path only.
std::wstring ModuleFolder() { return HostToMappedPath(PROCESS_TEST_MODULE_DIR) + L"\\"; }

typedef int (*AddProc)(int, int);
typedef int (*CountProc)();
typedef void (*CountDetachProc)(int*);

struct Library {
  HMODULE module;
  explicit Library(const wchar_t* name) : module(LoadLibraryW(name)) {}
  ~Library() {
    if (module) FreeLibrary(module);
  }
};

int Alpha(int, int) { return 77; }

// FARPROC and the real function types differ, as on Windows; the cast goes
// through the generic function type.
template <class F>
F ProcAs(FARPROC proc) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
}

}  // namespace

TEST(ProcessModules, BareNameLoadsFromTheProgramFolderOnly) {
  // libprocess_versioned.so lies in the program's folder; its Windows name finds it.
  Library versioned(L"process_versioned.dll");
  ASSERT_NE(versioned.module, nullptr) << GetLastError();
  auto add = ProcAs<AddProc>(GetProcAddress(versioned.module, "TestModuleAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  // The image starts where the handle points, as a module base does.
  EXPECT_EQ(std::memcmp(versioned.module, "\x7F" "ELF", 4), 0);

  // process_plain.so lies elsewhere: by bare name it is not found, not even
  // when the current folder holds it.
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(PROCESS_TEST_MODULE_DIR);
  SetLastError(0);
  HMODULE plain = LoadLibraryW(L"process_plain.dll");
  std::filesystem::current_path(before);
  EXPECT_EQ(plain, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

  Library byPath((ModuleFolder() + L"process_plain.dll").c_str());
  ASSERT_NE(byPath.module, nullptr) << GetLastError();
  auto value = ProcAs<CountProc>(GetProcAddress(byPath.module, "TestPlainValue"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value(), 1234);
}

TEST(ProcessModules, MissingAndBrokenLibraries) {
  std::string broken = sonvera::testing::TestRoot() + "/broken.dll";
  { std::ofstream(broken) << "not a library"; }
  struct Case {
    std::wstring name;
    DWORD error;
  } cases[] = {
      {L"surely_missing_library.dll", ERROR_MOD_NOT_FOUND},
      {ModuleFolder() + L"missing.dll", ERROR_MOD_NOT_FOUND},
      {ModuleFolder() + L"no folder\\x.dll", ERROR_MOD_NOT_FOUND},
      {HostToMappedPath(broken), ERROR_BAD_EXE_FORMAT},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(c.name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  SetLastError(0);
  EXPECT_EQ(LoadLibraryExW(nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ProcessModules, DllMainRefusingFailsTheLoad) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW((ModuleFolder() + L"process_refuses.dll").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  EXPECT_EQ(GetModuleHandleW(L"process_refuses.dll"), nullptr);
  // As a data file DllMain is not called, so it loads.
  HMODULE data = LoadLibraryExW((ModuleFolder() + L"process_refuses.dll").c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr) << GetLastError();
  EXPECT_TRUE(FreeLibrary(data));
}

TEST(ProcessModules, ReferencesAndDllMainNotifications) {
  HMODULE first = LoadLibraryW(L"process_versioned.dll");
  ASSERT_NE(first, nullptr);
  HMODULE second = LoadLibraryW(L"PROCESS_VERSIONED");  // case and the added ".dll"
  EXPECT_EQ(second, first);
  EXPECT_EQ(GetModuleHandleW(L"process_versioned.dll"), first);
  auto attached = ProcAs<CountProc>(GetProcAddress(first, "TestModuleAttachCount"));
  auto countDetach = ProcAs<CountDetachProc>(GetProcAddress(first, "TestModuleCountDetach"));
  ASSERT_NE(attached, nullptr);
  ASSERT_NE(countDetach, nullptr);
  EXPECT_EQ(attached(), 1);  // once, however often it is loaded
  int detached = 0;
  countDetach(&detached);
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(detached, 0);
  // GetModuleHandleExW takes a reference too, unless told not to.
  HMODULE counted = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(0, L"process_versioned.dll", &counted));
  EXPECT_EQ(counted, first);
  HMODULE uncounted = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, L"process_versioned.dll", &uncounted));
  EXPECT_EQ(uncounted, first);
  EXPECT_TRUE(FreeLibrary(counted));
  EXPECT_EQ(detached, 0);
  EXPECT_EQ(GetModuleHandleW(L"process_versioned.dll"), first);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(detached, 1);
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleW(L"process_versioned.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(ProcessModules, GetProcAddressFindsOnlyTheModulesOwnNames) {
  Library versioned(L"process_versioned.dll");
  ASSERT_NE(versioned.module, nullptr);
  struct Case {
    LPCSTR name;
  } missing[] = {
      {"NoSuchFunction"},
      {"malloc"},  // defined by a library it links against, not by itself
      {reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(2))},  // an ordinal
  };
  for (const Case& c : missing) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(versioned.module, c.name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  }
}

TEST(ProcessModules, TheProgramsModuleIsStable) {
  HMODULE program = GetModuleHandleW(nullptr);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(GetModuleHandleW(nullptr), program);
  EXPECT_EQ(std::memcmp(program, "\x7F" "ELF", 4), 0);
  std::wstring self = HostToMappedPath(HostProgramPath());
  std::wstring file = self.substr(self.rfind(L'\\') + 1);
  EXPECT_EQ(GetModuleHandleW((file + L".exe").c_str()), program);
  EXPECT_EQ(GetModuleHandleW(self.c_str()), program);
  EXPECT_EQ(LoadLibraryW(self.c_str()), program);
  HMODULE fromAddress = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                     GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(&Alpha), &fromAddress));
  EXPECT_EQ(fromAddress, program);
  EXPECT_TRUE(DisableThreadLibraryCalls(program));
  EXPECT_TRUE(FreeLibrary(program));  // the program's module is never unloaded
  EXPECT_EQ(GetModuleHandleW(nullptr), program);
}

TEST(ProcessModules, SystemLibrariesAreFoundOnlyWhenLoaded) {
  // libc is mapped into every process: its module is there by file name.
  HMODULE libc = GetModuleHandleW(L"libc.so.6");
  ASSERT_NE(libc, nullptr);
  EXPECT_NE(GetProcAddress(libc, "strlen"), nullptr);
  HMODULE fromAddress = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                 reinterpret_cast<LPCWSTR>(&gnu_get_libc_version), &fromAddress));
  EXPECT_EQ(fromAddress, libc);
}

TEST(ProcessModules, ModuleFileNameHasWindowsBufferSemantics) {
  std::wstring self = HostToMappedPath(HostProgramPath());
  WCHAR buffer[1024];
  SetLastError(0);
  DWORD n = GetModuleFileNameW(nullptr, buffer, 1024);
  EXPECT_EQ(n, self.size());
  EXPECT_EQ(std::wstring(buffer), self);
  EXPECT_EQ(GetLastError(), 0u);
  // Too small: truncated and terminated, the size returned, ERROR_INSUFFICIENT_BUFFER.
  for (DWORD size : {DWORD(1), DWORD(5), static_cast<DWORD>(self.size())}) {
    std::wstring small(size + 4, L'#');
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(nullptr, small.data(), size), size);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::wstring(small.c_str()), self.substr(0, size - 1));
    EXPECT_EQ(small[size], L'#');  // nothing written past the buffer
  }
  // A library names its own file.
  Library plain((ModuleFolder() + L"process_plain.dll").c_str());
  ASSERT_NE(plain.module, nullptr);
  n = GetModuleFileNameW(plain.module, buffer, 1024);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(std::wstring(buffer, n), ModuleFolder() + L"process_plain.so");
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(&Alpha), buffer, 1024), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(ProcessModules, BuiltinModulesServeTheLayersOwnFunctions) {
  static const BuiltinExport exports[] = {{"AlphaBlend", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&Alpha))}};
  std::wstring name = L"procmsimg" + std::to_wstring(getpid()) + L".dll";
  HMODULE registered = RegisterBuiltinModule(name.c_str(), exports, 1);
  ASSERT_NE(registered, nullptr);
  std::wstring upper = name;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  EXPECT_EQ(LoadLibraryW(upper.c_str()), registered);
  EXPECT_EQ(LoadLibraryA(WideToUtf8(name).c_str()), registered);
  EXPECT_EQ(GetModuleHandleW(name.substr(0, name.size() - 4).c_str()), registered);
  auto proc = ProcAs<AddProc>(GetProcAddress(registered, "AlphaBlend"));
  ASSERT_NE(proc, nullptr);
  EXPECT_EQ(proc(0, 0), 77);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(registered, "TransparentBlt"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  WCHAR buffer[64];
  EXPECT_EQ(GetModuleFileNameW(registered, buffer, 64), 0u);
  EXPECT_TRUE(FreeLibrary(registered));
  EXPECT_EQ(GetModuleHandleW(name.c_str()), registered);
}
