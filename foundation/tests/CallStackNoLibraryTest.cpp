// The call-stack walker in a program without the debugging helper library.
#include "foundation/CallStack.h"

#include <gtest/gtest.h>

#include "platform/win32/process/Modules.h"

namespace {

TEST(CallStackWithoutLibrary, CapturesNothingAndLeavesTheSlotsAlone) {
  ASSERT_EQ(LoadLibraryW(L"dbghelp.dll"), nullptr) << "this program is linked without the library";
  DWORD64 slots[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(CaptureCallStack(4, slots), 0);
  EXPECT_EQ(CaptureCallStack(4, slots), 0) << "and keeps failing";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(slots[i], static_cast<DWORD64>(i + 1)) << i;
}

}  // namespace
