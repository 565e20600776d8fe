#pragma once
// The visualisation cache of CKavrelPlextonImpl: every track's values on
// the ten attribute axes, one 48-byte row per track sorted by TUID (as a
// signed 64-bit number), with one-entry caches of the last row and the
// last axis looked up, and the file "VisSavedCache.dat" beside the session
// file. Touched only under the owner's instance lock.

#include <cstdint>
#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

constexpr int kKavrelAxisCount = 10;

struct CKavrelVisRow {
  ULONGLONG tuid = 0;
  float values[kKavrelAxisCount] = {};
};
static_assert(sizeof(CKavrelVisRow) == 48, "a row is 48 bytes, as in the file");

struct CKavrelVisCache {
  int count = 0;
  int capacity = 0;
  std::vector<CKavrelVisRow> rows;  // `capacity` rows, the first `count` in use
  int lastAxisId = -1;
  int lastAxisIndex = -1;
  int lastRow = -1;
  ULONGLONG lastTuid = 0;
  OvOSAL::OvString path;  // empty when the session file did not exist when bound
  bool loadPending = false;
  bool dirty = false;
  int expectedRows = 0;
  FILETIME sessionTime{};

  // The row of `tuid` (binary search over the rows in use), or -1.
  int Find(ULONGLONG tuid) const;
  // Room for `extra` more rows; false when it cannot be allocated.
  bool Grow(int extra);
  void ClearLookups() {
    lastAxisId = -1;
    lastAxisIndex = -1;
    lastRow = -1;
    lastTuid = 0;
  }
  void Sort();
};

// The row order: the upper 32 bits compared signed, then the lower 32 bits
// unsigned (a signed 64-bit comparison).
inline bool KavrelVisRowBefore(ULONGLONG a, ULONGLONG b) {
  return static_cast<LONGLONG>(a) < static_cast<LONGLONG>(b);
}
