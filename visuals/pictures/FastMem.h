#pragma once
// Copying and clearing of large blocks (frames, bitmap rows, audio and
// effect buffers) with the processor's vector instructions where the
// processor has them and the user left them on.

#include <cstdint>

// The processor features the vector paths ask for. Detected once; the
// options narrow them ("Setup"/"Intel_PIII" and "Intel_PIV") on the GUI
// thread. Plain ints read without a lock: a change affects later calls.
struct SProcessorFeatures {
  int useSSE2 = 0;    // the processor has SSE2 and "Intel_PIV" is on
  int useSSE = 0;     // the processor has SSE and "Intel_PIII" is on
  int sseUsable = 0;  // an SSE instruction ran at start-up without a fault
  int useMMX = 0;     // the processor has MMX
};
// The process-wide record, filled from the processor at first use.
SProcessorFeatures& ProcessorFeatures();
// Narrows the flags by the two settings: use SSE = processor SSE and
// `intelPIII`; use SSE2 = processor SSE2 and `intelPIV` (SSE usable given).
void ApplyProcessorSettings(int intelPIII, int intelPIV);

// Copies `count` bytes; the blocks must not overlap. Nothing for a count of
// zero or below. The vector paths end with a store fence, so the bytes are
// visible to other threads in order when the call returns.
void FastMemCopy(void* destination, const void* source, int count);
// Clears `count` bytes.
void FastMemZero(void* destination, uint32_t count);
