#pragma once
// Float samples to 16-bit PCM as the decoders deliver them: scaled,
// clamped to -32768..32767 and truncated toward zero.

#include <cstdint>

namespace conversion_detail {

// `value` on the -1..1 scale (the MP3 kit's).
inline int16_t UnitFloatToPcm16(float value) {
  const float scaled = value * 32767.0f;
  if (scaled >= 32767.0f) return 32767;
  if (scaled <= -32768.0f) return -32768;
  return int16_t(scaled);
}

// `value` already on the 16-bit scale (the AAC kit's).
inline int16_t ScaledFloatToPcm16(float value) {
  if (value >= 32767.0f) return 32767;
  if (value <= -32768.0f) return -32768;
  return int16_t(value);
}

}  // namespace conversion_detail
