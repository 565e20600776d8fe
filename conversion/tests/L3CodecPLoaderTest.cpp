// The MP3 codec driver loader: refused while no "l3codecp.acm" module can
// be found or it has no "DriverProc", loaded and added once when it has.

#include <gtest/gtest.h>

#include "conversion/L3CodecPLoader.h"
#include "platform/win32/process/Modules.h"

namespace {

LRESULT CALLBACK FakeDriverProc(DWORD_PTR, HDRVR, UINT, LPARAM, LPARAM) { return 0; }
LRESULT CALLBACK FakeOtherEntry(DWORD_PTR, HDRVR, UINT, LPARAM, LPARAM) { return 0; }

// The steps depend on each other: a module the layer provides stays known
// for the rest of the process, so absence is checked before the fake codec
// is made known, and the missing entry point before it gets one.
TEST(L3CodecPLoader, FindsTheCodecOnlyWithItsDriverEntry) {
  if (GetModuleHandleW(L"l3codecp.acm") == nullptr) {
    // No such file beside the test program: nothing loads.
    EXPECT_FALSE(CL3CodecPLoader::IsAvailable());
    CL3CodecPLoader absent;
    EXPECT_FALSE(absent.IsLoaded());
    EXPECT_FALSE(absent.Load());
    EXPECT_EQ(absent.GetDriverId(), nullptr);
    EXPECT_EQ(GetModuleHandleW(L"l3codecp.acm"), nullptr);

    // A module of that name without "DriverProc".
    static const sonvera::win32::BuiltinExport other[] = {
        {"DriverMessage", reinterpret_cast<FARPROC>(&FakeOtherEntry)}};
    ASSERT_NE(sonvera::win32::RegisterBuiltinModule(L"l3codecp.acm", other, 1), nullptr);
    EXPECT_FALSE(CL3CodecPLoader::IsAvailable());
    CL3CodecPLoader noEntry;
    EXPECT_FALSE(noEntry.IsLoaded());
  }

  static const sonvera::win32::BuiltinExport entry[] = {
      {"DriverProc", reinterpret_cast<FARPROC>(&FakeDriverProc)}};
  ASSERT_NE(sonvera::win32::RegisterBuiltinModule(L"l3codecp.acm", entry, 1), nullptr);
  EXPECT_TRUE(CL3CodecPLoader::IsAvailable());

  HACMDRIVERID first = nullptr;
  {
    CL3CodecPLoader loader;
    ASSERT_TRUE(loader.IsLoaded());
    first = loader.GetDriverId();
    ASSERT_NE(first, nullptr);
    // A second Load removes the first registration before adding again.
    ASSERT_TRUE(loader.Load());
    const HACMDRIVERID second = loader.GetDriverId();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(acmDriverRemove(first, 0), MMSYSERR_INVALHANDLE);
    first = second;
  }
  // The destructor removed the registration.
  EXPECT_EQ(acmDriverRemove(first, 0), MMSYSERR_INVALHANDLE);
}

}  // namespace
