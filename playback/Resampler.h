#pragma once
// The linear resampler under the deck pitch and the sample converter: two-
// point interpolation with a 16.16 step (65536 plays the source unchanged).
// Its whole position lives in a ResamplerState, so a render continues
// exactly where the previous block stopped.

#include <cstdint>

struct ResamplerState {
  const int16_t* source;  // the current source frame (after the last passed one)
  int16_t* destination;   // where the next output sample goes
  int32_t fraction;       // 0..65535 between the last passed frame and the current one
  uint32_t lastFrame;     // last passed frame: left in the low 16 bits, right in the high 16
};

// n samples (n / 2 output frames) from the state's source into its
// destination; step 0 writes n zero samples.
void ResampleStereo16(ResamplerState* state, int n, int32_t step);
// n output samples of a one-channel source.
void ResampleMono16(ResamplerState* state, int n, int32_t step);
// Dry runs: the source pointer moves one frame per whole step and the
// destination one frame per output frame; nothing is read or written and the
// fraction and the last frame keep their values. The source pointer may start
// at null to count bytes. With step 0 the stereo form only moves the
// destination; the mono form zero-fills n samples there and moves past them.
void AdvanceStereo16(ResamplerState* state, int n, int32_t step);
void AdvanceMono16(ResamplerState* state, int n, int32_t step);
