#include "playback/ProcessorFeatures.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define SONVERA_HAS_CPUID 1
#endif

void DecodeProcessorIdentification(ProcessorIdentification* id, const uint32_t leaf0[4], const uint32_t leaf1[4]) {
  std::memset(id, 0, sizeof(*id));
  std::memcpy(id->vendor + 0, &leaf0[1], 4);  // EBX
  std::memcpy(id->vendor + 4, &leaf0[3], 4);  // EDX
  std::memcpy(id->vendor + 8, &leaf0[2], 4);  // ECX
  id->vendor[12] = '\0';
  id->eax = leaf1[0];
  id->edx = leaf1[3];
  id->stepping = static_cast<int32_t>(id->eax & 0xF);
  id->model = static_cast<int32_t>((id->eax >> 4) & 0xF);
  id->family = static_cast<int32_t>((id->eax >> 8) & 0xF);
  id->mmx = (id->edx >> 23) & 1;
  id->sse = (id->edx >> 25) & 1;
  id->sse2 = (id->edx >> 26) & 1;
  static const char* const kNames[] = {"x386", "x486", "Pentium", "Pentium II"};
  id->familyName = (id->family >= 3 && id->family <= 6) ? kNames[id->family - 3] : nullptr;
}

bool IdentifyProcessor(ProcessorIdentification* id) {
  std::memset(id, 0, sizeof(*id));
#ifdef SONVERA_HAS_CPUID
  uint32_t leaf0[4] = {};
  uint32_t leaf1[4] = {};
  if (!__get_cpuid(0, &leaf0[0], &leaf0[1], &leaf0[2], &leaf0[3])) {
    // No CPUID: the 486 that cannot tell.
    id->family = 4;
    return false;
  }
  if (leaf0[0] >= 1) __get_cpuid(1, &leaf1[0], &leaf1[1], &leaf1[2], &leaf1[3]);
  DecodeProcessorIdentification(id, leaf0, leaf1);
  return true;
#else
  return false;
#endif
}

bool RunSseProbe() {
#ifdef SONVERA_HAS_CPUID
  // On x86-64 the system always enables SSE; on 32-bit x86 every kernel this
  // runs on saves the SSE state, so the instruction either runs or the
  // processor does not report SSE in the first place.
  __asm__ __volatile__("xorps %%xmm0, %%xmm0" ::: "xmm0");
  return true;
#else
  return false;
#endif
}

CProcessorFeatures MakeProcessorFeatures(const ProcessorIdentification& id, bool (*sseProbe)()) {
  CProcessorFeatures f{};
  f.mmx = f.mmxCopy = id.mmx;
  f.sse = f.sseCopy = id.sse;
  f.sse2 = f.sse2Copy = id.sse2;
  f.sseRuns = 0;
  if (id.sse && sseProbe) f.sseRuns = sseProbe() ? 1 : 0;
  return f;
}

const CProcessorFeatures& GetProcessorFeatures() {
  static const CProcessorFeatures features = [] {
    ProcessorIdentification id;
    IdentifyProcessor(&id);
    return MakeProcessorFeatures(id, &RunSseProbe);
  }();
  return features;
}

namespace {
// Filled during static initialisation, before the application object starts.
[[maybe_unused]] const CProcessorFeatures& g_startupFeatures = GetProcessorFeatures();
}  // namespace
