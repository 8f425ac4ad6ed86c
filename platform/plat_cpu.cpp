// Processor features by CPUID; the same code serves both builds (gcc and clang on x86).
#include <cpuid.h>

#include "platform/plat.h"

namespace {

// AVX2 code needs the processor's instructions and a system that keeps the YMM registers across
// thread switches: XSAVE enabled by the system (OSXSAVE), and XCR0 saving both the SSE and the
// AVX state. XGETBV itself faults without OSXSAVE, so it is read only after that bit.
bool HasAvx2(unsigned leaf1Ecx) {
  const unsigned osxsave = 1u << 27, avx = 1u << 28;
  if ((leaf1Ecx & (osxsave | avx)) != (osxsave | avx)) return false;
  unsigned a, b, c, d;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d) || !(b & (1u << 5))) return false;
  unsigned low, high;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  (void)high;
  return (low & 6) == 6;
}

}  // namespace

uint32_t PlatCpuFeatures() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
  uint32_t f = 0;
  if (d & (1u << 23)) f |= PlatCpuMmx;
  if (d & (1u << 4)) f |= PlatCpuTsc;
  if (d & (1u << 26)) f |= PlatCpuSse2;
  if (HasAvx2(c)) f |= PlatCpuAvx2;
  return f;
}
