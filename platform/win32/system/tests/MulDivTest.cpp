/*
 * Runs MulDiv over a table of a * b / c cases covering signs, rounding, products wider than 32
 * bits, results outside the int range and division by zero.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/win32/system/MulDiv.h"

namespace {

TEST(SystemMulDiv, RoundsHalvesAwayFromZeroAndFailsWithMinusOne) {
  struct Case {
    // A want of -1 can be a real quotient or a failure: -1 * 1 / 2 is -0.5, which rounds to -1,
    // the same value that 5 * 7 / 0 returns.
    int a, b, c, want;
  } cases[] = {
      {10, 3, 4, 8},                  // 7.5 -> 8
      {-10, 3, 4, -8},                // -7.5 -> -8
      {10, -3, 4, -8},
      {10, 3, -4, -8},
      {-10, -3, -4, -8},
      {-10, 3, -4, 8},
      {1, 1, 2, 1},
      {-1, 1, 2, -1},
      {1, 1, 3, 0},                   // 0.33 -> 0
      {2, 1, 3, 1},                   // 0.67 -> 1
      {-2, 1, 3, -1},
      {0, 5, 7, 0},
      {9, 96, 72, 12},                // points to pixels at 96 DPI
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the product needs 62 bits
      {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
      {INT_MIN, 1, 1, INT_MIN},
      {INT_MIN, -1, 1, -1},           // 2^31 does not fit
      {INT_MAX, 2, 1, -1},            // overflow
      {INT_MAX, 2, -1, -1},
      {5, 7, 0, -1},                  // division by zero
      {0, 0, 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << " * " << c.b << " / " << c.c;
}

}  // namespace
