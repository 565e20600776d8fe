/*
 * Divides unsigned magnitudes and puts the sign back last, so halves round away from zero for both
 * signs.
 */
#include "platform/win32/system/MulDiv.h"

#include <climits>
#include <cstdint>

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t product = static_cast<int64_t>(number) * numerator;
  bool negative = (product < 0) != (denominator < 0);
  // Magnitudes fit: |product| <= 2^62, |denominator| <= 2^31.
  uint64_t p = product < 0 ? 0 - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
  uint64_t d = denominator < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(denominator))
                               : static_cast<uint64_t>(denominator);
  // 7 * 1 / 2: (7 + 1) / 2 = 4, from 3.5.
  uint64_t q = (p + d / 2) / d;
  // A negative result may reach 2^31, a positive one 2^31 - 1.
  if (negative ? q > static_cast<uint64_t>(INT_MAX) + 1 : q > static_cast<uint64_t>(INT_MAX)) return -1;
  return negative ? static_cast<int>(-static_cast<int64_t>(q)) : static_cast<int>(q);
}
