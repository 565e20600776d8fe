#pragma once
// Channel arithmetic shared by the drawing layers: a product of two 8-bit
// values divided by 255 and rounded, as premultiplying and blending need it.

#include <cstdint>

namespace sonvera::gdi {

inline uint32_t Div255(uint32_t v) { return (v + 127) / 255; }
// Div255 of c * k in both 16-bit lanes of 0x00FF00FF-masked channels (c,
// k <= 255): the same rounding, exactly, without a carry between lanes.
inline uint32_t Div255Lanes(uint32_t lanes, uint32_t k) {
  const uint32_t t = lanes * k + 0x00800080u;
  return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

}  // namespace sonvera::gdi
