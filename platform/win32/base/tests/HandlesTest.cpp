/*
 * Exercises the handle table and the per-thread last error through their public functions. Probe
 * counts OnHandleClosed calls in an int owned by the test.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"

using namespace sonvera::win32;

namespace {
struct Probe : KernelObject {
  // Must outlive the last close of the probe's handles, since the hook writes through it.
  int* closed;
  explicit Probe(int* c) : closed(c) {}
  void OnHandleClosed() override { ++*closed; }
};
}  // namespace

TEST(BaseHandles, CloseTwiceFailsWithInvalidHandle) {
  int closed = 0;
  HANDLE h = RegisterHandle(std::make_shared<Probe>(&closed));
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(closed, 1);
  // Cleared so that the code checked below can only come from the second close.
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(closed, 1);
}

TEST(BaseHandles, ForeignValuesAreNotDereferenced) {
  // 0 and 1 lie below the first handle, and 0x1001 is not a multiple of 4.
  for (uintptr_t v : {uintptr_t(0), uintptr_t(1), uintptr_t(0x1001), uintptr_t(0xdeadbeef)}) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(v)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

TEST(BaseHandles, DuplicateKeepsObjectUntilLastClose) {
  int closed = 0;
  auto object = std::make_shared<Probe>(&closed);
  HANDLE h = RegisterHandle(object);
  HANDLE copy = nullptr;
  ASSERT_TRUE(DuplicateHandle(CurrentProcessPseudoHandle(), h, CurrentProcessPseudoHandle(), &copy, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  EXPECT_NE(copy, h);
  EXPECT_EQ(LookupHandle(copy), object);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(LookupHandle(copy), object);
  EXPECT_TRUE(CloseHandle(copy));
  // The hook runs once per closed handle, not on destruction: object still holds the probe here.
  EXPECT_EQ(closed, 2);
}

TEST(BaseHandles, LastErrorIsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  // Starts at 1 so that a 0 must have come from the thread.
  DWORD other = 1;
  std::thread t([&] { other = GetLastError(); });
  t.join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}
