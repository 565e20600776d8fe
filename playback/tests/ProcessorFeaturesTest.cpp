/*
 * These tests feed hand-built CPUID register values to the decoder, then pass the decoded record
 * to the step that turns feature bits into usable features. The SSE probe is injected as a
 * function pointer, so a counter shows whether it ran. The last test, built on x86-64 alone, asks
 * the real processor.
 */
#include "playback/ProcessorFeatures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The probe takes no arguments, so it can report only through this counter; a test sets it to 0
// before counting.
int g_probeCalls = 0;
bool CountingProbe() {
  ++g_probeCalls;
  return true;
}
bool FailingProbe() { return false; }

// "GenuineIntel" as CPUID function 0 spreads it over EBX, EDX, ECX.
void Leaf0(uint32_t leaf0[4], const char* vendor) {
  // The array is in EAX, EBX, ECX, EDX order, so the middle four letters go to index 3 and the
  // last four to index 2.
  leaf0[0] = 1;
  std::memcpy(&leaf0[1], vendor + 0, 4);
  std::memcpy(&leaf0[3], vendor + 4, 4);
  std::memcpy(&leaf0[2], vendor + 8, 4);
}

TEST(ProcessorFeatures, DecodesFamilyModelSteppingAndFeatureBits) {
  // 0xF4A splits into stepping A (bits 0-3), model 4 (bits 4-7) and family F (bits 8-11). In EDX,
  // bit 23 is MMX and bit 26 SSE2; bit 25, SSE, stays clear.
  uint32_t leaf0[4], leaf1[4] = {0x00000F4Au, 0, 0, (1u << 23) | (1u << 26)};
  Leaf0(leaf0, "GenuineIntel");
  ProcessorIdentification id;
  DecodeProcessorIdentification(&id, leaf0, leaf1);
  EXPECT_STREQ(id.vendor, "GenuineIntel");
  EXPECT_EQ(id.stepping, 0xA);
  EXPECT_EQ(id.model, 0x4);
  EXPECT_EQ(id.family, 0xF);
  EXPECT_EQ(id.familyName, nullptr);  // family 15 has no name
  EXPECT_EQ(id.mmx, 1);
  EXPECT_EQ(id.sse, 0);
  EXPECT_EQ(id.sse2, 1);
  EXPECT_EQ(id.eax, 0x00000F4Au);
}

TEST(ProcessorFeatures, FamilyNames) {
  const struct {
    uint32_t family;
    const char* name;
  } cases[] = {{2, nullptr}, {3, "x386"}, {4, "x486"}, {5, "Pentium"}, {6, "Pentium II"}, {7, nullptr}};
  for (const auto& c : cases) {
    // Family 6 becomes 0x600. The AMD vendor string shows that the name follows from the family
    // alone.
    uint32_t leaf0[4], leaf1[4] = {c.family << 8, 0, 0, 0};
    Leaf0(leaf0, "AuthenticAMD");
    ProcessorIdentification id;
    DecodeProcessorIdentification(&id, leaf0, leaf1);
    if (c.name == nullptr)
      EXPECT_EQ(id.familyName, nullptr) << c.family;
    else
      EXPECT_STREQ(id.familyName, c.name) << c.family;
  }
}

TEST(ProcessorFeatures, WithoutSseTheProbeIsNeverRun) {
  ProcessorIdentification id{};
  id.mmx = 1;
  g_probeCalls = 0;
  const CProcessorFeatures f = MakeProcessorFeatures(id, &CountingProbe);
  EXPECT_EQ(g_probeCalls, 0);
  EXPECT_EQ(f.sseRuns, 0);
  EXPECT_EQ(f.mmx, 1);
  EXPECT_EQ(f.mmxCopy, 1);
  EXPECT_EQ(f.sse, 0);

  // The counter is not reset here: the first call left it at 0, so 1 counts this call alone.
  id.sse = 1;
  id.sse2 = 1;
  const CProcessorFeatures g = MakeProcessorFeatures(id, &CountingProbe);
  EXPECT_EQ(g_probeCalls, 1);
  EXPECT_EQ(g.sseRuns, 1);
  EXPECT_EQ(g.sseCopy, 1);
  EXPECT_EQ(g.sse2Copy, 1);
  EXPECT_EQ(MakeProcessorFeatures(id, &FailingProbe).sseRuns, 0);
}

#if defined(__x86_64__)
TEST(ProcessorFeatures, ThisProcessorHasTheX8664Baseline) {
  // Every x86-64 processor has MMX, SSE and SSE2, and the system runs SSE.
  const CProcessorFeatures& f = GetProcessorFeatures();
  EXPECT_EQ(f.mmx, 1);
  EXPECT_EQ(f.sse, 1);
  EXPECT_EQ(f.sse2, 1);
  EXPECT_EQ(f.sseRuns, 1);
  ProcessorIdentification id;
  ASSERT_TRUE(IdentifyProcessor(&id));
  EXPECT_EQ(std::strlen(id.vendor), 12u);
}
#endif

}  // namespace
