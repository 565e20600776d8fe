#pragma once
// What a time shift's kept file was when it closed.

#include <cstdint>

struct TimeShiftKeptFile {
  // It closed with the end of its target's time shift (the chain was
  // finished), not at a title change.
  bool chainFinished = false;
  // Its length in samples at 44100 per second.
  int64_t lengthSamples = 0;
};
