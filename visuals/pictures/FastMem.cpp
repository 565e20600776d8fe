/*
 * Copies and clears memory by one of several routes, picked per call from the byte count and a
 * shared record of processor flags. FastMemCopy and FastMemZero read that record through
 * ProcessorFeatures, while ApplyProcessorSettings rewrites it when the options change. The vector
 * helpers first handle a few leading bytes to reach an aligned address, then whole blocks, then
 * the tail. Their stores can bypass the caches and are weakly ordered, so each helper ends with a
 * fence.
 */
#include "visuals/pictures/FastMem.h"

#include "playback/ProcessorFeatures.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstddef>
#include <cstring>

namespace {

// What the processor has: the process-wide record of the playback engine,
// identified at start-up (SSE "runs" when its probe instruction ran).
const CProcessorFeatures& Detected() { return GetProcessorFeatures(); }

constexpr int kVectorCopyMinimum = 256;
constexpr size_t kStreamingMinimum = 262144;
constexpr size_t kPage = 4096;

// 32 bytes, each 16-byte register loaded as two 8-byte halves and stored
// past the caches; `d` is 16-byte aligned.
inline void StreamBlock32(unsigned char* d, const unsigned char* s) {
  for (int half = 0; half < 32; half += 16) {
    __m128 r = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(s + half));
    r = _mm_loadh_pi(r, reinterpret_cast<const __m64*>(s + half + 8));
    _mm_stream_ps(reinterpret_cast<float*>(d + half), r);
  }
}

// The caller passes at least kVectorCopyMinimum bytes, so the head of at most 63 bytes cannot make
// `count` wrap below zero.
void CopySse2(unsigned char* d, const unsigned char* s, size_t count) {
  const size_t misaligned = reinterpret_cast<uintptr_t>(s) & 63;
  if (misaligned != 0) {
    // Example: a source 20 bytes past a 64-byte boundary gives a head of 44, after which `s`
    // starts a cache line and suits the aligned loads below.
    const size_t head = 64 - misaligned;
    std::memcpy(d, s, head);
    d += head;
    s += head;
    count -= head;
  }
  const size_t blocks = count / 128;
  // Streaming stores fault unless the destination is 16-byte aligned. The head aligned only the
  // source, so the destination decides between the two loops.
  if ((reinterpret_cast<uintptr_t>(d) & 15) == 0) {
    for (size_t b = 0; b < blocks; ++b, s += 128, d += 128) {
      _mm_prefetch(reinterpret_cast<const char*>(s + 256), _MM_HINT_NTA);
      __m128i r[8];
      for (int i = 0; i < 8; ++i) r[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(s) + i);
      for (int i = 0; i < 8; ++i) _mm_stream_si128(reinterpret_cast<__m128i*>(d) + i, r[i]);
    }
  } else {
    for (size_t b = 0; b < blocks; ++b, s += 128, d += 128) {
      _mm_prefetch(reinterpret_cast<const char*>(s + 128), _MM_HINT_NTA);
      __m128i r[8];
      for (int i = 0; i < 8; ++i) r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s) + i);
      for (int i = 0; i < 8; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(d) + i, r[i]);
    }
  }
  std::memcpy(d, s, count % 128);
  _mm_sfence();
}

void CopySse(unsigned char* d, const unsigned char* s, size_t count) {
  // The outer mask turns 16 into 0 for an aligned destination; an address ending in 5 gives a head
  // of 11. Here the destination is aligned, because StreamBlock32 accepts a source at any address.
  const size_t head = (16 - (reinterpret_cast<uintptr_t>(d) & 15)) & 15;
  std::memcpy(d, s, head);
  d += head;
  s += head;
  count -= head;
  const size_t pages = count / kPage;
  for (size_t p = 0; p < pages; ++p, s += kPage, d += kPage) {
    // Touching the next page first loads its translation ahead of the copy.
    if (p + 1 < pages) {
      volatile const unsigned char* next = s + kPage;
      (void)*next;
    }
    for (size_t at = 0; at < kPage; at += 32) _mm_prefetch(reinterpret_cast<const char*>(s + at), _MM_HINT_NTA);
    for (size_t at = 0; at < kPage; at += 32) StreamBlock32(d + at, s + at);
  }
  const size_t rest = count % kPage;
  // Example: a rest of 100 bytes gives 96 streamed and 4 copied one by one.
  const size_t whole = rest / 32 * 32;
  for (size_t at = 0; at < whole; at += 32) _mm_prefetch(reinterpret_cast<const char*>(s + at), _MM_HINT_NTA);
  for (size_t at = 0; at < whole; at += 32) StreamBlock32(d + at, s + at);
  for (size_t at = whole; at < rest; ++at) d[at] = s[at];
  _mm_sfence();
}

void ZeroStreaming(unsigned char* d, size_t count) {
  const size_t head = (16 - (reinterpret_cast<uintptr_t>(d) & 15)) & 15;
  for (size_t i = 0; i < head; ++i) d[i] = 0;
  d += head;
  count -= head;
  const __m128 zero = _mm_setzero_ps();
  // Whole pages and the 32-byte blocks behind them go the same way.
  const size_t whole = count / 32 * 32;
  for (size_t at = 0; at < whole; at += 32) {
    _mm_stream_ps(reinterpret_cast<float*>(d + at), zero);
    _mm_stream_ps(reinterpret_cast<float*>(d + at + 16), zero);
  }
  for (size_t at = whole; at < count; ++at) d[at] = 0;
  _mm_sfence();
}

}  // namespace

SProcessorFeatures& ProcessorFeatures() {
  // Initialised once, even with several threads arriving together; afterwards callers share this
  // one mutable record.
  static SProcessorFeatures features = [] {
    SProcessorFeatures f;
    f.useSSE2 = Detected().sse2;
    f.useSSE = Detected().sse;
    f.sseUsable = Detected().sseRuns;
    f.useMMX = Detected().mmx;
    return f;
  }();
  return features;
}

void ApplyProcessorSettings(int intelPIII, int intelPIV) {
  SProcessorFeatures& f = ProcessorFeatures();
  // The new value comes from the detected feature, not from the current flag, so an option
  // switched off can be switched on again.
  if (Detected().sse != 0) f.useSSE = intelPIII != 0 ? 1 : 0;
  if (f.sseUsable != 0) f.useSSE2 = (intelPIV != 0 && Detected().sse2 != 0) ? 1 : 0;
}

void FastMemCopy(void* destination, const void* source, int count) {
  if (count <= 0) return;
  auto* d = static_cast<unsigned char*>(destination);
  const auto* s = static_cast<const unsigned char*>(source);
  const size_t n = static_cast<size_t>(count);
  if (count < kVectorCopyMinimum) {
    std::memcpy(d, s, n);
    return;
  }
  const SProcessorFeatures& f = ProcessorFeatures();
  // SSE2 is tried first from 256 bytes up; the SSE route also needs kStreamingMinimum. With SSE
  // alone, a copy of 100000 bytes therefore goes to memcpy.
  if (f.useSSE2 != 0 && f.sseUsable != 0) {
    CopySse2(d, s, n);
  } else if (f.useSSE != 0 && f.sseUsable != 0 && n >= kStreamingMinimum) {
    CopySse(d, s, n);
  } else {
    std::memcpy(d, s, n);
  }
}

void FastMemZero(void* destination, uint32_t count) {
  if (count == 0) return;
  const SProcessorFeatures& f = ProcessorFeatures();
  // Clearing depends on the SSE flag alone; the SSE2 option has no influence here.
  if (f.useSSE != 0 && f.sseUsable != 0 && count >= kStreamingMinimum) {
    ZeroStreaming(static_cast<unsigned char*>(destination), count);
  } else {
    std::memset(destination, 0, count);
  }
}
