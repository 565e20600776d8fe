/*
 * Looks up built-in modules and functions by name, as a Windows program would, and calls one
 * through the pointer it gets. Failed lookups are checked for their last-error codes.
 */
#include <gtest/gtest.h>

// Through the umbrella header, which must compile as one unit.
#include "platform/win32/Windows.h"

namespace {
// F must match the function's real signature, since the compiler cannot check it after these
// casts.
template <class F>
F As(FARPROC proc) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(proc));
}
}  // namespace

TEST(BuiltinsLayerModules, Kernel32FunctionsAreBoundByName) {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  // The lookup ignores case and accepts the name without .dll.
  EXPECT_EQ(GetModuleHandleW(L"KERNEL32"), kernel);
  EXPECT_EQ(LoadLibraryW(L"kernel32.dll"), kernel);
  auto productInfo = As<BOOL (*)(DWORD, DWORD, DWORD, DWORD, PDWORD)>(GetProcAddress(kernel, "GetProductInfo"));
  ASSERT_NE(productInfo, nullptr);
  DWORD type = 0;
  EXPECT_TRUE(productInfo(6, 1, 1, 0, &type));
  EXPECT_EQ(type, PRODUCT_PROFESSIONAL);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(kernel, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
}

TEST(BuiltinsLayerModules, Shell32AndUnknownModules) {
  HMODULE shell = GetModuleHandleW(L"shell32.dll");
  ASSERT_NE(shell, nullptr);
  EXPECT_NE(GetProcAddress(shell, "SHGetKnownFolderPath"), nullptr);
  HMODULE advapi = LoadLibraryW(L"advapi32.dll");
  ASSERT_NE(advapi, nullptr);
  for (const char* name : {"AllocateAndInitializeSid", "CheckTokenMembership", "FreeSid"})
    EXPECT_NE(GetProcAddress(advapi, name), nullptr) << name;
  SetLastError(0);
  // Only advapi32, kernel32 and shell32 are registered in LayerModules.cpp, so this name has no
  // table.
  EXPECT_EQ(GetModuleHandleW(L"dwmapi.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}
