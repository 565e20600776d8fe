#pragma once
// The song-tempo parameter set every playlist entry carries: two 32-bit
// values, both 0 for a new set. The entry makes a fresh one with itself,
// copies it with its copies and drops it with itself; nothing else reads
// the values.

#include <cstdint>

class CSongtempoParameter {
 public:
  CSongtempoParameter() = default;
  // Both values of `other`; 0 and 0 without one.
  explicit CSongtempoParameter(const CSongtempoParameter* other) {
    if (other != nullptr) {
      first = other->first;
      second = other->second;
    }
  }
  CSongtempoParameter(const CSongtempoParameter& other) = default;
  CSongtempoParameter& operator=(const CSongtempoParameter& other) = default;
  virtual ~CSongtempoParameter() = default;

  int32_t first = 0;
  int32_t second = 0;
};
