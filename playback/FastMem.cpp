/*
 * Copies and zeroes memory, choosing between the plain library call and streaming stores that go
 * past the cache. Both entry points stream large runs when the build and the processor have SSE2,
 * and otherwise fall back to memcpy or memset.
 */
#include "playback/FastMem.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#define SONVERA_FASTMEM_SSE2 1
#endif

#include "playback/ProcessorFeatures.h"

namespace {

constexpr size_t kStreamFrom = 256 * 1024;

#ifdef SONVERA_FASTMEM_SSE2
bool CanStream() { return GetProcessorFeatures().sse2 != 0; }

// Aligns the destination to 16 bytes with a plain copy, then streams whole
// 128-byte steps and copies the tail plainly.
void StreamCopy(uint8_t* dst, const uint8_t* src, size_t bytes) {
  // Bytes up to the next 16-byte boundary, which the streaming store requires: an address ending
  // in hex 5 gives 11, an aligned one gives 0.
  const size_t head = (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15;
  std::memcpy(dst, src, head);
  dst += head;
  src += head;
  bytes -= head;
  for (; bytes >= 128; bytes -= 128, dst += 128, src += 128) {
    for (int i = 0; i < 8; ++i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src) + i);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst) + i, v);
    }
  }
  // Streaming stores are weakly ordered; the fence puts them before later stores, such as a flag
  // that tells another thread the block is ready.
  _mm_sfence();
  std::memcpy(dst, src, bytes);
}

void StreamZero(uint8_t* dst, size_t bytes) {
  const size_t head = (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15;
  std::memset(dst, 0, head);
  dst += head;
  bytes -= head;
  const __m128i zero = _mm_setzero_si128();
  for (; bytes >= 128; bytes -= 128, dst += 128)
    for (int i = 0; i < 8; ++i) _mm_stream_si128(reinterpret_cast<__m128i*>(dst) + i, zero);
  _mm_sfence();
  std::memset(dst, 0, bytes);
}
#endif

}  // namespace

void FastMemCopy(void* destination, const void* source, size_t bytes) {
  // A zero length returns before the pointers are used.
  if (bytes == 0) return;
#ifdef SONVERA_FASTMEM_SSE2
  if (bytes >= kStreamFrom && CanStream()) {
    StreamCopy(static_cast<uint8_t*>(destination), static_cast<const uint8_t*>(source), bytes);
    return;
  }
#endif
  std::memcpy(destination, source, bytes);
}

void FastMemZero(void* destination, size_t bytes) {
  if (bytes == 0) return;
#ifdef SONVERA_FASTMEM_SSE2
  if (bytes >= kStreamFrom && CanStream()) {
    StreamZero(static_cast<uint8_t*>(destination), bytes);
    return;
  }
#endif
  std::memset(destination, 0, bytes);
}
