/*
 * Stretches or shrinks 16-bit audio by stepping through the source in 16.16 fixed point. Each
 * output adds the step to the fraction, each full 65536 passes one source frame, and the output
 * blends the last passed frame with the current one. The dry runs repeat the same stepping on the
 * pointers alone, so they tell beforehand how much source a render will pass.
 */
#include "playback/Resampler.h"

#include <cstring>

namespace {

// last + ((current - last) as a wrapped 16-bit difference x fraction) >> 16,
// the sum again in 16-bit arithmetic.
inline int16_t Interpolate(int16_t last, int16_t current, int32_t fraction) {
  // Wrapping keeps the difference within 16 bits, so its product with a fraction of at most 65535
  // fits in 32 bits. Example: from 1000 to 2000 at fraction 32768 the delta is 500 and the result
  // 1500.
  const int32_t diff = static_cast<int16_t>(static_cast<uint16_t>(current) - static_cast<uint16_t>(last));
  const int32_t delta = (diff * fraction) >> 16;
  return static_cast<int16_t>(static_cast<uint16_t>(last) + static_cast<uint16_t>(delta));
}

// The dry runs start from null to count bytes, so their pointers move as
// plain addresses.
inline uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

void ResampleStereo16(ResamplerState* state, int n, int32_t step) {
  int16_t* dst = state->destination;
  if (step == 0) {
    if (n > 0) std::memset(dst, 0, static_cast<size_t>(n) * sizeof(int16_t));
    state->destination = dst + (n > 0 ? n : 0);
    return;
  }
  const int16_t* src = state->source;
  int32_t fraction = state->fraction;
  uint32_t last = state->lastFrame;
  for (int frames = n / 2; frames > 0; --frames) {
    fraction += step;
    // A step above 65536 can pass several frames for one output. With step 98304 from fraction 0,
    // the first output passes one frame and leaves 32768, the second passes two and leaves 0.
    while (fraction >= 65536) {
      fraction -= 65536;
      // The casts to unsigned keep a negative left sample from spilling its sign into the right
      // half.
      last = static_cast<uint16_t>(src[0]) | (static_cast<uint32_t>(static_cast<uint16_t>(src[1])) << 16);
      src += 2;
    }
    // The current frame is read even at fraction 0, so it has to be readable.
    dst[0] = Interpolate(static_cast<int16_t>(last & 0xFFFF), src[0], fraction);
    dst[1] = Interpolate(static_cast<int16_t>(last >> 16), src[1], fraction);
    dst += 2;
  }
  state->source = src;
  state->destination = dst;
  state->fraction = fraction;
  state->lastFrame = last;
}

void ResampleMono16(ResamplerState* state, int n, int32_t step) {
  int16_t* dst = state->destination;
  if (step == 0) {
    if (n > 0) std::memset(dst, 0, static_cast<size_t>(n) * sizeof(int16_t));
    state->destination = dst + (n > 0 ? n : 0);
    return;
  }
  const int16_t* src = state->source;
  int32_t fraction = state->fraction;
  uint32_t last = state->lastFrame;
  for (int samples = n; samples > 0; --samples) {
    fraction += step;
    while (fraction >= 65536) {
      fraction -= 65536;
      last = static_cast<uint16_t>(src[0]);
      src += 1;
    }
    *dst++ = Interpolate(static_cast<int16_t>(last & 0xFFFF), src[0], fraction);
  }
  state->source = src;
  state->destination = dst;
  state->fraction = fraction;
  state->lastFrame = last;
}

namespace {

void Advance(ResamplerState* state, int outputs, int32_t step, uintptr_t sourceStep, uintptr_t destinationStep) {
  uintptr_t src = Address(state->source);
  uintptr_t dst = Address(state->destination);
  int32_t fraction = state->fraction;
  for (; outputs > 0; --outputs) {
    // The fraction is a local copy that is not stored back, so a render after the dry run starts
    // from the same phase. Example: 100 stereo frames at step 131072 from null and fraction 0 give
    // 800 bytes.
    fraction += step;
    while (fraction >= 65536) {
      fraction -= 65536;
      src += sourceStep;
    }
    dst += destinationStep;
  }
  state->source = reinterpret_cast<const int16_t*>(src);
  state->destination = reinterpret_cast<int16_t*>(dst);
}

}  // namespace

void AdvanceStereo16(ResamplerState* state, int n, int32_t step) {
  if (step == 0) {
    state->destination = reinterpret_cast<int16_t*>(Address(state->destination) +
                                                    static_cast<uintptr_t>(n > 0 ? n : 0) * sizeof(int16_t));
    return;
  }
  Advance(state, n / 2, step, 4, 4);
}

void AdvanceMono16(ResamplerState* state, int n, int32_t step) {
  if (step == 0) {
    if (n > 0) std::memset(state->destination, 0, static_cast<size_t>(n) * sizeof(int16_t));
    state->destination += (n > 0 ? n : 0);
    return;
  }
  Advance(state, n, step, 2, 2);
}
