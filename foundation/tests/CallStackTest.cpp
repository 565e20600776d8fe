// The call-stack walker: which frame's address lands in which slot.
#include "foundation/CallStack.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Put into the slots beforehand to show which ones the walker wrote. Zero would not do, because
// the walker itself writes zero beyond the outermost frame.
constexpr DWORD64 kUntouched = 0x5A5A5A5A5A5A5A5Aull;

// Handed down from Level3 to Level1. Each level records its own return address in it, and the
// innermost one runs the walk, so the slots can be compared with addresses obtained independently.
struct Walk {
  int depth = 4;
  bool withContext = false;
  DWORD64 slots[10];
  DWORD64 returns[3] = {};  // the return addresses of Level1, Level2, Level3
  int result = -1;
  Walk() {
    for (DWORD64& slot : slots) slot = kUntouched;
  }
};

volatile int g_keep = 0;  // keeps the calls from becoming jumps

DWORD64 ReturnAddress(void* address) { return static_cast<DWORD64>(reinterpret_cast<uintptr_t>(address)); }

// The context is captured just before the walk, in the same straight
// line of code, so that its address lies within the frame it names.
__attribute__((noinline)) int Level1WithContext(Walk& walk) {
  walk.returns[0] = ReturnAddress(__builtin_return_address(0));
  CONTEXT context{};
  RtlCaptureContext(&context);
  walk.result = CaptureCallStack(walk.depth, walk.slots, &context);
  return walk.result + g_keep;
}

// Must not be inlined: each level needs a frame of its own, or its return address would be that of
// the function it was merged into.
__attribute__((noinline)) int Level1(Walk& walk) {
  walk.returns[0] = ReturnAddress(__builtin_return_address(0));
  walk.result = CaptureCallStack(walk.depth, walk.slots);
  return walk.result + g_keep;
}

__attribute__((noinline)) int Level2(Walk& walk) {
  walk.returns[1] = ReturnAddress(__builtin_return_address(0));
  return (walk.withContext ? Level1WithContext(walk) : Level1(walk)) + g_keep;
}

__attribute__((noinline)) int Level3(Walk& walk) {
  walk.returns[2] = ReturnAddress(__builtin_return_address(0));
  return Level2(walk) + g_keep;
}

TEST(CallStack, SlotOneIsTheCallersReturnAddressAndSlotNTheAddressNFramesUp) {
  for (bool withContext : {false, true}) {
    Walk walk;
    walk.withContext = withContext;
    Level3(walk);
    SCOPED_TRACE(withContext ? "from a context" : "from the caller");
    ASSERT_NE(walk.result, 0);
    EXPECT_EQ(walk.slots[0], kUntouched) << "slot 0 is never written";
    // Slot 1 is where Level1 returns to in Level2, slot 2 where Level2 returns to in Level3, and
    // slot 3 where Level3 returns to in this test.
    EXPECT_EQ(walk.slots[1], walk.returns[0]);
    EXPECT_EQ(walk.slots[2], walk.returns[1]);
    EXPECT_EQ(walk.slots[3], walk.returns[2]);
    EXPECT_NE(walk.slots[4], 0u) << "the test body's caller";
    EXPECT_NE(walk.slots[4], kUntouched);
    EXPECT_EQ(walk.slots[5], kUntouched) << "nothing beyond the slots asked for";
  }
}

TEST(CallStack, AShortWalkFillsOnlyItsSlots) {
  Walk walk;
  walk.depth = 1;
  Level3(walk);
  ASSERT_NE(walk.result, 0);
  EXPECT_EQ(walk.slots[0], kUntouched);
  EXPECT_EQ(walk.slots[1], walk.returns[0]);
  EXPECT_EQ(walk.slots[2], kUntouched);
}

TEST(CallStack, SlotsBeyondTheOutermostFrameAreZero) {
  Walk walk;
  walk.depth = 9;
  // 400 slots asked for, and slot 0, which is not written.
  DWORD64 deep[401];
  for (DWORD64& slot : deep) slot = kUntouched;
  ASSERT_NE(CaptureCallStack(400, deep), 0);
  // Ends as the number of the last slot holding an address. The limit is tested before the read,
  // so the highest index read is 400.
  int filled = 0;
  while (filled < 400 && deep[filled + 1] != 0) ++filled;
  ASSERT_GT(filled, 2);
  ASSERT_LT(filled, 400) << "the walk ends at the outermost frame";
  for (int i = filled + 1; i <= 400; ++i) ASSERT_EQ(deep[i], 0u) << i;
  EXPECT_EQ(deep[0], kUntouched);
}

TEST(CallStack, NoSlotsOrNoDepthCaptureNothing) {
  DWORD64 slots[2] = {kUntouched, kUntouched};
  // A depth of zero or less and a null array are all refused with 0, before any slot is written.
  EXPECT_EQ(CaptureCallStack(0, slots), 0);
  EXPECT_EQ(CaptureCallStack(-3, slots), 0);
  EXPECT_EQ(CaptureCallStack(1, nullptr), 0);
  EXPECT_EQ(slots[0], kUntouched);
  EXPECT_EQ(slots[1], kUntouched);
}

}  // namespace
