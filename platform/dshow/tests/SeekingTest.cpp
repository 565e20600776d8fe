// The seeking the graph and the file source share: the capabilities they
// answer with and the positions SetPositions' values and flags give.

#include <gtest/gtest.h>

#include "platform/dshow/Seeking.h"

namespace {

using sonvera::dshow::CheckSeekingCapabilities;
using sonvera::dshow::GetSeekingCapabilities;
using sonvera::dshow::MovePositions;

TEST(Seeking, CapabilitiesAskedForAreKeptWhenOffered) {
  DWORD caps = 0;
  ASSERT_EQ(GetSeekingCapabilities(&caps), S_OK);
  EXPECT_TRUE(caps & AM_SEEKING_CanSeekAbsolute);
  EXPECT_TRUE(caps & AM_SEEKING_CanGetDuration);
  EXPECT_FALSE(caps & AM_SEEKING_CanPlayBackwards);

  struct Case {
    DWORD asked;
    HRESULT result;
    DWORD kept;
  } cases[] = {
      {AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetStopPos, S_OK,
       AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetStopPos},
      {AM_SEEKING_CanSeekForwards | AM_SEEKING_CanPlayBackwards, S_FALSE, AM_SEEKING_CanSeekForwards},
      {AM_SEEKING_CanPlayBackwards, E_FAIL, 0},
  };
  for (const Case& c : cases) {
    DWORD asked = c.asked;
    EXPECT_EQ(CheckSeekingCapabilities(&asked), c.result) << c.asked;
    EXPECT_EQ(asked, c.kept) << c.asked;
  }
  EXPECT_EQ(CheckSeekingCapabilities(nullptr), E_POINTER);
  EXPECT_EQ(GetSeekingCapabilities(nullptr), E_POINTER);
}

TEST(Seeking, PositionsMoveByTheirFlagsInTheCallersFormat) {
  // Values in tenths of the units the positions are kept in.
  const auto toUnits = [](LONGLONG value) { return value * 10; };
  constexpr DWORD kNone = AM_SEEKING_NoPositioning, kAbs = AM_SEEKING_AbsolutePositioning,
                  kRel = AM_SEEKING_RelativePositioning, kInc = AM_SEEKING_IncrementalPositioning;
  struct Case {
    DWORD currentFlags;
    LONGLONG currentValue;
    DWORD stopFlags;
    LONGLONG stopValue;
    LONGLONG current, stop;  // from 100 and 500
  } cases[] = {
      {kNone, 7, kNone, 7, 100, 500},
      {kAbs, 30, kNone, 0, 300, 500},
      {kRel, 5, kRel, -5, 150, 450},
      {kAbs | AM_SEEKING_ReturnTime, 20, kAbs | AM_SEEKING_SeekToKeyFrame, 40, 200, 400},
      {kAbs, 20, kInc, 3, 200, 230},   // an incremental stop counts from the new current
      {kRel, -2, kInc, 1, 80, 90},
      {kNone, 0, kInc, 4, 100, 140},
  };
  for (const Case& c : cases) {
    LONGLONG current = 100, stop = 500;
    ASSERT_TRUE(MovePositions(&c.currentValue, c.currentFlags, &c.stopValue, c.stopFlags, current, stop, toUnits));
    EXPECT_EQ(current, c.current) << c.currentFlags << " " << c.stopFlags;
    EXPECT_EQ(stop, c.stop) << c.currentFlags << " " << c.stopFlags;
  }

  // A move without its value is refused; no positioning needs none.
  LONGLONG current = 100, stop = 500;
  const LONGLONG value = 1;
  EXPECT_TRUE(MovePositions(nullptr, kNone, nullptr, kNone, current, stop, toUnits));
  EXPECT_FALSE(MovePositions(nullptr, kAbs, &value, kAbs, current, stop, toUnits));
  EXPECT_FALSE(MovePositions(&value, kAbs, nullptr, kRel, current, stop, toUnits));
  EXPECT_FALSE(MovePositions(&value, kNone, nullptr, kInc, current, stop, toUnits));
}

}  // namespace
