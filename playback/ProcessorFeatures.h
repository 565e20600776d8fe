#pragma once
// CProcessorFeatures: the process-wide record of the processor's SIMD features, filled once at
// start-up; the picture fades and the system information choose their code
// paths by it. Every field is 0 or 1.

#include <cstdint>

struct CProcessorFeatures {
  int32_t mmx;
  int32_t mmxCopy;
  int32_t sse;
  int32_t sseCopy;
  int32_t sseRuns;  // an SSE instruction executed without an exception
  int32_t sse2;
  int32_t sse2Copy;
};

// What the identification read from the processor (all 0 on a processor
// without the CPUID instruction of x86).
struct ProcessorIdentification {
  int32_t stepping;
  int32_t model;
  int32_t family;
  int32_t mmx;   // CPUID 1, EDX bit 23
  int32_t sse;   // bit 25
  int32_t sse2;  // bit 26
  uint32_t eax;  // raw EAX and EDX of function 1
  uint32_t edx;
  char vendor[13];  // EBX, EDX, ECX of function 0
  const char* familyName;  // "x386" … "Pentium II" for families 3 to 6, else null
};

// The record, identified on first use (a static initialiser makes that
// first use happen before main).
const CProcessorFeatures& GetProcessorFeatures();

// Fills `id` from the registers of CPUID functions 0 and 1 (leaf0: EAX, EBX,
// ECX, EDX of function 0; leaf1 likewise of function 1).
void DecodeProcessorIdentification(ProcessorIdentification* id, const uint32_t leaf0[4], const uint32_t leaf1[4]);
// Identifies this processor; false (and the record zeroed) where there is no
// CPUID.
bool IdentifyProcessor(ProcessorIdentification* id);
// The feature record from an identification. `sseProbe` executes one SSE
// instruction and answers whether it ran; it is called only when SSE is
// reported.
CProcessorFeatures MakeProcessorFeatures(const ProcessorIdentification& id, bool (*sseProbe)());
// The probe used for the process record.
bool RunSseProbe();
