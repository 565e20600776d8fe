/*
 * Runs FastMemCopy and FastMemZero under three settings of the shared processor flags and compares
 * memory byte by byte, with guard bytes to show a stray write. FeatureScope sets the flags and
 * puts them back, so it has to live as long as the calls it covers. CheckCopy holds the buffers
 * and comparisons of the alignment test, while the other memory tests fill vectors of their own.
 * The last test drives ApplyProcessorSettings and restores the flags by hand.
 */
#include "visuals/pictures/FastMem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Runs a test body with the flags of one path and puts the real ones back.
class FeatureScope {
 public:
  // The initialiser copies the whole structure before the body changes the shared one; fields not
  // set here keep the values found.
  FeatureScope(int sse2, int sse) : m_saved(ProcessorFeatures()) {
    ProcessorFeatures().useSSE2 = sse2;
    ProcessorFeatures().useSSE = sse;
  }
  ~FeatureScope() { ProcessorFeatures() = m_saved; }

 private:
  SProcessorFeatures m_saved;
};

struct SPath {
  const char* name;
  int sse2;
  int sse;
};
const SPath kPaths[] = {{"sse2", 1, 1}, {"sse", 0, 1}, {"plain", 0, 0}};

constexpr size_t kGuard = 128;
constexpr unsigned char kGuardByte = 0xA5;

// Source bytes that differ from their neighbours and from the guard.
std::vector<unsigned char> Pattern(size_t size) {
  std::vector<unsigned char> bytes(size);
  // The extra 7 per 256 bytes shifts the sequence from block to block: byte 0 is 1 and byte 256 is
  // 161.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 131 + (i >> 8) * 7 + 1) % 251);
  return bytes;
}

// Copies `count` bytes from `source + sourceShift` to `destination +
// destinationShift` (both buffers 64-byte aligned at shift 0) and checks the
// copy and the untouched guard bytes on both sides.
void CheckCopy(size_t count, size_t sourceShift, size_t destinationShift, const std::vector<unsigned char>& pattern) {
  // The 64 spare bytes take shifts up to 63, and count may be at most 262144. As kGuard is a
  // multiple of 64, destinationShift alone sets the target's alignment.
  alignas(64) static unsigned char destination[kGuard + 262144 + 64 + kGuard];
  alignas(64) static unsigned char source[262144 + 64 + 64];
  std::memcpy(source + sourceShift, pattern.data(), count);
  unsigned char* to = destination + kGuard + destinationShift;
  // Filling and checking end one guard behind the copy, which keeps short counts cheap: count 255
  // at shift 63 fills 128 + 63 + 255 + 128 = 574 bytes.
  unsigned char* const end = to + count + kGuard;
  std::memset(destination, kGuardByte, static_cast<size_t>(end - destination));
  FastMemCopy(to, source + sourceShift, static_cast<int>(count));
  ASSERT_EQ(std::memcmp(to, pattern.data(), count), 0)
      << "count " << count << " source at " << sourceShift << " destination at " << destinationShift;
  for (unsigned char* at = destination; at < to; ++at) ASSERT_EQ(*at, kGuardByte) << "before the block";
  for (unsigned char* at = to + count; at < end; ++at)
    ASSERT_EQ(*at, kGuardByte) << "behind the block, count " << count << " source at " << sourceShift
                               << " destination at " << destinationShift;
}

TEST(FastMem, EveryPathCopiesExactlyTheCountAtEveryAlignment) {
  const std::vector<unsigned char> pattern = Pattern(262144);
  for (const SPath& path : kPaths) {
    SCOPED_TRACE(path.name);
    FeatureScope scope(path.sse2, path.sse);
    for (size_t count : {size_t{255}, size_t{256}, size_t{257}, size_t{383}, size_t{4096 + 31}}) {
      for (size_t s = 0; s < 64; ++s)
        for (size_t d = 0; d < 64; ++d) CheckCopy(count, s, d, pattern);
    }
    // The page-wise paths: every source alignment against a spread of
    // destination alignments.
    for (size_t count : {size_t{262143}, size_t{262144}}) {
      for (size_t s = 0; s < 64; ++s)
        for (size_t d : {0, 1, 7, 8, 15, 16, 17, 31, 32, 48, 63}) CheckCopy(count, s, d, pattern);
    }
  }
}

TEST(FastMem, CountsOfZeroOrBelowCopyNothing) {
  for (const SPath& path : kPaths) {
    SCOPED_TRACE(path.name);
    FeatureScope scope(path.sse2, path.sse);
    std::vector<unsigned char> destination(1024, kGuardByte);
    const std::vector<unsigned char> source = Pattern(1024);
    // Taken as unsigned, the negative counts would be huge, so they have to be refused before any
    // such conversion.
    for (int count : {0, -1, -256, -300000}) {
      FastMemCopy(destination.data(), source.data(), count);
      for (unsigned char b : destination) ASSERT_EQ(b, kGuardByte) << "count " << count;
    }
  }
}

TEST(FastMem, ZeroClearsExactlyTheCountOnEveryPath) {
  for (const SPath& path : kPaths) {
    SCOPED_TRACE(path.name);
    FeatureScope scope(path.sse2, path.sse);
    for (uint32_t count : {0u, 1u, 31u, 262143u, 262144u, 262144u + 4096u + 33u}) {
      for (size_t shift : {0, 1, 15, 16, 33}) {
        // Behind the cleared block 192 - shift guard bytes remain, 159 at shift 33, and all are
        // checked. With count 0 the whole buffer must stay guard.
        std::vector<unsigned char> buffer(kGuard + count + 64 + kGuard, kGuardByte);
        unsigned char* to = buffer.data() + kGuard + shift;
        FastMemZero(to, count);
        for (unsigned char* at = buffer.data(); at < to; ++at) ASSERT_EQ(*at, kGuardByte);
        for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(to[i], 0) << "count " << count << " at " << i;
        for (unsigned char* at = to + count; at < buffer.data() + buffer.size(); ++at)
          ASSERT_EQ(*at, kGuardByte) << "count " << count << " shift " << shift;
      }
    }
  }
}

TEST(FastMem, SettingsNarrowTheVectorFlags) {
  const SProcessorFeatures saved = ProcessorFeatures();
  // EXPECT lets the test run on after a failure, so the flags are still restored at the end.
  ApplyProcessorSettings(0, 0);
  EXPECT_EQ(ProcessorFeatures().useSSE, 0);
  EXPECT_EQ(ProcessorFeatures().useSSE2, 0);
  ApplyProcessorSettings(1, 1);
  // The machines this runs on are x86-64, where SSE and SSE2 are given.
  EXPECT_EQ(ProcessorFeatures().useSSE, 1);
  EXPECT_EQ(ProcessorFeatures().useSSE2, 1);
  ProcessorFeatures() = saved;
}

}  // namespace
